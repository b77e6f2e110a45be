#pragma once
// One order of the upload outbox: its lines, bill summary and payments as
// stored, with three actions: upload it now, cancel it on the device while
// it still waits for upload, and print a duplicate receipt. A page of its
// own (route "LocalOrderDetail") or the right-hand pane of the device
// order list, which passes a callback run after an upload or a cancel.

#include "model/order_records.h"
#include "model/send_order_pojo.h"
#include "rules/local_orders.h"
#include "rules/outlet_helper.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <vector>

class OtherPrintReceipt;
class QVBoxLayout;

class LocalOrderDetail : public QWidget {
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
    QCoro::Task<void> printClick();

    const LocalOrderPojo &row() const { return m_row; }
    const SendOrderPojo &order() const { return m_order; }
    const std::vector<OrderDetailPojo> &lines() const { return m_lines; }
    // order_status, "3" when empty.
    QString displayStatus() const;
    bool canCancel() const;
    bool canUpload() const;
    bool canPrint() const;
    std::vector<localOrders::SummaryRow> summary() const;

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void redraw();
    QWidget *buttons();

    LocalOrderPojo m_row;
    std::function<void()> m_callback;
    bool m_embedded;
    SendOrderPojo m_order;
    std::vector<OrderDetailPojo> m_lines;
    bool m_printRestricted = false;
    OutletHelper m_outlet;
    std::shared_ptr<OtherPrintReceipt> m_printer; // shared: a print outlives a closed screen
    bool m_portrait = true;
    bool m_busy = false;
    QVBoxLayout *m_root;
    QPointer<QWidget> m_content;
};
