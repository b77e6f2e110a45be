// The item area inside the real billing screen: which of the three it shows,
// the group chips reloading the menu, the return to the saved tab, the
// price column reloading the grid, and the cart line tiles in the cart list.

#include "itemarea_fixture.h"

#include "billing/money.h"
#include "database/db_cuisine_group.h"
#include "flows/billing_dialogs.h"
#include "screens/placeorder/place_order.h"
#include "ui/cart_item.h"
#include "ui/cart_offer_item.h"
#include "screens/placeorder/item_area.h"
#include "ui/common/trevko_qty.h"
#include "ui/placeorder/quick_discount_dialog.h"

#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include <QTest>

using namespace iafix;

namespace {

// Runs the real billing screen on a small test catalogue and checks the item area, the prices and
// the cart rows it shows. Tests put categories, items and settings in place, call open(), and then
// act through st(), mouse clicks or scans. The cart lives in the shared AppConst lists, so a test
// that writes to them calls cal() for new figures or redrawNow() for new rows. Rows are found by
// object name, and their identity or their events tell whether a row was kept or made again.
class BillingTest : public ItemAreaTest {
protected:
    // The screen goes first, so that it does not outlive what the base class takes down.
    void TearDown() override
    {
        screen.reset();
        ItemAreaTest::TearDown();
    }
    // Call it after the catalogue and the groups are in place. A provider the test has loaded
    // itself is kept.
    PlaceOrder &open(QSize size = QSize(1280, 800))
    {
        if (!provider) loadProvider();
        screen = std::make_unique<PlaceOrder>(PlaceOrderCallbacks{});
        // The item area is installed before the screen is shown, so area() has something to return
        // from the first layout on.
        itemarea::install(screen.get());
        screen->resize(size);
        screen->show();
        // A category count of -1 means the categories are not loaded yet. The order number has to
        // be there as well before a test may act on the screen.
        EXPECT_TRUE(testenv::waitUntil([&] { return st().categoryCount != -1 && !st().orderNo.isEmpty(); }));
        settle();
        return *screen;
    }
    PlaceOrderState &st() { return screen->state(); }
    // Needs open() first, like st(). It gives null if the installed widget is of another type.
    ItemArea *area() { return qobject_cast<ItemArea *>(screen->itemArea()); }

    std::unique_ptr<PlaceOrder> screen;
};

// Group 5 holds the categories 2 and 3, and group 6 holds category 1; the ids are a
// comma-separated list. The groups are stored before the screen opens, together with the setting
// switched on below.
void groups()
{
    for (auto [id, name, cats] : {std::tuple{"5", "Hot", "2,3"}, std::tuple{"6", "Cold", "1"}}) {
        CuisineGroupPojo g;
        g.id = QString::fromLatin1(id);
        g.name = QString::fromLatin1(name);
        g.categoryId = QString::fromLatin1(cats);
        DBCuisineGroup::addCuisineGroup(g);
    }
    setting("category_tag", QStringLiteral("true"));
}

// The last argument is the first item id, so the categories take ids from 1, 10 and 20 and do not
// overlap. Each has three items, the count the grid checks wait for.
void catalogue()
{
    category(QStringLiteral("1"), QStringLiteral("Drinks"));
    category(QStringLiteral("2"), QStringLiteral("Snacks"));
    category(QStringLiteral("3"), QStringLiteral("Bakery"));
    items(3, "1", 1);
    items(3, "2", 10);
    items(3, "3", 20);
}

} // namespace

TEST_F(BillingTest, TheAreaFollowsCatalogueSizeAndMenuLayout)
{
    catalogue();
    open();
    ASSERT_NE(area(), nullptr);
    EXPECT_EQ(area()->mode(), "menu");
    ASSERT_NE(area()->menu(), nullptr);
    // The grid is filled after the menu appears, so its count is awaited. Three is the size of the
    // first category.
    ASSERT_TRUE(testenv::waitUntil([&] { return area()->menu()->grid() && area()->menu()->grid()->count() == 3; }));
    screen->grab().save(shot(QStringLiteral("billing_menu.png")));

    // The flag is set by hand, which spares the test a really large catalogue. The redraw is what
    // makes the area choose again.
    st().largeCatalogue = true;
    screen->redrawNow();
    EXPECT_EQ(area()->mode(), "large");
    EXPECT_EQ(area()->menu(), nullptr);
    ASSERT_NE(area()->bestGrid(), nullptr);
    // The global key follows the grid on show: it is the best-seller grid here and null in barcode
    // mode, where there is no grid.
    EXPECT_EQ(MenuCuisineDish::globalKey(), area()->bestGrid());

    // The flag is taken back first, so that the layout setting alone decides the next mode.
    st().largeCatalogue = false;
    setting("menu_ui", QStringLiteral("barcode"));
    // The changed setting is read in again before the redraw, which otherwise would still work
    // with the old layout.
    loadProvider();
    screen->redrawNow();
    EXPECT_EQ(area()->mode(), "barcode");
    ASSERT_NE(area()->search(), nullptr);
    EXPECT_EQ(area()->search()->screen(), "placeorder");
    EXPECT_EQ(MenuCuisineDish::globalKey(), nullptr);
}

