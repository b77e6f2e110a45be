/*
 * Checks how JSON replies of the balance, cashier and cash flow reports turn into records of
 * optional texts, and how such records are written out again. The tests parse a literal, hand it
 * to a fromJson reader and compare single fields or the dumped toJson text, where member order
 * counts as well as values. Numbers can become text, null and absent members have results that
 * differ by field, and a member of the wrong kind must raise RecordTypeError. The tests share no
 * state and can run in any order.
 */
#include "model/report_records.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Keeps an empty optional apart from a present but blank text: the first prints as <empty>, the
// second as an empty string. The comparisons below rely on that difference.
std::string show(const OptText &t) { return t ? t->toStdString() : std::string("<empty>"); }

TEST(ReportRecords, BalanceReply)
{
    const BalancePojo b = BalancePojo::fromJson(Json::parse(
        R"({"settlement_restriction":"off","opening_balance":500,"op_time":"2024-05-01 09:00:00",)"
        R"("current_time":null,"total_sales":1234.5,"total_due":0,"cash_in":10,"cash_out":"5",)"
        R"("total_sale_returns":2,"cash_refund_total":null,"store_credit_total":20,"net_sales":1200,)"
        R"("cancelled_orders":["B-1","B-4"],"cancelled_kots":[],)"
        R"("pay_mode_sales":[{"id":1,"type":"Cash","sales":1000},{"id":2,"type_id":7,"type":"Card","sales":234.5}]})"));
    // A number is kept as its text, so 500 reads as "500" and 1234.5 as "1234.5". The result of a
    // null depends on the field: current_time becomes a blank text, cash_refund_total stays empty.
    EXPECT_EQ(show(b.openingBalance), "500");
    EXPECT_EQ(show(b.currentTime), "");
    EXPECT_EQ(show(b.totalSales), "1234.5");
    EXPECT_EQ(show(b.closingBalance), "<empty>");
    EXPECT_EQ(show(b.totalSaleReturns), "2");
    EXPECT_EQ(show(b.cashRefundTotal), "<empty>");
    EXPECT_EQ(show(b.storeCreditTotal), "20");
    EXPECT_EQ(show(b.netSales), "1200");
    ASSERT_TRUE(b.cancelledOrders);
    EXPECT_EQ(*b.cancelledOrders, (QStringList{"B-1", "B-4"}));
    ASSERT_TRUE(b.cancelledKots);
    EXPECT_TRUE(b.cancelledKots->empty());
    ASSERT_TRUE(b.payModeSales);
    // The writer puts type_id last, whatever its place in the input, and leaves it out when the
    // input had none, as for Cash.
    EXPECT_EQ(b.payModeSales->at(0).toJson().dump(), R"({"id":"1","type":"Cash","sales":"1000"})");
    EXPECT_EQ(b.payModeSales->at(1).toJson().dump(), R"({"id":"2","type":"Card","sales":"234.5","type_id":"7"})");

    // Without the returns total the return figures are not read at all.
    const BalancePojo noReturns = BalancePojo::fromJson(
        Json::parse(R"({"store_credit_total":20,"net_sales":1200,"exchange_count":1})"));
    EXPECT_FALSE(noReturns.totalSaleReturns);
    EXPECT_FALSE(noReturns.storeCreditTotal);
    EXPECT_FALSE(noReturns.netSales);
    EXPECT_FALSE(noReturns.exchangeCount);
    // A missing opening balance reads as the four-letter text "null", not as an empty optional. A
    // missing current time reads as a blank text.
    EXPECT_EQ(show(noReturns.openingBalance), "null");
    EXPECT_EQ(show(noReturns.currentTime), "");
    EXPECT_FALSE(noReturns.cancelledOrders);
    EXPECT_FALSE(noReturns.payModeSales);
}

