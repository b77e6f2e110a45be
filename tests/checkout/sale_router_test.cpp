// Sale roads against the fake outlet server and a real outbox file.

#include "database/db_order.h"
#include "helper/clock.h"
#include "database/key_const.h"
#include "flows/sale_router.h"
#include "model/order_records.h"
#include "support/fake_connectivity.h"
#include "support/fake_outlet_server.h"
#include "support/recording_feedback.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

namespace {

using Reply = FakeOutletServer::Reply;

PaymentMode modeNamed(const char *name)
{
    PaymentMode m;
    m.id = QStringLiteral("7");
    m.type = QString::fromLatin1(name);
    return m;
}

// Number, token and display token start with old values, so a road that draws its own has to
// replace them: "0009" becomes "0001" in the local store. Each sale built here carries the same
// orderTimestamp; a test that stores a second, separate sale changes it, while the test of a
// repeated sale leaves it alone.
SendOrderPojo sale(const char *total)
{
    SendOrderPojo o;
    o.orderNo = QStringLiteral("drawn-when-the-dialog-opened");
    o.token = QStringLiteral("old");
    o.displayToken = QStringLiteral("0009");
    o.orderTime = QStringLiteral("2026-12-14 12:00:00");
    o.orderTimestamp = QStringLiteral("1797249600000");
    o.grandTotal = QString::fromLatin1(total);
    o.order = std::vector<Order>{};
    return o;
}

// The fixed clock and ids make the drawn numbers predictable: 14 December 2026, rest_id 204 and
// waiter 17 give 141226204-17-1 first, and the last part goes up by one with each number drawn.
class SaleRoads : public ::testing::Test {
protected:
    void SetUp() override
    {
        Clock::install(&clock);
        KeyConst::saveString("rest_id", QStringLiteral("204"));
        KeyConst::saveString("waiterid", QStringLiteral("17"));
        KeyConst::saveString("rest_uniq_id", QStringLiteral("ABC123"));
        KeyConst::saveVal("allow_dt", true);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
        // server that did not start.
        ASSERT_TRUE(server.start());
        server.installAsApiBase();
    }
    // The installed clock is a member of this fixture and must be taken out before the fixture is
    // destroyed, or Clock would be left pointing at a dead object.
    void TearDown() override { Clock::install(nullptr); }

