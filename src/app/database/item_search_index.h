#pragma once
// The search list's copy of the four searched item columns (name, batch,
// barcode, product number) and the platform text. A LIKE '%text%' cannot use
// an index, and four of them per row over 100,000 items take tens of
// milliseconds on every keystroke, so the columns are kept here ASCII-folded
// (as LIKE compares them) and searched as plain bytes. The rows themselves
// always come from the table.
//
// The copy is read again only when the item rows may have changed: a row
// write of the item table on the app's connection (its update hook), a
// commit by another connection (data_version), a table emptied in one go,
// or another connection handle. It owns the connection's update, commit and
// rollback hooks.

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
namespace SQLite {
class Database;
}

class ItemSearchIndex {
public:
    // The one copy, for the app's connection (never destroyed: the hooks
    // point at it as long as the connection lives).
    static ItemSearchIndex &instance();

    // Makes the copy match the table. ownTransaction: the caller's
    // transaction began right before this call (no earlier write of it can
    // be taken back under the copy). Throws on a database failure.
    void refresh(SQLite::Database &db, bool ownTransaction);
    // Ids of the best `limit` matches in the search list's order: exact name
    // (as stored), then names starting with the text, then ending with it,
    // then the rest; each group in name byte order, then id. platform: only
    // items whose platform text is "1" or holds the code.
    std::vector<int64_t> search(const QString &text, const std::optional<QString> &platform, size_t limit) const;

    // How often the copy has been read (tests and benchmarks).
    uint64_t reads() const { return m_reads; }

private:
    ItemSearchIndex() = default;

    static constexpr uint32_t kNull = UINT32_MAX;

    // One item: offsets into its block, no strings of its own.
    struct Entry {
        uint32_t idLow = 0, idHigh = 0; // the row id, in two halves: 28 bytes an item, not 32
        uint32_t start = 0;        // the record (four folded texts, each closed by '\0') in the block
        uint32_t nameLen = kNull;  // the folded name at `start`; kNull: no name
        uint32_t caseStart = kNull; // the name's case bits (bit i: byte i was A-Z); kNull: none upper
        uint32_t nameOrder = 0;    // position of the name in byte order, no name first
        uint32_t platform = kNull; // index into m_platforms; kNull: no platform text
        int64_t id() const { return int64_t((uint64_t(idHigh) << 32) | idLow); }
    };
    static_assert(sizeof(Entry) == 28);
    // Records from the front, case bits from the back. Fixed blocks
    // instead of one growing buffer: reading never copies what it has read
    // into a buffer twice as large.
    struct Block {
        struct Free {
            void operator()(char *p) const;
        };
        std::unique_ptr<char, Free> data;
        uint32_t capacity = 0;
        uint32_t used = 0;      // records
        uint32_t namesUsed = 0; // case bits, at the block's end
        uint32_t first = 0;     // its first entry
    };

    void read(SQLite::Database &db);
    void sortNames();
    // Eight bytes of the name as stored from `offset` on, big-endian, zero-padded.
    uint64_t storedKey(uint32_t entry, size_t offset) const;
    bool sameStoredName(uint32_t a, uint32_t b) const;
    // The block holding an entry's record.
    const Block &blockOf(uint32_t entry) const;
    static bool hasRows(sqlite3 *h);

    static void onUpdate(void *self, int op, const char *database, const char *table, long long rowid);
    static int onCommit(void *self);
    static void onRollback(void *self);

    std::vector<Entry> m_entries; // in id order
    std::vector<Block> m_blocks;
    std::vector<std::string> m_platforms; // each folded platform text once

    bool m_built = false;
    sqlite3 *m_handle = nullptr;
    int64_t m_version = -1; // data_version when read
    int64_t m_changes = -1; // the connection's total changes when read, or when last checked
    bool m_stale = true;    // an item row was written since the copy was read
    bool m_uncommitted = false; // the connection's open transaction wrote item rows
    uint64_t m_reads = 0;
};
