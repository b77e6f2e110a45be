#pragma once
// Stock documents and the lists of the inventory screens. A document
// routine sends the caller's JSON document unchanged and adds nothing; the
// list and action routines send form fields. Each completes with the reply.

#include "apis/endpoint.h"

#include <QString>
#include <qcoro/qcorotask.h>

class QWidget;

namespace cuisineDishAPI {

// Documents (JSON POST); progress and the 101/102 toasts unless stated.
extern const api::Endpoint kAddStock;
extern const api::Endpoint kAddStockSupplier;
extern const api::Endpoint kTransferItem;
extern const api::Endpoint kTransferRecipe;
extern const api::Endpoint kDamageItem;
extern const api::Endpoint kDamageRecipe;
extern const api::Endpoint kReconcileItem;
extern const api::Endpoint kReconcileRecipe;
extern const api::Endpoint kAuditStockSend;
extern const api::Endpoint kPurchaseRecipe;
extern const api::Endpoint kPurchaseRecipeSupplier;
extern const api::Endpoint kSendAcceptPO;

QCoro::Task<Json> add_stock(Json document, QWidget *context);
QCoro::Task<Json> add_stock_supplier(Json document, QWidget *context);
QCoro::Task<Json> transfer_item(Json document, QWidget *context);
QCoro::Task<Json> transfer_recipe(Json document, QWidget *context);
QCoro::Task<Json> damage_item(Json document, QWidget *context);
QCoro::Task<Json> damage_recipe(Json document, QWidget *context);
QCoro::Task<Json> reconcile_item(Json document, QWidget *context);
QCoro::Task<Json> reconcile_recipe(Json document, QWidget *context);
QCoro::Task<Json> auditStockSend(Json document, QWidget *context);
QCoro::Task<Json> purchase_recipe(Json document, QWidget *context);
QCoro::Task<Json> purchase_recipe_supplier(Json document, QWidget *context);
// Quiet.
QCoro::Task<Json> sendAcceptPO(Json document);

// Purchase orders, requests and item-wise consumption (form POST).
extern const api::Endpoint kPoList;
extern const api::Endpoint kPoDetail;
extern const api::Endpoint kPoDispatch;
extern const api::Endpoint kDeleteStockReq;
extern const api::Endpoint kDamageItemRecipe;

QCoro::Task<Json> poList(QString startDate, QString endDate, QString status, QString stockType);
QCoro::Task<Json> poDetail(QString purchaseOrderId);
QCoro::Task<Json> poDispatch(QString purchaseOrderId);
QCoro::Task<Json> deleteStockReq(QString purchaseOrderId, QString purchaseDetailId);
QCoro::Task<Json> damage_item_receipe(QString consumptionDate, QString itemId, QString qty, QString unitId,
                                      QString comment, QString modifierIds, QWidget *context);

// Lists (form POST); quiet unless they take a context.
extern const api::Endpoint kGetCatInventoryItem;
extern const api::Endpoint kGetInventoryItem;
extern const api::Endpoint kGetRecipeItem;
extern const api::Endpoint kGetItems;
extern const api::Endpoint kGetOutletsItem;
extern const api::Endpoint kGetOutletsRecipe;
extern const api::Endpoint kGetStockItem;
extern const api::Endpoint kGetStockRecipe;
extern const api::Endpoint kGetLocations;
extern const api::Endpoint kGetSuppliers;
extern const api::Endpoint kGetBatches;
extern const api::Endpoint kGetExpiryStock;
extern const api::Endpoint kGetLowStock;

QCoro::Task<Json> getCatInventoryItem();
QCoro::Task<Json> getInventoryItem();
QCoro::Task<Json> get_recipe_item();
QCoro::Task<Json> getItems();
QCoro::Task<Json> getOutletsItem();
QCoro::Task<Json> getOutletsRecipe();
// From this outlet to the target; no rest_unique_id.
QCoro::Task<Json> getStockItem(QString targetOutletId);
QCoro::Task<Json> getStockRecipe(QString targetOutletId);
// The outlet is known from the brand header alone: empty body.
QCoro::Task<Json> getLocations();
QCoro::Task<Json> getSuppliers(QWidget *context);
QCoro::Task<Json> getBatches(QString itemId, QWidget *context);
QCoro::Task<Json> getExpiryStock();
QCoro::Task<Json> getLowStock();

} // namespace cuisineDishAPI
