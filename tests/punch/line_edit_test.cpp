/*
 * Checks how a cart line reacts when its quantity, batch or content is edited after it was added.
 * Most tests put a hand-built line into the shared AppConst::dishorederlist, drive ItemPunchHelper
 * with that line and its index, then read the cart back, since the helper writes its results
 * there. Dialog answers must be queued before the call that opens the dialog, and the calls
 * recorded on the billing screen show whether it was redrawn or recalculated. Cart, settings and
 * recorders outlive a single step, so the table tests reset what they count before each case.
 */
#include "punch_fixture.h"

#include "support/fake_outlet_server.h"

using namespace punchfix;

namespace {

// Builds a line with no discount, offer, variants or batch, so a test adds just the part it is
// about. Leaving out pWt makes the price without tax equal the price, and the tax setting then
// cannot change a result.
DishOrderPojo cartLine(const char *id, const char *qty, const char *price, const char *pWt = nullptr)
{
    DishOrderPojo l;
    l.dishid = QString::fromLatin1(id);
    l.dishname = QStringLiteral("Item ") + QString::fromLatin1(id);
    l.qty = QString::fromLatin1(qty);
    l.price = QString::fromLatin1(price);
    l.pWt = QString::fromLatin1(pWt ? pWt : price);
    // On a new line the price is for one unit and stays put when the quantity changes. With this
    // flag off the price covers the whole quantity and has to scale.
    l.isnew = true;
    return l;
}

VarPojo variant(const char *name, const char *qty, const char *amount)
{
    VarPojo v;
    v.name = QString::fromLatin1(name);
    v.quantity = QString::fromLatin1(qty);
    v.amount = QString::fromLatin1(amount);
    v.amountWt = QString::fromLatin1(amount);
    return v;
}

} // namespace

