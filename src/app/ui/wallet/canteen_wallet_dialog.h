#pragma once
// The wallet payment of a canteen outlet: the customer is looked up by
// phone in the local customer table first (which keeps the card and its
// balance), then on the outlet server by phone or card number. The dialog
// shows the card balance against the amount, can ask the server for the
// card's balance, and goes on as a debit or, where the outlet allows it, on
// wallet credit (after a question). Until the outlet's credit setting has
// been read, credit counts as off. A top-up goes through the wallet balance
// screen. Closes with {"bal", "cust"} or with nothing.

#include "helper/request_ticket.h"
#include "ui/wallet/wallet_dialog_base.h"

class CanteenWalletDialog : public WalletDialogBase {
    Q_OBJECT
public:
    explicit CanteenWalletDialog(QString payable, QWidget *parent = nullptr);

    QCoro::Task<void> searchCust() override;
    QCoro::Task<void> searchCustO();
    QCoro::Task<void> checkBal();
    QCoro::Task<void> actionClick();
    QCoro::Task<void> openAddWallet() override;

    walletRules::Figures figures() const;
    const QString &creditSetting() const { return m_credit; }
    void getInfo();

    static QCoro::Task<DialogResult> open(QWidget *context, QString payable);

private:
    void redraw() override;

    QString m_credit = QStringLiteral("disable"); // outlet_wallet_credit, off until read
    LatestOnly m_searches;
};
