// The whole program in this process (appMain, its screens and dialogs)
// where the road is blocked: no network at the sign-in, a first download the
// server refuses, a bill counter started afresh. Each time the till must
// tell the cashier and offer a way on. The outlet server is the
// fake one on 127.0.0.1, so it can fail on cue.
#include "e2e_app.h"

#include "apis/api_service.h"
#include "helper/app_localizations.h"
#include "database/key_const.h"
#include "ui/common/not_available_screen.h"
#include "support/fake_connectivity.h"
#include "support/fake_outlet_server.h"
#include "support/test_env.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_theme.h"

// home_screen.h returns its services from QPointers of types it only declares.
#include "services/pending_count_service.h"
#include "services/upload_order_service.h"
#include "services/waiter_service.h"
#include "screens/home/home_screen.h"
#include "screens/home/barcode_order_detail.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using Reply = FakeOutletServer::Reply;
using Json = nlohmann::ordered_json;

QString tr(const char *key) { return trevko::tr(QString::fromLatin1(key)); }

// The open dialog whose content has this object name, or nullptr.
QWidget *openDialog(const char *name)
{
    for (DialogHost *h : DialogHost::openHosts())
        if (h->content() && h->content()->objectName() == QLatin1String(name)) return h->content();
    return nullptr;
}

class RoadWaysOut : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!AppLocalizations::isInitialized()) AppLocalizations::init();
        ASSERT_TRUE(server.start());
        server.installAsApiBase();
        m_socketEnv = qgetenv("VELNAPOS_SOCKET_URL");
        qputenv("VELNAPOS_SOCKET_URL", server.baseUrl().toUtf8());
        api::setConsoleSink([](const QString &) {});
        server.setReply("splashscreen_api", Reply::json(Json{{"success", "1"}}));
        server.setReply("check_device_code", Reply::json(Json{{"user_exist", "yes"}}));
        server.setReply("check_waiter_login", Reply::json(Json{{"user_exist", "yes"}}));
        server.setReply("register_device_socket", Reply::json(Json{{"success", 0}}));
        KeyConst::saveVal("lowstock_alert", false);
    }
    void TearDown() override
    {
        for (DialogHost *h : DialogHost::openHosts()) h->closeWith(std::nullopt);
        QCoreApplication::processEvents();
        api::setConsoleSink({});
        qputenv("VELNAPOS_SOCKET_URL", m_socketEnv);
        if (HasFailure()) std::cerr << "pages seen: " << app.pagesSeen().join(" -> ").toStdString() << "\n";
    }

    static QAbstractButton *button(QWidget *where, const char *name)
    {
        QWidget *w = where ? where->findChild<QWidget *>(QString::fromLatin1(name)) : nullptr;
        if (!w) return nullptr;
        auto *b = qobject_cast<QAbstractButton *>(w);
        return b ? b : w->findChild<QAbstractButton *>();
    }
    static void press(QWidget *where, const char *name)
    {
        QAbstractButton *b = button(where, name);
        ASSERT_NE(b, nullptr) << name;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    static void type(QWidget *where, const char *field, const QString &text)
    {
        QWidget *f = where->findChild<QWidget *>(QString::fromLatin1(field));
        ASSERT_NE(f, nullptr) << field;
        auto *edit = qobject_cast<QLineEdit *>(f);
        if (!edit) edit = f->findChild<QLineEdit *>();
        ASSERT_NE(edit, nullptr) << field;
        edit->setFocus();
        QTest::keyClicks(edit, text);
    }
    static QString labelText(QWidget *where, const char *name)
    {
        auto *l = where->findChild<QLabel *>(QString::fromLatin1(name));
        return l && l->isVisibleTo(where) ? l->text() : QStringLiteral("<hidden>");
    }

    // A good device-code sign-in of a cashier (role 2) of outlet 12.
    static Json deviceCodeReply()
    {
        return Json{{"success", 1},         {"member_id", "31"}, {"member_username", "till.one"},
                    {"member_role_id", "2"}, {"pin", "4321"},     {"daily_balance_addded", "true"},
                    {"balance_id", "88"},
                    {"restaurant", {{"id", 12}, {"name", "Leaf Cafe"}, {"rest_unique_id", "u12"},
                                    {"brand_user_id", "b7"}, {"cash_drawer", "off"}, {"currency", "INR"}}}};
    }
    // Every list of the master-data download, empty, and its configuration.
    void serveDownload()
    {
        for (const char *e : {"get_cuisine_by_restaurant", "get_all_dish_modifier_new", "get_items_delta", "payment_mode",
                              "get_unit_list", "get_item_comments", "get_bill_amt_offer_data", "get_loyalty_offer_data",
                              "get_timing_group", "get_category_groups", "get_rest_pref", "get_state_list",
                              "get_salesman", "low_stock_item_list", "expiry_date_wise_item_stock_list"})
            server.setReply(QString::fromLatin1(e), Reply::json(Json::array()));
        // An outlet with no items yet: one good, empty page.
        server.setReply("get_items_delta", Reply::json(Json{{"success", 1}, {"items", Json::array()}, {"has_more", false}}));
        server.setReply("sync_data", Reply::json(Json{{"name", "Leaf"}, {"is_data_updated", "yes"}}));
    }

    // From a fresh install to the device-code page, with the code typed.
    void toDeviceCode(const char *code)
    {
        ASSERT_TRUE(app.start());
        ASSERT_TRUE(app.waitForTop("LoginScreen"));
        press(app.top(), "deviceCodeLogin");
        ASSERT_TRUE(app.waitForTop("DeviceCodeLogin"));
        type(app.top(), "deviceCode", QString::fromLatin1(code));
    }

    // The home screen showing the page of a till without a catalogue.
    HomeScreen *noCatalogueHome(int timeoutMs = 30000)
    {
        HomeScreen *home = nullptr;
        testenv::waitUntil(
            [&] {
                home = app.topAs<HomeScreen>();
                return home && home->showsNoCatalogue() && home->findChild<QWidget *>("noCataloguePage") &&
                       home->findChild<QWidget *>("noCataloguePage")->isVisible();
            },
            timeoutMs);
        if (home && home->showsNoCatalogue()) app.shot("no-catalogue");
        return home && home->showsNoCatalogue() ? home : nullptr;
    }

    // A signed-in bill counter (barcode receipt payment on) started afresh;
    // the bill-counter screen it lands on, as the only page.
    BarcodeOrderDetail *billCounterStart()
    {
        KeyConst::saveString("brand_id", "b7");
        KeyConst::saveString("rest_id", "12");
        KeyConst::saveString("rest_uniq_id", "u12");
        KeyConst::saveString("waiterid", "31");
        KeyConst::saveString("username", "till.one");
        KeyConst::saveString("selview", "billcounter");
        KeyConst::saveVal("iswaiter", true);
        KeyConst::saveVal("print_barcode", true);
        EXPECT_TRUE(app.start());
        EXPECT_TRUE(app.waitForTop("BarcodeOrderDetail"));
        EXPECT_EQ(app.nav()->depth(), 1);
        return app.topAs<BarcodeOrderDetail>();
    }

    FakeConnectivity net;
    FakeOutletServer server;
    E2eApp app;

private:
    QByteArray m_socketEnv;
};

} // namespace

