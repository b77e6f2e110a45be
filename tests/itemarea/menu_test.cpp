// The category menu: the show_category count rule, the best-selling entry,
// the selection across reloads, changeTab, the two-step grid reload and the
// column / strip forms.

#include "itemarea_fixture.h"

#include "ui/menu_cuisine_dish.h"
#include "ui/menu_ui.h"

#include <QListWidget>
#include <QTest>

using namespace iafix;

namespace {

// Gives an empty list both before the categories have loaded and when the menu has none, so a test
// expecting an empty menu has to wait for categories() to hold a value first.
QStringList ids(const MenuUI &m)
{
    QStringList out;
    if (m.categories())
        for (const CuisinePojo &c : *m.categories()) out << c.cuisineId.value_or(QString());
    return out;
}

// Item ids are 1-2 in Drinks, 10-11 in Snacks and 20-21 in Bakery, which leaves room for a test to
// add more from 100 up. With bestSeller both Drinks items carry the flag, and the menu then gains
// the entry "-2" ahead of the three categories.
void threeCategories(bool bestSeller)
{
    category(QStringLiteral("1"), QStringLiteral("Drinks"));
    category(QStringLiteral("2"), QStringLiteral("Snacks"));
    category(QStringLiteral("3"), QStringLiteral("Bakery"));
    items(2, "1", 1, bestSeller ? Json{{"best_selling_item", "true"}} : Json::object());
    items(2, "2", 10);
    items(2, "3", 20);
}

} // namespace

TEST_F(ItemAreaTest, ShowCategoryFilterKeepsAllWhenItsCountMatches)
{
    // The flagged items make four entries, so four listed ids hit the count rule while one or two
    // do not. The case [3,"1"] also shows that a bare number is accepted as an id and that the
    // menu keeps its own order, not the order of the setting.
    threeCategories(true);
    struct Case {
        const char *showCategory;
        QStringList shown;
    } cases[] = {
        {"", {"-2", "1", "2", "3"}},
        {"[]", {"-2", "1", "2", "3"}},
        // As many ids as entries: all shown, even ids that differ.
        {"[\"7\",\"8\",\"9\",\"10\"]", {"-2", "1", "2", "3"}},
        // Any other count: only the listed ones, the best sellers only when "-2" is listed.
        {"[\"1\",\"3\"]", {"1", "3"}},
        {"[\"-2\",\"2\"]", {"-2", "2"}},
        {"[3,\"1\"]", {"1", "3"}},
        {"[\"9\"]", {}},
    };
    for (const Case &c : cases) {
        setting("show_category", QString::fromLatin1(c.showCategory));
        // The provider is rebuilt in every round because it takes the settings from the table when
        // it loads; the row just saved has to be there before that.
        loadProvider();
        auto *m = show(new MenuUI(std::nullopt));
        ASSERT_TRUE(testenv::waitUntil([&] { return m->categories().has_value(); }));
        EXPECT_EQ(ids(*m), c.shown) << c.showCategory;
        if (c.shown.isEmpty()) {
            // An empty menu: no list and no grid.
            EXPECT_EQ(m->categoryList(), nullptr);
            EXPECT_EQ(m->grid(), nullptr);
        } else {
            ASSERT_TRUE(testenv::waitUntil([&] { return m->grid() != nullptr; }));
            EXPECT_EQ(m->grid()->catId(), c.shown.first());
        }
    }
}

TEST_F(ItemAreaTest, MenuOfAGroupAndTheSelectionAcrossReloads)
{
    threeCategories(false);
    loadProvider();
    // Group "0" brings up all three categories, which gives position 2 something to point at
    // before the menu shrinks.
    auto *m = show(new MenuUI(QStringLiteral("0")));
    ASSERT_TRUE(testenv::waitUntil([&] { return m->grid() != nullptr; }));
    EXPECT_EQ(ids(*m), (QStringList{"1", "2", "3"}));
    m->tapCategory(2);
    // The old grid is removed before the new one is built, so grid() can be null while this polls
    // and is checked first.
    ASSERT_TRUE(testenv::waitUntil([&] { return m->grid() && m->grid()->catId() == QStringLiteral("3"); }));
    // The group's two categories: position 2 no longer exists, so the first is selected.
    testenv::run(m->setMenu(QStringLiteral("2,1")));
    EXPECT_EQ(ids(*m), (QStringList{"1", "2"}));
    EXPECT_EQ(m->selectedIndex(), 0);
    ASSERT_TRUE(testenv::waitUntil([&] { return m->grid() && m->grid()->catId() == QStringLiteral("1"); }));
    // A position that still exists stays selected.
    m->tapCategory(1);
    // Going from two categories back to three, position 1 is valid in both lists and is kept.
    testenv::run(m->setMenu(std::nullopt));
    EXPECT_EQ(m->selectedIndex(), 1);
}

