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
#include "database/key_const.h"
#include "model/record_rules.h"
#include "support/demo_outlet_process.h"
#include "support/test_env.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>

#include "database/db_customer.h"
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
#include "receipt_printer.h"
#include "support/tcp_capture.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_text_field.h"
#include "ui/customer/customer_dialog.h"
#include "ui/customer/customer_list_dialog.h"
#include "ui/customer/customer_rows.h"
#include "ui/loyalty/velnapos_loyalty_dialog.h"
#include "ui/placeorder/order_success_dialog.h"
#include "ui/placeorder/payment_dialog.h"
#include "ui/placeorder/retail_scan_bar.h"
#include "ui/placeorder/weight_dialog.h"
#include "ui/placeorder/dish_detail.h"
#include "ui/placeorder/variant_picker_dialog.h"
#include "ui/menu_cuisine_dish.h"
#include "ui/menu_ui.h"
#include "ui/item_grid_model.h"
#include "ui/settings/menu_ui_dialog.h"
#include "ui/wallet/cust_wallet_dialog.h"
#include "helper/app_localizations.h"
#include "screens/itemmaster/item_list.h"
#include "screens/itemmaster/item_screen.h"
#include "screens/itemmaster/master_widgets.h"
#include "screens/login/outlet_admin_dashboard.h"
#include "ui/common/trevko_check_box.h"
#include "ui/dialog/sync_choice_dialog.h"
#include "ui/item_grid_model.h"
#include "ui/order_items_ui.h"

#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QPushButton>

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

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
        // What lies under the control's centre takes the click, as under a finger.
        const QPoint centre = w->rect().center();
        QWidget *under = w->childAt(centre);
        if (!under) under = w;
        QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(w, centre));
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

    // The home screen's billing screen, ready for a sale. A fresh till asks
    // for the billing layout first: categories in a column beside the item
    // grid (the scan bar is there in every layout). Quick mode and the
    // customer step ("tcust") are set as the settings screen stores them.
    void openBilling(bool quickMode, bool customerStep, PlaceOrder **out)
    {
        ASSERT_EQ(app.topName(), "HomeScreen");
        HomeScreen *home = HomeScreen::current();
        ASSERT_NE(home, nullptr);
        MenuUIDialog *layout = nullptr;
        ASSERT_TRUE(testenv::waitUntil([&] { return (layout = openContent<MenuUIDialog>()) != nullptr; }, 20000));
        app.shot("layout-choice");
        QWidget *tile = layout->findChild<QWidget *>(QStringLiteral("layout_vertical"));
        ASSERT_NE(tile, nullptr);
        KeyConst::saveVal("quick_mode", quickMode);
        KeyConst::saveVal("tcust", customerStep);
        QTest::mouseClick(tile, Qt::LeftButton);
        ASSERT_TRUE(testenv::waitUntil([&] { return openContent<MenuUIDialog>() == nullptr; }));
        EXPECT_EQ(KeyConst::retriveString("menu_ui"), "vertical");
        waitForBilling(out);
    }

    // The home screen's billing screen once it is ready for a sale.
    void waitForBilling(PlaceOrder **out)
    {
        HomeScreen *home = nullptr;
        PlaceOrder *billing = nullptr;
        ASSERT_TRUE(testenv::waitUntil(
            [&] {
                home = HomeScreen::current();
                if (!home) return false;
                billing = qobject_cast<PlaceOrder *>(home->billingWidget());
                // No dialog over it either, and the keyboard focus back in it:
                // the progress dialog of the home screen's device check takes the
                // keys while its call runs. The offscreen platform has no window
                // manager to make the window active again once it closed.
                if (DialogHost::openHosts().isEmpty() && !QApplication::activeWindow())
                    QApplication::setActiveWindow(app.window());
                QWidget *focus = QApplication::focusWidget();
                return home->loaded() && billing && billing->isVisible() && billing->state().categoryCount != -1 &&
                       !billing->state().orderNo.isEmpty() && DialogHost::openHosts().isEmpty() && focus &&
                       billing->isAncestorOf(focus);
            },
            30000))
            << "home loaded " << (home && home->loaded()) << ", billing " << (billing != nullptr) << ", shown "
            << (billing && billing->isVisible()) << ", categories " << (billing ? billing->state().categoryCount : -2)
            << ", order no " << (billing ? billing->state().orderNo.toStdString() : std::string()) << ", dialogs "
            << DialogHost::openHosts().size() << " "
            << (DialogHost::openHosts().isEmpty() || !DialogHost::openHosts().front()->content()
                    ? ""
                    : DialogHost::openHosts().front()->content()->metaObject()->className())
            << " (" << app.shot("billing-not-ready").toStdString() << ")" << [] {
                   std::string out;
                   for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget())
                       out += std::string(" < ") + w->metaObject()->className() + "/" + w->objectName().toStdString();
                   return out;
               }();
        app.shot("billing");
        *out = billing;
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

