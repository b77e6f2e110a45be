// The demo outlet's delivery and online orders, read back with the program's
// request library, records and rules: the lists the delivery screens page
// through, a status change kept by the outlet, the new-order count, the
// free-of-charge, cancelled-ticket and order-history lists, online ordering
// and the rider's health check.
#include "apis/api_service.h"
#include "apis/authentication_api.h"
#include "apis/order_api.h"
#include "database/key_const.h"
#include "helper/app_localizations.h"
#include "model/order_records.h"
#include "rules/delivery_order_rules.h"
#include "support/demo_outlet_process.h"
#include "support/fake_connectivity.h"
#include "support/recording_feedback.h"
#include "support/test_env.h"

#include <QDate>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

using Json = nlohmann::ordered_json;

// Each test runs on a fixture object of its own, but the KeyConst strings are shared state, so
// SetUp writes them again before the test body. The outlet process isn't started here: a test
// calls outlet() itself, which lets it choose the arguments the process starts with.
class DemoDeliveryTest : public ::testing::Test {
protected:
    // The localizations are guarded by isInitialized() because they outlive a single fixture, so a
    // later test in the same run finds them loaded. The ids must be in place before the first
    // request of a test body.
    void SetUp() override
    {
        api::setConsoleSink([](const QString &) {});
        if (!AppLocalizations::isInitialized()) AppLocalizations::init();
        KeyConst::saveString("rest_id", QStringLiteral("101"));
        KeyConst::saveString("rest_uniq_id", QStringLiteral("demo-101"));
        KeyConst::saveString("waiterid", QStringLiteral("7"));
    }
    // Hands back an empty sink, so the silent one from SetUp doesn't stay installed after the
    // test.
    void TearDown() override { api::setConsoleSink({}); }
    // Uses EXPECT rather than ASSERT because a GoogleTest ASSERT can't be used in a function that
    // returns a value. The caller has to keep the returned pointer for as long as it makes
    // requests, since the process object goes with it.
    std::unique_ptr<DemoOutletProcess> outlet(QStringList args = {})
    {
        auto p = std::make_unique<DemoOutletProcess>(std::move(args));
        EXPECT_TRUE(p->start()) << p->errors().toStdString();
        p->installAsApiBase();
        return p;
    }
    // A reply that isn't an array is reported and read as no orders. Without the second check the
    // loop would walk the values of an error object and try to read them as orders.
    static std::vector<Order_DetailPojo> orders(const Json &reply)
    {
        std::vector<Order_DetailPojo> out;
        EXPECT_TRUE(reply.is_array()) << reply.dump();
        if (reply.is_array())
            for (const Json &o : reply) out.push_back(Order_DetailPojo::fromJson(o));
        return out;
    }
    // Gives one entry per order, in list order. An order without a status adds an empty string, so
    // it can't pass a comparison with a wanted status such as "6".
    static QStringList statuses(const std::vector<Order_DetailPojo> &list)
    {
        QStringList s;
        for (const auto &o : list) s << o.status.value_or(QString());
        return s;
    }

    // These members are built before SetUp and destroyed after TearDown, in reverse order, so the
    // screen goes before the two fakes.
    FakeConnectivity net;
    RecordingFeedback feedback;
    QWidget screen;
};

} // namespace

