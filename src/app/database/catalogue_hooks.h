#pragma once
// What the catalogue reads need from screens and rules that sit above them.
//
// PriceTagProvider: the billing screen's current price tag ("price",
// "other_price" or "mrp"). The billing screen installs itself while it exists
// and removes itself (install(nullptr)) when it closes; with none installed,
// the reads take the order type's price setting (take_away_price,
// dine_in_price, delivery_price) through KeyConst.
//
// OfferGroupCheck: the timed-offer check of the cart rules
// (ItemHelper.checkOfferGroup). True when an item's offer may be shown now.
// Until the cart rules install theirs, a built-in check applies the same
// rule: open when the offer names no timing group, no groups are stored or
// no stored group has its id; otherwise the group's day and time window
// decide (DBTimeGroup::isOpenNow). The caller hands in the timing groups it
// loaded once for its whole operation.

#include "model/master_records.h"

#include <QString>

#include <vector>

class QWidget;

class PriceTagProvider {
public:
    virtual ~PriceTagProvider() = default;
    virtual QString priceTag() const = 0;

    // The billing screen's provider, or nullptr while no billing screen exists.
    static PriceTagProvider *current();
    static void install(PriceTagProvider *provider);
};

class OfferGroupCheck {
public:
    virtual ~OfferGroupCheck() = default;
    // offer: the item's offer text (a JSON object). Throws when it is not a
    // JSON object or the group's times are not "HH:mm:ss".
    virtual bool checkOfferGroup(const QWidget *context, const QString &offer,
                                 const std::vector<TimeGroupPojo> &groups) = 0;

    // The installed check, or the built-in one.
    static OfferGroupCheck &current();
    // Not owned; nullptr restores the built-in check.
    static void install(OfferGroupCheck *check);
};

// Price tags of an order type.
namespace pricetag {
// The item reads' rule: an order type ("takeaway", "dinein", "delivery" or
// the platform codes "2", "4", "3") sells at the billing screen's tag while
// it exists, else at its price setting; anything else (or none) at "price".
QString forOrderType(const std::optional<QString> &orderType);
// The search list's rule: the billing screen's tag whatever the order type;
// without the screen as forOrderType.
QString forSearch(const std::optional<QString> &orderType);
// The preference prices' rule: as forOrderType, except that dine-in always
// takes dine_in_price.
QString forPreferences(const std::optional<QString> &orderType);
} // namespace pricetag
