// The rules of transfers, purchase returns, purchase orders, the cashier's
// stock dialog and the recipe documents, without widgets.

#include "rules/cashier_stock.h"
#include "rules/purchase_order.h"
#include "rules/purchase_return.h"
#include "rules/recipe_document.h"
#include "rules/stock_transfer.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

// Drives the stock rules as plain function calls: small builders make the input lines, the
// functions under test merge, check and total them, and the results are compared with literal
// text. Many expectations are whole JSON bodies dumped to a string, and because ordered_json keeps
// keys in insertion order, they pin the order of the keys as well as their values. Each test
// builds its own data, so no state passes between tests and they can run in any order. The printer
// sits outside the unnamed namespace so that GoogleTest finds it by argument-dependent lookup and
// shows a QString as quoted text when an expectation fails.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using Json = nlohmann::ordered_json;

// A null batch leaves batchId unset, while "" sets it to an empty string. The merge cases need
// both forms, so the two must not be folded together here. Unit id and unit name are set even when
// they are empty.
ItemPojo titem(const char *id, const char *qty, const char *soldBy = "each", const char *unit = "",
               const char *batch = nullptr, const char *unitName = "")
{
    ItemPojo i;
    i.itemId = QString::fromLatin1(id);
    i.itemName = QStringLiteral("Item ") + QString::fromLatin1(id);
    i.soldBy = QString::fromLatin1(soldBy);
    i.transferStock = QString::fromLatin1(qty);
    i.unitId = QString::fromLatin1(unit);
    i.unitName = QString::fromLatin1(unitName);
    if (batch) i.batchId = QString::fromLatin1(batch);
    return i;
}

// --- transfers -------------------------------------------------------------------

TEST(TransferRules, LinesMergeOnItemBatchAndUnit)
{
    struct Case {
        const char *name;
        std::vector<ItemPojo> added;
        std::vector<QString> quantities;
    };
    // A line that was punched once keeps its text as typed ("1"), but a merged sum is rewritten
    // with at least one decimal (1 + 2 gives "3.0", 500 + 2 gives "502.0"). The unit separates
    // lines whether or not the item is sold by weight, because adding 500 g to 2 kg as bare
    // numbers would be meaningless.
    const Case cases[] = {
        {"same item, no batch", {titem("1", "1"), titem("1", "2.5")}, {"3.5"}},
        {"whole sum keeps one decimal", {titem("1", "1"), titem("1", "2")}, {"3.0"}},
        {"other batch", {titem("1", "1", "each", "", "B1"), titem("1", "2", "each", "", "B2")}, {"1", "2"}},
        {"absent and empty batch are one", {titem("1", "1"), titem("1", "2", "each", "", "")}, {"3.0"}},
        {"weighed, kg and g apart", {titem("2", "1", "weight", "7"), titem("2", "500", "weight", "8")}, {"1", "500"}},
        {"weighed, kg twice", {titem("2", "1", "weight", "7"), titem("2", "0.25", "weight", "7")}, {"1.25"}},
        {"not weighed, kg and g apart", {titem("4", "500", "each", "8"), titem("4", "2", "each", "7")}, {"500", "2"}},
        {"not weighed, g twice", {titem("4", "500", "each", "8"), titem("4", "2", "each", "8")}, {"502.0"}},
        {"no float dust", {titem("3", "0.1"), titem("3", "0.2")}, {"0.3"}},
    };
    for (const Case &c : cases) {
        std::vector<ItemPojo> lines;
        // Merging happens in place, one line at a time, so the surviving lines stay in the order
        // in which they were first punched. The expected quantities are listed in that order.
        for (const ItemPojo &l : c.added) stocktransfer::punchStockItem(lines, l);
        std::vector<QString> q;
        // The fallback text turns an unset quantity into an ordinary mismatch in the report, with
        // no exception or undefined read.
        for (const ItemPojo &l : lines) q.push_back(l.transferStock.value_or("<none>"));
        EXPECT_EQ(q, c.quantities) << c.name;
    }
}

TEST(TransferRules, TheBodyKeepsItsOrderAndItsLineObjects)
{
    // The three lines cover the defaults of the body. Item 41 has everything. Item 42 has no
    // batch, so its batch_id key is left out altogether, and its empty unit goes out as "0". Item
    // 43 also has an empty quantity, which goes out as "0".
    const std::vector<ItemPojo> lines{titem("41", "2.5", "weight", "2", "B9", "kg"), titem("42", "3"),
                                      titem("43", "")};
    const Json b = stocktransfer::body("204", "102", "For the weekend", "no", lines);
    EXPECT_EQ(b.dump(),
              R"({"transfer_from_outlet":"204","transfer_to_outlet":"102","comment":"For the weekend",)"
              R"("minus_raw_material_inventory":"no","transfer_stock":[)"
              R"({"stock_item_id":"41","stock":"2.5","unit_id":"2","batch_id":"B9"},)"
              R"({"stock_item_id":"42","stock":"3","unit_id":"0"},)"
              R"({"stock_item_id":"43","stock":"0","unit_id":"0"}]})");
    // The slip is built from the same lines but carries names where the body carries ids. An empty
    // unit name becomes null here, not "0", and no batch is listed.
    const Json slip = stocktransfer::slip("Demo Mart", "Outlet Two", "For the weekend", lines);
    EXPECT_EQ(slip.dump(),
              R"({"transfer_from_outlet":"Demo Mart","transfer_to_outlet":"Outlet Two","comment":"For the weekend",)"
              R"("transfer_stock":[{"itemName":"Item 41","qty":"2.5","unitName":"kg"},)"
              R"({"itemName":"Item 42","qty":"3","unitName":null},{"itemName":"Item 43","qty":"0","unitName":null}]})");
}

