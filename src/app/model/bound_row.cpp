/*
 * Builds bound rows from a generic column map and compares rows by value. fromMap resolves each
 * name through one shared KnownNames table, puts texts and blobs into the row's buffer and pushes
 * a cell that refers to them by offset. The table is filled once, on first use, and only read
 * afterwards; a name it lacks ends the conversion with std::logic_error.
 */
#include "model/bound_row.h"

#include "model/item_columns.h"

#include <array>
#include <stdexcept>

namespace {

// Column names by an open-addressing table on the length and three
// letters, each candidate checked against the name: a record's map names
// every column of every side row.
class KnownNames {
public:
    KnownNames()
    {
        m_slots.fill(nullptr);
        for (const char *n : col::kAll) {
            const QLatin1StringView name(n);
            size_t at = hash(name.size(), name.front().unicode(), name.at(name.size() / 2).unicode(),
                             name.back().unicode());
            while (m_slots[at]) at = (at + 1) & kMask;
            m_slots[at] = n;
        }
    }
    const char *find(const QString &name) const
    {
        // front() and back() need at least one character.
        if (name.isEmpty()) return nullptr;
        for (size_t at = hash(name.size(), name.front().unicode(), name.at(name.size() / 2).unicode(),
                              name.back().unicode());
             m_slots[at]; at = (at + 1) & kMask)
            if (name == QLatin1StringView(m_slots[at])) return m_slots[at];
        return nullptr;
    }

private:
    // A search ends only at a match or an empty slot, so the 256 slots must never all be taken:
    // col::kAll has to stay below 256 names.
    static constexpr size_t kMask = 255;
    static size_t hash(qsizetype size, char16_t first, char16_t middle, char16_t last)
    {
        const uint32_t h = uint32_t(size) * 2654435761u ^ first * 40503u ^ middle * 2246822519u ^ last * 3266489917u;
        return (h ^ (h >> 15)) & kMask;
    }
    std::array<const char *, kMask + 1> m_slots;
};

const char *knownName(const QString &name)
{
    static const KnownNames known;
    if (const char *n = known.find(name)) return n;
    throw std::logic_error("not a column of the item tables: " + name.toStdString());
}

} // namespace

BoundRow BoundRow::fromMap(const RowMap &row)
{
    BoundRow out;
    out.reserve(row.size(), 256);
    for (const auto &[name, value] : row.columns()) {
        // The cell stores a bare pointer, so it gets the table's literal and not the map's
        // QString, which may be gone before the row is bound.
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
    // The start is taken before the append: with 5 bytes in the buffer, "é" adds two and gives the
    // span {5, 2}.
    const uint32_t at = start();
    const QByteArray utf8 = text.toUtf8();
    buffer().append(utf8.constData(), size_t(utf8.size()));
    return finish(at);
}

bool BoundRow::operator==(const BoundRow &o) const
{
    const std::span<const Cell> mine = cells(), theirs = o.cells();
    if (mine.size() != theirs.size()) return false;
    for (size_t i = 0; i < mine.size(); ++i) {
        const Cell &a = mine[i], &b = theirs[i];
        if (std::strcmp(a.name, b.name) != 0 || a.kind != b.kind) return false;
        switch (a.kind) {
        case Kind::Null: break;
        case Kind::Integer:
            if (a.integer != b.integer) return false;
            break;
        case Kind::Real:
            // Compared by bits: 0.0 and -0.0 differ, while a NaN equals one with the same bits.
            if (std::memcmp(&a.real, &b.real, sizeof a.real) != 0) return false;
            break;
        case Kind::Text:
        case Kind::Blob:
            // Equal rows may hold their texts at different offsets, so the bytes themselves are
            // compared.
            if (std::string_view(data(a), a.bytes.size) != std::string_view(o.data(b), b.bytes.size)) return false;
            break;
        }
    }
    return true;
}
