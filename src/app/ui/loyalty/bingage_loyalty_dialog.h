#pragma once
// Bingage at payment: finds the member by phone, shows the payable amount
// and the Bingage balance, redeems up to the smaller of the two with the
// one-time code Bingage sends, or registers a non-member with this bill.
// It closes with {"action": "redeem", "custName", "custPhone", "payAmt",
// "bill"}, "skip", or nothing; the payment dialog records "bill" with
// Bingage once the sale is stored. The payment dialog opens it through its
// Bingage opener, which this file installs.

#include "model/customer_records.h"
#include "rules/bingage_loyalty.h"
#include "ui/common/dialog_helper.h"
#include "ui/loyalty/loyalty_view.h"

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class TextController;

class BingageLoyaltyDialog : public loyaltyui::LoyaltyFrame {
    Q_OBJECT
public:
    BingageLoyaltyDialog(std::optional<CustomerPojo> cardCust, QString payable, QWidget *parent = nullptr);

    BingageFlow &flow() { return m_flow; }

    QCoro::Task<void> search();
    QCoro::Task<void> searchCust();
    QCoro::Task<void> redeem();
    QCoro::Task<void> submitCode();
    QCoro::Task<void> resendCode();
    void saveRegistration();
    void skip();

    static QCoro::Task<std::optional<Json>> open(QWidget *context, std::optional<CustomerPojo> cardCust, QString payable);

private:
    QCoro::Task<void> checkCardCust(std::optional<CustomerPojo> cardCust);
    void redraw();

    BingageFlow m_flow;
    TextController *m_search, *m_otp, *m_redeem, *m_name, *m_phone;
    std::vector<CustomerPojo> m_locals;
    QWidget *m_registerForm = nullptr;
    QWidget *m_redeemForm = nullptr;
    QWidget *m_codeForm = nullptr;
};
