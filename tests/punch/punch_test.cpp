/*
 * Punches items through ItemPunchHelper and checks what lands in the cart, which dialogs open and
 * what the billing screen is told to do. A test stores its items, sets the switches it depends on,
 * queues the dialog answers and only then punches, because an answer has to be waiting when its
 * dialog opens. The cart in AppConst and the settings in KeyConst are global, so tables that need
 * an empty cart reset it at the start of a case and write their switches again. Checks on the
 * outlet's replies go through a local fake server, and results that arrive later are awaited with
 * waitUntil.
 */
#include "punch_fixture.h"

#include "support/fake_outlet_server.h"

#include <QLabel>

using namespace punchfix;

namespace {

// Both values stay text, so the comparison also covers the number format: "100.0" and "100" are
// different results here.
struct Line {
    QString qty;
    QString price;
};

// Takes a copy of the cart in its current order, which lets the tables check line order together
// with quantity and price.
std::vector<Line> lines()
{
    std::vector<Line> out;
    for (const DishOrderPojo &l : AppConst::dishorederlist) out.push_back({field(l.qty), field(l.price)});
    return out;
}

} // namespace

TEST_F(PunchTest, MergeOrAppendTable)
{
    // The four items take different ways through a punch: 1 merges freely, 2 asks for a price, 3
    // opens the item detail and 4 carries an offer and a discount.
    store(Json::array({
        item(1, "Plain"),
        item(2, "Open price", Json{{"allow_open_price", "true"}}),
        item(3, "Combo", Json{{"combo_flag", "true"}, {"combo_item", Json::array({Json{{"item_id", "1"}, {"item_name", "Plain"}, {"qty", "1"}}})}}),
        item(4, "Offer item", Json{{"discount_amount", "5"}, {"offers", R"({"id":"9","offer_item_batch":"B1"})"}}),
    }));
    // An empty result means no answer is queued for that dialog. The cancelled case uses this:
    // item 2 asks for its price, finds no answer, and the cart stays empty.
    struct Punch {
        const char *id;
        DialogResult customQtyPrice; // answer of the quantity/price dialog when it opens
        DialogResult itemDetail;
    };
    struct Case {
        const char *name;
        bool separate;
        bool qtyDialog;
        std::function<void()> arrange; // lines already in the cart
        std::vector<Punch> punches;
        std::vector<std::pair<QString, QString>> expected; // qty, price
    };
    // Returns a function instead of adding the line right away, since the table is built before
    // the loop empties the cart. The captures are copies because the arguments are gone by the
    // time the function runs.
    auto stored = [](const char *id, const char *qty, std::function<void(DishOrderPojo &)> tweak) {
        return [=] {
            DishOrderPojo l;
            l.dishid = QString::fromLatin1(id);
            l.qty = QString::fromLatin1(qty);
            l.price = QStringLiteral("100.0");
            l.pWt = QStringLiteral("90.0");
            l.isnew = true;
            // The tweak comes before the append so that the cart receives the finished line; each
            // use changes just the one field that decides about merging.
            tweak(l);
            OfferHelper::appendCartLine(l, QString::fromLatin1(id).toLongLong());
        };
    };
    // The empty changePrice leaves the item's own price in place, which is why the combo lines are
    // expected at 100.0.
    const QVariant combo = map({{"qty", "1"}, {"changePrice", ""}, {"note", "no ice"}});
    // Expected lines follow from the start quantity and the punches. A stored line of 2 with 10
    // percent off stays at 2 and the punch opens a line of 1, while with 0 percent it becomes 3.
    // The quantity dialog sets the line to the entered 3, not to 2 + 3. An entered price comes out
    // 10 percent higher, so 50 is expected as 55.0 and 60 as 66.0, and merging depends on that
    // price being equal.
    const std::vector<Case> cases = {
        {"plain twice merges", false, false, {}, {{"1", {}, {}}, {"1", {}, {}}}, {{"2", "100.0"}}},
        {"separate_item on gives two lines", true, false, {}, {{"1", {}, {}}, {"1", {}, {}}}, {{"1", "100.0"}, {"1", "100.0"}}},
        {"combo always a line of its own", false, false, {}, {{"3", {}, combo}, {"3", {}, combo}}, {{"1", "100.0"}, {"1", "100.0"}}},
        {"percent-discounted line is not merged", false, false,
         stored("1", "2", [](DishOrderPojo &l) { l.discountPer = QStringLiteral("10"); }), {{"1", {}, {}}},
         {{"2", "100.0"}, {"1", "100.0"}}},
        {"zero percent line is merged", false, false,
         stored("1", "2", [](DishOrderPojo &l) { l.discountPer = QStringLiteral("0"); }), {{"1", {}, {}}}, {{"3", "100.0"}}},
        {"stored-order line is not merged", false, false,
         stored("1", "2", [](DishOrderPojo &l) { l.orderdetailid = QStringLiteral("77"); }), {{"1", {}, {}}},
         {{"2", "100.0"}, {"1", "100.0"}}},
        {"open price, same price merges", false, false, {},
         {{"2", map({{"qty", "1"}, {"changePrice", "50"}}), {}}, {"2", map({{"qty", "1"}, {"changePrice", "50"}}), {}}},
         {{"2", "55.0"}}},
        {"open price, other price gets its own line", false, false, {},
         {{"2", map({{"qty", "1"}, {"changePrice", "50"}}), {}}, {"2", map({{"qty", "1"}, {"changePrice", "60"}}), {}}},
         {{"1", "55.0"}, {"1", "66.0"}}},
        {"quantity dialog replaces the quantity", false, true, stored("1", "2", [](DishOrderPojo &) {}),
         {{"1", map({{"qty", "3"}}), {}}}, {{"3", "100.0"}}},
        {"open price, one line: up by one whatever was entered", false, false, {},
         {{"2", map({{"qty", "1"}, {"changePrice", "50"}}), {}}, {"2", map({{"qty", "4"}, {"changePrice", "50"}}), {}}},
         {{"2", "55.0"}}},
        // Two lines of the item: the first matching line gets one more unit
        // (the same rule as one line), not the entered quantity.
        {"open price, two lines: the matching line goes up by one", false, false, {},
         {{"2", map({{"qty", "1"}, {"changePrice", "50"}}), {}},
          {"2", map({{"qty", "1"}, {"changePrice", "60"}}), {}},
          {"2", map({{"qty", "1"}, {"changePrice", "60"}}), {}}},
         {{"1", "55.0"}, {"2", "66.0"}}},
        {"cancelled dialog adds nothing", false, false, {}, {{"2", std::nullopt, {}}}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Has to run before arrange, which puts the case's starting lines into the cart.
        resetCart();
        // Both switches are written for every case, as a value saved by the case before would
        // otherwise still apply.
        KeyConst::saveVal(QStringLiteral("separate_item"), c.separate);
        KeyConst::saveVal(QStringLiteral("qty_dialog"), c.qtyDialog);
        if (c.arrange) c.arrange();
        for (const Punch &p : c.punches) {
            // Answers are queued one punch at a time, so the second punch of a case cannot use up
            // an answer meant for the first.
            if (p.customQtyPrice) dialogs.push(QStringLiteral("customQtyPrice"), p.customQtyPrice);
            if (p.itemDetail) dialogs.push(QStringLiteral("itemDetail"), p.itemDetail);
            punch(QString::fromLatin1(p.id));
        }
        // Drops answers no dialog asked for, so they cannot answer a dialog of the next case.
        dialogs.answers.clear();
        const std::vector<Line> got = lines();
        // Stops here on a wrong count, because the loop below reads both vectors with the same
        // index.
        ASSERT_EQ(got.size(), c.expected.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].qty, c.expected[i].first) << "line " << i;
            EXPECT_EQ(got[i].price, c.expected[i].second) << "line " << i;
        }
        // The ids and the lines are parallel lists; a punch that adds to one must add to the
        // other, and a merge must leave both lengths alone.
        EXPECT_EQ(AppConst::selidlist.size(), AppConst::dishorederlist.size());
    }
}

