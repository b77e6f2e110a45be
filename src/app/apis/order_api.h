#pragma once
// Orders on the outlet server: the outbox upload, the online-order count, the
// order lists and details, status changes, cancellation and changes after
// the sale. Each routine is one request (see endpoint.h); none retries,
// stores or caches anything, and none builds records: callers read the
// replies. The invoice/e-mail/outlet lookups and the delivery, driver, FOC
// and food-court calls of the same library are in order_api_invoice.h and
// order_api_delivery.h (included below).

#include "apis/endpoint.h"
#include "model/customer_records.h"
#include "model/send_order_pojo.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QWidget;

namespace orderAPI {

// --- the outbox upload and the online-order count ---------------------------
extern const api::Endpoint kSendOrder;
extern const api::Endpoint kGetOnlineCnt;

// Uploads one outbox order and records the outcome on its row: "queue"
// while in flight, "yes" on "status" 200, "no" on any other status or a
// client/server "success" code; a reply with neither stays "queue" (the
// uploader's end-of-pass reset puts it back). With a context: progress, and
// the 101/102 toasts. Yields the reply.
QCoro::Task<Json> sendOrder(SendOrderPojo order, QString rowId, std::optional<QString> brandId = std::nullopt,
                            QWidget *ctx = nullptr);
// Points where an upload can be stopped, for tests that stop a pass between
// any two of its steps as a killed process would. Without a hook nothing
// happens; a hook that answers false makes reached() throw Abandoned (not a
// std::exception), which ends the pass with no further writes.
namespace uploadSteps {
struct Abandoned {};
using Hook = std::function<bool(const QString &step)>;
void setHook(Hook hook);
void reached(const QString &step);
} // namespace uploadSteps

// The upload body of an order: its send form, "tableid" moved to "table_id".
Json uploadBody(const SendOrderPojo &order);
// True when the reply's "status" is the number 200.
bool isStatus200(const Json &reply);

// How many online orders wait; the reply unchanged, nothing shown.
QCoro::Task<Json> getOnlineCnt();

// --- lists and details ----------------------------------------------------------
extern const api::Endpoint kGetTodaysOrder;
extern const api::Endpoint kOrderByPaymentMode;
extern const api::Endpoint kOrderList;
extern const api::Endpoint kAdvanceOrderList;
extern const api::Endpoint kOrderDetail;
extern const api::Endpoint kCustomerOrderHistory;
extern const api::Endpoint kGetCancelKot;
extern const api::Endpoint kGetBarcodeOrder;

QCoro::Task<Json> getTodaysOrder(QWidget *ctx, std::optional<QString> dt = std::nullopt,
                                 std::optional<QString> duration = std::nullopt);
QCoro::Task<Json> orderByPaymentMode(QString payModeId, QString duration, QWidget *ctx);
QCoro::Task<Json> OrderList(QString status, QString pageNo, std::optional<QString> filterStatus = std::nullopt);
QCoro::Task<Json> advanceOrderList(QString date, QString pageNo);
QCoro::Task<Json> orderDetail(QString orderId);
QCoro::Task<Json> customerorderHistory(QString custId);
QCoro::Task<Json> getCancelKot(QString startDate, QString endDate);
QCoro::Task<Json> getBarcodeOrder(QString orderTimestamp, QWidget *ctx);

// --- status changes --------------------------------------------------------------
// Each writes its fields into the caller's map (a member of the same name is
// replaced in place, new ones are appended) and posts the map as a form, in
// the map's order. The map's values are texts; any other value fails the
// request (102).
extern const api::Endpoint kUpdateStatus;
extern const api::Endpoint kOnlineOrderUpdateStatus;
extern const api::Endpoint kChangeStatusCustApp;
extern const api::Endpoint kGetRejections;

QCoro::Task<Json> updateStatus(QString orderId, QString status, Json &map, QWidget *ctx);
QCoro::Task<Json> onlineOrderUpdateStatus(QString orderId, QString newState, Json &map, QWidget *ctx);
// Without a context (the automatic accept) nothing is shown.
QCoro::Task<Json> changeStatusCustApp(QString orderId, QString newState, Json &map, QWidget *ctx = nullptr);
QCoro::Task<Json> getRejections(QWidget *ctx);

// --- cancellation ------------------------------------------------------------------
extern const api::Endpoint kCancelOrder;
extern const api::Endpoint kCancelEInvoiceOrder;

// The reply when it is a map, else an empty map. `cancellation_date_time`
// is the time of the call.
QCoro::Task<Json> cancelorder(QString orderId, QString reason, QString refundAmount, QString refundPayModeId,
                              QWidget *ctx, std::optional<QString> inventoryFlag = std::nullopt);
QCoro::Task<Json> cancelEInvoiceorder(QString orderId, QString reason, QString refundAmount,
                                      QString refundPayModeId, QWidget *ctx,
                                      std::optional<QString> inventoryFlag = std::nullopt);

// --- changes after the sale ------------------------------------------------------
extern const api::Endpoint kUpdateOrderDetail;
extern const api::Endpoint kUpdateOrderPayment;
extern const api::Endpoint kUpdatePayment;
extern const api::Endpoint kUpdateOrderCustomer;
extern const api::Endpoint kUpdateBarcodePayment;

// The map posted as JSON unchanged; an empty map when the reply is not one.
QCoro::Task<Json> updateOrderDetail(Json map, QWidget *ctx);
// Nothing when the reply is not a map.
QCoro::Task<std::optional<Json>> updateOrderPayment(QString orderId, QString payModeId, QWidget *ctx,
                                                    std::optional<QString> txnRecord = std::nullopt);
QCoro::Task<std::optional<Json>> updatePayment(QString orderId, QString partPaymentAmt, QString updatedAt,
                                               QWidget *ctx);
// The reply when it is a map, else an empty map.
QCoro::Task<Json> updateOrderCustomer(QString orderId, CustomerPojo customer, QWidget *ctx);
// `restaurant_id` and `rest_unique_id` are set in the caller's map, which is
// then posted as JSON.
QCoro::Task<Json> updateBarcodePayment(Json &map, QWidget *ctx);

// The device's local time as the status and cancel calls send it.
QString nowText();

} // namespace orderAPI

#include "apis/order_api_delivery.h"
#include "apis/order_api_invoice.h"
