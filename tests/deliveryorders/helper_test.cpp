// DeliveryOrderHelper against the fake outlet server: each channel's
// endpoint and body, the dialogs on the way, what a reply changes, the
// cancel gate, and the list mode's fetch.

#include "delivery_fixture.h"

#include "database/db_dishes.h"
#include "database/db_order.h"
#include "database/db_payment_type.h"
#include "flows/delivery_order_helper.h"
#include "flows/notify_order_helper.h"
#include "rules/retail_invoice.h"
#include "provider/order_list_links.h"
#include "ui/orderactions/delivery_payment_dialog.h"
#include "ui/orderactions/online_trans_dialog.h"
#include "ui/staff/waiter_login_dialog.h"

#include <QPushButton>

using namespace dofix;

namespace {

// The order is shared rather than copied into the helper, so a test that keeps the pointer can
// read from it what an action changed, for example o->status after btnClick. Members the JSON
// leaves out are simply not given, which several tests below use to stand for an order with no
// total or pay mode.
std::shared_ptr<Order_DetailPojo> orderOf(const char *json)
{
    return std::make_shared<Order_DetailPojo>(Order_DetailPojo::fromJson(Json::parse(json)));
}

// Stands in for the online order list by registering itself under the global key for as long as it
// lives. The destructor sets the key to null instead of restoring an earlier list, so two of these
// must not overlap. A test that makes none runs without an online list from here, and a test can
// bring one in halfway by declaring it late.
struct FakeOnlineList : OnlineOrderListLink {
    FakeOnlineList() { setOnlineOrderGlobalKey(this); }
    ~FakeOnlineList() override { setOnlineOrderGlobalKey(nullptr); }
    void onRefresh() override { ++refreshes; }
    void hideDetail() override { ++hides; }
    std::optional<QString> prepMinutesOf(const QString &id) const override
    {
        // Minutes are given for one order id and no other, so a helper that asks with the wrong id
        // gets nothing. With heldId set but minutes left unset the answer is still empty.
        if (id == heldId) return minutes;
        return std::nullopt;
    }
    int refreshes = 0, hides = 0;
    QString heldId;
    std::optional<QString> minutes;
};

// Base of the tests here: every status endpoint accepts by default, and a test that needs a
// refusal, a delay or a failure overrides just that reply. The helper's update callback is counted
// in updates.
class HelperTest : public DeliveryTest {
protected:
    void SetUp() override
    {
        DeliveryTest::SetUp();
        // These are standing replies. A test can put a one-time reply in front with queueReply,
        // after which the standing one answers again; the terminal payment tests use that to fail
        // the first completion and let the second pass.
        server.setReply("delivery_update_status", Reply::json({{"success", 1}}));
        server.setReply("outlet_online_order_update_status", Reply::json({{"success", 1}}));
        server.setReply("online_order_update_status", Reply::json({{"success", 1}}));
        server.setReply("werafoods_update_online_order_status", Reply::json({{"success", 1}}));
        // Bill printing is off so an accept asks for no print; AcceptPrintsByBusinessType turns it
        // on for itself.
        KeyConst::saveVal("delivery_order_print_bill", false);
    }
    // A detail's order is read again before each status action: the server
    // holds it as the detail shows it unless the test says otherwise.
    DeliveryOrderHelper make(std::shared_ptr<Order_DetailPojo> o, QString mode = QStringLiteral("detail"))
    {
        // The server's copy is a snapshot taken here. A test that edits the order must call make()
        // again for the server to follow, and one that wants the server to differ in detail mode
        // must set its own reply after make(), or this one replaces it. In list mode nothing is
        // set, so the test's own reply stands.
        if (mode == QLatin1String("detail")) {
            Json held = o->toJson();
            held["success"] = 1;
            server.setReply("get_delivery_order_details", Reply::json(held));
        }
        // The order is moved only now because the block above still reads it. The callback
        // captures the fixture, so a helper must not be used after the test that made it.
        return DeliveryOrderHelper(mode, std::move(o), &window, [this] { ++updates; });
    }
    // Counts calls of the update callback. It adds up over a whole test, so tests that loop over
    // cases set it back to 0 for each one.
    int updates = 0;
};

} // namespace

TEST_F(HelperTest, DeliveredDeliveryOrderGoesThroughThePaymentDialog)
{
    auto o = orderOf(R"({"order_id":"81","order_type":"delivery","status":"5","payment_status":"unpaid",
                        "grand_total":"500","pay_mode":"1"})");
    // The scripted answer has to be queued before the click, since the dialog takes it as it
    // opens. Its members leave under other names: changeCash as return_cash, partArray as
    // part_payment_amt, lastUpdate as part_pay_last_updated_at and memId as
    // customer_membership_id.
    dialogs.paymentAnswers.push_back(J(R"({"cash":"500","changeCash":"0","rounding":"{}","partArray":"[]",
        "lastUpdate":"2026-12-14 10:17:45","payMode":"1","grand":"500","txn_id":"","memId":""})"));
    DeliveryOrderHelper h = make(o);
    testenv::run(h.btnClick("delivered"));
    ASSERT_EQ(dialogs.payments.size(), 1u);
    // The order has no part payments, so the amount handed to the dialog is 0, although the total
    // is 500. DueOfAPartPaidOrderCountsEveryPart shows the same member when there are parts.
    EXPECT_EQ(dialogs.payments[0].second, 0.0);
    // The whole form is compared, so an extra, missing or reordered field fails the test. The
    // total goes out with two decimals on this road, "500" becoming "500.00", while an order that
    // is already paid sends its total as it stands.
    EXPECT_EQ(lastForm("delivery_update_status"),
              (Fields{{"txn_id", ""}, {"cash", "500"}, {"return_cash", "0"}, {"pay_mode", "1"}, {"rounding_json", "{}"},
                      {"grand_total", "500.00"}, {"part_payment_amt", "[]"},
                      {"part_pay_last_updated_at", "2026-12-14 10:17:45"}, {"customer_membership_id", ""},
                      {"restaurant_id", "204"}, {"rest_unique_id", "U204"}, {"orderid", "81"}, {"status", "3"}}));
    // The order in hand is changed along with the server's: it is both completed and marked paid,
    // and the screen is told once.
    EXPECT_EQ(o->status, "3");
    EXPECT_EQ(o->paymentStatus, "paid");
    EXPECT_EQ(updates, 1);
}

// "Delivered" takes the order's lines out of stock, but not a line taken out
// of the order before (status "3").
TEST_F(HelperTest, DeliveredTakesOnlyTheLinesStillInTheOrderOutOfStock)
{
    // A dish whose stock is tracked, starting at 10. Both dishes are built alike, so any
    // difference in the final stock can come only from the order's lines.
    const auto tracked = [](int id, const char *name) {
        return Json{{"dishid", id},          {"cusineid", "1"},        {"dishname", name},
                    {"sold_by", "each"},     {"price", "100"},         {"price_without_tax", "100"},
                    {"tax_amt", "0"},        {"tax_data", Json::array()}, {"item_type", "composite_item"},
                    {"composite_item_track_stock", "true"}, {"in_stock", "10"}};
    };
    DBDishes::addDishes(Json::array({tracked(21, "Pizza"), tracked(22, "Cake")}));
    // The two lines differ in the status that decides: L1, with quantity 2, is still in the order,
    // while L2, with quantity 1, has been taken out.
    auto o = orderOf(R"({"order_id":"82","order_type":"delivery","status":"5","payment_status":"unpaid",
                        "grand_total":"200","pay_mode":"1","order_details":[
                        {"dishid":"21","dishname":"Pizza","orderdetailid":"L1","quantity":"2","price":"200","status":"1"},
                        {"dishid":"22","dishname":"Cake","orderdetailid":"L2","quantity":"1","price":"100","status":"3"}]})");
    dialogs.paymentAnswers.push_back(J(R"({"cash":"200","changeCash":"0","rounding":"{}","partArray":"[]",
        "lastUpdate":"2026-12-14 10:17:45","payMode":"1","grand":"200","txn_id":"","memId":""})"));
    DeliveryOrderHelper h = make(o);
    testenv::run(h.btnClick("delivered"));
    // Stock is looked at only once the order is known to be completed; otherwise an action that
    // did nothing would leave the cake at 10 and seem half right.
    ASSERT_EQ(o->status, "3");
    // The column name is spelled with three r's, as the dish table has it. The result of the
    // lookup is dereferenced without a check, which holds because both ids were added above.
    const auto stock = [](const char *id) {
        return rec::colTextForm(*DBDishes::getItemById(QString::fromLatin1(id)), "currrentstock").toDouble();
    };
    // The pizza goes from 10 to 10 - 2 = 8. Had the removed line been counted, the cake would
    // stand at 9.
    EXPECT_DOUBLE_EQ(stock("21"), 8);
    EXPECT_DOUBLE_EQ(stock("22"), 10);
}

