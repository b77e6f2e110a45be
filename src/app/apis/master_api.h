#pragma once
// Changes to the outlet's master data on the server: categories, items and
// their retail variants, units, variation groups, taxes, payment types,
// income and expense categories, staff members, the quick stock and price
// action on one item, and the data counts and notice board. Each routine is
// one request (see endpoint.h) that hands back the decoded reply; the local
// catalogue tables are not touched here.

#include "apis/endpoint.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace dataAPI {

extern const api::Endpoint kAddCategory;
extern const api::Endpoint kEditCategory;
extern const api::Endpoint kDeleteCategory;
extern const api::Endpoint kInsertItem;
extern const api::Endpoint kUpdateItem;
extern const api::Endpoint kDeleteItem;
extern const api::Endpoint kInsertRetailVariantItem;
extern const api::Endpoint kGetUnits;
extern const api::Endpoint kInsertVariation;
extern const api::Endpoint kUpdateVariation;
extern const api::Endpoint kInsertTax;
extern const api::Endpoint kUpdateTax;
extern const api::Endpoint kInsertPT;
extern const api::Endpoint kUpdatePT;
extern const api::Endpoint kDeletePT;
extern const api::Endpoint kAddIECategory;
extern const api::Endpoint kEditIECategory;
extern const api::Endpoint kDeleteIECategory;
extern const api::Endpoint kAddMember;
extern const api::Endpoint kCashierAction;
extern const api::Endpoint kGetDataCount;
extern const api::Endpoint kGetNoticeBoard;

// Categories.
QCoro::Task<Json> addCategory(QString name, QString itemPricing, QString taxId, QWidget *context);
QCoro::Task<Json> editCategory(QString name, QString itemPricing, QString taxId, QString categoryId, QWidget *context);
// A reply that is not a map gives an empty map.
QCoro::Task<Json> deleteCategory(QString categoryId, QWidget *context);

// What the item form sends for one item. Ids lists (modifier categories,
// taxes) are joined by ","; trackStock is "true" or "false"; soldBy is
// "each" or "weight".
struct ItemForm {
    QString name;
    QString categoryId;
    QString trackStock;
    QString barcode;
    QString batchNo;
    QString productNo;
    QString description;
    QString modifierCategoryIds;
    QString price;
    QString lowStock;
    QString soldBy;
    QString purchasedUnitId;
    QString usedUnitId;
    QString defaultSaleValue;
    QString costingPrice;
    QString taxIds;
    QString itemPricing;
    QString hsnNo;
    QString brand;
    QString mrp;
};
// Both give an empty map for a reply that is not a map.
QCoro::Task<Json> insertItem(ItemForm item, QWidget *context);
QCoro::Task<Json> updateItem(QString itemId, ItemForm item, QWidget *context);
QCoro::Task<Json> deleteItem(QString itemId, QWidget *context);

// One retail item or variant (quiet).
struct RetailVariantOptions {
    QString inStock = QStringLiteral("0");
    QString barcode = QString("");
    QString hsnNo = QString("");
    QString brand = QString("");
    QString attrSize = QString("");
    QString attrColor = QString("");
    std::optional<QString> parentId;
};
QCoro::Task<Json> insertRetailVariantItem(QString categoryId, QString name, QString price, QString trackStock,
                                          RetailVariantOptions options = {});
// The unit list (quiet, empty body).
QCoro::Task<Json> getUnits();

// Variation groups: the form's map sent as JSON unchanged.
QCoro::Task<Json> insertVariation(Json body, QWidget *context);
// A reply that is not a map gives an empty map.
QCoro::Task<Json> updateVariation(Json body, QWidget *context);

// Taxes (no outlet identity). Both give an empty map for a reply that is not
// a map.
QCoro::Task<Json> insertTax(QString name, QString percentage, QString itemPricing, QWidget *context, QString taxType);
QCoro::Task<Json> updateTax(QString name, QString percentage, QString itemPricing, QString taxId, QWidget *context);

// Payment types.
QCoro::Task<Json> insertPT(QString typeName, QWidget *context);
QCoro::Task<Json> updatePT(QString typeName, QString paymentTypeId, QWidget *context);
QCoro::Task<Json> deletePT(QString paymentTypeId, QWidget *context);

// Income and expense categories (no outlet identity).
QCoro::Task<Json> addIECategory(QString name, QString status, QWidget *context);
QCoro::Task<Json> editIECategory(QString name, QString status, QString categoryId, QWidget *context);
QCoro::Task<Json> deleteIECategory(QString categoryId, QWidget *context);

// A staff member; a reply that is not a map gives an empty map, without a
// message.
QCoro::Task<Json> addMember(QString password, QString role, QString fullName, QString address, QString phoneNo,
                            QWidget *context);

// The stock and price action on one item: "stock_add" with a stock, or
// "price_update" with a price; each is sent only when given.
QCoro::Task<Json> cashierAction(QWidget *context, QString action, QString itemId,
                                std::optional<QString> price = std::nullopt,
                                std::optional<QString> stock = std::nullopt);
QCoro::Task<Json> getDataCount();
QCoro::Task<Json> getNoticeBoard(QWidget *context);

} // namespace dataAPI

namespace adminAPI {

extern const api::Endpoint kCashFlowList;

// The debit side of every income and expense category (quiet).
QCoro::Task<Json> cashFlowList();

} // namespace adminAPI
