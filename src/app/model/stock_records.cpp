/*
 * Reads stock, recipe, purchase-order and online-menu records from JSON and builds the document
 * lines for stock entries. A stock record is first filled by fromJson, then given its quantity,
 * dates, comment and chosen unit, and last turned into a line by one of the const builders. Each
 * builder picks its own keys for the same fields, so addStock goes out as "stock", "quantity" or
 * "minus_stock" depending on the document. The online-menu records are also written back under the
 * keys they were read from.
 */
#include "model/stock_records.h"

#include <stdexcept>

namespace {

// "custom_units" when present: a list or null, kept as sent.
std::optional<Json> customUnitsOf(const Json &o)
{
    // Checked before the look-up, so that a wrong type is reported as such and not taken for a
    // missing member.
    if (!o.is_object()) throw RecordTypeError("not an object");
    auto it = o.find("custom_units");
    // An absent member gives an empty optional, while a null member gives an optional that holds a
    // JSON null, so the record keeps the two cases apart.
    if (it == o.end()) return std::nullopt;
    if (!it->is_array() && !it->is_null()) throw RecordTypeError("member custom_units is not a list");
    return *it;
}

// Sends only the id of the chosen unit: a choice with "id" "7" adds "custom_unit_id" "7". Without
// a choice the key is left out altogether.
void putCustomUnit(Json &line, const std::optional<Json> &customUnit)
{
    if (customUnit) line["custom_unit_id"] = rec::j(rec::textForm(*customUnit, "id"));
}

// Strict reading of a typed number: " 12.50 " gives 12.5, while "12,50" and "abc" throw. The name
// passed in what starts the message, so the user's wrong field can be told from it.
double decimalOf(const OptText &v, const char *what)
{
    bool ok = false;
    const double d = v ? v->trimmed().toDouble(&ok) : 0.0;
    if (!ok) throw std::invalid_argument(std::string(what) + " is not a decimal number");
    return d;
}

// Blanks are not trimmed here: a total price of " " counts as filled, and decimalOf then refuses
// it.
bool filled(const OptText &v) { return v && !v->isEmpty(); }

} // namespace

// --- StockItemPojo -----------------------------------------------------------

StockItemPojo StockItemPojo::fromJson(const Json &o)
{
    // The fields the user prepares, such as addStock, comment and customUnit, are not read here
    // and stay empty until they are set on the record.
    StockItemPojo s;
    s.stockItemId = rec::textForm(o, "stock_item_id");
    s.stockItemName = rec::text(o, "stock_item_name");
    s.barcodeNo = rec::text(o, "barcode_no");
    s.prodctNo = rec::text(o, "prodct_no");
    s.soldBy = rec::text(o, "sold_by");
    s.stockExpiryModule = rec::text(o, "stock_expiry_module");
    s.purchasedUnitId = rec::textForm(o, "purchased_unit_id");
    s.purchasedUnitName = rec::text(o, "purchased_unit_name");
    s.usedUnitId = rec::textForm(o, "used_unit_id");
    s.usedUnitName = rec::text(o, "used_unit_name");
    s.actualStock = rec::textForm(o, "actual_stock");
    s.customUnits = customUnitsOf(o);
    return s;
}

// Builds the line of a stock entry, working out the price per unit from the total price and the
// quantity.
Json StockItemPojo::addStockJson() const
{
    Json line = Json::object();
    line["stock_item_id"] = rec::j(stockItemId);
    line["stock"] = rec::j(addStock);
    // The quantity is parsed only when there is a total price to divide; without one it goes out
    // as it stands, unchecked.
    if (filled(totalPrice)) {
        const double total = decimalOf(totalPrice, "total price");
        const double qty = decimalOf(addStock, "quantity");
        // A zero quantity has no per-unit price; the screens refuse it first.
        if (qty == 0) throw std::invalid_argument("quantity is zero");
        // A total of 250 for a quantity of 20 gives 12.5 per unit. The total itself is sent as
        // typed, not as the parsed number.
        line["purchase_price_per_each"] = rec::j(rec::numberText(total / qty));
        line["purchase_price_total"] = rec::j(totalPrice);
    } else {
        // Both price members are sent even without a price, as the text "0".
        line["purchase_price_per_each"] = "0";
        line["purchase_price_total"] = "0";
    }
    line["stock_comment"] = rec::j(comment);
    line["purchase_date"] = rec::j(stockDate);
    line["mfg_date"] = rec::j(mfgDate);
    line["exp_date"] = rec::j(expiryDate);
    line["batch_no"] = rec::j(batchNo);
    putCustomUnit(line, customUnit);
    return line;
}

// A request carries no price: both members are fixed at "0", even if totalPrice is set. A missing
// comment becomes an empty text.
Json StockItemPojo::requestStockJson() const
{
    Json line = Json::object();
    line["stock_item_id"] = rec::j(stockItemId);
    line["stock"] = rec::j(addStock);
    line["purchase_price_per_each"] = "0";
    line["purchase_price_total"] = "0";
    line["comment"] = rec::j(comment.value_or(QString("")));
    putCustomUnit(line, customUnit);
    return line;
}