// The cart holds `lines` lines and the scan bar is ready for the next code
// (its own punch done and the field empty again: a code typed into the field
// while it still handles one is not taken).
bool cartReady(PlaceOrder *billing, size_t lines)
{
    const auto *bar = qobject_cast<RetailScanBar *>(billing->scanBar());
    return AppConst::dishorederlist.size() == lines && bar && !bar->isBusy() && bar->field()->text().isEmpty();
}
bool cartHolds(PlaceOrder *billing, size_t lines)
{
    return testenv::waitUntil([&] { return cartReady(billing, lines); });
}

} // namespace

// Leg 3: on the home screen's billing screen scanned barcodes add their
// items, a scale's PLU label a weighed line, the grid's T-shirt a size from
// its size picker and the tea its cup and add-on from its item dialog; Pay,
// cash with change, the success dialog; the receipt reaches the network
// printer and the outbox uploads the order, which the outlet lists with the
// lines, taxes and totals the bill showed.
TEST_F(RoadInProcess, ScannedSaleIsPaidPrintedAndUploaded)
{
    // The receipt printer, set up as the printer screen stores it.
    TcpCapture printer;
    signInAndDownload();
    if (HasFatalFailure()) return;
    KeyConst::saveString("cash_printer_info", networkReceiptPrinter(printer.port()));
    PlaceOrder *billing = nullptr;
    // The till pays through the payment dialog (quick mode off, as the
    // settings screen stores it): the cash tendered and the change are seen.
    // The walk-in sale goes without asking for a customer (tcust off).
    openBilling(false, false, &billing);
    if (HasFatalFailure()) return;
    PlaceOrderState &st = billing->state();

    // Two scans: rice (GST 5 % inside the price) and bread (12 % on top).
    wedgeBurst(app.window(), QStringLiteral("8900000000012"));
    ASSERT_TRUE(cartHolds(billing, 1)) << "the rice scan added nothing";
    wedgeBurst(app.window(), QStringLiteral("8900000000104"));
    ASSERT_TRUE(cartHolds(billing, 2)) << "the bread scan added nothing";

    // A scale's PLU label (prefix 21, product 00002 Tomato, 1.250 kg, check
    // digit), with the label layout set up as the settings screen stores it.
    // The weight dialog shows the label's weight and adds the line by itself
    // a second later on the program's clock, so it may be gone before a look
    // finds it: the picture is kept when it is seen, the line is what counts.
    KeyConst::saveVal("custom_plu", true);
    KeyConst::saveString("plu_prefix", "21");
    wedgeBurst(app.window(), QStringLiteral("2100002012505"));
    bool weighShot = false;
    ASSERT_TRUE(testenv::waitUntil([&] {
        if (!weighShot && openContent<WeightDialog>()) {
            app.shot("weight");
            weighShot = true;
        }
        return cartReady(billing, 3);
    })) << openDialogNames().toStdString();
    EXPECT_EQ(AppConst::dishorederlist.back().dishname, QStringLiteral("Tomato"));
    EXPECT_EQ(AppConst::dishorederlist.back().weight, QStringLiteral("1.250"));
    ASSERT_TRUE(testenv::waitUntil([&] { return openContent<WeightDialog>() == nullptr; }))
        << openDialogNames().toStdString();

    // The T-shirt from the Apparel grid: its tile opens the size picker,
    // which adds the size chosen there (M, 549.00 with its 12 % inside).
    MenuUI *menu = MenuUI::globalKey();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(testenv::waitUntil([&] { return menu->categoryList() && menu->categories(); }));
    QListWidget *cats = menu->categoryList();
    const QList<QListWidgetItem *> apparel = cats->findItems(QStringLiteral("Apparel"), Qt::MatchExactly);
    ASSERT_EQ(apparel.size(), 1);
    cats->scrollToItem(apparel.front());
    QTest::mouseClick(cats->viewport(), Qt::LeftButton, {}, cats->visualItemRect(apparel.front()).center());
    MenuCuisineDish *grid = nullptr;
    ASSERT_TRUE(testenv::waitUntil([&] {
        grid = menu->grid();
        return grid && grid->catId() == "3" && !grid->loading() && grid->count() > 0;
    }));
    int shirtRow = -1;
    for (int r = 0; r < grid->count(); ++r)
        if (grid->dishAt(r)->dishname == QStringLiteral("Cotton T-Shirt")) shirtRow = r;
    ASSERT_GE(shirtRow, 0);
    EXPECT_TRUE(grid->dishAt(shirtRow)->hasVariants);
    const QModelIndex shirtTile = grid->model()->index(shirtRow);
    grid->view()->scrollTo(shirtTile);
    app.shot("apparel-grid");
    QTest::mouseClick(grid->view()->viewport(), Qt::LeftButton, {}, grid->view()->visualRect(shirtTile).center());
    VariantPickerDialog *sizes = nullptr;
    ASSERT_TRUE(testenv::waitUntil([&] {
        return (sizes = openContent<VariantPickerDialog>()) && sizes->findChild<QWidget *>("cell_M_Blue");
    })) << openDialogNames().toStdString();
    app.shot("size-picker");
    tap(sizes, "cell_M_Blue");
    ASSERT_TRUE(testenv::waitUntil([&] { return AppConst::dishorederlist.size() == 4; })) << openDialogNames().toStdString();
    EXPECT_EQ(AppConst::dishorederlist.back().dishname, QStringLiteral("Cotton T-Shirt M"));

    // The tea by its barcode: the item dialog opens on the regular cup
    // (30.00, 5 % inside); ginger (5.00) comes on top.
    wedgeBurst(app.window(), QStringLiteral("8900000000074"));
    DishDetail *detail = nullptr;
    ASSERT_TRUE(testenv::waitUntil([&] {
        detail = openContent<DishDetail>();
        return detail && detail->findChild<QLabel *>("titlePrice")->text().endsWith(QStringLiteral("30.00"));
    })) << openDialogNames().toStdString();
    tap(detail, "pre_5");
    ASSERT_TRUE(testenv::waitUntil(
        [&] { return detail->findChild<QLabel *>("titlePrice")->text().endsWith(QStringLiteral("35.00")); }))
        << detail->findChild<QLabel *>("titlePrice")->text().toStdString();
    // The chooser draws its chips anew after a tap: the picture waits for them.
    ASSERT_TRUE(testenv::waitUntil([&] {
        const QWidget *ginger = detail->findChild<QWidget *>("pre_5");
        return ginger && ginger->isVisible() && ginger->property("selectedChip").toBool();
    }));
    app.shot("tea");
    tap(detail, "addButton");
    ASSERT_TRUE(testenv::waitUntil([&] { return AppConst::dishorederlist.size() == 5; })) << openDialogNames().toStdString();
    ASSERT_TRUE(testenv::waitUntil([&] { return openContent<DishDetail>() == nullptr; }));
    const DishOrderPojo &tea = AppConst::dishorederlist.back();
    EXPECT_EQ(tea.dishname, QStringLiteral("Masala Chai"));
    EXPECT_EQ(tea.prenm, QStringLiteral("1 X Regular cup,1 X Ginger"));
    EXPECT_EQ(tea.price, QStringLiteral("35.0"));

    // The bill counts every line.
    ASSERT_TRUE(testenv::waitUntil([&] { return st.lineCount == 5 && st.grandTotal > 0; })) << st.lineCount;
    app.shot("cart");
    const double billTotal = st.grandTotal;
    // Rice 120.00 with its 5 % inside, bread 45.00 + 12 % = 50.40, tomato
    // 1.250 kg at 40.00 a kg with its 5 % inside = 50.00, the T-shirt M
    // 549.00 and the tea 35.00, both with their tax inside.
    EXPECT_DOUBLE_EQ(billTotal, 804.40);
    // GST of the bill: 2.5 % halves of the taxes inside rice, tomato and tea
    // (5.71 + 2.38 + 1.67), 6 % halves of the bread's on top (5.40) and of
    // the T-shirt's inside (58.82).
    const std::vector<TaxInvoicePojo> billTaxes = st.taxRows;
    QStringList taxTexts;
    for (const TaxInvoicePojo &t : billTaxes)
        taxTexts << t.taxName.value_or("") + ' ' + t.taxPer.value_or("") + ' ' + t.taxValue.value_or("");
    EXPECT_EQ(taxTexts, (QStringList{"CGST 2.5 4.88", "SGST 2.5 4.88", "CGST 6 32.11", "SGST 6 32.11"}));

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
    EXPECT_EQ(order["total_amt"], QString::number(billTotal, 'f', 2).toStdString());
    ASSERT_EQ(order["taxes"].size(), billTaxes.size()) << order["taxes"].dump();
    for (size_t i = 0; i < billTaxes.size(); ++i) {
        EXPECT_EQ(order["taxes"][i]["tax_name"], billTaxes[i].taxName.value_or("").toStdString());
        EXPECT_EQ(order["taxes"][i]["tax_per"], billTaxes[i].taxPer.value_or("").toStdString());
        EXPECT_EQ(order["taxes"][i]["tax_value"], billTaxes[i].taxValue.value_or("").toStdString());
    }
    // The lines as they were punched: the size the picker gave, the tea with
    // its cup and add-on.
    struct Line {
        const char *id, *name, *price, *modifiers;
    };
    const Line lines[] = {{"1", "Basmati Rice 1kg", "120.00", ""}, {"10", "White Bread 400g", "50.40", ""},
                          {"2", "Tomato", "50.00", ""},             {"5", "Cotton T-Shirt M", "549.00", ""},
                          {"7", "Masala Chai", "35.00", "1 X Regular cup,1 X Ginger"}};
    ASSERT_EQ(order["order"].size(), std::size(lines)) << order["order"].dump();
    for (size_t i = 0; i < std::size(lines); ++i) {
        const Json &l = order["order"][i];
        SCOPED_TRACE(lines[i].name);
        EXPECT_EQ(l["dishid"], lines[i].id);
        EXPECT_EQ(l["dishname"], lines[i].name);
        EXPECT_EQ(l["price"], lines[i].price);
        EXPECT_EQ(l["prenm"], lines[i].modifiers);
    }
    const Json &teaLine = order["order"][4];
    EXPECT_EQ(teaLine["preferencesid"], "1,5");
    ASSERT_EQ(teaLine["preferences_data"].size(), 2u) << teaLine.dump();
    EXPECT_EQ(teaLine["preferences_data"][0]["name"], "Regular cup");
    EXPECT_EQ(teaLine["preferences_data"][0]["amount"], "30.00");
    EXPECT_EQ(teaLine["preferences_data"][1]["name"], "Ginger");
    EXPECT_EQ(teaLine["preferences_data"][1]["amount"], "5.00");
}


