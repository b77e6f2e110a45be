/*
 * Cart lines go through fromDish, which parses their text amounts into a BillLine; fromDishes does
 * this for a whole cart and picks the lines that share a bill discount. Pricing itself is left to
 * BillCalculator, whose results applyLineTaxes and taxInvoice turn back into text. rebaseDiscount
 * rewrites the discount stored on a cart line, so it has to run before that line is converted
 * under the new rule. The installed rounding source is the one piece of shared state, read by
 * calculatorFor when rounding is asked for.
 */
#include "billing/bill_adapter.h"
#include "model/bounded_json.h"

#include "model/discount_rule.h"
#include "model/record_rules.h"
#include "provider/outlet_decimals.h"

#include <cmath>

namespace {

// A plain pointer: a source must be uninstalled before it is destroyed, or current() would hand
// out a dangling one.
RoundRuleSource *g_roundRuleSource = nullptr;

bool filled(const OptText &v) { return v && !v->isEmpty(); }

double taxSum(const std::optional<std::vector<Tax>> &taxes)
{
    double sum = 0;
    if (taxes)
        for (const Tax &t : *taxes) sum += Money::parse(t.taxValue);
    return sum;
}

} // namespace

RoundRuleSource *RoundRuleSource::current() { return g_roundRuleSource; }
void RoundRuleSource::install(RoundRuleSource *source) { g_roundRuleSource = source; }

std::vector<BillLine> BillAdapter::fromDishes(const std::vector<DishOrderPojo> &lines, const QSet<QString> &discountableIds,
                                              bool discountWithoutTax, bool membershipApplies)
{
    std::vector<BillLine> out;
    out.reserve(lines.size());
    for (const DishOrderPojo &line : lines) {
        const auto o = offer(line);
        // Only the key's presence counts, so even a null discount_type keeps the line out of the
        // bill discount.
        const bool takes = line.dishid && discountableIds.contains(*line.dishid) && !(o && o->contains("discount_type"));
        out.push_back(fromDish(line, discountWithoutTax, takes, membershipApplies));
    }
    return out;
}

BillLine BillAdapter::fromDish(const DishOrderPojo &line, bool discountWithoutTax, bool takesBillDiscount,
                               bool membershipApplies)
{
    const double quantity = Money::parse(line.qty);
    const double price = Money::parse(line.price);
    const bool hasPwt = filled(line.pWt);
    // Without a price without tax, the price itself stands in and the taxes are left out below, so
    // the line is billed untaxed.
    const double taxableUnit = hasPwt ? Money::parse(line.pWt) : price;
    // A line made here is priced per unit; one marked not new holds totals.
    const bool isNew = !line.isnew.has_value() || *line.isnew;

    BillLine b;
    // With price 118, price without tax 100 and quantity 2, a new line gets gross 236 and taxable
    // 200; one marked not new keeps 118 and 100.
    b.gross = isNew ? price * quantity : price;
    b.taxable = isNew ? quantity * taxableUnit : taxableUnit;
    if (hasPwt && line.taxdata) {
        for (const TaxData &t : *line.taxdata)
            b.taxes.push_back(BillTax{t.id.value_or(QString()), t.text.value_or(QString()), Money::parse(t.value),
                                      t.value.value_or(QString())});
    }
    // Already a total for the line, so it is not multiplied by the quantity, even on a new line.
    b.lineDiscount = Money::parse(line.totDiscount);
    if (isMembershipOffer(line) && !membershipApplies) b.lineDiscount = 0;
    b.taxIncluded = line.taxdata ? taxIncluded(*line.taxdata) : false;
    b.lineFlag = !discountWithoutTax;
    b.takesBillDiscount = takesBillDiscount;
    return b;
}

void BillAdapter::rebaseDiscount(DishOrderPojo &line, bool fromWithoutTax, bool toWithoutTax, const Money &money)
{
    if (fromWithoutTax == toWithoutTax || !filled(line.totDiscount) || !filled(line.pWt)) return;
    const double discount = Money::parse(line.totDiscount);
    if (discount == 0) return;
    // Only gross, taxable and the tax rate are read from this line, so the last two arguments do
    // not affect the outcome.
    const BillLine b = fromDish(line, toWithoutTax, false, true);
    // The price with tax a discount is stated on: a tax added on top is in it too.
    const double withTax = b.taxIncluded ? b.gross : b.taxable * (1 + b.taxRate() / 100);
    const double from = fromWithoutTax ? b.taxable : withTax;
    const double to = toWithoutTax ? b.taxable : withTax;
    if (from == 0) return;
    // The ratio keeps the discount's rate: 11.80 off a price of 118 with tax becomes 11.80 * 100 /
    // 118 = 10 off the 100 without it.
    line.totDiscount = money.fmt(discount * to / from);
    // The per-unit amounts the line editor and a bill discount given again
    // read follow its total: the bill discount's share is part of it.
    for (OptText *unitText : {&line.discount, &line.billDisc}) {
        if (!filled(*unitText)) continue;
        bool ok = false;
        const double unit = (*unitText)->trimmed().toDouble(&ok);
        // Scaled by the same ratio but not passed through money.fmt, so a per-unit amount is not
        // cut to the outlet's decimals.
        if (ok && unit != 0) *unitText = rec::numberText(unit * to / from);
    }
}

