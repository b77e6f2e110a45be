// The bill counter: the order's totals rows, and the screen against the fake
// outlet server (look-up, scan, pay, cancel, print, orders, logout).

#include "periphery_fixture.h"

#include "database/db_bill_reprint_log.h"
#include "database/db_payment_type.h"
#include "flows/order_dialogs.h"
#include "print/printer_info.h"
#include "rules/barcode_order_totals.h"
#include "rules/print_format.h"
#include "screens/home/barcode_order_detail.h"
#include "ui/orderactions/barcode_payment_dialog.h"
#include "ui/orderactions/online_trans_dialog.h"
#include "ui/placeorder/payment_dialog_openers.h"
#include "screens/orders/order_list_screen.h"
#include "support/fake_camera_scanner.h"
#include "support/tcp_capture.h"
#include "ui/common/not_available_screen.h"
#include "ui/common/trevko_alert.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_form.h"
#include "ui/common/trevko_search.h"
#include "ui/staff/pin_login_dialog.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace {

// An unpaid bill-counter order as the server sends it.
Json order(const char *timestamp = "1765000000123", const char *status = "1")
{
    // The figures fit together: 2 x 120.00 + 45.00 = 285.00, taxes of 7.13 twice make 299.26,
    // rounding of -0.26 gives 299.00, and 5 for redeemed points leaves 294.00. Amounts are
    // strings, and rounding_json and redeem_points are JSON packed as text inside the reply.
    return Json{{"order_details",
                 Json::array({Json{{"dishid", "1"}, {"dishname", "Basmati Rice 1kg"}, {"quantity", "2"},
                                   {"priceperdish", "120.00"}, {"price", "240.00"}, {"status", "1"}},
                              Json{{"dishid", "10"}, {"dishname", "White Bread 400g"}, {"quantity", "1"},
                                   {"priceperdish", "45.00"}, {"price", "45.00"}, {"status", "1"}}})},
                {"order_no", "DM-1042"},
                {"token", "17"},
                {"status", status},
                {"status_text", "In Process"},
                {"cust_name", "Ravi Kumar"},
                {"cust_phone", "9800000002"},
                {"amount", "285.00"},
                {"taxes_data", Json::array({Json{{"tax_name", "CGST"}, {"tax_value", "7.13"}},
                                            Json{{"tax_name", "SGST"}, {"tax_value", "7.13"}}})},
                {"packaging_charge", ""},
                {"delivery_charge", ""},
                {"discount", "0"},
                {"service_charge", "0.00"},
                {"rounding_json", R"({"cash_rounding":"-0.26"})"},
                {"redeem_points", R"({"redeem_points":"50","redeem_amount":"5","points_per_one_currency":"10"})"},
                {"tip", ""},
                {"grand_total", "294.00"},
                {"order_id", "9001"},
                {"order_timestamp", timestamp},
                {"order_type", "Take Away"}};
}

// Reduces the totals to pairs of label and value that compare with one EXPECT_EQ; a row's note is
// left out. Rounding and points are arguments of their own, so an order that carries them still
// gets no such rows unless the caller passes them.
std::vector<std::pair<QString, QString>> rowsOf(const Json &reply, const QString &rounding = {},
                                                std::optional<Json> points = std::nullopt)
{
    const PrintFormat format(nullptr);
    std::vector<std::pair<QString, QString>> out;
    for (const BarcodeTotalRow &r : barcodeOrder::totalRows(Order_DetailPojo::fromJson(reply), rounding, points, format))
        out.emplace_back(r.label, r.value);
    return out;
}

using Rows = std::vector<std::pair<QString, QString>>;

