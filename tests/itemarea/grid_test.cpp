// The item grid: paging to the empty page, the best-selling list, the price
// column watch, the tile layouts, colours and prices, pictures, taps and
// long presses; screenshots of every layout.

#include "itemarea_fixture.h"

#include "ui/menu_cuisine_dish.h"

#include <QFile>
#include <QListView>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTest>

using namespace iafix;

namespace {

// Scrolls the grid to its end (what a cashier does to see more).
void scrollToEnd(MenuCuisineDish *g)
{
    // The layout is brought up to date before the maximum is read. Otherwise the bar could still
    // have the range of the shorter list, and after a new page the jump would stop short of the
    // end.
    QScrollBar *bar = g->view()->verticalScrollBar();
    g->view()->doItemsLayout();
    QCoreApplication::processEvents();
    bar->setValue(bar->maximum());
}

} // namespace

// Pages hold 100 items, so 250 items take four requests: 100, 100, 50 and an empty one. The empty
// page is what ends the paging.
TEST_F(ItemAreaTest, CategoryPagesUntilAnEmptyPage)
{
    items(250);
    // Items of category 2 lie in the same table, with ids from 1000. A count above 250 would mean
    // that they leaked into category 1.
    items(5, "2", 1000);
    fakeBilling();
    auto *g = show(new MenuCuisineDish(QStringLiteral("1")));
    ASSERT_TRUE(testenv::waitUntil([&] { return g->count() == 100; }));
    EXPECT_EQ(g->requests(), 1);
    EXPECT_EQ(g->shownPart(), "grid");
    // Far from the end nothing loads.
    g->view()->verticalScrollBar()->setValue(1);
    EXPECT_EQ(g->requests(), 1);

    // The count is checked right after the scroll, without a wait: reaching the end loads the next
    // page before scrollToEnd returns.
    scrollToEnd(g);
    EXPECT_EQ(g->count(), 200);
    scrollToEnd(g);
    EXPECT_EQ(g->count(), 250);
    EXPECT_TRUE(g->hasMore()); // a short page does not end the category
    scrollToEnd(g);
    // The fourth request brought nothing, which clears hasMore but leaves the 250 items in place.
    EXPECT_EQ(g->requests(), 4);
    EXPECT_FALSE(g->hasMore());
    EXPECT_EQ(g->count(), 250);
    // A scroll bar reports a change when its value really changes, so the grid goes to the top
    // first. The second arrival at the end must then ask for nothing more.
    g->view()->verticalScrollBar()->setValue(0);
    scrollToEnd(g);
    EXPECT_EQ(g->requests(), 4);
    // Every item once, in load (row id) order.
    EXPECT_EQ(g->dishAt(0)->dishname, "Item 0001");
    EXPECT_EQ(g->dishAt(249)->dishname, "Item 0250");
}

// Category "-2" is the best-selling list. It takes 40 of the 45 marked items in one request, and
// scrolling to the end asks for no second page.
TEST_F(ItemAreaTest, BestSellersAreFortyAndNeverPaged)
{
    items(45, "1", 1, Json{{"best_selling_item", "true"}});
    // These ten lack the best_selling_item mark and serve as items that the list has to leave out.
    items(10, "1", 100);
    fakeBilling();
    auto *g = show(new MenuCuisineDish(QStringLiteral("-2")), QSize(400, 300));
    ASSERT_TRUE(testenv::waitUntil([&] { return g->count() == 40; }));
    scrollToEnd(g);
    scrollToEnd(g);
    EXPECT_EQ(g->requests(), 1);
    EXPECT_EQ(g->count(), 40);
    // hasMore is still true, so it is not this flag that stops the paging here. Code that reads it
    // for the best-selling list can't take it as a sign that another page will come.
    EXPECT_TRUE(g->hasMore());
}

