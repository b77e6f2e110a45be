#pragma once
// One table row as the records see it: column name to an SQLite value, in
// column order. Values keep their storage class so "must be text or NULL"
// rules can be checked.

#include "model/record_rules.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <utility>
#include <variant>
#include <vector>

using DbValue = std::variant<std::monostate, int64_t, double, QString, QByteArray>;

inline bool isNull(const DbValue &v) { return std::holds_alternative<std::monostate>(v); }

class RowMap {
public:
    RowMap() = default;
    RowMap(std::initializer_list<std::pair<QString, DbValue>> init) : m_cols(init) {}

    void set(const QString &key, DbValue v);
    // A column the row does not have yet, appended without looking.
    void add(const QString &key, DbValue v) { m_cols.emplace_back(key, std::move(v)); }
    bool contains(const QString &key) const { return find(key) != nullptr; }
    // The column's value; a missing column reads as NULL.
    const DbValue &get(const QString &key) const;
    const std::vector<std::pair<QString, DbValue>> &columns() const { return m_cols; }
    bool empty() const { return m_cols.empty(); }
    size_t size() const { return m_cols.size(); }
    void reserve(size_t n) { m_cols.reserve(n); }
    bool operator==(const RowMap &o) const { return m_cols == o.m_cols; }

private:
    const DbValue *find(const QString &key) const;
    std::vector<std::pair<QString, DbValue>> m_cols;
};

namespace rec {
// Column must be text or NULL (NULL gives an empty field); any other kind throws.
OptText colText(const RowMap &row, const char *key);
// Text form of a column: integers as digits, reals as numberText, NULL "null".
QString colTextForm(const RowMap &row, const char *key);
// Text form if present: empty field when the row lacks the column.
OptText colTextFormIfPresent(const RowMap &row, const char *key);
// A value for toMap: empty field is NULL.
inline DbValue dv(const OptText &v) { return v ? DbValue(*v) : DbValue(); }
inline DbValue dv(const QString &v) { return DbValue(v); }
// Text form of an SQLite value.
QString valueTextForm(const DbValue &v);
} // namespace rec
