// The re-pricing of an updated order, the bill-counter settlement and the
// delivery payment on the offscreen platform, against the fake server.

#include "database/db_discount.h"
#include "support/redeeming_loyalty.h"
#include "dialogs_fixture.h"
#include "flows/order_dialogs.h"
#include "rules/delivery_order_rules.h"
#include "ui/common/trevko_key_pad.h"
#include "ui/common/trevko_radio.h"
#include "ui/common/trevko_text_field.h"
#include "ui/orderactions/barcode_payment_dialog.h"
#include "ui/orderactions/cancel_order_dialog.h"
#include "ui/orderactions/delivery_payment_dialog.h"
#include "ui/orderactions/online_trans_dialog.h"
#include "ui/orderactions/update_pm_dialog.h"
#include "ui/placeorder/payment_dialog_openers.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWindow>

using namespace dlgfix;

namespace {

// Shared ground for the payment tests. Tests swap entries in the two global opener tables, so the
// fixture snapshots both tables in SetUp and puts them back in TearDown. Without that, a fake
// customer or wallet dialog set by one test would still answer in the next.
class Payments : public OrderDialogs {
protected:
    // The customer dialog the bill counter opens names a walk-in customer.
    static void answerCustomerAsWalkIn()
    {
        // The fake answers at once, with no widget shown, so a settlement that asks for the
        // customer runs straight on to its send. Just the name is filled in, and the arguments it
        // is asked with are ignored.
        paymentdialogs::openers().customer = [](QWidget *, paymentdialogs::CustomerArgs)
            -> QCoro::Task<std::optional<paymentdialogs::CustomerAnswer>> {
            paymentdialogs::CustomerAnswer r;
            r.cust.name = QStringLiteral("Walk-in");
            co_return r;
        };
    }
    // The delivery payment of order D61, 99.60 to pay, opening.
    auto startD61Payment()
    {
        // The last argument is the amount still due. With 0 the dialog takes the order's grand
        // total, so the tests expect 99.60 to pay and not the 84.41 of the amount field.
        return start(orderdialogs::openDeliveryPayment(
            &window, Order_DetailPojo::fromJson(J(R"({"order_id":"61","order_no":"D61","grand_total":"99.60","amount":"84.41"})")),
            0));
    }
    // The base runs first, so the snapshots are taken from whatever state it leaves; TearDown
    // restores them before the base cleans up, the reverse order.
    void SetUp() override
    {
        OrderDialogs::SetUp();
        saved = paymentdialogs::openers();
        savedOrder = orderdialogs::openers();
        // The position in this list is the number in the button names: mode0 is Cash with id 1,
        // mode1 is Card with id 2, mode2 is UPI with id 3. A new entry placed before Card would
        // shift the taps in nearly every test below.
        storeModes({mode("1", "Cash", "on"), mode("2", "Card"), mode("3", "UPI")});
    }
    void TearDown() override
    {
        paymentdialogs::openers() = saved;
        orderdialogs::openers() = savedOrder;
        OrderDialogs::TearDown();
    }
    paymentdialogs::Openers saved;
    orderdialogs::Openers savedOrder;
};

// One order item in the server's JSON. The tax argument is the value of each of the two taxes, so
// line("1", "120", "9.15") carries 18.30 of tax, which with an order amount of 101.70 makes the
// 120 total. The percentage stays at 9 whatever the value, so tests that want an untaxed item
// replace taxes_data with an empty array.
Json line(const char *id, const char *price, const char *tax)
{
    return Json{{"dishid", id}, {"dishname", std::string("Item ") + id}, {"orderdetailid", std::string("L") + id},
                {"quantity", "1"}, {"price", price}, {"status", "1"}, {"discount", "0"},
                {"taxes_data", Json::array({Json{{"tax_id", "1"}, {"tax_name", "CGST"}, {"tax_per", "9"}, {"tax_value", tax}},
                                            Json{{"tax_id", "2"}, {"tax_name", "SGST"}, {"tax_per", "9"}, {"tax_value", tax}}})}};
}

// A re-pricing whose figures fit together: a subtotal of 100 with two taxes of 9.00 gives the new
// total of 118, while the stored order still stands at 236.00. The gap between the two is what the
// refund is worked out from.
RepricingInput tenPercentInput()
{
    RepricingInput in;
    in.grand = QStringLiteral("118");
    in.sub = QStringLiteral("100");
    in.order = Order_DetailPojo::fromJson(J(R"({"order_id":"77","grand_total":"236.00"})"));
    in.orderId = QStringLiteral("77");
    in.cancelIds = QStringLiteral("L2");
    for (const char *name : {"CGST", "SGST"}) {
        Tax t;
        t.taxName = QString::fromLatin1(name);
        t.taxPer = QStringLiteral("9");
        t.taxValue = QStringLiteral("9.00");
        in.taxes.push_back(t);
    }
    return in;
}

} // namespace

// Walks the whole chain: discount chosen in the re-pricing dialog, refund mode chosen in the
// confirmation, then one update_order request. The figures shown on the way must be the ones that
// reach the request body.
TEST_F(Payments, RepricingHandsTheUpdateToTheConfirmation)
{
    server.setReply("update_order", Reply::json(J(R"({"success":1})")));
    serverHolds(tenPercentInput().order);
    auto p = start(orderdialogs::openUpdatePaymentMode(&window, tenPercentInput()));
    auto *d = waitFor<UpdatePaymentMode>();
    ASSERT_NE(d, nullptr);
    // The dialog loads its data asynchronously, so the totals and chips are read after loading has
    // ended.
    ASSERT_TRUE(testenv::waitUntil([&] { return !d->loading(); }));
    EXPECT_EQ(find<QLabel>(d, "grandTotal")->text(), "Rs 118.00");
    tap(find<TrevkoRadio>(d, "kindPer"));
    // The percentage is taken from the total with taxes: 10 % of 118.00 is 11.80, which leaves
    // 106.20. Taken from the untaxed 100 it would be 10.00, and the checks below would fail.
    tap(find<QPushButton>(d, "chip1")); // 10 %
    EXPECT_EQ(find<QLabel>(d, "grandTotal")->text(), "Rs 106.20");
    // Subtotal less discount is the total, taxes in as the order shows them.
    EXPECT_EQ(find<QLabel>(d, "subtotal")->accessibleName(), tr("txt_subtotal").toUpper() + " : Rs 118.00");
    EXPECT_EQ(find<QLabel>(d, "discount")->accessibleName(), tr("txt_discount").toUpper() + " : Rs 11.80");
    // The custom chip shows the field; a typed percentage applies.
    tap(find<QPushButton>(d, "chip4"));
    ASSERT_TRUE(d->percentField()->isVisibleTo(d));
    type(d->percentField(), "150");
    EXPECT_EQ(d->percentField()->text(), "100"); // set back to 100
    // The field holds "100" after the cap. Selecting it makes the next keys replace the text;
    // otherwise "10" would be added to what is there.
    d->percentField()->lineEdit()->selectAll();
    type(d->percentField(), "10");
    EXPECT_EQ(find<QLabel>(d, "grandTotal")->text(), "Rs 106.20");
    shot(d->window(), "update_payment_mode");

    press(d, "continue");
    auto *confirm = waitFor<CancelOrderDialog>();
    ASSERT_NE(confirm, nullptr);
    // The refund is the stored total less the new one after discount: 236.00 - 106.20 = 129.80.
    EXPECT_EQ(confirm->refundShown(), "129.80");
    // Picks Card, the second stored mode, which has to arrive as refund_amt_pay_mode "2" below.
    tap(find<QPushButton>(confirm, "mode1"));
    press(confirm, "submit");
    ASSERT_TRUE(testenv::waitUntil([&] { return p->done; }));
    EXPECT_TRUE(*p->result);
    const auto reqs = server.requestsTo("update_order");
    ASSERT_EQ(reqs.size(), 1u);
    const Json body = reqs[0].json();
    // total_amt is the total before the discount and grand_total the one after it, so the two
    // differ by the 11.80 taken off.
    EXPECT_EQ(body["total_amt"], "118.00");
    EXPECT_EQ(body["grand_total"], "106.20");
    EXPECT_EQ(body["refund_amount"], "129.80");
    EXPECT_EQ(body["order_detail_ids"], "L2");
    EXPECT_EQ(body["refund_amt_pay_mode"], "2");
    EXPECT_EQ(body["restaurant_id"], "204");
}

