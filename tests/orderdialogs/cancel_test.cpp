// The cancel, refund and update confirmations against the fake server.

#include "dialogs_fixture.h"
#include "database/db_customer.h"
#include "flows/order_dialogs.h"
#include "rules/order_repricing.h"
#include "ui/common/trevko_drop_down.h"
#include "ui/common/trevko_radio.h"
#include "ui/orderactions/cancel_order_dialog.h"
#include "ui/orderactions/out_of_stock_item_dialog.h"
#include "ui/orderactions/reason_dialog.h"
#include "ui/common/tap_frame.h"

#include <QLabel>
#include <QPushButton>

using namespace dlgfix;

namespace {

// Gives each test two refund modes. The buttons are named by position and not by id: "mode0" is
// Cash and sends "1", "mode1" is Card and sends "2".
class Cancel : public OrderDialogs {
protected:
    void SetUp() override
    {
        OrderDialogs::SetUp();
        storeModes({mode("1", "Cash"), mode("2", "Card")});
    }
};

// Parses an order from JSON, so that each test spells out just the fields its case depends on.
Order_DetailPojo order(const char *json) { return Order_DetailPojo::fromJson(J(json)); }

// Chooses the last reason and types one.
void otherReason(CancelDialogBase *d, const QString &typed)
{
    // The last entry is the one that reveals the typed field; setting any other would leave the
    // field hidden and fail the next check.
    d->setChosenReason(d->reasons().back());
    // isVisibleTo asks whether the field would show when the dialog does, so it works for a dialog
    // not yet on screen. A failed ASSERT leaves only this helper, and the calling test carries on.
    ASSERT_TRUE(d->typedField()->isVisibleTo(d));
    type(d->typedField(), typed);
}

} // namespace

// Walks one dialog through two local refusals, one refusal by the server and then a success, to
// show that it stays open with its choices until the cancel is confirmed.
TEST_F(Cancel, OrderCancelSendsTheRefundAndAnswersOnSuccess)
{
    // With this setting the dialog starts with an inventory choice of "yes". Without it there is
    // no choice, as the e-invoice test shows.
    KeyConst::saveString("truck_inv", QStringLiteral("true"));
    // The queued reply answers the first request and the standing one below answers those after
    // it, so the first cancel is refused and the second accepted.
    server.queueReply("cancel_order", Reply::json(J(R"({"success":0,"message":"Already billed"})")));
    server.setReply("cancel_order", Reply::json(J(R"({"success":1})")));
    orderdialogs::CancelOrderArgs a;
    a.order = order(R"({"order_id":"88","grand_total":"236.00","pay_mode":"2","order_type":"takeaway"})");
    a.orderId = QStringLiteral("88");
    // The confirm reads the order again before it refunds, so the fake server has to hold the same
    // order as the dialog.
    serverHolds(a.order);
    // The flow runs alongside the test. p->done turns true when the dialog has answered, and
    // p->result may only be read after that.
    auto p = start(orderdialogs::openCancelOrder(&window, a));
    auto *d = waitFor<CancelOrderDialog>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->inventory(), QString("yes"));
    EXPECT_EQ(find<QLabel>(d, "refundLine")->accessibleName(), tr("refund_amt") + ": 236.00");
    EXPECT_EQ(d->chosenReason(), tr("reason_list1"));
    EXPECT_FALSE(d->typedField()->isVisibleTo(d));

    // No refund mode: the toast, nothing sent.
    press(d, "submit");
    EXPECT_EQ(toasts().back(), tr("empty_payment_type"));
    // The last reason without a typed one: the field says so.
    d->setChosenReason(d->reasons().back());
    // With a refund mode chosen, the missing reason is the only thing left to stop the next press.
    tap(find<QPushButton>(d, "mode1"));
    press(d, "submit");
    EXPECT_EQ(d->typedField()->errorText(), tr("empty_reason"));
    // Neither press so far may have reached the server.
    EXPECT_TRUE(server.requestsTo("cancel_order").empty());

    type(d->typedField(), "Wrong table");
    // Moves the choice away from the initial "yes", so the "no" checked later must come from this
    // tap.
    tap(find<TrevkoRadio>(d, "invNo"));
    shot(d->window(), "cancel_order_dialog");
    press(d, "submit");
    ASSERT_TRUE(testenv::waitUntil([&] { return server.requestsTo("cancel_order").size() == 1; }));
    // The condition is never met, so this simply lets events run for a short while. A dialog that
    // closes wrongly on the refusal gets the time to do so before the next check.
    testenv::waitUntil([] { return false; }, 50);
    EXPECT_FALSE(p->done); // "success" 0 is no cancel
    // Nothing is entered again: the reason, the mode and the inventory choice of the refused
    // attempt must still be there for the second request.
    press(d, "submit");
    ASSERT_TRUE(testenv::waitUntil([&] { return p->done; }));
    // The result is itself optional, so it has to hold an answer before its fields are read.
    ASSERT_TRUE(*p->result);
    EXPECT_FALSE((*p->result)->updated);
    EXPECT_EQ((*p->result)->inventory, QString("no"));
    const auto reqs = server.requestsTo("cancel_order");
    ASSERT_EQ(reqs.size(), 2u);
    // The keys are compared as a list, so their order is pinned along with their names.
    EXPECT_EQ(reqs[1].formKeys(), (std::vector<QString>{"restaurant_id", "rest_unique_id", "orderid", "cancellation_reason",
                                                        "cancellation_date_time", "refund_amount", "refund_amt_pay_mode",
                                                        "inventory_consume"}));
    EXPECT_EQ(reqs[1].field("orderid"), "88");
    EXPECT_EQ(reqs[1].field("cancellation_reason"), "Wrong table");
    EXPECT_EQ(reqs[1].field("refund_amount"), "236.00");
    // The id of the mode is sent, "2" for Card, and not the position in the button's name.
    EXPECT_EQ(reqs[1].field("refund_amt_pay_mode"), "2");
    EXPECT_EQ(reqs[1].field("inventory_consume"), "no");
}

