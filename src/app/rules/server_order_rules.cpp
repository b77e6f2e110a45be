/*
 * Turns an order from the server into what the screens show and do with it: titles, totals,
 * offered actions, a new cart, history and online lists, returns and line cancellations. The
 * functions work on the order and settings passed in; some also read KeyConst, the outlet's
 * decimals or the local order record, and rewriteOutbox is where that record is written back. Sums
 * run in whole millionths through micro(). For returns, returnableLines prices each uncancelled
 * line, lineOf turns the result into a salereturn::Line, and returnedPerLine spreads the counts
 * kept by dish over those lines.
 */
#include "rules/server_order_rules.h"

#include "billing/bill_adapter.h"
#include "billing/money.h"
#include "database/db_order.h"
#include "database/key_const.h"
#include "helper/app_localizations.h"
#include "helper/color_helper.h"
#include "model/discount_rule.h"
#include "provider/outlet_decimals.h"
#include "rules/order_repricing.h"
#include "rules/print_format.h"
#include "provider/outlet_decimals.h"

#include <QCryptographicHash>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <utility>

namespace {

QString plain(const OptText &v) { return v.value_or(QString()); }
// Unset and empty are alike here, but the text "null" is not blank. present() is the test that
// catches "null", and it in turn lets an empty text pass, so the two cannot stand in for each
// other.
bool blank(const OptText &v) { return !v || v->isEmpty(); }
bool is(const OptText &v, const char *value) { return v && *v == QLatin1String(value); }
// Present: a member the reply holds (a missing one may read as "null").
bool present(const OptText &v) { return v && *v != QLatin1String("null"); }

// An empty text answers for a value that is no object, an absent key and a JSON null alike, so
// callers can ask it of whatever decodeText gave them without testing the type first.
QString member(const Json &obj, const char *key)
{
    if (!obj.is_object() || !obj.contains(key) || obj[key].is_null()) return QString();
    return rec::textForm(obj[key]);
}

std::optional<double> number(const QString &text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Amounts add up in whole millionths, so 0.1 + 0.2 stays 0.3.
const Money &micro()
{
    static const Money m(6);
    return m;
}

// What a saved line's discount took off its price with tax. A discount
// stated on the price without tax (the rule the line carries, else this
// till's) goes back to the price with tax at the line's own tax rates.
int64_t discountUnits(const OrderDetailPojo &l)
{
    const double d = number(plain(l.discount)).value_or(0);
    if (d <= 0) return 0;
    const bool till = KeyConst::retriveVal(QStringLiteral("discount_price_without_tax"));
    if (!discountRule::lineReadBy(l.discountWithoutTax, till)) return micro().units(d);
    double rate = 0;
    for (const Tax &t : l.taxesData.value_or(std::vector<Tax>{})) rate += number(plain(t.taxPer)).value_or(0);
    // With 10 off the price without tax and two taxes of 9 percent, the price with tax fell by 10
    // * (100 + 18) / 100 = 11.8. A tax whose rate does not read adds nothing to the 18.
    return micro().units(d * (100.0 + rate) / 100.0);
}

deliveryorder::SummaryRow row(const QString &label, const QString &amount)
{
    deliveryorder::SummaryRow r;
    r.label = label;
    r.amount = amount;
    return r;
}

} // namespace

namespace serverorder {

// --- the detail's header ----------------------------------------------------------------

QString headerTitle(const Order_DetailPojo &o, const Tr &tr)
{
    // Order 15 with token 7 and an e-invoice reads "#15(7) (E-Invoice)" behind the translated word
    // for number.
    QString t = tr(QStringLiteral("_no")) + QStringLiteral(" #") + plain(o.orderNo);
    if (!blank(o.displayToken)) t += QLatin1Char('(') + *o.displayToken + QLatin1Char(')');
    if (is(o.b2bInvoiceAvailable, "yes")) t += QStringLiteral(" (E-Invoice)");
    return t;
}

bool isPlatform(const Order_DetailPojo &o, const QStringList &platformTypes)
{
    return o.orderType && platformTypes.contains(*o.orderType);
}

std::vector<HeaderChip> headerChips(const Order_DetailPojo &o, const QStringList &platformTypes, const Tr &tr)
{
    QString type, channel;
    // A platform order shows its payment mode in the type chip and may get a channel chip. For
    // other orders `channel` stays empty, and `add` drops it.
    if (isPlatform(o, platformTypes)) {
        type = plain(o.paymentMode);
        if (!blank(o.channelOrderId)) channel = tr(QStringLiteral("channel_order_no")) + QStringLiteral(".:") + *o.channelOrderId;
    } else {
        type = plain(o.orderType);
    }
    const QString table = !blank(o.tableName) ? *o.tableName : plain(o.sitting);
    const QString people = plain(o.noOfPeople);
    std::vector<HeaderChip> out;
    auto add = [&out](const char *name, const QString &text, const char *icon) {
        // Empty texts make no chip, so the calls below can pass whatever the order holds. The
        // order of those calls is the order of the chips.
        if (!text.isEmpty()) out.push_back({QString::fromLatin1(name), text, QString::fromLatin1(icon)});
    };
    add("type", type, "");
    add("table", table, "table_restaurant");
    add("payment", plain(o.paymentMode), "credit_card");
    add("salesman", plain(o.salesmanName), "person");
    // A missing count reads as the text "null": no chip for it either.
    if (!people.isEmpty() && people != QLatin1String("0") && people != QLatin1String("null"))
        add("people", tr(QStringLiteral("no_of_people")) + QStringLiteral(": ") + people, "people");
    add("channel", channel, "tag");
    return out;
}

QColor statusColor(const QString &status)
{
    // "4" is the code storeCancel writes for a cancelled order. A status other than "4" and "1",
    // an empty one included, takes the base colour.
    if (status == QLatin1String("4")) return QColor(Qt::red);
    if (status == QLatin1String("1")) return QColor(Qt::darkGreen);
    return ColorHelper::BASECLR();
}

std::vector<InfoRow> customerRows(const Order_DetailPojo &o)
{
    std::vector<InfoRow> out;
    auto add = [&out](const char *name, const char *icon, const char *key, const OptText &v) {
        // Blank members make no row, which is what lets hasCustomerInfo ask only whether the list
        // is empty.
        if (!blank(v)) out.push_back({QString::fromLatin1(name), QString::fromLatin1(icon), QString::fromLatin1(key), *v});
    };
    add("driver", "delivery_dining", "driver_name", o.driverName);
    add("customer", "person", "txt_customer_name", o.custName);
    add("phone", "call", "txt_customer_phone", o.custPhone);
    add("start", "event", "start_datetime", o.appointmentStartTime);
    add("end", "event", "end_datetime", o.appointmentEndTime);
    // The address counts for a delivery alone. A dine-in order that holds nothing but an address
    // therefore has no customer info.
    if (is(o.deliveryType, "delivery")) add("address", "place", "delivery_address", o.custAddress);
    return out;
}

bool hasCustomerInfo(const Order_DetailPojo &o) { return !customerRows(o).empty(); }

// Reads the percentage out of the bill discount's JSON text. Nothing is kept apart from zero: a
// blank discount, the plain text "0" or an object without discount_per gives nothing, while a
// discount_per of "0" gives 0.
std::optional<double> billDiscountPer(const Order_DetailPojo &o)
{
    if (blank(o.discount) || is(o.discount, "0")) return std::nullopt;
    const Json d = deliveryorder::decodeText(*o.discount);
    if (!d.is_object() || !d.contains("discount_per") || d["discount_per"].is_null()) return std::nullopt;
    return number(rec::textForm(d["discount_per"]));
}

std::vector<SummaryRow> breakdownRows(const Order_DetailPojo &o, const QString &roundingText, const Tr &tr)
{
    // Rows appear in the order they are pushed. Amounts go out as the texts the order holds,
    // without being recalculated or checked against the grand total.
    std::vector<SummaryRow> out;
    out.push_back(row(tr(QStringLiteral("txt_subtotal")), plain(o.amount)));
    for (const Tax &t : o.taxesData)
        out.push_back(row(plain(t.taxName) + QLatin1Char('(') + plain(t.taxPer) + QStringLiteral("%)"), plain(t.taxValue)));
    if (!blank(o.extraCharges)) {
        const Json charges = deliveryorder::decodeText(*o.extraCharges);
        if (charges.is_array())
            for (const Json &c : charges)
                out.push_back(row(member(c, "payment_mode_name") + QLatin1Char('(') + member(c, "charges_per") + QStringLiteral("%)"),
                                  member(c, "charges_value")));
    }
    if (!blank(o.packagingCharge)) out.push_back(row(tr(QStringLiteral("txt_packaging_charge")), *o.packagingCharge));
    if (!blank(o.deliveryCharge)) out.push_back(row(tr(QStringLiteral("delivery_charges")), *o.deliveryCharge));
    if (!blank(o.discount) && !is(o.discount, "0")) {
        const Json d = deliveryorder::decodeText(*o.discount);
        const QString amount = member(d, "discount_amount");
        // The amount inside the object decides, not the presence of a discount: an object that
        // states only a percentage, or an amount of 0, makes no row.
        if (number(amount).value_or(0) > 0) {
            QString label = tr(QStringLiteral("txt_discount"));
            if (!blank(o.offerName)) label += QStringLiteral("\n(") + *o.offerName + QLatin1Char(')');
            out.push_back(row(label, amount));
        }
    }
    if (!blank(o.serviceCharge)) {
        const std::optional<double> s = number(*o.serviceCharge);
        // Tested against zero rather than for being positive, so "0.00" is hidden while a negative
        // charge still shows.
        if (s && *s != 0) out.push_back(row(tr(QStringLiteral("service_charge")), *o.serviceCharge));
    }
    // Formatted already; shown behind the currency like every other amount.
    if (!roundingText.isEmpty()) out.push_back(row(tr(QStringLiteral("cash_rounding")), roundingText));
    if (!blank(o.redeemPoints)) {
        const Json p = deliveryorder::decodeText(*o.redeemPoints);
        if (p.is_object()) {
            // With 200 points redeemed at 10 points to one unit of currency, the label ends in
            // "(200)" and the note reads "(10 points=1)", with the word for points translated.
            SummaryRow r = row(tr(QStringLiteral("redeem_point")) + QLatin1Char('(') + member(p, "redeem_points") + QLatin1Char(')'),
                               member(p, "redeem_amount"));
            r.pointRow = true;
            r.note = QLatin1Char('(') + member(p, "points_per_one_currency") + QLatin1Char(' ') + tr(QStringLiteral("txt_points"))
                     + QStringLiteral("=1)");
            out.push_back(r);
        }
    }
    if (!blank(o.tip)) {
        const Json t = deliveryorder::decodeText(*o.tip);
        // Here the member's presence decides, unlike the discount above: a tip_amount of 0 still
        // gets its row.
        if (t.is_object() && t.contains("tip_amount")) out.push_back(row(tr(QStringLiteral("txt_tip")), member(t, "tip_amount")));
    }
    return out;
}

// "-2" is the id paymentModes gives to partial payment. A cancelled order shows no parts, even
// when its list of payments is still there.
bool showsParts(const Order_DetailPojo &o) { return is(o.payMode, "-2") && !blank(o.partPaymentAmt) && !is(o.status, "4"); }

double paidPartsTotal(const Order_DetailPojo &o)
{
    const Json list = deliveryorder::decodeText(plain(o.partPaymentAmt));
    if (!list.is_array()) return 0;
    int64_t paid = 0;
    // A part whose amount is missing or unreadable adds nothing and the rest still count. Text
    // that decodes to no list at all makes the total 0.
    for (const Json &p : list) paid += micro().units(number(member(p, "amount")).value_or(0));
    return micro().fromUnits(paid);
}

// --- the actions ---------------------------------------------------------------------------

bool showsPrint(const DetailSettings &s) { return s.cashPrinter && !s.tarvellon && !s.reprintBillRestrict; }

// Decides whether actionSheet offers a return. A pay mode other than "-2" counts as settled in one
// go once something was paid. For part payments both sides are compared in whole millionths, so
// parts of 33.3, 33.3 and 33.4 reach a total of 100 exactly, where sums of doubles might fall just
// short.
bool paidInFull(const Order_DetailPojo &o)
{
    // Nothing paid yet, or given free or on credit: nothing to give back.
    if (ordertext::paidNothing(o)) return false;
    if (!is(o.payMode, "-2")) return true;
    if (is(o.partPaymentFlag, "yes")) return false;
    // Parts that do not reach the total leave a balance open, flag or not.
    return micro().units(paidPartsTotal(o)) >= micro().units(number(plain(o.grandTotal)).value_or(0));
}

// The bar and the action sheet both ask here, so the two offer the completion of a part payment
// under the same conditions.
bool showsCompletePayment(const Order_DetailPojo &o)
{
    return !is(o.status, "4") && is(o.payMode, "-2") && is(o.partPaymentFlag, "yes");
}

std::vector<ActionButton> barButtons(const Order_DetailPojo &o, const DetailSettings &s)
{
    std::vector<ActionButton> out;
    if (showsPrint(s)) out.push_back({QStringLiteral("printBill"), QStringLiteral("btn_print")});
    if (showsCompletePayment(o)) out.push_back({QStringLiteral("partial"), QStringLiteral("btn_complete_payment")});
    return out;
}

ActionSheet actionSheet(const Order_DetailPojo &o, const QStringList &platformTypes, const DetailSettings &s)
{
    // The order of the pushes is the order of the buttons within each group, and gridRows keeps it
    // when it lays a group out in pairs.
    ActionSheet sheet;
    const bool open = !is(o.status, "4");
    const bool platform = isPlatform(o, platformTypes);
    sheet.first.push_back({QStringLiteral("reOrder"), QStringLiteral("btn_reorder")});
    // Lowercased because the mode is compared with fixed lowercase names. The condition below asks
    // that paymentMode, payMode and isSplit are present before it looks at their values: an order
    // that does not say whether it was split does not get the change of payment type.
    const QString mode = plain(o.paymentMode).toLower();
    if (open && present(o.paymentMode) && mode != QLatin1String("foc") && mode != QLatin1String("rnpl") && present(o.payMode)
        && !is(o.payMode, "-2") && !is(o.payMode, "-6") && !platform && present(o.isSplit) && !is(o.isSplit, "yes"))
        sheet.first.push_back({QStringLiteral("changePaymentType"), QStringLiteral("change_payment_type")});
    if (showsCompletePayment(o)) sheet.first.push_back({QStringLiteral("partial"), QStringLiteral("btn_complete_payment")});
    // The flag has to read "no". An order that lacks it is not offered the update, which a test
    // for anything but "yes" would have let through.
    if (open && !is(o.orderType, "appointment") && is(o.b2bInvoiceAvailable, "no"))
        sheet.first.push_back({QStringLiteral("updateCustomer"), QStringLiteral("update_customer_detail")});
    if (open && !platform) sheet.first.push_back({QStringLiteral("cancelOrder"), QStringLiteral("cancel_order"), false, true});
    // The update of the order, under the cancel's conditions and the
    // outlet's switch allow_update_order.
    if (open && !platform && s.allowUpdateOrder)
        sheet.first.push_back({QStringLiteral("updateOrder"), QStringLiteral("update_order")});
    if (open && paidInFull(o)) sheet.first.push_back({QStringLiteral("retailReturn"), QStringLiteral("Return / Refund"), true});

    if (showsPrint(s)) sheet.print.push_back({QStringLiteral("printBill"), QStringLiteral("btn_print")});
    // Either kitchen setting is enough to offer the kitchen print, but business types "2" and "4"
    // and the reprint restriction each rule it out.
    if ((s.kitchenPrinter || s.pcatKitchen) && s.businessType != QLatin1String("2") && s.businessType != QLatin1String("4")
        && !s.reprintKotRestrict)
        sheet.print.push_back({QStringLiteral("kitchenPrint"), QStringLiteral("btn_kitchen_print"), false, true});
    sheet.print.push_back({QStringLiteral("sendEmail"), QStringLiteral("txt_send_email")});

    sheet.share.push_back({QStringLiteral("invoice"), QStringLiteral("Invoice"), true});
    sheet.share.push_back({QStringLiteral("localPdfInvoice"), QStringLiteral("PDF Invoice"), true});
    sheet.share.push_back({QStringLiteral("whatsApp"), QStringLiteral("txt_whatsapp")});
    if (s.smsAvailable) sheet.share.push_back({QStringLiteral("sendSMS"), QStringLiteral("send_sms")});
    sheet.share.push_back({QStringLiteral("shareBill"), QStringLiteral("sharebill")});
    return sheet;
}

std::vector<std::vector<ActionButton>> gridRows(const std::vector<ActionButton> &group)
{
    std::vector<std::vector<ActionButton>> rows;
    // Five buttons give rows of two, two and one. The last row of an odd group holds a single
    // button, so a reader must not assume a second one.
    for (size_t i = 0; i < group.size(); i += 2) {
        std::vector<ActionButton> r{group[i]};
        if (i + 1 < group.size()) r.push_back(group[i + 1]);
        rows.push_back(r);
    }
    return rows;
}

bool cancelRestricted(const Order_DetailPojo &o, const QString &setting, const QDate &today)
{
    // "disable" is the one setting that restricts. Under it an order of today can still be
    // cancelled and one of yesterday cannot; with other texts, an empty one included, the date is
    // not looked at.
    if (setting != QLatin1String("disable")) return false;
    const QDateTime t = QDateTime::fromString(plain(o.orderTime), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // A time that does not read is no day of today either.
    return !t.isValid() || t.date() != today;
}

// The comparison runs one way. A member that `seen` lacks is passed over, while one that `seen`
// holds and `now` lacks counts as a change, so the older copy has to be the first argument.
bool changedElsewhere(const Order_DetailPojo &seen, const Order_DetailPojo &now)
{
    // Only what the copy knows is compared: a list entry carries fewer members.
    auto differs = [](const OptText &a, const OptText &b) { return present(a) && plain(a) != plain(b); };
    // Compared by value, so "100" against "100.00" is no change. A text that does not read as a
    // number counts as 0 on either side.
    auto differsNum = [](const OptText &a, const OptText &b) {
        if (!present(a) || plain(a).trimmed().isEmpty()) return false;
        return micro().units(number(plain(a)).value_or(0)) != micro().units(number(plain(b)).value_or(0));
    };
    if (differs(seen.status, now.status) || differs(seen.paymentStatus, now.paymentStatus)
        || differs(seen.payMode, now.payMode) || differs(seen.paymentMode, now.paymentMode)
        || differs(seen.partPaymentFlag, now.partPaymentFlag) || differsNum(seen.grandTotal, now.grandTotal))
        return true;
    // Part payments are compared by their sum, not their text: a list written with other spacing
    // or member order is no change, and one further payment is.
    if (present(seen.partPaymentAmt) && micro().units(paidPartsTotal(seen)) != micro().units(paidPartsTotal(now)))
        return true;
    if (seen.orderDetails) {
        const std::vector<OrderDetailPojo> &a = *seen.orderDetails;
        const std::vector<OrderDetailPojo> b = now.orderDetails.value_or(std::vector<OrderDetailPojo>{});
        // Lines are compared by position after this. The same lines in another order count as
        // changed, since their ids no longer pair up. When `now` has no list it is taken as empty,
        // which differs unless `seen` was empty too.
        if (a.size() != b.size()) return true;
        for (size_t i = 0; i < a.size(); ++i)
            if (differs(a[i].orderdetailid, b[i].orderdetailid) || differs(a[i].status, b[i].status)
                || differsNum(a[i].quantity, b[i].quantity) || differsNum(a[i].price, b[i].price))
                return true;
    }
    return false;
}

bool canUpdate(const Order_DetailPojo &o)
{
    // A blank list and the text "0" both mean that no part payment was recorded. With recorded
    // parts, or on a split order, no update is possible.
    return (blank(o.partPaymentAmt) || is(o.partPaymentAmt, "0")) && !is(o.isSplit, "yes");
}

// The record is looked up by order number alone, so the restaurant and unique ids are what show
// that it is the same outlet's order. The time is compared only when the key holds one.
bool outboxMatches(const Json &data, const OutboxKey &key)
{
    if (!data.is_object()) return false;
    if (member(data, "order_no") != key.orderNo || member(data, "restaurant_id") != key.restId
        || member(data, "rest_unique_id") != key.restUniqId)
        return false;
    return !key.orderTime || member(data, "order_time") == *key.orderTime;
}

// Reads the stored order, lets `edit` change its JSON and writes the whole text back with the
// row's other fields as they were read. False means nothing was written: no order number, no
// stored row, no order data, or a record of another order. True means the row was handed to the
// database, whether or not `edit` changed anything.
bool rewriteOutbox(const OutboxKey &key, const std::function<void(Json &)> &edit)
{
    if (key.orderNo.isEmpty()) return false;
    LocalOrderPojo row = DBOrder::getInfo(key.orderNo);
    if (!row.id || blank(row.orderdata)) return false;
    Json data = deliveryorder::decodeText(*row.orderdata);
    if (!outboxMatches(data, key)) return false;
    edit(data);
    row.orderdata = qs(data.dump());
    DBOrder::updateOrder(row);
    return true;
}

bool rewriteOutbox(const OutboxKey &key, const Json &members)
{
    return rewriteOutbox(key, [&members](Json &data) {
        // Each member replaces the one of the same name at the top level or is added there. Nested
        // objects are replaced whole, not merged, so a caller has to pass them complete.
        for (auto it = members.begin(); it != members.end(); ++it) data[it.key()] = it.value();
    });
}

OutboxKey outboxKeyOf(const Order_DetailPojo &o, bool withTime)
{
    OutboxKey k;
    k.orderNo = plain(o.orderNo);
    k.restId = KeyConst::retriveString(QStringLiteral("rest_id"));
    k.restUniqId = KeyConst::retriveString(QStringLiteral("rest_uniq_id"));
    // An order without a time still sets the key's time, to an empty text, and then matches only a
    // record whose own order_time is missing or empty. Leaving the time unset skips that
    // comparison.
    if (withTime) k.orderTime = plain(o.orderTime);
    return k;
}

bool storeCancel(const Order_DetailPojo &o)
{
    // The stored order type is the English text of the type, whatever the
    // screen's language.
    const AppLocalizations &loc = AppLocalizations::instance();
    // False covers two cases a caller cannot tell apart: an order whose cancel does not concern
    // the stored record, and one for which no matching record was found.
    if (!cancelTouchesOutbox(o, loc.translateEn(QStringLiteral("txt_take_away")), loc.translateEn(QStringLiteral("dinein"))))
        return false;
    return rewriteOutbox(outboxKeyOf(o, true), Json{{"order_status", "4"}});
}

namespace {

// An order list member held as a list or as its JSON text.
Json storedList(const Json &data, const char *key)
{
    // A missing member, or one that is neither a list nor the text of one, comes back as an empty
    // list, so the caller can loop over it without further tests.
    if (!data.contains(key)) return Json::array();
    const Json &v = data[key];
    if (v.is_array()) return v;
    if (v.is_string()) {
        const Json parsed = deliveryorder::decodeText(qs(v.get<std::string>()));
        if (parsed.is_array()) return parsed;
    }
    return Json::array();
}

bool sameNumber(const QString &a, const QString &b)
{
    // "2" equals "2.000" because both read as numbers. If either does not, the texts themselves
    // must be equal, which lets two empty ones match.
    const std::optional<double> x = number(a), y = number(b);
    return x && y ? micro().units(*x) == micro().units(*y) : a == b;
}

} // namespace

void applyUpdate(Json &data, const Order_DetailPojo &o, const Json &payload)
{
    // `o` has to be the order as it was before the update. The payload names the removed lines
    // only by server id, and their dish, quantity and price are looked up in `o`.
    if (!data.is_object() || !payload.is_object()) return;
    // The stored lines know no server line ids: a line taken out is the
    // first stored line of its item and quantity (at its price, when one
    // such line has it).
    const QStringList ids = member(payload, "order_detail_ids").split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (!ids.isEmpty() && data.contains("order")) {
        // The list goes back in the form it was held in, text or array, so the update does not
        // change the layout of the record.
        const bool asText = data["order"].is_string();
        Json lines = storedList(data, "order");
        for (const OrderDetailPojo &l : o.orderDetails.value_or(std::vector<OrderDetailPojo>{})) {
            if (!ids.contains(plain(l.orderdetailid))) continue;
            std::optional<size_t> at;
            // The first pass asks for dish, quantity and price, the second for dish and quantity
            // only. With stored lines of one dish at 2 for 100 and 2 for 90, removing the one at
            // 90 takes the second. Had the price been 95, no line would match in the first pass
            // and the second pass would take the line at 100.
            for (int pass = 0; pass < 2 && !at; ++pass)
                for (size_t i = 0; i < lines.size() && !at; ++i) {
                    const Json &s = lines[i];
                    if (member(s, "dishid") != plain(l.dishid) || !sameNumber(member(s, "quantity"), plain(l.quantity)))
                        continue;
                    if (pass == 0 && !sameNumber(member(s, "price"), plain(l.price))) continue;
                    at = i;
                }
            // Erased before the next removed line is looked up, so two removed lines of the same
            // dish and quantity take out two stored lines instead of finding the same one twice.
            if (at) lines.erase(lines.begin() + std::ptrdiff_t(*at));
        }
        data["order"] = asText ? Json(lines.dump()) : lines;
    }
    // Only members the payload holds are copied, a null included. The others keep their stored
    // values.
    for (const char *key : {"grand_total", "total_amt", "discount", "bill_amt_discount", "offer_id", "rounding_json"})
        if (payload.contains(key)) data[key] = payload[key];
    if (payload.contains("taxes") && payload["taxes"].is_array() && data.contains("taxes") && data["taxes"].is_array()) {
        // Each stored tax takes its value from the first payload tax of the same name and rate,
        // where "9" and "9.00" are one rate. A match without a value sets "0". A stored tax with
        // no match keeps its value, and taxes found only in the payload are not added.
        for (Json &t : data["taxes"])
            for (const Json &n : payload["taxes"])
                if (member(t, "tax_name") == member(n, "tax_name") && sameNumber(member(t, "tax_per"), member(n, "tax_per"))) {
                    t["tax_value"] = n.contains("tax_value") ? n["tax_value"] : Json("0");
                    break;
                }
    }
}

bool storeUpdate(const Order_DetailPojo &o, const Json &payload)
{
    // The key includes the order time, so a stored order that reuses the number but was placed at
    // another time is left alone.
    return rewriteOutbox(outboxKeyOf(o, true), [&](Json &data) { applyUpdate(data, o, payload); });
}

Order_DetailPojo remainingAfterUpdate(const Order_DetailPojo &o, const Json &payload, const std::map<QString, int> &returned)
{
    // Returns first, as the return screen counted them on the whole order,
    // then the lines the update takes out.
    Order_DetailPojo out = remainingAfterReturns(o, returned);
    const QStringList ids = member(payload, "order_detail_ids").split(QLatin1Char(','), Qt::SkipEmptyParts);
    QStringList kept;
    // The kept ids come from `o`, not from `out`. A line returned in full is already gone from
    // `out`, yet the new total still holds its money, and givenBack can only count it when its id
    // is in the list.
    for (const OrderDetailPojo &l : o.orderDetails.value_or(std::vector<OrderDetailPojo>{}))
        if (!is(l.status, "3") && !ids.contains(plain(l.orderdetailid))) kept << plain(l.orderdetailid);
    std::vector<OrderDetailPojo> left;
    for (const OrderDetailPojo &l : out.orderDetails.value_or(std::vector<OrderDetailPojo>{}))
        if (kept.contains(plain(l.orderdetailid))) left.push_back(l);
    out.orderDetails = std::move(left);
    const Money money(outletAmountDecimals());
    // The new total still holds the returned units of the lines it keeps.
    const double back = money.r(ordertext::givenBack(o, returned, kept));
    // A new total that does not read as a number is passed on as the payload wrote it. A readable
    // one is lowered by what was given back and held at 0 or above.
    const std::optional<double> grand = number(member(payload, "grand_total"));
    if (payload.is_object() && payload.contains("grand_total"))
        out.grandTotal = grand ? money.fmt(std::max(0.0, *grand - back)) : member(payload, "grand_total");
    if (payload.is_object() && payload.contains("total_amt")) {
        const std::optional<double> amount = number(member(payload, "total_amt"));
        // The amount shrinks in step with the total. With a new total of 200, an amount of 180 and
        // 50 given back, the total becomes 150 and the amount 180 * 150 / 200 = 135. Without a
        // positive total there is no ratio, and the payload's text is used.
        out.amount = amount && grand && *grand > 0 ? money.fmt(*amount * std::max(0.0, *grand - back) / *grand)
                                                   : member(payload, "total_amt");
    }
    return out;
}

Order_DetailPojo onlyLines(const Order_DetailPojo &o, const QStringList &lineIds)
{
    // Only the list of lines is narrowed. The totals, taxes and discounts of the copy are still
    // those of the whole order.
    Order_DetailPojo out = o;
    std::vector<OrderDetailPojo> named;
    for (const OrderDetailPojo &l : o.orderDetails.value_or(std::vector<OrderDetailPojo>{}))
        if (lineIds.contains(plain(l.orderdetailid))) named.push_back(l);
    out.orderDetails = std::move(named);
    return out;
}

Order_DetailPojo remainingAfterReturns(const Order_DetailPojo &o, const std::map<QString, int> &returned)
{
    Order_DetailPojo out = o;
    // Partner loyalty is told the sale's own figures, at the outlet's decimals.
    const Money money(outletAmountDecimals());
    // The units back on each open line, as the return screen counts them.
    std::vector<salereturn::Line> open;
    // returnableLines gives exactly one entry for each line that is not cancelled, in the order's
    // own sequence. The loop below relies on that: it skips the same lines and moves `at` on once
    // for each of the others. A different skip on either side would book returns against the wrong
    // line.
    for (const auto &m : returnableLines(o)) open.push_back(salereturn::lineOf(m));
    const std::vector<int> back = salereturn::returnedPerLine(open, returned);
    size_t at = 0;
    std::vector<OrderDetailPojo> kept;
    auto scaled = [&money](const OptText &v, double share) -> OptText {
        const std::optional<double> n = number(plain(v));
        if (!n) return v;
        return money.fmt(*n * share);
    };
    for (const OrderDetailPojo &l : o.orderDetails.value_or(std::vector<OrderDetailPojo>{})) {
        if (is(l.status, "3")) continue;
        bool whole = false;
        // Units are read as returnableLines reads them: a quantity such as "1.5", an empty one or
        // one of 0 is a single unit that goes back whole or not at all.
        const int sold = plain(l.quantity).trimmed().toInt(&whole);
        const int units = whole && sold > 0 ? sold : 1;
        const int gone = at < back.size() ? std::min(back[at], units) : 0;
        // Moved on before the fully returned line is skipped, as that line has its own entry in
        // `back` too.
        ++at;
        if (gone >= units) continue;
        OrderDetailPojo line = l;
        if (gone > 0) {
            // A line of 4 units at 100 with 1 returned has a share of 0.75 and stays as 3 units at
            // 75. Its price without tax and its discount shrink by the same share; a value that
            // does not read as a number is kept as it is.
            const double share = double(units - gone) / units;
            line.quantity = QString::number(units - gone);
            line.price = scaled(l.price, share);
            line.priceWithoutTax = scaled(l.priceWithoutTax, share);
            line.discount = scaled(l.discount, share);
        }
        kept.push_back(std::move(line));
    }
    out.orderDetails = std::move(kept);
    const double grand = number(plain(o.grandTotal)).value_or(0);
    // The total falls by what givenBack counts, not by adding up the scaled lines. A total of 118
    // with an amount of 100 and 59 given back leaves 59 and 100 * 59 / 118 = 50.
    const double leftTotal = std::max(0.0, grand - money.r(ordertext::givenBack(o, returned)));
    out.grandTotal = money.fmt(leftTotal);
    if (grand > 0) out.amount = scaled(o.amount, leftTotal / grand);
    return out;
}

bool cancelTouchesOutbox(const Order_DetailPojo &o, const QString &englishTakeAway, const QString &englishDineIn)
{
    // A table or a sitting on the order is enough to leave the stored record alone. An empty type
    // is refused before the comparison, so it can never match a translation that came back empty.
    if (!blank(o.tableName) || !blank(o.sitting)) return false;
    const QString type = plain(o.orderType);
    return !type.isEmpty() && (type == englishTakeAway || type == englishDineIn);
}

void dropCancelledLines(SendOrderPojo &record)
{
    // A record without a list stays without one, while a record whose lines are all cancelled ends
    // up with an empty list.
    if (!record.order) return;
    std::vector<Order> open;
    for (const Order &l : *record.order)
        if (!is(l.status, "3")) open.push_back(l);
    record.order = std::move(open);
}

std::optional<QString> completedPartList(const Order_DetailPojo &o, const PaymentMode &mode, const QString &amount,
                                         const QString &paidAt, const std::optional<QString> &txnId)
{
    Json list = deliveryorder::decodeText(plain(o.partPaymentAmt));
    // Nothing is returned when the earlier payments do not decode to a list. A list started afresh
    // here would hold the new part alone, and the parts already paid would be missing from it.
    if (!list.is_array()) return std::nullopt;
    Json entry = Json::object();
    entry["payment_mode"] = ss(plain(mode.id));
    entry["payment_mode_text"] = ss(plain(mode.type));
    entry["amount"] = ss(amount);
    entry["paid_at"] = ss(paidAt);
    // The member is left out when there is no transaction id, instead of being written as an empty
    // text.
    if (txnId && !txnId->isEmpty()) entry["txn_id"] = ss(*txnId);
    list.push_back(entry);
    return qs(list.dump());
}

std::vector<std::map<QString, QString>> returnableLines(const Order_DetailPojo &o)
{
    std::vector<std::map<QString, QString>> out;
    // What was paid for the goods over what their lines are worth after
    // their discounts: redeemed points and a bill discount come off every
    // line's share alike.
    const double share = ordertext::goodsShare(o);
    for (const OrderDetailPojo &l : o.orderDetails.value_or(std::vector<OrderDetailPojo>{})) {
        // A cancelled line went back with the update that cancelled it.
        if (is(l.status, "3")) continue;
        // A unit goes back at what it was sold for: the line's amount less
        // its discount, over the units the return counts for the line (a
        // quantity that is no whole number counts as one unit).
        bool whole = false;
        const int counted = plain(l.quantity).trimmed().toInt(&whole);
        const int units = whole && counted > 0 ? counted : 1;
        // The line's amount is used when it reads as a number, else the unit price times the
        // units. With neither, the entry carries an empty price, which salereturn::price reads as
        // 0, and still takes its place in the list, because remainingAfterReturns matches entries
        // to lines by position.
        const std::optional<double> amount = number(plain(l.price));
        const std::optional<double> unit = number(plain(l.priceperdish));
        int64_t paid = 0;
        if (amount) paid = micro().units(*amount);
        else if (unit) paid = micro().units(*unit * units);
        else {
            out.push_back({{QStringLiteral("dish_id"), plain(l.dishid)},
                           {QStringLiteral("dish_name"), plain(l.dishname)},
                           {QStringLiteral("price"), QString()},
                           {QStringLiteral("max_qty"), plain(l.quantity)}});
            continue;
        }
        // Three units at 300 with 30 off and a goods share of 0.9 give 270, then 243, then 81 a
        // unit. A discount larger than the amount stops at 0 instead of making the return price
        // negative.
        paid = std::max<int64_t>(0, paid - discountUnits(l));
        // Rounded down, so the units of a whole return never pass what was paid.
        paid = int64_t(std::floor(double(paid) * share));
        out.push_back({{QStringLiteral("dish_id"), plain(l.dishid)},
                       {QStringLiteral("dish_name"), plain(l.dishname)},
                       {QStringLiteral("price"), rec::numberText(micro().fromUnits(paid / units))},
                       {QStringLiteral("max_qty"), plain(l.quantity)}});
    }
    return out;
}

// --- reorder -----------------------------------------------------------------------------------

namespace {

// The divisor of a line: its quantity as a whole number; a quantity of
// another form divides by itself, and one that is no positive number by 1,
// so a line never divides by zero.
double divisorOf(const OptText &qty)
{
    const double q = number(plain(qty)).value_or(0);
    if (q <= 0) return 1;
    return q;
}

double n(const OptText &v) { return number(plain(v)).value_or(0); }

} // namespace

namespace {

bool statedWithoutTax(const OrderDetailPojo &stored)
{
    return discountRule::lineReadBy(stored.discountWithoutTax, KeyConst::retriveVal(QStringLiteral("discount_price_without_tax")));
}

} // namespace

// Takes the bill discount's part out of a stored line discount and leaves what the line had of its
// own. A stored discount of 28 on a price of 200, with 10 percent off the bill, holds a bill share
// of 20, so 8 is the line's.
QString ownDiscount(const OrderDetailPojo &stored, double billDiscountPer, const std::function<QString(double)> &amount)
{
    // The bill's share was taken off the price the line's discount is stated on.
    const double price = statedWithoutTax(stored) && present(stored.priceWithoutTax) ? n(stored.priceWithoutTax) : n(stored.price);
    // The share goes through the same formatter as the result and is parsed back, so a figure
    // rounded to the bill's decimals is subtracted. Whatever rounding leaves below zero is held at
    // 0.
    const double share = Money::parse(amount(billDiscountPer * price / 100));
    return amount(std::max(0.0, n(stored.discount) - share));
}

// Gives a cart line the discount of a stored one. `own` is the amount for the whole line and
// `units` the number it is spread over. cartLine's price and pWt have to be set before the call,
// because the percentage is worked out from them. `inTillRule` says that `own` is already stated
// under this till's rule, whatever the stored line carries.
void takeStoredDiscount(DishOrderPojo &cartLine, const OrderDetailPojo &stored, const OptText &own, double units,
                        bool inTillRule, const std::function<QString(double)> &percentText)
{
    const bool till = KeyConst::retriveVal(QStringLiteral("discount_price_without_tax"));
    const bool from = inTillRule ? till : discountRule::lineReadBy(stored.discountWithoutTax, till);
    cartLine.totDiscount = own;
    cartLine.discount = unitDiscountOf(stored);
    // An `own` of 20 over 2 units is 10 a unit; on a unit price of 100 that becomes 10 percent.
    // With no units nothing is spread, and a unit discount taken from the stored line goes before
    // both ways of working it out.
    const double perUnit = units > 0 ? n(own) / units : 0;
    if (perUnit > 0 && blank(cartLine.discount)) {
        // An offer's discount is no percent of the line: each unit takes the
        // same share. Else the percent of the unit price it was stated on.
        const double unitPrice = from ? n(cartLine.pWt) : n(cartLine.price);
        if (!blank(stored.offers)) cartLine.discount = rec::numberText(perUnit);
        else if (unitPrice != 0) cartLine.discountPer = percentText(perUnit * 100 / unitPrice);
    }
    // Comes last because it works on the fields set above; it is given the rule they are stated in
    // and the rule this till uses.
    BillAdapter::rebaseDiscount(cartLine, from, till, Money(outletAmountDecimals()));
}

QString unitDiscountOf(const OrderDetailPojo &line)
{
    // Empty rather than "0" when there is none, so that the blank test in takeStoredDiscount goes
    // on to work the discount out from the line's total.
    return n(line.discountAmount) > 0 ? plain(line.discountAmount) : QString();
}

std::optional<DishOrderPojo> reorderLine(const OrderDetailPojo &line, double billDisc, const PrintFormat &fmt,
                                         const DishLookup &lookup)
{
    const double price = n(line.price);
    const double qty = divisorOf(line.quantity);
    const auto billAmount = [&fmt](double v) { return fmt.billAmount(v); };
    // A bill discount above 0 means the stored line discount includes a share of it, which is
    // taken out first. Otherwise the stored text is used untouched.
    const OptText own = billDisc > 0 ? OptText(ownDiscount(line, billDisc, billAmount)) : line.discount;

    DishOrderPojo c;
    c.pre = makeList(line.pre.value_or(std::vector<Pre>{}));
    c.dishname = line.dishname;
    c.secondDishName = line.secondDishName;
    c.isnew = true;
    c.comment = line.comment;
    c.dishid = line.dishid;
    c.status = line.status;
    c.qty = line.quantity;
    c.preflag = blank(line.preflag) ? QStringLiteral("false") : *line.preflag;
    c.soldBy = blank(line.soldBy) ? QStringLiteral("each") : *line.soldBy;
    c.unitId = line.unitId;
    c.unitNm = line.unitName;
    c.weight = c.soldBy == QStringLiteral("each") ? QString() : plain(line.weight);
    c.sortName = line.displayName;
    // The stored price is for the whole line and the cart wants it per unit: 250 for a quantity of
    // 2 gives 125. A missing or non-positive quantity divides by 1.
    c.price = rec::numberText(price / qty);
    c.offer = line.offers;
    c.mrp = line.mrp;
    c.savingAmt = line.savingAmt;

    if (n(own) > 0 && !blank(line.offers)) {
        const Json offer = deliveryorder::decodeText(*line.offers);
        // A discounted line under a bogo offer is not rebuilt; the empty result makes reorder
        // leave it out of the new cart.
        if (member(offer, "discount_type") == QLatin1String("bogo")) return std::nullopt;
    }

    // A line without a dish id, or one whose dish the lookup does not find, is left out as well.
    // From here on the item's present names, taxes, mrp and options replace those copied from the
    // stored line, while the unit price set above remains the one it was sold at.
    const std::optional<DishPojo> item = blank(line.dishid) ? std::nullopt : lookup(*line.dishid);
    if (!item) return std::nullopt;
    c.dishname = item->dishname;
    c.secondDishName = item->secondDishName;
    c.cusineid = item->cusineid;
    c.cusinenm = item->cusinenm;
    c.taxdata = makeList(item->taxData);
    c.mrp = item->mrp;
    c.savingAmt = item->savingAmt;
    c.pre = makeList(item->pre);
    c.allowOpenPrice = item->allowOpenPrice;
    c.compositeItemTrackStock = item->compositeItemTrackStock;
    c.inStock = item->inStock;

    if (c.soldBy == QStringLiteral("weight")) {
        c.pId = item->purchasedUnitId;
        c.pNm = item->purchasedUnitName;
        c.uId = item->usedUnitId;
        c.uNm = item->usedUnitName;
    }

    double taxAmt = 0, totTax = 0;
    const std::vector<Tax> taxes = line.taxesData.value_or(std::vector<Tax>{});
    bool computed = false;
    if (!taxes.empty()) {
        int64_t value = 0, per = 0;
        for (const Tax &t : taxes) {
            value += micro().units(n(t.taxValue));
            per += micro().units(n(t.taxPer));
        }
        // Stored tax values are for the whole line and rates are not, so only the value is
        // divided. Two taxes of 18 each at 9 percent on a quantity of 2 give 18 a unit and a total
        // rate of 18.
        taxAmt = micro().fromUnits(value) / qty;
        totTax = micro().fromUnits(per);
        computed = true;
    } else if (!blank(line.priceWithoutTax) && price != n(line.priceWithoutTax) && !item->taxData.empty()) {
        // Without stored taxes, the tax is the gap between the prices with and without tax: 236
        // against 200 for 2 units gives 18 each. The rate is then the sum of the item's present
        // ones, as the stored line states none.
        taxAmt = (price - n(line.priceWithoutTax)) / qty;
        int64_t per = 0;
        for (const TaxData &t : item->taxData) per += micro().units(n(t.value));
        totTax = micro().fromUnits(per);
        computed = true;
    }
    c.taxAmt = computed ? rec::numberText(taxAmt) : QStringLiteral("0");
    c.totTax = computed ? rec::numberText(totTax) : QStringLiteral("0");

    if (!blank(line.offers)) c.offer = item->offers;

    c.priceperdish = blank(line.priceperdish) ? item->price : line.priceperdish;
    if (!blank(line.priceWithoutTax)) {
        c.perWt = line.pricePerDishWithoutTax;
        c.pWt = rec::numberText(n(line.priceWithoutTax) / qty);
    } else {
        // Without a stored price before tax, the unit tax comes off the unit price. When no tax
        // could be worked out above, taxAmt is still 0 and both prices are the same.
        c.pWt = rec::numberText(price / qty - taxAmt);
    }
    // Has to follow the lines that set price and pWt. The discount is still in the stored line's
    // own terms, hence the false.
    takeStoredDiscount(c, line, own, qty, false, [&fmt](double v) { return fmt.setFormat(rec::numberText(v)); });

    const std::vector<VarPojo> vars = line.preferencesJson.value_or(std::vector<VarPojo>{});
    if (!vars.empty()) {
        QString name;
        QStringList ids;
        std::vector<VarPojo> perUnit;
        for (size_t i = 0; i < vars.size(); ++i) {
            const VarPojo &v = vars[i];
            // Only the first option's quantity enters the text: two Cheese and one Olives read "2
            // X Cheese,Olives". Each option's own quantity is kept in its entry below.
            if (i == 0) name = plain(v.quantity) + QStringLiteral(" X ") + plain(v.name);
            else name += QLatin1Char(',') + plain(v.name);
            ids << plain(v.id);
            const double vq = divisorOf(v.quantity);
            VarPojo p;
            p.id = v.id;
            p.name = v.name;
            p.quantity = v.quantity;
            // Option amounts are divided by the option's quantity, not the line's: 30 for 2
            // becomes 15.
            p.amount = rec::numberText(n(v.amount) / vq);
            p.amountWt = rec::numberText(n(v.amountWt) / vq);
            perUnit.push_back(p);
        }
        c.prenm = name;
        c.prefid = ids.join(QLatin1Char(','));
        c.preArray = makeList(std::move(perUnit));
    } else if (!line.pre) {
        c.prenm = QString();
        c.prefid = QStringLiteral("0");
    } else if (!line.pre->empty()) {
        QStringList names, ids;
        for (const Pre &p : *line.pre) {
            names << plain(p.prenm);
            ids << plain(p.preid);
        }
        c.prenm = names.join(QLatin1Char(','));
        c.prefid = ids.join(QLatin1Char(','));
        c.preArray = makeList(line.preferencesJson.value_or(std::vector<VarPojo>{}));
    } else {
        c.prenm = QString();
        c.prefid = QStringLiteral("0");
    }
    c.hsnNo = line.hsnNo;
    return c;
}

Reorder reorder(const Order_DetailPojo &o, double billDisc, const PrintFormat &fmt, const DishLookup &lookup)
{
    Reorder r;
    if (!o.orderDetails) return r;
    // `ids` and `items` run in parallel, so each line that is kept adds one entry to both. A dish
    // id that is no whole number is entered as 0 rather than skipped, which would shift the later
    // ids against their items.
    for (const OrderDetailPojo &line : *o.orderDetails) {
        // A line taken out of the order stays out of the new cart.
        if (is(line.status, "3")) continue;
        std::optional<DishOrderPojo> c = reorderLine(line, billDisc, fmt, lookup);
        if (!c) continue;
        bool ok = false;
        const qint64 id = plain(c->dishid).toLongLong(&ok);
        r.ids.push_back(ok ? id : 0);
        r.items.push_back(std::move(*c));
    }
    return r;
}

} // namespace serverorder

// ===========================================================================================

namespace orderhistory {

QStringList durationKeys(bool tarvellon)
{
    if (tarvellon) return {QStringLiteral("today")};
    return {QStringLiteral("today"), QStringLiteral("yesterday"), QStringLiteral("txt_this_week"),
            QStringLiteral("txt_this_month"), QStringLiteral("txt_last_month")};
}

// A label such as "Last Month" becomes "last_month"; a key already in that form passes through
// unchanged.
QString durationValue(const QString &duration) { return duration.toLower().replace(QLatin1Char(' '), QLatin1Char('_')); }

std::vector<PaymentMode> paymentModes(const std::vector<PaymentMode> &stored, bool splitOn, const QString &allName,
                                      const QString &partialName, const QString &splitName)
{
    std::vector<PaymentMode> out;
    // Without stored modes the list stays empty, with no entry for all, partial or split either.
    if (stored.empty()) return out;
    // The entry for all carries no id, and that is what request() takes to mean no filter by mode.
    PaymentMode all;
    all.type = allName;
    out.push_back(all);
    for (const PaymentMode &m : stored) out.push_back(m);
    PaymentMode partial;
    partial.id = QStringLiteral("-2");
    partial.type = partialName;
    out.push_back(partial);
    if (splitOn) {
        PaymentMode split;
        split.id = QStringLiteral("0");
        split.type = splitName;
        out.push_back(split);
    }
    return out;
}

Request request(bool dateWise, const QDate &date, const QString &duration, const std::optional<PaymentMode> &mode)
{
    Request r;
    // A request by date leaves both the duration and the payment mode out, even when they were
    // given.
    if (dateWise) {
        r.endpoint = QStringLiteral("get_all_orders");
        r.dateParam = date.toString(QStringLiteral("yyyy-MM-dd"));
        return r;
    }
    r.duration = durationValue(duration);
    if (!mode || !mode->id) {
        r.endpoint = QStringLiteral("get_all_orders");
        return r;
    }
    r.endpoint = QStringLiteral("payment_mode_wise_orders");
    r.payMode = *mode->id;
    return r;
}

namespace {
const std::vector<std::pair<const char *, QRgb>> &colourTable()
{
    // The sequence matters in paymentColor's second search, where the first key contained in the
    // name wins: "cash on delivery" takes the colour of "cash". A new entry placed ahead of others
    // can take over names that a later one used to catch.
    static const std::vector<std::pair<const char *, QRgb>> t = {
        {"cash", 0xFF4CAF50},        {"card", 0xFF2196F3},    {"credit card", 0xFF1976D2}, {"debit card", 0xFF1565C0},
        {"upi", 0xFF7B1FA2},         {"gpay", 0xFF4285F4},    {"phonepe", 0xFF5F259F},     {"paytm", 0xFF00BAF2},
        {"online", 0xFF00BCD4},      {"net banking", 0xFF0097A7}, {"netbanking", 0xFF0097A7}, {"wallet", 0xFFFF9800},
        {"partial", 0xFFFF6F00},     {"split", 0xFF009688},   {"rnpl", 0xFFFF7043},        {"foc", 0xFF9E9E9E},
        {"credit", 0xFFAB47BC},      {"cheque", 0xFF795548},  {"bank transfer", 0xFF607D8B}, {"zomato", 0xFFE23744},
        {"swiggy", 0xFFFC8019},      {"dunzo", 0xFF00C853},
    };
    return t;
}
} // namespace

QColor paymentColor(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String("null")) return QColor::fromRgba(kGrey);
    const QString key = name.toLower().trimmed();
    // Whole names are tried first, so "credit card" gets its own colour although "card" stands
    // before it in the table and is contained in it.
    for (const auto &[k, c] : colourTable())
        if (key == QLatin1String(k)) return QColor::fromRgba(c);
    for (const auto &[k, c] : colourTable())
        if (key.contains(QLatin1String(k))) return QColor::fromRgba(c);
    static const QRgb fallback[8] = {0xFF2196F3, 0xFF4CAF50, 0xFF9C27B0, 0xFFFF9800,
                                     0xFF00BCD4, 0xFFE91E63, 0xFF795548, 0xFF607D8B};
    // A hash that stays the same from run to run (qHash is seeded).
    const QByteArray h = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Md5);
    // The first four bytes of the digest form one unsigned number, and its remainder by 8 picks
    // the colour. The key was lowercased and trimmed before, so "Voucher" and "voucher " share
    // one.
    const quint32 v = (quint32(uchar(h[0])) << 24) | (quint32(uchar(h[1])) << 16) | (quint32(uchar(h[2])) << 8)
                      | quint32(uchar(h[3]));
    return QColor::fromRgba(fallback[v % 8]);
}

bool rowMatches(const OrderListPojo &r, const QString &search)
{
    if (search.isEmpty()) return true;
    // A match anywhere in the number counts, so "12" finds 12, 112 and 120. The token is searched
    // even where rowHeading does not show it.
    if (plain(r.orderNo).contains(search)) return true;
    return !blank(r.displayToken) && r.displayToken->contains(search);
}

QString rowHeading(const OrderListPojo &r, bool displayTokenOn)
{
    QString h = QStringLiteral("#") + plain(r.orderNo);
    // The token needs the setting as well here, while serverorder::headerTitle shows it whenever
    // the order has one.
    if (displayTokenOn && !blank(r.displayToken)) h += QLatin1Char('(') + *r.displayToken + QLatin1Char(')');
    if (is(r.b2bInvoiceAvailable, "yes")) h += QStringLiteral(" (E-Invoice)");
    return h;
}

QString typeText(const OrderListPojo &r, const QString &businessType, const QStringList &platformTypes, const Tr &tr)
{
    const QString type = plain(r.orderType);
    // For business types "1" and "3" the first place that is known wins: the table, then the
    // sitting, then the kind of order. Other business types name only a delivery and show an empty
    // text for the rest.
    if (businessType == QLatin1String("1") || businessType == QLatin1String("3")) {
        // A missing table id reads as "null": no table either.
        if (present(r.tableId) && !r.tableId->isEmpty() && *r.tableId != QLatin1String("0"))
            return tr(QStringLiteral("table")) + QLatin1Char(':') + plain(r.tableName);
        if (!blank(r.sitting)) return *r.sitting;
        if (type == QLatin1String("delivery")) return tr(QStringLiteral("delivery"));
        if (type == QLatin1String("customer_app")) return tr(QStringLiteral("customer_app"));
        if (platformTypes.contains(type) || type == QLatin1String("barcode_payment")) return plain(r.paymentMode);
        return type;
    }
    return type == QLatin1String("delivery") ? tr(QStringLiteral("delivery")) : QString();
}

QString customerText(const OrderListPojo &r)
{
    QString t = plain(r.custName);
    if (!blank(r.custPhone)) t += QLatin1Char('\t') + *r.custPhone;
    return t;
}

} // namespace orderhistory

