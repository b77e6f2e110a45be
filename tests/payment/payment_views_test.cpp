// The payment dialogs on the offscreen platform: the whole sale from the
// billing screen's cart (cash, change, Continue, the success dialog, P and
// Enter), the side dialogs, the split dialog and the success dialog's
// actions, with screenshots for a person to look at.

#include "billing/money.h"
#include "database/db_cuisine.h"
#include "database/db_dishes.h"
#include "database/db_order.h"
#include "database/db_waiter.h"
#include "helper/app_localizations.h"
#include "helper/clock.h"
#include "rules/item_helper.h"
#include "flows/sale_dialogs.h"
#include "model/order_records.h"
#include "payment_fixture.h"
#include "provider/place_order_provider.h"
#include "flows/billing_dialogs.h"
#include "screens/placeorder/cart_alerts.h"
#include "screens/placeorder/place_order.h"
#include "database/db_queue.h"
#include "print/printer_info.h"
#include "support/fake_connectivity.h"
#include "support/fake_outlet_server.h"
#include "support/recording_feedback.h"
#include "support/recording_launcher.h"
#include "support/recording_multi_window.h"
#include "support/tcp_capture.h"
#include "support/test_env.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_theme.h"
#include "ui/placeorder/order_success_dialog.h"
#include "ui/placeorder/payment_dialog.h"
#include "ui/placeorder/payment_dialog_openers.h"
#include "ui/placeorder/salesman_dialog.h"
#include "ui/placeorder/split_dialog.h"
#include "ui/placeorder/upi_qr_dialog.h"

#include <QAbstractButton>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

// Saves what the widget looks like as a PNG named after the argument in the test output folder. No
// test compares the pictures, so a changed look does not fail here. The predicate below is
// constantly false, so the wait runs its full 30 before the grab.
void shot(QWidget *w, const char *name)
{
    testenv::waitUntil([] { return false; }, 30); // controls added by the last redraw are shown
    w->grab().save(testenv::outputDir() + QStringLiteral("/") + QString::fromLatin1(name) + QStringLiteral(".png"));
}

// Looks up a descendant by object name and type. A null root gives null, and so does a name that
// is missing or belongs to another type, so a lookup can be chained onto a dialog that may not be
// open.
template <typename T>
T *find(QWidget *root, const char *name)
{
    return root ? root->findChild<T *>(QString::fromLatin1(name)) : nullptr;
}

// Gives the content of the first open dialog host whose content is a T, or null when there is
// none. The tests poll it inside waitUntil, because the dialogs open some time after the click
// that asks for them.
template <typename T>
T *openContent()
{
    for (DialogHost *h : DialogHost::openHosts())
        if (auto *c = qobject_cast<T *>(h->content())) return c;
    return nullptr;
}

// Builds one dish row for DBDishes. The tax is 0, so the price with and without tax is the same
// text. The product and barcode numbers come from the id: dish 11 gets "1011" and "5011".
Json item(int id, const char *name, const char *price)
{
    return Json{{"dishid", id},
                {"cusineid", "1"},
                {"dishname", name},
                {"sold_by", "each"},
                {"price", price},
                {"price_without_tax", price},
                {"tax_amt", "0"},
                {"discountable_item", "true"},
                {"prodct_no", std::to_string(1000 + id)},
                {"barcode_no", std::to_string(5000 + id)}};
}

