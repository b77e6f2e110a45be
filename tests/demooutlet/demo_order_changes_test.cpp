// What the till does to an order after the sale, kept by the demo outlet:
// an update takes lines out and gives the order its new totals, a cancel
// marks it cancelled (a delivery order's too), a pay-mode change moves it to
// another mode, Complete Payment pays a part-paid one in full. The order
// detail (read as the order screens read it) and the day's figures show
// each, and a restarted outlet on the same data folder still does.

#include "model/discount_rule.h"
#include "model/order_records.h"
#include "model/report_records.h"
#include "rules/delivery_order_rules.h"
#include "rules/server_order_rules.h"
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

// Takes an amount sent either as text or as a number: "300.00" and 300 both give 300. Text that is
// no number gives 0.
double amountOf(const Json &v) { return QString::fromStdString(v.is_string() ? v.get<std::string>() : v.dump()).toDouble(); }

// Adds the sales up by mode name, so two Cash entries of 100 and 50 give Cash 150. Each entry must
// have a "sales" field. The tests compare whole maps, so a mode listed with 0 is a mismatch too.
std::map<std::string, double> modesOf(const Json &list)
{
    std::map<std::string, double> out;
    for (const Json &m : list) out[m.value("type", std::string())] += amountOf(m["sales"]);
    return out;
}

// The data folder belongs to the fixture and not to the process, so an outlet can be stopped and
// another started on the same data. What a test reads after restart() can only have come from that
// folder.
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
    // The old process is stopped and let go before the new one starts, so two outlets never work
    // on the folder at once.
    void restart()
    {
        shop->stop();
        shop.reset();
        start();
    }
    // A reply without a "success" field counts as refused.
    bool ok(const DemoOutletProcess::Response &r) const { return r.json().value("success", 0) == 1; }

    // A cash sale of two lines made now: bread 200.00 and milk 100.00.
    static Json sale()
    {
        // The sale is stamped with the present time so that it falls into today's figures.
        const QDateTime now = QDateTime::currentDateTime();
        // The two lines add up to the grand total of 300.00, and total_amt is the same sale before
        // 5% tax: 285.71 and 14.29 of tax.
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

    // The same sale paid in parts: `pay` is its pay mode ("0" a split, "-2"
    // a part payment) and `parts` what each mode took, [id, name, amount].
    static Json paidInParts(const char *pay, const std::vector<std::vector<std::string>> &parts)
    {
        // Built on sale(), so lines and totals stay the same and only the payment fields differ.
        Json o = sale();
        Json list = Json::array();
        // The two kinds name the amount differently: split_amount for a split, amount with the
        // time it was paid for a part payment.
        for (const auto &p : parts) {
            if (pay == std::string("0"))
                list.push_back(Json{{"payment_mode", p[0]}, {"payment_mode_text", p[1]}, {"split_amount", p[2]}});
            else
                list.push_back(Json{{"payment_mode", p[0]}, {"payment_mode_text", p[1]}, {"amount", p[2]},
                                    {"paid_at", o["order_time"]}});
        }
        o["pay_mode"] = pay;
        o["pay_mode_text"] = "";
        // A split travels as a JSON array in split_data, while part payments travel as JSON text
        // inside a string. Whoever reads part_payment_amt back has to parse it once more.
        if (pay == std::string("0")) {
            o["is_split"] = "yes";
            o["split_data"] = list;
        } else {
            o["payment_status"] = "unpaid";
            o["part_payment_flag"] = "yes";
            o["part_payment_amt"] = list.dump();
        }
        return o;
    }
    // A fresh data folder and outlet.
    void freshShop()
    {
        // The outlet is stopped before its folder is deleted. On the empty folder the order ids
        // start over, so the first uploaded sale is 100001 again.
        shop->stop();
        shop.reset();
        ASSERT_TRUE(QDir(folder.path()).removeRecursively());
        start();
    }

    // Asks the outlet anew on each call, so the same id can be read before and after a change or a
    // restart.
    Json detail(const QString &id) { return shop->post("get_order_details", {{"order_id", id}}).json(); }
    Json deliveryDetail(const QString &id) { return shop->post("get_delivery_order_details", {{"order_id", id}}).json(); }

    // Declared before shop, so it is destroyed after it and the folder is removed only when the
    // outlet is gone.
    QTemporaryDir folder;
    std::unique_ptr<DemoOutletProcess> shop;
};

} // namespace

