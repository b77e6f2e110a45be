#pragma once
// Order screens that only read the outlet server, fetched whole each time:
// the kitchen-order lines cancelled between two dates (route "CancelKOTs"),
// the free-of-charge orders and the detail of one (routes "FOCOrderList" and
// "FOCOrderDetail"), and the orders of one customer with what a part-paid
// sale still owes (route "CustomerOrderList").

#include "model/order_records.h"
#include "model/record_rules.h"
#include "ui/common/routegenerator.h"

#include <QDate>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

class QVBoxLayout;

// Shared frame: an app bar and a body rebuilt on every redraw, and the
// server's last reply (none while a read runs).
class ServerOrderPage : public QWidget {
    Q_OBJECT
public:
    explicit ServerOrderPage(QWidget *parent = nullptr);

    virtual QCoro::Task<void> getData() = 0;
    const std::optional<Json> &replyState() const { return m_reply; }

protected:
    void setPage(QWidget *bar, QWidget *body);
    void resizeEvent(QResizeEvent *e) override;
    virtual void redraw() = 0;
    // The reply dropped, the page redrawn and read again.
    void readAgain();
    // The progress mark while no reply is in, the failed reply's body (its
    // retry reads again); null for a reply to show.
    QWidget *replyBody();
    QWidget *failedBody();
    // A list reply's rows into `rows`; any other reply stays as the failure.
    template <typename Row>
    void takeList(const Json &reply, std::vector<Row> &rows, const QString &skipped);
    // A tap on an order of a list: its page in portrait (the list read again
    // after it closes); in landscape the pane shows it afresh (`select` sets
    // or drops the selection).
    QCoro::Task<void> openOrder(QString route, QString orderId, std::function<void(bool)> select);

    bool m_portrait = true;
    std::optional<Json> m_reply;

private:
    QVBoxLayout *m_root = nullptr;
    QPointer<QWidget> m_bar, m_body;
};

// The kitchen-order lines cancelled between two dates.
class CancelKOTScreen : public ServerOrderPage {
    Q_OBJECT
public:
    explicit CancelKOTScreen(QWidget *parent = nullptr);

    QCoro::Task<void> getData() override;
    // kind "start" or "end".
    QCoro::Task<void> _selectDate(QString kind);
    void search();

    QDate startDate() const { return m_start; }
    QDate endDate() const { return m_end; }
    const Json &rows() const { return m_rows; }

protected:
    void redraw() override;

private:
    QDate m_start, m_end;
    Json m_rows = Json::array();
};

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
