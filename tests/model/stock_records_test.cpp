/*
 * Reads stock, recipe, purchase order, transfer and online menu records from JSON and checks both
 * the fields they end up with and the request lines they write. Most write checks compare dump()
 * text, so member order and the difference between "", "null" and a bare null count as much as the
 * values. A typical case builds a record with fromJson, sets the entry fields by hand and then
 * calls one of the ...Json() writers. The last test turns to input of the wrong JSON kind, which
 * must raise RecordTypeError.
 */
#include "model/stock_records.h"

#include <gtest/gtest.h>

#include <QFile>

#include <functional>
#include <stdexcept>

namespace {

// The check on open() is an EXPECT because ASSERT cannot be used in a function that returns a
// value. After a failed open the function therefore runs on, and parsing the empty text throws,
// which ends the calling test.
Json fixture(const char *name)
{
    QFile f(QStringLiteral(VELNA_SOURCE_DIR "/tests/model/fixtures/") + QString::fromLatin1(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return Json::parse(f.readAll().toStdString());
}

// Prints a missing value as "<empty>", which keeps it apart from an empty text and from the four
// letters "null" that several readers store.
std::string show(const OptText &t) { return t ? t->toStdString() : std::string("<empty>"); }

StockItemPojo milk()
{
    // The file is read again on every call and the item is returned by value, so a test can change
    // its record without affecting another. The first category must have an item list, as it is
    // used here without a check.
    const CatInventoryPojo cat = CatInventoryPojo::fromJson(fixture("inventory_category_wise_reply.json")[0]);
    return cat.inventoryItemData->at(0);
}

TEST(StockRecords, CategoryWiseReplyReads)
{
    const Json reply = fixture("inventory_category_wise_reply.json");
    const CatInventoryPojo cat = CatInventoryPojo::fromJson(reply[0]);
    EXPECT_EQ(show(cat.cuisineName), "Dairy");
    ASSERT_TRUE(cat.inventoryItemData);
    ASSERT_EQ(cat.inventoryItemData->size(), 2u);
    const StockItemPojo &m = cat.inventoryItemData->at(0);
    EXPECT_EQ(show(m.stockItemId), "31");
    EXPECT_EQ(show(m.purchasedUnitId), "2");
    EXPECT_EQ(show(m.actualStock), "12.5");
    ASSERT_TRUE(m.customUnits);
    EXPECT_EQ(m.customUnits->size(), 2u);
    const StockItemPojo &c = cat.inventoryItemData->at(1);
    // The expected value is the text "null", not a missing one, for which show() would give
    // "<empty>". The custom unit list on the next line behaves differently and stays unset.
    EXPECT_EQ(show(c.purchasedUnitId), "null");
    EXPECT_FALSE(c.customUnits);
    // A category without items leaves the member unset instead of holding an empty list, so
    // callers must test it before use.
    EXPECT_FALSE(CatInventoryPojo::fromJson(reply[1]).inventoryItemData);
}

TEST(StockRecords, ItemDocumentLines)
{
    StockItemPojo s = milk();
    s.addStock = "8";
    s.totalPrice = "100";
    s.comment = "fresh";
    s.stockDate = "2024-05-01";
    s.mfgDate = "2024-04-30";
    s.expiryDate = "2024-05-05";
    s.batchNo = "B7";
    // Having custom units in the list is not enough: "custom_unit_id" is written from the one
    // chosen here, whose id is 4.
    s.customUnit = s.customUnits->at(0);
    // The price per unit is worked out while writing: a total of 100 over a stock of 8 gives
    // "12.5".
    EXPECT_EQ(s.addStockJson().dump(),
              R"({"stock_item_id":"31","stock":"8","purchase_price_per_each":"12.5","purchase_price_total":"100",)"
              R"("stock_comment":"fresh","purchase_date":"2024-05-01","mfg_date":"2024-04-30",)"
              R"("exp_date":"2024-05-05","batch_no":"B7","custom_unit_id":"4"})");
    // The request line ignores the total of 100 set above and sends "0" for both prices. It also
    // names the remark "comment", where the add line uses "stock_comment".
    EXPECT_EQ(s.requestStockJson().dump(),
              R"({"stock_item_id":"31","stock":"8","purchase_price_per_each":"0","purchase_price_total":"0",)"
              R"("comment":"fresh","custom_unit_id":"4"})");
    EXPECT_EQ(s.auditStockJson().dump(), R"({"product_no":"P-31","stock":"8"})");

    // Without a unit the item lines drop "unit_id" and send an empty comment as "".
    StockItemPojo bare = milk();
    bare.addStock = "2";
    bare.stockDate = "2024-05-02";
    EXPECT_EQ(bare.minusStockJson().dump(),
              R"({"stock_item_id":"31","minus_stock":"2","damage_date":"2024-05-02","comment":""})");
    EXPECT_EQ(bare.reconcileStockJson().dump(), R"({"stock_item_id":"31","stock":"2","comment":""})");
    EXPECT_EQ(bare.requestStockJson().dump(),
              R"({"stock_item_id":"31","stock":"2","purchase_price_per_each":"0","purchase_price_total":"0","comment":""})");
    bare.unitId = "5";
    EXPECT_EQ(bare.minusStockJson().dump(),
              R"({"stock_item_id":"31","minus_stock":"2","unit_id":"5","damage_date":"2024-05-02","comment":""})");
    EXPECT_EQ(bare.reconcileStockJson().dump(), R"({"stock_item_id":"31","stock":"2","unit_id":"5","comment":""})");
}

// A count names its item by product number; an item without one (absent
// or empty) by its id, never by a null product number.
TEST(StockRecords, AuditLineNamesTheItem)
{
    struct Case {
        OptText product;
        const char *json;
    };
    // The second case holds a null QString inside a set optional and the third has no value at
    // all. Both must fall back to the id, so testing the optional alone would not be enough. The
    // count "3.0" passes through as typed.
    const Case cases[] = {
        {QStringLiteral("P-31"), R"({"product_no":"P-31","stock":"3.0"})"},
        {QString(), R"({"stock_item_id":"31","stock":"3.0"})"},
        {std::nullopt, R"({"stock_item_id":"31","stock":"3.0"})"},
    };
    for (const Case &c : cases) {
        StockItemPojo s;
        s.stockItemId = QStringLiteral("31");
        s.prodctNo = c.product;
        s.addStock = QStringLiteral("3.0");
        EXPECT_EQ(s.auditStockJson().dump(), c.json) << show(c.product);
    }
}

TEST(StockRecords, PerUnitPurchasePrice)
{
    struct Case {
        const char *total;
        const char *qty;
        const char *each;
        const char *sum;
    };
    // The unit price is total divided by quantity in double precision, written with enough digits
    // to read back exactly: 100 / 3 gives "33.333333333333336". A whole result keeps its decimal,
    // so 12 / 3 gives "4.0", while the total is repeated as entered, "12". An empty or missing
    // total makes both prices "0".
    const Case cases[] = {
        {"100", "8", "12.5", "100"},
        {"100", "3", "33.333333333333336", "100"},
        {"10", "3", "3.3333333333333335", "10"},
        {"12", "3", "4.0", "12"},
        {"", "3", "0", "0"},
        {nullptr, "3", "0", "0"},
    };
    for (const auto &c : cases) {
        StockItemPojo s = milk();
        s.addStock = c.qty;
        s.totalPrice = c.total ? OptText(c.total) : std::nullopt;
        const Json line = s.addStockJson();
        EXPECT_EQ(line["purchase_price_per_each"], c.each) << (c.total ? c.total : "(none)") << "/" << c.qty;
        EXPECT_EQ(line["purchase_price_total"], c.sum);
        // The item lists two custom units but none is chosen, so the key is left out altogether.
        EXPECT_FALSE(line.contains("custom_unit_id"));
    }
    StockItemPojo bad = milk();
    // With a total present the quantity becomes the divisor, so both zero and a text that is no
    // number must throw instead of producing a line.
    bad.totalPrice = "100";
    bad.addStock = "0";
    EXPECT_THROW(bad.addStockJson(), std::invalid_argument);
    bad.addStock = "two";
    EXPECT_THROW(bad.addStockJson(), std::invalid_argument);
}

TEST(StockRecords, RecipeDocumentLines)
{
    ReceipeStockPojo r = ReceipeStockPojo::fromJson(Json::parse(
        R"({"recipe_item_id":77,"recipe_item_name":"Flour","purchased_unit_id":1,"purchased_unit_name":"Bag",)"
        R"("used_unit_id":2,"unit_id":null,"unit_name":"kg","in_stock":40,"used_unit_name":"kg","price":"",)"
        R"("actual_stock":40,"unit":"kg","product_no":"R-77","custom_units":[{"id":9}]})"));
    // A reply without the line members starts them as "null".
    EXPECT_EQ(show(r.addStock), "null");
    EXPECT_EQ(show(r.comment), "null");
    EXPECT_EQ(show(r.unitId), "null");
    r.addStock = "5";
    r.stockDate = "2024-05-01";
    // The remark was never set after reading, so the text "null" from the reader goes out as it
    // is. The empty price from the reply becomes "0".
    EXPECT_EQ(r.addRecipeJson().dump(),
              R"({"recipe_item_id":"77","quantity":"5","purchase_date":"2024-05-01","price":"0","stock_comment":"null"})");
    r.customUnit = r.customUnits->at(0);
    r.price = "250";
    r.comment = "weekly";
    EXPECT_EQ(r.addRecipeJson().dump(),
              R"({"recipe_item_id":"77","quantity":"5","purchase_date":"2024-05-01","price":"250",)"
              R"("stock_comment":"weekly","custom_unit_id":"9"})");

    // Recipe lines always carry "unit_id" and "comment", null when empty.
    ReceipeStockPojo empty;
    // A default-built record has these fields unset, which gives a bare null in the line. One read
    // from a reply would hold the text "null" instead.
    empty.recipeItemId = "77";
    empty.addStock = "2";
    empty.stockDate = "2024-05-02";
    EXPECT_EQ(empty.minusRecipeJson().dump(),
              R"({"recipe_item_id":"77","minus_stock":"2","unit_id":null,"damage_date":"2024-05-02","comment":null})");
    // Here the recipe's id travels under "stock_item_id", unlike in the add and minus lines, which
    // use "recipe_item_id".
    EXPECT_EQ(empty.reconcileRecipeJson().dump(), R"({"stock_item_id":"77","stock":"2","unit_id":null,"comment":null})");
    empty.price = std::nullopt;
    EXPECT_EQ(empty.addRecipeJson()["price"], "0");
}

TEST(StockRecords, PurchaseOrdersTransfersAndOnlineMenu)
{
    const POPojo po = POPojo::fromJson(Json::parse(
        R"({"id":5,"purchase_order_no":"PO-5","date_time":"d","status":"pending","show_accept_btn":"yes",)"
        R"("supplier_name":"Acme","order_date":"2024-05-01","total_amount":120.5,"supplier_id":3,"notes":null,)"
        R"("purchase_details":[{"id":1,"item_id":31,"item_name":"Milk","unit_id":2,"unit_name":"Crate",)"
        R"("order_qty":3,"main_qty":1.5,"price":40,"total":120,"received_qty":0}]})"));
    ASSERT_TRUE(po.purchaseDetails);
    const PurchaseDetails &line = po.purchaseDetails->at(0);
    EXPECT_EQ(show(line.orderQty), "3");
    EXPECT_EQ(show(line.mainQty), "1.5");
    // An absent "qty" stays unset, whereas the absent "used_unit_id" of the transfer item below
    // reads as the text "null". The rule depends on the field, not on the reply.
    EXPECT_FALSE(line.qty);
    EXPECT_FALSE(POPojo::fromJson(Json::parse(R"({"id":6})")).purchaseDetails);

    const ItemPojo item = ItemPojo::fromJson(Json::parse(
        R"({"item_id":31,"item_name":"Milk","unit_id":2,"transfer_stock":"7","inventory_item_count":3})"));
    EXPECT_EQ(show(item.itemId), "31");
    EXPECT_EQ(show(item.usedUnitId), "null");
    EXPECT_EQ(show(item.transferStock), "7");

    const Json online = Json::parse(
        R"({"category_id":4,"category_name":"Drinks","category_item":[{"item_id":9,"cat_id":4,"item_name":"Tea",)"
        R"("urban_piper_status":"1","online_stock_status":"in","online_price":"20","online_price_without_tax":"19",)"
        R"("online_tax":"1","item_pricing":"1"}]})");
    // The numeric ids 4 and 9 come back as texts, so a round trip keeps the values but not their
    // JSON kinds.
    EXPECT_EQ(OnlineItemsPojo::fromJson(online).toJson().dump(),
              R"({"category_id":"4","category_name":"Drinks","category_item":[{"item_id":"9","cat_id":"4",)"
              R"("item_name":"Tea","urban_piper_status":"1","online_stock_status":"in","online_price":"20",)"
              R"("online_price_without_tax":"19","online_tax":"1","item_pricing":"1"}]})");
    EXPECT_EQ(OnlineItemsPojo::fromJson(Json::parse(R"({"category_id":4,"category_name":"Drinks"})")).toJson().dump(),
              R"({"category_id":"4","category_name":"Drinks"})");
}

TEST(StockRecords, WrongKindsFailTheRead)
{
    struct Case {
        const char *what;
        std::function<void()> read;
    };
    // Some fields accept a number and turn it into text, such as "order_qty" 3 above, which reads
    // as "3". The fields listed here do not: an "online_price" of 20 must throw, as must a list
    // member that is an object or text, or a list element of the wrong kind.
    const Case cases[] = {
        {"item name a number", [] { StockItemPojo::fromJson(Json::parse(R"({"stock_item_name":1})")); }},
        {"custom units an object", [] { StockItemPojo::fromJson(Json::parse(R"({"custom_units":{}})")); }},
        {"recipe custom units a text", [] { ReceipeStockPojo::fromJson(Json::parse(R"({"custom_units":"x"})")); }},
        {"recipe name a number", [] { ReceipeStockPojo::fromJson(Json::parse(R"({"recipe_item_name":1})")); }},
        {"category image a number", [] { CatInventoryPojo::fromJson(Json::parse(R"({"cuisine_image":1})")); }},
        {"category items a text", [] { CatInventoryPojo::fromJson(Json::parse(R"({"inventory_item_data":"x"})")); }},
        {"category item element a number", [] { CatInventoryPojo::fromJson(Json::parse(R"({"inventory_item_data":[1]})")); }},
        {"transfer stock a number", [] { ItemPojo::fromJson(Json::parse(R"({"transfer_stock":7})")); }},
        {"order notes a number", [] { POPojo::fromJson(Json::parse(R"({"notes":1})")); }},
        {"order lines an object", [] { POPojo::fromJson(Json::parse(R"({"purchase_details":{}})")); }},
        {"order line name a number", [] { PurchaseDetails::fromJson(Json::parse(R"({"item_name":1})")); }},
        {"online items element a list", [] { OnlineItemsPojo::fromJson(Json::parse(R"({"category_item":[[]]})")); }},
        {"online price a number", [] { CategoryItem::fromJson(Json::parse(R"({"online_price":20})")); }},
    };
    // All cases share this one line, so the description is needed to tell which of them failed.
    for (const auto &c : cases) { EXPECT_THROW(c.read(), RecordTypeError) << c.what; }
}

} // namespace
