// The side drawer: which entries show for which settings, and where the
// cash entries go through the opening-balance check.

#include "controls_fixture.h"

#include "apis/api_service.h"
#include "apis/endpoint.h"
#include "helper/clock.h"
#include "database/key_const.h"
#include "ui/common/trevko_theme.h"
#include "ui/common/routegenerator.h"
#include "ui/home_drawer.h"
#include "apis/endpoint.h"
#include "support/fake_connectivity.h"
#include "support/fake_outlet_server.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// One recorded openRoute call. Calls are appended in the order they happen, so a test can check
// the number of pages opened, their order and their arguments.
struct RouteCall {
    QString name;
    QVariant argument;
};

// Puts recording lambdas in place of the drawer's outside services and counts its callbacks, so a
// test can tap an entry and then read which routes, messages, dialogs and balance checks came of
// it. The services are one object shared by the whole process, which is why they are saved and put
// back around each test.
class DrawerTest : public ControlsTest {
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        // Copied before any member is replaced: TearDown restores from this copy, and the outlet
        // test takes the program's own balance check back out of it.
        saved = HomeDrawer::services();
        auto &s = HomeDrawer::services();
        // The result is read from routeResult at the moment of the call, so a test can change it
        // between two taps. The argument is kept as the QVariant it came as; tests turn it into
        // text when they compare.
        s.openRoute = [this](QWidget *, QString name, QVariant arg) -> QCoro::Task<RouteResult> {
            routes.push_back({name, arg});
            RouteResult r = routeResult;
            co_return r;
        };
        // Counting the calls lets a test show that no balance check was made at all, which the
        // reply alone could not tell.
        s.dailyBalanceInfo = [this](QWidget *) -> QCoro::Task<Json> {
            ++balanceCalls;
            Json r = balanceReply;
            co_return r;
        };
        // The prompt and the expected PIN are kept as dynamic properties, because a scripted
        // answer receives only the widget and has to read them back from it. The object name is
        // the same one the tests give to DialogScript.
        s.pinLoginDialog = [](QString title, QString prompt, QString expected) -> QWidget * {
            auto *w = new QLabel(title);
            w->setObjectName("PinLoginDialog");
            w->setProperty("prompt", prompt);
            w->setProperty("expected", expected);
            return w;
        };
        s.openingBalanceDialog = [] { return named("OpeningBalanceDialog"); };
        s.outletLoginDialog = [] { return named("OutletLoginDialog"); };
        s.cashierSummaryDialog = [] { return named("CashierSummaryDialog"); };
        s.choosePOSend = [] { return named("ChoosePOSend"); };
        s.showMsg = [this](QWidget *, QString text) { toasts << text; };
        // Reads the member on each call, so a test sets brand before it opens the drawer and need
        // not install the service again.
        s.isBrand = [this] { return brand; };
        s.reloadConfig = [this]() -> QCoro::Task<void> {
            ++reloads;
            co_return;
        };
        s.setQueueOrder = [this](QVariant v) { queued = v; };
    }
    void TearDown() override
    {
        // The lambdas set in SetUp capture this fixture, so they have to leave the shared services
        // before the fixture is destroyed.
        HomeDrawer::services() = saved;
        // A test may have installed a ManualClock that lives on its own stack; the global pointer
        // must not stay in use after that test.
        Clock::install(nullptr);
        ControlsTest::TearDown();
    }
    static QWidget *named(const char *name)
    {
        auto *w = new QLabel(name);
        w->setObjectName(name);
        return w;
    }
    // Writes only the keys given. Other keys keep what an earlier case stored, so a loop over
    // cases has to blank them itself.
    static void set(const std::map<QString, QString> &values)
    {
        for (const auto &[k, v] : values) KeyConst::saveString(k, v);
    }
    // Builds the drawer directly and runs getData to its end, so the entries already follow the
    // stored settings on return. Settings must therefore be saved before this call. The window is
    // the parent and deletes the drawer with itself; a test that holds it in a unique_ptr only
    // deletes it earlier, which Qt allows for a child.
    HomeDrawer *openDrawer()
    {
        auto *d = new HomeDrawer(window.get(), [this] { ++settingsChanged; }, [this] { ++logouts; },
                                 [this](bool only) { syncs.push_back(only); });
        testenv::run(d->getData());
        return d;
    }
    // Keeps the list order, so comparing the result with an expected list checks the places of the
    // entries as well as their presence.
    static QStringList keys(HomeDrawer *d)
    {
        QStringList out;
        for (const auto &e : d->entries()) out << e.key;
        return out;
    }
    // Taps an entry and waits until the work it started has settled.
    void tap(HomeDrawer *d, const QString &key)
    {
        d->tapEntry(key);
        // A fixed number of rounds, enough for the replaced services, which finish without waiting
        // for anything. Work that goes through a real request needs waitUntil instead, as in the
        // outlet test.
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }

    HomeDrawer::Services saved;
    std::vector<RouteCall> routes;
    RouteResult routeResult;
    // What the replaced balance check answers. The empty object is the answer for tests that do
    // not expect the check to matter.
    Json balanceReply = Json::object();
    int balanceCalls = 0, settingsChanged = 0, logouts = 0, reloads = 0;
    // The flag handed to the sync callback, one element per call, so the size also tells how often
    // it ran.
    std::vector<bool> syncs;
    QStringList toasts;
    QVariant queued;
    bool brand = false;
};

