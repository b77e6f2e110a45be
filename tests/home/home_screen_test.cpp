// The home screen's opening, services, quit question, app bar actions and
// menu, the queue screen, and the queue restore, with a fake billing screen
// (and the real one for the screenshot).

#include "home_fixture.h"

#include "database/db_cuisine.h"
#include "database/db_dishes.h"
#include "database/db_queue.h"
#include "database/sql_statements.h"
#include "database/db_waiter.h"
#include "flows/sale_router.h"
#include "helper/app_const.h"
#include "helper/offer_helper.h"
#include "main.h"
#include "model/master_records.h"
#include "provider/place_order_provider.h"
#include "ui/common/routegenerator.h"
#include "screens/home/home_screen.h"
#include "screens/home/queue_screen.h"
#include "screens/placeorder/place_order.h"
#include "support/fake_billing_screen.h"
#include "services/pending_count_service.h"
#include "services/upload_order_service.h"
#include "services/waiter_service.h"
#include "ui/common/trevko_alert.h"
#include "ui/common/trevko_theme.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>

namespace {

// Instances append to their own list of call names in the order the calls arrive, so a test can
// check both which billing methods the home screen used and their sequence. Apart from clearData,
// the overrides only record; none of them changes the order type or the total, which tests set
// directly on the object.
class FakeBilling final : public FakeBillingBase {
public:
    // The class does not empty this list itself, so a size compared in a test counts the calls
    // since the object was built. Table tests that look at the first and last call build a new
    // FakeBilling in each round for that reason.
    QStringList calls;
    QCoro::Task<void> cal(CalArgs) override
    {
        calls << "cal";
        co_return;
    }
    void refreshDishList() override { calls << "refreshDishList"; }
    QCoro::Task<void> clearData(bool, bool skipopendinein) override
    {
        // The flag goes into the recorded text, so a test can tell a clear that skips the open
        // dine-in step, "clearData(skip)", from a plain "clearData".
        calls << (skipopendinein ? "clearData(skip)" : "clearData");
        // The cart lists are static and outlive a screen. Recording the call would not be enough:
        // the stock test restores twice in one body and expects the second restore to begin from
        // an empty cart.
        AppConst::dishorederlist = {};
        AppConst::selidlist = {};
        co_return;
    }
    void backClick() override { calls << "backClick"; }
    void resetOrder() override { calls << "resetOrder"; }
};

// An item of the catalogue download.
Json item(int id, const char *name)
{
    // The amounts agree with each other: 9 before tax plus 1 of tax gives the price of 10. The id
    // goes in as a number while prices are text, and category "1" matches the one storeTeaShelf
    // adds. Stock fields are left out, so a test that needs stock tracking adds them to the
    // result.
    return Json{{"dishid", id},         {"cusineid", "1"}, {"dishname", name}, {"price", "10"},
                {"price_without_tax", "9"}, {"tax_amt", "1"},
                {"tax_data", Json::array({Json{{"id", "1"}, {"text", "GST"}, {"value", "10"}, {"tax_amount", "0"}}})}};
}

// Adds to the shared fixture a till that is ready to bill: version stored, catalogue recorded,
// store setup done. A test then breaks the one condition it is about before calling openHome,
// since the screen reads these settings while it starts.
class HomeScreenTest : public HomeFixture {
protected:
    // Everything here runs before a screen exists. Tests call openHome themselves, which leaves
    // them room to change a setting, a server reply or a dialog script first.
    void SetUp() override
    {
        // The base comes first because it starts the server and installs the manual clock, and the
        // lines below set replies on the one and change the mode of the other.
        HomeFixture::SetUp();
        // With automatic advance off, a delay on this clock ends when a test moves the time. That
        // is what lets a test stop at 499 ms, look around, and then add the last millisecond.
        clock.setAutoAdvance(false);
        // The stored version has to equal the screen's own, otherwise the opening goes into the
        // settings download and starts no services. Tests of that road store an empty version
        // instead.
        KeyConst::saveString("app_version", QString::fromLatin1(HomeScreen::kAppVersion));
        KeyConst::saveString("restaurant_name", QStringLiteral("Leaf Store"));
        KeyConst::saveString("menu_ui", QStringLiteral("vertical"));
        KeyConst::saveString("terminal_id", QStringLiteral("T1"));
        // Marks the store setup as already dealt with, so the wizard offer does not get in the way
        // of tests about something else.
        KeyConst::saveVal("retail_onboarding_done", true);
        KeyConst::saveString("captain_port", QStringLiteral("0"));
        // The outlet's catalogue was downloaded (its item step ran).
        KeyConst::saveString("brand_id", QStringLiteral("b1"));
        // The record counts as this outlet's because its brandId "b1" equals the brand_id stored
        // above and its restId "12" equals the rest_id the base fixture stores. With restId "99"
        // the screen shows the no-catalogue page instead of billing.
        KeyConst::saveString("last_sync_data", QStringLiteral(R"({"brandId":"b1","restId":"12","date":"2026-01-01 09:00:00"})"));
        server.setReply("splashscreen_api", Reply::json(Json{{"success", "1"}}));
        server.setReply("check_waiter_login", Reply::json(Json{{"user_exist", "yes"}}));
        server.setReply("register_device_socket", Reply::json(Json{{"success", 0}}));
        // The scope has to exist before a screen is opened. The provider taken from it on the next
        // line is borrowed and is valid as long as the scope is.
        scope = std::make_unique<AppScope>();
        provider = &scope->placeOrderProvider();
        // A plain label takes the place of the billing screen, which keeps these tests to the home
        // screen's own behaviour. The tests that want the real billing screen set an empty factory
        // before openHome.
        HomeScreen::setBillingFactory([](HomeScreen *) {
            auto *w = new QLabel("billing");
            w->setObjectName("fakeBillingWidget");
            return w;
        });
        // Quitting for real would end the test program, so the action just counts. The lambda
        // captures this fixture, and TearDown therefore takes it out again.
        HomeScreen::setQuitAction([this] { ++quits; });
        // Cart and offer lists are static and would carry lines over from the previous test, so
        // all four are emptied here.
        AppConst::dishorederlist = {};
        AppConst::selidlist = {};
        OfferHelper::offerItemList = {};
        OfferHelper::offerIds = {};
    }
    void TearDown() override
    {
        // The order matters. The screen goes first, while the host it was built on, the scope and
        // the hooks are still there. The hooks go next, since one captures this fixture, then the
        // scope, and last the base, which destroys the host. Were the host to go first, it would
        // delete its child screen and leave this pointer dangling.
        home.reset();
        HomeScreen::setBillingFactory({});
        HomeScreen::setQuitAction({});
        scope.reset();
        HomeFixture::TearDown();
    }
    // Gives the screen the wanted shape and runs the event loop once. It does not wait for loading
    // or for the services; tests wait for the state they need. The returned pointer is also kept
    // in home, which owns the screen.
    HomeScreen *openHome(QSize size = QSize(1024, 720))
    {
        host->resize(size);
        // The new screen is constructed before reset deletes the old one, so on a second openHome
        // without a home.reset() in between the two exist together for a moment.
        home.reset(new HomeScreen(host.get()));
        home->resize(size);
        home->show();
        QCoreApplication::processEvents();
        return home.get();
    }
    // The condition is never true, so this runs the event loop until the limit of 50 is used up
    // and ignores the result. Tests use it before checking that something did not happen. The
    // manual clock stands still meanwhile, so it does not bring a service start closer.
    void settle() { testenv::waitUntil([] { return false; }, 50); }