TEST(BarcodeTotals, RowsFollowWhatTheOrderHolds)
{
    const Json base{{"order_details", Json::array()}, {"amount", "100"}, {"grand_total", "105"},
                    {"taxes_data", Json::array({Json{{"tax_name", "GST 5%"}, {"tax_value", "5"}}})}};
    // Copies the base order and adds or overwrites the given members. The grand total stays 105
    // even when a charge of 10 or 30 is added, so the expected rows show that the server's total
    // is printed as it is and not worked out again.
    auto with = [&](Json extra) {
        Json o = base;
        for (auto it = extra.begin(); it != extra.end(); ++it) o[it.key()] = it.value();
        return o;
    };
    // What the base order gives: 100 plus 5 tax is 105. Cases whose extra member is empty, zero or
    // unreadable must give exactly these rows, which means that no line with a zero amount
    // appears.
    const Rows plain{{"Sub Total", "100.00"}, {"GST 5%", "5.00"}, {"Grand Total", "105.00"}};
    struct Case {
        const char *name;
        Json order;
        Rows rows;
    };
    // Besides the amounts the cases fix the order of the rows: taxes come before charges,
    // discount, service charge or tip, and the grand total is last. The name of an offer goes on a
    // second line of the discount label.
    const std::vector<Case> cases{
        {"taxes only", base, plain},
        {"total_amt stands in for amount", Json{{"order_details", Json::array()}, {"total_amt", "80"}, {"grand_total", "80"}},
         {{"Sub Total", "80.00"}, {"Grand Total", "80.00"}}},
        {"charges", with({{"packaging_charge", "10"}, {"delivery_charge", "30"}}),
         {{"Sub Total", "100.00"}, {"GST 5%", "5.00"}, {"Packaging Charge", "10.00"}, {"Delivery Charges", "30.00"},
          {"Grand Total", "105.00"}}},
        {"empty charges", with({{"packaging_charge", ""}, {"delivery_charge", ""}}), plain},
        {"discount \"0\"", with({{"discount", "0"}}), plain},
        {"zero discount amount", with({{"discount", R"({"discount_amount":"0"})"}}), plain},
        {"discount that is no JSON", with({{"discount", "ten"}}), plain},
        {"discount", with({{"discount", R"({"discount_amount":"12.5"})"}}),
         {{"Sub Total", "100.00"}, {"GST 5%", "5.00"}, {"Discount", "12.50"}, {"Grand Total", "105.00"}}},
        {"offer discount", with({{"discount", R"({"discount_amount":"12.5"})"}, {"offer_name", "Diwali 10"}}),
         {{"Sub Total", "100.00"}, {"GST 5%", "5.00"}, {"Discount\n(Diwali 10)", "12.50"}, {"Grand Total", "105.00"}}},
        {"service charge 0.00", with({{"service_charge", "0.00"}}), plain},
        {"service charge", with({{"service_charge", "8"}}),
         {{"Sub Total", "100.00"}, {"GST 5%", "5.00"}, {"Service Charge", "8.00"}, {"Grand Total", "105.00"}}},
        {"tip", with({{"tip", R"({"tip_amount":"20"})"}}),
         {{"Sub Total", "100.00"}, {"GST 5%", "5.00"}, {"Tip", "20.00"}, {"Grand Total", "105.00"}}},
        {"tip without amount", with({{"tip", R"({"tip_percentage":"5"})"}}), plain},
    };
    for (const Case &c : cases) EXPECT_EQ(rowsOf(c.order), c.rows) << c.name;
}

TEST(BarcodeTotals, RoundingAndPointsRowsBelongToTheirOrder)
{
    const Json o = order();
    const Order_DetailPojo d = Order_DetailPojo::fromJson(o);
    // The text inside rounding_json is parsed and its amount returned as a string with two
    // decimals; an empty string means there is no rounding row.
    EXPECT_EQ(barcodeOrder::roundingAmount(d, nullptr), "-0.26");
    const std::optional<Json> points = barcodeOrder::redeemPoints(d);
    ASSERT_TRUE(points);
    const PrintFormat format(nullptr);
    const auto rows = barcodeOrder::totalRows(d, "-0.26", points, format);
    ASSERT_GE(rows.size(), 3u);
    // Counted from the end, because the number of tax rows before them may vary: the grand total
    // is last, the points come before it, and the rounding comes before the points.
    const BarcodeTotalRow &pts = rows[rows.size() - 2];
    EXPECT_EQ(pts.label, "Redeem point(50)");
    EXPECT_EQ(pts.value, "5.00");
    // The note carries the exchange rate from points_per_one_currency: 10 points are worth 1, so
    // the 50 points redeemed give the 5.00 in the value.
    EXPECT_EQ(pts.note.value_or(""), "(10 Points=1)");
    EXPECT_EQ(rows[rows.size() - 3].label, "Rounding");

    struct Case {
        const char *name;
        Json rounding;
        QString amount;
    };
    // A missing, empty, zero or malformed rounding must give an empty string and must not throw.
    // The text "[1]" is valid JSON but no object, so parsing successfully is not enough. An amount
    // of "0.4" is padded to "0.40".
    for (const Case &c : std::vector<Case>{{"absent", nullptr, ""},
                                           {"empty", "", ""},
                                           {"zero", R"({"cash_rounding":0})", ""},
                                           {"no member", R"({"rounding_id":"1"})", ""},
                                           {"not JSON", "abc", ""},
                                           {"a list", "[1]", ""},
                                           {"amount", R"({"cash_rounding":"0.4"})", "0.40"}}) {
        Json x = o;
        x["rounding_json"] = c.rounding;
        EXPECT_EQ(barcodeOrder::roundingAmount(Order_DetailPojo::fromJson(x), nullptr), c.amount) << c.name;
    }
    // An object without members and a list count as no points, just like empty or unreadable text.
    for (const char *text : {"", "{}", "[]", "x"}) {
        Json x = o;
        x["redeem_points"] = text;
        EXPECT_FALSE(barcodeOrder::redeemPoints(Order_DetailPojo::fromJson(x))) << text;
    }
}

