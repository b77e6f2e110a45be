/*
 * Builds plain texts about orders, balances and appointments: a short message with a receipt link,
 * a whole bill as padded lines, a balance summary and an appointment note. The builders take the
 * outlet's values from a Settings object that load() fills from the key store, though some rows
 * read further keys directly. Order fields are largely optional texts, several of them holding
 * JSON, so the small helpers at the top turn missing or unreadable values into empty ones. Receipt
 * links end in a key made from the order's timestamp or its time.
 */
#include "print/digital_receipt_text.h"
#include "model/bounded_json.h"

#include "apis/api_service.h"
#include "billing/money.h"
#include "database/key_const.h"
#include "helper/app_const.h"
#include "helper/clock.h"
#include "model/order_records.h"
#include "provider/place_order_provider.h"
#include "rules/amount_form.h"
#include "rules/print_format.h"
#include "rules/round_helper.h"

#include <QDateTime>
#include <QLocale>
#include <QStringList>

#include <cmath>
#include <memory>

namespace digitalreceipt {

namespace {

// Lets missing and empty texts count as the same. Code below dereferences an optional text only
// after this has shown it to be non-empty, and that order must be kept.
QString val(const std::optional<QString> &t) { return t.value_or(QString()); }

// A number text that is zero ("0", "0.00"); empty and unreadable texts are not.
bool isZero(const QString &t)
{
    bool ok = false;
    const double v = t.trimmed().toDouble(&ok);
    return ok && v == 0;
}

// A charge worth a row: a number, not zero ("null" and "" are none).
bool isCharge(const QString &t)
{
    bool ok = false;
    const double v = t.trimmed().toDouble(&ok);
    return ok && std::isfinite(v) && v != 0;
}

// Changes the first match only; a placeholder that a template repeats keeps its later copies. A
// text without the placeholder comes back as it was.
QString replaceFirst(QString text, const QString &what, const QString &with)
{
    const qsizetype at = text.indexOf(what);
    if (at >= 0) text.replace(at, what.size(), with);
    return text;
}

// A stored stamp wins and is used unchanged. Otherwise the time is read as local time and written
// as milliseconds since the epoch, so the key then depends on this machine's time zone. An absent,
// disallowed or unreadable time gives an empty key.
QString keyOfTime(const std::optional<QString> &stamp, const std::optional<QString> &time, bool timeAllowed)
{
    if (!val(stamp).isEmpty()) return *stamp;
    if (!timeAllowed || val(time).isEmpty()) return QString();
    QDateTime dt = QDateTime::fromString(*time, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!dt.isValid()) return QString();
    dt.setTimeSpec(Qt::LocalTime);
    return QString::number(dt.toMSecsSinceEpoch());
}

// The current order provider's value wins; the stored one is read only when there is no provider.
bool showPriceWt()
{
    if (const PlaceOrderProvider *p = PlaceOrderProvider::current()) return p->showPriceWt == QLatin1String("true");
    return KeyConst::retriveString(QStringLiteral("show_pricewt")) == QLatin1String("true");
}

// "2" gives 2, while "1.75" fails as an integer, is read as a double and cut to 1. Text that is no
// number gives 0 and so adds nothing to the sum.
int wholeQty(const QString &q)
{
    bool ok = false;
    const int n = q.trimmed().toInt(&ok);
    if (ok) return n;
    const double d = q.trimmed().toDouble(&ok);
    return ok && std::isfinite(d) ? int(d) : 0;
}

Json parsed(const QString &text)
{
    // A discarded value marks input that could not be parsed. It becomes a plain null, for which
    // the callers' is_object() and is_array() tests simply fail.
    Json v = rec::parseBoundedOrDiscarded(ss(text));
    return v.is_discarded() ? Json() : v;
}

QString member(const Json &o, const char *key)
{
    // The contains() test has to come first, because operator[] on a const Json must not be given
    // a missing key.
    return o.is_object() && o.contains(key) && !o[key].is_null() ? rec::textForm(o[key]) : QString();
}

} // namespace

// Takes a snapshot: a Settings object does not follow later changes to the stored values.
Settings Settings::load()
{
    Settings s;
    s.showDisplayToken = KeyConst::retriveVal(QStringLiteral("allow_dt"));
    s.brandName = KeyConst::retriveString(QStringLiteral("brandname"));
    s.fullBill = KeyConst::retriveVal(QStringLiteral("wa_bill"));
    s.countryCode = KeyConst::retriveString(QStringLiteral("countrycode"));
    s.outletName = KeyConst::retriveString(QStringLiteral("restaurant_name"));
    s.outletAddress = KeyConst::retriveString(QStringLiteral("restaurant_address"));
    s.outletPhone = KeyConst::retriveString(QStringLiteral("restaurant_phone"));
    s.taxNo = KeyConst::retriveString(QStringLiteral("gstno"));
    s.businessType = KeyConst::retriveString(QStringLiteral("type"));
    s.userName = KeyConst::retriveString(QStringLiteral("username"));
    return s;
}

// The marks listed are the ones JavaScript's encodeURIComponent also leaves unescaped.
QByteArray uriComponent(const QString &text) { return api::percentEncode(text, "-_.!~*'()"); }

// "+44 (0)20-7" gives "+440207". A plus counts only at the front, and digits of other scripts are
// dropped, since only 0 to 9 pass.
QString linkPhone(const QString &phone)
{
    const QString t = phone.trimmed();
    QString out = t.startsWith(QLatin1Char('+')) ? QStringLiteral("+") : QString();
    for (QChar c : t)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) out += c;
    return out;
}

