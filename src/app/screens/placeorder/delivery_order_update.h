#pragma once
// The billing screen's delivery action: the delivery order list, and the
// conversion of a stored delivery order into cart lines so the cashier can
// change it and check out again (the payment dialog then updates it).

#include "model/dish_order_pojo.h"
#include "model/order_records.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class PlaceOrderLink;
class QWidget;

namespace deliveryOrderUpdate {

// The stored order chosen on the delivery detail screen, as fetched (the
// detail screen sets it beside PlaceOrderGlobals::updatingOrder).
inline std::optional<Order_DetailPojo> storedOrder;

struct Converted {
    std::vector<DishOrderPojo> lines;
    std::vector<int64_t> ids;
    // The free lines of buy-x-get-y offers, kept beside the cart under their
    // offer keys; the paid lines of their items carry the same key.
    std::vector<DishOrderPojo> offerLines;
    std::vector<QString> offerKeys;
    // The order's discount JSON text with "discount_amount" rewritten, when
    // it had one (neither empty nor "0").
    std::optional<QString> discount;
    // Names of lines whose item is no longer in the catalogue (kept as stored).
    QStringList missing;
};

// The bill percentage of a stored discount text ("discount_per"), or 0.
double billPercent(const OptText &discount);

// The cart lines of a stored order. `amount` formats an amount with the
// outlet's decimal count.
Converted convert(const Order_DetailPojo &order, const std::function<QString(double)> &amount);

// setItemList: replaces the cart by the converted lines and recalculates.
QCoro::Task<void> setItemList(PlaceOrderLink &link, QWidget *context, Order_DetailPojo order);

// deliveryClick: the order list of `route` ("DeliveryList", or
// "OnlineOrderList", which passes its detail's result on the same way) and
// what its result asks for. `onTitle` shows the home screen's order-type
// caption.
QCoro::Task<void> deliveryClick(PlaceOrderLink &link, QWidget *context, QObject *waiterService,
                                std::function<void(const QString &)> onTitle, QString route);

} // namespace deliveryOrderUpdate