// Common ground for the tests of the screen: opens it through its route, types and clicks as a
// cashier would, and reads the totals rows back by object name.
class BillCounter : public PeripheryTest {
protected:
    void SetUp() override
    {
        PeripheryTest::SetUp();
        // openers() returns a reference to shared state. Tests replace entries with lambdas that
        // refer to their own local variables, so the saved copy must be put back before the next
        // test can open a dialog.
        savedDialogs = orderdialogs::openers();
    }
    void TearDown() override
    {
        orderdialogs::openers() = savedDialogs;
        PeripheryTest::TearDown();
    }
    orderdialogs::Openers savedDialogs;
    // Removes all other pages first, so the counter is the single page and the tests can rely on a
    // depth of 1 for it and 2 for whatever opens above it.
    BarcodeOrderDetail *open()
    {
        nav.pushNamedAndRemoveAll("BarcodeOrderDetail");
        QCoreApplication::processEvents();
        return top<BarcodeOrderDetail>();
    }
    // Sends real key events after clearing the field, so the screen learns the code the way it
    // does from a cashier's typing. It does not start a look-up.
    static void type(BarcodeOrderDetail *s, const QString &code)
    {
        auto *field = s->findChild<TrevkoSearch *>("barcodeSearch");
        field->lineEdit()->clear();
        QTest::keyClicks(field->lineEdit(), code);
    }
    // Returns void because ASSERT_NE needs that. A missing widget ends this helper and marks the
    // test as failed, but the calling test goes on.
    static void press(QWidget *w, const char *name)
    {
        QWidget *found = w->findChild<QWidget *>(name);
        ASSERT_NE(found, nullptr) << name;
        // The name may belong to a TrevkoFilledButton, which wraps the real button; the click has
        // to go to the inner one.
        if (auto *filled = qobject_cast<TrevkoFilledButton *>(found)) found = filled->button();
        QTest::mouseClick(found, Qt::LeftButton);
    }
    // Collects the label texts of all rows with the given object name. A row without a label is
    // skipped, so the length of the list need not equal the number of rows.
    static QStringList labels(QWidget *w, const char *rowName)
    {
        QStringList out;
        for (QWidget *row : w->findChildren<QWidget *>(rowName))
            if (auto *l = row->findChild<QLabel *>("label")) out << l->text();
        return out;
    }
    // Satisfied by any order, including one already on screen. After a second look-up a test has
    // to wait for something that belongs to the new order, such as its timestamp.
    bool shownOrder(BarcodeOrderDetail *s)
    {
        return testenv::waitUntil([s] { return s->order().has_value(); });
    }
    FakeCameraScanner camera;
};

TEST_F(BillCounter, RouteOpensTheScreenWhichChecksTheUser)
{
    BarcodeOrderDetail *s = open();
    ASSERT_NE(s, nullptr) << "the route still opens a stand-in";
    EXPECT_EQ(s->findChild<QLabel *>("title")->text(), "Token Orders");
    // No way back along the road: no back or close control in its bar.
    EXPECT_EQ(s->findChild<QWidget *>("tokenAppBar")->findChildren<QAbstractButton *>().size(), 1);
    EXPECT_TRUE(waitForRequests("check_waiter_login", 1));
}