void BillAdapter::recallDiscount(DishOrderPojo &line, const Json &parked, bool nowWithoutTax, const Money &money)
{
    if (const std::optional<bool> stated = discountRule::ofForm(parked)) rebaseDiscount(line, *stated, nowWithoutTax, money);
}

bool BillAdapter::taxIncluded(const std::vector<TaxData> &taxEntries)
{
    if (taxEntries.empty()) return false;
    // The entries' tax_amount carries the item's tax type here, not an amount.
    return taxEntries.front().taxAmount.value_or(QString()).trimmed() != QLatin1String("0");
}

std::optional<Json> BillAdapter::offer(const DishOrderPojo &line)
{
    if (!filled(line.offer)) return std::nullopt;
    const Json o = rec::parseBoundedOrDiscarded(line.offer->toStdString());
    // Unparsable text, arrays and bare values all count as no offer.
    if (o.is_discarded() || !o.is_object()) return std::nullopt;
    return o;
}

bool BillAdapter::isMembershipOffer(const DishOrderPojo &line)
{
    const auto o = offer(line);
    if (!o) return false;
    const auto it = o->find("type");
    return it != o->end() && *it == "membership_card_wise";
}

BillDiscount BillAdapter::billDiscount(BillDiscountType type, double value, bool discountWithoutTax)
{
    BillDiscount d;
    d.type = type;
    d.value = value;
    d.flag = !discountWithoutTax;
    return d;
}

std::vector<double> BillAdapter::billDiscountShares(const std::vector<DishOrderPojo> &lines,
                                                    const QSet<QString> &discountableIds, bool discountWithoutTax,
                                                    bool membershipApplies, const BillDiscount &discount,
                                                    const Money &money)
{
    // The shares are spread before cash rounding comes in, so the disabled rule gives the same
    // result as the outlet's.
    const BillCalculator calc(money, RoundRule::disabled());
    return calc.billDiscountShares(fromDishes(lines, discountableIds, discountWithoutTax, membershipApplies), discount);
}

Money BillAdapter::moneyFor(const QPointer<QObject> &context)
{
    if (!context) return Money(2);
    return Money(outletAmountDecimals());
}

QCoro::Task<BillCalculator> BillAdapter::calculatorFor(QPointer<QObject> context, bool useRounding)
{
    // Taken before the wait below, because the screen behind context may be gone by the time the
    // rule arrives.
    const Money money = moneyFor(context);
    RoundRule rule = RoundRule::disabled();
    if (useRounding) {
        if (RoundRuleSource *source = RoundRuleSource::current()) rule = co_await source->currentRule();
    }
    co_return BillCalculator(money, rule);
}

void BillAdapter::applyLineTaxes(DishOrderPojo &line, const BillLineResult &lineResult, const Money &money)
{
    if (!line.taxdata) return;
    std::vector<TaxData> &entries = *line.taxdata;
    // Matching by position works because fromDish adds one tax per entry in the same order.
    for (size_t i = 0; i < entries.size() && i < lineResult.lineTaxes.size(); ++i)
        entries[i].taxValue = money.fmt(lineResult.lineTaxes[i].amount);
}

std::vector<TaxInvoicePojo> BillAdapter::taxInvoice(const BillResult &result, const Money &money)
{
    std::vector<TaxInvoicePojo> rows;
    rows.reserve(result.taxBuckets.size());
    for (const TaxBucket &b : result.taxBuckets) {
        // The rate as written wins, so "2.50" is not shortened to 2.5.
        const QString per = b.tax.source.isEmpty() ? perText(b.tax.rate) : b.tax.source;
        rows.push_back(TaxInvoicePojo{b.tax.id, b.tax.name, per, per, money.fmt(b.amount)});
    }
    return rows;
}

QString BillAdapter::perText(double rate)
{
    // Whole rates print without decimals, 18.0 as "18"; the bound keeps the cast to qint64 in
    // range.
    if (std::isfinite(rate) && rate == std::trunc(rate) && std::fabs(rate) < 1e15)
        return QString::number(qint64(rate));
    return rec::numberText(rate);
}

double SavedLine::payable(bool discountWithoutTax, const OptText &discount, const OptText &price,
                          const OptText &priceWithoutTax, const std::optional<std::vector<Tax>> &taxes)
{
    const double d = Money::parse(discount);
    // With price 118, 100 without tax, discount 10 and stored taxes of 16.20, this gives 100 - 10
    // + 16.20 = 106.20, against 108 by the other path. The taxes are added as stored, not worked
    // out again.
    if (discountWithoutTax && filled(priceWithoutTax) && d != 0)
        return Money::parse(priceWithoutTax) - d + taxSum(taxes);
    return Money::parse(price) - d;
}

BillLine SavedLine::toBillLine(const std::optional<std::vector<Tax>> &taxes, double amount)
{
    BillLine b;
    b.gross = amount;
    b.taxable = amount - taxSum(taxes);
    b.taxIncluded = true;
    if (taxes)
        for (const Tax &t : *taxes)
            b.taxes.push_back(BillTax{t.taxId.value_or(QString()), t.taxName.value_or(QString()), Money::parse(t.taxPer),
                                      t.taxPer.value_or(QString())});
    // Any discount must already be off the amount, as payable() leaves it; with 0 here the
    // calculator does not look at lineFlag.
    b.lineDiscount = 0;
    b.lineFlag = true;
    b.takesBillDiscount = true;
    return b;
}
