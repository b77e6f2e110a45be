// Start-up routing of the splash against a real settings database and the
// fake outlet server on 127.0.0.1.

#include "database/db_cuisine.h"
#include "database/db_dishes.h"
#include "database/db_save_pref.h"
#include "helper/app_localizations.h"
#include "helper/clock.h"
#include "database/key_const.h"
#include "database/local_database.h"
#include "model/master_records.h"
#include "ui/common/routegenerator.h"
#include "screens/splash_screen.h"
#include "support/fake_outlet_server.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>

namespace {

// The screens behind the routes the splash opens ("Login" is LoginScreen).
const char *const kScreens[] = {"LoginScreen", "OutletList", "HomeScreen", "BarcodeOrderDetail", "OutletDashboard"};

// Records which route the splash opened: each target page is a plain label
// naming its screen.
class SplashFixture : public ::testing::Test {
protected:
    // Tests can rely on the fake clock, the route probes, the server and the navigator being in
    // place before any splash is made. If the server fails to start, ASSERT_TRUE ends the set-up
    // and googletest skips the test body, but TearDown still runs.
    void SetUp() override
    {
        AppLocalizations::init();
        // The splash's delay runs on this manual clock. Tests that never call advance() rely on
        // its auto-advance, which the timing tests switch off.
        Clock::install(&clock);
        for (const char *r : kScreens)
            RouteGenerator::registerScreen(QString::fromLatin1(r), [](const RouteTarget &t) {
                // Only LoginScreen is renamed; the other targets keep the name they were
                // registered under, so the expected values in the tests are these label texts.
                const QString route = t.screen == QLatin1String("LoginScreen") ? QStringLiteral("Login") : t.screen;
                auto label = std::make_unique<QLabel>(route);
                // The object name separates a probe from other labels, such as the splash's own
                // icon, and opened() checks for it.
                label->setObjectName(QStringLiteral("routeProbe"));
                return std::unique_ptr<QWidget>(std::move(label));
            });
        ASSERT_TRUE(server.start());
        server.installAsApiBase();
        Navigator::setRoot(&nav);
    }
    void TearDown() override
    {
        // Navigator and Clock were handed the addresses of fixture members, so both are reset
        // here, before those members are destroyed.
        Navigator::setRoot(nullptr);
        for (const char *r : kScreens) RouteGenerator::registerScreen(QString::fromLatin1(r), {});
        Clock::install(nullptr);
    }

    // Gives the name of the route on top, or an empty string while the top page is anything but a
    // probe. Waiting code therefore reads empty as "not routed yet".
    QString opened() const
    {
        auto *probe = qobject_cast<QLabel *>(nav.topPage());
        return probe && probe->objectName() == QLatin1String("routeProbe") ? probe->text() : QString();
    }
    // Shows the splash and waits for the page it opens.
    QString startSplash()
    {
        // Right after the push the splash must still be on top, which shows that routing never
        // happens inside the push, even with an auto-advancing clock.
        nav.pushReplacementNamed(QStringLiteral("SplashScreen"));
        EXPECT_NE(qobject_cast<SplashScreen *>(nav.topPage()), nullptr);
        // The result of the wait is not checked here: if no page opens, opened() stays empty and
        // the caller's comparison with a route name fails.
        testenv::waitUntil([&] { return !opened().isEmpty(); });
        // A depth of 1 means the target replaced the splash instead of being stacked on it, so
        // there is no splash to go back to.
        EXPECT_EQ(nav.depth(), 1);
        return opened();
    }

    ManualClock clock;
    FakeOutletServer server;
    Navigator nav;
};

// Writes the category straight to the database, so a test can set up a catalogue without any
// request to the server.
void addCategory(const QString &id)
{
    CuisinePojo c;
    c.cuisineId = id;
    c.cuisineName = QStringLiteral("Cat ") + id;
    DBCuisine::addCuisine(c);
}

// Builds one item as the tests feed it to addDishes and to the download reply. Each value is text,
// the id and price included: item(2) has dish_id "2" and dish_name "Item 2".
Json item(int id)
{
    Json o = Json::object();
    o["dish_id"] = std::to_string(id);
    o["dish_name"] = "Item " + std::to_string(id);
    o["cuisine_id"] = "1";
    o["price"] = "10";
    return o;
}

// One row of the routing table: the stored settings before the start, then the outcome. Rows are
// filled by position, so a new field must be added at the same place in each row.
struct RouteCase {
    const char *name;
    const char *brand, *rest, *selview, *device;
    bool waiter;
    const char *waiterId;
    bool barcode;
    int categories, items;
    const char *expected;
    // Whether this start sends one status request. In the table that holds exactly for the rows
    // where brand, rest and selview are all set.
    bool statusAsked;
};

} // namespace