TEST_F(BillingTest, GroupChipReloadsTheMenuFromItsFirstCategory)
{
    catalogue();
    groups();
    open();
    MenuUI *menu = area()->menu();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(testenv::waitUntil([&] { return menu->grid() != nullptr; }));
    // The first group is "All".
    EXPECT_EQ(menu->categories()->size(), 3u);
    // The last of three tabs is chosen on purpose. Index 2 does not exist in the group picked
    // next, which has two categories, so the selection has to move.
    menu->tapCategory(2);
    EXPECT_EQ(st().selectedTab, 2);
    QTest::mouseClick(screen->findChild<QWidget *>(QStringLiteral("groupChip_5")), Qt::LeftButton);
    ASSERT_TRUE(testenv::waitUntil([&] { return menu->categories() && menu->categories()->size() == 2; }));
    EXPECT_EQ(menu->selectedIndex(), 0);
    // Group 5 begins with category 2, so its grid must show that one and the saved tab must go
    // back to 0.
    ASSERT_TRUE(testenv::waitUntil([&] { return menu->grid() && menu->grid()->catId() == QStringLiteral("2"); }));
    EXPECT_EQ(st().selectedTab, 0);
}

TEST_F(BillingTest, BackToTheMenuSelectsTheSavedTab)
{
    catalogue();
    groups();
    open(QSize(800, 1000));
    MenuUI *menu = area()->menu();
    ASSERT_TRUE(testenv::waitUntil([&] { return menu->grid() != nullptr; }));
    menu->tapCategory(1);
    // Marks the menu as left, so that backClick() has something to return to.
    st().menuShown = false;
    menu->setSelectedIndex(0); // a reload elsewhere; the saved tab decides
    // Three different tabs are in play: 1 was tapped, 0 is what the menu holds, and 2 is saved.
    // Just the saved one leads to category 3.
    st().selectedTab = 2;
    st().backClick();
    ASSERT_TRUE(testenv::waitUntil([&] { return menu->selectedIndex() == 2; }));
    ASSERT_TRUE(testenv::waitUntil([&] { return menu->grid() && menu->grid()->catId() == QStringLiteral("3"); }));
}

TEST_F(BillingTest, PriceColumnChoiceReloadsTheGrid)
{
    catalogue();
    setting("multiple_price", QStringLiteral("true"));
    setting("mrp_price", QStringLiteral("true"));
    open();
    MenuUI *menu = area()->menu();
    ASSERT_TRUE(testenv::waitUntil([&] { return menu->grid() && menu->grid()->count() == 3; }));
    // A guarded pointer, because the old grid may be destroyed by the reload; it then turns null
    // and does not dangle.
    QPointer<MenuCuisineDish> before = menu->grid();
    st().choosePriceTag(QStringLiteral("mrp"));
    // A new grid object is awaited, not merely new prices, and it must be filled before its first
    // dish is read.
    ASSERT_TRUE(testenv::waitUntil([&] { return menu->grid() && menu->grid() != before.data() && menu->grid()->count() == 3; }));
    EXPECT_EQ(menu->grid()->dishAt(0)->price, "120");
    EXPECT_EQ(menu->grid()->lastPriceTag(), "mrp");
}

