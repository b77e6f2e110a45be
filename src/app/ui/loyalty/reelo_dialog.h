#pragma once
// The customer's Reelo membership at checkout: finds the member by phone,
// offers the redeemable points and the coupons this bill qualifies for,
// confirms a redemption with the one-time code Reelo sends, and closes with
// the choice; a customer with neither is passed on by name and phone. The
// billing screen's checkout opens it under its name.

#include "model/customer_records.h"
#include "rules/reelo_loyalty.h"
#include "ui/common/dialog_helper.h"
#include "ui/loyalty/loyalty_view.h"

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class TextController;

class ReeloDialog : public loyaltyui::LoyaltyFrame {
    Q_OBJECT
public:
    ReeloDialog(QString billAmount, std::optional<CustomerPojo> cardCust, QWidget *parent = nullptr);

    ReeloFlow &flow() { return m_flow; }

    QCoro::Task<void> searchCust();
    void setTab(const QString &tab);
    QCoro::Task<void> tapCoupon(int refId);
    QCoro::Task<void> redeemNow();
    QCoro::Task<void> verify();
    void redeemLater();
    void addWithReelo();
    void skip();

    static QCoro::Task<DialogResult> open(QWidget *context, QString billAmount, std::optional<CustomerPojo> cardCust);

private:
    void redraw();
    void addOffers();
    QCoro::Task<void> checkItemExist();
    QCoro::Task<void> sendCode();

    ReeloFlow m_flow;
    LatestOnly m_searches;
    TextController *m_search, *m_otp, *m_redeem, *m_name, *m_phone;
    std::vector<CustomerPojo> m_locals;
    QWidget *m_otpForm = nullptr;
};
