#pragma once
// Orders on the outlet server, part three: orders sent straight to the
// server while the cashier waits (delivery, FOC, food court), the delivery
// follow-up (detail, drivers, rider checks, times, out-of-stock items) and
// the FOC order list. Each routine is one request.

#include "apis/endpoint.h"
#include "model/login_records.h"
#include "model/send_order_pojo.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <vector>

class QWidget;

namespace orderAPI {

extern const api::Endpoint kSendDeliveryOrder;
extern const api::Endpoint kUpdateDeliveryOrder;
extern const api::Endpoint kSendFOCOrder;
extern const api::Endpoint kSendFoodCourtOrder;
extern const api::Endpoint kOrderDeliveryDetail;
extern const api::Endpoint kGetDriverList;
extern const api::Endpoint kRiderWearMask;
extern const api::Endpoint kRiderBodyTemp;
extern const api::Endpoint kUpdateDeliveryTm;
extern const api::Endpoint kUpdateOrderItems;
extern const api::Endpoint kGetFOCList;
extern const api::Endpoint kGetFocOrderDetail;

inline constexpr const char *kFocNotSentMsg = "FOC order not send";
inline constexpr const char *kOrderNotSentMsg = "Order not send";

QCoro::Task<Json> sendDeliveryOrder(SendOrderPojo order, QWidget *ctx);
// An empty map when the reply is not a map.
QCoro::Task<Json> updateDeliveryOrder(SendOrderPojo order, QWidget *ctx);
// A map reply without "success" and without "status" 200 also shows
// kFocNotSentMsg.
QCoro::Task<Json> sendFOCOrder(SendOrderPojo order, QWidget *ctx);
// The body of a food-court order: the upload form with the table id under
// "table_id" (when the order has one, even empty) and the food-court ids
// that are not set taken from the settings.
Json foodCourtBody(const SendOrderPojo &order);
// As sendFOCOrder, with kOrderNotSentMsg.
QCoro::Task<Json> sendFoodCourtOrder(SendOrderPojo order, QWidget *ctx);

QCoro::Task<Json> orderDeliveryDetail(QString orderId);
// Empty unless the reply is a list (a map, even a "success" 1, gives none).
QCoro::Task<std::vector<Waiter>> getDriverList(QWidget *ctx);
QCoro::Task<Json> riderWearMask(QString orderNo, bool wearing, QWidget *ctx);
QCoro::Task<Json> riderBodyTemp(QString orderNo, QString temperature, QString phone, QWidget *ctx);
QCoro::Task<Json> updateDeliveryTm(QString orderId, QDateTime dateTime, QWidget *ctx);
// Progress, but no toasts.
QCoro::Task<Json> updateOrderItems(QString orderId, QStringList itemIds, QWidget *ctx);

QCoro::Task<Json> getFOCList();
QCoro::Task<Json> getfocOrderDetail(QString orderId);

} // namespace orderAPI
