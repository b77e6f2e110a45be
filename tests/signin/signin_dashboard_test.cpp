// The outlet dashboard and the outlet admin dashboard: which cards the
// outlet's settings give, the staff pick, the start-up data check and the
// catalogue download before the label screens.

#include "signin_fixture.h"

#include "database/db_cuisine.h"
#include "database/db_dishes.h"
#include "database/db_waiter.h"
#include "model/master_records.h"
#include "screens/login/outlet_admin_dashboard.h"
#include "screens/login/outlet_dashboard.h"
#include "screens/login/waiter_screen.h"

#include <QTest>
#include <QToolButton>

namespace {

// Stores an outlet's identity and the two start-up replies before each test, so a dashboard can
// open straight away. A test that needs other settings or replies overrides them before it opens
// the page, because the menu is built from what is stored at that time.
class Dashboards : public SignInTest {
protected:
    void SetUp() override
    {
        SignInTest::SetUp();
        KeyConst::saveString("rest_id", QStringLiteral("12"));
        KeyConst::saveString("rest_uniq_id", QStringLiteral("u12"));
        KeyConst::saveString("brand_id", QStringLiteral("b7"));
        KeyConst::saveString("restaurant_name", QStringLiteral("Leaf Cafe"));
        server.setReply("get_count", Reply::json(Json{{"data_added", "yes"}}));
        server.setReply("splashscreen_api", Reply::json(Json{{"success", 1}}));
    }
    // Clears the page stack, so the dashboard is alone on it and later depth checks count from 1.
    // The menu is filled some time after the push, hence the wait for a non-empty one. The check
    // is EXPECT because ASSERT can't be used in a function that returns a value; on failure the
    // caller still gets the pointer, which may be null.
    OutletDashboard *openDashboard(std::any arg = {})
    {
        nav.pushNamedAndRemoveAll("OutletDashboard", std::move(arg));
        auto *d = top<OutletDashboard>();
        EXPECT_TRUE(settle([&] { return d && !d->menu().empty(); }));
        return d;
    }
    // Keeps the menu's order, so comparing the result with an expected list also checks the order
    // of the cards.
    static QStringList titles(const std::vector<Model> &menu)
    {
        QStringList t;
        for (const Model &m : menu) t << m.title;
        return t;
    }
};

} // namespace

TEST_F(Dashboards, OutletMenuFollowsTheOutletSettings)
{
    struct Case {
        const char *name, *outletType, *type, *reseller;
        bool printBarcode;
        QStringList keys; // translation keys, or fixed texts prefixed "="
    };
    const Case cases[] = {
        {"restaurant with kitchen", "1", "1", "0", false,
         {"item_start_order", "item_kitchen", "item_admin", "item_support", "help", "item_logout"}},
        {"retail type: no kitchen", "1", "2", "", false, {"item_start_order", "item_admin", "item_support", "help", "item_logout"}},
        {"reseller hides support, token orders", "1", "2", "17", true,
         {"item_start_order", "=Token orders", "item_admin", "help", "item_logout"}},
        {"outlet type 3", "3", "1", "0", false, {"item_admin", "item_support", "help", "item_logout"}},
        {"outlet type 2", "2", "1", "0", false, {"item_start_order", "item_logout"}},
    };
    // Stored settings carry over from one round to the next, so each case writes all four values
    // that it varies, even an empty reseller_id.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KeyConst::saveString("outlet_type", QString::fromLatin1(c.outletType));
        KeyConst::saveString("type", QString::fromLatin1(c.type));
        KeyConst::saveString("reseller_id", QString::fromLatin1(c.reseller));
        KeyConst::saveVal("print_barcode", c.printBarcode);
        auto *d = openDashboard();
        QStringList expected;
        // "=Token orders" loses its first character and is compared as "Token orders", while
        // "help" is looked up as a translation key.
        for (const QString &k : c.keys) expected << (k.startsWith('=') ? k.mid(1) : tr(qPrintable(k)));
        EXPECT_EQ(titles(d->menu()), expected);
        // The grid must show one card per menu entry: six for the first case, two for the last.
        EXPECT_EQ(d->grid()->cards().size(), expected.size());
        EXPECT_EQ(d->title(), tr("txt_dashboard").toUpper() + " Leaf Cafe");
    }
}

