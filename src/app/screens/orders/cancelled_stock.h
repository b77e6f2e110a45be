#pragma once
// Putting back the stock of an order cancelled on the server, when the
// cashier chose to: the lines not cancelled before go back to stock.

#include "model/order_records.h"

#include <QString>

#include <optional>

namespace cancelledStock {

// Starts the stock update and returns; it runs on after the caller's step.
// orderId, when given, stands for the order's own id. An order that cannot
// be read is logged and left.
void restore(const Order_DetailPojo &order, const std::optional<QString> &orderId = std::nullopt);

} // namespace cancelledStock
