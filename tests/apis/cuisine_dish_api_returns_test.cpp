/*
 * Checks the order exchange, sale return and coupon routines, online through a Case table and
 * offline by direct calls. The exchange goes out as a JSON document and the sale return as form
 * fields, and both routines write the outlet's identity into the object the caller passed in. The
 * coupon check sends only the outlet id and the code, and it alone shows feedback.
 */
#include "apis/cuisine_dish_api_returns.h"

#include "endpoint_cases.h"

using namespace endpointcases;

namespace {

class ReturnsApiTest : public EndpointTest {};

TEST_F(ReturnsApiTest, DocumentsCarryTheOutletAndCouponsGoByOutletId)
{
    using namespace cuisineDishAPI;
    // Not const, because exchangeOrder adds restaurant_id and rest_unique_id to this very object.
    Json exchange = Json::parse(R"({"order_id":"55","items":[{"dish_id":"41","qty":1}]})");
    const Json exchangeSent =
        Json::parse(R"({"order_id":"55","items":[{"dish_id":"41","qty":1}],"restaurant_id":"12","rest_unique_id":"u1"})");
    // Starts with the foreign restaurant_id "99" to show that the routine overwrites an existing
    // value: "12" is sent.
    Json saleReturn = Json::parse(R"({"restaurant_id":"99","order_id":"55","items_json":"[]","refund_mode":"cash"})");
    const Json refused = {{"success", 0}, {"message", "already returned"}};
    const std::vector<Case> cases = {
        {"exchangeOrder", "exchange_order", Reply::json({{"success", 1}}),
         [&] { return testenv::run(exchangeOrder(exchange)); }, {}, {{"success", 1}}, {}, "POST", true, exchangeSent},
        {"createSaleReturn replaces the caller's restaurant_id", "create_sale_return", Reply::json(refused),
         [&] { return testenv::run(createSaleReturn(saleReturn)); },
         {{"restaurant_id", "12"}, {"order_id", "55"}, {"items_json", "[]"}, {"refund_mode", "cash"},
          {"rest_unique_id", "u1"}},
         refused},
        {"checkCoupon", "vantu_check_coupon_code",
         Reply::json({{"success", 1}, {"offer_data", {{"item_id", "41"}, {"offer_item_price", "0"}}}}),
         [&] { return testenv::run(checkCoupon("FREE10", &screen)); }, {{"outlet_id", "12"}, {"coupon_code", "FREE10"}},
         {{"success", 1}, {"offer_data", {{"item_id", "41"}, {"offer_item_price", "0"}}}}, {"progress", "hide"}},
        {"checkCoupon failed", "vantu_check_coupon_code", Reply::html(500),
         [&] { return testenv::run(checkCoupon("FREE10", &screen)); }, {{"outlet_id", "12"}, {"coupon_code", "FREE10"}},
         api::failed(), {"progress", "hide", "toast"}},
    };
    // Must run before the checks below, since the calls in the table are what change the two
    // objects.
    runCases(cases);
    // The caller's own objects now carry the identity.
    EXPECT_EQ(exchange, exchangeSent);
    EXPECT_EQ(saleReturn["restaurant_id"], "12");
    EXPECT_EQ(saleReturn["rest_unique_id"], "u1");
}

TEST_F(ReturnsApiTest, OfflineDocumentsStaySilentAndTheCouponToasts)
{
    using namespace cuisineDishAPI;
    net.setOffline();
    Json exchange = Json::object();
    EXPECT_EQ(testenv::run(exchangeOrder(exchange)), api::noNetwork());
    Json saleReturn = Json::object();
    EXPECT_EQ(testenv::run(createSaleReturn(saleReturn)), api::noNetwork());
    // Checked before the coupon call, because that call adds its own events to the same list.
    EXPECT_EQ(feedback.kinds(), Kinds{});
    EXPECT_EQ(testenv::run(checkCoupon("X", &screen)), api::noNetwork());
    EXPECT_EQ(feedback.toasts(), (std::vector<QString>{noNet()}));
    EXPECT_EQ(server.connectionCount(), 0);
}

} // namespace
