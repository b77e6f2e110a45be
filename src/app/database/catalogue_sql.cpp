/*
 * Runs SQL with bound arguments and prepares the texts that go into it. rows(), first() and exec()
 * all go through prepared(), which finds or creates the statement for an SQL text and binds the
 * arguments by position; each then steps it and resets it, so it is idle between calls. The free
 * functions build placeholder lists, argument lists and LIKE patterns that callers combine with
 * those statements.
 */
#include "database/catalogue_sql.h"

#include <cstring>

#include <sqlite3.h>

namespace catsql {

SQLite::Statement &StatementSet::prepared(const QString &sql, const sqldb::Args &args)
{
    // The key is the exact SQL text, so queries with different numbers of placeholders get
    // separate statements. If preparing throws, the slot stays null and the next call prepares
    // again.
    auto &slot = m_statements[sql];
    if (!slot) {
        slot = std::make_unique<SQLite::Statement>(m_db, sql.toStdString());
    } else {
        slot->reset();
        // In SQLite a reset keeps the bound values; without clearing them, a call with fewer
        // arguments would silently reuse values from the previous one.
        slot->clearBindings();
    }
    for (size_t i = 0; i < args.size(); ++i) sqldb::bind(*slot, int(i + 1), args[i]);
    return *slot;
}

std::vector<RowMap> StatementSet::rows(const QString &sql, const sqldb::Args &args)
{
    SQLite::Statement &st = prepared(sql, args);
    std::vector<RowMap> out;
    while (st.executeStep()) out.push_back(sqldb::readRow(st));
    st.reset();
    return out;
}

std::optional<RowMap> StatementSet::first(const QString &sql, const sqldb::Args &args)
{
    SQLite::Statement &st = prepared(sql, args);
    std::optional<RowMap> out;
    if (st.executeStep()) out = sqldb::readRow(st);
    // Stepping stops after one row, so the statement is still open on its cursor; the reset ends
    // it and lets go of its read lock.
    st.reset();
    return out;
}

int StatementSet::exec(const QString &sql, const sqldb::Args &args)
{
    SQLite::Statement &st = prepared(sql, args);
    while (st.executeStep()) {
    }
    st.reset();
    // SQLite keeps this count from the last INSERT, UPDATE or DELETE on the connection, so after
    // another kind of statement, such as CREATE, it does not describe that statement.
    return sqlite3_changes(m_db.getHandle());
}

void utf8Into(const QString &text, std::string &out)
{
    const char16_t *u = reinterpret_cast<const char16_t *>(text.utf16());
    const size_t n = size_t(text.size());
    out.resize(n);
    char *o = out.data();
    size_t i = 0;
    // Four code units checked at a time: all below 0x80 narrow to one byte each.
    for (; i + 4 <= n; i += 4) {
        uint64_t w;
        std::memcpy(&w, u + i, sizeof w);
        // The mask tests bits 7 to 15 of each unit: 'A' (0x0041) gives 0, 'é' (0x00E9) gives
        // 0x0080 and ends the loop. All four lanes are alike, so byte order does not matter.
        if (w & 0xFF80FF80FF80FF80ull) break;
        o[i] = char(u[i]);
        o[i + 1] = char(u[i + 1]);
        o[i + 2] = char(u[i + 2]);
        o[i + 3] = char(u[i + 3]);
    }
    for (; i < n; ++i) {
        if (u[i] >= 0x80) {
            // One unit outside ASCII means the whole text is converted again, replacing the bytes
            // narrowed so far.
            const QByteArray utf8 = text.toUtf8();
            out.assign(utf8.constData(), size_t(utf8.size()));
            return;
        }
        o[i] = char(u[i]);
    }
}

QString placeholders(qsizetype n)
{
    QString s;
    s.reserve(n * 2);
    for (qsizetype i = 0; i < n; ++i) s += i ? QStringLiteral(",?") : QStringLiteral("?");
    return s;
}

QStringList splitIds(const QString &csv)
{
    QStringList out;
    // Empty parts are kept: "5, 7," gives "5", "7" and an empty id.
    for (const QString &part : csv.split(QLatin1Char(','))) out << part.trimmed();
    return out;
}

sqldb::Args textArgs(const QStringList &values)
{
    sqldb::Args args;
    args.reserve(values.size());
    for (const QString &v : values) args.emplace_back(v);
    return args;
}

QString likeEscaped(const QString &text)
{
    QString out;
    out.reserve(text.size() + 4);
    for (const QChar c : text) {
        // The backslash is escaped as well, or one typed by the user would act on the character
        // after it: 50%_a becomes 50\%\_a.
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_')) out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

QString likeContains(const QString &text)
{
    return QLatin1Char('%') + likeEscaped(text) + QLatin1Char('%');
}

QString colString(const RowMap &row, const char *key)
{
    const DbValue &v = row.get(QString::fromLatin1(key));
    if (isNull(v)) return QString();
    return rec::valueTextForm(v);
}

} // namespace catsql
