#pragma once
// The outlet's stock switches (purchase-order approval, which stock entries
// and requests the till may make, the stock activity report). The sign-in
// reply's restaurant and the start-up status reply both carry them, read the
// same way.

#include "model/record_rules.h"

struct StockPermissions {
    OptText poStockApproval;
    OptText addItemStockStatus;
    OptText itemStockConsumptionStatus;
    OptText itemStockRequestStatus;
    OptText addRecipeStockStatus;
    OptText itemWiseRecipeConsumptionStatus;
    OptText recipeStockConsumptionStatus;
    OptText rawMaterialStockRequestStatus;
    OptText reconcileItemStockStatus;
    OptText reconcileRecipeStockStatus;
    OptText transferItemStockStatus;
    OptText transferRecipeStockStatus;
    OptText cancelPreviousDateOrdersStatus;
    OptText showItemStockActivityReportStatus;

    // Reads the switches, in the order above: texts, absent or null leave a
    // switch empty. Throws RecordTypeError on a value that is not a text.
    void readStockPermissions(const Json &o);

    bool operator==(const StockPermissions &) const = default;
};