TEST_F(BillCounter, LookUpByTheOrderTimestamp)
{
    // The reply is in place before any button is pressed, so the empty request lists below mean
    // that nothing was asked and not that nothing was found.
    server.setReply("get_barcode_payment_order_details", Reply::json(order()));
    BarcodeOrderDetail *s = open();
    // An empty field looks nothing up.
    press(s, "searchButton");
    QCoreApplication::processEvents();
    EXPECT_TRUE(server.requestsTo("get_barcode_payment_order_details").empty());
    // Enter in the field looks nothing up either.
    type(s, "1765000000123");
    QTest::keyClick(s->findChild<TrevkoSearch *>("barcodeSearch")->lineEdit(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_TRUE(server.requestsTo("get_barcode_payment_order_details").empty());

    press(s, "searchButton");
    ASSERT_TRUE(shownOrder(s));
    const auto req = server.requestsTo("get_barcode_payment_order_details").front();
    // The typed code goes out as order_timestamp, together with the two values that identify the
    // outlet.
    const Json body = req.json();
    EXPECT_EQ(body.value("order_timestamp", ""), "1765000000123");
    EXPECT_EQ(body.value("restaurant_id", ""), "12");
    EXPECT_EQ(body.value("rest_unique_id", ""), "u1");
    EXPECT_EQ(s->findChild<QLabel *>("invoiceNo")->text(), "Invoice No # DM-1042");
    EXPECT_EQ(s->findChild<QLabel *>("token")->text(), "17");
    EXPECT_EQ(s->findChild<QLabel *>("custName")->text(), "Customer Name: Ravi Kumar");
    EXPECT_EQ(s->findChild<QLabel *>("custPhone")->text(), "Customer Phone: 9800000002");
    // The empty packaging and delivery charges and tip, the discount "0" and the service charge
    // "0.00" leave no rows. The points row has an object name of its own and is therefore checked
    // separately.
    EXPECT_EQ(labels(s, "calRow"),
              (QStringList{"Sub Total", "CGST", "SGST", "Rounding", "Grand Total"}));
    EXPECT_EQ(labels(s, "calPointRow"), QStringList{"Redeem point(50)"});
    // In process: Pay and Cancel, no Print.
    EXPECT_NE(s->findChild<QWidget *>("pay"), nullptr);
    EXPECT_NE(s->findChild<QWidget *>("cancel"), nullptr);
    EXPECT_EQ(s->findChild<QWidget *>("print"), nullptr);
    shoot(&window, "bill_counter");

    // The close button empties the field and the code; the order stays.
    QTest::mouseClick(qobject_cast<QAbstractButton *>(s->findChild<TrevkoSearch *>("barcodeSearch")->leading()),
                      Qt::LeftButton);
    EXPECT_TRUE(s->findChild<TrevkoSearch *>("barcodeSearch")->lineEdit()->text().isEmpty());
    EXPECT_TRUE(s->code().isEmpty());
    EXPECT_TRUE(s->order().has_value());

    // Another order without points or rounding shows neither row.
    Json other = order("1765000000999", "3");
    other["redeem_points"] = "";
    other["rounding_json"] = nullptr;
    // From here the server has a different order with status "3" and neither points nor rounding.
    // Values kept from the first order would show up as extra rows.
    server.setReply("get_barcode_payment_order_details", Reply::json(other));
    type(s, "1765000000999");
    press(s, "searchButton");
    // The first order is still on screen, so shownOrder() would return at once; the new timestamp
    // shows that the reply has arrived.
    ASSERT_TRUE(testenv::waitUntil([s] { return s->order() && s->order()->orderTimestamp == "1765000000999"; }));
    EXPECT_EQ(labels(s, "calRow"), (QStringList{"Sub Total", "CGST", "SGST", "Grand Total"}));
    EXPECT_TRUE(labels(s, "calPointRow").isEmpty());
    // The stored values have to be empty too, not just the rows, or they would be at hand for the
    // next print or payment of this order.
    EXPECT_TRUE(s->roundingAmount().isEmpty());
    EXPECT_FALSE(s->redeemPoints());
    // Not in process: Print only.
    EXPECT_EQ(s->findChild<QWidget *>("pay"), nullptr);
    EXPECT_NE(s->findChild<QWidget *>("print"), nullptr);
}

TEST_F(BillCounter, RepliesWithoutAnOrderLeaveTheAreaEmpty)
{
    struct Case {
        const char *name;
        Reply reply;
        std::vector<QString> toasts;
    };
    // The last member lists the messages the user must see. A reply without an order clears the
    // area silently; only the server error brings a message.
    const std::vector<Case> cases{
        {"not found", Reply::json(Json{{"success", 0}, {"message", "No order"}}), {}},
        {"a list", Reply::json(Json::array()), {}},
        {"server error", Reply::html(500), {trevko::tr("api_catch_error_msg")}},
    };
    for (const Case &c : cases) {
        feedback.events.clear();
        // Every case first loads a real order, so the empty area at the end proves that the old
        // order was removed.
        server.setReply("get_barcode_payment_order_details", Reply::json(order()));
        BarcodeOrderDetail *s = open();
        type(s, "1765000000123");
        press(s, "searchButton");
        ASSERT_TRUE(shownOrder(s));
        server.setReply("get_barcode_payment_order_details", c.reply);
        // Counts the "hide" events reported so far. Two of the cases show no message, so this
        // event is the sign the test uses to know that the look-up is over.
        auto hides = [&] {
            const auto k = feedback.kinds();
            return std::count(k.begin(), k.end(), QString("hide"));
        };
        // Taken after the first look-up, which has added events of its own; the wait below needs
        // one more than this.
        const auto before = hides();
        press(s, "searchButton");
        ASSERT_TRUE(testenv::waitUntil([&] { return hides() > before; })) << c.name;
        QCoreApplication::processEvents();
        EXPECT_FALSE(s->order()) << c.name;
        EXPECT_EQ(s->findChild<QWidget *>("invoiceNo"), nullptr) << c.name;
        EXPECT_EQ(feedback.toasts(), c.toasts) << c.name;
    }
}

TEST_F(BillCounter, CameraScanLooksTheCodeUp)
{
    server.setReply("get_barcode_payment_order_details", Reply::json(order()));
    BarcodeOrderDetail *s = open();
    // The fake camera hands these out one per scan. "-1" is what a cancelled scan returns, and it
    // must not be sent to the server as a code.
    camera.codes = {QString("-1"), QString("1765000000123")};
    press(s, "cameraScan");
    QCoreApplication::processEvents();
    EXPECT_TRUE(server.requestsTo("get_barcode_payment_order_details").empty()) << "a cancelled scan changes nothing";
    ASSERT_EQ(camera.lineColors.size(), 1u);
    EXPECT_EQ(camera.lineColors[0], QColor("#00BCD4"));
    EXPECT_EQ(camera.cancelLabels, QStringList{"Cancel"});
    // The second scan looks its code up by itself; no press of the search button is needed.
    press(s, "cameraScan");
    ASSERT_TRUE(shownOrder(s));
    EXPECT_EQ(server.requestsTo("get_barcode_payment_order_details").front().json().value("order_timestamp", ""),
              "1765000000123");
}

TEST_F(BillCounter, PaidOrderIsFetchedAgainByItsTimestamp)
{
    // Typed as a short code; the server answers with the order's own timestamp.
    server.setReply("get_barcode_payment_order_details", Reply::json(order()));
    BarcodeOrderDetail *s = open();
    // The short code differs from the order's timestamp on purpose. The last request in this test
    // shows which of the two the screen uses later on.
    type(s, "1042");
    press(s, "searchButton");
    ASSERT_TRUE(shownOrder(s));

    std::vector<Order_DetailPojo> paid;
    bool accept = false;
    // Replaces the payment dialog by a stub that records the order and answers with the current
    // value of accept, so the test can decline first and accept later without installing another
    // stub.
    orderdialogs::openers().barcodePayment = [&](QWidget *, Order_DetailPojo o, orderrecheck::Reread) -> QCoro::Task<bool> {
        paid.push_back(o);
        co_return accept;
    };
    // Closed without "updated": nothing changes (the order is read again at the tap).
    testenv::run(s->pay());
    ASSERT_EQ(paid.size(), 1u);
    EXPECT_EQ(paid[0].orderNo, "DM-1042");
    // One request from the look-up and one made by pay() before the dialog opened; the declined
    // dialog adds none.
    EXPECT_EQ(server.requestsTo("get_barcode_payment_order_details").size(), 2u);

    accept = true;
    // The queued reply is used once, ahead of the standing one. The third request, made at the
    // tap, still finds the order unpaid, and the fourth, made after the payment, finds status "3".
    server.queueReply("get_barcode_payment_order_details", Reply::json(order())); // as read at the tap
    server.setReply("get_barcode_payment_order_details", Reply::json(order("1765000000123", "3")));
    press(s, "pay");
    ASSERT_TRUE(waitForRequests("get_barcode_payment_order_details", 4));
    // Index 3 is the fourth request, the one after the payment. It asks by the timestamp from the
    // server's reply and not by the "1042" that was typed.
    EXPECT_EQ(server.requestsTo("get_barcode_payment_order_details")[3].json().value("order_timestamp", ""),
              "1765000000123");
    ASSERT_TRUE(testenv::waitUntil([s] { return s->order() && s->order()->status == "3"; }));
    EXPECT_NE(s->findChild<QWidget *>("print"), nullptr);
}

TEST_F(BillCounter, PayOpensTheBillCounterPaymentDialogOverTheWindow)
{
    server.setReply("get_barcode_payment_order_details", Reply::json(order()));
    BarcodeOrderDetail *s = open();
    type(s, "1765000000123");
    press(s, "searchButton");
    ASSERT_TRUE(shownOrder(s));
    // The task is kept and not run to its end here, because it ends only when the dialog is closed
    // further down.
    auto paying = s->pay();
    DialogHost *host = nullptr;
    ASSERT_TRUE(testenv::waitUntil([&] {
        host = DialogHost::topmost(nullptr);
        return host && host->content() && host->content()->objectName() == "BarcodePaymentDialog";
    }));
    shoot(&window, "bill_counter_pay");
    // Closing without a value counts as not paid, so the order stays in status "1" and is not
    // fetched a third time.
    host->closeWith(std::nullopt);
    testenv::run(std::move(paying));
    EXPECT_EQ(server.requestsTo("get_barcode_payment_order_details").size(), 2u); // shown, read again at the tap
    EXPECT_EQ(s->order()->status, "1");
}

// Pay and Cancel act on the order as the server has it at the tap: one
// another counter already paid is neither paid nor refunded again.
TEST_F(BillCounter, PayAndCancelActOnTheOrderAsTheServerHasIt)
{
    server.setReply("get_barcode_payment_order_details", Reply::json(order()));
    BarcodeOrderDetail *s = open();
    type(s, "1765000000123");
    press(s, "searchButton");
    ASSERT_TRUE(shownOrder(s));
    // Both stubs count into the same variable, so a single zero covers the payment dialog and the
    // cancel dialog.
    int opened = 0;
    orderdialogs::openers().barcodePayment = [&](QWidget *, Order_DetailPojo, orderrecheck::Reread) -> QCoro::Task<bool> {
        ++opened;
        co_return false;
    };
    orderdialogs::openers().cancelDeliveryOrder = [&](QWidget *, orderdialogs::CancelDeliveryArgs) -> QCoro::Task<bool> {
        ++opened;
        co_return false;
    };
    // Changed after the order was shown: the screen still holds status "1" while the server has
    // "3". Only reading the order again at the tap can tell.
    server.setReply("get_barcode_payment_order_details", Reply::json(order("1765000000123", "3")));
    testenv::run(s->pay());
    EXPECT_EQ(opened, 0);
    ASSERT_TRUE(testenv::waitUntil([s] { return s->order() && s->order()->status == "3"; })); // shown as it is now
    // The same for the cancel button, now with status "4" on the server, so no refund is offered
    // for a slip cancelled elsewhere.
    server.setReply("get_barcode_payment_order_details", Reply::json(order("1765000000123", "4")));
    testenv::run(s->cancelOrder());
    EXPECT_EQ(opened, 0);
}

TEST_F(BillCounter, CancelledOrderShowsPrint)
{
    server.setReply("get_barcode_payment_order_details", Reply::json(order()));
    // No items have been returned, so the refund covers the whole order.
    server.setReply("get_order_returns", Reply::json(Json{{"success", 1}, {"returned", Json::object()}}));
    BarcodeOrderDetail *s = open();
    type(s, "1765000000123");
    press(s, "searchButton");
    ASSERT_TRUE(shownOrder(s));

    std::vector<orderdialogs::CancelDeliveryArgs> asked;
    // The first question is declined and must leave the status as it was; the second is accepted.
    bool accept = false;
    orderdialogs::openers().cancelDeliveryOrder = [&](QWidget *, orderdialogs::CancelDeliveryArgs a) -> QCoro::Task<bool> {
        asked.push_back(a);
        co_return accept;
    };
    testenv::run(s->cancelOrder());
    EXPECT_EQ(s->order()->status, "1");

    accept = true;
    press(s, "cancel");
    ASSERT_TRUE(testenv::waitUntil([s] { return s->findChild<QWidget *>("print") != nullptr; }));
    // The server goes on answering with status "1" in this test, so "4" and its text can only have
    // been set by the screen itself.
    EXPECT_EQ(s->order()->status, "4");
    EXPECT_EQ(s->order()->statusText, "Cancel");
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].orderId, "9001");
    // The amount to refund is the grand total, turned from the text "294.00" into a number.
    EXPECT_DOUBLE_EQ(asked[1].refundAmt, 294.0);
    EXPECT_EQ(asked[1].order.orderNo, "DM-1042");
    EXPECT_FALSE(asked[1].rejectionList);
    // Read again at each tap; the new status lives on screen.
    EXPECT_EQ(server.requestsTo("get_barcode_payment_order_details").size(), 3u);
    EXPECT_EQ(s->order()->status, "4");
}

