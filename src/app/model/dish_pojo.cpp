/*
 * Converts a catalogue item between the server's JSON object, a database row and the JSON sent to
 * the display. Server input enters through fromJson or fromFast, and both run one template, so the
 * ordered parser and simdjson follow a single list of keys and defaults. toMap then writes the
 * item as a row, and fromMap builds an item back from such a row, filtering stored offers on the
 * way. The row's column names often differ from the member names, so toMap and fromMap have to
 * agree on each spelling. A value of the wrong kind is reported by throwing, so no half-filled
 * item is returned.
 */
#include "model/dish_pojo.h"

#include "model/fast_record_rules.h"

namespace {

// Treats an absent value and an empty text alike. Code that must tell the two apart tests the
// optional itself, as toMap does for hsnNo and itemType.
bool blank(const OptText &v) { return !v || v->isEmpty(); }

// Turns an optional list into a plain vector, so the item's lists can be walked without a presence
// check. The price is that a list missing from the object can no longer be told from an empty one.
template <typename T, typename J, typename Reader>
std::vector<T> listOrEmpty(const J &obj, const char *key, Reader read)
{
    auto l = rec::list<T>(obj, key, read);
    // The list is a local, so its elements are moved out rather than copied.
    return l ? std::move(*l) : std::vector<T>();
}

// Text form of a column, with a fixed text for NULL.
QString colTextFormOrNull(const RowMap &row, const char *key, const QString &whenNull)
{
    // The reference points into the row, so it is used at once and not kept. A column holding an
    // empty text is not NULL and stays empty instead of taking whenNull.
    const DbValue &v = row.get(QString::fromLatin1(key));
    return isNull(v) ? whenNull : rec::valueTextForm(v);
}

} // namespace

// Written once for both parsers: J is Json or rec::FastObject, and overloads of the rec functions
// pick the matching reader. A key added here therefore works for both.
template <typename J>
InventoryItem readInventoryItem(const J &obj)
{
    InventoryItem i;
    // textForm accepts a number as well as a text, so an id sent as 12 or "12" gives the same
    // "12". A missing key gives the text "null", not an absent value.
    i.stockItemId = rec::textForm(obj, "stock_item_id");
    i.qty = rec::textForm(obj, "qty");
    i.stockItemName = rec::textForm(obj, "stock_item_name");
    return i;
}

InventoryItem InventoryItem::fromJson(const Json &obj) { return readInventoryItem(obj); }
InventoryItem InventoryItem::fromFast(const rec::FastObject &obj) { return readInventoryItem(obj); }

Json InventoryItem::toJson() const
{
    Json o = Json::object();
    o["stock_item_id"] = rec::j(stockItemId);
    o["qty"] = rec::j(qty);
    o["stock_item_name"] = rec::j(stockItemName);
    return o;
}