TEST_F(BillingTest, CartListShowsLineAndOfferTiles)
{
    catalogue();
    open();
    // The hooks are shared by the whole program, so they are copied here and put back before the
    // checks. The replacement refers to a local list and must not stay behind after the test.
    const BillingPunch saved = BillingPunch::current();
    std::vector<std::pair<int, bool>> edits;
    // Stands in for the edit dialog and just notes which line was asked for and whether it came
    // from the offers.
    BillingPunch::current().updateCartItem = [&](DishOrderPojo, int index, QWidget *, bool offer) -> QCoro::Task<void> {
        edits.emplace_back(index, offer);
        co_return;
    };
    DishOrderPojo a;
    a.dishid = QStringLiteral("1");
    a.dishname = QStringLiteral("Item 0001");
    a.qty = QStringLiteral("2");
    a.price = QStringLiteral("100");
    AppConst::dishorederlist = {a, a};
    DishOrderPojo freeLine = a;
    freeLine.preflag = QStringLiteral("true");
    DishOrderPojo plainFree = a;
    plainFree.preflag = QStringLiteral("false");
    // The line with preflag "false" comes first, so it becomes offerTile0 and the one with "true"
    // becomes offerTile1.
    OfferHelper::offerItemList = {plainFree, freeLine};
    screen->redrawNow();
    auto *tile = screen->findChild<CartItem *>(QStringLiteral("cartTile1"));
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->index(), 1);
    QTest::mouseClick(tile, Qt::LeftButton, {}, QPoint(30, tile->height() / 2));
    QTest::mouseClick(screen->findChild<CartOfferItem *>(QStringLiteral("offerTile0")), Qt::LeftButton);
    QTest::mouseClick(screen->findChild<CartOfferItem *>(QStringLiteral("offerTile1")), Qt::LeftButton);
    BillingPunch::current() = saved;
    // Three clicks make two edits: the cart line at index 1 and the offer at index 1. The click on
    // offerTile0 leads to nothing, since its preflag is "false".
    EXPECT_EQ(edits, (std::vector<std::pair<int, bool>>{{1, false}, {1, true}}));
    screen->grab().save(shot(QStringLiteral("billing_cart_tiles.png")));
}

namespace {

// A cart line as item entry leaves it for an item priced 10 without tax.
DishOrderPojo tenLine(const char *qty, const char *slabs = nullptr)
{
    DishOrderPojo l;
    l.dishid = QStringLiteral("1");
    l.dishname = QStringLiteral("Item 0001");
    l.qty = QString::fromLatin1(qty);
    // All the price fields start at the same 10, so a field that the recalculation leaves behind
    // shows up as a difference.
    l.price = l.priceperdish = l.pWt = l.perWt = QStringLiteral("10");
    l.taxAmt = QStringLiteral("0");
    l.taxdata = makeList<TaxData>();
    // Without slabs the member stays unset, as opposed to holding an empty text.
    if (slabs) l.qtySlabs = QString::fromLatin1(slabs);
    return l;
}

} // namespace

