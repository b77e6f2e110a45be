/*
 * Takes the secondary indexes off the item table for a large load and puts them back from their
 * saved SQL. begin() moves each definition into m_pending, and restoreNext() works that list off
 * from the front; restoreAll() and the destructor just repeat it until it reports false. The
 * raised page cache is tracked separately by m_cacheRaised and is put back once the list is empty.
 */
#include "database/catalogue_bulk_load.h"

#include "database/local_database.h"

#include <QDebug>

#include <SQLiteCpp/SQLiteCpp.h>

namespace {

// 128 MiB: the item table and the index sorts of a 100,000-item catalogue
// stay in memory.
constexpr const char *kBulkCache = "PRAGMA cache_size = -131072";

bool indexExists(SQLite::Database &db, const std::string &name)
{
    SQLite::Statement st(db, "SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?");
    st.bind(1, name);
    return st.executeStep();
}

} // namespace

CatalogueBulkLoad::~CatalogueBulkLoad()
{
    try {
        restoreAll();
    } catch (const std::exception &e) {
        // The next start's schema check makes them again.
        qWarning() << "catalogue indexes not rebuilt:" << e.what();
    } catch (...) {
    }
}

void CatalogueBulkLoad::begin(SQLite::Database &db)
{
    // A second begin() must not read the raised size as the old one, so m_oldCache is only taken
    // while the flag is down.
    if (!m_cacheRaised) {
        m_oldCache = db.execAndGet("PRAGMA cache_size").getInt64();
        db.exec(kBulkCache);
        m_cacheRaised = true;
    }
    std::vector<Index> found;
    {
        // Indexes that SQLite makes itself for UNIQUE or PRIMARY KEY have NULL sql and cannot be
        // dropped, so they are left out. The inner block ends the query before the drops, since
        // SQLite refuses to drop an index while a SELECT is still running on the connection.
        SQLite::Statement st(db, "SELECT name, sql FROM sqlite_master WHERE type = 'index' "
                                 "AND tbl_name = 'tblDishItemNew' AND sql IS NOT NULL");
        while (st.executeStep()) found.push_back({st.getColumn(0).getString(), st.getColumn(1).getString()});
    }
    for (const Index &idx : found) db.exec("DROP INDEX \"" + idx.name + "\"");
    for (Index &idx : found) m_pending.push_back(std::move(idx));
}

bool CatalogueBulkLoad::restoreNext()
{
    if (m_pending.empty()) {
        restoreCache();
        return false;
    }
    SQLite::Database &db = connection();
    const Index idx = m_pending.front();
    if (!indexExists(db, idx.name)) db.exec(idx.sql);
    // Removed only after the build succeeded: if exec throws, the entry stays at the front and the
    // next call tries it again.
    m_pending.erase(m_pending.begin());
    if (m_pending.empty()) restoreCache();
    return true;
}

void CatalogueBulkLoad::restoreAll()
{
    while (restoreNext()) {
    }
}

void CatalogueBulkLoad::restoreCache()
{
    if (!m_cacheRaised) return;
    m_cacheRaised = false;
    connection().exec("PRAGMA cache_size = " + std::to_string(m_oldCache));
}

// The shared handle is the one of now: it is reopened when the data folder changes.
SQLite::Database &CatalogueBulkLoad::connection() { return m_db ? *m_db : LocalDatabase::db().database(); }