// The grid has to notice by itself that billing now uses another price column, drop its three
// pages and start again at page one.
TEST_F(ItemAreaTest, AnotherPriceColumnReloadsFromTheFirstPage)
{
    items(250);
    FakeBilling &b = fakeBilling();
    auto *g = show(new MenuCuisineDish(QStringLiteral("1")));
    ASSERT_TRUE(testenv::waitUntil([&] { return g->count() == 100; }));
    scrollToEnd(g);
    scrollToEnd(g);
    ASSERT_EQ(g->count(), 250);
    EXPECT_EQ(g->lastPriceTag(), "price");
    EXPECT_EQ(g->model()->tile(0)->price, "100.00");

    // Changing the tag on the fake billing tells the grid nothing. The repaint requested next is
    // the occasion on which it compares the live tag with lastPriceTag.
    b.activePriceTag = QStringLiteral("mrp");
    g->view()->viewport()->update();
    // All three conditions are needed: the tag alone could change before the reload is through,
    // while the old list of 250 is still there.
    ASSERT_TRUE(testenv::waitUntil([&] { return g->lastPriceTag() == QStringLiteral("mrp") && g->page() == 1 && g->count() == 100; }));
    EXPECT_TRUE(g->hasMore());
    // The dish now carries the mrp value as its price, so the reload read the other column and
    // didn't just relabel the tiles.
    EXPECT_EQ(g->dishAt(0)->price, "120");
    EXPECT_EQ(g->dishAt(0)->dishname, "Item 0001");
}

// The order type selects a platform number, and items bound to another platform are left out.
// Takeaway and delivery show 3 items, dine-in shows 3 + 2 = 5.
TEST_F(ItemAreaTest, PlatformOfTheOrderTypeFiltersTheGrid)
{
    items(3);
    items(2, "1", 10, Json{{"platform", "4"}}); // dine-in only
    FakeBilling &b = fakeBilling();
    struct Case {
        const char *orderType;
        std::optional<QString> platform;
        int count;
    } cases[] = {{"takeaway", QStringLiteral("2"), 3}, {"dinein", QStringLiteral("4"), 5},
                 {"delivery", QStringLiteral("3"), 3}, {"other", std::nullopt, 5}};
    for (const Case &c : cases) {
        b.orderType = QString::fromLatin1(c.orderType);
        EXPECT_EQ(MenuCuisineDish::currentPlatform(), c.platform) << c.orderType;
        auto *g = show(new MenuCuisineDish(QStringLiteral("1")));
        // Waits for the end of loading and not for a count, so that a wrong count is reported by
        // the check below instead of as a timeout.
        ASSERT_TRUE(testenv::waitUntil([&] { return !g->loading(); }));
        EXPECT_EQ(g->count(), c.count) << c.orderType;
    }
    // With no billing object there is no order type and no price column to ask for, and both
    // static calls answer nullopt.
    billing.reset();
    EXPECT_EQ(MenuCuisineDish::currentPlatform(), std::nullopt);
    EXPECT_EQ(MenuCuisineDish::livePriceTag(), std::nullopt);
}

// The no-data text appears for two reasons: a category without items, and a listType that the grid
// has no layout for.
TEST_F(ItemAreaTest, EmptyCategoryAndUnknownLayoutShowNoData)
{
    items(3);
    auto *g = show(new MenuCuisineDish(QStringLiteral("9")));
    ASSERT_TRUE(testenv::waitUntil([&] { return !g->loading(); }));
    EXPECT_EQ(g->shownPart(), "empty");
    EXPECT_EQ(g->findChild<QLabel *>(QStringLiteral("gridNoData"))->text(), trevko::tr(QStringLiteral("txt_no_data")));

    setting("listType", QStringLiteral("tiles"));
    loadProvider();
    auto *g2 = show(new MenuCuisineDish(QStringLiteral("1")));
    ASSERT_TRUE(testenv::waitUntil([&] { return !g2->loading(); }));
    // The three items were loaded, so here the empty part comes from the unknown layout and not
    // from missing data.
    EXPECT_EQ(g2->count(), 3);
    EXPECT_EQ(g2->shownPart(), "empty");
}

