#pragma once
// The orders of one customer with what a part-paid sale still owes (route
// "CustomerOrderList"), read from the outlet server.

#include "screens/orders/server_order_page.h"
#include "ui/common/routegenerator.h"

#include <functional>
#include <optional>
#include <vector>
#include <qcoro/qcorotask.h>

// The orders of one customer.
class CustomerOrderListScreen : public ServerOrderPage {
    Q_OBJECT
public:
    CustomerOrderListScreen(QString custId, QString custName, QWidget *parent = nullptr);

    // The server order detail shown as the landscape pane, with the refresh
    // it calls after an action; the order detail's screen installs it.
    // Without one the pane opens the route's page.
    using DetailPane = std::function<QWidget *(QString orderId, RouteCallback refresh)>;
    static void setDetailPane(DetailPane pane);

    QCoro::Task<void> getData() override;
    QCoro::Task<void> tapRow(CustOrderPojo entry);

    const std::vector<CustOrderPojo> &rows() const { return m_rows; }
    const std::optional<CustOrderPojo> &selected() const { return m_selected; }

protected:
    void redraw() override;

private:
    QWidget *orientationUI();
    QWidget *orderRow(const CustOrderPojo &entry);

    QString m_custId, m_custName;
    std::vector<CustOrderPojo> m_rows;
    std::optional<CustOrderPojo> m_selected;
};