TEST_F(Dashboards, StaffPickUsesTheLocalTableFirst)
{
    KeyConst::saveString("outlet_type", QStringLiteral("1"));
    KeyConst::saveString("type", QStringLiteral("1"));
    // Stored staff without a kitchen user: the server is not asked.
    DBWaiter::addwaiter(Waiter::fromJson(waiterJson(1, "asha", "Asha", "no")));
    auto *d = openDashboard();
    // One stored row is enough to keep the server out of it, even though Asha doesn't qualify for
    // this pick. The message is the kitchen one, not the general empty_userlist.
    testenv::run(d->staffPick("Kitchen Manager"));
    EXPECT_EQ(feedback.toasts(), std::vector<QString>{tr("empty_kitchen_userlist")});
    EXPECT_TRUE(server.requestsTo("get_waiters").empty());
    testenv::run(d->staffPick("takeaway"));
    auto *list = top<WaiterScreen>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->roleView(), "takeaway");
    ASSERT_EQ(list->waiters().size(), 1u);
    // The dashboard and the staff list: the refused kitchen pick before it added no page.
    EXPECT_EQ(nav.depth(), 2);
}

TEST_F(Dashboards, StaffPickFromServerThenRouteArgument)
{
    const std::vector<Waiter> fromSignIn{Waiter::fromJson(waiterJson(8, "kiran", "Kiran", "yes"))};
    // Two replies in the order the picks use them: the empty list for the kitchen pick, Ravi for
    // the takeaway pick.
    server.queueReply("get_waiters", Reply::json(Json::array()));
    server.queueReply("get_waiters", Reply::json(Json::array({waiterJson(2, "ravi", "Ravi")})));
    auto *d = openDashboard(std::any(fromSignIn));
    // The server has none: the sign-in's list is stored and used.
    testenv::run(d->staffPick("Kitchen Manager"));
    ASSERT_NE(top<WaiterScreen>(), nullptr);
    EXPECT_EQ(top<WaiterScreen>()->waiters().at(0).wnm, "kiran");
    nav.pop();
    // A server list replaces the stored staff completely.
    DBWaiter::deleteAll();
    // With the table emptied the server is asked again, since a stored Kiran would have answered
    // the pick locally. The dashboard was still opened with Kiran in its argument, so getting Ravi
    // shows that a filled server reply goes before the sign-in's list.
    testenv::run(d->staffPick("takeaway"));
    EXPECT_EQ(DBWaiter::getCounts(), 1);
    EXPECT_EQ(top<WaiterScreen>()->waiters().at(0).wnm, "ravi");
}

TEST_F(Dashboards, NoStaffAnywhere)
{
    server.setReply("get_waiters", Reply::json(Json::array()));
    auto *d = openDashboard();
    // No list came with the route and the server's is empty, so there is nobody to offer: the pick
    // ends in a message and opens no page.
    testenv::run(d->staffPick("takeaway"));
    EXPECT_EQ(feedback.toasts(), std::vector<QString>{tr("empty_userlist")});
    EXPECT_EQ(top<OutletDashboard>(), d);
}

TEST_F(Dashboards, WelcomeFirstThenCareNumbers)
{
    KeyConst::saveString("cust_care", QStringLiteral("old"));
    KeyConst::saveString("wa_care", QStringLiteral("9199"));
    // Overrides the "yes" from SetUp; with "no" the dashboard opens the welcome dialog first.
    server.setReply("get_count", Reply::json(Json{{"data_added", "no"}}));
    server.setReply("splashscreen_api", Reply::json(Json{{"success", 1}, {"show_item_stock_activity_report_status", "enable"}}));
    // A function rather than a fixed answer, because the order can only be checked while the
    // dialog is open.
    DialogScript::pushFn("WelcomeDialog", [this](QWidget *) -> DialogResult {
        // The status request waits for the dialog.
        EXPECT_TRUE(server.requestsTo("splashscreen_api").empty());
        return std::nullopt;
    });
    auto *d = openDashboard();
    ASSERT_TRUE(waitForRequests("splashscreen_api"));
    // The reply carries neither care number, and the two are treated differently: cust_care goes
    // from "old" to empty, while wa_care keeps its stored 9199. The emptied number also shows that
    // the reply has been processed, so the checks below don't run too early.
    ASSERT_TRUE(settle([&] { return d->custCare().isEmpty(); }));
    EXPECT_TRUE(DialogScript::opened().contains("WelcomeDialog"));
    EXPECT_EQ(stored("cust_care"), "");
    EXPECT_EQ(setting("wa_care"), "9199");
    EXPECT_EQ(d->waCare(), "9199");
    // The reply's "enable" text ends up as a true value under a different key.
    EXPECT_TRUE(KeyConst::retriveVal("item_stock_history_status"));
}