TEST(TransferRules, WhatAReplyMeans)
{
    using K = stocktransfer::Outcome::Kind;
    struct Case {
        const char *reply;
        K kind;
        const char *message;
    };
    // Only a numeric status of 200 counts as stored. The string "200" is refused and its message
    // is passed on, just as for 400. A reply with no status at all, even one with success 1 or an
    // empty array, is the third kind, kept, with an empty message.
    const Case cases[] = {
        {R"({"status":200,"message":"ok"})", K::Stored, ""},
        {R"({"status":"200","message":"Not enough stock"})", K::Refused, "Not enough stock"},
        {R"({"status":400,"message":"Not enough stock"})", K::Refused, "Not enough stock"},
        {R"({"success":1})", K::Kept, ""},
        {R"({"success":101})", K::Kept, ""},
        {R"([])", K::Kept, ""},
    };
    for (const Case &c : cases) {
        const auto o = stocktransfer::outcome(Json::parse(c.reply));
        EXPECT_EQ(o.kind, c.kind) << c.reply;
        EXPECT_EQ(o.message, QString::fromLatin1(c.message)) << c.reply;
    }
}

TEST(TransferRules, TheQuantityDialogsChoices)
{
    // The item is purchased in unit 2 and used in unit 3. The later expectations depend on which
    // of the two a function picks.
    ItemPojo milk = titem("31", "");
    milk.soldBy = QStringLiteral("weight");
    milk.itemName = QStringLiteral("Milk");
    milk.purchasedUnitId = QStringLiteral("2");
    milk.purchasedUnitName = QStringLiteral("LITRE");
    milk.usedUnitId = QStringLiteral("3");
    milk.usedUnitName = QStringLiteral("ML");
    milk.stockExpiryModule = QStringLiteral("On");
    // Batches need all three switches, in any case.
    EXPECT_TRUE(stocktransfer::batchTracking("ON", "on", milk));
    EXPECT_FALSE(stocktransfer::batchTracking("ON", "off", milk));
    ItemPojo noModule = milk;
    // An absent switch counts as off, so batch tracking is refused even with both other switches
    // on.
    noModule.stockExpiryModule.reset();
    EXPECT_FALSE(stocktransfer::batchTracking("on", "on", noModule));

    EXPECT_EQ(stocktransfer::title(milk), "Milk LITRE");
    // With false the dialog starts on the purchased unit. With true, as in the check on the edited
    // line below, it starts on the unit the line already has.
    EXPECT_EQ(stocktransfer::initialUnitId(milk, false), "2");
    ItemPojo line = milk;
    line.unitId = QStringLiteral("3");
    EXPECT_EQ(stocktransfer::initialUnitId(line, true), "3");

    // The ids come both as a number (71) and as text ("72"), and so do the quantities. Matching
    // and display have to accept either form.
    const Json batches = Json::parse(R"([{"id":71,"batch_no":"B12","quantity":"40"},{"id":"72","batch_no":"B13","quantity":5}])");
    // The suffix is the name of the used unit, so a batch quantity of 40 reads as 40 ML although
    // the item is purchased in litres.
    EXPECT_EQ(stocktransfer::batchText(batches[0], stocktransfer::batchSuffix(milk)), "B12-40ML");
    line.batchId = QStringLiteral("72");
    // The result is a position in the list, not a batch id: "72" is the second entry, so 1.
    EXPECT_EQ(stocktransfer::initialBatch(batches, line, true), std::optional<size_t>(1));
    line.batchId = QStringLiteral("99"); // no longer listed
    EXPECT_EQ(stocktransfer::initialBatch(batches, line, true), std::optional<size_t>(0));
    // An empty list has no first entry to fall back on, so the answer is no selection and a caller
    // must test for it before indexing.
    EXPECT_EQ(stocktransfer::initialBatch(Json::array(), line, true), std::nullopt);

    // The answered line: the used unit when chosen, the batch id as text.
    const ItemPojo out = stocktransfer::buildLine(milk, "250", "3", batches[0]);
    EXPECT_EQ(out.transferStock, "250");
    EXPECT_EQ(out.unitId, "3");
    EXPECT_EQ(out.unitName, "ML");
    // The batch held its id as the number 71, and the line stores it as text, the same form in
    // which the body sends batch_id.
    EXPECT_EQ(out.batchId, "71");
    EXPECT_FALSE(out.barcodeNo.has_value());
    // An item not sold by weight with a unit choice goes in the unit ticked;
    // one without a purchased unit goes without.
    ItemPojo flour = titem("42", "");
    flour.purchasedUnitId = QStringLiteral("2");
    flour.purchasedUnitName = QStringLiteral("kg");
    flour.usedUnitId = QStringLiteral("3");
    flour.usedUnitName = QStringLiteral("g");
    EXPECT_EQ(stocktransfer::initialUnitId(flour, false), "2");
    const ItemPojo grams = stocktransfer::buildLine(flour, "500", "3", std::nullopt);
    EXPECT_EQ(grams.unitId, "3");
    EXPECT_EQ(grams.unitName, "g");
    // Without a chosen batch the field stays unset, and that is what makes the body leave out
    // batch_id.
    EXPECT_FALSE(grams.batchId.has_value());
    // Feeding the built line back in with true returns the unit chosen before, so reopening a line
    // of 500 g does not turn it into 500 kg.
    EXPECT_EQ(stocktransfer::initialUnitId(grams, true), "3");
    EXPECT_EQ(stocktransfer::buildLine(flour, "2", "2", std::nullopt).unitName, "kg");
    const ItemPojo plain = titem("44", "");
    EXPECT_EQ(stocktransfer::initialUnitId(plain, false), "");
    const ItemPojo plainOut = stocktransfer::buildLine(plain, "2", "", std::nullopt);
    // The unit stays empty on the line itself. The "0" that is sent for it is put in only when the
    // body is built.
    EXPECT_EQ(plainOut.unitId, "");
    EXPECT_EQ(plainOut.unitName, "");

    // A lone decimal point holds no digits and is treated like an empty field. Zero is a real
    // entry and passes.
    for (const char *bad : {"", "."}) EXPECT_EQ(stocktransfer::qtyError(bad), "empty_qty") << bad;
    EXPECT_EQ(stocktransfer::qtyError("0"), std::nullopt);
}

