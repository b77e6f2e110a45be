/*
 * Hands item downloads to the installed sync or, without one, to a built-in that fetches the whole
 * catalogue and ignores both flags.
 */
#include "services/item_delta_sync.h"

#include "apis/cuisine_dish_api.h"
#include "database/db_dishes.h"

#include <stdexcept>

namespace {
ItemDeltaSync *g_sync = nullptr;
}

ItemDeltaSync &ItemDeltaSync::current()
{
    static FullCatalogueSync builtIn;
    return g_sync ? *g_sync : builtIn;
}

void ItemDeltaSync::install(ItemDeltaSync *sync) { g_sync = sync; }

QCoro::Task<int> ItemDeltaSync::syncDelta(bool restart, bool clearFirst)
{
    const ItemSyncResult r = co_await syncItems(restart, clearFirst);
    co_return r.changed;
}

QCoro::Task<ItemSyncResult> FullCatalogueSync::syncItems(bool, bool)
{
    const Json reply = co_await cuisineDishAPI::getDishes();
    // Thrown before the store is touched, so a refusal or error object leaves the old catalogue in
    // place.
    if (!reply.is_array()) throw std::runtime_error("item download failed: " + reply.dump());
    DBDishes::replaceAll(reply);
    co_return ItemSyncResult{int(reply.size()), true};
}
