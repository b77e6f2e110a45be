#pragma once
// The wallet payment of a food-court outlet: the customer is looked up by
// phone among the customers of the outlet's food court, whose record brings
// its wallet balance. The sale goes on only when the balance covers the
// amount; no credit, no top-up, no code. Found customers are kept in the
// local customer table. Closes with {"bal", "cust"} or with nothing.

#include "ui/wallet/wallet_dialog_base.h"

class FoodCourtWalletDialog : public WalletDialogBase {
    Q_OBJECT
public:
    explicit FoodCourtWalletDialog(QString payable, QWidget *parent = nullptr);

    QCoro::Task<void> searchCust() override;
    void continueClick();

    walletRules::Figures figures() const;

    static QCoro::Task<DialogResult> open(QWidget *context, QString payable);

private:
    // No top-up here.
    QCoro::Task<void> openAddWallet() override { co_return; }
    void redraw() override;
};
