// The item search list: the two-character rule, the exact-name-first order,
// arrows and Enter, keys left to a dialog on top, the placeorder mode's
// emptied field and best-selling grid, scrolling to the highlighted row.

#include "itemarea_fixture.h"

#include "ui/menu_cuisine_dish.h"
#include "ui/common/routegenerator.h"
#include "ui/search_dish.h"

#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace iafix;

namespace {
QStringList names(const SearchDish &s)
{
    QStringList out;
    for (const DishPojo &d : s.results()) out << d.dishname.value_or(QString());
    return out;
}
void addNamed(std::initializer_list<const char *> list, int firstId = 1)
{
    Json items = Json::array();
    int id = firstId;
    for (const char *n : list) items.push_back(item(id++, QString::fromLatin1(n)));
    DBDishes::addDishes(items);
}
} // namespace

TEST_F(ItemAreaTest, SearchStartsAtTheSecondCharacterExactNameFirst)
{
    addNamed({"Apple Tea", "Green Tea", "Tea", "Teacake", "Iced Tea Lemon", "Coffee"});
    auto *s = show(new SearchDish(QStringLiteral("searchscreen"), QStringLiteral("takeaway")));
    QTest::keyClicks(s->field(), QStringLiteral("t"));
    EXPECT_TRUE(s->results().empty());
    EXPECT_EQ(s->queries(), 0);
    QTest::keyClicks(s->field(), QStringLiteral("e"));
    EXPECT_EQ(s->queries(), 1);
    ASSERT_FALSE(s->results().empty());
    // Exact name, then names starting with it, then ending with it, then the rest.
    EXPECT_EQ(names(*s), (QStringList{"Tea", "Teacake", "Apple Tea", "Green Tea", "Iced Tea Lemon"}));
    QTest::keyClick(s->field(), Qt::Key_Backspace);
    EXPECT_TRUE(s->results().empty());
    EXPECT_EQ(s->queries(), 1);
    // Two blanks are two characters.
    s->field()->setText(QStringLiteral("  "));
    EXPECT_EQ(s->queries(), 2);
}

TEST_F(ItemAreaTest, ArrowsMoveTheHighlightWithinTheResults)
{
    addNamed({"Tea A", "Tea B", "Tea C"});
    auto *s = show(new SearchDish(QStringLiteral("searchscreen"), QStringLiteral("takeaway")));
    s->field()->setFocus();
    QTest::keyClicks(s->field(), QStringLiteral("tea"));
    ASSERT_EQ(s->results().size(), 3u);
    struct Step {
        Qt::Key key;
        int expected;
    } steps[] = {{Qt::Key_Up, 0}, {Qt::Key_Down, 1}, {Qt::Key_Down, 2}, {Qt::Key_Down, 2}, {Qt::Key_Up, 1}};
    for (const Step &st : steps) {
        QTest::keyClick(s->field(), st.key);
        EXPECT_EQ(s->selectedIndex(), st.expected);
    }
    // The field did not see the arrows; a cursor move puts the highlight back on top.
    EXPECT_EQ(s->field()->text(), "tea");
    QTest::keyClick(s->field(), Qt::Key_Left);
    EXPECT_EQ(s->selectedIndex(), 0);
    EXPECT_EQ(s->queries(), 2); // "te" and "tea", none for the cursor move
    QTest::keyClick(s->field(), Qt::Key_Down);
    settle();
    s->grab().save(shot(QStringLiteral("search_list.png")));
}

