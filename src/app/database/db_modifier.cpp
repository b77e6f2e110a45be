/*
 * Reads the tblmodifier rows of one item into ModifierCat records, ordered by id; an item without
 * rows gives an empty list.
 */
#include "database/db_modifier.h"

#include "database/local_database.h"

std::vector<ModifierCat> DBModifier::getModifierList(const QString &itemId)
{
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::ReadTransaction tx(db);
    std::vector<ModifierCat> out;
    for (const RowMap &row : sqldb::query(db, QStringLiteral("SELECT * FROM tblmodifier WHERE dish_id = ? ORDER BY id"), {itemId}))
        out.push_back(ModifierCat::fromMap(row));
    tx.commit();
    return out;
}
