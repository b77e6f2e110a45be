// The delivery order detail on the offscreen platform: what it shows of an
// order fetched from the fake server (header, OTP, cells, rider, totals and
// part payments), its minute bars, its action rows and what each does.

#include "delivery_fixture.h"
#include "support/survives.h"

#include "provider/place_order_link.h"
#include "screens/orders/delivery_detail_screen.h"
#include "screens/placeorder/delivery_order_update.h"
#include "support/recording_launcher.h"
#include "ui/common/trevko_text_field.h"
#include "ui/orderactions/dispatch_dialog.h"
#include "ui/common/trevko_alert.h"
#include "ui/order_items_ui.h"
#include "ui/placeorder/payment_dialog_openers.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

using namespace dofix;

namespace {

// A new zomato order with a rider on the way and two part payments.
const char *kZomato = R"({"success":1,"order_id":"5103","order_no":"DM-Z-5103","token":"03","order_type":"zomato",
  "status":"6","payment_mode":"Zomato","payment_status":"paid","pay_mode":"5","grand_total":"480",
  "amount":"457.14","taxes_data":[{"tax_name":"CGST 2.5%","tax_value":"11.43"},{"tax_name":"SGST 2.5%","tax_value":"11.43"}],
  "cust_name":"Anita","cust_phone":"+91 99000 17391","channel_order_id":"ZMT552184731",
  "order_time":"2026-12-14 10:15:00","delivery_type":"delivery","cust_address":"14, 2nd Cross, Indiranagar",
  "note":"Less spicy","driver_name":"Ravi","rider_status":"[{\"status\":\"assigned\",\"phone\":\"9000012345\"},{\"status\":\"picked up\"}]",
  "order_details":[{"dishid":"1","dishname":"Basmati Rice 1kg","quantity":"1","priceperdish":"120","price":"120","status":"2"},
                   {"dishid":"9","dishname":"Shampoo 200ml","quantity":"2","priceperdish":"180","price":"360","status":"2"}]})";

// Opens the detail screen inside the fixture's window and reads it back by widget name. The base
// SetUp runs first and the base TearDown last, since the screen needs the server, the clock and
// the dialog fakes for its whole life.
class DetailTest : public DeliveryTest {
protected:
    void SetUp() override
    {
        DeliveryTest::SetUp();
        // Stored anew for each test, because a test may leave another type behind; the kitchen
        // print button depends on it.
        KeyConst::saveString("type", QStringLiteral("1"));
        savedPayment = paymentdialogs::openers();
    }
    void TearDown() override
    {
        // A test may have put in lambdas that refer to its own local variables, which are gone by
        // now.
        paymentdialogs::openers() = savedPayment;
        // Deleted here so that the screen is gone before the base class takes away the clock and
        // the dialog openers.
        screen.reset();
        DeliveryTest::TearDown();
    }
    // Shows an order from two sources: `reply` is what the server answers to the detail request,
    // `listOrder` the row the order list already had. Each call replaces the previous screen,
    // while the server's recorded requests and `refreshes` keep counting across calls.
    DeliveryDetailScreen *open(const char *reply, const char *listOrder = R"({"order_id":"5103"})")
    {
        // Set before the screen exists, because the screen fetches the order without being asked.
        server.setReply("get_delivery_order_details", Reply::json(J(reply)));
        screen = std::make_unique<DeliveryDetailScreen>(Order_DetailPojo::fromJson(J(listOrder)), [this] { ++refreshes; });
        // setParent hides a widget, so show() has to follow it. The window becomes the parent, but
        // the unique_ptr stays the owner and deletes the screen first.
        screen->setParent(&window);
        screen->resize(window.size());
        screen->show();
        // An EXPECT, since ASSERT cannot be used in a function that returns a value. On a timeout
        // the screen is still returned, without its detail.
        EXPECT_TRUE(testenv::waitUntil([&] { return screen->reply().has_value() && find<QWidget>(screen.get(), "detailUI"); }));
        return screen.get();
    }
    QString text(const char *name) const
    {
        auto *l = find<QLabel>(screen.get(), QString::fromLatin1(name));
        // The marker tells a missing label from one that is there but empty.
        return l ? l->text() : QStringLiteral("<none>");
    }
    QString minutes(const char *bar) const
    {
        // Both bars name their button "minutes", so the search has to start at the bar and not at
        // the screen.
        QWidget *b = find<QWidget>(screen.get(), QString::fromLatin1(bar));
        auto *v = b ? b->findChild<QPushButton *>(QStringLiteral("minutes")) : nullptr;
        return v ? v->text() : QStringLiteral("<none>");
    }
    // Asks whether the widget exists, not whether it can be seen: a folded part still counts.
    bool has(const char *name) const { return find<QWidget>(screen.get(), QString::fromLatin1(name)) != nullptr; }
    QStringList rowTexts(const char *container) const
    {
        QStringList out;
        QWidget *c = find<QWidget>(screen.get(), QString::fromLatin1(container));
        if (!c) return out;
        // Each row becomes one string, its label texts joined by "=", as in "CGST 2.5%=Rs 11.43".
        // A missing container gives the same empty list as one without rows.
        for (QWidget *row : c->findChildren<QWidget *>(QStringLiteral("calRow"))) {
            QStringList parts;
            for (QLabel *l : row->findChildren<QLabel *>()) parts << l->text();
            out << parts.join(QLatin1Char('='));
        }
        return out;
    }

