#pragma once
// The item download step of the master-data download. The paged delta sync
// of the catalogue plugs in here; until it is installed, the whole catalogue
// is fetched in one request and stored in place of the old one.
#include <qcoro/qcorotask.h>

// What one item download did: the items it changed, and whether it reached
// its last page (a refused or lost page leaves it incomplete).
struct ItemSyncResult {
    int changed = 0;
    bool complete = false;
};

class ItemDeltaSync {
public:
    virtual ~ItemDeltaSync() = default;
    // `restart`: start from an empty cursor; `clearFirst`: empty the item
    // tables before storing the first page. Throws on a failure of the
    // local store (the caller prints it and goes on).
    virtual QCoro::Task<ItemSyncResult> syncItems(bool restart, bool clearFirst) = 0;
    // The number of items changed only.
    QCoro::Task<int> syncDelta(bool restart, bool clearFirst);

    static ItemDeltaSync &current();
    static void install(ItemDeltaSync *sync); // nullptr: the built-in one
};

// The built-in: "get_all_dish_modifier_new", stored in one transaction only
// after a list reply arrived.
class FullCatalogueSync : public ItemDeltaSync {
public:
    QCoro::Task<ItemSyncResult> syncItems(bool restart, bool clearFirst) override;
};