// The entries expected with no setting made, in list order. The visibility test appends its
// conditional entries after these, so an entry that belongs before or between them, such as
// update_available or online_order, is checked in a test of its own.
const QStringList kAlways{"item_cash_in",  "item_cash_out", "item_bank_transfer", "item_orders",
                          "item_local_orders", "cancel_order_kot", "notice_board", "executive_sales_summary",
                          "estimate_order", "item_master", "item_sync", "item_end_day"};

} // namespace

TEST_F(DrawerTest, WidthIsFortyPercentButAtLeast200)
{
    // 40 percent of 400 is 160, which is raised to 200; of 1000 it is 400 and stands; of 300 it is
    // 120 and is raised again. The two rules meet at a width of 500.
    EXPECT_EQ(HomeDrawer::drawerWidth(400), 200);
    EXPECT_EQ(HomeDrawer::drawerWidth(1000), 400);
    EXPECT_EQ(HomeDrawer::drawerWidth(300), 200);
}

TEST_F(DrawerTest, StartingEntriesBeforeTheSettingsAreRead)
{
    ManualClock clock;
    // Time stands still until the test advances it, so the list can be examined in the gap between
    // showing the drawer and reading the settings.
    clock.setAutoAdvance(false);
    Clock::install(&clock);
    // Stored before the drawer exists, yet update_available is missing from the first list below.
    // That shows the first list does not come from the settings.
    KeyConst::saveString("server_windows_version", QString("9.9.9"));
    auto *d = new HomeDrawer(window.get(), {}, {}, {});
    d->show();
    // This list differs from the one after loading: item_device_summary is present without its
    // setting, and estimate_order is not there yet.
    EXPECT_EQ(keys(d), (QStringList{"item_cash_in", "item_cash_out", "item_bank_transfer", "item_orders",
                                    "item_local_orders", "cancel_order_kot", "notice_board", "executive_sales_summary", "item_master",
                                    "item_sync", "item_end_day", "item_device_summary", "txt_settings", "item_queue",
                                    "item_customer", "item_logout"}));
    EXPECT_EQ(d->findChild<QWidget *>("supportCard"), nullptr);
    // The settings are read 10 ms after it opens.
    EXPECT_EQ(clock.requested().back(), std::chrono::milliseconds(10));
    // Moves exactly to the end of the requested delay. The load itself still needs the event loop,
    // hence the wait on the loaded flag.
    clock.advance(std::chrono::milliseconds(10));
    ASSERT_TRUE(testenv::waitUntil([&] { return d->snapshot().loaded; }));
    EXPECT_EQ(keys(d).first(), "update_available");
}

