#pragma once
// The device's orders behind two app-bar actions: the cloud icon switches to
// the outlet's server order list (route "OrderList", behind the orders-list
// PIN when that is switched on), and the delete icon clears the orders kept
// on the device, behind the outlet password and a question, only while no
// order waits for upload; an order still being uploaded is kept. Route
// "DeviceOrders", from the side drawer.

#include "screens/orders/local_order_screen.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <cstdint>

class QVBoxLayout;

class DeviceOrderScreen : public QWidget {
    Q_OBJECT
public:
    explicit DeviceOrderScreen(QWidget *parent = nullptr);

    // The row count and the business type, then a redraw.
    void getData();
    QCoro::Task<void> cloudClick();
    QCoro::Task<void> deleteClick();
    // True when the PIN dialog closed with a correct PIN (the given one, or
    // the outlet PIN when it is empty).
    QCoro::Task<bool> openPinDialog(QString title, QString pin);
    void selectTab(const QString &tab);

    const QString &tab() const { return m_tab; }
    const QString &businessType() const { return m_type; }
    int64_t rowCount() const { return m_count; }
    LocalOrderScreen *orderList() const { return m_list; }

private:
    void redraw();

    QString m_tab = QStringLiteral("takeaway");
    QString m_type;
    int64_t m_count = 0;
    QVBoxLayout *m_root;
    QPointer<QWidget> m_content;
    QPointer<LocalOrderScreen> m_list;
};