// Punches one item into an empty cart and goes through the fields of the new line, including those
// that must stay unset.
TEST_F(PunchTest, NewLineFieldsAndComboNote)
{
    // The discount of 150 is larger than the item's price of 100 on purpose, to reach the cap on
    // the line's total discount.
    store(Json::array({item(4, "Offer item",
                            Json{{"discount_amount", "150"},
                                 {"mrp", "120"},
                                 {"in_stock", "9"},
                                 {"composite_item_track_stock", "false"},
                                 {"offers", R"({"id":"9","offer_item_batch":"B1"})"}})}));
    punch(QStringLiteral("4"));
    ASSERT_EQ(AppConst::dishorederlist.size(), 1u);
    const DishOrderPojo &l = AppConst::dishorederlist[0];
    EXPECT_EQ(field(l.qty), "1");
    EXPECT_EQ(l.isnew, true);
    EXPECT_EQ(field(l.status), "0");
    EXPECT_EQ(field(l.prefid), "0");
    EXPECT_EQ(field(l.prenm), "");
    EXPECT_EQ(field(l.priceperdish), "100");
    EXPECT_EQ(field(l.price), "100.0");
    // The price of 100.0 splits into 90.0 here and 10.0 of tax below; a change to one of the three
    // has to keep that sum.
    EXPECT_EQ(field(l.pWt), "90.0");
    EXPECT_EQ(field(l.perWt), "90");
    EXPECT_EQ(field(l.taxAmt), "10.0");
    EXPECT_EQ(field(l.totTax), "10.0");
    // The discount per unit keeps the item's full 150; the cap applies to the line total alone.
    EXPECT_EQ(field(l.discount), "150");
    // 150 off one unit of 100 is capped at the line's value.
    EXPECT_EQ(field(l.totDiscount), "100.00");
    EXPECT_EQ(field(l.mrp), "120");
    EXPECT_EQ(field(l.offer), R"({"id":"9","offer_item_batch":"B1"})");
    // Stays unset although the offer names batch B1, since no batch was picked in this punch.
    EXPECT_FALSE(l.batchId.has_value());
    EXPECT_FALSE(l.changename.has_value());
    // Must hold before the next check, which follows the pointer.
    ASSERT_TRUE(l.taxdata);
    EXPECT_EQ(l.taxdata->size(), 1u);
    EXPECT_FALSE(field(l.addedAt).isEmpty());
    EXPECT_EQ(AppConst::selidlist, std::vector<int64_t>{4});
}