    std::unique_ptr<AppScope> scope;
    // Not owned: it points into scope and must not be used after scope is reset.
    PlaceOrderProvider *provider = nullptr;
    std::unique_ptr<HomeScreen> home;
    // Number of times the quit action ran; the quit test expects 0 after a refusal and 1 after
    // "yes".
    int quits = 0;
};

// A version mismatch leads to the settings download. While that has not succeeded, the opening
// stops there: no uploader, no hold on the window's close button and no splashscreen_api request,
// however much time passes.
TEST_F(HomeScreenTest, VersionMismatchDownloadsSettingsFirstAndStartsNothing)
{
    KeyConst::saveString("app_version", QString());
    KeyConst::saveString("updatetime", QStringLiteral("2026-01-01"));
    // The answer is queued before the screen opens, because the dialog can appear as soon as the
    // event loop runs. An empty result stands for a dialog closed without an outcome.
    DialogScript::push("SyncDialog", std::nullopt);
    openHome();
    ASSERT_TRUE(testenv::waitUntil([] { return DialogScript::opened().contains("SyncDialog"); }));
    // The settings-only download asks for no choice first.
    EXPECT_FALSE(DialogScript::opened().contains("SyncChoiceDialog"));
    // The stored update time was set to a date above, so finding it empty shows that the mismatch
    // cleared it.
    EXPECT_EQ(KeyConst::retriveString("updatetime"), "");
    // 2000 ms is four times the 500 ms the services wait, so a start that was merely delayed would
    // have shown by now.
    clock.advance(std::chrono::milliseconds(2000));
    settle();
    EXPECT_EQ(home->uploader(), nullptr);
    EXPECT_FALSE(home->closeInterceptionInstalled());
    EXPECT_TRUE(server.requestsTo("splashscreen_api").empty());
}

// Each case opens a screen, checks both sides of the half-second mark, then destroys the screen
// and checks that its services went with it. The uploader runs in every case, the online poll when
// either of its two settings is on, and the LAN server just for auto_captain.
TEST_F(HomeScreenTest, ServicesStartHalfASecondAfterOpeningAndStopWithTheScreen)
{
    struct Case {
        const char *name;
        bool custApp, onlineOrder, autoCaptain;
    };
    const Case cases[] = {
        {"nothing wanted", false, false, false},
        {"online orders only", false, true, false},
        {"customer app and LAN server", true, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KeyConst::saveVal("cust_app", c.custApp);
        KeyConst::saveVal("online_order", c.onlineOrder);
        KeyConst::saveVal("auto_captain", c.autoCaptain);
        openHome();
        // Waiting for the load first makes sure the delay is already running before the clock
        // moves; time advanced earlier might not count toward it.
        ASSERT_TRUE(testenv::waitUntil([&] { return home->loaded() && home->closeInterceptionInstalled(); }));
        EXPECT_EQ(home->title(), "Leaf Store");
        // 499 ms is one short of the delay: the progress mark is still there, and neither the
        // uploader nor the billing widget exists. The single millisecond added further down
        // completes the 500 and brings both.
        clock.advance(std::chrono::milliseconds(499));
        settle();
        EXPECT_EQ(home->uploader(), nullptr);
        EXPECT_NE(home->findChild<QWidget *>("homeProgress"), nullptr);
        EXPECT_EQ(home->billingWidget(), nullptr);
        clock.advance(std::chrono::milliseconds(1));
        ASSERT_TRUE(testenv::waitUntil([&] { return home->uploader() != nullptr; }));
        EXPECT_TRUE(home->uploader()->isActive());
        EXPECT_EQ(home->onlinePoll() != nullptr, c.custApp || c.onlineOrder);
        EXPECT_EQ(home->lanServer() != nullptr, c.autoCaptain);
        ASSERT_NE(home->billingWidget(), nullptr);
        EXPECT_TRUE(home->billingWidget()->isVisibleTo(home.get()));
        // This service belongs to the scope, not to the screen, so the reference stays valid after
        // home.reset() and can show that the screen stopped it on its way out.
        WaiterService &lan = scope->waiterService();
        EXPECT_EQ(lan.running, c.autoCaptain);
        // QPointer turns null when its object is deleted. Taken before the reset, these two prove
        // that the services were destroyed with the screen and not just stopped. In the case
        // without a poll the pointer is null from the start and the check passes trivially.
        QPointer<UploadOrderService> uploader = home->uploader();
        QPointer<PendingCountService> poll = home->onlinePoll();
        home.reset();
        EXPECT_TRUE(!uploader);
        EXPECT_TRUE(!poll);
        EXPECT_FALSE(lan.running);
    }
}

// Covers two things that happen on opening: the store setup wizard offered to a till without
// items, and the status reply written into the settings.
TEST_F(HomeScreenTest, StoreSetupOfferAndStatusRefresh)
{
    KeyConst::saveVal("retail_onboarding_done", false);
    // The expected mapping is: windows_version goes to server_windows_version,
    // whatsapp_care_phone_no to wa_care, and "enable" turns item_stock_history_status on. The
    // reply has no customer care number, and cust_care is expected to stay empty.
    server.setReply("splashscreen_api",
                    Reply::json(Json{{"success", "1"}, {"windows_version", "0.0.2"}, {"whatsapp_care_phone_no", "555"},
                                     {"show_item_stock_activity_report_status", "enable"}}));
    int wizards = 0;
    // The opener counts and returns at once without calling its completion callback. That is why
    // retail_onboarding_done is still false afterwards: showing the wizard does not count as
    // finishing it.
    HomeScreen::setWizardOpener([&](QWidget *, std::function<void()>) -> QCoro::Task<void> {
        ++wizards;
        co_return;
    });
    openHome();
    clock.advance(std::chrono::milliseconds(500));
    ASSERT_TRUE(testenv::waitUntil([&] { return wizards == 1; }));
    ASSERT_TRUE(testenv::waitUntil([&] { return KeyConst::retriveString("server_windows_version") == "0.0.2"; }));
    EXPECT_EQ(KeyConst::retriveString("wa_care"), "555");
    EXPECT_EQ(KeyConst::retriveString("cust_care"), "");
    EXPECT_TRUE(KeyConst::retriveVal("item_stock_history_status"));
    EXPECT_FALSE(KeyConst::retriveVal("retail_onboarding_done"));

    // With items stored, opening only switches the offer off for good.
    DBDishes::addDishes(Json::array({item(1, "Tea")}));
    // The second opening finds one stored item, so it sets the done flag by itself and the wizard
    // count stays at 1.
    openHome();
    clock.advance(std::chrono::milliseconds(500));
    ASSERT_TRUE(testenv::waitUntil([&] { return KeyConst::retriveVal("retail_onboarding_done"); }));
    EXPECT_EQ(wizards, 1);
    // The opener holds a reference to the local counter, so it has to be removed before the test
    // returns.
    HomeScreen::setWizardOpener({});
}

// Guarded references to the screen (QPointer and friends) are counted; one
// released too often frees the count while a request still holds it, and a
// screen replaced mid-request then crashes.
int guardedReferences(QObject *o)
{
    // getAndRef creates the count if there is none and takes a reference for this function; the
    // subtraction leaves that one out and the deref gives it back. The result still includes the
    // reference the object holds on itself, so compare two readings rather than reading the number
    // as a count of pointers. These are Qt internals and may change with the Qt version.
    QtSharedPointer::ExternalRefCountData *d = QtSharedPointer::ExternalRefCountData::getAndRef(o);
    const int n = d->weakref.loadRelaxed() - 1;
    d->weakref.deref();
    return n;
}

// Opens the wizard, keeps its completion callback as a wizard would, then drops it, and compares
// the reference count at each stage. With n references before, n + 1 are expected while the
// callback lives and n again afterwards. A result below n would mean something was released twice.
TEST_F(HomeScreenTest, TheWizardRoundTripReleasesWhatItHeld)
{
    std::function<void()> kept;
    HomeScreen::setWizardOpener([&](QWidget *, std::function<void()> onDone) -> QCoro::Task<void> {
        kept = onDone;
        co_return;
    });
    openHome();
    // Start-up work can hold guarded references of its own for a while; letting it run out first
    // gives a steady number to compare with.
    settle();
    const int before = guardedReferences(home.get());
    testenv::run(home->openWizard());
    ASSERT_TRUE(kept);
    EXPECT_EQ(guardedReferences(home.get()), before + 1); // the callback kept by the wizard
    // Clearing the function destroys the captured guard, so the count must fall back at this point
    // without the event loop running.
    kept = nullptr;
    EXPECT_EQ(guardedReferences(home.get()), before);
    HomeScreen::setWizardOpener({});
}

// Without a waiter id the screen must leave for the login page and sign the outlet out as well,
// which is visible in the emptied rest_id.
TEST_F(HomeScreenTest, MissingIdentitySignsOutToLogin)
{
    KeyConst::saveString("waiterid", QString());
    // A local navigator serves as the global root for this test. It is unset at the end because
    // the root pointer would otherwise refer to a destroyed object.
    Navigator nav;
    Navigator::setRoot(&nav);
    // A bare widget with the right object name is enough, as the wait below recognises the page by
    // that name.
    RouteGenerator::registerScreen("LoginScreen", [](const RouteTarget &) {
        auto w = std::make_unique<QWidget>();
        w->setObjectName("LoginScreen");
        return w;
    });
    openHome();
    ASSERT_TRUE(testenv::waitUntil([&] { return nav.topPage() && nav.topPage()->objectName() == "LoginScreen"; }));
    EXPECT_EQ(KeyConst::retriveString("rest_id"), ""); // the outlet is signed out too
    Navigator::setRoot(nullptr);
}

// Closing the window asks a question first. The test goes through "no", a dismissed dialog and
// "yes", and checks after each what is still running.
TEST_F(HomeScreenTest, QuitQuestionStopsEveryServiceBeforeQuitting)
{
    KeyConst::saveVal("online_order", true);
    KeyConst::saveVal("auto_captain", true);
    openHome();
    clock.advance(std::chrono::milliseconds(500));
    ASSERT_TRUE(testenv::waitUntil([&] { return home->uploader() && home->lanServer(); }));
    ASSERT_TRUE(home->closeInterceptionInstalled());
    // The event is sent straight to the window and handled before sendEvent returns, while the
    // dialog's answer arrives later through the event loop. So the close is refused even on the
    // way to a "yes"; the quit action follows once the services have stopped. A close event starts
    // out accepted, so false means the screen held it.
    auto closeWindow = [&] {
        QCloseEvent ev;
        QApplication::sendEvent(host.get(), &ev);
        return ev.isAccepted();
    };
    // "No", and a dismissed question: the window stays, nothing stops.
    for (DialogResult answer : {DialogResult(QVariant(false)), DialogResult(std::nullopt)}) {
        DialogScript::push("QuitAppDialog", answer);
        EXPECT_FALSE(closeWindow());
        settle();
        EXPECT_EQ(quits, 0);
        EXPECT_TRUE(home->uploader()->isActive());
        EXPECT_TRUE(scope->waiterService().running);
    }
    // Opens the database on purpose: without an open connection, the later check that quitting
    // closed it would prove nothing.
    DBCuisine::db().database();
    ASSERT_TRUE(DBCuisine::db().isOpen());
    DialogScript::push("QuitAppDialog", QVariant(true));
    EXPECT_FALSE(closeWindow());
    ASSERT_TRUE(testenv::waitUntil([&] { return quits == 1; }));
    // The services still exist at this point and are merely inactive. They are deleted with the
    // screen, which is why these pointers can still be used.
    EXPECT_FALSE(home->uploader()->isActive());
    EXPECT_FALSE(home->onlinePoll()->isActive());
    EXPECT_FALSE(scope->waiterService().running);
    EXPECT_FALSE(DBCuisine::db().isOpen());
    // Once answered, the window is no longer held.
    EXPECT_TRUE(closeWindow());
}

// Clicks each button of the real dialog and reads what the caller gets: false for quitNo, true for
// quitYes. Both are answers, unlike a dismissed dialog, which gives an empty result.
TEST_F(HomeScreenTest, QuitDialogButtons)
{
    for (const char *button : {"quitNo", "quitYes"}) {
        // There are two levels here: the outer optional is empty until the coroutine has finished,
        // and the inner DialogResult is empty when a dialog ends without an answer.
        std::optional<DialogResult> r;
        // The closure outlives its coroutine, which reads the captures through it.
        auto ask = [&]() -> QCoro::Task<void> { r = co_await trevkoAlert::openAlertDialog(host.get(), new QuitAppDialog); };
        auto t = ask();
        ASSERT_TRUE(testenv::waitUntil([&] { return topDialog<QuitAppDialog>() != nullptr; }));
        QTest::mouseClick(topDialog<QuitAppDialog>()->findChild<QPushButton *>(button), Qt::LeftButton);
        ASSERT_TRUE(testenv::waitUntil([&] { return r.has_value(); }));
        EXPECT_EQ((*r)->toBool(), QByteArray(button) == "quitYes");
    }
}

// --- app bar ------------------------------------------------------------------------------

TEST_F(HomeScreenTest, AppBarByWindowShape)
{
    openHome(QSize(1024, 720));
    ASSERT_TRUE(testenv::waitUntil([&] { return home->loaded(); }));
    home->redraw();
    EXPECT_NE(home->findChild<QWidget *>("queueBtn"), nullptr);
    EXPECT_NE(home->findChild<QWidget *>("orderKindBtn"), nullptr);
    EXPECT_NE(home->findChild<QWidget *>("userChip"), nullptr);
    // Reduces a menu to its values in menu order, so the list comparisons below check the order of
    // the entries too.
    auto values = [](const std::vector<HomeScreen::MenuEntry> &e) {
        QStringList v;
        for (const auto &m : e) v << m.value;
        return v;
    };
    EXPECT_EQ(values(home->listColumnEntries()), (QStringList{"itemUI_list_1", "itemUI_list_2", "itemUI_list_3"}));

    // Turning the window to portrait takes the queue button off the bar and the three-column
    // choice out of the list menu, although 700 still counts as wide. The cash drawer entry then
    // depends on the provider's permission alone.
    home->resize(700, 900); // portrait, still wide (shortest side 700)
    host->resize(700, 900);
    QCoreApplication::processEvents();
    EXPECT_TRUE(home->portrait());
    EXPECT_EQ(home->findChild<QWidget *>("queueBtn"), nullptr);
    EXPECT_EQ(values(home->listColumnEntries()), (QStringList{"itemUI_list_1", "itemUI_list_2"}));
    EXPECT_FALSE(values(home->moreMenuEntries()).contains("open_drawer"));
    provider->allowOpenCashDrawer = true;
    EXPECT_TRUE(values(home->moreMenuEntries()).contains("open_drawer"));

    // Narrow: the avatar entry only while the modern list is the layout.
    home->resize(500, 800);
    // The provider field is set directly and the entries are asked for again, so the check covers
    // how the menu is put together and not how a setting is stored.
    provider->listType = "grid";
    EXPECT_FALSE(values(home->moreMenuEntries()).contains("itemUI_modernList_avatar"));
    provider->listType = "modernList";
    EXPECT_TRUE(values(home->moreMenuEntries()).contains("itemUI_modernList_avatar"));
}

// Choosing the layout in use must not write; choosing another must reach both the stored setting
// and the provider.
TEST_F(HomeScreenTest, LayoutChoicesStoreOnlyChanges)
{
    openHome();
    KeyConst::saveString("listType", "grid");
    KeyConst::saveString("columnlistType", "2");
    // The values were written straight to the store, so the provider has to read them in before it
    // agrees with them.
    testenv::run(provider->getConfig());
    ASSERT_EQ(provider->listType, "grid");
    // The layout already set: nothing stored, no reload.
    KeyConst::saveString("listType", "sentinel");
    // The store now says "sentinel" while the provider still says "grid". Choosing grid is
    // therefore no change for the provider, and a write would show by replacing the sentinel with
    // "grid".
    testenv::run(home->chooseMenu("itemUI_grid"));
    EXPECT_EQ(KeyConst::retriveString("listType"), "sentinel");
    KeyConst::saveString("listType", "grid");

    testenv::run(home->chooseMenu("itemUI_modernGrid"));
    EXPECT_EQ(KeyConst::retriveString("listType"), "modernGrid");
    EXPECT_EQ(provider->listType, "modernGrid");

    // One choice changes two settings: the column count becomes 3 and the layout switches from
    // modernGrid to list.
    testenv::run(home->chooseListColumn("itemUI_list_3"));
    EXPECT_EQ(KeyConst::retriveString("columnlistType"), "3");
    EXPECT_EQ(provider->listType, "list");
    EXPECT_EQ(provider->columnListType, 3);

    // The avatar entry is a toggle, so the test compares with the value found beforehand instead
    // of assuming one. Choosing it also selects the modern list.
    const bool avatar = provider->mlAvatar;
    testenv::run(home->chooseModernList("itemUI_modernList_avatar"));
    EXPECT_EQ(provider->mlAvatar, !avatar);
    EXPECT_EQ(provider->listType, "modernList");
}

// Runs through the guards of three actions on one screen. The steps build on each other: the cart
// line added for hold is still there when syncData is tried, and the billing calls add up across
// the test.
TEST_F(HomeScreenTest, OrderKindHoldAndSyncGuards)
{
    FakeBilling billing;
    openHome();
    // Not a take-away order: the toggle does nothing.
    billing.orderType = "dinein";
    testenv::run(home->toggleOrderKind());
    EXPECT_FALSE(DialogScript::opened().contains("CustomListDialog"));
    billing.orderType = "takeaway";
    // Answer 1 is the choice that turns estimate mode on, as the check after the toggle shows.
    DialogScript::push("CustomListDialog", QVariant(1));
    testenv::run(home->toggleOrderKind());
    EXPECT_TRUE(provider->estimateOrder);
    // The app bar follows the settings model at once.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The deferred deletions are carried out just before because findChild takes a button by name
    // and could otherwise return a replaced one that still shows the old text.
    EXPECT_TRUE(home->findChild<QToolButton *>("orderKindBtn")->text().startsWith("Estimate"));

    // Hold: an empty cart or a dine-in order resets without a dialog.
    testenv::run(home->hold());
    // Comparing the whole list also shows that toggling the order kind made none of the recorded
    // billing calls.
    EXPECT_EQ(billing.calls, QStringList{"resetOrder"});
    DishOrderPojo line;
    line.dishname = QStringLiteral("Tea");
    AppConst::dishorederlist = {line};
    billing.orderType = "dinein";
    testenv::run(home->hold());
    EXPECT_EQ(billing.calls.size(), 2);
    billing.orderType = "takeaway";
    // An outlet that keeps no held carts is offered only the clear.
    KeyConst::saveString("brand_id", QStringLiteral("tarve194"));
    // The dialog is dismissed, so the cart must stay: the call count remains 2 and nothing is
    // parked.
    DialogScript::push("ClearCart", std::nullopt);
    testenv::run(home->hold());
    EXPECT_TRUE(DialogScript::opened().contains("ClearCart"));
    EXPECT_EQ(billing.calls.size(), 2);
    EXPECT_TRUE(DBQueue::getOrders().empty());

    // A download with lines in the cart: the alert, no download.
    DialogScript::push("TrevkoSimpleAlert", std::nullopt);
    // The cart still holds the Tea line, because the clear was dismissed. That alone must stop the
    // download before its choice dialog.
    testenv::run(home->syncData(false));
    EXPECT_TRUE(DialogScript::opened().contains("TrevkoSimpleAlert"));
    EXPECT_FALSE(DialogScript::opened().contains("SyncChoiceDialog"));
    EXPECT_FALSE(DialogScript::opened().contains("SyncDialog"));
}

// Refused taps come first, then the one setup that allows a switch. A device code takes precedence
// over the quick switch setting: with both in the way, the device code reason is given.
TEST_F(HomeScreenTest, UserSwitchOnlyWithQuickSwitchAndNoDeviceCode)
{
    Waiter other;
    // Id 5 differs from the signed-in waiter, 3, so there is someone to switch to, and this waiter
    // is expected to be the single row in the list.
    other.wid = 5;
    other.wnm = QStringLiteral("ravi");
    other.role = QStringLiteral("Cashier");
    other.kdkShow = QStringLiteral("no");
    DBWaiter::addwaiter(other);
    Navigator nav;
    Navigator::setRoot(&nav);
    openHome();
    // A tap that switches nothing says why, and opens no list.
    const struct {
        const char *name;
        const char *deviceCode;
        bool quickSwitch;
        const char *reason;
    } refused[] = {
        {"device-code till", "DC", true, "txt_user_switch_device_code"},
        {"device-code till, switch off", "DC", false, "txt_user_switch_device_code"},
        {"quick switch off", "", false, "txt_user_switch_off"},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.name);
        // Recorded events pile up from case to case; emptying them lets the check below demand
        // exactly one toast.
        feedback.events.clear();
        KeyConst::saveVal("quick_user_switch", c.quickSwitch);
        KeyConst::saveString("device_code", QString::fromLatin1(c.deviceCode));
        testenv::run(home->userSwitch());
        EXPECT_FALSE(DialogScript::opened().contains("ChangeWaiterDialog"));
        const QString why = trevko::tr(QString::fromLatin1(c.reason));
        // A key without a translation comes back as the key itself, so this catches a missing
        // text, which the toast comparison would let through.
        EXPECT_NE(why, QString::fromLatin1(c.reason)) << "no text for the reason";
        EXPECT_EQ(feedback.toasts(), std::vector<QString>{why});
    }
    EXPECT_NE(trevko::tr("txt_user_switch_device_code"), trevko::tr("txt_user_switch_off"));

    KeyConst::saveVal("quick_user_switch", true);
    KeyConst::saveString("device_code", QString());
    feedback.events.clear();
    size_t offered = 0;
    // The function runs on the open dialog's content, so the rows can be counted while they exist.
    // Its return value is then the user's choice, here the other waiter.
    DialogScript::pushFn("ChangeWaiterDialog", [&](QWidget *c) -> DialogResult {
        offered = c->findChildren<QWidget *>(QRegularExpression("^waiterRow")).size();
        return QVariant::fromValue(other);
    });
    testenv::run(home->userSwitch());
    EXPECT_EQ(offered, 1u);
    EXPECT_TRUE(feedback.toasts().empty());
    ASSERT_NE(nav.topPage(), nullptr);
    // A successful switch ends on a page named HomeScreen in the navigator, not on the screen this
    // test opened directly.
    EXPECT_EQ(nav.topPage()->objectName(), "HomeScreen");
    Navigator::setRoot(nullptr);
}

// --- queue ---------------------------------------------------------------------------------

QString parked(const Json &lines) { return QString::fromStdString(lines.dump()); }

// A held-cart row as the queue table gives it.
QVariantMap parkedRow(const Json &lines)
{
    // The cart goes in as text under queuedata, so the restore has to parse it as it would a
    // stored row. The id is a fixed 1, and the tests using this helper need no such row in the
    // database.
    QVariantMap row;
    row.insert("id", 1);
    row.insert("queuedata", parked(lines));
    return row;
}

// The next simple alert's texts go into text, '|' apart; it is dismissed.
void captureAlert(QString &text)
{
    // Clearing first drops answers left over from an earlier case, so the next simple alert is
    // sure to meet this function.
    DialogScript::clear();
    // The text is captured by reference, so the caller's string has to outlive the alert. Texts
    // are appended rather than replaced, which is why callers declare a new string for each case.
    DialogScript::pushFn("TrevkoSimpleAlert", [&text](QWidget *w) -> DialogResult {
        for (QLabel *l : w->findChildren<QLabel *>()) text += l->text() + "|";
        return std::nullopt;
    });
}

// Builds one stored cart line with id and quantity as text. The entries of extra are written last,
// so they add fields such as offer or bogoId and would replace a basic field of the same name.
Json line(int id, const char *name, const char *qty, Json extra = Json::object())
{
    Json o{{"dishid", std::to_string(id)}, {"dishname", name}, {"qty", qty}, {"sold_by", "each"}};
    for (auto it = extra.begin(); it != extra.end(); ++it) o[it.key()] = it.value();
    return o;
}

// With stock checked, Milk stays (3 of 5), Eggs stays (3 of 3) and Salt goes (4 of 2). Bag stays
// because its stock is not tracked, Rice because its stock is blank, and Gone because no stored
// item has its id. The free Milk line moves to the offer list, so it is in neither expected cart.
TEST_F(HomeScreenTest, QueueRestoreKeepsLinesWithinStock)
{
    auto dish = [](int id, const char *name, const char *track, const char *stock) {
        Json d = item(id, name);
        d["composite_item_track_stock"] = track;
        d["in_stock"] = stock;
        return d;
    };
    DBDishes::addDishes(Json::array({dish(1, "Milk", "true", "5"), dish(2, "Eggs", "true", "3"), dish(3, "Salt", "true", "2"),
                                     dish(4, "Bag", "false", "0"), dish(5, "Rice", "true", "")}));
    // The last line has an offer text but no bogoId, so its key is made from the offer: id "7" and
    // paid item 1 give "7_1".
    const Json data = Json::array({line(1, "Milk", "3"), line(2, "Eggs", "3"), line(3, "Salt", "4"), line(4, "Bag", "9"),
                                   line(5, "Rice", "9"), line(9, "Gone", "1"),
                                   line(1, "Milk free", "1", {{"offer", R"({"discount_type":"bogo","id":"7","paid_item_id":1})"}})});
    const QVariantMap row = parkedRow(data);
    struct Case {
        const char *name;
        bool lowStockPunch;
        QStringList kept;
        bool alert;
    };
    const Case cases[] = {
        // Stock equal to the quantity keeps the line (as the billing screen does).
        {"stock checked", false, {"Milk", "Eggs", "Bag", "Rice", "Gone"}, true},
        {"low-stock punching allowed", true, {"Milk", "Eggs", "Salt", "Bag", "Rice", "Gone"}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeBilling billing;
        KeyConst::saveVal("lowstockpunch", c.lowStockPunch);
        // The restore goes by the provider's copy of the setting, which follows the store when the
        // configuration is read again.
        testenv::run(provider->getConfig());
        ASSERT_EQ(provider->lowStockPunch, c.lowStockPunch);
        openHome();
        QString alertText;
        captureAlert(alertText);
        testenv::run(home->restoreParkedRow(row));
        QStringList names;
        for (const auto &l : AppConst::dishorederlist) names << l.dishname.value_or("");
        EXPECT_EQ(names, c.kept);
        // The list of selected ids runs alongside the cart, one entry for each line. A line
        // dropped for low stock must be missing from both.
        EXPECT_EQ(AppConst::selidlist.size(), AppConst::dishorederlist.size());
        ASSERT_EQ(OfferHelper::offerItemList.size(), 1u);
        EXPECT_EQ(OfferHelper::offerIds, std::vector<QString>{"7_1"});
        // The old cart has to be emptied before lines are put in, and the totals worked out after
        // the last one, so the first and last calls are fixed while those between are left open.
        EXPECT_EQ(billing.calls.first(), "clearData(skip)");
        EXPECT_EQ(billing.calls.last(), "cal");
        // An expected alert gets up to 2000 to appear and ends the wait early; where none is
        // expected, 100 is enough to notice a wrong one. The result is not checked here because
        // the next lines judge the text.
        testenv::waitUntil([&] { return !alertText.isEmpty(); }, c.alert ? 2000 : 100);
        EXPECT_EQ(alertText.contains("Low Stock"), c.alert);
        // The alert names the item with the stock on hand, 2, and not with the 4 that were parked.
        if (c.alert) EXPECT_TRUE(alertText.contains("Salt:2"));
        EXPECT_FALSE(alertText.contains("Eggs"));
    }
}

// A stored reward line joins the line its units were taken from; the stock
// is checked on that line as it comes back, not on each stored line alone.
TEST_F(HomeScreenTest, QueueRestoreKeepsRewardUnitsWithinStock)
{
    Json cream = item(1, "Cream");
    cream["composite_item_track_stock"] = "true";
    cream["in_stock"] = "3";
    DBDishes::addDishes(Json::array({cream}));
    KeyConst::saveVal("lowstockpunch", false);
    testenv::run(provider->getConfig());
    // The type "reelo_offer" marks a reward, as opposed to the "bogo" free lines in the other
    // tests: its units go back into the cart and not into the offer list.
    const char *reward = R"({"id":"77","type":"reelo_offer","discount_type":"percentage","discount_percentage":"10"})";
    struct Case {
        const char *name;
        const char *rewardQty;
        const char *restoredQty;
        bool alert;
    };
    // The stock is 3 and the plain line holds 2. A reward of 1 makes 2 + 1 = 3, which is allowed
    // and raises no alert. A reward of 2 would make 4, so the line stays at 2 and the alert
    // reports "Cream:3".
    const Case cases[] = {
        {"the line reaches the stock", "1", "3", false},
        // Each stored line (2 and 2) alone is within the stock; together they are not.
        {"the line would pass the stock", "2", "2", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Json data = Json::array({line(1, "Cream", "2", {{"price", "100"}}),
                                       line(1, "Cream", c.rewardQty, {{"price", "100"}, {"offer", reward}, {"bogoId", "77_1"}})});
        FakeBilling billing;
        openHome();
        QString alertText;
        captureAlert(alertText);
        testenv::run(home->restoreParkedRow(parkedRow(data)));
        ASSERT_EQ(AppConst::dishorederlist.size(), 1u);
        EXPECT_EQ(AppConst::dishorederlist[0].qty, c.restoredQty);
        // In both cases no reward is left over, including the one whose units could not be taken
        // back.
        EXPECT_TRUE(OfferHelper::offerItemList.empty());
        if (c.alert)
            EXPECT_TRUE(testenv::waitUntil([&] { return alertText.contains("Cream:3"); })) << alertText.toStdString();
        else
            EXPECT_TRUE(alertText.isEmpty()) << alertText.toStdString();
    }
}

// A free line comes back under the key it was parked with; the offer text's
// own "paid_item_id" (two items here) gives it only to a line that has none.
TEST_F(HomeScreenTest, QueueRestoreKeepsTheFreeLinesOwnKeys)
{
    DBDishes::addDishes(Json::array({item(13, "Soap"), item(5, "Tea")}));
    // The paid item id is the text "13,14", two items in one string. Building a key from it gives
    // "61_13,14", which differs from the "61_13" the cart line was parked with and would no longer
    // match it.
    const char *offer = R"({"discount_type":"bogo","id":"61","paid_item_id":"13,14"})";
    const Json data = Json::array({line(13, "Soap", "2", {{"bogoId", "61_13"}}),
                                   line(5, "Tea", "1", {{"offer", offer}, {"bogoId", "61_13"}}),
                                   line(5, "Tea older", "1", {{"offer", offer}})});
    const QVariantMap row = parkedRow(data);
    FakeBilling billing;
    openHome();
    testenv::run(home->restoreParkedRow(row));
    ASSERT_EQ(AppConst::dishorederlist.size(), 1u);
    EXPECT_EQ(AppConst::dishorederlist[0].bogoId, "61_13");
    // The cart keeps just the Soap line. Both Tea lines go to the offer list in their stored
    // order: the first with its own key, the second, which has none, with the one made from the
    // offer.
    ASSERT_EQ(OfferHelper::offerItemList.size(), 2u);
    EXPECT_EQ(OfferHelper::offerIds, (std::vector<QString>{"61_13", "61_13,14"}));
}

// A held cart that was converted from an estimate comes back from the queue
// as that estimate's sale: selling it marks the estimate.
TEST_F(HomeScreenTest, QueueRestoreKeepsTheEstimateTheCartCameFrom)
{
    DBDishes::addDishes(Json::array({item(13, "Soap")}));
    FakeBilling billing;
    openHome();
    AppConst::dishorederlist = {DishOrderPojo::fromJson(line(13, "Soap", "1"))};
    // The second argument is the estimate's id. The cart is parked through the real queue code, so
    // the test covers writing the id as well as reading it back.
    DBQueue::holdFromTab(QString(), QStringLiteral("41"));
    const std::vector<RowMap> rows = DBQueue::getOrders();
    ASSERT_EQ(rows.size(), 1u);
    const Json data = Json::parse(rec::colTextForm(rows[0], "queuedata").toStdString());
    // Cart and estimate id are both cleared, so values found after the restore must have come from
    // the parked row.
    AppConst::dishorederlist.clear();
    SaleRouter::convertingEstimateId.clear();
    testenv::run(home->restoreParkedRow(parkedRow(data)));
    ASSERT_EQ(AppConst::dishorederlist.size(), 1u);
    EXPECT_EQ(SaleRouter::convertingEstimateId, QStringLiteral("41"));
}

// A cart parked with a loyalty reward line: the reward's unit comes back
// into the line it was taken from, plain, and no reward is left; a reward
// line with no such line comes back a plain line of its own.
TEST_F(HomeScreenTest, QueueRestoreGivesRewardUnitsBackPlain)
{
    DBDishes::addDishes(Json::array({item(5, "Tea"), item(6, "Bun")}));
    const char *reward = R"({"id":"77","type":"reelo_offer","discount_type":"percentage","discount_percentage":"10"})";
    // The Tea reward's unit joins the plain Tea line, 1 + 1 = 2. Bun has no plain line, so its 2
    // units become one. The discounts of 10 and 8 that were stored with the reward lines must be
    // gone.
    const Json data = Json::array({line(5, "Tea", "1", {{"price", "100"}}),
                                   line(5, "Tea", "1", {{"price", "100"}, {"offer", reward}, {"tot_discount", "10"}, {"bogoId", "77_5"}}),
                                   line(6, "Bun", "2", {{"price", "40"}, {"offer", reward}, {"tot_discount", "8"}, {"bogoId", "77_6"}})});
    const QVariantMap row = parkedRow(data);
    FakeBilling billing;
    openHome();
    testenv::run(home->restoreParkedRow(row));
    ASSERT_EQ(AppConst::dishorederlist.size(), 2u);
    EXPECT_EQ(AppConst::selidlist, (std::vector<int64_t>{5, 6}));
    const std::vector<std::pair<const char *, const char *>> want{{"5", "2"}, {"6", "2"}};
    for (size_t i = 0; i < want.size(); ++i) {
        const DishOrderPojo &l = AppConst::dishorederlist[i];
        EXPECT_EQ(l.dishid, want[i].first);
        EXPECT_EQ(l.qty, want[i].second);
        // A missing, empty or "0" discount all read as 0 here, so the check does not depend on how
        // the restore clears the field.
        EXPECT_EQ(l.totDiscount.value_or(QString()).toDouble(), 0) << i;
        EXPECT_TRUE(l.offer.value_or(QString()).isEmpty()) << i;
        EXPECT_TRUE(l.bogoId.value_or(QString()).isEmpty()) << i;
    }
    EXPECT_TRUE(OfferHelper::offerItemList.empty());
}

// HOLD holds: the cart goes to the parked orders with the bill's amount and
// a new sale starts, with no question; a sale that may not be parked stays
// and the cashier is told why.
TEST_F(HomeScreenTest, HoldParksTheCartWithItsAmountAndAsksNothing)
{
    FakeBilling billing;
    openHome();
    DishOrderPojo tea;
    tea.dishid = QStringLiteral("5");
    tea.dishname = QStringLiteral("Tea");
    tea.qty = QStringLiteral("1");
    AppConst::dishorederlist = {tea};
    billing.orderType = "takeaway";
    // The amount parked with the cart is this total, and it is read back from the queue row at the
    // end.
    billing.grandTotal = 50.4;
    auto *hold = home->findChild<QToolButton *>("holdBtn");
    ASSERT_NE(hold, nullptr);

    // A sale whose hand-over to the LAN master is unanswered may not be parked.
    PlaceOrderGlobals::currentSale()->unsettled =
        SaleIdentity::UnsettledTry{SaleRouter::kLanRoad, nlohmann::ordered_json::object(), {}, {}};
    // The first click must change nothing: a toast gives the reason, no row is written and no
    // reset is called.
    QTest::mouseClick(hold, Qt::LeftButton);
    ASSERT_TRUE(testenv::waitUntil([&] { return !feedback.toasts().empty(); }));
    EXPECT_EQ(feedback.toasts().back(), SaleRouter::kLanHandOverUnsettledMsg);
    EXPECT_TRUE(DBQueue::getOrders().empty());
    EXPECT_FALSE(billing.calls.contains("resetOrder"));
    // Replaces the sale that has the unanswered hand-over. The cart lines are not touched, so the
    // same Tea can be held by the second click.
    PlaceOrderGlobals::startNewSale();

    // The button is looked up again instead of reusing the pointer, because an app bar rebuilt in
    // the meantime would have a new one.
    hold = home->findChild<QToolButton *>("holdBtn");
    QTest::mouseClick(hold, Qt::LeftButton);
    ASSERT_TRUE(testenv::waitUntil([&] { return billing.calls.contains("resetOrder"); }));
    EXPECT_TRUE(DialogHost::openHosts().isEmpty());
    EXPECT_TRUE(DialogScript::opened().isEmpty()) << DialogScript::opened().join(", ").toStdString();
    const std::vector<RowMap> rows = DBQueue::getOrders();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rec::colTextForm(rows[0], "queuedata").contains("Tea"));
    EXPECT_EQ(rec::colTextForm(rows[0], "queueamount").toDouble(), 50.4);
}

// The parked orders page has its own title, and each row its amount at the
// outlet's decimals (a row parked before amounts were kept shows none).
TEST_F(HomeScreenTest, ParkedOrdersPageShowsItsTitleAndEachAmount)
{
    DishOrderPojo tea;
    tea.dishname = QStringLiteral("Tea");
    AppConst::dishorederlist = {tea};
    // Four rows are parked at the same clock time: without an amount, 1491, 50.4, and a last one
    // written by plain SQL without the amount column. The expected lists show them the other way
    // round, the last one stored first.
    DBQueue::addToQueue("0");
    DBQueue::holdFromTab(QString(), QString(), QStringLiteral("1491"));
    DBQueue::holdFromTab(QString(), QString(), QStringLiteral("50.4"));
    // A row as a hold before amounts were kept left it.
    sqldb::exec(DBCuisine::db().database(), "INSERT INTO tblqueue(queuedata,queuetime,queuetype) VALUES ('[]',?,'0')",
                {Clock::current().now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))});
    Navigator nav;
    Navigator::setRoot(&nav);
    nav.resize(800, 600);
    nav.show();
    RouteGenerator::registerScreen("LoginScreen", [](const RouteTarget &) {
        auto w = std::make_unique<QWidget>();
        w->setObjectName("LoginScreen");
        return w;
    });
    struct Case { const char *decimals; QStringList amounts; };
    for (const Case &c : {Case{"2", {"", "INR 50.40", "INR 1491.00", ""}}, Case{"3", {"", "INR 50.400", "INR 1491.000", ""}}}) {
        SCOPED_TRACE(c.decimals);
        KeyConst::saveString("currency", QStringLiteral("INR"));
        KeyConst::saveString("dval", QLatin1String(c.decimals));
        // A provider made for each case picks up the currency and decimals just stored; it hides
        // the fixture's member of the same name. The wait that follows is needed because the
        // settings arrive after construction. The currency is expected with a trailing space,
        // ready to stand before a number.
        auto provider = std::make_unique<PlaceOrderProvider>(host.get());
        ASSERT_TRUE(testenv::waitUntil([&] {
            return provider->currency == "INR " && provider->decimals == QByteArray(c.decimals).toInt();
        }));
        // Each case starts from a single login page, so the queue page opened on top is the one
        // under test.
        nav.pushNamedAndRemoveAll("Login");
        auto open = [&]() -> QCoro::Task<void> { co_await trevkoNav::openRoute(nav.topPage(), "QueueOrderList"); };
        auto t = open();
        QueueScreen *q = nullptr;
        ASSERT_TRUE(testenv::waitUntil([&] {
            q = qobject_cast<QueueScreen *>(nav.topPage());
            // Having rows is not enough, since the labels are what the test reads, so it waits for
            // both.
            return q && q->rows().has_value() && q->findChild<QLabel *>("queueAmount");
        }));
        EXPECT_EQ(q->findChild<QLabel *>("queueTitle")->text(), trevko::tr("item_queue"));
        EXPECT_NE(trevko::tr("item_queue"), "item_queue");
        QStringList shown;
        for (auto *l : q->findChildren<QLabel *>("queueAmount")) shown << l->text();
        EXPECT_EQ(shown, c.amounts);
        QTest::mouseClick(q->findChild<QToolButton *>("queueBack"), Qt::LeftButton);
        // The page has to be gone before the case ends, because the coroutine waiting on it and
        // its closure both live in the loop body.
        ASSERT_TRUE(testenv::waitUntil([&] { return !qobject_cast<QueueScreen *>(nav.topPage()); }));
    }
    Navigator::setRoot(nullptr);
}