TEST_F(DemoDeliveryTest, ListsTabsAndFilters)
{
    auto shop = outlet();
    const auto current = orders(testenv::run(orderAPI::OrderList("0", "1")));
    // The size is asserted first because the status loop would pass without checking anything on
    // an empty list.
    ASSERT_GE(current.size(), 6u);
    for (const QString &s : statuses(current)) EXPECT_FALSE(s == "3" || s == "4") << s.toStdString();
    // Every channel is there: own delivery, the customer app, and the platforms.
    QSet<QString> types;
    for (const auto &o : current) types << o.orderType.value_or(QString());
    for (const char *t : {"delivery", "customer_app", "zomato", "urban_piper"}) EXPECT_TRUE(types.contains(t)) << t;
    EXPECT_TRUE(testenv::run(orderAPI::OrderList("0", "2")).empty()); // one page

    // The third argument narrows the list by status: the first list took in several statuses'
    // worth of channels, this one must hold "6" alone.
    const auto fresh = orders(testenv::run(orderAPI::OrderList("0", "1", QString("6"))));
    ASSERT_FALSE(fresh.empty());
    for (const QString &s : statuses(fresh)) EXPECT_EQ(s, "6");
    // With "3" as the first argument the list turns to finished orders, and it takes in both "3"
    // and "4", the two statuses the "0" list must leave out.
    const auto history = orders(testenv::run(orderAPI::OrderList("3", "1")));
    ASSERT_FALSE(history.empty());
    for (const QString &s : statuses(history)) EXPECT_TRUE(s == "3" || s == "4");

    // A null date string asks for advance orders without naming a day.
    const auto advance = orders(testenv::run(orderAPI::advanceOrderList(QString(), "1")));
    ASSERT_EQ(advance.size(), 1u);
    EXPECT_EQ(advance[0].isAdvanceOrder, "yes");
    // The day is worked out at run time, because the outlet's advance order is dated relative to
    // the current day. The same request with today's date must find nothing, which shows that the
    // date really filters.
    const QString tomorrow = QDate::currentDate().addDays(1).toString(Qt::ISODate);
    EXPECT_EQ(orders(testenv::run(orderAPI::advanceOrderList(tomorrow, "1"))).size(), 1u);
    EXPECT_TRUE(orders(testenv::run(orderAPI::advanceOrderList(QDate::currentDate().toString(Qt::ISODate), "1"))).empty());

    // The zomato order reads with its OTP from the phone; the Swiggy one with its own.
    for (const auto &o : current) {
        // An absent order type compares unequal, so such an order is skipped. The channel check
        // above has already required both types in this list, so the OTP comparisons do get an
        // order to work on.
        if (o.orderType == QStringLiteral("zomato")) {
            EXPECT_EQ(deliveryorder::detailOtp(o, true, "zomato", deliveryorder::decodeText), "7391");
        }
        if (o.orderType == QStringLiteral("urban_piper")) {
            EXPECT_EQ(deliveryorder::detailOtp(o, true, "Swiggy", deliveryorder::decodeText), "4821");
        }
    }
}

TEST_F(DemoDeliveryTest, StatusChangesAreKept)
{
    auto shop = outlet();
    // Both orders changed below are picked from this one list, read before either change. The
    // iterators point into it, so it must stay alive and unmodified until the end of the test.
    const auto fresh = orders(testenv::run(orderAPI::OrderList("0", "1", QString("6"))));
    const auto own = std::find_if(fresh.begin(), fresh.end(),
                                  [](const Order_DetailPojo &o) { return o.orderType == QStringLiteral("delivery"); });
    // Stops the test before the end iterator could be dereferenced.
    ASSERT_NE(own, fresh.end());
    const QString id = own->orderId.value_or(QString());
    // An own delivery is accepted without further fields, unlike the zomato order below.
    Json map = Json::object();
    const Json reply = testenv::run(orderAPI::updateStatus(id, "1", map, &screen));
    EXPECT_TRUE(deliveryorder::succeeded(reply)) << reply.dump();
    // The order is fetched again instead of relying on the update's reply, so the check covers
    // what the outlet has stored.
    const Order_DetailPojo detail = Order_DetailPojo::fromJson(testenv::run(orderAPI::orderDeliveryDetail(id)));
    EXPECT_EQ(detail.status, "1");
    ASSERT_TRUE(detail.orderDetails.has_value());
    EXPECT_FALSE(detail.orderDetails->empty());

    // A zomato accept takes the numbers it is sent.
    const auto zomato = std::find_if(fresh.begin(), fresh.end(),
                                     [](const Order_DetailPojo &o) { return o.orderType == QStringLiteral("zomato"); });
    ASSERT_NE(zomato, fresh.end());
    // The order number is made up here, so finding it in the detail afterwards shows that it came
    // from this request and not from the order's earlier data.
    Json accept = Json{{"order_no", "N-900"}, {"token", "9"}, {"prep_time", "15"}};
    EXPECT_TRUE(deliveryorder::succeeded(
        testenv::run(orderAPI::onlineOrderUpdateStatus(zomato->orderId.value_or(QString()), "1", accept, &screen))));
    const Order_DetailPojo z =
        Order_DetailPojo::fromJson(testenv::run(orderAPI::orderDeliveryDetail(zomato->orderId.value_or(QString()))));
    EXPECT_EQ(z.status, "1");
    EXPECT_EQ(z.orderNo, "N-900");

    EXPECT_EQ(testenv::run(orderAPI::getDriverList(&screen)).size(), 2u);
    EXPECT_TRUE(testenv::run(orderAPI::getRejections(&screen)).is_array());
}

