/*
 * Reads the component rows of one item from tblcombo into ComboItem records, in id order and
 * inside one read transaction; an item without rows gives an empty list.
 */
#include "database/db_combo.h"

#include "database/local_database.h"

std::vector<ComboItem> DBCombo::getcombo(const QString &itemId)
{
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::ReadTransaction tx(db);
    std::vector<ComboItem> out;
    for (const RowMap &row : sqldb::query(db, QStringLiteral("SELECT * FROM tblcombo WHERE dish_id = ? ORDER BY id"), {itemId})) {
        ComboItem c;
        c.itemId = rec::colText(row, "combo_id");
        c.itemName = rec::colText(row, "combo_name");
        c.qty = rec::colText(row, "combo_qty");
        out.push_back(std::move(c));
    }
    tx.commit();
    return out;
}
