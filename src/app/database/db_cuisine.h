#pragma once
// The one local database ("Vazazuru" in the application-support folder), its
// schema, and the small layer every data-access class runs its statements
// through.
//
// All calls are synchronous on the UI thread (local statements take well under
// a millisecond); a failure throws (SQLite::Exception or std::runtime_error)
// and reaches the caller, which is how an asynchronous operation built on top
// of these fails.
//
// Data folder changes: `DBCuisine::db().database()` compares the database path
// with the folder QStandardPaths gives now, on every call, and opens the file
// there when it differs (the old handle is closed). In a running program the
// folder never changes, so this costs one path lookup; tests get a fresh
// XDG_DATA_HOME per test and therefore a fresh database with no reset hook.
// Do not keep a SQLite::Database& or a Statement across a test boundary.

#include "model/row.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

struct CuisinePojo;

class DBCuisine {
public:
    // The process-wide instance that holds the handle.
    static DBCuisine &db();

    // The open handle; the first call (or the first after the data folder
    // moved) opens the file, creating it and its tables when new. Throws when
    // the folder or the file cannot be opened; the next call tries again.
    SQLite::Database &database();
    // Closes the open handle (the program is ending); the next database()
    // opens the file again.
    void close();
    bool isOpen() const { return cachedDatabase != nullptr; }

    // <application-support folder>/Vazazuru
    static QString databasePath();

    // The creation statement of the item table tblDishItemNew.
    static const QString &CREATE_DISHES();
    // The 23 creation statements run when the file is new, in their order.
    static const QStringList &createStatements();

    // Brings the item table up to its current shape (indexes, added columns)
    // once per open handle. Every failure is swallowed and leaves the flag
    // unset, so the next item operation tries again. Item-table operations
    // call this after database() and before their own statements.
    static void ensureRetailSchema(SQLite::Database &database);
    bool retailSchemaEnsured() const { return m_retailSchemaEnsured; }

    // --- category table tblcusines (db_cuisine_ops.cpp) ----------------------
    // menu: the billing screen's category bar (best-seller entry first when
    // any item is one, categories outside their timing window left out).
    // catIds: comma-separated ids; "0" or empty for all.
    static std::vector<CuisinePojo> getCuisines(bool menu, const QString &catIds = {});
    static int64_t getCuisineCount();
    static bool isBestSelling();
    // The category's name, "" when none.
    static QString getCategorynm(const QString &cuisineId);
    static int64_t addCuisine(const CuisinePojo &cuisine);
    static void deleteAll();
    // Delete and inserts in one transaction; a failure keeps the old rows and is thrown.
    static void replaceAll(const std::vector<CuisinePojo> &cuisines);

private:
    DBCuisine() = default;
    std::unique_ptr<SQLite::Database> cachedDatabase;
    QString m_path;
    bool m_retailSchemaEnsured = false;
};

// The statement layer: values are always bound, never spliced into SQL.
namespace sqldb {

using Args = std::vector<DbValue>;

// Binds one value at a 1-based index (NULL, integer, real, text, blob).
void bind(SQLite::Statement &st, int index, const DbValue &value);
// Binds args to ?1..?n.
void bindAll(SQLite::Statement &st, const Args &args);
// The value of a column of the current row, keeping its storage class.
DbValue columnValue(const SQLite::Column &column);
// The current row of a stepped statement, columns in statement order.
RowMap readRow(SQLite::Statement &st);

// Every row of a query.
std::vector<RowMap> query(SQLite::Database &db, const QString &sql, const Args &args = {});
// The first row of a query, or nothing.
std::optional<RowMap> queryFirst(SQLite::Database &db, const QString &sql, const Args &args = {});
// Runs one statement; gives the number of rows it changed.
int exec(SQLite::Database &db, const QString &sql, const Args &args = {});

// Table and column names come from code, never from outside input; they are
// still checked to be plain identifiers (std::invalid_argument otherwise).
// Inserts a row from a value map; gives the new row id.
int64_t insert(SQLite::Database &db, const QString &table, const RowMap &values);
// Inserts or, when a row with the same key exists, replaces it.
int64_t insertOrReplace(SQLite::Database &db, const QString &table, const RowMap &values);
// UPDATE table SET <values> WHERE <where>; where is SQL with ? placeholders
// for whereArgs ("sp_key=?"), empty for every row. Gives the changed rows.
int update(SQLite::Database &db, const QString &table, const RowMap &values, const QString &where,
           const Args &whereArgs = {});
// DELETE FROM table [WHERE where]. Gives the deleted rows.
int remove(SQLite::Database &db, const QString &table, const QString &where = {}, const Args &whereArgs = {});

// A transaction that rolls back unless committed. Inside another transaction
// it becomes a savepoint, so an operation can run inside a caller's batch.
class Transaction {
public:
    explicit Transaction(SQLite::Database &db, bool exclusive = false);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit();

private:
    SQLite::Database &m_db;
    QString m_savepoint; // empty for a top-level transaction
    bool m_done = false;
};

} // namespace sqldb
