// The item search dialog over a large catalogue, and the package picker.

#include "database/db_dishes.h"
#include "dialogs_fixture.h"
#include "flows/billing_dialogs.h"
#include "flows/order_dialogs.h"
#include "support/fake_billing_screen.h"
#include "ui/common/trevko_check_box.h"
#include "ui/common/trevko_qty.h"
#include "ui/orderactions/pack_detail_dialog.h"
#include "ui/orderactions/search_dish_dialog.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QToolButton>

using namespace dlgfix;

namespace {

// Tests the item search dialog and the package picker by opening them over the fixture's window,
// sending keys and clicks, and reading back the dialog's state and the global cart. Items are
// built by item(), stored through DBDishes before a dialog opens, and found again by typing part
// of their name. What a choice adds is read from AppConst::dishorederlist and selidlist. The
// opener runs as a task whose pending answer is done once the dialog has closed, so the tests wait
// for p->done instead of expecting an answer at once.
Json item(int id, const QString &name)
{
    // The price of 100 splits into 90 before tax and 10 of tax. The barcode is made from the id,
    // so two items with different ids never share one: id 7 gives 890000007.
    return Json{{"dishid", id},
                {"cusineid", "1"},
                {"dishname", name.toStdString()},
                {"sold_by", "each"},
                {"price", "100"},
                {"price_without_tax", "90"},
                {"tax_amt", "10"},
                {"platform", "1"},
                {"barcode_no", QString::number(890000000 + id).toStdString()},
                {"tax_data", Json::array({Json{{"id", "1"}, {"text", "GST"}, {"value", "10"}, {"tax_amount", "1"}}})}};
}

// 10,000 items: "Basmati Rice 00001" .. with a few words repeated often.
void seedCatalogue()
{
    static const char *words[] = {"Basmati Rice", "Green Tea", "Masala Chai", "Toor Dal", "Sunflower Oil",
                                  "Wheat Atta", "Sugar", "Rock Salt", "Cashew", "Almond"};
    Json list = Json::array();
    // i % 10 picks the word, so each word gets 1,000 items that all end in the same digit: item 1
    // is "Green Tea 00001", item 2 "Masala Chai 00002" and item 10 "Basmati Rice 00010". The
    // numbers are padded to five digits, which is why typed zeros narrow the list.
    for (int i = 1; i <= 10000; ++i)
        list.push_back(item(i, QStringLiteral("%1 %2").arg(QString::fromLatin1(words[i % 10])).arg(i, 5, 10, QLatin1Char('0'))));
    DBDishes::addDishes(list);
}

class Search : public OrderDialogs {
protected:
    void SetUp() override
    {
        OrderDialogs::SetUp();
        billing = std::make_unique<FakeBillingBase>();
        billing->screen.resize(1280, 800);
    }
    // The base teardown runs first, so the billing fake is still alive while the base fixture
    // takes its own things down.
    void TearDown() override
    {
        OrderDialogs::TearDown();
        billing.reset();
    }
    std::unique_ptr<FakeBillingBase> billing;
};

} // namespace

TEST_F(Search, EveryKeystrokeSearchesTheLargeCatalogue)
{
    seedCatalogue();
    auto p = start(billingdlg::open(&window, "SearchDishDialog", QVariantMap{{"orderType", "takeaway"}}));
    auto *d = waitFor<SearchDishDialog>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->emptyText(), "Type at least 2 characters to search");
    // One key press and the state expected after it: searches run so far, number of results, and
    // the name of the first one. An empty name means that the first result is not checked.
    struct Step {
        const char *key;
        int searches;
        size_t results;
        const char *first;
    };
    // 1,000 of each word: the list stops at 50; "Masala Chai 001.." are ten, "..0012" one.
    const Step steps[] = {{"m", 0, 0, ""},
                          {"a", 1, 50, ""},
                          {"s", 2, 50, ""},
                          {"a", 3, 50, ""},
                          {"l", 4, 50, ""},
                          {"a", 5, 50, ""},
                          {" ", 6, 50, ""},
                          {"c", 7, 50, ""},
                          {"h", 8, 50, ""},
                          {"a", 9, 50, ""},
                          {"i", 10, 50, ""},
                          {" ", 11, 50, ""},
                          {"0", 12, 50, ""},
                          {"0", 13, 50, ""},
                          {"1", 14, 10, "Masala Chai 00102"},
                          {"2", 15, 1, "Masala Chai 00122"}};
    QElapsedTimer t;
    t.start();
    for (const Step &s : steps) {
        SCOPED_TRACE(s.key);
        // The counters are read straight after the key, with no wait in between, so the search has
        // to run within the key press itself. A search put off by a timer would fail here.
        QTest::keyClicks(d->field(), QString::fromLatin1(s.key));
        EXPECT_EQ(d->searches(), s.searches);
        EXPECT_EQ(d->results().size(), s.results);
        EXPECT_EQ(d->selectedRow(), 0);
        if (*s.first) {
            EXPECT_EQ(d->results()[0].dishname, QString::fromLatin1(s.first));
        }
    }
    // A search per keystroke stays quick on a large catalogue.
    EXPECT_LT(t.elapsed(), 10000);
    // The field now holds "masala chai 0012zz", which is long enough to search but matches
    // nothing, so the message differs from the hint shown at the start.
    QTest::keyClicks(d->field(), "zz");
    EXPECT_EQ(d->emptyText(), "No items found");
    shot(d->window(), "search_dish_dialog");
    press(d, "titleClose");
    ASSERT_TRUE(testenv::waitUntil([&] { return p->done; }));
}