TEST_F(BillCounter, PrintSendsTheReceiptAndASecondPrintIsADuplicate)
{
    // Listens on a local port in place of a receipt printer and keeps the bytes of each connection
    // apart, so the first and the second print can be told from one another.
    TcpCapture printer;
    PrinterInfo info;
    info.papersize = QStringLiteral("78mm");
    info.deviceType = QStringLiteral("1");
    info.ip = QStringLiteral("127.0.0.1");
    info.port = QString::number(printer.port());
    // The printer settings are stored before the print is asked for, together with the switch that
    // turns the cash printer on.
    KeyConst::saveString("cash_printer_info", info.toText());
    KeyConst::saveVal("cashprinter", true);
    server.setReply("get_barcode_payment_order_details", Reply::json(order("1765000000123", "3")));
    BarcodeOrderDetail *s = open();
    type(s, "1765000000123");
    press(s, "searchButton");
    ASSERT_TRUE(shownOrder(s));

    press(s, "print");
    // Waits until the connection is closed and not merely opened, so the whole receipt has arrived
    // before it is searched.
    ASSERT_TRUE(printer.waitForClosed(1));
    const QByteArray first = printer.bytesOf(0);
    EXPECT_TRUE(first.contains("DM-1042")) << first.toStdString();
    EXPECT_TRUE(first.contains("Basmati Rice"));
    // The range from 2000 to 2100 takes in any entry made by the test. The first print is the
    // original and must not be logged.
    EXPECT_TRUE(DBBillReprintLog::report("2000-01-01 00:00:00", "2100-01-01 00:00:00").empty());

    press(s, "print");
    ASSERT_TRUE(printer.waitForClosed(2));
    const auto log = DBBillReprintLog::report("2000-01-01 00:00:00", "2100-01-01 00:00:00");
    ASSERT_EQ(log.size(), 1u) << "the second print is logged as a reprint";
}