    std::unique_ptr<DeliveryDetailScreen> screen;
    // Counts how often the screen asked the order list to reload, over all screens a test opens.
    int refreshes = 0;
    paymentdialogs::Openers savedPayment;
};

} // namespace

TEST_F(DetailTest, NewZomatoOrderWithRider)
{
    DeliveryDetailScreen *d = open(kZomato);
    // The outlet ids come from the keys stored in SetUp, the order id from the list row. The
    // comparison covers the order of the fields as well.
    EXPECT_EQ(lastForm("get_delivery_order_details"),
              (Fields{{"restaurant_id", "204"}, {"rest_unique_id", "U204"}, {"order_id", "5103"}}));
    EXPECT_TRUE(d->isPlatformOrder());
    EXPECT_EQ(text("headerTitle"), "zomato");
    // Without extra JSON the OTP is the last four digits of the customer's phone: +91 99000 17391
    // gives 7391.
    EXPECT_EQ(d->otpText(), "7391");
    EXPECT_EQ(text("otpChip"), "7391");
    EXPECT_EQ(text("channelChip"), tr("delivery").toUpper());
    EXPECT_EQ(text("invoiceNo"), tr("invoice_no") + " #DM-Z-5103");
    // The accessible name holds the channel's number cut before its last four characters:
    // ZMT552184731 becomes ZMT55218 and 4731.
    EXPECT_EQ(find<QLabel>(d, "meta_" + tr("channel_order_no"))->accessibleName(), "ZMT55218|4731");
    // Cells are named after their translated label, so the name has to be built with tr() as well.
    EXPECT_EQ(text(("meta_" + tr("txt_token")).toLatin1().constData()), "03");
    EXPECT_EQ(text("noteText"), "Less spicy");
    // The rider status is a JSON list inside a string. The status shown is that of the last entry,
    // "picked up", while the phone below stands only in the first one, so the two come from
    // different entries.
    EXPECT_EQ(text(("info_" + tr("driver_status")).toLatin1().constData()), "picked up");
    EXPECT_EQ(text(("info_" + tr("txt_phone")).toLatin1().constData()), "9000012345");
    EXPECT_EQ(text(("info_" + tr("delivery_address")).toLatin1().constData()), "14, 2nd Cross, Indiranagar");
    // Both minute bars at 10; no print or kitchen print for a new order, but the PDF.
    EXPECT_EQ(minutes("prepBar"), "10 Mins");
    EXPECT_EQ(minutes("deliveryBar"), "10 Mins");
    EXPECT_FALSE(has("action_print"));
    EXPECT_FALSE(has("action_kitchen_print"));
    EXPECT_TRUE(has("action_localPdfInvoice"));
    EXPECT_TRUE(has("status_accept_order"));
    ASSERT_TRUE(has("status_cancel_order"));
    // The button keeps its name but reads "reject" here, as the order has not been accepted yet.
    EXPECT_EQ(find<QPushButton>(screen.get(), "status_cancel_order")->text(), tr("txt_reject").toUpper());
    // The new zomato order's helper carries the screen's minutes.
    EXPECT_EQ(d->helper()->prepMinutes(), "10");
    EXPECT_EQ(d->helper()->deliveryTimeText(), "10");
    // The breakdown starts folded; the grand total shows.
    EXPECT_FALSE(find<QWidget>(d, "breakdown")->isVisible());
    EXPECT_EQ(rowTexts("grandTotalBox"), QStringList{tr("txt_grand_total") + "=Rs 480.00"});
    click(d, "breakdownToggle");
    EXPECT_TRUE(find<QWidget>(d, "breakdown")->isVisible());
    // The rows add up to the grand total: 457.14 + 11.43 + 11.43 = 480.00.
    EXPECT_EQ(rowTexts("breakdown"),
              (QStringList{tr("txt_subtotal") + "=Rs 457.14", "CGST 2.5%=Rs 11.43", "SGST 2.5%=Rs 11.43"}));
    shot(&window, "delivery_detail_zomato_rider");

    // The rider's phone opens a tel: link.
    RecordingLauncher launcher;
    // The tap goes to the row around the label, found as the label's parent.
    QWidget *phoneRow = find<QWidget>(d, "info_" + tr("txt_phone"))->parentWidget();
    tap(phoneRow);
    ASSERT_TRUE(testenv::waitUntil([&] { return !launcher.opened.isEmpty(); }));
    EXPECT_EQ(launcher.opened, QStringList{"tel:9000012345"});
}