// The same item is punched from two batches. Its offer belongs to B1, so the line from B2 has to
// lose both the offer and the discount.
TEST_F(PunchTest, BatchPunchesAlwaysGetALineAndLoseAnOfferOutsideTheirBatch)
{
    FakeOutletServer server;
    ASSERT_TRUE(server.start());
    server.installAsApiBase();
    // The batch list comes from the outlet, so the punch needs a connection as well as the reply
    // set below.
    connectivity.setOnline();
    const Json batches = Json::array({Json{{"id", "B1"}, {"qty", "3"}}, Json{{"id", "B2"}, {"qty", "5"}}});
    server.setReply(QStringLiteral("get_items_batch_list_with_qty"), FakeOutletServer::Reply::json(batches));
    store(Json::array({item(5, "Batch item", Json{{"batch_wise_discount", "true"},
                                                  {"discount_amount", "5"},
                                                  {"offers", R"({"id":"9","offer_item_batch":"B1"})"}})}));
    struct Case {
        const char *batch;
        QString offer, discount, totDiscount;
    };
    // Two units at 5 off give 10.00 for B1. For B2 the offer becomes empty text and both discount
    // fields become "0", not unset.
    const std::vector<Case> cases = {
        {"B1", R"({"id":"9","offer_item_batch":"B1"})", "5", "10.00"},
        {"B2", "", "0", "0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.batch);
        dialogs.push(QStringLiteral("batchPicker"), map({{"qty", "2"}, {"batchId", c.batch}}));
        // The cart is not reset between the cases, so this is 0 and then 1. Growing by exactly one
        // is what proves that the second batch was not merged onto the first line.
        const size_t before = AppConst::dishorederlist.size();
        punch(QStringLiteral("5"));
        // The line appears only after the reply with the batches has come in, so the test waits
        // for it before reading the last line.
        ASSERT_TRUE(testenv::waitUntil([&] { return AppConst::dishorederlist.size() == before + 1; }));
        const DishOrderPojo &l = AppConst::dishorederlist.back();
        EXPECT_EQ(field(l.batchId), c.batch);
        EXPECT_EQ(field(l.qty), "2");
        EXPECT_EQ(field(l.offer), c.offer);
        EXPECT_EQ(field(l.discount), c.discount);
        EXPECT_EQ(field(l.totDiscount), c.totDiscount);
    }
    // One picker for each of the two punches; the count is checked first because the lines below
    // index into it.
    ASSERT_EQ(dialogs.batchArgs.size(), 2u);
    EXPECT_EQ(dialogs.batchArgs[0].dishname, "Batch item");
    EXPECT_EQ(dialogs.batchArgs[0].batches, batches);
    EXPECT_FALSE(dialogs.batchArgs[0].edit);
    EXPECT_EQ(server.requestsTo(QStringLiteral("get_items_batch_list_with_qty")).front().field(QStringLiteral("item_id")), "5");

    // An empty batch list ends the punch before the picker.
    server.setReply(QStringLiteral("get_items_batch_list_with_qty"), FakeOutletServer::Reply::json(Json::array()));
    // The count so far serves as the base, as the two earlier punches already asked the same
    // endpoint.
    const size_t requests = server.requestsTo(QStringLiteral("get_items_batch_list_with_qty")).size();
    punch(QStringLiteral("5"));
    ASSERT_TRUE(testenv::waitUntil(
        [&] { return server.requestsTo(QStringLiteral("get_items_batch_list_with_qty")).size() == requests + 1; }));
    // The wait above ends when the request arrives, which is before the reply has been handled.
    // Without this pause the checks below would pass even if a picker or a line came a moment
    // later.
    settle();
    EXPECT_EQ(dialogs.batchArgs.size(), 2u);
    EXPECT_EQ(AppConst::dishorederlist.size(), 2u);
}

// Item 6 has 4 in stock and is punched five times as a takeaway: the line climbs to 4 and the
// fifth punch changes nothing except showing the message.
TEST_F(PunchTest, TakeAwayStockCapStopsAtTheStock)
{
    KeyConst::saveVal(QStringLiteral("lowstockpunch"), false);
    store(Json::array({item(6, "Counted", Json{{"composite_item_track_stock", "true"}, {"in_stock", "4"}}),
                       item(7, "Weighed other unit", Json{{"composite_item_track_stock", "true"},
                                                          {"in_stock", "1"},
                                                          {"sold_by", "weight"},
                                                          {"purchased_unit_id", "1"},
                                                          {"used_unit_id", "2"}})}));
    billing.orderType = QStringLiteral("takeaway");
    for (int i = 0; i < 5; ++i) punch(QStringLiteral("6"));
    EXPECT_EQ(qtys(), std::vector<QString>{"4"});
    TrevkoToast *bar = trevko::currentMessageBar(&billing.screen);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->text(), "Not allow more than 4");

    // Dine-in is not capped.
    billing.orderType = QStringLiteral("dinein");
    // The line goes to 5, above the stock of 4, and the plus button check below starts from that
    // state.
    punch(QStringLiteral("6"));
    EXPECT_EQ(qtys(), std::vector<QString>{"5"});

    // The same cap on the plus button, and not for a line weighed in another unit.
    billing.orderType = QStringLiteral("takeaway");
    ItemPunchHelper h;
    // The line is already over the cap, so plus leaves it at 5; it is refused, not cut back to 4.
    // The line and its index are passed together and must name the same cart entry.
    testenv::run(h.incQty(AppConst::dishorederlist[0], 0, &billing.screen));
    EXPECT_EQ(qtys(), std::vector<QString>{"5"});
    // Has 3 on the line against a stock of 1, so a cap would refuse the plus. Sold by weight with
    // pId 1 and uId 2 being different, it still goes up to 4.
    DishOrderPojo weighed;
    weighed.dishid = QStringLiteral("7");
    weighed.qty = QStringLiteral("3");
    weighed.price = QStringLiteral("10.0");
    weighed.pWt = QStringLiteral("10.0");
    weighed.compositeItemTrackStock = QStringLiteral("true");
    weighed.inStock = QStringLiteral("1");
    weighed.soldBy = QStringLiteral("weight");
    weighed.pId = QStringLiteral("1");
    weighed.uId = QStringLiteral("2");
    OfferHelper::appendCartLine(weighed, 7);
    testenv::run(h.incQty(AppConst::dishorederlist[1], 1, &billing.screen));
    EXPECT_EQ(qtys(), (std::vector<QString>{"5", "4"}));
}