// --- purchase returns ---------------------------------------------------------------

TEST(PurchaseReturnRules, AmountsFollowTheOutletsDecimals)
{
    // The fields are id, name, quantity and cost. 3 at 2.4 is 7.2, shown as "7.20" with two
    // decimals and as "7.200" with three, so the number of decimals has to be passed both when
    // computing and when formatting.
    std::vector<preturn::Line> lines{{"5", "Rice", 3, 2.4}};
    EXPECT_EQ(preturn::amountText(preturn::lineAmount(lines[0], 2), 2), "7.20");
    EXPECT_EQ(preturn::amountText(preturn::total(lines, 2), 2), "7.20");
    EXPECT_EQ(preturn::amountText(preturn::total(lines, 3), 3), "7.200");
    lines.push_back({"6", "Oil", 1, 0});
    EXPECT_EQ(preturn::submitError(true, lines, 2), std::nullopt) << "a line at cost 0 beside one with a cost";
    EXPECT_EQ(preturn::submitError(false, lines, 2), "Select a supplier");
    // On its own the line at cost 0 is refused with the same message as an empty list. Beside the
    // rice it passed, so one line with a cost is enough and the others need none.
    EXPECT_EQ(preturn::submitError(true, {{"6", "Oil", 1, 0}}, 2), "Add at least one item with a cost");
    EXPECT_EQ(preturn::submitError(true, {}, 2), "Add at least one item with a cost");

    const Json supplier = Json::parse(R"({"supplier_id":7,"supplier_name":"Fresh Farms"})");
    // items_json is a JSON array serialised into a string, hence the escaped quotes in the
    // expected text. The supplier id 7 becomes the text "7" and the total is text with fixed
    // decimals, while quantity, cost and amount inside the array stay numbers.
    const Json f = preturn::formFields(supplier, {{"5", "Rice", 3, 2.4}}, "Damaged", "3", 2);
    EXPECT_EQ(f.dump(), R"({"supplier_id":"7","supplier_name":"Fresh Farms",)"
                        R"("items_json":"[{\"dish_id\":\"5\",\"item_name\":\"Rice\",\"qty\":3,\"cost\":2.4,\"amount\":7.2}]",)"
                        R"("total_amount":"7.20","reason":"Damaged","user_id":"3"})");
    // Unlike the form, the note keeps its total as a number. The quantity is an integer and prints
    // as 2, while price and amount are floating point and print as 5.0 and 10.0.
    const Json note = preturn::debitNote("DN-1", supplier, QDate(2026, 1, 1), "Damaged", {{"5", "Rice", 2, 5}}, 2);
    EXPECT_EQ(note.dump(), R"({"note_no":"DN-1","party_label":"Supplier","party_name":"Fresh Farms","date":"2026-01-01",)"
                           R"("reason":"Damaged","items":[{"name":"Rice","qty":2,"price":5.0,"amount":10.0}],"total":10.0})");
}

TEST(PurchaseReturnRules, LinesCostsSearchAndReplies)
{
    std::vector<preturn::Line> lines;
    DishPojo rice;
    rice.dishid = QStringLiteral("1");
    rice.dishname = QStringLiteral("Rice");
    preturn::addItem(lines, rice);
    // Adding the same dish again raises the quantity of its line from 1 to 2 and adds no second
    // line.
    preturn::addItem(lines, rice);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].qty, 2);
    EXPECT_EQ(preturn::costOf("2.5"), 2.5);
    // Text without a digit reads as cost 0 and raises no error, so an unfinished entry counts as a
    // line without a cost.
    EXPECT_EQ(preturn::costOf("."), 0);
    // Zero is shown as an empty field, while 5 is written with a decimal.
    EXPECT_EQ(preturn::costFieldText(0), "");
    EXPECT_EQ(preturn::costFieldText(5), "5.0");
    // The text is trimmed before its length is judged: one letter is too short to search for, two
    // are enough.
    EXPECT_EQ(preturn::searchText(" r "), std::nullopt);
    EXPECT_EQ(preturn::searchText(" ri "), "ri");
    // The result has three meanings: a note number, an empty string when the return was stored but
    // no number came back, and no value when it was not stored. The success flag must be the
    // number 1, as the text "1" counts as not stored.
    EXPECT_EQ(preturn::storedNoteNo(Json::parse(R"({"success":1,"debit_note_no":"DN-9"})")), "DN-9");
    EXPECT_EQ(preturn::storedNoteNo(Json::parse(R"({"success":1})")), "");
    EXPECT_EQ(preturn::storedNoteNo(Json::parse(R"({"success":"1"})")), std::nullopt);
}

