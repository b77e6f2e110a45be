#pragma once
// Asks for a customer's membership card at checkout: the cashier types or
// scans the card number, the outlet server looks it up, and the dialog shows
// the card holder with the card's dates. Closes with "skip", with the card
// holder (its `cardno` set when the card gives its discount), or with
// nothing. The billing screen's checkout opens it by its name
// "CardMembershipDialog", which this file installs.

#include "model/customer_records.h"
#include "model/record_rules.h"
#include "ui/common/alert_dialog_style.h"

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;
class TextController;
class TrevkoSearch;

class CardMembershipDialog : public AlertFrame {
    Q_OBJECT
public:
    explicit CardMembershipDialog(QWidget *parent = nullptr);

    QCoro::Task<void> checkCardNumber();
    QCoro::Task<void> scan();

    const std::optional<CustomerPojo> &holder() const { return m_holder; }
    const std::optional<Json> &lastReply() const { return m_reply; }
    TrevkoSearch *searchBox() const { return m_box; }

protected:
    void fitToWindow(const QWidget *window) override;

private:
    void redraw();
    QWidget *holderPanel(const CustomerPojo &c);

    TextController *m_cardNo;
    TrevkoSearch *m_box;
    std::optional<CustomerPojo> m_holder;
    std::optional<Json> m_reply;
    QWidget *m_panelHost;
    QVBoxLayout *m_panelLayout;
    QLabel *m_banner;
    QPushButton *m_continue;
    bool m_busy = false;
};