// All rows share one database and one server log, so each pass has to reset the settings and
// catalogue it depends on.
TEST_F(SplashFixture, RoutesFromTheStoredSignInState)
{
    // With the waiter switch off, the last three rows differ only in staff id and device code:
    // both set gives Login, either one alone gives OutletDashboard. The token flow row has 3
    // categories and no items, yet opens BarcodeOrderDetail without downloading items.
    const RouteCase cases[] = {
        {"fresh install", "", "", "", "", false, "", false, 0, 0, "Login", false},
        {"device code without role view", "1", "2", "", "DEV", true, "", false, 0, 0, "Login", false},
        {"brand only", "1", "", "", "", false, "", false, 0, 0, "OutletList", false},
        {"brand and device code", "1", "", "takeaway", "DEV", false, "", false, 0, 0, "Login", false},
        {"no brand, role view set", "", "2", "takeaway", "", false, "", false, 0, 0, "Login", false},
        {"bill counter token flow", "1", "2", "billcounter", "", true, "7", true, 3, 0, "BarcodeOrderDetail", true},
        {"token flow off at bill counter", "1", "2", "billcounter", "", true, "7", false, 0, 0, "HomeScreen", true},
        {"waiter, no catalogue", "1", "2", "takeaway", "", true, "7", false, 0, 0, "HomeScreen", true},
        {"waiter, items present", "1", "2", "takeaway", "", true, "7", false, 2, 1, "HomeScreen", true},
        {"waiter off, staff and device", "1", "2", "takeaway", "DEV", false, "7", false, 0, 0, "Login", true},
        {"waiter off, staff only", "1", "2", "takeaway", "", false, "7", false, 0, 0, "OutletDashboard", true},
        {"waiter off, device only", "1", "2", "takeaway", "DEV", false, "", false, 0, 0, "OutletDashboard", true},
    };
    server.setReply("splashscreen_api", FakeOutletServer::Reply::json({{"success", "1"}, {"decimal_value", "3"}}));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Both tables are emptied so that the row's counts are the real ones; items left from an
        // earlier row would change whether a download is due.
        DBCuisine::db().database().exec("DELETE FROM tblcusines");
        DBDishes::deleteAll();
        // Empty values are saved too, since skipping them would leave the previous row's setting
        // in force.
        KeyConst::saveString("brand_id", QString::fromLatin1(c.brand));
        KeyConst::saveString("rest_id", QString::fromLatin1(c.rest));
        KeyConst::saveString("selview", QString::fromLatin1(c.selview));
        KeyConst::saveString("device_code", QString::fromLatin1(c.device));
        KeyConst::saveVal("iswaiter", c.waiter);
        KeyConst::saveString("waiterid", QString::fromLatin1(c.waiterId));
        KeyConst::saveVal("print_barcode", c.barcode);
        for (int i = 0; i < c.categories; ++i) addCategory(QString::number(i + 1));
        if (c.items > 0) {
            Json items = Json::array();
            for (int i = 0; i < c.items; ++i) items.push_back(item(i + 1));
            DBDishes::addDishes(items);
        }
        // The server's log grows across rows, so the check uses the difference. The second row
        // that asks for the status starts at 1 and ends at 2, which counts as one request.
        const size_t before = server.requestsTo("splashscreen_api").size();
        EXPECT_EQ(startSplash(), QString::fromLatin1(c.expected));
        EXPECT_EQ(server.requestsTo("splashscreen_api").size() - before, c.statusAsked ? 1u : 0u);
        // Nothing downloads items unless the catalogue has categories only.
        EXPECT_TRUE(server.requestsTo("get_all_dish_modifier_new").empty());
    }
}

