/*
 * Keeps the settlement of one held order consistent while its mode, charges, discount and cash are
 * changed. Edits go through setText, which stores the field and runs its listener; the discount
 * listeners work out an amount and a percentage, and setDiscount prices the order's lines again.
 * That sets the payable, from which the change due and the cash chips follow. The constructor only
 * loads stored totals, so there is no BillResult until setDiscount has run. body reads this state
 * without changing it.
 */
#include "rules/bill_counter_payment.h"

#include "billing/bill_adapter.h"
#include "model/discount_rule.h"
#include "rules/cash_tender.h"
#include "rules/order_repricing.h"
#include "rules/entry_rules.h"
#include "rules/pay_mode_rules.h"
#include "rules/round_helper.h"
#include "rules/settle_amounts.h"
#include "rules/weight_helper.h"

#include <algorithm>
#include <cmath>

using ordertext::num;

namespace cashchips {

QStringList build(const PrintFormat &format, double payable, const QStringList &quickAmounts,
                  const QString &customLabel)
{
    QStringList chips;
    auto add = [&chips](const QString &chip) {
        // A payable that is already whole gives the same text twice, so the second one is dropped
        // here.
        if (!chips.contains(chip)) chips << chip;
    };
    add(format.setFormat(rec::numberText(payable)));
    add(format.setFormat(rec::numberText(std::round(payable))));
    for (const QString &q : quickAmounts) add(q);
    // The custom label goes last because tapAmountChip takes the last chip as the custom one.
    add(customLabel);
    return chips;
}

bool isCash(const std::optional<PaymentMode> &mode)
{
    return mode && mode->type.value_or(QString()).toLower() == QLatin1String("cash");
}

} // namespace cashchips

namespace {
// An empty field or a lone point, as left halfway through typing, counts as 0 in the calculations.
bool blankOrPoint(const QString &t) { return t.isEmpty() || t == QLatin1String("."); }

bool takenOut(const OrderDetailPojo &line) { return line.status == QStringLiteral("3"); }
} // namespace

BillCounterPayment::BillCounterPayment(Order_DetailPojo order, Settings settings, BillCalculator calculator,
                                       PrintFormat format)
    : m_order(std::move(order)), m_settings(std::move(settings)), m_calc(calculator), m_format(std::move(format))
{
    // Until the first setDiscount the payable is the stored grand total, not a figure worked out
    // from the lines.
    m_payable = num(m_order.grandTotal);
    m_subtotal = num(m_order.amount);
    m_offerIds = m_order.offerId.value_or(QString());
    // The goods: what the order's lines come to, without its charges, and
    // before tax when the outlet states discounts on prices without tax.
    if (m_order.orderDetails)
        for (const OrderDetailPojo &line : *m_order.orderDetails)
            if (!takenOut(line)) {
                // setDiscount skips and prices lines by the same rule. Change both together, or
                // the limit on a discount no longer matches the goods it is taken off.
                const bool stated = discountRule::lineReadBy(line.discountWithoutTax, m_settings.discountWithoutTax);
                const double pay =
                    SavedLine::payable(stated, line.discount, line.price, line.priceWithoutTax, line.taxesData);
                m_goods += m_settings.discountWithoutTax ? SavedLine::toBillLine(line.taxesData, pay).taxable : pay;
            }
    // Rounded once, after the sum, so that rounding differences of single lines do not add up.
    m_goods = m_calc.money().r(m_goods);
}

const QStringList &BillCounterPayment::percentChips()
{
    static const QStringList chips{QStringLiteral("5"), QStringLiteral("10"), QStringLiteral("20"),
                                   QStringLiteral("25"), QStringLiteral("CUSTOM")};
    return chips;
}

QString BillCounterPayment::fmt(double amount) const { return ordertext::fmt(m_format, amount); }

// False when no offer is selected, so the listeners can call it without checking m_offer first.
bool BillCounterPayment::offerIs(const char *type) const
{
    return m_offer && m_offer->discountType == QString::fromLatin1(type);
}