// The choice of reader decides what bad or missing input does. text keeps null as absent and
// throws on a number; textForm takes scalars too but writes a missing key as "null";
// textFormIfPresent leaves a missing key absent; textFormOr puts a default in its place. Changing
// the reader of a key changes what gets stored, even if normal input looks the same.
template <typename J>
DishPojo readDish(const J &obj)
{
    DishPojo d;
    d.dishid = rec::textForm(obj, "dishid");
    d.cusineid = rec::textForm(obj, "cusineid");
    // Read with text, so a name sent as the number 7 throws RecordTypeError and the whole item is
    // refused, while a null name stays absent.
    d.cusinenm = rec::text(obj, "cusinenm");
    d.dishname = rec::text(obj, "dishname");
    d.dishimage = rec::text(obj, "dishimage");
    d.dishimageUrl = rec::text(obj, "dishimage_url");
    d.colorCode = rec::text(obj, "color_code");
    d.soldBy = rec::text(obj, "sold_by");
    d.barcodeNo = rec::textForm(obj, "barcode_no");
    d.batchNo = rec::textForm(obj, "batch_no");
    d.prodctNo = rec::textForm(obj, "prodct_no");
    // An HSN code absent or null is none, not the text "null" on every bill.
    static const QString noCode = QStringLiteral("\n");
    // The marker has to be something other than an empty text, because an empty code is a value of
    // its own and is kept. toMap later leaves out the hsnno column when this member is absent.
    if (const QString hsn = rec::textFormOrWhenNull(obj, "hsn_no", noCode); hsn != noCode) d.hsnNo = hsn;
    d.itemType = rec::text(obj, "item_type");
    // A missing key gives an empty text, but a key present with null gives an absent value, so the
    // two cases stay distinct.
    d.type = obj.contains("type") ? rec::text(obj, "type") : OptText(QString());
    // Absent when the key is missing, which lets toMap and toJson drop the field instead of
    // writing a made-up zero.
    d.mrp = rec::textFormIfPresent(obj, "mrp");
    d.savingAmt = rec::textFormIfPresent(obj, "saving_amt");
    d.timePeriod = rec::textForm(obj, "time_period");
    // The default covers a missing key only. With no service_duration the result is "0", but an
    // explicit null is turned into the text "null".
    d.serviceDuration = rec::textFormOr(obj, "service_duration", "0");
    d.bufferDuration = rec::textFormOr(obj, "buffer_duration", "0");
    d.description = rec::text(obj, "description");
    d.compositeItemTrackStock = rec::textForm(obj, "composite_item_track_stock");
    d.allowOpenPrice = rec::textForm(obj, "allow_open_price");
    d.bestSellingItem = rec::textForm(obj, "best_selling_item");
    d.purchasedUnitId = rec::textForm(obj, "purchased_unit_id");
    d.purchasedUnitName = rec::text(obj, "purchased_unit_name");
    d.usedUnitId = rec::textForm(obj, "used_unit_id");
    d.usedUnitName = rec::text(obj, "used_unit_name");
    d.defaultSaleValue = rec::textForm(obj, "default_sale_value");
    d.price = rec::textForm(obj, "price");
    d.priceWithoutTax = rec::textForm(obj, "price_without_tax");
    d.taxAmt = rec::textFormOr(obj, "tax_amt", "0");
    d.minimumSaleAmt = rec::textFormIfPresent(obj, "minimum_sale_amt");
    d.inStock = rec::textForm(obj, "in_stock");
    d.lowStock = rec::textForm(obj, "low_stock");
    d.batchWiseDiscount = rec::text(obj, "batch_wise_discount");
    d.preflag = rec::textFormOr(obj, "preflag", "false");
    d.comboFlag = rec::textFormOr(obj, "combo_flag", "false");
    d.packageFlag = rec::textFormOr(obj, "package_flag", "false");
    d.offers = rec::textFormOr(obj, "offers", "");
    d.discountAmount = rec::textFormOr(obj, "discount_amount", "");
    d.discountableItem = rec::text(obj, "discountable_item");
    d.allowOpenDishName = rec::textFormIfPresent(obj, "allow_open_dish_name");
    d.secondDishName = rec::text(obj, "second_dish_name");
    d.platform = rec::text(obj, "platform");
    d.otherPrice = rec::text(obj, "other_price");
    d.otherPriceWithoutTax = rec::text(obj, "other_price_without_tax");
    d.otherTaxAmt = rec::text(obj, "other_tax_amt");
    d.parentId = rec::textFormOr(obj, "parent_id", "0");
    d.attrSize = rec::textFormOr(obj, "attr_size", "");
    d.attrColor = rec::textFormOr(obj, "attr_color", "");
    d.brand = rec::textFormOr(obj, "brand", "");
    // Unlike the textFormOr fields above, null also gives the empty text here, so toMap finds it
    // blank and writes no qty_slabs column.
    d.qtySlabs = rec::textFormOrWhenNull(obj, "qty_slabs", "");
    // The lambda takes auto because the list elements are Json or FastObject, depending on the
    // parser in use. readAs then calls the reader that fits the element.
    d.taxData = listOrEmpty<TaxData>(obj, "tax_data", [](const auto &o) { return rec::readAs<TaxData>(o); });
    d.inventoryItem = listOrEmpty<InventoryItem>(obj, "inventory_item", [](const auto &o) { return rec::readAs<InventoryItem>(o); });
    d.comboItem = listOrEmpty<ComboItem>(obj, "combo_item", [](const auto &o) { return rec::readAs<ComboItem>(o); });
    d.packageItem = listOrEmpty<ComboItem>(obj, "package_item", [](const auto &o) { return rec::readAs<ComboItem>(o); });
    d.pre = listOrEmpty<Pre>(obj, "pre", [](const auto &o) { return rec::readAs<Pre>(o); });
    d.modifierCat = listOrEmpty<ModifierCat>(obj, "modifier_cat", [](const auto &o) { return rec::readAs<ModifierCat>(o); });
    d.otherPriceTaxData = listOrEmpty<TaxData>(obj, "other_price_tax_data", [](const auto &o) { return rec::readAs<TaxData>(o); });
    return d;
}