TEST_F(ItemAreaTest, LoadingTextWhileTheFirstPageIsOnItsWay)
{
    items(3);
    // Time now moves only by advance(), which makes the 20 ms delay exact: no request at 19 ms,
    // one request at 20 ms.
    clock.setAutoAdvance(false);
    auto *g = show(new MenuCuisineDish(QStringLiteral("1")));
    // The state starts with an empty list; the load starts 20 ms later.
    EXPECT_EQ(g->requests(), 0);
    clock.advance(std::chrono::milliseconds(19));
    settle();
    EXPECT_EQ(g->requests(), 0);
    clock.advance(std::chrono::milliseconds(1));
    settle();
    EXPECT_EQ(g->requests(), 1);
    EXPECT_EQ(g->count(), 3);
    // The loading label stays in the widget after the grid has taken its place, so its text can
    // still be read once the items are there.
    const QString loading = g->findChild<QLabel *>(QStringLiteral("gridLoading"))->text();
    EXPECT_EQ(loading, trevko::tr(QStringLiteral("progress_dialog_txt")) + QLatin1Char('\n') +
                           trevko::tr(QStringLiteral("progress_dialog_txt1")));
}

// Builds a grid for each pair of layout and column settings and measures the tiles from the view's
// own rectangles. A layout has either a width to height ratio or a fixed row height.
TEST_F(ItemAreaTest, LayoutsByListTypeAndColumns)
{
    items(12);
    struct Case {
        const char *listType;
        const char *columns;
        // For the grid layouts this setting gives the number of columns and columnlistType "1" has
        // no effect on it. Left empty, it falls back to 5.
        const char *menuItemRow;
        int cols;
        double ratio; // width / height, 0 for a fixed row height
        int rowHeight;
    } cases[] = {
        {"list", "1", "", 1, 0, 72},        {"list", "2", "", 2, 3.0, 0},     {"list", "3", "", 3, 1.5, 0},
        {"modernList", "1", "", 1, 0, 64},  {"modernList", "2", "", 2, 0, 66}, {"grid", "1", "4", 4, 0.875, 0},
        {"gridImg", "1", "", 5, 0.875, 0},  {"modernGrid", "1", "6", 6, 0.875, 0},
        {"modernGridImg", "1", "", 5, 0.875, 0},
    };
    for (const Case &c : cases) {
        setting("listType", QString::fromLatin1(c.listType));
        setting("columnlistType", QString::fromLatin1(c.columns));
        setting("menu_item_row", QString::fromLatin1(c.menuItemRow));
        loadProvider();
        // The window is wider than high, which matters because the ratio depends on the
        // orientation: 0.875 here, against 0.75 in the portrait case at the end.
        auto *g = show(new MenuCuisineDish(QStringLiteral("1")), QSize(1000, 700));
        ASSERT_TRUE(testenv::waitUntil([&] { return g->count() == 12; }));
        settle();
        EXPECT_EQ(g->columns(), c.cols) << c.listType << " " << c.columns;
        // Tile 0 is the reference: index 1 must share its top edge, and the index equal to the
        // column count must lie below it.
        const QRect r0 = g->view()->visualRect(g->model()->index(0));
        if (c.ratio > 0) {
            // Tile sizes are whole pixels, so the ratio is seldom exact; the tolerance of 0.05
            // takes up that rounding.
            EXPECT_NEAR(double(r0.width()) / r0.height(), c.ratio, 0.05) << c.listType;
            // Tiles side by side in one row.
            EXPECT_EQ(g->view()->visualRect(g->model()->index(1)).top(), r0.top())
                << c.listType << " " << r0.width() << "x" << r0.height() << " in " << g->view()->viewport()->width();
        } else {
            EXPECT_EQ(r0.height(), c.rowHeight) << c.listType << " " << c.columns;
        }
        // With 4 columns, indexes 0 to 3 fill the first row and index 4 starts the second.
        if (c.cols > 1)
            EXPECT_GT(g->view()->visualRect(g->model()->index(c.cols)).top(), r0.top()) << c.listType;
        g->grab().save(shot(QStringLiteral("grid_%1_%2.png").arg(QLatin1String(c.listType), QLatin1String(c.columns))));
    }
    // Portrait windows take taller tiles.
    setting("listType", QStringLiteral("grid"));
    setting("menu_item_row", QStringLiteral("3"));
    loadProvider();
    auto *g = show(new MenuCuisineDish(QStringLiteral("1")), QSize(600, 900));
    ASSERT_TRUE(testenv::waitUntil([&] { return g->count() == 12; }));
    settle();
    const QRect r0 = g->view()->visualRect(g->model()->index(0));
    EXPECT_NEAR(double(r0.width()) / r0.height(), 0.75, 0.05);
    g->grab().save(shot(QStringLiteral("grid_portrait.png")));
}

