// The road from a fresh install to an uploaded sale, in this process: the
// real program (appMain, its screens and dialogs) on the offscreen platform
// against the demo outlet program on a free port of 127.0.0.1. Each leg is a
// test of its own that starts from a fresh install and drives the legs
// before it.
#include "e2e_app.h"

#include "apis/api_service.h"
#include "database/db_cuisine.h"
#include "database/db_dishes.h"
#include "database/db_payment_type.h"
#include "helper/key_const.h"
#include "model/record_rules.h"
#include "support/demo_outlet_process.h"
#include "support/test_env.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

#include "database/db_order.h"
#include "helper/app_const.h"
#include "screens/login/device_code_login.h"
#include "screens/login/login_screen.h"
// home_screen.h returns its services from QPointers of types it only declares.
#include "services/pending_count_service.h"
#include "services/upload_order_service.h"
#include "services/waiter_service.h"
#include "screens/home/home_screen.h"
#include "screens/placeorder/place_order.h"
#include "screens/print/printer_info.h"
#include "support/tcp_capture.h"
#include "ui/common/dialog_helper.h"
#include "ui/placeorder/order_success_dialog.h"
#include "ui/placeorder/payment_dialog.h"
#include "ui/placeorder/weight_dialog.h"
#include "ui/settings/menu_ui_dialog.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

namespace {

// The content of an open dialog of type T, or nullptr.
template <typename T>
T *openContent()
{
    for (DialogHost *h : DialogHost::openHosts()) {
        if (auto *c = qobject_cast<T *>(h->content())) return c;
        if (auto *c = h->findChild<T *>()) return c;
    }
    return nullptr;
}

// The open dialogs' content classes and names, for failure messages.
QString openDialogNames()
{
    QStringList names;
    for (DialogHost *h : DialogHost::openHosts())
        if (QWidget *c = h->content())
            names << QString::fromLatin1(c->metaObject()->className()) + QLatin1Char('/') + c->objectName();
    return names.join(QStringLiteral(", "));
}

class RoadInProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(outlet.start()) << outlet.errors().toStdString();
        outlet.installAsApiBase();
        api::setConsoleSink([this](const QString &line) { console << line; });
    }
    void TearDown() override
    {
        api::setConsoleSink({});
        if (HasFailure()) {
            std::cerr << "pages seen: " << app.pagesSeen().join(" -> ").toStdString() << "\n"
                      << "outlet: " << outlet.errors().toStdString() << "\n";
        }
    }

    static void press(QWidget *where, const char *name)
    {
        QWidget *w = where->findChild<QWidget *>(QString::fromLatin1(name));
        ASSERT_NE(w, nullptr) << name;
        auto *b = qobject_cast<QAbstractButton *>(w);
        if (!b) b = w->findChild<QAbstractButton *>();
        ASSERT_NE(b, nullptr) << name;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // A tap on the named control: its button, or the control itself.
    static void tap(QWidget *where, const char *name)
    {
        QWidget *w = where->findChild<QWidget *>(QString::fromLatin1(name));
        ASSERT_NE(w, nullptr) << name;
        if (auto *b = qobject_cast<QAbstractButton *>(w)) {
            b->click();
            return;
        }
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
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

    // Leg 2: the device code signs the till in; the download ends on the
    // home screen's route.
    void signInAndDownload()
    {
        freshInstallToSignIn();
        if (HasFatalFailure()) return;
        press(app.top(), "deviceCodeLogin");
        ASSERT_TRUE(app.waitForTop("DeviceCodeLogin"));
        type(app.top(), "deviceCode", QStringLiteral("demo01"));
        app.shot("device-code-typed");
        press(app.top(), "signIn");
        // The home screen's route, whether or not its screen is in this build:
        // that is where the download leaves the till.
        ASSERT_TRUE(testenv::waitUntil(
            [&] {
                const QString t = app.topName();
                return t == "HomeScreen" || t == "not available: HomeScreen";
            },
            60000))
            << app.topName().toStdString();
        app.shot("after-download");
    }

    // Leg 1: a fresh install shows the start card, then the sign-in page.
    void freshInstallToSignIn()
    {
        ASSERT_TRUE(app.start());
        ASSERT_TRUE(app.waitForTop("SplashScreen"));
        ASSERT_TRUE(app.waitForTop("LoginScreen"));
    }

    DemoOutletProcess outlet;
    E2eApp app;
    QStringList console;
};

} // namespace


TEST_F(RoadInProcess, FreshInstallOpensSignIn)
{
    freshInstallToSignIn();
    EXPECT_TRUE(KeyConst::retriveString("brand_id").isEmpty());
    EXPECT_EQ(DBDishes::getDishCount(), 0);
}

