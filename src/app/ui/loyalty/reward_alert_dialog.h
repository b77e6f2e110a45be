#pragma once
// The question a loyalty dialog asks when none of a reward's items is in
// the cart: lists the items, lets the cashier choose which to add and how
// many, and closes with the choice ("Yes, Add it") or nothing ("No, Thanks",
// the close strip, a tap beside it).

#include "rules/loyalty_rules.h"
#include "ui/loyalty/loyalty_view.h"

#include <qcoro/qcorotask.h>

#include <optional>

class RewardAlertDialog : public loyaltyui::LoyaltyFrame {
    Q_OBJECT
public:
    RewardAlertDialog(std::vector<DishPojo> items, std::vector<loyaltyRules::RewardQty> maps, QWidget *parent = nullptr);

    loyaltyRules::RewardChoice &choice() { return m_choice; }
    // As the cashier's taps.
    void tapRow(int i);
    void plus(int i);
    void minus(int i);
    void addIt();

    static QCoro::Task<std::optional<loyaltyRules::RewardChoice::Answer>> open(
        QWidget *context, std::vector<DishPojo> items, std::vector<loyaltyRules::RewardQty> maps);

    // The question for a selected reward whose items the cart lacks (counted
    // as `qty` says); asked is false when the cart has them.
    struct Missing {
        bool asked = false;
        std::optional<loyaltyRules::RewardChoice::Answer> answer; // none: declined
    };
    static QCoro::Task<Missing> askMissing(QWidget *context, const std::vector<loyaltyRules::RewardEntry> &entries,
                                           loyaltyRules::CartQty qty);

private:
    void redraw();
    loyaltyRules::RewardChoice m_choice;
};

Q_DECLARE_METATYPE(loyaltyRules::RewardChoice::Answer)