TEST_F(DetailTest, RiderInformationOfAnOrderWithARider)
{
    // Offered where the screen shows a rider, and only there.
    struct Case {
        const char *name;
        const char *reply;
        bool offered;
    };
    // A driver_id of "0" counts as no rider. A name alone or a rider status alone is enough to
    // offer the button.
    const Case cases[] = {
        {"no rider", R"({"success":1,"order_no":"D-1","order_type":"delivery","status":"5","driver_id":"0"})", false},
        {"rider by name", R"({"success":1,"order_no":"D-2","order_type":"delivery","status":"5","driver_name":"Ravi"})", true},
        {"rider by status only",
         R"({"success":1,"order_no":"D-3","order_type":"zomato","status":"1","rider_status":"[{\"status\":\"assigned\"}]"})", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        open(c.reply);
        EXPECT_EQ(has("action_rider_info"), c.offered);
    }

    // The rider's check goes with the order's number and the customer's phone.
    server.setReply("rider_mask_check", Reply::json({{"success", 1}}));
    server.setReply("rider_body_temperature", Reply::json({{"success", 1}}));
    DeliveryDetailScreen *d = open(kZomato);
    auto *button = find<QPushButton>(d, "action_rider_info");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), tr("update_rider_info").toUpper());
    button->click();
    RiderDialog *rider = nullptr;
    // The condition also sets `rider`, so the pointer can be used once the wait has succeeded. The
    // cast makes sure that the topmost dialog is the rider's and not another one.
    ASSERT_TRUE(testenv::waitUntil([&] {
        DialogHost *h = DialogHost::topmost(nullptr);
        return h && (rider = qobject_cast<RiderDialog *>(h->content())) != nullptr;
    }));
    rider->temperatureField()->setText(QStringLiteral("98.4"));
    (void)rider->updateData();
    // The mask check is read below without a wait of its own, so it has to be sent no later than
    // the temperature.
    ASSERT_TRUE(testenv::waitUntil([&] { return server.requestsTo("rider_body_temperature").size() == 1; }));
    EXPECT_EQ(server.requestsTo("rider_mask_check").front().field("order_id"), "DM-Z-5103");
    const auto temp = server.requestsTo("rider_body_temperature").front();
    // The field is called order_id but carries the order number DM-Z-5103, not the id 5103.
    EXPECT_EQ(temp.field("order_id"), "DM-Z-5103");
    EXPECT_EQ(temp.field("phone"), "+91 99000 17391");
    EXPECT_EQ(temp.field("temp"), "98.4");
    // The dialog closes by itself once both requests have been answered with success.
    ASSERT_TRUE(testenv::waitUntil([] { return DialogHost::topmost(nullptr) == nullptr; }));
}

TEST_F(DetailTest, OtpOfTheExtraJsonWins)
{
    Json j = J(kZomato);
    // JSON text inside a string, not a nested object. The phone of this order would give 7391, so
    // 4821 can only come from here.
    j["extra_json"] = R"({"otp":"4821"})";
    // Kept in a variable because open() takes a pointer into it.
    const std::string reply = j.dump();
    open(reply.c_str());
    EXPECT_EQ(screen->otpText(), "4821");
}