QByteArray messagingLink(const QString &phone, const QString &text)
{
    // linkPhone() leaves nothing but ASCII digits and a plus, so toLatin1() loses nothing.
    return QByteArray(kMessagingBase) + '/' + linkPhone(phone).toLatin1() + "?text=" + uriComponent(text);
}

// With requireLines set, an order without lines can get its key from the timestamp only, not from
// its time.
QString receiptKey(const SendOrderPojo &order, bool requireLines)
{
    const bool hasLines = order.order && !order.order->empty();
    return keyOfTime(order.orderTimestamp, order.orderTime, !requireLines || hasLines);
}

QString receiptKey(const Order_DetailPojo &order) { return keyOfTime(order.orderTimestamp, order.orderTime, true); }

QString receiptLink(const QString &key) { return QString::fromLatin1(kReceiptBase) + key; }

// Fills a template and adds the receipt link on a line of its own. The template is AppConst's bill
// format, or the loyalty text when the order used points.
QString shortText(const SendOrderPojo &order, const Settings &s)
{
    QString number = val(order.orderNo);
    // Order 15 with display token 7 reads "15, TOKEN:7".
    if (s.showDisplayToken && !val(order.displayToken).isEmpty())
        number += QStringLiteral(", TOKEN:") + *order.displayToken;
    const QString amount = val(order.grandTotal);
    QString points;
    if (!val(order.redeemPoints).isEmpty()) {
        const QString p = member(parsed(*order.redeemPoints), "redeem_points");
        bool ok = false;
        const double n = p.trimmed().toDouble(&ok);
        // Only a count above zero chooses the loyalty text. The text is kept as it was stored, not
        // rewritten from the parsed number.
        if (ok && n > 0) points = p;
    }
    static const QString loyalty = QStringLiteral("Thank you for visiting {{brandname}} \nInvoice Amount: {{amount}}\n"
                                                  "Order Number:{{order_no}} \nYou have used {{loyalty_points}} "
                                                  "Loyalty Points \n");
    QString text = points.isEmpty() ? AppConst::sendBillFormat() : loyalty;
    if (!points.isEmpty()) text = replaceFirst(text, QStringLiteral("{{loyalty_points}}"), points);
    text = replaceFirst(text, QStringLiteral("{{brandname}}"), s.brandName);
    text = replaceFirst(text, QStringLiteral("{{order_no}}"), number);
    text = replaceFirst(text, QStringLiteral("{{amount}}"), amount);
    return text + QLatin1Char('\n') + receiptLink(receiptKey(order));
}

