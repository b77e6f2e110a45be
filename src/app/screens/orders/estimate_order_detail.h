#pragma once
// One estimate stored on this device, read afresh from tblestimateorder and
// its lines: the lines and bill summary as stored, and the actions cancel,
// reprint and convert into a sale (its lines go into the open billing
// screen's cart). A page of its own (route "EstimateOrderDetail") or the
// right-hand pane of the estimate list, which passes a refresh callback.

#include "screens/orders/stored_order_detail.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <vector>

class EstimateOrderDetail : public StoredOrderDetail {
    Q_OBJECT
public:
    // Only the record's orderId is used. embedded: the list's pane (no app bar).
    explicit EstimateOrderDetail(SendOrderPojo estimate, std::function<void()> callback = {}, bool embedded = false,
                                 QWidget *parent = nullptr);
    ~EstimateOrderDetail() override;

    void getDetail();
    QCoro::Task<void> convertToInvoice();
    void cancelClick();

    const SendOrderPojo &estimate() const { return m_order; }
    // False when no estimate row has the given id.
    bool found() const { return m_found; }
    // order_status, "3" when empty.
    QString status() const { return displayStatus(); }
    QString heading() const;
    std::vector<localOrders::SummaryRow> summary() const override;

protected:
    bool stored() const override { return m_found; }
    QWidget *headingWidget(QWidget *body) override;
    QWidget *buttons() override;

private:
    QString m_id;
    bool m_found = false;
    bool m_converting = false;
};
