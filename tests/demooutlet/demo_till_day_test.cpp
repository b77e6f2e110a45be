// The till's own day at the demo outlet, sold and returned as the till
// uploads it and read back as its screens read it: what each sale paid in
// each mode (a split by its parts, a part payment by what was taken), the
// refunds of the day, today's executive summary and today's order list.

#include "model/report_records.h"
#include "support/demo_outlet_process.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;

double amountOf(const OptText &v) { return v ? v->toDouble() : 0; }
double amountOf(const Json &v) { return QString::fromStdString(v.is_string() ? v.get<std::string>() : v.dump()).toDouble(); }

// The modes of a "pay_mode_sales" list (or of the executive summary's list), by name.
std::map<std::string, double> modesOf(const Json &list)
{
    std::map<std::string, double> out;
    for (const Json &m : list) out[m.value("type", std::string())] += amountOf(m["sales"]);
    return out;
}

class DemoTillDay : public ::testing::Test {
protected:
    void SetUp() override
    {
        shop = std::make_unique<DemoOutletProcess>();
        ASSERT_TRUE(shop->start()) << shop->errors().toStdString();
    }

    bool ok(const DemoOutletProcess::Response &r) const { return r.json().value("success", 0) == 1; }

    struct Cashier {
        const char *id, *name;
    };
    static constexpr Cashier kAsha{"7", "asha"}, kVikram{"8", "vikram"};

    // A sale as the till uploads it, made now; `n` numbers it within the test.
    Json sale(int n, const std::string &total, const Cashier &by = kAsha)
    {
        const QDateTime now = QDateTime::currentDateTime();
        return Json{{"restaurant_id", "101"},
                    {"order_no", "O101-T1-0000" + std::to_string(10 + n)},
                    {"order_timestamp", std::to_string(now.toMSecsSinceEpoch())},
                    {"order_time", now.toString("yyyy-MM-dd HH:mm:ss").toStdString()},
                    {"grand_total", total},
                    {"total_amt", total},
                    {"pay_mode", "1"},
                    {"pay_mode_text", "Cash"},
                    {"is_split", "no"},
                    {"split_data", Json::array()},
                    {"user_id", by.id},
                    {"user_name", by.name},
                    {"order", Json::array({Json{{"dishid", "10"}, {"dishname", "White Bread 400g"}, {"quantity", "1"}, {"price", total}}})}};
    }
    static Json paidIn(Json o, const char *id, const char *mode)
    {
        o["pay_mode"] = id;
        o["pay_mode_text"] = mode;
        return o;
    }
    // A split: pay mode "0", each part under its own mode.
    static Json split(Json o, const Json &parts)
    {
        o["pay_mode"] = "0";
        o["pay_mode_text"] = "";
        o["is_split"] = "yes";
        o["split_data"] = parts;
        o["total_split"] = std::to_string(parts.size());
        return o;
    }
    static Json part(const char *id, const char *mode, const char *amount)
    {
        return Json{{"cust_name", ""}, {"cust_phone", ""}, {"payment_mode", id}, {"payment_mode_text", mode}, {"split_amount", amount}};
    }
    // A part payment: pay mode "-2", the parts taken so far as JSON text.
    static Json partPaid(Json o, const Json &taken)
    {
        o["pay_mode"] = "-2";
        o["pay_mode_text"] = "";
        o["payment_status"] = "unpaid";
        o["part_payment_flag"] = "yes";
        o["part_payment_amt"] = taken.dump();
        return o;
    }
    void upload(const Json &o)
    {
        const Json r = shop->postJson("take_away_order_add", o).json();
        ASSERT_EQ(r.value("success", 0), 1) << r.dump();
    }
    // The order id the outlet gives the n-th upload of the test (1 for the first).
    static QString idOfUpload(int k) { return QString::number(100000 + k); }

    std::unique_ptr<DemoOutletProcess> shop;
};

} // namespace

