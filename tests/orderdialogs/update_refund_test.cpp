// The update of a placed order, all the way from the update screen through
// the re-pricing and the confirmation to "update_order" on the fake server:
// what goes back is what the lines taken out cost after the order's
// discounts, and the order's other charges stay on it.

#include "dialogs_fixture.h"
#include "database/db_dishes.h"
#include "database/db_order.h"
#include "flows/server_order_after.h"
#include "model/send_order_pojo.h"
#include "screens/orders/update_order_screen.h"
#include "ui/common/routegenerator.h"
#include "ui/orderactions/cancel_order_dialog.h"
#include "ui/orderactions/update_pm_dialog.h"

#include <QLabel>
#include <QPushButton>

using namespace dlgfix;

namespace {

// Checks what an update of, or a return from, a placed order sends to the server and to Reelo, and
// what it does to the device's own copy and stock. Most tests push the update screen on a real
// Navigator, tick the lines to take out, go through re-pricing and confirmation, and then read the
// requests the fake server received. The return tests call orderafter::afterReturn() directly. The
// order handed to the screen and the one held by the server must be the same, and requests are
// cleared between cases because the checks count them.
class UpdateRefund : public OrderDialogs {
protected:
    void SetUp() override
    {
        OrderDialogs::SetUp();
        // Cash comes first, so the button "mode0" in the confirmation stands for mode "1", the id
        // expected in refund_amt_pay_mode.
        storeModes({mode("1", "Cash"), mode("2", "Card")});
        server.setReply("update_order", Reply::json(J(R"({"success":1})")));
        // By default nothing was returned earlier; tests about returns replace this reply.
        server.setReply("get_order_returns", Reply::json(J(R"({"success":1,"returned":{}})")));
        Navigator::setRoot(&nav);
        nav.resize(800, 1000);
        nav.show();
        nav.pushReplacementNamed(QStringLiteral("QueueOrderList"));
    }
    void TearDown() override
    {
        while (nav.depth() > 0) nav.pop();
        // The root is cleared after the pages are popped and before the fixture goes away, since
        // nav is a member and the pointer would otherwise outlive it.
        Navigator::setRoot(nullptr);
        OrderDialogs::TearDown();
    }
    // The server holds the order as given: the update screen reads it again
    // at Continue.
    void hold(const Order_DetailPojo &o)
    {
        // The reply is the order's own JSON with the success flag added at the same level.
        Json held = o.toJson();
        held["success"] = 1;
        server.setReply("get_order_details", Reply::json(held));
    }
    Navigator nav;
};

// Two lines of 100 (L1, L2), an earlier cancelled one (L3); the members of
// `extra` are merged into the order.
Order_DetailPojo order(const char *extra, const char *lineDiscount = "0")
{
    // L3 has status "3", which marks it cancelled: its 50 is in none of the totals used by the
    // cases, and the update screen must not list it.
    Json o = J(R"({"order_id":"77","order_no":"DM-77","status":"3","pay_mode":"1","order_comment":"",
      "order_details":[
        {"orderdetailid":"L1","dishname":"Rice","quantity":"1","priceperdish":"100","price":"100","price_without_tax":"100","status":"2"},
        {"orderdetailid":"L2","dishname":"Dal","quantity":"1","priceperdish":"100","price":"100","price_without_tax":"100","status":"2"},
        {"orderdetailid":"L3","dishname":"Old","quantity":"1","priceperdish":"50","price":"50","price_without_tax":"50","status":"3"}]})");
    // Sets the discount on the two live lines; the cancelled one gets none, so the line discounts
    // add up to twice the given value.
    for (Json &l : o["order_details"])
        if (l["status"] != "3") l["discount"] = lineDiscount;
    // Members in `extra` replace those of the same name, which is how a case can change pay_mode
    // as well as add a charge.
    o.update(J(extra));
    return Order_DetailPojo::fromJson(o);
}

} // namespace