// Runs one sold-out item through the four combinations of lowstock and lowstockpunch. With
// lowstock on a dialog opens, and lowstockpunch decides whether it is a question that can still
// add the item or a plain alert. With lowstock off the item is either added silently or refused
// with a toast.
TEST_F(PunchTest, OutOfStockSwitchTable)
{
    store(Json::array({item(8, "Sold out", Json{{"composite_item_track_stock", "true"}, {"in_stock", "0"}})}));
    struct Case {
        const char *name;
        bool lowstock, lowstockpunch;
        DialogResult question; // answer of the yes/no question, when it is asked
        bool added;
        QString dialog;       // the dialog opened ("" none)
        QString toast;        // the message shown ("" none)
    };
    const QString outOfStock = AppLocalizations::instance().translate(QStringLiteral("out_of_stock"));
    // An empty translation would read as "no message" in the table, and the toast case would then
    // check the opposite of what it means to.
    ASSERT_FALSE(outOfStock.isEmpty());
    const std::vector<Case> cases = {
        {"ask, yes", true, true, QVariant(QStringLiteral("yes")), true, "TrevkoQuestionDialog", ""},
        {"ask, no", true, true, std::nullopt, false, "TrevkoQuestionDialog", ""},
        {"alert only", true, false, {}, false, "TrevkoSimpleAlert", ""},
        {"punch without asking", false, true, {}, true, "", ""},
        {"toast only", false, false, {}, false, "", outOfStock},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        resetCart();
        // Both dialogs get an answer in every case and at most one is used, so the rest has to be
        // cleared along with the record of opened dialogs.
        DialogScript::clear();
        feedback.events.clear();
        KeyConst::saveVal(QStringLiteral("lowstock"), c.lowstock);
        KeyConst::saveVal(QStringLiteral("lowstockpunch"), c.lowstockpunch);
        // Queued whether or not the case asks, so a dialog that opens against the rules still gets
        // an answer and is then caught by the opened() check.
        DialogScript::push(QStringLiteral("TrevkoQuestionDialog"), c.question);
        DialogScript::push(QStringLiteral("TrevkoSimpleAlert"), std::nullopt);
        punch(QStringLiteral("8"));
        EXPECT_EQ(AppConst::dishorederlist.size(), c.added ? 1u : 0u);
        const QStringList opened = DialogScript::opened();
        if (c.dialog.isEmpty()) EXPECT_TRUE(opened.isEmpty()) << opened.join(',').toStdString();
        else EXPECT_EQ(opened, QStringList{c.dialog});
        if (c.toast.isEmpty()) EXPECT_TRUE(feedback.toasts().empty());
        else EXPECT_EQ(feedback.toasts(), std::vector<QString>{c.toast});
    }

    // A stock above 0 is in stock whatever the switches say.
    DBDishes::updateStock(QStringLiteral("8"), QStringLiteral("2"));
    resetCart();
    // Both switches off is the combination that refused the item above, so the line added here can
    // only be due to the new stock of 2.
    KeyConst::saveVal(QStringLiteral("lowstock"), false);
    KeyConst::saveVal(QStringLiteral("lowstockpunch"), false);
    punch(QStringLiteral("8"));
    EXPECT_EQ(AppConst::dishorederlist.size(), 1u);
}

