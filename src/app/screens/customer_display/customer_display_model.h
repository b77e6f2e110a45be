#pragma once
// What the customer display holds and computes: the last message taken in,
// the cart lines it carried and the display's own totals. No widgets here;
// PlaceOrderForCustomerScreen draws it.

#include "model/dish_order_pojo.h"
#include "model/record_rules.h"

#include <QString>
#include <QStringList>

#include <vector>

class CustomerDisplayModel {
public:
    QString currentMethod;
    // "args2" (outlet id), "args3" (unique id), "args4" (brand name), "args5" (brand id).
    QString restId, restUniqueId, brandName, brandId;
    // The outlet's amount form, from "decimals" and "no_decimal".
    int decimals = 2;
    bool wholeNumbers = false;
    std::vector<DishOrderPojo> cartLines;
    std::vector<DishOrderPojo> offerLines;
    double billDiscount = 0;
    int displayLineCount = 0;
    int displayQty = 0;
    double displayTotal = 0;
    QString grandTotalText;
    QString payeeUpiId;
    QString scanToPayText;
    QStringList adImages;

    // Reads "args2" to "args5" (texts; anything else counts as ""), and the
    // amount form (2 decimals when not given).
    void readArguments(const Json &args);

    enum class Taken { Ignored, Taken, TakenAndGrew };
    // Takes one display message in. A text that is not a JSON object, or a
    // message lacking a member its kind needs, changes nothing (Ignored).
    // A cart message with "discount" and "payable" shows the till's figures.
    // TakenAndGrew: the update left more priced lines than before.
    Taken takeMessage(const QString &text);

    // The totals from the lines held. `messageDiscount`: the discount
    // message's total discount (it already holds the line discounts), or
    // none for a cart message (the line discounts are then summed here).
    // `payable`: the payment dialog's amount to pay, shown as the total.
    void recalculate(std::optional<double> messageDiscount, std::optional<double> payable = std::nullopt);

    // An amount in the outlet's form; a text that is no number as it is.
    QString amount(const QString &text) const;
    QString amount(double v) const;

    // The UPI link; each value percent-encoded ("@" kept).
    static QString scanToPay(const QString &upiId, const QString &brand, const QString &amount);
    // The card title: name, " (" changed name ")", " X " weight " " unit.
    static QString lineTitle(const DishOrderPojo &line);
    // The line's saving to show in the outlet's form (as sent, never first
    // cut to two decimals), or "" when none shows.
    QString lineSaving(const DishOrderPojo &line) const;
    // The line's offer is a membership-card offer.
    static bool membershipOffer(const DishOrderPojo &line);
};