// The home screen's road back from the parked orders marks the sale as one
// brought back, as the billing screen's own road does: it is sold at the
// time it is sold.
TEST_F(HomeScreenTest, QueueRestoreIsASaleBroughtBack)
{
    DBDishes::addDishes(Json::array({item(13, "Soap")}));
    FakeBilling billing;
    openHome();
    // The current sale is global, so a new one is started to be sure the flag is false beforehand.
    // The flag is read through currentSale() again after the restore, which also works if the
    // restore replaced the sale.
    PlaceOrderGlobals::startNewSale();
    ASSERT_FALSE(PlaceOrderGlobals::currentSale()->resumedFromPark);
    testenv::run(home->restoreParkedRow(parkedRow(Json::array({line(13, "Soap", "1")}))));
    ASSERT_EQ(AppConst::dishorederlist.size(), 1u);
    EXPECT_TRUE(PlaceOrderGlobals::currentSale()->resumedFromPark);
}

// A held cart is not brought back over a sale whose hand-over to the LAN
// master is unanswered: that cart and its sale stay, and the cashier is told why.
TEST_F(HomeScreenTest, AHeldCartDoesNotReplaceAnUnansweredHandOver)
{
    DBDishes::addDishes(Json::array({item(13, "Soap"), item(14, "Comb")}));
    FakeBilling billing;
    openHome();
    PlaceOrderGlobals::startNewSale();
    DishOrderPojo comb;
    comb.dishid = QStringLiteral("14");
    AppConst::dishorederlist = {comb};
    // Keeping the pointer allows the later comparison to show that this is the same sale object
    // and not an equal new one.
    const std::shared_ptr<SaleIdentity> sale = PlaceOrderGlobals::currentSale();
    sale->unsettled = SaleIdentity::UnsettledTry{SaleRouter::kLanRoad, nlohmann::ordered_json{{"client_uid", "c-5"}}, {}, {}};
    feedback.events.clear();
    testenv::run(home->restoreParkedRow(parkedRow(Json::array({line(13, "Soap", "1")}))));
    ASSERT_EQ(AppConst::dishorederlist.size(), 1u);
    EXPECT_EQ(AppConst::dishorederlist[0].dishid.value_or(QString()), "14");
    EXPECT_EQ(PlaceOrderGlobals::currentSale(), sale);
    EXPECT_TRUE(sale->unsettled.has_value());
    EXPECT_EQ(feedback.toasts(), std::vector<QString>{SaleRouter::kLanHandOverUnsettledMsg});
    // The sale with the open hand-over is global and would block holds and restores in later
    // tests.
    PlaceOrderGlobals::startNewSale();
}

