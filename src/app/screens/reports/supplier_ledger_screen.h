#pragma once
// One supplier's account as the outlet server keeps it
// ("get_supplier_statement"): the ledger entries (credits and debits) and
// the amount still payable, and a cash payment to the supplier recorded as
// a debit entry of the kind "payment" ("add_supplier_ledger_entry"). The
// report hub opens it after the supplier is picked. A statement that
// cannot be loaded is said under the payable line, with a retry.

#include "model/record_rules.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>

class QVBoxLayout;

class SupplierLedgerScreen : public QWidget {
    Q_OBJECT
public:
    SupplierLedgerScreen(QString supplierId, QString supplierName, QWidget *parent = nullptr);

    const Json &entries() const { return m_entries; }
    double balance() const { return m_balance; }
    const std::optional<Json> &failure() const { return m_failure; }

    QCoro::Task<void> load();
    QCoro::Task<void> recordPayment();

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void redraw();
    void placePayButton();

    QString m_supplierId;
    QString m_supplierName;
    Json m_entries = Json::array();
    double m_balance = 0;
    std::optional<Json> m_failure;
    QVBoxLayout *m_root;
    QWidget *m_payButton = nullptr;
};