TEST_F(UpdateRefund, TheRemovedLineGoesBackAfterTheOrdersDiscountsAndTheChargesStay)
{
    struct Case {
        const char *name;
        Order_DetailPojo order;
        const char *refund;
        const char *grand;
    };
    // In each case refund and new total add up to the old total. With delivery, 230 splits into
    // 100 back and 130 kept, as the 30 stays on the order. The payment charge stays at 4 and is
    // not worked out again as 2 % of the smaller bill. With 60 % off, a line of 100 cost 40, so 40
    // goes back. In the spread case each line also carries 60 of the same 120, which must not be
    // taken off twice.
    const std::vector<Case> cases = {
        {"no charges", order(R"({"grand_total":"200.00"})"), "100.00", "100.00"},
        {"delivery charge 30", order(R"({"grand_total":"230.00","delivery_charge":"30"})"), "100.00", "130.00"},
        {"tip 20", order(R"({"grand_total":"220.00","tip":"{\"tip_amount\":\"20\"}"})"), "100.00", "120.00"},
        {"packaging 10 and service 5",
         order(R"({"grand_total":"215.00","packaging_charge":"10","service_charge":"5"})"), "100.00", "115.00"},
        {"payment charge 4", order(R"({"grand_total":"204.00",
            "extra_charges":"[{\"payment_mode_name\":\"Card\",\"charges_per\":\"2\",\"charges_value\":\"4\"}]"})"),
         "100.00", "104.00"},
        {"60 % bill discount on the order",
         order(R"({"grand_total":"80.00","discount":"{\"discount_amount\":\"120\",\"discount_per\":\"60\"}"})"), "40.00",
         "40.00"},
        {"60 % bill discount spread over the lines",
         order(R"({"grand_total":"80.00","discount":"{\"discount_amount\":\"120\",\"discount_per\":\"60\"}"})", "60"),
         "40.00", "40.00"},
        {"bill discount and delivery",
         order(R"({"grand_total":"130.00","delivery_charge":"30","discount":"{\"discount_amount\":\"100\",\"discount_per\":\"50\"}"})"),
         "50.00", "80.00"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        // Filled when the pushed page closes with its result; until then it is empty, which is how
        // the test knows that the whole flow has ended. It is shared because the coroutine writes
        // to it after this statement has returned.
        auto closed = std::make_shared<std::optional<std::any>>();
        RouteMap args;
        hold(c.order);
        args[QStringLiteral("detail")] = std::any(c.order);
        args[QStringLiteral("id")] = std::any(QStringLiteral("77"));
        // The lambda takes everything as parameters and captures nothing: parameters are copied
        // into the coroutine's frame, while captures would die with the temporary lambda at the
        // first suspension. A QCoro task starts running at the call, so the screen is already on
        // top in the next statement.
        [](Navigator *n, std::any a, std::shared_ptr<std::optional<std::any>> out) -> QCoro::Task<void> {
            *out = co_await n->pushNamed(QStringLiteral("UpdateOrder"), a);
        }(&nav, std::any(args), closed);
        auto *s = qobject_cast<UpdateOrderScreen *>(nav.topPage());
        ASSERT_NE(s, nullptr);
        // L1 and L2; the cancelled L3 is left out.
        ASSERT_EQ(s->shown().size(), 2u);
        // A tick means that the line is to be taken out, not kept.
        tap(find<QWidget>(s, "row_L2"));
        ASSERT_EQ(s->ticked(), QStringList{"L2"});
        press(s, "btn_continue");

        auto *repricing = waitFor<UpdatePaymentMode>();
        ASSERT_NE(repricing, nullptr);
        // The dialog must finish loading before its total is read or Continue is pressed.
        ASSERT_TRUE(testenv::waitUntil([&] { return !repricing->loading(); }));
        EXPECT_EQ(find<QLabel>(repricing, "grandTotal")->text(), QStringLiteral("Rs ") + c.grand);
        press(repricing, "continue");
        auto *confirm = waitFor<CancelOrderDialog>();
        ASSERT_NE(confirm, nullptr);
        EXPECT_EQ(confirm->refundShown(), c.refund);
        tap(find<QPushButton>(confirm, "mode0"));
        press(confirm, "submit");
        // The server has answered and the screen has closed by then, so the request can be counted
        // without another wait.
        ASSERT_TRUE(testenv::waitUntil([&] { return closed->has_value(); }));
        const auto reqs = server.requestsTo("update_order");
        ASSERT_EQ(reqs.size(), 1u);
        const Json body = reqs[0].json();
        // Both amounts are sent as text with two decimals, and they must equal what the two
        // dialogs showed to the cashier.
        EXPECT_EQ(body["refund_amount"], c.refund);
        EXPECT_EQ(body["grand_total"], c.grand);
        EXPECT_EQ(body["order_detail_ids"], "L2");
        EXPECT_EQ(body["refund_amt_pay_mode"], "1");
    }
}

// Taking a line off an order nobody paid gives nothing back: refund 0 and
// no refund mode asked; a paid order still gets back what it paid beyond
// the new total.
TEST_F(UpdateRefund, AnUnpaidOrderUpdatesWithoutARefund)
{
    struct Case {
        const char *name;
        Order_DetailPojo order;
        const char *refund;
        bool asksMode;
    };
    // An order held with pay_mode "-1" or on credit with mode "6" has received no money, so taking
    // out 100 only lowers the total from 200 to 100. The third case keeps the default pay_mode "1"
    // and does get the 100 back.
    const std::vector<Case> cases = {
        {"held, never paid", order(R"({"grand_total":"200.00","pay_mode":"-1"})"), "0.00", false},
        {"on credit", order(R"({"grand_total":"200.00","pay_mode":"6","payment_mode":"RNPL"})"), "0.00", false},
        {"paid", order(R"({"grand_total":"200.00"})"), "100.00", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        auto closed = std::make_shared<std::optional<std::any>>();
        RouteMap args;
        hold(c.order);
        args[QStringLiteral("detail")] = std::any(c.order);
        args[QStringLiteral("id")] = std::any(QStringLiteral("77"));
        [](Navigator *n, std::any a, std::shared_ptr<std::optional<std::any>> out) -> QCoro::Task<void> {
            *out = co_await n->pushNamed(QStringLiteral("UpdateOrder"), a);
        }(&nav, std::any(args), closed);
        auto *s = qobject_cast<UpdateOrderScreen *>(nav.topPage());
        ASSERT_NE(s, nullptr);
        tap(find<QWidget>(s, "row_L2"));
        press(s, "btn_continue");
        auto *repricing = waitFor<UpdatePaymentMode>();
        ASSERT_NE(repricing, nullptr);
        ASSERT_TRUE(testenv::waitUntil([&] { return !repricing->loading(); }));
        press(repricing, "continue");
        auto *confirm = waitFor<CancelOrderDialog>();
        ASSERT_NE(confirm, nullptr);
        EXPECT_EQ(confirm->refundShown(), c.refund);
        // Looks for the first mode button as a sign that a refund mode is asked for at all; it
        // must be absent when nothing goes back.
        EXPECT_EQ(find<QPushButton>(confirm, "mode0") != nullptr, c.asksMode);
        if (c.asksMode) tap(find<QPushButton>(confirm, "mode0"));
        press(confirm, "submit");
        ASSERT_TRUE(testenv::waitUntil([&] { return closed->has_value(); }));
        const auto reqs = server.requestsTo("update_order");
        ASSERT_EQ(reqs.size(), 1u);
        const Json body = reqs[0].json();
        EXPECT_EQ(body["refund_amount"], c.refund);
        EXPECT_EQ(body["grand_total"], "100.00");
        // Without a refund the mode is sent as an empty string.
        EXPECT_EQ(body["refund_amt_pay_mode"], c.asksMode ? "1" : "");
    }
}

namespace {

// A take-away order of 150 (A 100, B 50) this device took, as the server
// holds it, and its outbox row.
const char *kTakenHere = R"({"order_id":"77","order_no":"DM-77","order_type":"Take Away","status":"3","pay_mode":"1",
  "payment_mode":"Cash","is_split":"no","order_time":"2026-12-14 09:00:00","grand_total":"150.00","order_comment":"",
  "order_details":[
    {"orderdetailid":"L1","dishid":"1","dishname":"A","quantity":"1","priceperdish":"100","price":"100","price_without_tax":"100","status":"2"},
    {"orderdetailid":"L2","dishid":"2","dishname":"B","quantity":"1","priceperdish":"50","price":"50","price_without_tax":"50","status":"2"}]})";

// Stores the device's copy and returns its row id as text. It shares the order number DM-77 and
// the dish ids with the server's order, but its lines are built without the server's line ids L1
// and L2, so the test recognises the remaining line by its dishid.
QString storeTakenHere()
{
    SendOrderPojo o;
    o.orderNo = QStringLiteral("DM-77");
    o.restaurantId = QStringLiteral("204");
    o.restUniqueId = QStringLiteral("U204");
    o.orderTime = QStringLiteral("2026-12-14 09:00:00");
    o.orderType = QStringLiteral("Take Away");
    o.payMode = QStringLiteral("1");
    o.grandTotal = QStringLiteral("150.00");
    o.totalAmt = QStringLiteral("150.00");
    o.order = std::vector<Order>{Order{.dishid = QStringLiteral("1"), .price = QStringLiteral("100.00"), .quantity = QStringLiteral("1")},
                                 Order{.dishid = QStringLiteral("2"), .price = QStringLiteral("50.00"), .quantity = QStringLiteral("1")}};
    return QString::number(DBOrder::addOrder(LocalOrderPojo(QStringLiteral("yes"), qs(o.toJson(true).dump()),
                                                            QStringLiteral("2026-12-14 09:00:00"), QStringLiteral("u1"))));
}

// Reads the row again through DBOrder, so a call made after the update gives the order as it was
// rewritten.
Json stored(const QString &id) { return Json::parse(DBOrder::getByOrderId(id).orderdata.value().toStdString()); }

} // namespace