// With a bill offer in the local database the dialog shows that offer in place of the manual
// discount controls. The dialog is built directly here, without its opener, because the test reads
// the model and sends nothing.
TEST_F(Payments, RepricingOffersTheStoredBillOffers)
{
    DiscountPojo offer;
    offer.id = QStringLiteral("6");
    offer.name = QStringLiteral("Rs 18 off");
    offer.discountType = QStringLiteral("amount");
    offer.discountAmt = QStringLiteral("18");
    offer.discountPercentage = QStringLiteral("0");
    offer.billAmt = QStringLiteral("100");
    // The offer has to be stored before the dialog is constructed, since the dialog gathers its
    // offers while it loads.
    DBDiscount::addDiscount(offer);
    UpdatePaymentMode d(tenPercentInput());
    ASSERT_TRUE(testenv::waitUntil([&] { return !d.loading(); }));
    ASSERT_EQ(d.model()->offers().size(), 1u);
    EXPECT_FALSE(d.model()->manualShown());
    tap(d.findChild<QPushButton *>("offer0"));
    // The offer takes a fixed 18 off the total with taxes: 118 - 18 = 100. Its id then goes into
    // the payload as offer_id.
    EXPECT_DOUBLE_EQ(d.model()->grandTotal(), 100);
    EXPECT_EQ(d.model()->payload()["offer_id"], "6");
}

// The full cash path at the bill counter: no mode, a preset amount, a custom amount on the keypad,
// then the customer and the request. The dialog stays open through the first steps, so each one
// starts from the state the one before it left.
TEST_F(Payments, BillCounterSettlesWithCashAndACustomer)
{
    // This setting supplies the preset cash amounts. Of the two, 500 becomes a chip for the bill
    // of 120 and 100, which would not cover it, does not.
    KeyConst::saveString("weight_amount", QStringLiteral("100,500"));
    server.setReply("barcode_payment_order_pay", Reply::json(J(R"({"success":1})")));
    paymentdialogs::openers().customer = [](QWidget *, paymentdialogs::CustomerArgs a)
        -> QCoro::Task<std::optional<paymentdialogs::CustomerAnswer>> {
        paymentdialogs::CustomerAnswer r;
        // The mode name the dialog passes in is echoed back as the comment. Finding "pay mode
        // Cash" in the request later proves both that the picked mode reached the customer dialog
        // and that its answer reached the server.
        r.comment = QStringLiteral("pay mode ") + a.modeName;
        r.cust.name = QStringLiteral("Ravi Kumar");
        r.cust.phoneNo = QStringLiteral("9000000010");
        co_return r;
    };
    Json o{{"order_id", "901"}, {"grand_total", "120"}, {"amount", "101.70"},
           {"order_details", Json::array({line("1", "120", "9.15")})}};
    auto p = start(orderdialogs::openBarcodePayment(&window, Order_DetailPojo::fromJson(o)));
    auto *d = waitFor<BarcodePaymentDialog>();
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(testenv::waitUntil([&] { return d->model() != nullptr; }));
    EXPECT_EQ(find<QLabel>(d, "payable")->text(), "Rs 120.00");
    // No mode yet: the toast.
    press(d, "continue");
    EXPECT_EQ(toasts().back(), tr("empty_payment_mode"));
    tap(find<QPushButton>(d, "mode0")); // Cash
    // The chips are the exact payable, then the preset amounts that fit, then the custom one last.
    // The button numbers follow this order, so cashChip1 is 500 and cashChip2 is the custom chip.
    EXPECT_EQ(d->model()->amountChips(), (QStringList{"120.00", "500", "CUSTOM"}));
    tap(find<QPushButton>(d, "cashChip1"));
    EXPECT_EQ(find<QLabel>(d, "changeDue")->property("negative").toBool(), false);
    // 500 tendered on a bill of 120 leaves 380 to give back.
    EXPECT_DOUBLE_EQ(d->model()->changeDue(), 380);
    // The custom chip: the keypad writes the cash.
    tap(find<QPushButton>(d, "cashChip2"));
    ASSERT_TRUE(d->model()->customCash());
    ASSERT_TRUE(testenv::waitUntil([&] { return d->keypad()->isVisible(); }));
    // Two keys make 50, which is 70 less than the bill, so the change label must turn to its
    // negative state.
    d->keypad()->press("5");
    d->keypad()->press("0");
    EXPECT_EQ(d->field(BillCounterPayment::Field::Cash)->text(), "50");
    EXPECT_TRUE(find<QLabel>(d, "changeDue")->property("negative").toBool());
    // C empties the field before 200 is keyed in; without it the digits would follow the 50
    // already there.
    d->keypad()->press("C");
    d->keypad()->press("2");
    d->keypad()->press("0");
    d->keypad()->press("0");
    shot(d->window(), "barcode_payment_dialog");
    press(d, "continue");
    ASSERT_TRUE(testenv::waitUntil([&] { return p->done; }));
    EXPECT_TRUE(*p->result);
    EXPECT_EQ(toasts().back(), tr("payment_successful"));
    const auto reqs = server.requestsTo("barcode_payment_order_pay");
    ASSERT_EQ(reqs.size(), 1u);
    const Json body = reqs[0].json();
    EXPECT_EQ(body["cust_name"], "Ravi Kumar");
    EXPECT_EQ(body["order_comment"], "pay mode Cash");
    EXPECT_EQ(body["grand_total"], "120.00");
    EXPECT_EQ(body["pay_mode"], "1");
    EXPECT_EQ(body["cash"], "200");
    // The change is 200 - 120 = 80. It is sent with one decimal, while grand_total has two and the
    // cash goes as it was typed, so the three are compared as texts in their own forms.
    EXPECT_EQ(body["return_cash"], "80.0");
    EXPECT_EQ(body["restaurant_id"], "204");
    EXPECT_EQ(body["rest_unique_id"], "U204");
}

