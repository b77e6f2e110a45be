#pragma once
// Cart lines made for an offer instead of a punch: the free line of a bill
// offer ("complementary" or "free_items") and the line of an item sold at a
// coupon price.

#include "model/dish_order_pojo.h"
#include "model/dish_pojo.h"
#include "model/master_records.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

class ComplimentaryHelper {
public:
    // Builds the free line for the offer's item as the item table holds it
    // for orderType, appends it to the cart and returns it; none (cart
    // unchanged) when the item is not stored.
    static QCoro::Task<std::optional<DishOrderPojo>> addComplementary(DiscountPojo offer, QWidget *context,
                                                                       std::optional<QString> orderType);
    // The coupon line of item (its discountAmount and offers already set by
    // the caller), not put into the cart. Throws RecordTypeError when a tax
    // rate is not a number.
    static QCoro::Task<DishOrderPojo> addCouponOffer(DishPojo item, QWidget *context);

    // The discount basis of the billing settings.
    static bool discountPriceWithoutTax();
};
