#pragma once
// The writes of a paged catalogue download, on a connection and a thread of
// their own, so storing a page (and building the item indexes after the last
// one) never holds up the UI thread. Writes run one after the other in the
// order they were asked for; each page is one transaction.
//
// The connection syncs less often than the shared one (the write-ahead log
// is synced by the next commit on the shared connection, such as the
// download's cursor, stored after the last page). A page a power cut takes
// back is fetched again: the cursor of a download that has not finished
// stays where it was.

#include "database/catalogue_bulk_load.h"
#include "database/db_dishes.h"
#include "model/item_rows.h"

#include <QFuture>
#include <QStringList>
#include <QThreadPool>

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

class CatalogueWriter {
public:
    // Opens the connection to the shared data file (its schema must be in
    // place). bulkLoad: a full download refilling an emptied table (see
    // CatalogueBulkLoad); its indexes go with the wipe of the first page.
    explicit CatalogueWriter(bool bulkLoad);
    // Waits for the write in hand; a bulk load's indexes are built again
    // here when restoreNext() did not get to them.
    ~CatalogueWriter();
    CatalogueWriter(const CatalogueWriter &) = delete;
    CatalogueWriter &operator=(const CatalogueWriter &) = delete;

    struct Page {
        QStringList deleteIds;
        std::vector<CatalogueItemRows> writes;
    };
    // One page in one transaction; wipeFirst: the old catalogue is deleted
    // in it. The future holds the failure, or null.
    QFuture<std::exception_ptr> store(Page page, bool wipeFirst);
    // One dropped index built again; the future holds false when none is
    // left (or the build failed: the destructor tries again).
    QFuture<bool> restoreNext();

private:
    // The ids of the pages stored since the wipe, by hash: only those can
    // have rows to delete again (an item sent twice in one download). Equal
    // hashes of two ids only cost a delete that finds nothing.
    class SeenIds {
    public:
        static uint64_t hash(const QString &id);
        bool mayContain(uint64_t h) const;
        void insert(uint64_t h);
        void clear();

    private:
        std::vector<uint64_t> m_slots; // 0: empty; open addressing
        size_t m_count = 0;
    };
    struct SinceWipe {
        bool wiped = false;
        SeenIds ids;
    };

    QThreadPool m_pool;
    SinceWipe m_sinceWipe; // used on the pool's thread only
    std::unique_ptr<SQLite::Database> m_db;
    std::unique_ptr<DBDishes::PageStore> m_pages; // closed before m_db
    std::optional<CatalogueBulkLoad> m_bulk;
};