TEST_F(DrawerTest, EntryVisibilityFollowsTheSettings)
{
    struct Case {
        const char *name;
        std::map<QString, QString> settings;
        bool brand;
        QStringList extra; // entries beyond the always-present ones, in list order
    };
    // A stored version equal to the program's own must not bring up the update entry, so the case
    // takes the real value instead of a fixed text.
    const QString ver = HomeDrawer::programVersion();
    // Each case states the settings and the entries they add. The device summary needs
    // endday_restriction to be exactly "off": both empty and "on" leave it out. The admin entry
    // needs allow_cashier_admin on and an empty device_code, so "D-1" hides it. The stock request
    // shows for a brand with the status "enable" and goes away with "disable".
    const Case cases[] = {
        {"nothing set", {}, false, {"txt_settings", "item_queue", "item_customer", "item_logout"}},
        {"same version, device summary on",
         {{"server_windows_version", ver}, {"endday_restriction", "off"}},
         false,
         {"item_device_summary", "txt_settings", "item_queue", "item_customer", "item_logout"}},
        {"restriction other than off", {{"endday_restriction", "on"}}, false,
         {"txt_settings", "item_queue", "item_customer", "item_logout"}},
        {"cashier summary brand, admin, foc, wallet",
         {{"brand_id", "kovri705"},
          {"allow_cashier_admin", "enable"},
          {"device_code", ""},
          {"checkfoc", "true"},
          {"cust_card_membership", "false"},
          {"wallet_status", "enable"},
          {"wallet_settings", "enable"},
          {"wallet_name", "Club Card"}},
         false,
         {"cashier_sales_summary", "item_admin", "txt_settings", "item_queue", "item_customer", "item_foc_order",
          "item_add_new_membership_card", "item_logout"}},
        {"admin hidden after a device-code sign-in, stock request for a brand",
         {{"allow_cashier_admin", "enable"}, {"device_code", "D-1"}, {"item_stock_request_status", "enable"}},
         true,
         {"txt_settings", "item_queue", "item_customer", "item_stock_request", "item_logout"}},
        {"stock request disabled", {{"item_stock_request_status", "disable"}}, true,
         {"txt_settings", "item_queue", "item_customer", "item_logout"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The store outlives a case, so a device_code of "D-1" would otherwise go on hiding the
        // admin entry later. A key newly used in a case has to be added here too.
        for (const char *k : {"server_windows_version", "endday_restriction", "brand_id", "allow_cashier_admin",
                              "device_code", "checkfoc", "cust_card_membership", "wallet_status", "wallet_settings",
                              "wallet_name", "item_stock_request_status"})
            KeyConst::saveString(k, QString());
        set(c.settings);
        brand = c.brand;
        // Deleted at the end of each round, so drawers do not pile up in the window.
        std::unique_ptr<HomeDrawer> d(openDrawer());
        QStringList expected = kAlways;
        for (const QString &k : c.extra) {
            // Conditional entries keep their table place: after the end-day entry.
            expected << k;
        }
        EXPECT_EQ(keys(d.get()), expected);
    }
    // The wallet entry is labelled with the wallet name as stored.
    std::unique_ptr<HomeDrawer> d(openDrawer());
    for (const auto &e : d->entries())
        if (e.key == "item_add_new_membership_card") { EXPECT_EQ(e.label, "Club Card"); }
}

TEST_F(DrawerTest, OrderEntriesOpenTheOnlineAndCancelledKitchenOrderLists)
{
    // The online order list is offered with online ordering on, beside the
    // server's order list; the cancelled kitchen orders always, beside the
    // device's orders.
    KeyConst::saveVal("online_order", false);
    std::unique_ptr<HomeDrawer> off(openDrawer());
    EXPECT_FALSE(keys(off.get()).contains("online_order"));
    KeyConst::saveVal("online_order", true);
    // A QPointer, because a tapped drawer deletes itself later; a unique_ptr would be a second
    // owner.
    QPointer<HomeDrawer> d = openDrawer();
    const QStringList k = keys(d);
    ASSERT_TRUE(k.contains("online_order"));
    // Checks the neighbour and not a fixed index, so entries added elsewhere in the list do not
    // disturb it.
    EXPECT_EQ(k.indexOf("online_order"), k.indexOf("item_orders") + 1);
    EXPECT_EQ(k.indexOf("cancel_order_kot"), k.indexOf("item_local_orders") + 1);
    for (const auto &e : d->entries()) {
        if (e.key == "online_order") EXPECT_EQ(e.label, trevko::tr("online_order"));
        if (e.key == "cancel_order_kot") EXPECT_EQ(e.label, trevko::tr("cancel_order_kot"));
    }
    d->show();
    // A real click on the row, whose object name is "entry_" plus the key. It covers the way from
    // the widget to the action, which tap skips by calling tapEntry.
    QTest::mouseClick(d->findChild<QWidget *>("entry_online_order"), Qt::LeftButton);
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    // The first drawer closed on its tap, so the second entry is tapped in a new one.
    tap(openDrawer(), "cancel_order_kot");
    ASSERT_EQ(routes.size(), 2u);
    EXPECT_EQ(routes[0].name, "OnlineOrderList");
    EXPECT_EQ(routes[1].name, "CancelKOTs");
}

TEST_F(DrawerTest, UpdateEntryComesFirstWithTheAnnouncedVersion)
{
    KeyConst::saveString("server_windows_version", QString("2.4.0"));
    std::unique_ptr<HomeDrawer> d(openDrawer());
    EXPECT_TRUE(d->updateFlag());
    const auto entries = d->entries();
    ASSERT_EQ(entries.front().key, "update_available");
    EXPECT_EQ(entries.front().label, trevko::tr("update_available") + QString::fromUtf8("  \u00B7  v2.4.0"));
    // Released because the tap makes the drawer close and delete itself through the event loop;
    // the unique_ptr would delete it a second time.
    tap(d.release(), "update_available");
    ASSERT_EQ(routes.size(), 1u);
    EXPECT_EQ(routes[0].name, "UpdateApp");
    // The page gets the bare version; the "v" belongs to the label only.
    EXPECT_EQ(routes[0].argument.toString(), "2.4.0");
}

TEST_F(DrawerTest, CashEntriesGoThroughTheOpeningBalanceWhenTheDrawerIsOn)
{
    // One tap with its settings, the balance reply and what must follow. Without a dialogAnswer
    // the opening-balance dialog must not open at all, which is different from a dialog that opens
    // and is closed.
    struct Case {
        const char *entry;
        const char *cashDrawer;
        bool advance;
        Json reply;
        std::optional<QString> dialogAnswer; // OpeningBalanceDialog's result, when it opens
        std::vector<std::pair<QString, QString>> expectedRoutes;
        QString storedBalanceId;
    };
    // With the drawer off no check is made: cash in opens directly and end of day goes to
    // ReportSalesSummary. With it on, "true" and "yes" both count as added, and the id is stored
    // as text whether it came as 57 or "58". On "false" the dialog decides: "added" opens the
    // page, "closed" opens nothing. The advance setting picks between the two bank pages.
    const Case cases[] = {
        {"item_cash_in", "off", false, Json::object(), std::nullopt, {{"CashFlow", "cashin"}}, ""},
        {"item_cash_out", "on", false, {{"daily_balance_addded", "true"}, {"balance_id", 57}}, std::nullopt,
         {{"CashFlow", "cashout"}}, "57"},
        {"item_cash_in", "on", false, {{"daily_balance_addded", "yes"}, {"balance_id", "58"}}, std::nullopt,
         {{"CashFlow", "cashin"}}, "58"},
        {"item_bank_transfer", "on", true, {{"daily_balance_addded", "true"}, {"balance_id", 3}}, std::nullopt,
         {{"AdvanceBankDeposite", ""}}, "3"},
        {"item_bank_transfer", "on", false, {{"daily_balance_addded", "false"}}, QString("added"),
         {{"BankDeposite", ""}}, ""},
        {"item_cash_in", "on", false, {{"daily_balance_addded", "false"}}, QString("closed"), {}, ""},
        {"item_cash_in", "on", false, {{"success", 101}}, std::nullopt, {}, ""}, // no network: nothing opens
        {"item_end_day", "on", false, {{"daily_balance_addded", "true"}, {"balance_id", 9}}, std::nullopt,
         {{"EndDay", ""}}, "9"},
        {"item_end_day", "off", false, Json::object(), std::nullopt, {{"ReportSalesSummary", "endday"}}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.entry) + " " + c.cashDrawer + " " + c.reply.dump());
        routes.clear();
        balanceCalls = 0;
        // Blanked so that an id left by the case before cannot pass for one stored by this case.
        KeyConst::saveString("daily_balance_id", QString());
        KeyConst::saveString("cash_drawer", QString(c.cashDrawer));
        KeyConst::saveVal("advance_bank_deposite", c.advance);
        balanceReply = c.reply;
        // The check on opened dialogs below is meant for this case alone, so answers and records
        // of earlier cases have to go first.
        DialogScript::clear();
        if (c.dialogAnswer) DialogScript::push("OpeningBalanceDialog", QVariant(*c.dialogAnswer));
        tap(openDrawer(), c.entry);
        EXPECT_EQ(balanceCalls, QString(c.cashDrawer) == "on" ? 1 : 0);
        EXPECT_EQ(DialogScript::opened().contains("OpeningBalanceDialog"), c.dialogAnswer.has_value());
        std::vector<std::pair<QString, QString>> got;
        // An argument that was not set reads as an empty text, so "" in the table covers both a
        // missing and an empty argument.
        for (const auto &r : routes) got.push_back({r.name, r.argument.toString()});
        EXPECT_EQ(got, c.expectedRoutes);
        EXPECT_EQ(KeyConst::retriveString("daily_balance_id"), c.storedBalanceId);
    }
}

// As the program wires the drawer, its balance check asks the outlet: an
// answer with the day's balance opens each screen, a refusal is said.
TEST_F(DrawerTest, TheProgramsBalanceCheckAsksTheOutletThenOpensOrSaysWhyNot)
{
    FakeConnectivity net;
    FakeOutletServer server;
    ASSERT_TRUE(server.start());
    server.installAsApiBase();
    api::setConsoleSink([](const QString &) {});
    // SetUp has replaced this service, so the program's own is taken from the saved copy. The
    // other services stay replaced, and routes and messages are still recorded.
    HomeDrawer::services().dailyBalanceInfo = saved.dailyBalanceInfo; // the program's own
    KeyConst::saveString("rest_id", QString("101"));
    KeyConst::saveString("rest_uniq_id", QString("demo-101"));
    KeyConst::saveString("terminal_id", QString("1"));
    KeyConst::saveString("cash_drawer", QString("on"));
    struct Case {
        const char *entry;
        Json reply;
        std::pair<QString, QString> route; // none: ""
        QString toast;
    };
    const Json open{{"success", 1}, {"daily_balance_addded", "true"}, {"balance_id", "461"}};
    // A refusal with a message shows that message. A missing message and one that is null are
    // treated alike and give the program's general error text.
    const Case cases[] = {
        {"item_end_day", open, {"EndDay", ""}, ""},
        {"item_cash_in", open, {"CashFlow", "cashin"}, ""},
        {"item_cash_out", open, {"CashFlow", "cashout"}, ""},
        {"item_bank_transfer", open, {"BankDeposite", ""}, ""},
        {"item_end_day", {{"success", 0}, {"message", "This till is not paired."}}, {}, "This till is not paired."},
        // Without words of its own the refusal is said in the program's.
        {"item_cash_in", {{"success", 0}}, {}, api::apiCatchErrorMsg(nullptr)},
        {"item_cash_in", {{"success", 0}, {"message", nullptr}}, {}, api::apiCatchErrorMsg(nullptr)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.entry) + " " + c.reply.dump());
        routes.clear();
        toasts.clear();
        server.clearRequests();
        server.setReply("check_daily_bal_add", FakeOutletServer::Reply::json(c.reply));
        // Calls tapEntry and not tap, because the answer now arrives through a server and a fixed
        // number of event rounds might end too early.
        openDrawer()->tapEntry(c.entry);
        // Either outcome ends the wait, so a wrong one fails at once in the checks below and does
        // not run into the time limit.
        ASSERT_TRUE(testenv::waitUntil([&] { return !routes.empty() || !toasts.isEmpty(); }));
        const auto asked = server.requestsTo("check_daily_bal_add");
        // One tap must ask the outlet exactly once. The recorded requests are cleared at the start
        // of each case to make this count valid.
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].field("terminal_id"), "1");
        if (c.route.first.isEmpty()) {
            EXPECT_TRUE(routes.empty());
        } else {
            ASSERT_EQ(routes.size(), 1u);
            EXPECT_EQ(routes[0].name, c.route.first);
            EXPECT_EQ(routes[0].argument.toString(), c.route.second);
            EXPECT_EQ(KeyConst::retriveString("daily_balance_id"), "461");
        }
        // Also checks the silent side: when a page opens, no message may be shown.
        EXPECT_EQ(toasts, c.toast.isEmpty() ? QStringList() : QStringList{c.toast});
    }
    api::setConsoleSink({});
}