TEST_F(Dashboards, AdminEntryAsksThePasswordWhenSet)
{
    KeyConst::saveVal("askpin", true);
    auto *d = openDashboard();
    // The answer has to be scripted before the gate runs. An empty result stands for a dialog
    // closed without success and leaves the dashboard on top; the true pushed later lets the admin
    // page open.
    DialogScript::push("OutletLoginDialog", std::nullopt);
    testenv::run(d->adminGate());
    EXPECT_EQ(top<OutletDashboard>(), d);
    DialogScript::push("OutletLoginDialog", QVariant(true));
    testenv::run(d->adminGate());
    EXPECT_NE(top<OutletAdminDashboard>(), nullptr);
}

TEST_F(Dashboards, AdminPageHasAWayBack)
{
    // Opened over the outlet dashboard: the arrow and Escape go back to it.
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "back arrow");
        auto *d = openDashboard();
        // askpin isn't set here, so the gate needs no scripted dialog.
        testenv::run(d->adminGate());
        auto *admin = top<OutletAdminDashboard>();
        ASSERT_NE(admin, nullptr);
        if (escape) {
            QTest::keyClick(admin, Qt::Key_Escape);
        } else {
            auto *back = admin->findChild<QToolButton *>("back");
            ASSERT_NE(back, nullptr);
            back->click();
        }
        // Comparing with d proves that the way back uncovers the same dashboard instead of
        // building another one.
        ASSERT_TRUE(settle([&] { return top<OutletDashboard>() == d; }));
        EXPECT_EQ(nav.depth(), 1);
    }
    // Opened alone (no page beneath): back leads to the outlet dashboard,
    // the outlet still signed in.
    nav.pushNamedAndRemoveAll("OutletAdminDashboard");
    auto *admin = top<OutletAdminDashboard>();
    ASSERT_NE(admin, nullptr);
    QTest::keyClick(admin, Qt::Key_Escape);
    // There is no earlier dashboard to compare with, so any instance on top will do.
    ASSERT_TRUE(settle([&] { return top<OutletDashboard>() != nullptr; }));
    EXPECT_EQ(KeyConst::retriveString("rest_id"), QStringLiteral("12"));
}

TEST_F(Dashboards, RouteArgumentOpensOverTheDashboard)
{
    // Pushed directly, as openDashboard() expects the dashboard on top and here the page named by
    // the argument ends up above it. The depth of 2 confirms that the dashboard stays beneath.
    nav.pushNamedAndRemoveAll("OutletDashboard", std::any(QStringLiteral("ItemMaster")));
    ASSERT_TRUE(settle([&] { return probeOnTop() == "ItemMaster"; }));
    EXPECT_EQ(nav.depth(), 2);
}