// Runs one action per case in detail mode and compares the complete body. None of the cases needs
// a dialog, so each is a read of the order followed by a single status call.
TEST_F(HelperTest, EachChannelsEndpointAndBody)
{
    struct Case {
        const char *name;
        const char *order;
        const char *action;
        QString endpoint;
        Fields form;
    };
    // The bodies differ in more than the endpoint. delivery_update_status names the order
    // "orderid" and the state "status", the others "order_id" and "new_state". The user id goes to
    // the platform endpoints but not with a delivery order, nor with a werafood "ready". A paid
    // collection order that is dispatched goes straight to state 3, since it is handed over and
    // needs no rider.
    const std::vector<Case> cases = {
        {"platform delivered", R"({"order_id":"90","order_type":"urban_piper","status":"7","grand_total":"250",
                                   "rounding_json":"","pay_mode":"4"})",
         "delivered", "outlet_online_order_update_status",
         {{"pay_mode", "4"}, {"rounding_json", ""}, {"grand_total", "250"}, {"payment_status", "paid"},
          {"restaurant_id", "204"}, {"rest_unique_id", "U204"}, {"order_id", "90"}, {"new_state", "3"},
          {"user_id", "7"}}},
        {"paid customer app delivered sends its pay mode",
         R"({"order_id":"91","order_type":"customer_app","status":"7","payment_status":"paid",
             "grand_total":"300","rounding_json":"{}","pay_mode":"2"})",
         "delivered", "outlet_online_order_update_status",
         {{"pay_mode", "2"}, {"rounding_json", "{}"}, {"grand_total", "300"}, {"payment_status", "paid"},
          {"restaurant_id", "204"}, {"rest_unique_id", "U204"}, {"order_id", "91"}, {"new_state", "3"},
          {"user_id", "7"}}},
        {"paid delivery delivered", R"({"order_id":"92","order_type":"delivery","status":"5","payment_status":"paid",
                                        "pay_mode":"1","cash":"600","change_cash":"100","grand_total":"500"})",
         "delivered", "delivery_update_status",
         {{"cash", "600"}, {"return_cash", "100"}, {"pay_mode", "1"}, {"grand_total", "500"}, {"restaurant_id", "204"},
          {"rest_unique_id", "U204"}, {"orderid", "92"}, {"status", "3"}}},
        {"werafood ready sends no user id", R"({"order_id":"93","order_type":"werafood","status":"1"})", "ready",
         "werafoods_update_online_order_status",
         {{"restaurant_id", "204"}, {"rest_unique_id", "U204"}, {"order_id", "93"}, {"new_state", "7"}}},
        {"zomato ready", R"({"order_id":"94","order_type":"zomato","status":"1"})", "ready",
         "online_order_update_status",
         {{"restaurant_id", "204"}, {"rest_unique_id", "U204"}, {"order_id", "94"}, {"new_state", "7"},
          {"user_id", "7"}}},
        {"paid collection dispatch completes it",
         R"({"order_id":"95","order_type":"delivery","delivery_type":"takeaway","status":"1","payment_status":"paid",
             "pay_mode":"1","cash":"50","change_cash":"0","grand_total":"50"})",
         "dispatch", "delivery_update_status",
         {{"cash", "50"}, {"return_cash", "0"}, {"pay_mode", "1"}, {"grand_total", "50"}, {"restaurant_id", "204"},
          {"rest_unique_id", "U204"}, {"orderid", "95"}, {"status", "3"}}},
    };
    for (const Case &c : cases) {
        // The requests are cleared for each case, because the counts below are exact and several
        // cases share an endpoint.
        server.clearRequests();
        auto o = orderOf(c.order);
        DeliveryOrderHelper h = make(o);
        testenv::run(h.btnClick(QString::fromLatin1(c.action)));
        EXPECT_EQ(lastForm(c.endpoint), c.form) << c.name;
        // The order read again before the change, and the change itself.
        EXPECT_EQ(int(server.requests().size()), 2) << c.name;
        EXPECT_EQ(count(c.endpoint), 1) << c.name;
        EXPECT_EQ(count("get_delivery_order_details"), 1) << c.name;
    }
    // Checked after the loop for all cases together: an order that is paid, or comes from a
    // platform, must not ask for payment, and the dispatch of a paid collection order must not ask
    // for a driver.
    EXPECT_TRUE(dialogs.payments.empty());
    EXPECT_TRUE(dialogs.dispatches.empty());
}

TEST_F(HelperTest, WerafoodAcceptAsksForThePreparationTime)
{
    auto o = orderOf(R"({"order_id":"82","order_type":"werafood","status":"6","platform_type":"werafood"})");
    // The answer is queued as text and must reach the form unchanged as preparation_time.
    dialogs.preparationAnswers.push_back(QStringLiteral("15"));
    DeliveryOrderHelper h = make(o);
    testenv::run(h.btnClick("accept_order"));
    EXPECT_EQ(dialogs.preparations, 1);
    const Fields f = lastForm("werafoods_update_online_order_status");
    // The size is asserted first because the checks below index up to f[7]. The number and token
    // are drawn while the test runs, so only their names are compared here; the number's value is
    // checked against the order and the stored token further down.
    ASSERT_EQ(f.size(), 8u);
    EXPECT_EQ(f[0].first, "order_no");
    EXPECT_EQ(f[1].first, "token");
    EXPECT_EQ(f[2], (std::pair<QString, QString>("preparation_time", "15")));
    EXPECT_EQ(f[6], (std::pair<QString, QString>("new_state", "1")));
    // The accept carries the user id, unlike the "ready" of the same platform in
    // EachChannelsEndpointAndBody.
    EXPECT_EQ(f[7], (std::pair<QString, QString>("user_id", "7")));
    EXPECT_EQ(o->status, "1");
    // The drawn number became the order's and the device's last one.
    EXPECT_EQ(o->orderNo, f[0].second);
    EXPECT_EQ(KeyConst::retriveString("order_token"), f[0].second);
}

// Runs three accepts, each testing where the preparation minutes come from and whether an absent
// value is sent as an empty field or left out. The online list appears only before the third, so
// the first two have no card to ask.
TEST_F(HelperTest, AcceptMinutesByPlatform)
{
    // zomato: both minutes go, even empty.
    auto z = orderOf(R"({"order_id":"83","order_type":"zomato","status":"6"})");
    DeliveryOrderHelper hz = make(z);
    testenv::run(hz.btnClick("accept_order"));
    Fields f = lastForm("online_order_update_status");
    // Guards the indexing below, which relies on both minute fields following directly on the
    // first two.
    ASSERT_GE(f.size(), 4u);
    EXPECT_EQ(f[2], (std::pair<QString, QString>("prep_time", "")));
    EXPECT_EQ(f[3], (std::pair<QString, QString>("delivery_time", "")));

    // urban_piper without minutes sends no prep_time_mins; the online list's
    // card minutes win over the helper's.
    auto u = orderOf(R"({"order_id":"84","order_type":"urban_piper","status":"6"})");
    DeliveryOrderHelper hu = make(u);
    testenv::run(hu.btnClick("accept_order"));
    f = lastForm("outlet_online_order_update_status");
    // An absent value must leave the field out altogether here, while for zomato it is sent empty.
    for (const auto &kv : f) EXPECT_NE(kv.first, "prep_time_mins");

    // From here on the global key names a list that holds minutes for order 84, the id of the
    // urban_piper order above.
    FakeOnlineList list;
    list.heldId = "84";
    list.minutes = QStringLiteral("25");
    // The accept above moved the order on, and accepting is offered only at status "6". It is put
    // back before make(), so that the copy the server holds shows "6" as well.
    u->status = QStringLiteral("6");
    DeliveryOrderHelper hu2 = make(u);
    // The helper is given 10 and the card holds 25. The form must carry 25, and the helper must
    // report 25 afterwards, so the card's value replaces its own and is not just used for the
    // request.
    hu2.setPrepMinutes(QStringLiteral("10"));
    testenv::run(hu2.btnClick("accept_order"));
    f = lastForm("outlet_online_order_update_status");
    EXPECT_NE(std::find(f.begin(), f.end(), std::pair<QString, QString>("prep_time_mins", "25")), f.end());
    EXPECT_EQ(hu2.prepMinutes(), "25");
}

namespace {
// Lets a test go on while an action is still waiting for the server, and see later that it ended.
// The callable is taken by value so that it lives in the coroutine's own frame until the action is
// over; done is a plain pointer and must outlive the task.
QCoro::Task<void> untilDone(std::function<QCoro::Task<void>()> accept, bool *done)
{
    // The flag is set only after the awaited action has returned, so done means that the reply has
    // been dealt with and not merely that the request was sent.
    co_await accept();
    *done = true;
}
} // namespace