// Leg 3 with the customer step: quick mode off and "tcust" on, so the cash
// payment asks for the customer. The cashier searches the outlet by phone,
// picks one of the customers found, who is kept on the till, and completes
// the checkout; the order the outlet receives carries that customer.
TEST_F(RoadInProcess, SaleAsksForTheCustomerAndUploadsItWithTheOrder)
{
    TcpCapture printer;
    signInAndDownload();
    if (HasFatalFailure()) return;
    KeyConst::saveString("cash_printer_info", networkReceiptPrinter(printer.port()));
    PlaceOrder *billing = nullptr;
    openBilling(false, true, &billing);
    if (HasFatalFailure()) return;
    ASSERT_EQ(DBCustomer::getCustCount(), 0);

    wedgeBurst(app.window(), QStringLiteral("8900000000012"));
    ASSERT_TRUE(cartHolds(billing, 1)) << "the rice scan added nothing";
    ASSERT_TRUE(testenv::waitUntil([&] { return billing->state().grandTotal > 0; }));

    billing->checkoutTap();
    PaymentDialog *pay = nullptr;
    ASSERT_TRUE(testenv::waitUntil([&] { return (pay = openContent<PaymentDialog>()) && pay->ready(); }));
    ASSERT_TRUE(pay->model().selMode);
    EXPECT_EQ(pay->model().selMode->type, "Cash");
    ASSERT_TRUE(testenv::waitUntil([&] { return pay->model().amountChips.size() > 1; }));
    QPushButton *note = nullptr;
    for (auto *b : pay->findChildren<QPushButton *>())
        if (b->objectName().startsWith("cash_") && (!note || b->text().toDouble() > note->text().toDouble())) note = b;
    ASSERT_NE(note, nullptr);
    note->click();
    auto *main = pay->findChild<QPushButton *>(QStringLiteral("mainButton"));
    ASSERT_NE(main, nullptr);
    main->click();

    // The customer step: a search by phone finds the shop's regulars.
    CustomerDialog *step = nullptr;
    ASSERT_TRUE(testenv::waitUntil([&] { return (step = openContent<CustomerDialog>()) != nullptr; }))
        << openDialogNames().toStdString();
    app.shot("customer-step");
    QWidget *search = step->findChild<QWidget *>(QStringLiteral("search"));
    ASSERT_NE(search, nullptr);
    auto *searchEdit = search->findChild<QLineEdit *>(QStringLiteral("editor"));
    ASSERT_NE(searchEdit, nullptr);
    searchEdit->setFocus();
    QTest::keyClicks(searchEdit, QStringLiteral("900000001"));
    QTest::keyClick(searchEdit, Qt::Key_Return);
    CustomerListDialog *list = nullptr;
    ASSERT_TRUE(testenv::waitUntil([&] { return (list = openContent<CustomerListDialog>()) != nullptr; }, 20000))
        << openDialogNames().toStdString();
    CustomerRows *rows = list->rowsUI();
    ASSERT_EQ(rows->customers().size(), 6u);
    ASSERT_EQ(rows->linesAt(1).title, "Priya Sharma");
    app.shot("customer-pick");
    const QModelIndex priya = rows->model()->index(1, 0);
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualRect(priya).center());
    auto text = [&](const char *field) {
        auto *f = step->findChild<TrevkoTextField *>(QString::fromLatin1(field));
        return f ? f->text() : QString();
    };
    ASSERT_TRUE(testenv::waitUntil([&] { return text("name") == "Priya Sharma"; })) << openDialogNames().toStdString();
    EXPECT_EQ(text("phone"), "9000000011");
    EXPECT_EQ(text("address"), "221, Opp. Metro Station, Indiranagar 100 Ft Road");
    // The customer picked is kept on the till, for suggestions and the
    // billing screen's customer search.
    const auto kept = DBCustomer::searchList();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept.front().phoneNo, "9000000011");
    app.shot("customer-picked");
    auto *complete = step->findChild<QPushButton *>(QStringLiteral("complete"));
    ASSERT_NE(complete, nullptr);
    complete->click();

    OrderSuccessDialog *done = nullptr;
    ASSERT_TRUE(testenv::waitUntil([&] { return (done = openContent<OrderSuccessDialog>()) && done->openingDone(); }))
        << openDialogNames().toStdString();
    app.shot("customer-sale-success");
    QTest::keyClick(done, Qt::Key_Return);
    ASSERT_TRUE(testenv::waitUntil([&] { return AppConst::dishorederlist.empty(); }));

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
    EXPECT_EQ(order["cust_name"], "Priya Sharma") << order.dump();
    EXPECT_EQ(order["cust_phone"], "9000000011");
    EXPECT_EQ(order["cust_email"], "priya.s@example.in");
    EXPECT_EQ(order["cust_birth_date"], "1990-01-02");
    ASSERT_TRUE(order.contains("customer_custom_fields")) << order.dump();
    EXPECT_EQ(order["customer_custom_fields"].dump(), R"([{"field_id":1,"field_belongs_to":"customer","value":"Female"}])");
    EXPECT_EQ(order["pay_mode_text"], "Cash");
}