// Leg 2: the device code signs the till in to the outlet; the master-data
// download fills the tables and ends by opening the home screen.
TEST_F(RoadInProcess, DeviceCodeSignInDownloadsTheOutlet)
{
    signInAndDownload();
    if (HasFatalFailure()) return;
    EXPECT_EQ(KeyConst::retriveString("device_code"), "DEMO01");
    EXPECT_EQ(KeyConst::retriveString("rest_id"), "101");
    EXPECT_EQ(KeyConst::retriveString("username"), "asha");
    EXPECT_TRUE(KeyConst::checkPin("waiterpin", "1234"));
    EXPECT_EQ(DBDishes::getDishCount(), 1000);
    EXPECT_EQ(DBCuisine::getCuisineCount(), 12);
    EXPECT_EQ(DBPaymentType::getPaymenttype().size(), 3u);
    EXPECT_FALSE(KeyConst::retriveString("updatetime").isEmpty());
    // The PIN never reaches the console.
    EXPECT_FALSE(console.join(QLatin1Char('\n')).contains(QStringLiteral("\"1234\"")));
}



namespace {

// A barcode scanner on a keyboard wedge: the digits and Enter as one quick
// burst of key presses at whatever has the keyboard focus.
void wedgeBurst(QWidget *window, const QString &code)
{
    QApplication::setActiveWindow(window);
    QWidget *target = QApplication::focusWidget();
    if (!target) target = window;
    QTest::keyClicks(target, code);
    QTest::keyClick(target, Qt::Key_Return);
}

} // namespace

