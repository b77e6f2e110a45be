#pragma once
// Pays a sale from a customer's prepaid wallet, the balance of the first
// membership card. The cashier finds the customer on the outlet server; the
// dialog shows the balance against the amount and goes on as a debit, or on
// wallet credit where the outlet and the customer allow it (after a
// question). The brands of the one-time-code switch confirm the payment
// with the code the server sends the customer; the pay action shows only
// once the dialog knows whether the code is asked for. A top-up goes
// through the wallet balance screen. Debits nothing itself: closes with
// {"bal": the balance left, "cust": the customer}, or with nothing.

#include "rules/outlet_helper.h"
#include "ui/wallet/wallet_dialog_base.h"

class TrevkoAutoComplete;

class CustWalletDialog : public WalletDialogBase {
    Q_OBJECT
public:
    CustWalletDialog(QString payable, std::optional<CustomerPojo> customer, QWidget *parent = nullptr);

    // What the server's code request answered (the code itself stays here).
    struct CodeReply {
        bool sent = false;    // "success" 1 with "otp"
        QString code;         // the code to compare with; never shown or logged
    };

    QCoro::Task<void> searchCust() override;
    QCoro::Task<void> getOtp();
    QCoro::Task<void> confirmOtp();
    QCoro::Task<void> btnClick(walletRules::Mode mode, double remaining);
    QCoro::Task<void> openAddWallet() override;

    walletRules::Figures figures() const;
    // None until the outlet identity has been read.
    std::optional<bool> codeRequired() const { return m_codeRequired; }
    const std::optional<CodeReply> &codeReply() const { return m_codeReply; }
    TextController *codeText() const { return m_code; }

    static QCoro::Task<DialogResult> open(QWidget *context, QString payable, std::optional<CustomerPojo> customer);

private:
    QCoro::Task<void> start();
    void getInfo();
    void redraw() override;
    QWidget *detailsPanel(const CustomerPojo &c, const walletRules::Figures &f);
    QWidget *actions(const walletRules::Figures &f);

    std::optional<CustomerPojo> m_given;
    OutletHelper m_outlet;
    QString m_credit; // outlet_wallet_credit
    std::optional<bool> m_codeRequired;
    std::optional<CodeReply> m_codeReply;
    TextController *m_code;
    TrevkoAutoComplete *m_box = nullptr;
};