// The counted quantity is taken from addStock. An empty product number is treated like an absent
// one, and just one of the two naming keys is written.
Json StockItemPojo::auditStockJson() const
{
    Json line = Json::object();
    // An item without a product number is named by its id: a null product
    // number would leave the count with no item.
    if (filled(prodctNo)) line["product_no"] = rec::j(prodctNo);
    else line["stock_item_id"] = rec::j(stockItemId);
    line["stock"] = rec::j(addStock);
    return line;
}

// The quantity is sent unsigned as entered: an addStock of "3" becomes "minus_stock" "3". The
// general stockDate serves as the damage date.
Json StockItemPojo::minusStockJson() const
{
    Json line = Json::object();
    line["stock_item_id"] = rec::j(stockItemId);
    line["minus_stock"] = rec::j(addStock);
    // Without a unit the key is left out, whereas the recipe lines below write "unit_id" in every
    // case.
    if (unitId) line["unit_id"] = rec::j(unitId);
    line["damage_date"] = rec::j(stockDate);
    line["comment"] = rec::j(comment.value_or(QString("")));
    return line;
}

// Carries neither date nor price, only the item, the quantity in addStock, the unit if one is set,
// and the comment.
Json StockItemPojo::reconcileStockJson() const
{
    Json line = Json::object();
    line["stock_item_id"] = rec::j(stockItemId);
    line["stock"] = rec::j(addStock);
    if (unitId) line["unit_id"] = rec::j(unitId);
    line["comment"] = rec::j(comment.value_or(QString("")));
    return line;
}

// --- ReceipeStockPojo --------------------------------------------------------

ReceipeStockPojo ReceipeStockPojo::fromJson(const Json &o)
{
    // Unlike a stock item, a recipe also takes its quantity, comment, date and price from the
    // JSON, so a line built without changing them sends the read values back.
    ReceipeStockPojo r;
    r.recipeItemId = rec::textForm(o, "recipe_item_id");
    r.recipeItemName = rec::text(o, "recipe_item_name");
    r.purchasedUnitId = rec::textForm(o, "purchased_unit_id");
    r.purchasedUnitName = rec::text(o, "purchased_unit_name");
    r.usedUnitId = rec::textForm(o, "used_unit_id");
    r.unitId = rec::textForm(o, "unit_id");
    r.unitName = rec::text(o, "unit_name");
    r.inStock = rec::textForm(o, "in_stock");
    r.usedUnitName = rec::textForm(o, "used_unit_name");
    r.price = rec::textForm(o, "price");
    r.addStock = rec::textForm(o, "add_stock");
    r.comment = rec::textForm(o, "comment");
    r.stockDate = rec::textForm(o, "stock_date");
    r.actualStock = rec::textForm(o, "actual_stock");
    r.customUnits = customUnitsOf(o);
    return r;
}

// The price is passed on as given; no per-unit price is worked out and no number is checked,
// unlike in addStockJson.
Json ReceipeStockPojo::addRecipeJson() const
{
    Json line = Json::object();
    line["recipe_item_id"] = rec::j(recipeItemId);
    line["quantity"] = rec::j(addStock);
    line["purchase_date"] = rec::j(stockDate);
    // An absent price and an empty one both become "0".
    line["price"] = rec::j(filled(price) ? *price : QStringLiteral("0"));
    line["stock_comment"] = rec::j(comment);
    putCustomUnit(line, customUnit);
    return line;
}

// The recipe counterpart of minusStockJson, with the recipe id under "recipe_item_id".
Json ReceipeStockPojo::minusRecipeJson() const
{
    Json line = Json::object();
    line["recipe_item_id"] = rec::j(recipeItemId);
    line["minus_stock"] = rec::j(addStock);
    line["unit_id"] = rec::j(unitId);
    line["damage_date"] = rec::j(stockDate);
    line["comment"] = rec::j(comment);
    return line;
}

Json ReceipeStockPojo::reconcileRecipeJson() const
{
    Json line = Json::object();
    // The recipe id goes out under "stock_item_id" here, the key that reconcileStockJson uses, not
    // under "recipe_item_id".
    line["stock_item_id"] = rec::j(recipeItemId);
    line["stock"] = rec::j(addStock);
    line["unit_id"] = rec::j(unitId);
    line["comment"] = rec::j(comment);
    return line;
}

// --- lists -------------------------------------------------------------------

CatInventoryPojo CatInventoryPojo::fromJson(const Json &o)
{
    CatInventoryPojo c;
    // The three reads after this one drop their results and serve as type checks: a number in
    // "tax_id", for example, makes the whole category fail with RecordTypeError.
    c.cuisineName = rec::text(o, "cuisine_name");
    (void)rec::text(o, "cuisine_image");
    (void)rec::text(o, "item_pricing");
    (void)rec::text(o, "tax_id");
    c.inventoryItemData = rec::list<StockItemPojo>(o, "inventory_item_data", StockItemPojo::fromJson);
    return c;
}

