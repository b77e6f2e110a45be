#pragma once
// Putting back the stock of an order cancelled on the server, when the
// cashier chose to: the lines not cancelled before go back to stock; and
// the rest of what a cancel does on this device, on every road to it.

#include "model/order_records.h"

#include <QString>

class QWidget;

#include <optional>

namespace cancelledStock {

// Starts the stock update and returns; it runs on after the caller's step.
// orderId, when given, stands for the order's own id. An order that cannot
// be read is logged and left.
void restore(const Order_DetailPojo &order, const std::optional<QString> &orderId = std::nullopt);

// After the server confirmed the cancel (the detail's Cancel or a full
// cancel through the update): the stored copy marked cancelled, the stock
// back when `inventory` is "yes", and the Reelo bill reverted when on.
void afterCancel(const Order_DetailPojo &order, const QString &orderId, const std::optional<QString> &inventory,
                 QWidget *ctx);

} // namespace cancelledStock
