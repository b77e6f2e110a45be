/*
 * Stores and fetches settings as key and text pairs in tblsavepref. A caller can ask the database
 * for one key, or load all rows with getAll and search them through valueIn without touching the
 * database again. Both ways convert the value with textOf, so they agree on what counts as no
 * value. For writing, addSP needs a new key, updateSP an existing one, and save takes either.
 */
#include "database/db_save_pref.h"

#include "database/local_database.h"

namespace {
const QString kTable = QStringLiteral("tblsavepref");

std::optional<QString> textOf(const DbValue &v)
{
    // NULL is kept apart from empty text: a setting stored as "" comes back as "", not as nothing.
    if (isNull(v)) return std::nullopt;
    return rec::valueTextForm(v);
}
} // namespace

std::optional<QString> DBSavePref::getValue(const QString &key)
{
    auto &db = LocalDatabase::db().database();
    sqldb::ReadTransaction tx(db);
    auto row = sqldb::queryFirst(db, QStringLiteral("SELECT sp_val FROM tblsavepref WHERE sp_key=?"), {key});
    tx.commit();
    if (!row) return std::nullopt;
    // A NULL value (never written by this program) reads as no value.
    return textOf(row->get(QStringLiteral("sp_val")));
}

SettingsRows DBSavePref::getAll()
{
    auto &db = LocalDatabase::db().database();
    sqldb::ReadTransaction tx(db);
    auto rows = sqldb::query(db, QStringLiteral("SELECT * FROM tblsavepref"));
    tx.commit();
    return rows;
}

int64_t DBSavePref::addSP(const QString &key, const QString &value)
{
    auto &db = LocalDatabase::db().database();
    sqldb::Transaction tx(db);
    const int64_t id = sqldb::insert(db, kTable, {{QStringLiteral("sp_key"), key}, {QStringLiteral("sp_val"), value}});
    tx.commit();
    return id;
}

void DBSavePref::updateSP(const QString &key, const QString &value)
{
    auto &db = LocalDatabase::db().database();
    sqldb::Transaction tx(db);
    // The number of changed rows is dropped, so a caller can't tell from this method that the key
    // was missing.
    sqldb::update(db, kTable, {{QStringLiteral("sp_val"), value}}, QStringLiteral("sp_key=?"), {key});
    tx.commit();
}

bool DBSavePref::keyExist(const QString &key)
{
    auto &db = LocalDatabase::db().database();
    sqldb::ReadTransaction tx(db);
    auto row = sqldb::queryFirst(db, QStringLiteral("SELECT sp_val FROM tblsavepref WHERE sp_key=?"), {key});
    tx.commit();
    // This tests for the row, not its value: a key stored with NULL exists here although getValue
    // gives nothing for it.
    return row.has_value();
}

void DBSavePref::save(const QString &key, const QString &value)
{
    auto &db = LocalDatabase::db().database();
    sqldb::Transaction tx(db);
    // The upsert needs a unique or primary key constraint on sp_key. The name excluded refers to
    // the row that could not be inserted, so the update takes the new value.
    sqldb::exec(db,
                QStringLiteral("INSERT INTO tblsavepref(sp_key, sp_val) VALUES (?, ?) "
                               "ON CONFLICT(sp_key) DO UPDATE SET sp_val=excluded.sp_val"),
                {key, value});
    tx.commit();
}

std::optional<QString> DBSavePref::valueIn(const SettingsRows &rows, const QString &key)
{
    // A linear search where the first matching row decides, even if its value is NULL. The rows
    // are a snapshot: a later save shows up only after getAll is called again.
    for (const RowMap &row : rows) {
        if (rec::valueTextForm(row.get(QStringLiteral("sp_key"))) == key)
            return textOf(row.get(QStringLiteral("sp_val")));
    }
    return std::nullopt;
}
