#pragma once
// The outlet's free-of-charge orders (route "FOCOrderList"), read from the
// outlet server; in landscape the selected one shows beside the list.

#include "screens/orders/server_order_page.h"

#include <optional>
#include <vector>
#include <qcoro/qcorotask.h>

// The outlet's free-of-charge orders.
class FOCOrderList : public ServerOrderPage {
    Q_OBJECT
public:
    explicit FOCOrderList(QWidget *parent = nullptr);

    QCoro::Task<void> getData() override;
    void reload();
    QCoro::Task<void> tapRow(OrderListPojo entry);

    const std::vector<OrderListPojo> &rows() const { return m_rows; }
    const std::optional<OrderListPojo> &selected() const { return m_selected; }

protected:
    void redraw() override;

private:
    QWidget *orderListUI();
    QWidget *orderRow(const OrderListPojo &entry);

    std::vector<OrderListPojo> m_rows;
    std::optional<OrderListPojo> m_selected;
};
