// The screen feedback drawn with the shared controls, the order-list reorder
// of the drawer, and the item tile's label sheet over a real item table.

#include "controls_fixture.h"

#include "database/db_dishes.h"
#include "helper/app_const.h"
#include "helper/clock.h"
#include "flows/sale_router.h"
#include "provider/place_order_link.h"
#include "support/recording_feedback.h"
#include "ui/common/background_print_note.h"
#include "ui/common/trevko_alert.h"
#include "ui/common/trevko_progress.h"
#include "ui/common/widget_screen_feedback.h"
#include "ui/home_drawer.h"
#include "ui/order_items_ui.h"

#include <QLabel>
#include <QProgressBar>
#include <QToolButton>

// Checks what a user sees on a real window and what shared state is left afterwards. A dialog call
// is a coroutine: a test starts it, waits for its host by name, clicks in it or taps beside it,
// and reads the answer once the call is done. The reorder and label sheet tests replace global
// hooks with lambdas that record into the test's own locals, so those hooks must be put back
// before the test ends. The cart lists and the current sale are global too, and are reset for the
// same reason.
TEST_F(ControlsTest, WidgetFeedbackShowsProgressToastAndNoNetworkDialog)
{
    ManualClock clock;
    // With the clock held still the message bar cannot time out before the checks on it.
    clock.setAutoAdvance(false);
    Clock::install(&clock);
    ScreenFeedback::install(&WidgetScreenFeedback::shared());
    auto &fb = ScreenFeedback::current();

    fb.showProgress(window.get());
    EXPECT_TRUE(TrevkoProgress::isShowing());
    EXPECT_NE(DialogHost::topmost(window.get(), DialogHost::Kind::Progress), nullptr);
    fb.hideProgress();
    EXPECT_FALSE(TrevkoProgress::isShowing());
    EXPECT_EQ(DialogHost::topmost(window.get(), DialogHost::Kind::Progress), nullptr);

    fb.showToast(window.get(), "Saved");
    ASSERT_NE(trevko::currentMessageBar(window.get()), nullptr);
    EXPECT_EQ(trevko::currentMessageBar(window.get())->text(), "Saved");

    // "Try again" answers true; a tap beside it false.
    auto retry = start(fb.noInternetDialog(window.get()));
    DialogHost *h = waitDialog("NoInternetAlert");
    ASSERT_NE(h, nullptr);
    click(h->content()->findChild<QWidget *>("tryAgain"));
    // The click only sets the answer going; the value may be read once the coroutine has finished.
    ASSERT_TRUE(testenv::waitUntil([&] { return retry->done; }));
    EXPECT_TRUE(*retry->value);
    auto dismissed = start(fb.noInternetDialog(window.get()));
    h = waitDialog("NoInternetAlert");
    ASSERT_NE(h, nullptr);
    tapBeside(h);
    ASSERT_TRUE(testenv::waitUntil([&] { return dismissed->done; }));
    EXPECT_FALSE(*dismissed->value);

    // The clock is a local of this test, so the global pointer to it is withdrawn before it goes
    // out of scope.
    ScreenFeedback::install(nullptr);
    Clock::install(nullptr);
}