TEST_F(BillingTest, SlabPriceGoesBackToTheItemPriceBelowEveryThreshold)
{
    // From 10 units the price is 9.5 and from 50 it is 9. Below 10 no slab applies and the item's
    // own price of 10 counts.
    const char *slabs = R"([{"min_qty":"10","price":"9.5"},{"min_qty":"50","price":"9"}])";
    category(QStringLiteral("1"), QStringLiteral("Rice"));
    items(1, "1", 1, {{"price", "10"}, {"price_without_tax", "10"}, {"tax_amt", "0"}, {"tax_data", Json::array()},
                      {"qty_slabs", slabs}});
    open();
    AppConst::dishorederlist = {tenLine("9", slabs)};
    // Holds the dish ids of the cart lines and is set together with them.
    AppConst::selidlist = {1};
    testenv::run(st().cal());
    ASSERT_DOUBLE_EQ(st().grandTotal, 90);
    // The cart row's stepper: every step reprices through the screen's recalculation.
    struct Step {
        bool up;
        const char *qty, *price, *lineTotal;
        double total;
    };
    // The steps cross the first threshold up, down and up again: 10 x 9.50 = 95, 9 x 10 = 90, then
    // 95 once more. The way down is the delicate one, since the line then holds the slab price and
    // the item price has to be found again.
    for (const Step &s : {Step{true, "10", "9.50", "95.00", 95}, Step{false, "9", "10", "90.00", 90},
                          Step{true, "10", "9.50", "95.00", 95}}) {
        SCOPED_TRACE(s.qty);
        // A row may be replaced after a change, so each step redraws and looks its tile up anew.
        screen->redrawNow();
        auto *tile = screen->findChild<CartItem *>(QStringLiteral("cartTile0"));
        ASSERT_NE(tile, nullptr);
        QTest::mouseClick(s.up ? tile->stepper()->increaseButton() : tile->stepper()->decreaseButton(), Qt::LeftButton);
        // Waits for the quantity and the total together, because the quantity alone could be seen
        // before the recalculation has ended.
        ASSERT_TRUE(testenv::waitUntil([&] {
            return AppConst::dishorederlist.front().qty == QString::fromLatin1(s.qty) && st().grandTotal == s.total;
        })) << st().grandTotal;
        const DishOrderPojo &a = AppConst::dishorederlist.front();
        // The text shows where the price came from: a slab price is written with two decimals,
        // "9.50", while the item price comes back as "10".
        EXPECT_EQ(a.price, QString::fromLatin1(s.price));
        EXPECT_EQ(a.priceperdish, QString::fromLatin1(s.price));
        // Compared as numbers, as the two texts may be written differently.
        EXPECT_DOUBLE_EQ(Money::parse(a.pWt), Money::parse(a.price));
        screen->redrawNow();
        tile = screen->findChild<CartItem *>(QStringLiteral("cartTile0"));
        ASSERT_NE(tile, nullptr);
        EXPECT_TRUE(tile->findChild<QLabel *>(QStringLiteral("lineTotal"))->text().endsWith(QString::fromLatin1(s.lineTotal)));
    }
    // From the top slab straight to below the first one.
    AppConst::dishorederlist.front().qty = QStringLiteral("50");
    // 50 units reach the top slab, 50 x 9 = 450. Dropping to 3 then skips the middle slab and must
    // give 3 x 10 = 30.
    testenv::run(st().cal());
    EXPECT_EQ(AppConst::dishorederlist.front().price, "9.00");
    EXPECT_DOUBLE_EQ(st().grandTotal, 450);
    AppConst::dishorederlist.front().qty = QStringLiteral("3");
    testenv::run(st().cal());
    EXPECT_EQ(AppConst::dishorederlist.front().price, "10");
    EXPECT_DOUBLE_EQ(st().grandTotal, 30);
}

TEST_F(BillingTest, QuickDiscountNeverExceedsTheLineValue)
{
    category(QStringLiteral("1"), QStringLiteral("Rice"));
    items(2, "1", 1, {{"price", "10"}, {"price_without_tax", "10"}, {"tax_amt", "0"}, {"tax_data", Json::array()},
                      {"discountable_item", "true"}});
    open();
    // Types into the quick-discount dialog that is open and presses Enter.
    const auto answer = [&](bool amount, const char *value) {
        // Looked up on each call, since every discount opens a dialog of its own. A failed wait
        // leaves this lambda and not the whole test.
        QuickDiscountDialog *dlg = nullptr;
        ASSERT_TRUE(testenv::waitUntil([&] {
            DialogHost *h = DialogHost::topmost(screen.get());
            return h && (dlg = qobject_cast<QuickDiscountDialog *>(h->content()));
        }));
        // The dialog opens in percent mode, so the button is pressed just for an amount.
        if (amount) dlg->findChild<QPushButton *>(QStringLiteral("amountMode"))->click();
        QTest::keyClicks(dlg->field(), QString::fromLatin1(value));
        QTest::keyClick(dlg->field(), Qt::Key_Return);
    };
    // A line without a discount reads as an empty text, so the waits below can poll it before the
    // discount is set.
    const auto lineDiscount = [](size_t i) { return AppConst::dishorederlist[i].totDiscount.value_or(QString()); };

    // 150 % on a line of 2 x 10: the line's whole value, no more.
    DishOrderPojo second = tenLine("1");
    // The second line gets an id of its own, so the two remain separate lines.
    second.dishid = QStringLiteral("2");
    AppConst::dishorederlist = {tenLine("2"), second};
    AppConst::selidlist = {1, 2};
    // The starting bill is 2 x 10 + 1 x 10 = 30.
    testenv::run(st().cal());
    ASSERT_DOUBLE_EQ(st().grandTotal, 30);
    screen->redrawNow();
    auto *tile = screen->findChild<CartItem *>(QStringLiteral("cartTile0"));
    ASSERT_NE(tile, nullptr);
    QTest::mouseClick(tile->findChild<QToolButton *>(QStringLiteral("lineDiscount")), Qt::LeftButton);
    answer(false, "150");
    // 150 % of 20 would be 30, but the discount stops at the line's 20.00. The bill falls from 30
    // to 10, which is the second line untouched.
    ASSERT_TRUE(testenv::waitUntil([&] { return lineDiscount(0) == QStringLiteral("20.00"); })) << lineDiscount(0).toStdString();
    ASSERT_TRUE(testenv::waitUntil([&] { return st().grandTotal == 10; })) << st().grandTotal;

    // A bill amount above the bill: every line stops at its value.
    [](PlaceOrderState *s) -> QCoro::Task<void> { co_await s->billDiscountClick(); }(&st());
    answer(true, "500");
    // The 500 is far above the 10 still to pay. The second line stops at 10.00, the first keeps
    // its 20.00, and the total ends at 0 and not below.
    ASSERT_TRUE(testenv::waitUntil([&] { return lineDiscount(1) == QStringLiteral("10.00"); })) << lineDiscount(1).toStdString();
    EXPECT_EQ(lineDiscount(0), "20.00");
    ASSERT_TRUE(testenv::waitUntil([&] { return st().grandTotal == 0; })) << st().grandTotal;
}

