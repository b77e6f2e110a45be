/*
 * Carries out the separate steps of the sale roads: counting a sale against the FOC limit,
 * numbering it, sending it to the server and storing its outbox row. route, called by buildjson,
 * picks the road and calls these in turn, and reads their outcome to close or keep the payment
 * dialog. A number must exist before a new order is sent, and the SaleIdentity behind `once`
 * carries it from one attempt to the next. Settings such as order_token are written only after the
 * row is stored. The last methods turn a kept payment or an unsettled try into the text that stops
 * a cart from being dropped.
 */
#include "flows/sale_router.h"

#include "apis/api_response.h"
#include "apis/order_api_delivery.h"
#include "billing/money.h"
#include "helper/clock.h"
#include "database/key_const.h"
#include "database/db_order.h"
#include "database/local_database.h"
#include "flows/server_order_recheck.h"
#include "model/order_records.h"
#include "provider/place_order_link.h"
#include "rules/delivery_order_rules.h"
#include "rules/order_settlement.h"
#include "rules/pay_mode_rules.h"
#include "ui/common/trevko_theme.h"
#include "ui/common/unanswered_send.h"

#include <QDebug>

#include <exception>

// One sign is enough here: success is compared in its text form, while status must be a JSON
// number, so a status of "200" as text does not count.
bool SaleRouter::accepted(const Json &reply)
{
    if (!reply.is_object()) return false;
    if (reply.contains("success") && rec::textForm(reply["success"]) == QLatin1String("1")) return true;
    const auto st = reply.find("status");
    return st != reply.end() && st->is_number() && st->get<double>() == 200.0;
}

// Checks and counts in one call, before the sale is stored. The caller therefore takes a
// FocSnapshot first and restores it when the sale stops; otherwise a retry would be counted twice.
bool SaleRouter::keepLocalUnderFocLimit(const std::optional<PaymentMode> &mode, double grandTotal)
{
    if (!paymodes::focOrRnpl(mode)) return true;
    if (!KeyConst::retriveVal(QStringLiteral("checkfoc"))) return true;

    const QString today = clockNow().date().toString(QStringLiteral("yyyy-MM-dd"));
    const QString focDt = KeyConst::retriveString(QStringLiteral("foc_dt"));
    // Usage saved on another day reads as 0, so the count starts afresh each day without a reset
    // being written.
    const double used = (focDt.isEmpty() || focDt != today)
                            ? 0
                            : Money::parse(KeyConst::retriveString(QStringLiteral("foc_used_val")));
    const QString limitText = KeyConst::retriveString(QStringLiteral("foc_limit_val"));
    const double limit = limitText.isEmpty() ? 200 : Money::parse(limitText);
    const double remaining = limit - used;
    // With the default limit of 200 and 150 used, 50 remain: a total of 50 still fits and saves
    // 200 as used, a total of 60 is refused and writes nothing.
    if (remaining < 0 || remaining < grandTotal) return false;
    const double now = used + grandTotal;
    const bool whole = now == double(qint64(now));
    KeyConst::saveString(QStringLiteral("foc_used_val"), whole ? QString::number(qint64(now)) : rec::numberText(now));
    KeyConst::saveString(QStringLiteral("foc_dt"), today);
    return true;
}

// Without `once`, or without a sale in it, nothing is remembered and each call allocates a new
// number.
QCoro::Task<void> SaleRouter::numberOnce(SendOrderPojo &record, OrderBuilder::SaleOnce *once, bool withDisplay)
{
    SaleIdentity *sale = once ? once->sale.get() : nullptr;
    // A kept order number marks the sale as already numbered; the queue is not asked again.
    if (sale && !sale->sentOrderNo.isEmpty()) {
        record.orderNo = sale->sentOrderNo;
        record.token = sale->sentToken;
        if (withDisplay && !sale->sentDisplayToken.isEmpty()) record.displayToken = sale->sentDisplayToken;
        co_return;
    }
    // A throw here leaves the sale's kept numbers empty, so the next attempt allocates afresh.
    const InvoiceAllocation a = co_await RetailInvoice::allocateNumber(record, withDisplay);
    if (!sale) co_return;
    sale->sentOrderNo = a.orderNo;
    sale->sentToken = a.token;
    sale->sentDisplayToken = withDisplay ? a.displayToken : QString();
}