// The bill counter's custom cash is typed on the keyboard as on its keypad.
TEST_F(Payments, BillCounterCustomCashIsTypedOnTheKeyboard)
{
    KeyConst::saveString("weight_amount", QStringLiteral("100,500"));
    Json o{{"order_id", "901"}, {"grand_total", "120"}, {"amount", "101.70"},
           {"order_details", Json::array({line("1", "120", "9.15")})}};
    auto p = start(orderdialogs::openBarcodePayment(&window, Order_DetailPojo::fromJson(o)));
    auto *d = waitFor<BarcodePaymentDialog>();
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(testenv::waitUntil([&] { return d->model() != nullptr; }));
    tap(find<QPushButton>(d, "mode0")); // Cash
    tap(find<QPushButton>(d, "cashChip2"));
    ASSERT_TRUE(testenv::waitUntil([&] { return d->keypad()->isVisible(); }));
    // The keys go to the window and not to the cash field, so the test covers the dialog's own
    // handling of the keyboard, whichever widget has the focus.
    QWindow *w = d->window()->windowHandle();
    // The backspace takes the 5 away again: 7, 75, 7, 70, "70.", 70.5.
    for (Qt::Key k : {Qt::Key_7, Qt::Key_5, Qt::Key_Backspace, Qt::Key_0, Qt::Key_Period, Qt::Key_5})
        QTest::keyClick(w, k);
    EXPECT_EQ(d->field(BillCounterPayment::Field::Cash)->text(), "70.5");
}

// The delivery payment's custom cash is typed on the keyboard as on its
// keypad; before the custom chip is picked the keypad is put aside and the
// keyboard types nothing.
TEST_F(Payments, DeliveryCustomCashIsTypedOnTheKeyboard)
{
    auto p = startD61Payment();
    auto *d = waitFor<DeliveryPaymentDialog>();
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(testenv::waitUntil([&] { return d->model() != nullptr; }));
    tap(find<QPushButton>(d, "mode0")); // Cash
    tap(find<QPushButton>(d, "cashChip0"));
    // Sets the ground for the next key: a preset chip has filled in the exact amount, and the
    // custom chip is not picked yet.
    ASSERT_EQ(d->model()->cashText(), "99.60");
    QWindow *w = d->window()->windowHandle();
    QTest::keyClick(w, Qt::Key_4);
    EXPECT_EQ(d->model()->cashText(), "99.60");
    // The custom chip is the last one, and its number depends on how many amounts are offered, so
    // it is worked out from the list.
    const QString custom = QStringLiteral("cashChip%1").arg(d->model()->amountChips().size() - 1);
    tap(d->findChild<QPushButton *>(custom));
    ASSERT_TRUE(testenv::waitUntil([&] { return d->keypad()->isVisible(); }));
    // The text grows as 1, 15, 1, 12, 120, "120." and 120.5. It also starts afresh, with nothing
    // left of the 99.60 from the preset chip.
    for (Qt::Key k : {Qt::Key_1, Qt::Key_5, Qt::Key_Backspace, Qt::Key_2, Qt::Key_0, Qt::Key_Period, Qt::Key_5})
        QTest::keyClick(w, k);
    EXPECT_EQ(d->model()->cashText(), "120.5");
    // The model and the field on screen are checked apart, because the keyboard has to change
    // both.
    EXPECT_EQ(d->findChild<TrevkoTextField *>("cash")->text(), "120.5");
}

// The bill counter takes a terminal mode's payment at the terminal before
// it settles the order; a payment taken on a try whose send failed settles
// the next try, with no second charge.
TEST_F(Payments, BillCounterTakesATerminalModeAtTheTerminalOnce)
{
    // The setting holds the id of the pay mode that is taken at this terminal. Id 2 is Card, so
    // tapping mode1 leads to a terminal request.
    KeyConst::saveString("nmi_paymode", QStringLiteral("2"));
    server.setReply("nmi_initiate_transaction", Reply::json(J(R"({"success":1,"transactionId":"N-8"})")));
    server.setReply("nmi_check_txn_status", Reply::json(J(R"({"transaction":{"condition":"complete","id":"TX8"}})")));
    // The queued reply answers the first send and the standing one answers those after it: the
    // first try fails, the second succeeds. The order of the two tries is what the loop below
    // relies on.
    server.queueReply("barcode_payment_order_pay", Reply::json(J(R"({"success":0})")));
    server.setReply("barcode_payment_order_pay", Reply::json(J(R"({"success":1})")));
    answerCustomerAsWalkIn();
    Json l = line("1", "100", "0");
    l["taxes_data"] = Json::array();
    const Json o{{"order_id", "905"}, {"order_no", "BC-905"}, {"token", "6"}, {"grand_total", "100"}, {"amount", "100"},
                 {"order_details", Json::array({l})}};
    auto p = start(orderdialogs::openBarcodePayment(&window, Order_DetailPojo::fromJson(o)));
    auto *d = waitFor<BarcodePaymentDialog>();
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(testenv::waitUntil([&] { return d->model() != nullptr; }));
    tap(find<QPushButton>(d, "mode1")); // Card, the NMI mode
    // The first pass charges at the terminal and then fails to settle. The second presses continue
    // on the same dialog and has to reach the server without opening the terminal page again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        // The click is started and not run to its end, because on the first pass it waits for the
        // status dialog, which the test itself has to answer.
        auto run = startVoid(d->continueClick());
        OnlineTransDialog *status = nullptr;
        // Waits for whichever comes first, the status dialog or the end of the click. On the
        // second pass no dialog is expected, so waiting for the dialog alone would run into the
        // time limit.
        ASSERT_TRUE(testenv::waitUntil([&] { return run->done || (status = openContent<OnlineTransDialog>()) != nullptr; }));
        EXPECT_EQ(status != nullptr, attempt == 0);
        if (status) {
            EXPECT_EQ(status->args().amount, "100.00");
            press(status, "checkStatus");
        }
        ASSERT_TRUE(testenv::waitUntil([&] { return run->done; }));
        ASSERT_EQ(server.requestsTo("barcode_payment_order_pay").size(), size_t(attempt + 1));
    }
    ASSERT_TRUE(testenv::waitUntil([&] { return p->done; }));
    EXPECT_TRUE(*p->result);
    // Two sends to the order endpoint but a single request to start a charge: the customer pays
    // once.
    EXPECT_EQ(server.requestsTo("nmi_initiate_transaction").size(), 1u);
    const auto reqs = server.requestsTo("barcode_payment_order_pay");
    const Json first = reqs[0].json(), second = reqs[1].json();
    EXPECT_EQ(second["pay_mode"], "2");
    ASSERT_TRUE(second.contains("txn_id"));
    // txn_id is JSON packed as text. Its token is the id the terminal reported for the finished
    // transaction, and the retry must carry exactly what the first send carried.
    EXPECT_EQ(J(second["txn_id"].get<std::string>().c_str())["token"], "TX8");
    EXPECT_EQ(second["txn_id"], first["txn_id"]);
}