// Shared set-up for the tests below. Much of what they touch is global (the KeyConst settings, the
// AppConst cart lists, the installed clock and windows, the dialog openers), so SetUp puts in
// known values and TearDown clears the carts and takes the installed objects out again.
class Views : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!AppLocalizations::isInitialized()) AppLocalizations::init();
        Clock::install(&clock);
        clock.setAutoAdvance(true);
        MultiWindow::install(&windows);
        DialogScript::clear();
        // openers() gives access to a global table. It is copied here and written back in
        // TearDown, so openers replaced during a test do not carry over into the next one.
        savedPay = paymentdialogs::openers();
        for (auto &[k, v] : std::vector<std::pair<const char *, const char *>>{
                 {"rest_id", "204"}, {"rest_uniq_id", "ABC123"}, {"waiterid", "17"}, {"username", "Asha"},
                 {"currency", "Rs"}, {"brandname", "Corner Shop"}})
            KeyConst::saveString(QString::fromLatin1(k), QString::fromLatin1(v));
        KeyConst::saveVal("tcust", false);
        KeyConst::saveVal("quick_mode", false);
        KeyConst::saveVal("split_status", true);
        // Cash comes first, and it is the mode the dialog is expected to open on. Its id "1" is
        // what the stored order carries as pay_mode.
        DBPaymentType::replaceAll({payMode("1", "Cash"), payMode("2", "Card")});
        ASSERT_TRUE(server.start());
        server.installAsApiBase();
        // The cash printer is pointed at the local TCP capture, on the port that capture reports,
        // so receipts arrive as bytes the tests can read.
        PrinterInfo info;
        info.papersize = QStringLiteral("78mm");
        info.deviceType = QStringLiteral("1");
        info.ip = QStringLiteral("127.0.0.1");
        info.port = QString::number(printer.port());
        KeyConst::saveString("cash_printer_info", info.toText());
        // The provider reads its configuration after the settings above are saved. A test that
        // changes a setting later has to run getConfig again, as the quick sale and discount tests
        // do.
        provider = std::make_unique<PlaceOrderProvider>();
        testenv::run(provider->getConfig());
    }
    void TearDown() override
    {
        // Dialogs are closed first, while the screen they were opened from still exists. The
        // screen then goes before the provider.
        for (DialogHost *h : DialogHost::openHosts()) h->closeWith(std::nullopt);
        screen.reset();
        provider.reset();
        paymentdialogs::openers() = savedPay;
        AppConst::dishorederlist.clear();
        AppConst::selidlist.clear();
        OfferHelper::clearOffers();
        PlaceOrderGlobals::reset();
        DialogScript::clear();
        // The recording windows and the manual clock are members of this fixture and die with it,
        // so the global pointers to them have to be cleared before that.
        MultiWindow::install(nullptr);
        Clock::install(nullptr);
    }

    // The billing screen with two lines in its cart (37.25 in all).
    PlaceOrderState &screenWithCart()
    {
        CuisinePojo cat;
        cat.cuisineId = QStringLiteral("1");
        cat.cuisineName = QStringLiteral("Snacks");
        DBCuisine::addCuisine(cat);
        // The dishes are stored before the screen is built, so they are there when it loads.
        DBDishes::addDishes(Json::array({item(11, "Samosa", "20"), item(12, "Masala Tea", "17.25")}));
        screen = std::make_unique<PlaceOrder>(PlaceOrderCallbacks{});
        screen->resize(1280, 800);
        screen->show();
        PlaceOrderState &st = screen->state();
        // The screen loads on its own time: the category count leaves -1 and the order number is
        // filled in later. This is an EXPECT because gtest's ASSERT macros need a function
        // returning void, and this one returns the state.
        EXPECT_TRUE(testenv::waitUntil([&] { return st.categoryCount != -1 && !st.orderNo.isEmpty(); }));
        // The lines are pushed straight into the global cart, not punched through BillingPunch as
        // the order time tests do. Each line puts its dish id into selidlist as well, which keeps
        // the two lists in step.
        for (const auto &[id, qty, price] : std::vector<std::tuple<const char *, const char *, const char *>>{
                 {"11", "1", "20"}, {"12", "1", "17.25"}}) {
            DishOrderPojo l = cartLine(id, qty, price, id == QLatin1String("11") ? "Samosa" : "Masala Tea");
            // These dishes have no tax, so the price is used unchanged for both of these fields.
            l.pWt = l.price;
            l.perWt = l.price;
            AppConst::dishorederlist.push_back(l);
            AppConst::selidlist.push_back(QString::fromLatin1(id).toLongLong());
        }
        // Pushing lines directly does not update the totals, so the recalculation is run by hand:
        // 20 + 17.25 = 37.25.
        testenv::run(st.cal());
        return st;
    }

    // Checks the cart out in the mode the dialog opens on, closes the success
    // dialog and gives the order the outbox row holds.
    void payWithMainButton(PlaceOrderState &st, Json &order)
    {
        // The checkout is started and not waited for, because the test itself has to press the
        // buttons of the dialog it opens. The state goes in as a parameter and not as a capture:
        // parameters are kept in the coroutine's frame, while captures would die with the
        // temporary lambda at the first suspension.
        [](PlaceOrderState *s) -> QCoro::Task<void> { co_await s->checkOutClick(); }(&st);
        PaymentDialog *pay = nullptr;
        // The predicate also assigns pay, so the pointer is set once the wait succeeds. Waiting
        // for ready() as well keeps the click from reaching a dialog that is still loading.
        ASSERT_TRUE(testenv::waitUntil([&] { return (pay = openContent<PaymentDialog>()) && pay->ready(); }));
        find<QPushButton>(pay, "mainButton")->click();
        OrderSuccessDialog *done = nullptr;
        ASSERT_TRUE(testenv::waitUntil([&] { return (done = openContent<OrderSuccessDialog>()) && done->openingDone(); }));
        // Exactly one order must be stored, so a caller that sells more than once has to empty the
        // order table between sales.
        ASSERT_EQ(DBOrder::getCount(), 1);
        order = Json::parse(DBOrder::getPending()->orderdata.value_or(QString()).toStdString());
        // The QPointer turns null when the dialog is destroyed, which is how the wait below sees
        // that closing the success dialog closed the payment dialog too.
        QPointer<PaymentDialog> payPtr(pay);
        QTest::keyClick(done, Qt::Key_Return);
        ASSERT_TRUE(testenv::waitUntil([&] { return !payPtr; }));
    }

    // Local noon on 14 December 2026. The full order text in the cash sale test contains this date
    // and time, so the two have to be changed together.
    ManualClock clock{QDateTime(QDate(2026, 12, 14), QTime(12, 0, 0))};
    RecordingMultiWindow windows;
    RecordingFeedback feedback;
    RecordingLauncher launcher;
    FakeConnectivity net;
    FakeOutletServer server;
    TcpCapture printer;
    paymentdialogs::Openers savedPay;
    // The provider and the screen are declared after the fakes, so C++ destroys them before the
    // fakes.
    std::unique_ptr<PlaceOrderProvider> provider;
    std::unique_ptr<PlaceOrder> screen;
};

