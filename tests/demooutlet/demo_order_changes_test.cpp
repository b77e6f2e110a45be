// What the till does to an order after the sale, kept by the demo outlet:
// an update takes lines out and gives the order its new totals, a cancel
// marks it cancelled, a pay-mode change moves it to another mode. The order
// detail (read as the order screens read it) and the day's figures show
// each, and a restarted outlet on the same data folder still does.

#include "model/order_records.h"
#include "model/report_records.h"
#include "support/demo_outlet_process.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;

double amountOf(const Json &v) { return QString::fromStdString(v.is_string() ? v.get<std::string>() : v.dump()).toDouble(); }

std::map<std::string, double> modesOf(const Json &list)
{
    std::map<std::string, double> out;
    for (const Json &m : list) out[m.value("type", std::string())] += amountOf(m["sales"]);
    return out;
}

class DemoOrderChanges : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        start();
    }
    void start()
    {
        shop = std::make_unique<DemoOutletProcess>(QStringList{}, folder.path());
        ASSERT_TRUE(shop->start()) << shop->errors().toStdString();
    }
    void restart()
    {
        shop->stop();
        shop.reset();
        start();
    }
    bool ok(const DemoOutletProcess::Response &r) const { return r.json().value("success", 0) == 1; }

    // A cash sale of two lines made now: bread 200.00 and milk 100.00.
    static Json sale()
    {
        const QDateTime now = QDateTime::currentDateTime();
        return Json{{"restaurant_id", "101"},
                    {"order_no", "O101-T1-000011"},
                    {"order_timestamp", std::to_string(now.toMSecsSinceEpoch())},
                    {"order_time", now.toString("yyyy-MM-dd HH:mm:ss").toStdString()},
                    {"grand_total", "300.00"},
                    {"total_amt", "285.71"},
                    {"pay_mode", "1"},
                    {"pay_mode_text", "Cash"},
                    {"is_split", "no"},
                    {"split_data", Json::array()},
                    {"user_id", "7"},
                    {"user_name", "asha"},
                    {"order", Json::array({Json{{"dishid", "10"}, {"dishname", "White Bread 400g"}, {"quantity", "2"}, {"price", "200.00"}},
                                           Json{{"dishid", "11"}, {"dishname", "Toned Milk 1L"}, {"quantity", "1"}, {"price", "100.00"}}})}};
    }

    Json detail(const QString &id) { return shop->post("get_order_details", {{"order_id", id}}).json(); }

    QTemporaryDir folder;
    std::unique_ptr<DemoOutletProcess> shop;
};

} // namespace