// A bill nobody paid (held, free or on credit) gives nothing back: the
// refund is 0, no refund mode is asked, and the cancel goes with neither.
TEST_F(Cancel, AnUnpaidOrderCancelsWithoutARefund)
{
    // Success is the standing reply, so each case needs just one press.
    server.setReply("cancel_order", Reply::json(J(R"({"success":1})")));
    struct Case {
        const char *name;
        const char *order;
    };
    // Each order has a grand total of 236.00, so a refund taken from the total instead of from
    // what was paid would show up at once. The cases are told apart by pay_mode, by payment_status
    // although a normal mode is set, and by the payment_mode text, in upper and lower case.
    const Case cases[] = {
        {"held, never paid", R"({"order_id":"88","grand_total":"236.00","pay_mode":"-1","order_type":"takeaway"})"},
        {"unpaid status", R"({"order_id":"88","grand_total":"236.00","pay_mode":"1","payment_status":"unpaid"})"},
        {"free (FOC)", R"({"order_id":"88","grand_total":"236.00","pay_mode":"5","payment_mode":"FOC"})"},
        {"on credit (RNPL)", R"({"order_id":"88","grand_total":"236.00","pay_mode":"6","payment_mode":"rnpl"})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Forgets the requests of the previous case, so that the count of one below belongs to
        // this case alone.
        server.clearRequests();
        orderdialogs::CancelOrderArgs a;
        a.order = order(c.order);
        a.orderId = QStringLiteral("88");
        serverHolds(a.order);
        auto p = start(orderdialogs::openCancelOrder(&window, a));
        auto *d = waitFor<CancelOrderDialog>();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->refundShown(), "0.00");
        EXPECT_FALSE(d->refundsMoney());
        // No mode button is built at all, so there is nothing the user could be asked to choose.
        EXPECT_EQ(find<QPushButton>(d, "mode0"), nullptr);
        // The first reason is preselected, so a single press is enough when no refund mode is
        // needed.
        press(d, "submit");
        ASSERT_TRUE(testenv::waitUntil([&] { return p->done; }));
        ASSERT_TRUE(*p->result);
        const auto reqs = server.requestsTo("cancel_order");
        ASSERT_EQ(reqs.size(), 1u);
        EXPECT_EQ(reqs[0].field("refund_amount"), "0.00");
        // The mode must come out empty even though most of these orders carry a pay_mode of their
        // own.
        EXPECT_EQ(reqs[0].field("refund_amt_pay_mode"), "");
    }
}