// --- purchase orders --------------------------------------------------------------------

PurchaseDetails dline(const char *id, const char *dispatched, const char *price)
{
    // The dispatched quantity goes into qty, which the later checks compare with the accepted
    // amount. The item id is the line id with an "I" in front, so a body that mixed the two up
    // would show.
    PurchaseDetails d;
    d.id = QString::fromLatin1(id);
    d.itemId = QStringLiteral("I") + QString::fromLatin1(id);
    d.itemName = QStringLiteral("Item ") + QString::fromLatin1(id);
    d.qty = QString::fromLatin1(dispatched);
    d.price = QString::fromLatin1(price);
    return d;
}

TEST(PurchaseOrderRules, StatusesCapAndRejection)
{
    // The codes do not follow the position in the list: 2 gives "5" and 4 gives "3". The same
    // index 0 also means "all" in one list and "1" in the other, so the list name has to be passed
    // along.
    EXPECT_EQ(po::statusFor("accept", 0), "all");
    EXPECT_EQ(po::statusFor("accept", po::kPendingIndex), "1");
    EXPECT_EQ(po::statusFor("accept", 2), "5");
    EXPECT_EQ(po::statusFor("accept", 4), "3");
    EXPECT_EQ(po::statusFor("history", 0), "1");
    EXPECT_EQ(po::monthStart(QDate(2026, 3, 17)), QDate(2026, 3, 1));

    struct Cap {
        const char *typed, *dispatched;
        std::optional<QString> to;
    };
    // No value means that the typed text may stand, and otherwise it is replaced by the dispatched
    // text. The comparison must be numeric: 7 is below 10, although "7" sorts after "10" as text.
    // Unfinished entries ("" and ".") are left alone so that typing can go on.
    const Cap caps[] = {{"12", "10", "10"}, {"7", "10", std::nullopt}, {"10.5", "10", "10"},
                        {"2.5", "2", "2"},  {"", "10", std::nullopt},  {".", "10", std::nullopt}};
    for (const Cap &c : caps)
        EXPECT_EQ(po::capAccepted(c.typed, QString::fromLatin1(c.dispatched)), c.to) << c.typed;

    // Rejected is dispatched minus accepted, written with at least one decimal: 10 - 7 gives
    // "3.0", and a fully accepted line gives "0.0".
    EXPECT_EQ(po::rejectedQty(QStringLiteral("10"), "7"), "3.0");
    EXPECT_EQ(po::rejectedQty(QStringLiteral("5"), "5"), "0.0");
    EXPECT_EQ(po::rejectedQty(QStringLiteral("2"), "0.5"), "1.5");

    const std::vector<PurchaseDetails> lines{dline("1", "10", "2.5"), dline("2", "5", "4")};
    EXPECT_EQ(po::acceptError({}, {}), "txt_no_data") << "no dispatched lines: nothing to accept";
    // Accepted texts belong to the lines by position. Here an empty field and a lone "." get
    // different errors, unlike in the transfer dialog. Zero passes, as it means that the whole
    // line is rejected.
    EXPECT_EQ(po::acceptError(lines, {"7", ""}), "empty_qty");
    EXPECT_EQ(po::acceptError(lines, {"7", "."}), "invalid_qty");
    EXPECT_EQ(po::acceptError(lines, {"7", "0"}), std::nullopt);

    // The accepted quantity is sent as typed, and the rejected one is computed from the dispatched
    // quantity of the same line, so "7" stands beside "3.0".
    const Json b = po::acceptBody("204", "9001", QDate(2026, 1, 1), lines, {"7", "5"});
    EXPECT_EQ(b.dump(), R"({"restaurant_id":"204","purchase_order_id":"9001","accepted_date":"2026-01-01",)"
                        R"("stock_dispatch":[{"id":"1","item_id":"I1","accepted_qty":"7","rejected_qty":"3.0"},)"
                        R"({"id":"2","item_id":"I2","accepted_qty":"5","rejected_qty":"0.0"}]})");
    POPojo order;
    order.purchaseOrderNo = QStringLiteral("PO-9");
    order.supplierName = QStringLiteral("Fresh Farms");
    // A line accepted at 0 is left off the note entirely. Only 7 at 2.5 remains, which makes both
    // the amount and the total 17.5.
    const Json note = po::grnNote("G-12", order, QDate(2026, 1, 1), lines, {"7", "0"});
    EXPECT_EQ(note.dump(), R"({"note_no":"G-12","party_label":"Supplier","party_name":"Fresh Farms","ref_label":"PO No",)"
                           R"("ref_no":"PO-9","date":"2026-01-01","items":[{"name":"Item 1","qty":"7","price":2.5,)"
                           R"("amount":17.5}],"total":17.5})");
}

