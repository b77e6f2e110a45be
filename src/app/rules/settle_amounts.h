#pragma once
// The amounts every road that settles an order keeps alike: checkout, the
// bill counter, the part payment and the delivery order update. A discount
// is taken of the goods, never of the charges; an offer gives at most its
// maximum; a discount is never below zero nor above what it comes off; a
// mode's extra charge is on what that mode pays; an order keeps the charges
// it carries. A line's discount is held by entryrules::capToLine.

#include "billing/money.h"
#include "model/master_records.h"

#include <optional>

namespace settle {

// `percent` (held between 0 and 100) of the goods.
double percentOf(double percent, double goods);

// A discount held at the offer's maximum discount, when the offer has one.
double atOfferMaximum(double discount, const std::optional<DiscountPojo> &offer);

// What an offer takes off the goods: a percentage offer its percent of
// them, at most its maximum; an amount offer its amount, at most the goods.
double offerDiscount(const DiscountPojo &offer, double goods);

// The mode's extra charge (its percent) on what the mode pays, in whole
// minor units; 0 for a mode without one.
double modeCharge(const Money &money, const PaymentMode &mode, double paid);

// The delivery charge counts when the outlet's switch is on, and always for
// an order that already carries one.
bool deliveryChargeCounts(bool switchOn, const std::optional<QString> &carried);

} // namespace settle