// An order with a B2B invoice is cancelled through its own endpoint. The same order also covers
// the wallet as a refund mode and a refund added up from part payments.
TEST_F(Cancel, EInvoiceWalletAndPartPaidOrders)
{
    server.setReply("cancel_einvoice_using_order_id", Reply::json(J(R"({"success":1})")));
    // A wallet name adds the wallet as a refund mode after the stored ones.
    KeyConst::saveString("wallet_name", QStringLiteral("Demo Wallet"));
    orderdialogs::CancelOrderArgs a;
    // part_payment_amt is a JSON array kept as text inside the order, so it has to be parsed a
    // second time. Its amounts, 100.00 and 36.5, add up to 136.50.
    a.order = order(R"({"order_id":"90","grand_total":"236.00","pay_mode":"-6","b2b_invoice_available":"yes",
                        "part_payment_flag":"yes","part_payment_amt":"[{\"amount\":\"100.00\"},{\"amount\":\"36.5\"}]"})");
    a.orderId = QStringLiteral("90");
    serverHolds(a.order);
    auto p = start(orderdialogs::openCancelOrder(&window, a));
    auto *d = waitFor<CancelOrderDialog>();
    ASSERT_NE(d, nullptr);
    // What was paid goes back, not the whole grand total.
    EXPECT_EQ(d->refundShown(), "136.50");
    // Cash and Card come first, then the wallet, which puts the wallet's button at "mode2".
    ASSERT_EQ(d->modes().size(), 3u);
    EXPECT_EQ(d->modes().back().type, "Demo Wallet");
    // The inventory setting is not switched on in this test, so there is no choice to report,
    // neither here nor in the result and the request.
    EXPECT_EQ(d->inventory(), std::nullopt);
    tap(find<QPushButton>(d, "mode2"));
    press(d, "submit");
    ASSERT_TRUE(testenv::waitUntil([&] { return p->done; }));
    ASSERT_TRUE(*p->result);
    EXPECT_EQ((*p->result)->inventory, std::nullopt);
    const auto reqs = server.requestsTo("cancel_einvoice_using_order_id");
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].field("refund_amount"), "136.50");
    EXPECT_EQ(reqs[0].field("refund_amt_pay_mode"), "-6");
    // The size is used as a truth value: the field must be empty.
    EXPECT_FALSE(reqs[0].field("inventory_consume").size());
    // The ordinary cancel must not go out as well, or the order would be cancelled and refunded
    // twice.
    EXPECT_TRUE(server.requestsTo("cancel_order").empty());
}

// In update mode the same dialog confirms a change to the order. It adds the reason, the time and
// the refund mode to a payload prepared by the caller and sends that to update_order.
TEST_F(Cancel, UpdateModeAsksTheOutletPinAndSendsThePayload)
{
    // This setting puts the PIN dialog in front of the submit, and the PIN it asks for is the
    // outlet's.
    KeyConst::saveVal("cashierPin", true);
    KeyConst::saveString("outlet_pin", QStringLiteral("4321"));
    server.setReply("update_order", Reply::json(J(R"({"success":1})")));
    orderdialogs::CancelOrderArgs a;
    a.order = order(R"({"order_id":"77","grand_total":"236.00"})");
    a.orderId = QStringLiteral("77");
    a.isUpdate = true;
    // The caller gives the amount in update mode, so 129.80 is shown although the grand total is
    // 236.00.
    a.refundAmt = 129.8;
    a.updateData = J(R"({"refund_amount":"129.80","order_id":"77"})");
    serverHolds(a.order);
    auto p = start(orderdialogs::openCancelOrder(&window, a));
    auto *d = waitFor<CancelOrderDialog>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(find<QLabel>(d, "titleText")->text(), tr("update_order"));
    EXPECT_EQ(d->refundShown(), "129.80");
    tap(find<QPushButton>(d, "mode0"));
    // The PIN dialog left: nothing is sent, the dialog stays.
    DialogScript::push("WaiterLoginDialog", std::nullopt);
    // Runs the submit to its end, so the missing request can be checked straight away without a
    // wait.
    testenv::run(d->submit());
    EXPECT_TRUE(server.requestsTo("update_order").empty());
    EXPECT_FALSE(p->done);
    // The same dialog is submitted again, this time with the PIN dialog answering true. The mode
    // chosen earlier is still set.
    DialogScript::push("WaiterLoginDialog", QVariant(true));
    testenv::run(d->submit());
    ASSERT_TRUE(testenv::waitUntil([&] { return p->done; }));
    ASSERT_TRUE(*p->result);
    // This flag tells the caller that an update went through; after a plain cancel it is false.
    EXPECT_TRUE((*p->result)->updated);
    EXPECT_EQ(toasts().back(), tr("order_update_msg"));
    const auto reqs = server.requestsTo("update_order");
    ASSERT_EQ(reqs.size(), 1u);
    // The two fields of the caller's payload come back unchanged among those the dialog added. The
    // reason is the preselected first one, and "1" is the id of Cash. The expected time is a fixed
    // text, so this check needs a fixed clock in the test environment.
    EXPECT_EQ(reqs[0].json(), J(R"({"refund_amount":"129.80","order_id":"77","rest_unique_id":"U204","restaurant_id":"204",
                                   "cancellation_reason":"Customer changed their mind",
                                   "cancellation_date_time":"2026-12-14 10:17:45","refund_amt_pay_mode":"1","user_id":"7"})"));
}