// --- the cashier's stock dialog -----------------------------------------------------------

TEST(CashierStockRules, TheStockFigureAndWhatMayChange)
{
    DishPojo each;
    each.soldBy = QStringLiteral("each");
    // An item not sold by weight shows the figure as it came, with no unit and no added decimal.
    EXPECT_EQ(cashierstock::stockView(each, "12", std::nullopt).text, "12");
    DishPojo w;
    w.soldBy = QStringLiteral("weight");
    w.purchasedUnitId = QStringLiteral("2");
    w.purchasedUnitName = QStringLiteral("KILOGRAM");
    w.usedUnitId = QStringLiteral("3");
    w.usedUnitName = QStringLiteral("GRAM");
    UnitPojo kg;
    // This is the number of used units in one purchased unit, so a stock of 2500 is divided by
    // 1000 and shown as 2.5.
    kg.usedUnit = QStringLiteral("1000");
    EXPECT_EQ(cashierstock::stockView(w, "2500", kg).text, "2.5 KILOGRAM");
    // There are three ways to have no usable factor: no record, an empty record, and one whose
    // last field is "0". All must give the same result, and none may lead to a division by zero.
    const std::optional<UnitPojo> noRecords[] = {std::optional<UnitPojo>(), std::optional<UnitPojo>(UnitPojo{}),
                                                 std::optional<UnitPojo>(UnitPojo{{}, {}, {}, {}, {}, {}, QString("0")})};
    // A second pair of weight units shows that the fallback depends on the units and is not a
    // fixed 1000: 40 ounces at 16 to the pound are 2.5 pounds.
    DishPojo lb = w;
    lb.purchasedUnitName = QStringLiteral("POUND");
    lb.usedUnitName = QStringLiteral("OUNCE");
    DishPojo box = w;
    box.purchasedUnitName = QStringLiteral("BOX");
    box.usedUnitName = QStringLiteral("PIECE");
    for (const std::optional<UnitPojo> &u : noRecords) {
        // Two weight units without a record: their own factor.
        const cashierstock::StockView k = cashierstock::stockView(w, "2500", u);
        EXPECT_EQ(k.text, "2.5 KILOGRAM") << "2500 g with no record: expected 2.5 KILOGRAM, got " << k.text.toStdString();
        EXPECT_FALSE(k.conversionMissing);
        EXPECT_EQ(cashierstock::stockView(lb, "40", u).text, "2.5 POUND");
        // Units that do not convert by themselves: counted one to one, and said so.
        const cashierstock::StockView v = cashierstock::stockView(box, "2500", u);
        EXPECT_EQ(v.text, "2500.0 BOX");
        EXPECT_TRUE(v.conversionMissing);
    }
    DishPojo same = w;
    // Purchased and used unit now share an id, so nothing is converted: the figure keeps its text
    // "40" and takes the name of the used unit.
    same.purchasedUnitId = QStringLiteral("3");
    EXPECT_EQ(cashierstock::stockView(same, "40", std::nullopt).text, "40 GRAM");

    // With the third argument true no mode is preselected. With it false a price change comes
    // first when both are enabled, and adding stock is chosen when the first switch is disabled.
    const auto cart = cashierstock::permissions("enable", "enable", true);
    EXPECT_EQ(cashierstock::initialMode(cart), "");
    EXPECT_EQ(cashierstock::initialMode(cashierstock::permissions("enable", "enable", false)), "price_update");
    EXPECT_EQ(cashierstock::initialMode(cashierstock::permissions("disable", "enable", false)), "stock_add");

    DishPojo stored;
    stored.price = QStringLiteral("105");
    stored.priceWithoutTax = QStringLiteral("100");
    EXPECT_EQ(cashierstock::taxFlag(stored), "");
    EXPECT_EQ(cashierstock::initialPrice(stored, ""), "100");
    EXPECT_EQ(cashierstock::priceLabelKey(""), "price_with_tax");
    EXPECT_EQ(cashierstock::priceLabelKey("0"), "price_without_tax");
    EXPECT_EQ(cashierstock::initialPrice(stored, "1"), "105");
    // A success without item_data yields no value, so a caller must check before using the item.
    // When it is there, the inner object is returned unchanged.
    EXPECT_EQ(cashierstock::updatedItem(Json::parse(R"({"success":1})")), std::nullopt);
    EXPECT_EQ(cashierstock::updatedItem(Json::parse(R"({"success":1,"item_data":{"dishid":"5"}})"))->dump(),
              R"({"dishid":"5"})");
}