// A card payment approved for a stored order whose settlement then failed
// is the customer's: another mode for that order is refused with what was
// paid and how, and nothing more is charged or sent.
TEST_F(Payments, AnApprovedTerminalPaymentRefusesAnotherModeForTheOrder)
{
    KeyConst::saveString("nmi_paymode", QStringLiteral("2"));
    server.setReply("nmi_initiate_transaction", Reply::json(J(R"({"success":1,"transactionId":"N-9"})")));
    server.setReply("nmi_check_txn_status", Reply::json(J(R"({"transaction":{"condition":"complete","id":"TX9"}})")));
    // The expected refusal names the amount and the mode of the payment already taken. Both halves
    // of the test compare against it, which is why both orders are for 100 and paid by Card.
    const QString refusal = tr("terminal_payment_kept").arg("100.00", "Card");

    // Delivery: the card payment went in, the order's update did not.
    {
        // The same order is opened twice, so the second dialog has to find the payment by the
        // order and not by anything kept in the first dialog.
        const Order_DetailPojo order =
            Order_DetailPojo::fromJson(J(R"({"order_id":"72","order_no":"D72","token":"4","grand_total":"100"})"));
        auto p = start(orderdialogs::openDeliveryPayment(&window, order, 0));
        auto *d = waitFor<DeliveryPaymentDialog>();
        ASSERT_NE(d, nullptr);
        ASSERT_TRUE(testenv::waitUntil([&] { return d->model() != nullptr; }));
        tap(find<QPushButton>(d, "mode1"));
        press(d, "done");
        auto *status = waitFor<OnlineTransDialog>();
        ASSERT_NE(status, nullptr);
        press(status, "checkStatus");
        // The opener hands back the payment answer and the test stops there. No order update is
        // sent, so the approved payment is still unsettled when the order is opened again.
        ASSERT_TRUE(testenv::waitUntil([&] { return p->done; }));
        ASSERT_TRUE(*p->result);

        auto again = start(orderdialogs::openDeliveryPayment(&window, order, 0));
        d = waitFor<DeliveryPaymentDialog>();
        ASSERT_NE(d, nullptr);
        ASSERT_TRUE(testenv::waitUntil([&] { return d->model() != nullptr; }));
        tap(find<QPushButton>(d, "mode0")); // Cash
        tap(find<QPushButton>(d, "cashChip0"));
        press(d, "done");
        // The refusal comes after the press has returned, so the test waits for the toast itself.
        // The checks that nothing more happened make sense from that point on.
        ASSERT_TRUE(testenv::waitUntil([&] { return !toasts().empty() && toasts().back() == refusal; }));
        EXPECT_FALSE(again->done);
        EXPECT_EQ(server.requestsTo("nmi_initiate_transaction").size(), 1u);
        // A refused payment leaves the dialog open, so the test closes it with no answer and lets
        // the opener finish before moving on to the bill counter.
        DialogHost::of(d)->closeWith(std::nullopt);
        ASSERT_TRUE(testenv::waitUntil([&] { return again->done; }));
    }

    // Bill counter: the order's payment was refused after the card went in.
    {
        // Drops the requests of the delivery half, so the counts of one below belong to the bill
        // counter alone.
        server.clearRequests();
        // A standing refusal: no send in this half can settle the order, so the card payment stays
        // pending when Cash is tried.
        server.setReply("barcode_payment_order_pay", Reply::json(J(R"({"success":0})")));
        paymentdialogs::openers().customer = [](QWidget *, paymentdialogs::CustomerArgs)
            -> QCoro::Task<std::optional<paymentdialogs::CustomerAnswer>> {
            paymentdialogs::CustomerAnswer r;
            r.cust.name = QStringLiteral("Walk-in");
            co_return r;
        };
        Json l = line("1", "100", "0");
        l["taxes_data"] = Json::array();
        const Json o{{"order_id", "906"}, {"order_no", "BC-906"}, {"token", "6"}, {"grand_total", "100"},
                     {"amount", "100"}, {"order_details", Json::array({l})}};
        auto p = start(orderdialogs::openBarcodePayment(&window, Order_DetailPojo::fromJson(o)));
        auto *d = waitFor<BarcodePaymentDialog>();
        ASSERT_NE(d, nullptr);
        ASSERT_TRUE(testenv::waitUntil([&] { return d->model() != nullptr; }));
        tap(find<QPushButton>(d, "mode1")); // Card
        auto run = startVoid(d->continueClick());
        auto *status = waitFor<OnlineTransDialog>();
        ASSERT_NE(status, nullptr);
        press(status, "checkStatus");
        ASSERT_TRUE(testenv::waitUntil([&] { return run->done; }));
        ASSERT_EQ(server.requestsTo("barcode_payment_order_pay").size(), 1u);

        tap(find<QPushButton>(d, "mode0")); // Cash
        tap(find<QPushButton>(d, "cashChip0"));
        // Same dialog, other mode. The click must end by itself with the refusal, adding neither a
        // send nor a charge to the one of each made by card.
        auto cash = startVoid(d->continueClick());
        ASSERT_TRUE(testenv::waitUntil([&] { return cash->done; }));
        ASSERT_FALSE(toasts().empty());
        EXPECT_EQ(toasts().back(), refusal);
        EXPECT_EQ(server.requestsTo("barcode_payment_order_pay").size(), 1u);
        EXPECT_EQ(server.requestsTo("nmi_initiate_transaction").size(), 1u);
        EXPECT_FALSE(p->done);
        DialogHost::of(d)->closeWith(std::nullopt);
        ASSERT_TRUE(testenv::waitUntil([&] { return p->done; }));
    }
}

// A bill counter payment whose answer was lost may have settled the order:
// paying it again asks first and only a "yes" sends; that answer clears it.
TEST_F(Payments, BillCounterPaymentAfterALostAnswerAsksFirst)
{
    // The request reaches the fake server and is counted, but no answer comes back, so the dialog
    // can't tell whether the order was settled.
    server.setReply("barcode_payment_order_pay", Reply::dropped());
    answerCustomerAsWalkIn();
    Json l = line("1", "40", "0");
    l["taxes_data"] = Json::array();
    const Json o{{"order_id", "904"}, {"grand_total", "40"}, {"amount", "40"}, {"order_details", Json::array({l})}};
    BarcodePaymentDialog d(Order_DetailPojo::fromJson(o));
    ASSERT_TRUE(testenv::waitUntil([&] { return d.model() != nullptr; }));
    d.model()->tapMode(0); // Cash
    testenv::run(d.continueClick());
    ASSERT_EQ(server.requestsTo("barcode_payment_order_pay").size(), 1u);

    struct Case {
        // The scripted answer to the question, and the total number of sends expected after it.
        // The total includes the first send whose answer was lost, so "no" stays at 1 and "yes"
        // makes it 2.
        const char *answer;
        size_t sent;
    };
    // The server answers again from here on. Any question asked below therefore comes from the
    // remembered lost answer and not from a new failure.
    server.setReply("barcode_payment_order_pay", Reply::json(J(R"({"success":1})")));
    for (const Case &c : {Case{"no", 1}, Case{"yes", 2}}) {
        SCOPED_TRACE(c.answer);
        // Clears the record of opened dialogs as well as the script, so the check below speaks for
        // this try alone.
        DialogScript::clear();
        DialogScript::push("TrevkoQuestionDialog", QVariant(QString::fromLatin1(c.answer)));
        testenv::run(d.continueClick());
        EXPECT_TRUE(DialogScript::opened().contains("TrevkoQuestionDialog"));
        EXPECT_EQ(server.requestsTo("barcode_payment_order_pay").size(), c.sent);
    }
    // Answered: the next payment of the order goes unasked.
    DialogScript::clear();
    // A new dialog for the same order id. It goes through without the question, which shows that
    // the answered send cleared the mark for the order and not just for the dialog that made it.
    BarcodePaymentDialog again(Order_DetailPojo::fromJson(o));
    ASSERT_TRUE(testenv::waitUntil([&] { return again.model() != nullptr; }));
    again.model()->tapMode(0);
    testenv::run(again.continueClick());
    EXPECT_FALSE(DialogScript::opened().contains("TrevkoQuestionDialog"));
    EXPECT_EQ(server.requestsTo("barcode_payment_order_pay").size(), 3u);
}

