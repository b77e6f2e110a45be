#include "rules/order_repricing.h"
#include "model/bounded_json.h"

#include "billing/money.h"
#include "rules/pay_mode_rules.h"
#include "rules/round_helper.h"
#include "rules/settle_amounts.h"
#include "rules/server_order_rules.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace ordertext {

double num(const QString &text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

double num(const OptText &text) { return text ? num(*text) : 0.0; }

QString fmt(const PrintFormat &format, double amount) { return format.setFormat(rec::numberText(amount)); }

double partPaidSum(const Order_DetailPojo &order)
{
    const QString text = order.partPaymentAmt.value_or(QString());
    if (text.trimmed().isEmpty()) return 0;
    const Json list = rec::parseBoundedOrDiscarded(ss(text));
    if (!list.is_array()) return 0;
    double sum = 0;
    for (const Json &part : list) {
        if (!part.is_object() || !part.contains("amount") || part["amount"].is_null()) continue;
        sum += num(rec::textForm(part["amount"]));
    }
    return sum;
}

bool partPaid(const Order_DetailPojo &order) { return order.partPaymentFlag == QStringLiteral("yes"); }

bool paidNothing(const Order_DetailPojo &order)
{
    const QString name = order.paymentMode.value_or(QString()).trimmed().toLower();
    if (name == QLatin1String("foc") || name == QLatin1String("rnpl")) return true;
    if (partPaid(order) || order.payMode == QStringLiteral("-2")) return false;
    return order.payMode == QStringLiteral("-1") || order.paymentStatus == QStringLiteral("unpaid");
}

double paidSoFar(const Order_DetailPojo &order)
{
    if (paidNothing(order)) return 0;
    if (partPaid(order)) return partPaidSum(order);
    return std::max(0.0, num(order.grandTotal));
}

double givenBack(const Order_DetailPojo &order, const Returned &returned, const std::optional<QStringList> &lineIds)
{
    if (returned.empty()) return 0;
    static const Money micro(6);
    // returnableLines keeps the open lines in their order, one entry each.
    const std::vector<std::map<QString, QString>> priced = serverorder::returnableLines(order);
    std::vector<salereturn::Line> lines;
    size_t at = 0;
    for (const OrderDetailPojo &l : order.orderDetails.value_or(std::vector<OrderDetailPojo>{})) {
        if (l.status == QStringLiteral("3")) continue;
        if (at >= priced.size()) break;
        const std::map<QString, QString> &p = priced[at++];
        // Only among the lines asked for: an update counts a returned unit
        // on a line the order keeps, where a later cancel will count it too.
        if (lineIds && !lineIds->contains(l.orderdetailid.value_or(QString()))) continue;
        lines.push_back(salereturn::lineOf(p));
    }
    // Each unit back at its line's price, the lines a dish's units fill
    // being the ones the return screen counts.
    const std::vector<int> back = salereturn::returnedPerLine(lines, returned);
    int64_t sum = 0;
    for (size_t i = 0; i < lines.size(); ++i) sum += micro.units(salereturn::price(lines[i])) * back[i];
    return micro.fromUnits(sum);
}

double refundable(const Order_DetailPojo &order, const Returned &returned)
{
    return std::max(0.0, paidSoFar(order) - givenBack(order, returned));
}

double refundDue(const Order_DetailPojo &order, const Returned &returned, double newGrand, const QStringList &takenOut)
{
    QStringList kept;
    for (const OrderDetailPojo &l : order.orderDetails.value_or(std::vector<OrderDetailPojo>{}))
        if (l.status != QStringLiteral("3") && !takenOut.contains(l.orderdetailid.value_or(QString())))
            kept << l.orderdetailid.value_or(QString());
    // Returned units still on the order are in the new total, yet the
    // customer no longer has them.
    const double keeps = std::max(0.0, newGrand - givenBack(order, returned, kept));
    return std::max(0.0, refundable(order, returned) - keeps);
}

namespace {

Json decoded(const OptText &text)
{
    if (!text || text->trimmed().isEmpty()) return Json();
    return rec::parseBoundedOrDiscarded(ss(*text));
}

double memberNum(const Json &obj, const char *key)
{
    if (!obj.is_object() || !obj.contains(key) || obj[key].is_null()) return 0;
    return num(rec::textForm(obj[key]));
}

} // namespace

double otherCharges(const Order_DetailPojo &order)
{
    double sum = num(order.packagingCharge) + num(order.serviceCharge) + num(order.deliveryCharge);
    sum += memberNum(decoded(order.tip), "tip_amount");
    const Json extra = decoded(order.extraCharges);
    if (extra.is_array())
        for (const Json &c : extra) sum += memberNum(c, "charges_value");
    return sum;
}

double cashRounding(const Order_DetailPojo &order) { return cashRounding(order.roundingJson); }

double cashRounding(const OptText &roundingJson) { return memberNum(decoded(roundingJson), "cash_rounding"); }

double goodsShare(const Order_DetailPojo &order)
{
    if (!order.orderDetails || !order.grandTotal) return 1;
    bool ok = false;
    const double total = order.grandTotal->trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(total)) return 1;
    std::vector<OrderDetailPojo> open;
    for (const OrderDetailPojo &l : *order.orderDetails)
        if (l.status != QStringLiteral("3")) open.push_back(l);
    const double lines = updateorder::cal(open, {}).grand;
    if (lines <= 0) return 1;
    const double goods = total - otherCharges(order) - cashRounding(order);
    return std::clamp(goods / lines, 0.0, 1.0);
}

} // namespace ordertext