// Opens the queue page three times on one navigator: to leave it again, to take a cart back, and
// to delete the last row. Each opening relies on the rows the one before left.
TEST_F(HomeScreenTest, QueueScreenListsPurgesTakesBackAndDeletes)
{
    DishOrderPojo tea, bun;
    tea.dishname = QStringLiteral("Tea");
    bun.dishname = QStringLiteral("Bun");
    clock.set(QDateTime(QDate(2026, 1, 1), QTime(4, 0)));
    AppConst::dishorederlist = {tea};
    DBQueue::addToQueue("0"); // parked at 04:00: five hours before 09:00
    clock.set(QDateTime(QDate(2026, 1, 1), QTime(8, 0)));
    AppConst::dishorederlist = {tea, bun};
    DBQueue::addToQueue("0");
    AppConst::dishorederlist = {bun};
    DBQueue::addToQueue("2"); // a sale tab, not a held cart
    // At 09:00 the first cart is five hours old and the second one hour. The page drops the first
    // and keeps the second, so the age limit lies between the two; the test does not fix it more
    // closely.
    clock.set(QDateTime(QDate(2026, 1, 1), QTime(9, 0)));

    Navigator nav;
    Navigator::setRoot(&nav);
    nav.resize(800, 600);
    nav.show();
    RouteGenerator::registerScreen("LoginScreen", [](const RouteTarget &) {
        auto w = std::make_unique<QWidget>();
        w->setObjectName("LoginScreen");
        return w;
    });
    nav.pushNamedAndRemoveAll("Login");
    std::optional<DialogResult> r;
    // The coroutine finishes when the page closes, which is when r receives its value. The closure
    // is used for all three openings and captures r by reference.
    auto open = [&]() -> QCoro::Task<void> { r = co_await trevkoNav::openRoute(nav.topPage(), "QueueOrderList"); };
    auto t = open();
    ASSERT_TRUE(testenv::waitUntil([&] {
        auto *q = qobject_cast<QueueScreen *>(nav.topPage());
        return q && q->rows().has_value();
    }));
    auto *q = qobject_cast<QueueScreen *>(nav.topPage());
    ASSERT_EQ(q->rows()->size(), 1u); // the old cart was purged, the tab row never listed
    EXPECT_EQ(q->findChild<QLabel *>("queueItems")->text(), "Tea, Bun");
    EXPECT_EQ(q->findChild<QLabel *>("queueTime")->text(), "2026-01-01 08:00:00");
    EXPECT_EQ(DBQueue::getOrdersBySale("2").size(), 1u);

    // Back leaves every row; a tap takes the row out and returns it.
    QTest::mouseClick(q->findChild<QToolButton *>("queueBack"), Qt::LeftButton);
    ASSERT_TRUE(testenv::waitUntil([&] { return r.has_value(); }));
    // The outer value is set because the page closed; the inner one is empty because no row was
    // chosen.
    EXPECT_FALSE(r->has_value());
    EXPECT_EQ(DBQueue::getOrders().size(), 1u);

    // Without this, the wait after the tap would be satisfied by the result of the first visit.
    r.reset();
    auto t2 = open();
    ASSERT_TRUE(testenv::waitUntil([&] {
        auto *s = qobject_cast<QueueScreen *>(nav.topPage());
        return s && s->rows() && !s->rows()->empty();
    }));
    q = qobject_cast<QueueScreen *>(nav.topPage());
    QTest::mouseClick(q->findChild<QWidget *>("queueRow0"), Qt::LeftButton);
    ASSERT_TRUE(testenv::waitUntil([&] { return r.has_value(); }));
    ASSERT_TRUE(r->has_value());
    // The returned row is the stored one with its queuedata text, which is the form
    // restoreParkedRow takes.
    EXPECT_TRUE((*r)->toMap().value("queuedata").toString().contains("Bun"));
    EXPECT_TRUE(DBQueue::getOrders().empty());

    // Deleting the last row shows the no-data text.
    AppConst::dishorederlist = {tea};
    DBQueue::addToQueue("0");
    r.reset();
    auto t3 = open();
    ASSERT_TRUE(testenv::waitUntil([&] {
        auto *s = qobject_cast<QueueScreen *>(nav.topPage());
        return s && s->rows() && !s->rows()->empty();
    }));
    q = qobject_cast<QueueScreen *>(nav.topPage());
    DialogScript::push("DeleteAlert", QVariant(QStringLiteral("yes")));
    // Row 0 is the single row left. The scripted "yes" confirms the deletion, and the page stays
    // open to show its empty state.
    testenv::run(q->deleteRow(0));
    EXPECT_TRUE(q->rows()->empty());
    EXPECT_EQ(q->findChild<QLabel *>("queueMessage")->text(), AppLocalizations::instance().translate("txt_no_data"));
    Navigator::setRoot(nullptr);
}

} // namespace