    ManualClock clock{QDateTime(QDate(2026, 12, 14), QTime(12, 0, 0))};
    FakeConnectivity net;
    RecordingFeedback feedback;
    FakeOutletServer server;
};

TEST_F(SaleRoads, DailyFocLimit)
{
    struct Case {
        const char *name;
        const char *mode;
        bool checkfoc;
        const char *limit, *used, *usedDate;
        double total;
        bool keepLocal;
        const char *usedAfter; // nullptr: unchanged
    };
    // Used amount plus total may reach the limit but not pass it: 150 + 60 = 210 is refused
    // against 200, 150 + 40 = 190 passes, and 900 + 100 = 1000 just fits a limit of 1000. With
    // yesterday's date the used amount counts as 0, giving 0 + 60 = 60. Once over the limit, even
    // a total of 0 is refused.
    const std::vector<Case> cases = {
        {"over the default limit of 200", "FOC", true, "", "150", "2026-12-14", 60, false, "150"},
        {"within the default limit", "foc", true, "", "150", "2026-12-14", 40, true, "190"},
        {"yesterday's use does not count", "RNPL", true, "", "190", "2026-12-13", 60, true, "60"},
        {"own limit", "rnpl", true, "1000", "900", "2026-12-14", 100, true, "1000"},
        {"already over the limit", "FOC", true, "100", "150", "2026-12-14", 0, false, "150"},
        {"switch off: no limit", "FOC", false, "", "150", "2026-12-14", 900, true, "150"},
        {"other modes are not limited", "Cash", true, "", "150", "2026-12-14", 900, true, "150"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The check also books: when a limited mode passes, its total is added to foc_used_val.
        // Each row therefore writes all four settings anew, so that nothing booked by the row
        // before counts here.
        KeyConst::saveVal("checkfoc", c.checkfoc);
        KeyConst::saveString("foc_limit_val", QString::fromLatin1(c.limit));
        KeyConst::saveString("foc_used_val", QString::fromLatin1(c.used));
        KeyConst::saveString("foc_dt", QString::fromLatin1(c.usedDate));
        EXPECT_EQ(SaleRouter::keepLocalUnderFocLimit(modeNamed(c.mode), c.total), c.keepLocal);
        EXPECT_EQ(KeyConst::retriveString("foc_used_val"), c.usedAfter);
    }
    EXPECT_EQ(KeyConst::retriveString("foc_dt"), "2026-12-14");
}

TEST_F(SaleRoads, FocOrderClosesOnlyWhenTheServerAcceptedIt)
{
    struct Case {
        const char *name;
        std::optional<Reply> reply;
        RouteOutcome outcome;
    };
    const std::vector<Case> cases = {
        {"accepted", Reply::json(Json::parse(R"({"success":"1","status":200})")), RouteOutcome::Added},
        {"refused", Reply::json(Json::parse(R"({"status":400,"message":"no"})")), RouteOutcome::StayOpen},
        {"server error page", Reply::html(500), RouteOutcome::StayOpen},
    };
    // Counts attempts, not accepted orders: a refused send uses up its number too, so the three
    // rows expect the endings 1, 2 and 3, and order_token follows each of them.
    int seq = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.setReply("foc_order_add", *c.reply);
        SendOrderPojo r = sale("60");
        // The server's request list grows over the rows, so each row compares with the count
        // before its own send.
        const size_t before = server.requestsTo("foc_order_add").size();
        EXPECT_EQ(testenv::run(SaleRouter::sendFocOrder(r, nullptr)), c.outcome);
        ++seq;
        // Numbered in the queue, not with the number drawn at opening.
        EXPECT_EQ(r.orderNo, "141226204-17-" + QString::number(seq));
        EXPECT_EQ(KeyConst::retriveString("order_token"), *r.orderNo);
        ASSERT_EQ(server.requestsTo("foc_order_add").size(), before + 1);
        EXPECT_EQ(DBOrder::getCount(), 0); // FOC orders are never kept locally
    }
    EXPECT_FALSE(feedback.toasts().empty()); // the refusals were shown

    net.setOffline();
    SendOrderPojo r = sale("60");
    EXPECT_EQ(testenv::run(SaleRouter::sendFocOrder(r, nullptr)), RouteOutcome::StayOpen);
}

TEST_F(SaleRoads, NormalRoadStoresTheSaleAndWritesTheNumberingSettings)
{
    SendOrderPojo r = sale("25.00");
    // The second argument decides how the row is marked: false stores it with issend "no", true
    // with "yes". The new row's id also goes back into the sale as text, which the lookup below
    // relies on.
    const auto a = testenv::run(SaleRouter::storeLocal(r, false, QStringLiteral("17"), true, nullptr));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->orderNo, "141226204-17-1");
    EXPECT_EQ(r.orderId, QString::number(a->orderId));
    const LocalOrderPojo row = DBOrder::getByOrderId(*r.orderId);
    EXPECT_EQ(row.issend, "no");
    EXPECT_EQ(KeyConst::retriveString("order_token"), "141226204-17-1");
    EXPECT_EQ(KeyConst::retriveString("display_token"), "0001");
    EXPECT_EQ(KeyConst::retriveString("dt_date"), "2026-12-14 12:00:00");

    // A food-court sale already accepted elsewhere is stored as sent.
    SendOrderPojo fc = sale("30.00");
    // One millisecond later than the first sale, which makes this a sale of its own.
    fc.orderTimestamp = QStringLiteral("1797249600001");
    const auto b = testenv::run(SaleRouter::storeLocal(fc, true, QStringLiteral("17"), true, nullptr));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->orderNo, "141226204-17-2");
    EXPECT_EQ(DBOrder::getByOrderId(*fc.orderId).issend, "yes");
    EXPECT_EQ(KeyConst::retriveString("display_token"), "0002");
}

TEST_F(SaleRoads, FailedAllocationTellsTheCashierAndARetryStoresOnce)
{
    // A stored row whose order text is not valid JSON makes the allocation fail. The sale must
    // then not be stored without a number, so this row stays the only one.
    DBOrder::addOrder(LocalOrderPojo(QStringLiteral("no"), QStringLiteral("{broken"), QStringLiteral("2026-12-14 11:00:00"),
                                     QStringLiteral("17")));
    SendOrderPojo r = sale("25.00");
    EXPECT_FALSE(testenv::run(SaleRouter::storeLocal(r, false, QStringLiteral("17"), true, nullptr)));
    EXPECT_EQ(feedback.toasts().back(), SaleRouter::kAllocationFailedMsg);
    EXPECT_EQ(DBOrder::getCount(), 1);

    // With the unreadable row gone, the same sale object can go through again; the failed attempt
    // left nothing in it that blocks a retry.
    DBOrder::deleteAll();
    // The cashier pays again: the sale is stored once, with a fresh number.
    const auto a = testenv::run(SaleRouter::storeLocal(r, false, QStringLiteral("17"), true, nullptr));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->orderNo, "141226204-17-1");
    EXPECT_EQ(DBOrder::getCount(), 1);
}

} // namespace

