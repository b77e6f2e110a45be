#pragma once
// Item offers of the loyalty platforms ("reelo" coupons, "advanceLoyalty"
// rewards): the covered quantities move from the cart into the offer lines
// with their discount, after a backup of the cart; a payment that is not
// completed takes those lines out again and restores the cart.

#include "model/record_rules.h"

#include <QString>
#include <qcoro/qcorotask.h>

class LoyaltyOfferHelper {
public:
    // offerMap: the loyalty dialog's result ("products"/"item_qty_data",
    // discount type and value). Another platform text: nothing.
    static QCoro::Task<void> addOfferItems(Json offerMap, QString platform);
    // Removes this platform's offer lines (keys "<record id>_...") and puts
    // the backed-up cart back; has the billing screen redraw its cart.
    static QCoro::Task<void> revertOfferItems(QString platform);

    // Discount of q units at unit price c: fixed F per unit (at most the
    // price), else P percent, else 0.
    static double discountValue(double fixed, double percent, double unitPrice, int64_t q);
};