void BillCounterPayment::setDiscountChip(std::vector<DiscountPojo> offers)
{
    m_manual = false;
    m_offers.clear();
    // An order that already carries offer ids gets neither the offer list nor the manual discount.
    if (!m_offerIds.isEmpty()) return;
    m_offers = std::move(offers);
    if (m_offers.empty()) m_manual = true;
}

void BillCounterPayment::setDiscount()
{
    std::vector<BillLine> lines;
    double taxableSum = 0;
    if (m_order.orderDetails)
        for (const OrderDetailPojo &line : *m_order.orderDetails) {
            if (takenOut(line)) continue;
            const bool stated = discountRule::lineReadBy(line.discountWithoutTax, m_settings.discountWithoutTax);
            const double pay = SavedLine::payable(stated, line.discount, line.price, line.priceWithoutTax, line.taxesData);
            BillLine b = SavedLine::toBillLine(line.taxesData, pay);
            taxableSum += b.taxable;
            lines.push_back(std::move(b));
        }

    double charge = 0;
    if (m_serviceKind == QLatin1String("per")) {
        double pct = 0;
        // The percent field counts only while CUSTOM is chosen; otherwise the chip itself is the
        // percentage, and without a chip it is 0.
        if (m_customService)
            pct = blankOrPoint(m_scPer) ? 0 : num(m_scPer);
        else if (!m_serviceChip.isEmpty())
            pct = num(m_serviceChip);
        // The percentage is taken of the stored subtotal, before any discount chosen here: 10 on
        // 250 gives 25, whatever the discount.
        charge = pct * m_subtotal / 100;
    } else if (m_serviceKind == QLatin1String("amount")) {
        charge = blankOrPoint(m_scAmount) ? 0 : num(m_scAmount);
    } else {
        // No service charge chosen here: the order's own stands.
        charge = num(m_order.serviceCharge);
    }

    // The same bill rule as the till's payment dialog.
    const BillDiscount discount =
        BillAdapter::billDiscount(BillDiscountType::amount, m_discountAmount, m_settings.discountWithoutTax);
    BillCharges charges;
    // A percentage was turned into an amount above, so the calculator must not add one of its own.
    charges.servicePercent = 0;
    charges.serviceAmount = charge;
    // The order's packaging and delivery charges are owed as stored.
    charges.charge2 = num(m_order.packagingCharge);
    charges.charge3 = num(m_order.deliveryCharge);
    const BillResult r = activeCalculator().calculate(lines, charges, discount);
    m_result = r;

    // Without a bill discount this is the gap between the stored subtotal and the lines' taxable
    // sum. With one, a subtotal of 500, a baseTotal of 500 and a billDiscountTotal of 50 show 50.
    double shown = m_subtotal - taxableSum;
    if (m_calc.money().units(r.billDiscountTotal) != 0) shown = m_subtotal - r.baseTotal + r.billDiscountTotal;
    // Whole minor units: the stored amounts may differ from the lines by a
    // fraction that is no discount.
    m_discountShown = std::max(0.0, m_calc.money().r(shown));
    m_serviceCharge = r.serviceCharge;
    m_roundOff = r.roundOff;
    m_payable = r.payable;
    // The change due follows the new payable amount.
    cashListener();
    setAmountChip();
}

void BillCounterPayment::setAmountChip()
{
    // Cleared before the mode is checked, so leaving cash also removes the old chips.
    m_amountChips.clear();
    if (!cashMode()) return;
    const QStringList quick = WeightHelper::amountChipsFor(m_format, m_payable);
    m_amountChips = cashchips::build(m_format, m_payable, quick, m_customAmountLabel);
}

void BillCounterPayment::tapMode(size_t index)
{
    if (index >= m_modes.size()) return;
    const PaymentMode tapped = m_modes[index];
    // Tapping the selected mode again deselects it; setDiscount then runs with no mode, which
    // brings the outlet's cash rounding back.
    if (m_mode && m_mode->id == tapped.id) {
        m_mode.reset(); // the cash field keeps its text
        setDiscount();
        return;
    }
    // Set before setText and setDiscount, since cashListener and activeCalculator both look at
    // m_mode.
    m_mode = tapped;
    if (!cashMode()) setText(Field::Cash, QString());
    setDiscount(); // the payable follows the mode's rounding; the chips and change follow it
}