// Each sale counts in the modes it was paid in: a split by each of its parts
// (two parts in cash are both cash), a part payment by what was taken (the
// rest is due). The day close's expected cash follows from its figures, and
// the cashier summary, the balance summary and today's reports agree.
TEST_F(DemoTillDay, EachSaleCountsWhatItPaidInEachMode)
{
    ASSERT_TRUE(ok(shop->post("balance_entry", {{"type", "opening"}, {"balance", "1000"}})));
    struct Case {
        const char *name;
        Json order;
        std::map<std::string, double> paid; // what it adds to each mode
        double due;
    };
    const Case cases[] = {
        {"cash", sale(1, "1483.00"), {{"Cash", 1483}}, 0},
        {"UPI", paidIn(sale(2, "341.00"), "3", "UPI"), {{"UPI", 341}}, 0},
        {"split in cash twice", split(sale(3, "221.00"), Json::array({part("1", "Cash", "100.00"), part("1", "Cash", "121.00")})),
         {{"Cash", 221}}, 0},
        {"card", paidIn(sale(4, "221.00"), "2", "Card"), {{"Card", 221}}, 0},
        {"split in cash and UPI", split(sale(5, "90.00"), Json::array({part("1", "Cash", "40.00"), part("3", "UPI", "50.00")})),
         {{"Cash", 40}, {"UPI", 50}}, 0},
        {"part payment", partPaid(sale(6, "300.00"), Json::array({Json{{"payment_mode", "3"}, {"payment_mode_text", "UPI"},
                                                                       {"amount", "120.00"}, {"paid_at", "2026-01-01 10:00:00"}}})),
         {{"UPI", 120}}, 180},
    };
    std::map<std::string, double> modes;
    double sales = 0, due = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        upload(c.order);
        for (const auto &[mode, amount] : c.paid) modes[mode] += amount;
        sales += amountOf(c.order["grand_total"]);
        due += c.due;
        const Json balance = shop->post("get_balance", {}).json();
        EXPECT_EQ(modesOf(balance["pay_mode_sales"]), modes) << balance.dump();
        EXPECT_DOUBLE_EQ(amountOf(balance["total_sales"]), sales);
        EXPECT_DOUBLE_EQ(amountOf(balance["total_due"]), due);
    }
    ASSERT_TRUE(ok(shop->post("cash_flow_entry", {{"type", "cr"}, {"cash_amt", "200"}, {"description", "float"}, {"cat_id", "1"}, {"pay_mode", "1"}})));
    ASSERT_TRUE(ok(shop->post("cash_flow_entry", {{"type", "dr"}, {"cash_amt", "75.50"}, {"description", "tea"}, {"cat_id", "4"}, {"pay_mode", "1"}})));

    // The End Day screen's figures, as it reads them.
    const Json answer = shop->post("get_balance", {}).json();
    const BalancePojo b = BalancePojo::fromJson(answer);
    EXPECT_EQ(b.expectedAmount, "2868.50"); // 1000 + cash 1744 + 200 - 75.50
    EXPECT_DOUBLE_EQ(amountOf(b.expectedAmount),
                     amountOf(b.openingBalance) + modes["Cash"] + amountOf(b.cashIn) - amountOf(b.cashOut));

    // The cashier summary: Asha made every sale.
    const Json cashiers = shop->post("get_balance_cashier_wise", {}).json();
    ASSERT_EQ(cashiers["cashier_wise_summary"].size(), 1u) << cashiers.dump();
    EXPECT_EQ(modesOf(cashiers["cashier_wise_summary"][0]["pay_mode_sales"]), modes);
    EXPECT_DOUBLE_EQ(amountOf(cashiers["cashier_wise_summary"][0]["total_due"]), 180);

    // Today's reports.
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    EXPECT_EQ(modesOf(shop->post("restaurant_statistics", {{"duration", "today"}}).json()["pay_mode_sales"]), modes);
    const Json executive = shop->post("executive_sales_summary_report", {{"start_date", today}, {"end_date", today}}).json();
    EXPECT_EQ(modesOf(executive["payment_mode_wise"]), modes);
    const Json lines = shop->post("item_wise_sales_report", {{"start_date", today}, {"end_date", today}}).json();
    ASSERT_EQ(lines.size(), std::size(cases)) << lines.dump();
    const char *listed[] = {"Cash", "UPI", "Cash", "Card", "Split", "UPI"};
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i]["pay_mode"], listed[i]) << cases[i].name;

    // The order list by mode lists a split under each of its parts' modes.
    auto listedUnder = [&](const char *mode) {
        std::vector<std::string> nos;
        for (const Json &o : shop->post("payment_mode_wise_orders", {{"pay_mode", mode}, {"duration", "today"}}).json())
            nos.push_back(o.value("order_no", std::string()));
        return nos;
    };
    EXPECT_EQ(listedUnder("1"), (std::vector<std::string>{"O101-T1-000015", "O101-T1-000013", "O101-T1-000011"}));
    EXPECT_EQ(listedUnder("3"), (std::vector<std::string>{"O101-T1-000016", "O101-T1-000015", "O101-T1-000012"}));

    // The closed day's balance summary holds the same session.
    const std::string id = shop->post("check_daily_bal_add", {}).json().value("balance_id", std::string());
    ASSERT_TRUE(ok(shop->post("balance_entry", {{"type", "closing"}, {"balance", "2868.50"}, {"expected_amt", "2868.50"}})));
    const Json summary = shop->post("get_summary_by_end_day_id", {{"balance_id", QString::fromStdString(id)}}).json();
    EXPECT_EQ(modesOf(summary["pay_mode_sales"]), modes);
    EXPECT_DOUBLE_EQ(amountOf(summary["total_due"]), 180);
}

