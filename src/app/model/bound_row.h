#pragma once
// One table row as an insert binds it: column names (the writer's string
// literals, so a statement is matched by address) and values, texts as
// UTF-8 in one buffer of the row's own. Built straight from a parsed reply,
// it costs no string per field and no conversion at the bind.

#include "model/row.h"

#include <QString>

#include <cstdint>
#include <cstring>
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
    std::string_view view(Span s) const { return {m_bytes.data() + s.at, s.size}; }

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

    const std::vector<Cell> &cells() const { return m_cells; }
    size_t size() const { return m_cells.size(); }
    const char *data(const Cell &c) const { return m_bytes.data() + c.bytes.at; }
    bool operator==(const BoundRow &o) const;

private:
    Cell &push(const char *name, Kind kind)
    {
        Cell &c = m_cells.emplace_back();
        c.name = name;
        c.kind = kind;
        return c;
    }
    std::vector<Cell> m_cells;
    std::string m_bytes;
};