using ordertext::num;

OrderRepricing::OrderRepricing(RepricingInput input, bool roundOn, RoundRule rule, PrintFormat format)
    : m_in(std::move(input)), m_roundOn(roundOn), m_rule(rule), m_format(std::move(format)),
      m_chips{QStringLiteral("5"), QStringLiteral("10"), QStringLiteral("20"), QStringLiteral("25"),
              QStringLiteral("CUSTOM")}
{
    // Rounded only when the order's own mode takes the cash rounding: a card
    // order was charged to the minor unit.
    m_roundOn = roundOn && paymodes::takesCashRounding(m_in.order.payMode.value_or(QString()));
    m_taxesAfter = m_in.taxes;
    m_grandTotal = num(m_in.grand);
    m_subtotal = num(m_in.sub);
    // The lines that stay at what the order charged for them after its own
    // discounts (a bill discount not spread over the lines, redeemed points).
    static const Money micro(6);
    const double share = ordertext::goodsShare(m_in.order);
    m_goods = micro.r(num(m_in.grand) * share);
    m_goodsText = micro.units(m_goods) == micro.units(num(m_in.grand)) ? m_in.grand : rec::numberText(m_goods);
    // The order's earlier discount on these lines stays on them.
    m_carried = std::max(0.0, micro.r(num(m_in.grand) - m_goods));
}

void OrderRepricing::setOffers(std::vector<DiscountPojo> offers, bool perClientSwitch)
{
    m_offers.clear();
    m_manual = false;
    // Lines that carry offers of their own get no bill discount at all.
    if (!lineOfferIds().isEmpty()) return;
    m_offers = std::move(offers);
    if (m_offers.empty() && !perClientSwitch) m_manual = true;
}

void OrderRepricing::setCustomChipLabel(const QString &label)
{
    // A label equal to a percentage chip would make that chip the custom one.
    if (m_chips.mid(0, 4).contains(label)) return;
    m_chips.back() = label;
}

double OrderRepricing::g() const { return m_goods; }

bool OrderRepricing::percentListens() const
{
    return m_kind == QLatin1String("per") || (m_offer && m_offer->discountType == QStringLiteral("percentage"));
}

bool OrderRepricing::amountListens() const
{
    return m_kind == QLatin1String("amount") || (m_offer && m_offer->discountType == QStringLiteral("amount"));
}

void OrderRepricing::chooseKind(const QString &kind)
{
    if (kind == QLatin1String("per")) {
        m_kind = kind;
        m_billDiscount = m_billPercent = 0;
        m_chip.clear();
        setPercentText(QString());
    } else if (kind == QLatin1String("amount")) {
        m_kind = kind;
        m_billDiscount = m_billPercent = 0;
        setAmountText(QString());
    } else {
        return;
    }
    setDiscount();
}

void OrderRepricing::tapChip(const QString &chip)
{
    if (!m_chips.contains(chip)) return;
    if (chip == m_chip) {
        // Deselected: the field goes and the discount with it.
        m_chip.clear();
        setPercentText(QString());
        return;
    }
    m_chip = chip;
    if (customChosen())
        setPercentText(QString());
    else
        setPercentText(chip);
}

void OrderRepricing::tapOffer(size_t index)
{
    if (index >= m_offers.size()) return;
    const DiscountPojo tapped = m_offers[index];
    if (m_offer && m_offer->id == tapped.id) {
        m_offer.reset();
        setPercentText(QString());
        m_billDiscount = m_billPercent = 0;
        setDiscount();
        return;
    }
    m_offer = tapped;
    const QString type = tapped.discountType.value_or(QString());
    if (type == QLatin1String("percentage"))
        setPercentText(tapped.discountPercentage.value_or(QString()));
    else if (type == QLatin1String("amount"))
        setAmountText(tapped.discountAmt.value_or(QString()));
    else
        setPercentText(QString());
}

void OrderRepricing::setPercentText(const QString &text)
{
    m_perText = text;
    if (!percentListens()) return;
    double n = (text.isEmpty() || text == QLatin1String(".")) ? 0 : num(text);
    if (n > 100) {
        m_perText = QStringLiteral("100");
        n = 100;
    }
    if (n != 0) {
        m_billPercent = n;
        m_billDiscount = settle::percentOf(n, g());
        // An offer gives at most its maximum, as at checkout.
        const double capped = settle::atOfferMaximum(m_billDiscount, m_offer);
        if (capped < m_billDiscount) {
            m_billDiscount = capped;
            m_billPercent = g() != 0 ? capped * 100 / g() : 0;
        }
    } else {
        m_billPercent = m_billDiscount = 0;
    }
    setDiscount();
}