// Each change, read back as the order screens read the order, then again
// after a restart, and the day's figures (End Day, the cashier summary, the
// balance summary, today's reports) after it.
TEST_F(DemoOrderChanges, EachChangeIsKeptAndCounted)
{
    // One change with all it should lead to. `send` makes the change, `check` reads the order back
    // and runs both before and after the restart, and the other fields are the day's figures,
    // which each report must agree on.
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
    // All three start from the same 300.00 cash sale, so the expected figures show what the change
    // alone did.
    const Case cases[] = {
        {"update takes the milk out",
         [](DemoOutletProcess &t, const QString &id, const std::string &milk) {
             // The new totals are sent by the till: without the milk 200.00 is left, which is
             // 190.48 plus twice 4.76 of tax. The 100.00 refunded is the difference to the old
             // total.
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
             // Read through the till's own order model, so a field the outlet keeps under a name
             // or type the till can't read fails here.
             const Order_DetailPojo d = Order_DetailPojo::fromJson(raw);
             EXPECT_EQ(d.grandTotal, "200.00");
             EXPECT_EQ(d.amount, "190.48");
             ASSERT_EQ(d.taxesData.size(), 2u);
             EXPECT_EQ(d.taxesData[0].taxValue, "4.76");
             ASSERT_TRUE(d.orderDetails);
             // The line taken out stays in the order and is told apart by its status: "3" for the
             // milk, "2" for the bread that remains. The order itself goes to "3" too.
             ASSERT_EQ(d.orderDetails->size(), 2u);
             EXPECT_EQ((*d.orderDetails)[0].status, "2");
             EXPECT_EQ((*d.orderDetails)[1].status, "3");
             EXPECT_EQ(d.status, "3");
             EXPECT_EQ(raw["refund_amount"], "100.00");
         },
         {{"Cash", 200}}, 200, 0, {{"White Bread 400g", 2}}},
        {"cancel with the stock back",
         [](DemoOutletProcess &t, const QString &id, const std::string &) {
             // The stock was not consumed, so inventory_consume "no" has to come back in the
             // detail as stock_back "yes".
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
             // Only the mode's id is sent. The name "UPI" checked below has to come from the
             // outlet.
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
        // The opening balance makes the expected cash checkable: 1000 + 200 = 1200 after the
        // update, and 1000 after the cancel or the move to UPI.
        ASSERT_TRUE(ok(shop->post("balance_entry", {{"type", "opening"}, {"balance", "1000"}})));
        ASSERT_TRUE(ok(shop->postJson("take_away_order_add", sale())));
        const QString id = QStringLiteral("100001");
        const Json before = detail(id);
        ASSERT_EQ(before["order_details"].size(), 2u) << before.dump();
        // The id of the milk line is given by the outlet, so it is read from the detail and not
        // assumed.
        const std::string milk = before["order_details"][1].value("orderdetailid", std::string());
        EXPECT_FALSE(milk.empty()) << before.dump(); // the till names the lines it takes out by these

        const DemoOutletProcess::Response r = c.send(*shop, id, milk);
        ASSERT_TRUE(ok(r)) << r.body.toStdString();
        c.check(detail(id));
        restart();
        // The same check as before the restart, now against what the outlet read from its folder.
        c.check(detail(id));

        // End Day.
        const Json balance = shop->post("get_balance", {}).json();
        // The whole map is compared, so the cancelled sale must leave no mode behind and the one
        // moved to UPI no Cash entry.
        EXPECT_EQ(modesOf(balance["pay_mode_sales"]), c.modes) << balance.dump();
        EXPECT_DOUBLE_EQ(amountOf(balance["total_sales"]), c.sales);
        // This count comes as text, unlike the amounts, which are read by value.
        EXPECT_EQ(balance["total_cancel_order"], std::to_string(c.cancelled));
        // Only cash is in the drawer, so a UPI sale adds nothing to the expected amount.
        const double cash = c.modes.count("Cash") ? c.modes.at("Cash") : 0;
        EXPECT_DOUBLE_EQ(amountOf(balance["expected_amount"]), 1000 + cash);

        // The cashier summary.
        const Json cashiers = shop->post("get_balance_cashier_wise", {}).json();
        // The modes are added up over all cashiers, and together they have to give the same as the
        // day.
        std::map<std::string, double> cashierModes;
        for (const Json &s : cashiers["cashier_wise_summary"])
            for (const auto &[mode, amount] : modesOf(s["pay_mode_sales"])) cashierModes[mode] += amount;
        EXPECT_EQ(cashierModes, c.modes) << cashiers.dump();

        // Today's reports.
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        EXPECT_EQ(modesOf(shop->post("restaurant_statistics", {{"duration", "today"}}).json()["pay_mode_sales"]), c.modes);
        // Units are added up by item name. After the cancel the map must be empty, so a row with
        // quantity 0 would fail as well.
        std::map<std::string, double> items;
        for (const Json &row : shop->post("dish_statistics", {{"start_date", today}, {"end_date", today}}).json())
            items[row.value("dish_name", std::string())] += amountOf(row["quantity"]);
        EXPECT_EQ(items, c.items);
        const Json executive = shop->post("executive_sales_summary_report", {{"start_date", today}, {"end_date", today}}).json();
        EXPECT_DOUBLE_EQ(amountOf(executive["grand_total"]), c.sales) << executive.dump();

        // The closed day's balance summary.
        const std::string balanceId = shop->post("check_daily_bal_add", {}).json().value("balance_id", std::string());
        // The amount counted at closing equals the expected one, so the day closes without a
        // difference: "1200.00" after the update.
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
    // Sample orders come with the shop and are not uploaded by the test, so the changes have to be
    // kept apart from an uploaded sale.
    const Json sample = detail("9002");
    ASSERT_EQ(sample["order_details"].size(), 2u) << sample.dump();
    // The id of the second line is read from the outlet's reply, as update_order names the lines
    // to take out by it.
    const std::string second = sample["order_details"][1].value("orderdetailid", std::string());
    ASSERT_TRUE(ok(shop->post("cancel_order", {{"orderid", "9001"}, {"cancellation_reason", "Wrong bill"}, {"refund_amount", "50.00"},
                                               {"refund_amt_pay_mode", "1"}})));
    ASSERT_TRUE(ok(shop->postJson("update_order", Json{{"order_id", "9002"}, {"order_detail_ids", second}, {"grand_total", "40.00"},
                                                       {"total_amt", "38.10"}, {"refund_amount", "10.00"}})));
    ASSERT_TRUE(ok(shop->post("update_order_payment_mode", {{"order_id", "9003"}, {"pay_mode", "1"}})));
    // One restart follows all three changes, so each has to be kept beside the others.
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
    // The list is asked for yesterday, so the order must appear under its new mode while keeping
    // its own day.
    for (const Json &o : shop->post("payment_mode_wise_orders", {{"pay_mode", "1"}, {"duration", "yesterday"}}).json())
        listed = listed || o.value("order_id", std::string()) == "9003";
    EXPECT_TRUE(listed);
}

// A split or part-paid sale that an update took a line out of: the modes it
// counts add up to what it is now, what went back out of the refund's mode
// first, else out of the last part; the detail's parts say the same, after a
// restart too.
TEST_F(DemoOrderChanges, UpdatedSaleInPartsCountsWhatItNowIs)
{
    // `parts` is what was paid before the update and `modes` what should be counted afterwards.
    // `due` is what the customer still owes of the new total of 200.
    struct Case {
        const char *name;
        const char *pay;
        std::vector<std::vector<std::string>> parts;
        const char *refund, *refundMode;
        std::map<std::string, double> modes; // the day's sales by mode after it
        double due;
    };
    // Worked numbers: a 100 refund in UPI leaves 150 cash and 50 UPI. When the refund's mode was
    // not used, the 100 takes the last part's 50 and then 50 of the cash, 250 to 200, and the
    // emptied UPI is no longer listed. With 120 paid of the new 200, nothing is taken off and 80
    // stays due.
    const Case cases[] = {
        {"split, refund in UPI", "0", {{"1", "Cash", "150.00"}, {"3", "UPI", "150.00"}}, "100.00", "3", {{"Cash", 150}, {"UPI", 50}}, 0},
        {"split, refund in cash", "0", {{"1", "Cash", "150.00"}, {"3", "UPI", "150.00"}}, "100.00", "1", {{"Cash", 50}, {"UPI", 150}}, 0},
        {"split, refund in a mode it was not paid in", "0", {{"1", "Cash", "250.00"}, {"3", "UPI", "50.00"}}, "100.00", "2",
         {{"Cash", 200}}, 0},
        {"part paid past the new total", "-2", {{"1", "Cash", "250.00"}}, "50.00", "1", {{"Cash", 200}}, 0},
        {"part paid in two modes past the new total", "-2", {{"1", "Cash", "120.00"}, {"3", "UPI", "130.00"}}, "50.00", "3",
         {{"Cash", 120}, {"UPI", 80}}, 0},
        {"part paid below the new total", "-2", {{"1", "Cash", "120.00"}}, "0.00", "1", {{"Cash", 120}}, 80},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        freshShop();
        ASSERT_TRUE(ok(shop->postJson("take_away_order_add", paidInParts(c.pay, c.parts))));
        const QString id = QStringLiteral("100001");
        const Json before = detail(id);
        ASSERT_EQ(before["order_details"].size(), 2u) << before.dump();
        const std::string milk = before["order_details"][1].value("orderdetailid", std::string());
        // The milk goes out in every case and the total drops from 300.00 to 200.00. Only the
        // refund and its mode change from case to case.
        const DemoOutletProcess::Response r =
            shop->postJson("update_order", Json{{"order_id", id.toStdString()}, {"order_detail_ids", milk},
                                                {"refund_amount", c.refund}, {"total_amt", "190.48"},
                                                {"grand_total", "200.00"}, {"part_payment_flag", "no"},
                                                {"cancellation_reason", "Customer changed mind"},
                                                {"refund_amt_pay_mode", c.refundMode}});
        ASSERT_TRUE(ok(r)) << r.body.toStdString();
        // The first pass asks the outlet that made the change, the second one started again on the
        // same folder. Both must give the same figures.
        for (int run = 0; run < 2; ++run) {
            SCOPED_TRACE(run == 0 ? "as it runs" : "after a restart");
            if (run == 1) restart();
            const Json balance = shop->post("get_balance", {}).json();
            EXPECT_EQ(modesOf(balance["pay_mode_sales"]), c.modes) << balance.dump();
            // Always 200, as the sales count the whole new total, paid or not: 120 in cash and 80
            // due in the last case.
            EXPECT_DOUBLE_EQ(amountOf(balance["total_sales"]), 200);
            EXPECT_DOUBLE_EQ(amountOf(balance["total_due"]), c.due);
            // The detail's parts, read by the till's own rules.
            const Json raw = detail(id);
            std::map<std::string, double> parts;
            // A split is read from its array. Part payments are parsed from their text, and their
            // sum by the till's own rule has to be the new total less what is due: 200 - 80 = 120.
            if (c.pay == std::string("0")) {
                for (const Json &p : raw["split_data"]) parts[p.value("payment_mode_text", std::string())] += amountOf(p["split_amount"]);
            } else {
                const Order_DetailPojo d = Order_DetailPojo::fromJson(raw);
                EXPECT_DOUBLE_EQ(serverorder::paidPartsTotal(d), 200 - c.due);
                for (const Json &p : Json::parse(raw.value("part_payment_amt", std::string("[]"))))
                    parts[p.value("payment_mode_text", std::string())] += amountOf(p["amount"]);
            }
            // The order's parts must match the day's modes, so a change made to only one of the
            // two is caught.
            EXPECT_EQ(parts, c.modes) << raw.dump();
        }
    }
}

// The till's Complete Payment is kept with the orders: the sale stays paid
// after a restart, listed under the mode of the last part, and the day's
// figures count every part with nothing left due.
TEST_F(DemoOrderChanges, CompletedPartPaymentIsKept)
{
    // Both kinds of order go through the same payment. An uploaded sale is made by the test, the
    // sample comes with the shop.
    struct Case {
        const char *name;
        bool upload; // an uploaded sale of today, else the shop's part-paid sample 4801
    };
    const Case cases[] = {{"uploaded today", true}, {"the shop's sample", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        freshShop();
        // The sample's id, replaced below when the case uploads its own sale.
        QString id = QStringLiteral("4801");
        if (c.upload) {
            ASSERT_TRUE(ok(shop->postJson("take_away_order_add", paidInParts("-2", {{"1", "Cash", "120.00"}}))));
            id = QStringLiteral("100001");
        }
        const Order_DetailPojo open = Order_DetailPojo::fromJson(detail(id));
        // The order has to be open for payment first, else the checks after it would prove
        // nothing.
        ASSERT_TRUE(serverorder::showsCompletePayment(open)) << detail(id).dump();
        // Parsing with exceptions off gives a value that is no array when the text is bad, so the
        // next line fails with the order printed instead of the test ending in a throw.
        Json parts = Json::parse(open.partPaymentAmt.value_or(QString()).toStdString(), nullptr, false);
        ASSERT_TRUE(parts.is_array()) << detail(id).dump();
        // What is still owed, worked out from the order itself: 300 - 120 = 180 for the uploaded
        // sale.
        const double balance = open.grandTotal.value_or(QString()).toDouble() - serverorder::paidPartsTotal(open);
        // The request sends the whole list, with the earlier parts first and the new one last. The
        // last part is the one whose mode the order is listed under.
        parts.push_back(Json{{"payment_mode", "3"}, {"payment_mode_text", "UPI"},
                             {"amount", QString::number(balance, 'f', 2).toStdString()}, {"paid_at", "2026-12-17 10:30:00"}});
        const DemoOutletProcess::Response r =
            shop->post("part_payment_update", {{"order_id", id}, {"part_payment_amt", QString::fromStdString(parts.dump())},
                                               {"part_pay_last_updated_at", "2026-12-17 10:30:00"}});
        ASSERT_TRUE(ok(r)) << r.body.toStdString();
        restart();
        const Order_DetailPojo paid = Order_DetailPojo::fromJson(detail(id));
        // Both rules are asked after the restart: the till no longer offers the payment, and it
        // counts the order as paid in full.
        EXPECT_FALSE(serverorder::showsCompletePayment(paid)) << detail(id).dump();
        EXPECT_TRUE(serverorder::paidInFull(paid)) << detail(id).dump();
        bool listed = false;
        // Mode "3" is that of the part just added. The uploaded sale was first paid in cash, so it
        // is found here only through its last part.
        for (const Json &o : shop->post("payment_mode_wise_orders", {{"pay_mode", "3"}}).json())
            listed = listed || o.value("order_id", std::string()) == id.toStdString();
        EXPECT_TRUE(listed);
        if (!c.upload) {
            // The customer's order history owes nothing on it either.
            bool inHistory = false;
            // The order must be present as well as settled. Without inHistory, a history that
            // lacks it would pass unnoticed.
            for (const Json &e : shop->post("customer_order_history", {{"cust_id", "1"}}).json()) {
                if (e.value("order_id", std::string()) != id.toStdString()) continue;
                inHistory = true;
                EXPECT_FALSE(deliveryorder::custOrderDue(CustOrderPojo::fromJson(e))) << e.dump();
            }
            EXPECT_TRUE(inHistory);
        }
        if (c.upload) {
            const Json day = shop->post("get_balance", {}).json();
            // Each part counts under its own mode, 120 cash and 180 UPI, although the order is
            // listed under UPI alone. Together they make the 300 of the sale.
            EXPECT_EQ(modesOf(day["pay_mode_sales"]), (std::map<std::string, double>{{"Cash", 120}, {"UPI", 180}})) << day.dump();
            EXPECT_DOUBLE_EQ(amountOf(day["total_due"]), 0);
        }
    }
}

// A delivery order cancelled on any road the till cancels by stays
// cancelled after a restart: its detail, the delivery lists and, for an
// order the till uploaded, the day's figures.
TEST_F(DemoOrderChanges, DeliveryCancelIsKept)
{
    // Each road has its own endpoint and field names, so a case carries its whole request as pairs
    // and the loop only posts it.
    struct Case {
        const char *name;
        const char *endpoint;
        std::vector<std::pair<QString, QString>> fields;
        const char *orderId;
        const char *refund; // kept with the order, "" for none
    };
    // The roads name things differently: the id is orderid or order_id, and the cancelled state 4
    // is sent as status or new_state. cancel_order sends no state at all, as the endpoint itself
    // means it.
    const Case cases[] = {
        {"own delivery", "delivery_update_status",
         {{"orderid", "5101"}, {"status", "4"}, {"cancellation_reason", "Customer not reachable"}, {"refund_amount", "0.00"},
          {"inventory_consume", "no"}, {"part_payment_flag", "no"}},
         "5101", "0.00"},
        {"customer app", "outlet_online_order_update_status",
         {{"order_id", "5102"}, {"new_state", "4"}, {"cancellation_reason", "Out of stock"}, {"refund_amount", "150.00"},
          {"refund_amt_pay_mode", "2"}},
         "5102", "150.00"},
        {"zomato", "online_order_update_status",
         {{"order_id", "5103"}, {"new_state", "4"}, {"rejection_message_id", "1"}, {"vendor_rejection_message", "Items out of stock"}},
         "5103", ""},
        {"from the order detail", "cancel_order",
         {{"orderid", "5107"}, {"cancellation_reason", "Wrong order"}, {"refund_amount", "300.00"}, {"refund_amt_pay_mode", "1"}},
         "5107", "300.00"},
        {"an uploaded sale", "delivery_update_status",
         {{"orderid", "100001"}, {"status", "4"}, {"cancellation_reason", "Wrong bill"}}, "100001", ""},
    };
    // Uploaded before the loop because the last case cancels it. As the first sale on a fresh
    // folder its id is 100001.
    ASSERT_TRUE(ok(shop->postJson("take_away_order_add", sale())));
    // All five orders are cancelled before the single restart, so each cancel has to last beside
    // the others.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const DemoOutletProcess::Response r = shop->post(QString::fromLatin1(c.endpoint), c.fields);
        ASSERT_TRUE(ok(r)) << r.body.toStdString();
    }
    restart();
    // Looks for an order on the first page of one tab of the delivery lists.
    const auto listed = [this](const char *tab, const std::string &id) {
        for (const Json &o : shop->post("get_orders_list_new", {{"status", tab}, {"page_no", "1"}}).json())
            if (o.value("order_id", std::string()) == id) return true;
        return false;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The uploaded order was added as a take-away sale, so it is read from the plain order
        // detail and not from the delivery one.
        const bool uploaded = std::string(c.orderId) == "100001";
        const Json raw = uploaded ? detail(QString::fromLatin1(c.orderId)) : deliveryDetail(QString::fromLatin1(c.orderId));
        EXPECT_EQ(Order_DetailPojo::fromJson(raw).status, "4") << raw.dump();
        // An empty text means the request named no refund, so there is nothing to compare.
        if (*c.refund) {
            EXPECT_EQ(raw.value("refund_amount", std::string()), c.refund) << raw.dump();
        }
        // The tabs are checked for the shop's own delivery orders only.
        if (uploaded) continue;
        // Both sides are needed: a cancelled order must leave the tab it was under and turn up in
        // the other, neither vanishing nor being listed twice.
        EXPECT_FALSE(listed("0", c.orderId));
        EXPECT_TRUE(listed("3", c.orderId));
    }
    // Five orders were cancelled, but only the uploaded one belongs to today's sales, so the day
    // counts one.
    EXPECT_EQ(shop->post("get_balance", {}).json()["total_cancel_order"], "1");
}

// An uploaded order read back by another till: each line's discount comes
// back with the rule it was stated in, so that till reads it as it was given.
TEST_F(DemoOrderChanges, AnUploadedLinesDiscountComesBackWithItsRule)
{
    Json o = sale();
    // The two lines state their discounts in opposite ways, so a rule that is lost, swapped or
    // replaced by one default fails on at least one line.
    o["order"][0]["discount"] = "20.00";
    o["order"][0]["discount_without_tax"] = "yes";
    o["order"][1]["discount"] = "11.80";
    o["order"][1]["discount_without_tax"] = "no";
    ASSERT_TRUE(ok(shop->postJson("take_away_order_add", o)));
    const Json raw = detail(QStringLiteral("100001"));
    const Order_DetailPojo d = Order_DetailPojo::fromJson(raw);
    ASSERT_TRUE(d.orderDetails) << raw.dump();
    ASSERT_EQ(d.orderDetails->size(), 2u) << raw.dump();
    const struct {
        const char *discount;
        bool withoutTax;
    } expected[] = {{"20.00", true}, {"11.80", false}};
    for (size_t i = 0; i < 2; ++i) {
        const OrderDetailPojo &l = (*d.orderDetails)[i];
        EXPECT_EQ(l.discount.value_or(QString()).toStdString(), expected[i].discount) << "line " << i << ": " << raw.dump();
        // The rule is read by the till's own function and compared as an optional, so a line that
        // comes back without a rule doesn't pass for "no".
        EXPECT_EQ(discountRule::ofLine(l.discountWithoutTax), std::optional<bool>(expected[i].withoutTax))
            << "line " << i << " expected stated " << (expected[i].withoutTax ? "without" : "with") << " tax: " << raw.dump();
    }
}