// Runs the drawer's order list with a faked route, so that the result the list would hand back is
// chosen here. The order of the recorded calls and the two cart lists show whether the reorder was
// carried out or refused.
TEST_F(ControlsTest, OrderListReorderRefillsTheCart)
{
    // A copy, while s below refers to the live services; the copy is what restores them at the
    // end.
    const auto saved = HomeDrawer::services();
    auto &s = HomeDrawer::services();
    QVariant routeResult;
    QStringList calls;
    s.openRoute = [&](QWidget *, QString name, QVariant) -> QCoro::Task<RouteResult> {
        calls << name;
        // Read at the time of the call, so changing routeResult between runs changes what the next
        // opening returns.
        RouteResult r = routeResult;
        co_return r;
    };
    s.clearData = [&] {
        calls << "clearData";
        // The fake really empties the lists, so the 1 put in selidlist below is gone before the
        // reordered ids are checked.
        AppConst::dishorederlist.clear();
        AppConst::selidlist.clear();
    };
    s.cal = [&]() -> QCoro::Task<void> {
        calls << "cal";
        co_return;
    };
    AppConst::dishorederlist.clear();
    // A list that is not empty tells an untouched cart from a cleared one.
    AppConst::selidlist = {1};

    // Any other result changes nothing.
    routeResult = QVariantMap{{"action", "view"}};
    testenv::run(HomeDrawer::openOrderList(window.get()));
    EXPECT_EQ(calls, QStringList{"OrderList"});
    EXPECT_EQ(AppConst::selidlist, std::vector<int64_t>{1});

    DishOrderPojo line;
    line.dishname = QString("Tea");
    // The same line is given twice and must give two cart entries, not one merged entry; the ids 7
    // and 8 arrive as int and end up as int64_t.
    routeResult = QVariantMap{{"action", "reorder"},
                              {"items", QVariantList{QVariant::fromValue(line), QVariant::fromValue(line)}},
                              {"ids", QVariantList{7, 8}}};
    calls.clear();
    testenv::run(HomeDrawer::openOrderList(window.get()));
    // The order counts: the old cart is cleared before cal runs.
    EXPECT_EQ(calls, (QStringList{"OrderList", "clearData", "cal"}));
    EXPECT_EQ(AppConst::dishorederlist.size(), 2u);
    EXPECT_EQ(AppConst::selidlist, (std::vector<int64_t>{7, 8}));

    // A cart whose hand-over to the LAN master is unanswered is a sale the
    // master may have stored: a reorder leaves it and says why.
    {
        RecordingFeedback feedback;
        // routeResult still holds the reorder from above, so only the state of the sale can make
        // the outcome differ.
        PlaceOrderGlobals::currentSale()->unsettled = SaleIdentity::UnsettledTry{SaleRouter::kLanRoad, nlohmann::ordered_json{{"client_uid", "c-3"}}, {}, {}};
        calls.clear();
        testenv::run(HomeDrawer::openOrderList(window.get()));
        // The list itself still opens; the refusal comes after its result, before clearData or
        // cal.
        EXPECT_EQ(calls, QStringList{"OrderList"});
        EXPECT_EQ(AppConst::selidlist, (std::vector<int64_t>{7, 8}));
        EXPECT_EQ(feedback.toasts(), std::vector<QString>{SaleRouter::kLanHandOverUnsettledMsg});
        // Drops the unsettled try, so the next block is refused for the kept payment alone.
        PlaceOrderGlobals::startNewSale();
    }
    // Nor one whose card payment was taken and kept for the bill.
    {
        RecordingFeedback feedback;
        PlaceOrderGlobals::currentSale()->terminalPaid = SaleIdentity::TerminalPayment{"nmi", "card", "100.00", "TXN-3", "Card"};
        calls.clear();
        testenv::run(HomeDrawer::openOrderList(window.get()));
        EXPECT_EQ(calls, QStringList{"OrderList"});
        EXPECT_EQ(AppConst::selidlist, (std::vector<int64_t>{7, 8}));
        // Fatal, because the next check indexes the first toast.
        ASSERT_EQ(feedback.toasts().size(), 1u);
        EXPECT_TRUE(feedback.toasts()[0].contains(QStringLiteral("100.00")))
            << "expected a word of the kept payment of 100.00, got: " << feedback.toasts()[0].toStdString();
        PlaceOrderGlobals::startNewSale();
    }
    AppConst::dishorederlist.clear();
    AppConst::selidlist.clear();
    // The installed lambdas refer to locals of this test and must not outlive it.
    HomeDrawer::services() = saved;
}

