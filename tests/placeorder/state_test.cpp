// Start-up, recalculation, the customer display messages and clearData.

#include "placeorder_fixture.h"

#include "flows/item_punch_helper.h"
#include "flows/quick_discount_helper.h"

#include <cmath>

using namespace pofix;

namespace {

// Gives back the newest message whose method is "broadcast", or a null Json when none was sent.
// The test can then look past messages of other kinds, such as the welcome, whose method is empty.
Json lastBroadcast(const RecordingMultiWindow &w)
{
    // The search runs from the back because the list grows in sending order, so the first match is
    // the newest cart message.
    for (auto it = w.sent.rbegin(); it != w.sent.rend(); ++it) {
        Json j = Json::parse(it->second.toStdString());
        if (j.value("method", "") == "broadcast") return j;
    }
    return Json();
}

} // namespace

// Pins both sides of the limit: 3000 items is still an ordinary catalogue, and one more makes it a
// large one. A limit moved by one in either direction fails one of the two halves.
TEST_F(PlaceOrderTest, CatalogueOf3000ItemsKeepsTheMenuAnd3001ShowTheBestSellers)
{
    category();
    Json items = Json::array();
    // The ids run from 1 to 3000, so item 3001 added later is a new row and not a repeat of a
    // stored one.
    for (int i = 1; i <= 3000; ++i) items.push_back(item(i, "x"));
    DBDishes::addDishes(items);
    open();
    EXPECT_EQ(st().dishCount, 3000);
    EXPECT_FALSE(st().largeCatalogue);
    DBDishes::addDishes(Json::array({item(3001, "y")}));
    testenv::run(st().initScreen());
    EXPECT_EQ(st().dishCount, 3001);
    EXPECT_TRUE(st().largeCatalogue);
}

// Unlike the other tests this one skips category(), which leaves the category table empty and
// brings up the panel in place of the menu.
TEST_F(PlaceOrderTest, EmptyCategoryTableShowsTheEmptyCataloguePanel)
{
    // The code has to be stored before open(), since the panel's buttons are checked as start-up
    // leaves them. With a device code the demo data button stays and only the button for own items
    // is missing.
    setting("device_code", QStringLiteral("D1"));
    open();
    EXPECT_EQ(st().categoryCount, 0);
    ASSERT_NE(screen->findChild<QWidget *>(QStringLiteral("emptyCatalogue")), nullptr);
    EXPECT_EQ(screen->findChild<QWidget *>(QStringLiteral("progressMark")), nullptr);
    // A device signed in with a code gets no "add my own items".
    EXPECT_EQ(screen->findChild<QWidget *>(QStringLiteral("btnAddMyOwnItems")), nullptr);
    EXPECT_NE(screen->findChild<QWidget *>(QStringLiteral("btnAddDemoData")), nullptr);
}

// Runs start-up once per row of a table and compares the ids of the payment chips, in their order,
// and the chip chosen at the start. Each row sets every setting it depends on again, so no row
// inherits a value from the one before.
TEST_F(PlaceOrderTest, PayModeChipsAtStartUp)
{
    // The first fields are the input of a case; ids and selected are the expected result. An empty
    // selected means that no chip may be chosen, which is the outcome when there are no chips at
    // all.
    struct Case {
        const char *name;
        bool canteen;
        bool storedTypes;
        const char *outletType;
        bool allowOther;
        bool split;
        const char *defaultMode;
        std::vector<QString> ids;
        std::optional<QString> selected;
    };
    // The rows show where the added chips go: the canteen wallet, id -6, comes before the stored
    // types and is chosen when no default is set, while split, id 0, comes after them. A default
    // that matches no chip, such as 99, falls back to the first chip.
    const std::vector<Case> cases = {
        {"nothing", false, false, "1", false, false, "", {}, std::nullopt},
        {"stored, default unknown", false, true, "1", false, false, "99", {"1", "2", "3"}, QString("1")},
        {"stored, default named", false, true, "1", false, false, "2", {"1", "2", "3"}, QString("2")},
        {"canteen wallet first", true, true, "1", false, false, "", {"-6", "1", "2", "3"}, QString("-6")},
        {"split allowed", false, true, "1", false, true, "", {"1", "2", "3", "0"}, QString("1")},
        // Such an outlet stores only its wallet types and gets no split.
        {"outlet 5 without others: no split", false, true, "5", false, true, "", {"3"}, QString("3")},
        {"outlet 5 with others: split", false, true, "5", true, true, "", {"1", "2", "3", "0"}, QString("1")},
    };
    category();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The stored types outlast the screen, so without this the "nothing" state could not be
        // relied on and later rows would add the same three types again.
        DBPaymentType::deleteAll();
        if (c.storedTypes) {
            DBPaymentType::addType(mode("1", "Cash"));
            DBPaymentType::addType(mode("2", "Card"));
            // Only this type is marked "yes", and it is the one left over for outlet type 5 when
            // other payment modes are not allowed.
            DBPaymentType::addType(mode("3", "Court wallet", "yes"));
        }
        flag("quick_mode", true);
        flag("canteen", c.canteen);
        setting("wallet_name", QStringLiteral("Wallet"));
        setting("outlet_type", QString::fromLatin1(c.outletType));
        flag("allow_other_payment_mode", c.allowOther);
        flag("split_status", c.split);
        setting("default_payment_mode", QString::fromLatin1(c.defaultMode));
        // The provider is loaded and the screen opened only after all the settings of the case are
        // stored, so both start from the same values.
        loadProvider();
        open();
        std::vector<QString> ids;
        // A chip without an id turns into an empty string here, so it shows up as a mismatch in
        // the list and is not passed over.
        for (const auto &m : st().payModes) ids.push_back(m.id.value_or(QString()));
        EXPECT_EQ(ids, c.ids);
        // A missing selection is compared as a default PaymentMode, so the case fails with a
        // readable difference instead of throwing on an empty optional, and the remaining cases
        // still run.
        if (c.selected)
            EXPECT_EQ(st().selectedPayMode.value_or(PaymentMode{}).id, c.selected);
        else
            EXPECT_FALSE(st().selectedPayMode.has_value());
        // The old screen goes before the next case rewrites the payment types and settings, so it
        // can't react to a half-changed setup.
        screen.reset();
    }
}