// ===========================================================================================

namespace onlineorders {

namespace {
// The sequence of the chips on screen, which is not numeric. A status missing here gets no chip of
// its own, though its orders still count under "all".
const char *const kOrder[] = {"6", "1", "7", "5", "2", "3", "4"};
}

std::vector<StatusChip> statusChips(const std::vector<Order_DetailPojo> &orders, const Tr &statusText)
{
    std::map<QString, int> counts;
    for (const Order_DetailPojo &o : orders) ++counts[plain(o.status)];
    std::vector<StatusChip> out;
    out.push_back({QStringLiteral("all"), QStringLiteral("All"), int(orders.size()), ColorHelper::BASECLR()});
    for (const char *code : kOrder) {
        const QString c = QString::fromLatin1(code);
        const auto it = counts.find(c);
        if (it == counts.end() || it->second <= 0) continue;
        out.push_back({c, statusText(c), it->second, ColorHelper::statusColor(c)});
    }
    return out;
}

std::vector<Order_DetailPojo> filtered(const std::vector<Order_DetailPojo> &orders, const QString &statusFilter)
{
    if (statusFilter == QLatin1String("all")) return orders;
    std::vector<Order_DetailPojo> out;
    for (const Order_DetailPojo &o : orders)
        if (plain(o.status) == statusFilter) out.push_back(o);
    return out;
}

int columns(double width, bool portrait, int maxColumns)
{
    const int upper = portrait ? 6 : (maxColumns >= 1 ? maxColumns : 8);
    // One column for each full 300 of width: 1000 gives 3, and 200 gives 0, which is raised to 1.
    // The upper limit is 6 in portrait, else maxColumns, or 8 when that is below 1.
    const int n = int(std::floor(width / 300));
    return std::clamp(n, 1, std::max(1, upper));
}

bool isWide(bool portrait, double width) { return !portrait && width >= 720; }

// About a third of the width within fixed limits: 1000 would give 320 and is raised to 380, 1300
// gives 416, and 1600 would give 512 and is held at 480.
double paneWidth(double width) { return std::clamp(width * 0.32, 380.0, 480.0); }

QString cardTitle(const Order_DetailPojo &o, const QStringList &platformTypes)
{
    QString t = QStringLiteral("# ") + plain(o.orderNo);
    if (!blank(o.channelOrderId) && o.orderType && platformTypes.contains(*o.orderType))
        t += QStringLiteral("  #") + *o.channelOrderId;
    return t;
}

QString otpBadge(const Order_DetailPojo &o, const deliveryorder::Decode &decode)
{
    if (blank(o.extraJson)) return QString();
    const Json e = decode(*o.extraJson);
    const QString otp = member(e, "otp");
    return otp.isEmpty() ? QString() : QStringLiteral("OTP: ") + otp;
}

QString sourceChip(const Order_DetailPojo &o, const QStringList &platformTypes, const Tr &tr)
{
    // The first match wins, so a customer_app order placed in advance shows as customer_app. A
    // platform order with a delivery type gets no text here, as deliveryChip makes a chip from
    // that type.
    if (is(o.orderType, "customer_app")) return tr(QStringLiteral("customer_app"));
    if (is(o.isAdvanceOrder, "yes")) return tr(QStringLiteral("advance_order"));
    if (o.orderType && platformTypes.contains(*o.orderType) && !blank(o.paymentMode)) {
        if (!blank(o.deliveryType)) return QString();
        return *o.paymentMode;
    }
    return plain(o.orderType);
}

std::optional<deliveryorder::Chip> deliveryChip(const OptText &deliveryType)
{
    const QString t = plain(deliveryType).trimmed().toLower();
    // A blank type gives no chip, but a text other than "delivery" and "dinein" is shown as take
    // away, unknown ones included.
    if (t.isEmpty()) return std::nullopt;
    if (t == QLatin1String("delivery")) return deliveryorder::Chip{QStringLiteral("delivery"), QStringLiteral("delivery_dining")};
    if (t == QLatin1String("dinein")) return deliveryorder::Chip{QStringLiteral("dinein"), QStringLiteral("restaurant")};
    return deliveryorder::Chip{QStringLiteral("txt_take_away"), QStringLiteral("shopping_bag")};
}

QString customerLine(const Order_DetailPojo &o)
{
    const QString name = plain(o.custName), phone = plain(o.custPhone);
    if (!name.isEmpty() && !phone.isEmpty()) return name + QStringLiteral("  ") + phone;
    return name.isEmpty() ? phone : name;
}

QStringList itemLines(const Order_DetailPojo &o)
{
    QStringList out;
    for (const OrderDetailPojo &l : o.orderDetails.value_or(std::vector<OrderDetailPojo>{})) {
        // The limit of three goes with the 3 in moreLine, which counts the lines left out here:
        // five lines show three and "+2". Change both together.
        if (out.size() == 3) break;
        out << (blank(l.quantity) ? plain(l.dishname) : *l.quantity + QStringLiteral(" \u00D7 ") + plain(l.dishname));
    }
    return out;
}

QString moreLine(const Order_DetailPojo &o, const Tr &tr)
{
    const int n = int(o.orderDetails ? o.orderDetails->size() : 0);
    if (n <= 3) return QString();
    return QStringLiteral("+") + QString::number(n - 3) + QLatin1Char(' ') + tr(QStringLiteral("txt_items"));
}

QString noteLine(const Order_DetailPojo &o)
{
    if (!blank(o.note)) return *o.note;
    return plain(o.orderComment);
}

bool showsPrepStepper(const Order_DetailPojo &o) { return is(o.orderType, "urban_piper") && is(o.status, "6"); }

} // namespace onlineorders

