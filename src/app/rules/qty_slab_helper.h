#pragma once
// Quantity slabs: a lower unit price from a threshold quantity on. The slab
// text travels with the item and its cart lines ("qty_slabs"); malformed
// texts and entries give no slabs, so a line keeps its own price.

#include "rules/print_format.h"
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

    // The billing recalculation's step for one line. A new line (isnew true
    // or absent) with slabs and a price above 0 takes the slab price for its
    // quantity: price and priceperdish become it, pWt and perWt keep the
    // line's tax share (pWt / price) and taxAmt is the rest, all formatted.
    // The prices from before the first repricing are kept on the line
    // (slabBase) and come back once the quantity is below every threshold,
    // so a slab price never sticks; a price changed by anything else since
    // becomes the line's own. While the bill's tax is removed
    // (ItemHelper::removeTaxFlag) a line the tax rule made tax-free takes the
    // slab price without tax (price, pWt) and no tax, as the rule would have
    // made it. True when the line changed.
    static bool applyToLine(DishOrderPojo &line, const PrintFormat &fmt);
};