// Opens the tile's label sheet twice, once choosing a printer and once tapping beside it, and
// reads from a faked route opener which route was asked for and with which item.
TEST_F(ControlsTest, ItemTileLabelSheetOpensTheChosenPrintRoute)
{
    DBDishes::addDishes(Json::array({{{"dishid", "77"}, {"dishname", "Hand wash"}, {"price", "120"}}}));
    ASSERT_TRUE(DBDishes::getItemById("77").has_value());
    QStringList routes;
    QString itemName;
    trevkoNav::setRouteOpener([&](QWidget *, QString name, QVariant arg) -> QCoro::Task<DialogResult> {
        routes << name;
        // If the argument held no DishPojo, value() would give a default one and the name check
        // below would fail on an empty string.
        itemName = arg.value<DishPojo>().dishname.value_or(QString());
        co_return std::nullopt;
    });
    ItemUI tile(QVariantMap{{"dishid", "77"}, {"dishname", "Hand wash"}, {"price", "120"}}, {}, window.get());
    tile.show();
    auto p = startVoid(tile.printLabel());
    DialogHost *h = waitDialog("PrintLabelSheet");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->kind(), DialogHost::Kind::BottomSheet);
    EXPECT_EQ(h->content()->findChild<QLabel *>("title")->text(), QString::fromUtf8("Print label — Hand wash"));
    QTest::mouseClick(h->content()->findChild<QToolButton *>("receiptPrinter"), Qt::LeftButton);
    ASSERT_TRUE(testenv::waitUntil([&] { return p->done; }));
    EXPECT_EQ(routes, QStringList{"EscposPrint"});
    EXPECT_EQ(itemName, "Hand wash");

    // Dismissing the sheet opens nothing.
    auto q = startVoid(tile.printLabel());
    h = waitDialog("PrintLabelSheet");
    ASSERT_NE(h, nullptr);
    tapBeside(h);
    ASSERT_TRUE(testenv::waitUntil([&] { return q->done; }));
    // The one route is from the first round; a second entry would mean that dismissing had opened
    // something.
    EXPECT_EQ(routes.size(), 1);
    trevkoNav::setRouteOpener({});
}

// Lays a button under the note and clicks where the note is drawn, to show that the note takes no
// mouse input. It then updates and hides the note to check that a window reuses one note and loses
// it on hide.
TEST_F(ControlsTest, KitchenLabelNoteShowsProgressAndLetsClicksThrough)
{
    // The shared controls install the note's drawing at load.
    auto &progress = BackgroundPrintProgress::current();
    auto *sell = new QPushButton("Sell", window.get());
    sell->setGeometry(0, 0, 1000, 700); // the note sits on top of it
    sell->show();
    int clicks = 0;
    QObject::connect(sell, &QPushButton::clicked, [&] { ++clicks; });

    progress.show(sell, 2, 5);
    BackgroundPrintNote *note = BackgroundPrintNote::of(sell);
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->parentWidget(), window.get());
    EXPECT_EQ(note->findChild<QLabel *>("backgroundPrintText")->text(), "Kitchen labels 2/5");
    EXPECT_EQ(note->findChild<QProgressBar *>("backgroundPrintBar")->value(), 2);
    window->grab().save(testenv::outputDir() + "/kitchen_label_note.png");
    // No dialog: the till keeps selling under the note.
    EXPECT_TRUE(DialogHost::openHosts().empty());
    // QTest sends the event straight to the widget it is given, so childAt is used to find the one
    // that a real press at this point would reach.
    QTest::mouseClick(window->childAt(note->geometry().center()), Qt::LeftButton);
    const QPoint underNote = note->geometry().center();
    // mapFrom turns the window point into the button's own coordinates. This click and the one
    // above make the 2 expected below.
    QTest::mouseClick(sell, Qt::LeftButton, {}, sell->mapFrom(window.get(), underNote));
    EXPECT_EQ(window->childAt(underNote), sell);
    EXPECT_EQ(clicks, 2);

    // A full count does not remove the note; only hide does.
    progress.show(sell, 5, 5);
    EXPECT_EQ(BackgroundPrintNote::of(sell), note); // one note per window
    EXPECT_EQ(note->findChild<QLabel *>("backgroundPrintText")->text(), "Kitchen labels 5/5");
    progress.hide(sell);
    EXPECT_EQ(BackgroundPrintNote::of(sell), nullptr);
}
