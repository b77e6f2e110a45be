#include "database/catalogue_writer.h"

#include "database/local_database.h"

#include <QDebug>
#include <QtConcurrent/QtConcurrentRun>

#include <SQLiteCpp/SQLiteCpp.h>

#include <algorithm>

CatalogueWriter::CatalogueWriter(bool bulkLoad)
{
    m_pool.setMaxThreadCount(1);
    // Used by one thread at a time (the pool's, or this one before and
    // after it), so SQLite's own locking of every call is not needed.
    m_db = std::make_unique<SQLite::Database>(LocalDatabase::databasePath().toStdString(),
                                              SQLite::OPEN_READWRITE | SQLite::OPEN_NOMUTEX);
    m_db->setBusyTimeout(3000);
    // Without the write-ahead log a less synced commit could leave a broken
    // file after a power cut; with it, at most the last pages are lost.
    if (m_db->execAndGet("PRAGMA journal_mode").getString() == "wal") m_db->exec("PRAGMA synchronous = NORMAL");
    m_pages = std::make_unique<DBDishes::PageStore>(*m_db);
    if (bulkLoad) {
        // Each checkpoint syncs the log and the file; a bulk load lets the
        // log grow to 16 MB between them (a write of the UI thread that
        // finds it that long checkpoints it in a few tens of milliseconds).
        // restoreNext() checkpoints the rest once the last index is built.
        m_db->exec("PRAGMA wal_autocheckpoint = 4000");
        m_bulk.emplace();
        m_bulk->setConnection(m_db.get());
    }
}

CatalogueWriter::~CatalogueWriter()
{
    m_pool.waitForDone();
    m_bulk.reset(); // on this connection, before it closes
}

// FNV-1a over the code units: item ids are short texts of the outlet's own
// catalogue. Never 0, the mark of an empty slot.
uint64_t CatalogueWriter::SeenIds::hash(const QString &id)
{
    uint64_t h = 1469598103934665603ull;
    for (const QChar c : id) h = (h ^ c.unicode()) * 1099511628211ull;
    return h ? h : 1;
}

bool CatalogueWriter::SeenIds::mayContain(uint64_t h) const
{
    if (m_slots.empty()) return false;
    const size_t mask = m_slots.size() - 1;
    for (size_t at = size_t(h) & mask;; at = (at + 1) & mask) {
        if (m_slots[at] == h) return true;
        if (m_slots[at] == 0) return false;
    }
}

void CatalogueWriter::SeenIds::insert(uint64_t h)
{
    if ((m_count + 1) * 2 > m_slots.size()) {
        // Kept at most half full, so a probe ends soon.
        std::vector<uint64_t> old = std::move(m_slots);
        m_slots.assign(std::max<size_t>(1024, old.size() * 2), 0);
        m_count = 0;
        for (const uint64_t k : old)
            if (k) insert(k);
    }
    const size_t mask = m_slots.size() - 1;
    for (size_t at = size_t(h) & mask;; at = (at + 1) & mask) {
        if (m_slots[at] == h) return;
        if (m_slots[at] == 0) {
            m_slots[at] = h;
            ++m_count;
            return;
        }
    }
}

void CatalogueWriter::SeenIds::clear()
{
    m_slots.clear();
    m_count = 0;
}

QFuture<std::exception_ptr> CatalogueWriter::store(Page page, bool wipeFirst)
{
    SQLite::Database *db = m_db.get();
    DBDishes::PageStore *pages = m_pages.get();
    CatalogueBulkLoad *bulk = m_bulk ? &*m_bulk : nullptr;
    SinceWipe *since = &m_sinceWipe;
    auto work = [db, pages, bulk, since, wipeFirst, page = std::move(page)]() -> std::exception_ptr {
        try {
            sqldb::Transaction tx(*db);
            if (wipeFirst) {
                DBDishes::deleteAll(*db);
                if (bulk) bulk->begin(*db);
            }
            if (wipeFirst || since->wiped) {
                // After the wipe only ids stored before can have rows; the
                // others would cost a delete each for nothing.
                QStringList again;
                if (!wipeFirst)
                    for (const QString &id : page.deleteIds)
                        if (since->ids.mayContain(SeenIds::hash(id))) again << id;
                pages->store(again, page.writes);
            } else {
                pages->store(page.deleteIds, page.writes);
            }
            tx.commit();
            if (wipeFirst) {
                since->wiped = true;
                since->ids.clear();
            }
            if (since->wiped)
                for (const QString &id : page.deleteIds) since->ids.insert(SeenIds::hash(id));
            return nullptr;
        } catch (...) {
            return std::current_exception();
        }
    };
    return QtConcurrent::run(&m_pool, std::move(work));
}

QFuture<bool> CatalogueWriter::restoreNext()
{
    CatalogueBulkLoad *bulk = m_bulk ? &*m_bulk : nullptr;
    SQLite::Database *db = m_db.get();
    auto work = [bulk, db]() -> bool {
        if (!bulk) return false;
        try {
            if (bulk->restoreNext()) return true;
            db->execAndGet("PRAGMA wal_checkpoint(PASSIVE)");
            return false;
        } catch (const std::exception &e) {
            qWarning() << "catalogue index not rebuilt:" << e.what();
            return false;
        }
    };
    return QtConcurrent::run(&m_pool, std::move(work));
}