// Collects the lines in reading order and joins them with line feeds at the end. The row and item
// lambdas pad through one shared PrintFormat, and amount() formats the money texts, so a new line
// should go through them to stay aligned.
QString fullBill(const SendOrderPojo &order, const Settings &s, const Translate &tr, QObject * /*formatContext*/)
{
    // The outlet's form, whatever became of the screen that asked for it.
    const std::unique_ptr<QObject> form(AmountFormContext::outletNow());
    // PrintFormat is given a bare pointer, so form must be declared first and stay alive while pf
    // is in use.
    PrintFormat pf(form.get());
    auto TR = [&](const char *k) { return tr(QString::fromLatin1(k)).toUpper(); };
    auto t = [&](const char *k) { return tr(QString::fromLatin1(k)); };
    auto amount = [&](const QString &x) { return pf.setFormat(x); };
    QStringList out;
    auto row = [&](const QString &a, const QString &b) { out << pf.padLine2(a, b); };
    auto item = [&](const QString &n, const QString &q, const QString &a) { out << pf.padLine1(n, q, QString(), a); };
    auto divider = [&] { out << pf.divider(); };

    out << s.brandName << s.outletName << s.outletAddress;
    if (!s.outletPhone.isEmpty()) row(t("txt_phone") + QStringLiteral(": ") + s.outletPhone, QString());
    if (!s.taxNo.isEmpty()) row(s.taxNo, QString());
    divider();
    const bool salesman = s.businessType == QLatin1String("2") || s.businessType == QLatin1String("4");
    row(t(salesman ? "txt_salesman" : "txt_order_by") + QStringLiteral(": ") + s.userName, QString());
    row(val(order.orderTime), QString());
    row(t("invoice_no") + QStringLiteral(" # ") + val(order.orderNo), QString());
    divider();
    if (!val(order.payModeTxt).isEmpty()) row(t("payment_by") + QStringLiteral(" : ") + *order.payModeTxt, QString());
    // The display token takes the place of the order's own token only when the setting allows it
    // and the order has one.
    const QString token =
        s.showDisplayToken && !val(order.displayToken).isEmpty() ? *order.displayToken : val(order.token);
    row(t("txt_token") + QStringLiteral(" # ") + token, QString());
    divider();
    // Set by either field, so the block is closed by one divider, or by none when the order names
    // no customer.
    bool customer = false;
    if (!val(order.custName).isEmpty()) {
        row(t("txt_customer_name") + QLatin1Char(' ') + *order.custName, QString());
        customer = true;
    }
    if (!val(order.custPhone).isEmpty()) {
        row(t("txt_customer_phone") + QLatin1Char(' ') + *order.custPhone, QString());
        customer = true;
    }
    if (customer) divider();
    if (!val(order.custTaxId).isEmpty()) {
        row(*order.custTaxId, QString());
        divider();
    }
    if (!val(order.txnId).isEmpty()) {
        row(*order.txnId, QString());
        divider();
    }
    item(t("item"), t("txt_qty"), t("txt_amount"));
    divider();
    const bool priceWt = showPriceWt();
    int count = 0, qtySum = 0;
    // value_or() returns a temporary copy, which the range-for keeps alive for the whole loop; an
    // order without lines loops zero times.
    for (const Order &l : order.order.value_or(std::vector<Order>{})) {
        // Even with the setting on, a line that lacks a price without tax falls back to its plain
        // price.
        const QString a = priceWt && !val(l.priceWithoutTax).isEmpty() ? *l.priceWithoutTax : val(l.price);
        QString n = val(l.dishnm);
        if (!val(l.dishName).isEmpty()) n += QStringLiteral(" (") + *l.dishName + QLatin1Char(')');
        // A weight of "0.00" is left out, while "0.500" with the unit "kg" adds " 0.500kg" to the
        // name.
        if (!val(l.weight).isEmpty() && !isZero(*l.weight)) n += QLatin1Char(' ') + *l.weight + val(l.unitSortNm);
        item(n, val(l.quantity), amount(a));
        // The detailed preferences win over the prenm text, which is shown only when there are
        // none, so a line does not print both.
        if (l.preferencesData && !l.preferencesData->empty()) {
            for (const VarPojo &v : *l.preferencesData) {
                const QString va = priceWt && !val(v.amountWt).isEmpty() ? *v.amountWt : val(v.amount);
                row(QStringLiteral("    ") + val(v.quantity) + QStringLiteral(" X ") + val(v.name) + QLatin1Char('-') + amount(va),
                    QStringLiteral("   "));
                out << QString();
            }
        } else if (!val(l.prenm).isEmpty()) {
            item(QStringLiteral("   ") + *l.prenm, QString(), QString());
        }
        if (!val(l.hsnNo).isEmpty()) item(QStringLiteral("HSN.:") + *l.hsnNo, QString(), QString());
        // Both fields hold comma-separated names, and each name gets a row. The list holds
        // pointers so that the optionals are not copied.
        for (const std::optional<QString> *list : {&l.combo, &l.package})
            if (!val(*list).isEmpty())
                for (const QString &part : (*list)->split(QLatin1Char(','))) item(part, QString(), QString());
        // count is the number of lines and qtySum their whole quantities: lines of 2 and 1.5 give
        // 2 items and a quantity of 3.
        ++count;
        qtySum += wholeQty(val(l.quantity));
    }
    divider();
    row(t("txt_items") + QStringLiteral(":") + QString::number(count), t("txt_qty") + QStringLiteral(":") + QString::number(qtySum));
    divider();
    row(TR("txt_subtotal"), amount(val(order.totalAmt)));
    // The points redeemed come off the total, as on the paper.
    if (!val(order.redeemPoints).isEmpty()) {
        const Json rp = parsed(*order.redeemPoints);
        const QString taken = member(rp, "redeem_amount");
        if (isCharge(taken)) row(t("redeem_point") + QStringLiteral("(") + member(rp, "redeem_points") + QStringLiteral(")"), amount(taken));
    }
    for (const Tax &tx : order.taxes.value_or(std::vector<Tax>{}))
        row(val(tx.taxName) + QStringLiteral(" @") + val(tx.taxPer) + QStringLiteral("%"), amount(val(tx.taxValue)));
    // The label is the stored name for this charge, not a translated text.
    if (isCharge(val(order.serviceCharge))) row(KeyConst::retriveString(QStringLiteral("custom_service_charge")), amount(*order.serviceCharge));
    if (isCharge(val(order.packagingCharge))) row(t("txt_packaging_charge"), amount(*order.packagingCharge));
    if (isCharge(val(order.deliveryCharge))) row(t("delivery_charges"), amount(*order.deliveryCharge));
    if (!val(order.extraCharges).isEmpty()) {
        const Json list = parsed(*order.extraCharges);
        // Text that cannot be read, or is no JSON array, gives no rows.
        if (list.is_array())
            for (const Json &e : list)
                row(member(e, "payment_mode_name") + QStringLiteral(" @") + member(e, "charges_per") + QStringLiteral("%"),
                    amount(member(e, "charges_value")));
    }
    if (!val(order.roundingJson).isEmpty()) {
        QString r;
        try {
            r = RoundHelper::extractRoundJSON(*order.roundingJson, form.get());
        } catch (const std::exception &) {
            r.clear(); // an unreadable rounding record prints no round-off line
        }
        if (!r.isEmpty() && !isZero(r)) row(QString(), amount(r));
    }
    // The tip is part of the total the customer paid, as on the paper.
    if (!val(order.tip).isEmpty()) {
        const QString tip = member(parsed(*order.tip), "tip_amount");
        if (isCharge(tip)) row(t("txt_tip"), amount(tip));
    }
    QString d = QStringLiteral("0");
    const QString disc = val(order.discount);
    if (!disc.isEmpty() && disc != QLatin1String("0")) {
        const Json o = parsed(disc);
        // An empty, "0" or unreadable discount leaves d at "0", and so does an object without
        // discount_amount.
        if (o.is_object()) d = o.contains("discount_amount") ? member(o, "discount_amount") : QStringLiteral("0");
    }
    const double dv = Money::parse(d);
    // The grand total already has the discount taken off, so adding it back gives the amount
    // before it: a total of 90 with 10 off prints 100, then 10, then 90.
    row(t("txt_amount"), amount(rec::numberText(Money::parse(order.grandTotal) + dv)));
    if (dv != 0) row(t("txt_discount"), amount(d));
    row(TR("txt_total"), amount(val(order.grandTotal)));
    if (val(order.orderStatus) == QLatin1String("4")) out << pf.padLine3(t("refund"), QString());
    for (const SplitPojo &sp : order.splitData.value_or(std::vector<SplitPojo>{})) {
        row(t("txt_amount_paid"), amount(val(sp.splitAmount)));
        // The mode's type text is preferred; the plain paymentMode is printed when that is missing
        // or empty.
        const QString type = sp.paymentModeText ? val(sp.paymentModeText->type) : QString();
        row(t("payment_type"), type.isEmpty() ? val(sp.paymentMode) : type);
    }
    if (val(order.payMode) == QLatin1String("-2") && !val(order.partPaymentAmt).isEmpty()) {
        const Json parts = parsed(*order.partPaymentAmt);
        if (parts.is_array()) {
            for (const Json &e : parts) {
                row(t("txt_amount_paid"), amount(member(e, "amount")));
                row(t("payment_type"), member(e, "payment_mode_text"));
            }
            // The amount still due appears only beside a single part payment, and not on an order
            // marked as a refund.
            if (parts.size() == 1 && val(order.orderStatus) != QLatin1String("4") && !val(order.partAmtDue).isEmpty())
                row(t("amount_due"), amount(*order.partAmtDue));
        }
    }
    const QString cash = val(order.cash), change = val(order.returnCash);
    // Both must differ from zero: a customer who pays the exact sum gets neither row.
    if (!cash.isEmpty() && !change.isEmpty() && !isZero(cash) && !isZero(change)) {
        row(TR("cash"), amount(cash));
        row(TR("txt_change"), amount(change));
    }
    if (!val(order.walletBal).isEmpty())
        row(KeyConst::retriveString(QStringLiteral("wallet_name")) + t("txt_balance") + QStringLiteral(": ")
                + amount(*order.walletBal),
            QString());
    if (!val(order.custAddress).isEmpty()) out << t("delivery_address") << *order.custAddress;
    divider();
    const QString footer = KeyConst::retriveString(QStringLiteral("receipt_footer"));
    // A stored footer replaces both default lines together.
    if (footer.isEmpty()) out << pf.padLine4(t("txt_thanku")) << pf.padLine4(t("txt_visitagain"));
    else out << pf.padLine4(footer);
    row(t("txt_powered_by") + QLatin1Char(' ') + KeyConst::retriveString(QStringLiteral("footer_phone")), QString());
    return out.join(QLatin1Char('\n'));
}

