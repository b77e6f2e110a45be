// The demo outlet's bill counter and back office, read with the program's
// own request libraries, records and engines: the outlet sign-in that leads
// a till to the bill counter, the token orders, the cashier summary, the
// notice board's pictures, the quote lists and the update's installer.

#include "apis/admin_api_signup.h"
#include "apis/api_response.h"
#include "apis/api_service.h"
#include "apis/authentication_api.h"
#include "apis/master_api.h"
#include "apis/order_api.h"
#include "apis/waiter_api_cash.h"
#include "database/key_const.h"
#include "helper/app_localizations.h"
#include "model/notice_records.h"
#include "model/order_records.h"
#include "model/report_records.h"
#include "platform/installer_launcher.h"
#include "rules/barcode_order_totals.h"
#include "rules/print_format.h"
#include "services/app_update.h"
#include "services/network_image.h"
#include "support/demo_outlet_process.h"
#include "ui/staff/pin_entry_field.h"
#include "ui/staff/waiter_login_dialog.h"
#include "support/fake_connectivity.h"
#include "support/recording_feedback.h"
#include "support/test_env.h"
#include "ui/dialog/sync_dialog.h"

#include "screens/home/barcode_order_detail.h"
#include "screens/login/login_screen.h"
#include "screens/login/outlet_dashboard.h"
#include "screens/login/waiter_screen.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/routegenerator.h"
#include "ui/common/trevko_search.h"
#include "ui/common/trevko_text_field.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using Json = nlohmann::ordered_json;

// Starts an outlet process for each test but stores no outlet ids, unlike a fixture that signs the
// till in beforehand: the sign-in test has to get them from the reply, and a test that needs them
// without signing in saves them itself.
class DemoCounter : public ::testing::Test {
protected:
    // If the start fails, GoogleTest skips the test body, so the tests can use shop without
    // checking it.
    void SetUp() override
    {
        api::setConsoleSink([](const QString &) {});
        if (!AppLocalizations::isInitialized()) AppLocalizations::init();
        shop = std::make_unique<DemoOutletProcess>();
        ASSERT_TRUE(shop->start()) << shop->errors().toStdString();
        shop->installAsApiBase();
    }
    void TearDown() override { api::setConsoleSink({}); }

    std::unique_ptr<DemoOutletProcess> shop;
    FakeConnectivity net;
    RecordingFeedback feedback;
};

TEST_F(DemoCounter, TheOutletSignInLeadsTheDownloadToTheBillCounter)
{
    // A missing success reads as -1, so a refusal has to say 0 outright; an incomplete reply
    // doesn't pass for one.
    const MasterLogin wrong = testenv::run(authenticationAPI::login(nullptr, "demomart", "nope"));
    EXPECT_EQ(wrong.success.value_or(-1), 0);
    // The owner signs in through masterLogin and the outlet through login, each with a user name
    // of its own.
    const MasterLogin owner = testenv::run(authenticationAPI::masterLogin(nullptr, "owner", "demo"));
    EXPECT_EQ(owner.success.value_or(-1), 1);
    const MasterLogin outlet = testenv::run(authenticationAPI::login(nullptr, "demomart", "demo"));
    ASSERT_EQ(outlet.success.value_or(-1), 1);
    ASSERT_TRUE(outlet.restaurant);
    // Puts the outlet's settings into the till's store, where the two checks below read them. The
    // download has to come after this, since it runs on the stored settings.
    ApiResponse::writeRestaurant(*outlet.restaurant);
    EXPECT_TRUE(KeyConst::retriveVal("print_barcode"));
    EXPECT_EQ(KeyConst::retriveString("rest_id"), "101");

    // Staff asha at the counter; the download then opens the bill counter.
    KeyConst::saveString("waiterid", QStringLiteral("7"));
    // Names the view the staff member chose. It has to be stored before the download runs, as that
    // ends by opening a route.
    KeyConst::saveString("selview", QStringLiteral("billcounter"));
    KeyConst::saveVal("lowstock_alert", false);
    SyncDialog dlg(false, false, QStringLiteral("all"));
    QStringList routes;
    // Connected before run() so that a route opened during the download is recorded.
    QObject::connect(&dlg, &SyncDialog::routeOpened, [&](const QString &r) { routes << r; });
    ASSERT_TRUE(testenv::run(dlg.run(), 60000)) << shop->errors().toStdString();
    // Comparing the whole list also rules out a second route opened before or after the counter.
    EXPECT_EQ(routes, QStringList{"BarcodeOrderDetail"});
}