// Cash that does not cover the bill is stopped before the server is asked, with a toast. One
// dialog runs through the whole table, so a refused amount must not hinder the next one.
TEST_F(Payments, BillCounterCashBelowThePayableIsNotSent)
{
    // The refusal keeps the dialog from finishing after a send, so the same one can be used for
    // each row.
    server.setReply("barcode_payment_order_pay", Reply::json(J(R"({"success":0})")));
    answerCustomerAsWalkIn();
    Json l = line("1", "87.50", "0");
    l["taxes_data"] = Json::array();
    const Json o{{"order_id", "903"}, {"grand_total", "87.50"}, {"amount", "87.50"}, {"order_details", Json::array({l})}};
    struct Case {
        const char *cash;
        bool sent;
        const char *returnCash;
    };
    // The payable is 87.50. 87.49 is one cent short and stays behind, 87.5 is exact with "0.0"
    // back, and 100 gives 100 - 87.50 = 12.5 back.
    const std::vector<Case> cases{
        {"50", false, nullptr},     {"87.49", false, nullptr}, {"87.5", true, "0.0"},
        {"100", true, "12.5"},      {"", true, "0.0"}, // nothing tendered: the exact amount, as before
    };
    BarcodePaymentDialog d(Order_DetailPojo::fromJson(o));
    ASSERT_TRUE(testenv::waitUntil([&] { return d.model() != nullptr; }));
    d.model()->tapMode(0); // Cash
    // The number of sends expected so far. It goes up for the rows that are sent and stays as it
    // was for the short ones.
    size_t sent = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cash);
        d.model()->setText(BillCounterPayment::Field::Cash, QString::fromLatin1(c.cash));
        testenv::run(d.continueClick());
        const auto reqs = server.requestsTo("barcode_payment_order_pay");
        if (!c.sent) {
            EXPECT_EQ(reqs.size(), sent);
            ASSERT_FALSE(toasts().empty());
            EXPECT_EQ(toasts().back(), tr("cash_below_payable"));
            continue;
        }
        ASSERT_EQ(reqs.size(), ++sent);
        // The cash is passed on as typed, so the row with no amount sends an empty text and not
        // the payable.
        EXPECT_EQ(reqs.back().json()["cash"], c.cash);
        EXPECT_EQ(reqs.back().json()["return_cash"], c.returnCash);
    }
}

// The cashier's PIN comes before the loyalty dialog and the send. The first click leaves the PIN
// check and must stop there; the second passes it and goes on with the redeemed total.
TEST_F(Payments, BillCounterPinLoyaltyAndRefusal)
{
    KeyConst::saveVal("cashierPin", true);
    // With this setting on, the dialog asks the loyalty opener for the customer instead of the
    // plain customer one, so that is the opener replaced below.
    KeyConst::saveString("amount_point", QStringLiteral("1"));
    server.setReply("barcode_payment_order_pay", Reply::json(J(R"({"success":0})")));
    paymentdialogs::openers().custLoyalty = [](QWidget *, paymentdialogs::LoyaltyArgs a)
        -> QCoro::Task<std::optional<paymentdialogs::LoyaltyAnswer>> {
        paymentdialogs::LoyaltyAnswer r;
        r.kind = paymentdialogs::LoyaltyAnswer::Kind::map;
        // The answer of a redemption: payamt is the new amount to pay, 100 less the 20 redeemed,
        // and json holds what is sent on as redeem_points.
        r.map = Json{{"payamt", "80"}, {"cust", Json{{"name", "Priya"}, {"phone_no", "9000000011"}}},
                     {"json", Json{{"redeem_points", "20"}, {"redeem_amount", "20"}, {"points_per_one_currency", "1"}}}};
        r.map["asked"] = ss(a.payable);
        co_return r;
    };
    Json o{{"order_id", "902"}, {"grand_total", "100"}, {"amount", "84.75"},
           {"order_details", Json::array({line("1", "100", "7.63")})}};
    BarcodePaymentDialog d(Order_DetailPojo::fromJson(o));
    ASSERT_TRUE(testenv::waitUntil([&] { return d.model() != nullptr; }));
    d.model()->tapMode(0);
    d.model()->setText(BillCounterPayment::Field::Cash, QStringLiteral("150"));
    // The PIN check left: nothing is sent.
    DialogScript::push("WaiterLoginDialog", std::nullopt);
    testenv::run(d.continueClick());
    EXPECT_TRUE(server.requestsTo("barcode_payment_order_pay").empty());
    DialogScript::push("WaiterLoginDialog", QVariant(true));
    // Second click, with the PIN accepted. The single request counted after it shows that the
    // first click sent nothing.
    testenv::run(d.continueClick());
    const auto reqs = server.requestsTo("barcode_payment_order_pay");
    ASSERT_EQ(reqs.size(), 1u);
    const Json body = reqs[0].json();
    EXPECT_EQ(body["grand_total"], "80.00");
    // The change is worked out from the amount after redemption: 150 - 80 = 70. From the full bill
    // it would be 50.
    EXPECT_EQ(body["return_cash"], "70.0");
    EXPECT_EQ(body["cust_name"], "Priya");
    EXPECT_EQ(body["order_comment"], "");
    // redeem_points is itself JSON packed as text, so it is parsed again before its points are
    // read.
    EXPECT_EQ(J(body["redeem_points"].get<std::string>().c_str())["redeem_points"], "20");
    EXPECT_TRUE(DialogHost::openHosts().isEmpty()); // refused: the dialog was never closed
}

// The points dialog skipped: the order is paid in full, with no customer
// and nothing redeemed.
TEST_F(Payments, BillCounterSkippedLoyaltySettlesTheWholeBill)
{
    KeyConst::saveString("amount_point", QStringLiteral("1"));
    server.setReply("barcode_payment_order_pay", Reply::json(J(R"({"success":1})")));
    paymentdialogs::openers().custLoyalty = [](QWidget *, paymentdialogs::LoyaltyArgs)
        -> QCoro::Task<std::optional<paymentdialogs::LoyaltyAnswer>> {
        paymentdialogs::LoyaltyAnswer r;
        // The answer says skip and carries no map, unlike an empty optional, which would mean that
        // no answer was given at all.
        r.kind = paymentdialogs::LoyaltyAnswer::Kind::skip;
        co_return r;
    };
    Json o{{"order_id", "906"}, {"grand_total", "100"}, {"amount", "84.75"},
           {"order_details", Json::array({line("1", "100", "7.63")})}};
    auto p = start(orderdialogs::openBarcodePayment(&window, Order_DetailPojo::fromJson(o)));
    auto *d = waitFor<BarcodePaymentDialog>();
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(testenv::waitUntil([&] { return d->model() != nullptr; }));
    tap(find<QPushButton>(d, "mode1")); // Card
    press(d, "continue");
    ASSERT_TRUE(testenv::waitUntil([&] { return p->done; }));
    EXPECT_TRUE(*p->result);
    const auto reqs = server.requestsTo("barcode_payment_order_pay");
    ASSERT_EQ(reqs.size(), 1u);
    const Json body = reqs[0].json();
    EXPECT_EQ(body["grand_total"], "100.00");
    EXPECT_EQ(body["pay_mode"], "2");
    // The request may give the missing customer as null or as an empty text; both pass.
    for (const char *key : {"cust_name", "cust_phone"})
        EXPECT_TRUE(body[key].is_null() || body[key] == "") << key;
    EXPECT_FALSE(body.contains("redeem_points"));
}