TEST_F(Views, CashSaleFromTheBillingScreenCart)
{
    PlaceOrderState &st = screenWithCart();
    ASSERT_DOUBLE_EQ(st.grandTotal, 37.25);

    // Pay: the billing screen's checkout opens the payment dialog.
    [](PlaceOrderState *s) -> QCoro::Task<void> { co_await s->checkOutClick(); }(&st);
    PaymentDialog *pay = nullptr;
    ASSERT_TRUE(testenv::waitUntil([&] { return (pay = openContent<PaymentDialog>()) && pay->ready(); }));
    PaymentModel &m = pay->model();
    ASSERT_TRUE(m.selMode);
    EXPECT_EQ(m.selMode->type, "Cash");
    // The amount chips are filled in after the dialog is ready, so they need a wait of their own.
    // Only the first three are compared: the exact total and two round amounts near it.
    ASSERT_TRUE(testenv::waitUntil([&] { return m.amountChips.size() > 3; }));
    EXPECT_EQ(m.amountChips.mid(0, 3), (QStringList{"37.25", "37.00", "40.00"}));
    EXPECT_EQ(find<QLabel>(pay, "title")->text(), trevko::tr("txt_grand_total").toUpper() + ": Rs 37.25");
    // 50 tendered: 12.75 change due.
    auto *chip50 = [&]() -> QPushButton * {
        // Chips are named "cash_" and their position, so the 50.00 one is found by its text. The
        // prefix keeps other buttons with the same text out.
        for (auto *b : pay->findChildren<QPushButton *>())
            if (b->objectName().startsWith("cash_") && b->text() == "50.00") return b;
        return nullptr;
    }();
    ASSERT_TRUE(chip50);
    chip50->click();
    // 50.00 - 37.25 = 12.75. The figure is checked in the model and then in the label, which shows
    // that the click reached both.
    EXPECT_DOUBLE_EQ(m.changeAmt, 12.75);
    EXPECT_TRUE(find<QLabel>(pay, "changeDue")->text().endsWith("Rs 12.75"));
    shot(pay->window(), "payment_dialog_cash");
    // Both dialogs fill the window and no more, so the footer buttons stay on it.
    EXPECT_EQ(pay->window()->size(), screen->window()->size());

    // Continue: the sale is stored and the success dialog opens.
    find<QPushButton>(pay, "mainButton")->click();
    OrderSuccessDialog *done = nullptr;
    ASSERT_TRUE(testenv::waitUntil([&] { return (done = openContent<OrderSuccessDialog>()) && done->openingDone(); }));
    EXPECT_EQ(find<QLabel>(done, "changePill")->text(), trevko::tr("txt_change") + ": Rs 12.75");
    EXPECT_EQ(find<QLabel>(done, "payModePill")->text(), "Cash");
    shot(done->window(), "order_success_dialog");
    EXPECT_EQ(done->window()->size(), screen->window()->size());
    // Each receipt is one connection. Waiting until it is closed means all its bytes have arrived
    // before they are searched.
    ASSERT_TRUE(printer.waitForClosed(1)); // the automatic receipt of the sale
    EXPECT_TRUE(testenv::waitUntil([&] { return done->printedCount() == 1; }));
    EXPECT_FALSE(printer.bytesOf(0).contains("DUPLICATE"));

    // P prints a duplicate, Ctrl+P is left alone, Enter closes.
    QTest::keyClick(done, Qt::Key_P, Qt::ControlModifier);
    // Ctrl+P was sent first, so if it had printed, its receipt would be a connection beyond the
    // two expected below.
    QTest::keyClick(done, Qt::Key_P);
    ASSERT_TRUE(printer.waitForClosed(2));
    EXPECT_EQ(printer.connectionCount(), 2);
    EXPECT_TRUE(printer.bytesOf(1).toUpper().contains("DUPLICATE"));
    EXPECT_TRUE(testenv::waitUntil([&] { return done->printedCount() == 2; }));
    // The record is copied out now because Enter closes the success dialog that gives access to
    // it.
    Json built = done->record()->toJson(true);
    built.erase("orderid"); // the row id, known only once the row was written
    QPointer<OrderSuccessDialog> donePtr(done);
    QPointer<PaymentDialog> payPtr(pay);
    QTest::keyClick(done, Qt::Key_Return);
    ASSERT_TRUE(testenv::waitUntil([&] { return !payPtr && AppConst::dishorederlist.empty(); }));

    // The outbox row waits for upload and holds the order as built.
    ASSERT_EQ(DBOrder::getCount(), 1);
    const std::optional<LocalOrderPojo> row = DBOrder::getPending();
    ASSERT_TRUE(row);
    EXPECT_EQ(row->issend, "no");
    const Json order = Json::parse(row->orderdata.value_or(QString()).toStdString());
    // Comparing the dumped texts also compares the order of the keys, which comparing single
    // fields would not. The timestamp in the text below is noon UTC, so it matches only where the
    // local time zone is UTC.
    EXPECT_EQ(order.dump(), built.dump()); // exactly the record the sale was built into
    // The whole stored text: the manual clock's time, the queue's number,
    // the cash tendered and the change.
    EXPECT_EQ(order.dump(),
              R"({"bill_amt_discount":"0","cust_address":"","cust_email":"","cust_name":"","cust_phone":"","cust_tax_id":"",)"
              R"("grand_total":"37.25","order":[{"dish_comment":null,"dishid":"11","dishname":"Samosa","preferencesid":null,)"
              R"("prenm":null,"price":"20.00","price_per_dish":"20.00","price_per_dish_without_tax":"20.00",)"
              R"("price_without_tax":"20.00","quantity":"1","taxes_data":[],"unit_id":"0","weight":"0","sale_price":"20.00",)"
              R"("sale_price_without_tax":"20.00"},{"dish_comment":null,"dishid":"12","dishname":"Masala Tea",)"
              R"("preferencesid":null,"prenm":null,"price":"17.25","price_per_dish":"17.25",)"
              R"("price_per_dish_without_tax":"17.25","price_without_tax":"17.25","quantity":"1","taxes_data":[],)"
              R"("unit_id":"0","weight":"0","sale_price":"17.25","sale_price_without_tax":"17.25"}],"order_comment":"",)"
              R"("order_no":"141226204-17-1","order_time":"2026-12-14 12:00:00","order_timestamp":"1797249600000",)"
              R"("order_date":"2026-12-14","order_type":"Take Away","pay_mode":"1","pay_mode_text":"Cash",)"
              R"("rest_unique_id":"ABC123","restaurant_id":"204","cash":"50.00","return_cash":"12.75","taxes":[],)"
              R"("is_split":"no","total_split":"0","split_data":[],"token":"171","total_amt":"37.25","user_id":"17",)"
              R"("user_name":"Asha","payment_status":"paid","extra_json":"{\"priceTag\":\"price\"}","apply_loyalty":"no",)"
              R"("platform_type":"windows_desktop_0.0.1"})");
    EXPECT_EQ(order["grand_total"], "37.25");
    EXPECT_EQ(order["cash"], "50.00");
    EXPECT_EQ(order["return_cash"], "12.75");
    EXPECT_EQ(order["pay_mode"], "1");
    EXPECT_EQ(order["pay_mode_text"], "Cash");
    EXPECT_EQ(order["order"].size(), 2u);
    EXPECT_EQ(order["order"][1]["dishname"], "Masala Tea");
}

