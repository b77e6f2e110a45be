/*
 * Times work and supplies the yardstick figures that a benchmark divides its own timings by. Rows
 * travel from readTables through StoredTables into bareInsert, which needs them read first because
 * it empties the same tables before writing. elapsedMs wraps a step and median condenses several
 * rounds of it, while fastParse and peakMemoryMb stand alone. Failed prepares, insert steps and
 * execSql statements end in a std::runtime_error thrown by check.
 */
#pragma once
// The machine's limits the download's steps are measured against: a bare
// prepared-statement insert of given rows in one transaction, simdjson's
// parse of given bytes, and the process's peak memory.

#include <simdjson.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace benchlimit {

// The steady clock never jumps when the system time is adjusted. An exception from the step passes
// straight through, so a failed step yields no figure.
inline double elapsedMs(const std::function<void()> &step)
{
    const auto t0 = std::chrono::steady_clock::now();
    step();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

inline const std::vector<std::string> kItemTables = {"tblDishItemNew", "tblpreference", "tblmodifier", "tblcombo"};

// One stored value as SQLite keeps it.
using Cell = std::variant<std::monostate, sqlite3_int64, double, std::string, std::vector<unsigned char>>;

// Cell c of a row belongs to columns[c], and each row is as wide as columns; bareInsert numbers
// its parameters by that.
struct Table {
    std::string name;
    std::vector<std::string> columns;
    std::vector<std::vector<Cell>> rows;
};

struct StoredTables {
    std::vector<Table> tables;
    size_t rowCount() const
    {
        size_t n = 0;
        for (const Table &t : tables) n += t.rows.size();
        return n;
    }
};

// sqlite3_errmsg describes the latest call on the connection, so check must directly follow the
// call it judges.
inline void check(sqlite3 *db, int rc)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) throw std::runtime_error(sqlite3_errmsg(db));
}

inline void execSql(sqlite3 *db, const std::string &sql) { check(db, sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr)); }

// Copies everything into memory, so the tables can be emptied afterwards without losing the rows.
inline StoredTables readTables(sqlite3 *db, const std::vector<std::string> &names)
{
    StoredTables out;
    for (const std::string &name : names) {
        Table t;
        t.name = name;
        sqlite3_stmt *st = nullptr;
        check(db, sqlite3_prepare_v2(db, ("SELECT * FROM \"" + name + "\"").c_str(), -1, &st, nullptr));
        const int n = sqlite3_column_count(st);
        for (int c = 0; c < n; ++c) t.columns.emplace_back(sqlite3_column_name(st, c));
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::vector<Cell> row(n);
            for (int c = 0; c < n; ++c) {
                // SQLite types each value rather than the column, so the type is asked per cell,
                // before a column read could convert it.
                switch (sqlite3_column_type(st, c)) {
                case SQLITE_INTEGER: row[c] = sqlite3_column_int64(st, c); break;
                case SQLITE_FLOAT: row[c] = sqlite3_column_double(st, c); break;
                case SQLITE_TEXT:
                    // The explicit length keeps text with embedded zero bytes whole.
                    row[c] = std::string(reinterpret_cast<const char *>(sqlite3_column_text(st, c)), sqlite3_column_bytes(st, c));
                    break;
                case SQLITE_BLOB: {
                    const auto *p = static_cast<const unsigned char *>(sqlite3_column_blob(st, c));
                    row[c] = std::vector<unsigned char>(p, p + sqlite3_column_bytes(st, c));
                    break;
                }
                // NULL leaves the cell as std::monostate, which bareInsert binds as NULL again.
                default: break;
                }
            }
            t.rows.push_back(std::move(row));
        }
        sqlite3_finalize(st);
        out.tables.push_back(std::move(t));
    }
    return out;
}