// A colour code of the item wins if it can be read, with or without "#". Otherwise the tile's
// index picks from the palette, and the text turns black or white to suit the ground.
TEST_F(ItemAreaTest, TileColoursFromTheItemOrThePalette)
{
    struct Case {
        const char *code;
        int index;
        const char *tile;
        Qt::GlobalColor text;
    } cases[] = {
        {"ffff00", 0, "#ffff00", Qt::black},  {"#1565C0", 0, "#1565c0", Qt::white},
        {"12345", 3, "#3f51b5", Qt::white},   {nullptr, 12, "#795548", Qt::white},
        {"80ff0000", 0, "#ff0000", Qt::white}, {"#zzzzzz", 1, "#03a9f4", Qt::white},
    };
    for (const Case &c : cases) {
        DishPojo d;
        // A null code leaves colorCode unset, which is a different input from a code that can't be
        // parsed. Both end in the palette.
        if (c.code) d.colorCode = QString::fromLatin1(c.code);
        const QColor tile = menudish::tileColor(d, c.index, QStringLiteral("multi"));
        // QColor::name() leaves out the alpha part, so "80ff0000" compares as "#ff0000" here. Its
        // alpha is checked on its own at the end.
        EXPECT_EQ(tile.name(), QString::fromLatin1(c.tile)) << (c.code ? c.code : "none");
        EXPECT_EQ(menudish::textOn(tile), QColor(c.text)) << (c.code ? c.code : "none");
    }
    DishPojo plain;
    // The palette repeats, so index 10 has the colour of index 0. With "singlecolor" the index
    // plays no part, as 0 and 7 show.
    EXPECT_EQ(menudish::tileColor(plain, 0, QStringLiteral("multi")), menudish::tileColor(plain, 10, QStringLiteral("multi")));
    EXPECT_EQ(menudish::tileColor(plain, 0, QStringLiteral("singlecolor")), menudish::tileColor(plain, 7, QStringLiteral("singlecolor")));
    EXPECT_EQ(menudish::parseColorCode(QStringLiteral("80ff0000"))->alpha(), 0x80);
}

// The setting asks for the price without tax, which is used if the item has one. With a null
// priceWithoutTax the normal price stands in, so the tile is never blank.
TEST_F(ItemAreaTest, TilePriceWithOrWithoutTax)
{
    DishPojo d;
    d.price = QStringLiteral("100");
    d.priceWithoutTax = QString();
    QObject ctx;
    EXPECT_EQ(menudish::priceText(d, QStringLiteral("true"), &ctx), "100.00");
    d.priceWithoutTax = QStringLiteral("84.746");
    // 84.746 is rounded to two decimals, not cut off: "84.75".
    EXPECT_EQ(menudish::priceText(d, QStringLiteral("true"), &ctx), "84.75");
    EXPECT_EQ(menudish::priceText(d, QStringLiteral("false"), &ctx), "100.00");
}