TEST(ReportRecords, CashierSummaryAndCashFlowWriteBack)
{
    const CashierSummaryPojo s = CashierSummaryPojo::fromJson(Json::parse(
        R"({"settlement_restriction":"on","opening_balance":"500","op_time":"t0","current_time":"t1",)"
        R"("cashier_wise_summary":[{"user_id":21,"user_name":"cash1","full_name":"Cashier One","total_order":4,)"
        R"("total_sales":400.0,"cash_in":0,"pay_mode_sales":[{"id":1,"type":"Cash","sales":400}],)"
        R"("pay_mode_cash_out":[{"id":1,"type":"Cash","cash_out":5.25}],"today_sales":400,)"
        R"("total_sales_amount":401,"total_cancelled_order":1},)"
        R"({"user_id":22,"user_name":"cash2","full_name":null,"total_order":0}]})"));
    // Absent figures of a cashier are written as null, but absent pay mode lists are left out, as
    // the second cashier shows. total_sales_amount and total_cancelled_order do not come back out.
    EXPECT_EQ(s.toJson().dump(),
              R"({"settlement_restriction":"on","opening_balance":"500","op_time":"t0","current_time":"t1",)"
              R"("cashier_wise_summary":[{"user_id":"21","user_name":"cash1","full_name":"Cashier One",)"
              R"("total_order":"4","total_sales":"400.0","total_refund":null,"total_due":null,"cash_in":"0",)"
              R"("cash_out":null,"pay_mode_sales":[{"id":"1","type":"Cash","sales":"400"}],)"
              R"("pay_mode_cash_out":[{"id":"1","type":"Cash","cash_out":"5.25"}],"today_sales":"400"},)"
              R"({"user_id":"22","user_name":"cash2","full_name":null,"total_order":"0","total_sales":null,)"
              R"("total_refund":null,"total_due":null,"cash_in":null,"cash_out":null,"today_sales":null}]})");

    const CashIOReportPojo io = CashIOReportPojo::fromJson(Json::parse(
        R"({"cash_flow_data":[{"id":5,"date_time":"2024-05-01 11:00:00","cash_amount":"50","type":"dr",)"
        R"("username":"cash1","description":"milk","pay_mode":1,"payment_mode":"Cash","cat_id":3,)"
        R"("category_name":"Supplies"}],"total_cr_amt":0,"total_dr_amt":50})"));
    EXPECT_EQ(io.toJson().dump(),
              R"({"cash_flow_data":[{"id":"5","date_time":"2024-05-01 11:00:00","cash_amount":"50","type":"dr",)"
              R"("username":"cash1","description":"milk","pay_mode":"1","payment_mode":"Cash","cat_id":"3",)"
              R"("category_name":"Supplies"}],"total_cr_amt":"0","total_dr_amt":"50"})");
    // An absent cash_flow_data is dropped, yet a missing total_dr_amt comes back as the quoted
    // text "null", not as a JSON null.
    EXPECT_EQ(CashIOReportPojo::fromJson(Json::parse(R"({"total_cr_amt":1})")).toJson().dump(),
              R"({"total_cr_amt":"1","total_dr_amt":"null"})");

    const RItemSalePojo row = RItemSalePojo::fromJson(
        Json::parse(R"({"order_no":17,"dish_name":"Tea","pay_mode":"Cash","quantity":2,"price":40.0})"));
    EXPECT_EQ(show(row.orderNo), "17");
    EXPECT_EQ(show(row.price), "40.0");
    EXPECT_FALSE(row.prodctNo);
}

TEST(ReportRecords, WrongKindsFailTheRead)
{
    struct Case {
        const char *what;
        // Holds the read as a function, so the throw happens inside EXPECT_THROW in the loop and
        // not while the table is built.
        std::function<void()> read;
    };
    // Every text here is valid JSON, so only the readers can cause the failure. The first row is
    // the counterpart of BalanceReply: the balance reader converts the number 500, the cashier
    // reader demands a text.
    const Case cases[] = {
        {"cashier opening balance a number",
         [] { CashierSummaryPojo::fromJson(Json::parse(R"({"opening_balance":500})")); }},
        {"cancelled orders null", [] { BalancePojo::fromJson(Json::parse(R"({"cancelled_orders":null})")); }},
        {"cancelled kots an object", [] { BalancePojo::fromJson(Json::parse(R"({"cancelled_kots":{}})")); }},
        {"cancelled order a number", [] { BalancePojo::fromJson(Json::parse(R"({"cancelled_orders":[1]})")); }},
        {"op time a number", [] { BalancePojo::fromJson(Json::parse(R"({"op_time":9})")); }},
        {"pay mode element a text", [] { BalancePojo::fromJson(Json::parse(R"({"pay_mode_sales":["x"]})")); }},
        {"pay mode name a number", [] { PayModeSale::fromJson(Json::parse(R"({"type":1})")); }},
        {"cash out name a number", [] { PayModeCashOut::fromJson(Json::parse(R"({"type":1})")); }},
        {"cashier name a number", [] { CashierWiseSummary::fromJson(Json::parse(R"({"user_name":1})")); }},
        {"cash amount a number", [] { CashFlowData::fromJson(Json::parse(R"({"cash_amount":50})")); }},
        {"cash flow a text", [] { CashIOReportPojo::fromJson(Json::parse(R"({"cash_flow_data":"x"})")); }},
    };
    for (const auto &c : cases) { EXPECT_THROW(c.read(), RecordTypeError) << c.what; }
}

} // namespace