// Redeemed points lower the bill, not the cash handed over, so their worth comes back as change.
// The server refuses each send because the test looks at the request alone.
TEST_F(Payments, BillCounterRedemptionIsChangeOnTheCashTendered)
{
    KeyConst::saveString("amount_point", QStringLiteral("1"));
    server.setReply("barcode_payment_order_pay", Reply::json(J(R"({"success":0})")));
    testenv::redeemTwentyPoints();
    struct Case {
        const char *cash;
        const char *returnCash;
    };
    // The bill of 100 drops to 80 after the redemption. Cash of 100 therefore gives 20 back
    // although it matched the bill at first, and 150 gives 70.
    const std::vector<Case> cases{{"100", "20.0"}, {"150", "70.0"}};
    Json o{{"order_id", "904"}, {"grand_total", "100"}, {"amount", "84.75"},
           {"order_details", Json::array({line("1", "100", "7.63")})}};
    size_t sent = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cash);
        // Each row gets a new dialog, so both start from the full bill of 100 with nothing
        // redeemed yet.
        BarcodePaymentDialog d(Order_DetailPojo::fromJson(o));
        ASSERT_TRUE(testenv::waitUntil([&] { return d.model() != nullptr; }));
        d.model()->tapMode(0);
        d.model()->setText(BillCounterPayment::Field::Cash, QString::fromLatin1(c.cash));
        testenv::run(d.continueClick());
        const auto reqs = server.requestsTo("barcode_payment_order_pay");
        ASSERT_EQ(reqs.size(), ++sent);
        EXPECT_EQ(reqs.back().json()["grand_total"], "80.00");
        EXPECT_EQ(reqs.back().json()["cash"], c.cash);
        EXPECT_EQ(reqs.back().json()["return_cash"], c.returnCash);
    }
}

// After a failed send the retry must ask the loyalty dialog for the full bill again. If the
// reduced total stayed in the dialog, the points would come off twice.
TEST_F(Payments, BillCounterRetryAfterAFailedSendStartsFromTheBill)
{
    // 20 points worth 20 come off whatever the loyalty dialog is asked to take.
    KeyConst::saveString("amount_point", QStringLiteral("1"));
    // The opener records here the payable it is asked to take on each try. The list is shared
    // because the opener lives on in the global table, apart from this function's locals.
    auto asked = std::make_shared<QStringList>();
    paymentdialogs::openers().custLoyalty = [asked](QWidget *, paymentdialogs::LoyaltyArgs a)
        -> QCoro::Task<std::optional<paymentdialogs::LoyaltyAnswer>> {
        *asked << a.payable;
        paymentdialogs::LoyaltyAnswer r;
        r.kind = paymentdialogs::LoyaltyAnswer::Kind::map;
        // The answer depends on what is asked, which is what makes a mistake visible: 100 gives
        // 80, while a retry that began at 80 would give 60 and fail the grand_total check.
        r.map = Json{{"payamt", rec::numberText(a.payable.toDouble() - 20).toStdString()},
                     {"cust", Json{{"name", "Priya"}, {"phone_no", "9000000011"}}},
                     {"json", Json{{"redeem_points", "20"}, {"redeem_amount", "20"}, {"points_per_one_currency", "1"}}}};
        co_return r;
    };
    struct Case {
        const char *name;
        Reply failure;
    };
    // The server's own error under a 500 (a body with "success"): JSON without
    // it is a gateway's, whose payment is not known and is asked about.
    const std::vector<Case> cases{{"refused", Reply::json(J(R"({"success":0})"))},
                                  {"server error", Reply::json(J(R"({"success":0,"message":"down"})"), 500)}};
    Json o{{"order_id", "905"}, {"grand_total", "100"}, {"amount", "84.75"},
           {"order_details", Json::array({line("1", "100", "7.63")})}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        asked->clear();
        server.clearRequests();
        // The row's failure meets the first send; the standing success then meets the retry.
        server.queueReply("barcode_payment_order_pay", c.failure);
        server.setReply("barcode_payment_order_pay", Reply::json(J(R"({"success":1})")));
        auto p = start(orderdialogs::openBarcodePayment(&window, Order_DetailPojo::fromJson(o)));
        auto *d = waitFor<BarcodePaymentDialog>();
        ASSERT_NE(d, nullptr);
        ASSERT_TRUE(testenv::waitUntil([&] { return d->model() != nullptr; }));
        tap(find<QPushButton>(d, "mode1")); // Card
        press(d, "continue");
        // Waits for the send and, on the next line, for the label to go back to the bill. The
        // second press has to come after both, or it could meet a dialog still busy with the first
        // try.
        ASSERT_TRUE(testenv::waitUntil([&] { return server.requestsTo("barcode_payment_order_pay").size() == 1; }));
        // Nothing stored: the dialog shows the bill again.
        ASSERT_TRUE(testenv::waitUntil([&] { return find<QLabel>(d, "payable")->text() == "Rs 100.00"; }));
        EXPECT_FALSE(p->done);
        press(d, "continue");
        ASSERT_TRUE(testenv::waitUntil([&] { return p->done; }));
        EXPECT_TRUE(*p->result);
        // One entry for each try, both for the whole bill of 100.
        EXPECT_EQ(*asked, (QStringList{"100.0", "100.0"}));
        const auto reqs = server.requestsTo("barcode_payment_order_pay");
        ASSERT_EQ(reqs.size(), 2u);
        for (const auto &r : reqs) {
            EXPECT_EQ(r.json()["grand_total"], "80.00");
            EXPECT_EQ(J(r.json()["redeem_points"].get<std::string>().c_str())["redeem_points"], "20");
        }
    }
}

// The delivery dialog sends nothing for a cash payment here: it hands its figures back to whoever
// opened it, and the test compares that answer as a whole.
TEST_F(Payments, DeliveryPaymentByCardAndCash)
{
    auto p = startD61Payment();
    auto *d = waitFor<DeliveryPaymentDialog>();
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(testenv::waitUntil([&] { return d->model() != nullptr; }));
    // No mode is picked yet, so the press must give the toast and leave the dialog open for the
    // steps that follow.
    press(d, "done");
    EXPECT_EQ(toasts().back(), tr("empty_payment_type"));
    tap(find<QPushButton>(d, "mode0"));
    tap(find<QPushButton>(d, "cashChip0"));
    EXPECT_EQ(d->model()->cashText(), "99.60");
    shot(d->window(), "delivery_payment_dialog");
    press(d, "done");
    ASSERT_TRUE(testenv::waitUntil([&] { return p->done; }));
    ASSERT_TRUE(*p->result);
    // The first dereference takes the finished task's result, the second the optional answer
    // inside it. An order with no earlier payment has no partArray and keeps the id of the picked
    // mode, 1 for Cash.
    EXPECT_EQ(**p->result, J(R"({"cash":"99.60","changeCash":"0.0","rounding":null,"partArray":null,"lastUpdate":null,
                                  "payMode":"1","grand":"99.6"})"));
}

