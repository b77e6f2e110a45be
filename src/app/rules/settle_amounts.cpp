/*
 * Computes discounts and extra charges as plain amounts, with offerDiscount() building on
 * percentOf() and atOfferMaximum().
 */
#include "rules/settle_amounts.h"

#include "rules/entry_rules.h"

#include <algorithm>
#include <cmath>

namespace settle {

double percentOf(double percent, double goods)
{
    // Rejects NaN and infinity too; above 100 is held, so 150 percent of 200 gives 200.
    if (!std::isfinite(percent) || percent <= 0) return 0;
    return std::min(percent, 100.0) * goods / 100;
}

double atOfferMaximum(double discount, const std::optional<DiscountPojo> &offer)
{
    // A missing or blank maximum means no limit, not a limit of zero.
    if (!offer || !offer->maxAmtDiscount || offer->maxAmtDiscount->trimmed().isEmpty()) return discount;
    return std::min(discount, Money::parse(offer->maxAmtDiscount));
}

double offerDiscount(const DiscountPojo &offer, double goods)
{
    const QString type = offer.discountType.value_or(QString());
    if (type == QLatin1String("percentage"))
        return atOfferMaximum(percentOf(Money::parse(offer.discountPercentage), goods), offer);
    // An offer without a type still counts as an amount offer when it carries an amount.
    if (type == QLatin1String("amount") || (offer.discountAmt && type.isEmpty()))
        return entryrules::capToLine(Money::parse(offer.discountAmt), std::max(goods, 0.0));
    return 0;
}

double modeCharge(const Money &money, const PaymentMode &mode, double paid)
{
    const double per = Money::parse(mode.perCharge);
    // Written as negated comparisons so that NaN also gives 0.
    if (!(per > 0) || !(paid > 0)) return 0;
    return money.r(paid * per / 100);
}

bool deliveryChargeCounts(bool switchOn, const std::optional<QString> &carried)
{
    return switchOn || Money::parse(carried) != 0;
}

} // namespace settle
