#pragma once
// The outlet's own points programme: finds the sale's customer at the
// outlet server (or adds one), shows the details and points, and offers to
// pay the whole amount or to redeem the points first and pay the rest. A
// redemption is confirmed with the one-time code the outlet server sends to
// the customer's phone. Opened in continue mode by the billing screen's
// checkout (under its name) and, without it, by the payment dialog's
// points opener, which this file installs.

#include "helper/request_ticket.h"
#include "model/customer_records.h"
#include "rules/loyalty_rules.h"
#include "ui/common/dialog_helper.h"
#include "ui/customer/customer_form_widgets.h"
#include "ui/loyalty/loyalty_view.h"

#include <QDate>
#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class TextController;
class QWidget;

class CustLoyaltyDialog : public loyaltyui::LoyaltyFrame {
    Q_OBJECT
public:
    struct Args {
        bool packInCart = false;
        bool partial = false;
        bool continueMode = false;
        std::optional<CustomerPojo> cardCust;
        QString orderType; // the chosen delivery type text of a delivery order, else ""
        QString amount;
    };
    explicit CustLoyaltyDialog(Args args, QWidget *parent = nullptr);

    const std::optional<CustomerPojo> &customer() const { return m_cust; }
    const loyaltyRules::PointsRedemption &redemption() const { return m_red; }
    bool codeStage() const { return m_codeSent; }
    std::optional<QDate> birthDate() const { return m_birth; }
    std::vector<FieldPojo> &fields() { return m_fields; }

    QCoro::Task<void> search();
    QCoro::Task<void> pay();
    QCoro::Task<void> redeemAndPay();
    QCoro::Task<void> verify();
    void continueClick();
    QCoro::Task<void> pickBirthDate();
    QCoro::Task<void> changeAddress();
    void setCustData(const CustomerPojo &c);

    static QCoro::Task<DialogResult> open(QWidget *context, Args args);

private:
    QCoro::Task<void> searchCust(QString text);
    bool required() const;
    bool skipShown() const;
    // Steps shared by pay and redeem: the checks and the custom fields.
    QCoro::Task<bool> checkForm();
    QString fmt(const QString &v) const;
    void redraw();

    Args m_args;
    QString m_rate, m_lastCustNo;
    bool m_addCustPh = false;
    std::optional<CustomerPojo> m_cust;
    loyaltyRules::PointsRedemption m_red;
    std::optional<QDate> m_birth;
    std::vector<FieldPojo> m_fields;
    std::vector<CustomerPojo> m_locals;
    bool m_codeSent = false;
    TextController *m_search, *m_name, *m_phone, *m_address, *m_tax, *m_otp;
    QWidget *m_form = nullptr;
    QWidget *m_otpForm = nullptr;
    customerui::LookupFill m_fill;
    LatestOnly m_searches;
};