// Unlike cash in and end of day, which still open a page with the cash drawer off, the bank
// transfer stops at a message.
TEST_F(DrawerTest, BankTransferWithTheDrawerOffOnlyToasts)
{
    KeyConst::saveString("cash_drawer", QString("off"));
    tap(openDrawer(), "item_bank_transfer");
    EXPECT_TRUE(routes.empty());
    EXPECT_EQ(toasts, QStringList{trevko::tr("txt_cash_drawer_off")});
}

TEST_F(DrawerTest, OrdersPinGateExpectsTheOutletPinWhenItsOwnIsEmpty)
{
    KeyConst::saveString("outlet_pin", QString("4321"));
    KeyConst::saveString("pin_status_orders_list", QString("enable"));
    // The list's own PIN is empty while its gate is enabled, which makes the drawer fall back on
    // outlet_pin, here 4321.
    KeyConst::saveString("orders_list_pin", QString());
    QString expected, prompt;
    // The function runs while the dialog is being answered, inside the tap below, so it may write
    // to the locals it captures by reference.
    DialogScript::pushFn("PinLoginDialog", [&](QWidget *c) -> DialogResult {
        expected = c->property("expected").toString();
        prompt = c->property("prompt").toString();
        return QVariant(false); // wrong PIN / closed
    });
    tap(openDrawer(), "item_orders");
    // Compared through verifyPin and not as plain text, so the test does not depend on the form in
    // which the PIN is handed to the dialog.
    EXPECT_TRUE(KeyConst::verifyPin(expected, "4321"));
    EXPECT_EQ(prompt, "Orders List Pin");
    EXPECT_TRUE(routes.empty());

    // With the right PIN the order list opens.
    DialogScript::push("PinLoginDialog", QVariant(true));
    tap(openDrawer(), "item_orders");
    ASSERT_EQ(routes.size(), 1u);
    EXPECT_EQ(routes[0].name, "OrderList");
}

