#pragma once
// The frame of the details of an order kept on this device (an order of
// the upload outbox, an estimate): its lines and bill summary as stored,
// the buttons of its kind below them, and the duplicate receipt. A page of
// its own, or the right-hand pane of its list (embedded: no app bar), which
// passes the callback run after a change.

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

class StoredOrderDetail : public QWidget {
    Q_OBJECT
public:
    ~StoredOrderDetail() override;

    QCoro::Task<void> printClick();

    const std::vector<OrderDetailPojo> &lines() const { return m_lines; }
    // order_status, "3" when empty.
    QString displayStatus() const;
    bool canPrint() const;
    virtual std::vector<localOrders::SummaryRow> summary() const = 0;

protected:
    // estimate: the duplicate receipt is printed as an estimate.
    StoredOrderDetail(std::function<void()> callback, bool embedded, bool estimate, QWidget *parent);

    void resizeEvent(QResizeEvent *e) override;
    void redraw();
    // Runs the list's callback, which may rebuild the list and this pane.
    void notifyList();

    // False when the order is no longer stored: the body says so.
    virtual bool stored() const { return true; }
    // A heading above the lines, or null.
    virtual QWidget *headingWidget(QWidget *) { return nullptr; }
    // The actions below the body.
    virtual QWidget *buttons() = 0;

    std::function<void()> m_callback;
    SendOrderPojo m_order;
    std::vector<OrderDetailPojo> m_lines;
    bool m_printRestricted = false;
    OutletHelper m_outlet;

private:
    bool m_embedded;
    bool m_estimate;
    std::shared_ptr<OtherPrintReceipt> m_printer; // shared: a print outlives a closed screen
    bool m_portrait = true;
    QVBoxLayout *m_root;
    QPointer<QWidget> m_content;
};