// The number of an accepted online order comes from the same queue as the
// counter's sales: a sale finished while the accept is on its way gets the
// next one, and the accept's answer does not put the older number back.
TEST_F(HelperTest, AnAcceptedOrderAndACounterSaleNeverShareANumber)
{
    auto screenOrder = orderOf(R"({"order_id":"88","order_type":"urban_piper","status":"6","platform_type":"urban_piper"})");
    DeliveryOrderHelper h = make(screenOrder);
    // A pushed order, taken up with automatic accepting on.
    KeyConst::saveString("brand_id", QStringLiteral("9"));
    // Automatic accepting has to be on for processData() to accept the pushed order by itself;
    // printing is off to keep print work out of the test.
    KeyConst::saveVal("auto_accept", true);
    KeyConst::saveVal("auto_print", false);
    // This replaces the copy that make() stored, so both roads below read this reply. It shows
    // status "6", so the accept is offered on either road.
    server.setReply("get_delivery_order_details",
                    Reply::json({{"success", 1}, {"order_no", "APP-89"}, {"token", "4"}, {"order_type", "customer_app"},
                                 {"platform_type", "app"}, {"status", "6"}, {"grand_total", "100"},
                                 {"order_details", Json::array()}}));
    NotifyOrderHelper notify(&window);
    struct Case {
        const char *name;
        std::function<QCoro::Task<void>()> accept;
    };
    // Both roads are wrapped as functions because the accept must not start before the loop has
    // reset the numbers and queued the stalled reply.
    const std::vector<Case> cases{
        {"the order screen's accept", [&h] { return h.btnClick(QStringLiteral("accept_order")); }},
        {"a pushed order's auto accept",
         [&notify] {
             // The order id has to be stored first, since processData() takes no argument and
             // works on what was stored.
             notify.storeValue(QStringLiteral("89"));
             return notify.processData();
         }},
    };
    // An urban_piper order and a customer_app order use the same status endpoint, so one stalled
    // reply serves both cases.
    const QString status = QStringLiteral("outlet_online_order_update_status");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no saved orders and no last number, so a number left by the case
        // before cannot hide a clash.
        DBOrder::deleteAll();
        KeyConst::saveString("order_token", std::nullopt);
        server.clearRequests();
        // The stalled reply is used once and holds the accept between drawing its number and
        // learning that it succeeded, which is the window the counter sale must fall into.
        server.queueReply(status, Reply::stalled());
        bool done = false;
        auto task = untilDone(c.accept, &done);
        // Once the request has arrived the accept has already drawn its number, because the number
        // is part of the body. Starting the sale earlier would not test the order of the two
        // draws.
        ASSERT_TRUE(testenv::waitUntil([&] { return server.requestsTo(status).size() == 1; }));
        // release() counts over all requests, not per endpoint, so the place in the full list is
        // needed. On the order screen's road the order is read first as request 0, which makes the
        // status call request 1.
        int index = -1;
        for (size_t i = 0; i < server.requests().size(); ++i)
            if (server.requests()[i].endpoint == status) index = int(i);
        // A counter sale is finished while the accept's answer is on its way.
        SendOrderPojo sale;
        sale.orderTime = QStringLiteral("2026-12-14 10:17:45");
        const InvoiceAllocation counter = testenv::run(RetailInvoice::allocateAndSave(sale, QStringLiteral("no"), "7"));
        ASSERT_TRUE(server.release(index, Reply::json({{"success", 1}})));
        // The stored token may be compared only after the accept has finished with its reply,
        // since that is the moment at which it could write its own number back.
        ASSERT_TRUE(testenv::waitUntil([&] { return done; }));
        const QString accepted = server.requestsTo(status)[0].field(QStringLiteral("order_no"));
        ASSERT_FALSE(accepted.isEmpty());
        // Two checks for two faults: the numbers must differ, and the token must still be the
        // counter's. An accept that saved its number again on success would pass the first and
        // fail the second, and the following sale would then repeat a number.
        EXPECT_NE(accepted, counter.orderNo);
        EXPECT_EQ(KeyConst::retriveString("order_token"), counter.orderNo);
    }
}

// The bill number an accept takes goes with the order on every road and
// shows on it: a number taken and kept nowhere would be a gap in the bills.
TEST_F(HelperTest, AnAcceptedDeliveryOrderCarriesTheBillNumberItTook)
{
    // The order already has a number of its own, DM-D-90, so the test can tell the till's bill
    // number from the one the order came with.
    auto screenOrder = orderOf(R"({"order_id":"90","order_no":"DM-D-90","order_type":"delivery","status":"6"})");
    DeliveryOrderHelper h = make(screenOrder);
    KeyConst::saveString("brand_id", QStringLiteral("9"));
    KeyConst::saveVal("auto_accept", true);
    KeyConst::saveVal("auto_print", false);
    NotifyOrderHelper notify(&window);
    struct Case {
        const char *name;
        std::function<QCoro::Task<void>()> accept;
        // Says whether the test holds the accepted order. The pushed order is fetched inside the
        // notify helper, so only its request can be looked at.
        bool screenCopy; // the accepted order is the screen's
    };
    // The second case sets its server reply inside the function and not up front: the first case
    // needs the copy stored by make(), which an earlier setReply would have replaced.
    const std::vector<Case> cases{
        {"the order screen's accept", [&h] { return h.btnClick(QStringLiteral("accept_order")); }, true},
        {"a pushed order's auto accept",
         [&] {
             server.setReply("get_delivery_order_details",
                             Reply::json({{"success", 1}, {"order_id", "91"}, {"order_no", "DM-D-91"},
                                          {"order_type", "delivery"}, {"status", "6"}, {"grand_total", "100"},
                                          {"order_details", Json::array()}}));
             notify.storeValue(QStringLiteral("91"));
             return notify.processData();
         },
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        testenv::run(c.accept());
        // Exactly one status call is expected, and the assertion also guards the [0] on the next
        // line.
        ASSERT_TRUE(testenv::waitUntil([&] { return server.requestsTo("delivery_update_status").size() == 1; }));
        const QString sent = server.requestsTo("delivery_update_status")[0].field(QStringLiteral("order_no"));
        EXPECT_FALSE(sent.isEmpty());
        EXPECT_EQ(sent, KeyConst::retriveString("order_token")); // the number the queue gave out
        if (c.screenCopy) {
            // The order's own DM-D-90 is replaced on the screen's copy, so what the cashier sees
            // is the number that was sent.
            EXPECT_EQ(screenOrder->orderNo, sent);
            EXPECT_EQ(screenOrder->status, "1");
        }
    }
}

// A kiosk order comes with its number and token already given out, so accepting it must pass both
// through and leave the till's numbering alone.
TEST_F(HelperTest, KioskAcceptSendsItsOwnNumbers)
{
    auto o = orderOf(R"({"order_id":"86","order_type":"customer_app","status":"6","platform_type":"kiosk_2",
                        "order_no":"K5","token":"77"})");
    DeliveryOrderHelper h = make(o);
    // A known last number is stored so that a draw would show: had the accept taken a number, the
    // token would no longer be 000007.
    KeyConst::saveString("order_token", QStringLiteral("000007"));
    testenv::run(h.btnClick("accept_order"));
    // It takes no bill number of the till's.
    EXPECT_EQ(KeyConst::retriveString("order_token"), "000007");
    const Fields f = lastForm("outlet_online_order_update_status");
    ASSERT_GE(f.size(), 2u);
    EXPECT_EQ(f[0], (std::pair<QString, QString>("order_no", "K5")));
    EXPECT_EQ(f[1], (std::pair<QString, QString>("token", "77")));
    EXPECT_EQ(o->orderNo, "K5");
    EXPECT_EQ(o->token, "77");
    EXPECT_EQ(o->status, "1");
}

TEST_F(HelperTest, AcceptPrintsByBusinessType)
{
    // Turned on again after SetUp, which switches it off for the other tests.
    KeyConst::saveVal("delivery_order_print_bill", true);
    for (const char *type : {"1", "2"}) {
        KeyConst::saveString("type", QString::fromLatin1(type));
        QStringList asked;
        auto o = orderOf(R"({"order_id":"87","order_type":"customer_app","status":"6"})");
        // Records the name of each action it is asked for and finishes at once. The list is
        // captured by reference, so it must outlive the helper's call, which it does as both
        // belong to the same pass of the loop.
        auto cb = [&asked](QString action) -> QCoro::Task<void> {
            asked << action;
            co_return;
        };
        server.setReply("get_delivery_order_details", Reply::json(J(R"({"success":1,"order_type":"customer_app","status":"6"})")));
        // Built by hand because make() passes no print callbacks, which is also why the server's
        // reply is set above. The same callback is given for both parameters, so the one list
        // shows the order of the requests as well as the number.
        DeliveryOrderHelper h("detail", o, &window, [] {}, cb, cb);
        testenv::run(h.btnClick("accept_order"));
        // Business type "1" prints the bill and then the kitchen ticket; type "2" prints the bill
        // only. Other tests set type "2" for that reason, to keep the kitchen print out of an
        // accept.
        if (QString::fromLatin1(type) == "1") {
            EXPECT_EQ(asked, (QStringList{"print", "kitchen_print"}));
        } else {
            EXPECT_EQ(asked, QStringList{"print"});
        }
    }
}

// Both replies arrive as ordinary answers whose success member is not 1. The order must stay at
// "5" and the screen must not be told of a change.
TEST_F(HelperTest, AnUnsuccessfulReplyChangesNothing)
{
    server.setReply("delivery_update_status", Reply::json({{"success", 0}, {"message", "Refused"}}));
    auto o = orderOf(R"({"order_id":"92","order_type":"delivery","status":"5","payment_status":"paid","grand_total":"5"})");
    DeliveryOrderHelper h = make(o);
    testenv::run(h.btnClick("delivered"));
    EXPECT_EQ(o->status, "5");
    EXPECT_EQ(updates, 0);

    server.setReply("delivery_update_status", Reply::json({{"success", 101}}));
    // The same helper is clicked again, so this also shows that a refused action leaves it ready
    // for another try.
    testenv::run(h.btnClick("delivered"));
    EXPECT_EQ(o->status, "5");
    EXPECT_EQ(updates, 0);
}

TEST_F(HelperTest, DueOfAPartPaidOrderCountsEveryPart)
{
    // The parts are a JSON text inside the order's JSON, hence the doubled escaping. They add up
    // to 300 + 200 = 500, which leaves 1000 - 500 = 500; counting just one of them would give
    // another figure.
    auto o = orderOf(R"({"order_id":"96","order_type":"delivery","status":"5","payment_status":"unpaid",
                        "grand_total":"1000","pay_mode":"-2",
                        "part_payment_amt":"[{\"amount\":\"300\"},{\"amount\":\"200\"}]"})");
    DeliveryOrderHelper h = make(o);
    testenv::run(h.btnClick("delivered"));
    ASSERT_EQ(dialogs.payments.size(), 1u);
    EXPECT_DOUBLE_EQ(dialogs.payments[0].second, 500);
    EXPECT_EQ(count("delivery_update_status"), 0); // the dialog was closed without a result
}

