#pragma once
// One order as the outlet server keeps it (route "OrderDetail", and the
// landscape pane of the order history and of a customer's order list): its
// header, lines, customer, totals with their breakdown, split and part
// payments, and the actions on it: duplicate receipt, the server's invoice,
// an invoice PDF made here, messaging / SMS / e-mail / receipt link, cancel,
// change of payment type, completing a part payment, editing the customer,
// return and refund, update of the order, and the reorder into the cart
// (which closes the enclosing route with the reorder map).

#include "model/order_records.h"
#include "rules/server_order_rules.h"
#include "screens/orders/server_order_detail.h"

#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include <map>
#include <memory>
#include <optional>

class QVBoxLayout;

class OrderDetailScreen : public ServerOrderDetail {
    Q_OBJECT
public:
    explicit OrderDetailScreen(QString orderId, RouteCallback refresh = {}, QWidget *parent = nullptr);
    ~OrderDetailScreen() override;

    QCoro::Task<void> getInfo();
    QCoro::Task<void> getData() override;
    QCoro::Task<void> openBtnSheet();
    QCoro::Task<void> btnClick(QString action);

    // The reorder map of the loaded order (what reOrder closes the route with).
    QVariantMap reorderMap();
    // The reorder map of the order as the server has it now; none when
    // another till changed it meanwhile (the screen then shows it as it is).
    QCoro::Task<std::optional<QVariantMap>> reorderNow();

    // --- state, for the screen's own tests ----------------------------------------
    QString orderId() const { return m_orderId; }
    const std::optional<Json> &orderReply() const { return m_reply; }
    const std::optional<Order_DetailPojo> &order() const { return m_order; }
    double billDiscountPer() const { return m_billDiscountPer; }
    double paidPartsTotal() const { return m_paidParts; }
    const serverorder::DetailSettings &settings() const { return m_settings; }
    bool settingsRead() const { return m_settingsRead; }

protected:
    QWidget *answeredBody() override;
    int failedTextPx() const override { return 18; }

private:
    QWidget *detailUI();
    QWidget *headerCard();
    QWidget *itemsCard();
    QWidget *customerCard();
    QWidget *calListUI();
    QWidget *partUI();
    QWidget *buttonUI();

    QCoro::Task<void> printBill();
    QCoro::Task<void> invoice();
    QCoro::Task<void> _generateLocalPdf();
    QCoro::Task<void> whatsApp();
    QCoro::Task<void> cancelOrder();
    QCoro::Task<void> openCancelDialog();
    QCoro::Task<void> changePaymentType();
    QCoro::Task<void> partial();
    QCoro::Task<void> updatePart(QString list, QString paidAt);
    QCoro::Task<void> updateCustomer();
    QCoro::Task<void> openReturnScreen();
    QCoro::Task<void> updateOrder();
    QCoro::Task<void> reOrder();
    serverorder::OutboxKey outboxKey(bool withTime) const;
    // Before an action on the order: the order read again, and true when
    // another till did not change it meanwhile (m_order is then the order as
    // read, m_returned what returns gave back); otherwise the cashier is
    // told and the screen shows the order as it is now.
    QCoro::Task<bool> current(bool readReturns);
    // What returns gave back on this bill, read after the order so the detail
    // shows them; only the newest read's answer is kept.
    QCoro::Task<void> readReturns(int ticket);
    std::vector<salereturn::Line> returnLines() const;

    QString m_orderId;
    std::optional<Order_DetailPojo> m_order;
    serverorder::DetailSettings m_settings;
    bool m_settingsRead = false;
    QString m_restId, m_restUniqId;
    double m_billDiscountPer = 0;
    double m_paidParts = 0;
    std::map<QString, int> m_returned;
};