TEST_F(PunchTest, UpdateQtyTable)
{
    struct Case {
        const char *name;
        DishOrderPojo line;
        int to;
        // Chooses which price limits the discount: pWt when true, price when false.
        bool withoutTax;
        QString totDiscount, price, pWt, prenm;
        std::vector<QString> variantQty, variantAmount;
    };
    // Takes the line by value, so each table row changes its own copy.
    auto with = [](DishOrderPojo l, std::function<void(DishOrderPojo &)> f) {
        f(l);
        return l;
    };
    // A per-unit discount is multiplied by the new quantity, then capped at the line's value: 20 x
    // 3 = 60 becomes 12 x 3 = 36, or 10 x 3 = 30 without tax. A percent is worked out afresh, 10 %
    // of 2 x 50 = 10.00, while a bare total stays "7". A variant quantity that divides by the old
    // line quantity is scaled per unit: 6 on 3 lines' worth is 2 each, so 8 for 4. One that does
    // not divide is multiplied whole: 7 x 4 = 28.
    const std::vector<Case> cases = {
        {"discount per unit", with(cartLine("1", "2", "12.0"), [](auto &l) { l.discount = QStringLiteral("5"); }), 3, false,
         "15.00", "12.0", "12.0", "<none>", {}, {}},
        {"discount capped at the line value", with(cartLine("1", "2", "12.0"), [](auto &l) { l.discount = QStringLiteral("20"); }), 3,
         false, "36.00", "12.0", "12.0", "<none>", {}, {}},
        {"cap on the price without tax", with(cartLine("1", "2", "12.0", "10.0"), [](auto &l) { l.discount = QStringLiteral("20"); }),
         3, true, "30.00", "12.0", "10.0", "<none>", {}, {}},
        {"percent", with(cartLine("1", "1", "50.0"), [](auto &l) { l.discountPer = QStringLiteral("10"); }), 2, false, "10.00",
         "50.0", "50.0", "<none>", {}, {}},
        {"neither keeps its total", with(cartLine("1", "1", "50.0"), [](auto &l) { l.totDiscount = QStringLiteral("7"); }), 2,
         false, "7", "50.0", "50.0", "<none>", {}, {}},
        {"stored line scales its amounts", with(cartLine("1", "3", "30.0", "27.0"), [](auto &l) { l.isnew = false; }), 4, false,
         "<none>", "40.0", "36.0", "<none>", {}, {}},
        {"variants 2 -> 3", with(cartLine("1", "2", "10.0"),
                                 [](auto &l) { l.preArray = makeList<VarPojo>({variant("Cheese", "2", "4"), variant("Olive", "3", "1")}); }),
         3, false, "<none>", "10.0", "10.0", "3 X Cheese,9 X Olive", {"3", "9"}, {"4", "1"}},
        {"variants 3 -> 4", with(cartLine("1", "3", "10.0"),
                                 [](auto &l) { l.preArray = makeList<VarPojo>({variant("A", "7", "1"), variant("B", "6", "1")}); }),
         4, false, "<none>", "10.0", "10.0", "28 X A,8 X B", {"28", "8"}, {"1", "1"}},
        {"variants of a stored line scale their amounts",
         with(cartLine("1", "2", "20.0"),
              [](auto &l) {
                  // For a stored line the variant's amount covers the whole quantity as well: 8
                  // for 2 is 4 each, so 12.0 for 3. New lines keep the variant amount as it is.
                  l.isnew = false;
                  l.preArray = makeList<VarPojo>({variant("Cheese", "2", "8")});
              }),
         3, false, "<none>", "30.0", "30.0", "3 X Cheese", {"3"}, {"12.0"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        resetCart();
        // Set for each case because the one row that turns it on would otherwise affect the rows
        // after it.
        KeyConst::saveVal(QStringLiteral("discount_price_without_tax"), c.withoutTax);
        OfferHelper::appendCartLine(c.line, 1);
        ItemPunchHelper h;
        h.setPrintFormat(&billing.screen);
        testenv::run(h.updateQty(&billing.screen, AppConst::dishorederlist[0], 0, c.to));
        const DishOrderPojo &l = AppConst::dishorederlist[0];
        EXPECT_EQ(field(l.qty), QString::number(c.to));
        EXPECT_EQ(field(l.totDiscount), c.totDiscount);
        EXPECT_EQ(field(l.price), c.price);
        EXPECT_EQ(field(l.pWt), c.pWt);
        EXPECT_EQ(field(l.prenm), c.prenm);
        // A line without variants leaves both lists empty, which matches the {} in its row.
        std::vector<QString> vq, va;
        if (l.preArray)
            for (const VarPojo &v : *l.preArray) {
                vq.push_back(field(v.quantity));
                va.push_back(field(v.amount));
            }
        EXPECT_EQ(vq, c.variantQty);
        EXPECT_EQ(va, c.variantAmount);
    }
}

TEST_F(PunchTest, UpdateQtyPrintsItsConsoleLine)
{
    DishOrderPojo l = cartLine("1", "1", "10.0");
    l.dishname = QStringLiteral("Tea");
    l.discount = QStringLiteral("2");
    l.offer = QStringLiteral("{}");
    OfferHelper::appendCartLine(l, 1);
    ItemPunchHelper h;
    h.setPrintFormat(&billing.screen);
    // Capture starts after the setup and must end before the check, so that the failure message
    // itself reaches the console. Searching for the text allows other output around it, but the
    // line and its newline must match exactly.
    testing::internal::CaptureStdout();
    testenv::run(h.updateQty(&billing.screen, l, 0, 2));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("UPDATE QTY:Tea 2 {}\n"), std::string::npos) << out;
}

// Without the last argument incQty adds one; with it the quantity is set, so 1 becomes 5 and not
// 6. A minus at quantity 1 removes the line together with its entry in selidlist.
TEST_F(PunchTest, PlusAndMinusButtons)
{
    store(Json::array({item(1, "Plain")}));
    OfferHelper::appendCartLine(cartLine("1", "2", "10.0"), 1);
    ItemPunchHelper h;
    testenv::run(h.decQty(AppConst::dishorederlist[0], 0, &billing.screen));
    EXPECT_EQ(qtys(), std::vector<QString>{"1"});
    testenv::run(h.incQty(AppConst::dishorederlist[0], 0, &billing.screen, 5));
    EXPECT_EQ(qtys(), std::vector<QString>{"5"});
    testenv::run(h.incQty(AppConst::dishorederlist[0], 0, &billing.screen));
    EXPECT_EQ(qtys(), std::vector<QString>{"6"});
    AppConst::dishorederlist[0].qty = QStringLiteral("1");
    billing.calls.clear();
    testenv::run(h.decQty(AppConst::dishorederlist[0], 0, &billing.screen));
    // Lets pending work finish before the recorded calls are compared; the comparison also fixes
    // their order, the redraw before the recalculation.
    settle();
    EXPECT_TRUE(AppConst::dishorederlist.empty());
    EXPECT_TRUE(AppConst::selidlist.empty());
    EXPECT_EQ(billing.calls, (std::vector<QString>{"cartLoading", "cal"}));

    // Take-away stock of 3: 2 -> 3, then refused at 3.
    KeyConst::saveVal(QStringLiteral("lowstockpunch"), false);
    // The cart is empty again here, so this line takes index 0.
    DishOrderPojo counted = cartLine("1", "2", "10.0");
    counted.compositeItemTrackStock = QStringLiteral("true");
    counted.inStock = QStringLiteral("3");
    OfferHelper::appendCartLine(counted, 1);
    testenv::run(h.incQty(AppConst::dishorederlist[0], 0, &billing.screen));
    testenv::run(h.incQty(AppConst::dishorederlist[0], 0, &billing.screen));
    EXPECT_EQ(qtys(), std::vector<QString>{"3"});
    TrevkoToast *bar = trevko::currentMessageBar(&billing.screen);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->text(), "Not allow more than 3");
}

