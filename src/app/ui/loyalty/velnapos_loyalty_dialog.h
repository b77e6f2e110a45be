#pragma once
// The checkout step of the outlet's own loyalty programme (advance
// loyalty): finds the member by phone, offers points up to a maximum or one
// reward, confirms the redemption with a one-time code, and closes with the
// choice; a customer with nothing to redeem is entered or corrected and
// passed on. The billing screen's checkout opens it under its name.

#include "helper/request_ticket.h"
#include "model/customer_records.h"
#include "rules/advance_loyalty.h"
#include "ui/common/dialog_helper.h"
#include "ui/customer/customer_form_widgets.h"
#include "ui/loyalty/loyalty_view.h"

#include <QDate>
#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class TextController;

class VelnaPOSLoyaltyDialog : public loyaltyui::LoyaltyFrame {
    Q_OBJECT
public:
    explicit VelnaPOSLoyaltyDialog(QString billAmount, QWidget *parent = nullptr);

    AdvanceLoyaltyFlow &flow() { return m_flow; }
    std::optional<QDate> birthDate() const { return m_birth; }
    std::vector<FieldPojo> &fields() { return m_fields; }

    // The cashier's actions.
    QCoro::Task<void> searchCust();
    void setTab(const QString &tab);
    QCoro::Task<void> tapReward(int refId);
    QCoro::Task<void> redeemNow();
    QCoro::Task<void> verify();
    void redeemLater();
    void skip();
    void continueClick();
    QCoro::Task<void> pickBirthDate();
    QCoro::Task<void> changeAddress();
    void toggleMore();

    static QCoro::Task<DialogResult> open(QWidget *context, QString billAmount);

private:
    void setCustData(const CustomerPojo &c);
    void redraw();
    void addDetailsForm();
    void addOffers();
    void addPoints();
    void redeemEdited(const QString &text);
    QCoro::Task<void> checkItemExist();

    AdvanceLoyaltyFlow m_flow;
    TextController *m_search, *m_otp, *m_redeem, *m_name, *m_phone, *m_email, *m_address, *m_tax;
    std::optional<QDate> m_birth;
    std::vector<FieldPojo> m_fields;
    std::vector<CustomerPojo> m_locals;
    bool m_earnAll = false;
    bool m_moreOpen = false;
    QWidget *m_form = nullptr;
    QWidget *m_otpForm = nullptr;
    customerui::LookupFill m_fill;
    LatestOnly m_searches;
};