// A cancel or update whose answer was lost may have refunded the order: the
// next press asks first, and only a "yes" sends it again.
TEST_F(Cancel, ARefundWithoutAnAnswerAsksBeforeItGoesAgain)
{
    struct Case {
        const char *name;
        const char *endpoint;
        bool update;
    };
    // The two cases use different endpoints, so their request counts do not mix although the
    // requests are not cleared in between.
    const Case cases[] = {{"cancel", "cancel_order", false}, {"update", "update_order", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The request arrives but its answer does not, so the dialog cannot know whether the
        // refund was made.
        server.setReply(c.endpoint, Reply::dropped());
        orderdialogs::CancelOrderArgs a;
        a.order = order(R"({"order_id":"66","grand_total":"236.00","pay_mode":"2","order_type":"takeaway"})");
        a.orderId = QStringLiteral("66");
        a.isUpdate = c.update;
        // Only an update brings its own amount and payload; for a cancel the refund comes from the
        // order.
        if (c.update) {
            a.refundAmt = 129.8;
            a.updateData = J(R"({"refund_amount":"129.80","order_id":"66"})");
        }
        serverHolds(a.order);
        auto p = start(orderdialogs::openCancelOrder(&window, a));
        auto *d = waitFor<CancelOrderDialog>();
        ASSERT_NE(d, nullptr);
        tap(find<QPushButton>(d, "mode0"));
        testenv::run(d->submit());
        // The request was received once, which is why a silent second one could refund twice.
        ASSERT_EQ(server.requestsTo(c.endpoint).size(), 1u);
        EXPECT_FALSE(p->done);

        // Empties the script first, so that the question found in opened() belongs to the press
        // that follows.
        DialogScript::clear();
        DialogScript::push("TrevkoQuestionDialog", QVariant(QStringLiteral("no")));
        testenv::run(d->submit());
        EXPECT_TRUE(DialogScript::opened().contains("TrevkoQuestionDialog"));
        // After a "no" the count is unchanged and the dialog stays open for another try.
        EXPECT_EQ(server.requestsTo(c.endpoint).size(), 1u);
        EXPECT_FALSE(p->done);

        // From here on the server answers, so the repeated request can complete the dialog.
        server.setReply(c.endpoint, Reply::json(J(R"({"success":1})")));
        DialogScript::push("TrevkoQuestionDialog", QVariant(QStringLiteral("yes")));
        testenv::run(d->submit());
        ASSERT_TRUE(testenv::waitUntil([&] { return p->done; }));
        // Two in all: the one whose answer was lost and the one confirmed with "yes".
        EXPECT_EQ(server.requestsTo(c.endpoint).size(), 2u);
        DialogScript::clear();
    }
}

// The order type picks the endpoint and the names in the body: order_id with new_state for one
// endpoint, orderid with status for the other. The refund fields are sent only when a refund mode
// was asked.
TEST_F(Cancel, DeliveryChannelsAndTheirBodies)
{
    struct Row {
        const char *order;
        double refund;
        const char *endpoint;
        bool chips;
        std::vector<QString> keys;
    };
    // Buttons for the refund mode need both money received and a refund above zero. The unpaid
    // order with 250 and the paid one with 0 show none; the paid one with 250 and the part-paid
    // one with 40 do.
    const Row rows[] = {
        {R"({"order_id":"1","order_type":"bifrost","payment_status":"paid"})", 250, "outlet_online_order_update_status", true,
         {"cancellation_reason", "cancellation_date_time", "refund_amt_pay_mode", "refund_amount", "restaurant_id",
          "rest_unique_id", "order_id", "new_state", "user_id"}},
        {R"({"order_id":"2","order_type":"delivery","payment_status":"unpaid"})", 250, "delivery_update_status", false,
         {"cancellation_reason", "cancellation_date_time", "part_payment_flag", "restaurant_id", "rest_unique_id", "orderid",
          "status"}},
        {R"({"order_id":"3","order_type":"delivery","payment_status":"paid"})", 0, "delivery_update_status", false,
         {"cancellation_reason", "cancellation_date_time", "part_payment_flag", "restaurant_id", "rest_unique_id", "orderid",
          "status"}},
        {R"({"order_id":"4","order_type":"customer_app","part_payment_flag":"yes"})", 40, "outlet_online_order_update_status",
         true,
         {"cancellation_reason", "cancellation_date_time", "refund_amt_pay_mode", "refund_amount", "restaurant_id",
          "rest_unique_id", "order_id", "new_state", "user_id"}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.order);
        server.clearRequests();
        server.setReply(QString::fromLatin1(r.endpoint), Reply::json(J(R"({"success":1})")));
        orderdialogs::CancelDeliveryArgs a;
        a.order = order(r.order);
        a.orderId = a.order.orderId.value_or(QString());
        a.refundAmt = r.refund;
        auto p = start(orderdialogs::openCancelDeliveryOrder(&window, a));
        auto *d = waitFor<CancelDeliveryOrderDialog>();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->chipsShown(), r.chips);
        // The first press comes before a mode is chosen and must stop at the toast. The count of
        // one request further down confirms that it sent nothing.
        if (r.chips) {
            press(d, "submit");
            EXPECT_EQ(toasts().back(), tr("empty_payment_type"));
            tap(find<QPushButton>(d, "mode1"));
        }
        press(d, "submit");
        ASSERT_TRUE(testenv::waitUntil([&] { return p->done; }));
        // A delivery cancel answers with a plain true or false and not with the details an order
        // cancel returns.
        EXPECT_TRUE(*p->result);
        const auto reqs = server.requestsTo(QString::fromLatin1(r.endpoint));
        ASSERT_EQ(reqs.size(), 1u);
        EXPECT_EQ(reqs[0].formKeys(), r.keys);
        if (r.chips) {
            // The expected text is made with the formatter from the row's number, so the amount
            // must follow the order text's number format.
            EXPECT_EQ(reqs[0].field("refund_amount"), ordertext::fmt(PrintFormat(nullptr), r.refund));
        }
    }
}