// A scan adds its row and the figures change in place: the rows of the
// lines already in the cart stay the widgets they were (each read its stock
// once), and a line whose quantity changed gets a row of its own.
// Digits and Enter typed into a dialog's field are that field's input: an
// item whose code they spell is not rung up, while a scan made after it is.
TEST_F(BillingTest, DigitsTypedIntoADialogFieldAreNoScan)
{
    category(QStringLiteral("1"), QStringLiteral("Rice"));
    const Json plain{{"price", "10"}, {"price_without_tax", "10"}, {"tax_amt", "0"}, {"tax_data", Json::array()}};
    items(1, "1", 1, plain);
    Json coded = plain;
    // This code is spelled by the very digits typed into the discount field below, so a scan
    // wrongly read from them would ring up item 2.
    coded["barcode_no"] = "150";
    items(1, "1", 2, coded);
    open();
    AppConst::dishorederlist = {tenLine("2")};
    AppConst::selidlist = {1};
    testenv::run(st().cal());
    screen->redrawNow();
    auto *tile = screen->findChild<CartItem *>(QStringLiteral("cartTile0"));
    ASSERT_NE(tile, nullptr);
    QTest::mouseClick(tile->findChild<QToolButton *>(QStringLiteral("lineDiscount")), Qt::LeftButton);
    QuickDiscountDialog *dlg = nullptr;
    ASSERT_TRUE(testenv::waitUntil([&] {
        DialogHost *h = DialogHost::topmost(screen.get());
        return h && (dlg = qobject_cast<QuickDiscountDialog *>(h->content()));
    }));
    QTest::keyClicks(dlg->field(), QStringLiteral("150"));
    QTest::keyClick(dlg->field(), Qt::Key_Return);
    // The dialog closing shows that it has taken the Enter key as its own.
    ASSERT_TRUE(testenv::waitUntil([&] { return !DialogHost::topmost(screen.get()); }));

    // A scan after it, as a wedge types it: once it is in, the digits before it were seen.
    QTest::keyClicks(screen.get(), QStringLiteral("500001"));
    QTest::keyClick(screen.get(), Qt::Key_Return);
    // Adds up over all lines of a dish, so it does not matter whether a scan raises a line or adds
    // another one.
    const auto units = [](const char *id) {
        double n = 0;
        for (const DishOrderPojo &l : AppConst::dishorederlist)
            if (l.dishid == QString::fromLatin1(id)) n += l.qty.value_or(QStringLiteral("0")).toDouble();
        return n;
    };
    // The 2 units in the cart plus the scanned one make 3. Keys are handled in order, so by now a
    // scan read from the earlier digits would have shown up too.
    ASSERT_TRUE(testenv::waitUntil([&] { return units("1") == 3; })) << units("1");
    EXPECT_EQ(units("2"), 0) << "the typed 150 was rung up as a scan";
}

