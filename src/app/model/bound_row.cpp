#include "model/bound_row.h"

#include "model/item_columns.h"

#include <QHash>

#include <stdexcept>

namespace {

const char *knownName(const QString &name)
{
    static const QHash<QString, const char *> known = [] {
        QHash<QString, const char *> h;
        for (const char *n : col::kAll) h.insert(QString::fromLatin1(n), n);
        return h;
    }();
    if (const char *n = known.value(name)) return n;
    throw std::logic_error("not a column of the item tables: " + name.toStdString());
}

} // namespace

BoundRow BoundRow::fromMap(const RowMap &row)
{
    BoundRow out;
    out.reserve(row.size(), 256);
    for (const auto &[name, value] : row.columns()) {
        const char *n = knownName(name);
        if (const QString *s = std::get_if<QString>(&value)) out.text(n, out.put(*s));
        else if (const auto *i = std::get_if<int64_t>(&value)) out.integer(n, *i);
        else if (const auto *d = std::get_if<double>(&value)) out.real(n, *d);
        else if (const auto *b = std::get_if<QByteArray>(&value)) {
            const Span s = out.put(std::string_view(b->constData(), size_t(b->size())));
            Cell &c = out.push(n, Kind::Blob);
            c.bytes = {s.at, s.size};
        } else out.null(n);
    }
    return out;
}

BoundRow::Span BoundRow::put(const QString &text)
{
    const uint32_t at = start();
    const QByteArray utf8 = text.toUtf8();
    m_bytes.append(utf8.constData(), size_t(utf8.size()));
    return finish(at);
}

bool BoundRow::operator==(const BoundRow &o) const
{
    if (m_cells.size() != o.m_cells.size()) return false;
    for (size_t i = 0; i < m_cells.size(); ++i) {
        const Cell &a = m_cells[i], &b = o.m_cells[i];
        if (std::strcmp(a.name, b.name) != 0 || a.kind != b.kind) return false;
        switch (a.kind) {
        case Kind::Null: break;
        case Kind::Integer:
            if (a.integer != b.integer) return false;
            break;
        case Kind::Real:
            if (std::memcmp(&a.real, &b.real, sizeof a.real) != 0) return false;
            break;
        case Kind::Text:
        case Kind::Blob:
            if (std::string_view(data(a), a.bytes.size) != std::string_view(o.data(b), b.bytes.size)) return false;
            break;
        }
    }
    return true;
}