// A package line's plus stops at what the package has left, counting the
// cart's other lines of that item and package; the quantity entry alike.
TEST_F(PunchTest, PlusOnAPackageLineStopsAtWhatIsLeft)
{
    store(Json::array({item(1, "Massage"), item(2, "Facial")}));
    const auto packageLine = [](const char *id, const char *qty, const char *left) {
        DishOrderPojo l = cartLine(id, qty, "0");
        l.packageId = QStringLiteral("6");
        l.packageName = QStringLiteral("Spa 5");
        l.orderdetailid = QStringLiteral("88040");
        l.maxQty = QString::fromLatin1(left);
        return l;
    };
    ItemPunchHelper h;
    OfferHelper::appendCartLine(packageLine("1", "1", "2"), 1);
    testenv::run(h.incQty(AppConst::dishorederlist[0], 0, &billing.screen));
    EXPECT_EQ(qtys(), std::vector<QString>{"2"});
    testenv::run(h.incQty(AppConst::dishorederlist[0], 0, &billing.screen));
    EXPECT_EQ(qtys(), std::vector<QString>{"2"});
    TrevkoToast *bar = trevko::currentMessageBar(&billing.screen);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->text(), "Not allow more than 2");
    // A typed quantity above the limit leaves the line at 2, just as the plus does.
    testenv::run(h.incQty(AppConst::dishorederlist[0], 0, &billing.screen, 5));
    EXPECT_EQ(qtys(), std::vector<QString>{"2"});

    // A second line of the same item and package shares what is left; a
    // line of another item or of no package is not held back.
    resetCart();
    OfferHelper::appendCartLine(packageLine("1", "2", "3"), 1);
    OfferHelper::appendCartLine(packageLine("1", "1", "3"), 1);
    OfferHelper::appendCartLine(packageLine("2", "1", "3"), 2);
    OfferHelper::appendCartLine(cartLine("2", "4", "10.0"), 2);
    testenv::run(h.incQty(AppConst::dishorederlist[1], 1, &billing.screen));
    testenv::run(h.incQty(AppConst::dishorederlist[2], 2, &billing.screen));
    testenv::run(h.incQty(AppConst::dishorederlist[3], 3, &billing.screen));
    EXPECT_EQ(qtys(), (std::vector<QString>{"2", "1", "2", "5"}));
    // Lowering through the quantity entry is never refused.
    testenv::run(h.incQty(AppConst::dishorederlist[0], 0, &billing.screen, 1));
    EXPECT_EQ(qtys(), (std::vector<QString>{"1", "1", "2", "5"}));
}