// --- recipe documents ----------------------------------------------------------------------

ReceipeStockPojo rline(const char *id, const char *qty, const char *date, const char *unit, const char *price = "0")
{
    // The custom unit stays unset and the comment is the same for every line, so lines differ only
    // in the arguments passed in.
    ReceipeStockPojo r;
    r.recipeItemId = QString::fromLatin1(id);
    r.addStock = QString::fromLatin1(qty);
    r.stockDate = QString::fromLatin1(date);
    r.unitId = QString::fromLatin1(unit);
    r.price = QString::fromLatin1(price);
    r.comment = QStringLiteral("c");
    return r;
}

TEST(RecipeRules, LinesMergeOnItemDateUnitAndPrice)
{
    std::vector<ReceipeStockPojo> lines;
    ReceipeStockPojo first = rline("301", "2", "2026-01-01", "2", "400");
    first.customUnit = Json::parse(R"({"id":9,"unit_name":"Sleeve","unit_value":"50"})");
    // The price is written differently on purpose. "400" and "400.0" are the same number, so the
    // two lines must merge, and the merged line keeps the text of the first.
    ReceipeStockPojo second = rline("301", "3", "2026-01-01", "2", "400.0");
    second.customUnit = Json::parse(R"({"id":9,"unit_name":"Sleeve","unit_value":"50"})");
    recipedoc::punchLine(lines, first);
    recipedoc::punchLine(lines, second);
    recipedoc::punchLine(lines, rline("301", "1", "2026-01-02", "2"));
    recipedoc::punchLine(lines, rline("301", "1", "2026-01-01", "3"));
    // The same item and date without the sleeves is another amount: a line of its own.
    recipedoc::punchLine(lines, rline("301", "4", "2026-01-01", "2"));
    // Five lines were punched and only the second found a match. The others differ from the first
    // line in date, in unit, or in price and custom unit. The assertion stops the test here if the
    // count is wrong, because the checks below index up to 3.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].addStock, "5.0");
    EXPECT_EQ(lines[0].price, "400");
    EXPECT_EQ(lines[0].customUnit->dump(), first.customUnit->dump());
    EXPECT_EQ(lines[3].addStock, "4");
    EXPECT_FALSE(lines[3].customUnit);
}

// Two purchases of one raw material on one day and unit are worth what was
// paid for each: 2 @ 50 and 3 @ 60 are 280, never 5 @ 60.
TEST(RecipeRules, PurchasesAtDifferentPricesKeepTheirValue)
{
    struct Case {
        std::vector<std::pair<const char *, const char *>> punched; // qty, price
        double value;
        size_t lines;
    };
    // The third case returns to an earlier price after another one: 2 and 1 at 50 become 3 at 50,
    // which is 150, plus 180 for 3 at 60, making 330 on two lines. So the whole list is searched
    // for a match, not just its last line. In the fourth case an empty price counts as 0 and
    // merges with it.
    const Case cases[] = {
        {{{"2", "50"}, {"3", "60"}}, 280, 2},
        {{{"2", "50"}, {"3", "50"}}, 250, 1},
        {{{"2", "50"}, {"3", "60"}, {"1", "50"}}, 330, 2},
        {{{"1.5", "0"}, {"2", ""}}, 0, 1},
    };
    for (const Case &c : cases) {
        std::vector<ReceipeStockPojo> lines;
        for (const auto &[qty, price] : c.punched) recipedoc::punchLine(lines, rline("301", qty, "2026-01-01", "2", price));
        double value = 0;
        const recipedoc::DocConfig &cfg = recipedoc::config(recipedoc::Doc::StockIn);
        // The value is worked out from the body that is sent, so a loss either in merging or in
        // building the body would show. An empty price has to go out as a number in text, or
        // std::stod would throw on it.
        const Json sent = recipedoc::stockInBody("204", "U204", lines, std::nullopt)[cfg.linesKey];
        ASSERT_EQ(sent.size(), c.lines);
        for (const Json &l : sent)
            value += std::stod(l["quantity"].get<std::string>()) * std::stod(l["price"].get<std::string>());
        EXPECT_DOUBLE_EQ(value, c.value) << c.punched.size();
        EXPECT_EQ(lines.size(), c.lines) << c.punched.size();
    }
}

