#pragma once
// A loyalty redemption is one record that goes with the sale: whose points
// or coupon they are, what was redeemed and what it took off the bill. The
// payment dialog makes it once; what is stored and uploaded, what the
// partner is told and whom the sale may name all read it.

#include "model/customer_records.h"
#include "model/record_rules.h"

#include <QString>

#include <functional>
#include <optional>

struct Redemption {
    enum class Programme { ownPoints, qova, reelo, advanceLoyalty };
    Programme programme = Programme::ownPoints;
    // Whose points or coupon: the sale is settled for this member only.
    CustomerPojo member;
    // A Reelo coupon code or an advance-loyalty reward id; "" for points.
    QString code;
    // The coupon or reward was taken off its cart lines; the bill takes no more.
    bool onItems = false;
    // What it took off the bill (after the cap of what takes a discount),
    // and that amount as the record and the partner get it.
    double amount = 0;
    QString amountText;
    // Own points: the redemption map of the points dialog, as stored.
    std::optional<Json> pointJSON;
};

namespace redemption {

// The coupon or reward of a Reelo or advance-loyalty answer is on items:
// the billing screen has already taken it off the lines.
bool onItems(const Json &map);

// The redemption of an outside programme's answer (Qova, Reelo, advance
// loyalty; at most one is set), or none when it redeems nothing.
// `billDiscount` is what the dialog took off the bill for it; `fmt` the
// outlet's amount format.
struct PartnerMaps {
    const std::optional<Json> *qova = nullptr;
    const std::optional<Json> *reelo = nullptr;
    const std::optional<Json> *advLoyalty = nullptr;
};
std::optional<Redemption> ofPartner(const PartnerMaps &maps, double billDiscount,
                                    const std::function<QString(double)> &fmt);

// Own points redeemed in the points dialog: the member and its map.
Redemption ofOwnPoints(const CustomerPojo &member, const Json &pointJSON);

// Points the partner is told of on an update of a stored order: only those
// beyond what the order already redeemed when it was placed.
double addedOnUpdate(double now, double alreadyRedeemed);

} // namespace redemption
