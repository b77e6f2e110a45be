#pragma once
// The question a loyalty dialog asks when none of a reward's items is in
// the cart: lists the items, lets the cashier choose which to add and how
// many, and closes with the choice ("Yes, Add it") or nothing ("No, Thanks",
// the close strip, a tap beside it).

#include "rules/loyalty_rules.h"
#include "ui/loyalty/loyalty_view.h"

#include <qcoro/qcorotask.h>

#include <functional>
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
    // as `qty` says). The items to add, or nothing: no reward items, the cart
    // has them, the dialog is gone, or the cashier declined, which runs
    // `declined` (the reward is dropped).
    static QCoro::Task<std::optional<loyaltyRules::RewardChoice::Answer>>
    askMissing(QWidget *dialog, std::optional<std::vector<loyaltyRules::RewardEntry>> entries, loyaltyRules::CartQty qty,
               std::function<void()> declined);

private:
    void redraw();
    loyaltyRules::RewardChoice m_choice;
};

Q_DECLARE_METATYPE(loyaltyRules::RewardChoice::Answer)
