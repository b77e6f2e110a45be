/*
 * Keeps the unit conversions in tblunit and answers lookups on them. Each writer opens its own
 * transaction and commits as its last step, so a throw on the way leaves the table unchanged. The
 * lookups run in a read transaction and fall back to an empty result when no row matches.
 */
#include "database/db_unit.h"

#include "database/catalogue_sql.h"
#include "database/local_database.h"

void DBUnit::deleteAll()
{
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::Transaction tx(db);
    sqldb::exec(db, QStringLiteral("Delete from tblunit"));
    tx.commit();
}

int64_t DBUnit::addUnit(const UnitPojo &unit)
{
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::Transaction tx(db);
    const int64_t id = sqldb::insert(db, QStringLiteral("tblunit"), unit.toMap());
    tx.commit();
    return id;
}

void DBUnit::replaceAll(const std::vector<UnitPojo> &units)
{
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::Transaction tx(db);
    // Calling deleteAll and addUnit here instead would commit each step on its own. An empty list
    // leaves the table empty.
    sqldb::exec(db, QStringLiteral("Delete from tblunit"));
    for (const UnitPojo &u : units) sqldb::insert(db, QStringLiteral("tblunit"), u.toMap());
    tx.commit();
}

UnitPojo DBUnit::getUnitInfo(const QString &purchaseId, const QString &useId)
{
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::ReadTransaction tx(db);
    const auto row = sqldb::queryFirst(db, QStringLiteral("SELECT * FROM tblunit WHERE purchase_id = ? AND use_id = ?"),
                                       {purchaseId, useId});
    tx.commit();
    return row ? UnitPojo::fromMap(*row) : UnitPojo{};
}

QString DBUnit::getSortName(const QString &purchaseId, const QString &useId)
{
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::ReadTransaction tx(db);
    QString out;
    // A given useId decides alone: when no row has it the result stays "", and purchaseId is not
    // tried. Without an ORDER BY, which of several matching rows answers is not fixed.
    if (!useId.isEmpty()) {
        if (const auto row = sqldb::queryFirst(db, QStringLiteral("SELECT use_sortname FROM tblunit WHERE use_id = ?"), {useId}))
            out = catsql::colString(*row, "use_sortname");
    } else if (const auto row = sqldb::queryFirst(
                   db, QStringLiteral("SELECT purchase_sortname FROM tblunit WHERE purchase_id = ?"), {purchaseId})) {
        out = catsql::colString(*row, "purchase_sortname");
    }
    tx.commit();
    return out;
}