void BillCounterPayment::chooseServiceKind(const QString &kind)
{
    // Choosing a kind replaces the order's stored service charge: with no chip or text yet, the
    // charge becomes 0. Choosing per again recalculates and keeps the chip, while choosing amount
    // again does nothing, so a typed amount survives.
    if (kind == QLatin1String("per")) {
        m_serviceKind = kind;
        m_scAmount.clear();
        setDiscount();
    } else if (kind == QLatin1String("amount") && m_serviceKind != kind) {
        m_serviceKind = kind;
        m_customService = false;
        m_serviceChip.clear();
        m_scPer.clear();
        setDiscount();
    }
}

void BillCounterPayment::tapServiceChip(const QString &chip)
{
    const QStringList &chips = percentChips();
    if (!chips.contains(chip)) return;
    if (chip == m_serviceChip) {
        m_serviceChip.clear();
        m_customService = false;
        setText(Field::ServicePercent, QString());
        return;
    }
    // Chip and custom flag are set before setText, because the setDiscount it runs reads both to
    // find the percentage.
    m_serviceChip = chip;
    m_customService = chip == chips.back();
    setText(Field::ServicePercent, m_customService ? QString() : chip);
}

void BillCounterPayment::tapOffer(size_t index)
{
    if (index >= m_offers.size()) return;
    const DiscountPojo tapped = m_offers[index];
    // A second tap on the same offer takes it off and zeroes the discount directly; the listeners
    // would return early once the offer is gone.
    if (m_offer && m_offer->id == tapped.id) {
        m_offer.reset();
        m_discPer.clear();
        m_discountAmount = m_discountPercent = 0;
        setDiscount();
        return;
    }
    // The offer must be in place before setText: the listeners ignore a text unless the discount
    // kind or the selected offer matches their field.
    m_offer = tapped;
    if (offerIs("percentage"))
        setText(Field::DiscountPercent, tapped.discountPercentage.value_or(QString()));
    else if (offerIs("amount"))
        setText(Field::DiscountAmount, tapped.discountAmt.value_or(QString()));
    else
        setText(Field::DiscountPercent, QString());
}

void BillCounterPayment::chooseDiscountKind(const QString &kind)
{
    if (kind == QLatin1String("per")) {
        m_discountKind = kind;
        m_discPer.clear();
        // Amount and percentage are zeroed together on a change of kind, so that a figure entered
        // under the other kind does not stay in the bill.
        m_discountAmount = m_discountPercent = 0;
        m_discountChip.clear();
        m_customDiscount = false;
        setDiscount();
    } else if (kind == QLatin1String("amount")) {
        m_discountKind = kind;
        m_discAmount.clear();
        m_discountAmount = m_discountPercent = 0;
        setDiscount();
    }
}

void BillCounterPayment::tapDiscountChip(const QString &chip)
{
    const QStringList &chips = percentChips();
    if (!chips.contains(chip)) return;
    if (chip == m_discountChip) {
        m_discountChip.clear();
        m_customDiscount = false;
        setText(Field::DiscountPercent, QString());
        return;
    }
    m_discountChip = chip;
    // CUSTOM empties the field for typing, which also sets the discount to 0 while the percent
    // listener is active.
    m_customDiscount = chip == chips.back();
    setText(Field::DiscountPercent, m_customDiscount ? QString() : chip);
}

void BillCounterPayment::tapAmountChip(const QString &chip)
{
    if (!m_amountChips.contains(chip)) return;
    // Deselecting a chip leaves the cash text and the change due as they were; only the highlight
    // and the custom flag go.
    if (chip == m_amountChip) {
        m_amountChip.clear();
        m_customCash = false;
        return;
    }
    m_amountChip = chip;
    m_customCash = chip == m_amountChips.back();
    setText(Field::Cash, m_customCash ? QString() : chip);
}