// A picture is looked up by the file name at the end of its URL in the local ItemImg folder. With
// no such file, or no URL, the answer is an empty path.
TEST_F(ItemAreaTest, PicturesComeFromTheItemImageFolder)
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/ItemImg");
    ASSERT_TRUE(QDir().mkpath(dir));
    QImage img(40, 40, QImage::Format_RGB32);
    img.fill(Qt::red);
    // The file must exist before imageFile is called, as the path is returned for pictures that
    // are really on disk.
    ASSERT_TRUE(img.save(dir + QStringLiteral("/tea.png")));
    DishPojo d;
    d.dishimage = QStringLiteral("https://cdn.example/items/tea.png");
    EXPECT_EQ(menudish::imageFile(d), dir + QStringLiteral("/tea.png"));
    d.dishimage = QStringLiteral("https://cdn.example/items/coffee.png");
    EXPECT_EQ(menudish::imageFile(d), QString());
    d.dishimage = QString();
    EXPECT_EQ(menudish::imageFile(d), QString());

    items(2, "1", 1, Json{{"dishimage_url", "https://cdn.example/items/tea.png"}});
    // The two picture layouts are loaded and saved as screenshots. The checks cover the item
    // count, while the look of the pictures is left to the eye.
    for (const char *layout : {"gridImg", "modernGridImg"}) {
        setting("listType", QString::fromLatin1(layout));
        loadProvider();
        auto *g = show(new MenuCuisineDish(QStringLiteral("1")), QSize(700, 500));
        ASSERT_TRUE(testenv::waitUntil([&] { return g->count() == 2; }));
        settle();
        g->grab().save(shot(QStringLiteral("grid_%1_picture.png").arg(QLatin1String(layout))));
    }
}

TEST_F(ItemAreaTest, TapPunchesTheItemIntoTheCart)
{
    items(3);
    fakeBilling();
    auto *g = show(new MenuCuisineDish(QStringLiteral("1")));
    ASSERT_TRUE(testenv::waitUntil([&] { return g->count() == 3; }));
    settle();
    // Tiles take their mouse events through the viewport, in its coordinates, and visualRect gives
    // these. Row 1 is the second tile, so the cart should receive dish 2.
    QTest::mouseClick(g->view()->viewport(), Qt::LeftButton, {}, g->view()->visualRect(g->model()->index(1)).center());
    ASSERT_TRUE(testenv::waitUntil([] { return AppConst::dishorederlist.size() == 1; }));
    EXPECT_EQ(AppConst::dishorederlist[0].dishid, "2");
}

// An item that tracks stock opens the dialog whatever the rights. An untracked one needs an empty
// cart and at least one of the two cashier settings on "enable".
TEST_F(ItemAreaTest, LongPressOpensTheStockDialogUnderTheCashierRules)
{
    // The first call fills rows 0 and 1 with tracked items, the next one rows 2 and 3 with
    // untracked ones. The row numbers in the table rest on this order.
    items(2, "1", 1, Json{{"composite_item_track_stock", "true"}, {"in_stock", "5"}});
    items(2, "1", 10);
    auto *g = show(new MenuCuisineDish(QStringLiteral("1")));
    ASSERT_TRUE(testenv::waitUntil([&] { return g->count() == 4; }));
    auto opened = [] { return int(DialogScript::opened().count(QStringLiteral("ShowStockDialog"))); };
    struct Case {
        int row;
        bool cartHasLines;
        const char *priceStatus;
        const char *stockStatus;
        bool opens;
    } cases[] = {
        {0, true, "disable", "disable", true},  // tracked: always
        {2, false, "disable", "disable", false}, // untracked, no cashier right
        {2, false, "enable", "disable", true},
        {2, false, "disable", "enable", true},
        {2, true, "enable", "enable", false}, // untracked with lines in the cart
    };
    for (const Case &c : cases) {
        AppConst::dishorederlist.clear();
        if (c.cartHasLines) AppConst::dishorederlist.push_back(DishOrderPojo{});
        setting("cashier_price_update_status", QString::fromLatin1(c.priceStatus));
        setting("cashier_stock_add_status", QString::fromLatin1(c.stockStatus));
        // Clears the log of opened dialogs and any answer left over from a row that opened none.
        // Without this, opened() would count across rows.
        DialogScript::clear();
        DialogScript::push(QStringLiteral("ShowStockDialog"), std::nullopt);
        testenv::run(g->longPressTile(c.row));
        EXPECT_EQ(opened(), c.opens ? 1 : 0) << c.row << " " << c.priceStatus << " " << c.stockStatus;
    }
    AppConst::dishorederlist.clear();
}