TEST_F(PlaceOrderTest, LabelsAndFlagsReadAtStartUp)
{
    category();
    // The label is stored but empty, which must count the same as no label: the built-in "MRP" is
    // shown.
    setting("mrp_label", QString());
    flag("multiple_price", true);
    setting("price_label", QStringLiteral("Retail"));
    setting("menu_item_row", QStringLiteral("four"));
    // The size matters to the last check: 1280 by 800 is wider than high, so the fallback for the
    // unreadable row count is the landscape one, 5.
    open(QSize(1280, 800));
    EXPECT_EQ(st().mrpLabel, "MRP");
    EXPECT_TRUE(st().multiplePrice);
    EXPECT_EQ(st().priceLabel, "Retail");
    // Not a whole number: the landscape default.
    EXPECT_EQ(st().menuItemRow, 5);
}

TEST_F(PlaceOrderTest, CustomerDisplayIsCreatedOnceWithItsArguments)
{
    category();
    flag("second_display", true);
    setting("rest_id", QStringLiteral("7"));
    setting("rest_uniq_id", QStringLiteral("U7"));
    // Brand and shop get different names so that the check of args4 can tell which of the two was
    // passed on.
    setting("brandname", QStringLiteral("Corner Brands"));
    setting("restaurant_name", QStringLiteral("Corner Shop"));
    setting("brand_id", QStringLiteral("B1"));
    setting("dval", QStringLiteral("3"));
    loadProvider();
    open();
    // This has to stop the test on failure, because the next line reads the first entry of the
    // list.
    ASSERT_EQ(windows.created.size(), 1);
    const Json args = Json::parse(windows.created.front().toStdString());
    std::vector<std::string> keys;
    // The names are collected in the order they stand in the message, so the comparison covers the
    // order as well as the set. It relies on Json keeping insertion order; sorted keys would put
    // "business" before "decimals".
    for (auto it = args.begin(); it != args.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"args1", "args2", "args3", "args4", "args5", "decimals", "no_decimal",
                                              "business"}));
    // The display shows amounts in the outlet's form.
    EXPECT_EQ(args["decimals"], "3");
    EXPECT_EQ(args["no_decimal"], "false");
    EXPECT_EQ(args["args2"], "7");
    EXPECT_EQ(args["args3"], "U7");
    EXPECT_EQ(args["args4"], "Corner Shop"); // the shop's name, as the till shows it, not the brand's
    EXPECT_EQ(args["args5"], "B1");
    EXPECT_EQ(args["business"], "business_test");
    // Start-up again with the window still open: no second window.
    testenv::run(st().initScreen());
    EXPECT_EQ(windows.created.size(), 1);
    // Each new number sends the welcome message.
    windows.sent.clear();
    // The sent list was emptied just before, so whatever is found in it now comes from the new
    // order number and not from start-up.
    testenv::run(st().createToken());
    ASSERT_FALSE(windows.sent.isEmpty());
    // The welcome is a message with an empty method, which is how it differs from a cart
    // broadcast.
    EXPECT_EQ(Json::parse(windows.sent.back().second.toStdString()), Json::parse(R"({"method":""})"));
}

// A display opened while the cart already has a line shows that line at
// once (not "Welcome" until the cart next changes), also after the new
// order number's welcome; an outlet without a name of its own greets with
// the brand.
TEST_F(PlaceOrderTest, CustomerDisplayOpenedOnACartWithLinesShowsThem)
{
    category();
    flag("second_display", true);
    // No restaurant_name is stored in this test, so args4 has to fall back to the brand.
    setting("brandname", QStringLiteral("Corner Brands"));
    DBDishes::addDishes(Json::array({item(41, "Tea")}));
    // The line goes into the cart before the screen exists. The cart list is shared state outside
    // the screen, so start-up finds it already filled.
    addLine(line("41", "2", "10"));
    loadProvider();
    open();
    ASSERT_EQ(windows.created.size(), 1);
    EXPECT_EQ(Json::parse(windows.created.front().toStdString())["args4"], "Corner Brands");
    ASSERT_FALSE(windows.sent.isEmpty());
    // Reads the very last message and not the last broadcast, because the order is the point: a
    // welcome sent after the cart message would wipe the line from the display, and must fail
    // here.
    const Json last = Json::parse(windows.sent.back().second.toStdString());
    EXPECT_EQ(last.value("method", ""), "broadcast") << last.dump();
    ASSERT_EQ(last["dishOrderList"].size(), 1u);
    EXPECT_EQ(last["dishOrderList"][0]["dishid"], "41");
    EXPECT_EQ(last["dishOrderList"][0]["qty"], "2");
}