// Short cash must leave the delivery dialog open, measured against what is still due and not
// against the grand total. Each row tries a short amount and then a sufficient one in the same
// dialog.
TEST_F(Payments, DeliveryCashBelowWhatIsDueDoesNotSettle)
{
    const char *parts = R"([{"payment_mode":"2","payment_mode_text":"Card","amount":"200.00","paid_at":"2026-12-14 12:00:00"}])";
    struct Case {
        const char *name;
        Json order;
        const char *shortCash;
        const char *enough;
    };
    // What is due is 100 in each row: twice the whole order, and once 300 less the 200 already
    // paid by card. In that last row 100 must be enough although the order is for 300.
    const std::vector<Case> cases{
        {"unpaid order of 100", {{"grand_total", "100"}, {"amount", "100"}}, "50", "100"},
        {"unpaid order of 100, a cent short", {{"grand_total", "100"}, {"amount", "100"}}, "99.99", "120"},
        {"300 with 200 paid by card",
         {{"grand_total", "300"}, {"amount", "300"}, {"order_type", "delivery"}, {"part_payment_flag", "yes"},
          {"pay_mode", "-2"}, {"part_payment_amt", parts}},
         "50", "100"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Json o{{"order_id", "65"}, {"order_no", "D65"}};
        // The row's fields are laid over the common ones, so a row names just what sets it apart.
        for (auto it = c.order.begin(); it != c.order.end(); ++it) o[it.key()] = it.value();
        const Order_DetailPojo order = Order_DetailPojo::fromJson(o);
        auto p = start(orderdialogs::openDeliveryPayment(&window, order, deliveryorder::amountDue(order)));
        auto *d = waitFor<DeliveryPaymentDialog>();
        ASSERT_NE(d, nullptr);
        ASSERT_TRUE(testenv::waitUntil([&] { return d->model() != nullptr; }));
        tap(find<QPushButton>(d, "mode0")); // Cash
        const int custom = d->model()->amountChips().size() - 1;
        tap(find<QPushButton>(d, ("cashChip" + std::to_string(custom)).c_str()));
        ASSERT_TRUE(d->model()->customCash());
        auto *pad = find<TrevkoKeyPadNew>(d, "keypad");
        ASSERT_NE(pad, nullptr);
        // Empties the field with C before typing, so the sufficient amount replaces the short one.
        // The name hides the fixture's own type helper within this loop.
        const auto type = [pad](const char *text) {
            pad->press(QStringLiteral("C"));
            for (const char *k = text; *k; ++k) pad->press(QString(QLatin1Char(*k)));
        };
        type(c.shortCash);
        ASSERT_EQ(d->model()->cashText(), c.shortCash);
        press(d, "done");
        ASSERT_FALSE(toasts().empty());
        EXPECT_EQ(toasts().back(), tr("cash_below_payable"));
        EXPECT_FALSE(p->done); // still open: nothing is marked paid
        type(c.enough);
        press(d, "done");
        ASSERT_TRUE(testenv::waitUntil([&] { return p->done; }));
        ASSERT_TRUE(*p->result);
        EXPECT_EQ((**p->result)["cash"], c.enough);
        // The change is checked for its sign only: 100 on 100 due gives nothing back, 120 gives
        // 20.
        EXPECT_GE(QString::fromStdString((**p->result)["changeCash"].get<std::string>()).toDouble(), 0);
    }
}

// A wallet payment on a part-paid order. The wallet dialog must be asked for the rest that is due,
// and the order must stay a part-payment order in the answer.
TEST_F(Payments, DeliveryWalletPaysWhatIsDue)
{
    KeyConst::saveString("wallet_status", QStringLiteral("enable"));
    KeyConst::saveString("wallet_settings", QStringLiteral("enable"));
    KeyConst::saveString("wallet_name", QStringLiteral("Demo Wallet"));
    // Holds the amount and the phone number the wallet was asked with, joined by a bar so that one
    // comparison covers both.
    auto asked = std::make_shared<QString>();
    orderdialogs::openers().orderWallet = [asked](QWidget *, QString amount, std::optional<CustomerPojo> c)
        -> QCoro::Task<std::optional<orderdialogs::OrderWalletAnswer>> {
        *asked = amount + QStringLiteral("|") + (c ? c->phoneNo.value_or(QString()) : QStringLiteral("none"));
        orderdialogs::OrderWalletAnswer a;
        CardPojo card;
        card.id = QStringLiteral("M77");
        a.cust.cardData = std::vector<CardPojo>{card};
        co_return a;
    };
    // 60.00 of the 100 is already paid in the parts, which is why 40 is passed as the amount due
    // when the dialog is opened.
    const Json o = J(R"({"order_id":"62","order_type":"delivery","grand_total":"100","pay_mode":"-2",
                         "part_payment_flag":"yes","cust_name":"Anil","cust_phone":"9000000012",
                         "part_payment_amt":"[{\"payment_mode\":\"1\",\"amount\":\"60.00\"}]"})");
    auto p = start(orderdialogs::openDeliveryPayment(&window, Order_DetailPojo::fromJson(o), 40));
    auto *d = waitFor<DeliveryPaymentDialog>();
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(testenv::waitUntil([&] { return d->model() != nullptr; }));
    // The wallet is added after the three stored modes, so its button is mode3.
    ASSERT_EQ(d->model()->modes().back().id, "-6");
    tap(find<QPushButton>(d, "mode3"));
    press(d, "done");
    ASSERT_TRUE(testenv::waitUntil([&] { return p->done; }));
    EXPECT_EQ(*asked, "40.0|9000000012"); // the amount still due, not the grand total
    ASSERT_TRUE(*p->result);
    // memId is the id of the card in the wallet's answer. payMode keeps the order's own "-2" and
    // does not become the wallet's "-6", because the wallet pays just one of the parts.
    EXPECT_EQ((**p->result)["memId"], "M77");
    EXPECT_EQ((**p->result)["payMode"], "-2");
}

