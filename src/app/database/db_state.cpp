/*
 * Holds the state list in tblstate and translates between state names and ids. Both translations
 * run through first, which fetches at most one row, and then requiredText, which insists on a
 * value in it. getState gives the whole list in id order and lets NULL columns through as absent
 * values.
 */
#include "database/db_state.h"

#include "database/local_database.h"

namespace {

const QString kTable = QStringLiteral("tblstate");

// Binds exactly one argument, so the SQL passed in must have a single ? marker.
std::optional<RowMap> first(const QString &sql, const QString &arg)
{
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::ReadTransaction tx(db);
    std::optional<RowMap> row = sqldb::queryFirst(db, sql, {arg});
    tx.commit();
    return row;
}

QString requiredText(const RowMap &row, const char *column)
{
    const OptText v = rec::colText(row, column);
    // This keeps broken data apart from a failed search: callers return "" when no row matches,
    // whereas a matching row with NULL raises an error naming the column.
    if (!v) throw RecordTypeError(std::string("state column ") + column + " is NULL");
    return *v;
}

} // namespace

int64_t DBState::addState(const CountryPojo &state)
{
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::Transaction tx(db);
    const int64_t id = sqldb::insert(db, kTable, state.toMap());
    tx.commit();
    return id;
}

std::vector<CountryPojo> DBState::getState()
{
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::ReadTransaction tx(db);
    const std::vector<RowMap> rows = sqldb::query(db, QStringLiteral("SELECT * FROM tblstate ORDER BY id"));
    tx.commit();
    std::vector<CountryPojo> out;
    out.reserve(rows.size());
    // The records are built from rows already in memory, after the read transaction has ended.
    for (const RowMap &r : rows) out.push_back(CountryPojo{rec::colText(r, "state_id"), rec::colText(r, "state_name")});
    return out;
}

QString DBState::getStateId(const QString &name)
{
    // Both sides are folded, so "GOA" finds "Goa". SQLite's built-in LOWER changes only ASCII
    // letters, so accented letters must match as stored. With duplicate names the lowest id wins.
    const auto row = first(QStringLiteral("SELECT state_id FROM tblstate WHERE LOWER(state_name)=LOWER(?) ORDER BY id LIMIT 1"), name);
    return row ? requiredText(*row, "state_id") : QString();
}

QString DBState::getStateName(const QString &id)
{
    const auto row = first(QStringLiteral("SELECT state_name FROM tblstate WHERE state_id=? ORDER BY id LIMIT 1"), id);
    return row ? requiredText(*row, "state_name") : QString();
}

void DBState::deleteAll()
{
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::Transaction tx(db);
    sqldb::remove(db, kTable);
    tx.commit();
}