TEST_F(DrawerTest, SettingsEntryReloadsAndReportsTheChange)
{
    KeyConst::saveString("pin_printer_settings_status", QString("enable"));
    DialogScript::push("PinLoginDialog", std::nullopt); // closed beside: nothing runs
    tap(openDrawer(), "txt_settings");
    EXPECT_TRUE(routes.empty());
    EXPECT_EQ(settingsChanged, 0);
    DialogScript::push("PinLoginDialog", QVariant(true));
    tap(openDrawer(), "txt_settings");
    ASSERT_EQ(routes.size(), 1u);
    EXPECT_EQ(routes[0].name, "PrinterSettings");
    // The counters are not reset between the two taps, so a value of 1 also proves that the closed
    // PIN dialog led to no reload and no callback.
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(settingsChanged, 1);
}

TEST_F(DrawerTest, StockRequestTargets)
{
    brand = true;
    struct Case {
        const char *target;
        DialogResult choice;
        std::vector<QString> expected;
    };
    // An empty setting means the supplier, and "outlet" goes straight to the outlet. Only "both"
    // asks, and then the answer becomes the route argument; closing the choice without an answer
    // opens nothing.
    const Case cases[] = {{"", std::nullopt, {"supplier"}},
                          {"outlet", std::nullopt, {"outlet"}},
                          {"both", QVariant(QString("outlet")), {"outlet"}},
                          {"both", std::nullopt, {}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.target);
        routes.clear();
        DialogScript::clear();
        KeyConst::saveString("po_request_to", QString(c.target));
        // An answer is scripted only where the dialog is expected.
        if (QString(c.target) == "both") DialogScript::push("ChoosePOSend", c.choice);
        tap(openDrawer(), "item_stock_request");
        EXPECT_EQ(DialogScript::opened().contains("ChoosePOSend"), QString(c.target) == "both");
        std::vector<QString> got;
        for (const auto &r : routes) {
            EXPECT_EQ(r.name, "RequestStock");
            got.push_back(r.argument.toString());
        }
        EXPECT_EQ(got, c.expected);
    }
}