// The answer "updated" makes the grid start again from page one, while a dialog closed without an
// answer leaves the loaded pages alone.
TEST_F(ItemAreaTest, StockUpdateFromTheLongPressReloadsThePageOne)
{
    items(250, "1", 1, Json{{"composite_item_track_stock", "true"}});
    fakeBilling();
    auto *g = show(new MenuCuisineDish(QStringLiteral("1")));
    ASSERT_TRUE(testenv::waitUntil([&] { return g->count() == 100; }));
    scrollToEnd(g);
    scrollToEnd(g);
    ASSERT_EQ(g->page(), 3);
    ASSERT_EQ(g->count(), 250);
    DialogScript::push(QStringLiteral("ShowStockDialog"), QVariant(QStringLiteral("updated")));
    // Row 240 lies on the third page. After the reload 100 rows are loaded, so this row no longer
    // exists and the grid must not go on using it.
    testenv::run(g->longPressTile(240));
    EXPECT_EQ(g->page(), 1);
    EXPECT_EQ(g->count(), 100);
    EXPECT_EQ(g->dishAt(0)->dishname, "Item 0001");
    // Any other answer leaves the list.
    scrollToEnd(g);
    DialogScript::push(QStringLiteral("ShowStockDialog"), std::nullopt);
    testenv::run(g->longPressTile(0));
    // 200 is page one plus the page fetched by the scroll above, so the empty answer caused no
    // reload.
    EXPECT_EQ(g->count(), 200);
}

// A grid made with true as its second argument registers itself as the global one, and the static
// refresh() acts on that grid.
TEST_F(ItemAreaTest, KeyedGridRefreshesThroughTheStaticCall)
{
    items(3, "1", 1, Json{{"best_selling_item", "true"}});
    // Must be harmless with no grid registered, since a static call has no means to know whether
    // one is on screen.
    testenv::run(MenuCuisineDish::refresh()); // none on screen: nothing
    auto *g = show(new MenuCuisineDish(QStringLiteral("-2"), true));
    ASSERT_TRUE(testenv::waitUntil([&] { return g->count() == 3; }));
    EXPECT_EQ(MenuCuisineDish::globalKey(), g);
    items(2, "1", 10, Json{{"best_selling_item", "true"}});
    // The two new items were stored behind the grid's back. The refresh reads the list again and
    // finds 3 + 2 = 5.
    testenv::run(MenuCuisineDish::refresh());
    EXPECT_EQ(g->count(), 5);
    // Destroying the grid has to clear the key too, or the next static refresh would follow a
    // pointer to a deleted widget.
    host.reset();
    EXPECT_EQ(MenuCuisineDish::globalKey(), nullptr);
}

// A press held until the dialog opens must use up the whole gesture, so that the release
// afterwards doesn't punch the item as well.
TEST_F(ItemAreaTest, HeldPressIsALongPressAndNoTap)
{
    items(2, "1", 1, Json{{"composite_item_track_stock", "true"}});
    // Billing is present as in the tap test, so a stray tap would have what it needs to add a line
    // and would show up in the cart.
    fakeBilling();
    auto *g = show(new MenuCuisineDish(QStringLiteral("1")));
    ASSERT_TRUE(testenv::waitUntil([&] { return g->count() == 2; }));
    settle();
    DialogScript::push(QStringLiteral("ShowStockDialog"), std::nullopt);
    const QPoint at = g->view()->visualRect(g->model()->index(0)).center();
    QTest::mousePress(g->view()->viewport(), Qt::LeftButton, {}, at);
    // The button stays down while events are handled here, which lets the hold time run out.
    ASSERT_TRUE(testenv::waitUntil([] { return DialogScript::opened().contains(QStringLiteral("ShowStockDialog")); }));
    QTest::mouseRelease(g->view()->viewport(), Qt::LeftButton, {}, at);
    // Gives a wrongly started tap the time to reach the cart before the cart is checked.
    settle();
    EXPECT_TRUE(AppConst::dishorederlist.empty());
}