// In portrait the menu hides the cart, so nothing is redrawn while it is shown. In landscape the
// redraw depends on having a scroll offset, and that offset is handed on so the list keeps its
// place.
TEST_F(PunchTest, UpdateRedrawsTheCartOnlyWhileItIsShown)
{
    store(Json::array({item(1, "Plain")}));
    struct Case {
        const char *name;
        bool portrait, menuShown;
        std::optional<double> offset;
        bool redrawn;
    };
    const std::vector<Case> cases = {
        {"portrait, menu shown", true, true, std::nullopt, false},
        {"portrait, cart shown", true, false, 12.5, true},
        {"landscape, list scrolled", false, true, 40.0, true},
        {"landscape, no scroll position", false, true, std::nullopt, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        resetCart();
        OfferHelper::appendCartLine(cartLine("1", "1", "10.0"), 1);
        billing.isPortrait = c.portrait;
        billing.menuShown = c.menuShown;
        billing.scrollOffset = c.offset;
        billing.calls.clear();
        billing.cartLoadingPositions.clear();
        ItemPunchHelper h;
        testenv::run(h.incQty(AppConst::dishorederlist[0], 0, &billing.screen));
        EXPECT_EQ(billing.count("cartLoading"), c.redrawn ? 1 : 0);
        if (c.redrawn) {
            ASSERT_EQ(billing.cartLoadingPositions.size(), 1u);
            EXPECT_EQ(billing.cartLoadingPositions[0], c.offset);
        }
    }
}

// An "updated" or "removed" answer leads to one recalculation, and "removed" also takes the line
// out of the cart. A closed editor, nullopt, changes nothing and recalculates nothing.
TEST_F(PunchTest, LineEditorResults)
{
    store(Json::array({item(1, "Plain")}));
    struct Case {
        DialogResult result;
        size_t linesAfter;
        int cals;
    };
    const std::vector<Case> cases = {
        {QVariant(QStringLiteral("updated")), 1, 1},
        {QVariant(QStringLiteral("removed")), 0, 1},
        {std::nullopt, 1, 0},
    };
    for (const Case &c : cases) {
        resetCart();
        billing.calls.clear();
        OfferHelper::appendCartLine(cartLine("1", "1", "10.0"), 1);
        dialogs.push(QStringLiteral("lineEditor"), c.result);
        ItemPunchHelper h;
        testenv::run(h.updateCartItem(AppConst::dishorederlist[0], 0, &billing.screen));
        EXPECT_EQ(AppConst::dishorederlist.size(), c.linesAfter);
        EXPECT_EQ(billing.count("cal"), c.cals);
    }
    // The editor's arguments pile up over the three cases, so entry 0 belongs to the first.
    ASSERT_EQ(dialogs.editorArgs.size(), 3u);
    EXPECT_EQ(dialogs.editorArgs[0].index, 0);
    EXPECT_FALSE(dialogs.editorArgs[0].isOffer);
}

TEST_F(PunchTest, BatchLineIsRePickedBeforeTheEditor)
{
    FakeOutletServer server;
    ASSERT_TRUE(server.start());
    server.installAsApiBase();
    connectivity.setOnline();
    // The batch list is fetched during updateCartItem, so the server, API base and online state
    // must be ready before that call.
    server.setReply(QStringLiteral("get_items_batch_list_with_qty"),
                    FakeOutletServer::Reply::json(Json::array({Json{{"id", 1}, {"qty", "9"}}, Json{{"id", 2}, {"qty", "4"}}})));
    DishOrderPojo l = cartLine("1", "3", "10.0");
    l.batchId = QStringLiteral("2");
    l.offer = QStringLiteral("{}");
    OfferHelper::appendCartLine(l, 1);
    dialogs.push(QStringLiteral("batchPicker"), map({{"qty", "5"}, {"batchId", "2"}}));
    ItemPunchHelper h;
    testenv::run(h.updateCartItem(AppConst::dishorederlist[0], 0, &billing.screen));
    ASSERT_EQ(dialogs.batchArgs.size(), 1u);
    EXPECT_TRUE(dialogs.batchArgs[0].edit);
    // Of the two batches served, the picker gets just the line's own, carrying the line's quantity
    // 3 instead of the server's 4.
    EXPECT_EQ(dialogs.batchArgs[0].batches, Json::array({Json{{"id", 2}, {"qty", 3}}}));
    ASSERT_EQ(dialogs.editorArgs.size(), 1u);
    EXPECT_EQ(field(dialogs.editorArgs[0].line.qty), "5");
    // The cancelled editor leaves the quantity taken from the picker.
    EXPECT_EQ(qtys(), std::vector<QString>{"5"});
}

// A batch line of 2 x 100 with 5 off each: the quantity picked for the batch
// takes its own discount, whether the editor is then closed or saved as it is.
TEST_F(PunchTest, BatchQuantityTakesItsOwnDiscount)
{
    FakeOutletServer server;
    ASSERT_TRUE(server.start());
    server.installAsApiBase();
    connectivity.setOnline();
    server.setReply(QStringLiteral("get_items_batch_list_with_qty"),
                    FakeOutletServer::Reply::json(Json::array({Json{{"id", 2}, {"qty", "9"}}})));
    struct Case {
        const char *qty;
        DialogResult editor;
        const char *totDiscount;
        int cals;
    };
    // The total follows the picked quantity: 4 x 5 = 20.00 and 1 x 5 = 5.00. A changed quantity
    // recalculates once, even when the editor is then saved, and picking the same 2 with the
    // editor closed recalculates nothing.
    const std::vector<Case> cases = {
        {"4", std::nullopt, "20.00", 1},
        {"4", QVariant(QStringLiteral("updated")), "20.00", 1},
        {"1", std::nullopt, "5.00", 1},
        {"1", QVariant(QStringLiteral("updated")), "5.00", 1},
        {"2", std::nullopt, "10.00", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.qty) + (c.editor ? " saved" : " closed"));
        resetCart();
        billing.calls.clear();
        // Needed for the size check below, which expects this case's editor call alone.
        dialogs.editorArgs.clear();
        DishOrderPojo l = cartLine("1", "2", "100.0");
        l.batchId = QStringLiteral("2");
        l.discount = QStringLiteral("5");
        l.totDiscount = QStringLiteral("10.00");
        OfferHelper::appendCartLine(l, 1);
        dialogs.push(QStringLiteral("batchPicker"), map({{"qty", c.qty}, {"batchId", "2"}}));
        dialogs.push(QStringLiteral("lineEditor"), c.editor);
        ItemPunchHelper h;
        testenv::run(h.updateCartItem(AppConst::dishorederlist[0], 0, &billing.screen));
        ASSERT_EQ(dialogs.editorArgs.size(), 1u);
        EXPECT_EQ(field(dialogs.editorArgs[0].line.totDiscount), c.totDiscount);
        ASSERT_EQ(AppConst::dishorederlist.size(), 1u);
        EXPECT_EQ(field(AppConst::dishorederlist[0].qty), c.qty);
        EXPECT_EQ(field(AppConst::dishorederlist[0].totDiscount), c.totDiscount);
        EXPECT_EQ(billing.count("cal"), c.cals);
    }
}

// With the flag on, punching turns 118 into the price without tax, 100.0, and sets the tax to 0.
TEST_F(PunchTest, TaxRemovalOnAPunchedLineWhileTheSwitchIsOn)
{
    store(Json::array({item(1, "Taxed", Json{{"price", "118"}, {"price_without_tax", "100"}, {"tax_amt", "18"}})}));
    KeyConst::saveVal(QStringLiteral("remove_tax_price"), false);
    ItemHelper::removeTaxFlag = true;
    punch(QStringLiteral("1"));
    ASSERT_EQ(AppConst::dishorederlist.size(), 1u);
    EXPECT_EQ(field(AppConst::dishorederlist[0].price), "100.0");
    EXPECT_EQ(field(AppConst::dishorederlist[0].taxAmt), "0");
    // The flag is static and would carry over into later tests; the last step also needs it off.
    ItemHelper::removeTaxFlag = false;
    ItemPunchHelper h;
    testenv::run(h.modifyItem(0));
    EXPECT_EQ(field(AppConst::dishorederlist[0].price), "100.0"); // switch off: the punch rule does nothing
}