namespace {

// The demo outlet with its own loyalty programme switched on.
class LoyaltyRoad : public RoadInProcess {
protected:
    void SetUp() override
    {
        qputenv("DEMO_LOYALTY", "advance");
        RoadInProcess::SetUp();
        qunsetenv("DEMO_LOYALTY");
    }
};

} // namespace

TEST_F(LoyaltyRoad, PointsRedeemedWithTheCodeBecomeTheBillDiscount)
{
    signInAndDownload();
    if (HasFatalFailure()) return;
    EXPECT_TRUE(KeyConst::retriveVal("advance_loyalty"));
    PlaceOrder *billing = nullptr;
    openBilling(false, false, &billing);
    if (HasFatalFailure()) return;
    wedgeBurst(app.window(), QStringLiteral("8900000000012")); // Basmati Rice 1kg, Rs 120
    ASSERT_TRUE(cartHolds(billing, 1)) << "the rice scan added nothing";
    ASSERT_TRUE(testenv::waitUntil([&] { return billing->state().grandTotal > 0; }));
    const double total = billing->state().grandTotal;

    billing->checkoutTap();
    VelnaPOSLoyaltyDialog *loyalty = nullptr;
    ASSERT_TRUE(testenv::waitUntil([&] { return (loyalty = openContent<VelnaPOSLoyaltyDialog>()) != nullptr; }))
        << openDialogNames().toStdString();
    QWidget *search = loyalty->findChild<QWidget *>(QStringLiteral("search"));
    ASSERT_NE(search, nullptr);
    auto *edit = search->findChild<QLineEdit *>(QStringLiteral("editor"));
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("9000000011")); // Priya: 80 points, half the bill at most
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_TRUE(testenv::waitUntil([&] { return loyalty->flow().maxPoints().has_value(); }, 20000));
    EXPECT_EQ(loyalty->flow().maxPoints(), std::optional<double>(60));
    app.shot("loyalty-points");
    tap(loyalty, "redeemNow");
    ASSERT_TRUE(testenv::waitUntil([&] { return loyalty->flow().codeStage(); }, 20000));
    auto *code = loyalty->findChild<TrevkoTextField *>(QStringLiteral("otp"));
    ASSERT_NE(code, nullptr);
    code->lineEdit()->setFocus();
    QTest::keyClicks(code->lineEdit(), QStringLiteral("1234"));
    app.shot("loyalty-code");
    tap(loyalty, "verifyOtp");

    PaymentDialog *pay = nullptr;
    ASSERT_TRUE(testenv::waitUntil([&] { return (pay = openContent<PaymentDialog>()) && pay->ready(); }, 20000))
        << openDialogNames().toStdString();
    ASSERT_TRUE(pay->model().advLoyaltyCust);
    EXPECT_DOUBLE_EQ((*pay->model().advLoyaltyCust)["discount_value"].get<double>(), 60);
    ASSERT_TRUE(testenv::waitUntil([&] { return std::abs(pay->model().grandTotal - (total - 60)) < 0.005; }))
        << "payable " << pay->model().grandTotal << " of " << total;
    app.shot("loyalty-payment");
}

