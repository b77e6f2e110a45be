#pragma once
// The item download step of the master-data download. The paged delta sync
// of the catalogue plugs in here; until it is installed, the whole catalogue
// is fetched in one request and stored in place of the old one.
#include <qcoro/qcorotask.h>

class ItemDeltaSync {
public:
    virtual ~ItemDeltaSync() = default;
    // `restart`: start from an empty cursor; `clearFirst`: empty the item
    // tables before storing the first page. Yields the number of items
    // changed; throws on a failure (the caller prints it and goes on).
    virtual QCoro::Task<int> syncDelta(bool restart, bool clearFirst) = 0;

    static ItemDeltaSync &current();
    static void install(ItemDeltaSync *sync); // nullptr: the built-in one
};

// The built-in: "get_all_dish_modifier_new", stored in one transaction only
// after a list reply arrived.
class FullCatalogueSync : public ItemDeltaSync {
public:
    QCoro::Task<int> syncDelta(bool restart, bool clearFirst) override;
};