// This channel takes the reason both as text and as a position in the list.
TEST_F(Cancel, WerafoodRejectionPositionAndTypedReason)
{
    // Inventory is switched on here, yet the request carries "no" without a tap, while the order
    // cancel dialog starts at "yes".
    KeyConst::saveString("truck_inv", QStringLiteral("true"));
    server.setReply("werafoods_update_online_order_status", Reply::json(J(R"({"success":1})")));
    orderdialogs::CancelDeliveryArgs a;
    a.order = order(R"({"order_id":"31","order_type":"werafood","payment_status":"paid"})");
    a.orderId = QStringLiteral("31");
    auto p = start(orderdialogs::openCancelDeliveryOrder(&window, a));
    auto *d = waitFor<CancelDeliveryOrderDialog>();
    ASSERT_NE(d, nullptr);
    // The count matters for the rejection_id check below, which expects the position of the last
    // reason.
    ASSERT_EQ(d->reasons().size(), 5);
    EXPECT_FALSE(d->chipsShown()); // nothing goes back: refund 0
    otherReason(d, "Rain");
    press(d, "submit");
    ASSERT_TRUE(testenv::waitUntil([&] { return p->done; }));
    const auto reqs = server.requestsTo("werafoods_update_online_order_status");
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].field("cancellation_reason"), "Rain");
    // The position counts from one: the last of five reasons is index 4 and is sent as "5". The
    // typed text replaces only the wording.
    EXPECT_EQ(reqs[0].field("rejection_id"), "5");
    EXPECT_EQ(reqs[0].field("inventory_consume"), "no");
    EXPECT_EQ(reqs[0].field("new_state"), "4");
}

// For this order type the reasons come from the channel's own list, and the body carries the id of
// the chosen one. A reason about stock also lets the user mark the items concerned.
TEST_F(Cancel, ZomatoRejectionWithOutOfStockItems)
{
    server.setReply("online_order_update_status", Reply::json(J(R"({"success":1})")));
    orderdialogs::CancelDeliveryArgs a;
    // Three items with distinct dish ids, so that both the choice and its order can be read back
    // from the request.
    a.order = order(R"({"order_id":"41","order_type":"zomato","payment_status":"paid","order_details":[
        {"orderdetailid":"a","dishid":"501","dishname":"Paneer Roll"},
        {"orderdetailid":"b","dishid":"502","dishname":"Lassi"},
        {"orderdetailid":"c","dishid":"503","dishname":"Kulfi"}]})");
    a.orderId = QStringLiteral("41");
    a.refundAmt = 300;
    a.rejectionList = J(R"([{"id":7,"message":"Kitchen closed"},{"id":8,"message":"Items out of stock"}])");
    auto p = start(orderdialogs::openCancelDeliveryOrder(&window, a));
    auto *d = waitFor<CancelDeliveryOrderDialog>();
    ASSERT_NE(d, nullptr);
    // The order is paid and the refund is 300, yet no refund mode is asked for this order type.
    EXPECT_FALSE(d->chipsShown());
    // The control for marking items does not exist until the matching reason is chosen.
    EXPECT_EQ(find<QWidget>(d, "outOfStock"), nullptr);
    // The reason through the pick list.
    DialogScript::push("ReasonDialog", QVariant(QStringLiteral("Items out of stock")));
    testenv::run(d->pickReason());
    EXPECT_FALSE(d->typedField()->isVisibleTo(d)); // never for zomato, even on the last entry
    ASSERT_NE(find<QWidget>(d, "outOfStock"), nullptr);
    // Started without waiting for its end, because the test itself has to operate the list that
    // opens.
    auto oos = startVoid(d->pickOutOfStock());
    auto *pick = waitFor<Outofstockitemdialog>();
    ASSERT_NE(pick, nullptr);
    // Rows are tapped as third, then first, to show that the ids go out in the order of tapping:
    // "503,501".
    pick->tapRow(2);
    pick->tapRow(0);
    pick->submit();
    ASSERT_TRUE(testenv::waitUntil([&] { return oos->done; }));
    ASSERT_EQ(d->marked().size(), 2u);
    press(d, "submit");
    ASSERT_TRUE(testenv::waitUntil([&] { return p->done; }));
    const auto reqs = server.requestsTo("online_order_update_status");
    ASSERT_EQ(reqs.size(), 1u);
    // The body has neither refund fields nor a cancellation reason and time; the rejection fields
    // take their place.
    EXPECT_EQ(reqs[0].formKeys(), (std::vector<QString>{"rejection_message_id", "vendor_rejection_message", "item_id",
                                                        "restaurant_id", "rest_unique_id", "order_id", "new_state",
                                                        "user_id"}));
    // The id comes from the entry whose message was picked, which is 8 for the second one.
    EXPECT_EQ(reqs[0].field("rejection_message_id"), "8");
    EXPECT_EQ(reqs[0].field("item_id"), "503,501");
}