DishPojo DishPojo::fromJson(const Json &obj) { return readDish(obj); }
DishPojo DishPojo::fromFast(const rec::FastObject &obj) { return readDish(obj); }

// Optional columns are left out of the row when there is nothing to store, so the result does not
// have a fixed set of columns. Which test guards a column matters: blank drops an empty text too,
// while a bare test of the optional lets an empty text through.
RowMap DishPojo::toMap(bool isDravo) const
{
    // Only the exact text "true" counts. An absent value or any other text, such as "1", leaves
    // the stored offer and discount in the row.
    const bool openPrice = allowOpenPrice == QStringLiteral("true");
    RowMap r;
    r.reserve(64); // the item row's columns, without regrowing
    // Every column below once: added without a look-up.
    r.add(QStringLiteral("dishid"), rec::dv(dishid));
    r.add(QStringLiteral("cusineid"), rec::dv(cusineid));
    // The spelling of this column and of the next one is part of the table's layout, and fromMap
    // reads the same spelling. Correcting it on one side alone would lose the value.
    r.add(QStringLiteral("dishnmae"), rec::dv(dishname));
    r.add(QStringLiteral("discription"), rec::dv(description));
    r.add(QStringLiteral("price"), rec::dv(price));
    // With isDravo the price is stored as its own pre-tax price, and tax_amt further down must
    // then be "0" so the amounts still add up. An item with price 118, pre-tax 100 and tax 18 is
    // stored as 118, 118 and 0; without isDravo it is stored as 118, 100 and 18.
    r.add(QStringLiteral("pricewithouttax"), rec::dv(isDravo ? price : priceWithoutTax));
    // The column takes the full address, not the server's image name. That is why dishimage holds
    // an address once fromMap has read the row.
    if (!blank(dishimageUrl)) r.add(QStringLiteral("dishimage"), rec::dv(dishimageUrl));
    r.add(QStringLiteral("currrentstock"), rec::dv(inStock));
    r.add(QStringLiteral("trackstock"), rec::dv(compositeItemTrackStock));
    r.add(QStringLiteral("batch_no"), rec::dv(batchNo));
    r.add(QStringLiteral("barcode_no"), rec::dv(barcodeNo));
    r.add(QStringLiteral("parent_id"), rec::dv(parentId));
    r.add(QStringLiteral("attr_size"), rec::dv(attrSize));
    r.add(QStringLiteral("attr_color"), rec::dv(attrColor));
    r.add(QStringLiteral("brand"), rec::dv(brand));
    r.add(QStringLiteral("prodct_no"), rec::dv(prodctNo));
    r.add(QStringLiteral("sold_by"), rec::dv(soldBy));
    r.add(QStringLiteral("purchase_unit"), rec::dv(purchasedUnitName));
    r.add(QStringLiteral("used_unit"), rec::dv(usedUnitName));
    r.add(QStringLiteral("purchase_unit_id"), rec::dv(purchasedUnitId));
    r.add(QStringLiteral("used_unit_id"), rec::dv(usedUnitId));
    r.add(QStringLiteral("default_sale_WEIGHT"), rec::dv(defaultSaleValue));
    // The list is stored as one JSON text, which fromMap parses back. An item without taxes gets
    // no column at all rather than an empty list.
    if (!taxData.empty()) r.add(QStringLiteral("tax_data"), TaxData::listText(taxData));
    r.add(QStringLiteral("tax_amt"), isDravo ? DbValue(QStringLiteral("0")) : rec::dv(taxAmt));
    // An open-price item is priced at the counter, so no stored offer applies.
    r.add(QStringLiteral("offer"), openPrice ? DbValue(QString()) : rec::dv(offers));
    r.add(QStringLiteral("discount"), openPrice ? DbValue(QString()) : rec::dv(discountAmount));
    if (hsnNo) r.add(QStringLiteral("hsnno"), rec::dv(hsnNo));
    // Columns from here on include general-purpose names: extra1 holds the open-price flag, extra2
    // the item type, price_dis the service duration and price_wt_dis the buffer duration. fromMap
    // relies on the same pairing.
    r.add(QStringLiteral("extra1"), blank(allowOpenPrice) ? QStringLiteral("false") : *allowOpenPrice);
    if (itemType) r.add(QStringLiteral("extra2"), rec::dv(itemType));
    if (serviceDuration) r.add(QStringLiteral("price_dis"), rec::dv(serviceDuration));
    if (bufferDuration) r.add(QStringLiteral("price_wt_dis"), rec::dv(bufferDuration));
    if (bestSellingItem) r.add(QStringLiteral("best_selling"), rec::dv(bestSellingItem));
    // A colour is stored only in the form that begins with '#'. An empty text fails the test as
    // well, so it needs no separate check.
    if (colorCode && colorCode->startsWith('#')) r.add(QStringLiteral("clr_code"), rec::dv(colorCode));
    if (!blank(allowOpenDishName)) r.add(QStringLiteral("open_dish_name"), rec::dv(allowOpenDishName));
    if (!blank(mrp)) r.add(QStringLiteral("mrp"), rec::dv(mrp));
    if (!blank(savingAmt)) r.add(QStringLiteral("saving_amt"), rec::dv(savingAmt));
    if (!blank(secondDishName)) r.add(QStringLiteral("second_dish_name"), rec::dv(secondDishName));
    if (platform) r.add(QStringLiteral("platform"), rec::dv(platform));
    // An absent or empty second price is stored as the text "0", so the column is filled for each
    // item.
    r.add(QStringLiteral("other_price"), blank(otherPrice) ? QStringLiteral("0") : *otherPrice);
    r.add(QStringLiteral("other_pricewithouttax"), blank(otherPriceWithoutTax) ? QStringLiteral("0") : *otherPriceWithoutTax);
    r.add(QStringLiteral("other_tax_amt"), otherTaxAmt ? *otherTaxAmt : QStringLiteral("0"));
    if (!otherPriceTaxData.empty()) r.add(QStringLiteral("other_tax_data"), TaxData::listText(otherPriceTaxData));
    if (!blank(minimumSaleAmt)) r.add(QStringLiteral("minimum_sale_amt"), rec::dv(minimumSaleAmt));
    if (!blank(discountableItem)) r.add(QStringLiteral("discountable_item"), rec::dv(discountableItem));
    if (!blank(batchWiseDiscount)) r.add(QStringLiteral("batch_wise_discount"), rec::dv(batchWiseDiscount));
    if (!blank(qtySlabs)) r.add(QStringLiteral("qty_slabs"), rec::dv(qtySlabs));
    return r;
}