TEST_F(DrawerTest, TapClosesTheDrawerFirstAndCallbacksRun)
{
    // The QPointer turns null when the drawer is destroyed, which is how the end of its life is
    // observed below.
    QPointer<HomeDrawer> d = openDrawer();
    d->show();
    QWidget *row = d->findChild<QWidget *>("entry_item_sync");
    ASSERT_NE(row, nullptr);
    QTest::mouseClick(row, Qt::LeftButton);
    EXPECT_EQ(syncs, std::vector<bool>{false});
    // The drawer must still exist here, closed and hidden: the click came through one of its own
    // child rows, so deletion is left to the event loop.
    ASSERT_TRUE(d);
    EXPECT_FALSE(d->isOpen());
    EXPECT_TRUE(d->isHidden());
    // It leaves the screen tree once the event loop gets to it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(d.isNull());

    KeyConst::saveString("checkfoc", QString());
    // The queue page's result is what reaches setQueueOrder, so "parked-7" has to come out
    // unchanged in queued.
    routeResult = QVariant(QString("parked-7"));
    tap(openDrawer(), "item_queue");
    EXPECT_EQ(queued.toString(), "parked-7");
    tap(openDrawer(), "item_logout");
    EXPECT_EQ(logouts, 1);
}

// The drawer closes without running anything on a tap beside it or on
// Escape; the screen beneath gets neither.
TEST_F(DrawerTest, ATapBesideTheDrawerOrEscapeClosesIt)
{
    // A child counts as visible only when its window is shown, and the checks on the drawer and
    // its scrim rely on that.
    window->show();
    for (const bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "Escape" : "tap beside");
        // Uses HomeDrawer::open and not the fixture's openDrawer, because this test needs the
        // scrim that comes with it.
        QPointer<HomeDrawer> d = HomeDrawer::open(window.get(), [this] { ++settingsChanged; }, [this] { ++logouts; },
                                                  [this](bool only) { syncs.push_back(only); });
        ASSERT_TRUE(d && d->isVisible());
        QWidget *scrim = window->findChild<QWidget *>("drawerScrim");
        ASSERT_NE(scrim, nullptr);
        ASSERT_TRUE(scrim->isVisible());
        if (byKey) {
            QTest::keyClick(scrim, Qt::Key_Escape);
        } else {
            // A point 20 pixels past the drawer's width, halfway down the window.
            const QPoint beside(d->width() + 20, window->height() / 2);
            // Makes sure the scrim is the widget that would receive a tap at this point, and not
            // the page beneath.
            ASSERT_EQ(window->childAt(beside), scrim);
            // The point is in window coordinates while mouseClick expects those of the widget
            // clicked, hence the mapping.
            QTest::mouseClick(scrim, Qt::LeftButton, {}, scrim->mapFrom(window.get(), beside));
        }
        ASSERT_TRUE(d);
        EXPECT_FALSE(d->isOpen());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(d.isNull());
        // The scrim has to go with the drawer; one left behind would go on covering the window.
        EXPECT_EQ(window->findChild<QWidget *>("drawerScrim"), nullptr);
    }
    EXPECT_TRUE(syncs.empty());
    EXPECT_TRUE(routes.empty());
    EXPECT_EQ(logouts, 0);
}

