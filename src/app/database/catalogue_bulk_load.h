#pragma once
// A full catalogue download fills the emptied item table page by page. Every
// secondary index of tblDishItemNew costs a random B-tree insert per item
// and rewrites its pages on every page's commit, so once the table is large
// they make up most of the storing time. While a bulk load is in force those
// indexes are dropped (in the transaction that empties the table) and built
// again afterwards, one index at a time so the event loop turns between
// them. The dishid index goes too: the download deletes only ids it has
// stored before in the same load (an item sent twice), rare enough for a
// scan of the table.
//
// The indexes come back on every path: restoreNext() after the last page,
// else the destructor (a failed or abandoned download). A program that dies
// in between gets them back from the schema check of its next start
// (CREATE INDEX IF NOT EXISTS on a new handle).

#include <string>
#include <vector>

namespace SQLite {
class Database;
}

class CatalogueBulkLoad {
public:
    CatalogueBulkLoad() = default;
    ~CatalogueBulkLoad();
    CatalogueBulkLoad(const CatalogueBulkLoad &) = delete;
    CatalogueBulkLoad &operator=(const CatalogueBulkLoad &) = delete;

    // Inside the caller's transaction, right after the table was emptied:
    // drops the secondary item indexes and raises the page cache. A rollback
    // of that transaction brings the indexes back by itself; restoring then
    // skips the ones that exist.
    void begin(SQLite::Database &db);
    // Builds one dropped index again; false when none is left.
    bool restoreNext();
    // Builds every dropped index that is still missing.
    void restoreAll();
    // The connection the load writes on (the download's own); by default
    // the shared one of the moment.
    void setConnection(SQLite::Database *db) { m_db = db; }
    bool active() const { return !m_pending.empty() || m_cacheRaised; }

private:
    struct Index {
        std::string name;
        std::string sql;
    };
    void restoreCache();
    SQLite::Database &connection();
    SQLite::Database *m_db = nullptr;
    std::vector<Index> m_pending;
    bool m_cacheRaised = false;
    long long m_oldCache = 0;
};
