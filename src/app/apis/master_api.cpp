/*
 * Keeps the outlet's master data on the server: categories, items, variations, taxes, payment
 * types, income and expense categories and staff, plus a few small reads. A routine fills an
 * `Args` by name and awaits `call` with its constant endpoint, which decides which fields are sent
 * and in what order. `itemArgs` serves both adding and changing an item, and the two endpoints
 * give the same arguments different sending rules. Some routines pass the reply through
 * `mapOrEmpty`, so their callers get an object in every case; the others return it as it came.
 */
#include "apis/master_api.h"

using namespace api;

namespace dataAPI {

namespace {
// Puts the two outlet fields in front, so `withIdentity({arg("id")})` gives `restaurant_id`,
// `rest_unique_id`, `id`. Only the setting names are stored at start-up; the values are read at
// each call.
std::vector<Field> withIdentity(std::vector<Field> tail)
{
    std::vector<Field> f{restaurantId(), restUniqueId()};
    f.insert(f.end(), tail.begin(), tail.end());
    return f;
}
Field itemType() { return constant("item_type", "composite_item"); }
Field emptyInStock() { return constant("in_stock", ""); }
// The fields an item sold by weight adds.
std::vector<Field> weightFields()
{
    // `given()` leaves the decision to `itemArgs`, which sets these three names only for an item
    // sold by weight. With `Always`, an item sold otherwise would carry three fields without a
    // text.
    return {arg("purchased_unit_id").given(), arg("used_unit_id").given(), arg("default_sale_value").given()};
}
std::vector<Field> concat(std::vector<Field> a, const std::vector<Field> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
} // namespace

const Endpoint kAddCategory{"add_category", Via::PostHeader,
                            withIdentity({arg("cuisine_name"), arg("item_pricing"), arg("tax_id")}), Check::Message};
const Endpoint kEditCategory{"update_category", Via::PostHeader,
                             withIdentity({arg("cuisine_name"), arg("item_pricing"), arg("tax_id"), arg("id")}),
                             Check::Message};
const Endpoint kDeleteCategory{"delete_category", Via::PostHeader, withIdentity({arg("id")}), Check::Message};

// `itemArgs` sets `mrp`, `brand` and `tax_id` whatever they hold, so `notEmpty()` is what keeps
// blank ones out of a new item. `item_pricing` is only `given()`, as `insertItem` sets it when
// there are taxes. With an empty `taxIds` neither `tax_id` nor `item_pricing` is sent; with "3"
// both are.
const Endpoint kInsertItem{
    "add_item", Via::PostHeader,
    concat(withIdentity({arg("dish_name"), itemType(), arg("cuisine_id"), arg("composite_item_track_stock"),
                         arg("barcode_no"), arg("batch_no"), arg("prodct_no"), arg("description"),
                         arg("modifier_cat_id"), arg("price"), emptyInStock(), arg("low_stock"), arg("sold_by"),
                         arg("costing_price"), arg("hsn_no"), arg("mrp").notEmpty(), arg("brand").notEmpty()}),
           concat(weightFields(), {arg("tax_id").notEmpty(), arg("item_pricing").given()})),
    Check::Message};
// Unlike the insert, `tax_id` and `item_pricing` go out on each call, so an empty tax list reaches
// the server as an empty `tax_id`. `updateItem` has to set `id` and `item_pricing` itself, as
// `itemArgs` does not.
const Endpoint kUpdateItem{
    "update_item", Via::PostHeader,
    concat(withIdentity({arg("dish_name"), itemType(), arg("cuisine_id"), arg("composite_item_track_stock"),
                         arg("barcode_no"), arg("batch_no"), arg("prodct_no"), arg("description"),
                         arg("modifier_cat_id"), arg("price"), emptyInStock(), arg("low_stock"), arg("sold_by"),
                         arg("costing_price"), arg("id"), arg("tax_id"), arg("item_pricing"), arg("hsn_no"),
                         // Sent empty too: an MRP or brand cleared in the editor is cleared.
                         arg("mrp").given(), arg("brand").given()}),
           weightFields()),
    Check::Message};
const Endpoint kDeleteItem{"delete_item", Via::PostHeader, withIdentity({arg("id")}), Check::Message};
// Same server name as `kInsertItem`, with a field list of its own: `sold_by` and `low_stock` are
// fixed texts, the stock comes from the caller, and size and colour are added. `parent_id` is
// dropped when it is unset or empty.
const Endpoint kInsertRetailVariantItem{
    "add_item", Via::PostHeader,
    withIdentity({arg("dish_name"), itemType(), arg("cuisine_id"), arg("composite_item_track_stock"),
                  constant("sold_by", "each"), arg("price"), arg("in_stock"), constant("low_stock", "0"),
                  arg("barcode_no"), arg("hsn_no"), arg("brand"), arg("attr_size"), arg("attr_color"),
                  arg("parent_id").notEmpty()}),
    Check::Quiet};
const Endpoint kGetUnits{"get_all_units", Via::PostHeader, {}, Check::Quiet};

const Endpoint kInsertVariation{"add_variation_new", Via::ObjPostHeader, {}, Check::Message};
const Endpoint kUpdateVariation{"update_variation_new", Via::ObjPostHeader, {}, Check::Message};

// The tax endpoints carry no outlet fields, and only the insert sends `tax_type`; an update cannot
// change it through `kUpdateTax`.
const Endpoint kInsertTax{"add_taxes", Via::PostHeader,
                          {arg("name"), arg("percentage"), arg("item_pricing"), arg("tax_type")}, Check::Message};
const Endpoint kUpdateTax{"update_taxes", Via::PostHeader,
                          {arg("id"), arg("name"), arg("percentage"), arg("item_pricing")}, Check::Message};

const Endpoint kInsertPT{"add_payment_type", Via::PostHeader, withIdentity({arg("pay_mode_type")}), Check::Message};
const Endpoint kUpdatePT{"update_payment_type", Via::PostHeader, withIdentity({arg("pay_mode_type"), arg("id")}),
                         Check::Message};
const Endpoint kDeletePT{"delete_payment_type", Via::PostHeader, withIdentity({arg("id")}), Check::Message};

const Endpoint kAddIECategory{"add_income_expense_category", Via::PostHeader, {arg("category_name"), arg("status")},
                              Check::Message};
const Endpoint kEditIECategory{"update_income_expense_category", Via::PostHeader,
                               {arg("category_name"), arg("status"), arg("id")}, Check::Message};
const Endpoint kDeleteIECategory{"delete_income_expense_category", Via::PostHeader, {arg("id")}, Check::Message};

const Endpoint kAddMember{"add_new_cashier", Via::PostHeader,
                          withIdentity({constant("username", "mmm"), arg("password"), arg("role"), arg("full_name"),
                                        arg("address"), arg("phone_no")}),
                          Check::Message};
// `user_id` is read from the `waiterid` setting at each call, so `cashierAction` takes no user.
// Price and stock are independent: either, both or neither may be sent.
const Endpoint kCashierAction{"cashier_action", Via::PostHeader,
                              withIdentity({userId(), arg("action"), arg("item_id"), arg("price").given(),
                                            arg("stock").given()}),
                              Check::Message};
const Endpoint kGetDataCount{"get_count", Via::PostHeader, withIdentity({}), Check::Quiet};
const Endpoint kGetNoticeBoard{"get_notice_board_data", Via::PostHeader, withIdentity({}), Check::Message};

namespace {

// A list, null or other non-object becomes `{}`, so callers can look up keys without testing the
// type first. The client codes survive: `{"success":101}` is an object and is passed on unchanged.
Json mapOrEmpty(Json reply) { return reply.is_object() ? std::move(reply) : Json::object(); }

// Sets what a new and a changed item share. The id and the item pricing are left to the callers,
// as the two treat them differently.
Args itemArgs(const ItemForm &i)
{
    Args a;
    a.set("dish_name", i.name)
        .set("cuisine_id", i.categoryId)
        .set("composite_item_track_stock", i.trackStock)
        .set("barcode_no", i.barcode)
        .set("batch_no", i.batchNo)
        .set("prodct_no", i.productNo)
        .set("description", i.description)
        .set("modifier_cat_id", i.modifierCategoryIds)
        .set("price", i.price)
        .set("low_stock", i.lowStock)
        .set("sold_by", i.soldBy)
        .set("costing_price", i.costingPrice)
        .set("hsn_no", i.hsnNo)
        .set("mrp", i.mrp)
        .set("brand", i.brand)
        .set("tax_id", i.taxIds);
    // The unit ids and default sale value are left out for another `soldBy`, even when the form
    // still holds them: with "each" the names are never set, and the `given()` fields of
    // `weightFields` are skipped.
    if (i.soldBy == QLatin1String("weight"))
        a.set("purchased_unit_id", i.purchasedUnitId)
            .set("used_unit_id", i.usedUnitId)
            .set("default_sale_value", i.defaultSaleValue);
    return a;
}

// For calls with a single argument; `name` must equal the field's argument name, or an `Always`
// field goes out without a text.
Args one(const char *name, const QString &value)
{
    Args a;
    a.set(QString::fromLatin1(name), value);
    return a;
}

Args jsonBody(Json body)
{
    Args a;
    a.body = std::move(body);
    return a;
}

} // namespace

QCoro::Task<Json> addCategory(QString name, QString itemPricing, QString taxId, QWidget *context)
{
    co_return co_await call(kAddCategory, context,
                            Args().set("cuisine_name", name).set("item_pricing", itemPricing).set("tax_id", taxId));
}

QCoro::Task<Json> editCategory(QString name, QString itemPricing, QString taxId, QString categoryId, QWidget *context)
{
    co_return co_await call(
        kEditCategory, context,
        Args().set("cuisine_name", name).set("item_pricing", itemPricing).set("tax_id", taxId).set("id", categoryId));
}

QCoro::Task<Json> deleteCategory(QString categoryId, QWidget *context)
{
    co_return mapOrEmpty(co_await call(kDeleteCategory, context, one("id", categoryId)));
}

QCoro::Task<Json> insertItem(ItemForm item, QWidget *context)
{
    Args a = itemArgs(item);
    // The pricing goes with the taxes only.
    if (!item.taxIds.isEmpty()) a.set("item_pricing", item.itemPricing);
    co_return mapOrEmpty(co_await call(kInsertItem, context, std::move(a)));
}

QCoro::Task<Json> updateItem(QString itemId, ItemForm item, QWidget *context)
{
    Args a = itemArgs(item);
    a.set("id", itemId).set("item_pricing", item.itemPricing);
    co_return mapOrEmpty(co_await call(kUpdateItem, context, std::move(a)));
}

QCoro::Task<Json> deleteItem(QString itemId, QWidget *context)
{
    co_return mapOrEmpty(co_await call(kDeleteItem, context, one("id", itemId)));
}

// There is no context parameter: the null passed on means no progress dialog, and the Quiet check
// shows nothing, so the caller must read the reply to learn of a failure.
QCoro::Task<Json> insertRetailVariantItem(QString categoryId, QString name, QString price, QString trackStock,
                                          RetailVariantOptions options)
{
    Args a;
    a.set("dish_name", name)
        .set("cuisine_id", categoryId)
        .set("composite_item_track_stock", trackStock)
        .set("price", price)
        .set("in_stock", options.inStock)
        .set("barcode_no", options.barcode)
        .set("hsn_no", options.hsnNo)
        .set("brand", options.brand)
        .set("attr_size", options.attrSize)
        .set("attr_color", options.attrColor);
    if (options.parentId) a.set("parent_id", options.parentId);
    co_return co_await call(kInsertRetailVariantItem, nullptr, std::move(a));
}

QCoro::Task<Json> getUnits() { co_return co_await call(kGetUnits, nullptr, {}); }

// Returns the reply as it came, whereas `updateVariation` turns a non-object into `{}`; a caller
// of this one has to test the type.
QCoro::Task<Json> insertVariation(Json body, QWidget *context)
{
    co_return co_await call(kInsertVariation, context, jsonBody(std::move(body)));
}

QCoro::Task<Json> updateVariation(Json body, QWidget *context)
{
    co_return mapOrEmpty(co_await call(kUpdateVariation, context, jsonBody(std::move(body))));
}

QCoro::Task<Json> insertTax(QString name, QString percentage, QString itemPricing, QWidget *context, QString taxType)
{
    co_return mapOrEmpty(co_await call(
        kInsertTax, context,
        Args().set("name", name).set("percentage", percentage).set("item_pricing", itemPricing).set("tax_type", taxType)));
}

QCoro::Task<Json> updateTax(QString name, QString percentage, QString itemPricing, QString taxId, QWidget *context)
{
    co_return mapOrEmpty(co_await call(
        kUpdateTax, context,
        Args().set("id", taxId).set("name", name).set("percentage", percentage).set("item_pricing", itemPricing)));
}

// The three payment type routines hand the reply back unwrapped, so it need not be an object.
QCoro::Task<Json> insertPT(QString typeName, QWidget *context)
{
    co_return co_await call(kInsertPT, context, one("pay_mode_type", typeName));
}

QCoro::Task<Json> updatePT(QString typeName, QString paymentTypeId, QWidget *context)
{
    co_return co_await call(kUpdatePT, context, Args().set("pay_mode_type", typeName).set("id", paymentTypeId));
}

QCoro::Task<Json> deletePT(QString paymentTypeId, QWidget *context)
{
    co_return co_await call(kDeletePT, context, one("id", paymentTypeId));
}

QCoro::Task<Json> addIECategory(QString name, QString status, QWidget *context)
{
    co_return co_await call(kAddIECategory, context, Args().set("category_name", name).set("status", status));
}

// Name and status are both sent on each edit, so a caller changing one has to pass the current
// value of the other.
QCoro::Task<Json> editIECategory(QString name, QString status, QString categoryId, QWidget *context)
{
    co_return co_await call(kEditIECategory, context,
                            Args().set("category_name", name).set("status", status).set("id", categoryId));
}

QCoro::Task<Json> deleteIECategory(QString categoryId, QWidget *context)
{
    co_return co_await call(kDeleteIECategory, context, one("id", categoryId));
}

QCoro::Task<Json> addMember(QString password, QString role, QString fullName, QString address, QString phoneNo,
                            QWidget *context)
{
    co_return mapOrEmpty(co_await call(kAddMember, context,
                                       Args()
                                           .set("password", password)
                                           .set("role", role)
                                           .set("full_name", fullName)
                                           .set("address", address)
                                           .set("phone_no", phoneNo)));
}

QCoro::Task<Json> cashierAction(QWidget *context, QString action, QString itemId, std::optional<QString> price,
                                std::optional<QString> stock)
{
    Args a;
    a.set("action", action).set("item_id", itemId);
    // Only a present optional is set: an empty one would count as given and go out without a text.
    // With price "120" and no stock, the form ends with `item_id`, `price`.
    if (price) a.set("price", price);
    if (stock) a.set("stock", stock);
    co_return co_await call(kCashierAction, context, std::move(a));
}

QCoro::Task<Json> getDataCount() { co_return co_await call(kGetDataCount, nullptr, {}); }

QCoro::Task<Json> getNoticeBoard(QWidget *context) { co_return co_await call(kGetNoticeBoard, context, {}); }

} // namespace dataAPI

namespace adminAPI {

// `cat_id` and `type` are fixed texts, so this list takes no arguments, and a different selection
// needs an endpoint of its own.
const Endpoint kCashFlowList{"get_income_expense", Via::PostHeader,
                             {restaurantId(), restUniqueId(), constant("cat_id", ""), constant("type", "dr")},
                             Check::Quiet};

// Null context and a Quiet check: nothing is shown, and a failed request is seen only in the
// returned reply.
QCoro::Task<Json> cashFlowList() { co_return co_await call(kCashFlowList, nullptr, {}); }

} // namespace adminAPI