namespace {

// Two items in one category, for the real billing screen to show.
void storeTeaShelf()
{
    DBDishes::addDishes(Json::array({item(1, "Green Tea 250g"), item(2, "Oat Biscuits")}));
    // The category id "1" is the one item() gives its dishes; with another id the two items would
    // belong to no stored category.
    CuisinePojo tea;
    tea.cuisineId = QStringLiteral("1");
    tea.cuisineName = QStringLiteral("Tea");
    DBCuisine::addCuisine(tea);
}

// Puts a cart into the real billing screen inside the home screen, checks a few basics and saves a
// picture. The picture is not compared with anything.
TEST_F(HomeScreenTest, ScreenshotWithTheRealBillingScreenAndACart)
{
    HomeScreen::setBillingFactory({});
    storeTeaShelf();
    KeyConst::saveVal("auto_captain", false);
    openHome(QSize(1280, 800));
    clock.advance(std::chrono::milliseconds(500));
    ASSERT_TRUE(testenv::waitUntil([&] { return home->billingWidget() != nullptr; }));
    PlaceOrderLink *link = PlaceOrderLink::placeOrderGlobalKey();
    ASSERT_NE(link, nullptr);
    // The global link must point to the billing widget this home screen shows, since the calls
    // below go through the link.
    ASSERT_EQ(link->screenWidget(), home->billingWidget());
    clock.setAutoAdvance(true); // the billing screen's own short waits
    std::vector<DishOrderPojo> lines;
    for (const auto &[id, name, qty] : {std::tuple{"1", "Green Tea 250g", "2"}, std::tuple{"2", "Oat Biscuits", "1"}}) {
        DishOrderPojo l;
        l.dishid = QString::fromLatin1(id);
        l.dishname = QString::fromLatin1(name);
        l.qty = QString::fromLatin1(qty);
        l.price = QStringLiteral("10");
        l.priceperdish = QStringLiteral("10");
        lines.push_back(l);
    }
    AppConst::dishorederlist = lines;
    // The ids match the two cart lines in number and order, as the restore tests also expect of
    // these lists.
    AppConst::selidlist = {1, 2};
    // The cart was filled behind the screen's back, so the totals and then the displayed lines
    // have to be refreshed by hand before the picture is taken.
    testenv::run(link->cal());
    testenv::run(link->cartLoading());
    // A pure wait that gives the layout and painting time to finish before the grab.
    testenv::waitUntil([] { return false; }, 200);
    EXPECT_EQ(home->findChild<QLabel *>("homeTitle")->text(), "Leaf Store");
    EXPECT_GT(link->lineCount + link->totalQty, 0);
    host->grab().save(testenv::outputDir() + "/home_screen_cart.png");
}

// The real billing screen is made while the services' delay runs, once the
// progress mark is drawn, but stays hidden and out of the program's reach
// (no link, no keyboard-wedge listener) until the services exist; its start
// then reads the settings as they are by then.
TEST_F(HomeScreenTest, TheBillingScreenMadeDuringTheDelayIsReachedOnlyOnceTheServicesExist)
{
    HomeScreen::setBillingFactory({});
    storeTeaShelf();
    KeyConst::saveVal("auto_captain", false);
    // The setting is off while the screen is being made and is switched on before the start, so
    // the packages button can appear only if the start reads it afresh.
    KeyConst::saveVal("packages", false);
    openHome(QSize(1280, 800));
    ASSERT_TRUE(testenv::waitUntil([&] { return home->findChild<PlaceOrder *>() != nullptr; }));
    // The guarded pointer shows further down that the widget made early is the one put to use: it
    // would be null if that widget had been thrown away and another built.
    QPointer<PlaceOrder> made = home->findChild<PlaceOrder *>();
    EXPECT_EQ(home->billingWidget(), nullptr);
    EXPECT_EQ(home->uploader(), nullptr);
    EXPECT_EQ(PlaceOrderLink::placeOrderGlobalKey(), nullptr);
    EXPECT_FALSE(made->isVisibleTo(home.get()));
    EXPECT_EQ(made->findChild<QWidget *>("barcodeListener"), nullptr);
    EXPECT_EQ(made->findChild<QWidget *>("packagesBtn"), nullptr);
    QWidget *progress = home->findChild<QWidget *>("homeProgress");
    ASSERT_NE(progress, nullptr);
    EXPECT_TRUE(progress->isVisible());

    // A setting the start reads changes before the services exist.
    KeyConst::saveVal("packages", true);
    clock.advance(std::chrono::milliseconds(500));
    ASSERT_TRUE(testenv::waitUntil([&] { return home->billingWidget() != nullptr; }));
    ASSERT_TRUE(made);
    EXPECT_EQ(home->billingWidget(), made.data());
    PlaceOrderLink *link = PlaceOrderLink::placeOrderGlobalKey();
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->screenWidget(), made.data());
    EXPECT_TRUE(made->isVisible());
    EXPECT_FALSE(progress->isVisible());
    EXPECT_NE(made->findChild<QWidget *>("barcodeListener"), nullptr);
    // The button may be added after the billing widget is shown, so it is waited for. The guard on
    // made keeps the condition from touching a deleted screen.
    EXPECT_TRUE(testenv::waitUntil([&] {
        QWidget *b = made ? made->findChild<QWidget *>("packagesBtn") : nullptr;
        return b && b->isVisible();
    }));
}

} // namespace