TEST(RecipeRules, EachDocumentsBodyAndSuccessTest)
{
    // The line has an empty price and a custom unit whose id is a number. In the stock-in body
    // they appear as "0" and "9".
    ReceipeStockPojo l = rline("301", "2", "2026-01-01", "3", "");
    l.customUnit = Json::parse(R"({"id":9})");
    const std::vector<ReceipeStockPojo> lines{l};
    using recipedoc::Doc;
    struct Case {
        Doc doc;
        const char *body;
        const char *stored;
        const char *notStored;
    };
    // One line goes through three documents that keep different parts of it. Stock-in sends price
    // and custom_unit_id but no unit_id, consumption sends unit_id and a date, and reconcile sends
    // unit_id and no date. Each has its own success test as well: success 200, success 1, or a
    // numeric status 200. A reply that means stored for one can therefore mean failure for
    // another.
    const Case cases[] = {
        {Doc::StockIn,
         R"({"restaurant_id":"204","rest_unique_id":"U204","recipe_stock_purchase":[{"recipe_item_id":"301",)"
         R"("quantity":"2","purchase_date":"2026-01-01","price":"0","stock_comment":"c","custom_unit_id":"9"}]})",
         R"({"success":200})", R"({"success":1})"},
        {Doc::Consumption,
         R"({"restaurant_id":"204","rest_unique_id":"U204","damage_minus_recipe_stock":[{"recipe_item_id":"301",)"
         R"("minus_stock":"2","unit_id":"3","damage_date":"2026-01-01","comment":"c"}]})",
         R"({"success":1})", R"({"status":200})"},
        {Doc::Reconcile,
         R"({"restaurant_id":"204","rest_unique_id":"U204","reconcile_stock":[{"stock_item_id":"301","stock":"2",)"
         R"("unit_id":"3","comment":"c"}]})",
         R"({"status":200})", R"({"status":"200"})"},
    };
    for (const Case &c : cases) {
        const recipedoc::DocConfig &cfg = recipedoc::config(c.doc);
        EXPECT_EQ(recipedoc::documentBody(cfg, "204", "U204", lines).dump(), c.body) << cfg.screenName;
        EXPECT_TRUE(stockdoc::isSuccess(Json::parse(c.stored), cfg.success)) << cfg.screenName;
        EXPECT_FALSE(stockdoc::isSuccess(Json::parse(c.notStored), cfg.success)) << cfg.screenName;
    }
    // With a supplier the lines stay the same and the order fields are appended after them, with
    // status "3". Passing no value, as the price test does, is how stock goes in without a
    // supplier.
    const stockdoc::SupplierPart sp{"Urgent", "12 Market Road", "7", QDate(2026, 1, 1)};
    EXPECT_EQ(recipedoc::stockInBody("204", "U204", lines, sp).dump(),
              R"({"restaurant_id":"204","rest_unique_id":"U204","recipe_stock_purchase":[{"recipe_item_id":"301",)"
              R"("quantity":"2","purchase_date":"2026-01-01","price":"0","stock_comment":"c","custom_unit_id":"9"}],)"
              R"("purchase_date":"2026-01-01","notes":"Urgent","shipping_address":"12 Market Road",)"
              R"("supplier_id":"7","status":"3"})");
    // A request names its receiver by kind and id. Sent to an outlet, it carries send_to_outlet_id
    // and must not have a supplier_id key at all, and its status is "1" where the supplier order
    // has "3".
    stockdoc::RequestPart rp{"n", "addr", "outlet", "12", QDate(2026, 1, 1)};
    const Json req = recipedoc::requestBody("204", "U204", lines, rp);
    EXPECT_EQ(req["send_to"], "outlet");
    EXPECT_EQ(req["send_to_outlet_id"], "12");
    EXPECT_FALSE(req.contains("supplier_id"));
    EXPECT_EQ(req["status"], "1");
    EXPECT_EQ(recipedoc::stockInForm(stockdoc::StockInCase::NoSuppliers).messageKey, "add_recipe_stock_alert_msg");
    EXPECT_EQ(recipedoc::stockInForm(stockdoc::StockInCase::PickSupplier).messageKey,
              "add_stock_select_supplier_alert_msg");
    EXPECT_EQ(recipedoc::stockInForm(stockdoc::StockInCase::NoList).messageKey, "add_recipe_stock_alert_msg");
    EXPECT_FALSE(recipedoc::stockInForm(stockdoc::StockInCase::NoList).showNote);
    EXPECT_TRUE(recipedoc::stockInForm(stockdoc::StockInCase::WithNote).showNote);
}