TEST_F(DetailTest, MinuteBars)
{
    DeliveryDetailScreen *d = open(kZomato);
    QWidget *prep = find<QWidget>(d, "prepBar");
    // A step is five minutes: 10 becomes 5.
    click(prep, "minus");
    EXPECT_EQ(minutes("prepBar"), "5 Mins");
    // Another step would reach 0 and is refused, so 5 stays. The bar is looked up afresh each
    // time, so the test holds even if a tap rebuilds it.
    click(find<QWidget>(d, "prepBar"), "minus");
    EXPECT_EQ(minutes("prepBar"), "5 Mins");
    click(find<QWidget>(d, "prepBar"), "plus");
    EXPECT_EQ(minutes("prepBar"), "10 Mins");
    EXPECT_EQ(d->helper()->prepMinutes(), "10");
    // The answer is queued before the dialog opens. typeMinutes(true) sets the preparation time,
    // typeMinutes(false) the delivery time.
    DialogScript::push("CustomTextDialog", QString("7"));
    testenv::run(d->typeMinutes(true));
    EXPECT_EQ(minutes("prepBar"), "7 Mins");
    // From a typed 7 the step down to 2 is taken, so the limit is not 5 itself: a step is refused
    // when it would leave no minutes.
    click(find<QWidget>(d, "prepBar"), "minus");
    EXPECT_EQ(minutes("prepBar"), "2 Mins");
    EXPECT_EQ(d->helper()->prepMinutes(), "2");
    // An empty entry is not a time: the minutes stay.
    DialogScript::push("CustomTextDialog", QString(""));
    testenv::run(d->typeMinutes(false));
    EXPECT_EQ(minutes("deliveryBar"), "10 Mins");
    click(find<QWidget>(d, "deliveryBar"), "plus");
    EXPECT_EQ(d->helper()->deliveryTimeText(), "15");

    // Accepting sends the minutes as they stand.
    server.setReply("online_order_update_status", Reply::json({{"success", 1}}));
    click(d, "status_accept_order");
    ASSERT_TRUE(testenv::waitUntil([&] { return count("online_order_update_status") == 1; }));
    const Fields f = lastForm("online_order_update_status");
    // Looks for single fields, since the form carries others that this test does not pin down. The
    // typed and stepped values are sent as bare numbers, without "Mins".
    EXPECT_NE(std::find(f.begin(), f.end(), std::pair<QString, QString>("prep_time", "2")), f.end());
    EXPECT_NE(std::find(f.begin(), f.end(), std::pair<QString, QString>("delivery_time", "15")), f.end());
    // The order was read again at the tap; then the list reloads and the
    // detail fetches the order again.
    ASSERT_TRUE(testenv::waitUntil([&] { return refreshes == 1 && count("get_delivery_order_details") == 3; }));
}

TEST_F(DetailTest, DeliveryTimeRowOfACustomerAppOrder)
{
    struct Case {
        const char *time;
        const char *label;
        bool cell;
    };
    // An all-zero date and a missing field both mean that no time is set: the button then offers
    // to set one and the header has no time cell.
    for (const Case &c : {Case{"0000-00-00 00:00:00", "set_delivery_time", false},
                          Case{"2026-12-14 13:00:00", "update_delivery_time", true}, Case{nullptr, "set_delivery_time", false}}) {
        Json j = J(R"({"success":1,"order_type":"customer_app","status":"1","order_no":"A1","cust_address":"x"})");
        if (c.time) j["delivery_pickup_datetime"] = c.time;
        const std::string reply = j.dump();
        open(reply.c_str(), R"({"order_id":"77"})");
        auto *b = find<QPushButton>(screen.get(), "action_delivery_time");
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->text(), tr(c.label).toUpper()) << c.label;
        EXPECT_EQ(find<QLabel>(screen.get(), "meta_" + tr("delivery_time")) != nullptr, c.cell);
    }
    // A saved time reloads the list and the detail.
    dialogs.deliveryTimeAnswers.push_back(QStringLiteral("updated"));
    // The three screens opened above have already fetched their orders, so the reload is counted
    // from here.
    const int before = count("get_delivery_order_details");
    click(screen.get(), "action_delivery_time");
    ASSERT_TRUE(testenv::waitUntil([&] { return count("get_delivery_order_details") == before + 1; }));
    // The reply has no order_id, so the id passed to the dialog is the one from the list row.
    EXPECT_EQ(dialogs.deliveryTimes.back(), "77");
    EXPECT_EQ(refreshes, 1);
}