TEST_F(SplashFixture, StatusRequestSendsTheOutletAndWritesItsSwitches)
{
    // No staff id or device code is saved, and with the waiter switch off this start ends at
    // OutletDashboard.
    KeyConst::saveString("brand_id", "1");
    KeyConst::saveString("rest_id", "55");
    KeyConst::saveString("rest_uniq_id", "U-55");
    KeyConst::saveString("restaurant_user_name", "front");
    KeyConst::saveString("selview", "takeaway");
    KeyConst::saveVal("iswaiter", false);
    // Seeded because the reply has no value for it: the check for an empty text below proves that
    // a missing field clears the old setting.
    KeyConst::saveString("wa_care", "old");
    Json reply = {{"success", "1"},
                  {"no_decimal", "true"},
                  {"urbanpiper_status", "on"},
                  {"werafoods_status", "on"},
                  {"werafood_merchant_id", "M9"},
                  {"po_stock_approval", "1"},
                  {"add_item_stock_status", "1"},
                  {"customer_care_phone_no", "999"},
                  {"show_item_stock_activity_report_status", "enable"}};
    server.setReply("splashscreen_api", FakeOutletServer::Reply::json(reply));
    EXPECT_EQ(startSplash(), "OutletDashboard");
    // The settings are read as soon as the page is open, with no further wait, so the switches
    // must be stored before the splash routes.
    const auto sent = server.requestsTo("splashscreen_api");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].field("restaurant_id"), "55");
    EXPECT_EQ(sent[0].field("rest_unique_id"), "U-55");
    EXPECT_EQ(sent[0].field("username"), "front");
    // No decimal count in the reply: the default of 2 stays.
    EXPECT_EQ(KeyConst::retriveString("dval"), "2");
    // The reply's words "true", "on" and "enable" are stored as true flags, while fields such as
    // po_stock_approval keep their text "1".
    EXPECT_TRUE(KeyConst::retriveVal("no_decimal"));
    EXPECT_TRUE(KeyConst::retriveVal("online_order"));
    EXPECT_TRUE(KeyConst::retriveVal("wera_food_order"));
    EXPECT_EQ(KeyConst::retriveString("wera_food_merchantid"), "M9");
    EXPECT_EQ(KeyConst::retriveString("po_stock_approval"), "1");
    EXPECT_EQ(KeyConst::retriveString("add_item_stock_status"), "1");
    EXPECT_EQ(KeyConst::retriveString("transfer_item_stock_status"), "");
    EXPECT_EQ(KeyConst::retriveString("wa_care"), "");
    EXPECT_EQ(KeyConst::retriveString("cust_care"), "999");
    EXPECT_TRUE(KeyConst::retriveVal("item_stock_history_status"));
}

TEST_F(SplashFixture, NoNetworkStatusChangesNoSetting)
{
    KeyConst::saveString("brand_id", "1");
    KeyConst::saveString("rest_id", "55");
    KeyConst::saveString("selview", "takeaway");
    // Both seeds differ from what an unset or emptied setting would give, so a failed request that
    // wrote anything here would show up.
    KeyConst::saveString("dval", "3");
    KeyConst::saveVal("online_order", true);
    KeyConst::saveVal("iswaiter", true);
    server.setReply("splashscreen_api", FakeOutletServer::Reply::html(500));
    // The failed status request does not hold up the start: the route is the one the stored
    // settings call for.
    EXPECT_EQ(startSplash(), "HomeScreen");
    EXPECT_EQ(server.requestsTo("splashscreen_api").size(), 1u);
    EXPECT_EQ(KeyConst::retriveString("dval"), "3");
    EXPECT_TRUE(KeyConst::retriveVal("online_order"));
}

TEST_F(SplashFixture, CategoriesWithoutItemsDownloadTheItemsFirst)
{
    KeyConst::saveString("brand_id", "1");
    KeyConst::saveString("rest_id", "55");
    KeyConst::saveString("selview", "takeaway");
    KeyConst::saveVal("iswaiter", true);
    // Three categories and no items is the state that makes the splash fetch the items before it
    // opens the till.
    for (const char *id : {"1", "2", "3"}) addCategory(QString::fromLatin1(id));
    Json items = Json::array();
    items.push_back(item(1));
    items.push_back(item(2));
    server.setReply("get_all_dish_modifier_new", FakeOutletServer::Reply::json(items));
    EXPECT_EQ(startSplash(), "HomeScreen");
    EXPECT_EQ(server.requestsTo("get_all_dish_modifier_new").size(), 1u);
    EXPECT_EQ(DBDishes::getDishCount(), 2);

    // A failed download (an object) leaves the tables as they are.
    DBDishes::deleteAll();
    server.setReply("get_all_dish_modifier_new", FakeOutletServer::Reply::json({{"success", 0}}));
    // The categories are still there and the items were deleted, so this start asks again. The log
    // is cumulative, hence 2 requests in all.
    EXPECT_EQ(startSplash(), "HomeScreen");
    EXPECT_EQ(server.requestsTo("get_all_dish_modifier_new").size(), 2u);
    EXPECT_EQ(DBDishes::getDishCount(), 0);
}

