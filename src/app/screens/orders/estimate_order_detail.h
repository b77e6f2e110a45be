#pragma once
// One estimate stored on this device, read afresh from tblestimateorder and
// its lines: the lines and bill summary as stored, and the actions cancel,
// reprint and convert into a sale (its lines go into the open billing
// screen's cart). A page of its own (route "EstimateOrderDetail") or the
// right-hand pane of the estimate list, which passes a refresh callback.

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

class EstimateOrderDetail : public QWidget {
    Q_OBJECT
public:
    // Only the record's orderId is used. embedded: the list's pane (no app bar).
    explicit EstimateOrderDetail(SendOrderPojo estimate, std::function<void()> callback = {}, bool embedded = false,
                                 QWidget *parent = nullptr);
    ~EstimateOrderDetail() override;

    void getDetail();
    QCoro::Task<void> convertToInvoice();
    void cancelClick();
    QCoro::Task<void> printClick();

    const SendOrderPojo &estimate() const { return m_estimate; }
    const std::vector<OrderDetailPojo> &lines() const { return m_lines; }
    // False when no estimate row has the given id.
    bool found() const { return m_found; }
    // order_status, "3" when empty.
    QString status() const;
    QString heading() const;
    bool canPrint() const;
    std::vector<localOrders::SummaryRow> summary() const;

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void redraw();
    QWidget *actions();

    QString m_id;
    std::function<void()> m_callback;
    bool m_embedded;
    SendOrderPojo m_estimate;
    std::vector<OrderDetailPojo> m_lines;
    bool m_found = false;
    bool m_printRestricted = false;
    bool m_converting = false;
    OutletHelper m_outlet;
    std::shared_ptr<OtherPrintReceipt> m_printer; // shared: a print outlives a closed screen
    bool m_portrait = true;
    QVBoxLayout *m_root;
    QPointer<QWidget> m_content;
};
