#include "database/catalogue_writer.h"

#include "database/db_cuisine.h"

#include <QDebug>
#include <QtConcurrent/QtConcurrentRun>

#include <SQLiteCpp/SQLiteCpp.h>

CatalogueWriter::CatalogueWriter(bool bulkLoad)
{
    m_pool.setMaxThreadCount(1);
    m_db = std::make_unique<SQLite::Database>(DBCuisine::databasePath().toStdString(), SQLite::OPEN_READWRITE);
    m_db->setBusyTimeout(3000);
    // Without the write-ahead log a less synced commit could leave a broken
    // file after a power cut; with it, at most the last pages are lost.
    if (m_db->execAndGet("PRAGMA journal_mode").getString() == "wal") m_db->exec("PRAGMA synchronous = NORMAL");
    if (bulkLoad) {
        m_bulk.emplace();
        m_bulk->setConnection(m_db.get());
    }
}

CatalogueWriter::~CatalogueWriter()
{
    m_pool.waitForDone();
    m_bulk.reset(); // on this connection, before it closes
}

QFuture<std::exception_ptr> CatalogueWriter::store(Page page, bool wipeFirst)
{
    SQLite::Database *db = m_db.get();
    CatalogueBulkLoad *bulk = m_bulk ? &*m_bulk : nullptr;
    auto work = [db, bulk, wipeFirst, page = std::move(page)]() -> std::exception_ptr {
        try {
            sqldb::Transaction tx(*db);
            if (wipeFirst) {
                DBDishes::deleteAll(*db);
                if (bulk) bulk->begin(*db);
            }
            DBDishes::storePage(*db, page.deleteIds, page.writes);
            tx.commit();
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
    auto work = [bulk]() -> bool {
        if (!bulk) return false;
        try {
            return bulk->restoreNext();
        } catch (const std::exception &e) {
            qWarning() << "catalogue index not rebuilt:" << e.what();
            return false;
        }
    };
    return QtConcurrent::run(&m_pool, std::move(work));
}
