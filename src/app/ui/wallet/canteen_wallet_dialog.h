#pragma once
// The wallet payment of a canteen outlet: the customer is looked up by
// phone in the local customer table first (which keeps the card and its
// balance), then on the outlet server by phone or card number. The dialog
// shows the card balance against the amount, can ask the server for the
// card's balance, and goes on as a debit or, where the outlet allows it, on
// wallet credit (after a question). Until the outlet's credit setting has
// been read, credit counts as off. A top-up goes through the wallet balance
// screen. Closes with {"bal", "cust"} or with nothing.

#include "model/customer_records.h"
#include "rules/wallet_rules.h"
#include "ui/common/alert_dialog_style.h"
#include "ui/common/dialog_helper.h"

#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include <optional>

class QVBoxLayout;
class TextController;
class TrevkoSearch;

class CanteenWalletDialog : public AlertFrame {
    Q_OBJECT
public:
    explicit CanteenWalletDialog(QString payable, QWidget *parent = nullptr);

    QCoro::Task<void> searchCust();
    QCoro::Task<void> searchCustO();
    QCoro::Task<void> checkBal();
    QCoro::Task<void> actionClick();
    QCoro::Task<void> addBalanceClick();
    QCoro::Task<void> openAddWallet();

    walletRules::Figures figures() const;
    const std::optional<CustomerPojo> &found() const { return m_found; }
    const QString &creditSetting() const { return m_credit; }
    TextController *searchText() const { return m_search; }
    void getInfo();

    static QCoro::Task<DialogResult> open(QWidget *context, QString payable);

protected:
    void fitToWindow(const QWidget *window) override;

private:
    void redraw();

    QString m_payable;
    QString m_credit = QStringLiteral("disable"); // outlet_wallet_credit, off until read
    std::optional<CustomerPojo> m_found;
    TextController *m_search;
    TrevkoSearch *m_box = nullptr;
    QWidget *m_host = nullptr;
    QVBoxLayout *m_hostLayout = nullptr;
    bool m_busy = false;
};