// A print that never reached the printer leaves the next one the original.
TEST_F(BillCounter, AFailedPrintLeavesTheNextPrintAnOriginal)
{
    PrinterInfo info;
    info.papersize = QStringLiteral("78mm");
    info.deviceType = QStringLiteral("1");
    info.ip = QStringLiteral("127.0.0.1");
    // A port without a listener makes the connection fail, so no byte of the receipt is delivered.
    info.port = QString::number(TcpCapture::closedPort()); // nothing listens
    KeyConst::saveString("cash_printer_info", info.toText());
    KeyConst::saveVal("cashprinter", true);
    server.setReply("get_barcode_payment_order_details", Reply::json(order("1765000000123", "3")));
    BarcodeOrderDetail *s = open();
    type(s, "1765000000123");
    press(s, "searchButton");
    ASSERT_TRUE(shownOrder(s));
    // Runs the failed print to its end before the port is changed, so it cannot reach the working
    // printer set up below.
    testenv::run(s->print());

    TcpCapture printer;
    // The same settings with a live port. They are stored again because the screen takes them from
    // storage and not from this variable.
    info.port = QString::number(printer.port());
    KeyConst::saveString("cash_printer_info", info.toText());
    press(s, "print");
    ASSERT_TRUE(printer.waitForClosed(1));
    EXPECT_TRUE(printer.bytesOf(0).contains("DM-1042"));
    // A second attempt that is the first to arrive leaves the reprint log empty; counting attempts
    // instead of deliveries would put an entry here.
    EXPECT_TRUE(DBBillReprintLog::report("2000-01-01 00:00:00", "2100-01-01 00:00:00").empty())
        << "the first print that reached the printer is no reprint";
}