QString BillCounterPayment::text(Field field) const
{
    switch (field) {
    case Field::Cash: return m_cash;
    case Field::DiscountAmount: return m_discAmount;
    case Field::DiscountPercent: return m_discPer;
    case Field::ServicePercent: return m_scPer;
    case Field::ServiceAmount: return m_scAmount;
    }
    return QString();
}

// The text is stored first, then the listener runs and may replace it with a capped one, so read
// it back through text(). Service texts are kept under either kind but recalculate only when their
// own kind is active.
void BillCounterPayment::setText(Field field, const QString &text)
{
    switch (field) {
    case Field::Cash:
        m_cash = text;
        cashListener();
        break;
    case Field::DiscountAmount:
        m_discAmount = text;
        discountAmountListener();
        break;
    case Field::DiscountPercent:
        m_discPer = text;
        discountPercentListener();
        break;
    case Field::ServicePercent:
        m_scPer = text;
        if (m_serviceKind == QLatin1String("per")) setDiscount();
        break;
    case Field::ServiceAmount:
        m_scAmount = text;
        if (m_serviceKind == QLatin1String("amount")) setDiscount();
        break;
    }
}

void BillCounterPayment::cashListener()
{
    // Reset first, so that a mode other than cash leaves no change due behind.
    m_changeDue = 0;
    if (cashMode()) m_changeDue = cashtender::change(m_cash, m_payable);
}

bool BillCounterPayment::cashShort() const
{
    return cashMode() && cashtender::isShort(m_calc.money(), m_cash, m_payable);
}

void BillCounterPayment::discountAmountListener()
{
    if (m_discountKind != QLatin1String("amount") && !offerIs("amount")) return;
    // A discount comes off the goods, never off the order's charges.
    double n = blankOrPoint(m_discAmount) ? 0 : num(m_discAmount);
    // With goods of 450, a typed 500 is cut to 450, and the field text changes with it.
    if (n > m_goods) {
        m_discAmount = QString::number(m_goods, 'g', 15);
        n = m_goods;
    }
    n = entryrules::capToLine(n, std::max(m_goods, 0.0));
    if (n != 0) {
        m_discountAmount = n;
        // The percentage follows from the amount: 45 off goods of 450 gives 10. Goods of 0 would
        // divide by zero, hence the check.
        m_discountPercent = m_goods != 0 ? n * 100 / m_goods : 0;
    } else {
        m_discountAmount = m_discountPercent = 0;
    }
    setDiscount();
}

void BillCounterPayment::discountPercentListener()
{
    if (m_discountKind != QLatin1String("per") && !offerIs("percentage")) return;
    double n = blankOrPoint(m_discPer) ? 0 : num(m_discPer);
    if (n > 100) {
        m_discPer = QStringLiteral("100");
        n = 100;
    }
    if (n != 0) {
        m_discountPercent = n;
        m_discountAmount = settle::percentOf(n, m_goods);
        // The offer's maximum can lower the amount, and the percentage is then worked back: 20
        // percent of 1000 is 200; capped to 150, it becomes 15 percent. The field still reads 20.
        const double capped = settle::atOfferMaximum(m_discountAmount, m_offer);
        if (capped < m_discountAmount) {
            m_discountAmount = capped;
            m_discountPercent = m_goods != 0 ? capped * 100 / m_goods : 0;
        }
    } else {
        m_discountAmount = m_discountPercent = 0;
    }
    setDiscount();
}

BillCalculator BillCounterPayment::activeCalculator() const
{
    // A mode that takes no cash rounding pays the bill to the minor unit.
    return !m_mode || paymodes::takesCashRounding(*m_mode) ? m_calc : BillCalculator(m_calc.money());
}

void BillCounterPayment::redeemed(double newPayable)
{
    // Only the rounding is redone here. Running setDiscount would work the payable out from the
    // bill and lose the redemption, so call this after the last change to mode, charge or
    // discount.
    const BillCalculator::Rounded r = activeCalculator().roundedAgain(newPayable, m_roundOff);
    m_payable = r.payable;
    m_roundOff = r.roundOff;
    cashListener();
}