// ===========================================================================================

namespace salereturn {

Line lineOf(const std::map<QString, QString> &m)
{
    // The keys have to be those returnableLines writes. A missing one gives an empty text, which
    // sold() reads as one unit and price() as 0.
    auto get = [&m](const char *k) {
        const auto it = m.find(QString::fromLatin1(k));
        return it == m.end() ? QString() : it->second;
    };
    return {get("dish_id"), get("dish_name"), get("price"), get("max_qty")};
}

int sold(const Line &l)
{
    bool ok = false;
    const int v = l.maxQty.trimmed().toInt(&ok);
    return ok ? v : 1;
}

double price(const Line &l) { return number(l.price).value_or(0); }

int returnedOf(const Line &l, const std::map<QString, int> &returned)
{
    // The count is for the dish over all its lines, not for this line alone; returnedPerLine gives
    // the share of each line. A negative count is taken as 0.
    const auto it = returned.find(l.dishId);
    return it == returned.end() ? 0 : std::max(0, it->second);
}

int remaining(const Line &l, const std::map<QString, int> &returned) { return std::max(0, sold(l) - returnedOf(l, returned)); }

namespace {
// A dish's count over its lines, the dearest first (in line order at one
// price), each line taking at most `room` of it.
std::vector<int> fillDearestFirst(const std::vector<Line> &lines, const std::vector<int> &room,
                                  const std::map<QString, int> &count)
{
    std::vector<size_t> order(lines.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Indexes are sorted instead of the lines, so the result can be written back in the caller's
    // sequence. A stable sort keeps lines of one price in that sequence, and the same input gives
    // the same split each time.
    std::stable_sort(order.begin(), order.end(), [&lines](size_t a, size_t b) { return price(lines[a]) > price(lines[b]); });
    std::map<QString, int> left = count;
    std::vector<int> out(lines.size(), 0);
    for (const size_t i : order) {
        // A reference, so all lines of a dish draw on one remaining count. With 2 units at 80, 1
        // at 100 and a count of 2, the dearer line takes 1 and the other 1. What exceeds the room
        // of all the lines is dropped.
        int &rest = left[lines[i].dishId];
        const int n = std::clamp(rest, 0, std::max(0, room[i]));
        rest -= n;
        out[i] = n;
    }
    return out;
}
} // namespace

std::vector<int> returnedPerLine(const std::vector<Line> &lines, const std::map<QString, int> &returned)
{
    // Returns are counted by dish, not by line: a dish on several lines fills
    // its dearest lines first, so what is left to return is never valued
    // above what is still paid, whichever line another till returned.
    std::vector<int> room(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) room[i] = sold(lines[i]);
    return fillDearestFirst(lines, room, returned);
}

std::vector<int> fitPicks(const std::vector<Line> &lines, const std::map<QString, int> &returned,
                          const std::vector<int> &picked)
{
    // The server keeps returns by dish, so every road counts the next units
    // back against the dearest lines still open: a unit refunded at a
    // cheaper line's price would later be taken as the dearer one's, and the
    // customer never given the difference.
    const std::vector<int> back = returnedPerLine(lines, returned);
    std::vector<int> room(lines.size());
    std::map<QString, int> wanted;
    for (size_t i = 0; i < lines.size(); ++i) {
        room[i] = std::max(0, sold(lines[i]) - back[i]);
        // Picks are added up by dish and then spread anew, so the result may name another line
        // than the one picked. With one unit at 100 and one at 80, both still open, picking the 80
        // gives back the 100. Lines beyond the end of `picked` count as not picked.
        if (i < picked.size()) wanted[lines[i].dishId] += std::max(0, picked[i]);
    }
    return fillDearestFirst(lines, room, wanted);
}

Mark mark(const std::vector<Line> &lines, const std::map<QString, int> &returned)
{
    const std::vector<int> back = returnedPerLine(lines, returned);
    // `all` starts false for an empty list, so an order without lines is not marked as returned.
    // `any` is asked for besides, because lines that sold 0 units would otherwise pass as fully
    // returned.
    bool any = false, all = !lines.empty();
    for (size_t i = 0; i < lines.size(); ++i) {
        if (back[i] > 0) any = true;
        if (back[i] < sold(lines[i])) all = false;
    }
    if (all && any) return Mark::All;
    return any ? Mark::Part : Mark::None;
}

QString markText(Mark m)
{
    if (m == Mark::All) return QStringLiteral("Returned");
    if (m == Mark::Part) return QStringLiteral("Partly returned");
    return QString();
}

QStringList returnedRows(const std::vector<Line> &lines, const std::map<QString, int> &returned)
{
    const std::vector<int> back = returnedPerLine(lines, returned);
    QStringList out;
    for (size_t i = 0; i < lines.size(); ++i)
        if (back[i] > 0)
            out << QStringLiteral("%1: %2 of %3 returned").arg(lines[i].dishName).arg(back[i]).arg(sold(lines[i]));
    return out;
}

std::map<QString, int> returnedSoFar(const Json &reply)
{
    std::map<QString, int> out;
    if (!reply.is_object() || !reply.contains("returned") || !reply["returned"].is_object()) return out;
    for (auto it = reply["returned"].begin(); it != reply["returned"].end(); ++it) {
        // A count that does not read as a number is entered as 0, so its dish is still listed.
        // "1.5" becomes 2, and a negative count is raised to 0.
        const double v = number(it.value().is_null() ? QString() : rec::textForm(it.value())).value_or(0);
        // Held in range before the cast: a count past an int would wrap.
        const double held = std::clamp(std::round(v), 0.0, double(std::numeric_limits<int>::max()));
        out[qs(it.key())] = std::isfinite(held) ? int(held) : 0; // halves away from zero
    }
    return out;
}

QString subtitle(const Line &l, const std::map<QString, int> &returned, const std::function<QString(double)> &money)
{
    const QString p = QStringLiteral("Price ") + money(price(l));
    if (remaining(l, returned) == 0) return p + QStringLiteral("  \u2022  Fully returned");
    QString s = p + QStringLiteral("  \u2022  Sold ") + QString::number(sold(l));
    if (const int back = returnedOf(l, returned); back >= 1) s += QStringLiteral("  \u2022  Returned ") + QString::number(back);
    return s;
}

double refundTotal(const std::vector<Line> &lines, const std::vector<int> &qty)
{
    int64_t total = 0;
    // Each price is multiplied by its quantity before rounding to millionths: 3 units at 33.333333
    // make 99.999999. `qty` runs parallel to `lines`, and whichever is shorter ends the sum.
    for (size_t i = 0; i < lines.size() && i < qty.size(); ++i) total += micro().units(price(lines[i]) * qty[i]);
    return micro().fromUnits(total);
}

Json returnedLines(const std::vector<Line> &lines, const std::vector<int> &qty)
{
    Json out = Json::array();
    for (size_t i = 0; i < lines.size() && i < qty.size(); ++i) {
        if (qty[i] <= 0) continue;
        const double p = price(lines[i]);
        Json l = Json::object();
        l["dish_id"] = ss(lines[i].dishId);
        l["dish_name"] = ss(lines[i].dishName);
        l["qty"] = qty[i];
        l["price"] = p;
        // Worked out as in refundTotal, so with no negative quantities the amounts of these lines
        // add up to the refund.
        l["amount"] = micro().fromUnits(micro().units(p * qty[i]));
        out.push_back(l);
    }
    return out;
}

QString modeText(const QString &mode) { return QString(mode).replace(QLatin1Char('_'), QLatin1Char(' ')); }

} // namespace salereturn

// ===========================================================================================

namespace updateorder {

Totals cal(const std::vector<OrderDetailPojo> &shown, const QStringList &ticked)
{
    Totals t;
    // Adds up the lines that are not ticked. The discount comes off the total with tax only; the
    // sum without tax stays as the lines state it.
    int64_t grand = 0, sub = 0, disc = 0;
    QStringList offers;
    for (const OrderDetailPojo &l : shown) {
        if (ticked.contains(plain(l.orderdetailid))) continue;
        grand += micro().units(number(plain(l.price)).value_or(0));
        sub += micro().units(number(plain(l.priceWithoutTax)).value_or(0));
        disc += discountUnits(l);
        if (!blank(l.offerId)) offers << *l.offerId;
    }
    if (disc > 0) {
        // The discount is capped at the total, so lines worth 100 with 120 off show a discount of
        // 100 and a total of 0 rather than -20.
        const int64_t line = std::min(disc, grand);
        t.itemDisc = micro().fromUnits(line);
        grand -= line;
    }
    t.grand = micro().fromUnits(grand);
    t.sub = micro().fromUnits(sub);
    if (!offers.isEmpty()) t.offerIds = offers.join(QLatin1Char(','));
    return t;
}

// Adds up the taxes of the lines that are not ticked, one entry for each tax in the order they
// first appear. The first occurrence is copied whole; later ones add only their value, so 5.4 and
// 3.6 become 9.
std::vector<Tax> taxCal(const std::vector<OrderDetailPojo> &shown, const QStringList &ticked)
{
    std::vector<Tax> out;
    // A tax without an id is known by its name and rate as a pair: glued
    // into one text, "GST1" at 8 and "GST" at 18 would be the same tax.
    std::map<QString, size_t> byId;
    std::map<std::pair<QString, QString>, size_t> byName;
    for (const OrderDetailPojo &l : shown) {
        if (ticked.contains(plain(l.orderdetailid))) continue;
        for (const Tax &t : l.taxesData.value_or(std::vector<Tax>{})) {
            const std::pair<QString, QString> nameKey{plain(t.taxName), plain(t.taxPer)};
            std::optional<size_t> at;
            // The id is tried first. A tax whose id is new may still join an earlier entry of the
            // same name and rate that came without an id.
            if (!blank(t.taxId))
                if (auto it = byId.find(*t.taxId); it != byId.end()) at = it->second;
            if (!at)
                if (auto it = byName.find(nameKey); it != byName.end()) at = it->second;
            if (at) {
                Tax &sum = out[*at];
                sum.taxValue = rec::numberText(micro().fromUnits(micro().units(number(plain(sum.taxValue)).value_or(0))
                                                                 + micro().units(number(plain(t.taxValue)).value_or(0))));
                continue;
            }
            out.push_back(t);
            // The maps keep positions, not pointers, because push_back may move the entries of
            // `out`. Each entry is filed under one key only, by its id when it has one.
            if (blank(t.taxId)) byName[nameKey] = out.size() - 1;
            else byId[*t.taxId] = out.size() - 1;
        }
    }
    return out;
}

} // namespace updateorder