TEST_F(PlaceOrderTest, SlabRepricingFollowsTheQuantity)
{
    category();
    open();
    // Five units at 100 with 80 before tax, so the base is 80 % of the price. The slab from 5
    // units sets the price to 90, and the base keeps its share: 90 x 0.8 = 72, which leaves 18 as
    // tax.
    DishOrderPojo l = line("11", "5", "100", "80");
    l.qtySlabs = QStringLiteral(R"([{"min_qty":"1","price":"100"},{"min_qty":"5","price":"90"}])");
    addLine(l);
    testenv::run(st().cal());
    const DishOrderPojo &a = AppConst::dishorederlist.front();
    EXPECT_EQ(a.price, "90.00");
    EXPECT_EQ(a.priceperdish, "90.00");
    EXPECT_EQ(a.pWt, "72.00");
    EXPECT_EQ(a.perWt, "72.00");
    EXPECT_EQ(a.taxAmt, "18.00");
    // Same quantity: the slab price equals the price, nothing changes.
    testenv::run(st().cal());
    EXPECT_EQ(AppConst::dishorederlist.front().price, "90.00");
    EXPECT_EQ(AppConst::dishorederlist.front().pWt, "72.00");
    // Four units no longer reach the slab from 5, so the slab from 1 applies and brings back 100
    // and 100 x 0.8 = 80. The slab price must therefore be worked out in both directions, not only
    // when the quantity grows.
    AppConst::dishorederlist.front().qty = QStringLiteral("4");
    testenv::run(st().cal());
    EXPECT_EQ(AppConst::dishorederlist.front().price, "100.00");
    EXPECT_EQ(AppConst::dishorederlist.front().pWt, "80.00");
    // A line priced 0 is never slab-priced.
    DishOrderPojo z = line("12", "5", "0");
    // With 5 units and the same slabs this line would get 90; only its zero price holds the slab
    // back. The text stays "0" and is not even rewritten as "0.00".
    z.qtySlabs = l.qtySlabs;
    addLine(z);
    testenv::run(st().cal());
    EXPECT_EQ(AppConst::dishorederlist.back().price, "0");
}

// The remove-tax switch takes the tax off a slab-priced line as off a listed
// one, whichever came first: 5 units at the slab price 90 (10 % tax
// included) sell at 5 x 90 / 1.1 = 409.09, or at 450 without tax where
// remove_tax_price keeps the full price; switched off, 450 with tax again.
TEST_F(PlaceOrderTest, RemovedTaxLowersTheSlabPriceToo)
{
    category();
    // Base and tax add up to a list price of 100 with 10 % included, and the only slab starts at 5
    // units. The test punches exactly 5, so the slab price of 90 applies from the first punch.
    DBDishes::addDishes(Json::array({item(41, "Rice", {{"price_without_tax", "90.909091"}, {"tax_amt", "9.090909"},
                                                       {"qty_slabs", R"([{"min_qty":"5","price":"90"}])"}})}));
    open();
    struct Case {
        const char *name;
        bool switchFirst;
        bool removeTaxPrice;
        double taxFree;
    };
    const Case cases[] = {
        {"switch on, then 5 punched", true, false, 409.09},
        {"5 punched, then switch on", false, false, 409.09},
        {"remove_tax_price on", true, true, 450.0},
    };
    // Totals may settle after the awaited call has returned, so the check waits for the value
    // instead of reading it once. The tolerance is half of the last shown decimal: 409.0909 passes
    // for 409.09.
    auto near = [this](double want) {
        return testenv::waitUntil([&] { return std::fabs(st().grandTotal - want) < 0.005; });
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the cart and switches the tax removal off, so that the first toggle in each case
        // turns it on.
        testenv::run(st().clearData());
        flag("remove_tax_price", c.removeTaxPrice);
        // A failed ASSERT inside this lambda leaves only the lambda, not the test, so the checks
        // after the call still run and report their own failures.
        auto punchFive = [this] {
            const std::optional<DishPojo> rice = DBDishes::getDishData(QStringLiteral("41"));
            ASSERT_TRUE(rice.has_value());
            testenv::run(BillingPunch::current().dishClick(*rice, screen.get(), QStringLiteral("5")));
            ASSERT_TRUE(testenv::waitUntil([] { return AppConst::dishorederlist.size() == 1; }));
        };
        if (c.switchFirst) {
            testenv::run(st().toggleRemoveTax());
            punchFive();
        } else {
            punchFive();
            // Waits for the taxed total first. Otherwise the switch could be thrown before the
            // punched line had been calculated, and the case would no longer differ from the first
            // one.
            ASSERT_TRUE(near(450.0));
            testenv::run(st().toggleRemoveTax());
        }
        EXPECT_TRUE(near(c.taxFree)) << st().grandTotal;
        EXPECT_EQ(AppConst::dishorederlist.front().taxAmt, "0");
        // Switching off must restore the slab price with its tax, 5 x 90 = 450, and the unit price
        // must still be 90.00 and not the list price.
        testenv::run(st().toggleRemoveTax());
        EXPECT_TRUE(near(450.0)) << st().grandTotal;
        EXPECT_EQ(AppConst::dishorederlist.front().price, "90.00");
    }
}