TEST_F(HelperTest, CustomerAppPaymentSendsThePartArrayAsPayMode)
{
    // The payment_status is "unpaid", so unlike the paid customer app order in
    // EachChannelsEndpointAndBody this one must go through the payment dialog.
    auto o = orderOf(R"({"order_id":"97","order_type":"customer_app","status":"7","payment_status":"unpaid",
                        "grand_total":"400"})");
    dialogs.paymentAnswers.push_back(J(R"({"cash":"400","changeCash":"0","rounding":"","partArray":"[{\"amount\":\"400\"}]",
        "lastUpdate":"x","payMode":"1","grand":"400","txn_id":"T9","memId":"M1"})"));
    DeliveryOrderHelper h = make(o);
    testenv::run(h.btnClick("delivered"));
    // For this channel pay_mode carries the part array and not the dialog's payMode of "1". The
    // total keeps the dialog's text, "400", without decimals, and neither lastUpdate nor memId is
    // sent.
    EXPECT_EQ(lastForm("outlet_online_order_update_status"),
              (Fields{{"txn_id", "T9"}, {"cash", "400"}, {"return_cash", "0"}, {"pay_mode", R"([{"amount":"400"}])"},
                      {"rounding_json", ""}, {"grand_total", "400"}, {"payment_status", "paid"},
                      {"restaurant_id", "204"}, {"rest_unique_id", "U204"}, {"order_id", "97"}, {"new_state", "3"},
                      {"user_id", "7"}}));
    // The transaction id is kept on the order too, not only sent.
    EXPECT_EQ(o->txnId, "T9");
}

TEST_F(HelperTest, DispatchWithADriver)
{
    // Two drivers are offered, and the second is picked below, so a helper that sent the first
    // entry instead of the answer would be caught.
    server.setReply("get_driver_list", Reply::json(J(R"([{"user_id":9,"user_name":"ravi"},{"user_id":10,"user_name":"sam"}])")));
    auto o = orderOf(R"({"order_id":"98","order_type":"customer_app","status":"7","cust_address":"Main St",
                        "pay_mode":"3"})");
    orderdialogs::DispatchAnswer a;
    a.driver.wid = 10;
    a.driver.wnm = QStringLiteral("sam");
    dialogs.dispatchAnswers.push_back(a);
    DeliveryOrderHelper h = make(o);
    testenv::run(h.btnClick("dispatch"));
    ASSERT_EQ(dialogs.dispatches.size(), 1u);
    EXPECT_EQ(dialogs.dispatches[0].size(), 2u);
    // Only the driver's id goes out, not the name, and the order's own pay mode goes with it. A
    // dispatch with a driver leads to state 5, not 3.
    EXPECT_EQ(lastForm("outlet_online_order_update_status"),
              (Fields{{"driver_id", "10"}, {"pay_mode", "3"}, {"restaurant_id", "204"}, {"rest_unique_id", "U204"},
                      {"order_id", "98"}, {"new_state", "5"}, {"user_id", "7"}}));
    EXPECT_EQ(o->status, "5");

    // A failed driver list still opens the dialog, empty; "self" goes on to payment.
    server.setReply("get_driver_list", Reply::json({{"success", 102}}));
    // The order is turned into an unpaid delivery order by hand before make() is called again, so
    // that the server holds the same changed copy and the action is not stopped as outdated.
    o->status = QStringLiteral("1");
    o->orderType = QStringLiteral("delivery");
    orderdialogs::DispatchAnswer self;
    self.self = true;
    dialogs.dispatchAnswers.push_back(self);
    DeliveryOrderHelper h2 = make(o);
    testenv::run(h2.btnClick("dispatch"));
    ASSERT_EQ(dialogs.dispatches.size(), 2u);
    EXPECT_TRUE(dialogs.dispatches[1].empty());
    // The "self" answer opens the payment dialog. No payment answer is queued, so the dialog
    // closes without a result and the test need only count it.
    EXPECT_EQ(dialogs.payments.size(), 1u);
}

TEST_F(HelperTest, CancelAfterTheQuestionAndRevertOfLoyaltyPoints)
{
    // With the PIN switched off the click goes straight to the question;
    // CancelPinGateStaysLockedWithoutAStoredPin covers the other setting.
    KeyConst::saveString("pin_cancel_order_status", QStringLiteral("disable"));
    KeyConst::saveVal("reelo", true);
    server.setReply("reelo_revert_points_delete_bill", Reply::json({{"success", 1}}));
    auto o = orderOf(R"({"order_id":"99","order_no":"D99","order_type":"delivery","status":"6","grand_total":"640",
                        "part_payment_flag":"yes","part_payment_amt":"[{\"amount\":\"100\"}]"})");
    // Two dialogs follow each other, so two answers are queued in different places: the yes or no
    // question takes the one pushed to DialogScript, and the cancel dialog itself takes the one in
    // cancelAnswers.
    dialogs.cancelAnswers.push_back(true);
    DialogScript::push("ConfirmationAlert", QString("yes"));
    DeliveryOrderHelper h = make(o);
    testenv::run(h.btnClick("cancel_order"));
    ASSERT_EQ(dialogs.cancels.size(), 1u);
    EXPECT_EQ(dialogs.cancels[0].orderId, "99");
    EXPECT_DOUBLE_EQ(dialogs.cancels[0].refundAmt, 100); // what the part payments paid
    // A delivery order has no platform reasons to choose from, so the list is absent and not
    // merely empty.
    EXPECT_FALSE(dialogs.cancels[0].rejectionList.has_value());
    EXPECT_EQ(o->status, "4");
    EXPECT_EQ(o->statusText, tr("status_cancel"));
    EXPECT_EQ(updates, 1);
    // The points are given back by the bill's number: the order's order_no, D99, goes out as
    // transaction_id, not its order_id.
    EXPECT_EQ(lastForm("reelo_revert_points_delete_bill"),
              (Fields{{"restaurant_id", "204"}, {"transaction_id", "D99"}}));

    // "no" ends it; a zomato cancel brings the platform's reasons.
    auto again = orderOf(R"({"order_id":"98","order_no":"D98","order_type":"delivery","status":"6","grand_total":"640"})");
    DeliveryOrderHelper h2 = make(again);
    DialogScript::push("ConfirmationAlert", QString("no"));
    // The count of cancel dialogs stays at 1, so a "no" ends the action before the second dialog.
    testenv::run(h2.btnClick("cancel_order"));
    EXPECT_EQ(dialogs.cancels.size(), 1u);
    server.setReply("zomato_rejection_message", Reply::json(J(R"([{"id":1,"message":"Out of stock"}])")));
    auto z = orderOf(R"({"order_id":"100","order_type":"zomato","status":"6","grand_total":"90"})");
    DialogScript::push("ConfirmationAlert", QString("yes"));
    // No answer is queued for this cancel dialog, so the order is not cancelled, and the same
    // helper can ask once more further down.
    DeliveryOrderHelper hz = make(z);
    testenv::run(hz.btnClick("cancel_order"));
    ASSERT_EQ(dialogs.cancels.size(), 2u);
    // The list must be present before it is read on the next line, since dereferencing an empty
    // optional is undefined.
    ASSERT_TRUE(dialogs.cancels[1].rejectionList.has_value());
    EXPECT_EQ((*dialogs.cancels[1].rejectionList)[0]["message"], "Out of stock");
    EXPECT_EQ(count("reelo_revert_points_delete_bill"), 1); // not a "delivery" order, and not cancelled
    // A rejection reply that is no list opens no cancel dialog.
    server.setReply("zomato_rejection_message", Reply::json({{"success", 0}}));
    DialogScript::push("ConfirmationAlert", QString("yes"));
    testenv::run(hz.btnClick("cancel_order"));
    EXPECT_EQ(dialogs.cancels.size(), 2u);
}