TEST_F(Cancel, ZomatoWithoutRejectionReasonsSendsNothingAndSaysWhy)
{
    server.setReply("online_order_update_status", Reply::json(J(R"({"success":1})")));
    orderdialogs::CancelDeliveryArgs a;
    a.order = order(R"({"order_id":"42","order_type":"zomato","payment_status":"paid","order_details":[]})");
    a.orderId = QStringLiteral("42");
    a.refundAmt = 300;
    // An empty list leaves nothing to choose, and the dialog does not fall back to its usual
    // reasons.
    a.rejectionList = Json::array();
    auto p = start(orderdialogs::openCancelDeliveryOrder(&window, a));
    auto *d = waitFor<CancelDeliveryOrderDialog>();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->reasons().isEmpty());
    auto *why = find<QLabel>(d, "noReasons");
    ASSERT_NE(why, nullptr);
    EXPECT_TRUE(why->isVisibleTo(d));
    EXPECT_EQ(why->text(), tr("no_rejection_reasons"));
    press(d, "submit");
    ASSERT_FALSE(toasts().empty());
    EXPECT_EQ(toasts().back(), tr("no_rejection_reasons"));
    // Gives a request sent by mistake the time to arrive before its absence is checked.
    testenv::waitUntil([] { return false; }, 50);
    EXPECT_TRUE(server.requestsTo("online_order_update_status").empty());
    EXPECT_FALSE(p->done); // not cancelled: the order stays as it is

    // With reasons the dialog says nothing of the kind.
    CancelDeliveryOrderDialog withReasons([] {
        orderdialogs::CancelDeliveryArgs b;
        b.order = order(R"({"order_id":"43","order_type":"zomato"})");
        b.orderId = QStringLiteral("43");
        b.rejectionList = J(R"([{"id":7,"message":"Kitchen closed"}])");
        return b;
    }());
    // The label is not even created when there are reasons, so a null pointer is the right answer
    // here.
    EXPECT_EQ(find<QLabel>(&withReasons, "noReasons"), nullptr);
}

// A "success" of 0 counts as a refusal although the request itself was answered.
TEST_F(Cancel, RefusedStatusKeepsTheDialogOpen)
{
    server.setReply("delivery_update_status", Reply::json(J(R"({"success":0})")));
    // The order has no payment status and the arguments set no refund amount, so the submit is not
    // held up by a missing refund mode.
    CancelDeliveryOrderDialog d([] {
        orderdialogs::CancelDeliveryArgs a;
        a.order = order(R"({"order_id":"9","order_type":"delivery"})");
        a.orderId = QStringLiteral("9");
        return a;
    }());
    window.show();
    // Returns once the refusal has been handled, so the request and the kept reason can be checked
    // directly.
    testenv::run(d.submit());
    EXPECT_EQ(server.requestsTo("delivery_update_status").size(), 1u);
    EXPECT_EQ(d.chosenReason(), tr("reason_list1")); // choices kept
}