// A stored-order line holds totals: raised from 3 to 4 while the tax is
// removed, it comes back with the total for 4 when the switch goes off.
TEST_F(PlaceOrderTest, StoredOrderLineRaisedWhileTaxIsRemovedComesBackAtItsNewQuantity)
{
    category();
    DBDishes::addDishes(Json::array({item(42, "Tea")}));
    open();
    flag("remove_tax_price", false);
    // Both amounts are for all 3 units: 300 with tax, and 300 / 1.1 = 272.727273 without.
    DishOrderPojo stored = line("42", "3", "300", "272.727273");
    stored.isnew = false;
    stored.orderdetailid = QStringLiteral("9");
    addLine(stored);
    testenv::run(st().cal());
    // Shows that the stored total is not multiplied by the quantity again; that would give 900.
    EXPECT_NEAR(st().grandTotal, 300.0, 0.005);
    testenv::run(st().toggleRemoveTax());
    EXPECT_NEAR(st().grandTotal, 272.73, 0.005);

    ItemPunchHelper plus; // the cart row's plus button
    // The index has to belong to the line passed in, here the only one, at position 0.
    testenv::run(plus.incQty(AppConst::dishorederlist.front(), 0, screen.get()));
    ASSERT_TRUE(testenv::waitUntil([] { return AppConst::dishorederlist.front().qty == "4"; }));
    // One unit without tax is 272.727273 / 3 = 90.909091, so four come to 363.64.
    EXPECT_TRUE(testenv::waitUntil([&] { return std::fabs(st().grandTotal - 363.64) < 0.005; })) << st().grandTotal;

    testenv::run(st().toggleRemoveTax());
    const DishOrderPojo &l = AppConst::dishorederlist.front();
    EXPECT_EQ(l.qty, "4");
    // The total with tax has to grow even though it was not being charged at the time: 300 / 3 x 4
    // = 400. Had only the tax-free amount been raised, switching back would give the old 300.
    EXPECT_EQ(l.price, "400.0");
    EXPECT_NEAR(l.pWt.value_or(QString()).toDouble(), 363.636364, 1e-6);
    EXPECT_NEAR(st().grandTotal, 400.0, 0.005);
}

TEST_F(PlaceOrderTest, MembershipDiscountIsCappedAtTheLineValue)
{
    category();
    DBDishes::addDishes(Json::array({item(21, "Soap",
                                          {{"price", "20"},
                                           {"offers", R"({"id":"m1","name":"Members","type":"membership_card_wise"})"},
                                           {"discount_amount", "30"}})}));
    open();
    // Each of the 2 units costs 20 but carries a discount of 30. Uncapped that makes 60, more than
    // the line is worth, so the discount stops at 40 and the line can't go below zero.
    addLine(line("21", "2", "20"));
    CustomerPojo card;
    card.cardno = QStringLiteral("C9");
    // The payment dialog must be scripted before the recalculation starts, because that same call
    // goes on to open it.
    scriptPayment();
    PlaceOrderLink::CalArgs a;
    // The card customer makes the membership offer count for this run; without one such an offer
    // is left out of the offer list.
    a.cardCust = card;
    testenv::run(st().cal(a));
    const DishOrderPojo &l = AppConst::dishorederlist.front();
    EXPECT_EQ(l.totDiscount, "40.00");
    // The test sets no offer on the line itself, so this one was taken from the item's stored
    // offers during the recalculation.
    EXPECT_EQ(l.offer, R"({"id":"m1","name":"Members","type":"membership_card_wise"})");
    // The chain goes on to the payment dialog with the card customer and the offer.
    ASSERT_TRUE(testenv::waitUntil([&] { return paymentArgs() != nullptr; }));
    EXPECT_EQ(paymentArgs()->get<QString>("offerId"), "m1");
    EXPECT_EQ(paymentArgs()->get<CustomerPojo>("cardMembership")->cardno, "C9");
    EXPECT_EQ(paymentArgs()->get<bool>("setItemOffer"), true);
    // Back from an abandoned payment the membership offer no longer counts.
    EXPECT_EQ(st().offerIds, "");
}