// A sale paid from the demo shop's wallet: the cashier picks the wallet on the
// payment dialog, finds Priya Sharma (40 in her wallet, allowed credit) and
// puts the rest on wallet credit; the order carries her card and what is left.
TEST_F(RoadInProcess, SalePaidFromTheWalletCarriesTheCardAndTheBalanceLeft)
{
    TcpCapture printer;
    signInAndDownload();
    if (HasFatalFailure()) return;
    KeyConst::saveString("cash_printer_info", networkReceiptPrinter(printer.port()));
    PlaceOrder *billing = nullptr;
    openBilling(false, false, &billing);
    if (HasFatalFailure()) return;
    wedgeBurst(app.window(), QStringLiteral("8900000000012"));
    ASSERT_TRUE(testenv::waitUntil([&] { return AppConst::dishorederlist.size() == 1; })) << "the rice scan added nothing";
    ASSERT_TRUE(testenv::waitUntil([&] { return billing->state().grandTotal > 0; }));
    const double total = billing->state().grandTotal;

    billing->checkoutTap();
    PaymentDialog *pay = nullptr;
    ASSERT_TRUE(testenv::waitUntil([&] { return (pay = openContent<PaymentDialog>()) && pay->ready(); }));
    int wallet = -1;
    for (size_t i = 0; i < pay->model().payModes.size(); ++i)
        if (pay->model().payModes[i].id == QStringLiteral("-6")) wallet = int(i);
    ASSERT_GE(wallet, 0) << "no wallet among the payment modes";
    EXPECT_EQ(pay->model().payModes[size_t(wallet)].type, "Demo Wallet");
    press(pay, QStringLiteral("payMode_%1").arg(wallet).toLatin1().constData());
    ASSERT_TRUE(testenv::waitUntil([&] { return pay->model().selMode && pay->model().selMode->id == "-6"; }));
    press(pay, "mainButton");

    CustWalletDialog *w = nullptr;
    ASSERT_TRUE(testenv::waitUntil([&] { return (w = openContent<CustWalletDialog>()) != nullptr; }))
        << openDialogNames().toStdString();
    ASSERT_TRUE(testenv::waitUntil([&] { return w->codeRequired().has_value(); }));
    type(w, "search", QStringLiteral("9000000011"));
    QTest::keyClick(w->findChild<QWidget *>(QStringLiteral("search"))->findChild<QLineEdit *>(QStringLiteral("editor")),
                    Qt::Key_Return);
    ASSERT_TRUE(testenv::waitUntil([&] { return w->found().has_value(); }, 20000));
    EXPECT_EQ(w->found()->name, "Priya Sharma");
    const walletRules::Figures f = w->figures();
    app.shot("wallet-payment");
    QWidget *payBtn = nullptr;
    ASSERT_TRUE(testenv::waitUntil([&] { return (payBtn = w->findChild<QWidget *>(QStringLiteral("pay"))) && payBtn->isVisible(); }));
    press(w, "pay");
    if (f.mode == walletRules::Mode::credit) {
        QWidget *question = nullptr;
        ASSERT_TRUE(testenv::waitUntil([&] {
            for (DialogHost *h : DialogHost::openHosts())
                if (h->content() && h->content()->objectName() == "TrevkoQuestionDialog") question = h->content();
            return question != nullptr;
        })) << openDialogNames().toStdString();
        app.shot("wallet-credit-question");
        press(question, "yes");
    }
    // The customer step may follow with the card holder in it.
    OrderSuccessDialog *done = nullptr;
    ASSERT_TRUE(testenv::waitUntil(
        [&] {
            if (auto *step = openContent<CustomerDialog>())
                if (auto *complete = step->findChild<QPushButton *>(QStringLiteral("complete"))) complete->click();
            return (done = openContent<OrderSuccessDialog>()) && done->openingDone();
        },
        30000))
        << openDialogNames().toStdString();
    QTest::keyClick(done, Qt::Key_Return);
    ASSERT_TRUE(testenv::waitUntil([&] { return AppConst::dishorederlist.empty(); }));
    ASSERT_TRUE(testenv::waitUntil(
        [&] {
            const auto rows = DBOrder::getOrders(1);
            return !rows.empty() && rows.front().issend == "yes";
        },
        90000))
        << "the order was not uploaded";
    const Json orders = outlet.get("demo/orders").json();
    ASSERT_TRUE(orders.is_array() && orders.size() == 1u);
    const Json &order = orders[0]["order"];
    EXPECT_EQ(order["pay_mode"], "-6") << order.dump();
    EXPECT_EQ(order["customer_membership_id"], "2");
    EXPECT_EQ(order["cust_phone"], "9000000011");
    EXPECT_NEAR(QString::fromStdString(order["wallet_bal"].get<std::string>()).toDouble(), 40 - total, 0.005);
}