TEST(RecipeRules, RowsAndTheQuantityDialog)
{
    ReceipeStockPojo tea;
    tea.recipeItemName = QStringLiteral("Tea Leaves");
    tea.purchasedUnitId = QStringLiteral("2");
    tea.purchasedUnitName = QStringLiteral("KILOGRAM");
    tea.usedUnitId = QStringLiteral("3");
    tea.usedUnitName = QStringLiteral("GRAM");
    tea.inStock = QStringLiteral("9");
    tea.actualStock = QStringLiteral("7");
    tea.price = QStringLiteral("420");
    EXPECT_EQ(recipedoc::itemStockText(tea), "7.00 KILOGRAM") << "two units: the actual stock";
    ReceipeStockPojo one = tea;
    // Only the id changes while the unit names still differ, so the choice between the two stock
    // figures rests on the ids. With equal ids the text shows inStock (9) where it showed
    // actualStock (7).
    one.usedUnitId = QStringLiteral("2");
    EXPECT_EQ(recipedoc::itemStockText(one), "9.00 KILOGRAM");

    using recipedlg::Mode;
    const auto add = recipedlg::fieldsFor(Mode::Add, tea);
    EXPECT_TRUE(add.date && add.price && !add.unitChoice && !add.customUnit);
    const auto rec = recipedlg::fieldsFor(Mode::Reconcile, tea);
    EXPECT_TRUE(!rec.date && !rec.price && rec.unitChoice && rec.usedUnitRadio && rec.commentRequired);
    // With the used unit equal to the purchased one, a second radio button would offer the same
    // choice twice.
    EXPECT_FALSE(recipedlg::fieldsFor(Mode::Minus, one).usedUnitRadio);

    // A new line starts with quantity 1, the item's own price and the purchased unit. The date is
    // passed in, which keeps the result independent of the day the test runs.
    const recipedlg::Entries e = recipedlg::initialEntries(tea, false, QDate(2026, 1, 1));
    EXPECT_EQ(e.qty, "1");
    EXPECT_EQ(e.price, "420");
    EXPECT_EQ(e.selectedUnitId, "2");
    const ReceipeStockPojo built = recipedlg::buildLine(tea, e);
    EXPECT_EQ(built.stockDate, "2026-01-01") << "a reconcile line still carries today's date";
    EXPECT_EQ(built.unitName, "KILOGRAM");
    EXPECT_EQ(recipedoc::lineValue(built), "1 KILOGRAM");
    EXPECT_EQ(recipedlg::qtyError("."), "empty_qty");
    // A comment is compulsory only when reconciling. The same empty text passes for a consumption.
    EXPECT_EQ(recipedlg::commentError(Mode::Reconcile, ""), "empty_comment");
    EXPECT_EQ(recipedlg::commentError(Mode::Minus, ""), std::nullopt);
}

TEST(RecipeRules, ItemWiseConsumptionUnitsAndModifiers)
{
    DishPojo chai;
    chai.dishname = QStringLiteral("Masala Chai");
    chai.barcodeNo = QStringLiteral("8900000000074");
    chai.prodctNo = QStringLiteral("P-7");
    chai.soldBy = QStringLiteral("each");
    chai.preflag = QStringLiteral("true");
    // The search ignores case in the name and the product number, accepts the last digits of the
    // barcode, and lets an empty query match.
    for (const char *q : {"CHAI", "00074", "p-7", ""}) EXPECT_TRUE(irconsumption::matches(chai, q)) << q;
    EXPECT_FALSE(irconsumption::matches(chai, "coffee"));
    std::vector<Pre> mods(4);
    for (int i = 0; i < 4; ++i) {
        // The ids run from 11 to 14. Selecting positions 1 and 3 therefore gives "12,14", in list
        // order and without spaces.
        mods[size_t(i)].preid = QString::number(11 + i);
        mods[size_t(i)].pretype = QStringLiteral("5");
    }
    mods[1].isSelected = mods[3].isSelected = true;
    const irconsumption::Choice c = irconsumption::choiceFor(chai, "", mods);
    // An item without a chosen unit sends "0", not an empty text.
    EXPECT_EQ(c.unitId, "0");
    EXPECT_EQ(c.modifierIds, "12,14");
    DishPojo tomato;
    tomato.soldBy = QStringLiteral("weight");
    // The flag is the same as on the tea and the same selected modifiers are passed in, so only
    // being sold by weight can explain why none are sent or offered.
    tomato.preflag = QStringLiteral("true");
    const irconsumption::Choice w = irconsumption::choiceFor(tomato, "3", mods);
    EXPECT_EQ(w.unitId, "3");
    EXPECT_EQ(w.modifierIds, "") << "a weighed item never sends modifiers";
    EXPECT_FALSE(irconsumption::offersModifiers(tomato));
    ModifierCat cat;
    cat.catId = QStringLiteral("5");
    // Modifiers belong to a category when their pretype equals its catId. All four have "5", and
    // whether one is selected plays no part.
    EXPECT_EQ(irconsumption::modifiersOf(cat, mods).size(), 4u);
}

} // namespace