TEST_F(DetailTest, NoNetworkPanelAndItsRetry)
{
    // Code 101 brings up the no-network panel, while 102, further down, shows the general error
    // text.
    server.setReply("get_delivery_order_details", Reply::json({{"success", 101}}));
    // Built by hand, because open() waits for the detail, which does not appear here.
    screen = std::make_unique<DeliveryDetailScreen>(Order_DetailPojo::fromJson(J(R"({"order_id":"9"})")), [] {});
    screen->setParent(&window);
    screen->show();
    ASSERT_TRUE(testenv::waitUntil([&] { return has("NoInternetDialog"); }));
    // Holds the retry's answer back, so that the progress indicator stays long enough to be
    // checked.
    server.setReply("get_delivery_order_details", Reply::stalled());
    click(find<QWidget>(screen.get(), "NoInternetDialog"), "tryAgain");
    ASSERT_TRUE(testenv::waitUntil([&] { return has("progress"); }));
    EXPECT_FALSE(has("NoInternetDialog"));
    ASSERT_TRUE(testenv::waitUntil([&] { return server.requests().size() == 2; }));
    // Indexes start at 0, so 1 is the retry. The wait above makes sure that it has reached the
    // server.
    ASSERT_TRUE(server.release(1, Reply::json(J(kZomato))));
    ASSERT_TRUE(testenv::waitUntil([&] { return has("detailUI"); }));

    // An error on a later read takes the place of an order already shown.
    server.setReply("get_delivery_order_details", Reply::json({{"success", 102}}));
    testenv::run(screen->getData());
    EXPECT_EQ(text("errorText"), tr("api_catch_error_msg"));

    // A first reply that is no object ends the progress indicator too.
    server.setReply("get_delivery_order_details", Reply::raw("[]"));
    // A fresh screen, so that no earlier order is there when the unusable reply arrives.
    screen = std::make_unique<DeliveryDetailScreen>(Order_DetailPojo::fromJson(J(R"({"order_id":"9"})")), [] {});
    screen->setParent(&window);
    screen->show();
    ASSERT_TRUE(testenv::waitUntil([&] { return has("errorText"); }));
    EXPECT_FALSE(has("progress"));
}

// The order read again (after an action) while the opening read is still
// out: the opening read's answer, landing last, does not replace the order.
TEST_F(DetailTest, AnOlderReadLandingLastIsNotShown)
{
    // The queued reply serves one request, the opening read; the later read gets the set reply
    // below.
    server.queueReply("get_delivery_order_details", Reply::stalled());
    server.setReply("get_delivery_order_details", Reply::json(J(kZomato)));
    screen = std::make_unique<DeliveryDetailScreen>(Order_DetailPojo::fromJson(J(R"({"order_id":"9"})")), [] {});
    screen->setParent(&window);
    screen->show();
    // The opening read must have taken the stalled reply before getData() runs, or the second read
    // would be the one left hanging.
    ASSERT_TRUE(testenv::waitUntil([&] { return count("get_delivery_order_details") == 1; }));
    testenv::run(screen->getData());
    ASSERT_TRUE(testenv::waitUntil([&] { return has("detailUI"); }));
    // The late answer is an error on purpose: if it were taken, the detail would visibly give way
    // to the error text.
    ASSERT_TRUE(server.release(firstRequestTo(server, "get_delivery_order_details"), Reply::json({{"success", 102}})));
    // The checks below expect nothing to change, so they would pass too early if the late answer
    // had not been received and handled first.
    ASSERT_TRUE(testenv::waitUntil(networkIdle));
    QCoreApplication::processEvents();
    EXPECT_TRUE(has("detailUI"));
    EXPECT_FALSE(has("errorText"));
}