void OrderRepricing::setAmountText(const QString &text)
{
    m_amountText = text;
    if (!amountListens()) return;
    double n = (text.isEmpty() || text == QLatin1String(".")) ? 0 : num(text);
    const double grand = g();
    if (n > grand) {
        m_amountText = m_goodsText;
        n = grand;
    }
    if (n != 0) {
        m_billDiscount = n;
        m_billPercent = grand != 0 ? n * 100 / grand : 0;
    } else {
        m_billPercent = m_billDiscount = 0;
    }
    setDiscount();
}

void OrderRepricing::setDiscount()
{
    // Every charge of the order stays on it (packaging, service, delivery,
    // tip, payment charges); only the lines taken out go back.
    double grand = std::max(0.0, g() - m_billDiscount) + ordertext::otherCharges(m_in.order);
    m_roundOff = 0;
    if (m_roundOn) {
        // Rounded as the payment dialogs show it: by the rule, then to the
        // outlet's decimals.
        const double rounded = num(m_format.setFormat(rec::numberText(m_rule.apply(grand))));
        m_roundOff = rounded - grand;
        grand = rounded;
    }
    m_grandTotal = grand;
    applyDiscountOnTax();
}

void OrderRepricing::applyDiscountOnTax()
{
    // The taxes are those of the lines as now charged: lowered by the share
    // of the lines' value that every bill discount (earlier and new) takes.
    const double lines = num(m_in.grand);
    const double share = lines > 0 ? std::clamp(billDiscountSent() / lines, 0.0, 1.0) : 0.0;
    m_subtotal = num(m_in.sub);
    m_taxesAfter = m_in.taxes;
    if (share > 0 && !m_in.taxes.empty()) {
        double lowered = 0;
        for (Tax &t : m_taxesAfter) {
            const double v = num(t.taxValue);
            const double cut = share * v;
            t.taxValue = fmt(v - cut);
            lowered += cut;
        }
        m_subtotal += lowered;
    }
}

QString OrderRepricing::grandTotalText() const { return rec::numberText(m_grandTotal); }

QString OrderRepricing::fmt(double amount) const { return ordertext::fmt(m_format, amount); }

double OrderRepricing::refundAmount() const
{
    // Only money taken and not yet given back goes back.
    const QStringList out = m_in.cancelIds.split(QLatin1Char(','), Qt::SkipEmptyParts);
    return ordertext::refundDue(m_in.order, m_in.returned, m_grandTotal, out);
}

Json OrderRepricing::payload() const
{
    Json p = Json::object();
    p["refund_amount"] = ss(fmt(refundAmount()));
    p["order_detail_ids"] = ss(m_in.cancelIds);
    p["cash"] = "";
    p["return_cash"] = "";
    p["total_amt"] = ss(fmt(m_subtotal));
    p["grand_total"] = ss(fmt(m_grandTotal));
    p["order_comment"] = rec::j(m_in.order.orderComment);
    QString discount;
    const double bill = billDiscountSent();
    if (bill > 0 || m_offer) {
        Json d = Json::object();
        d["discount_amount"] = totalDiscount();
        const double lines = num(m_in.grand);
        d["discount_per"] = m_carried > 0 ? (lines > 0 ? bill * 100 / lines : 0.0) : m_billPercent;
        if (m_offer) d["discount_type"] = rec::j(m_offer->discountType);
        discount = rec::dump(d);
    }
    p["discount"] = ss(discount);
    p["offer_id"] = m_offer ? ss(m_offer->id.value_or(QString())) : std::string();
    p["bill_amt_discount"] = discount.isEmpty() ? std::string("0") : ss(fmt(bill));
    QString rounding;
    if (m_roundOn) {
        const RoundHelper::RuleIds ids = RoundHelper::ruleIds();
        Json r = Json::object();
        r["rounding_id"] = ss(ids.id);
        r["cash_rounding"] = ss(fmt(m_roundOff));
        r["interval_val"] = ss(ids.interval);
        r["original_total"] = ss(fmt(m_grandTotal - m_roundOff));
        rounding = rec::dump(r);
    }
    p["rounding_json"] = ss(rounding);
    p["part_payment_flag"] = "no";
    p["order_id"] = ss(m_in.orderId);
    if (!m_taxesAfter.empty()) {
        Json taxes = Json::array();
        for (const Tax &t : m_taxesAfter)
            taxes.push_back(Json{{"tax_name", rec::j(t.taxName)},
                                 {"tax_per", rec::j(t.taxPer)},
                                 {"tax_value", ss(m_format.setFormat(t.taxValue.value_or(QString())))}});
        p["taxes"] = taxes;
    }
    return p;
}