namespace {

// The price the billing grid's tile of `item` shows once its category is
// opened as the cashier opens it; "" when the category has no such tile.
QString tilePrice(const QString &category, const QString &categoryId, const QString &item)
{
    // Held by a guard: a download under way may rebuild the menu meanwhile.
    QPointer<MenuUI> menu = MenuUI::globalKey();
    if (!menu || !testenv::waitUntil([&] { return menu && menu->categoryList() && menu->categories(); }))
        return QStringLiteral("<no category list>");
    QListWidget *cats = menu->categoryList();
    const QList<QListWidgetItem *> found = cats->findItems(category, Qt::MatchExactly);
    if (found.size() != 1) return QStringLiteral("<no category %1>").arg(category);
    cats->scrollToItem(found.front());
    QTest::mouseClick(cats->viewport(), Qt::LeftButton, {}, cats->visualItemRect(found.front()).center());
    MenuCuisineDish *grid = nullptr;
    if (!testenv::waitUntil([&] {
            grid = menu ? menu->grid() : nullptr;
            return grid && grid->catId() == categoryId && !grid->loading() && grid->count() > 0;
        }))
        return QStringLiteral("<no grid>");
    for (int r = 0; r < grid->count(); ++r)
        if (grid->dishAt(r)->dishname == item) return grid->model()->tile(r)->price;
    return {};
}

// Clears a text field of the form and types into it.
void retype(QWidget *where, const char *field, const QString &text)
{
    QWidget *f = where->findChild<QWidget *>(QString::fromLatin1(field));
    ASSERT_NE(f, nullptr) << field;
    auto *edit = qobject_cast<QLineEdit *>(f);
    if (!edit) edit = f->findChild<QLineEdit *>();
    ASSERT_NE(edit, nullptr) << field;
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

} // namespace

// The owner's item master on the demo outlet: the admin dashboard offers
// it, and what its item editor changes (a price, an item deleted, an item
// added with taxes of its own) shows on the billing screen once the home
// screen's item download has run.
TEST_F(RoadInProcess, ItemMasterChangesReachTheBillingScreenAfterTheDownload)
{
    signInAndDownload();
    if (HasFatalFailure()) return;
    PlaceOrder *billing = nullptr;
    openBilling(false, false, &billing);
    if (HasFatalFailure()) return;

    struct Case {
        const char *name;
        const char *category, *categoryId;
        const char *item;
        bool added;                // from the item list's add button, else from the item's tile
        bool itemWiseTax;          // the outlet has its taxes chosen item by item
        const char *price;         // typed into the editor; nullptr: the item is deleted
        std::vector<QString> taxes; // ticked among the taxes on top of the price
        const char *before, *after; // the billing tile's price; "": no tile
    };
    const std::vector<Case> cases = {
        // Bread: 12 % on top of the price.
        {"a new price", "Bakery", "5", "White Bread 400g", false, false, "60", {}, "50.40", "67.20"},
        {"deleted", "Grocery", "1", "Basmati Rice 1kg", false, false, nullptr, {}, "120.00", ""},
        // Grocery's own tax is 5 % inside the price; the item takes 18 % on top.
        {"added with taxes of its own", "Grocery", "1", "Jaggery Cubes 500g", true, true, "100",
         {"CGST (9%)", "SGST (9%)"}, "", "118.00"},
    };
    const QString itemMasterTitle = AppLocalizations::instance().translate(QStringLiteral("item_master"));
    QString cursorBefore = KeyConst::retriveString("item_sync_cursor");
    EXPECT_FALSE(cursorBefore.isEmpty());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tilePrice(c.category, c.categoryId, c.item), c.before);
        KeyConst::saveVal("item_wise_tax", c.itemWiseTax);