// A canteen sale cancelled with its money back on the card: once the
// server confirms, this counter's copy of the card has it back, so the next
// sale is checked against the whole balance.
TEST_F(Cancel, MoneyBackOnACanteenCardIsBackOnThisCountersCopy)
{
    // Canteen mode together with the wallet name sets up the card as the place the money goes back
    // to.
    KeyConst::saveVal("canteen", true);
    KeyConst::saveString("wallet_name", QStringLiteral("Canteen card"));
    server.setReply("cancel_order", Reply::json(J(R"({"success":1})")));
    CustomerPojo c;
    c.id = QStringLiteral("55");
    c.name = QStringLiteral("Ravi");
    c.phoneNo = QStringLiteral("9800000001");
    CardPojo card;
    card.id = QStringLiteral("m1");
    card.cardNumber = QStringLiteral("C-1");
    card.currentBalance = QStringLiteral("40.00"); // 100 less the sale of 60
    c.cardData = std::vector<CardPojo>{card};
    DBCustomer::addCust(c);
    DBCustomer::updateCust(c);
    const auto balance = [] {
        const auto found = DBCustomer::searchCustomer(QStringLiteral("9800000001"));
        return found.empty() || !found[0].cardData || found[0].cardData->empty()
                   ? QString("<none>")
                   : found[0].cardData->front().currentBalance.value_or(QString());
    };
    orderdialogs::CancelOrderArgs a;
    // The phone number and the card number match the stored customer and card, which lets the
    // refund find its way to this balance.
    a.order = order(R"({"order_id":"91","grand_total":"60.00","pay_mode":"-6","order_type":"takeaway",
                        "cust_phone":"9800000001","card_number":"C-1"})");
    a.orderId = QStringLiteral("91");
    serverHolds(a.order);
    auto p = start(orderdialogs::openCancelOrder(&window, a));
    auto *d = waitFor<CancelOrderDialog>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->refundShown(), "60.00");
    ASSERT_EQ(d->modes().back().id.value_or(""), "-6");
    // The wallet comes last, so its button is named after the last index; with Cash and Card
    // before it that is "mode2".
    const std::string wallet = "mode" + std::to_string(d->modes().size() - 1);
    tap(find<QPushButton>(d, wallet.c_str()));
    press(d, "submit");
    ASSERT_TRUE(testenv::waitUntil([&] { return p->done; }));
    ASSERT_TRUE(*p->result);
    ASSERT_EQ(server.requestsTo("cancel_order").size(), 1u);
    EXPECT_EQ(server.requestsTo("cancel_order")[0].field("refund_amt_pay_mode"), "-6");
    // The stored 40.00 plus the refund of 60.00 gives 100.00.
    EXPECT_EQ(balance(), "100.00");
}

// A return recorded at another till while the cancel (or update) dialog of
// a paid bill is open: the refund shown came from the read at the tap, so
// the confirm reads the order and its returns again and, as B was given
// back meanwhile, sends nothing and says the order changed.
TEST_F(Cancel, AReturnAtAnotherTillWhileTheDialogIsOpenStopsTheConfirm)
{
    // One bill with two lines: A for 100 and B for 50, which makes the total of 150.
    const char *paid150 = R"({"order_id":"95","order_no":"DM-95","order_type":"takeaway","status":"3","pay_mode":"1",
      "payment_mode":"Cash","grand_total":"150.00","order_details":[
        {"orderdetailid":"LA","dishid":"1","dishname":"A","quantity":"1","price":"100","priceperdish":"100","status":"2"},
        {"orderdetailid":"LB","dishid":"2","dishname":"B","quantity":"1","price":"50","priceperdish":"50","status":"2"}]})";
    struct Case {
        const char *name;
        bool update;
        const char *endpoint;
        const char *shown; // the refund from the read at the tap
    };
    // The cancel gives back the whole bill and the update only line B, so the amounts shown are
    // 150.00 and 50.00.
    const Case cases[] = {
        {"cancel", false, "cancel_order", "150.00"},
        {"update taking B out", true, "update_order", "50.00"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        server.setReply(c.endpoint, Reply::json(J(R"({"success":1})")));
        orderdialogs::CancelOrderArgs a;
        a.order = order(paid150);
        a.orderId = QStringLiteral("95");
        a.isUpdate = c.update;
        if (c.update) {
            a.refundAmt = 50;
            // The payload takes out line LB, the same item that the other till gives back below.
            a.updateData = J(R"({"refund_amount":"50.00","order_id":"95","order_detail_ids":"LB"})");
        }
        serverHolds(a.order);
        auto p = start(orderdialogs::openCancelOrder(&window, a));
        auto *d = waitFor<CancelOrderDialog>();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->refundShown(), c.shown);
        tap(find<QPushButton>(d, "mode0"));

        // Another till takes B back for cash.
        server.setReply("get_order_returns", Reply::json(J(R"({"success":1,"returned":{"2":"1"}})")));
        // Remembers how many toasts there were, so that the first new one can be checked and an
        // older message cannot pass for it. The local name hides the method, hence this-> in the
        // calls.
        const size_t toasts = this->toasts().size();
        press(d, "submit");
        // Waits for either outcome. If a refund is wrongly sent, the loop ends there and the next
        // check reports the amount.
        ASSERT_TRUE(testenv::waitUntil([&] { return p->done || !server.requestsTo(c.endpoint).empty(); }));
        // The text after << is evaluated only when the check fails, so index 0 is not read from an
        // empty list when all is well.
        EXPECT_TRUE(server.requestsTo(c.endpoint).empty())
            << "refund sent: "
            << (c.update ? server.requestsTo(c.endpoint)[0].json().value("refund_amount", Json("")).get<std::string>()
                         : server.requestsTo(c.endpoint)[0].field("refund_amount").toStdString());
        // The stop must come from reading the returns again, so at least one such request has to
        // be there.
        EXPECT_GE(server.requestsTo("get_order_returns").size(), 1u);
        ASSERT_TRUE(testenv::waitUntil([&] { return p->done; }));
        ASSERT_TRUE(*p->result);
        // The caller learns that the order changed, and updated stays false for the update case
        // too, since nothing was written.
        EXPECT_TRUE((*p->result)->changed);
        EXPECT_FALSE((*p->result)->updated);
        EXPECT_EQ(this->toasts().size() > toasts ? this->toasts()[toasts] : QString("<no toast>"),
                  tr("order_changed_elsewhere"));
    }
}

