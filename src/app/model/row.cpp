/*
 * Keeps a table row as a list of column and value pairs, searched from the front, and turns its
 * values into the text the records hold. colText is the strict reader and throws on anything but
 * text or NULL, while colTextForm and colTextFormIfPresent convert what they find through
 * valueTextForm. Lookups return references into the row, so a later set or add can leave them
 * dangling.
 */
#include "model/row.h"

void RowMap::set(const QString &key, DbValue v)
{
    // Replacing in place keeps the column's position and avoids a second entry for the name.
    for (auto &c : m_cols) {
        if (c.first == key) {
            c.second = std::move(v);
            return;
        }
    }
    m_cols.emplace_back(key, std::move(v));
}

const DbValue *RowMap::find(const QString &key) const
{
    for (const auto &c : m_cols)
        if (c.first == key) return &c.second;
    return nullptr;
}

const DbValue &RowMap::get(const QString &key) const
{
    // Static, so that a missing column can be returned by reference after the call ends.
    static const DbValue null;
    const DbValue *v = find(key);
    return v ? *v : null;
}

namespace {
// A column by a Latin-1 name, with no QString made for the name.
const DbValue &getLatin1(const RowMap &row, const char *key)
{
    static const DbValue null;
    const QLatin1StringView k(key);
    for (const auto &c : row.columns())
        if (c.first == k) return c.second;
    return null;
}
} // namespace

namespace rec {

QString valueTextForm(const DbValue &v)
{
    if (std::holds_alternative<std::monostate>(v)) return QStringLiteral("null");
    if (auto i = std::get_if<int64_t>(&v)) return QString::number(*i);
    if (auto d = std::get_if<double>(&v)) return numberText(*d);
    if (auto s = std::get_if<QString>(&v)) return *s;
    // Only a byte array is left here, so std::get cannot throw; a new kind in DbValue needs its
    // own branch above.
    return QString::fromUtf8(std::get<QByteArray>(v));
}

OptText colText(const RowMap &row, const char *key)
{
    const DbValue &v = getLatin1(row, key);
    if (isNull(v)) return std::nullopt;
    if (auto s = std::get_if<QString>(&v)) return *s;
    throw RecordTypeError(std::string("column ") + key + " is not text");
}

QString colTextForm(const RowMap &row, const char *key)
{
    return valueTextForm(getLatin1(row, key));
}

OptText colTextFormIfPresent(const RowMap &row, const char *key)
{
    const QString k = QString::fromLatin1(key);
    // A column that is present but NULL gives the text "null", not an empty field.
    if (!row.contains(k)) return std::nullopt;
    return valueTextForm(row.get(k));
}

} // namespace rec