// The full item download holding one item it cannot store: the others are
// stored and the till opens (the refused item is logged).
TEST_F(SplashFixture, AnItemTheDownloadRefusesLeavesTheOthersAndOpensTheTill)
{
    KeyConst::saveString("brand_id", "1");
    KeyConst::saveString("rest_id", "55");
    KeyConst::saveString("selview", "takeaway");
    KeyConst::saveVal("iswaiter", true);
    for (const char *id : {"1", "2", "3"}) addCategory(QString::fromLatin1(id));
    struct Case {
        const char *name;
        Json refused;
    };
    const Case cases[] = {
        {"null", Json(nullptr)},
        {"tax data an empty text", Json{{"dishid", "2"}, {"dishname", "Tea"}, {"tax_data", ""}}},
        {"name a number", Json{{"dishid", "2"}, {"dishname", 4}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the second case would find the two items of the first one, start no
        // download and still count 2.
        DBDishes::deleteAll();
        // The refused item sits between two good ones, so a count of 2 shows that storing goes on
        // past it and that item 1 is not rolled back.
        server.setReply("get_all_dish_modifier_new", FakeOutletServer::Reply::json(Json::array({item(1), c.refused, item(3)})));
        EXPECT_EQ(startSplash(), "HomeScreen");
        EXPECT_EQ(DBDishes::getDishCount(), 2);
    }
}

TEST_F(SplashFixture, WaitsOneSecondBeforeRouting)
{
    // From here time moves only through advance(), so the test can stop one millisecond short of
    // the limit.
    clock.setAutoAdvance(false);
    nav.pushReplacementNamed(QStringLiteral("SplashScreen"));
    ASSERT_TRUE(testenv::waitUntil([&] { return clock.pendingDelays() == 1; }));
    EXPECT_EQ(clock.requested().back(), std::chrono::milliseconds(1000));
    clock.advance(std::chrono::milliseconds(999));
    // Gives any queued routing the chance to run, so the check that nothing opened is not passed
    // merely because the event loop stood still.
    QCoreApplication::processEvents();
    EXPECT_EQ(opened(), "");
    EXPECT_NE(qobject_cast<SplashScreen *>(nav.topPage()), nullptr);
    // The start card shows the program's icon.
    const auto *icon = nav.topPage()->findChild<QLabel *>(QStringLiteral("splashIcon"));
    ASSERT_NE(icon, nullptr);
    EXPECT_FALSE(icon->pixmap().isNull());
    // 999 + 1 reaches the full 1000 ms. The page then opens from the event loop, which is why the
    // test waits for it.
    clock.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(testenv::waitUntil([&] { return opened() == "Login"; }));

    // A splash that is gone by the time the second passes opens nothing.
    nav.pushReplacementNamed(QStringLiteral("SplashScreen"));
    ASSERT_TRUE(testenv::waitUntil([&] { return clock.pendingDelays() == 1; }));
    // Takes the splash away while its delay is still pending; if the delay still routed, Login
    // would replace OutletList.
    nav.pushReplacementNamed(QStringLiteral("OutletList"));
    clock.advance(std::chrono::milliseconds(1000));
    QCoreApplication::processEvents();
    EXPECT_EQ(opened(), "OutletList");
}

TEST_F(SplashFixture, TheSecondRunsFromThePageBeingMade)
{
    // Made and not yet drawn: the second is already running, so building
    // and first drawing the card fall inside it.
    clock.setAutoAdvance(false);
    {
        // Made directly and never shown, so the pending delay can only come from the constructor.
        // The splash is destroyed at the end of the block with its second unfinished.
        SplashScreen splash;
        EXPECT_EQ(clock.pendingDelays(), 1u);
        ASSERT_FALSE(clock.requested().empty());
        EXPECT_EQ(clock.requested().back(), std::chrono::milliseconds(1000));
    }
    // A second that has passed by the time the page is in place still
    // routes from the event loop, never inside the page's own making.
    clock.setAutoAdvance(true);
    nav.pushReplacementNamed(QStringLiteral("SplashScreen"));
    EXPECT_NE(qobject_cast<SplashScreen *>(nav.topPage()), nullptr);
    ASSERT_TRUE(testenv::waitUntil([&] { return opened() == "Login"; }));
}

TEST_F(SplashFixture, StatusSwitchesLandInOneCommit)
{
    // Each commit waits for the disk: the switches of one reply are one.
    SQLite::Database &db = LocalDatabase::db().database();
    int commits = 0;
    // The hook adds one per commit. The comma expression then returns 0, because SQLite turns a
    // commit into a rollback when the hook returns anything else.
    sqlite3_commit_hook(db.getHandle(), [](void *n) { return ++*static_cast<int *>(n), 0; }, &commits);
    MembershipPojo status;
    status.success = QStringLiteral("1");
    status.decimalValue = QStringLiteral("3");
    status.urbanpiperStatus = QStringLiteral("on");
    status.customerCarePhoneNo = QStringLiteral("999");
    SplashScreen::applyStatus(status);
    // The hook holds the address of a local counter while the connection is shared, so it is
    // removed before the test ends.
    sqlite3_commit_hook(db.getHandle(), nullptr, nullptr);
    EXPECT_EQ(commits, 1);
    EXPECT_EQ(KeyConst::retriveString("dval"), "3");
    EXPECT_TRUE(KeyConst::retriveVal("online_order"));
    EXPECT_EQ(KeyConst::retriveString("cust_care"), "999");
}

// A reply like the stored switches changes no row (nothing for the commit
// to wait for); one that drops a switch resets it as a full write would.
TEST_F(SplashFixture, StatusSwitchesWriteOnlyWhatChanged)
{
    SQLite::Database &db = LocalDatabase::db().database();
    MembershipPojo full;
    full.success = QStringLiteral("1");
    full.decimalValue = QStringLiteral("2");
    full.noDecimal = QStringLiteral("true");
    full.werafoodsStatus = QStringLiteral("on");
    full.werafoodMerchantId = QStringLiteral("M1");
    full.whatsappCarePhoneNo = QStringLiteral("555");
    full.customerCarePhoneNo = QStringLiteral("999");
    full.showItemStockActivityReportStatus = QStringLiteral("enable");
    SplashScreen::applyStatus(full);

    // SQLite counts a row as changed even when an UPDATE writes the value it already had. An equal
    // total therefore means that the second call issued no effective write at all.
    const qint64 changesBefore = sqlite3_total_changes64(db.getHandle());
    SplashScreen::applyStatus(full);
    EXPECT_EQ(sqlite3_total_changes64(db.getHandle()), changesBefore);
    EXPECT_EQ(KeyConst::retriveString("wera_food_merchantid"), "M1");
    EXPECT_TRUE(KeyConst::retriveVal("no_decimal"));

    // Only success is set, so each switch stored by the full reply is now missing: flags go to
    // false, texts to empty, and the decimal count to the text "null".
    MembershipPojo bare;
    bare.success = QStringLiteral("1");
    SplashScreen::applyStatus(bare);
    EXPECT_EQ(DBSavePref::getValue("dval"), "null");
    EXPECT_FALSE(KeyConst::retriveVal("no_decimal"));
    EXPECT_FALSE(KeyConst::retriveVal("wera_food_order"));
    EXPECT_EQ(DBSavePref::getValue("wera_food_merchantid"), "");
    EXPECT_EQ(DBSavePref::getValue("wa_care"), "");
    EXPECT_EQ(DBSavePref::getValue("cust_care"), "");
    EXPECT_FALSE(KeyConst::retriveVal("item_stock_history_status"));
}

TEST_F(SplashFixture, PreferenceStoreIsCopiedOnceInItsTextForms)
{
    // The path comes from the splash itself, so the test writes the file exactly where the start
    // will look for it.
    const QString path = SplashScreen::preferenceStorePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // One value of each kind: text, flag, whole number, two fractions and a list. 1.0 must keep
    // its ".0", and the list becomes "[a, b]" without quotes.
    f.write(R"({"brand_id":"1","flag":true,"count":3,"ratio":1.0,"half":0.5,"tags":["a","b"]})");
    f.close();

    // The brand exists only in the file, so reaching OutletList proves that the copy is done
    // before the route is chosen.
    EXPECT_EQ(startSplash(), "OutletList");
    EXPECT_EQ(KeyConst::retriveString("flag"), "true");
    EXPECT_EQ(KeyConst::retriveString("count"), "3");
    EXPECT_EQ(KeyConst::retriveString("ratio"), "1.0");
    EXPECT_EQ(KeyConst::retriveString("half"), "0.5");
    EXPECT_EQ(KeyConst::retriveString("tags"), "[a, b]");
    EXPECT_TRUE(QFile::exists(path)); // the store itself is left alone

    // A setting changed after the first start survives the next start.
    KeyConst::saveString("brand_id", "");
    // The file still says brand_id "1" and count 3. A second copy would bring both back and open
    // OutletList instead of Login.
    KeyConst::saveString("count", "4");
    EXPECT_EQ(startSplash(), "Login");
    EXPECT_EQ(KeyConst::retriveString("count"), "4");
}
