#pragma once
// One table row as an insert binds it: column names (the writer's string
// literals, so a statement is matched by address) and values, texts as
// UTF-8 in one buffer of the row's own or in the parsed reply's strings,
// which the row then keeps alive. Built straight from a parsed reply, it
// costs no string per field and no conversion at the bind.

#include "model/row.h"

#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct RowArena;

class BoundRow {
public:
    enum class Kind : uint8_t { Null, Integer, Real, Text, Blob };
    // A text already in the row's buffer: its place, or none.
    struct Span {
        uint32_t at = 0;
        uint32_t size = 0;
        // As wide as the offsets: a span copied whole is read back as it
        // was written (a byte flag then read in a wider load stalls).
        uint32_t present = 0;
    };
    struct Cell {
        const char *name;
        Kind kind;
        union {
            int64_t integer;
            double real;
            struct {
                uint32_t at, size;
            } bytes;
        };
    };

    BoundRow() = default;
    BoundRow(const BoundRow &) = default;
    BoundRow &operator=(const BoundRow &) = default;
    // A row moved from holds nothing, its arena cells included (they stay
    // alive only through the keep it gave away).
    BoundRow(BoundRow &&o) noexcept
        : m_cells(std::move(o.m_cells)), m_bytes(std::move(o.m_bytes)), m_base(o.m_base), m_keep(std::move(o.m_keep)),
          m_arena(o.m_arena), m_cellAt(o.m_cellAt), m_cellCount(o.m_cellCount), m_cellsInArena(o.m_cellsInArena)
    {
        o.forget();
    }
    BoundRow &operator=(BoundRow &&o) noexcept
    {
        if (this == &o) return *this;
        m_cells = std::move(o.m_cells);
        m_bytes = std::move(o.m_bytes);
        m_base = o.m_base;
        m_keep = std::move(o.m_keep);
        m_arena = o.m_arena;
        m_cellAt = o.m_cellAt;
        m_cellCount = o.m_cellCount;
        m_cellsInArena = o.m_cellsInArena;
        o.forget();
        return *this;
    }
    // The row of a record's map; the names must be known column names.
    static BoundRow fromMap(const RowMap &row);

    void reserve(size_t columns, size_t bytes)
    {
        m_cells.reserve(columns);
        if (!m_arena) m_bytes.reserve(bytes);
    }
    // Texts may also stay where they are, in bytes the row keeps alive
    // (a parsed document's strings): base is where their offsets start.
    void bindTo(const char *base, std::shared_ptr<const void> keep)
    {
        m_base = base;
        m_keep = std::move(keep);
    }
    // The row's own bytes and its cells go into arena, shared by the rows of
    // one page instead of two allocations per row; keep (see bindTo) must
    // keep the arena alive too. Set before anything is put.
    void useArena(RowArena *arena) { m_arena = arena; }
    bool inArena() const { return m_arena != nullptr; }
    // A text inside the bound bytes, referred to without a copy; any other
    // text is copied into the buffer.
    Span refer(std::string_view utf8)
    {
        const uintptr_t at = uintptr_t(utf8.data()) - uintptr_t(m_base);
        if (!m_base || uintptr_t(utf8.data()) < uintptr_t(m_base) || at + utf8.size() >= kBound) return put(utf8);
        return {uint32_t(at) | kBound, uint32_t(utf8.size()), true};
    }
    // Bytes kept for a later column (or only for a decision).
    Span put(std::string_view utf8)
    {
        const uint32_t at = start();
        buffer().append(utf8);
        return finish(at);
    }
    Span put(const QString &text);
    Span put(const char *latin) { return put(std::string_view(latin)); }
    // Appends to the buffer; finish() gives the span of what was appended since start().
    inline std::string &buffer();
    uint32_t start() const { return uint32_t(ownBytes().size()); }
    Span finish(uint32_t from) const { return {from, uint32_t(ownBytes().size()) - from, true}; }
    std::string_view view(Span s) const { return {bytesAt(s.at), s.size}; }

    void null(const char *name) { push(name, Kind::Null); }
    void integer(const char *name, int64_t v) { push(name, Kind::Integer).integer = v; }
    void real(const char *name, double v) { push(name, Kind::Real).real = v; }
    // An absent span is NULL, as an empty field is.
    void text(const char *name, Span s)
    {
        if (!s.present) return null(name);
        Cell &c = push(name, Kind::Text);
        c.bytes = {s.at, s.size};
    }
    void text(const char *name, std::string_view utf8) { text(name, put(utf8)); }