TEST_F(PlaceOrderTest, OfferListsAndDiscountableSums)
{
    category();
    DBDishes::addDishes(Json::array({item(31, "A"), item(32, "B"), item(33, "C"), item(34, "D"),
                                     item(35, "E", {{"discountable_item", "false"}})}));
    open();
    DishOrderPojo a = line("31", "1", "100");
    a.offer = QStringLiteral(R"({"id":"5","name":"Five off","discount_type":"per"})");
    DishOrderPojo b = line("32", "1", "100");
    // Two lines share offer 5, yet the lists below must name it once, in the order the offers
    // first appear in the cart.
    b.offer = a.offer;
    DishOrderPojo c = line("33", "1", "100");
    c.offer = QStringLiteral(R"({"id":"8","name":"Eight","discount_type":"amt"})");
    // A membership offer without a card customer: not listed, line stays discountable.
    DishOrderPojo d = line("34", "1", "50", "45.45");
    d.offer = QStringLiteral(R"({"id":"m","name":"Members","type":"membership_card_wise"})");
    DishOrderPojo e = line("35", "2", "10");
    for (auto &l : {a, b, c, d, e}) addLine(l);
    testenv::run(st().cal());
    EXPECT_EQ(st().offerIds, "5,8");
    EXPECT_EQ(st().offerNames, "Five off,Eight");
    // Only D takes a bill discount: A-C carry item-offer discounts, E is not discountable.
    EXPECT_DOUBLE_EQ(st().discountableGross, 50.0);
    EXPECT_NEAR(st().discountableBase, 45.45, 0.01);
    // The quantities add up to 1 + 1 + 1 + 1 + 2 = 6, while the two counts go by lines and stay at
    // 5.
    EXPECT_EQ(st().totalQty, 6);
    EXPECT_EQ(st().lineCount, 5);
    EXPECT_EQ(st().itemCount, 5);
    // Amounts before tax and discounts (prices include 10 %).
    EXPECT_NEAR(st().subTotal, 336.36, 0.01);
    // Three lines of 100, one of 50 and 2 x 10 make 370, and 370 / 1.1 gives the 336.36 above. The
    // offers on A to C carry no amount in this test, so nothing is taken off.
    EXPECT_DOUBLE_EQ(st().grandTotal, 370.0);
    ASSERT_EQ(st().taxRows.size(), 1u);
}

TEST_F(PlaceOrderTest, BroadcastMessageCarriesTheCart)
{
    category();
    flag("second_display", true);
    DBDishes::addDishes(Json::array({item(41, "Tea", {{"price", "10.5"}}), item(42, "Bun", {{"discountable_item", "false"}})}));
    open();
    // Makes sure the display window is open; with no window there would be nothing to send to and
    // the later checks would mislead.
    ASSERT_EQ(windows.open.size(), 1);
    // An empty cart with only the extra line: zero totals, an empty message.
    st().extraLine = line("41", "1", "10.5");
    windows.sent.clear();
    testenv::run(st().cal());
    EXPECT_EQ(st().lineCount, 0);
    EXPECT_DOUBLE_EQ(st().grandTotal, 0);
    ASSERT_EQ(windows.sent.size(), 1);
    EXPECT_EQ(windows.sent.front().first, 1);
    // Compared as text, so the order of the parts counts too. An empty cart sends its four lists
    // but neither discount nor payable.
    EXPECT_EQ(windows.sent.front().second.toStdString(),
              R"({"method":"broadcast","dishOrderList":[],"offerItemList":[],"discItemList":[],"membershipOfferList":[]})");
    // The extra line is taken away again so that the second half measures the cart lines alone.
    st().extraLine.reset();

    addLine(line("41", "2", "10.5"));
    addLine(line("42", "1", "5"));
    DishOrderPojo free = line("42", "1", "0");
    free.offer = QStringLiteral(R"({"id":"44","discount_type":"bogo","paid_item_id":"42"})");
    // The free item lives in its own list and not in the cart. The entry added to offerIds next
    // joins the offer's id and the paid item's id, 44 and 42, and the two lists are filled
    // together to describe one granted offer.
    OfferHelper::offerItemList.push_back(free);
    OfferHelper::offerIds.push_back(QStringLiteral("44_42"));
    windows.sent.clear();
    testenv::run(st().cal());
    const Json msg = lastBroadcast(windows);
    std::vector<std::string> keys;
    for (auto it = msg.begin(); it != msg.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"method", "dishOrderList", "offerItemList", "discItemList",
                                              "membershipOfferList", "discount", "payable"}));
    // 2 x 10.5 + 5 = 26; the free bun is sent along in offerItemList but adds nothing to the
    // amount.
    EXPECT_EQ(msg["payable"], 26.0);
    EXPECT_EQ(msg["discount"], 0.0);
    ASSERT_EQ(msg["dishOrderList"].size(), 2u);
    EXPECT_EQ(msg["dishOrderList"][0], AppConst::dishorederlist[0].toJson());
    EXPECT_EQ(msg["dishOrderList"][0]["qty"], "2");
    EXPECT_EQ(msg["dishOrderList"][0]["isnew"], true);
    ASSERT_EQ(msg["offerItemList"].size(), 1u);
    EXPECT_EQ(msg["offerItemList"][0]["dishid"], "42");
    // Only the tea is listed, since the bun is stored as not discountable.
    EXPECT_EQ(msg["discItemList"], Json::parse(R"(["41"])"));
    // One entry for each of the two cart lines, in cart order; the free bun does not add a third.
    ASSERT_EQ(msg["membershipOfferList"].size(), 2u);
    EXPECT_EQ(msg["membershipOfferList"][0]["dishname"], "Tea");
    EXPECT_EQ(msg["membershipOfferList"][1]["dishname"], "Bun");
}

