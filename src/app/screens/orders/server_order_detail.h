#pragma once
// The frame of the detail screens of an order the outlet server holds (a
// delivery or online order, an order of the history): the body rebuilt on
// every redraw (app bar in portrait, a progress mark until the server
// answers, the failed-reply panel with its retry), the list's refresh
// before the order is read again, the totals' breakdown behind a toggle and
// the invoice PDF made here.

#include "helper/request_ticket.h"
#include "model/order_records.h"
#include "rules/delivery_order_rules.h"
#include "ui/common/routegenerator.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class PrintFormat;
class QVBoxLayout;

class ServerOrderDetail : public QWidget {
    Q_OBJECT
public:
    // Reads the order from the server, then redraws.
    virtual QCoro::Task<void> getData() = 0;
    // The host's refresh (it may rebuild the list and this pane), then the
    // order read again.
    QCoro::Task<void> refreshLayout();

    QString roundingText() const { return m_rounding; }

protected:
    ServerOrderDetail(RouteCallback refresh, QWidget *parent);

    void resizeEvent(QResizeEvent *e) override;
    void redraw();
    // The body for a reply that is no failure.
    virtual QWidget *answeredBody() = 0;
    // The pixel size of the failed reply's text.
    virtual int failedTextPx() const { return 16; }

    // The subtotal toggle and the breakdown rows it shows or hides (they
    // stay open across redraws).
    void addBreakdown(QVBoxLayout *v, QWidget *parent, const std::vector<deliveryorder::SummaryRow> &rows,
                      const QString &currency, const PrintFormat &fmt);
    // The invoice PDF of the order made here, shared under the file name.
    QCoro::Task<void> shareLocalPdf(Order_DetailPojo order, QString fileName);

    RouteCallback m_refresh;
    std::optional<Json> m_reply;
    // Each getData takes a ticket; only the newest read's answer is shown
    // (a read after an action while the one before is still out).
    LatestOnly m_reads;
    QStringList m_platformTypes;
    QString m_rounding;
    bool m_portrait = true;

private:
    bool m_breakdownOpen = false;
    QVBoxLayout *m_root = nullptr;
    QPointer<QWidget> m_content;
};