// Every accepted change through "Update order" rewrites the device's copy:
// a line taken out leaves it with the remaining line and the new total; all
// lines taken out cancel it as the detail's own Cancel does (marked "4",
// the Reelo bill reverted).
TEST_F(UpdateRefund, TheDevicesCopyFollowsTheUpdate)
{
    KeyConst::saveVal("reelo", true);
    server.setReply("reelo_revert_points_delete_bill", Reply::json(J(R"({"success":1})")));
    server.setReply("cancel_order", Reply::json(J(R"({"success":1})")));
    struct Case {
        const char *name;
        QStringList ticked;
    };
    // Taking out B leaves 150 - 50 = 100 and goes through "update_order". Taking out both lines
    // leaves nothing to price, so that case goes through "cancel_order" instead.
    const Case cases[] = {{"B taken out", {"L2"}}, {"every line taken out", {"L1", "L2"}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases store an order with the same number, so the row of the case before has to go
        // first.
        DBOrder::deleteAll();
        server.clearRequests();
        const QString row = storeTakenHere();
        auto closed = std::make_shared<std::optional<std::any>>();
        RouteMap args;
        hold(Order_DetailPojo::fromJson(J(kTakenHere)));
        args[QStringLiteral("detail")] = std::any(Order_DetailPojo::fromJson(J(kTakenHere)));
        args[QStringLiteral("id")] = std::any(QStringLiteral("77"));
        [](Navigator *n, std::any a, std::shared_ptr<std::optional<std::any>> out) -> QCoro::Task<void> {
            *out = co_await n->pushNamed(QStringLiteral("UpdateOrder"), a);
        }(&nav, std::any(args), closed);
        auto *s = qobject_cast<UpdateOrderScreen *>(nav.topPage());
        ASSERT_NE(s, nullptr);
        for (const QString &id : c.ticked) tap(find<QWidget>(s, qPrintable(QStringLiteral("row_") + id)));
        // Taking out every line brings up a question first. Its answer is queued before Continue
        // is pressed, because that press is what opens it.
        if (c.ticked.size() == 2) DialogScript::push("ConfirmationAlert", QVariant(QStringLiteral("yes")));
        press(s, "btn_continue");
        // Re-pricing only comes up while a line is left; a full removal goes straight to the
        // confirmation.
        if (c.ticked.size() == 1) {
            auto *repricing = waitFor<UpdatePaymentMode>();
            ASSERT_NE(repricing, nullptr);
            ASSERT_TRUE(testenv::waitUntil([&] { return !repricing->loading(); }));
            press(repricing, "continue");
        }
        auto *confirm = waitFor<CancelOrderDialog>();
        ASSERT_NE(confirm, nullptr);
        tap(find<QPushButton>(confirm, "mode0"));
        press(confirm, "submit");
        ASSERT_TRUE(testenv::waitUntil([&] { return closed->has_value(); }));
        const Json d = stored(row);
        if (c.ticked.size() == 1) {
            ASSERT_EQ(server.requestsTo("update_order").size(), 1u);
            EXPECT_EQ(d["grand_total"], "100.00");
            EXPECT_EQ(d["total_amt"], "100.00");
            ASSERT_EQ(d["order"].size(), 1u);
            EXPECT_EQ(d["order"][0]["dishid"], "1");
            // The remaining order must not be marked as cancelled, so the member has to be missing
            // altogether.
            EXPECT_FALSE(d.contains("order_status"));
            // Reelo hears of the bill that is left before the next case starts counting.
            ASSERT_TRUE(testenv::waitUntil(
                [&] { return server.requestsTo("reelo_add_award_points_to_customer_by_fetching_bill").size() == 1; }));
        } else {
            ASSERT_EQ(server.requestsTo("cancel_order").size(), 1u);
            EXPECT_EQ(d["order_status"], "4");
            // Waited for, as the request to Reelo may still be on its way when the screen closes.
            ASSERT_TRUE(testenv::waitUntil([&] { return server.requestsTo("reelo_revert_points_delete_bill").size() == 1; }));
            EXPECT_EQ(server.requestsTo("reelo_revert_points_delete_bill")[0].field("transaction_id"), "DM-77");
        }
    }
}

// An update that takes B (50) out of the order of 150: B's stock comes back
// when the cashier says so, Reelo's bill is posted again at what is left,
// and a B already returned through Return / Refund is not paid back again.
TEST_F(UpdateRefund, AnUpdateTellsStockAndReeloAndCountsWhatWasReturned)
{
    KeyConst::saveVal("reelo", true);
    KeyConst::saveString("truck_inv", QStringLiteral("true"));
    server.setReply("reelo_revert_points_delete_bill", Reply::json(J(R"({"success":1})")));
    server.setReply("reelo_add_award_points_to_customer_by_fetching_bill", Reply::json(J(R"({"success":1})")));
    struct Case {
        const char *name;
        const char *returned; // get_order_returns "returned"
        const char *refund;
    };
    // The returned map goes from dish id to quantity, so {"2":"1"} says that one B came back
    // earlier. Its 50 was paid back then, which leaves 0.00 to refund now, though B still leaves
    // the order.
    const Case cases[] = {
        {"nothing returned before", "{}", "50.00"},
        {"B returned before", R"({"2":"1"})", "0.00"},
    };
    // B is a composite item that tracks its own stock, so the unit put back shows on B itself.
    DBDishes::addDishes(Json::array({Json{{"dishid", 2}, {"cusineid", "3"}, {"cusinenm", "Grocery"}, {"dishname", "B"},
                                          {"sold_by", "each"}, {"price", "50"}, {"item_type", "composite_item"},
                                          {"composite_item_track_stock", "true"}, {"in_stock", "12"}}}));
    // Reads the stock from the database at each call, so it can be polled until the update has
    // been written. The item must exist, since the result is dereferenced unchecked.
    auto stock = [] { return rec::colTextForm(*DBDishes::getItemById(QStringLiteral("2")), "currrentstock").toDouble(); };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Taken anew for each case, because the first case has already raised the stock by one and
        // the second must raise it once more.
        const double before = stock();
        server.clearRequests();
        server.setReply("get_order_returns", Reply::json(Json{{"success", 1}, {"returned", J(c.returned)}}));
        hold(Order_DetailPojo::fromJson(J(kTakenHere)));
        auto closed = std::make_shared<std::optional<std::any>>();
        RouteMap args;
        args[QStringLiteral("detail")] = std::any(Order_DetailPojo::fromJson(J(kTakenHere)));
        args[QStringLiteral("id")] = std::any(QStringLiteral("77"));
        [](Navigator *n, std::any a, std::shared_ptr<std::optional<std::any>> out) -> QCoro::Task<void> {
            *out = co_await n->pushNamed(QStringLiteral("UpdateOrder"), a);
        }(&nav, std::any(args), closed);
        auto *s = qobject_cast<UpdateOrderScreen *>(nav.topPage());
        ASSERT_NE(s, nullptr);
        tap(find<QWidget>(s, "row_L2"));
        press(s, "btn_continue");
        auto *repricing = waitFor<UpdatePaymentMode>();
        ASSERT_NE(repricing, nullptr);
        ASSERT_TRUE(testenv::waitUntil([&] { return !repricing->loading(); }));
        press(repricing, "continue");
        auto *confirm = waitFor<CancelOrderDialog>();
        ASSERT_NE(confirm, nullptr);
        EXPECT_EQ(confirm->refundShown(), c.refund);
        // The button is missing when the refund is 0.00, so it is tapped only if found.
        if (QPushButton *m = find<QPushButton>(confirm, "mode0")) tap(m);
        press(confirm, "submit");
        ASSERT_TRUE(testenv::waitUntil([&] { return closed->has_value(); }));
        ASSERT_EQ(server.requestsTo("update_order").size(), 1u);
        EXPECT_EQ(server.requestsTo("update_order")[0].json()["refund_amount"], c.refund);
        // This flag is expected in both cases: a refund of zero does not change what happens to
        // the stock.
        EXPECT_EQ(server.requestsTo("update_order")[0].json()["inventory_consume"], "yes");
        // B's one unit is back on the shelf.
        ASSERT_TRUE(testenv::waitUntil([&] { return stock() == before + 1; }));
        ASSERT_TRUE(testenv::waitUntil(
            [&] { return server.requestsTo("reelo_add_award_points_to_customer_by_fetching_bill").size() == 1; }));
        // Checked without a wait: once the new bill has arrived, the old one must already have
        // been reverted, exactly once.
        EXPECT_EQ(server.requestsTo("reelo_revert_points_delete_bill").size(), 1u);
        const Json bill = server.requestsTo("reelo_add_award_points_to_customer_by_fetching_bill")[0].json();
        // Searches the whole text for the member, wherever it is nested. This relies on dump()
        // writing compact JSON, with no space after the colon.
        EXPECT_EQ(bill.dump().find("\"amount\":\"100.00\"") != std::string::npos, true) << bill.dump();
    }
}