// The payment dialog's keypad sheets (the cash tendered, the discount) are
// typed on the keyboard as on their keys: digits, the point, Backspace, and
// Enter to submit.
TEST_F(Views, TheKeypadSheetsAreTypedOnTheKeyboard)
{
    PlaceOrderState &st = screenWithCart();
    [](PlaceOrderState *s) -> QCoro::Task<void> { co_await s->checkOutClick(); }(&st);
    PaymentDialog *pay = nullptr;
    ASSERT_TRUE(testenv::waitUntil([&] { return (pay = openContent<PaymentDialog>()) && pay->ready(); }));
    PaymentModel &m = pay->model();
    ASSERT_TRUE(testenv::waitUntil([&] { return m.amountChips.size() > 3; }));
    // One keypad sheet: how to open it, the model field its keys write to, the keys pressed and
    // the text they must leave in that field.
    struct Case {
        const char *name;
        std::function<void()> open;
        PaymentModel::Field field;
        std::vector<Qt::Key> keys;
        const char *typed;
    };
    // The first case goes 7, 75, back to 7, then 70, "70." and "70.5". The second types 5, deletes
    // it to leave the field empty, and then builds up "3.5". Both cover Backspace and the decimal
    // point.
    const std::vector<Case> cases{
        {"cash tendered",
         [&] {
             // The last chip opens the keypad for an amount of one's own, so its name ends in the
             // number of chips less one.
             QPushButton *custom = nullptr;
             for (auto *b : pay->findChildren<QPushButton *>())
                 if (b->objectName() == QStringLiteral("cash_%1").arg(m.amountChips.size() - 1)) custom = b;
             ASSERT_NE(custom, nullptr);
             custom->click();
         },
         PaymentModel::Field::cash,
         {Qt::Key_7, Qt::Key_5, Qt::Key_Backspace, Qt::Key_0, Qt::Key_Period, Qt::Key_5},
         "70.5"},
        {"discount amount",
         [&] { (void)pay->showDiscountNumpad(false); },
         PaymentModel::Field::disAmt,
         {Qt::Key_5, Qt::Key_Backspace, Qt::Key_3, Qt::Key_Period, Qt::Key_5},
         "3.5"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.open();
        QWidget *sheet = nullptr;
        // The sheet must be the topmost dialog over the payment dialog and be visible, since keys
        // sent to the window before that would not reach it.
        ASSERT_TRUE(testenv::waitUntil([&] {
            DialogHost *h = DialogHost::topmost(pay);
            sheet = h && h->content() && h->content()->objectName() == QLatin1String("PaymentKeypad") ? h->content() : nullptr;
            return sheet && sheet->isVisible();
        }));
        // Keys as the window system hands them: to what holds the focus there.
        QWindow *w = sheet->window()->windowHandle();
        for (Qt::Key k : c.keys) QTest::keyClick(w, k);
        // The field is checked before Enter, so the model has to follow each key as it is typed
        // and not only on submit.
        EXPECT_EQ(m.text(c.field), QString::fromLatin1(c.typed));
        // Closing may destroy the sheet or only hide it, and the wait accepts both. It also keeps
        // the next case from finding this sheet still on top.
        QPointer<QWidget> open(sheet);
        QTest::keyClick(w, Qt::Key_Return);
        EXPECT_TRUE(testenv::waitUntil([&] { return !open || !open->isVisible(); }));
    }
}

TEST_F(Views, QuickSaleSettlesWithoutShowingTheControls)
{
    // SetUp has already loaded the configuration with quick mode off, so the provider has to read
    // it again after this change.
    KeyConst::saveVal("quick_mode", true);
    testenv::run(provider->getConfig());
    PlaceOrderState &st = screenWithCart();
    // No payment controls are shown in quick mode, so the mode has to be chosen on the billing
    // screen already.
    ASSERT_TRUE(st.selectedPayMode);
    // One tap on PAY asks first, the switch being on as shipped: "no" stores
    // nothing and keeps the cart, "yes" sells.
    const auto question = [] {
        for (DialogHost *h : DialogHost::openHosts())
            if (h->content() && h->content()->objectName() == QLatin1String("TrevkoQuestionDialog")) return h->content();
        // The cast gives this return the same type as the one above, which a lambda with a deduced
        // return type requires.
        return static_cast<QWidget *>(nullptr);
    };
    const auto answer = [&](const char *button) {
        QWidget *w = find<QWidget>(question(), button);
        auto *b = qobject_cast<QAbstractButton *>(w);
        // The named widget may be the button itself or a wrapper around it. In the second case the
        // button inside is pressed.
        if (!b && w) b = w->findChild<QAbstractButton *>();
        ASSERT_NE(b, nullptr) << button;
        b->click();
    };
    // "no" has to come first. The count of 0 checked in the second round then shows that the
    // refusal stored nothing, and the sale that follows shows that the cart was kept.
    for (const char *button : {"no", "yes"}) {
        SCOPED_TRACE(button);
        [](PlaceOrderState *s) -> QCoro::Task<void> { co_await s->checkOutClick(); }(&st);
        ASSERT_TRUE(testenv::waitUntil([&] { return question() != nullptr; }));
        EXPECT_EQ(DBOrder::getCount(), 0);
        answer(button);
        ASSERT_TRUE(testenv::waitUntil([&] { return question() == nullptr && !openContent<PaymentDialog>(); }));
    }
    ASSERT_TRUE(testenv::waitUntil([&] { return DBOrder::getCount() == 1 && AppConst::dishorederlist.empty(); }));
    EXPECT_FALSE(openContent<OrderSuccessDialog>()); // no success card in quick mode
    EXPECT_FALSE(openContent<PaymentDialog>());
    const Json order = Json::parse(DBOrder::getPending()->orderdata.value_or(QString()).toStdString());
    EXPECT_EQ(order["pay_mode_text"], "Cash");
    EXPECT_EQ(order["grand_total"], "37.25");
}

TEST_F(Views, CouponLineIsChargedAsTheBillingScreenCountsIt)
{
    PlaceOrderState &st = screenWithCart();
    // The outlet accepts a coupon that sells the Samosa (20) at 15.
    server.queueReply(QStringLiteral("vantu_check_coupon_code"),
                      FakeOutletServer::Reply::json(Json::parse(
                          R"({"success":1,"offer_data":{"item_id":"11","offer_item_price":"15","name":"SAVE5"}})")));
    st.couponText = QStringLiteral("SAVE5");
    // The reply has to be queued before this call, which sends the coupon to the outlet.
    testenv::run(st.applyCoupon());
    // The coupon's item is kept in extraLine, apart from the two cart lines, and the total
    // includes it: 20 + 17.25 + 15 = 52.25. A total taken from the cart list alone would be 37.25.
    ASSERT_TRUE(st.extraLine.has_value());
    ASSERT_DOUBLE_EQ(st.grandTotal, 52.25);

    [](PlaceOrderState *s) -> QCoro::Task<void> { co_await s->checkOutClick(); }(&st);
    PaymentDialog *pay = nullptr;
    ASSERT_TRUE(testenv::waitUntil([&] { return (pay = openContent<PaymentDialog>()) && pay->ready(); }));
    PaymentModel &m = pay->model();
    EXPECT_DOUBLE_EQ(m.grandTotal, 52.25);
    EXPECT_EQ(find<QLabel>(pay, "title")->text(), trevko::tr("txt_grand_total").toUpper() + ": Rs 52.25");
    // A recalculation keeps it (a mode tap and back).
    m.tapPayMode(1);
    m.tapPayMode(0);
    // Tapping position 1 and then 0 changes the mode and changes it back, so a recalculation that
    // dropped the coupon line would show here.
    EXPECT_DOUBLE_EQ(m.grandTotal, 52.25);

    find<QPushButton>(pay, "mainButton")->click();
    OrderSuccessDialog *done = nullptr;
    ASSERT_TRUE(testenv::waitUntil([&] { return (done = openContent<OrderSuccessDialog>()) && done->openingDone(); }));
    ASSERT_EQ(DBOrder::getCount(), 1);
    const Json order = Json::parse(DBOrder::getPending()->orderdata.value_or(QString()).toStdString());
    EXPECT_EQ(order["grand_total"], "52.25");
    // The stored order has the coupon's item as its third line, after the two from the cart.
    ASSERT_EQ(order["order"].size(), 3u);
    EXPECT_EQ(order["order"][2]["dishname"], "Samosa");
    double lines = 0;
    for (const Json &l : order["order"]) lines += Money::parse(QString::fromStdString(l["sale_price"].get<std::string>()));
    EXPECT_DOUBLE_EQ(lines, 52.25); // the lines add up to what was charged
    QPointer<PaymentDialog> payPtr(pay);
    QTest::keyClick(done, Qt::Key_Return);
    ASSERT_TRUE(testenv::waitUntil([&] { return !payPtr; }));
}

// The dialog's DISCOUNT is in the terms of its SUBTOTAL, as the cart states
// it: a 10 % line discount on 50.40 with its 12 % tax in the price is 5.04
// off, so SUBTOTAL 50.40 less DISCOUNT 5.04 is the 45.36 to pay. Where
// discounts are measured without tax, the cart states it as 4.50 and so
// does the dialog.
TEST_F(Views, TheDiscountIsShownAsTheCartStatesIt)
{
    // One way of stating the discount: the value of the setting, the discount the cart line
    // carries and the text the dialog must show.
    struct Case {
        const char *name;
        bool beforeTax;
        const char *lineDiscount, *shown;
    };
    for (const Case c : {Case{"stated with tax", false, "5.04", "Rs 5.04"},
                         Case{"stated before tax", true, "4.50", "Rs 4.50"}}) {
        SCOPED_TRACE(c.name);
        KeyConst::saveVal("discount_price_without_tax", c.beforeTax);
        testenv::run(provider->getConfig());
        PlaceOrderState &st = screenWithCart();
        // screenWithCart is used here for the loaded screen. Its two lines are replaced by a
        // single taxed one.
        AppConst::dishorederlist.clear();
        AppConst::selidlist.clear();
        DishOrderPojo l = cartLine("11", "1", "50.40", "White Bread");
        // 45 is the price without tax: 45 plus 12 % is the 50.40 charged.
        l.pWt = l.perWt = QStringLiteral("45");
        l.taxAmt = l.totTax = QStringLiteral("0");
        TaxData t;
        t.id = QStringLiteral("1");
        t.text = QStringLiteral("GST");
        t.value = QStringLiteral("12");
        t.taxAmount = QStringLiteral("1");
        t.taxValue = QStringLiteral("0");
        l.taxdata = makeList<TaxData>({t});
        l.discountPer = QStringLiteral("10");
        // The line's discount is given in the terms of the setting: 10 % of 50.40 is 5.04, and 10
        // % of 45 is 4.50.
        l.totDiscount = QString::fromLatin1(c.lineDiscount);
        AppConst::dishorederlist.push_back(l);
        AppConst::selidlist.push_back(11);
        testenv::run(st.cal());

        [](PlaceOrderState *s) -> QCoro::Task<void> { co_await s->checkOutClick(); }(&st);
        PaymentDialog *pay = nullptr;
        ASSERT_TRUE(testenv::waitUntil([&] { return (pay = openContent<PaymentDialog>()) && pay->ready(); }));
        // The amount to pay is the same in both cases. Without tax, 45 - 4.50 = 40.50, and 12 % on
        // top makes 45.36, which is also 50.40 - 5.04. Only the stated discount differs.
        EXPECT_DOUBLE_EQ(pay->model().grandTotal, 45.36);
        ASSERT_NE(find<QLabel>(pay, "subTotal"), nullptr);
        EXPECT_TRUE(find<QLabel>(pay, "subTotal")->text().endsWith("Rs 50.40")) << find<QLabel>(pay, "subTotal")->text().toStdString();
        ASSERT_NE(find<QLabel>(pay, "discountChip"), nullptr);
        EXPECT_TRUE(find<QLabel>(pay, "discountChip")->text().endsWith(QString::fromLatin1(c.shown)))
            << find<QLabel>(pay, "discountChip")->text().toStdString();
        // The dialogs are closed without a sale, and the wait lets them go before the screen under
        // them is destroyed.
        for (DialogHost *h : DialogHost::openHosts()) h->closeWith(std::nullopt);
        ASSERT_TRUE(testenv::waitUntil([] { return DialogHost::openHosts().empty(); }));
        screen.reset();
        AppConst::dishorederlist.clear();
        AppConst::selidlist.clear();
        // The next round calls screenWithCart, which adds the dishes again.
        DBDishes::deleteAll();
    }
    // SetUp does not write this setting, so the test puts it back itself.
    KeyConst::saveVal("discount_price_without_tax", false);
}

// A cart parked and brought back is sold at the time it is sold, not at the
// time its first line was rung up before the park: by the held-cart list's
// road and by the sale tabs'.
TEST_F(Views, ARestoredCartIsSoldAtTheTimeItIsSold)
{
    // The road names the case in a failure. The function has to empty the cart and then bring the
    // same line back.
    struct Case {
        const char *road;
        std::function<void(PlaceOrderState &)> parkAndRestore;
    };
    const Case cases[] = {
        {"held and taken back",
         [](PlaceOrderState &st) {
             // Holding writes the cart to the queue table and the reset empties the screen. The
             // row is read, deleted from the table and then restored from the copy in memory.
             holdCurrentCart();
             st.resetOrder();
             ASSERT_TRUE(AppConst::dishorederlist.empty());
             const auto rows = DBQueue::getOrders();
             ASSERT_EQ(rows.size(), 1u);
             DBQueue::deleteById(rec::colTextForm(rows.front(), "id"));
             testenv::run(st.setQueueOrder(rows.front()));
         }},
        {"left on a sale tab and back",
         [](PlaceOrderState &st) {
             // Going to sale 2 must show an empty cart, which proves that the line left with its
             // tab before sale 1 is opened again.
             testenv::run(st.switchSale(2));
             ASSERT_TRUE(AppConst::dishorederlist.empty());
             testenv::run(st.switchSale(1));
         }},
    };
    const QDateTime punched(QDate(2026, 12, 15), QTime(9, 10, 0));
    const QDateTime sold(QDate(2026, 12, 15), QTime(11, 40, 0));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.road);
        DialogScript::clear();
        screen.reset();
        AppConst::dishorederlist.clear();
        AppConst::selidlist.clear();
        // payWithMainButton expects exactly one stored order, so the one from the previous round
        // has to go.
        DBOrder::deleteAll();
        PlaceOrderState &st = screenWithCart();
        // The ready-made lines were never punched. The test needs a line rung up through
        // BillingPunch at 09:10, so they are removed first.
        AppConst::dishorederlist.clear();
        AppConst::selidlist.clear();
        clock.set(punched);
        const std::optional<DishPojo> item = DBDishes::getDishData(QStringLiteral("11"), screen.get());
        ASSERT_TRUE(item);
        testenv::run(BillingPunch::current().dishClick(*item, screen.get(), std::nullopt));
        ASSERT_EQ(AppConst::dishorederlist.size(), 1u);
        c.parkAndRestore(st);
        ASSERT_EQ(AppConst::dishorederlist.size(), 1u);
        // The total is recalculated some time after the restore. Payment waits until it shows the
        // one Samosa at 20.
        ASSERT_TRUE(testenv::waitUntil([&] { return st.grandTotal == 20; }));
        // The clock moves on only after the restore, so punching, parking and restoring all happen
        // from 09:10 on. An order time of 11:40 can then come only from the sale.
        clock.set(sold);

        Json order;
        ASSERT_NO_FATAL_FAILURE(payWithMainButton(st, order));
        EXPECT_EQ(order["order_time"], "2026-12-15 11:40:00");
        EXPECT_EQ(order["order_timestamp"], std::to_string(sold.toMSecsSinceEpoch()));
    }
}

