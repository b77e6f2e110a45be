#pragma once
// Redeems a customer's Qova reward points at checkout: asks the programme,
// through the outlet server, how many points the customer may redeem on
// this bill and applies them whole ("apply": {"phone", "redeem_point"}) or
// goes on without them ("btn_skip": true). The billing screen's checkout
// opens it under its name.

#include "model/customer_records.h"
#include "rules/loyalty_rules.h"
#include "ui/common/dialog_helper.h"
#include "ui/loyalty/loyalty_view.h"

#include <qcoro/qcorotask.h>

class TextController;

class QovaDialog : public loyaltyui::LoyaltyFrame {
    Q_OBJECT
public:
    QovaDialog(QString billAmount, std::optional<CustomerPojo> cardCust, QWidget *parent = nullptr);

    loyaltyRules::QovaFlow &flow() { return m_flow; }
    QCoro::Task<void> searchCust();
    void apply();
    void skip();

    static QCoro::Task<DialogResult> open(QWidget *context, QString billAmount, std::optional<CustomerPojo> cardCust);

private:
    void redraw();
    loyaltyRules::QovaFlow m_flow;
    TextController *m_search;
};
