#pragma once
// One free-of-charge order as the outlet server holds it (route
// "FOCOrderDetail", and the pane of the free-of-charge list).

#include "screens/orders/server_order_page.h"

#include <qcoro/qcorotask.h>

// One free-of-charge order: its lines and a short bill summary.
class FOCOrderDetailScreen : public ServerOrderPage {
    Q_OBJECT
public:
    explicit FOCOrderDetailScreen(QString orderId, QWidget *parent = nullptr);

    QCoro::Task<void> getData() override;
    const Order_DetailPojo &order() const { return m_order; }

protected:
    void redraw() override;

private:
    QString m_orderId;
    Order_DetailPojo m_order;
};