void BillCounterPayment::storedNothing()
{
    // The payable comes from the bill again: a redemption of the failed try
    // is not kept for the next one.
    setDiscount();
}

Json BillCounterPayment::body(const CustomerPojo &customer, const QString &comment,
                              const std::optional<Json> &pointJSON) const
{
    // The offer chosen now goes with this request only; the order's own
    // ids stay as they were for a retry.
    QString offerIds = m_offerIds;
    if (m_offer) {
        const QString id = m_offer->id.value_or(QString());
        // Stored ids 3,7 and a selected offer 9 give 3,7,9. Splitting an empty text yields one
        // empty entry, which the loop below drops along with duplicates.
        QStringList ids = offerIds.split(QLatin1Char(','));
        if (!ids.contains(id)) {
            ids << id;
            QStringList kept;
            for (const QString &i : ids)
                if (!i.isEmpty() && !kept.contains(i)) kept << i;
            offerIds = kept.join(QLatin1Char(','));
        }
    }
    const bool cash = cashMode();
    Json b = Json::object();
    b["cust_address"] = rec::j(customer.address);
    b["cust_email"] = rec::j(customer.email);
    b["cust_name"] = rec::j(customer.name);
    b["cust_phone"] = rec::j(customer.phoneNo);
    b["order_comment"] = ss(comment);
    b["grand_total"] = ss(fmt(m_payable));
    b["pay_mode"] = m_mode ? rec::j(m_mode->id) : Json(nullptr);
    b["orderid"] = rec::j(m_order.orderId);
    // Other modes send both cash fields as empty texts, not as 0.
    b["cash"] = cash ? ss(m_cash) : std::string();
    b["return_cash"] = cash ? ss(rec::numberText(m_changeDue)) : std::string();
    if (m_settings.roundOn) {
        const RoundHelper::RuleIds ids = RoundHelper::ruleIds();
        Json r = Json::object();
        r["rounding_id"] = ss(ids.id);
        r["cash_rounding"] = ss(fmt(m_roundOff));
        r["interval_val"] = ss(ids.interval);
        // Taking the round-off away restores the total before rounding: a payable of 150 with a
        // round-off of 0.5 gives 149.5. The record is sent even when the round-off is 0.
        r["original_total"] = ss(fmt(m_payable - m_roundOff));
        b["rounding_json"] = ss(rec::dump(r));
    }
    if (pointJSON) b["redeem_points"] = ss(rec::dump(*pointJSON));
    if (m_serviceCharge > 0) b["service_charge"] = ss(rec::numberText(m_serviceCharge));
    // The subtotal and the recalculated taxes go along only when the bill discount is at least one
    // minor unit.
    if (m_result && m_calc.money().units(m_result->billDiscountTotal) != 0) {
        b["total_amt"] = ss(fmt(m_subtotal));
        Json taxes = Json::array();
        for (const TaxInvoicePojo &t : BillAdapter::taxInvoice(*m_result, m_calc.money()))
            taxes.push_back(Json{{"tax_name", rec::j(t.taxName)}, {"tax_per", rec::j(t.taxPer)},
                                 {"tax_value", rec::j(t.taxValue)}});
        b["taxes"] = taxes;
    }
    if (!offerIds.isEmpty()) b["offer_id"] = ss(offerIds);
    // m_discountShown can be above 0 from the gap between subtotal and lines alone, so
    // discount_amount and bill_amt_discount may differ.
    if (m_calc.money().units(m_discountShown) > 0) {
        Json d = Json::object();
        d["discount_amount"] = ss(fmt(m_discountShown));
        d["discount_per"] = m_discountPercent;
        if (m_offer) d["discount_type"] = rec::j(m_offer->discountType);
        b["discount"] = ss(rec::dump(d));
        b["bill_amt_discount"] =
            ss(rec::numberText(m_result ? m_result->billDiscountTotal : m_discountAmount));
    } else {
        b["bill_amt_discount"] = "0";
    }
    return b;
}