// No network link (only loopback): each sign-in form's SIGN IN shows the
// no-network dialog and sends nothing.
TEST_F(RoadWaysOut, SigningInOfflineShowsTheNoNetworkDialog)
{
    net.setOffline();
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(app.waitForTop("LoginScreen"));
    for (const char *form : {"LoginScreen", "DeviceCodeLogin"}) {
        SCOPED_TRACE(form);
        if (QLatin1String(form) == QLatin1String("DeviceCodeLogin")) {
            press(app.top(), "deviceCodeLogin");
            ASSERT_TRUE(app.waitForTop("DeviceCodeLogin"));
            type(app.top(), "deviceCode", QStringLiteral("abc123"));
        } else {
            type(app.top(), "userName", QStringLiteral("owner"));
            type(app.top(), "password", QStringLiteral("pw"));
        }
        press(app.top(), "signIn");
        QWidget *alert = nullptr;
        ASSERT_TRUE(testenv::waitUntil([&] { return (alert = openDialog("NoInternetAlert")) != nullptr; }, 10000));
        ASSERT_TRUE(testenv::waitUntil([&] { return alert->isVisible(); }));
        app.shot(QStringLiteral("no-network-") + QLatin1String(form));
        EXPECT_EQ(app.topName(), QLatin1String(form));
        DialogHost::of(alert)->closeWith(std::nullopt);
        ASSERT_TRUE(testenv::waitUntil([] { return openDialog("NoInternetAlert") == nullptr; }));
    }
    EXPECT_TRUE(server.requests().empty());
}

