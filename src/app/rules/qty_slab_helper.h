#pragma once
// Quantity slabs: a lower unit price from a threshold quantity on. The slab
// text travels with the item and its cart lines ("qty_slabs"); malformed
// texts and entries give no slabs, so a line keeps its own price.

#include "model/dish_order_pojo.h"
#include "model/record_rules.h"

#include <QString>

#include <optional>
#include <vector>

struct QtySlab {
    double minQty = 0;
    double price = 0;
    bool operator==(const QtySlab &) const = default;
};

class QtySlabHelper {
public:
    // The valid slabs (threshold above 0, price 0 or more), by threshold
    // ascending, array order kept among equal thresholds.
    static std::vector<QtySlab> parse(const OptText &text);
    // Price of the highest threshold not above qty (the later of equal
    // thresholds); none when no threshold is reached.
    static std::optional<double> unitPriceForQty(const OptText &text, double qty);

    // The recalculation's step for one new line: the unit price for the
    // line's quantity is the slab price, or the line's own price
    // (basePrice, the item's unit price with its options) once the quantity
    // is below every threshold, so a slab price never sticks. When it
    // differs from the line's price, price and priceperdish take it and pWt
    // and perWt scale by the same ratio. True when the line changed.
    static bool applyToLine(DishOrderPojo &line, double basePrice);
};