ItemPojo ItemPojo::fromJson(const Json &o)
{
    ItemPojo i;
    i.itemId = rec::textForm(o, "item_id");
    i.itemName = rec::text(o, "item_name");
    i.soldBy = rec::text(o, "sold_by");
    i.purchasedUnitId = rec::textForm(o, "purchased_unit_id");
    i.usedUnitId = rec::textForm(o, "used_unit_id");
    i.purchasedUnitName = rec::text(o, "purchased_unit_name");
    i.usedUnitName = rec::text(o, "used_unit_name");
    i.unitId = rec::textForm(o, "unit_id");
    i.unitName = rec::text(o, "unit_name");
    i.transferStock = rec::text(o, "transfer_stock");
    i.stockExpiryModule = rec::text(o, "stock_expiry_module");
    // Read as a plain text, unlike the item and unit ids, so a number here throws.
    i.batchId = rec::text(o, "batch_id");
    i.barcodeNo = rec::text(o, "barcode_no");
    return i;
}

PurchaseDetails PurchaseDetails::fromJson(const Json &o)
{
    PurchaseDetails p;
    p.id = rec::textForm(o, "id");
    p.itemId = rec::textForm(o, "item_id");
    p.itemName = rec::text(o, "item_name");
    p.unitId = rec::textForm(o, "unit_id");
    p.unitName = rec::text(o, "unit_name");
    p.orderQty = rec::textForm(o, "order_qty");
    p.mainQty = rec::textFormIfPresent(o, "main_qty");
    p.qty = rec::textFormIfPresent(o, "qty");
    p.price = rec::textForm(o, "price");
    p.total = rec::textForm(o, "total");
    return p;
}

POPojo POPojo::fromJson(const Json &o)
{
    POPojo p;
    p.id = rec::textForm(o, "id");
    p.purchaseOrderNo = rec::text(o, "purchase_order_no");
    p.dateTime = rec::text(o, "date_time");
    p.status = rec::text(o, "status");
    p.showAcceptBtn = rec::text(o, "show_accept_btn");
    p.supplierName = rec::text(o, "supplier_name");
    p.orderDate = rec::text(o, "order_date");
    // These members are checked but not kept: one that is not a text rejects the whole order.
    // Adding a key to the list makes the reader stricter.
    for (const char *key : {"stock_type", "po_type", "supplier", "send_to_outlet", "received", "expected_on",
                            "payment_status", "send_to_outlet_name", "send_to_outlet_phone", "supplier_phone",
                            "purchase_order_status", "shipping_address", "notes", "payment_due_date"})
        (void)rec::text(o, key);
    p.purchaseDetails = rec::list<PurchaseDetails>(o, "purchase_details", PurchaseDetails::fromJson);
    return p;
}

CategoryItem CategoryItem::fromJson(const Json &o)
{
    CategoryItem c;
    c.itemId = rec::textForm(o, "item_id");
    c.catId = rec::textForm(o, "cat_id");
    c.itemName = rec::text(o, "item_name");
    c.urbanPiperStatus = rec::text(o, "urban_piper_status");
    c.onlineStockStatus = rec::text(o, "online_stock_status");
    c.onlinePrice = rec::text(o, "online_price");
    c.onlinePriceWithoutTax = rec::text(o, "online_price_without_tax");
    c.onlineTax = rec::text(o, "online_tax");
    c.itemPricing = rec::text(o, "item_pricing");
    return c;
}

// Writes the same nine keys that fromJson reads; the prices and the tax stay texts, so no rounding
// takes place.
Json CategoryItem::toJson() const
{
    Json o = Json::object();
    o["item_id"] = rec::j(itemId);
    o["cat_id"] = rec::j(catId);
    o["item_name"] = rec::j(itemName);
    o["urban_piper_status"] = rec::j(urbanPiperStatus);
    o["online_stock_status"] = rec::j(onlineStockStatus);
    o["online_price"] = rec::j(onlinePrice);
    o["online_price_without_tax"] = rec::j(onlinePriceWithoutTax);
    o["online_tax"] = rec::j(onlineTax);
    o["item_pricing"] = rec::j(itemPricing);
    return o;
}

OnlineItemsPojo OnlineItemsPojo::fromJson(const Json &o)
{
    OnlineItemsPojo c;
    c.categoryId = rec::textForm(o, "category_id");
    c.categoryName = rec::text(o, "category_name");
    c.categoryItem = rec::list<CategoryItem>(o, "category_item", CategoryItem::fromJson);
    return c;
}

Json OnlineItemsPojo::toJson() const
{
    Json o = Json::object();
    o["category_id"] = rec::j(categoryId);
    o["category_name"] = rec::j(categoryName);
    // The key is left out only when there is no list at all; a list without entries is still
    // written.
    if (categoryItem) o["category_item"] = rec::jlist(*categoryItem);
    return o;
}
