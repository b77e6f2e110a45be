/*
 * Answers two questions for the catalogue reads: which price tag applies, and whether an item's
 * offer is open now. Both can be taken over at run time through a global pointer set by install().
 * The pricetag functions first turn the order type into a Kind, then choose between the installed
 * provider and the stored setting; they differ only in which of these is looked at first. Offers
 * go to the installed check or, without one, to StoredGroupCheck.
 */
#include "database/catalogue_hooks.h"

#include "database/db_time_group.h"
#include "helper/app_localizations.h"
#include "helper/clock.h"
#include "database/key_const.h"

namespace {

// Neither pointer owns its object, so whoever installs one must replace it or install nullptr
// before the object is destroyed.
PriceTagProvider *g_priceTag = nullptr;
OfferGroupCheck *g_offerCheck = nullptr;

class StoredGroupCheck final : public OfferGroupCheck {
public:
    bool checkOfferGroup(const QWidget *context, const QString &offer,
                         const std::vector<TimeGroupPojo> &groups) override
    {
        const Json o = rec::parse(offer);
        if (!o.is_object()) throw RecordTypeError("item offer is not a JSON object");
        const QString groupId = o.contains("timing_group_id") ? rec::textForm(o, "timing_group_id") : QString();
        if (groupId.isEmpty() || groupId == QLatin1String("null") || groups.empty()) return true;
        for (const TimeGroupPojo &g : groups) {
            // The first group with the id decides, and later duplicates are not looked at. A group
            // without an id reads as empty text, which cannot match because an empty groupId has
            // already returned above.
            if (g.id.value_or(QString()) == groupId)
                return DBTimeGroup::isOpenNow(g, Clock::current().now(), DBTimeGroup::dayNames(context));
        }
        return true;
    }
};

enum class Kind { None, TakeAway, DineIn, Delivery };

// The comparison is exact and case-sensitive: "DineIn" or " 4" gives Kind::None and so ends up at
// the plain "price" tag.
Kind kindOf(const std::optional<QString> &orderType)
{
    if (!orderType) return Kind::None;
    const QString &t = *orderType;
    if (t == QLatin1String("takeaway") || t == QLatin1String("2")) return Kind::TakeAway;
    if (t == QLatin1String("dinein") || t == QLatin1String("4")) return Kind::DineIn;
    if (t == QLatin1String("delivery") || t == QLatin1String("3")) return Kind::Delivery;
    return Kind::None;
}

QString settingOf(Kind k)
{
    switch (k) {
    case Kind::TakeAway: return KeyConst::retriveString(QStringLiteral("take_away_price"));
    case Kind::DineIn: return KeyConst::retriveString(QStringLiteral("dine_in_price"));
    case Kind::Delivery: return KeyConst::retriveString(QStringLiteral("delivery_price"));
    case Kind::None: break;
    }
    return QStringLiteral("price");
}

} // namespace

PriceTagProvider *PriceTagProvider::current() { return g_priceTag; }
void PriceTagProvider::install(PriceTagProvider *provider) { g_priceTag = provider; }

OfferGroupCheck &OfferGroupCheck::current()
{
    // Built on the first call and kept until the program ends. A reference obtained here does not
    // follow a later install(), so fetch it anew instead of storing it.
    static StoredGroupCheck builtIn;
    return g_offerCheck ? *g_offerCheck : builtIn;
}
void OfferGroupCheck::install(OfferGroupCheck *check) { g_offerCheck = check; }

namespace pricetag {

QString forOrderType(const std::optional<QString> &orderType)
{
    const Kind k = kindOf(orderType);
    // Tested before the provider: with a provider that says "mrp", a missing order type still
    // gives "price" here, while forSearch() gives "mrp".
    if (k == Kind::None) return QStringLiteral("price");
    if (PriceTagProvider *p = PriceTagProvider::current()) return p->priceTag();
    return settingOf(k);
}

QString forSearch(const std::optional<QString> &orderType)
{
    if (PriceTagProvider *p = PriceTagProvider::current()) return p->priceTag();
    return settingOf(kindOf(orderType));
}

QString forPreferences(const std::optional<QString> &orderType)
{
    const Kind k = kindOf(orderType);
    if (k == Kind::None) return QStringLiteral("price");
    // Dine-in has to be settled before the provider is asked: with a provider at "mrp", type "4"
    // reads its own setting while type "2" gives "mrp".
    if (k == Kind::DineIn) return settingOf(k);
    if (PriceTagProvider *p = PriceTagProvider::current()) return p->priceTag();
    return settingOf(k);
}

} // namespace pricetag