// The refunds of the day: a cash refund leaves the drawer (the End Day
// screen, which shows no returns, has it in its cash out, so its expected
// cash follows from what it shows); store credit is its own figure. Each
// counts for the cashier who made it, or for the one who made the sale when
// the till names none.
// Every sale of the day is in one close: those made before the drawer was
// opened, and the cash the till took for an online order, are in the first
// session; a session opened after a close starts where that close left off.
TEST_F(DemoTillDay, EverySaleOfTheDayIsInOneClose)
{
    upload(sale(1, "348.00")); // before the opening balance
    ASSERT_TRUE(ok(shop->post("balance_entry", {{"type", "opening"}, {"balance", "1000"}})));
    upload(sale(2, "100.00"));
    ASSERT_TRUE(ok(shop->post("delivery_update_status",
                              {{"orderid", "5101"}, {"status", "3"}, {"cash", "400"}, {"return_cash", "80"}, {"pay_mode", "1"}})));
    const Json first = shop->post("get_balance", {}).json();
    EXPECT_EQ(first.value("expected_amount", std::string()), "1768.00") << first.dump(); // 1000 + 348 + 100 + 320
    EXPECT_DOUBLE_EQ(amountOf(first["total_sales"]), 768);
    EXPECT_DOUBLE_EQ(modesOf(first["pay_mode_sales"])["Cash"], 768);

    // The outlet keeps times to the second: the close and the next opening
    // each fall in a second of their own.
    const auto nextSecond = [] {
        const QString at = QDateTime::currentDateTime().toString("HH:mm:ss");
        while (QDateTime::currentDateTime().toString("HH:mm:ss") == at) {}
    };
    nextSecond();
    ASSERT_TRUE(ok(shop->post("balance_entry", {{"type", "closing"}, {"balance", "1768"}, {"expected_amt", "1768.00"},
                                                {"difference_amt", "0"}})));
    nextSecond();
    ASSERT_TRUE(ok(shop->post("balance_entry", {{"type", "opening"}, {"balance", "500"}})));
    upload(sale(3, "50.00"));
    const Json second = shop->post("get_balance", {}).json();
    EXPECT_EQ(second.value("expected_amount", std::string()), "550.00") << second.dump();
    EXPECT_DOUBLE_EQ(amountOf(second["total_sales"]), 50);
}