        // Admin, then the item master's card: the hub, and its item list beside it.
        std::optional<QCoro::Task<std::any>> admin(app.nav()->pushNamed(QStringLiteral("OutletAdminDashboard")));
        ASSERT_TRUE(app.waitForTop("OutletAdminDashboard"));
        auto *dashboard = app.topAs<OutletAdminDashboard>();
        ASSERT_TRUE(testenv::waitUntil([&] { return dashboard->grid() && !dashboard->grid()->cards().isEmpty(); }));
        MenuCard *card = nullptr;
        for (MenuCard *m : dashboard->grid()->cards())
            if (m->title() == itemMasterTitle) card = m;
        ASSERT_NE(card, nullptr) << "the admin dashboard offers no item master";
        QTest::mouseClick(card, Qt::LeftButton);
        ASSERT_TRUE(app.waitForTop("ItemMaster"));
        QWidget *hub = app.top();
        ASSERT_TRUE(testenv::waitUntil([&] { return hub->findChild<QWidget *>(QStringLiteral("entry_ItemList")); }));
        tap(hub, "entry_ItemList");
        ItemList *list = nullptr;
        ASSERT_TRUE(testenv::waitUntil([&] {
            list = hub->findChild<ItemList *>();
            return list && list->categoryReply().has_value();
        }));

