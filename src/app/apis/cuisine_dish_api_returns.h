#pragma once
// Sales that touch an earlier bill or a coupon: exchanging a sold bill,
// returning items of a bill, and checking a coupon code.

#include "apis/endpoint.h"

#include <QString>
#include <qcoro/qcorotask.h>

class QWidget;

namespace cuisineDishAPI {

extern const api::Endpoint kExchangeOrder;
extern const api::Endpoint kCreateSaleReturn;
extern const api::Endpoint kCheckCoupon;

// Both write the outlet identity ("restaurant_id", "rest_unique_id") into
// the caller's document before sending it, so the caller's object carries
// them afterwards. Quiet. The exchange goes as JSON; the return as a form of
// its members, which must all be texts (any other value fails with 102).
QCoro::Task<Json> exchangeOrder(Json &document);
QCoro::Task<Json> createSaleReturn(Json &document);
// Progress and the 101/102 toasts; the outlet goes as "outlet_id".
QCoro::Task<Json> checkCoupon(QString couponCode, QWidget *context);

} // namespace cuisineDishAPI
