// The demo outlet's order history, read back with the program's request
// library and records: the period and payment-mode lists, the detail of a
// listed order, the completion of a part payment, and a sale return that the
// next look at the order's returns counts.
#include "apis/api_service.h"
#include "apis/cuisine_dish_api_returns.h"
#include "apis/order_api.h"
#include "apis/retail_api.h"
#include "database/key_const.h"
#include "helper/app_localizations.h"
#include "model/order_records.h"
#include "rules/server_order_rules.h"
#include "support/demo_outlet_process.h"
#include "support/fake_connectivity.h"
#include "support/recording_feedback.h"
#include "support/test_env.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace {

using Json = nlohmann::ordered_json;

// Fixture for the order history: the outlet's ids are stored, then a process is started for each
// test and made the target of the requests. The widget stands for the screen that some requests
// take, so a QApplication must exist before the fixture is built.
class DemoServerOrdersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        api::setConsoleSink([](const QString &) {});
        if (!AppLocalizations::isInitialized()) AppLocalizations::init();
        KeyConst::saveString("rest_id", QStringLiteral("101"));
        KeyConst::saveString("rest_uniq_id", QStringLiteral("demo-101"));
        KeyConst::saveString("waiterid", QStringLiteral("7"));
        shop = std::make_unique<DemoOutletProcess>(QStringList{});
        // A fatal failure skips the test body, so installAsApiBase and the requests are not
        // reached without a running outlet.
        ASSERT_TRUE(shop->start()) << shop->errors().toStdString();
        shop->installAsApiBase();
    }
    void TearDown() override { api::setConsoleSink({}); }

    std::unique_ptr<DemoOutletProcess> shop;
    FakeConnectivity net;
    RecordingFeedback feedback;
    QWidget screen;
};

} // namespace

TEST_F(DemoServerOrdersTest, HistoryListsAndDetails)
{
    // Today's list is the till's own (none uploaded here); the history ends yesterday.
    const Json today = testenv::run(orderAPI::getTodaysOrder(&screen, std::nullopt, QStringLiteral("today")));
    // Checked apart from emptiness, because an empty object would also count as empty.
    ASSERT_TRUE(today.is_array()) << today.dump();
    EXPECT_TRUE(today.empty()) << today.dump();
    const Json yesterday = testenv::run(orderAPI::getTodaysOrder(&screen, std::nullopt, QStringLiteral("yesterday")));
    ASSERT_TRUE(yesterday.is_array()) << yesterday.dump();
    ASSERT_GE(yesterday.size(), 3u);
    QStringList modes;
    // The mode is read through the program's own record, so the test covers the parsing as well as
    // the reply.
    for (const Json &e : yesterday) modes << OrderListPojo::fromJson(e).paymentMode.value_or(QString());
    EXPECT_TRUE(modes.contains("Credit Card"));
    const Json month = testenv::run(orderAPI::getTodaysOrder(&screen, std::nullopt, QStringLiteral("last_month")));
    // Just the shape is checked here; the test fixes no number of orders for that period.
    ASSERT_TRUE(month.is_array());
    const Json upi = testenv::run(orderAPI::orderByPaymentMode(QStringLiteral("3"), QStringLiteral("yesterday"), &screen));
    ASSERT_TRUE(upi.is_array());
    // Mode "3" narrows yesterday's orders, at least three of them, to one, and that one must carry
    // the mode's text.
    ASSERT_EQ(upi.size(), 1u);
    EXPECT_EQ(OrderListPojo::fromJson(upi[0]).paymentMode, "Online UPI");

    // Order 9005 is partly paid: its parts are shown and their total is above zero. The completion
    // below builds on this record.
    const Order_DetailPojo d = Order_DetailPojo::fromJson(testenv::run(orderAPI::orderDetail(QStringLiteral("9005"))));
    ASSERT_TRUE(d.orderDetails.has_value());
    EXPECT_FALSE(d.orderDetails->empty());
    EXPECT_TRUE(serverorder::showsParts(d));
    EXPECT_GT(serverorder::paidPartsTotal(d), 0);
    // The customer's history opens onto the same details.
    EXPECT_EQ(Order_DetailPojo::fromJson(testenv::run(orderAPI::orderDetail(QStringLiteral("4801")))).grandTotal, "500.00");

    PaymentMode cash;
    cash.id = QStringLiteral("1");
    cash.type = QStringLiteral("Cash");
    // The new list is made from the order as fetched plus a cash part of 10.00. value() throws
    // when no list can be made, which ends the test here and not at the request.
    const QString list = serverorder::completedPartList(d, cash, QStringLiteral("10.00"), QStringLiteral("2026-12-14 10:00:00")).value();
    // The same time text goes into the list and into the request, so the two agree.
    const std::optional<Json> done = testenv::run(orderAPI::updatePayment(QStringLiteral("9005"), list, QStringLiteral("2026-12-14 10:00:00"), &screen));
    ASSERT_TRUE(done);
    EXPECT_EQ((*done)["success"], 1);
    // The order is fetched again, since a success reply alone wouldn't show that the part payment
    // was closed.
    const Order_DetailPojo after = Order_DetailPojo::fromJson(testenv::run(orderAPI::orderDetail(QStringLiteral("9005"))));
    EXPECT_EQ(after.partPaymentFlag, "no");
}

TEST_F(DemoServerOrdersTest, ReturnsAreCounted)
{
    Json doc = Json::object();
    doc["order_no"] = "DM-9001";
    doc["order_id"] = "9001";
    doc["cust_id"] = "";
    doc["cust_name"] = "Priya Sharma";
    doc["refund_mode"] = "cash";
    // One line of 1 x 99.0 makes the 99.00 refunded, so the amount and the items agree.
    doc["refund_amount"] = "99.00";
    doc["reason"] = "";
    // The items travel as JSON text inside a string field, not as a nested array.
    doc["items_json"] = R"([{"dish_id":"1","dish_name":"Rice","qty":1,"price":99.0,"amount":99.0}])";
    doc["user_id"] = "7";
    doc["post_wallet"] = "1";
    doc["customer_membership_id"] = "";
    doc["outlet_id"] = "101";
    const Json r = testenv::run(cuisineDishAPI::createSaleReturn(doc));
    EXPECT_EQ(r["success"], 1);
    // With the empty default a reply without a credit note number fails this check instead of
    // throwing.
    EXPECT_FALSE(r.value("credit_note_no", std::string()).empty());
    // The order is asked for by number here, while the return was posted with the id as text.
    const Json back = testenv::run(retailAPI::getOrderReturns(9001));
    // The result is looked up by dish id: one piece of dish "1" came back. at() throws if that
    // dish isn't counted, so a missing entry can't pass as zero.
    EXPECT_EQ(salereturn::returnedSoFar(back).at("1"), 1);
}