TEST_F(BillingTest, AScanRedrawsOnlyTheRowsThatChanged)
{
    catalogue();
    open();
    // Searches the screen on each call, so it returns the row that is there now and not one
    // remembered from before.
    const auto tile = [&](int i) { return screen->findChild<CartItem *>(QStringLiteral("cartTile%1").arg(i)); };
    const auto label = [&](const char *name) { return screen->findChild<QLabel *>(QString::fromLatin1(name)); };
    // Hands the code straight to the state and runs the work to its end, without going through key
    // events.
    const auto scan = [&](const char *code) { testenv::run(st().onBarcode(QString::fromLatin1(code))); };
    scan("500001");
    scan("500002");
    ASSERT_TRUE(testenv::waitUntil([&] { return tile(1) && tile(1)->isVisible(); }));
    // Guarded pointers turn null when their widget is deleted. An equal pointer later on therefore
    // means the row was kept, and a null one that it was made again.
    QPointer<CartItem> first = tile(0), second = tile(1);
    QPointer<QWidget> body = screen->findChild<QWidget *>(QStringLiteral("body"));
    QPointer<QLabel> total = label("checkoutAmount");
    ASSERT_TRUE(first && second && body && total);
    const QString totalBefore = total->text();

    scan("500003");
    ASSERT_TRUE(testenv::waitUntil([&] { return tile(2) && tile(2)->isVisible(); }));
    EXPECT_EQ(tile(0), first.data());
    EXPECT_EQ(tile(1), second.data());
    EXPECT_EQ(screen->findChild<QWidget *>(QStringLiteral("body")), body.data());
    // The label must be the same widget with a new text, which is what changing in place means
    // here.
    ASSERT_TRUE(total);
    EXPECT_NE(total->text(), totalBefore);
    // Just the end of the text is compared, so whatever stands before the figure does not matter.
    EXPECT_TRUE(total->text().endsWith(QString::number(st().grandTotal, 'f', 2))) << total->text().toStdString();
    EXPECT_EQ(label("totalItems")->text(), trevko::tr(QStringLiteral("total_items")) + QStringLiteral(":3"));
    QPointer<CartItem> third = tile(2);

    // A second unit of the first item: that row is made anew.
    scan("500001");
    // The old row must be gone and a new one found. Looking for tile 0 alone would also be
    // satisfied by the old row.
    ASSERT_TRUE(testenv::waitUntil([&] { return !first && tile(0); }));
    EXPECT_EQ(AppConst::dishorederlist.front().qty, "2");
    EXPECT_EQ(tile(0)->model().qty, "2");
    EXPECT_EQ(tile(1), second.data());
    EXPECT_EQ(tile(2), third.data());
    // Three lines but four units, 2 + 1 + 1, so the quantity figure moves while the item count
    // would stay.
    EXPECT_EQ(label("totalQty")->text(), trevko::tr(QStringLiteral("total_qty")) + QStringLiteral(":4"));
    EXPECT_TRUE(total->text().endsWith(QString::number(st().grandTotal, 'f', 2))) << total->text().toStdString();
}

// A row kept for its unchanged line shows the item's stock as it is now:
// stock changed elsewhere (here the stock writer a LAN order, a delivery or a
// stock entry goes through) shows at the next cart change, as on a fresh
// screen, while a row whose stock stayed is still the widget it was.
TEST_F(BillingTest, AKeptRowShowsTheStockAsItIsNow)
{
    category(QStringLiteral("1"), QStringLiteral("Drinks"));
    // Stock tracking is on and each item starts with 10, which is what gives the rows a stock
    // note.
    items(3, "1", 1, Json{{"composite_item_track_stock", "true"}, {"in_stock", "10"}});
    open();
    const auto tile = [&](int i) { return screen->findChild<CartItem *>(QStringLiteral("cartTile%1").arg(i)); };
    // A missing row or label reads as an empty text, so a wait simply tries again.
    const auto note = [&](int i) {
        const QLabel *l = tile(i) ? tile(i)->findChild<QLabel *>(QStringLiteral("stockNote")) : nullptr;
        return l ? l->text() : QString();
    };
    const QString prefix = trevko::tr(QStringLiteral("current_stock")) + QLatin1Char(':');
    const auto scan = [&](const char *code) { testenv::run(st().onBarcode(QString::fromLatin1(code))); };
    scan("500001");
    scan("500002");
    ASSERT_TRUE(testenv::waitUntil([&] { return tile(1) && tile(1)->isVisible(); }));
    EXPECT_EQ(note(0), prefix + "10");
    // This row is held on to because its item's stock is not touched. The first row may be made
    // again, so no pointer to it is kept.
    QPointer<CartItem> second = tile(1);

    // Writes to the database without telling the screen. The scan of another item is the cart
    // change at which the first row has to catch up, from 10 to 3.
    DBDishes::updateStock(QStringLiteral("1"), QStringLiteral("3"));
    scan("500003");
    ASSERT_TRUE(testenv::waitUntil([&] { return tile(2) && tile(2)->isVisible(); }));
    EXPECT_TRUE(testenv::waitUntil([&] { return note(0) == prefix + "3"; })) << note(0).toStdString();
    // The quantity is still 1, so it was the stock and not the line that changed.
    EXPECT_EQ(tile(0)->model().qty, "1");
    EXPECT_EQ(tile(1), second.data());
    EXPECT_EQ(note(1), prefix + "10");
}

