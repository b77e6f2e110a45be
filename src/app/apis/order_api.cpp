/*
 * Sends order uploads, list and detail queries, status changes, cancellations and later payment or
 * customer changes to the server. Most routines fill Args and pass them with a constant endpoint
 * to call(). sendOrder and updateBarcodePayment use send() instead and handle the progress dialog,
 * exceptions and messages themselves; sendOrder also records the outcome on the local order row.
 * The routines that take a Json reference write fields back into it, so that map has to stay alive
 * until the awaited task has finished.
 */
#include "apis/order_api.h"

#include "apis/screen_feedback.h"
#include "database/db_order.h"
#include "helper/clock.h"
#include "database/key_const.h"

#include <QPointer>
#include <QWidget>

using namespace api;

namespace orderAPI {

namespace {

// Has to stay above the endpoint constants: objects in one source file are initialised from top to
// bottom, and those endpoints copy this vector while they are being built.
const std::vector<Field> kOutlet{restaurantId(), restUniqueId()};

// Works on a copy, so kOutlet itself never grows. outletThen({arg("order_id")}) gives the two
// outlet fields followed by order_id.
std::vector<Field> outletThen(std::initializer_list<Field> more)
{
    std::vector<Field> f = kOutlet;
    f.insert(f.end(), more.begin(), more.end());
    return f;
}

// The caller's map as form fields with the routine's own fields written into
// it: a member of the same name keeps its place and takes the routine's
// value, the others follow in the routine's order. The map is updated too.
struct MapCall {
    // A copy of the given endpoint with its field list rebuilt; name, transport and check stay as
    // they were.
    Endpoint endpoint;
    // The routine's arguments plus the map's own values under names that begin with "map.".
    Args args;
};

// Example: a map with note "a" and status "x", used with kUpdateStatus, gives the fields note,
// status, restaurant_id, rest_unique_id, orderid. The status sent is the routine's argument, not
// "x".
MapCall withMap(const Endpoint &e, const Json &map, Args args)
{
    MapCall out{e, std::move(args)};
    out.endpoint.fields.clear();
    // Runs parallel to e.fields, the untouched original, because the list in out has just been
    // cleared and is filled in a different order.
    std::vector<bool> used(e.fields.size(), false);
    // A map that is not an object adds nothing, and the request then has just the routine's fields
    // in their declared order.
    if (map.is_object()) {
        for (auto it = map.begin(); it != map.end(); ++it) {
            const QString key = QString::fromStdString(it.key());
            bool own = false;
            for (size_t i = 0; i < e.fields.size(); ++i)
                if (e.fields[i].key == key) {
                    out.endpoint.fields.push_back(e.fields[i]);
                    used[i] = own = true;
                    break;
                }
            if (own) continue;
            // The prefix keeps a caller's key from overwriting a routine argument that has the
            // same name.
            const QString argName = QStringLiteral("map.") + key;
            out.endpoint.fields.push_back(arg(key, argName));
            // Only texts go into a form; anything else fails the request.
            out.args.set(argName, it->is_string() ? OptText(QString::fromStdString(it->get<std::string>()))
                                                  : OptText());
        }
    }
    // Adds the routine's fields that the map did not name, so none of them is lost or sent twice.
    for (size_t i = 0; i < e.fields.size(); ++i)
        if (!used[i]) out.endpoint.fields.push_back(e.fields[i]);
    return out;
}

// Uses the original endpoint, not the merged one, so only the routine's own fields are written and
// the caller's other members stay as they are. A field without a value is stored as null.
void writeInto(Json &map, const Endpoint &e, const Args &args)
{
    if (!map.is_object()) map = Json::object();
    try {
        // The list is complete before the first member is written, so a failure while building it
        // leaves the members of the map unchanged.
        for (const FormField &f : buildFields(e, args))
            map[f.key.toStdString()] = f.value ? Json(f.value->toStdString()) : Json(nullptr);
    } catch (const std::exception &) {
        // The settings could not be read; the request already failed with 102.
    }
}

// Takes the endpoint by value, so a caller may pass an altered copy. The map is a reference used
// again after the co_await, so it must outlive the request.
QCoro::Task<Json> statusCall(Endpoint e, Json &map, QWidget *ctx, Args args)
{
    MapCall c = withMap(e, map, args);
    const Json reply = co_await call(c.endpoint, ctx, c.args);
    // Done without looking at the reply: the new values in the map do not mean that the server
    // accepted the change.
    writeInto(map, e, args);
    co_return reply;
}

// Lets callers look up keys without testing the type first: null, a list or a plain text all
// become an empty map.
Json mapOrEmpty(const Json &reply) { return reply.is_object() ? reply : Json::object(); }

} // namespace

// --- the outbox upload ---------------------------------------------------------------

namespace uploadSteps {
namespace {
// Empty until setHook is called, and reached() then does nothing.
Hook g_hook;
}
void setHook(Hook hook) { g_hook = std::move(hook); }
// The hook returns true to go on; false ends the upload at this step by throwing Abandoned.
void reached(const QString &step)
{
    if (g_hook && !g_hook(step)) throw Abandoned{};
}
} // namespace uploadSteps

// Has no field list because the whole order travels in args.body.
const Endpoint kSendOrder{kOrderUploadEndpoint, Via::ObjPostHeader, {}, Check::Message};
const Endpoint kGetOnlineCnt{"get_online_order_count", Via::PostHeader, kOutlet, Check::Quiet};

bool isStatus200(const Json &reply)
{
    if (!reply.is_object()) return false;
    const auto it = reply.find("status");
    return it != reply.end() && it->is_number() && it->get<double>() == 200.0;
}

// Sends the order's "tableid" member under the name "table_id". A body without that member goes
// out as toJson made it.
Json uploadBody(const SendOrderPojo &order)
{
    Json body = order.toJson(false);
    if (auto it = body.find("tableid"); it != body.end()) {
        // The value is copied out first because erase makes the iterator invalid.
        Json table = *it;
        body.erase(it);
        body["table_id"] = std::move(table);
    }
    return body;
}

// Works in three stages: mark the row as queued, send the order, then record what the reply says.
// The row is identified by rowId throughout, and the reply is returned whatever was recorded.
QCoro::Task<Json> sendOrder(SendOrderPojo order, QString rowId, std::optional<QString> brandId, QWidget *ctx)
{
    // Becomes null if the widget is destroyed while the request is under way. After the co_await
    // the raw ctx only tells whether a widget was passed in.
    const QPointer<QWidget> alive(ctx);
    if (ctx) ScreenFeedback::current().showProgress(ctx);
    Json reply;
    try {
        // Inside the try, so a database error derived from std::exception gives the failed() reply
        // and nothing is sent.
        DBOrder::updateStatusqueue(rowId);
        uploadSteps::reached(QStringLiteral("queued"));
        Args args;
        args.body = uploadBody(order);
        // An empty brand id is treated like a missing one.
        if (brandId && !brandId->isEmpty()) args.brandId = brandId;
        reply = co_await send(kSendOrder, args);
    } catch (const std::exception &e) {
        consoleLine(QStringLiteral("error"));
        consoleLine(QString::fromUtf8(e.what()));
        reply = failed();
    }
    // Tests ctx alone, since the dialog has to be closed even when the widget behind it has gone.
    if (ctx) ScreenFeedback::current().hideProgress();
    // Stands after the try block, so Abandoned thrown here leaves the routine before any result is
    // recorded, and the row stays as updateStatusqueue left it.
    uploadSteps::reached(QStringLiteral("replied"));

    // A reply that is not a map, or has neither "status" nor "success", changes nothing on the
    // row. For example, status 500 with "success" marks a failure and shows the message, while
    // status 500 alone marks the failure silently.
    if (reply.is_object()) {
        // "status" 200 first: a reply that carries "success" as well was
        // still accepted, and must not be sent again.
        if (isStatus200(reply)) {
            DBOrder::updateStatus(rowId);
        } else if (reply.contains("success")) {
            DBOrder::updateStatusfail(rowId);
            // The database is updated first and does not depend on the widget; only the message
            // needs it to be still there.
            if (ctx && alive) messageCheck(ctx, reply);
        } else if (reply.contains("status")) {
            DBOrder::updateStatusfail(rowId);
        }
    }
    uploadSteps::reached(QStringLiteral("recorded"));
    co_return reply;
}

QCoro::Task<Json> getOnlineCnt() { co_return co_await call(kGetOnlineCnt, nullptr, {}); }

// --- lists and details -----------------------------------------------------------------

const Endpoint kGetTodaysOrder{"get_all_orders", Via::PostHeader,
                               outletThen({arg("duration").given(), arg("date_param", "dt").given()}), Check::Quiet};
const Endpoint kOrderByPaymentMode{"payment_mode_wise_orders", Via::PostHeader,
                                   outletThen({arg("pay_mode"), arg("duration")}), Check::Quiet};
const Endpoint kOrderList{"get_orders_list_new", Via::PostHeader,
                          outletThen({arg("status"), arg("page_no"), arg("filter_status").given()}), Check::Quiet};
const Endpoint kAdvanceOrderList{"get_advance_order_list", Via::PostHeader,
                                 outletThen({arg("page_no"), arg("date_param").notEmpty()}), Check::Quiet};
const Endpoint kOrderDetail{"get_order_details", Via::PostHeader, outletThen({arg("order_id")}), Check::Quiet};
const Endpoint kCustomerOrderHistory{"customer_order_history", Via::PostHeader, outletThen({arg("cust_id")}),
                                     Check::Quiet};
const Endpoint kGetCancelKot{"cancelled_kot_list", Via::PostHeader, outletThen({arg("start_date"), arg("end_date")}),
                             Check::Quiet};
const Endpoint kGetBarcodeOrder{"get_barcode_payment_order_details", Via::ObjPostHeader, {}, Check::Message};

QCoro::Task<Json> getTodaysOrder(QWidget *ctx, std::optional<QString> dt, std::optional<QString> duration)
{
    Args a;
    if (duration) a.set("duration", duration);
    // The argument is called "dt" but the form field is "date_param"; the two-name arg() in
    // kGetTodaysOrder links them.
    if (dt) a.set("dt", dt);
    co_return co_await call(kGetTodaysOrder, ctx, a);
}

QCoro::Task<Json> orderByPaymentMode(QString payModeId, QString duration, QWidget *ctx)
{
    co_return co_await call(kOrderByPaymentMode, ctx, Args().set("pay_mode", payModeId).set("duration", duration));
}

QCoro::Task<Json> OrderList(QString status, QString pageNo, std::optional<QString> filterStatus)
{
    Args a;
    a.set("status", status).set("page_no", pageNo);
    if (filterStatus) a.set("filter_status", filterStatus);
    co_return co_await call(kOrderList, nullptr, a);
}

QCoro::Task<Json> advanceOrderList(QString date, QString pageNo)
{
    // The date is set even when it is empty, unlike the optional arguments elsewhere; the
    // notEmpty() mark on the endpoint's field deals with that case.
    co_return co_await call(kAdvanceOrderList, nullptr, Args().set("page_no", pageNo).set("date_param", date));
}

QCoro::Task<Json> orderDetail(QString orderId)
{
    co_return co_await call(kOrderDetail, nullptr, Args().set("order_id", orderId));
}

QCoro::Task<Json> customerorderHistory(QString custId)
{
    co_return co_await call(kCustomerOrderHistory, nullptr, Args().set("cust_id", custId));
}

QCoro::Task<Json> getCancelKot(QString startDate, QString endDate)
{
    co_return co_await call(kGetCancelKot, nullptr, Args().set("start_date", startDate).set("end_date", endDate));
}

QCoro::Task<Json> getBarcodeOrder(QString orderTimestamp, QWidget *ctx)
{
    // The outlet fields first, as every order request: the timestamp alone
    // does not say whose order it is.
    Args a;
    // The endpoint declares no fields, so the outlet's identity is put in by hand. The settings
    // are called rest_id and rest_uniq_id, but the body names are restaurant_id and
    // rest_unique_id.
    Json body = Json::object();
    body["restaurant_id"] = KeyConst::retriveString(QStringLiteral("rest_id")).toStdString();
    body["rest_unique_id"] = KeyConst::retriveString(QStringLiteral("rest_uniq_id")).toStdString();
    body["order_timestamp"] = orderTimestamp.toStdString();
    a.body = std::move(body);
    co_return co_await call(kGetBarcodeOrder, ctx, a);
}

// --- status changes ------------------------------------------------------------------

const Endpoint kUpdateStatus{"delivery_update_status", Via::PostHeader,
                             outletThen({arg("orderid"), arg("status")}), Check::Message};
const Endpoint kOnlineOrderUpdateStatus{"online_order_update_status", Via::PostHeader,
                                        outletThen({arg("order_id"), arg("new_state"), userId()}), Check::Message};
// Takes the same fields as kOnlineOrderUpdateStatus and differs only in the server endpoint.
const Endpoint kChangeStatusCustApp{"outlet_online_order_update_status", Via::PostHeader,
                                    outletThen({arg("order_id"), arg("new_state"), userId()}), Check::Message};
const Endpoint kGetRejections{"zomato_rejection_message", Via::PostHeader, {}, Check::Message};

QCoro::Task<Json> updateStatus(QString orderId, QString status, Json &map, QWidget *ctx)
{
    // This request spells the key "orderid", where the two online order updates below use
    // "order_id"; each has to match its own endpoint.
    co_return co_await statusCall(kUpdateStatus, map, ctx, Args().set("orderid", orderId).set("status", status));
}

QCoro::Task<Json> onlineOrderUpdateStatus(QString orderId, QString newState, Json &map, QWidget *ctx)
{
    co_return co_await statusCall(kOnlineOrderUpdateStatus, map, ctx,
                                  Args().set("order_id", orderId).set("new_state", newState));
}

QCoro::Task<Json> changeStatusCustApp(QString orderId, QString newState, Json &map, QWidget *ctx)
{
    // A copy, because the constant is shared by all calls and its check must not change for the
    // others.
    Endpoint e = kChangeStatusCustApp;
    // Without a widget there is nowhere to show a message, so the check is turned down to Quiet.
    if (!ctx) e.check = Check::Quiet;
    co_return co_await statusCall(e, map, ctx, Args().set("order_id", orderId).set("new_state", newState));
}

QCoro::Task<Json> getRejections(QWidget *ctx) { co_return co_await call(kGetRejections, ctx, {}); }

// --- cancellation ------------------------------------------------------------------------

namespace {
// Shared by both cancellation endpoints so that their fields stay the same, as cancelCall fills
// one set of arguments for either.
std::vector<Field> cancelFields()
{
    return outletThen({arg("orderid"), arg("cancellation_reason"), arg("cancellation_date_time"),
                       arg("refund_amount"), arg("refund_amt_pay_mode"), arg("inventory_consume").given()});
}

// The endpoint reference stays valid across the co_await because both callers pass constants at
// namespace scope. The cancellation time is the clock's time when the request is put together, not
// one chosen by the caller.
QCoro::Task<Json> cancelCall(const Endpoint &e, QString orderId, QString reason, QString refundAmount,
                             QString refundPayModeId, QWidget *ctx, std::optional<QString> inventoryFlag)
{
    Args a;
    a.set("orderid", orderId)
        .set("cancellation_reason", reason)
        .set("cancellation_date_time", nowText())
        .set("refund_amount", refundAmount)
        .set("refund_amt_pay_mode", refundPayModeId);
    // Left unset when the caller gives no flag, so a missing choice stays distinct from an
    // explicit one.
    if (inventoryFlag) a.set("inventory_consume", inventoryFlag);
    co_return mapOrEmpty(co_await call(e, ctx, a));
}
} // namespace

const Endpoint kCancelOrder{"cancel_order", Via::PostHeader, cancelFields(), Check::Message};
const Endpoint kCancelEInvoiceOrder{"cancel_einvoice_using_order_id", Via::PostHeader, cancelFields(),
                                    Check::Message};

QCoro::Task<Json> cancelorder(QString orderId, QString reason, QString refundAmount, QString refundPayModeId,
                              QWidget *ctx, std::optional<QString> inventoryFlag)
{
    co_return co_await cancelCall(kCancelOrder, orderId, reason, refundAmount, refundPayModeId, ctx, inventoryFlag);
}

QCoro::Task<Json> cancelEInvoiceorder(QString orderId, QString reason, QString refundAmount,
                                      QString refundPayModeId, QWidget *ctx, std::optional<QString> inventoryFlag)
{
    co_return co_await cancelCall(kCancelEInvoiceOrder, orderId, reason, refundAmount, refundPayModeId, ctx,
                                  inventoryFlag);
}

// --- changes after the sale ----------------------------------------------------------

const Endpoint kUpdateOrderDetail{"update_order", Via::ObjPostHeader, {}, Check::Message};
const Endpoint kUpdateOrderPayment{"update_order_payment_mode", Via::PostHeader,
                                   outletThen({arg("order_id"), arg("pay_mode"), userId(), arg("txn_id").given()}),
                                   Check::Message};
const Endpoint kUpdatePayment{"part_payment_update", Via::PostHeader,
                              outletThen({arg("order_id"), arg("part_payment_amt"), arg("part_pay_last_updated_at")}),
                              Check::Message};
const Endpoint kUpdateOrderCustomer{"update_order_customer", Via::PostHeader,
                                    outletThen({arg("order_id"), arg("cust_name"), arg("cust_phone"),
                                                arg("cust_email"), arg("cust_address"), arg("cust_tax_id"),
                                                arg("birth_date").given(), arg("customer_custom_fields").given()}),
                                    Check::Message};
const Endpoint kUpdateBarcodePayment{"barcode_payment_order_pay", Via::ObjPostHeader, {}, Check::Message};

// The map becomes the whole body and nothing is added to it here, not even the outlet's identity,
// so the caller has to supply every member.
QCoro::Task<Json> updateOrderDetail(Json map, QWidget *ctx)
{
    Args a;
    a.body = std::move(map);
    co_return mapOrEmpty(co_await call(kUpdateOrderDetail, ctx, a));
}

QCoro::Task<std::optional<Json>> updateOrderPayment(QString orderId, QString payModeId, QWidget *ctx,
                                                    std::optional<QString> txnRecord)
{
    Args a;
    a.set("order_id", orderId).set("pay_mode", payModeId);
    if (txnRecord) a.set("txn_id", txnRecord);
    const Json reply = co_await call(kUpdateOrderPayment, ctx, a);
    // Returns no value instead of an empty map, so the caller can tell an unusable reply from a
    // map with nothing in it.
    if (!reply.is_object()) co_return std::nullopt;
    co_return reply;
}

// The update time comes from the caller and is passed on as given; like updateOrderPayment, this
// returns no value for a reply that is not a map.
QCoro::Task<std::optional<Json>> updatePayment(QString orderId, QString partPaymentAmt, QString updatedAt,
                                               QWidget *ctx)
{
    const Json reply = co_await call(kUpdatePayment, ctx,
                                     Args()
                                         .set("order_id", orderId)
                                         .set("part_payment_amt", partPaymentAmt)
                                         .set("part_pay_last_updated_at", updatedAt));
    if (!reply.is_object()) co_return std::nullopt;
    co_return reply;
}

QCoro::Task<Json> updateOrderCustomer(QString orderId, CustomerPojo customer, QWidget *ctx)
{
    Args a;
    a.set("order_id", orderId)
        .set("cust_name", customer.name)
        .set("cust_phone", customer.phoneNo)
        .set("cust_email", customer.email)
        .set("cust_address", customer.address)
        .set("cust_tax_id", customer.taxId);
    if (customer.birthDate) a.set("birth_date", customer.birthDate);
    // An empty set of custom fields counts as absent. Otherwise customFieldsWire turns it into the
    // form sent in this one field.
    if (customer.customerCustomFields && !customer.customerCustomFields->empty())
        a.set("customer_custom_fields", customFieldsWire(*customer.customerCustomFields));
    co_return mapOrEmpty(co_await call(kUpdateOrderCustomer, ctx, a));
}

// Writes the outlet's identity into the caller's map and sends the result as the body. The map is
// used after the dialog opens and keeps the added members even when the request fails.
QCoro::Task<Json> updateBarcodePayment(Json &map, QWidget *ctx)
{
    const QPointer<QWidget> alive(ctx);
    // The progress dialog opens before the settings are read.
    if (ctx) ScreenFeedback::current().showProgress(ctx);
    Json reply;
    try {
        // Anything that is not an object is replaced, since members can only be set by name on an
        // object.
        if (!map.is_object()) map = Json::object();
        map["restaurant_id"] = KeyConst::retriveString(QStringLiteral("rest_id")).toStdString();
        map["rest_unique_id"] = KeyConst::retriveString(QStringLiteral("rest_uniq_id")).toStdString();
        Args a;
        // A copy, so the caller's map is still whole afterwards.
        a.body = map;
        reply = co_await send(kUpdateBarcodePayment, a);
    } catch (const std::exception &e) {
        consoleLine(QStringLiteral("error"));
        consoleLine(QString::fromUtf8(e.what()));
        // A failure is turned into an ordinary reply, so the steps below close the dialog and
        // check it like an answer from the server.
        reply = failed();
    }
    if (ctx) ScreenFeedback::current().hideProgress();
    // Comes after the dialog is closed and, unlike in sendOrder, runs for every kind of reply,
    // provided the widget still exists.
    if (ctx && alive) messageCheck(ctx, reply);
    co_return reply;
}

// Uses a 24-hour clock with leading zeros, so five past nine in the morning ends in 09:05:00 and
// sorting the texts sorts the times.
QString nowText() { return clockNow().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

} // namespace orderAPI