// Works as fullBill() does, with its own form and PrintFormat. Figures come from the balance
// record, followed by those the caller passes in extra.
QString balanceSummary(const BalancePojo &b, const QMap<QString, QString> &extra, const Settings &s, const Translate &tr,
                       QObject * /*formatContext*/)
{
    const std::unique_ptr<QObject> form(AmountFormContext::outletNow());
    PrintFormat pf(form.get());
    auto TR = [&](const char *k) { return tr(QString::fromLatin1(k)).toUpper(); };
    auto t = [&](const char *k) { return tr(QString::fromLatin1(k)); };
    auto amount = [&](const std::optional<QString> &x) { return pf.setFormat(val(x)); };
    QStringList out;
    auto row = [&](const QString &a, const QString &v) { out << pf.padLine2(a, v); };
    row(s.brandName, QString());
    if (KeyConst::retriveVal(QStringLiteral("print_location"))) {
        row(s.outletName, QString());
        row(s.userName, QString());
        row(Clock::current().now().toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), QString());
    }
    row(t("opening_time") + QStringLiteral(":") + val(b.opTime), QString());
    row(t("closing_time") + QStringLiteral(":") + val(b.currentTime), QString());
    row(t("txt_opening_balance"), amount(b.openingBalance));
    row(t("txt_closing_balance"), amount(b.closingBalance));
    for (const PayModeSale &p : b.payModeSales.value_or(std::vector<PayModeSale>{})) row(val(p.type), amount(p.sales));
    row(t("total_sales"), amount(b.totalSales));
    row(TR("txt_cash_in"), amount(b.cashIn));
    row(TR("txt_cash_out"), amount(b.cashOut));
    if (!val(b.totalCancelledOrders).isEmpty()) row(TR("total_cancel_orders"), *b.totalCancelledOrders);
    if (b.cancelledOrders && !b.cancelledOrders->isEmpty()) row(TR("cancel_orders"), b.cancelledOrders->join(QLatin1Char(',')));
    if (b.cancelledKots && !b.cancelledKots->isEmpty()) row(TR("cancel_kots"), b.cancelledKots->join(QLatin1Char(',')));
    // value() gives an empty text for a missing key, so the rows below appear only for what the
    // caller supplied.
    const QString expected = extra.value(QStringLiteral("expected")), actual = extra.value(QStringLiteral("actual"));
    const QString diff = extra.value(QStringLiteral("diffamt")), comment = extra.value(QStringLiteral("comment"));
    if (!expected.isEmpty()) row(t("expected_cash"), pf.setFormat(expected));
    if (!actual.isEmpty()) row(t("actual_cash"), pf.setFormat(actual));
    if (!diff.isEmpty()) row(t("txt_difference"), pf.setFormat(diff));
    if (!comment.isEmpty()) row(t("txt_comment"), comment);
    row(t("txt_powered_by") + QLatin1Char(' ') + KeyConst::retriveString(QStringLiteral("footer_phone")), QString());
    return out.join(QLatin1Char('\n'));
}

QString appointmentText(const QString &templ, const QString &brandName, const QDateTime &at, const QString &name)
{
    // A fixed locale keeps the day and month names English whatever language the system runs in.
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    QString text = replaceFirst(templ, QStringLiteral("{{brandnm}}"), brandName);
    // With AP in the pattern, hh counts on a 12-hour clock, so 15:30 reads 03:30 PM.
    text = replaceFirst(text, QStringLiteral("{{app_date}}"), en.toString(at, QStringLiteral("hh:mm AP ddd dd, MMM yyyy")));
    return replaceFirst(text, QStringLiteral("{{custnm}}"), name);
}

} // namespace digitalreceipt
