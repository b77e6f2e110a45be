#pragma once
// One order of the upload outbox: its lines, bill summary and payments as
// stored, with three actions: upload it now, cancel it on the device while
// it still waits for upload, and print a duplicate receipt. A page of its
// own (route "LocalOrderDetail") or the right-hand pane of the device
// order list, which passes a callback run after an upload or a cancel.

#include "screens/orders/stored_order_detail.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <vector>

class LocalOrderDetail : public StoredOrderDetail {
    Q_OBJECT
public:
    // embedded: shown as the list's pane (no app bar).
    explicit LocalOrderDetail(LocalOrderPojo row, std::function<void()> callback = {}, bool embedded = false,
                              QWidget *parent = nullptr);
    ~LocalOrderDetail() override;

    void getDetail();
    void refreshOrder();
    QCoro::Task<void> uploadClick();
    QCoro::Task<void> cancelClick();

    const LocalOrderPojo &row() const { return m_row; }
    const SendOrderPojo &order() const { return m_order; }
    bool canCancel() const;
    bool canUpload() const;
    std::vector<localOrders::SummaryRow> summary() const override;

protected:
    QWidget *buttons() override;

private:
    LocalOrderPojo m_row;
    bool m_busy = false;
};