TEST_F(DrawerTest, SupportCardAndLogoutColour)
{
    // Only one of the two contact settings is made, so one row shows and no gap is needed between
    // rows.
    KeyConst::saveString("wa_care", QString("+91 90000 00000"));
    std::unique_ptr<HomeDrawer> d(openDrawer());
    ASSERT_NE(d->findChild<QWidget *>("supportCard"), nullptr);
    EXPECT_NE(d->findChild<QWidget *>("whatsappRow"), nullptr);
    EXPECT_EQ(d->findChild<QWidget *>("phoneRow"), nullptr);
    EXPECT_EQ(d->findChild<QWidget *>("supportGap"), nullptr);
    KeyConst::saveString("cust_care", QString("1800"));
    KeyConst::saveString("business_id", QString("B-12"));
    // The first drawer is still a child of the same window, so the lookups start from this drawer
    // and cannot find the other one's widgets.
    std::unique_ptr<HomeDrawer> both(openDrawer());
    EXPECT_NE(both->findChild<QWidget *>("supportGap"), nullptr);
    EXPECT_EQ(both->findChild<QLabel *>("businessId")->text(), "ID: B-12");
    EXPECT_EQ(both->findChild<QLabel *>("version")->text(), HomeDrawer::programVersion());

    // The red row follows the label's text, not the entry.
    DrawerModel logout{"item_logout", "Logout", "images/ui/logout.png", {}, {}};
    DrawerModel other{"item_logout", QString::fromUtf8("تسجيل الخروج"), "images/ui/logout.png", {}, {}};
    std::unique_ptr<QWidget> red(both->drawerRow(logout));
    std::unique_ptr<QWidget> plain(both->drawerRow(other));
    EXPECT_TRUE(red->property("red").toBool());
    EXPECT_FALSE(plain->property("red").toBool());
}