namespace {

// Counts the moves, resizes and paints a widget gets.
class GeometryWatch : public QObject {
public:
    // Counting begins here, so a watch belongs after the widget has settled. Qt drops the filter
    // by itself when the watch is destroyed.
    explicit GeometryWatch(QWidget *w) { w->installEventFilter(this); }
    int moves = 0, resizes = 0, paints = 0;

protected:
    // Returns false so that the widget still gets the event; the watch counts without changing
    // what happens.
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Move) ++moves;
        if (e->type() == QEvent::Resize) ++resizes;
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

} // namespace

// A new row joins a list longer than the screen: the rows on screen neither
// move (not even for a moment, as in a pass at the list's old height) nor
// get painted again, and the new row takes its place below the last one.
TEST_F(BillingTest, ANewRowLeavesTheRowsOnScreenAlone)
{
    category(QStringLiteral("1"), QStringLiteral("Drinks"));
    items(16, "1", 1);
    open();
    const auto tile = [&](int i) { return screen->findChild<CartItem *>(QStringLiteral("cartTile%1").arg(i)); };
    const auto scan = [&](int id) { testenv::run(st().onBarcode(QString::number(500000 + id))); };
    for (int id = 1; id <= 14; ++id) scan(id);
    ASSERT_TRUE(testenv::waitUntil([&] { return tile(13) && tile(13)->isVisible(); }));
    auto *list = screen->findChild<QScrollArea *>(QStringLiteral("cartList"));
    ASSERT_NE(list, nullptr);
    // The list has to be longer than its viewport, or the test would not cover the case it is
    // about.
    ASSERT_TRUE(testenv::waitUntil([&] { return list->widget()->height() > list->viewport()->height(); }));
    // Scrolled to the top, so rows 0 and 1 are really on screen and would be painted if anything
    // disturbed them.
    ASSERT_EQ(list->verticalScrollBar()->value(), 0);
    // Lets the layout and painting left over from the first 14 scans finish before the watches
    // start counting.
    settle();
    const QRect firstAt = tile(0)->geometry(), secondAt = tile(1)->geometry();
    GeometryWatch first(tile(0)), second(tile(1));
    QLabel *count = screen->findChild<QLabel *>(QStringLiteral("totalItems"));
    ASSERT_NE(count, nullptr);
    // The item count changes with the scan and must be painted. This proves that a paint pass took
    // place, without which zero paints on the rows would mean nothing.
    GeometryWatch figure(count);

    scan(15);
    // Being visible is not enough: the new row must also lie below row 13, so the wait lasts until
    // the layout has placed it.
    ASSERT_TRUE(testenv::waitUntil([&] {
        return tile(14) && tile(14)->isVisible() && tile(14)->y() > tile(13)->geometry().bottom() && figure.paints > 0;
    }));
    // Gives late moves or paints time to arrive before the counters are read.
    settle();
    EXPECT_EQ(count->text(), trevko::tr(QStringLiteral("total_items")) + QStringLiteral(":15"));
    EXPECT_EQ(tile(0)->geometry(), firstAt);
    EXPECT_EQ(tile(1)->geometry(), secondAt);
    // The counters catch what the geometry above cannot: a row that moved away and came back ends
    // at the same place but has counted moves.
    for (const GeometryWatch *w : {&first, &second}) {
        EXPECT_EQ(w->moves, 0);
        EXPECT_EQ(w->resizes, 0);
        EXPECT_EQ(w->paints, 0);
    }
    EXPECT_EQ(tile(14)->width(), tile(13)->width());
    // The list's content must have grown far enough to hold the new row, or its lower part would
    // be cut off.
    EXPECT_GE(list->widget()->height(), tile(14)->geometry().bottom());
}
