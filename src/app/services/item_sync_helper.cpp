#include "services/item_sync_helper.h"

#include "apis/cuisine_dish_api.h"
#include "database/catalogue_bulk_load.h"
#include "database/db_cuisine.h"
#include "database/db_dishes.h"
#include "database/key_const.h"
#include "model/record_rules.h"

#include <QStringList>
#include <qcoro/qcorotimer.h>

#include <exception>
#include <optional>

namespace {

// The entries of one page: ids to delete (changed and deleted items) and the
// changed items to write again.
struct Page {
    QStringList deleteIds;
    Json writes = Json::array();
    int count = 0;
};

// Takes the page's items out of the reply (moved, not copied: the reply is
// not read again).
Page readEntries(Json &reply)
{
    Page page;
    const auto it = reply.find("items");
    if (it == reply.end() || !it->is_array()) return page;
    for (Json &entry : *it) {
        if (!entry.is_object()) continue;
        const QString id = rec::textFormOrWhenNull(entry, "dishid", QString());
        if (id.isEmpty()) continue;
        page.deleteIds << id;
        const auto deleted = entry.find("deleted");
        const bool isDeleted = deleted != entry.end() && deleted->is_boolean() && deleted->get<bool>();
        if (!isDeleted) page.writes.push_back(std::move(entry));
        ++page.count;
    }
    return page;
}

bool isTrue(const Json &reply, const char *key)
{
    const auto it = reply.find(key);
    return it != reply.end() && it->is_boolean() && it->get<bool>();
}

bool isSuccess(const Json &reply)
{
    if (!reply.is_object()) return false;
    const auto it = reply.find("success");
    return it != reply.end() && it->is_number() && it->get<double>() == 1.0;
}

// One page in one transaction; the wipe of a full sync goes with it, and so
// does the drop of the indexes a bulk load rebuilds at its end.
void storePage(const Page &page, bool wipeFirst, CatalogueBulkLoad *bulk)
{
    DBDishes::ensureRetailSchema(); // outside the transaction: it is done once per handle
    SQLite::Database &db = DBCuisine::db().database();
    sqldb::Transaction tx(db);
    if (wipeFirst) {
        DBDishes::deleteAll();
        if (bulk) bulk->begin(db);
    }
    if (!page.deleteIds.isEmpty()) DBDishes::deleteByDishIds(page.deleteIds);
    if (!page.writes.empty()) DBDishes::addDishes(page.writes);
    tx.commit();
}

struct Installer {
    Installer() { ItemDeltaSync::install(&ItemSyncHelper::instance()); }
} installer;

} // namespace

ItemSyncHelper &ItemSyncHelper::instance()
{
    static ItemSyncHelper sync;
    return sync;
}

QCoro::Task<int> ItemSyncHelper::syncDelta(bool resetCursor, bool replaceAll)
{
    const QString key = QString::fromLatin1(kCursorKey);
    if (resetCursor) KeyConst::saveString(key, QString(""));
    const QString startCursor = KeyConst::retriveString(key);
    QString newest = startCursor;
    bool wiped = false;
    int count = 0;
    bool finished = false;
    // A full sync refills an empty table: its indexes are built once at the
    // end instead of item by item (and again on every path out).
    std::optional<CatalogueBulkLoad> bulk;
    if (replaceAll) bulk.emplace();
    // The request of the page after, sent before this page is stored.
    std::optional<QCoro::Task<Json>> ahead;
    for (int pageNo = 1; pageNo <= kMaxPages; ++pageNo) {
        const QString cursor = startCursor;
        Json reply;
        if (ahead) {
            reply = co_await *ahead;
            ahead.reset();
        } else {
            reply = co_await cuisineDishAPI::getItemsDelta(pageNo, cursor);
        }
        if (!isSuccess(reply)) break;
        const bool more = isTrue(reply, "has_more") && pageNo < kMaxPages;
        const QString next = rec::textFormOrWhenNull(reply, "next_updated_since", QString());
        // The server and the transfer of the next page work while this one
        // is written; it is asked for only once this one said there is more.
        if (more) ahead.emplace(cuisineDishAPI::getItemsDelta(pageNo + 1, cursor));
        const Page page = readEntries(reply);
        std::exception_ptr failure;
        try {
            storePage(page, replaceAll && !wiped, bulk ? &*bulk : nullptr);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            // No request left running after the sync has ended.
            if (ahead) co_await *ahead;
            std::rethrow_exception(failure);
        }
        wiped = true;
        count += page.count;
        // Plain character-code order; the cursor never moves back.
        if (!next.isEmpty() && QString::compare(next, newest, Qt::CaseSensitive) > 0) newest = next;
        if (!more) {
            finished = true;
            break;
        }
    }
    // One index per event-loop turn: each is a sort of the whole table.
    while (bulk && bulk->restoreNext()) co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (finished && newest != startCursor) KeyConst::saveString(key, newest);
    co_return count;
}
