/*
 * Restores the rule a line's discount is stated in on an order that came back without it.
 * serverOrder parses the reply and hands the order to takeLocalRules, which looks the order number
 * up in the local record and fills the gaps line by line. When that record gives no answer, the
 * lines stay as they came.
 */
#include "rules/server_order_read.h"

#include "database/db_order.h"
#include "model/discount_rule.h"
#include "rules/local_orders.h"

#include <exception>

namespace discountRule {

namespace {

bool carries(const OptText &rule) { return ofLine(rule).has_value(); }

} // namespace

void takeLocalRules(Order_DetailPojo &order)
{
    if (!order.orderDetails || !order.orderNo || order.orderNo->trimmed().isEmpty()) return;
    bool missing = false;
    for (const OrderDetailPojo &l : *order.orderDetails) missing = missing || !carries(l.discountWithoutTax);
    if (!missing) return;

    std::vector<Order> local;
    try {
        const LocalOrderPojo row = DBOrder::getInfo(order.orderNo->trimmed());
        if (!row.orderdata) return;
        local = localOrders::decodeOrder(row.orderdata).order.value_or(std::vector<Order>{});
    } catch (const std::exception &) {
        return; // no record to read here: the lines are read as they came
    }
    // The rule the whole sale was given under, when its lines agree on one.
    std::optional<bool> whole;
    bool agree = true;
    // Local lines without a readable rule have no say; one line with tax and one without leave no
    // rule for the whole sale.
    for (const Order &o : local) {
        const std::optional<bool> r = ofLine(o.discountWithoutTax);
        if (!r) continue;
        if (whole && *whole != *r) agree = false;
        whole = r;
    }
    if (!agree) whole.reset();

    for (OrderDetailPojo &l : *order.orderDetails) {
        if (carries(l.discountWithoutTax)) continue;
        std::optional<bool> r;
        // The first local line of the same dish that carries a rule decides, and the sale's common
        // rule stands in only when none does.
        for (const Order &o : local)
            if (o.dishid && l.dishid && o.dishid->trimmed() == l.dishid->trimmed() && ofLine(o.discountWithoutTax)) {
                r = ofLine(o.discountWithoutTax);
                break;
            }
        if (!r) r = whole;
        if (r) l.discountWithoutTax = lineText(*r);
    }
}

Order_DetailPojo serverOrder(const Json &reply)
{
    Order_DetailPojo order = Order_DetailPojo::fromJson(reply);
    takeLocalRules(order);
    return order;
}

} // namespace discountRule
