#pragma once
// The paged item delta sync: asks the outlet server for the items changed
// since the stored cursor (setting item_sync_cursor), page after page, and
// applies each page to the local item tables.
//
// Each page is stored in one transaction: its deletes and writes (and, for a
// full sync, the wipe of the old catalogue, done with the first good page)
// commit together or not at all. The cursor is stored only once the last
// page has been stored, so a sync that stops early (refused page, no
// network, database failure) is picked up again from the old cursor by the
// next one instead of skipping what it never received.

#include "services/item_delta_sync.h"

#include <qcoro/qcorotask.h>

class ItemSyncHelper : public ItemDeltaSync {
public:
    static constexpr int kMaxPages = 2000;
    static constexpr const char *kCursorKey = "item_sync_cursor";

    // resetCursor: start from an empty cursor (every item is sent);
    // replaceAll: the old catalogue is deleted with the first good page.
    // Yields the number of item entries applied (changed and deleted), and
    // whether the last page was reached. Throws on a database or settings
    // failure (the page in hand is rolled back and the cursor stays where it
    // was).
    QCoro::Task<ItemSyncResult> syncItems(bool resetCursor, bool replaceAll) override;

    // The sync installed at start-up.
    static ItemSyncHelper &instance();
};
