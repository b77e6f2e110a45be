#pragma once
// The one local database ("Vazazuru" in the application-support folder):
// its handle and its schema.
//
// All calls are synchronous on the UI thread (local statements take well under
// a millisecond); a failure throws (SQLite::Exception or std::runtime_error)
// and reaches the caller, which is how an asynchronous operation built on top
// of these fails.
//
// Data folder changes: `LocalDatabase::db().database()` compares the database path
// with the folder QStandardPaths gives now, on every call, and opens the file
// there when it differs (the old handle is closed). In a running program the
// folder never changes, so this costs one path lookup; tests get a fresh
// XDG_DATA_HOME per test and therefore a fresh database with no reset hook.
// Do not keep a SQLite::Database& or a Statement across a test boundary.

#include "database/sql_statements.h"

#include <QString>
#include <QStringList>

#include <memory>

class LocalDatabase {
public:
    // The process-wide instance that holds the handle.
    static LocalDatabase &db();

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

private:
    LocalDatabase() = default;
    std::unique_ptr<SQLite::Database> cachedDatabase;
    QString m_path;
    bool m_retailSchemaEnsured = false;
};
