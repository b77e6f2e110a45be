#pragma once
// One line of an order record, and of an estimate (a row of
// tblestimateorderdetail).

#include "model/item_option_records.h"
#include "model/record_rules.h"
#include "model/row.h"
#include "model/tax_records.h"

#include <optional>
#include <vector>

// Build with designated initialisers, e.g. Order{.dishid = id, .price = p}.
struct Order {
    OptText orderDetailId;
    OptText dishComment;
    OptText dishid;
    OptText dishnm;
    OptText hsnNo;
    OptText dishName;
    OptText secondDishName;
    OptText preferencesid;
    OptText prenm;
    OptText price;
    OptText mrp;
    OptText savingAmt;
    OptText pricePerDish;
    OptText pricePerDishWithoutTax;
    OptText priceWithoutTax;
    OptText quantity;
    OptText status;
    OptText weight;
    OptText discount;
    OptText offerId;
    OptText batchId;
    std::optional<std::vector<Tax>> taxesData;
    OptText unitId;
    OptText unitNm;
    OptText unitSortNm;
    OptText combo;   // read only
    OptText package; // read only
    OptText packId;
    OptText orderId;
    std::optional<std::vector<VarPojo>> preferencesData;
    OptText cuisineid;
    OptText cuisinenm;
    OptText salePrice;
    OptText salePriceWithoutTax;
    // The rule `discount` is stated in ("yes": without tax), written with a
    // discount (discountRule::kLineMember).
    OptText discountWithoutTax;
    std::optional<std::vector<ComboItem>> comboItem; // for printing; never written
    // An estimate's cart line as quoted, with its offer key, and for a free
    // line the offer it came from (estimateConversion::offerLineForm).
    // Stored, never sent.
    OptText offerLine;

    static Order fromJson(const Json &o);
    Json toJson() const;
    RowMap toMap() const;

    bool operator==(const Order &) const = default;
};
