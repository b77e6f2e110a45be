/*
 * Gives the inventory screens their requests, in two shapes. Stock documents go out as a JSON body
 * through sendDocument, while lists and actions go out as form fields, mostly through quiet. The
 * routines are plain functions that hand back the task from call instead of awaiting it, so the
 * endpoint they pass must outlive the request; the namespace constants do. Throughout, an endpoint
 * with Check::Message belongs to a routine that passes on a context, and one with Check::Quiet to
 * a routine that passes nullptr, so change the two together.
 */
#include "apis/cuisine_dish_api_stock.h"

using namespace api;

namespace cuisineDishAPI {

namespace {
// The field list stays empty because the whole body comes from the caller's document. Messages are
// the default here, the opposite of paired.
Endpoint document(const char *name, Check check = Check::Message) { return Endpoint{name, Via::ObjPostHeader, {}, check}; }

// Puts the two outlet ids before the extra fields: kPoDetail has both ids, then purchase_order_id.
// A routine that takes a context has to ask for Check::Message, as kGetBatches does.
Endpoint paired(const char *name, std::vector<Field> extra = {}, Check check = Check::Quiet)
{
    std::vector<Field> fields{restaurantId(), restUniqueId()};
    fields.insert(fields.end(), extra.begin(), extra.end());
    return Endpoint{name, Via::PostHeader, std::move(fields), check};
}

// The sending outlet is read from the stored setting rest_id and goes as transfer_from_outlet, so
// the usual id pair is left out and the caller names only the target.
Endpoint transferList(const char *name)
{
    return Endpoint{name, Via::PostHeader,
                    {setting("transfer_from_outlet", "rest_id"), arg("transfer_to_outlet")}, Check::Quiet};
}

// Pass only an endpoint that lives as long as the program: e is a reference, and this function
// returns before the request has to be finished. The document is moved into the body, with no
// outlet ids added, so it must already hold what the server needs.
QCoro::Task<Json> sendDocument(const Endpoint &e, Json doc, QWidget *context)
{
    Args a;
    a.body = std::move(doc);
    return call(e, context, std::move(a));
}

// The empty default for args serves the lists that need nothing from the caller, such as getItems.
// There is no widget, so a caller that wants to report a failure has to read the reply itself.
QCoro::Task<Json> quiet(const Endpoint &e, Args args = {}) { return call(e, nullptr, std::move(args)); }
} // namespace

const Endpoint kAddStock = document("add_stock");
const Endpoint kAddStockSupplier = document("add_item_purchase_order");
const Endpoint kTransferItem = document("transfer_item_stock");
const Endpoint kTransferRecipe = document("transfer_recipe_stock");
const Endpoint kDamageItem = document("damage_minus_stock");
const Endpoint kDamageRecipe = document("damage_minus_recipe_stock");
const Endpoint kReconcileItem = document("reconcile_item_stock");
const Endpoint kReconcileRecipe = document("reconcile_recipe_stock");
const Endpoint kAuditStockSend = document("add_end_day_stock");
const Endpoint kPurchaseRecipe = document("purchase_recipe_item");
const Endpoint kPurchaseRecipeSupplier = document("add_recipe_purchase_order");
// The one document that overrides the default check, because sendAcceptPO has no context to show
// messages on.
const Endpoint kSendAcceptPO = document("accept_po_items", Check::Quiet);

const Endpoint kPoList = paired("po_list", {arg("startdate"), arg("enddate"), arg("status"), arg("stock_type")});
const Endpoint kPoDetail = paired("po_detail", {arg("purchase_order_id")});
const Endpoint kPoDispatch = paired("po_dispatch_data", {arg("purchase_order_id")});
const Endpoint kDeleteStockReq = paired("stock_request_delete", {arg("purchase_order_id"), arg("purchase_detail_id")});
// Built with paired but given Check::Message, since damage_item_receipe takes a context although
// its neighbours do not.
const Endpoint kDamageItemRecipe = paired("item_wise_recipe_consumption",
                                          {arg("consumption_date"), arg("item_id"), arg("qty"), arg("unit_id"),
                                           arg("stock_comment"), arg("modifier_id")},
                                          Check::Message);

const Endpoint kGetCatInventoryItem = paired("get_inventory_item_category_wise");
const Endpoint kGetInventoryItem = paired("get_inventory_item");
const Endpoint kGetRecipeItem = paired("get_recipe_item");
const Endpoint kGetItems = paired("get_item_list_for_recipe_consumption");
const Endpoint kGetOutletsItem = paired("get_outlet_for_item_stock_transfer");
const Endpoint kGetOutletsRecipe = paired("get_outlet_for_recipe_stock_transfer");
const Endpoint kGetStockItem = transferList("get_transfer_item");
const Endpoint kGetStockRecipe = transferList("get_transfer_recipe_item");
// This and the supplier list are written out in full because paired would add the outlet ids to
// their empty forms.
const Endpoint kGetLocations{"get_warehouse_outlet_list", Via::PostHeader, {}, Check::Quiet};
const Endpoint kGetSuppliers{"get_supplier_list", Via::PostHeader, {}, Check::Message};
const Endpoint kGetBatches = paired("get_item_wise_batch_list", {arg("item_id")}, Check::Message);
const Endpoint kGetExpiryStock = paired("expiry_date_wise_item_stock_list");
const Endpoint kGetLowStock = paired("low_stock_item_list");

// The document is taken by value and moved onwards, so a caller that passes its own variable keeps
// it unchanged.
QCoro::Task<Json> add_stock(Json d, QWidget *c) { return sendDocument(kAddStock, std::move(d), c); }
QCoro::Task<Json> add_stock_supplier(Json d, QWidget *c) { return sendDocument(kAddStockSupplier, std::move(d), c); }
QCoro::Task<Json> transfer_item(Json d, QWidget *c) { return sendDocument(kTransferItem, std::move(d), c); }
QCoro::Task<Json> transfer_recipe(Json d, QWidget *c) { return sendDocument(kTransferRecipe, std::move(d), c); }
QCoro::Task<Json> damage_item(Json d, QWidget *c) { return sendDocument(kDamageItem, std::move(d), c); }
QCoro::Task<Json> damage_recipe(Json d, QWidget *c) { return sendDocument(kDamageRecipe, std::move(d), c); }
QCoro::Task<Json> reconcile_item(Json d, QWidget *c) { return sendDocument(kReconcileItem, std::move(d), c); }
QCoro::Task<Json> reconcile_recipe(Json d, QWidget *c) { return sendDocument(kReconcileRecipe, std::move(d), c); }
QCoro::Task<Json> auditStockSend(Json d, QWidget *c) { return sendDocument(kAuditStockSend, std::move(d), c); }
QCoro::Task<Json> purchase_recipe(Json d, QWidget *c) { return sendDocument(kPurchaseRecipe, std::move(d), c); }
QCoro::Task<Json> purchase_recipe_supplier(Json d, QWidget *c)
{
    return sendDocument(kPurchaseRecipeSupplier, std::move(d), c);
}
QCoro::Task<Json> sendAcceptPO(Json d) { return sendDocument(kSendAcceptPO, std::move(d), nullptr); }

// All four filters are texts, so the compiler will not notice swapped arguments. The dates go out
// as the caller wrote them; their format is settled before this call.
QCoro::Task<Json> poList(QString startDate, QString endDate, QString status, QString stockType)
{
    return quiet(kPoList,
                 Args().set("startdate", startDate).set("enddate", endDate).set("status", status).set("stock_type",
                                                                                                      stockType));
}
QCoro::Task<Json> poDetail(QString id) { return quiet(kPoDetail, Args().set("purchase_order_id", id)); }
QCoro::Task<Json> poDispatch(QString id) { return quiet(kPoDispatch, Args().set("purchase_order_id", id)); }
// The order id comes first and the id of the detail second; both are texts, so a swap would still
// compile.
QCoro::Task<Json> deleteStockReq(QString purchaseOrderId, QString purchaseDetailId)
{
    return quiet(kDeleteStockReq,
                 Args().set("purchase_order_id", purchaseOrderId).set("purchase_detail_id", purchaseDetailId));
}
// Two parameters go out under other names: comment as stock_comment and modifierIds as
// modifier_id. The modifier ids arrive as one text and are passed on as they are, so the caller
// does any joining. The quantity is a text too, and no arithmetic or rounding happens here.
QCoro::Task<Json> damage_item_receipe(QString consumptionDate, QString itemId, QString qty, QString unitId,
                                      QString comment, QString modifierIds, QWidget *context)
{
    return call(kDamageItemRecipe, context,
                Args()
                    .set("consumption_date", consumptionDate)
                    .set("item_id", itemId)
                    .set("qty", qty)
                    .set("unit_id", unitId)
                    .set("stock_comment", comment)
                    .set("modifier_id", modifierIds));
}

QCoro::Task<Json> getCatInventoryItem() { return quiet(kGetCatInventoryItem); }
QCoro::Task<Json> getInventoryItem() { return quiet(kGetInventoryItem); }
QCoro::Task<Json> get_recipe_item() { return quiet(kGetRecipeItem); }
QCoro::Task<Json> getItems() { return quiet(kGetItems); }
QCoro::Task<Json> getOutletsItem() { return quiet(kGetOutletsItem); }
QCoro::Task<Json> getOutletsRecipe() { return quiet(kGetOutletsRecipe); }
// Only the target is set here, under the name that transferList declares; the sending outlet is
// added from the settings.
QCoro::Task<Json> getStockItem(QString to) { return quiet(kGetStockItem, Args().set("transfer_to_outlet", to)); }
QCoro::Task<Json> getStockRecipe(QString to) { return quiet(kGetStockRecipe, Args().set("transfer_to_outlet", to)); }
QCoro::Task<Json> getLocations() { return quiet(kGetLocations); }
// Calls call directly because quiet would drop the context, and with it the place for messages.
QCoro::Task<Json> getSuppliers(QWidget *context) { return call(kGetSuppliers, context, {}); }
QCoro::Task<Json> getBatches(QString itemId, QWidget *context)
{
    return call(kGetBatches, context, Args().set("item_id", itemId));
}
QCoro::Task<Json> getExpiryStock() { return quiet(kGetExpiryStock); }
QCoro::Task<Json> getLowStock() { return quiet(kGetLowStock); }

} // namespace cuisineDishAPI