// A delivery the cashier settles in cash without typing what was handed over
// (the exact amount) sends no cash figure: the close counts what it paid,
// its cash rounding included. One settled by card puts no cash in the drawer.
TEST_F(DemoTillDay, ADeliverySettledAtTheTillCountsWhatItPaidInCash)
{
    struct Case {
        const char *name, *payMode, *cash, *change, *rounding;
        double inDrawer;
    };
    const Case cases[] = {
        {"tender and change", "1", "400", "80", "", 320},
        {"exact cash, rounded", "1", "", "", R"({"cash_rounding":"-0.40"})", 320},
        {"exact cash, not rounded", "1", "", "", "", 320.40},
        {"card", "2", "", "", "", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        shop = std::make_unique<DemoOutletProcess>();
        ASSERT_TRUE(shop->start()) << shop->errors().toStdString();
        ASSERT_TRUE(ok(shop->post("balance_entry", {{"type", "opening"}, {"balance", "1000"}})));
        // DM-D-5101 comes to 320.40.
        ASSERT_TRUE(ok(shop->post("delivery_update_status", {{"orderid", "5101"}, {"status", "3"}, {"cash", c.cash},
                                                             {"return_cash", c.change}, {"pay_mode", c.payMode},
                                                             {"rounding_json", c.rounding}})));
        const Json day = shop->post("get_balance", {}).json();
        EXPECT_NEAR(amountOf(day["expected_amount"]), 1000 + c.inDrawer, 0.001) << day.dump();
        EXPECT_NEAR(modesOf(day["pay_mode_sales"])["Cash"], c.inDrawer, 0.001) << day.dump();
    }
}

TEST_F(DemoTillDay, RefundsCountInTheDaysFigures)
{
    ASSERT_TRUE(ok(shop->post("balance_entry", {{"type", "opening"}, {"balance", "1000"}})));
    upload(sale(1, "500.00"));
    upload(sale(2, "300.00", kVikram));
    ASSERT_TRUE(ok(shop->post("cash_flow_entry", {{"type", "dr"}, {"cash_amt", "75.50"}, {"description", "tea"}, {"cat_id", "4"}, {"pay_mode", "1"}})));
    struct Return {
        const char *name;
        int upload;      // the sale returned
        const char *userId; // the cashier the till names, "" for none
        const char *mode, *amount;
    };
    const Return returns[] = {
        {"Asha's cash refund", 1, "7", "cash", "50.37"},
        {"Asha's store credit", 1, "7", "store_credit", "20.00"},
        {"Vikram's sale refunded, no cashier named", 2, "", "cash", "30.00"},
        {"Vikram's store credit", 2, "8", "store_credit", "12.50"},
    };
    for (const Return &r : returns) {
        SCOPED_TRACE(r.name);
        std::vector<std::pair<QString, QString>> fields{{"order_id", idOfUpload(r.upload)},
                                                        {"refund_mode", r.mode},
                                                        {"refund_amount", r.amount},
                                                        {"items_json", R"([{"dish_id":"10","qty":1}])"}};
        if (*r.userId) fields.emplace_back("user_id", r.userId);
        ASSERT_TRUE(ok(shop->post("create_sale_return", fields)));
    }

    // End Day: the cash refunds are in the cash out.
    const BalancePojo b = BalancePojo::fromJson(shop->post("get_balance", {}).json());
    EXPECT_EQ(b.cashOut, "155.87"); // 75.50 + 50.37 + 30.00
    EXPECT_EQ(b.expectedAmount, "1644.13"); // 1000 + 800 - 155.87
    EXPECT_DOUBLE_EQ(amountOf(b.expectedAmount), amountOf(b.openingBalance) + 800 + amountOf(b.cashIn) - amountOf(b.cashOut));

    // The cashier summary: each cashier's own refunds.
    const CashierSummaryPojo cs = CashierSummaryPojo::fromJson(shop->post("get_balance_cashier_wise", {}).json());
    ASSERT_TRUE(cs.cashierWiseSummary);
    std::map<std::string, std::string> refunds;
    for (const CashierWiseSummary &c : *cs.cashierWiseSummary)
        refunds[c.userName.value_or(QString()).toStdString()] = c.totalRefund.value_or(QString()).toStdString();
    EXPECT_EQ(refunds, (std::map<std::string, std::string>{{"asha", "50.37"}, {"vikram", "30.00"}}));

    // Today's executive summary.
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    const Json executive = shop->post("executive_sales_summary_report", {{"start_date", today}, {"end_date", today}}).json();
    EXPECT_EQ(executive["total_sale_returns"], "112.87");
    EXPECT_EQ(executive["cash_refund_total"], "80.37");
    EXPECT_EQ(executive["store_credit_total"], "32.50");

    // The balance summary shows the returns as their own section, its cash
    // out the cash entries.
    const std::string id = shop->post("check_daily_bal_add", {}).json().value("balance_id", std::string());
    ASSERT_TRUE(ok(shop->post("balance_entry", {{"type", "closing"}, {"balance", "1644.13"}, {"expected_amt", "1644.13"}})));
    const BalancePojo s =
        BalancePojo::fromJson(shop->post("get_summary_by_end_day_id", {{"balance_id", QString::fromStdString(id)}}).json());
    EXPECT_EQ(s.totalSaleReturns, "112.87");
    EXPECT_EQ(s.cashRefundTotal, "80.37");
    EXPECT_EQ(s.storeCreditTotal, "32.50");
    EXPECT_EQ(s.netSales, "687.13");
    EXPECT_EQ(s.cashOut, "75.50");
}

// Today's executive summary is the till's own sales: their invoice numbers,
// sub total, each tax line, round off and discount, the wallet top-ups it
// made and no advance order. An earlier day keeps its history.
TEST_F(DemoTillDay, TodaysExecutiveSummaryIsTheTillsOwnSales)
{
    Json first = sale(1, "391.00");
    first["taxes"] = Json::array({Json{{"tax_name", "CGST"}, {"tax_per", "2.5"}, {"tax_value", "4.00"}},
                                  Json{{"tax_name", "SGST"}, {"tax_per", "2.5"}, {"tax_value", "4.00"}},
                                  Json{{"tax_name", "CGST"}, {"tax_per", "9"}, {"tax_value", "9.72"}},
                                  Json{{"tax_name", "SGST"}, {"tax_per", "9"}, {"tax_value", "9.71"}}});
    upload(first);
    Json second = paidIn(sale(2, "105.00"), "3", "UPI");
    second["taxes"] = Json::array({Json{{"tax_name", "CGST"}, {"tax_per", "2.5"}, {"tax_value", "2.51"}},
                                   Json{{"tax_name", "SGST"}, {"tax_per", "2.5"}, {"tax_value", "2.51"}}});
    second["rounding_json"] = R"({"rounding_id":"1","cash_rounding":"-0.20","interval_val":"1","original_total":"105.20"})";
    second["discount"] = R"({"discount_amount":"10.00","discount_per":0})";
    upload(second);
    ASSERT_TRUE(ok(shop->post("add_wallet_balance",
                              {{"customer_id", "1"}, {"customer_membership_id", "1"}, {"amount", "250"}, {"payment_mode", "1"}})));

    const QString today = QDate::currentDate().toString(Qt::ISODate);
    const Json e = shop->post("executive_sales_summary_report", {{"start_date", today}, {"end_date", today}}).json();
    EXPECT_EQ(e["total_order"], 2);
    EXPECT_EQ(e["invoice_nos"], "O101-T1-000011 to O101-T1-000012");
    EXPECT_EQ(e["grand_total"], "496.00");
    // 391 - 27.43 taxes, then 105 - 5.02 taxes + 0.20 round off + 10.00 discount.
    EXPECT_EQ(e["sub_total"], "473.75");
    EXPECT_EQ(e["discount"], "10.00");
    EXPECT_EQ(e["round_off"], "-0.20");
    EXPECT_EQ(e["taxes"], Json::parse(R"([{"tax_name":"CGST","tax_per":"2.5","tax_amount":"6.51"},
                                          {"tax_name":"SGST","tax_per":"2.5","tax_amount":"6.51"},
                                          {"tax_name":"CGST","tax_per":"9","tax_amount":"9.72"},
                                          {"tax_name":"SGST","tax_per":"9","tax_amount":"9.71"}])"));
    ASSERT_EQ(e["wallet"].size(), 1u) << e["wallet"].dump();
    EXPECT_EQ(e["wallet"][0]["amount"], "250.00");
    EXPECT_EQ(e["advance_order_invoice"]["count"], "0");
    EXPECT_EQ(e["advance_order_due_summary"]["count"], "0");

    // Yesterday is the shop's history.
    const QString yesterday = QDate::currentDate().addDays(-1).toString(Qt::ISODate);
    const Json past = shop->post("executive_sales_summary_report", {{"start_date", yesterday}, {"end_date", yesterday}}).json();
    EXPECT_GT(past["total_order"].get<int>(), 0);
    EXPECT_EQ(past["invoice_nos"].get<std::string>().rfind("DM-1001 to ", 0), 0u) << past["invoice_nos"];
    EXPECT_FALSE(past["wallet"].empty());
}

// Today's sales summary is read from the day's books: the bills' own taxes,
// the stock received at its cost, what the part-paid sales still owe and who
// owes it, the wallet top-ups the till took and the offers its bills gave;
// nothing of it is made up. An earlier day taxes each item at its
// catalogue rate, as the other reports do (White Bread carries 12 %).
TEST_F(DemoTillDay, TodaysSalesSummaryIsReadFromTheDaysBooks)
{
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    const auto summaryOf = [&](const QString &from, const QString &to) {
        return shop->post("summary_report", {{"start_date", from}, {"end_date", to}}).json();
    };
    const Json empty = summaryOf(today, today);
    for (const char *k : {"total_purchase_item_stock_price", "total_pending_amount", "wallet_cash"})
        EXPECT_EQ(empty[k], "0.00") << k << " " << empty.dump();
    EXPECT_TRUE(empty["offer_data"].empty()) << empty.dump();
    EXPECT_TRUE(empty["partial_pay_due"].empty()) << empty.dump();

    Json bread = sale(1, "50.40");
    bread["taxes"] = Json::array({Json{{"tax_name", "CGST"}, {"tax_per", "6"}, {"tax_value", "2.70"}},
                                  Json{{"tax_name", "SGST"}, {"tax_per", "6"}, {"tax_value", "2.70"}}});
    bread["offer_id"] = "4";
    bread["offer_name"] = "Rs 100 off on Rs 1000";
    bread["discount"] = R"({"discount_amount":"5.60","discount_per":0})";
    upload(bread);
    Json owed = partPaid(sale(2, "300.00"), Json::array({Json{{"payment_mode", "1"}, {"payment_mode_text", "Cash"}, {"amount", "120.00"}}}));
    owed["cust_name"] = "Ravi Kumar";
    owed["taxes"] = Json::array({Json{{"tax_name", "CGST"}, {"tax_per", "2.5"}, {"tax_value", "7.14"}},
                                 Json{{"tax_name", "SGST"}, {"tax_per", "2.5"}, {"tax_value", "7.14"}}});
    upload(owed);
    const Json stock{{"restaurant_id", "101"},
                     {"stock_update", Json::array({Json{{"stock_item_id", "1"}, {"stock", "10"}, {"purchase_price_per_each", "80"},
                                                        {"purchase_price_total", "800"}, {"purchase_date", today.toStdString()}}})}};
    ASSERT_EQ(shop->postJson("add_stock", stock).json().value("status", 0), 200);
    ASSERT_TRUE(ok(shop->post("add_wallet_balance",
                              {{"customer_id", "1"}, {"customer_membership_id", "1"}, {"amount", "250"}, {"payment_mode", "1"}})));

    const Json s = summaryOf(today, today);
    EXPECT_EQ(s["total_order"], "2");
    EXPECT_EQ(s["total_sales_amount"], "350.40");
    EXPECT_EQ(s["total_tax"], "19.68"); // 2.70 + 2.70 + 7.14 + 7.14, as the bills charged it
    EXPECT_EQ(s["total_purchase_item_stock_price"], "800.00");
    EXPECT_EQ(s["total_pending_amount"], "180.00");
    EXPECT_EQ(s["wallet_cash"], "250.00");
    EXPECT_EQ(s["offer_data"], Json::parse(R"([{"offer_name":"Rs 100 off on Rs 1000","discount_amt":"5.60"}])"));
    EXPECT_EQ(s["partial_pay_due"], Json::parse(R"([{"cust_name":"Ravi Kumar","due_amt":"180.00"}])"));

    // An earlier day: each item at the catalogue's rate, in every report.
    const QString yesterday = QDate::currentDate().addDays(-1).toString(Qt::ISODate);
    const Json hsn = shop->post("hsn_summary", {{"start_date", yesterday}, {"end_date", yesterday}}).json();
    bool breadListed = false;
    for (const Json &row : hsn)
        if (row.value("hsn", std::string()) == "1905") {
            breadListed = true;
            EXPECT_EQ(row["gst_rate"], "12") << row.dump();
        }
    EXPECT_TRUE(breadListed) << hsn.dump();
    const Json past = summaryOf(yesterday, yesterday);
    const Json executive = shop->post("executive_sales_summary_report", {{"start_date", yesterday}, {"end_date", yesterday}}).json();
    double executiveTax = 0;
    for (const Json &t : executive["taxes"]) executiveTax += amountOf(t["tax_amount"]);
    EXPECT_GT(executiveTax, 0);
    EXPECT_NEAR(amountOf(past["total_tax"]), executiveTax, 0.005);
    EXPECT_EQ(past["total_purchase_item_stock_price"], "0.00");
    EXPECT_TRUE(past["partial_pay_due"].empty()) << past.dump();
}

// Today's GST summary is the tax the bills charged, rate by rate, with no
// cess the bills never carried: the same tax as today's sales summary.
TEST_F(DemoTillDay, TodaysGstSummaryIsTheBillsOwnTax)
{
    Json bread = sale(1, "50.40");
    bread["taxes"] = Json::array({Json{{"tax_name", "CGST"}, {"tax_per", "6"}, {"tax_value", "2.70"}},
                                  Json{{"tax_name", "SGST"}, {"tax_per", "6"}, {"tax_value", "2.70"}}});
    upload(bread);
    Json other = sale(2, "300.00");
    other["taxes"] = Json::array({Json{{"tax_name", "CGST"}, {"tax_per", "2.5"}, {"tax_value", "7.14"}},
                                  Json{{"tax_name", "SGST"}, {"tax_per", "2.5"}, {"tax_value", "7.14"}}});
    upload(other);

    const QString today = QDate::currentDate().toString(Qt::ISODate);
    const Json gst = shop->post("gst_summary_report", {{"from_date", today}, {"to_date", today}}).json();
    std::map<std::string, std::string> byRate;
    for (const Json &r : gst["rate_wise"]) byRate[r.value("type", std::string()) + " " + r["rate"].dump()] = r["tax"];
    EXPECT_EQ(byRate, (std::map<std::string, std::string>{{"gst 5", "14.28"}, {"gst 12", "5.40"}})) << gst.dump();
    EXPECT_EQ(gst["output_tax"], "19.68");
    const Json summary = shop->post("summary_report", {{"start_date", today}, {"end_date", today}}).json();
    EXPECT_EQ(summary["total_tax"], gst["output_tax"]);
}

// Today's order list holds the till's orders only; the shop's sample orders
// are of earlier days.
TEST_F(DemoTillDay, TodaysOrdersAreTheTillsOnly)
{
    auto listed = [&](const char *duration) {
        std::vector<std::string> nos;
        for (const Json &o : shop->post("get_all_orders", {{"duration", duration}}).json()) nos.push_back(o.value("order_no", std::string()));
        return nos;
    };
    EXPECT_EQ(listed("today"), std::vector<std::string>{});
    upload(sale(1, "120.00"));
    EXPECT_EQ(listed("today"), std::vector<std::string>{"O101-T1-000011"});
    const std::vector<std::string> yesterday = listed("yesterday");
    for (const char *no : {"DM-9001", "DM-9002", "DM-9003"})
        EXPECT_NE(std::find(yesterday.begin(), yesterday.end(), no), yesterday.end()) << no;
    // None of the list is later than now.
    for (const Json &o : shop->post("get_all_orders", {{"duration", "this_month"}}).json()) {
        const QDateTime at = QDateTime::fromString(QString::fromStdString(o.value("start_time", std::string())), "yyyy-MM-dd HH:mm:ss");
        if (at.isValid()) {
            EXPECT_LE(at, QDateTime::currentDateTime().addSecs(60)) << o.dump();
        }
    }
}

// What moved through the drawer or the till counts once in the day: an
// exchange's difference in the mode it was paid, the part of a cancelled
// bill the customer kept as store credit, a deposit taken to the bank and an
// online order paid by card at the till. The exchange is in the order list.
TEST_F(DemoTillDay, ExchangesCancelsDepositsAndOnlineCardsCountOnceInTheDay)
{
    ASSERT_TRUE(ok(shop->post("balance_entry", {{"type", "opening"}, {"balance", "1000"}})));
    upload(sale(1, "221.00"));
    upload(paidIn(sale(2, "200.00"), "2", "Card"));
    // Bill 1: 50.40 back as store credit, then cancelled with the rest in cash.
    ASSERT_TRUE(ok(shop->post("create_sale_return", {{"order_id", idOfUpload(1)}, {"refund_mode", "store_credit"},
                                                     {"refund_amount", "50.40"}, {"user_id", "7"},
                                                     {"items_json", R"([{"dish_id":"10","qty":1}])"}})));
    ASSERT_TRUE(ok(shop->post("cancel_order", {{"orderid", idOfUpload(1)}, {"cancellation_reason", "wrong bill"},
                                               {"refund_amount", "170.60"}, {"payment_mode", "1"}})));
    // Bill 2 exchanged twice: 379.00 collected in cash, then 58.24 given back in cash.
    const auto exchange = [&](const char *mode, const char *amount) {
        const Json r = shop->postJson("exchange_order",
                                      Json{{"order_id", idOfUpload(2).toStdString()}, {"order_no", "O101-T1-000012"},
                                           {"user_id", "7"}, {"cust_id", ""}, {"cust_name", "Asha"},
                                           {"returned_items", Json::array({Json{{"dish_id", "10"}, {"dish_name", "White Bread 400g"}, {"qty", 1}}})},
                                           {"new_items", Json::array({Json{{"dish_id", "3"}, {"dish_name", "Basmati"}, {"quantity", "1"},
                                                                           {"price", "120.00"}, {"discount", "0"}}})},
                                           {"difference_mode", mode}, {"difference_amount", amount},
                                           {"difference_pay_mode", "cash"}})
                             .json();
        EXPECT_EQ(r.value("success", 0), 1) << r.dump();
    };
    exchange("collect", "379.00");
    exchange("refund", "58.24");
    const std::string now = QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss").toStdString();
    ASSERT_TRUE(ok(shop->post("update_bank_deposite", {{"bank_deposite", "300"}, {"deposite_time", QString::fromStdString(now)},
                                                       {"note", "bank"}})));
    // DM-D-5101 (320.40) paid by card at the till.
    ASSERT_TRUE(ok(shop->post("delivery_update_status", {{"orderid", "5101"}, {"status", "3"}, {"pay_mode", "2"}})));

    const Json day = shop->post("get_balance", {}).json();
    const BalancePojo b = BalancePojo::fromJson(day);
    std::map<std::string, double> modes = modesOf(day["pay_mode_sales"]);
    EXPECT_NEAR(modes["Cash"], 429.40, 0.001) << day.dump(); // 50.40 kept + 379.00 collected
    EXPECT_NEAR(modes["Card"], 520.40, 0.001) << day.dump(); // bill 2 + the online order
    EXPECT_EQ(b.totalSales.value_or(QString()).toStdString(), "949.80");
    EXPECT_EQ(b.cashOut.value_or(QString()).toStdString(), "358.24");        // 58.24 given back + 300 to the bank
    EXPECT_EQ(b.expectedAmount.value_or(QString()).toStdString(), "1071.16"); // 1000 + 429.40 - 358.24

    // The cashier summary counts Asha's exchanges and the kept part.
    const Json cashiers = shop->post("get_balance_cashier_wise", {}).json();
    ASSERT_EQ(cashiers["cashier_wise_summary"].size(), 1u) << cashiers.dump();
    EXPECT_NEAR(modesOf(cashiers["cashier_wise_summary"][0]["pay_mode_sales"])["Cash"], 429.40, 0.001) << cashiers.dump();

    // The exchange's sale can be found afterwards.
    int exchanges = 0;
    for (const Json &o : shop->post("get_all_orders", {{"duration", "today"}}).json())
        if (o.value("order_type", std::string()) == "Exchange") ++exchanges;
    EXPECT_EQ(exchanges, 2) << "expected both exchanges in today's order list";

    // The balance summary: bill 1 nets to nothing (50.40 kept, 50.40 credited),
    // the exchanges add 379.00 and give back 58.24.
    const std::string id = shop->post("check_daily_bal_add", {}).json().value("balance_id", std::string());
    ASSERT_TRUE(ok(shop->post("balance_entry", {{"type", "closing"}, {"balance", "1071.16"}, {"expected_amt", "1071.16"}})));
    const BalancePojo s =
        BalancePojo::fromJson(shop->post("get_summary_by_end_day_id", {{"balance_id", QString::fromStdString(id)}}).json());
    EXPECT_EQ(s.totalSales.value_or(QString()).toStdString(), "629.40");
    EXPECT_EQ(s.totalSaleReturns.value_or(QString()).toStdString(), "108.64");
    EXPECT_EQ(s.netSales.value_or(QString()).toStdString(), "520.76");
}

// Two sessions in one day: the day balance report lists both, each with
// the cashier who opened it and the one who closed it, and each session's
// summary is its own.
TEST_F(DemoTillDay, TheDayBalanceReportShowsEverySessionOfTheDay)
{
    ASSERT_TRUE(ok(shop->post("balance_entry", {{"type", "opening"}, {"balance", "1000"}, {"user_id", "7"}})));
    upload(sale(1, "112.00"));
    const std::string first = shop->post("check_daily_bal_add", {}).json().value("balance_id", std::string());
    ASSERT_TRUE(ok(shop->post("balance_entry", {{"type", "closing"}, {"balance", "1112"}, {"expected_amt", "1112.00"},
                                                {"user_id", "7"}})));
    ASSERT_TRUE(ok(shop->post("balance_entry", {{"type", "opening"}, {"balance", "1112"}, {"user_id", "8"}})));
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    std::vector<std::string> seen;
    std::string closedAt;
    for (const Json &r : shop->post("balance_report", {{"start_date", today}, {"end_date", today}}).json()) {
        if (closedAt.empty()) closedAt = r.value("cl_time", std::string());
        seen.push_back(r.value("opening_bal", std::string()) + " " + r.value("op_user_name", std::string()) + " -> " +
                       r.value("closing_bal", std::string()) + " " + r.value("cl_user_name", std::string()));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"1000.00 asha -> 1112.00 asha", "1112.00 vikram ->  "}));
    const BalancePojo s =
        BalancePojo::fromJson(shop->post("get_summary_by_end_day_id", {{"balance_id", QString::fromStdString(first)}}).json());
    EXPECT_EQ(s.openingBalance.value_or(QString()).toStdString(), "1000.00");
    EXPECT_EQ(s.totalSales.value_or(QString()).toStdString(), "112.00");
    // Its closing time is the closing entry's, as the report has it.
    EXPECT_FALSE(closedAt.empty());
    EXPECT_EQ(s.currentTime.value_or(QString()).toStdString(), closedAt);
}

