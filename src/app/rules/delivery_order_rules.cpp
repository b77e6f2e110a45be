/*
 * Turns a delivery or online order into what a screen shows and what a status update sends:
 * buttons, badges, list counts, detail cells, bill rows and request fields. An order is first
 * sorted into a channel by channelOf, and that channel with the order's status code decides which
 * buttons appear, which step follows a press and which route the update takes. After a successful
 * reply, applySuccess writes the new status back into the order, so that rows and buttons worked
 * out afterwards follow it. Apart from applySuccess and recount, which change the object passed
 * in, the functions only read their arguments and return new values. Nested JSON arrives as text
 * inside the order's fields and is decoded on each call.
 */
#include "rules/delivery_order_rules.h"
#include "model/bounded_json.h"

#include "billing/money.h"
#include "rules/order_repricing.h"

#include <cmath>

namespace deliveryorder {

namespace {

// The match is exact and case-sensitive, and an absent value matches nothing. Where case must not
// matter, the code compares through lower() instead.
bool is(const OptText &v, const char *value) { return v && *v == QLatin1String(value); }
// Absent and empty text count the same here, so a field that passes !empty() may be dereferenced
// straight away.
bool empty(const OptText &v) { return !v || v->isEmpty(); }

QString lower(const OptText &v) { return plain(v).toLower(); }

// A member of a decoded object as text ("" when missing or null).
QString member(const Json &obj, const char *key)
{
    // The order of the tests matters: operator[] on a const object must not be given a key that is
    // missing, so contains() has to come first. A value that is no object gives "" too, which lets
    // callers pass in whatever a decode returned.
    if (!obj.is_object() || !obj.contains(key) || obj[key].is_null()) return QString();
    return rec::textForm(obj[key]);
}

// Amounts add up in whole millionths: the parts of a bill are texts with at
// most a few decimals, and doubles would leave 0.30000000000000004 behind.
const Money &micro()
{
    // One shared instance is enough, as it only converts: units() gives whole millionths and
    // fromUnits() turns them back into an amount.
    static const Money m(6);
    return m;
}

QString lastFour(const QString &s) { return s.right(4); }

} // namespace

// Empty text and text that does not parse both come back as JSON null. Null is neither an object
// nor an array, so the type checks of the callers treat broken text like a missing field.
Json decodeText(const QString &text)
{
    if (text.isEmpty()) return Json();
    Json v = rec::parseBoundedOrDiscarded(ss(text));
    return v.is_discarded() ? Json() : v;
}

// An absent value becomes the word "null", which equals none of the status codes compared in this
// code. Use plain() for anything shown or sent, where absent must read as "".
QString text(const OptText &v) { return v ? *v : QStringLiteral("null"); }
QString plain(const OptText &v) { return v.value_or(QString()); }

// The two flags are set independently: custApp by the fixed type, platform by membership of the
// list passed in. Nothing here keeps both from being true, which is why later tests name custApp
// separately, and often first.
Channel channelOf(const Order_DetailPojo &order, const QStringList &platforms)
{
    Channel c;
    c.custApp = is(order.orderType, "customer_app");
    c.platform = order.orderType.has_value() && platforms.contains(*order.orderType);
    return c;
}

// For a customer app order at status "7" this settles the next button: with an address it is
// dispatched, without one it is handed over as delivered.
bool hasAddress(const Order_DetailPojo &order) { return !empty(order.custAddress); }

// --- status buttons ----------------------------------------------------------------

std::vector<StatusButton> statusButtons(const Order_DetailPojo &order, Channel ch)
{
    // A missing status reads "null" here and so yields no button at all.
    const QString s = text(order.status);
    const bool address = hasAddress(order);
    std::vector<StatusButton> out;
    if (s == QLatin1String("1") && (ch.custApp || ch.platform))
        out.push_back({QStringLiteral("ready"), QStringLiteral("status_ready"), kOrange, QStringLiteral("room_service")});
    // A customer app order reaches dispatch from "7", after the ready button, and only with an
    // address. The delivery() channel goes there straight from "1".
    if ((s == QLatin1String("1") && ch.delivery()) || (s == QLatin1String("7") && ch.custApp && address))
        out.push_back(
            {QStringLiteral("dispatch"), QStringLiteral("txt_dispatch"), kOrange, QStringLiteral("delivery_dining")});
    // This complements the test above: at "7" a customer app order without an address, or any
    // platform order, is delivered without a dispatch. Status "5" leads here whatever the channel.
    if (s == QLatin1String("5") || (s == QLatin1String("7") && (ch.platform || (ch.custApp && !address))))
        out.push_back(
            {QStringLiteral("delivered"), QStringLiteral("txt_delivered"), kOrange, QStringLiteral("task_alt")});
    if (s == QLatin1String("6"))
        out.push_back({QStringLiteral("accept_order"), QStringLiteral("accept"), kBaseBlue, QStringLiteral("check")});
    // The button says what it does: a new order is rejected, a taken one cancelled.
    if (s == QLatin1String("6"))
        out.push_back({QStringLiteral("cancel_order"), QStringLiteral("txt_reject"), kDarkRed, QStringLiteral("close")});
    else if ((s == QLatin1String("1") && ch.platform && !ch.custApp) || (s == QLatin1String("5") && !ch.custApp))
        out.push_back(
            {QStringLiteral("cancel_order"), QStringLiteral("cancel_order"), kDarkRed, QStringLiteral("close")});
    return out;
}

// The list has to hold each action that statusButtons can give. A button added there with a new
// action needs its entry here, or it will not be recognised as a status change.
bool isStatusAction(const QString &action)
{
    static const QStringList actions{QStringLiteral("ready"), QStringLiteral("dispatch"), QStringLiteral("delivered"),
                                     QStringLiteral("accept_order"), QStringLiteral("cancel_order")};
    return actions.contains(action);
}

// The buttons are worked out afresh from the order as it stands, so an action offered earlier is
// refused once the status has moved on. For example, "accept_order" is offered at "6" and no
// longer at "1".
bool offers(const Order_DetailPojo &order, Channel ch, const QString &action)
{
    for (const StatusButton &b : statusButtons(order, ch))
        if (b.action == action) return true;
    return false;
}

// The payment mode is compared without regard to case and names the logo. Zomato is also
// recognised by the order type and is tested first, so it wins over another payment mode. An empty
// result means there is no logo.
QString imgTxt(const Order_DetailPojo &order)
{
    const QString m = lower(order.paymentMode);
    if (m == QLatin1String("zomato") || is(order.orderType, "zomato")) return QStringLiteral("img_zomato.jpeg");
    if (m == QLatin1String("foodpanda")) return QStringLiteral("img_foodpanda.jpeg");
    if (m == QLatin1String("swiggy")) return QStringLiteral("img_swiggy.png");
    if (m == QLatin1String("ubereats")) return QStringLiteral("img_ubereats.png");
    if (m == QLatin1String("noonfood") || m == QLatin1String("noon")) return QStringLiteral("noonfood.png");
    if (m == QLatin1String("careem")) return QStringLiteral("careem.jpg");
    if (m == QLatin1String("deliveroo")) return QStringLiteral("deliveroo.jpg");
    if (m == QLatin1String("talabat")) return QStringLiteral("talabat.png");
    if (m == QLatin1String("keeta")) return QStringLiteral("keeta.png");
    if (m == QLatin1String("hungerstation")) return QStringLiteral("hungerstation.jpg");
    return QString();
}

// --- what an action leads to -------------------------------------------------------

Step deliveredStep(const Order_DetailPojo &order, Channel ch)
{
    // The order of the tests matters. A paid customer app order is settled first, a platform order
    // then completes whatever its payment status, and what remains completes only when paid. An
    // unpaid customer app order that is on no platform therefore goes to the payment step.
    const bool paid = is(order.paymentStatus, "paid");
    if (ch.custApp && paid) return Step::CompleteCustAppPaid;
    if (ch.platform) return Step::CompletePlatform;
    if (paid) return Step::CompletePaid;
    return Step::Payment;
}

Step dispatchStep(const Order_DetailPojo &order)
{
    // A takeaway needs no driver, so this test comes before the driver check; otherwise such an
    // order would be sent to the driver list. The order type is matched in any case, the delivery
    // type exactly.
    if (lower(order.orderType) == QLatin1String("delivery") && is(order.deliveryType, "takeaway"))
        return is(order.paymentStatus, "paid") ? Step::CompletePaid : Step::Payment;
    // An empty driver id names no driver either.
    if (empty(order.driverId) || is(order.driverId, "0")) return Step::Drivers;
    return Step::Payment;
}

// Gives the grand total less the parts paid, or nothing when there is no readable, non-empty list
// of parts. That "nothing" differs from a due of 0, which means the parts cover the bill. With a
// total of 100.5 and parts of 0.1 and 0.2, the sum is 100500000 - 100000 - 200000 = 100200000
// millionths, so 100.2 is due.
std::optional<double> dueAfterParts(const OptText &grandTotal, const OptText &partPaymentAmt)
{
    if (empty(partPaymentAmt)) return std::nullopt;
    const Json list = decodeText(*partPaymentAmt);
    if (!list.is_array() || list.empty()) return std::nullopt;
    int64_t paid = 0;
    for (const Json &part : list) paid += micro().units(ordertext::num(member(part, "amount")));
    return micro().fromUnits(micro().units(ordertext::num(grandTotal)) - paid);
}

double amountDue(const Order_DetailPojo &order)
{
    // Only pay mode "-2" is looked at for parts. For other modes, and for a "-2" order whose parts
    // cannot be read, the due is 0, so a caller cannot tell these cases from a bill fully covered.
    if (!is(order.payMode, "-2")) return 0;
    return dueAfterParts(order.grandTotal, order.partPaymentAmt).value_or(0);
}

double refundable(const Order_DetailPojo &order, const std::map<QString, int> &returned)
{
    return ordertext::refundable(order, returned);
}

// --- status update -----------------------------------------------------------------

QString endpointOf(Route route)
{
    switch (route) {
    case Route::Werafood: return QStringLiteral("werafoods_update_online_order_status");
    case Route::Zomato: return QStringLiteral("online_order_update_status");
    case Route::CustApp: return QStringLiteral("outlet_online_order_update_status");
    // Delivery leaves the switch and takes the return below, which also serves a value outside the
    // cases. Without a default label, a compiler that warns about unhandled enumerators can point
    // to a Route added later.
    case Route::Delivery: break;
    }
    return QStringLiteral("delivery_update_status");
}

bool isKiosk(const Order_DetailPojo &order) { return plain(order.platformType).startsWith(QLatin1String("kiosk")); }

// Builds the field list and picks the route; nothing is sent here. The fields common to all routes
// come first, then those of the route. An order that is neither customer app nor platform returns
// early, while the rest are split by order type into Werafood, Zomato and, for all other types,
// CustApp.
StatusRequest statusRequest(const Order_DetailPojo &order, Channel ch, const QString &newStatus,
                            const StatusOptions &opts, const QString &prepMinutes)
{
    StatusRequest r;
    r.orderId = plain(order.orderId);
    r.newStatus = newStatus;
    // An absent option adds no field, while an option that is present but empty is sent as an
    // empty value. Callers must leave an option unset to keep it out of the request.
    auto put = [&r](const char *key, const OptText &v) {
        if (v) r.fields.emplace_back(QString::fromLatin1(key), *v);
    };
    put("driver_id", opts.driverId);
    put("txn_id", opts.txnId);
    put("cash", opts.cash);
    put("return_cash", opts.retCash);
    put("pay_mode", opts.payMode);
    put("rounding_json", opts.rJSON);
    put("grand_total", opts.grand);

    if (!ch.custApp && !ch.platform) {
        // An accept's bill number goes with the order, as on the app and
        // platform roads: a number taken and sent nowhere is a gap.
        put("order_no", opts.orderNo);
        put("token", opts.tok);
        put("part_payment_amt", opts.partPayAmt);
        put("part_pay_last_updated_at", opts.partTm);
        put("customer_membership_id", opts.memberId);
        r.route = Route::Delivery;
        return r;
    }

    // These are copies, so the kiosk case below can replace them without changing the caller's
    // options.
    OptText orderNo = opts.orderNo, tok = opts.tok;
    // Accepting a kiosk order sends the number and token it already has, in place of those in the
    // options. applySuccess keeps to the same rule by leaving a kiosk order's number and token
    // untouched.
    if (newStatus == QLatin1String("1") && isKiosk(order)) {
        orderNo = order.orderNo;
        tok = order.token;
    }
    put("order_no", orderNo);
    put("token", tok);
    put("payment_status", opts.paymentStatus);
    const QString riderName = opts.driver ? plain(opts.driver->wnm) : QString();
    if (is(order.orderType, "werafood")) {
        // Both rider fields go along whenever a driver is given, the number as an empty text. The
        // name is "" when the driver has none. The Zomato branch does the same under a different
        // key for the number.
        if (opts.driver) {
            r.fields.emplace_back(QStringLiteral("rider_name"), riderName);
            r.fields.emplace_back(QStringLiteral("rider_number"), QString());
        }
        put("preparation_time", opts.preparationTm);
        r.route = Route::Werafood;
    } else if (is(order.orderType, "zomato")) {
        if (opts.driver) {
            r.fields.emplace_back(QStringLiteral("rider_name"), riderName);
            r.fields.emplace_back(QStringLiteral("rider_phone_number"), QString());
        }
        put("prep_time", opts.preparationTm);
        put("delivery_time", opts.deliveryTime);
        r.route = Route::Zomato;
    } else {
        // This route takes its preparation time from the prepMinutes argument; the two branches
        // above use the time in the options and ignore prepMinutes.
        if (!prepMinutes.isEmpty()) r.fields.emplace_back(QStringLiteral("prep_time_mins"), prepMinutes);
        r.route = Route::CustApp;
    }
    return r;
}

bool succeeded(const Json &reply)
{
    // The checks run from left to right so that the key is read only from an object that has it.
    // The value is compared as text, so anything other than "1" counts as a failure, including a
    // missing or null "success".
    return reply.is_object() && reply.contains("success") && !reply["success"].is_null()
        && rec::textForm(reply["success"]) == QLatin1String("1");
}

bool carriesOrder(const Json &reply) { return succeeded(reply); }

// Call this only once the server has confirmed the change, since it alters the order in place. The
// returned flags leave further work to the caller: deductStock only asks for the deduction, and no
// stock is touched here.
Applied applySuccess(Order_DetailPojo &order, const QString &newStatus, const StatusOptions &opts)
{
    Applied a;
    order.status = newStatus;
    // The bill number an accept took shows on the order; a kiosk order keeps its own.
    if (!isKiosk(order)) {
        if (opts.orderNo) {
            order.orderNo = opts.orderNo;
            a.orderToken = opts.orderNo;
        }
        if (opts.tok) order.token = opts.tok;
    }
    // Status "3" also marks the order as paid. filterItems uses the same code on a single line of
    // an order, where it means that the line is left out.
    if (newStatus == QLatin1String("3")) {
        order.paymentStatus = QStringLiteral("paid");
        a.deductStock = true;
    }
    if (opts.txnId) order.txnId = opts.txnId;
    return a;
}

// --- the delivery list -------------------------------------------------------------

std::optional<QString> chipCode(const QString &chipKey)
{
    if (chipKey == QLatin1String("item_status_new")) return QStringLiteral("6");
    if (chipKey == QLatin1String("item_status_preparing")) return QStringLiteral("1");
    if (chipKey == QLatin1String("status_ready")) return QStringLiteral("7");
    if (chipKey == QLatin1String("pick_up")) return QStringLiteral("5");
    // No code means that the chip does not stand for one status; recount and shownCount then work
    // with the total.
    return std::nullopt;
}

void recount(StatusCounts &counts, const std::vector<Order_DetailPojo> &orders, const QString &tab,
             const QString &chipKey)
{
    const std::optional<QString> code = chipCode(chipKey);
    // With a status chip chosen on the current tab, the size of the list is written to that chip's
    // entry alone. The total and the other entries keep the values of an earlier full count, so
    // the other chips do not drop to 0.
    if (tab == QLatin1String("current") && code) {
        counts.byStatus[*code] = int(orders.size());
        return;
    }
    // Here everything is counted anew. The map is cleared first so that statuses no longer present
    // do not linger, and orders without a status are gathered under the empty key.
    counts.total = int(orders.size());
    counts.byStatus.clear();
    for (const Order_DetailPojo &o : orders) ++counts.byStatus[plain(o.status)];
}

int shownCount(const StatusCounts &counts, const QString &chipKey, int loaded)
{
    const std::optional<QString> code = chipCode(chipKey);
    // A chip without a code shows the total once it is at least 1 and falls back to the number of
    // loaded rows until then. A status chip never falls back: a status not counted shows 0.
    if (!code) return counts.total >= 1 ? counts.total : loaded;
    const auto it = counts.byStatus.find(*code);
    return it == counts.byStatus.end() ? 0 : it->second;
}

QString rowTitle(const Order_DetailPojo &order)
{
    QString t = plain(order.orderNo);
    if (!empty(order.token)) t += QStringLiteral(" (") + *order.token + QLatin1Char(')');
    return t;
}

namespace {
// typeBadge and customerLine share this test so that they stay in step: when the badge shows the
// payment mode, the customer line is left empty. It also guarantees that paymentMode is not empty,
// which typeBadge relies on when it dereferences it.
bool badgeShowsPaymentMode(const Order_DetailPojo &order, Channel ch)
{
    return !ch.custApp && !is(order.isAdvanceOrder, "yes") && ch.platform && !empty(order.paymentMode);
}
} // namespace

QString typeBadge(const Order_DetailPojo &order, Channel ch, const Tr &tr)
{
    // The order sets the precedence: customer app, then advance order, then the platform's payment
    // mode, and last the raw order type, untranslated.
    if (ch.custApp) return tr(QStringLiteral("customer_app"));
    if (is(order.isAdvanceOrder, "yes")) return tr(QStringLiteral("advance_order"));
    if (badgeShowsPaymentMode(order, ch)) return *order.paymentMode;
    return plain(order.orderType);
}

QString codeBadge(const Order_DetailPojo &order, const QString &typeBadgeText, const Decode &decode)
{
    // Extra data, once present, settles the answer, even if it holds no "otp" and the badge stays
    // empty. The last four digits of the phone are used only without extra data. Compare
    // detailOtp, which takes this road only if the text mentions "otp".
    if (!empty(order.extraJson)) return member(decode(*order.extraJson), "otp");
    if (typeBadgeText.toLower() == QLatin1String("zomato")) {
        const QString phone = plain(order.custPhone);
        if (phone.size() >= 4) return lastFour(phone);
    }
    return QString();
}

QString customerLine(const Order_DetailPojo &order, Channel ch, const QString &)
{
    // Name and phone are joined by a tab when both are known; with one of them missing, the other
    // stands alone without a tab.
    if (badgeShowsPaymentMode(order, ch) || is(order.orderType, "zomato")) return QString();
    const QString name = plain(order.custName), phone = plain(order.custPhone);
    if (!name.isEmpty() && !phone.isEmpty()) return name + QLatin1Char('\t') + phone;
    return name.isEmpty() ? phone : name;
}

std::pair<QString, QString> splitChannelId(const QString &id)
{
    // An id of four characters or fewer stays whole with an empty second part. A longer one is cut
    // before its last four: "1234567" gives "123" and "4567". metaCells raises its flag for the
    // same lengths.
    if (id.size() <= 4) return {id, QString()};
    return {id.left(id.size() - 4), lastFour(id)};
}

QDate latestPickDate(const QDateTime &now)
{
    // The minutes are dropped before five hours are added, so the date moves on from 19:00. At
    // 18:59 the sum is 18:00 + 5 h = 23:00, still today; at 19:00 it is midnight, which is
    // tomorrow.
    const QDateTime hour(now.date(), QTime(now.time().hour(), 0));
    return hour.addSecs(5 * 3600).date();
}

// --- the delivery detail -------------------------------------------------------------

bool hasDeliveryTime(const Order_DetailPojo &order)
{
    // A pickup time equal to kZeroDate counts as not set, like an empty one. The detail cell and
    // the set or update label in actionRows both depend on this.
    return !empty(order.deliveryPickupDatetime) && *order.deliveryPickupDatetime != QLatin1String(kZeroDate);
}

QString headerTitle(const Order_DetailPojo &order, bool isPlatform, const Tr &tr)
{
    if (isPlatform) return is(order.orderType, "zomato") ? *order.orderType : plain(order.paymentMode);
    if (is(order.orderType, "customer_app")) return tr(QStringLiteral("customer_app"));
    if (lower(order.orderType) == QLatin1String("delivery")) {
        const QString t = plain(order.deliveryType).trimmed().toLower();
        // Anything other than "delivery" or "dinein", a missing type included, is titled as
        // take-away. channelChip sorts the same way but gives no chip when the type is missing.
        const char *key = t == QLatin1String("delivery") ? "delivery"
                        : t == QLatin1String("dinein")   ? "dinein"
                                                         : "txt_take_away";
        return tr(QString::fromLatin1(key)).toUpper();
    }
    return QString();
}

QString detailOtp(const Order_DetailPojo &order, bool isPlatform, const QString &title, const Decode &decode)
{
    if (!isPlatform) return QString();
    if (!empty(order.extraJson) && order.extraJson->contains(QLatin1String("otp")))
        return member(decode(*order.extraJson), "otp");
    if (title.toLower() == QLatin1String("zomato")) {
        const QString phone = plain(order.custPhone);
        if (phone.size() >= 4) return lastFour(phone);
    }
    return QString();
}

std::optional<Chip> channelChip(const OptText &deliveryType)
{
    if (empty(deliveryType)) return std::nullopt;
    const QString t = deliveryType->trimmed().toLower();
    if (t == QLatin1String("delivery")) return Chip{QStringLiteral("delivery"), QStringLiteral("delivery_dining")};
    if (t == QLatin1String("dinein")) return Chip{QStringLiteral("dinein"), QStringLiteral("restaurant")};
    return Chip{QStringLiteral("txt_take_away"), QStringLiteral("shopping_bag")};
}

std::vector<MetaCell> metaCells(const Order_DetailPojo &order, bool isPlatform)
{
    std::vector<MetaCell> cells;
    if (isPlatform && !empty(order.channelOrderId))
        cells.push_back({QStringLiteral("channel_order_no"), *order.channelOrderId, order.channelOrderId->size() > 4});
    // The display token takes precedence, and the order's own token stands in when it is absent or
    // empty.
    const QString token = empty(order.displayToken) ? plain(order.token) : *order.displayToken;
    if (!token.isEmpty()) cells.push_back({QStringLiteral("txt_token"), token, false});
    if (!empty(order.orderTime)) cells.push_back({QStringLiteral("order_time"), *order.orderTime, false});
    if (hasDeliveryTime(order))
        cells.push_back({QStringLiteral("delivery_time"), *order.deliveryPickupDatetime, false});
    return cells;
}

Rider riderOf(const OptText &riderStatus, const Decode &decode)
{
    Rider r;
    if (empty(riderStatus)) return r;
    const Json list = decode(*riderStatus);
    if (!list.is_array() || list.empty()) return r;
    // The status is read from the last entry of the list and the phone from the first. The check
    // for an empty list above is needed, as front() and back() must not be called on one.
    r.status = member(list.back(), "status");
    r.phone = member(list.front(), "phone");
    return r;
}

bool showsPrepBar(const Order_DetailPojo &order)
{
    return (is(order.orderType, "urban_piper") || is(order.orderType, "bifrost") || is(order.orderType, "zomato"))
        && is(order.status, "6");
}

bool showsDeliveryBar(const Order_DetailPojo &order) { return is(order.orderType, "zomato") && is(order.status, "6"); }

// Text that is no number converts to 0, so it becomes "5", as does an empty field.
QString minutesPlus(const QString &minutes) { return QString::number(minutes.trimmed().toLongLong() + 5); }

QString minutesMinus(const QString &minutes)
{
    bool ok = false;
    const qlonglong n = minutes.trimmed().toLongLong(&ok);
    // Text that is no number, and values up to 5, come back unchanged, so the result never falls
    // below 1: "10" gives "5", "6" gives "1" and "5" stays "5".
    if (!ok || n <= 5) return minutes;
    return QString::number(n - 5);
}

ActionRows actionRows(const Order_DetailPojo &order, bool isPlatform, const QString &businessType)
{
    ActionRows rows;
    const QString s = text(order.status);
    if (is(order.orderType, "customer_app")
        && (s == QLatin1String("1") || s == QLatin1String("5") || s == QLatin1String("7")))
        rows.deliveryTime = ActionButton{
            QStringLiteral("delivery_time"),
            hasDeliveryTime(order) ? QStringLiteral("update_delivery_time") : QStringLiteral("set_delivery_time"), false};
    // An order still waiting at "6" gets no print buttons, only the PDF invoice added below for
    // every status. The kitchen print also depends on business type "1" or "3".
    if (s != QLatin1String("6")) {
        rows.printRow.push_back({QStringLiteral("print"), QStringLiteral("btn_print"), false});
        if (businessType == QLatin1String("1") || businessType == QLatin1String("3"))
            rows.printRow.push_back({QStringLiteral("kitchen_print"), QStringLiteral("btn_kitchen_print"), false});
    }
    // The true goes with a label that is written out as text; the buttons with false carry a key
    // such as "btn_print".
    rows.printRow.push_back({QStringLiteral("localPdfInvoice"), QStringLiteral("PDF Invoice"), true});
    if (s == QLatin1String("6") && is(order.orderType, "urban_piper"))
        rows.afterStatus.push_back({QStringLiteral("item_out_of_stock"), QStringLiteral("Item Out of stock"), true});
    const bool unpaidOwn = s == QLatin1String("1") && !is(order.orderType, "customer_app") && !isPlatform
                        && is(order.paymentStatus, "unpaid");
    const bool mirvo = s == QLatin1String("6") && plain(order.orderNo).startsWith(QLatin1String("MIRVO"));
    if (unpaidOwn || mirvo)
        rows.afterStatus.push_back({QStringLiteral("update_order"), QStringLiteral("update_order"), false});
    return rows;
}

QString pdfFileName(const Order_DetailPojo &order)
{
    const QString name = order.orderNo ? *order.orderNo : plain(order.orderId);
    return QStringLiteral("Invoice_") + name + QStringLiteral(".pdf");
}

// --- bill summaries ----------------------------------------------------------------

namespace {

SummaryRow row(const QString &label, const QString &amount) { return SummaryRow{label, amount, {}, false, false}; }

// Adds one row for each charge, labelled like "Name(5%)". Missing or unreadable charges add
// nothing, and an entry that is no object is skipped without losing the others.
void chargeRows(std::vector<SummaryRow> &out, const Order_DetailPojo &order, const Decode &decode)
{
    if (empty(order.extraCharges)) return;
    const Json list = decode(*order.extraCharges);
    if (!list.is_array()) return;
    for (const Json &c : list) {
        if (!c.is_object()) continue;
        out.push_back(row(member(c, "payment_mode_name") + QLatin1Char('(') + member(c, "charges_per")
                              + QStringLiteral("%)"),
                          member(c, "charges_value")));
    }
}

// The bill discount, when the text decodes to an object whose
// "discount_amount" is above 0.
std::optional<SummaryRow> discountRow(const Order_DetailPojo &order, const Tr &tr, const Decode &decode)
{
    const Json d = decode(plain(order.discount));
    const QString amount = member(d, "discount_amount");
    if (amount.isEmpty() || !(ordertext::num(amount) > 0)) return std::nullopt;
    QString label = tr(QStringLiteral("txt_discount"));
    if (!empty(order.offerName)) label += QStringLiteral("\n(") + *order.offerName + QLatin1Char(')');
    return row(label, amount);
}

} // namespace

// The rows appear in the order they are pushed, so moving a block moves its line on the bill.
// Apart from the subtotal, which is there even when the amount is missing, a row depends on its
// data being present.
std::vector<SummaryRow> breakdownRows(const Order_DetailPojo &order, const QString &roundingText, const Tr &tr,
                                      const Decode &decode)
{
    std::vector<SummaryRow> out;
    out.push_back(row(tr(QStringLiteral("txt_subtotal")), plain(order.amount)));
    for (const Tax &t : order.taxesData) out.push_back(row(plain(t.taxName), plain(t.taxValue)));
    chargeRows(out, order, decode);
    if (!empty(order.packagingCharge))
        out.push_back(row(tr(QStringLiteral("txt_packaging_charge")), *order.packagingCharge));
    if (!empty(order.deliveryCharge)) out.push_back(row(tr(QStringLiteral("delivery_charges")), *order.deliveryCharge));
    // The common zero texts are ruled out before any decoding. Other discounts are still tested in
    // discountRow, which gives no row unless the amount is above 0.
    if (!empty(order.discount) && !is(order.discount, "0.00") && !is(order.discount, "0"))
        if (auto d = discountRow(order, tr, decode)) out.push_back(*d);
    // Unlike the packaging and delivery charges, which show whenever their text is not empty, this
    // one is tested as a number, so "0.00" gives no row.
    if (!empty(order.serviceCharge) && ordertext::num(order.serviceCharge) != 0)
        out.push_back(row(tr(QStringLiteral("service_charge")), *order.serviceCharge));
    if (!roundingText.isEmpty()) out.push_back(row(tr(QStringLiteral("cash_rounding")), roundingText));
    if (!empty(order.redeemPoints)) {
        const Json p = decode(*order.redeemPoints);
        if (p.is_object()) {
            // With 50 points the label ends in "(50)" and the value is the amount redeemed. The
            // note gives the rate, such as "(10 points=1)" for ten points to one unit of currency.
            SummaryRow r = row(tr(QStringLiteral("redeem_point")) + QLatin1Char('(') + member(p, "redeem_points")
                                   + QLatin1Char(')'),
                               member(p, "redeem_amount"));
            r.note = QLatin1Char('(') + member(p, "points_per_one_currency") + QLatin1Char(' ')
                   + tr(QStringLiteral("txt_points")) + QStringLiteral("=1)");
            r.pointRow = true;
            out.push_back(r);
        }
    }
    if (!empty(order.tip)) {
        const QString tip = member(decode(*order.tip), "tip_amount");
        if (!tip.isEmpty()) out.push_back(row(tr(QStringLiteral("txt_tip")), tip));
    }
    return out;
}

std::vector<SummaryRow> splitRows(const Order_DetailPojo &order, const Tr &tr)
{
    std::vector<SummaryRow> out;
    for (const SplitPojo &s : order.splitData) {
        out.push_back(row(tr(QStringLiteral("txt_amount_paid")), plain(s.splitAmount)));
        SummaryRow type = row(tr(QStringLiteral("payment_type")), plain(s.paymentMode));
        // The value of this row is the name of a payment mode and not an amount, so it is marked
        // to be shown as it stands. partRows does the same.
        type.plainValue = true;
        out.push_back(type);
    }
    return out;
}

std::vector<SummaryRow> partRows(const Order_DetailPojo &order, const Tr &tr, const Decode &decode)
{
    std::vector<SummaryRow> out;
    const Json list = decode(plain(order.partPaymentAmt));
    if (!list.is_array()) return out;
    for (const Json &part : list) {
        out.push_back(row(tr(QStringLiteral("txt_amount_paid")), member(part, "amount")));
        SummaryRow type = row(tr(QStringLiteral("payment_type")), member(part, "payment_mode_text"));
        type.plainValue = true;
        out.push_back(type);
    }
    // Every part paid so far counts, however many there are.
    if (const std::optional<double> due = dueAfterParts(order.grandTotal, order.partPaymentAmt))
        out.push_back(row(tr(QStringLiteral("amount_due")), rec::numberText(*due)));
    return out;
}

// Differs from breakdownRows in that each tax label carries its percentage and the list closes
// with the grand total. Packaging, delivery, service charge, rounding, points and tip have no row
// here.
std::vector<SummaryRow> focSummaryRows(const Order_DetailPojo &order, const Tr &tr, const Decode &decode)
{
    std::vector<SummaryRow> out;
    out.push_back(row(tr(QStringLiteral("txt_subtotal")), plain(order.amount)));
    for (const Tax &t : order.taxesData)
        out.push_back(
            row(plain(t.taxName) + QLatin1Char('(') + plain(t.taxPer) + QStringLiteral("%)"), plain(t.taxValue)));
    chargeRows(out, order, decode);
    if (!empty(order.discount) && !is(order.discount, "0"))
        if (auto d = discountRow(order, tr, decode)) out.push_back(*d);
    out.push_back(row(tr(QStringLiteral("txt_grand_total")), plain(order.grandTotal)));
    return out;
}

std::optional<double> custOrderDue(const CustOrderPojo &entry)
{
    // Both the pay mode and the flag must say that the order is part paid. Otherwise the result is
    // empty rather than 0, so a caller can tell "not part paid" from "nothing left to pay".
    if (!is(entry.payMode, "-2") || !is(entry.partPaymentFlag, "yes")) return std::nullopt;
    return dueAfterParts(entry.grandTotal, entry.partPaymentAmt);
}

} // namespace deliveryorder

namespace updateorder {

// Returns copies of the lines, leaving out those with status "3"; the order itself is not changed.
// A line without a status is kept, and an order without details gives an empty list.
std::vector<OrderDetailPojo> filterItems(const Order_DetailPojo &order)
{
    std::vector<OrderDetailPojo> out;
    if (!order.orderDetails) return out;
    for (const OrderDetailPojo &line : *order.orderDetails)
        if (!(line.status && *line.status == QLatin1String("3"))) out.push_back(line);
    return out;
}

} // namespace updateorder