TEST_F(HelperTest, CancelPinGateStaysLockedWithoutAStoredPin)
{
    KeyConst::saveString("pin_cancel_order_status", QStringLiteral("enable"));
    KeyConst::saveString("pin_cancel_order", QString());
    auto o = orderOf(R"({"order_id":"101","order_type":"delivery","status":"6","grand_total":"10"})");
    // Queued for the whole test although the first run must not use it up. If a wrong PIN let the
    // run through, this answer would cancel the order and the checks on dialogs.cancels would
    // fail.
    dialogs.cancelAnswers.push_back(true);
    // The helper is shared so that each run can hold it for as long as its coroutine lives.
    auto h = std::make_shared<DeliveryOrderHelper>(make(o));
    bool done = false;
    // Captures nothing on purpose: a coroutine copies its parameters into its frame but not the
    // captures of its lambda, so passing the helper and the flag as arguments keeps them valid
    // while the dialog is open.
    auto run = [](std::shared_ptr<DeliveryOrderHelper> h, bool *done) -> QCoro::Task<void> {
        co_await h->btnClick("cancel_order");
        *done = true;
    };
    run(h, &done);
    WaiterLoginDialog *pin = nullptr;
    // The dialog opens while the coroutine is waiting, so the open hosts are polled. The cast both
    // tests and stores, which leaves pin set when the wait succeeds.
    ASSERT_TRUE(testenv::waitUntil([&] {
        for (DialogHost *d : DialogHost::openHosts())
            if ((pin = qobject_cast<WaiterLoginDialog *>(d->content()))) return true;
        return false;
    }));
    EXPECT_EQ(pin->titleText(), tr("type_outlet_pin"));
    // Each typed text is refused in turn and the dialog stays open, so done remains false and no
    // cancel dialog appears.
    for (const char *typed : {"", "0000", "1234"}) pin->pinEntered(QString::fromLatin1(typed));
    EXPECT_FALSE(done);
    EXPECT_TRUE(dialogs.cancels.empty());
    EXPECT_FALSE(feedback.toasts().empty()); // "invalid_pwd"
    // Closing without a value is the way out for the cashier: the action must then end, and end
    // without going on to the cancel dialog.
    DialogHost::of(pin)->closeWith(std::nullopt);
    ASSERT_TRUE(testenv::waitUntil([&] { return done; }));
    EXPECT_TRUE(dialogs.cancels.empty());

    // With the outlet PIN stored, that PIN opens the cancel dialog.
    KeyConst::saveString("pin_cancel_order", QStringLiteral("4321"));
    done = false;
    // The same helper runs again, so a run that was given up at the PIN must not block the next.
    // Until the wait finds the new dialog, pin still names the closed one and must not be used.
    run(h, &done);
    ASSERT_TRUE(testenv::waitUntil([&] {
        for (DialogHost *d : DialogHost::openHosts())
            if ((pin = qobject_cast<WaiterLoginDialog *>(d->content()))) return true;
        return false;
    }));
    pin->pinEntered(QStringLiteral("4321"));
    ASSERT_TRUE(testenv::waitUntil([&] { return done; }));
    // One in total: the answer queued at the start was left over by the first run and is taken
    // here.
    EXPECT_EQ(dialogs.cancels.size(), 1u);
}

