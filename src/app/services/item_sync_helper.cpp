#include "services/item_sync_helper.h"

#include "apis/cuisine_dish_api.h"
#include "database/catalogue_writer.h"
#include "services/item_page_reader.h"
#include "database/db_cuisine.h"
#include "database/db_dishes.h"
#include "database/refused_item.h"
#include "database/key_const.h"
#include "database/outlet_identity.h"
#include "model/record_rules.h"

#include <QStringList>
#include <qcoro/qcorofuture.h>

#include <exception>
#include <memory>
#include <optional>

namespace {

// One page asked for and read; a large one is read off the UI thread.
// isDravo: the outlet's store rule, read once on the UI thread.
QCoro::Task<ItemPage> fetchPage(int pageNo, QString cursor, bool isDravo)
{
    auto large = std::make_shared<std::optional<ItemPage>>();
    api::LargeReplyReader reader = [large, isDravo](const QByteArray &raw) {
        std::optional<ItemPage> page = readItemPage(raw, isDravo);
        if (!page) return false;
        *large = std::move(page);
        return true;
    };
    const Json reply = co_await cuisineDishAPI::getItemsDelta(pageNo, cursor, std::move(reader));
    if (*large) co_return std::move(**large);
    co_return readItemPage(reply, isDravo);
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

QCoro::Task<ItemSyncResult> ItemSyncHelper::syncItems(bool resetCursor, bool replaceAll)
{
    const QString key = QString::fromLatin1(kCursorKey);
    if (resetCursor) KeyConst::saveString(key, QString(""));
    const QString startCursor = KeyConst::retriveString(key);
    QString newest = startCursor;
    bool wiped = false;
    int count = 0;
    bool finished = false;
    DBDishes::ensureRetailSchema();
    const bool isDravo = outletidentity::signedInIsDravo();
    // A full sync refills an empty table: its indexes are built once at the
    // end instead of item by item (and again on every path out).
    CatalogueWriter writer(replaceAll);
    // The page before, being written while this one is fetched.
    std::optional<QFuture<std::exception_ptr>> storing;
    // The request of the page after, sent before this page is stored.
    std::optional<QCoro::Task<ItemPage>> ahead;
    for (int pageNo = 1; pageNo <= kMaxPages; ++pageNo) {
        const QString cursor = startCursor;
        ItemPage page;
        if (ahead) {
            page = co_await *ahead;
            ahead.reset();
        } else {
            page = co_await fetchPage(pageNo, cursor, isDravo);
        }
        if (storing) {
            const std::exception_ptr failed = co_await *storing;
            storing.reset();
            if (failed) std::rethrow_exception(failed);
            wiped = true;
        }
        if (!page.success) break;
        const bool more = page.hasMore && pageNo < kMaxPages;
        // The server and the transfer of the next page work while this one
        // is written; it is asked for only once this one said there is more.
        if (more) ahead.emplace(fetchPage(pageNo + 1, cursor, isDravo));
        if (page.failure) {
            // No request left running after the sync has ended.
            if (ahead) co_await *ahead;
            std::rethrow_exception(page.failure);
        }
        logRefusedItems(page.refused);
        storing = writer.store(std::move(page.rows), replaceAll && !wiped);
        count += page.count;
        // Plain character-code order; the cursor never moves back.
        if (!page.next.isEmpty() && QString::compare(page.next, newest, Qt::CaseSensitive) > 0) newest = page.next;
        if (!more) {
            finished = true;
            break;
        }
    }
    if (storing) {
        const std::exception_ptr failed = co_await *storing;
        storing.reset();
        if (failed) std::rethrow_exception(failed);
    }
    // One index at a time, so a write of the UI thread waits for one at most.
    for (;;) {
        QFuture<bool> built = writer.restoreNext();
        if (!co_await built) break;
    }
    if (finished && newest != startCursor) KeyConst::saveString(key, newest);
    co_return ItemSyncResult{count, finished};
}