// The detail of a sale the till uploaded gives each line's taxes as the till
// sent them: an update works out the taxes of the lines it keeps from them.
TEST_F(DemoTillDay, AnUploadedSalesLinesKeepTheirTaxes)
{
    Json o = sale(1, "170.40");
    const Json bread{{"dishid", "10"}, {"dishname", "White Bread 400g"}, {"quantity", "1"}, {"price", "50.40"},
                     {"taxes_data", Json::array({Json{{"tax_name", "GST"}, {"tax_per", "12"}, {"tax_value", "5.40"}}})}};
    const Json rice{{"dishid", "3"}, {"dishname", "Basmati"}, {"quantity", "1"}, {"price", "120.00"},
                    {"taxes_data", Json::array({Json{{"tax_name", "GST"}, {"tax_per", "5"}, {"tax_value", "5.71"}}})}};
    o["order"] = Json::array({bread, rice});
    upload(o);
    const Json detail = shop->post("get_order_details", {{"order_id", idOfUpload(1)}}).json();
    ASSERT_EQ(detail["order_details"].size(), 2u) << detail.dump();
    EXPECT_EQ(detail["order_details"][0].value("taxes_data", Json()), bread["taxes_data"]) << detail.dump();
    EXPECT_EQ(detail["order_details"][1].value("taxes_data", Json()), rice["taxes_data"]) << detail.dump();
}