TEST_F(HelperTest, ListModeFetchesTheDetailAndClosesTheOnlinePane)
{
    FakeOnlineList list;
    // The fetched order says id 555 while the card says 102. The difference is deliberate: it
    // shows below that the change is sent for the card's id, whatever the reply holds.
    server.setReply("get_delivery_order_details",
                    Reply::json(J(R"({"success":1,"order_id":"555","order_type":"delivery","status":"5",
                                      "payment_status":"paid","pay_mode":"1","cash":"70","change_cash":"0",
                                      "grand_total":"70"})")));
    // The list entry carries fewer members: no pay mode, cash or total.
    auto entry = orderOf(R"({"order_id":"102","order_type":"delivery","status":"5","payment_status":"paid"})");
    DeliveryOrderHelper h = make(entry, "list");
    testenv::run(h.btnClick("delivered"));
    EXPECT_EQ(lastForm("get_delivery_order_details"),
              (Fields{{"restaurant_id", "204"}, {"rest_unique_id", "U204"}, {"order_id", "102"}}));
    EXPECT_EQ(list.hides, 1);
    EXPECT_TRUE(dialogs.payments.empty()); // the fetched copy is paid
    // The cash of 70 exists only in the fetched copy and the id 102 only in the card, so the two
    // searches together show which member comes from where.
    const Fields f = lastForm("delivery_update_status");
    EXPECT_NE(std::find(f.begin(), f.end(), std::pair<QString, QString>("cash", "70")), f.end());
    EXPECT_NE(std::find(f.begin(), f.end(), std::pair<QString, QString>("orderid", "102")), f.end());
    EXPECT_EQ(h.order().status, "3");
    EXPECT_EQ(entry->status, "5"); // the row's own copy is not the one acted on

    // A failed fetch goes on with the list entry.
    server.setReply("get_delivery_order_details", Reply::json({{"success", 101}}));
    // The card's copy is made unpaid so that acting on it is visible: it opens the payment dialog,
    // which the paid order fetched before did not.
    entry->paymentStatus = QStringLiteral("unpaid");
    DeliveryOrderHelper h2 = make(entry, "list");
    testenv::run(h2.btnClick("delivered"));
    EXPECT_EQ(dialogs.payments.size(), 1u);
    // The online pane is closed whether or not the fetch succeeded.
    EXPECT_EQ(list.hides, 2);
}

TEST_F(HelperTest, DetailInALandscapeWindowRefreshesTheOnlineList)
{
    FakeOnlineList list;
    auto o = orderOf(R"({"order_id":"103","order_type":"urban_piper","status":"1"})");
    DeliveryOrderHelper h = make(o);
    testenv::run(h.btnClick("ready"));
    EXPECT_EQ(list.refreshes, 1);
    // 600 wide by 900 high makes the window portrait. The list then gets no further refresh, so
    // the count stays at the 1 reached in the window as the fixture made it.
    window.resize(600, 900);
    testenv::run(h.btnClick("ready"));
    EXPECT_EQ(list.refreshes, 1);
}

TEST_F(HelperTest, StatusButtonsRunTheirActions)
{
    auto o = orderOf(R"({"order_id":"104","order_type":"zomato","status":"1"})");
    DeliveryOrderHelper h = make(o);
    QWidget *row = h.statusRow(&window);
    ASSERT_NE(row, nullptr);
    const auto buttons = row->findChildren<QPushButton *>();
    // Checked before the buttons are indexed; an order at status "1" offers two actions, of which
    // "ready" comes first.
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_EQ(buttons[0]->text(), tr("status_ready").toUpper());
    EXPECT_EQ(buttons[0]->maximumHeight(), 42);
    // click() returns before the action is over, so the test waits first for the request and
    // afterwards, separately, for the order to change, which happens only once the reply is in.
    buttons[0]->click();
    ASSERT_TRUE(testenv::waitUntil([&] { return count("online_order_update_status") == 1; }));
    // The zomato form starts with restaurant_id, rest_unique_id and order_id, so the new state is
    // at index 3.
    EXPECT_EQ(lastForm("online_order_update_status")[3], (std::pair<QString, QString>("new_state", "7")));
    ASSERT_TRUE(testenv::waitUntil([&] { return o->status == QStringLiteral("7"); }));
    // Built again, the row of the ready platform order offers "delivered" only.
    QWidget *again = DeliveryOrderHelper(QStringLiteral("list"), o, &window, [] {}).statusRow(&window);
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(again->findChildren<QPushButton *>().size(), 1);
    // A button's object name is "status_" followed by its action, and that is how the double tap
    // test finds its buttons.
    EXPECT_EQ(again->findChildren<QPushButton *>()[0]->objectName(), "status_delivered");
    o->status = QStringLiteral("3");
    // A completed order offers nothing, and the row is then null instead of an empty widget, so
    // callers have to check it.
    EXPECT_EQ(DeliveryOrderHelper(QStringLiteral("list"), o, &window, [] {}).statusRow(), nullptr);
}

// A card drawn before another till changed the order acts only on what the
// fetched order still offers; otherwise nothing is sent or opened, the list
// is refreshed and the cashier told why.
TEST_F(HelperTest, AStaleCardActsOnlyOnWhatTheFetchedOrderOffers)
{
    // The PIN is off and the points are on, so in the cancel case nothing but the check of the
    // fetched order stands between the click and the refund.
    KeyConst::saveString("pin_cancel_order_status", QStringLiteral("disable"));
    KeyConst::saveVal("reelo", true);
    server.setReply("reelo_revert_points_delete_bill", Reply::json({{"success", 1}}));
    struct Case {
        const char *name;
        const char *entry;   // the card's copy
        const char *fetched; // what the server holds now
        const char *action;
    };
    // Each pair differs in one deciding member. In most it is the status; in the last the status
    // is "5" on both sides and only payment_status has gone from "unpaid" to "paid", so comparing
    // the status alone would miss it.
    const Case cases[] = {
        {"completes a cancelled order", R"({"order_id":"301","order_type":"delivery","status":"5","payment_status":"paid"})",
         R"({"success":1,"order_type":"delivery","status":"4","payment_status":"paid","grand_total":"70"})", "delivered"},
        {"takes cash for a cancelled unpaid order",
         R"({"order_id":"302","order_type":"delivery","status":"5","payment_status":"unpaid"})",
         R"({"success":1,"order_type":"delivery","status":"4","payment_status":"unpaid","grand_total":"70"})", "delivered"},
        {"completes a completed order again",
         R"({"order_id":"303","order_type":"delivery","status":"5","payment_status":"paid"})",
         R"({"success":1,"order_type":"delivery","status":"3","payment_status":"paid","grand_total":"70"})", "delivered"},
        {"accepts an accepted order again", R"({"order_id":"304","order_type":"delivery","status":"6"})",
         R"({"success":1,"order_type":"delivery","status":"1","grand_total":"70"})", "accept_order"},
        {"cancels and refunds a cancelled order",
         R"({"order_id":"305","order_no":"D305","order_type":"delivery","status":"5","payment_status":"paid"})",
         R"({"success":1,"order_no":"D305","order_type":"delivery","status":"4","payment_status":"paid","grand_total":"640"})",
         "cancel_order"},
        {"takes cash for an order another till was paid for",
         R"({"order_id":"306","order_type":"delivery","status":"5","payment_status":"unpaid"})",
         R"({"success":1,"order_type":"delivery","status":"5","payment_status":"paid","pay_mode":"1","grand_total":"70"})",
         "delivered"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        updates = 0;
        // Toasts pile up over the cases, so the number before the click is kept and exactly one
        // more is expected.
        const size_t toastsBefore = feedback.toasts().size();
        // The list mode matters here: make() stores no reply for it, so this fetched copy stays in
        // place although it is set first.
        server.setReply("get_delivery_order_details", Reply::json(J(c.fetched)));
        DeliveryOrderHelper h = make(orderOf(c.entry), "list");
        testenv::run(h.btnClick(QString::fromLatin1(c.action)));
        EXPECT_EQ(count("get_delivery_order_details"), 1);
        EXPECT_EQ(count("delivery_update_status"), 0);
        EXPECT_EQ(count("reelo_revert_points_delete_bill"), 0);
        // No case may open a dialog, so these lists are not cleared between cases and still have
        // to be empty at the end.
        EXPECT_TRUE(dialogs.payments.empty());
        EXPECT_TRUE(dialogs.cancels.empty());
        EXPECT_EQ(updates, 1); // the list is loaded again
        ASSERT_EQ(feedback.toasts().size(), toastsBefore + 1);
        EXPECT_EQ(feedback.toasts().back(), tr("order_changed_elsewhere"));
    }
}

// Two taps on a card's button while its action is on its way run it once.
TEST_F(HelperTest, ADoubleTapOnACardRunsItsActionOnce)
{
    KeyConst::saveString("type", QStringLiteral("2")); // no kitchen print after the accept
    struct Case {
        const char *name;
        const char *entry;
        const char *fetched;
        const char *button;
    };
    const Case cases[] = {
        {"accept", R"({"order_id":"401","order_type":"delivery","status":"6"})",
         R"({"success":1,"order_type":"delivery","status":"6","grand_total":"70"})", "status_accept_order"},
        {"delivered on a paid order", R"({"order_id":"402","order_type":"delivery","status":"5","payment_status":"paid"})",
         R"({"success":1,"order_type":"delivery","status":"5","payment_status":"paid","pay_mode":"1","grand_total":"70"})",
         "status_delivered"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        updates = 0;
        // The first fetch waits until released; any other is answered at once.
        server.queueReply("get_delivery_order_details", Reply::stalled());
        // A second fetch, if one were made, would be answered at once and could run all the way to
        // a status call, so a missing guard shows up in the counts below.
        server.setReply("get_delivery_order_details", Reply::json(J(c.fetched)));
        DeliveryOrderHelper h = make(orderOf(c.entry), "list");
        QWidget *row = h.statusRow(&window);
        ASSERT_NE(row, nullptr);
        auto *button = row->findChild<QPushButton *>(QString::fromLatin1(c.button));
        ASSERT_NE(button, nullptr);
        // Both clicks come before control returns to the event loop, so the second lands while the
        // first action is still waiting for its fetch.
        button->click();
        button->click();
        ASSERT_TRUE(testenv::waitUntil([&] { return count("get_delivery_order_details") >= 1; }));
        // The search stops at the first fetch, the stalled one; releasing a later one would leave
        // the first tap hanging.
        int first = -1;
        for (size_t i = 0; i < server.requests().size() && first < 0; ++i)
            if (server.requests()[i].endpoint == QLatin1String("get_delivery_order_details")) first = int(i);
        ASSERT_TRUE(server.release(first, Reply::json(J(c.fetched))));
        ASSERT_TRUE(testenv::waitUntil([&] { return updates >= 1; }));
        EXPECT_EQ(count("get_delivery_order_details"), 1);
        EXPECT_EQ(count("delivery_update_status"), 1);
        EXPECT_EQ(updates, 1);
        // The row is a child of the window and not of the helper, so without this the first case's
        // buttons would still be there during the second.
        delete row;
    }
}

// The detail acts on the order as the server has it at the tap, not on the
// copy it loaded: another till's accept, completion or cancel stops it, the
// detail is drawn again and the cashier told why.
TEST_F(HelperTest, TheDetailActsOnlyOnTheOrderAsTheServerHasIt)
{
    KeyConst::saveString("pin_cancel_order_status", QStringLiteral("disable"));
    KeyConst::saveString("type", QStringLiteral("2"));
    struct Case {
        const char *name;
        const char *shown; // the detail's copy
        const char *now;   // what the server holds at the tap
        const char *action;
    };
    // The first three cases differ in status. In the last the status and payment are unchanged and
    // only the total went from 100 to 150, which must also stop the payment, as the cashier would
    // otherwise take 50 too little.
    const Case cases[] = {
        {"accepts an order another till accepted", R"({"order_id":"501","order_type":"delivery","status":"6"})",
         R"({"success":1,"order_type":"delivery","status":"1","order_no":"A-17"})", "accept_order"},
        {"pays an order another till completed",
         R"({"order_id":"502","order_type":"delivery","status":"5","payment_status":"unpaid","grand_total":"640"})",
         R"({"success":1,"order_type":"delivery","status":"3","payment_status":"paid","grand_total":"640"})", "delivered"},
        {"cancels and refunds an order another till completed",
         R"({"order_id":"503","order_type":"delivery","status":"5","payment_status":"paid","grand_total":"640"})",
         R"({"success":1,"order_type":"delivery","status":"3","payment_status":"paid","grand_total":"640"})", "cancel_order"},
        {"pays the old total of an order another till raised",
         R"({"order_id":"504","order_type":"delivery","status":"5","payment_status":"unpaid","grand_total":"100"})",
         R"({"success":1,"order_type":"delivery","status":"5","payment_status":"unpaid","grand_total":"150"})", "delivered"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        updates = 0;
        const size_t toastsBefore = feedback.toasts().size();
        auto shown = orderOf(c.shown);
        DeliveryOrderHelper h = make(shown);
        // Set after make(), which in detail mode stores the shown copy as the server's; the other
        // way round both would agree and nothing would be stopped.
        server.setReply("get_delivery_order_details", Reply::json(J(c.now)));
        testenv::run(h.btnClick(QString::fromLatin1(c.action)));
        EXPECT_EQ(count("get_delivery_order_details"), 1);
        EXPECT_EQ(count("delivery_update_status"), 0);
        EXPECT_TRUE(dialogs.payments.empty());
        EXPECT_TRUE(dialogs.cancels.empty());
        EXPECT_EQ(updates, 1); // drawn again
        ASSERT_EQ(feedback.toasts().size(), toastsBefore + 1);
        EXPECT_EQ(feedback.toasts().back(), tr("order_changed_elsewhere"));
    }
    // Unchanged, the action goes on from the detail's copy.
    server.clearRequests();
    auto same = orderOf(R"({"order_id":"505","order_type":"delivery","status":"5","payment_status":"paid","pay_mode":"1",
                            "cash":"70","change_cash":"0","grand_total":"70"})");
    // No reply is set afterwards, so the copy stored by make() replaces the last case's and the
    // server agrees with the detail.
    DeliveryOrderHelper h = make(same);
    testenv::run(h.btnClick(QStringLiteral("delivered")));
    EXPECT_EQ(count("get_delivery_order_details"), 1);
    EXPECT_EQ(count("delivery_update_status"), 1);
}

// A cancel's refund is what was paid less what returns already gave back.
TEST_F(HelperTest, TheCancelRefundCountsWhatReturnsGaveBack)
{
    KeyConst::saveString("pin_cancel_order_status", QStringLiteral("disable"));
    // The returns are given as quantities: one of dish B has already been brought back.
    server.setReply("get_order_returns", Reply::json(J(R"({"success":1,"returned":{"B":"1"}})")));
    // The total of 150 is made of 100 for A and 50 for B. With B returned, the refund is 150 - 50
    // = 100.
    auto o = orderOf(R"({"order_id":"601","order_type":"delivery","status":"5","payment_status":"paid","pay_mode":"1",
                        "payment_mode":"Cash","grand_total":"150","order_details":[
                        {"orderdetailid":"LA","dishid":"A","quantity":"1","price":"100","status":"2"},
                        {"orderdetailid":"LB","dishid":"B","quantity":"1","price":"50","status":"2"}]})");
    DeliveryOrderHelper h = make(o);
    // Only the question is answered. The cancel dialog gets no answer and closes, which is enough,
    // as the refund is already worked out when it opens.
    DialogScript::push(QStringLiteral("ConfirmationAlert"), QVariant(QStringLiteral("yes")));
    testenv::run(h.btnClick(QStringLiteral("cancel_order")));
    ASSERT_EQ(dialogs.cancels.size(), 1u);
    EXPECT_DOUBLE_EQ(dialogs.cancels[0].refundAmt, 100);
    EXPECT_EQ(lastForm("get_order_returns"),
              (Fields{{"restaurant_id", "204"}, {"rest_unique_id", "U204"}, {"order_id", "601"}, {"order_no", ""}}));
}

// The auto-accept queue and a card's Accept take the same per-order guard:
// while one's accept is on its way the other does not accept the order too.
TEST_F(HelperTest, TheQueueAndACardNeverAcceptTheSameOrderTwice)
{
    KeyConst::saveString("type", QStringLiteral("2")); // no kitchen print after the accept
    KeyConst::saveString("brand_id", QStringLiteral("9"));
    KeyConst::saveString("notify_online_order", QString());
    KeyConst::saveVal("auto_accept", true);
    KeyConst::saveVal("auto_print", false);
    // Both roads read the same held order, at status "6", so neither is stopped because the order
    // looks accepted; only the guard can hold the second one back.
    const Json held = {{"success", 1},  {"order_no", "APP-95"}, {"order_type", "customer_app"}, {"platform_type", "app"},
                       {"status", "6"}, {"grand_total", "100"}, {"order_details", Json::array()}};
    const QString status = QStringLiteral("outlet_online_order_update_status");
    // Finds the first status call in the full request list, which is the place release() needs. It
    // gives -1 when there is none, so it is called only after a wait has seen the request.
    auto stalledIndex = [&] {
        for (size_t i = 0; i < server.requests().size(); ++i)
            if (server.requests()[i].endpoint == status) return int(i);
        return -1;
    };
    const char *card = R"({"order_id":"95","order_type":"customer_app","platform_type":"app","status":"6"})";
    NotifyOrderHelper notify(&window);
    for (const bool queueFirst : {true, false}) {
        SCOPED_TRACE(queueFirst ? "the queue accepts first" : "the card accepts first");
        server.clearRequests();
        server.setReply("get_delivery_order_details", Reply::json(held));
        server.setReply(status, Reply::json({{"success", 1}}));
        // The stalled reply is for whichever accept comes first. A second accept would meet the
        // standing success reply and be counted, so it could not go unnoticed by hanging.
        server.queueReply(status, Reply::stalled());
        DeliveryOrderHelper h = make(orderOf(card), "list");
        bool firstDone = false;
        // The branch is chosen inside the function, so one wrapper starts either road and
        // firstDone has the same meaning for both.
        auto first = untilDone(
            [&]() -> QCoro::Task<void> {
                if (!queueFirst) return h.btnClick(QStringLiteral("accept_order"));
                notify.storeValue(QStringLiteral("95"));
                return notify.processData();
            },
            &firstDone);
        ASSERT_TRUE(testenv::waitUntil([&] { return server.requestsTo(status).size() == 1; }));
        // The other one acts while that accept's answer is on its way.
        if (queueFirst) {
            // This has to return while the first accept is still unanswered, so the blocked accept
            // gives up at once and does not wait for its turn.
            testenv::run(h.btnClick(QStringLiteral("accept_order")));
        } else {
            notify.storeValue(QStringLiteral("95"));
            ASSERT_TRUE(testenv::waitUntil([&] { return !notify.processing(); }));
        }
        // Counted twice on purpose: here while the first accept is open, and again after its
        // release, in case the other road had only put its accept off until then.
        EXPECT_EQ(server.requestsTo(status).size(), 1u);
        ASSERT_TRUE(server.release(stalledIndex(), Reply::json({{"success", 1}})));
        ASSERT_TRUE(testenv::waitUntil([&] { return firstDone && !notify.processing(); }));
        EXPECT_EQ(server.requestsTo(status).size(), 1u);
        KeyConst::saveString("notify_online_order", QString());
    }
}

namespace {
// Polls the open dialogs until one has content of type T. If several match, the last one in the
// list is returned; if the wait runs out the result is null, so callers must assert on it before
// use.
template <typename T>
T *openDialogOf()
{
    T *found = nullptr;
    testenv::waitUntil([&] {
        for (DialogHost *h : DialogHost::openHosts())
            if (auto *c = qobject_cast<T *>(h->content())) found = c;
        return found != nullptr;
    });
    return found;
}
} // namespace

// A terminal payment taken for "delivered" stays with the order when the
// completion fails: the next "delivered" settles with it, the customer is
// not charged again.
TEST_F(HelperTest, ATerminalPaymentForDeliveredIsKeptWhenTheCompletionFails)
{
    // The scripted opener would return an answer without touching a terminal, so the real dialog
    // is put back for this test.
    orderdialogs::openers().deliveryPayment = saved.deliveryPayment; // the real payment dialog
    PaymentMode cash, nmi;
    cash.id = QStringLiteral("1");
    cash.type = QStringLiteral("Cash");
    nmi.id = QStringLiteral("2");
    nmi.type = QStringLiteral("NMI Card");
    // No rounding and no charge for either mode, so the amount to be paid stays at the order's
    // 250.
    for (PaymentMode *m : {&cash, &nmi}) {
        m->isRoundingOn = QStringLiteral("off");
        m->perCharge = QStringLiteral("0");
        m->fcWalletType = QStringLiteral("no");
    }
    DBPaymentType::replaceAll({cash, nmi});
    // This is the id given to the NMI mode above; the match is what sends that mode to the
    // terminal page.
    KeyConst::saveString("nmi_paymode", QStringLiteral("2"));
    server.setReply("nmi_initiate_transaction", Reply::json(J(R"({"success":1,"transactionId":"N-1"})")));
    // The first check reports TXN-1 and any later one TXN-2, so the transaction id that is sent
    // tells which charge the completion rests on.
    server.queueReply("nmi_check_txn_status", Reply::json(J(R"({"transaction":{"condition":"complete","id":"TXN-1"}})")));
    server.setReply("nmi_check_txn_status", Reply::json(J(R"({"transaction":{"condition":"complete","id":"TXN-2"}})")));
    // Fails one completion only; the next gets the success reply from SetUp.
    server.queueReply("delivery_update_status", Reply::json({{"success", 0}}, 500));
    auto o = orderOf(R"({"order_id":"82","order_no":"D82","token":"5","order_type":"delivery","status":"5",
                        "payment_status":"unpaid","grand_total":"250","pay_mode":"1"})");
    DeliveryOrderHelper h = make(o);
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        bool done = false;
        auto run = untilDone([&h] { return h.btnClick(QStringLiteral("delivered")); }, &done);
        auto *d = openDialogOf<DeliveryPaymentDialog>();
        ASSERT_NE(d, nullptr);
        // The dialog is open before its model is loaded, and the mode buttons cannot be relied on
        // until then.
        ASSERT_TRUE(testenv::waitUntil([&] { return d->model() != nullptr; }));
        // The buttons are numbered from 0 in this test, so "mode1" is the second mode, NMI, and
        // not the one whose id is "1".
        tap(find<QPushButton>(d, QStringLiteral("mode1")));
        click(d, QStringLiteral("done"));
        // The first try takes the payment at the terminal; a second terminal
        // page would be a second charge, paid here so the counts below tell.
        OnlineTransDialog *status = nullptr;
        // Waiting for either outcome is needed because the second try should end without a
        // terminal page; a wait for the page alone would run out.
        ASSERT_TRUE(testenv::waitUntil([&] {
            for (DialogHost *host : DialogHost::openHosts())
                if (auto *c = qobject_cast<OnlineTransDialog *>(host->content())) status = c;
            return done || status;
        }));
        EXPECT_EQ(status != nullptr, attempt == 0);
        if (status) click(status, QStringLiteral("checkStatus"));
        ASSERT_TRUE(testenv::waitUntil([&] { return done; }));
        // One completion for each try: the count is 1 after the failed one and 2 after the retry,
        // so the retry really was sent.
        ASSERT_EQ(count("delivery_update_status"), attempt + 1);
    }
    EXPECT_EQ(count("nmi_initiate_transaction"), 1);
    const auto sent = server.requestsTo("delivery_update_status");
    ASSERT_EQ(sent.size(), 2u);
    // The retry must carry the very same transaction, and the check for TXN-1 below rules out that
    // both fields are equal because both are empty.
    EXPECT_EQ(sent[1].field("txn_id"), sent[0].field("txn_id"));
    EXPECT_TRUE(sent[1].field("txn_id").contains("TXN-1"));
    EXPECT_EQ(o->status, "3");
}