TEST_F(DetailTest, ItemsOutOfStockOfAnUrbanPiperOrder)
{
    open(R"({"success":1,"order_type":"urban_piper","status":"6","order_details":[
        {"dishid":"1","dishname":"Rice","quantity":"1","price":"1","status":"2"},
        {"dishid":"7","dishname":"Chai","quantity":"1","price":"1","status":"2"}]})");
    ASSERT_TRUE(has("action_item_out_of_stock"));
    EXPECT_EQ(find<QPushButton>(screen.get(), "action_item_out_of_stock")->text(), "Item Out of stock");
    std::vector<OrderDetailPojo> marked = {OrderDetailPojo::fromJson(J(R"({"dishid":"1"})")),
                                           OrderDetailPojo::fromJson(J(R"({"dishid":"7"})"))};
    // The queue holds one answer per opening, so the second attempt below has to queue its own.
    dialogs.outOfStockAnswers.push_back(marked);
    server.setReply("update_order_item_out_of_stock", Reply::json({{"success", 1}}));
    testenv::run(screen->btnClick("item_out_of_stock"));
    EXPECT_EQ(dialogs.outOfStock.back().size(), 2u);
    // The dish ids of the marked lines go out in one field, joined by a comma: 1 and 7 become
    // "1,7".
    EXPECT_EQ(lastForm("update_order_item_out_of_stock"),
              (Fields{{"restaurant_id", "204"}, {"rest_unique_id", "U204"}, {"order_id", "5103"}, {"item_id", "1,7"}}));
    EXPECT_EQ(feedback.toasts().back(), "Successfully sent");
    // On a refusal the server's own message is shown in place of the success text.
    server.setReply("update_order_item_out_of_stock", Reply::json({{"success", 0}, {"message", "Platform refused"}}));
    dialogs.outOfStockAnswers.push_back(marked);
    testenv::run(screen->btnClick("item_out_of_stock"));
    EXPECT_EQ(feedback.toasts().back(), "Platform refused");

    open(R"({"success":1,"order_type":"bifrost","status":"6"})");
    EXPECT_FALSE(has("action_item_out_of_stock"));
}

TEST_F(DetailTest, UpdateOrderAndKitchenPrintButtons)
{
    struct Case {
        const char *reply;
        const char *type;
        bool update;
        bool kitchen;
    };
    // Paid orders cannot be updated, while one without a payment status can. The kitchen print is
    // missing for a new order, status 6, and for type 2, whatever the payment.
    const std::vector<Case> cases = {
        {R"({"success":1,"order_type":"delivery","status":"1","payment_status":"unpaid"})", "1", true, true},
        {R"({"success":1,"order_type":"delivery","status":"1","payment_status":"paid"})", "3", false, true},
        {R"({"success":1,"order_type":"delivery","status":"6","order_no":"MIRVO-9"})", "1", true, false},
        {R"({"success":1,"order_type":"delivery","status":"1","payment_status":"unpaid"})", "2", true, false},
    };
    for (const Case &c : cases) {
        // Stored before open(), so that the screen is built with this type.
        KeyConst::saveString("type", QString::fromLatin1(c.type));
        open(c.reply);
        EXPECT_EQ(has("action_update_order"), c.update) << c.reply;
        EXPECT_EQ(has("action_kitchen_print"), c.kitchen) << c.reply << " type " << c.type;
    }
}