QCoro::Task<RouteOutcome> SaleRouter::sendFocOrder(SendOrderPojo &record, QWidget *ctx, OrderBuilder::SaleOnce *once,
                                                   Json *answer)
{
    try {
        co_await numberOnce(record, once, true);
    } catch (const std::exception &e) {
        qWarning().noquote() << "FOC numbering failed:" << e.what();
        ApiResponse().showMsg(ctx, kAllocationFailedMsg);
        co_return RouteOutcome::StayOpen;
    }
    // The request works on a copy; route later notes `record` as the body that went out if the
    // answer is lost.
    SendOrderPojo copy = record;
    const Json reply = co_await orderAPI::sendFOCOrder(copy, ctx);
    if (answer) *answer = reply;
    co_return accepted(reply) ? RouteOutcome::Added : RouteOutcome::StayOpen;
}

QCoro::Task<bool> SaleRouter::deliveryUpdateStillAsSeen(QWidget *ctx)
{
    // Copied before the first wait, so the comparison keeps to one order even if the global
    // changes meanwhile.
    const std::optional<SendOrderPojo> taken = PlaceOrderGlobals::updatingOrder;
    if (!taken) co_return true;
    Order_DetailPojo seen;
    seen.orderId = taken->orderId;
    seen.status = taken->orderStatus;
    seen.paymentStatus = taken->paymentStatus;
    seen.payMode = taken->payMode;
    seen.partPaymentFlag = taken->partPaymentFlag;
    seen.partPaymentAmt = taken->partPaymentAmt;
    // Not its total or lines: an update of ours whose answer was lost changed those.
    const QString id = deliveryorder::plain(taken->orderId);
    // The widget can be destroyed while the recheck is awaited; the guard then turns null instead
    // of dangling.
    QPointer<QWidget> guard(ctx);
    const std::optional<orderrecheck::Current> now =
        co_await orderrecheck::recheck(ctx, orderrecheck::deliveryFetch(id), seen, id, {});
    if (!now) co_return false;
    // A cancelled order takes no update, whatever the copy carried.
    if (now->order.status == QLatin1String("4")) {
        ApiResponse().showMsg(guard, trevko::tr(QStringLiteral("order_changed_elsewhere")));
        co_return false;
    }
    co_return true;
}

// An update passes two gates before it is sent: the stored order must still be as seen, and an
// earlier unanswered update must allow it. A new order only needs its number. On any early stop
// `answer` is left untouched.
QCoro::Task<RouteOutcome> SaleRouter::sendDeliveryOrder(SendOrderPojo &record, bool deliveryUpdate, QWidget *ctx,
                                                        OrderBuilder::SaleOnce *once, Json *answer)
{
    Json reply;
    if (deliveryUpdate) {
        // The server may hold an update whose answer was lost: the next one
        // of that order asks first (its lines would be added again).
        const QString key = unansweredSend::keyFor(QStringLiteral("delivery_update_order"), record.orderId.value_or(QString()));
        if (!co_await deliveryUpdateStillAsSeen(ctx)) co_return RouteOutcome::StayOpen;
        if (!co_await unansweredSend::mayGo(ctx, key, QStringLiteral("Check the delivery order's lines before updating it again.")))
            co_return RouteOutcome::StayOpen;
        SendOrderPojo copy = record;
        reply = co_await orderAPI::updateDeliveryOrder(copy, ctx);
        // Must follow every send, since mayGo judges the next update by what is noted under this
        // key.
        unansweredSend::note(key, reply);
    } else {
        bool numbered = true;
        try {
            co_await numberOnce(record, once, false);
        } catch (const std::exception &e) {
            qWarning().noquote() << "delivery numbering failed:" << e.what();
            numbered = false;
        }
        if (!numbered) {
            ApiResponse().showMsg(ctx, kAllocationFailedMsg);
            co_return RouteOutcome::StayOpen;
        }
        SendOrderPojo copy = record;
        reply = co_await orderAPI::sendDeliveryOrder(copy, ctx);
    }
    if (answer) *answer = reply;
    // Stricter than accepted(): both signs are required, so a reply with success "1" but no status
    // keeps the dialog open.
    const bool ok = reply.is_object() && reply.contains("success") && rec::textForm(reply["success"]) == QLatin1String("1") &&
                    reply.contains("status") && reply["status"].is_number() && reply["status"].get<double>() == 200.0;
    co_return ok ? RouteOutcome::Added : RouteOutcome::StayOpen;
}

