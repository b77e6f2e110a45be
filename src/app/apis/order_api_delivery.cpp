/*
 * Sends orders straight to the outlet server and makes the follow-up requests for deliveries,
 * riders and FOC orders. The constants at the top describe the requests, and each routine fills in
 * the arguments or body for one of them and awaits call(). Whole orders travel as a JSON body
 * through withBody, while the smaller requests set named arguments. The FOC and food-court sends
 * also go through sentOrToast, which judges the reply and may show a fixed text. Nothing is kept
 * between calls.
 */
#include "apis/order_api_delivery.h"

#include "apis/api_response.h"
#include "database/key_const.h"

#include <QPointer>
#include <QWidget>

using namespace api;

namespace orderAPI {

// The four order uploads list no fields because their whole content is the body given through
// withBody. The endpoints further down list theirs, and each arg() name there has to be the same
// text that the routine passes to Args::set.
const Endpoint kSendDeliveryOrder{"delivery_order_add", Via::ObjPostHeader, {}, Check::Message};
const Endpoint kUpdateDeliveryOrder{"delivery_update_order", Via::ObjPostHeader, {}, Check::Message};
const Endpoint kSendFOCOrder{"foc_order_add", Via::ObjPostHeader, {}, Check::Message};
const Endpoint kSendFoodCourtOrder{"food_court_order_add", Via::ObjPostHeader, {}, Check::Message};
const Endpoint kOrderDeliveryDetail{"get_delivery_order_details", Via::PostHeader,
                                    {restaurantId(), restUniqueId(), arg("order_id")}, Check::Quiet};
const Endpoint kGetDriverList{"get_driver_list", Via::PostHeader, {restaurantId(), restUniqueId()},
                              Check::Message};
const Endpoint kRiderWearMask{"rider_mask_check", Via::PostHeader,
                              {arg("order_id"), arg("wearing_mask"), restaurantId()}, Check::Message};
const Endpoint kRiderBodyTemp{"rider_body_temperature", Via::PostHeader,
                              {arg("order_id"), arg("temp"), arg("phone"), restaurantId()}, Check::Message};
// The order id is called "orderid" in this request, not "order_id" as in the others, and
// updateDeliveryTm sets it under that name.
const Endpoint kUpdateDeliveryTm{"update_delivery_pickup_datetime", Via::PostHeader,
                                 {restaurantId(), restUniqueId(), arg("orderid"), arg("delivery_pickup_datetime")},
                                 Check::Message};
const Endpoint kUpdateOrderItems{"update_order_item_out_of_stock", Via::PostHeader,
                                 {restaurantId(), restUniqueId(), arg("order_id"), arg("item_id")}, Check::Quiet};
const Endpoint kGetFOCList{"foc_order_list", Via::PostHeader, {restaurantId(), restUniqueId()}, Check::Quiet};
const Endpoint kGetFocOrderDetail{"foc_order_details", Via::PostHeader,
                                  {restaurantId(), restUniqueId(), arg("order_id")}, Check::Quiet};

namespace {
Args withBody(Json body)
{
    Args a;
    a.body = std::move(body);
    return a;
}

// The fixed toast of a map reply that is neither a client/server "success"
// reply nor "status" 200.
QCoro::Task<Json> sentOrToast(const Endpoint &e, Json body, QWidget *ctx, const char *notSent)
{
    // Taken before the wait, because the widget can be destroyed while the request is running and
    // the plain ctx pointer would not show it. A null ctx also makes this null, so the test below
    // asks for both: a context was given and it is gone.
    const QPointer<QWidget> alive(ctx);
    const Json reply = co_await call(e, ctx, withBody(std::move(body)));
    if (ctx && !alive) co_return reply;
    if (reply.is_object() && !reply.contains("success")) {
        // Only a numeric status counts: 200 and 200.0 pass, while the text "200", another number
        // or a missing status leads to the toast. The type is tested first because get<double>()
        // throws on a text.
        const auto st = reply.find("status");
        const bool ok = st != reply.end() && st->is_number() && st->get<double>() == 200.0;
        if (!ok) ApiResponse().showMsg(ctx, QString::fromUtf8(notSent));
    }
    co_return reply;
}
} // namespace

QCoro::Task<Json> sendDeliveryOrder(SendOrderPojo order, QWidget *ctx)
{
    co_return co_await call(kSendDeliveryOrder, ctx, withBody(order.toJson(false)));
}

QCoro::Task<Json> updateDeliveryOrder(SendOrderPojo order, QWidget *ctx)
{
    const Json reply = co_await call(kUpdateDeliveryOrder, ctx, withBody(order.toJson(false)));
    co_return reply.is_object() ? reply : Json::object();
}

QCoro::Task<Json> sendFOCOrder(SendOrderPojo order, QWidget *ctx)
{
    co_return co_await sentOrToast(kSendFOCOrder, order.toJson(false), ctx, kFocNotSentMsg);
}

Json foodCourtBody(const SendOrderPojo &order)
{
    Json body = order.toJson(false);
    // The key is renamed, not copied: a table id of "7" leaves as "table_id":"7" and "tableid" is
    // gone from the body. An order without a table id gets no "table_id" here.
    if (order.tableid) {
        body.erase("tableid");
        body["table_id"] = order.tableid->toStdString();
    }
    if (!order.foodCourtId)
        body["food_court_id"] = KeyConst::retriveString(QStringLiteral("foodcourt_id")).toStdString();
    if (!order.foodCourtUniqueid)
        body["food_court_uniqueid"] = KeyConst::retriveString(QStringLiteral("foodcourt_uniq_id")).toStdString();
    return body;
}

QCoro::Task<Json> sendFoodCourtOrder(SendOrderPojo order, QWidget *ctx)
{
    Json body;
    // Only building the body is guarded, so a failed settings read ends here before any request is
    // made.
    try {
        body = foodCourtBody(order);
    } catch (const std::exception &e) {
        // The settings could not be read: the order is not sent.
        consoleLine(QStringLiteral("error"));
        consoleLine(QString::fromUtf8(e.what()));
        // Nothing has been awaited yet, so ctx needs no check that the widget still exists, unlike
        // in sentOrToast.
        messageCheck(ctx, failed());
        co_return failed();
    }
    co_return co_await sentOrToast(kSendFoodCourtOrder, std::move(body), ctx, kOrderNotSentMsg);
}

QCoro::Task<Json> orderDeliveryDetail(QString orderId)
{
    co_return co_await call(kOrderDeliveryDetail, nullptr, Args().set("order_id", orderId));
}

QCoro::Task<std::vector<Waiter>> getDriverList(QWidget *ctx)
{
    const Json reply = co_await call(kGetDriverList, ctx, {});
    // The request is outside the try; only the conversion is guarded. One record that raises
    // RecordTypeError therefore costs the whole list, and the caller sees the same empty result as
    // when there are no drivers.
    try {
        co_return listOf<Waiter>(reply);
    } catch (const RecordTypeError &e) {
        consoleLine(QStringLiteral("error"));
        consoleLine(QString::fromUtf8(e.what()));
        co_return std::vector<Waiter>{};
    }
}

QCoro::Task<Json> riderWearMask(QString orderNo, bool wearing, QWidget *ctx)
{
    // The flag is sent as the word "true" or "false", not as 1 or 0. The last argument of call()
    // turns the progress display off.
    const QString mask = wearing ? QStringLiteral("true") : QStringLiteral("false");
    co_return co_await call(kRiderWearMask, ctx, Args().set("order_id", orderNo).set("wearing_mask", mask), false);
}

QCoro::Task<Json> riderBodyTemp(QString orderNo, QString temperature, QString phone, QWidget *ctx)
{
    co_return co_await call(kRiderBodyTemp, ctx,
                            Args().set("order_id", orderNo).set("temp", temperature).set("phone", phone), false);
}

QCoro::Task<Json> updateDeliveryTm(QString orderId, QDateTime dateTime, QWidget *ctx)
{
    // The time goes out zero-padded on a 24-hour clock and without a time zone, so five past nine
    // in the evening ends in "21:05:00". An invalid QDateTime gives an empty text.
    co_return co_await call(kUpdateDeliveryTm, ctx,
                            Args()
                                .set("orderid", orderId)
                                .set("delivery_pickup_datetime",
                                     dateTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
}

QCoro::Task<Json> updateOrderItems(QString orderId, QStringList itemIds, QWidget *ctx)
{
    // All items share one field: the ids 12 and 15 are sent as "12,15", and an empty list as an
    // empty text.
    co_return co_await call(kUpdateOrderItems, ctx,
                            Args().set("order_id", orderId).set("item_id", itemIds.join(QLatin1Char(','))));
}

QCoro::Task<Json> getFOCList() { co_return co_await call(kGetFOCList, nullptr, {}); }

QCoro::Task<Json> getfocOrderDetail(QString orderId)
{
    co_return co_await call(kGetFocOrderDetail, nullptr, Args().set("order_id", orderId));
}

} // namespace orderAPI
