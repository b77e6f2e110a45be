// The stock-document rules without widgets: search, merge and totals, the
// line a scan adds, the request bodies, the success tests, the steps before
// a stock-in or request is sent, and the inventory menu.

#include "rules/inventory_menu.h"
#include "rules/stock_document.h"

#include <gtest/gtest.h>

#include <QHash>

#include <stdexcept>

namespace {

using stockdoc::Answer;
using stockdoc::RequestStep;
using stockdoc::StockInCase;
using stockdoc::StockInStep;

// A null barcode or product number leaves the member unset, while "" sets it to an empty string.
// The rules below are tested with both, so the difference matters when adding rows.
StockItemPojo item(const char *id, const char *name, const char *barcode, const char *product)
{
    StockItemPojo s;
    s.stockItemId = QString::fromLatin1(id);
    s.stockItemName = QString::fromUtf8(name);
    if (barcode) s.barcodeNo = QString::fromLatin1(barcode);
    if (product) s.prodctNo = QString::fromLatin1(product);
    return s;
}

// Sets all five members, so an omitted argument becomes an empty string and not an unset value.
// Lines that must lack a date or unit altogether, as in an audit, are built by hand in the tests.
StockItemPojo line(const char *id, const char *qty, const char *date = "", const char *unit = "",
                   const char *price = "")
{
    StockItemPojo l;
    l.stockItemId = QString::fromLatin1(id);
    l.addStock = QString::fromLatin1(qty);
    l.stockDate = QString::fromLatin1(date);
    l.unitId = QString::fromLatin1(unit);
    l.totalPrice = QString::fromLatin1(price);
    return l;
}

// The category made here has a list, even if it is an empty one. A category without a list is
// built by hand where it is needed.
CatInventoryPojo category(const char *name, std::vector<StockItemPojo> items)
{
    CatInventoryPojo c;
    c.cuisineName = QString::fromUtf8(name);
    c.inventoryItemData = std::move(items);
    return c;
}

TEST(StockSearch, ItemsAndCategoriesMatchIgnoringCase)
{
    // The first item's name and the category's name are in small letters so that the queries in
    // capitals prove the case is ignored. The second item has neither barcode nor product number,
    // which the search has to get past.
    const CatInventoryPojo dairy =
        category("dairy", {item("1", "toned milk", "890111", "P-1"), item("2", "Paneer", nullptr, nullptr)});
    // Two functions are checked for each query: categoryShown() decides on the heading, rowItems()
    // on the rows beneath it. They can differ: "DAIRY" shows the heading while no item matches.
    struct Case {
        const char *q;
        bool shown;
        std::vector<const char *> rows;
    };
    const Case cases[] = {
        {"", true, {"1", "2"}},
        {"MILK", true, {"1"}},       // capitals find small letters
        {"DAIRY", true, {}},         // the category's name shows it, its items still filter
        {"8901", true, {"1"}},       // barcode
        {"p-1", true, {"1"}},        // product number
        {"pan", true, {"2"}},
        {"cheese", false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.q);
        const QString q = QString::fromLatin1(c.q);
        EXPECT_EQ(stockdoc::categoryShown(dairy, q), c.shown);
        // Ids are gathered in the order returned, so the comparison also fixes that rows keep the
        // order of the category's list.
        std::vector<QString> ids;
        for (const StockItemPojo &s : stockdoc::rowItems(dairy, q)) ids.push_back(*s.stockItemId);
        std::vector<QString> want;
        for (const char *w : c.rows) want.push_back(QString::fromLatin1(w));
        EXPECT_EQ(ids, want);
    }
    // A category that came without a list shows its heading only when its name matches.
    CatInventoryPojo bare;
    // The item list stays unset. Asking for rows must then give an empty result, even for the
    // empty query that otherwise lets all items through.
    bare.cuisineName = QStringLiteral("Frozen");
    EXPECT_TRUE(stockdoc::rowItems(bare, QString()).empty());
    EXPECT_TRUE(stockdoc::categoryShown(bare, QStringLiteral("froz")));
    EXPECT_FALSE(stockdoc::categoryShown(bare, QStringLiteral("ice")));
}

TEST(StockSearch, StockFigureOfARow)
{
    struct Case {
        std::optional<QString> stock;
        std::optional<QString> unit;
        bool hide;
        const char *text;
    };
    const Case cases[] = {
        {QStringLiteral("12.5"), QStringLiteral("LITRE"), false, "12.50 LITRE"},
        {QStringLiteral("4"), QString(), false, "4.00"},
        {std::nullopt, QStringLiteral("kg"), false, " kg"}, // no figure, a unit: a blank and the unit
        {QStringLiteral("many"), std::nullopt, false, ""},
        {QStringLiteral("12.5"), QStringLiteral("LITRE"), true, ""}, // the audit's blind list
    };
    for (const Case &c : cases) {
        StockItemPojo s;
        s.actualStock = c.stock;
        s.purchasedUnitName = c.unit;
        EXPECT_EQ(stockdoc::stockText(s, c.hide), QString::fromLatin1(c.text)) << c.text;
    }
}

// Quantities come in as text and go out as text. Adding 0.1 and 0.2 as doubles gives
// 0.30000000000000004, which must still be written "0.3". A whole result keeps one decimal, so 5
// and 3 give "8.0" and not "8".
TEST(StockLines, SumsAreWrittenAsShortestDecimals)
{
    struct Case {
        const char *a, *b, *sum;
    };
    const Case cases[] = {
        {"5", "3", "8.0"},
        {"0.1", "0.2", "0.3"},
        {"1.005", "0.001", "1.006"},
        {"0.7", "0.1", "0.8"},
        {"2.5", "2.5", "5.0"},
        {"1", "1.25", "2.25"},
        {"3.0", "1", "4.0"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(stockdoc::quantitySum(QString::fromLatin1(c.a), QString::fromLatin1(c.b)), QString::fromLatin1(c.sum))
            << c.a << "+" << c.b;
    // A single number follows the same form as a sum, zero included.
    EXPECT_EQ(stockdoc::quantityText(0), "0.0");
    EXPECT_EQ(stockdoc::quantityText(3), "3.0");
    EXPECT_EQ(stockdoc::quantityText(2.5), "2.5");
}

// punchStockItem() adds a line to the list or merges it into an equal one, and returns the index
// where it ended up. Item, date and unit decide whether two lines are equal; quantity and price do
// not, they are summed.
TEST(StockLines, EqualLinesMergeOthersAppend)
{
    std::vector<StockItemPojo> lines;
    // The list is empty, so the line is appended at index 0 with its quantity text as given. The
    // ".0" form appears once a sum has been made.
    EXPECT_EQ(stockdoc::punchStockItem(lines, line("1", "5", "2026-01-01", "", "100")), 0u);
    // Same item and date: one line, quantities and total prices summed.
    EXPECT_EQ(stockdoc::punchStockItem(lines, line("1", "3", "2026-01-01", "", "60")), 0u);
    // A scanned line (no date) is another line; so is another unit or item.
    EXPECT_EQ(stockdoc::punchStockItem(lines, line("1", "1", "", "", "0")), 1u);
    EXPECT_EQ(stockdoc::punchStockItem(lines, line("1", "2", "2026-01-01", "3", "")), 2u);
    EXPECT_EQ(stockdoc::punchStockItem(lines, line("2", "2", "2026-01-01")), 3u);
    // The second scan of the item finds the undated line at index 1, past the dated line of the
    // same item at index 0.
    EXPECT_EQ(stockdoc::punchStockItem(lines, line("1", "1", "", "", "0")), 1u);
    ASSERT_EQ(lines.size(), 4u);
    // The first line is 5 + 3 = 8.0 with a price of 100 + 60 = 160.0, and the second is 1 + 1 =
    // 2.0. With the two unmerged lines of 2 each, the total is 8 + 2 + 2 + 2 = 14.
    EXPECT_EQ(*lines[0].addStock, "8.0");
    EXPECT_EQ(*lines[0].totalPrice, "160.0");
    EXPECT_EQ(*lines[1].addStock, "2.0");
    EXPECT_DOUBLE_EQ(stockdoc::totalQty(lines), 14.0);
    EXPECT_DOUBLE_EQ(stockdoc::totalQty({}), 0.0);

    // Counted lines carry no date or unit at all: any two of one item are one.
    StockItemPojo counted;
    // Date and unit are left unset here, unlike in line(). Two unset values must count as equal,
    // or each scan during an audit would start a new line.
    counted.stockItemId = QStringLiteral("9");
    counted.addStock = QStringLiteral("5");
    std::vector<StockItemPojo> count{counted};
    StockItemPojo scanned = stockdoc::auditScanLine(item("9", "Soap", "77", "P-9"));
    // A scan counts one piece, so the 5 already counted become 6.0 in the same line.
    stockdoc::punchStockItem(count, scanned);
    ASSERT_EQ(count.size(), 1u);
    EXPECT_EQ(*count[0].addStock, "6.0");
}

// Covers three steps of a scan: finding the items by barcode, turning an item into a line for a
// stock document, and the leaner line for an audit.
TEST(StockLines, ScannedLines)
{
    StockItemPojo milk = item("31", "Milk", "890", "P-31");
    milk.soldBy = QStringLiteral("weight");
    milk.purchasedUnitId = QStringLiteral("2");
    milk.purchasedUnitName = QStringLiteral("LITRE");
    // A used unit that differs from the purchased one is set so that a line taking the wrong unit
    // would be noticed.
    milk.usedUnitId = QStringLiteral("3");
    milk.customUnits = Json::array({Json{{"id", 4}}});
    // Set on purpose, to show below that the current stock is not copied into the line.
    milk.actualStock = QStringLiteral("12");
    const StockItemPojo l = stockdoc::scanLine(milk);
    EXPECT_EQ(*l.addStock, "1");
    EXPECT_EQ(*l.totalPrice, "0");
    EXPECT_EQ(*l.stockDate, "");
    EXPECT_EQ(*l.comment, "");
    EXPECT_EQ(*l.unitId, "2"); // a weighed item counts in its purchased unit
    EXPECT_EQ(*l.unitName, "LITRE");
    // The list of secondary units goes along so that one can be picked when the line is edited
    // later; none is chosen by the scan itself.
    EXPECT_EQ(l.customUnits, milk.customUnits);
    EXPECT_FALSE(l.customUnit);
    EXPECT_FALSE(l.actualStock);
    StockItemPojo bread = item("5", "Bread", "891", "P-5");
    bread.soldBy = QStringLiteral("each");
    // The item has a purchased unit but is not sold by weight, so the line's unit stays an empty
    // string.
    bread.purchasedUnitId = QStringLiteral("1");
    EXPECT_EQ(*stockdoc::scanLine(bread).unitId, "");

    // An audit line holds the identity of the item and a count of one. The item has a sold-by
    // value and a barcode, so the unset members below show that they are left out.
    const StockItemPojo a = stockdoc::auditScanLine(milk);
    EXPECT_EQ(*a.stockItemId, "31");
    EXPECT_EQ(*a.prodctNo, "P-31");
    EXPECT_EQ(*a.addStock, "1");
    EXPECT_FALSE(a.soldBy);
    EXPECT_FALSE(a.stockDate);
    EXPECT_FALSE(a.barcodeNo);

    // Item 2 has the searched number as its product number and an empty barcode. It guards two
    // mistakes at once: matching the wrong member, and letting an empty search match an empty
    // barcode.
    const std::vector<CatInventoryPojo> cats{
        category("A", {item("1", "x", "111", "P1"), item("2", "y", "", "111")}),
        category("B", {item("3", "z", "111", nullptr)}),
    };
    std::vector<QString> found;
    for (const StockItemPojo &s : stockdoc::itemsWithBarcode(cats, QStringLiteral("111"))) found.push_back(*s.stockItemId);
    // Every item with that barcode, in every category; product numbers do not count.
    EXPECT_EQ(found, (std::vector<QString>{"1", "3"}));
    EXPECT_TRUE(stockdoc::itemsWithBarcode(cats, QString()).empty());
    // The barcode has to match as a whole; the beginning of one is not enough, unlike in the text
    // search.
    EXPECT_TRUE(stockdoc::itemsWithBarcode(cats, QStringLiteral("11")).empty());

    // An item can be audited when it has an id or a product number that is not empty. The text
    // "null" as an id counts as no id, so with no product number either the item is rejected.
    EXPECT_TRUE(stockdoc::auditIdentifiable(item("1", "x", nullptr, nullptr)));
    EXPECT_TRUE(stockdoc::auditIdentifiable(item("", "x", nullptr, "P")));
    EXPECT_FALSE(stockdoc::auditIdentifiable(item("", "x", nullptr, "")));
    EXPECT_FALSE(stockdoc::auditIdentifiable(item("null", "x", nullptr, nullptr)));
}

TEST(StockBodies, StockInWithAndWithoutSupplier)
{
    // The line has a unit id of 2, yet the expected body has no unit member: a stock-in sends the
    // secondary unit's id instead.
    StockItemPojo l = line("31", "8", "2026-01-01", "2", "100");
    l.comment = QStringLiteral("fresh");
    l.mfgDate = QString();
    l.expiryDate = QString();
    l.batchNo = QString();
    // The id is a number here but goes out as the text "4"; the unit's name and value are not
    // sent.
    l.customUnit = Json{{"id", 4}, {"unit_name", "Crate"}, {"unit_value", "12"}};
    const Json plain = stockdoc::stockInBody(QStringLiteral("204"), {l}, std::nullopt);
    // The whole text is compared, so the order of the members counts as well as their values. The
    // price for each is worked out from the line: 100 divided by 8 is 12.5.
    EXPECT_EQ(plain.dump(),
              R"({"restaurant_id":"204","stock_update":[{"stock_item_id":"31","stock":"8","purchase_price_per_each":"12.5",)"
              R"("purchase_price_total":"100","stock_comment":"fresh","purchase_date":"2026-01-01","mfg_date":"",)"
              R"("exp_date":"","batch_no":"","custom_unit_id":"4"}]})");
    // With a supplier the same body gets further members after the lines, including its own
    // purchase date, which comes from the supplier part and not from a line.
    const Json po = stockdoc::stockInBody(
        QStringLiteral("204"), {l},
        stockdoc::SupplierPart{QStringLiteral("leave at door"), QStringLiteral("12 Market Road"), QStringLiteral("7"),
                               QDate(2026, 1, 1)});
    // Keys are collected in the order they are stored, which checks the layout of the body apart
    // from the values tested next.
    std::vector<std::string> keys;
    for (auto it = po.begin(); it != po.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"restaurant_id", "stock_update", "purchase_date", "notes",
                                              "shipping_address", "supplier_id", "status"}));
    EXPECT_EQ(po["purchase_date"], "2026-01-01");
    EXPECT_EQ(po["notes"], "leave at door");
    EXPECT_EQ(po["shipping_address"], "12 Market Road");
    EXPECT_EQ(po["supplier_id"], "7");
    EXPECT_EQ(po["status"], "3");
    // A line whose price cannot be divided by its quantity is refused before sending.
    StockItemPojo zero = line("31", "0", "", "", "100");
    // The price for each would be 100 divided by 0. The exception comes while the body is being
    // built, so callers must be ready for it before anything is sent.
    EXPECT_THROW(stockdoc::stockInBody(QStringLiteral("204"), {zero}, std::nullopt), std::invalid_argument);
}

TEST(StockBodies, RequestNamesOneParty)
{
    // The line has a price of 250 and a date, but a request sends "0" for both prices and leaves
    // the line's date out. The quantity text "8.0" passes through unchanged.
    StockItemPojo l = line("41", "8.0", "2026-01-01", "", "250");
    // An unset comment must still appear in the body, as an empty string.
    l.comment = std::nullopt;
    stockdoc::RequestPart part{QStringLiteral("urgent"), QStringLiteral("12 Market Road"), QStringLiteral("supplier"),
                               QStringLiteral("7"), QDate(2026, 1, 1)};
    EXPECT_EQ(stockdoc::requestBody(QStringLiteral("204"), {l}, part).dump(),
              R"({"restaurant_id":"204","stock_update":[{"stock_item_id":"41","stock":"8.0",)"
              R"("purchase_price_per_each":"0","purchase_price_total":"0","comment":""}],"purchase_date":"2026-01-01",)"
              R"("notes":"urgent","shipping_address":"12 Market Road","send_to":"supplier","supplier_id":"7","status":"1"})");
    // The same part is reused with another receiver. The kind of receiver decides under which
    // member the party's id is sent, and the supplier's member must then be absent, not empty.
    part.sendTo = QStringLiteral("outlet");
    part.partyId = QStringLiteral("11");
    const Json toOutlet = stockdoc::requestBody(QStringLiteral("204"), {l}, part);
    EXPECT_EQ(toOutlet["send_to"], "outlet");
    EXPECT_EQ(toOutlet["send_to_outlet_id"], "11");
    EXPECT_FALSE(toOutlet.contains("supplier_id"));
    EXPECT_FALSE(toOutlet.contains("rest_unique_id"));
}

// One function builds three documents; the configuration for the kind of document decides the
// names of the list and its members, and whether the outlet's unique id goes along.
TEST(StockBodies, AuditConsumptionAndReconcileByConfiguration)
{
    StockItemPojo counted;
    counted.stockItemId = QStringLiteral("31");
    counted.prodctNo = QStringLiteral("P-31");
    counted.addStock = QStringLiteral("3.0");
    StockItemPojo salt = counted;
    salt.stockItemId = QStringLiteral("43");
    // Without a product number the audit falls back to the stock item id. The line before it has
    // both and sends the product number alone.
    salt.prodctNo = QString();
    StockItemPojo used = line("31", "250", "2026-01-01", "3");
    used.comment = QStringLiteral("spilt");
    const std::vector<StockItemPojo> counts{counted, salt};
    // The same line feeds both consumption and reconcile. The first names the quantity
    // "minus_stock" and sends the date, the second names it "stock" and sends no date.
    const std::vector<StockItemPojo> uses{used};
    struct Case {
        stockdoc::Doc doc;
        const std::vector<StockItemPojo> *lines;
        const char *json;
    };
    const Case cases[] = {
        {stockdoc::Doc::Audit, &counts,
         R"({"restaurant_id":"204","physical_stock":[{"product_no":"P-31","stock":"3.0"},)"
         R"({"stock_item_id":"43","stock":"3.0"}]})"},
        {stockdoc::Doc::Consumption, &uses,
         R"({"restaurant_id":"204","rest_unique_id":"U204","damage_minus_stock":[{"stock_item_id":"31",)"
         R"("minus_stock":"250","unit_id":"3","damage_date":"2026-01-01","comment":"spilt"}]})"},
        {stockdoc::Doc::Reconcile, &uses,
         R"({"restaurant_id":"204","rest_unique_id":"U204","reconcile_stock":[{"stock_item_id":"31",)"
         R"("stock":"250","unit_id":"3","comment":"spilt"}]})"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(stockdoc::documentBody(stockdoc::config(c.doc), QStringLiteral("204"), QStringLiteral("U204"), *c.lines)
                      .dump(),
                  c.json);
}

// A reply succeeds when the member belonging to the test holds the expected number. 200.0 equals
// 200, but the text "200" and the value true are refused. So are 101 where 1 is expected, a number
// in the other member, and an object wrapped in an array.
TEST(StockBodies, SuccessIsTheNumberInItsMember)
{
    using T = stockdoc::SuccessTest;
    struct Case {
        const char *reply;
        T test;
        bool ok;
    };
    const Case cases[] = {
        {R"({"status":200})", T::Status200, true},
        {R"({"status":200.0})", T::Status200, true},
        {R"({"status":"200"})", T::Status200, false},
        {R"({"success":1})", T::Status200, false},
        {R"({"success":1})", T::Success1, true},
        {R"({"success":"1"})", T::Success1, false},
        {R"({"success":true})", T::Success1, false},
        {R"({"status":200})", T::Success1, false},
        {R"({"success":200})", T::Success200, true},
        {R"({"success":1})", T::Success200, false},
        {R"([{"status":200}])", T::Status200, false},
        {R"({"success":101})", T::Success1, false},
    };
    for (const Case &c : cases) EXPECT_EQ(stockdoc::isSuccess(Json::parse(c.reply), c.test), c.ok) << c.reply;
}

TEST(StockInConfirmation, CasesAndAnswers)
{
    // An empty array means that the supplier list was loaded and has no entries. A list that could
    // not be loaded is passed as nullopt, and the two lead to different cases.
    const Json none = Json::array();
    const Json some = Json::parse(R"([{"supplier_id":7}])");
    EXPECT_EQ(stockdoc::stockInCase(none, false), StockInCase::NoSuppliers);
    EXPECT_EQ(stockdoc::stockInCase(some, false), StockInCase::PickSupplier);
    // A supplier already chosen settles the case whatever the state of the list, as the row
    // without a list shows too.
    EXPECT_EQ(stockdoc::stockInCase(some, true), StockInCase::WithNote);
    EXPECT_EQ(stockdoc::stockInCase(std::nullopt, false), StockInCase::NoList); // a failed supplier load
    EXPECT_EQ(stockdoc::stockInCase(std::nullopt, true), StockInCase::WithNote);

    // What the confirmation shows for a case: the message, whether it asks for a note, and the
    // label of the "no" button.
    struct Form {
        StockInCase c;
        const char *message;
        bool note;
        const char *no;
    };
    // The "no" button has its own label when a supplier could be picked, because there it does not
    // cancel: in the table below that answer sends the stock-in without a supplier.
    for (const Form &f : {Form{StockInCase::NoSuppliers, "add_stock_alert_msg", false, "txt_no"},
                          Form{StockInCase::PickSupplier, "add_stock_select_supplier_alert_msg", false, "no_complete"},
                          Form{StockInCase::WithNote, "add_stock_alert_msg", true, "txt_no"},
                          // No list and no supplier: "yes" only loads the list, so no note is asked for.
                          Form{StockInCase::NoList, "add_stock_alert_msg", false, "txt_no"}}) {
        const stockdoc::ConfirmForm form = stockdoc::stockInForm(f.c);
        EXPECT_EQ(form.messageKey, f.message);
        EXPECT_EQ(form.showNote, f.note);
        EXPECT_EQ(form.noLabelKey, f.no);
    }

    struct Step {
        StockInCase c;
        Answer a;
        bool chosen;
        StockInStep step;
    };
    // Closed is kept apart from No because of the PickSupplier case: No sends the document without
    // a supplier, while closing the dialog sends nothing. Yes with a note goes out only if a
    // supplier is chosen; otherwise the list is loaded and the picker opens.
    const Step steps[] = {
        {StockInCase::NoSuppliers, Answer::Yes, false, StockInStep::SendPlain},
        {StockInCase::NoSuppliers, Answer::No, false, StockInStep::Nothing},
        {StockInCase::PickSupplier, Answer::Yes, false, StockInStep::LoadAndPick},
        {StockInCase::PickSupplier, Answer::No, false, StockInStep::SendPlain},
        {StockInCase::PickSupplier, Answer::Closed, false, StockInStep::Nothing},
        {StockInCase::WithNote, Answer::Yes, true, StockInStep::SendWithSupplier},
        {StockInCase::WithNote, Answer::Yes, false, StockInStep::LoadAndPick},
        {StockInCase::WithNote, Answer::No, true, StockInStep::Nothing},
        {StockInCase::WithNote, Answer::Closed, true, StockInStep::Nothing},
        {StockInCase::NoList, Answer::Yes, false, StockInStep::LoadAndPick},
        {StockInCase::NoList, Answer::No, false, StockInStep::Nothing},
    };
    for (const Step &s : steps)
        EXPECT_EQ(stockdoc::stockInAnswer(s.c, s.a, s.chosen), s.step) << int(s.c) << "/" << int(s.a) << "/" << s.chosen;
}

// The conditions are tested in a fixed order and the first that fails gives the step: no lines, an
// empty list of parties, a list not loaded yet, no party chosen. Confirm is reached when all of
// them are met.
TEST(StockRequestDone, StepsInOrder)
{
    const Json none = Json::array();
    const Json some = Json::parse(R"([{"id":1}])");
    struct Case {
        bool lines;
        bool toSupplier;
        std::optional<Json> list;
        bool chosen;
        RequestStep step;
    };
    // Rows set later conditions so as to prove the order. The first has a list and a choice but no
    // lines, and still asks for data; the fifth has a choice but no list, and still loads the
    // locations.
    const Case cases[] = {
        {false, true, some, true, RequestStep::FillData},
        {true, true, none, false, RequestStep::EmptySupplier},
        {true, false, none, false, RequestStep::EmptyLocation},
        {true, true, std::nullopt, false, RequestStep::LoadSuppliers},
        {true, false, std::nullopt, true, RequestStep::LoadLocations},
        {true, true, some, false, RequestStep::OpenPicker},
        {true, false, some, true, RequestStep::Confirm},
    };
    for (const Case &c : cases)
        EXPECT_EQ(stockdoc::requestDone(c.lines, c.toSupplier, c.list, c.chosen), c.step) << int(c.step);
}

// --- the inventory menu ------------------------------------------------------

std::vector<QString> menuFor(const QHash<QString, QString> &settings)
{
    // Builds the menu from a plain table of settings and keeps the titles in order. QHash::value()
    // gives an empty string for a key that is not in the table, which is how a setting that was
    // not stored looks to the rules.
    std::vector<QString> titles;
    for (const invmenu::Entry &e : invmenu::entries([&](const QString &k) { return settings.value(k); }))
        titles.push_back(e.title);
    return titles;
}

TEST(InventoryMenu, EntriesFollowTheSwitches)
{
    // Short names keep the rows readable. The spellings are the keys of the titles, mixed capitals
    // and blanks included, so they must not be evened out.
    const QString S = QStringLiteral("item_manage_stock"), C = QStringLiteral("Item_Stock_Consumption"),
                  R = QStringLiteral("item_stock_request"), A = QStringLiteral("stock_accept"),
                  Rc = QStringLiteral("reconcile_item_stock"), T = QStringLiteral("transfer_item_stock"),
                  P = QStringLiteral("Purchase Return"), H = QStringLiteral("stock_request_history");
    struct Case {
        const char *name;
        QHash<QString, QString> settings;
        std::vector<QString> titles;
    };
    // Entries are shown unless their switch reads exactly "disable"; the approval entry works the
    // other way round and needs exactly "on". Disabling requests also removes their history. For
    // the batch brand, reconcile is missing unless both expiry settings are "off", so settings
    // that are not stored hide it as well.
    const Case cases[] = {
        {"nothing stored", {}, {S, C, R, Rc, T, P, H}},
        {"approval on", {{"po_stock_approval", "on"}}, {S, C, R, A, Rc, T, P, H}},
        {"approval ON is not on", {{"po_stock_approval", "ON"}}, {S, C, R, Rc, T, P, H}},
        {"requests disabled", {{"item_stock_request_status", "disable"}}, {S, C, Rc, T, P}},
        {"Disable is not disable", {{"add_item_stock_status", "Disable"}}, {S, C, R, Rc, T, P, H}},
        {"all disabled",
         {{"add_item_stock_status", "disable"},
          {"item_stock_consumption_status", "disable"},
          {"item_stock_request_status", "disable"},
          {"reconcile_item_stock_status", "disable"},
          {"transfer_item_stock_status", "disable"}},
         {P}},
        {"batch brand, expiry unset", {{"brand_id", "pumel498"}}, {S, C, R, T, P, H}},
        {"batch brand, one off",
         {{"brand_id", "pumel498"}, {"stock_expiry", "off"}, {"brand_stock_expiry", "on"}},
         {S, C, R, T, P, H}},
        {"batch brand, both off",
         {{"brand_id", "pumel498"}, {"stock_expiry", "off"}, {"brand_stock_expiry", "off"}},
         {S, C, R, Rc, T, P, H}},
        {"other brand, expiry on", {{"brand_id", "x1"}, {"stock_expiry", "on"}}, {S, C, R, Rc, T, P, H}},
    };
    // Whole lists are compared, so an entry in the wrong place fails just like a missing one.
    for (const Case &c : cases) EXPECT_EQ(menuFor(c.settings), c.titles) << c.name;
}

TEST(InventoryMenu, ActionsAndTheRequestTarget)
{
    // Turning approval on and leaving the rest unset yields the full menu, so the fixed indexes
    // below cover each entry once.
    const auto entries = invmenu::entries([](const QString &k) {
        return k == QLatin1String("po_stock_approval") ? QStringLiteral("on") : QString();
    });
    // Stops the test if the count is wrong, before the indexes below could reach past the end.
    ASSERT_EQ(entries.size(), 8u);
    EXPECT_EQ(entries[0].route, "AddItemStock");
    EXPECT_EQ(entries[1].route, "ConsumptionStock");
    // The request entry is checked by its action, not by a route, since its target depends on the
    // setting that requestTarget() reads below.
    EXPECT_EQ(entries[2].action, invmenu::Action::RequestChoice);
    EXPECT_EQ(entries[3].route, "POList");
    // Arguments are an ordered list of pairs, so their order is checked too. The accept and
    // history entries differ in the value of "action".
    EXPECT_EQ(entries[3].args, (std::vector<std::pair<QString, QString>>{{"stockType", "item"}, {"action", "accept"}}));
    // Reconcile and transfer share an action of their own, and each still names the route it leads
    // to.
    EXPECT_EQ(entries[4].action, invmenu::Action::PinRoute);
    EXPECT_EQ(entries[4].route, "ReconcileStock");
    EXPECT_EQ(entries[5].action, invmenu::Action::PinRoute);
    EXPECT_EQ(entries[5].route, "TransferStock");
    EXPECT_EQ(entries[6].action, invmenu::Action::PurchaseReturn);
    EXPECT_TRUE(entries[6].fixedTitle);
    EXPECT_EQ(entries[7].args, (std::vector<std::pair<QString, QString>>{{"stockType", "item"}, {"action", "history"}}));

    // No stored value means the supplier, and any other single value is passed on as it is, even
    // one the tests above do not use. "both" names no single target and gives an empty optional,
    // which the caller has to check before using the result.
    EXPECT_EQ(invmenu::requestTarget(QString()), QStringLiteral("supplier"));
    EXPECT_EQ(invmenu::requestTarget(QStringLiteral("outlet")), QStringLiteral("outlet"));
    EXPECT_EQ(invmenu::requestTarget(QStringLiteral("warehouse")), QStringLiteral("warehouse"));
    EXPECT_FALSE(invmenu::requestTarget(QStringLiteral("both")));
}

} // namespace
