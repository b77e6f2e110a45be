/*
 * Checks the loyalty routines against the fake outlet server, from the form or JSON they send to
 * the reply and feedback that come back. Most routines are rows in one table run by runCases. The
 * Reelo bill gets tests of its own, because its body is built from a sale: the sale becomes a
 * report, with category names looked up where a line lacks one, and the report is wrapped into the
 * bill. Those tests start from the same sample sale and alter it to reach the edge cases.
 */
#include "apis/loyalty_api.h"

#include "database/db_cuisine.h"
#include "endpoint_table.h"

using namespace apitable;

namespace {

// Gives the suite its own name; the server, settings and the ctx pointer used below come from the
// base fixture.
class LoyaltyApiTest : public ApiTableTest {};

TEST_F(LoyaltyApiTest, EachRoutineSendsItsFieldsAndHandsBackTheReply)
{
    using namespace orderAPI;
    const Json ok = {{"success", 1}};
    const Json code200 = {{"status_code", 200}};
    // Posted as a JSON body, so its row leaves the form fields empty and puts this value in the
    // last column, where runCases compares it with the parsed request.
    const Json bingageTxn = {{"outlet_id", "12"}, {"contactNo", "98"}, {"invoiceAmount", "100"},
                             {"redeemDetails", {{"amount", "0"}, {"offerName", "string"}, {"redeemOnBill", nullptr}}}};
    // Optional arguments decide which fields exist. getBalAdvLoy sends four fields when its last
    // two arguments are omitted, but an empty reward id that was passed still goes out as "".
    // sendOTPReelo prefers the coupon: given "CP1" and "150.0" it sends coupon_code alone, with no
    // coupon it sends points, and with neither just the two leading fields. initQOVATrans takes
    // the payable amount before the points but sends them the other way round. A reply carrying
    // code 417 is handed back without a toast.
    const std::vector<Case> cases = {
        {"getVelnaPOSMember", "get_customer_advance_loyalty_details", Reply::json(ok),
         [&] { return testenv::run(getVelnaPOSMember("98 76", "250.00", ctx)); },
         {{"contact_number", "98 76"}, {"restaurant_id", "12"}, {"bill_amount", "250.00"}}, ok, kProgress},
        {"sendOTP", "send_otp_for_loyalty_redemption", Reply::json(ok),
         [&] { return testenv::run(sendOTP("98", "c5", ctx)); },
         {{"contact_number", "98"}, {"restaurant_id", "12"}, {"customer_id", "c5"}}, ok, kProgress},
        {"verifyOTP", "verify_otp_for_loyalty_redemption", Reply::json({{"success", 0}, {"message", "wrong"}}),
         [&] { return testenv::run(verifyOTP("98", "4321", "c5", ctx)); },
         {{"contact_number", "98"}, {"restaurant_id", "12"}, {"customer_id", "c5"}, {"otp", "4321"}},
         {{"success", 0}, {"message", "wrong"}}, kProgress},
        {"getBalAdvLoy, four fields", "get_customer_advance_loyalty_balance", Reply::json({{"balance_points", 40}}),
         [&] { return testenv::run(getBalAdvLoy("c5", "no", "120", ctx)); },
         {{"restaurant_id", "12"}, {"customer_id", "c5"}, {"apply_loyalty", "no"}, {"grand_total", "120"}},
         {{"balance_points", 40}}, kProgress},
        {"getBalAdvLoy, redeemed and reward", "get_customer_advance_loyalty_balance", Reply::json(ok),
         [&] { return testenv::run(getBalAdvLoy("c5", "yes", "120", ctx, QString("20"), QString(""))); },
         {{"restaurant_id", "12"}, {"customer_id", "c5"}, {"apply_loyalty", "yes"}, {"grand_total", "120"},
          {"loyalty_redeemed_amount", "20"}, {"loyalty_reward_id", ""}},
         ok, kProgress},
        {"getReeloMember", "reelo_get_customer_loyalty_details", Reply::json(ok),
         [&] { return testenv::run(getReeloMember("98", ctx)); }, {{"contact_number", "98"}, {"restaurant_id", "12"}},
         ok, kProgress},
        {"sendOTPReelo coupon over points", "reelo_authenticate_redemption_send_otp", Reply::json(code200),
         [&] { return testenv::run(sendOTPReelo("98", QString("CP1"), QString("150.0"), ctx)); },
         {{"contact_number", "98"}, {"restaurant_id", "12"}, {"coupon_code", "CP1"}}, code200, kProgress},
        {"sendOTPReelo points", "reelo_authenticate_redemption_send_otp", Reply::json(code200),
         [&] { return testenv::run(sendOTPReelo("98", std::nullopt, QString("150.0"), ctx)); },
         {{"contact_number", "98"}, {"restaurant_id", "12"}, {"points", "150.0"}}, code200, kProgress},
        {"sendOTPReelo neither", "reelo_authenticate_redemption_send_otp", Reply::json(code200),
         [&] { return testenv::run(sendOTPReelo("98", std::nullopt, std::nullopt, ctx)); },
         {{"contact_number", "98"}, {"restaurant_id", "12"}}, code200, kProgress},
        {"checkOTPReelo", "reelo_redeem_coupon_check_otp", Reply::json(code200),
         [&] { return testenv::run(checkOTPReelo("98", "CP1", "1111", ctx)); },
         {{"contact_number", "98"}, {"restaurant_id", "12"}, {"coupon_code", "CP1"}, {"otp", "1111"}}, code200,
         kProgress},
        {"checkOTPReeloPoints", "reelo_redeem_points_check_otp", Reply::json(code200),
         [&] { return testenv::run(checkOTPReeloPoints("98", "150.0", "1111", ctx)); },
         {{"contact_number", "98"}, {"restaurant_id", "12"}, {"points", "150.0"}, {"otp", "1111"}}, code200,
         kProgress},
        {"deleteBillReelo failed: toast, no progress", "reelo_revert_points_delete_bill", Reply::html(500),
         [&] { return testenv::run(deleteBillReelo("A12", ctx)); },
         {{"restaurant_id", "12"}, {"transaction_id", "A12"}}, api::unknownOutcome(), {"toast"}},
        {"getBingageMember", "bingage_get_member_info", Reply::json({{"memberId", "m1"}}),
         [&] { return testenv::run(getBingageMember("98", ctx)); }, {{"outlet_id", "12"}, {"contact_number", "98"}},
         {{"memberId", "m1"}}, kProgress},
        {"initTransBingage", "bingage_init_transaction", Reply::json({{"transactionId", "B1"}}),
         [&] { return testenv::run(initTransBingage(bingageTxn, ctx)); }, {}, {{"transactionId", "B1"}}, kProgress,
         bingageTxn},
        {"resendOTPBingage", "bingage_user_add_balance", Reply::json({{"message", "sent"}}),
         [&] { return testenv::run(resendOTPBingage("B1", ctx)); }, {{"transactionId", "B1"}, {"outlet_id", "12"}},
         {{"message", "sent"}}, kProgress},
        {"verifyOTPBingage", "bingage_verify_otp", Reply::json({{"transactionIdOtp", "O1"}}),
         [&] { return testenv::run(verifyOTPBingage("O1", "8080", ctx)); },
         {{"transactionId", "O1"}, {"otpCode", "8080"}, {"outlet_id", "12"}}, {{"transactionIdOtp", "O1"}},
         kProgress},
        {"transBillingBingage", "bingage_transaction_billing", Reply::json({{"code", 417}, {"message", "no"}}),
         [&] { return testenv::run(transBillingBingage(Json{{"outlet_id", "12"}, {"isBillingWithRedeem", true}}, ctx)); },
         {}, {{"code", 417}, {"message", "no"}}, kProgress, Json{{"outlet_id", "12"}, {"isBillingWithRedeem", true}}},
        {"getQOVAInfo", "qova_customer_reward_info", Reply::json({{"reward_information", Json::object()}}),
         [&] { return testenv::run(getQOVAInfo("98", "300", ctx)); },
         {{"contact_number", "98"}, {"outlet_id", "12"}, {"bill_amount", "300"}},
         {{"reward_information", Json::object()}}, kProgress},
        {"initQOVATrans: no progress", "qova_init_transaction", Reply::json(ok),
         [&] { return testenv::run(initQOVATrans("98", "300", "280.00", "20", ctx)); },
         {{"contact_number", "98"}, {"outlet_id", "12"}, {"bill_amount", "300"}, {"redeemable_points", "20"},
          {"payable_amount", "280.00"}},
         ok, kQuiet},
    };
    // For rows with a body, the form column is not compared.
    runCases(cases);
}

// A sale of two lines: one that carries its category, one whose category
// name comes from the local category table.
SendOrderPojo reeloSale()
{
    SendOrderPojo s;
    s.orderNo = "A12";
    s.payModeTxt = "Cash";
    // Matches the two lines below: 2 x 40 = 80 for the tea plus 110 for the cake. The bill sends
    // this as both gross and net amount, while the grand total of 199.5 goes out as "amount".
    s.totalAmt = "190.0";
    s.grandTotal = "199.5";
    s.orderTime = "2026-12-15 10:20:30";
    s.custName = "Asha";
    s.custPhone = "9876543210";
    // Stored year first; the bill must carry it day first, as 05/04/1990.
    s.custBirthDate = "1990-04-05";
    Order tea;
    tea.dishid = "11";
    // The quotes inside the name make the expected text prove that the body is escaped properly.
    tea.dishnm = "Masala \"Chai\"";
    tea.price = "40";
    tea.quantity = "2";
    tea.priceWithoutTax = "80";
    tea.cuisineid = "3";
    tea.cuisinenm = "Drinks";
    Order cake;
    cake.dishid = "21";
    cake.dishnm = "Cake";
    cake.price = "110";
    cake.quantity = "1";
    cake.priceWithoutTax = "110";
    // No cuisinenm is set on this line, so its category has to be found through id 8.
    cake.cuisineid = "8";
    s.order = std::vector<Order>{tea, cake};
    return s;
}

// Compares the complete request body as text, which also fixes what a parsed comparison would
// miss, such as the order of members.
TEST_F(LoyaltyApiTest, ReeloBillGoldenText)
{
    CuisinePojo bakery;
    bakery.cuisineId = "8";
    bakery.cuisineName = "Bakery";
    // Must be stored before the bill is made, because the cake line finds its category name
    // "Bakery" through this row.
    DBCuisine::addCuisine(bakery);
    server.setReply("reelo_add_award_points_to_customer_by_fetching_bill", Reply::json({{"success", 1}}));

    // The redemption arrives with an empty coupon code and a discount of 20. The bill keeps just
    // the amount, as redeemed_amount, and leaves the coupon out.
    const Json result = testenv::run(orderAPI::initTransReelo(reeloSale(), Json{{"coupon_code", ""}, {"discount_value", 20}}));
    EXPECT_EQ(result, Json({{"success", 1}}));
    ASSERT_EQ(server.requests().size(), 1u);
    const auto &req = server.requests()[0];
    EXPECT_EQ(req.endpoint, "reelo_add_award_points_to_customer_by_fetching_bill");
    EXPECT_EQ(req.header("brand-id"), "b7");
    // Prices and quantities stay as text exactly as the sale holds them, so "190.0" keeps its
    // decimal, whereas redeemed_amount is a number. The email and anniversary date, which the sale
    // never sets, are sent as empty text rather than left out. Items follow the order of the
    // sale's lines.
    EXPECT_EQ(req.body.toStdString(),
              R"({"customer":{"name":"Asha","mobile":"9876543210","dob":"05/04/1990","anniversary_date":"",)"
              R"("email":""},"transaction":{"id":"A12","number":"A12","type":"DINE-IN","payment_type":"Cash",)"
              R"("gross_amount":"190.0","net_amount":"190.0","amount":"199.5","order_time":"2026-12-15 10:20:30",)"
              R"("order_from":"POS","items":[{"name":"Masala \"Chai\"","id":"11","rate":"40","quantity":"2",)"
              R"("subtotal":"80","category":"Drinks"},{"name":"Cake","id":"21","rate":"110","quantity":"1",)"
              R"("subtotal":"110","category":"Bakery"}],"redemption":{"redeemed_amount":20}},"customer_key":"12"})");
    // This routine reports nothing to the screen, not even progress.
    EXPECT_TRUE(feedback.events.empty());
}