// "Update order" hands the billing screen the order as the server has it
// at the tap: one another till raised or cancelled since this detail loaded
// is not handed over; the detail is drawn again and the cashier told why.
TEST_F(DetailTest, UpdateOrderHandsOverTheOrderAsTheServerHasIt)
{
    const char *shown = R"({"success":1,"order_id":"5200","order_no":"D-5200","order_type":"delivery","status":"1",
      "payment_status":"unpaid","grand_total":"100","order_details":[
      {"orderdetailid":"L1","dishid":"1","dishname":"Rice","quantity":"1","price":"60","status":"2"},
      {"orderdetailid":"L2","dishid":"2","dishname":"Dal","quantity":"1","price":"40","status":"2"}]})";
    struct Case {
        const char *name;
        const char *now;
    };
    // One order has grown and one is cancelled with its lines and total unchanged, so comparing
    // amounts alone would miss the second.
    const Case cases[] = {
        {"raised to 150 with a third line", R"({"success":1,"order_id":"5200","order_no":"D-5200","order_type":"delivery",
          "status":"1","payment_status":"unpaid","grand_total":"150","order_details":[
          {"orderdetailid":"L1","dishid":"1","dishname":"Rice","quantity":"1","price":"60","status":"2"},
          {"orderdetailid":"L2","dishid":"2","dishname":"Dal","quantity":"1","price":"40","status":"2"},
          {"orderdetailid":"L3","dishid":"3","dishname":"Tea","quantity":"1","price":"50","status":"2"}]})"},
        {"cancelled", R"({"success":1,"order_id":"5200","order_no":"D-5200","order_type":"delivery","status":"4",
          "payment_status":"unpaid","grand_total":"100","order_details":[
          {"orderdetailid":"L1","dishid":"1","dishname":"Rice","quantity":"1","price":"60","status":"2"},
          {"orderdetailid":"L2","dishid":"2","dishname":"Dal","quantity":"1","price":"40","status":"2"}]})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // These are process-wide, so a value left by an earlier run would make the checks below
        // meaningless.
        PlaceOrderGlobals::updatingOrder.reset();
        deliveryOrderUpdate::storedOrder.reset();
        DeliveryDetailScreen *s = open(shown, R"({"order_id":"5200"})");
        server.clearRequests();
        // The count before the tap is the index of the first new toast, read below once ASSERT_GT
        // has shown that it exists.
        const size_t toasts = feedback.toasts().size();
        // Changed after the detail has loaded, so the screen still shows the old order when the
        // button is pressed.
        server.setReply("get_delivery_order_details", Reply::json(J(c.now)));
        testenv::run(s->btnClick(QStringLiteral("update_order")));
        EXPECT_GE(count("get_delivery_order_details"), 1);
        EXPECT_FALSE(PlaceOrderGlobals::updatingOrder.has_value());
        EXPECT_FALSE(deliveryOrderUpdate::storedOrder.has_value());
        ASSERT_GT(feedback.toasts().size(), toasts);
        EXPECT_EQ(feedback.toasts()[toasts], tr("order_changed_elsewhere"));
    }
    // Unchanged: handed over as read now, every line and the total with it.
    DeliveryDetailScreen *s = open(shown, R"({"order_id":"5200"})");
    testenv::run(s->btnClick(QStringLiteral("update_order")));
    ASSERT_TRUE(deliveryOrderUpdate::storedOrder.has_value());
    EXPECT_EQ(deliveryOrderUpdate::storedOrder->grandTotal, "100");
    EXPECT_EQ(deliveryOrderUpdate::storedOrder->orderDetails->size(), 2u);
    ASSERT_TRUE(PlaceOrderGlobals::updatingOrder.has_value());
    EXPECT_EQ(PlaceOrderGlobals::updatingOrder->grandTotal, "100");
    // Cleared so that no later test starts with an order waiting to be updated.
    PlaceOrderGlobals::updatingOrder.reset();
    deliveryOrderUpdate::storedOrder.reset();
}

TEST_F(DetailTest, PartPaymentsAndTheAmountDue)
{
    open(R"({"success":1,"order_type":"delivery","status":"5","grand_total":"1000","pay_mode":"-2",
             "part_payment_amt":"[{\"amount\":\"300\",\"payment_mode_text\":\"Cash\"}]"})");
    // The due is the grand total less the part: 1000 - 300 = 700.
    EXPECT_EQ(rowTexts("partUI"), (QStringList{tr("txt_amount_paid") + "=Rs 300.00", tr("payment_type") + "=Cash",
                                               tr("amount_due") + "=Rs 700.00"}));
    // With a second part both show, and the due counts both.
    open(R"({"success":1,"order_type":"delivery","status":"5","grand_total":"1000","pay_mode":"-2",
             "part_payment_amt":"[{\"amount\":\"300\",\"payment_mode_text\":\"Cash\"},{\"amount\":\"200\",\"payment_mode_text\":\"Card\"}]"})");
    // 1000 - 300 - 200 = 500, with a pair of rows for each part and one due row at the end.
    EXPECT_EQ(rowTexts("partUI"), (QStringList{tr("txt_amount_paid") + "=Rs 300.00", tr("payment_type") + "=Cash",
                                               tr("txt_amount_paid") + "=Rs 200.00", tr("payment_type") + "=Card",
                                               tr("amount_due") + "=Rs 500.00"}));
    // A cancelled part-paid order shows none.
    open(R"({"success":1,"order_type":"delivery","status":"4","grand_total":"1000","pay_mode":"-2",
             "part_payment_amt":"[{\"amount\":\"300\"}]"})");
    EXPECT_FALSE(has("partUI"));
    // Two split parts show under the summary and again in the customer card.
    open(R"({"success":1,"order_type":"delivery","status":"3","grand_total":"1000",
             "split_data":[{"split_amount":"600","payment_mode":"Cash"},{"split_amount":"400","payment_mode":"UPI"}]})");
    // Counts the matches, as find() would return one of them and hide a missing second.
    EXPECT_EQ(screen->findChildren<QWidget *>("splitUI").size(), 2);
}