// "Delivered" is read at the tap; while its payment dialog is open another
// till cancels the order, or completes it paid. The card is not charged and
// no completion goes over what that till did; the order is shown again.
TEST_F(HelperTest, DeliveredChargesNoCardForAnOrderAnotherTillCancelledOrPaidMeanwhile)
{
    orderdialogs::openers().deliveryPayment = saved.deliveryPayment; // the real payment dialog
    PaymentMode cash, nmi;
    cash.id = QStringLiteral("1");
    cash.type = QStringLiteral("Cash");
    nmi.id = QStringLiteral("2");
    nmi.type = QStringLiteral("NMI Card");
    for (PaymentMode *m : {&cash, &nmi}) {
        m->isRoundingOn = QStringLiteral("off");
        m->perCharge = QStringLiteral("0");
        m->fcWalletType = QStringLiteral("no");
    }
    DBPaymentType::replaceAll({cash, nmi});
    KeyConst::saveString("nmi_paymode", QStringLiteral("2"));
    server.setReply("nmi_initiate_transaction", Reply::json(J(R"({"success":1,"transactionId":"N-1"})")));
    server.setReply("nmi_check_txn_status", Reply::json(J(R"({"transaction":{"condition":"complete","id":"TXN-1"}})")));
    struct Case {
        const char *name;
        const char *meanwhile;
    };
    // In both cases the order was unpaid at "5" when it was read; one now shows "4", the other "3"
    // and paid, so neither still offers the payment.
    const Case cases[] = {
        {"cancelled", R"({"success":1,"order_type":"delivery","status":"4","payment_status":"unpaid",
                          "grand_total":"250","pay_mode":"1"})"},
        {"completed and paid", R"({"success":1,"order_type":"delivery","status":"3","payment_status":"paid",
                                   "grand_total":"250","pay_mode":"1"})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        updates = 0;
        auto o = orderOf(R"({"order_id":"83","order_no":"D83","token":"6","order_type":"delivery","status":"5",
                            "payment_status":"unpaid","grand_total":"250","pay_mode":"1"})");
        DeliveryOrderHelper h = make(o);
        bool done = false;
        auto run = untilDone([&h] { return h.btnClick(QStringLiteral("delivered")); }, &done);
        auto *d = openDialogOf<DeliveryPaymentDialog>();
        ASSERT_NE(d, nullptr);
        ASSERT_TRUE(testenv::waitUntil([&] { return d->model() != nullptr; }));
        // The change is made only once the dialog is open and loaded. By then the read at the tap
        // has passed with the order unchanged, so it takes a further read, before the charge, to
        // notice it.
        server.setReply("get_delivery_order_details", Reply::json(J(c.meanwhile)));
        tap(find<QPushButton>(d, QStringLiteral("mode1")));
        click(d, QStringLiteral("done"));
        OnlineTransDialog *status = nullptr;
        ASSERT_TRUE(testenv::waitUntil([&] {
            for (DialogHost *host : DialogHost::openHosts())
                if (auto *t = qobject_cast<OnlineTransDialog *>(host->content())) status = t;
            return done || status;
        }));
        // The page should not appear. If it does, it is worked through so that the action can end
        // and the checks below report the charge instead of the wait running out.
        if (status) click(status, QStringLiteral("checkStatus"));
        ASSERT_TRUE(testenv::waitUntil([&] { return done; }));
        EXPECT_EQ(count("nmi_initiate_transaction"), 0) << "the terminal was asked for the order";
        EXPECT_EQ(count("delivery_update_status"), 0) << "a completion went over the other till's";
        EXPECT_EQ(o->status, "5");
        EXPECT_GE(updates, 1) << "the order is shown again as it is now";
        ASSERT_FALSE(feedback.toasts().empty());
        EXPECT_EQ(feedback.toasts().back(), tr("order_changed_elsewhere"));
        // A dialog left open would also be found by the next case's openDialogOf and mistaken for
        // its own.
        EXPECT_TRUE(DialogHost::openHosts().empty());
    }
}