TEST_F(LoyaltyApiTest, ReeloBillWithoutRedemptionOrBirthDate)
{
    SendOrderPojo s = reeloSale();
    s.custBirthDate.reset();
    // Removes the cake, leaving the tea line, which carries its own category name, so the test
    // does not depend on the category table.
    s.order->pop_back();
    // The temporary category source lives until the end of this full statement. That is long
    // enough because run() completes the coroutine within it; keeping the task for later would
    // leave it with a dangling reference.
    const Json report = testenv::run(s.toReeloJson(std::nullopt, *std::make_unique<loyalty::LocalReeloCategories>()));
    const Json bill = loyalty::reeloBill(report, "12");
    EXPECT_EQ(bill["customer"]["dob"], "");
    // Without a redemption the member is absent altogether, not null or empty.
    EXPECT_FALSE(bill["transaction"].contains("redemption"));
    EXPECT_EQ(bill.back(), "12");
    // Checks that the bill keeps insertion order: sorted by name, "transaction" would come after
    // "customer_key".
    EXPECT_EQ(std::prev(bill.end()).key(), "customer_key");
    // A report has to be an object; an array is refused with an exception rather than wrapped.
    EXPECT_THROW(loyalty::reeloBill(Json::array(), "12"), std::invalid_argument);
}

