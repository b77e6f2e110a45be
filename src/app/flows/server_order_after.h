#pragma once
// What this device does once the server accepted a change that gives part
// of an order back (an update taking lines out, a return), as the full
// cancel does for the whole order: the stock of what was taken out, and the
// member's Reelo bill, reverted and posted again for what is left.

#include "model/order_records.h"

#include <QString>
#include <QStringList>

#include <map>
#include <optional>

namespace orderafter {

// The order's lines back to stock (those not cancelled before); runs on
// after the caller's step. orderId, when given, stands for the order's own id.
void restoreStock(const Order_DetailPojo &order, const std::optional<QString> &orderId = std::nullopt);

// After an accepted update (`payload` as sent to "update_order"): the
// stored copy follows it, the lines taken out go back to stock when
// `inventory` is "yes", and Reelo hears of the bill that is left after the
// `returned` units (by dish id) that went back before it.
void afterUpdate(const Order_DetailPojo &order, const Json &payload, const std::optional<QString> &inventory,
                 const std::map<QString, int> &returned = {});

// After a recorded return (`returned`: every unit returned so far, by dish
// id, this return's included): Reelo hears of the bill that is left.
void afterReturn(const Order_DetailPojo &order, const std::map<QString, int> &returned);

} // namespace orderafter