// Rebuilds an item from the columns toMap writes; members with no column read here keep their
// defaults. It throws RecordTypeError when the tax list or a filtered offer is JSON of the wrong
// shape. The offer filter runs last because it works on the offers and discountAmount read above
// it.
DishPojo DishPojo::fromMap(const RowMap &row, bool isMemberShip)
{
    DishPojo d;
    d.dishid = rec::colText(row, "dishid");
    d.cusineid = rec::colText(row, "cusineid");
    d.dishname = rec::colText(row, "dishnmae");
    d.description = rec::colText(row, "discription");
    d.price = rec::colText(row, "price");
    d.priceWithoutTax = rec::colText(row, "pricewithouttax");
    // Comparing an optional with QString() is true for an empty text but false for an absent
    // value. A row with price "50" and an empty pre-tax price thus gets "50" for both, while an
    // absent pre-tax price stays absent.
    if (d.priceWithoutTax == QString()) d.priceWithoutTax = d.price;
    d.dishimage = rec::colText(row, "dishimage");
    d.inStock = rec::colText(row, "currrentstock");
    d.compositeItemTrackStock = rec::colText(row, "trackstock");
    d.batchNo = rec::colText(row, "batch_no");
    d.barcodeNo = rec::colText(row, "barcode_no");
    // NULL becomes the same default that a missing key gets in readDish, so an item reads alike
    // from the server and from the table.
    d.parentId = colTextFormOrNull(row, "parent_id", "0");
    d.attrSize = colTextFormOrNull(row, "attr_size", "");
    d.attrColor = colTextFormOrNull(row, "attr_color", "");
    d.brand = colTextFormOrNull(row, "brand", "");
    d.prodctNo = rec::colText(row, "prodct_no");
    d.soldBy = rec::colText(row, "sold_by");
    d.purchasedUnitName = rec::colText(row, "purchase_unit");
    d.usedUnitName = rec::colText(row, "used_unit");
    d.purchasedUnitId = rec::colText(row, "purchase_unit_id");
    d.usedUnitId = rec::colText(row, "used_unit_id");
    d.defaultSaleValue = rec::colText(row, "default_sale_WEIGHT");
    if (const OptText taxes = rec::colText(row, "tax_data")) {
        const Json arr = rec::parse(*taxes);
        if (!arr.is_array()) throw RecordTypeError("column tax_data is not a JSON list");
        // Entries keep their stored order. One entry that is not an object makes the whole read
        // fail, rather than leaving the item with part of its taxes.
        for (const Json &e : arr) d.taxData.push_back(TaxData::fromJson(rec::requireObject(e, "tax_data")));
    }
    d.taxAmt = rec::colText(row, "tax_amt");
    if (d.taxAmt == QString()) d.taxAmt = QStringLiteral("0");
    d.offers = rec::colText(row, "offer");
    d.discountAmount = rec::colText(row, "discount");
    d.hsnNo = rec::colText(row, "hsnno");
    d.allowOpenPrice = rec::colText(row, "extra1");
    d.itemType = rec::colText(row, "extra2");
    d.serviceDuration = rec::colText(row, "price_dis");
    d.bufferDuration = rec::colText(row, "price_wt_dis");
    d.bestSellingItem = rec::colText(row, "best_selling");
    d.colorCode = rec::colText(row, "clr_code");
    d.allowOpenDishName = rec::colText(row, "open_dish_name");
    d.mrp = rec::colText(row, "mrp");
    d.savingAmt = rec::colText(row, "saving_amt");
    d.secondDishName = rec::colText(row, "second_dish_name");
    d.minimumSaleAmt = rec::colText(row, "minimum_sale_amt");
    d.discountableItem = rec::colText(row, "discountable_item");
    d.batchWiseDiscount = rec::colText(row, "batch_wise_discount");
    d.qtySlabs = colTextFormOrNull(row, "qty_slabs", "");
    // toMap writes no columns for these three flags, so they start as "false" whatever the server
    // sent. A caller that needs the real values has to set them after this call.
    d.preflag = QStringLiteral("false");
    d.comboFlag = QStringLiteral("false");
    d.packageFlag = QStringLiteral("false");

    // Offer filter: a membership-card offer shows only where the caller asks
    // for it; a buy-and-get offer is handled by the cart, not the item.
    if (d.offers && !d.offers->isEmpty()
        && (d.offers->contains(QLatin1String("membership_card_wise")) || d.offers->contains(QLatin1String("bogo")))) {
        // Only a text that mentions one of the two words is parsed, which spares the JSON work for
        // other rows. The words could also stand elsewhere in the text, such as in a title, so the
        // parsed members decide below.
        const Json offer = rec::parse(*d.offers);
        if (!offer.is_object()) throw RecordTypeError("column offer is not a JSON object");
        if (offer.contains("type")) {
            // Given {"type":"membership_card_wise"}, a call with isMemberShip false clears both
            // the offer and its discount, since a discount left behind would outlive its offer.
            // With true, both are kept.
            if (offer["type"] == "membership_card_wise" && !isMemberShip) {
                d.offers = QString();
                d.discountAmount = QString();
            }
        } else if (offer.contains("discount_type") && offer["discount_type"] == "bogo") {
            // Reached only for an offer that has no "type" member; one that has a type is judged
            // by that type alone, whatever its discount_type says.
            d.offers = QString();
        }
    }
    return d;
}