// Reelo's bill of an order that was placed with a Reelo redemption is posted
// again, after a return, with that redemption: the member's coupon or points
// still took that much off.
TEST_F(UpdateRefund, AReturnPostsReelosBillAgainWithTheRedemptionOfTheSale)
{
    KeyConst::saveVal("reelo", true);
    server.setReply("reelo_revert_points_delete_bill", Reply::json(J(R"({"success":1})")));
    server.setReply("reelo_add_award_points_to_customer_by_fetching_bill", Reply::json(J(R"({"success":1})")));
    DBDishes::addDishes(Json::array({Json{{"dishid", 1}, {"cusineid", "3"}, {"cusinenm", "Grocery"}, {"dishname", "A"},
                                          {"sold_by", "each"}, {"price", "100"}},
                                     Json{{"dishid", 2}, {"cusineid", "3"}, {"cusinenm", "Grocery"}, {"dishname", "B"},
                                          {"sold_by", "each"}, {"price", "50"}}}));
    // The two forms a redemption takes: a reward named by its id, or an amount taken off by
    // points.
    for (const char *redemption : {R"({"reward_id":"C10"})", R"({"redeemed_amount":"20.00"})"}) {
        SCOPED_TRACE(redemption);
        server.clearRequests();
        Json placed = J(kTakenHere);
        // The order keeps the redemption as a string of JSON, while the bill must carry it as an
        // object. That is why the check below parses the same text before comparing.
        placed["reelo_redemption"] = redemption;
        placed["cust_phone"] = "9000000011";
        // Returns one unit of dish 2, which is B. The call is not awaited, so the test polls for
        // the request that follows from it.
        orderafter::afterReturn(Order_DetailPojo::fromJson(placed), {{QStringLiteral("2"), 1}});
        const QString award = QStringLiteral("reelo_add_award_points_to_customer_by_fetching_bill");
        ASSERT_TRUE(testenv::waitUntil([&] { return server.requestsTo(award).size() == 1; }));
        Json bill = server.requestsTo(award)[0].json();
        EXPECT_EQ(bill["transaction"]["redemption"], J(redemption)) << bill.dump();
    }
    KeyConst::saveVal("reelo", false);
}