TEST_F(ItemAreaTest, ChangeTabIgnoresTheFirstAndOutOfRangePositions)
{
    threeCategories(false);
    loadProvider();
    // With the clock held, the menu stays in its loading state long enough to be looked at.
    clock.setAutoAdvance(false);
    auto *m = show(new MenuUI(std::nullopt));
    int reported = -1;
    m->onSelectedIndex = [&](int i) { reported = i; };
    m->changeTab(1); // before the categories load: ignored
    EXPECT_FALSE(m->categories().has_value());
    EXPECT_NE(m->findChild<QWidget *>(QStringLiteral("menuProgress")), nullptr);
    clock.setAutoAdvance(true);
    clock.advance(std::chrono::milliseconds(100));
    settle();
    ASSERT_TRUE(testenv::waitUntil([&] { return m->grid() != nullptr; }));
    // The early changeTab(1) was dropped, not put off until the load: the menu still starts on its
    // first entry.
    EXPECT_EQ(m->selectedIndex(), 0);
    m->changeTab(2);
    EXPECT_EQ(m->selectedIndex(), 2);
    EXPECT_EQ(reported, 2);
    ASSERT_TRUE(testenv::waitUntil([&] { return m->grid() && m->grid()->catId() == QStringLiteral("3"); }));
    // 0 is a real position but is ignored as well; 3 is one past the last of the three entries.
    // Starting from position 2, a wrongly accepted value would show up as a changed selection.
    for (int bad : {0, -1, 3}) {
        m->changeTab(bad);
        EXPECT_EQ(m->selectedIndex(), 2) << bad;
    }
}

TEST_F(ItemAreaTest, CategoryTapShowsTheProgressMarkThenAFreshGrid)
{
    threeCategories(false);
    // Category 1 now holds 152 items, more than the 100 the grid shows at first.
    items(150, "1", 100);
    loadProvider();
    auto *m = show(new MenuUI(std::nullopt));
    ASSERT_TRUE(testenv::waitUntil([&] { return m->grid() && m->grid()->count() == 100; }));
    // A QPointer turns null when its widget is destroyed, which proves that the grid is replaced
    // and not refilled.
    QPointer<MenuCuisineDish> first = m->grid();
    clock.setAutoAdvance(false);

    // A tap on the selected category reloads it from its first page.
    QListWidget *list = m->categoryList();
    // Item rectangles are in viewport coordinates, so the click goes to the viewport and not to
    // the list itself.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    EXPECT_TRUE(first.isNull());
    EXPECT_NE(m->findChild<QWidget *>(QStringLiteral("gridProgress")), nullptr);
    EXPECT_EQ(m->grid(), nullptr);
    // One millisecond short of the 50 the first tap waits.
    clock.advance(std::chrono::milliseconds(49));
    settle();
    EXPECT_EQ(m->grid(), nullptr);
    // A second tap during the wait: each wait ends in a fresh grid, the last one stays.
    m->tapCategory(1);
    // Time 50 since the first tap: its wait ends, but the second tap, made at 49, has already
    // moved the selection, so the interim grid is for category 2.
    clock.advance(std::chrono::milliseconds(1));
    settle();
    ASSERT_NE(m->grid(), nullptr);
    QPointer<MenuCuisineDish> interim = m->grid();
    EXPECT_EQ(interim->catId(), "2");
    // Time 99: the second tap's own 50 milliseconds are over and its grid takes the place of the
    // interim one.
    clock.advance(std::chrono::milliseconds(49));
    settle();
    ASSERT_NE(m->grid(), nullptr);
    EXPECT_TRUE(interim.isNull());
    EXPECT_EQ(m->grid()->catId(), "2");
    EXPECT_EQ(m->grid()->page(), 1);
    // The new grid fills only after a further short wait of its own; the two items are ids 10 and
    // 11.
    clock.advance(std::chrono::milliseconds(20));
    settle();
    EXPECT_EQ(m->grid()->count(), 2);
    EXPECT_EQ(m->findChild<QWidget *>(QStringLiteral("gridProgress")), nullptr);
}

TEST_F(ItemAreaTest, ColumnOrStripByTheMenuSetting)
{
    threeCategories(true);
    struct Case {
        const char *menuUi;
        bool horizontal;
    } cases[] = {{"horizontal", true}, {"vertical", false}, {"", false}, {"tabs", false}};
    for (const Case &c : cases) {
        setting("menu_ui", QString::fromLatin1(c.menuUi));
        loadProvider();
        auto *m = show(new MenuUI(std::nullopt), QSize(1000, 640));
        ASSERT_TRUE(testenv::waitUntil([&] { return m->grid() && m->grid()->count() > 0; }));
        settle();
        EXPECT_EQ(m->horizontal(), c.horizontal) << c.menuUi;
        QListWidget *list = m->categoryList();
        ASSERT_NE(list, nullptr);
        if (c.horizontal) {
            EXPECT_EQ(list->height(), 50);
            EXPECT_EQ(list->width(), m->width());
        } else {
            // The column takes a quarter of the menu's width, give or take two hundredths, and its
            // full height.
            EXPECT_NEAR(double(list->width()) / m->width(), 0.25, 0.02) << c.menuUi;
            EXPECT_EQ(list->height(), m->height());
        }
        // Named by form, so the three column cases write the same picture and the last one stays.
        m->grab().save(shot(QStringLiteral("menu_%1.png").arg(c.horizontal ? QStringLiteral("strip") : QStringLiteral("column"))));
    }
}

TEST_F(ItemAreaTest, OneMenuReachedThroughItsKey)
{
    threeCategories(false);
    EXPECT_EQ(MenuUI::globalKey(), nullptr);
    auto *m = show(new MenuUI(std::nullopt));
    EXPECT_EQ(MenuUI::globalKey(), m);
    // The host window is the menu's parent and deletes it, and the key must not keep pointing at
    // the deleted menu.
    host.reset();
    EXPECT_EQ(MenuUI::globalKey(), nullptr);
}
