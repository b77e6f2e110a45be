#pragma once
// The statement layer every data-access class runs its SQL through: queries
// that give rows as value maps, inserts and updates built from a value map,
// and transactions that nest as savepoints.

#include "model/row.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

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
// A write transaction takes the write lock up front; while another
// connection (the catalogue writer, the customer display's process) holds
// it, the start is tried again for up to kBusyWriteLimit instead of failing.
class Transaction {
public:
    enum class Kind {
        Write,     // BEGIN IMMEDIATE
        Exclusive, // BEGIN EXCLUSIVE
        Read,      // BEGIN DEFERRED: a consistent snapshot, no write lock
    };
    explicit Transaction(SQLite::Database &db, bool exclusive = false);
    Transaction(SQLite::Database &db, Kind kind);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit();

private:
    SQLite::Database &m_db;
    QString m_savepoint; // empty for a top-level transaction
    bool m_done = false;
};

// Reads only: never waits for another connection's write (in write-ahead-log
// mode) and never holds one up.
class ReadTransaction : public Transaction {
public:
    explicit ReadTransaction(SQLite::Database &db) : Transaction(db, Kind::Read) {}
};

// How long a write keeps trying while the file is locked by another writer.
inline constexpr int kBusyWriteLimitMs = 30000;

} // namespace sqldb