TEST_F(Dashboards, AdminMenu)
{
    struct Case {
        const char *name;
        const char *waiter;
        bool itemMaster;
        QStringList keys;
    };
    // An empty waiterid adds the logout entry and item_master adds its own, so the first case has
    // ten entries and the second eight, with the rest in the same order.
    const Case cases[] = {
        {"no user, item master on", "", true,
         {"item_profile", "txt_settings", "item_reports", "item_master", "inventory", "barcode_print",
          "=ESC/POS Label Printer", "=Design & Print Label", "help", "logout"}},
        {"user signed in, item master off", "3", false,
         {"item_profile", "txt_settings", "item_reports", "inventory", "barcode_print", "=ESC/POS Label Printer",
          "=Design & Print Label", "help"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KeyConst::saveString("waiterid", QString::fromLatin1(c.waiter));
        KeyConst::saveVal("item_master", c.itemMaster);
        KeyConst::saveString("business_id", QStringLiteral("BZ-1"));
        nav.pushNamedAndRemoveAll("OutletAdminDashboard");
        auto *d = top<OutletAdminDashboard>();
        ASSERT_TRUE(settle([&] { return !d->menu().empty(); }));
        QStringList expected;
        for (const QString &k : c.keys) expected << (k.startsWith('=') ? k.mid(1) : tr(qPrintable(k)));
        EXPECT_EQ(titles(d->menu()), expected);
        EXPECT_EQ(d->title(), tr("item_admin").toUpper() + "-Leaf Cafe");
        auto *id = d->findChild<QLabel *>("businessId");
        // Stops here when the label isn't found, as the next line would dereference null.
        ASSERT_NE(id, nullptr);
        EXPECT_EQ(id->text(), tr("business_id") + ": BZ-1");
    }
}

TEST_F(Dashboards, ReportPinGate)
{
    KeyConst::saveString("pin_report_status", QStringLiteral("enable"));
    nav.pushNamedAndRemoveAll("OutletAdminDashboard");
    auto *d = top<OutletAdminDashboard>();
    DialogScript::push("PinLoginDialog", std::nullopt);
    testenv::run(d->reportGate());
    EXPECT_EQ(top<OutletAdminDashboard>(), d);
    DialogScript::push("PinLoginDialog", QVariant(true));
    testenv::run(d->reportGate());
    EXPECT_EQ(probeOnTop(), "ReportMaster");
    // Takes the report page off again, so that the last check can't pass on the page left by the
    // previous call.
    nav.pop();
    // Changed while the admin page stays open: the gate reads the status on each call, not once
    // when the page is built.
    KeyConst::saveString("pin_report_status", QStringLiteral("disable"));
    // Also forgets the dialogs opened so far; otherwise the two earlier PIN dialogs would make the
    // check below fail.
    DialogScript::clear();
    testenv::run(d->reportGate());
    EXPECT_FALSE(DialogScript::opened().contains("PinLoginDialog"));
    EXPECT_EQ(probeOnTop(), "ReportMaster");
}

TEST_F(Dashboards, CatalogueDownloadBeforeTheLabelScreens)
{
    nav.pushNamedAndRemoveAll("OutletAdminDashboard");
    auto *d = top<OutletAdminDashboard>();
    CuisinePojo old;
    old.cuisineId = "9";
    old.cuisineName = "Old";
    // A stored category makes it visible whether a download left the table alone or cleared it. No
    // item is stored, which is what makes the check download at all.
    DBCuisine::addCuisine(old);

    // No network for the categories: the message, nothing stored, no screen.
    server.setReply("get_cuisine_by_restaurant", Reply::json(Json{{"success", 101}}));
    // An empty set of links means offline; Ethernet is restored right after the call so that the
    // later downloads can run.
    net.set({});
    testenv::run(d->catalogueCheck("BarcodePrint"));
    net.set({Connectivity::Link::Ethernet});
    EXPECT_EQ(DBCuisine::getCuisineCount(), 1);
    EXPECT_EQ(top<OutletAdminDashboard>(), d);
    EXPECT_EQ(feedback.toasts().back(), tr("api_no_net_msg"));

    // An empty category list clears the categories; an empty item list keeps the items.
    server.setReply("get_cuisine_by_restaurant", Reply::json(Json::array()));
    server.setReply("get_all_dish_modifier_new", Reply::json(Json::array()));
    // Empty lists don't block the way: the count drops from 1 to 0 and the label screen opens all
    // the same.
    testenv::run(d->catalogueCheck("EscposPrint"));
    EXPECT_EQ(DBCuisine::getCuisineCount(), 0);
    EXPECT_EQ(probeOnTop(), "EscposPrintScreen");
    nav.pop();

    server.setReply("get_cuisine_by_restaurant", Reply::json(Json::array({Json{{"cuisine_id", "1"}, {"cuisine_name", "Tea"}}})));
    server.setReply("get_all_dish_modifier_new",
                    Reply::json(Json::array({Json{{"dish_id", "5"}, {"dish_name", "Chai"}, {"cuisine_id", "1"}, {"price", "10"}}})));
    // The item table was still empty after the previous round, so this call downloads again and
    // stores the one dish.
    testenv::run(d->catalogueCheck("BarcodePrint"));
    EXPECT_EQ(DBDishes::getDishCount(), 1);
    EXPECT_EQ(probeOnTop(), "BarcodePrintScreen");
    nav.pop();

    // With items stored the download is skipped.
    server.clearRequests();
    testenv::run(d->catalogueCheck("BarcodePrint"));
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(probeOnTop(), "BarcodePrintScreen");
}
