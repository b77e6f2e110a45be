#include "database/sql_statements.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QStringList>

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <stdexcept>

namespace {

std::string utf8(const QString &s) { return s.toStdString(); }

void requireIdentifier(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!re.match(name).hasMatch())
        throw std::invalid_argument("not a plain SQL identifier: " + name.toStdString());
}

bool isBusy(const SQLite::Exception &e) { return (e.getErrorCode() & 0xff) == SQLITE_BUSY; }

// Runs `step` again while it fails with SQLITE_BUSY (each try waits the
// connection's busy timeout), up to kBusyWriteLimitMs in all.
template <typename Step>
void whileBusy(Step step)
{
    QElapsedTimer waited;
    waited.start();
    for (int tries = 1;; ++tries) {
        try {
            step();
            return;
        } catch (const SQLite::Exception &e) {
            if (!isBusy(e) || waited.elapsed() >= sqldb::kBusyWriteLimitMs) throw;
            if (tries == 1) qInfo().noquote() << "database busy, trying again:" << e.what();
            // A connection without a busy timeout would spin here.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
}

QString quoted(const QString &name)
{
    requireIdentifier(name);
    return QLatin1Char('"') + name + QLatin1Char('"');
}

} // namespace

namespace sqldb {

void bind(SQLite::Statement &st, int index, const DbValue &value)
{
    std::visit(
        [&](const auto &v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) st.bind(index);
            else if constexpr (std::is_same_v<T, int64_t>) st.bind(index, static_cast<int64_t>(v));
            else if constexpr (std::is_same_v<T, double>) st.bind(index, v);
            else if constexpr (std::is_same_v<T, QString>) st.bind(index, v.toStdString());
            else st.bind(index, v.constData(), static_cast<int>(v.size()));
        },
        value);
}

void bindAll(SQLite::Statement &st, const Args &args)
{
    for (size_t i = 0; i < args.size(); ++i) bind(st, static_cast<int>(i + 1), args[i]);
}

DbValue columnValue(const SQLite::Column &c)
{
    switch (c.getType()) {
    case SQLITE_INTEGER: return DbValue(static_cast<int64_t>(c.getInt64()));
    case SQLITE_FLOAT: return DbValue(c.getDouble());
    case SQLITE_TEXT: return DbValue(QString::fromUtf8(c.getText(), c.getBytes()));
    case SQLITE_BLOB: return DbValue(QByteArray(static_cast<const char *>(c.getBlob()), c.getBytes()));
    default: return DbValue();
    }
}

RowMap readRow(SQLite::Statement &st)
{
    RowMap row;
    const int n = st.getColumnCount();
    for (int i = 0; i < n; ++i) {
        SQLite::Column c = st.getColumn(i);
        row.set(QString::fromUtf8(c.getName()), columnValue(c));
    }
    return row;
}

std::vector<RowMap> query(SQLite::Database &db, const QString &sql, const Args &args)
{
    SQLite::Statement st(db, utf8(sql));
    bindAll(st, args);
    std::vector<RowMap> rows;
    while (st.executeStep()) rows.push_back(readRow(st));
    return rows;
}

std::optional<RowMap> queryFirst(SQLite::Database &db, const QString &sql, const Args &args)
{
    SQLite::Statement st(db, utf8(sql));
    bindAll(st, args);
    if (st.executeStep()) return readRow(st);
    return std::nullopt;
}

int exec(SQLite::Database &db, const QString &sql, const Args &args)
{
    SQLite::Statement st(db, utf8(sql));
    bindAll(st, args);
    const auto run = [&] {
        while (st.executeStep()) {
        }
    };
    // On its own (no transaction) a statement that found the file locked did
    // nothing and is run again; inside a transaction the caller decides.
    if (sqlite3_get_autocommit(db.getHandle())) {
        whileBusy([&] {
            (void)st.tryReset(); // after a failed step it only repeats that step's error
            run();
        });
    } else {
        run();
    }
    return sqlite3_changes(db.getHandle());
}

namespace {
int64_t insertWith(SQLite::Database &db, const char *verb, const QString &table, const RowMap &values)
{
    QStringList cols, marks;
    Args args;
    for (const auto &[name, value] : values.columns()) {
        cols << quoted(name);
        marks << QStringLiteral("?");
        args.push_back(value);
    }
    QString sql = QString::fromLatin1(verb) + QStringLiteral(" INTO ") + quoted(table);
    if (cols.isEmpty()) sql += QStringLiteral(" DEFAULT VALUES");
    else sql += QStringLiteral("(%1) VALUES (%2)").arg(cols.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    exec(db, sql, args);
    return db.getLastInsertRowid();
}
} // namespace

int64_t insert(SQLite::Database &db, const QString &table, const RowMap &values)
{
    return insertWith(db, "INSERT", table, values);
}

int64_t insertOrReplace(SQLite::Database &db, const QString &table, const RowMap &values)
{
    return insertWith(db, "INSERT OR REPLACE", table, values);
}

int update(SQLite::Database &db, const QString &table, const RowMap &values, const QString &where,
           const Args &whereArgs)
{
    if (values.empty()) return 0;
    QStringList sets;
    Args args;
    for (const auto &[name, value] : values.columns()) {
        sets << quoted(name) + QStringLiteral("=?");
        args.push_back(value);
    }
    args.insert(args.end(), whereArgs.begin(), whereArgs.end());
    QString sql = QStringLiteral("UPDATE ") + quoted(table) + QStringLiteral(" SET ") + sets.join(QLatin1Char(','));
    if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where;
    return exec(db, sql, args);
}

int remove(SQLite::Database &db, const QString &table, const QString &where, const Args &whereArgs)
{
    QString sql = QStringLiteral("DELETE FROM ") + quoted(table);
    if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where;
    return exec(db, sql, whereArgs);
}

// --- transactions ------------------------------------------------------------

Transaction::Transaction(SQLite::Database &db, bool exclusive)
    : Transaction(db, exclusive ? Kind::Exclusive : Kind::Write)
{
}

Transaction::Transaction(SQLite::Database &db, Kind kind) : m_db(db)
{
    if (sqlite3_get_autocommit(db.getHandle())) {
        if (kind == Kind::Read) {
            // Takes no lock until the first read; with the write-ahead log a
            // read never waits for a writer.
            db.exec("BEGIN DEFERRED");
        } else {
            // IMMEDIATE takes the write lock up front, so two connections on
            // the file wait for each other here instead of failing
            // mid-transaction; nothing is held yet, so trying again is safe.
            const char *begin = kind == Kind::Exclusive ? "BEGIN EXCLUSIVE" : "BEGIN IMMEDIATE";
            whileBusy([&] { db.exec(begin); });
        }
    } else {
        // The catalogue download also opens transactions on its own thread.
        static std::atomic<int> counter = 0;
        m_savepoint = QStringLiteral("sp_%1").arg(++counter);
        db.exec(utf8(QStringLiteral("SAVEPOINT ") + m_savepoint));
    }
}

Transaction::~Transaction()
{
    if (m_done) return;
    try {
        if (m_savepoint.isEmpty()) {
            if (!sqlite3_get_autocommit(m_db.getHandle())) m_db.exec("ROLLBACK");
        } else {
            m_db.exec(utf8(QStringLiteral("ROLLBACK TO ") + m_savepoint));
            m_db.exec(utf8(QStringLiteral("RELEASE ") + m_savepoint));
        }
    } catch (...) {
        // Nothing sensible to do in a destructor; SQLite ends the transaction on close.
    }
}

void Transaction::commit()
{
    if (m_done) throw std::logic_error("transaction already ended");
    // A COMMIT that finds readers in the way (without the write-ahead log)
    // leaves the transaction open and can be tried again.
    if (m_savepoint.isEmpty()) whileBusy([&] { m_db.exec("COMMIT"); });
    else m_db.exec(utf8(QStringLiteral("RELEASE ") + m_savepoint));
    m_done = true;
}

} // namespace sqldb