TEST_F(ItemAreaTest, EnterAddsTheHighlightedItemAndOnlyWithResults)
{
    addNamed({"Tea A", "Tea B"});
    fakeBilling();
    auto *s = show(new SearchDish(QStringLiteral("placeorder"), QStringLiteral("takeaway")));
    s->field()->setFocus();
    QSignalSpy entered(s->field(), &QLineEdit::returnPressed);
    // No results: Enter reaches the field.
    QTest::keyClick(s->field(), Qt::Key_Return);
    EXPECT_EQ(entered.count(), 1);
    EXPECT_TRUE(AppConst::dishorederlist.empty());

    QTest::keyClicks(s->field(), QStringLiteral("tea"));
    QTest::keyClick(s->field(), Qt::Key_Down);
    // The keypad's Enter is not the main Enter.
    QTest::keyClick(s->field(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(AppConst::dishorederlist.empty());
    EXPECT_EQ(entered.count(), 2); // left to the field
    QTest::keyClick(s->field(), Qt::Key_Return);
    EXPECT_EQ(entered.count(), 2);
    ASSERT_TRUE(testenv::waitUntil([] { return AppConst::dishorederlist.size() == 1; }));
    EXPECT_EQ(AppConst::dishorederlist[0].dishname, "Tea B");
    // Placeorder mode: the field is emptied and keeps the focus for the next item.
    ASSERT_TRUE(testenv::waitUntil([&] { return s->field()->text().isEmpty(); }));
    EXPECT_TRUE(s->results().empty());
    EXPECT_TRUE(s->field()->hasFocus());
}

TEST_F(ItemAreaTest, KeysAreLeftToADialogOnTop)
{
    addNamed({"Tea A", "Tea B"});
    auto *s = show(new SearchDish(QStringLiteral("searchscreen"), QStringLiteral("takeaway")));
    QTest::keyClicks(s->field(), QStringLiteral("tea"));
    auto *content = new QLineEdit;
    content->setObjectName(QStringLiteral("overSearch"));
    bool closed = false;
    auto open = [&]() -> QCoro::Task<void> {
        co_await trevkoAlert::openAlertDialog(s, content);
        closed = true;
    };
    auto task = open();
    ASSERT_TRUE(testenv::waitUntil([] { return DialogHost::topmost(nullptr) != nullptr; }));
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    EXPECT_FALSE(s->handleKey(&down));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    EXPECT_FALSE(s->handleKey(&enter));
    EXPECT_EQ(s->selectedIndex(), 0);
    DialogHost::topmost(nullptr)->closeWith(std::nullopt);
    ASSERT_TRUE(testenv::waitUntil([&] { return closed; }));
    EXPECT_TRUE(s->handleKey(&down));
    EXPECT_EQ(s->selectedIndex(), 1);
    // Key releases and other keys are not taken.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier);
    EXPECT_FALSE(s->handleKey(&release));
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    EXPECT_FALSE(s->handleKey(&letter));
}

TEST_F(ItemAreaTest, PlaceOrderModeShowsBestSellersWithoutResults)
{
    items(3, "1", 1, Json{{"best_selling_item", "true"}});
    addNamed({"Tea A"}, 50);
    auto *s = show(new SearchDish(QStringLiteral("placeorder"), QStringLiteral("takeaway")));
    EXPECT_TRUE(s->hasBestSelling());
    ASSERT_NE(s->bestSellingGrid(), nullptr);
    EXPECT_TRUE(s->bestSellingGrid()->isVisible());
    ASSERT_TRUE(testenv::waitUntil([&] { return s->bestSellingGrid()->count() == 3; }));
    QTest::keyClicks(s->field(), QStringLiteral("tea"));
    EXPECT_EQ(s->bestSellingGrid(), nullptr);
    EXPECT_TRUE(s->view()->isVisible());
    s->clearSearch();
    ASSERT_NE(s->bestSellingGrid(), nullptr);
    // The route form never shows them.
    auto *r = show(new SearchDish(QStringLiteral("searchscreen"), QStringLiteral("takeaway")));
    EXPECT_EQ(r->bestSellingGrid(), nullptr);
}

TEST_F(ItemAreaTest, SearchRouteClosesOnceTheItemIsInTheCart)
{
    addNamed({"Tea A", "Tea B"});
    fakeBilling();
    auto *s = show(new SearchDish(QStringLiteral("searchscreen"), QStringLiteral("takeaway")));
    QTest::keyClicks(s->field(), QStringLiteral("tea"));
    testenv::run(s->tapRow(1));
    ASSERT_TRUE(testenv::waitUntil([] { return AppConst::dishorederlist.size() == 1; }));
    EXPECT_EQ(AppConst::dishorederlist[0].dishname, "Tea B");
    EXPECT_EQ(s->selectedIndex(), 1);
    // The route form leaves the field for the route to close.
    EXPECT_EQ(s->field()->text(), "tea");
}

TEST_F(ItemAreaTest, ArrowScrollsJustEnoughToShowTheNextRow)
{
    Json list = Json::array();
    for (int i = 1; i <= 20; ++i) list.push_back(item(i, QStringLiteral("Tea %1").arg(i, 2, 10, QLatin1Char('0'))));
    DBDishes::addDishes(list);
    auto *s = show(new SearchDish(QStringLiteral("searchscreen"), QStringLiteral("takeaway")), QSize(500, 400));
    QTest::keyClicks(s->field(), QStringLiteral("tea"));
    ASSERT_EQ(s->results().size(), 20u);
    settle();
    const int view = s->view()->viewport()->height();
    QScrollBar *bar = s->view()->verticalScrollBar();
    // Down until the highlighted row is the first one not wholly visible.
    const int firstHidden = view / SearchDish::kRowHeight;
    for (int i = 0; i < firstHidden - 1; ++i) QTest::keyClick(s->field(), Qt::Key_Down);
    EXPECT_EQ(bar->value(), 0);
    QTest::keyClick(s->field(), Qt::Key_Down);
    const int expected = (firstHidden + 1) * SearchDish::kRowHeight - view;
    ASSERT_TRUE(testenv::waitUntil([&] { return bar->value() == expected; }, 2000)) << bar->value() << " " << expected;
    // Up to the top row: scrolled so that row is at the top.
    for (int i = 0; i < firstHidden; ++i) QTest::keyClick(s->field(), Qt::Key_Up);
    ASSERT_TRUE(testenv::waitUntil([&] { return bar->value() == 0; }, 2000)) << bar->value();
}

TEST_F(ItemAreaTest, SearchItemRouteBuildsTheSearchScreen)
{
    RouteMap args;
    args[QStringLiteral("screen")] = QStringLiteral("searchscreen");
    args[QStringLiteral("action")] = QStringLiteral("dinein");
    std::unique_ptr<QWidget> page = RouteGenerator::generateRoute({QStringLiteral("SearchItem"), args});
    auto *s = qobject_cast<SearchDish *>(page.get());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->screen(), "searchscreen");
    EXPECT_FALSE(s->placeOrderMode());
    EXPECT_NE(s->findChild<QWidget *>(QStringLiteral("searchBack")), nullptr);
    EXPECT_EQ(s->field()->placeholderText(), trevko::tr(QStringLiteral("txt_search")));
}
