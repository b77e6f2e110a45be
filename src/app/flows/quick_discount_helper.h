#pragma once
// Writes a quick-discount result into the cart lines and lets the punch
// service's quantity setter turn it into each line's discount total. The
// free lines of offers are not touched. A bill discount is spread by the
// same bill rule as the payment dialog's (BillAdapter::billDiscountShares).

#include "model/dish_order_pojo.h"

#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include <memory>

class QWidget;
class ItemPunchHelper;

class QuickDiscountHelper {
public:
    // The lines that take a bill discount get their share of it on top of
    // their own discount (kept in billDisc, so the next one replaces it);
    // an amount is taken whole. An empty cart: nothing.
    static QCoro::Task<void> applyToBill(QWidget *context, QVariantMap result);
    // The cart line at index; an index outside the cart: nothing.
    static QCoro::Task<void> applyToItem(QWidget *context, int index, QVariantMap result);

    // One line's discount fields for the result.
    static void setLineDiscount(DishOrderPojo &line, const QVariantMap &result);
    // The line's own discount per unit, without what the last bill discount
    // added; "" for none.
    static QString ownPart(const DishOrderPojo &line);
    // price × quantity for a new line, its price (the line total) otherwise.
    static double lineTotal(const DishOrderPojo &line);

private:
    static std::unique_ptr<ItemPunchHelper> iph(QWidget *context);
};