// Reelo hears of what is left after a return in the sale's own figures at
// the outlet's decimals: three plates for 255 with 5 off the bill (paid
// 250), one back, leave two for 166.67 at two decimals, never 166.666667.
TEST_F(UpdateRefund, AReturnTellsReeloWhatIsLeftAtTheOutletsDecimals)
{
    KeyConst::saveVal("reelo", true);
    server.setReply("reelo_revert_points_delete_bill", Reply::json(J(R"({"success":1})")));
    server.setReply("reelo_add_award_points_to_customer_by_fetching_bill", Reply::json(J(R"({"success":1})")));
    DBDishes::addDishes(Json::array({Json{{"dishid", 1}, {"cusineid", "3"}, {"cusinenm", "Grocery"}, {"dishname", "Plate"},
                                          {"sold_by", "each"}, {"price", "85"}}}));
    struct Case {
        const char *decimals;
        const char *amount; // of the bill left
        const char *rate;   // of the plates left
    };
    // Two of the three plates are left, so the amount is 250 * 2 / 3, rounded to 166.67 or
    // 166.667. The rate is the price of both plates together before the bill discount, 2 * 85 =
    // 170.
    const Case cases[] = {{"2", "166.67", "170.00"}, {"3", "166.667", "170.000"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.decimals);
        // Set before the return is handled, since the figures of the bill depend on it.
        KeyConst::saveString("dval", QString::fromLatin1(c.decimals));
        server.clearRequests();
        // The 5 off is on the bill and not on the line: the line still says 255 while grand_total
        // says 250. The return has to share out that 5 itself.
        const Json placed = J(R"({"order_id":"78","order_no":"DM-78","order_type":"Take Away","status":"3","pay_mode":"1",
          "payment_mode":"Cash","is_split":"no","order_time":"2026-12-14 09:00:00","grand_total":"250.00","amount":"255.00",
          "bill_amt_discount":"5.00","order_comment":"","order_details":[
            {"orderdetailid":"L1","dishid":"1","dishname":"Plate","quantity":"3","priceperdish":"85","price":"255","price_without_tax":"255","status":"2"}]})");
        orderafter::afterReturn(Order_DetailPojo::fromJson(placed), {{QStringLiteral("1"), 1}});
        const QString award = QStringLiteral("reelo_add_award_points_to_customer_by_fetching_bill");
        ASSERT_TRUE(testenv::waitUntil([&] { return server.requestsTo(award).size() == 1; }));
        const Json bill = server.requestsTo(award)[0].json();
        EXPECT_EQ(bill["transaction"]["amount"], c.amount) << bill.dump();
        ASSERT_EQ(bill["transaction"]["items"].size(), 1u) << bill.dump();
        // The quantity is what is left, 3 - 1, and it is sent as text.
        EXPECT_EQ(bill["transaction"]["items"][0]["quantity"], "2") << bill.dump();
        EXPECT_EQ(bill["transaction"]["items"][0]["rate"], c.rate) << bill.dump();
    }
    KeyConst::saveString("dval", std::nullopt);
    KeyConst::saveVal("reelo", false);
}

