#pragma once
// What other parts reach of the delivery order list and the online order
// list while one is shown: the order actions close the online list's side
// pane and read a card's preparation minutes, and the new-order alarms of the
// online-order poll and the cloud socket reload both lists. Each list
// registers itself while it exists (its global key); null means the list is
// not shown and the caller skips its call.

#include <QString>

#include <optional>

class OnlineOrderListLink {
public:
    virtual ~OnlineOrderListLink();
    // Reload from the first page.
    virtual void onRefresh() = 0;
    // Close the detail pane.
    virtual void hideDetail() = 0;
    // The preparation minutes a card of the list holds for the order, when
    // the list holds the order and a card set them.
    virtual std::optional<QString> prepMinutesOf(const QString &orderId) const = 0;

    // onlineOrderGlobalKey: the list in force, or nullptr.
    static OnlineOrderListLink *onlineOrderGlobalKey();
    // The list registers itself when created and passes nullptr when it goes.
    static void setOnlineOrderGlobalKey(OnlineOrderListLink *link);
};

class DeliveryListLink {
public:
    virtual ~DeliveryListLink();
    virtual void onRefresh() = 0;

    // DeliveryListScreen.deliveryOrderGlobalKey.
    static DeliveryListLink *deliveryOrderGlobalKey();
    static void setDeliveryOrderGlobalKey(DeliveryListLink *link);
};

namespace orderlists {
// The new-order alarm's reload: each list that is shown reloads its first page.
void reloadShown();
} // namespace orderlists
