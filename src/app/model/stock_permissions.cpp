/*
 * Copies the stock switches out of one JSON object as plain texts. Nothing here turns a text into
 * a yes or no; that is left to the code that uses a switch.
 */
#include "model/stock_permissions.h"

// Assigns every field, so a repeated call empties a switch whose member is gone from the new
// object. A throw partway leaves the switches read before it already updated.
void StockPermissions::readStockPermissions(const Json &o)
{
    poStockApproval = rec::text(o, "po_stock_approval");
    addItemStockStatus = rec::text(o, "add_item_stock_status");
    itemStockConsumptionStatus = rec::text(o, "item_stock_consumption_status");
    itemStockRequestStatus = rec::text(o, "item_stock_request_status");
    addRecipeStockStatus = rec::text(o, "add_recipe_stock_status");
    itemWiseRecipeConsumptionStatus = rec::text(o, "item_wise_recipe_consumption_status");
    recipeStockConsumptionStatus = rec::text(o, "recipe_stock_consumption_status");
    rawMaterialStockRequestStatus = rec::text(o, "raw_material_stock_request_status");
    reconcileItemStockStatus = rec::text(o, "reconcile_item_stock_status");
    reconcileRecipeStockStatus = rec::text(o, "reconcile_recipe_stock_status");
    transferItemStockStatus = rec::text(o, "transfer_item_stock_status");
    transferRecipeStockStatus = rec::text(o, "transfer_recipe_stock_status");
    cancelPreviousDateOrdersStatus = rec::text(o, "cancel_previous_date_orders_status");
    showItemStockActivityReportStatus = rec::text(o, "show_item_stock_activity_report_status");
}