TEST_F(DemoCounter, TokenOrdersAreFoundByTheirCode)
{
    KeyConst::saveString("rest_id", QStringLiteral("101"));
    KeyConst::saveString("rest_uniq_id", QStringLiteral("demo-101"));
    const PrintFormat format(nullptr);
    // Pairs an order's code with the status and the number of item lines its reply must hold.
    struct Case {
        const char *code;
        const char *status;
        size_t lines;
    };
    for (const Case &c : {Case{"1765000000101", "1", 2}, Case{"1765000000102", "1", 2}, Case{"1765000000103", "3", 1}}) {
        const Json reply = testenv::run(orderAPI::getBarcodeOrder(c.code, nullptr));
        // Has to hold before the record is read, because the line count below dereferences the
        // order's item list.
        ASSERT_TRUE(barcodeOrder::holdsOrder(reply)) << c.code;
        const Order_DetailPojo o = Order_DetailPojo::fromJson(reply);
        EXPECT_EQ(o.orderTimestamp, c.code);
        EXPECT_EQ(o.status, c.status);
        EXPECT_EQ(o.orderDetails->size(), c.lines);
        // Rounding and redeemed points are worked out from the same order and handed to totalRows.
        // The first and last row are fixed by the checks, while those between are left open.
        const auto rows = barcodeOrder::totalRows(o, barcodeOrder::roundingAmount(o, nullptr),
                                                  barcodeOrder::redeemPoints(o), format);
        EXPECT_EQ(rows.front().label, "Sub Total");
        EXPECT_EQ(rows.back().label, "Grand Total");
    }
    // Paid at the counter, the order is shown settled from then on.
    Json pay{{"orderid", "9021"}, {"pay_mode", "1"}, {"grand_total", "253.50"}};
    // Order 9021 is the one behind the first code: paying it by id must turn that order's status
    // from "1" into "3".
    EXPECT_EQ(testenv::run(orderAPI::updateBarcodePayment(pay, nullptr)).value("success", -1), 1);
    const Json paid = testenv::run(orderAPI::getBarcodeOrder("1765000000101", nullptr));
    EXPECT_EQ(paid.value("status", ""), "3");
    // Sending the same payment again must be refused, so a repeated request doesn't settle the
    // order twice.
    EXPECT_EQ(testenv::run(orderAPI::updateBarcodePayment(pay, nullptr)).value("success", -1), 0) << "paid once";

    const Json none = testenv::run(orderAPI::getBarcodeOrder("42", nullptr));
    // An unknown code gets a proper reply with success 0, and holdsOrder has to tell that from an
    // order.
    EXPECT_FALSE(barcodeOrder::holdsOrder(none));
    EXPECT_EQ(none.value("success", -1), 0);
}