// Uses the switch values that add a sold-out item without asking in the table above. With this
// brand_id the same values lead to an alert and an empty cart.
TEST_F(PunchTest, OutOfStockIsRefusedAtOnceForTheTarvellonClient)
{
    KeyConst::saveString(QStringLiteral("brand_id"), QStringLiteral("tarve194"));
    KeyConst::saveVal(QStringLiteral("lowstock"), false);
    KeyConst::saveVal(QStringLiteral("lowstockpunch"), true);
    store(Json::array({item(8, "Sold out", Json{{"composite_item_track_stock", "true"}, {"in_stock", "0"}})}));
    DialogScript::push(QStringLiteral("TrevkoSimpleAlert"), std::nullopt);
    punch(QStringLiteral("8"));
    EXPECT_TRUE(AppConst::dishorederlist.empty());
    EXPECT_EQ(DialogScript::opened(), QStringList{QStringLiteral("TrevkoSimpleAlert")});
}

// Covers the check made before an item goes in. The outlet is asked when there is a connection,
// the drawer is on and no balance id is known; an answer of "false" then leads to the opening
// balance dialog, whose result decides about the punch.
TEST_F(PunchTest, OpeningBalanceGateBranches)
{
    FakeOutletServer server;
    ASSERT_TRUE(server.start());
    server.installAsApiBase();
    store(Json::array({item(1, "Plain")}));
    const QString endpoint = QStringLiteral("check_daily_bal_add");
    // The last four members are expectations: whether the line went in, the balance id left in the
    // settings, whether the outlet was asked and whether a message was shown.
    struct Case {
        const char *name;
        bool online;
        QString drawer;
        QString balanceId;
        std::optional<Json> reply;
        DialogResult balanceDialog;
        bool added;
        QString storedId;
        bool asked;
        bool errorShown;
    };
    // The number 31 in the reply ends up in the settings as the text "31". When the balance is
    // entered in the dialog instead, the stored id stays as it was, "" or "0", because that reply
    // carries no id.
    const std::vector<Case> cases = {
        {"no network: no check", false, "on", "", {}, {}, true, "", false, false},
        {"drawer off: no check", true, "off", "", {}, {}, true, "", false, false},
        {"balance known: no check", true, "on", "12", {}, {}, true, "12", false, false},
        {"balance added: id stored", true, "on", "", Json{{"daily_balance_addded", "true"}, {"balance_id", 31}}, {}, true, "31",
         true, false},
        {"not added, entered", true, "on", "", Json{{"daily_balance_addded", "false"}}, QVariant(QStringLiteral("added")), true,
         "", true, false},
        {"not added, dialog closed", true, "on", "", Json{{"daily_balance_addded", "false"}}, std::nullopt, false, "", true,
         false},
        {"reply without the member", true, "on", "", Json{{"success", 1}}, {}, false, "", true, true},
        // What a sign-in leaves while the day has no opening balance names none.
        {"\"0\" is no balance: asked", true, "on", "0", Json{{"daily_balance_addded", "false"}}, std::nullopt, false, "0",
         true, false},
        {"\"0\" is no balance: entered", true, "on", "0", Json{{"daily_balance_addded", "false"}},
         QVariant(QStringLiteral("added")), true, "0", true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        resetCart();
        // Messages, opened dialogs and requests pile up across cases, so all three records are
        // emptied to make the counts below belong to this punch.
        feedback.events.clear();
        dialogs.opened.clear();
        server.clearRequests();
        if (c.online) connectivity.setOnline();
        else connectivity.setOffline();
        KeyConst::saveString(QStringLiteral("cash_drawer"), c.drawer);
        KeyConst::saveString(QStringLiteral("daily_balance_id"), c.balanceId);
        // Cases without a reply are the ones that must not reach the outlet at all.
        if (c.reply) server.setReply(endpoint, FakeOutletServer::Reply::json(*c.reply));
        if (c.balanceDialog) dialogs.push(QStringLiteral("openingBalance"), c.balanceDialog);
        punch(QStringLiteral("1"));
        EXPECT_EQ(AppConst::dishorederlist.size(), c.added ? 1u : 0u);
        EXPECT_EQ(server.requestsTo(endpoint).size(), c.asked ? 1u : 0u);
        EXPECT_EQ(KeyConst::retriveString(QStringLiteral("daily_balance_id")), c.storedId);
        const bool dialogOpened =
            std::find(dialogs.opened.begin(), dialogs.opened.end(), QStringLiteral("openingBalance")) != dialogs.opened.end();
        // The dialog belongs to an explicit "false" only. A reply without the member is an error,
        // which refuses the punch with a message and opens no dialog. Testing c.reply first keeps
        // the empty optional from being read.
        EXPECT_EQ(dialogOpened, c.reply && rec::textFormOr(*c.reply, "daily_balance_addded", "") == "false");
        const std::vector<QString> toasts = feedback.toasts();
        EXPECT_EQ(!toasts.empty(), c.errorShown);
        if (c.errorShown) {
            ASSERT_FALSE(toasts.empty());
            // The wording is left open; the message just has to say something.
            EXPECT_FALSE(toasts.front().isEmpty());
        }
        dialogs.answers.clear();
    }
}

// Compares what the billing screen is told after a weighed item, a first plain line and a merge.
TEST_F(PunchTest, FirstLineRegeneratesTokenWeighedLineOnlyRecalculates)
{
    store(Json::array({item(1, "Plain"), item(9, "Weighed", Json{{"sold_by", "weight"}})}));
    // The weight dialog appends its own line.
    dialogs.actions[QStringLiteral("weightEntry")] = [] {
        // Because the dialog puts this line in by itself, the helper must not add a second one and
        // is left with the recalculation.
        DishOrderPojo l;
        l.dishid = QStringLiteral("9");
        l.qty = QStringLiteral("1");
        l.price = QStringLiteral("45.0");
        OfferHelper::appendCartLine(l, 9);
        return DialogResult(QVariant(QStringLiteral("added")));
    };
    ItemPunchHelper::PunchOptions weighOpts;
    // For an item sold by weight the prefilled value is handed to the dialog as the weight, where
    // other items take it as the quantity.
    weighOpts.prefillVal = QStringLiteral("0.5");
    punch(QStringLiteral("9"), weighOpts);
    // No new token, even though the cart was empty before and now holds its first line.
    EXPECT_EQ(billing.count("regenerateToken"), 0);
    EXPECT_EQ(billing.count("scrollToLast"), 0);
    EXPECT_EQ(billing.count("cal"), 1);
    ASSERT_EQ(dialogs.weightArgs.size(), 1u);
    EXPECT_EQ(field(dialogs.weightArgs[0].weight), "0.5");

    // Empties the cart so that the next punch is a first line again, this time one the helper adds
    // itself.
    resetCart();
    billing.calls.clear();
    punch(QStringLiteral("1"));
    // The whole list is compared, so the order counts as well: the token first, then the totals,
    // then the scroll.
    EXPECT_EQ(billing.calls, (std::vector<QString>{"regenerateToken", "cal", "scrollToLast"}));
    billing.calls.clear();
    punch(QStringLiteral("1")); // merged: an update, no new token
    EXPECT_EQ(billing.count("regenerateToken"), 0);
    EXPECT_EQ(billing.count("cal"), 1);
}

// The item has an open price and would normally ask; a prefilled quantity of 3 goes straight in
// with no dialog.
TEST_F(PunchTest, PrefillQuantityPunchesWithoutAskingAndRunsTheSearchCallback)
{
    store(Json::array({item(2, "Open price", Json{{"allow_open_price", "true"}})}));
    int cleared = 0;
    ItemPunchHelper::PunchOptions o;
    o.prefillVal = QStringLiteral("3");
    // Captures the counter by reference, so the counter has to outlive the punch.
    o.searchCtrl = [&cleared] { ++cleared; };
    punch(QStringLiteral("2"), o);
    EXPECT_EQ(qtys(), std::vector<QString>{"3"});
    EXPECT_TRUE(dialogs.opened.empty());
    // At least once is enough: the callback may run more often without harm.
    EXPECT_GE(cleared, 1);
}

// A punch that brings its own quantity (a cart code "item@4", a loyalty
// reward) adds that quantity to the line it merges onto; a plain punch adds
// one. All punches of a case run on one helper, as on the billing screen.
TEST_F(PunchTest, PresetQuantityIsAddedToTheMergedLine)
{
    // One plain item is enough, as the cases differ in the quantity brought along and in the lines
    // already there.
    store(Json::array({item(1, "Plain")}));
    struct Step {
        const char *prefill; // nullptr: a plain tap
        DialogResult customQtyPrice;
    };
    struct Case {
        const char *name;
        bool qtyDialog;
        std::function<void()> arrange;
        std::vector<Step> steps;
        std::vector<QString> expected;
    };
    // Adds its line at once, so the table wraps the calls in a function that runs after the reset.
    // Without a percent the discount stays unset and the line can be merged onto.
    auto line = [](const char *qty, const char *percent) {
        DishOrderPojo l;
        l.dishid = QStringLiteral("1");
        l.qty = QString::fromLatin1(qty);
        l.price = QStringLiteral("100.0");
        l.pWt = QStringLiteral("90.0");
        if (percent) l.discountPer = QString::fromLatin1(percent);
        OfferHelper::appendCartLine(l, 1);
    };
    // In the case with two lines the first has 10 percent off and is passed over, so the 4 goes
    // onto the second: 2 stays and 3 becomes 7.
    const std::vector<Case> cases = {
        {"4 and 4 more", false, {}, {{"4", {}}, {"4", {}}}, {"8"}},
        {"a tap, then 4", false, {}, {{nullptr, {}}, {"4", {}}}, {"5"}},
        {"4, then a tap", false, {}, {{"4", {}}, {nullptr, {}}}, {"5"}},
        {"4 onto the second line of the item", false, [&] { line("2", "10"); line("3", nullptr); },
         {{"4", {}}}, {"2", "7"}},
        // The helper's last punch went through the quantity dialog; the
        // preset punch asks nothing and still adds.
        {"quantity dialog on: 2 entered, then 4", true, {}, {{nullptr, map({{"qty", "2"}})}, {"4", {}}}, {"6"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        resetCart();
        KeyConst::saveVal(QStringLiteral("qty_dialog"), c.qtyDialog);
        if (c.arrange) c.arrange();
        // Shared by the steps of a case on purpose. Something kept from the punch before, such as
        // the quantity dialog having been used, would show here as 4 instead of 2 + 4 = 6.
        ItemPunchHelper h;
        for (const Step &st : c.steps) {
            if (st.customQtyPrice) dialogs.push(QStringLiteral("customQtyPrice"), st.customQtyPrice);
            ItemPunchHelper::PunchOptions o;
            // A plain tap leaves the option unset, which is different from a prefilled "1".
            if (st.prefill) o.prefillVal = QString::fromLatin1(st.prefill);
            punchOn(h, dishOf(QStringLiteral("1")), o);
        }
        dialogs.answers.clear();
        EXPECT_EQ(qtys(), c.expected);
    }
}

// Opens a search dialog, punches from inside it and expects the punch to close it and still add
// the line.
TEST_F(PunchTest, SearchDialogIsClosedOnceTheLineIsIn)
{
    store(Json::array({item(1, "Plain")}));
    auto *search = new QLabel(QStringLiteral("search"));
    search->setObjectName(QStringLiteral("SearchDialogStandIn"));
    bool closed = false;
    // The coroutine uses the lambda's captures after it has been suspended, so the lambda is kept
    // in a named variable that outlives it.
    auto waitSearch = [&]() -> QCoro::Task<void> {
        co_await trevkoAlert::openAlertDialog(&billing.screen, search, true);
        closed = true;
    };
    // Runs up to the co_await and comes back with the dialog open; closed turns true only once the
    // dialog has ended.
    auto running = waitSearch();
    ASSERT_NE(DialogHost::topmost(&billing.screen), nullptr);
    ItemPunchHelper h;
    ItemPunchHelper::PunchOptions o;
    o.isSearch = true;
    // The search widget is passed where the other tests pass the billing screen, and together with
    // isSearch it tells the helper which dialog to close.
    testenv::run(h.dishClick(dishOf(QStringLiteral("1")), search, o));
    // The waiting coroutine may resume later than the punch returns, so the flag is awaited and
    // not read directly.
    ASSERT_TRUE(testenv::waitUntil([&] { return closed; }));
    EXPECT_EQ(qtys(), std::vector<QString>{"1"});
}

// Turns a copy of item 1 into a parent with id 100, an id the store does not hold, so a line can
// only come from the chosen child.
TEST_F(PunchTest, VariantParentPunchesTheChosenChild)
{
    store(Json::array({item(1, "Plain")}));
    DishPojo parent = dishOf(QStringLiteral("1"));
    parent.dishid = QStringLiteral("100");
    parent.hasVariants = true;
    // The first picker is closed without a choice, which must leave the cart empty; the second one
    // returns item 1.
    dialogs.variantAnswers.push_back(std::nullopt);
    ItemPunchHelper h;
    punchOn(h, parent);
    EXPECT_TRUE(AppConst::dishorederlist.empty());
    dialogs.variantAnswers.push_back(dishOf(QStringLiteral("1")));
    punchOn(h, parent);
    // The cart holds the child's id 1 and not the parent's 100.
    EXPECT_EQ(AppConst::selidlist, std::vector<int64_t>{1});
    EXPECT_EQ(dialogs.opened, (std::vector<QString>{"variantPicker", "variantPicker"}));
}

// Starts a second punch on the same helper while the first still waits for its dialog. Each must
// keep its own item, so that answers given in reverse order still reach the right one.
TEST_F(PunchTest, TwoQuickPunchesOnOneHelperAddTheirOwnItems)
{
    store(Json::array({item(2, "Open A", Json{{"allow_open_price", "true"}}),
                       item(12, "Open B", Json{{"allow_open_price", "true"}, {"price", "30"}})}));
    // Keeps the dialog open until the test closes it, which allows two of them at the same time.
    dialogs.held << QStringLiteral("customQtyPrice");
    ItemPunchHelper screenHelper; // the one the item grid keeps
    testenv::run(screenHelper.dishClick(dishOf(QStringLiteral("2")), &billing.screen));
    testenv::run(screenHelper.dishClick(dishOf(QStringLiteral("12")), &billing.screen));
    const QList<DialogHost *> hosts = DialogHost::openHosts();
    // Both dialogs have to be open before the code below reaches for them by index.
    ASSERT_EQ(hosts.size(), 2);
    ASSERT_EQ(dialogs.qtyPriceArgs.size(), 2u);
    EXPECT_EQ(field(dialogs.qtyPriceArgs[0].item.dishid), "2");
    EXPECT_EQ(field(dialogs.qtyPriceArgs[1].item.dishid), "12");
    // The second dialog is answered first, then the first one.
    hosts[1]->closeWith(map({{"qty", "1"}, {"changePrice", ""}}));
    ASSERT_TRUE(testenv::waitUntil([] { return AppConst::dishorederlist.size() == 1; }));
    // Sent only after the first line has arrived, which fixes the order of the cart as 12 and then
    // 2.
    hosts[0]->closeWith(map({{"qty", "1"}, {"changePrice", "50"}}));
    ASSERT_TRUE(testenv::waitUntil([] { return AppConst::dishorederlist.size() == 2; }));
    EXPECT_EQ(AppConst::selidlist, (std::vector<int64_t>{12, 2}));
    EXPECT_EQ(field(AppConst::dishorederlist[0].dishname), "Open B");
    // An empty changePrice keeps the item's own 30, while the 50 entered for the other item
    // becomes 55.0. Swapped answers would show up in these prices.
    EXPECT_EQ(field(AppConst::dishorederlist[0].price), "30.0");
    EXPECT_EQ(field(AppConst::dishorederlist[1].dishname), "Open A");
    EXPECT_EQ(field(AppConst::dishorederlist[1].price), "55.0");
}

// An item that needs a dialog with no opener installed must give a message and leave the cart as
// it is.
TEST_F(PunchTest, DialogsMissingInThisVersionSayItAndAddNothing)
{
    // The real openers come back afterwards, for the tests that follow.
    const punchdialogs::Openers installed = punchdialogs::openers();
    // openers() gives access to one shared set, so this empties it for all code in the process;
    // the copy taken above is what makes it possible to put it back.
    punchdialogs::openers() = punchdialogs::Openers{};
    // The destructor restores the set on every way out of the test, including an early return from
    // a failed ASSERT.
    struct Restore {
        punchdialogs::Openers saved;
        ~Restore() { punchdialogs::openers() = saved; }
    } restore{installed};
    store(Json::array({item(2, "Open price", Json{{"allow_open_price", "true"}})}));
    // The open price forces the quantity and price dialog, so this punch is sure to need an opener
    // that is not there.
    punch(QStringLiteral("2"));
    EXPECT_TRUE(AppConst::dishorederlist.empty());
    EXPECT_EQ(feedback.toasts(),
              std::vector<QString>{AppLocalizations::instance().translate(QStringLiteral("txt_dialog_not_available"))});
}