// Uses the server's key names rather than the table's column names, so the output follows the same
// naming as readDish.
Json DishPojo::toJson() const
{
    Json o = Json::object();
    o["dishid"] = rec::j(dishid);
    o["cusineid"] = rec::j(cusineid);
    o["dishname"] = rec::j(dishname);
    o["dishimage"] = rec::j(dishimage);
    o["dishimage_url"] = rec::j(dishimageUrl);
    o["color_code"] = rec::j(colorCode);
    o["sold_by"] = rec::j(soldBy);
    o["barcode_no"] = rec::j(barcodeNo);
    o["batch_no"] = rec::j(batchNo);
    o["prodct_no"] = rec::j(prodctNo);
    o["hsn_no"] = rec::j(hsnNo);
    o["item_type"] = rec::j(itemType);
    o["type"] = rec::j(type);
    o["time_period"] = rec::j(timePeriod);
    o["service_duration"] = rec::j(serviceDuration);
    o["buffer_duration"] = rec::j(bufferDuration);
    o["description"] = rec::j(description);
    o["composite_item_track_stock"] = rec::j(compositeItemTrackStock);
    o["allow_open_price"] = rec::j(allowOpenPrice);
    o["best_selling_item"] = rec::j(bestSellingItem);
    o["purchased_unit_id"] = rec::j(purchasedUnitId);
    o["purchased_unit_name"] = rec::j(purchasedUnitName);
    o["used_unit_id"] = rec::j(usedUnitId);
    o["used_unit_name"] = rec::j(usedUnitName);
    o["default_sale_value"] = rec::j(defaultSaleValue);
    o["price"] = rec::j(price);
    o["price_without_tax"] = rec::j(priceWithoutTax);
    o["tax_amt"] = rec::j(taxAmt);
    o["in_stock"] = rec::j(inStock);
    o["low_stock"] = rec::j(lowStock);
    o["tax_data"] = rec::jlist(taxData);
    o["inventory_item"] = rec::jlist(inventoryItem);
    o["combo_item"] = rec::jlist(comboItem);
    o["package_item"] = rec::jlist(packageItem);
    o["modifier_cat"] = rec::jlist(modifierCat);
    o["preflag"] = rec::j(preflag);
    o["combo_flag"] = rec::j(comboFlag);
    o["package_flag"] = rec::j(packageFlag);
    o["offers"] = rec::j(offers);
    o["discount_amount"] = rec::j(discountAmount);
    o["cusinenm"] = rec::j(cusinenm);
    // These last three keys appear only when there is something to show, so a reader of the object
    // must allow for their absence.
    if (!blank(mrp)) o["mrp"] = rec::j(mrp);
    if (!blank(savingAmt)) o["saving_amt"] = rec::j(savingAmt);
    if (!blank(secondDishName)) o["second_dish_name"] = rec::j(secondDishName);
    return o;
}