TEST_F(DetailTest, ListValuesFillTheGapsAndCancelledLinesStrikeOut)
{
    // The reply leaves delivery_type empty and has no order_id or channel_order_id. An empty value
    // counts as a gap just as a missing one does, so all three come from the list row.
    open(R"({"success":1,"order_type":"customer_app","status":"4","delivery_type":"",
             "order_details":[{"dishid":"1","dishname":"Rice","quantity":"1","price":"1","status":"2"}]})",
         R"({"order_id":"42","delivery_type":"takeaway","extra_json":"{\"otp\":\"1\"}","channel_order_id":"C1"})");
    EXPECT_EQ(screen->shownOrder().orderId, "42");
    EXPECT_EQ(screen->shownOrder().deliveryType, "takeaway");
    EXPECT_EQ(screen->shownOrder().channelOrderId, "C1");
    EXPECT_EQ(text("channelChip"), tr("txt_take_away").toUpper());
    auto *lines = find<OrderItemsUI>(screen.get(), "orderLines");
    ASSERT_NE(lines, nullptr);
    // The line asked about has status 2 of its own, so the strike-out comes from the order's
    // status 4.
    EXPECT_TRUE(lines->view(OrderDetailPojo::fromJson(J(R"({"dishname":"Rice","status":"2"})"))).isVoid);
}

TEST_F(DetailTest, LocalPdfInvoice)
{
    QString sharedName;
    Json shop;
    // Replaces the PDF maker, so no real invoice is drawn, and keeps the shop data it was given.
    // The lambdas refer to local variables; TearDown puts the real openers back.
    paymentdialogs::openers().invoicePdf = [&shop](Json s, QByteArray, std::shared_ptr<SendOrderPojo>) -> QCoro::Task<QByteArray> {
        shop = s;
        co_return QByteArray("%PDF-1.4");
    };
    paymentdialogs::openers().sharePdf = [&sharedName](QByteArray, QString name) -> QCoro::Task<void> {
        sharedName = name;
        co_return;
    };
    KeyConst::saveString("restaurant_name", QStringLiteral("Demo Mart"));
    open(R"({"success":1,"order_type":"delivery","status":"1","order_details":[{"dishid":"1","dishname":"Rice","quantity":"1","price":"1"}]})",
         R"({"order_id":"88"})");
    testenv::run(screen->btnClick("localPdfInvoice"));
    EXPECT_EQ(sharedName, "Invoice_88.pdf"); // no order number: the id names it
    // The shop's name is read from the stored key set above, not from the order.
    EXPECT_EQ(shop["restaurant_name"], "Demo Mart");

    paymentdialogs::openers().invoicePdf = [](Json, QByteArray, std::shared_ptr<SendOrderPojo>) -> QCoro::Task<QByteArray> {
        throw std::runtime_error("no fonts");
        // Never reached, but it makes the lambda a coroutine: the exception is then kept in the
        // task and comes out where the screen awaits it.
        co_return QByteArray();
    };
    testenv::run(screen->btnClick("localPdfInvoice"));
    // The toast carries the exception's own text after the fixed words.
    EXPECT_EQ(feedback.toasts().back(), "Could not generate PDF: no fonts");
}

// The order's JSON texts (extra JSON, rider status, part payments) nested
// far past the JSON cap: the detail is shown without them.
TEST_F(DetailTest, JsonTextsNestedPastTheCapAreLeftOut)
{
    // Reading such a text by plain recursion could use up the stack and end the process, which an
    // ordinary check cannot report. The block's result says whether the detail still came up.
    EXPECT_SURVIVES([&] {
        // The brackets balance, so the text is well-formed JSON and only its depth of 100000 is
        // out of bounds.
        const std::string deep = std::string(100000, '[') + std::string(100000, ']');
        Json reply = J(kZomato);
        // Set as strings, so the reply itself stays shallow and parses; the depth is met only when
        // a field's text is parsed in turn.
        reply["extra_json"] = deep;
        reply["rider_status"] = deep;
        reply["part_payment_amt"] = deep;
        reply["part_payment_flag"] = "yes";
        const std::string body = reply.dump();
        DeliveryDetailScreen *d = open(body.c_str());
        return d && d->reply().has_value() && has("detailUI") && text("invoiceNo") == tr("invoice_no") + " #DM-Z-5103";
    });
}