// Each change, read back as the order screens read the order, then again
// after a restart, and the day's figures (End Day, the cashier summary, the
// balance summary, today's reports) after it.
TEST_F(DemoOrderChanges, EachChangeIsKeptAndCounted)
{
    struct Case {
        const char *name;
        // Sends the change for order `id` whose second line is `milkLine`.
        std::function<DemoOutletProcess::Response(DemoOutletProcess &, const QString &id, const std::string &milkLine)> send;
        std::function<void(const Json &detail)> check;
        std::map<std::string, double> modes; // the day's sales by mode after it
        double sales;
        int cancelled;
        std::map<std::string, double> items; // the day's units by item after it
    };
    const Case cases[] = {
        {"update takes the milk out",
         [](DemoOutletProcess &t, const QString &id, const std::string &milk) {
             return t.postJson("update_order",
                                     Json{{"order_id", id.toStdString()},
                                          {"order_detail_ids", milk},
                                          {"refund_amount", "100.00"},
                                          {"total_amt", "190.48"},
                                          {"grand_total", "200.00"},
                                          {"taxes", Json::array({Json{{"tax_name", "CGST"}, {"tax_per", "2.5"}, {"tax_value", "4.76"}},
                                                                 Json{{"tax_name", "SGST"}, {"tax_per", "2.5"}, {"tax_value", "4.76"}}})},
                                          {"part_payment_flag", "no"},
                                          {"cancellation_reason", "Customer changed mind"},
                                          {"refund_amt_pay_mode", "1"}});
         },
         [](const Json &raw) {
             const Order_DetailPojo d = Order_DetailPojo::fromJson(raw);
             EXPECT_EQ(d.grandTotal, "200.00");
             EXPECT_EQ(d.amount, "190.48");
             ASSERT_EQ(d.taxesData.size(), 2u);
             EXPECT_EQ(d.taxesData[0].taxValue, "4.76");
             ASSERT_TRUE(d.orderDetails);
             ASSERT_EQ(d.orderDetails->size(), 2u);
             EXPECT_EQ((*d.orderDetails)[0].status, "2");
             EXPECT_EQ((*d.orderDetails)[1].status, "3");
             EXPECT_EQ(d.status, "3");
             EXPECT_EQ(raw["refund_amount"], "100.00");
         },
         {{"Cash", 200}}, 200, 0, {{"White Bread 400g", 2}}},
        {"cancel with the stock back",
         [](DemoOutletProcess &t, const QString &id, const std::string &) {
             return t.post("cancel_order", {{"orderid", id},
                                                  {"cancellation_reason", "Wrong bill"},
                                                  {"cancellation_date_time", "2026-12-17 10:00:00"},
                                                  {"refund_amount", "300.00"},
                                                  {"refund_amt_pay_mode", "1"},
                                                  {"inventory_consume", "no"}});
         },
         [](const Json &raw) {
             const Order_DetailPojo d = Order_DetailPojo::fromJson(raw);
             EXPECT_EQ(d.status, "4");
             EXPECT_EQ(raw["refund_amount"], "300.00");
             EXPECT_EQ(raw["stock_back"], "yes");
         },
         {}, 0, 1, {}},
        {"pay mode changed to UPI",
         [](DemoOutletProcess &t, const QString &id, const std::string &) {
             return t.post("update_order_payment_mode", {{"order_id", id}, {"pay_mode", "3"}, {"user_id", "7"}});
         },
         [](const Json &raw) {
             const Order_DetailPojo d = Order_DetailPojo::fromJson(raw);
             EXPECT_EQ(d.payMode, "3");
             EXPECT_EQ(d.paymentMode, "UPI");
             EXPECT_EQ(d.grandTotal, "300.00");
         },
         {{"UPI", 300}}, 300, 0, {{"White Bread 400g", 2}, {"Toned Milk 1L", 1}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case on a fresh folder: one sale, then the change.
        shop->stop();
        shop.reset();
        ASSERT_TRUE(QDir(folder.path()).removeRecursively());
        start();
        ASSERT_TRUE(ok(shop->post("balance_entry", {{"type", "opening"}, {"balance", "1000"}})));
        ASSERT_TRUE(ok(shop->postJson("take_away_order_add", sale())));
        const QString id = QStringLiteral("100001");
        const Json before = detail(id);
        ASSERT_EQ(before["order_details"].size(), 2u) << before.dump();
        const std::string milk = before["order_details"][1].value("orderdetailid", std::string());
        EXPECT_FALSE(milk.empty()) << before.dump(); // the till names the lines it takes out by these

        const DemoOutletProcess::Response r = c.send(*shop, id, milk);
        ASSERT_TRUE(ok(r)) << r.body.toStdString();
        c.check(detail(id));
        restart();
        c.check(detail(id));

        // End Day.
        const Json balance = shop->post("get_balance", {}).json();
        EXPECT_EQ(modesOf(balance["pay_mode_sales"]), c.modes) << balance.dump();
        EXPECT_DOUBLE_EQ(amountOf(balance["total_sales"]), c.sales);
        EXPECT_EQ(balance["total_cancel_order"], std::to_string(c.cancelled));
        const double cash = c.modes.count("Cash") ? c.modes.at("Cash") : 0;
        EXPECT_DOUBLE_EQ(amountOf(balance["expected_amount"]), 1000 + cash);

        // The cashier summary.
        const Json cashiers = shop->post("get_balance_cashier_wise", {}).json();
        std::map<std::string, double> cashierModes;
        for (const Json &s : cashiers["cashier_wise_summary"])
            for (const auto &[mode, amount] : modesOf(s["pay_mode_sales"])) cashierModes[mode] += amount;
        EXPECT_EQ(cashierModes, c.modes) << cashiers.dump();

        // Today's reports.
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        EXPECT_EQ(modesOf(shop->post("restaurant_statistics", {{"duration", "today"}}).json()["pay_mode_sales"]), c.modes);
        std::map<std::string, double> items;
        for (const Json &row : shop->post("dish_statistics", {{"start_date", today}, {"end_date", today}}).json())
            items[row.value("dish_name", std::string())] += amountOf(row["quantity"]);
        EXPECT_EQ(items, c.items);
        const Json executive = shop->post("executive_sales_summary_report", {{"start_date", today}, {"end_date", today}}).json();
        EXPECT_DOUBLE_EQ(amountOf(executive["grand_total"]), c.sales) << executive.dump();

        // The closed day's balance summary.
        const std::string balanceId = shop->post("check_daily_bal_add", {}).json().value("balance_id", std::string());
        const std::string closing = QString::number(1000 + cash, 'f', 2).toStdString();
        ASSERT_TRUE(ok(shop->post("balance_entry", {{"type", "closing"}, {"balance", QString::fromStdString(closing)},
                                                    {"expected_amt", QString::fromStdString(closing)}})));
        const Json summary = shop->post("get_summary_by_end_day_id", {{"balance_id", QString::fromStdString(balanceId)}}).json();
        EXPECT_EQ(modesOf(summary["pay_mode_sales"]), c.modes) << summary.dump();
        EXPECT_EQ(summary["total_cancelled_orders"], std::to_string(c.cancelled));
    }
}

// The shop's sample orders keep what the till does to them too, across a
// restart: a cancel, a line taken out, a mode changed.
TEST_F(DemoOrderChanges, SampleOrdersKeepTheirChanges)
{
    const Json sample = detail("9002");
    ASSERT_EQ(sample["order_details"].size(), 2u) << sample.dump();
    const std::string second = sample["order_details"][1].value("orderdetailid", std::string());
    ASSERT_TRUE(ok(shop->post("cancel_order", {{"orderid", "9001"}, {"cancellation_reason", "Wrong bill"}, {"refund_amount", "50.00"},
                                               {"refund_amt_pay_mode", "1"}})));
    ASSERT_TRUE(ok(shop->postJson("update_order", Json{{"order_id", "9002"}, {"order_detail_ids", second}, {"grand_total", "40.00"},
                                                       {"total_amt", "38.10"}, {"refund_amount", "10.00"}})));
    ASSERT_TRUE(ok(shop->post("update_order_payment_mode", {{"order_id", "9003"}, {"pay_mode", "1"}})));
    restart();
    EXPECT_EQ(Order_DetailPojo::fromJson(detail("9001")).status, "4");
    const Order_DetailPojo updated = Order_DetailPojo::fromJson(detail("9002"));
    EXPECT_EQ(updated.grandTotal, "40.00");
    EXPECT_EQ(updated.amount, "38.10");
    ASSERT_TRUE(updated.orderDetails);
    EXPECT_EQ((*updated.orderDetails)[0].status, "2");
    EXPECT_EQ((*updated.orderDetails)[1].status, "3");
    const Order_DetailPojo moved = Order_DetailPojo::fromJson(detail("9003"));
    EXPECT_EQ(moved.payMode, "1");
    EXPECT_EQ(moved.paymentMode, "Cash");
    // Listed under its new mode.
    bool listed = false;
    for (const Json &o : shop->post("payment_mode_wise_orders", {{"pay_mode", "1"}, {"duration", "yesterday"}}).json())
        listed = listed || o.value("order_id", std::string()) == "9003";
    EXPECT_TRUE(listed);
}