QCoro::Task<std::optional<InvoiceAllocation>> SaleRouter::storeLocal(SendOrderPojo &record, bool foodCourtSent,
                                                                     QString userId, bool allowDt, QWidget *ctx,
                                                                     std::function<void()> withSale)
{
    std::optional<InvoiceAllocation> result;
    bool failed = false;
    const QString state = foodCourtSent ? QStringLiteral("yes") : QStringLiteral("no");
    try {
        // The row and the `withSale` changes are made inside this call; if it throws, the record's
        // orderId and the settings below stay as they were.
        InvoiceAllocation a = co_await RetailInvoice::allocateAndSave(record, state, userId, std::move(withSale));
        result = a;
    } catch (const std::exception &e) {
        qWarning().noquote() << "bill number allocation failed:" << e.what();
        failed = true;
    }
    if (failed) {
        ApiResponse().showMsg(ctx, kAllocationFailedMsg);
        co_return std::nullopt;
    }
    record.orderId = QString::number(result->orderId);
    KeyConst::saveString(QStringLiteral("order_token"), result->orderNo);
    if (allowDt) {
        KeyConst::saveString(QStringLiteral("display_token"), record.displayToken.value_or(QString()));
        KeyConst::saveString(QStringLiteral("dt_date"), record.orderTime);
    }
    co_return result;
}

int64_t SaleRouter::storeSentElsewhere(SendOrderPojo &record, const QString &orderNo, const QString &displayToken,
                                       const QString &userId, bool allowDt, bool numberedHere,
                                       const std::function<void()> &withSale)
{
    const QString no = record.orderNo.value_or(QString());
    const QString stamp = record.orderTimestamp.value_or(QString());
    int64_t id = 0;
    {
        // The lookup and the insert share one transaction, and commit is reached only if both
        // addOrder and `withSale` return without throwing.
        sqldb::Transaction tx(LocalDatabase::db().database());
        // An existing row means an earlier attempt stored the sale. `withSale` is skipped then, so
        // stock and wallet are not taken a second time.
        if (const auto existing = DBOrder::checkOrder(no, stamp)) {
            id = *existing;
        } else {
            // The JSON is made before the row id is known, so the stored text does not carry the
            // orderid set below.
            id = DBOrder::addOrder(
                LocalOrderPojo(QStringLiteral("yes"), rec::dump(record.toJson(true)), record.orderTime, userId));
            if (withSale) withSale();
        }
        tx.commit();
    }
    record.orderId = QString::number(id);
    // route passes true for the e-invoice and food-court roads, and false for the LAN master,
    // whose numbers are first recorded here.
    if (numberedHere) return id;
    KeyConst::saveString(QStringLiteral("order_token"), orderNo);
    if (allowDt) {
        KeyConst::saveString(QStringLiteral("display_token"), displayToken);
        KeyConst::saveString(QStringLiteral("dt_date"), record.orderTime);
    }
    return id;
}

// Needs a current sale, as the pointer is dereferenced unchecked by this method; heldRefusal
// accepts null.
QString SaleRouter::unsettledHandOver()
{
    return unsettledNotice(*PlaceOrderGlobals::currentSale());
}

// The kept terminal payment is looked at first, so its notice wins when a try is unsettled too.
// buildjson also asks this before it lets a sale become an estimate.
QString SaleRouter::heldRefusal(const std::shared_ptr<SaleIdentity> &sale, const QWidget *context)
{
    if (!sale) return QString();
    const QString kept =
        settlement::keptNotice(settlement::forSale(sale), QStringLiteral("terminal_payment_kept"), context);
    if (!kept.isEmpty()) return kept;
    return unsettledNotice(*sale);
}

QString SaleRouter::cartHeld(const QWidget *context) { return heldRefusal(PlaceOrderGlobals::currentSale(), context); }