// A first download that fails leaves the till on a page that says why, with
// Retry and Logout, instead of an empty home screen.
TEST_F(RoadWaysOut, FailedFirstDownloadSaysWhyAndOffersRetry)
{
    server.setReply("device_code_login", Reply::json(deviceCodeReply()));
    server.setReply("sync_data", Reply::html(500, "<html><body>Internal Server Error</body></html>"));
    toDeviceCode("abc123");
    if (HasFatalFailure()) return;
    press(app.top(), "signIn");
    HomeScreen *home = noCatalogueHome();
    ASSERT_NE(home, nullptr) << app.topName().toStdString();
    // The sign-in's download, then the home screen's settings download.
    EXPECT_EQ(server.requestsTo("sync_data").size(), 2u);
    EXPECT_EQ(labelText(home, "noCatalogueOutlet"), "Leaf Cafe");
    EXPECT_EQ(labelText(home, "noCatalogueText"), tr("txt_no_catalogue"));
    EXPECT_EQ(labelText(home, "noCatalogueReason"), tr("api_catch_error_msg"));
    EXPECT_EQ(home->findChild<QWidget *>("homeAppBar"), nullptr);
    for (const char *b : {"noCatalogueRetry", "noCatalogueLogout"}) {
        QAbstractButton *btn = button(home, b);
        ASSERT_NE(btn, nullptr) << b;
        EXPECT_TRUE(btn->isVisible()) << b;
    }
    EXPECT_EQ(button(home, "noCatalogueRetry")->text(), tr("try_again"));
    EXPECT_EQ(button(home, "noCatalogueLogout")->text(), tr("item_logout"));

    // The server mends; Retry downloads the outlet and opens billing.
    serveDownload();
    QPointer<HomeScreen> page(home);
    press(home, "noCatalogueRetry");
    ASSERT_TRUE(testenv::waitUntil(
        [&] {
            HomeScreen *now = app.topAs<HomeScreen>();
            return !page && now && !now->showsNoCatalogue();
        },
        30000))
        << app.topName().toStdString();
    EXPECT_TRUE(HomeScreen::hasCatalogue());
    EXPECT_EQ(KeyConst::retriveString("selview"), "takeaway");
    app.shot("after-retry");
}

// Offline at the first download: the page names the missing network, and
// Logout still signs the till out (on this device, as the server cannot be
// asked), back to the sign-in.
TEST_F(RoadWaysOut, FirstDownloadOfflineSaysSoAndLogoutStillLeaves)
{
    server.setHandler([this](const FakeOutletServer::Request &r) -> std::optional<Reply> {
        if (r.endpoint != QLatin1String("device_code_login")) return std::nullopt;
        // The link drops right after the sign-in.
        net.setOffline();
        return Reply::json(deviceCodeReply());
    });
    toDeviceCode("abc123");
    if (HasFatalFailure()) return;
    press(app.top(), "signIn");
    HomeScreen *home = noCatalogueHome();
    ASSERT_NE(home, nullptr) << app.topName().toStdString();
    EXPECT_EQ(labelText(home, "noCatalogueReason"), tr("api_no_net_msg"));
    EXPECT_TRUE(server.requestsTo("sync_data").empty());
    EXPECT_EQ(KeyConst::retriveString("device_code"), "ABC123");

    press(home, "noCatalogueLogout");
    ASSERT_TRUE(app.waitForTop("LoginScreen", 20000)) << app.topName().toStdString();
    EXPECT_EQ(KeyConst::retriveString("waiterid"), "");
    EXPECT_EQ(KeyConst::retriveString("rest_id"), "");
    EXPECT_FALSE(KeyConst::retriveVal("iswaiter"));
}

// The bill counter is the till's only working screen: it looks up the
// orders rung up elsewhere, and its settings menu leads out.
TEST_F(RoadWaysOut, BillCounterStartLandsOnTheCounter)
{
    server.setReply("get_barcode_payment_order_details", Reply::json(Json{{"success", 0}}));
    BarcodeOrderDetail *counter = billCounterStart();
    ASSERT_NE(counter, nullptr);
    type(counter, "barcodeSearch", "1765000000101");
    press(counter, "searchButton");
    ASSERT_TRUE(testenv::waitUntil([&] { return !server.requestsTo("get_barcode_payment_order_details").empty(); }));
    EXPECT_EQ(server.requestsTo("get_barcode_payment_order_details")[0].json().value("order_timestamp", ""),
              "1765000000101");
    // The orders list opens on top; back from it is the counter again.
    auto orders = counter->chooseMenu("orders");
    ASSERT_TRUE(app.waitForTop("OrderListScreen"));
    press(app.top(), "back");
    ASSERT_TRUE(app.waitForTop("BarcodeOrderDetail"));
    testenv::run(std::move(orders));
}

TEST_F(RoadWaysOut, BillCounterStartOffersLogout)
{
    server.setReply("waiter_logout", Reply::json(Json{{"success", 1}}));
    BarcodeOrderDetail *counter = billCounterStart();
    ASSERT_NE(counter, nullptr);
    auto asking = counter->chooseMenu("logout");
    ASSERT_TRUE(testenv::waitUntil([] { return openDialog("TrevkoQuestionDialog") != nullptr; }));
    press(openDialog("TrevkoQuestionDialog"), "yes");
    ASSERT_TRUE(testenv::waitUntil([&] { return app.topName().endsWith("OutletDashboard"); }, 20000))
        << app.topName().toStdString();
    testenv::run(std::move(asking));
    EXPECT_EQ(server.requestsTo("waiter_logout").size(), 1u);
    EXPECT_EQ(KeyConst::retriveString("waiterid"), "");
    EXPECT_EQ(KeyConst::retriveString("selview"), "");
    EXPECT_FALSE(KeyConst::retriveVal("iswaiter"));
}
