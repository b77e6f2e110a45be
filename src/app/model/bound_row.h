#pragma once
// One table row as an insert binds it: column names (the writer's string
// literals, so a statement is matched by address) and values, texts as
// UTF-8 in one buffer of the row's own or in the parsed reply's strings,
// which the row then keeps alive. Built straight from a parsed reply, it
// costs no string per field and no conversion at the bind.

#include "model/row.h"

#include <QString>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class BoundRow {
public:
    enum class Kind : uint8_t { Null, Integer, Real, Text, Blob };
    // A text already in the row's buffer: its place, or none.
    struct Span {
        uint32_t at = 0;
        uint32_t size = 0;
        bool present = false;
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
    // The row of a record's map; the names must be known column names.
    static BoundRow fromMap(const RowMap &row);

    void reserve(size_t columns, size_t bytes)
    {
        m_cells.reserve(columns);
        m_bytes.reserve(bytes);
    }
    // Texts may also stay where they are, in bytes the row keeps alive
    // (a parsed document's strings): base is where their offsets start.
    void bindTo(const char *base, std::shared_ptr<const void> keep)
    {
        m_base = base;
        m_keep = std::move(keep);
    }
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
        m_bytes.append(utf8);
        return finish(at);
    }
    Span put(const QString &text);
    Span put(const char *latin) { return put(std::string_view(latin)); }
    // Appends to the buffer; finish() gives the span of what was appended since start().
    std::string &buffer() { return m_bytes; }
    uint32_t start() const { return uint32_t(m_bytes.size()); }
    Span finish(uint32_t from) const { return {from, uint32_t(m_bytes.size()) - from, true}; }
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
    void setCells(const Cell *cells, size_t count) { m_cells.assign(cells, cells + count); }

    const std::vector<Cell> &cells() const { return m_cells; }
    size_t size() const { return m_cells.size(); }
    const char *data(const Cell &c) const { return bytesAt(c.bytes.at); }
    bool operator==(const BoundRow &o) const;

private:
    // The mark of an offset into the bound bytes (the row's own buffer
    // stays below it).
    static constexpr uint32_t kBound = 0x80000000u;
    const char *bytesAt(uint32_t at) const
    {
        return at & kBound ? m_base + (at & ~kBound) : m_bytes.data() + at;
    }
    Cell &push(const char *name, Kind kind)
    {
        Cell &c = m_cells.emplace_back();
        c.name = name;
        c.kind = kind;
        return c;
    }
    std::vector<Cell> m_cells;
    std::string m_bytes;
    const char *m_base = nullptr;
    std::shared_ptr<const void> m_keep;
};