TEST_F(LoyaltyApiTest, AReeloBillThatCannotBeMadeIsNotSent)
{
    SendOrderPojo s = reeloSale();
    // Already in the day-first form that the bill uses, but the conversion expects year first, so
    // no bill can be made from it.
    s.custBirthDate = "05/04/1990";
    EXPECT_EQ(testenv::run(orderAPI::initTransReelo(s, std::nullopt)), api::failed());
    // A sale with nothing filled in must fail in the same way as one with a bad date.
    SendOrderPojo none;
    EXPECT_EQ(testenv::run(orderAPI::initTransReelo(none, std::nullopt)), api::failed());
    // Both failures happen before sending, and as the next check shows, the screen is not told;
    // the caller learns of them through the returned value.
    EXPECT_TRUE(server.requests().empty());
    EXPECT_TRUE(feedback.events.empty());
}

TEST_F(LoyaltyApiTest, OfflineRepliesFailEveryTestAndToast)
{
    net.setOffline();
    EXPECT_EQ(testenv::run(orderAPI::getReeloMember("98", ctx)), api::noNetwork());
    EXPECT_EQ(testenv::run(orderAPI::initQOVATrans("98", "1", "1", "0", ctx)), api::noNetwork());
    // Passes no screen, and the sale itself can be billed, so the result is the no-network reply
    // rather than the failed one seen for an unusable sale.
    EXPECT_EQ(testenv::run(orderAPI::initTransReelo(reeloSale(), std::nullopt, nullptr)), api::noNetwork());
    // The first call gives progress, hide and toast, the second a toast alone, and the third
    // nothing, which makes four events and two toasts.
    EXPECT_EQ(feedback.kinds(), (Shown{"progress", "hide", "toast", "toast"}));
    EXPECT_EQ(feedback.toasts(), (std::vector<QString>{noNet(), noNet()}));
    EXPECT_EQ(server.connectionCount(), 0);
}

} // namespace