TEST_F(Search, ArrowsEnterAndTheNextSearch)
{
    DBDishes::addDishes(Json::array({item(1, "Tea A"), item(2, "Tea B"), item(3, "Tea C")}));
    auto p = startVoid(orderdialogs::openSearchDish(&window, QStringLiteral("takeaway")));
    auto *d = waitFor<SearchDishDialog>();
    ASSERT_NE(d, nullptr);
    d->field()->setFocus();
    // No results: the arrows and Enter are left to the field.
    QTest::keyClick(d->field(), Qt::Key_Down);
    EXPECT_EQ(d->selectedRow(), 0);
    QTest::keyClicks(d->field(), "tea");
    ASSERT_EQ(d->results().size(), 3u);
    // The highlight stops at both ends instead of wrapping: Up on row 0 stays on 0, and the third
    // Down stays on row 2, the last of three.
    for (auto [key, row] : std::vector<std::pair<Qt::Key, int>>{{Qt::Key_Up, 0}, {Qt::Key_Down, 1}, {Qt::Key_Down, 2},
                                                                {Qt::Key_Down, 2}, {Qt::Key_Up, 1}}) {
        QTest::keyClick(d->field(), key);
        EXPECT_EQ(d->selectedRow(), row);
    }
    EXPECT_EQ(d->field()->text(), "tea");
    // The last Up left the highlight on row 1, so Enter takes the second item, "Tea B".
    QTest::keyClick(d->field(), Qt::Key_Return);
    ASSERT_TRUE(testenv::waitUntil([] { return AppConst::dishorederlist.size() == 1; }));
    EXPECT_EQ(AppConst::dishorederlist[0].dishname, "Tea B");
    // Close-on-select off: emptied and focused for the next item.
    ASSERT_TRUE(testenv::waitUntil([&] { return d->field()->text().isEmpty(); }));
    EXPECT_TRUE(d->results().empty());
    EXPECT_FALSE(p->done);
    // Typing again puts the highlight on the first row.
    QTest::keyClicks(d->field(), "te");
    // Moves the highlight off row 0 first; without this the check below would pass even if typing
    // left the highlight alone.
    QTest::keyClick(d->field(), Qt::Key_Down);
    QTest::keyClicks(d->field(), "a");
    EXPECT_EQ(d->selectedRow(), 0);
    press(d, "titleClose");
    ASSERT_TRUE(testenv::waitUntil([&] { return p->done; }));
}

TEST_F(Search, CloseOnSelectAndKeysUnderAnotherDialog)
{
    KeyConst::saveVal("close_search_on_select", true);
    DBDishes::addDishes(Json::array({item(1, "Tea A"), item(2, "Tea B")}));
    auto p = startVoid(orderdialogs::openSearchDish(&window, QStringLiteral("takeaway")));
    auto *d = waitFor<SearchDishDialog>();
    ASSERT_NE(d, nullptr);
    d->field()->setFocus();
    QTest::keyClicks(d->field(), "tea");
    // A dialog on top: the keys are its own.
    auto other = start(trevkoAlert::openAlertDialog(&window, new QLabel("on top")));
    ASSERT_TRUE(testenv::waitUntil([&] { return DialogHost::topmost(&window) != DialogHost::of(d); }));
    // The event is built by hand and given to handleKey() directly, so its return value shows
    // whether the dialog took the key: false while another dialog is on top, true again once that
    // one has closed.
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    EXPECT_FALSE(d->handleKey(&down));
    DialogHost::topmost(&window)->closeWith(std::nullopt);
    ASSERT_TRUE(testenv::waitUntil([&] { return other->done; }));
    EXPECT_TRUE(d->handleKey(&down));
    // The Down just handled does not matter here: tapRow(0) names its row, so "Tea A" is added and
    // the dialog closes by itself.
    testenv::run(d->tapRow(0));
    ASSERT_TRUE(testenv::waitUntil([&] { return p->done; }));
    ASSERT_EQ(AppConst::dishorederlist.size(), 1u);
    EXPECT_EQ(AppConst::dishorederlist[0].dishname, "Tea A");
}

