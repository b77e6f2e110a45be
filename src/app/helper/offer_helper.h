#pragma once
// The offer lines of the current cart, beside AppConst's cart lines: the free
// items of buy-x-get-y offers and the reward lines of loyalty offers, shown
// under the cart lines. The cart rules fill them; parking a cart reads them;
// sign-out empties them. UI thread only, one set per window.
//
// The cart edits below are the one way the cart rules change the lists:
// each keeps AppConst's dishorederlist and selidlist parallel, and
// offerItemList and offerIds parallel.

#include "model/dish_order_pojo.h"
#include "model/record_rules.h"

#include <QString>

#include <cstdint>
#include <vector>

class OfferHelper {
public:
    // Offer lines in display order; empty at start.
    static inline std::vector<DishOrderPojo> offerItemList;
    // One text per offer line (same position): offer id, "_", the line's key.
    static inline std::vector<QString> offerIds;

    // Empties both lists together.
    static void clearOffers();

    // --- cart edits -------------------------------------------------------------
    // Appends a cart line with its item id.
    static void appendCartLine(DishOrderPojo line, int64_t itemId);
    // Removes the cart line at index with its id; out of range: nothing.
    static void removeCartLine(size_t index);
    // Replaces the whole cart (lines and ids must be as long as each other;
    // otherwise the cart is left as it is and false is returned).
    static bool replaceCart(std::vector<DishOrderPojo> lines, std::vector<int64_t> ids);
    // Appends an offer line with its key.
    static void appendOfferLine(DishOrderPojo line, QString key);
    // Removes the offer line at index with its key; out of range: nothing.
    static void removeOfferLine(size_t index);

    // --- stored lines ---------------------------------------------------------------
    // The key of a buy-x-get-y offer: its "id", "_" and its "paid_item_id".
    static QString offerKey(const Json &offer);
    // The buy-x-get-y offer a line's offer text holds; none for any other text.
    static std::optional<Json> bogoOffer(const DishOrderPojo &line);
    // The offer key a parked line comes back under, when it is a
    // buy-x-get-y free line: its own key, or for a line parked without one
    // the key its offer text gives. None: the line goes back to the cart.
    static std::optional<QString> parkedOfferKey(const DishOrderPojo &line);

    // --- loyalty reward lines -----------------------------------------------------
    // Discount record types of the loyalty platforms' rewards.
    static inline const QString kReeloRecord = QStringLiteral("reelo_offer");
    static inline const QString kAdvanceLoyaltyRecord = QStringLiteral("adv_loyalty_offer");
    // A line whose offer text is a loyalty reward's discount record.
    static bool isRewardLine(const DishOrderPojo &line);
    // Whether the cart holds a sale: its lines, or offer lines alone (a
    // reward may have taken every cart line while the payment is open).
    static bool cartHoldsLines();
    // The discount a line's own offer gives qty of its units: a line's
    // discount goes with its units, so a line split by a reward keeps its
    // share and gets the rest back when the units return. The line's own
    // text at its own quantity; none stays none.
    static OptText ownDiscountFor(const DishOrderPojo &line, double qty);
    // Puts a reward line's units back as the plain units they were: into the
    // cart line they were taken from, with that line's discount for the units
    // it then holds; else as a line of their own, with the offer, offer key
    // and discount of their line in before (the cart before the reward) when
    // it is there, plain otherwise. lines and ids stay parallel.
    static void returnRewardUnits(std::vector<DishOrderPojo> &lines, std::vector<int64_t> &ids, DishOrderPojo reward,
                                  const std::vector<DishOrderPojo> &before = {});
    // The quantity the cart line that takes a stored line's units has once
    // they are in it: a reward line's units join the line they were taken
    // from in lines; any other line is a line of its own.
    static double returnedQty(const std::vector<DishOrderPojo> &lines, const DishOrderPojo &stored);
    // What a parked cart keeps: the cart with the reward units back in it as
    // they were before the reward (the reward's cart backup is not parked, so
    // it is given again at payment), then the other offer lines.
    static std::vector<DishOrderPojo> parkedLines();
};