// A delivery order paid in part is closed by taking the rest, which is added to the parts already
// on the order.
TEST_F(Payments, PartPaidDeliveryOrderTakesWhatIsDue)
{
    // 200 of 300 paid by card; the opener works the due out as it does on "delivered".
    const char *parts = R"([{"payment_mode":"2","payment_mode_text":"Card","amount":"200.00","paid_at":"2026-12-14 12:00:00"}])";
    struct Case {
        const char *name;
        Json order;
    };
    // The rows differ in order type and in the part-payment flag. The parts must count in each of
    // them, also where the flag is absent or says no.
    const std::vector<Case> cases{
        {"flagged delivery order",
         {{"order_type", "delivery"}, {"part_payment_flag", "yes"}}},
        {"customer-app order with parts and no flag", {{"order_type", "customer_app"}}},
        {"customer-app order flagged no", {{"order_type", "customer_app"}, {"part_payment_flag", "no"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Json o{{"order_id", "64"}, {"order_no", "D64"}, {"grand_total", "300"}, {"amount", "300"},
               {"pay_mode", "-2"}, {"part_payment_amt", parts}};
        for (auto it = c.order.begin(); it != c.order.end(); ++it) o[it.key()] = it.value();
        const Order_DetailPojo order = Order_DetailPojo::fromJson(o);
        auto p = start(orderdialogs::openDeliveryPayment(&window, order, deliveryorder::amountDue(order)));
        auto *d = waitFor<DeliveryPaymentDialog>();
        ASSERT_NE(d, nullptr);
        ASSERT_TRUE(testenv::waitUntil([&] { return d->model() != nullptr; }));
        // 300 less the 200 paid by card leaves 100, and the exact-amount chip has to offer that
        // same 100.00.
        EXPECT_DOUBLE_EQ(d->model()->payable(), 100);
        tap(find<QPushButton>(d, "mode0")); // Cash
        tap(find<QPushButton>(d, "cashChip0"));
        EXPECT_EQ(d->model()->cashText(), "100.00");
        press(d, "done");
        ASSERT_TRUE(testenv::waitUntil([&] { return p->done; }));
        ASSERT_TRUE(*p->result);
        const Json r = **p->result;
        EXPECT_EQ(r["payMode"], "-2");
        // The parts come back as JSON packed as text. The earlier card part stays first and the
        // new cash part follows it.
        const Json list = J(r["partArray"].get<std::string>().c_str());
        ASSERT_EQ(list.size(), 2u);
        EXPECT_EQ(list[1]["amount"], "100.00");
        double paid = 0;
        for (const Json &part : list) paid += QString::fromStdString(part["amount"].get<std::string>()).toDouble();
        EXPECT_DOUBLE_EQ(paid, 300); // the parts close the order at its grand total
    }
}

// Every terminal and gateway mode of checkout takes the delivery order's
// payment at its terminal first; a terminal page closed without a payment
// leaves the order unpaid and the dialog open.
TEST_F(Payments, DeliveryPaymentTakesEveryTerminalModeAtItsTerminal)
{
    // One terminal: the setting that maps a pay mode to it, the endpoint that starts a payment, a
    // reply that accepts the start, and the type the status dialog must be opened with.
    struct Row {
        const char *setting;
        const char *start;
        const char *reply;
        const char *kind;
    };
    const Row rows[] = {
        {"paytm_paymode_cm", "sale_request_paytm", R"({"body":{"resultInfo":{"resultStatus":"ACCEPTED_SUCCESS"}}})", "paytm_edc"},
        {"paytm_paymode_qrcode", "generate_dynamic_qr_paytm",
         R"({"body":{"resultInfo":{"resultStatus":"SUCCESS"},"qrData":"upi://pay?pa=x"}})", "paytm_upi"},
        {"razorpay_payment_mode", "initiate_payment_ezetap_razorpay", R"({"success":1,"transactionId":"RZ1"})", "razorpay"},
        {"pinelab_paymode", "init_txn_pine_labs",
         R"({"ResponseMessage":"APPROVED","transactionId":"PL1","PlutusTransactionReferenceID":"R1"})", "pinelab"},
        {"mosambee_paymode", "mosambee_init_txn", R"({"transactionId":"MB7"})", "mosambee"},
        {"nmi_paymode", "nmi_initiate_transaction", R"({"success":1,"transactionId":"N-5"})", "nmi"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.setting);
        // Blanks each row's setting before the current one is set. The one from the row before
        // would otherwise still claim Card, and two terminals would compete for it.
        for (const Row &other : rows) KeyConst::saveString(other.setting, QString());
        KeyConst::saveString(r.setting, QStringLiteral("2"));
        // This terminal puts one more dialog before its request, so that dialog needs a scripted
        // answer; the others go straight to theirs.
        if (QString::fromLatin1(r.kind) == QLatin1String("pinelab")) DialogScript::push("ChoosePineLabDialog", QVariant(1));
        server.clearRequests();
        server.setReply(QString::fromLatin1(r.start), Reply::json(J(r.reply)));
        auto p = start(orderdialogs::openDeliveryPayment(
            &window, Order_DetailPojo::fromJson(J(R"({"order_id":"70","order_no":"D70","token":"4","grand_total":"500"})")), 0));
        auto *d = waitFor<DeliveryPaymentDialog>();
        ASSERT_NE(d, nullptr);
        ASSERT_TRUE(testenv::waitUntil([&] { return d->model() != nullptr; }));
        tap(find<QPushButton>(d, "mode1")); // Card, the mapped mode
        press(d, "done");
        OnlineTransDialog *status = nullptr;
        // Also ends when the order settles, so a mode that skips its terminal fails at the next
        // check with a clear message and not by running out of time.
        ASSERT_TRUE(testenv::waitUntil([&] { return p->done || (status = openContent<OnlineTransDialog>()) != nullptr; }));
        ASSERT_NE(status, nullptr) << "settled with no terminal request";
        EXPECT_EQ(status->args().type, r.kind);
        EXPECT_EQ(status->args().amount, "500.00");
        ASSERT_EQ(server.requestsTo(QString::fromLatin1(r.start)).size(), 1u);
        // Closes the terminal page without a payment. The payment dialog underneath must stay
        // open, so the test waits for the page to go before it looks.
        DialogHost::of(status)->closeWith(std::nullopt);
        ASSERT_TRUE(testenv::waitUntil([&] { return openContent<OnlineTransDialog>() == nullptr; }));
        EXPECT_FALSE(p->done);
        // The test now leaves the payment dialog as well; its empty answer tells the opener that
        // nothing was paid.
        DialogHost::of(d)->closeWith(std::nullopt);
        ASSERT_TRUE(testenv::waitUntil([&] { return p->done; }));
        EXPECT_FALSE(*p->result);
    }
}

// The terminal's proof of payment has to travel in the delivery answer, so that whoever updates
// the order can store it.
TEST_F(Payments, DeliveryNmiPaymentCarriesTheTransaction)
{
    KeyConst::saveString("nmi_paymode", QStringLiteral("2"));
    // The two ids are different on purpose: N-55 names the started transaction and is used to ask
    // for its status, TX9 names the finished one and becomes the token.
    server.setReply("nmi_initiate_transaction", Reply::json(J(R"({"success":1,"transactionId":"N-55"})")));
    server.setReply("nmi_check_txn_status",
                    Reply::json(J(R"({"transaction":{"condition":"complete","id":"TX9"}})")));
    auto p = start(orderdialogs::openDeliveryPayment(
        &window, Order_DetailPojo::fromJson(J(R"({"order_id":"63","order_no":"D63","token":"4","grand_total":"250"})")), 0));
    auto *d = waitFor<DeliveryPaymentDialog>();
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(testenv::waitUntil([&] { return d->model() != nullptr; }));
    tap(find<QPushButton>(d, "mode1"));
    press(d, "done");
    auto *status = waitFor<OnlineTransDialog>();
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->args().amount, "250.00");
    press(status, "checkStatus");
    ASSERT_TRUE(testenv::waitUntil([&] { return p->done; }));
    ASSERT_TRUE(*p->result);
    // The text is the whole status reply with token and type added after it. It is compared as a
    // string, so the order of the keys counts too.
    EXPECT_EQ((**p->result)["txn_id"], R"({"transaction":{"condition":"complete","id":"TX9"},"token":"TX9","type":"nmi"})");
    // The status check must ask about the transaction that was just started.
    EXPECT_EQ(server.requestsTo("nmi_check_txn_status")[0].field("transaction_id"), "N-55");
}
