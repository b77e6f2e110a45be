#pragma once
// Every action on an order the outlet server holds (a cancel, an accept, a
// payment, an update, a return) acts on the order as the server has it at
// the moment of the tap: the order is read again, compared with the copy the
// screen drew (its status and what was paid on it), and the action is
// refused, with the cashier told why, when another till changed it. The
// caller then shows the order as it is now.
//
// Used by the delivery and online order cards and details (through
// DeliveryOrderHelper), the order history detail, the update screen and the
// bill-counter (barcode) order detail; through Reread, by the payment, rider
// and preparation-time steps that wait in a dialog after the tap.

#include "model/order_records.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QWidget;

namespace orderrecheck {

// Reads the order again; none when the reply holds no readable order.
using Fetch = std::function<QCoro::Task<std::optional<Order_DetailPojo>>()>;
// The order history's and the delivery lists' reads ("get_order_details",
// "get_delivery_order_details"), and the bill counter's by its code.
Fetch historyFetch(QString orderId);
Fetch deliveryFetch(QString orderId);
Fetch barcodeFetch(QString code);

struct Options {
    // Also read what returns gave back, for an action whose figure refunds.
    bool readReturns = false;
    // A reply that holds no order leaves the action on the copy (the list
    // cards, drawn from the list just loaded); otherwise it is refused.
    bool goOnUnread = false;
};

struct Current {
    Order_DetailPojo order;          // as the server has it now
    std::map<QString, int> returned; // units returned so far, by dish id
    bool reread = false;             // false: the copy, on a reply without the order
};

// None: the action must not go on; the cashier was told why
// ("order_changed_elsewhere" or "order_unread_again").
QCoro::Task<std::optional<Current>> recheck(QWidget *ctx, Fetch fetch, Order_DetailPojo seen, QString orderId,
                                            Options options);

// The read of the tap done again right before the action's first
// irreversible step (the terminal, the gateway, the send), for an action
// that waited in a dialog since: the order another till paid, cancelled,
// accepted or changed meanwhile is refused there, never charged or sent.
// Copies share what they found. An empty one re-reads nothing.
class Reread {
public:
    Reread() = default;
    Reread(Fetch fetch, Order_DetailPojo seen, QString orderId, Options options = {});
    explicit operator bool() const { return d != nullptr; }
    // True when the action may go on; false when it must not (the cashier
    // was told why).
    QCoro::Task<bool> stillAsSeen(QWidget *ctx) const;
    // A check refused the action: the caller shows the order as it is now.
    bool refused() const;

private:
    struct Data;
    std::shared_ptr<Data> d;
};

} // namespace orderrecheck