// After the version check, a till without this outlet's catalogue gets the
// page with Retry and Logout in place of billing; one with its catalogue
// bills, also when the settings download failed (on the settings it has).
TEST_F(HomeScreenTest, WithoutItsCatalogueTheTillShowsThePageInsteadOfBilling)
{
    // A row describes what the till has stored, how the settings download ends if it runs, and
    // whether the page or billing is expected. Both can be false, as when the download closes
    // without a result, but they are not both true in any row.
    struct Case {
        const char *name;
        bool versionStored;
        DialogResult download; // the settings download's end, when it runs
        const char *lastSync;  // the record of the last download ("" for none)
        bool page;
        bool bills;
    };
    const char *ours = R"({"brandId":"b1","restId":"12","date":"2026-01-01 09:00:00"})";
    // Same brand but outlet 99 instead of 12, so a matching brand alone is not enough to bill.
    const char *other = R"({"brandId":"b1","restId":"99","date":"2026-01-01 09:00:00"})";
    const Case cases[] = {
        {"catalogue of this outlet", true, std::nullopt, ours, false, true},
        {"catalogue of another outlet", true, std::nullopt, other, true, false},
        {"never downloaded", true, std::nullopt, "", true, false},
        {"settings download failed, catalogue kept", false, QVariant(false), ours, false, true},
        {"settings download failed, no catalogue", false, QVariant(false), "", true, false},
        {"settings download closed otherwise", false, std::nullopt, "", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DialogScript::clear();
        KeyConst::saveString("app_version", c.versionStored ? QString::fromLatin1(HomeScreen::kAppVersion) : QString());
        KeyConst::saveString("last_sync_data", QString::fromLatin1(c.lastSync));
        // The download runs just when the version is missing, so the script is queued for those
        // cases alone. QVariant(false) means it failed and the opening goes on with what is
        // stored; an empty result stops the opening altogether.
        if (!c.versionStored) DialogScript::push("SyncDialog", c.download);
        openHome();
        settle();
        // 600 ms is past the 500 ms delay, so services that were going to start have had their
        // chance. The settle before it lets the opening get as far as that delay.
        clock.advance(std::chrono::milliseconds(600));
        settle();
        EXPECT_EQ(home->showsNoCatalogue(), c.page);
        QWidget *page = home->findChild<QWidget *>("noCataloguePage");
        // The page is looked up by name and may not exist, hence the null check before asking
        // whether it is visible.
        EXPECT_EQ(page && page->isVisible(), c.page);
        if (c.page) {
            EXPECT_EQ(home->findChild<QWidget *>("homeAppBar"), nullptr);
            auto *text = home->findChild<QLabel *>("noCatalogueText");
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(text->text(), trevko::tr("txt_no_catalogue"));
            EXPECT_FALSE(home->findChild<QLabel *>("noCatalogueReason")->isVisible());
            EXPECT_EQ(home->findChild<QLabel *>("noCatalogueOutlet")->text(), "Leaf Store");
        }
        // Uploader, billing widget and the hold on closing appear together or not at all, so a
        // till showing the page can be closed without the quit question.
        EXPECT_EQ(home->uploader() != nullptr, c.bills);
        EXPECT_EQ(home->billingWidget() != nullptr, c.bills);
        EXPECT_EQ(home->closeInterceptionInstalled(), c.bills);
        home.reset();
    }
}

// The page's Logout signs out through the server; when the server cannot be
// reached or the call failed it signs out on this device; a refusal stays.
TEST_F(HomeScreenTest, ThePagesLogoutSignsOutEvenWhenTheServerFails)
{
    // signedOut is judged by the stored waiter id alone. A failed or impossible call still signs
    // out here, while a proper answer with success 0 is a decision by the server and is respected.
    struct Case {
        const char *name;
        Reply reply;
        bool offline;
        bool signedOut;
    };
    const Case cases[] = {
        {"server signs out", Reply::json(Json{{"success", 1}}), false, true},
        {"server error", Reply::html(500), false, true},
        {"no network", Reply::json(Json{{"success", 1}}), true, true},
        {"server refuses", Reply::json(Json{{"success", 0}, {"message", "Close the day first"}}), false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // An earlier case may have emptied the id, so it is stored again; without it the screen
        // would go to the login page instead of showing this one.
        KeyConst::saveString("waiterid", QStringLiteral("3"));
        KeyConst::saveString("last_sync_data", QString());
        server.setReply("waiter_logout", c.reply);
        // An empty list of links means no network. Each case sets the state, so one case does not
        // inherit it from another.
        net.set(c.offline ? QList<Connectivity::Link>{} : QList<Connectivity::Link>{Connectivity::Link::Ethernet});
        openHome();
        ASSERT_TRUE(testenv::waitUntil([&] { return home->showsNoCatalogue(); }));
        // The server keeps the requests of earlier cases, so the test waits for the number to grow
        // instead of for a first request.
        const size_t asked = server.requestsTo("waiter_logout").size();
        // The name belongs to a wrapping widget; the thing to click is the button inside it.
        auto *logout = home->findChild<QWidget *>("noCatalogueLogout")->findChild<QAbstractButton *>();
        ASSERT_NE(logout, nullptr);
        logout->click();
        if (!c.offline) ASSERT_TRUE(testenv::waitUntil([&] { return server.requestsTo("waiter_logout").size() > asked; }));
        settle();
        EXPECT_EQ(KeyConst::retriveString("waiterid").isEmpty(), c.signedOut);
        home.reset();
    }
    net.setOnline();
}

// A tap on the home screen beside any control (the app bar's title) leaves
// the keyboard focus where it was, in the scan bar: the next scan is the
// bar's, and the drawer gives it back there.
TEST_F(HomeScreenTest, ATapBesideAControlLeavesTheFocusInTheScanBar)
{
    openHome();
    host->show();
    host->activateWindow();
    // Qt gives keyboard focus to a widget in an active window, so the focus checks below would
    // mean nothing before this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
    // The test adds its own line edit and names it like the scan bar, since the fixture's billing
    // screen is a plain label without one.
    auto *bar = new QLineEdit(home.get());
    bar->setObjectName("scanField");
    bar->setGeometry(10, 300, 300, 40);
    bar->show();
    bar->setFocus();
    ASSERT_TRUE(testenv::waitUntil([&] { return QApplication::focusWidget() == bar; }));
    // childAt returns null where no child covers the point; the click then goes to the home screen
    // itself. With a child, the point is converted to its coordinates so the click lands on the
    // same spot.
    QWidget *beside = home->childAt(5, 5);
    QTest::mouseClick(beside ? beside : home.get(), Qt::LeftButton, {},
                      beside ? beside->mapFrom(home.get(), QPoint(5, 5)) : QPoint(5, 5));
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), bar)
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing");
}