TEST_F(DemoDeliveryTest, NewOrderCountOnlyWhenAsked)
{
    {
        // The inner scope destroys this outlet before the next one starts, so the count below
        // can't be answered by the process without the option.
        auto shop = outlet();
        EXPECT_EQ(testenv::run(orderAPI::getOnlineCnt())["pending_order_count"], 0);
    }
    auto shop = outlet({QStringLiteral("--online-orders")});
    // A missing count would read as null, and get<int>() on null throws, which GoogleTest reports
    // as a failure. The exact number is left open.
    EXPECT_GT(testenv::run(orderAPI::getOnlineCnt())["pending_order_count"].get<int>(), 0);
}

TEST_F(DemoDeliveryTest, FreeOfChargeCancelledTicketsAndHistory)
{
    auto shop = outlet();
    const Json foc = testenv::run(orderAPI::getFOCList());
    ASSERT_TRUE(foc.is_array());
    ASSERT_GE(foc.size(), 2u);
    // The detail is asked with the id from the list, so the two requests have to agree on it.
    const OrderListPojo first = OrderListPojo::fromJson(foc[0]);
    const Json detail = testenv::run(orderAPI::getfocOrderDetail(first.orderId.value_or(QString())));
    const Order_DetailPojo d = Order_DetailPojo::fromJson(detail);
    ASSERT_TRUE(d.orderDetails.has_value());
    EXPECT_FALSE(d.orderDetails->empty());
    EXPECT_FALSE(d.grandTotal.value_or(QString()).isEmpty());

    const QString today = QDate::currentDate().toString(Qt::ISODate);
    // The same day at both ends must still find tickets, so the range takes in its end days. The
    // old range after it shows that the dates are applied at all.
    EXPECT_FALSE(testenv::run(orderAPI::getCancelKot(today, today)).empty());
    EXPECT_TRUE(testenv::run(orderAPI::getCancelKot("2020-01-01", "2020-01-02")).empty());

    const Json history = testenv::run(orderAPI::customerorderHistory("1"));
    ASSERT_TRUE(history.is_array());
    // One entry with an amount due is enough, since the history may hold fully paid sales as well.
    bool due = false;
    for (const Json &e : history)
        if (deliveryorder::custOrderDue(CustOrderPojo::fromJson(e))) due = true;
    EXPECT_TRUE(due); // a part-paid sale shows what is still owed
    // empty() is false for a JSON object with a field in it, so an error object for the unknown
    // customer would fail here.
    EXPECT_TRUE(testenv::run(orderAPI::customerorderHistory("999")).empty());
}

TEST_F(DemoDeliveryTest, OnlineOrderingIsOnAndTheRiderCheckWantsAReading)
{
    auto shop = outlet();
    // Both the sign-in and the start-up check say online ordering is on, so
    // the till keeps it on and offers the online order list.
    const DeviceCode signIn = testenv::run(authenticationAPI::deviceCodeLogin(nullptr, QStringLiteral("DEMO01")));
    ASSERT_TRUE(signIn.restaurant);
    EXPECT_EQ(signIn.restaurant->urbanpiperStatus, "on");
    KeyConst::saveString("restaurant_user_name", QStringLiteral("asha"));
    EXPECT_EQ(testenv::run(authenticationAPI::checkMembership()).urbanpiperStatus, "on");

    // The dispatched order has its rider, whose check the detail offers.
    const Order_DetailPojo dispatched = Order_DetailPojo::fromJson(testenv::run(orderAPI::orderDeliveryDetail("5105")));
    EXPECT_FALSE(dispatched.driverName.value_or(QString()).isEmpty());
    // The rider requests take the order's number and the customer's phone, not the id used for the
    // detail, so both are read from the detail first.
    const QString ref = dispatched.orderNo.value_or(QString());
    const QString phone = dispatched.custPhone.value_or(QString());
    EXPECT_TRUE(deliveryorder::succeeded(testenv::run(orderAPI::riderWearMask(ref, true, &screen))));
    // A blank reading and a lone decimal point are no temperature and must be refused, while
    // "98.4" must be stored.
    struct Case {
        const char *temp;
        bool stored;
    };
    for (const Case &c : {Case{"", false}, Case{".", false}, Case{"98.4", true}}) {
        SCOPED_TRACE(c.temp);
        const Json r = testenv::run(orderAPI::riderBodyTemp(ref, QString::fromLatin1(c.temp), phone, &screen));
        EXPECT_EQ(deliveryorder::succeeded(r), c.stored) << r.dump();
        // A refusal has to bring a text that can be shown, not just a failed result.
        if (!c.stored) EXPECT_FALSE(r.value("message", std::string()).empty());
    }
    // Checked last, so it covers the requests made during the whole test.
    EXPECT_TRUE(shop->errors().isEmpty()) << shop->errors().toStdString();
}