TEST_F(PlaceOrderTest, NewestRecalculationLeavesItsTotals)
{
    category();
    open();
    addLine(line("51", "1", "100"));
    // The first run is not awaited; the cart changes and a second run starts.
    auto first = st().cal();
    addLine(line("52", "1", "50"));
    auto second = st().cal();
    // The newer run is finished first and the older one after it, the order in which an outdated
    // result would overwrite the right one. A total of 100 at the end would mean that the first
    // run had won.
    testenv::run(std::move(second));
    testenv::run(std::move(first));
    // The condition is never true, so this is a plain wait that gives any late work of the first
    // run the chance to do its damage before the totals are read.
    testenv::waitUntil([] { return false; }, 20);
    EXPECT_DOUBLE_EQ(st().grandTotal, 150.0);
    EXPECT_EQ(st().lineCount, 2);
}

TEST_F(PlaceOrderTest, ClearDataStartsAFreshSale)
{
    category();
    open();
    // Kept to show that clearing for a delivery update does not draw a new order number.
    const QString before = st().orderNo;
    addLine(line("61", "2", "100"));
    st().extraLine = line("62", "1", "5");
    // The qualified name picks the member of the PlaceOrderFields base. From here on each field is
    // moved away from the value expected after clearing, so that the checks below can't pass on a
    // field that was never touched.
    st().PlaceOrderFields::orderType = QStringLiteral("delivery");
    st().removeTax = true;
    PlaceOrderGlobals::removeTaxActive = true;
    PlaceOrderGlobals::billQuickDiscount = true;
    PlaceOrderGlobals::deliveryOrderMode = true;
    // An empty customer still counts as set, which is all the later has_value() check needs.
    PlaceOrderGlobals::saleCustomer = CustomerPojo{};
    PlaceOrderGlobals::updatingOrder = SendOrderPojo{};
    st().menuShown = false;
    testenv::run(st().cal());
    ASSERT_GT(st().grandTotal, 0);

    // A delivery update keeps the numbers and the order being updated.
    testenv::run(st().clearData(true));
    EXPECT_TRUE(PlaceOrderGlobals::updatingOrder.has_value());
    EXPECT_EQ(st().orderNo, before);

    // Fills the cart again so that the full clear also has a line to remove, whatever the delivery
    // clear before it left behind.
    addLine(line("61", "1", "100"));
    testenv::run(st().clearData());
    EXPECT_EQ(st().PlaceOrderFields::orderType, "takeaway");
    EXPECT_TRUE(AppConst::dishorederlist.empty());
    EXPECT_TRUE(AppConst::selidlist.empty());
    EXPECT_TRUE(OfferHelper::offerItemList.empty());
    EXPECT_FALSE(st().extraLine.has_value());
    EXPECT_FALSE(st().removeTax);
    EXPECT_FALSE(PlaceOrderGlobals::removeTaxActive);
    EXPECT_FALSE(PlaceOrderGlobals::billQuickDiscount);
    EXPECT_FALSE(PlaceOrderGlobals::deliveryOrderMode);
    EXPECT_FALSE(PlaceOrderGlobals::saleCustomer.has_value());
    EXPECT_FALSE(PlaceOrderGlobals::updatingOrder.has_value());
    EXPECT_TRUE(st().menuShown);
    EXPECT_EQ(st().totalQty, 0);
    EXPECT_DOUBLE_EQ(st().grandTotal, 0);
    // The final recalculation of the empty cart writes "0".
    EXPECT_EQ(st().itemDisc, "0");
    EXPECT_FALSE(st().selectedPayMode.has_value());
}

TEST_F(PlaceOrderTest, TimedOperations)
{
    category();
    open();
    // From here time moves only when the test advances it, which lets the 30 ms limit be checked
    // exactly: the flag is still up after 29 and down once one more has passed.
    clock.setAutoAdvance(false);
    // The task is kept without being awaited; the flag is already up at this point, so the work up
    // to the timed wait runs as soon as it is called.
    auto t = st().cartLoading();
    EXPECT_TRUE(st().cartLoadingFlag);
    clock.advance(std::chrono::milliseconds(29));
    EXPECT_TRUE(st().cartLoadingFlag);
    clock.advance(std::chrono::milliseconds(1));
    // Awaited only after the time has been moved on; awaited earlier, with the clock standing
    // still, it could not finish.
    testenv::run(std::move(t));
    EXPECT_FALSE(st().cartLoadingFlag);

    // Dine-in stays as it is on resetOrder.
    addLine(line("71", "1", "100"));
    st().PlaceOrderFields::orderType = QStringLiteral("dinein");
    st().resetOrder();
    EXPECT_EQ(AppConst::dishorederlist.size(), 1u);
    st().PlaceOrderFields::orderType = QStringLiteral("takeaway");
    st().resetOrder();
    EXPECT_TRUE(AppConst::dishorederlist.empty());
}

