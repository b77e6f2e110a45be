#pragma once
// Small statement helpers shared by the catalogue data-access classes: a set
// of prepared statements reused within one operation, id lists bound one
// placeholder per id, and LIKE patterns with the user's text escaped.
//
// Prepared statements live only for one operation: the shared handle closes
// when the data folder changes, and SQLite refuses to close a handle that
// still has statements. Preparing takes microseconds; the reuse that matters
// is inside an operation (per row, per item, per column set).

#include "database/sql_statements.h"

#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <string>

namespace catsql {

// Statements of one operation, prepared on first use and reset on reuse.
class StatementSet {
public:
    explicit StatementSet(SQLite::Database &db) : m_db(db) {}
    SQLite::Database &db() { return m_db; }

    // Every row of a query.
    std::vector<RowMap> rows(const QString &sql, const sqldb::Args &args = {});
    // The first row, or nothing.
    std::optional<RowMap> first(const QString &sql, const sqldb::Args &args = {});
    // Runs a statement; gives the rows it changed.
    int exec(const QString &sql, const sqldb::Args &args = {});

private:
    SQLite::Statement &prepared(const QString &sql, const sqldb::Args &args);
    SQLite::Database &m_db;
    std::map<QString, std::unique_ptr<SQLite::Statement>> m_statements;
};

// The text's UTF-8 (as QString::toUtf8 gives it) into out, whose memory is
// reused from call to call; an ASCII text is narrowed in place.
void utf8Into(const QString &text, std::string &out);

// "?,?,?" for n values (n >= 1).
QString placeholders(qsizetype n);
// The ids of a comma-separated text, each trimmed.
QStringList splitIds(const QString &csv);
// Args from texts.
sqldb::Args textArgs(const QStringList &values);

// Text escaped for a LIKE pattern whose statement says ESCAPE '\':
// %, _ and \ match only themselves.
QString likeEscaped(const QString &text);
// "%" + escaped text + "%".
QString likeContains(const QString &text);

// Column value as text: NULL empty, numbers in their text form.
QString colString(const RowMap &row, const char *key);

} // namespace catsql
