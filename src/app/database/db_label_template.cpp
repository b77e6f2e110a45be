/*
 * Keeps label layouts as JSON text in tbllabeltemplate, beside the columns used for listing and
 * ownership. The header's templates convert between T and JSON and call the functions here:
 * upsertJson to store, getStored to list, storedJson and then renameRow to rename. These get the
 * database from handle and return early on nullptr, whereas an error in their own SQL reaches the
 * caller.
 */
#include "database/db_label_template.h"

#include "database/local_database.h"
#include "helper/clock.h"

#include <stdexcept>

namespace {

// The shared handle, or nullptr when it cannot be had (the label screens
// then show nothing instead of failing).
SQLite::Database *handle()
{
    try {
        return &LocalDatabase::db().database();
    } catch (const std::exception &) {
        return nullptr;
    }
}

} // namespace

const char *DBLabelTemplate::createStatement()
{
    return "CREATE TABLE IF NOT EXISTS tbllabeltemplate(id TEXT PRIMARY KEY, outlet_id TEXT, name TEXT, json TEXT, "
           "version INTEGER DEFAULT 1, updated_at TEXT, is_default INTEGER DEFAULT 0)";
}

void DBLabelTemplate::ensure(SQLite::Database &db)
{
    try {
        db.exec(createStatement());
    } catch (const std::exception &) {
        // The statement that follows fails and reports it.
    }
}

QString DBLabelTemplate::nowText()
{
    // Each part has a fixed width with leading zeros, so comparing two of these texts as plain
    // strings orders them by time; getStored sorts on that.
    return Clock::current().now().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

void DBLabelTemplate::upsertJson(const QString &id, const QString &name, const QString &json, int64_t version,
                                 const QString &outletId)
{
    SQLite::Database *db = handle();
    if (!db) return;
    ensure(*db);
    sqldb::Transaction tx(*db);
    // Has to be read before the write, because INSERT OR REPLACE deletes the old row and with it
    // the owner and the default mark. The throw below leaves before the commit, so the other
    // outlet's row stays untouched.
    const std::optional<RowMap> existing =
        sqldb::queryFirst(*db, QStringLiteral("SELECT outlet_id, is_default FROM tbllabeltemplate WHERE id=?"), {id});
    if (existing && rec::valueTextForm(existing->get(QStringLiteral("outlet_id"))) != outletId)
        throw std::invalid_argument("label template " + id.toStdString() + " belongs to another outlet");
    // Storing the outlet's default again keeps it the default.
    const bool wasDefault = existing && !isNull(existing->get(QStringLiteral("is_default")))
                            && rec::valueTextForm(existing->get(QStringLiteral("is_default"))) == QLatin1String("1");
    // is_default is written explicitly, since leaving it out would reset a stored default to the
    // column's 0. A new id starts with 0.
    sqldb::exec(*db,
                QStringLiteral("INSERT OR REPLACE INTO tbllabeltemplate (id,outlet_id,name,json,version,updated_at,"
                               "is_default) VALUES (?,?,?,?,?,?,?)"),
                {id, outletId, name, json, version, nowText(), int64_t{wasDefault ? 1 : 0}});
    tx.commit();
}

std::vector<DBLabelTemplate::Stored> DBLabelTemplate::getStored(const QString &outletId)
{
    SQLite::Database *db = handle();
    if (!db) return {};
    ensure(*db);
    // rowid breaks ties of the same millisecond: a replaced row gets a new one.
    const std::vector<RowMap> rows = sqldb::query(
        *db, QStringLiteral("SELECT * FROM tbllabeltemplate WHERE outlet_id=? ORDER BY updated_at DESC, rowid DESC"),
        {outletId});
    std::vector<Stored> out;
    out.reserve(rows.size());
    for (const RowMap &r : rows) {
        Stored s;
        s.id = rec::valueTextForm(r.get(QStringLiteral("id")));
        const DbValue &name = r.get(QStringLiteral("name"));
        s.name = isNull(name) ? QString() : rec::valueTextForm(name);
        const DbValue &json = r.get(QStringLiteral("json"));
        s.json = isNull(json) ? QString() : rec::valueTextForm(json);
        const DbValue &def = r.get(QStringLiteral("is_default"));
        s.isDefault = !isNull(def) && rec::valueTextForm(def) == QLatin1String("1");
        out.push_back(std::move(s));
    }
    return out;
}

std::optional<QString> DBLabelTemplate::storedJson(const QString &outletId, const QString &templateId)
{
    SQLite::Database *db = handle();
    if (!db) return std::nullopt;
    const std::optional<RowMap> row = sqldb::queryFirst(
        *db, QStringLiteral("SELECT json FROM tbllabeltemplate WHERE id=? AND outlet_id=?"), {templateId, outletId});
    // Nothing means the outlet has no such row; a NULL json gives an empty text instead. rename
    // relies on the difference: without a row it passes no JSON on, while an empty text is turned
    // into a template and written back.
    if (!row) return std::nullopt;
    const DbValue &json = row->get(QStringLiteral("json"));
    return isNull(json) ? QString() : rec::valueTextForm(json);
}

void DBLabelTemplate::renameRow(const QString &outletId, const QString &templateId, const QString &newName,
                                const std::optional<QString> &newJson)
{
    SQLite::Database *db = handle();
    if (!db) return;
    // Without newJson the json column keeps its text. Both branches set updated_at, so a renamed
    // template moves to the front of getStored's list.
    if (newJson)
        sqldb::exec(*db,
                    QStringLiteral("UPDATE tbllabeltemplate SET name=?, json=?, updated_at=? WHERE id=? AND outlet_id=?"),
                    {newName, *newJson, nowText(), templateId, outletId});
    else
        sqldb::exec(*db, QStringLiteral("UPDATE tbllabeltemplate SET name=?, updated_at=? WHERE id=? AND outlet_id=?"),
                    {newName, nowText(), templateId, outletId});
}

void DBLabelTemplate::setDefault(const QString &outletId, const QString &templateId)
{
    SQLite::Database *db = handle();
    if (!db) return;
    // The CASE rewrites every row of the outlet in one pass: with A marked and B chosen, A becomes
    // 0 and B becomes 1. updated_at is left alone, so the list order does not change.
    sqldb::exec(*db,
                QStringLiteral("UPDATE tbllabeltemplate SET is_default=CASE WHEN id=? THEN 1 ELSE 0 END WHERE outlet_id=?"),
                {templateId, outletId});
}

void DBLabelTemplate::remove(const QString &outletId, const QString &templateId)
{
    SQLite::Database *db = handle();
    if (!db) return;
    // Removing the default template passes its mark to no other row.
    sqldb::exec(*db, QStringLiteral("DELETE FROM tbllabeltemplate WHERE id=? AND outlet_id=?"), {templateId, outletId});
}