namespace {

TEST_F(SaleRoads, DeliveryOrdersTakeTheirNumberFromTheQueue)
{
    server.setReply("delivery_order_add", Reply::raw(R"({"success":"1","status":200})"));
    SendOrderPojo r = sale("120.00");
    // A delivery order draws an order number but no display token, so an empty one has to stay
    // empty.
    r.displayToken.reset();
    EXPECT_EQ(testenv::run(SaleRouter::sendDeliveryOrder(r, false, nullptr)), RouteOutcome::Added);
    EXPECT_EQ(r.orderNo, "141226204-17-1");
    EXPECT_FALSE(r.displayToken);
    EXPECT_EQ(KeyConst::retriveString("order_token"), "141226204-17-1");
    ASSERT_EQ(server.requestsTo("delivery_order_add").size(), 1u);
    EXPECT_EQ(DBOrder::getCount(), 0);

    // A local sale right after does not take the same number.
    SendOrderPojo local = sale("10.00");
    // The delivery order left no local row, yet this sale gets number 2: the queue remembers
    // numbers that were drawn without a row being stored.
    local.orderTimestamp = QStringLiteral("1797249600099");
    const auto a = testenv::run(SaleRouter::storeLocal(local, false, QStringLiteral("17"), true, nullptr));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->orderNo, "141226204-17-2");

    struct Case {
        const char *reply;
        RouteOutcome outcome;
    };
    // Both fields must agree before the order counts as added: success 1 with status 500 fails,
    // and so does success 0 with status 200. A reply that is a list instead of a map also leaves
    // the dialog open.
    const std::vector<Case> cases = {
        {R"({"success":"1","status":500})", RouteOutcome::StayOpen},
        {R"({"success":"0","status":200})", RouteOutcome::StayOpen},
        {R"(["not a map"])", RouteOutcome::StayOpen},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reply);
        server.setReply("delivery_order_add", Reply::raw(c.reply));
        SendOrderPojo d = sale("120.00");
        EXPECT_EQ(testenv::run(SaleRouter::sendDeliveryOrder(d, false, nullptr)), c.outcome);
    }

    // An update keeps the stored order's number.
    server.setReply("delivery_update_order", Reply::raw(R"({"success":1,"status":200})"));
    // The second argument of sendDeliveryOrder picks the update address and skips the draw of a
    // new number. The reply here has success as the number 1, not the text "1", and both forms are
    // accepted.
    SendOrderPojo u = sale("130.00");
    u.orderNo = QStringLiteral("MIRVO-5521");
    EXPECT_EQ(testenv::run(SaleRouter::sendDeliveryOrder(u, true, nullptr)), RouteOutcome::Added);
    EXPECT_EQ(u.orderNo, "MIRVO-5521");
    ASSERT_EQ(server.requestsTo("delivery_update_order").size(), 1u);
}

} // namespace

namespace {

TEST_F(SaleRoads, SaleNumberedElsewhereIsStoredOnceAsSent)
{
    SendOrderPojo r = sale("40.00");
    r.orderNo = QStringLiteral("141226204-12-7"); // the LAN master's number
    // The number and display token are passed in and not drawn, and both settings take them over,
    // although the number belongs to waiter 12 and this till's waiter is 17.
    const int64_t id = SaleRouter::storeSentElsewhere(r, *r.orderNo, QStringLiteral("0007"), QStringLiteral("17"), true);
    EXPECT_EQ(r.orderId, QString::number(id));
    EXPECT_EQ(DBOrder::getByOrderId(*r.orderId).issend, "yes");
    EXPECT_EQ(KeyConst::retriveString("order_token"), "141226204-12-7");
    EXPECT_EQ(KeyConst::retriveString("display_token"), "0007");
    EXPECT_EQ(KeyConst::retriveString("dt_date"), "2026-12-14 12:00:00");

    // The same sale again (a second attempt): no second row.
    SendOrderPojo again = sale("40.00");
    // Order number and timestamp both match the stored sale, so the call returns the id of the
    // existing row.
    again.orderNo = r.orderNo;
    EXPECT_EQ(SaleRouter::storeSentElsewhere(again, *again.orderNo, QStringLiteral("0007"), QStringLiteral("17"), false), id);
    EXPECT_EQ(DBOrder::getCount(), 1);
}

} // namespace
