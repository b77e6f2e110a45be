/*
 * Builds the record of a loyalty redemption from a programme's JSON and the discount the bill
 * actually got. ofPartner() takes the first usable map in the order qova, reelo, advLoyalty and
 * returns none when nothing was redeemed, while ofOwnPoints() records the stated amount. Fields
 * are read through member(), so missing or unreadable ones become empty texts instead of
 * exceptions.
 */
#include "rules/redemption.h"

#include "billing/money.h"

#include <algorithm>
#include <exception>

namespace redemption {

namespace {

QString member(const Json &o, const char *key)
{
    // contains() has to come before o[key]: indexing a const object with a missing key is
    // undefined.
    if (!o.is_object() || !o.contains(key) || o[key].is_null()) return {};
    try {
        return rec::textFormIfPresent(o, key).value_or(QString());
    } catch (const std::exception &) {
        return {};
    }
}

// Unreadable customer data gives a blank member, so the redemption itself is still recorded.
CustomerPojo customerOf(const Json &o)
{
    try {
        return o.is_object() ? CustomerPojo::fromJson(o) : CustomerPojo{};
    } catch (const std::exception &) {
        return CustomerPojo{};
    }
}

// The amount as the record gets it: the programme's own text when all of it
// came off, else what came off in the outlet's format.
void takeAmount(Redemption &r, const QString &asked, double billDiscount, const std::function<QString(double)> &fmt)
{
    // Never negative, as std::clamp needs an upper bound not below 0. Asked "50" with a discount
    // of 30 records 30 as formatted text; with a discount of 60 it records 50 and keeps the text
    // "50".
    const double wanted = std::max(0.0, Money::parse(asked));
    r.amount = std::clamp(billDiscount, 0.0, wanted);
    const bool whole = Money(4).units(r.amount) == Money(4).units(wanted);
    // fmt may be empty, and calling an empty std::function throws, hence the plain number text.
    r.amountText = whole && !asked.isEmpty() ? asked : (fmt ? fmt(r.amount) : rec::numberText(r.amount));
}

} // namespace

bool onItems(const Json &map)
{
    if (!map.is_object()) return false;
    // Only the JSON boolean counts here; the text "true" or the number 1 does not.
    if (map.contains("itemOffer") && map["itemOffer"] == Json(true)) return true;
    return member(map, "discount_on") == QLatin1String("item") || member(map, "reward_on") == QLatin1String("item");
}

std::optional<Redemption> ofPartner(const PartnerMaps &maps, double billDiscount,
                                    const std::function<QString(double)> &fmt)
{
    Redemption r;
    // Once this map is an object it decides the result alone: with no points above 0 the answer is
    // none, and the other maps are not tried.
    if (maps.qova && *maps.qova && (*maps.qova)->is_object()) {
        const Json &m = **maps.qova;
        r.programme = Redemption::Programme::qova;
        r.member.name = QString();
        r.member.phoneNo = member(m, "phone");
        const QString points = member(m, "redeem_point");
        if (Money::parse(points) <= 0) return std::nullopt;
        takeAmount(r, points, billDiscount, fmt);
        return r;
    }
    const bool reelo = maps.reelo && *maps.reelo && (*maps.reelo)->is_object();
    const bool adv = !reelo && maps.advLoyalty && *maps.advLoyalty && (*maps.advLoyalty)->is_object();
    if (!reelo && !adv) return std::nullopt;
    const Json &m = reelo ? **maps.reelo : **maps.advLoyalty;
    // "Redeem later" and "continue" answers name the member and redeem nothing.
    if (m.contains("action")) return std::nullopt;
    if (reelo) {
        r.programme = Redemption::Programme::reelo;
        r.member.name = member(m, "name");
        r.member.phoneNo = member(m, "phone");
        r.code = member(m, "coupon_code");
    } else {
        r.programme = Redemption::Programme::advanceLoyalty;
        if (m.contains("customer")) r.member = customerOf(m["customer"]);
        r.code = member(m, "id");
    }
    // Without a code onItems stays false, and the value below is treated as a bill discount.
    r.onItems = !r.code.isEmpty() && onItems(m);
    if (!r.code.isEmpty()) {
        // A coupon or reward is recorded by its code; an item one took its
        // discount off the lines, a bill one off the bill.
        r.amount = r.onItems ? 0 : std::max(0.0, billDiscount);
        r.amountText = fmt ? fmt(r.amount) : rec::numberText(r.amount);
        return r;
    }
    const QString value = member(m, "discount_value");
    if (Money::parse(value) <= 0) return std::nullopt;
    takeAmount(r, value, billDiscount, fmt);
    return r;
}

// Unlike ofPartner(), the amount is not limited to the bill's discount, and a record is returned
// even when it is 0.
Redemption ofOwnPoints(const CustomerPojo &who, const Json &pointJSON)
{
    Redemption r;
    r.programme = Redemption::Programme::ownPoints;
    r.member = who;
    r.pointJSON = pointJSON;
    r.amountText = member(pointJSON, "redeem_amount");
    r.amount = Money::parse(r.amountText);
    return r;
}

// Now 50 after 30 adds 20, now 20 after 30 adds 0, and a negative earlier amount counts as 0.
double addedOnUpdate(double now, double alreadyRedeemed) { return std::max(0.0, now - std::max(0.0, alreadyRedeemed)); }

} // namespace redemption