TEST_F(PlaceOrderTest, CheckPriceFollowsTheOrderType)
{
    category();
    open();
    int reloads = 0;
    // Counts how often the item list is reloaded, which should happen only when the price column
    // really changes.
    st().onRefreshItems = [&] { ++reloads; };
    // multiple_price off: the column never changes.
    setting("dine_in_price", QStringLiteral("other_price"));
    st().PlaceOrderFields::orderType = QStringLiteral("dinein");
    testenv::run(st().checkPrice());
    EXPECT_EQ(st().activePriceTag, "price");
    // The field is set directly because the flag was read at start-up, before this point. With the
    // order type unchanged, it alone makes the next call take the dine-in column.
    st().multiplePrice = true;
    testenv::run(st().checkPrice());
    EXPECT_EQ(st().activePriceTag, "other_price");
    EXPECT_EQ(reloads, 1);
    // Same column for take-away: no reload.
    setting("take_away_price", QStringLiteral("other_price"));
    st().PlaceOrderFields::orderType = QStringLiteral("takeaway");
    testenv::run(st().checkPrice());
    EXPECT_EQ(reloads, 1);
}

// Under the "mrp" price list the cart charges the price the tile, the search
// and the scan show: 150 without tax, not the list price 100 with its tax.
TEST_F(PlaceOrderTest, MrpPriceListChargesWhatTheTileShows)
{
    category();
    // The soap has an MRP above its list price of 100 and the comb has none, so the two totals
    // show which column was charged.
    DBDishes::addDishes(Json::array({item(51, "Soap", {{"mrp", "150"}}), item(52, "Comb")}));
    flag("multiple_price", true);
    setting("take_away_price", QStringLiteral("mrp"));
    open();
    st().PlaceOrderFields::orderType = QStringLiteral("takeaway");
    testenv::run(st().checkPrice());
    ASSERT_EQ(st().activePriceTag, "mrp");
    const std::optional<DishPojo> scanned = DBDishes::getItemByBarcode(screen.get(), QStringLiteral("5051"), QStringLiteral("takeaway"));
    ASSERT_TRUE(scanned);
    EXPECT_EQ(scanned->price, "150");
    const std::vector<DishPojo> found = DBDishes::filterItems(screen.get(), QStringLiteral("Soap"), QStringLiteral("takeaway"));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.front().price, "150");

    struct Road {
        const char *name;
        DishPojo item;
        const char *id;
        double total;
    };
    // The item without an MRP has to stay last: the tax check after the loop reads the cart this
    // case leaves behind.
    const Road roads[] = {{"scan", *scanned, "51", 150.0},
                          {"search", found.front(), "51", 150.0},
                          // An item without an MRP keeps its list price.
                          {"no mrp", *DBDishes::getDishData(QStringLiteral("52")), "52", 100.0}};
    for (const Road &r : roads) {
        SCOPED_TRACE(r.name);
        // Each case starts from an empty cart, as the wait for exactly one line and the total both
        // count on it.
        testenv::run(st().clearData());
        testenv::run(BillingPunch::current().dishClick(r.item, screen.get(), std::nullopt));
        ASSERT_TRUE(testenv::waitUntil([] { return AppConst::dishorederlist.size() == 1; }));
        const DishOrderPojo &l = AppConst::dishorederlist.front();
        EXPECT_EQ(l.dishid, r.id);
        EXPECT_TRUE(testenv::waitUntil([&] { return std::fabs(st().grandTotal - r.total) < 0.005; })) << st().grandTotal;
    }
    EXPECT_EQ(AppConst::dishorederlist.front().taxdata->size(), 1u); // the list price keeps its tax
    testenv::run(st().clearData());
    testenv::run(BillingPunch::current().dishClick(*scanned, screen.get(), std::nullopt));
    ASSERT_TRUE(testenv::waitUntil([] { return AppConst::dishorederlist.size() == 1; }));
    EXPECT_EQ(AppConst::dishorederlist.front().price, "150.0");
    // The MRP is charged as it stands, so the line must carry no tax entry at all; a leftover one
    // could add tax on top of the 150.
    EXPECT_TRUE(AppConst::dishorederlist.front().taxdata->empty());
}

