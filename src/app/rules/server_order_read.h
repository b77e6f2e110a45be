#pragma once
// An order as the server gives it back, read for this till. A server may keep
// only the line members it knows and drop the rule a line's discount is
// stated in; when this till holds the same order in its own record, a line
// that came back without its rule takes it from there, so every reader of
// the order takes the discount in the terms it was given in.

#include "model/order_records.h"
#include "model/record_rules.h"

namespace discountRule {

// The server's order, its lines' missing rules taken from this till's record.
// Throws RecordTypeError as Order_DetailPojo::fromJson does.
Order_DetailPojo serverOrder(const Json &reply);
// The same for an order already read.
void takeLocalRules(Order_DetailPojo &order);

} // namespace discountRule