TEST_F(DemoCounter, BackOfficeListsReadAsTheScreensReadThem)
{
    KeyConst::saveString("rest_id", QStringLiteral("101"));
    KeyConst::saveString("rest_uniq_id", QStringLiteral("demo-101"));
    const Json summary = testenv::run(waiterAPI::cashierbalanceInfo());
    const CashierSummaryPojo s = CashierSummaryPojo::fromJson(summary);
    ASSERT_TRUE(s.cashierWiseSummary);
    // One cashier is expected, and the assertion comes before front(), which is undefined on an
    // empty list.
    ASSERT_EQ(s.cashierWiseSummary->size(), 1u);
    EXPECT_EQ(s.cashierWiseSummary->front().fullName, "Asha Rao");
    // The till's own day: nothing sold yet.
    ASSERT_TRUE(s.cashierWiseSummary->front().payModeSales);
    // The list must be present but empty, so a till without sales differs from a reply that left
    // the list out.
    EXPECT_TRUE(s.cashierWiseSummary->front().payModeSales->empty());

    const Json notices = testenv::run(dataAPI::getNoticeBoard(nullptr));
    ASSERT_TRUE(notices.is_array());
    ASSERT_EQ(notices.size(), 3u);
    std::vector<NoticeboardPojo> read;
    for (const Json &n : notices) read.push_back(NoticeboardPojo::fromJson(n));
    // The middle notice has no picture; value_or makes an absent address and an empty one count
    // the same.
    EXPECT_TRUE(read[1].imageUrl.value_or("").isEmpty());
    for (const NoticeboardPojo &n : {read[0], read[2]}) {
        // Goes through the program's image cache, so the address in the notice has to lead to data
        // that decodes as a picture.
        const std::optional<QImage> picture = testenv::run(NetworkImageCache::instance().load(QUrl(*n.imageUrl)));
        ASSERT_TRUE(picture) << n.imageUrl->toStdString();
        EXPECT_FALSE(picture->isNull());
    }

    EXPECT_EQ(testenv::run(adminAPI::getTypes(nullptr, false)).size(), 4u);
    const Json countries = testenv::run(authenticationAPI::getCountry(nullptr));
    ASSERT_TRUE(countries.is_array());
    EXPECT_EQ(countries.front().value("name", ""), "India");
    // Sends a complete form with made-up values, as the reply is checked for success and nothing
    // is read back.
    const Json quote = testenv::run(adminAPI::addQuote(Json{{"name", "Leaf"}, {"phone", "1"}, {"email", "a@b.c"},
                                                            {"country_id", "101"}, {"city", "Pune"},
                                                            {"address", "x"}, {"business_type_id", "3"}},
                                                       nullptr));
    EXPECT_EQ(quote.value("success", -1), 1);
    EXPECT_TRUE(shop->errors().isEmpty()) << shop->errors().toStdString();
}

