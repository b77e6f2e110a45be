#pragma once
// DeliveryOrderHelper moves one delivery or online order through its
// statuses: the status buttons it shows, and the action behind each (accept,
// ready, dispatch, delivered, cancel, print) with the order-action dialogs
// on the way and the status request of the order's channel.
//
// The delivery detail makes one in "detail" mode, the rows of the delivery
// and online lists one each in "list" mode (rows make a new one whenever
// they are built). An action keeps the helper's state alive until it ends,
// so a row rebuilt meanwhile does not cut it short; it stops at the next
// step when the screen that opened it is gone.

#include "helper/request_ticket.h"
#include "model/order_records.h"
#include "rules/delivery_order_rules.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QPushButton;
class QWidget;

class DeliveryOrderHelper {
public:
    using OnUpdated = std::function<void()>;
    // The detail screen's action handler ("print", "kitchen_print").
    using PrintCallback = std::function<QCoro::Task<void>(QString action)>;

    DeliveryOrderHelper(QString mode, std::shared_ptr<Order_DetailPojo> order, QWidget *context,
                        OnUpdated onUpdated, PrintCallback kitchenPrint = {}, PrintCallback print = {});
    ~DeliveryOrderHelper();

    // The platform order types (DeliveryOrderHelper.onlinePl): the built-in
    // list until the first helper is made, then the outlet's.
    static QStringList onlinePl();

    // The order acted on (list mode: the fetched copy once an action ran).
    const Order_DetailPojo &order() const;
    std::shared_ptr<Order_DetailPojo> orderPtr() const;
    bool isPlatform() const;
    deliveryorder::Channel channel() const;
    QString mode() const;

    // Preparation minutes and delivery minutes sent with an accept.
    QString prepMinutes() const;
    void setPrepMinutes(const QString &minutes);
    QString deliveryTimeText() const;
    void setDeliveryTimeText(const QString &minutes);

    // The status buttons of the order as it stands, to be laid side by side
    // in equal shares (statusRow does that).
    QList<QPushButton *> statusBtn();
    // A row of them; nullptr when the order has none.
    QWidget *statusRow(QWidget *parent = nullptr);
    static QPushButton *_statusActionButton(const QString &label, const QString &icon,
                                            QColor color = QColor::fromRgba(deliveryorder::kBaseBlue));

    // One action by name; any other name does nothing but the list-mode fetch.
    QCoro::Task<void> btnClick(QString action);
    QCoro::Task<void> acceptOrder();
    QCoro::Task<void> fetchDrivers();
    QCoro::Task<void> paymentModeDialog();
    QCoro::Task<void> fetchRejections();
    QCoro::Task<void> cancelOrderDialog(std::optional<Json> rejectionList = std::nullopt);
    // True when the server took the change.
    QCoro::Task<bool> updateOrderStatus(QString newStatus, deliveryorder::StatusOptions opts = {});

    QString imgTxt() const;

    // One status action on an order at a time, whoever acts (a card or
    // detail tap, the auto-accept queue): a hold to keep across the action,
    // or nothing while another runs.
    static std::optional<OneAtATime::Hold> holdOrder(const QString &orderId);

    struct State;

private:
    std::shared_ptr<State> d;
};
