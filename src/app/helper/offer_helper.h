#pragma once
// The offer lines of the current cart, beside AppConst's cart lines: the free
// items of buy-x-get-y offers and the reward lines of loyalty offers, shown
// under the cart lines. The cart rules fill them; parking a cart reads them;
// sign-out empties them. UI thread only, one set per window.

#include "model/dish_order_pojo.h"

#include <QString>

#include <vector>

class OfferHelper {
public:
    // Offer lines in display order; empty at start.
    static inline std::vector<DishOrderPojo> offerItemList;
    // One text per loyalty reward line: offer id, "_", the rewarded line's key.
    static inline std::vector<QString> offerIds;

    // Empties both lists together.
    static void clearOffers();
};