// An update after a return tells Reelo of what the customer kept: Plate,
// Bowl and Cup at 100 (paid 300), the Bowl returned, then the update takes
// the Cup out: Reelo's bill is the Plate at 100.00, not Plate and Bowl at 200.
TEST_F(UpdateRefund, AnUpdateAfterAReturnTellsReeloOnlyWhatTheCustomerKept)
{
    KeyConst::saveVal("reelo", true);
    server.setReply("reelo_revert_points_delete_bill", Reply::json(J(R"({"success":1})")));
    server.setReply("reelo_add_award_points_to_customer_by_fetching_bill", Reply::json(J(R"({"success":1})")));
    // Dish 2 is the Bowl, so the server reports it as already returned although its line is still
    // on the order.
    server.setReply("get_order_returns", Reply::json(J(R"({"success":1,"returned":{"2":"1"}})")));
    Json dishes = Json::array();
    int id = 1;
    // The ids count up with the names, so Plate is 1, Bowl 2 and Cup 3, matching the dishid of the
    // lines in the order below.
    for (const char *name : {"Plate", "Bowl", "Cup"})
        dishes.push_back(Json{{"dishid", id++}, {"cusineid", "3"}, {"cusinenm", "Grocery"}, {"dishname", name},
                              {"sold_by", "each"}, {"price", "100"}});
    DBDishes::addDishes(dishes);
    const Json placed = J(R"({"order_id":"77","order_no":"DM-77","order_type":"Take Away","status":"3","pay_mode":"1",
      "payment_mode":"Cash","is_split":"no","order_time":"2026-12-14 09:00:00","grand_total":"300.00","order_comment":"",
      "order_details":[
        {"orderdetailid":"L1","dishid":"1","dishname":"Plate","quantity":"1","priceperdish":"100","price":"100","price_without_tax":"100","status":"2"},
        {"orderdetailid":"L2","dishid":"2","dishname":"Bowl","quantity":"1","priceperdish":"100","price":"100","price_without_tax":"100","status":"2"},
        {"orderdetailid":"L3","dishid":"3","dishname":"Cup","quantity":"1","priceperdish":"100","price":"100","price_without_tax":"100","status":"2"}]})");
    hold(Order_DetailPojo::fromJson(placed));
    auto closed = std::make_shared<std::optional<std::any>>();
    RouteMap args;
    args[QStringLiteral("detail")] = std::any(Order_DetailPojo::fromJson(placed));
    args[QStringLiteral("id")] = std::any(QStringLiteral("77"));
    [](Navigator *n, std::any a, std::shared_ptr<std::optional<std::any>> out) -> QCoro::Task<void> {
        *out = co_await n->pushNamed(QStringLiteral("UpdateOrder"), a);
    }(&nav, std::any(args), closed);
    auto *s = qobject_cast<UpdateOrderScreen *>(nav.topPage());
    ASSERT_NE(s, nullptr);
    tap(find<QWidget>(s, "row_L3"));
    press(s, "btn_continue");
    auto *repricing = waitFor<UpdatePaymentMode>();
    ASSERT_NE(repricing, nullptr);
    ASSERT_TRUE(testenv::waitUntil([&] { return !repricing->loading(); }));
    press(repricing, "continue");
    auto *confirm = waitFor<CancelOrderDialog>();
    ASSERT_NE(confirm, nullptr);
    // Only the Cup's 100 goes back now; the Bowl's return must not raise or lower it.
    EXPECT_EQ(confirm->refundShown(), "100.00");
    if (QPushButton *m = find<QPushButton>(confirm, "mode0")) tap(m);
    press(confirm, "submit");
    ASSERT_TRUE(testenv::waitUntil([&] { return closed->has_value(); }));
    ASSERT_EQ(server.requestsTo("update_order").size(), 1u);
    // The order's own total still counts the Bowl: 300 - 100 = 200. Only the bill for Reelo takes
    // the earlier return off as well, which gives the 100.00 checked below.
    EXPECT_EQ(server.requestsTo("update_order")[0].json()["grand_total"], "200.00");
    const QString award = QStringLiteral("reelo_add_award_points_to_customer_by_fetching_bill");
    ASSERT_TRUE(testenv::waitUntil([&] { return server.requestsTo(award).size() == 1; }));
    const Json bill = server.requestsTo(award)[0].json();
    EXPECT_EQ(bill["transaction"]["amount"], "100.00") << bill.dump();
    // A single item proves that both the Cup, taken out now, and the Bowl, returned before, are
    // gone from the bill.
    ASSERT_EQ(bill["transaction"]["items"].size(), 1u) << bill.dump();
    EXPECT_EQ(bill["transaction"]["items"][0]["name"], "Plate") << bill.dump();
    KeyConst::saveVal("reelo", false);
}