TEST_F(BillCounter, OrdersAsksThePinWhenTheListIsGuarded)
{
    BarcodeOrderDetail *s = open();
    // Unguarded: the order list opens on top of the counter (the task ends
    // when the list closes).
    auto plain = s->chooseMenu("orders");
    // Depth 2 means that the list lies above the counter and did not replace it.
    ASSERT_TRUE(testenv::waitUntil([&] { return nav.depth() == 2; }));
    auto *list = qobject_cast<OrderListScreen *>(nav.topPage());
    ASSERT_NE(list, nullptr);
    nav.pop();
    testenv::run(std::move(plain));

    // Guarded with no PIN of its own: the outlet PIN opens it.
    KeyConst::saveString("outlet_pin", QString("4321"));
    KeyConst::saveString("pin_status_orders_list", QString("enable"));
    KeyConst::saveString("orders_list_pin", QString());
    auto asking = s->chooseMenu("orders");
    ASSERT_TRUE(testenv::waitUntil([&] { return topDialog<PinLoginDialog>() != nullptr; }));
    // A wrong PIN must not close the dialog, so the dialog is looked up again afterwards.
    topDialog<PinLoginDialog>()->pinEntered("1111");
    EXPECT_NE(topDialog<PinLoginDialog>(), nullptr) << "a wrong PIN keeps the gate";
    topDialog<PinLoginDialog>()->pinEntered("4321");
    ASSERT_TRUE(testenv::waitUntil([&] { return nav.depth() == 2; }));
    nav.pop();
    testenv::run(std::move(asking));

    // Its own PIN wins; the gate closed without success opens nothing.
    KeyConst::saveString("orders_list_pin", QString("5555"));
    auto refused = s->chooseMenu("orders");
    ASSERT_TRUE(testenv::waitUntil([&] { return topDialog<PinLoginDialog>() != nullptr; }));
    topDialog<PinLoginDialog>()->pinEntered("4321");
    DialogHost::topmost(nullptr)->closeWith(std::nullopt);
    testenv::run(std::move(refused));
    // Still at the counter: ending the task without the right PIN opened no page.
    EXPECT_EQ(nav.depth(), 1);
}

TEST_F(BillCounter, LogoutAfterTheQuestionSignsOutAndLeaves)
{
    server.setReply("waiter_logout", Reply::json(Json{{"success", 1}}));
    BarcodeOrderDetail *s = open();
    // "Cancel" keeps the cashier signed in.
    auto first = s->chooseMenu("logout");
    ASSERT_TRUE(testenv::waitUntil([&] { return topDialog<TrevkoQuestionDialog>() != nullptr; }));
    auto *no = topDialog<TrevkoQuestionDialog>()->findChild<TrevkoFilledButton *>("no");
    ASSERT_NE(no, nullptr);
    EXPECT_EQ(no->label(), "Cancel");
    press(topDialog<TrevkoQuestionDialog>(), "no");
    testenv::run(std::move(first));
    // Checked after the task has ended, so a logout request sent a little later than the click
    // would have been noticed.
    EXPECT_TRUE(server.requestsTo("waiter_logout").empty());
    EXPECT_EQ(top<BarcodeOrderDetail>(), s);

    auto second = s->chooseMenu("logout");
    ASSERT_TRUE(testenv::waitUntil([&] { return topDialog<TrevkoQuestionDialog>() != nullptr; }));
    QStringList texts;
    for (QLabel *l : topDialog<TrevkoQuestionDialog>()->findChildren<QLabel *>()) texts << l->text();
    EXPECT_TRUE(texts.contains("Are you sure?")) << texts.join("|").toStdString();
    press(topDialog<TrevkoQuestionDialog>(), "yes");
    testenv::run(std::move(second));
    ASSERT_TRUE(waitForRequests("waiter_logout", 1));
    // The counter is gone and one page is left, so the stack was replaced and there is no page
    // below to go back to.
    ASSERT_TRUE(testenv::waitUntil([&] { return nav.depth() == 1 && top<BarcodeOrderDetail>() == nullptr; }));
    // The stored user is cleared as well, not just the page changed.
    EXPECT_TRUE(KeyConst::retriveString("waiterid").isEmpty());
}

} // namespace