// "Bill at MRP" switched off: the MRP column ends. A cart already rung up
// at MRP stays whole until it is done; the next one is at the list price,
// and no chip offers MRP any more.
TEST_F(PlaceOrderTest, BillAtMrpSwitchedOffEndsTheMrpColumn)
{
    category();
    DBDishes::addDishes(Json::array({item(51, "Soap", {{"mrp", "150"}}), item(52, "Comb", {{"mrp", "120"}})}));
    flag("mrp_price", true);
    open();
    st().choosePriceTag(QStringLiteral("mrp"));
    ASSERT_EQ(st().activePriceTag, "mrp");
    // Waits for the cart to grow by one line, so within one cart it must be given an item that is
    // not there yet.
    auto punch = [this](const char *id) {
        const size_t before = AppConst::dishorederlist.size();
        const std::optional<DishPojo> d = DBDishes::getDishData(QString::fromLatin1(id));
        ASSERT_TRUE(d.has_value());
        testenv::run(BillingPunch::current().dishClick(*d, screen.get(), std::nullopt));
        ASSERT_TRUE(testenv::waitUntil([&] { return AppConst::dishorederlist.size() == before + 1; }));
    };
    auto total = [this](double want) {
        return testenv::waitUntil([&] { return std::fabs(st().grandTotal - want) < 0.005; });
    };
    punch("51");
    ASSERT_TRUE(total(150)) << st().grandTotal;

    flag("mrp_price", false);
    testenv::run(st().initScreen());
    // The chip disappears at once even though the open cart goes on using the column.
    EXPECT_TRUE(st().priceChips().empty());
    // The open cart keeps its column: no line of it at the list price.
    punch("52");
    // 150 + 120 = 270. A second line at its list price would give 250, a cart with two price
    // columns in it.
    EXPECT_TRUE(total(270)) << st().grandTotal;

    testenv::run(st().clearData());
    // Clearing the cart is the moment the kept column is let go, so the same soap now costs 100.
    EXPECT_EQ(st().activePriceTag, "price");
    punch("51");
    EXPECT_TRUE(total(100)) << st().grandTotal;
    // An empty screen turns back at once.
    testenv::run(st().clearData());
    flag("mrp_price", true);
    testenv::run(st().initScreen());
    st().choosePriceTag(QStringLiteral("mrp"));
    ASSERT_EQ(st().activePriceTag, "mrp");
    flag("mrp_price", false);
    testenv::run(st().initScreen());
    // No clearData this time: with no lines to protect, start-up itself moves back to the list
    // price.
    EXPECT_EQ(st().activePriceTag, "price");
}

// discount_price_without_tax turned over with a cart open, or with a cart
// held: a 10 % discount on a 118 line (18 % included) is 106.20 by either
// rule, and the cart charges that, never the old discount on the new base.
TEST_F(PlaceOrderTest, DiscountRuleTurnedOverPricesTheWholeCartByTheNewRule)
{
    category();
    // 100 before tax plus 18 % is 118. Ten percent off the full price is 11.80; off the base it is
    // 10, and 90 plus 18 % is again 106.20. Mixing the rules shows up: 11.80 off the base gives
    // 104.08, and 10 off the full price gives 108.
    DBDishes::addDishes(Json::array({item(61, "Shirt", {{"price", "118"}, {"price_without_tax", "100"}, {"tax_amt", "18"},
                                                        {"tax_data", Json::array({Json{{"id", "1"}, {"text", "GST"},
                                                                                       {"value", "18"}, {"tax_amount", "1"}}})}})}));
    auto near = [this](double want) {
        return testenv::waitUntil([&] { return std::fabs(st().grandTotal - want) < 0.005; });
    };
    struct Case {
        const char *name;
        bool before;
        bool held; // parked under the old rule, recalled under the new one
    };
    const Case cases[] = {{"off to on", false, false}, {"on to off", true, false},
                          {"off to on, held", false, true}, {"on to off, held", true, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The old rule is stored before the provider and the screen are built anew, so each case
        // truly starts under it.
        flag("discount_price_without_tax", c.before);
        screen.reset();
        loadProvider();
        open();
        const std::optional<DishPojo> shirt = DBDishes::getDishData(QStringLiteral("61"));
        ASSERT_TRUE(shirt.has_value());
        testenv::run(BillingPunch::current().dishClick(*shirt, screen.get(), std::nullopt));
        ASSERT_TRUE(testenv::waitUntil([] { return AppConst::dishorederlist.size() == 1; }));
        QVariantMap per{{QStringLiteral("mode"), QStringLiteral("per")}, {QStringLiteral("value"), 10}};
        testenv::run(QuickDiscountHelper::applyToItem(screen.get(), 0, per));
        // The total is checked under the old rule first, so a later mismatch can only come from
        // the change of rule.
        ASSERT_TRUE(near(106.20)) << st().grandTotal;
        std::vector<RowMap> rows;
        if (c.held) {
            DBQueue::addToQueue(QStringLiteral("0"));
            rows = DBQueue::getOrders();
            ASSERT_EQ(rows.size(), 1u);
            // The cart is emptied only after it has been stored in the queue; the other way round
            // an empty cart would be held.
            testenv::run(st().clearData());
        }

        flag("discount_price_without_tax", !c.before);
        // Loads the turned flag into the provider while the screen stays open. The held cart is
        // recalled only after this, so it comes back under the new rule.
        testenv::run(provider->getConfig());
        if (c.held) {
            testenv::run(st().setQueueOrder(rows.front()));
            // Takes the recalled order out of the queue, since the next held case expects to find
            // exactly one.
            DBQueue::deleteById(rec::colTextForm(rows.front(), "id"));
        }
        ASSERT_EQ(AppConst::dishorederlist.size(), 1u);
        EXPECT_TRUE(near(106.20)) << st().grandTotal;
        // The cart outlives the screen, so it is emptied here; otherwise the next case would start
        // with this shirt in it.
        testenv::run(st().clearData());
    }
}