// Another till acts while the rider or the preparation time is picked: the
// order is read again before the status goes, and nothing goes over it.
TEST_F(HelperTest, DispatchAndAcceptAreNotSentOverWhatAnotherTillDidMeanwhile)
{
    server.setReply("get_driver_list", Reply::json(J(R"([{"user_id":10,"user_name":"sam"}])")));
    struct Case {
        const char *name;
        const char *order;
        const char *action;
        const char *meanwhile;
        const char *endpoint;
    };
    // Each case has a dialog between the tap and the status call. The copies differ in status
    // only, apart from the werafood one, which also carries the other till's number.
    const Case cases[] = {
        {"app order cancelled while the rider is picked",
         R"({"order_id":"401","order_type":"customer_app","status":"7","pay_mode":"3","grand_total":"120",
             "cust_address":"Main St"})",
         "dispatch",
         R"({"success":1,"order_type":"customer_app","status":"4","pay_mode":"3","grand_total":"120",
             "cust_address":"Main St"})",
         "outlet_online_order_update_status"},
        {"delivery order cancelled while the rider is picked",
         R"({"order_id":"402","order_type":"delivery","status":"1","payment_status":"unpaid","pay_mode":"1",
             "grand_total":"80"})",
         "dispatch",
         R"({"success":1,"order_type":"delivery","status":"4","payment_status":"unpaid","pay_mode":"1",
             "grand_total":"80"})",
         "delivery_update_status"},
        {"werafood order accepted elsewhere while the minutes are picked",
         R"({"order_id":"403","order_type":"werafood","status":"6","platform_type":"werafood"})", "accept_order",
         R"({"success":1,"order_type":"werafood","status":"1","platform_type":"werafood","order_no":"OTHER-TILL-1"})",
         "werafoods_update_online_order_status"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        updates = 0;
        const QString meanwhile = QString::fromLatin1(c.meanwhile);
        int asked = 0;
        // The opener itself changes what the server holds, which places the other till's action
        // exactly between the first read of the order and the sending of the status. It refers to
        // variables of this pass and is therefore set anew in each one.
        orderdialogs::openers().dispatch = [&](QWidget *, std::vector<Waiter>,
                                               Order_DetailPojo) -> QCoro::Task<std::optional<orderdialogs::DispatchAnswer>> {
            ++asked;
            server.setReply("get_delivery_order_details", Reply::json(Json::parse(meanwhile.toStdString())));
            orderdialogs::DispatchAnswer a;
            a.driver.wid = 10;
            a.driver.wnm = QStringLiteral("sam");
            co_return a;
        };
        orderdialogs::openers().preparationTime = [&](QWidget *) -> QCoro::Task<std::optional<QString>> {
            ++asked;
            server.setReply("get_delivery_order_details", Reply::json(Json::parse(meanwhile.toStdString())));
            co_return QStringLiteral("15");
        };
        auto o = orderOf(c.order);
        // The status is optional, so an order without one is compared as an empty text here and
        // again after the action.
        const QString statusBefore = o->status.value_or(QString());
        DeliveryOrderHelper h = make(o);
        testenv::run(h.btnClick(QString::fromLatin1(c.action)));
        // The dialog must have been asked once; otherwise the action was stopped by the first read
        // and the second was never put to the test.
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(count(QString::fromLatin1(c.endpoint)), 0) << "the status went over the other till's action";
        EXPECT_EQ(o->status.value_or(QString()), statusBefore);
        EXPECT_GE(updates, 1) << "the order is shown again as it is now";
        ASSERT_FALSE(feedback.toasts().empty());
        EXPECT_EQ(feedback.toasts().back(), tr("order_changed_elsewhere"));
    }
}

// The till restarts between a "delivered" whose card was charged and whose
// completion failed, and the retry: the payment was kept in the database
// with the order, so the retry settles with it instead of a second charge.
TEST_F(HelperTest, ATerminalPaymentForDeliveredOutlivesARestartOfTheTill)
{
    orderdialogs::openers().deliveryPayment = saved.deliveryPayment; // the real payment dialog
    PaymentMode cash, nmi;
    cash.id = QStringLiteral("1");
    cash.type = QStringLiteral("Cash");
    nmi.id = QStringLiteral("2");
    nmi.type = QStringLiteral("NMI Card");
    for (PaymentMode *m : {&cash, &nmi}) {
        m->isRoundingOn = QStringLiteral("off");
        m->perCharge = QStringLiteral("0");
        m->fcWalletType = QStringLiteral("no");
    }
    DBPaymentType::replaceAll({cash, nmi});
    KeyConst::saveString("nmi_paymode", QStringLiteral("2"));
    server.setReply("nmi_initiate_transaction", Reply::json(J(R"({"success":1,"transactionId":"N-1"})")));
    // As in the test before, TXN-1 can come only from the first check, so a second charge would
    // show as TXN-2.
    server.queueReply("nmi_check_txn_status", Reply::json(J(R"({"transaction":{"condition":"complete","id":"TXN-1"}})")));
    server.setReply("nmi_check_txn_status", Reply::json(J(R"({"transaction":{"condition":"complete","id":"TXN-2"}})")));
    server.queueReply("delivery_update_status", Reply::json({{"success", 0}}, 500));
    const char *unpaid = R"({"order_id":"84","order_no":"D84","token":"7","order_type":"delivery","status":"5",
                            "payment_status":"unpaid","grand_total":"250","pay_mode":"1"})";
    // Declared outside the loop because the last attempt's order is checked after it.
    std::shared_ptr<Order_DetailPojo> o;
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        if (attempt > 0) settlement::forgetAll(); // what the till held in memory is gone
        // Order and helper are built again from the unpaid text for each attempt, so neither can
        // carry the payment over; the stored copy is all that is left to settle with.
        o = orderOf(unpaid);
        DeliveryOrderHelper h = make(o);
        bool done = false;
        auto run = untilDone([&h] { return h.btnClick(QStringLiteral("delivered")); }, &done);
        auto *d = openDialogOf<DeliveryPaymentDialog>();
        ASSERT_NE(d, nullptr);
        ASSERT_TRUE(testenv::waitUntil([&] { return d->model() != nullptr; }));
        tap(find<QPushButton>(d, QStringLiteral("mode1")));
        click(d, QStringLiteral("done"));
        OnlineTransDialog *status = nullptr;
        ASSERT_TRUE(testenv::waitUntil([&] {
            for (DialogHost *host : DialogHost::openHosts())
                if (auto *c = qobject_cast<OnlineTransDialog *>(host->content())) status = c;
            return done || status;
        }));
        // The first attempt goes to the terminal and the second must not, although it starts from
        // an order that says nothing of the payment.
        EXPECT_EQ(status != nullptr, attempt == 0) << "a terminal page after the restart is a second charge";
        if (status) click(status, QStringLiteral("checkStatus"));
        ASSERT_TRUE(testenv::waitUntil([&] { return done; }));
        ASSERT_EQ(count("delivery_update_status"), attempt + 1);
    }
    EXPECT_EQ(count("nmi_initiate_transaction"), 1);
    const auto sent = server.requestsTo("delivery_update_status");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_TRUE(sent[1].field("txn_id").contains("TXN-1")) << sent[1].field("txn_id").toStdString();
    EXPECT_EQ(o->status, "3");
    // Settled, the payment is spent: nothing is kept for the order any more.
    settlement::forgetAll();
    // Memory was cleared just before, so this looks at what the database still holds. An entry
    // left behind could settle a later payment for order 84 with money that has already been used.
    EXPECT_FALSE(*settlement::forOrder(QStringLiteral("84")));
}
