#pragma once
// Takes back goods of one placed sale: how many units of each line come
// back, a reason, and the settlement: a cash refund or a store credit
// recorded on the server (with its credit note), or a replacement, which
// hands the returned lines to the billing screen as an exchange.
//
// Opened as a page over the window by the order detail; closes with
// {"status": "returned", "mode", "items", "amount", "credit_note_no"} once a
// return was recorded. A return the server recorded is never sent again: a
// credit note that could not be printed is printed again on its own.

#include "helper/request_ticket.h"
#include "model/record_rules.h"
#include "rules/server_order_rules.h"
#include "ui/common/dialog_helper.h"

#include <QPointer>
#include <QVariantMap>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <map>
#include <optional>
#include <vector>

class QLineEdit;
class QVBoxLayout;

class SaleReturnScreen : public QWidget {
    Q_OBJECT
public:
    SaleReturnScreen(QString billNo, qint64 orderId, QString customerName,
                     std::vector<std::map<QString, QString>> lines, QWidget *parent = nullptr);

    // The order as the detail read it: at Refund it is read again with its
    // returns, and the return is refused when another till changed it.
    void setOrder(Order_DetailPojo seen) { m_seen = std::move(seen); }

    // Shows the screen as a page over the window of `context`.
    static QCoro::Task<DialogResult> open(QWidget *context, SaleReturnScreen *screen);

    QCoro::Task<void> _loadReturned();
    QCoro::Task<void> _submit();
    QCoro::Task<bool> _ensureCustomer();
    int _remaining(int index) const;
    double _refundTotal() const;
    int _selectedCount() const;
    void setQty(int index, int qty);
    void setMode(const QString &mode);

    // --- state, for the screen's own tests ----------------------------------------
    QString mode() const { return m_mode; }
    const std::vector<int> &quantities() const { return m_qty; }
    const std::map<QString, int> &returned() const { return m_returned; }
    QString custId() const { return m_custId; }
    const std::optional<QVariantMap> &recorded() const { return m_recorded; }
    // The credit note of the recorded return while it is still to print.
    const std::optional<Json> &pendingNote() const { return m_pendingNote; }
    QString refundText() const;

private:
    // Units of this line back so far, a dish on several lines filling its dearest first.
    int lineReturned(int index) const;
    void redraw();
    QWidget *lineRow(int index);
    QString money(double v) const;
    QCoro::Task<bool> printNote();
    // Takes a returns count in and holds the picks to what it leaves.
    void takeReturned(std::map<QString, int> returned);

    QString m_billNo;
    qint64 m_orderId = 0;
    std::optional<Order_DetailPojo> m_seen;
    QString m_givenName;
    std::vector<salereturn::Line> m_lines;
    std::vector<int> m_qty;
    QString m_mode = QStringLiteral("cash");
    QString m_reason;
    std::map<QString, int> m_returned;
    // The screen's first read and each Refund's re-read: only the newest counts.
    LatestOnly m_returnReads;
    OneAtATime m_submitting;
    QString m_custId, m_memId, m_custName;
    // A recorded return: its result and the credit note still to print.
    std::optional<QVariantMap> m_recorded;
    std::optional<Json> m_pendingNote;
    QVBoxLayout *m_root = nullptr;
    QPointer<QWidget> m_content;
    QPointer<QLineEdit> m_reasonField;
};
