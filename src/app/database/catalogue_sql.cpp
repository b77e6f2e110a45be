#include "database/catalogue_sql.h"

#include <sqlite3.h>

namespace catsql {

SQLite::Statement &StatementSet::prepared(const QString &sql, const sqldb::Args &args)
{
    auto &slot = m_statements[sql];
    if (!slot) {
        slot = std::make_unique<SQLite::Statement>(m_db, sql.toStdString());
    } else {
        slot->reset();
        slot->clearBindings();
    }
    for (size_t i = 0; i < args.size(); ++i) bindFast(*slot, int(i + 1), args[i]);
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
    st.reset();
    return out;
}

int StatementSet::exec(const QString &sql, const sqldb::Args &args)
{
    SQLite::Statement &st = prepared(sql, args);
    while (st.executeStep()) {
    }
    st.reset();
    return sqlite3_changes(m_db.getHandle());
}

void bindFast(SQLite::Statement &st, int index, const DbValue &value)
{
    if (const QString *text = std::get_if<QString>(&value)) {
        const QByteArray utf8 = text->toUtf8();
        if (!utf8.contains('\0')) {
            st.bind(index, utf8.constData()); // text, copied by SQLite
            return;
        }
    }
    sqldb::bind(st, index, value);
}

void bindFast(SQLite::Statement &st, int index, const DbValue &value, std::string &buffer)
{
    if (const QString *text = std::get_if<QString>(&value)) {
        const char16_t *u = reinterpret_cast<const char16_t *>(text->utf16());
        const qsizetype n = text->size();
        buffer.resize(size_t(n));
        char16_t any = 0;
        bool nul = false;
        for (qsizetype i = 0; i < n; ++i) {
            any |= u[i];
            nul |= u[i] == 0;
            buffer[size_t(i)] = char(u[i]);
        }
        if (any < 0x80 && !nul) {
            st.bind(index, buffer); // text, copied by SQLite
            return;
        }
    }
    bindFast(st, index, value);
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