// Leg 3: on the home screen's billing screen a scanned barcode adds its item;
// Pay, cash with change, the success dialog; the receipt reaches the network
// printer and the outbox uploads the order, which the outlet lists with the
// totals the bill showed.
TEST_F(RoadInProcess, ScannedSaleIsPaidPrintedAndUploaded)
{
    // The receipt printer, set up as the printer screen stores it.
    TcpCapture printer;
    PrinterInfo info;
    info.papersize = QStringLiteral("80mm");
    info.deviceType = QStringLiteral("1");
    info.ip = QStringLiteral("127.0.0.1");
    info.port = QString::number(printer.port());
    signInAndDownload();
    if (HasFatalFailure()) return;
    KeyConst::saveString("cash_printer_info", info.toText());
    ASSERT_EQ(app.topName(), "HomeScreen");
    HomeScreen *home = HomeScreen::current();
    ASSERT_NE(home, nullptr);
    // A fresh till asks for the billing layout first: the barcode layout.
    MenuUIDialog *layout = nullptr;
    ASSERT_TRUE(testenv::waitUntil([&] { return (layout = openContent<MenuUIDialog>()) != nullptr; }, 20000));
    app.shot("layout-choice");
    QWidget *tile = layout->findChild<QWidget *>(QStringLiteral("layout_barcode"));
    ASSERT_NE(tile, nullptr);
    // The till pays through the payment dialog (quick mode off, as the
    // settings screen stores it): the cash tendered and the change are seen.
    // The customer dialog is not in this version, so the walk-in sale goes
    // without asking for a customer (tcust off).
    KeyConst::saveVal("quick_mode", false);
    KeyConst::saveVal("tcust", false);
    QTest::mouseClick(tile, Qt::LeftButton);
    ASSERT_TRUE(testenv::waitUntil([&] { return openContent<MenuUIDialog>() == nullptr; }));
    EXPECT_EQ(KeyConst::retriveString("menu_ui"), "barcode");
    PlaceOrder *billing = nullptr;
    ASSERT_TRUE(testenv::waitUntil(
        [&] {
            billing = qobject_cast<PlaceOrder *>(home->billingWidget());
            return home->loaded() && billing && billing->isVisible() && billing->state().categoryCount != -1 &&
                   !billing->state().orderNo.isEmpty();
        },
        30000))
        << "home loaded " << home->loaded() << ", billing " << (billing != nullptr) << ", shown "
        << (billing && billing->isVisible()) << ", categories " << (billing ? billing->state().categoryCount : -2)
        << ", order no " << (billing ? billing->state().orderNo.toStdString() : std::string()) << ", dialogs "
        << DialogHost::openHosts().size() << " "
        << (DialogHost::openHosts().isEmpty() || !DialogHost::openHosts().front()->content()
                ? ""
                : DialogHost::openHosts().front()->content()->metaObject()->className())
        << " (" << app.shot("billing-not-ready").toStdString() << ")";
    app.shot("billing");
    PlaceOrderState &st = billing->state();

    // Two scans: rice (GST 5 % inside the price) and bread (12 % on top).
    wedgeBurst(app.window(), QStringLiteral("8900000000012"));
    ASSERT_TRUE(testenv::waitUntil([&] { return AppConst::dishorederlist.size() == 1; })) << "the rice scan added nothing";
    wedgeBurst(app.window(), QStringLiteral("8900000000104"));
    ASSERT_TRUE(testenv::waitUntil([&] { return AppConst::dishorederlist.size() == 2; })) << "the bread scan added nothing";

    // A scale's PLU label (prefix 21, product 00002 Tomato, 1.250 kg, check
    // digit), with the label layout set up as the settings screen stores it.
    KeyConst::saveVal("custom_plu", true);
    KeyConst::saveString("plu_prefix", "21");
    wedgeBurst(app.window(), QStringLiteral("2100002012505"));
    WeightDialog *weigh = nullptr;
    ASSERT_TRUE(testenv::waitUntil([&] { return (weigh = openContent<WeightDialog>()) != nullptr; }))
        << openDialogNames().toStdString();
    app.shot("weight");
    tap(weigh, "addButton");
    ASSERT_TRUE(testenv::waitUntil([&] { return AppConst::dishorederlist.size() == 3; })) << openDialogNames().toStdString();

    ASSERT_TRUE(testenv::waitUntil([&] { return st.grandTotal > 0; }));
    testenv::waitUntil([] { return false; }, 100);
    app.shot("cart");
    const double billTotal = st.grandTotal;
    // Rice 120.00 with its 5 % inside, bread 45.00 + 12 % = 50.40, tomato
    // 1.250 kg at 40.00 a kg with its 5 % inside = 50.00.
    EXPECT_DOUBLE_EQ(billTotal, 220.40);

    // Pay: cash, the largest note offered tendered.
    billing->checkoutTap();
    PaymentDialog *pay = nullptr;
    ASSERT_TRUE(testenv::waitUntil([&] { return (pay = openContent<PaymentDialog>()) && pay->ready(); }));
    PaymentModel &m = pay->model();
    ASSERT_TRUE(m.selMode);
    EXPECT_EQ(m.selMode->type, "Cash");
    // The demo shop rounds the payable to whole rupees (rounding_tag 1).
    EXPECT_DOUBLE_EQ(m.grandTotal, std::round(billTotal)) << billTotal;
    const double payable = m.grandTotal;
    ASSERT_TRUE(testenv::waitUntil([&] { return m.amountChips.size() > 1; }));
    QPushButton *note = nullptr;
    for (auto *b : pay->findChildren<QPushButton *>())
        if (b->objectName().startsWith("cash_") && (!note || b->text().toDouble() > note->text().toDouble())) note = b;
    ASSERT_NE(note, nullptr);
    const double tendered = note->text().toDouble();
    ASSERT_GT(tendered, payable);
    note->click();
    EXPECT_NEAR(m.changeAmt, tendered - payable, 0.005);
    app.shot("payment");
    auto *main = pay->findChild<QPushButton *>(QStringLiteral("mainButton"));
    ASSERT_NE(main, nullptr);
    ASSERT_EQ(m.mainButtonGuard(false), QString());
    main->click();
    OrderSuccessDialog *done = nullptr;
    ASSERT_TRUE(testenv::waitUntil([&] { return (done = openContent<OrderSuccessDialog>()) && done->openingDone(); }))
        << openDialogNames().toStdString();
    app.shot("success");

    // The receipt's ESC/POS bytes at the printer: initialise, then the shop's name.
    ASSERT_TRUE(printer.waitForClosed(1, 20000));
    const QByteArray receipt = printer.bytesOf(0);
    EXPECT_TRUE(receipt.startsWith("\x1b\x40")) << hexBytes(receipt.left(16));
    EXPECT_TRUE(receipt.contains("Demo Mart"));
    QTest::keyClick(done, Qt::Key_Return);
    ASSERT_TRUE(testenv::waitUntil([&] { return AppConst::dishorederlist.empty(); }));

    // The outbox sends it; the outlet lists it with the bill's totals.
    ASSERT_TRUE(testenv::waitUntil(
        [&] {
            const auto rows = DBOrder::getOrders(1);
            return !rows.empty() && rows.front().issend == "yes";
        },
        90000))
        << "the order was not uploaded";
    const Json orders = outlet.get("demo/orders").json();
    ASSERT_TRUE(orders.is_array());
    ASSERT_EQ(orders.size(), 1u);
    const Json &order = orders[0]["order"];
    EXPECT_EQ(order["grand_total"], QString::number(payable, 'f', 2).toStdString()) << order.dump();
    EXPECT_EQ(order["pay_mode_text"], "Cash");
    EXPECT_EQ(order["cash"], QString::number(tendered, 'f', 2).toStdString());
    // The change goes up as a plain number ("1830.0").
    EXPECT_EQ(order["return_cash"], rec::numberText(tendered - payable).toStdString());
    ASSERT_EQ(order["order"].size(), 3u);
    EXPECT_EQ(order["order"][0]["dishname"], "Basmati Rice 1kg");
    EXPECT_EQ(order["order"][1]["dishname"], "White Bread 400g");
    EXPECT_EQ(order["order"][2]["dishname"], "Tomato");
}