// Empties the tables and inserts the rows again, one prepared statement per
// table, in one transaction; the indexes of indexedTable are dropped first
// and built after, as the program's bulk store does.
inline void bareInsert(sqlite3 *db, const StoredTables &stored, const std::string &indexedTable)
{
    execSql(db, "BEGIN");
    std::vector<std::string> create;
    {
        sqlite3_stmt *st = nullptr;
        // Indexes SQLite makes itself for UNIQUE or PRIMARY KEY have no sql text and cannot be
        // dropped, so they are left out.
        check(db, sqlite3_prepare_v2(db, "SELECT name, sql FROM sqlite_master WHERE type = 'index' AND tbl_name = ?1 AND sql IS NOT NULL",
                                     -1, &st, nullptr));
        sqlite3_bind_text(st, 1, indexedTable.c_str(), -1, SQLITE_STATIC);
        // The names are collected first and the query finalized before any drop, since SQLite
        // refuses to drop an index while a SELECT is still running on the connection.
        std::vector<std::string> drop;
        while (sqlite3_step(st) == SQLITE_ROW) {
            drop.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
            create.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(st, 1)));
        }
        sqlite3_finalize(st);
        for (const Table &t : stored.tables) execSql(db, "DELETE FROM \"" + t.name + "\"");
        for (const std::string &d : drop) execSql(db, "DROP INDEX \"" + d + "\"");
    }
    for (const Table &t : stored.tables) {
        std::string sql = "INSERT INTO \"" + t.name + "\"(";
        // For table t with columns a and b the text becomes INSERT INTO "t"("a","b") VALUES (?,?).
        for (size_t c = 0; c < t.columns.size(); ++c) sql += (c ? ",\"" : "\"") + t.columns[c] + "\"";
        sql += ") VALUES (";
        for (size_t c = 0; c < t.columns.size(); ++c) sql += c ? ",?" : "?";
        sql += ")";
        sqlite3_stmt *st = nullptr;
        check(db, sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr));
        for (const std::vector<Cell> &row : t.rows) {
            for (size_t c = 0; c < row.size(); ++c) {
                // SQLite counts parameters from 1, the cells count from 0.
                const int i = int(c + 1);
                // SQLITE_STATIC makes SQLite use the text and blob bytes in place; stored must
                // therefore stay unchanged until the step has run.
                const Cell &v = row[c];
                if (const auto *n = std::get_if<sqlite3_int64>(&v)) sqlite3_bind_int64(st, i, *n);
                else if (const auto *d = std::get_if<double>(&v)) sqlite3_bind_double(st, i, *d);
                else if (const auto *s = std::get_if<std::string>(&v)) sqlite3_bind_text(st, i, s->data(), int(s->size()), SQLITE_STATIC);
                else if (const auto *b = std::get_if<std::vector<unsigned char>>(&v)) sqlite3_bind_blob(st, i, b->data(), int(b->size()), SQLITE_STATIC);
                else sqlite3_bind_null(st, i);
            }
            check(db, sqlite3_step(st));
            // A reset keeps the old bindings, but the next row binds each parameter anew, so no
            // value carries over.
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
    }
    // Building an index once over the full table costs less than updating it at each insert.
    for (const std::string &c : create) execSql(db, c);
    execSql(db, "COMMIT");
}

// simdjson's parse of each page, walking to the item list's length.
inline size_t fastParse(const std::vector<std::string> &pages)
{
    // Being static, the parser keeps its buffers between calls, so later pages reuse them. A
    // parsed document lives in the parser and is valid only until the next parse.
    static simdjson::dom::parser parser;
    size_t n = 0;
    for (const std::string &p : pages) {
        simdjson::dom::element doc;
        if (parser.parse(p).get(doc)) throw std::runtime_error("simdjson: page does not parse");
        simdjson::dom::array list;
        // A missing "items" key and a value that is not an array both surface as an error here.
        if (doc["items"].get_array().get(list)) throw std::runtime_error("simdjson: no item list");
        n += list.size();
    }
    return n;
}

// The middle of the measurements (the mean of the two middle ones for an
// even count): one slow round of the disk does not decide a ratio.
inline double median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    // Sorted 1, 4, 9 gives m = 1 and the result 4; sorted 1, 4, 6, 9 gives m = 2 and (4 + 6) / 2 =
    // 5.
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// The process's peak resident memory in MB (VmHWM).
inline double peakMemoryMb()
{
    std::ifstream in("/proc/self/status");
    std::string line;
    // The kernel gives the figure in kB and std::stod stops at the unit, so "92160 kB" becomes 90.
    // Without the file or the entry the result is -1.
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return -1;
}

} // namespace benchlimit
