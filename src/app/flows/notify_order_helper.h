#pragma once
// NotifyOrderHelper: the queue of pushed online orders that the outlet has
// accepted or printed without a cashier. The cloud socket hands it each new
// order id (when auto_accept or auto_print is on); the ids wait in the
// setting notify_online_order ({"restid", "brandid", "orderid": ids joined
// by ","}), so they outlive a restart, and are worked through one order at a
// time: fetch, accept a new order (next number and token, status "1" through
// the order's channel) when auto_accept is on, print its bill when auto_print
// and auto_print_bill are on, then take the id out.
//
// Every change of the stored queue reads, changes and writes it in one step
// on the UI thread, so a push and a removal never lose each other's ids. An
// order whose fetch or status request fails stays queued behind the others
// and is tried again by the next pass (the next push, or the next start), so
// it never holds up the orders after it; a pass ends once every id was tried.

#include "model/order_records.h"
#include "services/websocket_service.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <memory>
#include <set>

class QWidget;

class NotifyOrderHelper : public PushedOrderQueue {
public:
    explicit NotifyOrderHelper(QWidget *context);
    ~NotifyOrderHelper() override;

    void storeValue(const QString &orderId) override;
    // A pass over the queue; returns at once when one runs.
    QCoro::Task<void> processData();
    // Takes the id out of the stored queue; true when ids remain.
    bool removeValue(const QString &orderId);

    bool processing() const { return m_processing; }

    // The ids of the stored queue when it is the current outlet's.
    static QStringList queuedIds();
    static void storeIds(const QStringList &ids);

    enum class Outcome { Handled, Failed };

private:
    QCoro::Task<Outcome> getData(QString orderId);
    QCoro::Task<bool> acceptOrder(Order_DetailPojo &order);
    QCoro::Task<bool> updateOrderStatus(Order_DetailPojo &order, QString orderNo, QString token);
    QCoro::Task<void> printBill(Order_DetailPojo order);

    QPointer<QWidget> m_context;
    bool m_processing = false;
    std::set<QString> m_tried; // ids taken up by the pass that runs
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