        if (c.added) {
            press(list, "addButton");
        } else {
            // The item's tile, under its category opened.
            auto categoryRow = [&]() -> masterUi::Expander * {
                for (auto *row : list->findChildren<masterUi::Expander *>()) {
                    auto *title = row->findChild<QLabel *>(QStringLiteral("sectionTitle"));
                    if (row->objectName().startsWith(QLatin1String("catRow")) && title && title->text() == c.category)
                        return row;
                }
                return nullptr;
            };
            ASSERT_NE(categoryRow(), nullptr);
            categoryRow()->toggle();
            ItemUI *tile = nullptr;
            ASSERT_TRUE(testenv::waitUntil([&] {
                tile = nullptr;
                if (masterUi::Expander *row = categoryRow())
                    for (auto *t : row->findChildren<ItemUI *>())
                        if (t->findChild<QLabel *>(QStringLiteral("name"))->text() == c.item) tile = t;
                return tile != nullptr;
            }));
            app.shot("item-list");
            QTest::mouseClick(tile, Qt::LeftButton);
        }
        ItemScreen *editor = nullptr;
        ASSERT_TRUE(testenv::waitUntil([&] { return (editor = openContent<ItemScreen>()) && editor->isLoaded(); }))
            << openDialogNames().toStdString();
        if (c.added) retype(editor, "itemName", c.item);
        if (c.price) {
            retype(editor, "price", c.price);
            if (!c.taxes.empty()) {
                tap(editor, "pricingExclude");
                for (const QString &label : c.taxes) {
                    TrevkoCheckBox *box = nullptr;
                    ASSERT_TRUE(testenv::waitUntil([&] {
                        box = nullptr;
                        for (auto *b : editor->findChildren<TrevkoCheckBox *>())
                            if (b->objectName().startsWith(QLatin1String("tax")) && b->label() == label) box = b;
                        return box != nullptr;
                    })) << label.toStdString();
                    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
                    ASSERT_TRUE(testenv::waitUntil([&] {
                        for (auto *b : editor->findChildren<TrevkoCheckBox *>())
                            if (b->label() == label && b->isTicked()) return true;
                        return false;
                    })) << label.toStdString();
                }
            }
            app.shot("item-editor");
            press(editor, "saveBtn");
        } else {
            press(editor, "deleteBtn");
            QWidget *question = nullptr;
            ASSERT_TRUE(testenv::waitUntil([&] {
                for (DialogHost *h : DialogHost::openHosts())
                    if (h->content() && h->content()->objectName() == "TrevkoQuestionDialog") question = h->content();
                return question != nullptr;
            })) << openDialogNames().toStdString();
            press(question, "yes");
        }
        ASSERT_TRUE(testenv::waitUntil([&] { return openContent<ItemScreen>() == nullptr; }))
            << openDialogNames().toStdString() << "\n" << outlet.errors().toStdString();

        // Back to billing, and the home screen's download of the item master.
        while (app.topName() != QLatin1String("HomeScreen") && app.nav()->depth() > 1) app.nav()->pop();
        ASSERT_TRUE(app.waitForTop("HomeScreen"));
        (void)HomeScreen::current()->syncData(false);
        QWidget *choice = nullptr;
        ASSERT_TRUE(testenv::waitUntil([&] { return (choice = openContent<SyncChoiceDialog>()) != nullptr; }));
        tap(choice, "option_items");
        // The choice closes before the download's own dialog opens, and the
        // billing screen looks ready in between: wait for the download's end,
        // the change come as a delta (the till's cursor moved on).
        ASSERT_TRUE(testenv::waitUntil([&] { return KeyConst::retriveString("item_sync_cursor") != cursorBefore; }, 30000))
            << openDialogNames().toStdString();
        waitForBilling(&billing);
        if (HasFatalFailure()) return;
        const QString cursor = KeyConst::retriveString("item_sync_cursor");
        EXPECT_GT(cursor, cursorBefore);
        cursorBefore = cursor;
        EXPECT_EQ(tilePrice(c.category, c.categoryId, c.item), c.after);
        app.shot("billing-after");
    }
}
