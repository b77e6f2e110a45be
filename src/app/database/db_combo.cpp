#include "database/db_combo.h"

#include "database/db_cuisine.h"

std::vector<ComboItem> DBCombo::getcombo(const QString &itemId)
{
    SQLite::Database &db = DBCuisine::db().database();
    sqldb::Transaction tx(db);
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