    // Cells gathered elsewhere, their texts in this row's buffer.
    inline void setCells(const Cell *cells, size_t count);
    // Room for up to most cells, written in place and then taken by
    // takeCells (of a row in an arena: straight in the arena's cells).
    inline Cell *cellRoom(size_t most);
    inline void takeCells(size_t count);

    inline std::span<const Cell> cells() const;
    size_t size() const { return m_cellsInArena ? m_cellCount : m_cells.size(); }
    const char *data(const Cell &c) const { return bytesAt(c.bytes.at); }
    bool operator==(const BoundRow &o) const;

private:
    // The mark of an offset into the bound bytes (the row's own buffer
    // stays below it).
    static constexpr uint32_t kBound = 0x80000000u;
    inline const std::string &ownBytes() const;
    const char *bytesAt(uint32_t at) const
    {
        return at & kBound ? m_base + (at & ~kBound) : ownBytes().data() + at;
    }
    inline void cellsOutOfArena();
    void forget()
    {
        m_cells.clear();
        m_bytes.clear();
        m_base = nullptr;
        m_arena = nullptr;
        m_cellAt = m_cellCount = 0;
        m_cellsInArena = false;
    }
    Cell &push(const char *name, Kind kind)
    {
        if (m_cellsInArena) cellsOutOfArena();
        Cell &c = m_cells.emplace_back();
        c.name = name;
        c.kind = kind;
        return c;
    }
    std::vector<Cell> m_cells;
    std::string m_bytes;
    const char *m_base = nullptr;
    std::shared_ptr<const void> m_keep;
    RowArena *m_arena = nullptr;
    // The cells at [m_cellAt, m_cellAt + m_cellCount) of the arena's, when set there.
    uint32_t m_cellAt = 0;
    uint32_t m_cellCount = 0;
    bool m_cellsInArena = false;
};

// The bytes and cells of a page's rows. Offsets, not pointers, name them,
// so the buffers may grow while the page is read.
struct RowArena {
    using Cell = BoundRow::Cell;
    std::string bytes;
    std::unique_ptr<Cell[]> cells;
    size_t cellCount = 0;
    size_t cellCapacity = 0;
    void clear()
    {
        bytes.clear();
        cellCount = 0;
    }
    // Room for n more cells after the last.
    Cell *room(size_t n)
    {
        if (cellCount + n > cellCapacity) {
            const size_t grown = std::max(cellCapacity * 2, cellCount + n + 1024);
            std::unique_ptr<Cell[]> next(new Cell[grown]);
            if (cellCount) std::memcpy(next.get(), cells.get(), cellCount * sizeof(Cell));
            cells = std::move(next);
            cellCapacity = grown;
        }
        return cells.get() + cellCount;
    }
};

std::string &BoundRow::buffer() { return m_arena ? m_arena->bytes : m_bytes; }
const std::string &BoundRow::ownBytes() const { return m_arena ? m_arena->bytes : m_bytes; }

BoundRow::Cell *BoundRow::cellRoom(size_t most)
{
    if (m_arena) return m_arena->room(most);
    m_cells.resize(most);
    return m_cells.data();
}

void BoundRow::takeCells(size_t count)
{
    if (!m_arena) return m_cells.resize(count);
    m_cells.clear();
    m_cellAt = uint32_t(m_arena->cellCount);
    m_cellCount = uint32_t(count);
    m_cellsInArena = true;
    m_arena->cellCount += count;
}

void BoundRow::setCells(const Cell *cells, size_t count)
{
    if (count) std::memcpy(cellRoom(count), cells, count * sizeof(Cell));
    takeCells(count);
}

std::span<const BoundRow::Cell> BoundRow::cells() const
{
    if (m_cellsInArena) return {m_arena->cells.get() + m_cellAt, m_cellCount};
    return {m_cells.data(), m_cells.size()};
}

void BoundRow::cellsOutOfArena()
{
    const std::span<const Cell> in = cells();
    m_cells.assign(in.begin(), in.end());
    m_cellsInArena = false;
}