// Pay was read at the tap; while the payment dialog is open another counter
// pays or cancels the slip. Neither the terminal nor the settlement is asked
// for it again: the dialog closes and the slip is shown as it is now.
TEST_F(BillCounter, PayGoesNotOverWhatAnotherCounterDidWhileTheDialogWasOpen)
{
    PaymentMode cash, nmi;
    cash.id = QStringLiteral("1");
    cash.type = QStringLiteral("Cash");
    nmi.id = QStringLiteral("2");
    nmi.type = QStringLiteral("NMI Card");
    // Both modes have rounding off, no extra charge and no wallet, so nothing but the mode itself
    // separates the card cases from the cash case.
    for (PaymentMode *m : {&cash, &nmi}) {
        m->isRoundingOn = QStringLiteral("off");
        m->perCharge = QStringLiteral("0");
        m->fcWalletType = QStringLiteral("no");
    }
    // The order of this list gives the buttons their names: cash becomes mode0 and the card
    // becomes mode1, which the cases below refer to.
    DBPaymentType::replaceAll({cash, nmi});
    KeyConst::saveString("nmi_paymode", QStringLiteral("2"));
    // The terminal, its status query and the settlement would all succeed. If no request reaches
    // them, it is because the program held back and not because a reply was missing.
    server.setReply("nmi_initiate_transaction", Reply::json(Json::parse(R"({"success":1,"transactionId":"N-5"})")));
    server.setReply("nmi_check_txn_status",
                    Reply::json(Json::parse(R"({"transaction":{"condition":"complete","id":"TX5"}})")));
    server.setReply("barcode_payment_order_pay", Reply::json(Json::parse(R"({"success":1})")));
    // A copy of the shared openers, put back at the end, because the stub below refers to
    // variables of this test.
    const paymentdialogs::Openers savedPayment = paymentdialogs::openers();
    // The order as the other counter leaves it. The stub reads it by reference when it is called,
    // so each case can set its own before paying.
    Json meanwhile;
    paymentdialogs::openers().customer = [&](QWidget *, paymentdialogs::CustomerArgs)
        -> QCoro::Task<std::optional<paymentdialogs::CustomerAnswer>> {
        // The customer is asked for: the other counter acts now.
        server.setReply("get_barcode_payment_order_details", Reply::json(meanwhile));
        co_return paymentdialogs::CustomerAnswer{};
    };
    struct Case {
        const char *name;
        const char *mode;
        const char *status;
    };
    const Case cases[] = {
        {"paid elsewhere, by card", "mode1", "3"},
        {"cancelled elsewhere, by card", "mode1", "4"},
        {"paid elsewhere, in cash", "mode0", "3"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Sets the unpaid order again, since the stub of the previous case left the paid or
        // cancelled one on the server.
        server.setReply("get_barcode_payment_order_details", Reply::json(order()));
        BarcodeOrderDetail *s = open();
        type(s, "1765000000123");
        press(s, "searchButton");
        ASSERT_TRUE(shownOrder(s));
        // Cleared after the look-up, so the counts of zero further down belong to this case alone.
        server.clearRequests();
        meanwhile = order("1765000000123", c.status);
        bool done = false;
        // The lambda captures nothing and takes its values as parameters, which are kept with the
        // coroutine. The lambda object itself is gone at the end of this statement while the
        // coroutine is still waiting for the dialog, so captured values would be dangling.
        auto run = [](BarcodeOrderDetail *screen, bool *finished) -> QCoro::Task<void> {
            co_await screen->pay();
            *finished = true;
        }(s, &done);
        BarcodePaymentDialog *d = nullptr;
        // Waits for the dialog and for its model, because the payment modes cannot be clicked
        // before the model is there. All open hosts are searched, as the dialog need not be the
        // topmost one.
        ASSERT_TRUE(testenv::waitUntil([&] {
            for (DialogHost *h : DialogHost::openHosts())
                if (auto *x = qobject_cast<BarcodePaymentDialog *>(h->content())) d = x;
            return d && d->model();
        }));
        QTest::mouseClick(d->findChild<QPushButton *>(c.mode), Qt::LeftButton);
        // Cash: the exact amount, the first chip.
        if (auto *exact = d->findChild<QPushButton *>("cashChip0")) QTest::mouseClick(exact, Qt::LeftButton);
        press(d, "continue");
        OnlineTransDialog *status = nullptr;
        // Three things can follow: the payment ends by itself, which is what is expected, the
        // status dialog of the terminal opens, or a settlement is sent. Waiting for any of them
        // lets a wrong course fail at the counts below and not at a timeout.
        ASSERT_TRUE(testenv::waitUntil([&] {
            for (DialogHost *h : DialogHost::openHosts())
                if (auto *x = qobject_cast<OnlineTransDialog *>(h->content())) status = x;
            return done || status || !server.requestsTo("barcode_payment_order_pay").empty();
        }));
        // If the status dialog did open, its button is pressed so that the wrong course runs on to
        // the settlement and shows in the counts.
        if (status) press(status, "checkStatus");
        for (DialogHost *h : DialogHost::openHosts()) h->closeWith(std::nullopt); // one the old road left open
        ASSERT_TRUE(testenv::waitUntil([&] { return done; }));
        EXPECT_EQ(server.requestsTo("nmi_initiate_transaction").size(), 0u) << "the terminal was asked for the slip";
        EXPECT_EQ(server.requestsTo("barcode_payment_order_pay").size(), 0u) << "the settlement went again";
        ASSERT_FALSE(feedback.toasts().empty());
        // The last message tells the cashier that the order was changed elsewhere, so the dialog
        // does not vanish without a reason.
        EXPECT_EQ(feedback.toasts().back(), AppLocalizations::instance().translate("order_changed_elsewhere"));
        // The screen takes over the status from the server, "3" or "4" depending on the case,
        // without a new look-up by the cashier.
        ASSERT_TRUE(testenv::waitUntil([&] { return s->order() && s->order()->status == c.status; }))
            << "the slip is shown as the server has it now";
    }
    paymentdialogs::openers() = savedPayment;
}