// Closing the drawer, however it closes, gives the keyboard focus back to
// the control that had it (the scan bar): the next scan goes where the one
// before went, not to a button or the category list after it.
TEST_F(DrawerTest, ClosingGivesTheFocusBackToTheScanBar)
{
    // The scan bar sits between a button and a list that can both take the focus, so focus that
    // merely moves to a neighbour is noticed.
    auto *col = new QVBoxLayout(window.get());
    auto *chip = new QPushButton("asha", window.get());
    auto *bar = new QLineEdit(window.get());
    bar->setObjectName("scanField");
    auto *categories = new QListWidget(window.get());
    categories->addItem("Best Selling Item");
    for (QWidget *w : {static_cast<QWidget *>(chip), static_cast<QWidget *>(bar), static_cast<QWidget *>(categories)})
    {
        col->addWidget(w);
        w->show();
    }
    window->activateWindow();
    // Qt reports a focus widget only while a window of the program is active, so the checks below
    // would mean nothing without this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));

    const QStringList ways{"tap beside", "Escape", "an entry"};
    for (const QString &way : ways) {
        SCOPED_TRACE(way.toStdString());
        bar->setFocus();
        ASSERT_TRUE(testenv::waitUntil([&] { return QApplication::focusWidget() == bar; }));
        QPointer<HomeDrawer> d = HomeDrawer::open(window.get(), [] {}, [] {}, [this](bool only) { syncs.push_back(only); });
        testenv::run(d->getData());
        QWidget *scrim = window->findChild<QWidget *>("drawerScrim");
        ASSERT_NE(scrim, nullptr);
        // The drawer must really have taken the focus away; if the bar had kept it, the final
        // check would pass without anything being given back.
        ASSERT_NE(QApplication::focusWidget(), bar);
        if (way == "Escape") {
            QTest::keyClick(scrim, Qt::Key_Escape);
        } else if (way == "tap beside") {
            QTest::mouseClick(scrim, Qt::LeftButton, {}, QPoint(d->width() + 20, window->height() / 2));
        } else {
            QWidget *row = d->findChild<QWidget *>("entry_item_sync");
            ASSERT_NE(row, nullptr);
            QTest::mouseClick(row, Qt::LeftButton);
        }
        ASSERT_TRUE(d);
        EXPECT_FALSE(d->isOpen());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Checked after the deferred deletion, because destroying widgets can move the focus once
        // more. On failure the class of the widget that has it is printed.
        EXPECT_EQ(QApplication::focusWidget(), bar)
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
    }
    // One sync over three rounds: it comes from the round that taps the entry, and the other two
    // ways of closing run nothing.
    EXPECT_EQ(syncs, std::vector<bool>{false});
}

// A page opened from the drawer (Cash Out) and closed again gives the
// keyboard focus back to the control of the page beneath that had it.
TEST_F(DrawerTest, APageClosedGivesTheFocusBackToThePageBeneath)
{
    auto *col = new QVBoxLayout(window.get());
    auto *nav = new Navigator(window.get());
    col->addWidget(nav);
    nav->show();
    auto home = std::make_unique<QWidget>();
    // The page itself can take the focus by Tab, so it is one more wrong place where the focus
    // could end up.
    home->setFocusPolicy(Qt::TabFocus);
    auto *hcol = new QVBoxLayout(home.get());
    // As the first control of the page it would get the focus if closing simply chose the first
    // one.
    auto *chip = new QPushButton("asha", home.get()); // the app bar comes first
    auto *bar = new QLineEdit(home.get());
    hcol->addWidget(chip);
    hcol->addWidget(bar);
    // The page is moved into the navigator below, so a plain pointer is kept to recognise it again
    // after the pop.
    QWidget *homePage = home.get();
    auto shown = nav->push(std::move(home));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    ASSERT_TRUE(testenv::waitUntil([&] { return bar->isVisible(); }));
    bar->setFocus();
    ASSERT_TRUE(testenv::waitUntil([&] { return QApplication::focusWidget() == bar; }));

    auto cash = std::make_unique<QWidget>();
    auto *save = new QPushButton("Save", cash.get());
    auto opened = nav->push(std::move(cash));
    ASSERT_TRUE(testenv::waitUntil([&] { return save->isVisible(); }));
    // Puts the focus inside the page about to close, so the bar can have it at the end only if it
    // was given back.
    save->setFocus();
    ASSERT_TRUE(testenv::waitUntil([&] { return QApplication::focusWidget() == save; }));
    nav->pop();
    ASSERT_EQ(nav->topPage(), homePage);
    // Lets pending deletions happen first, so the check sees where the focus settles once the
    // closed page's widgets are gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(QApplication::focusWidget(), bar)
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
}