// The counterpart of the restored cart: a cart that was never parked keeps the time of its first
// line, however late it is paid.
TEST_F(Views, OrderTimeIsWhenTheFirstLineWasPunched)
{
    // The business day opens at 06:00; the first item is scanned at 05:50,
    // the bill is paid at 06:05.
    KeyConst::saveString("reporting_time", QStringLiteral("option_2"));
    // Only the time of day counts here. The date lies two weeks before the sale, and 05:50 is
    // still expected to fall before the opening.
    KeyConst::saveString("opening_time", QStringLiteral("2026-12-01 06:00:00"));
    PlaceOrderState &st = screenWithCart();
    AppConst::dishorederlist.clear();
    AppConst::selidlist.clear();
    const QDateTime punched(QDate(2026, 12, 15), QTime(5, 50, 0));
    // Punched as the item grid and the scan handler do.
    const auto punch = [&](const char *id) {
        const std::optional<DishPojo> item = DBDishes::getDishData(QString::fromLatin1(id), screen.get());
        ASSERT_TRUE(item);
        testenv::run(BillingPunch::current().dishClick(*item, screen.get(), std::nullopt));
    };
    clock.set(punched);
    punch("11");
    // The second line is punched at 05:54, so an order time taken from the latest line would show
    // as a different time.
    clock.set(punched.addSecs(4 * 60));
    punch("12");
    ASSERT_EQ(AppConst::dishorederlist.size(), 2u);
    // The total reaches 37.25 only when both lines are counted, so payment does not start on a
    // half-updated cart.
    ASSERT_TRUE(testenv::waitUntil([&] { return st.grandTotal == 37.25; }));
    clock.set(QDateTime(QDate(2026, 12, 15), QTime(6, 5, 0)));

    Json order;
    // A failed ASSERT leaves only the helper it is in. The macro stops this test as well, before
    // it reads an order that was never filled.
    ASSERT_NO_FATAL_FAILURE(payWithMainButton(st, order));
    // Taken from the payment, the time would be 06:05 and the business date 15 December. The first
    // punch decides both.
    EXPECT_EQ(order["order_time"], "2026-12-15 05:50:00");
    EXPECT_EQ(order["order_timestamp"], std::to_string(punched.toMSecsSinceEpoch()));
    EXPECT_EQ(order["order_date"], "2026-12-14"); // before the day's opening: the day before
}

} // namespace