TEST_F(Search, PackagePicker)
{
    // The cart line has the same package (12) and order (345) as the package below, so its 2 count
    // against the 3 Massages remaining and leave one to add.
    DishOrderPojo inCart;
    inCart.dishid = QStringLiteral("7");
    inCart.packageId = QStringLiteral("12");
    inCart.orderdetailid = QStringLiteral("345");
    inCart.qty = QStringLiteral("2");
    AppConst::dishorederlist = {inCart};
    AppConst::selidlist = {7};
    DBDishes::addDishes(Json::array({item(7, "Massage"), item(8, "Facial")}));
    // The package is shared with the dialog, which writes "cart", "selQty" and "chk" into it. The
    // test reads the picker's state from there.
    auto pkg = std::make_shared<Json>(J(R"({"package_name":"Spa 5","package_id":12,"main_order_id":345,"package_item":[
        {"item_id":7,"item_name":"Massage","remaining_qty":3},
        {"item_id":8,"item_name":"Facial","remaining_qty":2},
        {"item_id":9,"item_name":"Pedicure","remaining_qty":0}]})"));
    auto p = start(orderdialogs::openPackDetail(&window, pkg));
    auto *d = waitFor<PackDetailDialog>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ((*pkg)["package_item"][0]["cart"], 2);
    EXPECT_EQ(find<QLabel>(find<QWidget>(d, "pack0"), "counts")->text(), "R.Q.:3 C.Q.:2");
    EXPECT_EQ(find<TrevkoQty>(find<QWidget>(d, "pack2"), "qty"), nullptr); // nothing left
    EXPECT_FALSE(find<QPushButton>(d, "addToOrder")->isVisibleTo(d));
    // One more Massage at most.
    find<TrevkoQty>(find<QWidget>(d, "pack0"), "qty")->increaseButton()->click();
    // The click above already used up the last one, so this second step must leave selQty at 1.
    d->plus(0);
    EXPECT_EQ((*pkg)["package_item"][0]["selQty"], 1);
    // Ticking sets 1; stepping down to 0 unticks; unticking keeps the quantity.
    tap(find<TrevkoCheckBox>(find<QWidget>(d, "pack1"), "check"));
    EXPECT_EQ((*pkg)["package_item"][1]["selQty"], 1);
    d->plus(1);
    d->tapRow(1);
    EXPECT_EQ((*pkg)["package_item"][1]["chk"], false);
    EXPECT_EQ((*pkg)["package_item"][1]["selQty"], 2);
    // Pedicure has nothing remaining, so a tap on its row must not tick it.
    d->tapRow(2);
    EXPECT_EQ((*pkg)["package_item"][2]["chk"], false);
    ASSERT_TRUE(find<QPushButton>(d, "addToOrder")->isVisibleTo(d));
    shot(d->window(), "pack_detail_dialog");
    // Only Massage is still chosen. Facial has a selQty of 2 but is unticked, so it must not reach
    // the cart.
    press(d, "addToOrder");
    ASSERT_TRUE(testenv::waitUntil([&] { return p->done; }));
    EXPECT_TRUE(*p->result);
    EXPECT_EQ(toasts().back(), tr("add_to_cart"));
    ASSERT_EQ(AppConst::dishorederlist.size(), 2u); // appended, not merged
    const DishOrderPojo &added = AppConst::dishorederlist[1];
    EXPECT_EQ(added.dishname, "Massage");
    EXPECT_EQ(added.qty, "1");
    // maxQty is the package's remaining quantity, 3, and not the 1 that was still free after the
    // cart's 2.
    EXPECT_EQ(added.maxQty, "3");
    EXPECT_EQ(added.price, "0");
    EXPECT_EQ(added.packageName, "Spa 5");
    EXPECT_EQ(AppConst::selidlist, (std::vector<int64_t>{7, 7}));
}