// Each cashier has a PIN of their own and the outlet asks for it: the
// sign-in of a cashier and the change to another check the PIN of the one
// taken on.
TEST_F(DemoCounter, EachCashierSignsInAndIsChangedToWithTheirOwnPin)
{
    // Posted straight to the endpoint, so the raw reply is checked. The order matters too: the
    // test of the whole road picks the first entry and expects Asha.
    const Json staff = shop->post("get_waiters", {}).json();
    ASSERT_EQ(staff.size(), 2u) << staff.dump();
    EXPECT_EQ(staff[0]["user_name"], "asha");
    EXPECT_EQ(staff[1]["user_name"], "vikram");
    // The till learns that a cashier's PIN is asked, at the sign-ins and from its settings.
    EXPECT_EQ(shop->post("sync_data", {}).json()["check_pin_cashier"], "true");
    EXPECT_EQ(shop->post("restaurant_login", {{"username", "demomart"}, {"password", "demo"}}).json()["restaurant"]["check_pin_cashier"],
              "true");
    struct Case {
        const char *name, *endpoint, *who, *pin;
        int success;
    };
    // A wrong PIN in this table is the other cashier's own, so a check that took the PIN of
    // whichever cashier it fitted would fail. The last case uses an id that belongs to no cashier.
    const Case cases[] = {
        {"Asha with her PIN", "waiter_login", "7", "1234", 1},
        {"Asha with Vikram's", "waiter_login", "7", "5678", 0},
        {"Vikram with his PIN", "waiter_login", "8", "5678", 1},
        {"change to Vikram", "change_user", "8", "5678", 1},
        {"change to Vikram with Asha's PIN", "change_user", "8", "1234", 0},
        {"change to Asha", "change_user", "7", "1234", 1},
        {"change to no one", "change_user", "99", "1234", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The two endpoints take the cashier under different field names, new_waiter_id for a
        // change and username for a sign-in. The remaining fields are sent alike to both.
        const bool change = std::string(c.endpoint) == "change_user";
        const Json r = shop->post(QString::fromLatin1(c.endpoint), {{change ? "new_waiter_id" : "username", QString::fromLatin1(c.who)},
                                                                   {"old_waiter_id", "7"},
                                                                   {"password", QString::fromLatin1(c.pin)},
                                                                   {"checkpin", "true"}})
                             .json();
        EXPECT_EQ(r.value("success", -1), c.success) << r.dump();
    }
}

// The road a person takes in the demo: owner sign-in, "Token orders", the staff member, the download, and the bill counter showing an
// order looked up by its code.
TEST_F(DemoCounter, ThePersonsRoadToTheBillCounter)
{
    QMainWindow window;
    Navigator nav;
    window.resize(1280, 720);
    window.setCentralWidget(&nav);
    // The root is shared by the whole program and points to a local object here, so it has to be
    // cleared again before this test returns.
    Navigator::setRoot(&nav);
    window.show();
    // Asked anew at each step, because a route change puts another page on top.
    auto top = [&nav] { return nav.topPage(); };
    // Types the text as key presses, so the field reacts as it does to a person. A failed ASSERT
    // in here leaves the lambda, not the test.
    auto fill = [](QWidget *where, const char *field, const QString &text) {
        auto *f = where->findChild<TrevkoBoxedField *>(QString::fromLatin1(field));
        ASSERT_NE(f, nullptr) << field;
        auto *edit = f->findChild<QLineEdit *>();
        edit->clear();
        QTest::keyClicks(edit, text);
    };
    auto click = [](QWidget *where, const char *name) {
        QWidget *w = where->findChild<QWidget *>(QString::fromLatin1(name));
        ASSERT_NE(w, nullptr) << name;
        // The name may belong to the button itself or to a widget around it; in the second case
        // the first button inside is clicked.
        auto *b = qobject_cast<QAbstractButton *>(w);
        if (!b) b = w->findChild<QAbstractButton *>();
        ASSERT_NE(b, nullptr) << name;
        b->click();
    };

    nav.pushNamedAndRemoveAll("Login");
    auto *login = qobject_cast<LoginScreen *>(top());
    ASSERT_NE(login, nullptr);
    fill(login, "userName", "owner");
    fill(login, "password", "demo");
    click(login, "signIn");
    // The brand has one outlet: its dashboard comes next.
    ASSERT_TRUE(testenv::waitUntil([&] { return qobject_cast<OutletDashboard *>(top()) != nullptr; }, 20000));
    auto *dash = qobject_cast<OutletDashboard *>(top());
    // The page can be on top before its menu is filled, so the entry is waited for before its
    // action is run.
    ASSERT_TRUE(testenv::waitUntil([&] {
        for (const auto &m : dash->menu())
            if (m.title == "Token orders") return true;
        return false;
    }, 20000));
    for (const auto &m : dash->menu())
        if (m.title == "Token orders") m.action();
    ASSERT_TRUE(testenv::waitUntil([&] { return qobject_cast<WaiterScreen *>(top()) != nullptr; }, 20000));
    auto *staff = qobject_cast<WaiterScreen *>(top());
    EXPECT_EQ(staff->roleView(), "billcounter");
    // Both cashiers; the demo asks the PIN of the one picked, Asha's.
    ASSERT_TRUE(testenv::waitUntil([&] { return staff->waiters().size() == 2; }, 20000));
    // The result is kept because the pick isn't finished yet: it waits for the PIN that is typed
    // further down.
    auto picking = staff->pick(0);
    WaiterLoginDialog *pinDialog = nullptr;
    // The predicate stores the dialog it finds, so the pointer is ready for use once the wait
    // succeeds.
    ASSERT_TRUE(testenv::waitUntil([&] { return (pinDialog = window.findChild<WaiterLoginDialog *>()) != nullptr; }, 20000));
    ASSERT_NE(pinDialog->pad(), nullptr);
    // No confirming click follows: the last digit completes the PIN, and the download and the
    // counter come after it.
    for (const QChar c : QStringLiteral("1234")) pinDialog->pad()->append(c);
    ASSERT_TRUE(testenv::waitUntil([&] { return qobject_cast<BarcodeOrderDetail *>(top()) != nullptr; }, 60000))
        << shop->errors().toStdString();
    // The sign-in pages must be gone from the stack, so there is nothing below the counter to go
    // back to.
    EXPECT_EQ(nav.depth(), 1) << "the counter is the only route";
    auto *counter = qobject_cast<BarcodeOrderDetail *>(top());
    QTest::keyClicks(counter->findChild<TrevkoSearch *>("barcodeSearch")->lineEdit(), "1765000000102");
    click(counter, "searchButton");
    // The search answers later than the click, so the label is read after the order has arrived.
    ASSERT_TRUE(testenv::waitUntil([&] { return counter->order().has_value(); }, 20000));
    EXPECT_EQ(counter->findChild<QLabel *>("invoiceNo")->text(), "Invoice No # DM-102");
    // Lets pending layout and paint events run before the picture is taken.
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    window.grab().save(testenv::outputDir() + "/demo_bill_counter.png");
    // Dialogs still open are closed without a result, and their events are handled while the root
    // and the window still exist.
    for (DialogHost *h : DialogHost::openHosts()) h->closeWith(std::nullopt);
    QCoreApplication::processEvents();
    Navigator::setRoot(nullptr);
    // setCentralWidget gave the window ownership of nav, which is a local object; taking it back
    // leaves its destruction to its scope.
    window.takeCentralWidget();
}

// Installs itself as the program's launcher for as long as it lives, so that no installer is run
// and no quit is carried out. It has to be created before the updater that uses it and to outlive
// it.
class NoLaunch final : public InstallerLauncher {
public:
    NoLaunch() { InstallerLauncher::install(this); }
    ~NoLaunch() override { InstallerLauncher::install(nullptr); }
    // Counts the attempt and returns a number, the success side of the variant, so a start that
    // shouldn't happen shows up in starts.
    std::variant<qint64, QString> startDetached(const QString &) override
    {
        ++starts;
        return qint64(1);
    }
    // Does nothing, because a real quit would end the test program.
    void quit(int) override {}
    int starts = 0;
};

TEST_F(DemoCounter, TheDemoInstallerIsDownloadedAndRefused)
{
    NoLaunch launcher;
    AppUpdater::Config c;
    c.installerUrl = QUrl(shop->baseUrl() + "demo/velnapos_setup.exe");
    c.tempDir = testenv::dataDir();
    // Lower than the version given to the updater, so there is an update to install.
    c.runningVersion = "0.0.1";
    AppUpdater updater("0.0.2", c);
    updater.start();
    ASSERT_TRUE(testenv::waitUntil([&] { return updater.stage() == UpdateStage::Error; }, 30000));
    // The reason is checked as well as the stage, so a download that failed for another cause
    // doesn't count as the refusal.
    EXPECT_TRUE(updater.errorText().value_or("").contains("not signed by the VelnaPOS publisher"))
        << updater.errorText().value_or("").toStdString();
    // The refused file must be gone from the disk, and the launcher must not have been asked to
    // start it.
    EXPECT_FALSE(QFile::exists(updater.installerPath()));
    EXPECT_EQ(launcher.starts, 0);
}

} // namespace