// The same for a delivery order's and the bill counter's cancel: the confirm
// reads again the way the tap did, and a return since stops the refund.
TEST_F(Cancel, ADeliveryCancelAfterAReturnAtAnotherTillSendsNothing)
{
    const char *paid150 = R"({"success":1,"order_id":"96","order_no":"DM-96","order_type":"customer_app","status":"3",
      "pay_mode":"1","payment_mode":"Cash","payment_status":"paid","grand_total":"150.00","order_details":[
        {"orderdetailid":"LA","dishid":"1","dishname":"A","quantity":"1","price":"100","priceperdish":"100","status":"2"},
        {"orderdetailid":"LB","dishid":"2","dishname":"B","quantity":"1","price":"50","priceperdish":"50","status":"2"}]})";
    // The first case matters as much as the second: a check that stopped each cancel would pass
    // the second one alone.
    struct Case {
        const char *name;
        const char *returnsAtConfirm;
        bool sent;
    };
    const Case cases[] = {
        {"nothing returned since the tap", "{}", true},
        {"B returned at another till", R"({"2":"1"})", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        server.setReply("outlet_online_order_update_status", Reply::json(J(R"({"success":1})")));
        server.setReply("get_delivery_order_details", Reply::json(J(paid150)));
        // The returns are set back to none at the start of each case, as the previous pass has
        // replaced them.
        server.setReply("get_order_returns", Reply::json(J(R"({"success":1,"returned":{}})")));
        orderdialogs::CancelDeliveryArgs a;
        a.order = order(paid150);
        a.orderId = QStringLiteral("96");
        a.refundAmt = 150;
        // Tells the dialog how to fetch the order again at the confirm. The order replies set
        // above are what this fetch gets.
        a.reread = orderrecheck::deliveryFetch(QStringLiteral("96"));
        auto p = start(orderdialogs::openCancelDeliveryOrder(&window, a));
        auto *d = waitFor<CancelDeliveryOrderDialog>();
        ASSERT_NE(d, nullptr);
        tap(find<QPushButton>(d, "mode0"));
        // The reply changes between opening and confirming, which is where the other till's return
        // falls.
        server.setReply("get_order_returns",
                        Reply::json(Json{{"success", 1}, {"returned", J(c.returnsAtConfirm)}}));
        const size_t toasts = this->toasts().size();
        press(d, "submit");
        // The dialog ends in both cases; only the answer tells them apart, true when the cancel
        // was sent and false when it was stopped.
        ASSERT_TRUE(testenv::waitUntil([&] { return p->done; }));
        EXPECT_EQ(*p->result, c.sent);
        const auto reqs = server.requestsTo("outlet_online_order_update_status");
        ASSERT_EQ(reqs.size(), c.sent ? 1u : 0u);
        if (c.sent) {
            EXPECT_EQ(reqs[0].field("refund_amount"), "150.00");
        } else {
            EXPECT_EQ(this->toasts().size() > toasts ? this->toasts()[toasts] : QString("<no toast>"),
                      tr("order_changed_elsewhere"));
        }
    }
}
