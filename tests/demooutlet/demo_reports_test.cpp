// The demo outlet's reports, read with the program's own report requests
// and screens: the figures add up, a longer range sells more, the names the
// screens show are there, and the spreadsheet address points back at it.

#include "apis/api_service.h"
#include "apis/report_api.h"
#include "apis/retail_api.h"
#include "apis/waiter_api_cash.h"
#include "database/key_const.h"
#include "helper/app_localizations.h"
#include "rules/report_rules.h"
#include "screens/reports/report_master.h"
#include "screens/reports/sales_report.h"
#include "screens/reports/stock_report.h"
#include "support/demo_outlet_process.h"
#include "support/fake_connectivity.h"
#include "support/recording_feedback.h"
#include "support/test_env.h"
#include "ui/reports/report_controls.h"

#include <QDate>
#include <QDateTime>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <gtest/gtest.h>

namespace {

using Json = nlohmann::ordered_json;
using namespace reportRules;

// GoogleTest builds a new fixture object for each test, so each test starts its own outlet process
// and nothing is shared through these members.
class DemoReports : public ::testing::Test {
protected:
    void SetUp() override
    {
        api::setConsoleSink([](const QString &) {});
        // Localizations outlive a single fixture, so the guard keeps later tests in the same run
        // from initialising them again.
        if (!AppLocalizations::isInitialized()) AppLocalizations::init();
        shop = std::make_unique<DemoOutletProcess>();
        // A fatal failure here ends SetUp, and GoogleTest then skips the test body but still runs
        // TearDown. The base address below is therefore installed only for a process that reported
        // a successful start.
        ASSERT_TRUE(shop->start()) << shop->errors().toStdString();
        // The report requests take no address argument, so the tests depend on this call to send
        // them to the process just started.
        shop->installAsApiBase();
        KeyConst::saveString("rest_id", "1");
        KeyConst::saveString("rest_uniq_id", "demo");
    }
    void TearDown() override { api::setConsoleSink({}); }

    // Created in SetUp rather than in the constructor, so that a failed start can be asserted.
    // Widgets local to a test body are destroyed before this member, so a screen never outlives
    // the outlet it reads from.
    std::unique_ptr<DemoOutletProcess> shop;
    FakeConnectivity net;
    RecordingFeedback feedback;
};

// Counts back from the current date, so day(0) is today. On 2024-03-02, day(3) gives "2024-02-28".
QString day(int back) { return QDate::currentDate().addDays(-back).toString("yyyy-MM-dd"); }

} // namespace

// The history of the days before today: today is the till's own.
TEST_F(DemoReports, SalesFiguresAddUpAndGrowWithTheRange)
{
    // The preset takes no dates. Note that the variable today holds the figures of the "yesterday"
    // preset, a day that already has its history.
    const Json today = testenv::run(adminAPI::statistics(std::nullopt, std::nullopt, "yesterday"));
    // Both ends name a date, so this covers seven calendar days, including the one read above. Its
    // total can exceed that day's only if another day in the range sold something.
    const Json week = testenv::run(adminAPI::statistics(day(6), day(0), "date_param"));
    ASSERT_TRUE(today.is_object());
    EXPECT_GT(number(member(today, "total_orders")), 30);
    EXPECT_GT(number(member(week, "total_sales_amount")), number(member(today, "total_sales_amount")));
    // The payment modes must account for the whole day's sales. They are summed as doubles, hence
    // a tolerance of 0.01 instead of exact equality.
    double modes = 0;
    for (const Json &m : member(today, "pay_mode_sales")) modes += number(member(m, "sales"));
    EXPECT_NEAR(modes, number(member(today, "total_sales_amount")), 0.01);
    EXPECT_FALSE(member(today, "dish_list").empty());
    // The same day gives the same figures.
    EXPECT_EQ(testenv::run(adminAPI::statistics(std::nullopt, std::nullopt, "yesterday")), today);
}

TEST_F(DemoReports, EveryReportAnswersInTheFormItsScreenReads)
{
    const QString s = day(3), e = day(0);
    // One row per report: list tells whether the reply is an array or an object, and member is the
    // key expected in the first row or at the top level respectively.
    struct Case {
        const char *name;
        std::function<Json()> call;
        bool list;
        const char *member;
    };
    // The calls are stored as lambdas, so each request runs inside the loop, under the trace that
    // names its case. They capture s and e by reference, so they must not outlive this test body.
    const Case cases[] = {
        {"summary", [&] { return testenv::run(adminAPI::masterReport(s, e)); }, false, "total_sales_amount"},
        {"cashiers", [&] { return testenv::run(adminAPI::cashierWiseSalesReport(s, e)); }, true, "full_name"},
        {"categories", [&] { return testenv::run(adminAPI::categoryReport(s, e, "all")); }, true, "cuisine_name"},
        {"items", [&] { return testenv::run(adminAPI::itemReport(s, e, "7")); }, true, "dish_name"},
        {"add-ons", [&] { return testenv::run(adminAPI::addOnsReport(s, e, "all")); }, true, "pref_category"},
        {"item-wise", [&] { return testenv::run(adminAPI::itemSalesReport(s, e)); }, true, "order_no"},
        {"hsn", [&] { return testenv::run(adminAPI::hsnReport(s, e)); }, true, "item_taxable_value"},
        {"monthly", [&] { return testenv::run(adminAPI::dailyReport(QString::number(QDate::currentDate().year()),
                                                                    adminAPI::englishMonth(QDate::currentDate().month()),
                                                                    QString::number(QDate::currentDate().dayOfWeek()))); },
         false, "dish_list"},
        {"executive", [&] { return testenv::run(dataAPI::getExecutiveSalesSummary(nullptr, s, e, "")); }, false, "taxes"},
        {"item summary", [&] { return testenv::run(dataAPI::getItemSummary(nullptr, s, e, "")); }, false, "categories"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Json r = c.call();
        // The type and emptiness checks are fatal because r is const and r[0] on an empty array is
        // undefined. A failed assertion returns from the test, so the cases after it are not run.
        if (c.list) {
            ASSERT_TRUE(r.is_array());
            ASSERT_FALSE(r.empty());
            EXPECT_TRUE(r[0].contains(c.member));
        } else {
            ASSERT_TRUE(r.is_object());
            EXPECT_TRUE(r.contains(c.member));
        }
    }
    const Json exec = testenv::run(dataAPI::getExecutiveSalesSummary(nullptr, s, e, ""));
    EXPECT_EQ(exec["success"], 1);
    // Only the presence of send_email is checked, not its value, so this test does not show that a
    // mail was delivered.
    const Json mail = testenv::run(adminAPI::sendReportEmail(s, e, {}, {}, {}, "owner@demomart.in", "sales", nullptr));
    EXPECT_TRUE(mail.contains("send_email"));
}

TEST_F(DemoReports, TheSpreadsheetComesFromTheOutlet)
{
    // The request yields an address rather than the file itself, so the test fetches the content
    // separately.
    const QString url = testenv::run(dataAPI::downloadReport(nullptr, day(1), day(0)));
    ASSERT_TRUE(url.startsWith(shop->baseUrl())) << url.toStdString();
    QNetworkAccessManager nam;
    QNetworkReply *reply = nam.get(QNetworkRequest(QUrl(url)));
    // get() returns before the transfer is done. Waiting for the reply to finish ensures that
    // readAll() below returns the whole body and not just its first part.
    ASSERT_TRUE(testenv::waitUntil([&] { return reply->isFinished(); }));
    const QByteArray csv = reply->readAll();
    // An error page would fail here too, since the body has to open with this exact header line
    // and a bare line feed.
    EXPECT_TRUE(csv.startsWith("Figure,Value\n")) << csv.toStdString();
    EXPECT_TRUE(csv.contains("grand_total,"));
    reply->deleteLater();
}

// Today's sales report is the till's: one split sale shows both its modes and its item.
TEST_F(DemoReports, TheSalesReportShowsTheDemoShopsFigures)
{
    // The amounts are text and agree with each other: 100.00 in cash plus 70.00 by UPI makes the
    // grand total of 170.00, which is also the price of the single item line. The timestamp is the
    // current time in milliseconds, which puts the sale in today's report.
    const Json sale{{"restaurant_id", "101"}, {"order_no", "O101-T1-000001"},
                    {"order_timestamp", std::to_string(QDateTime::currentMSecsSinceEpoch())},
                    {"grand_total", "170.00"}, {"pay_mode", "0"}, {"is_split", "yes"}, {"user_name", "asha"},
                    {"split_data", Json::array({Json{{"payment_mode", "1"}, {"payment_mode_text", "Cash"}, {"split_amount", "100.00"}},
                                                Json{{"payment_mode", "3"}, {"payment_mode_text", "UPI"}, {"split_amount", "70.00"}}})},
                    {"order", Json::array({Json{{"dishid", "10"}, {"dishname", "White Bread 400g"}, {"quantity", "2"},
                                                {"price", "170.00"}}})}};
    // The sale must be stored before the screen is built, as the screen's figures are read only
    // once it is shown. A reply without "success" counts as 0 and stops the test.
    ASSERT_EQ(shop->postJson("take_away_order_add", sale).json().value("success", 0), 1);
    QWidget window;
    window.resize(700, 1000);
    // The window is the parent and deletes the report when it goes out of scope, so there is no
    // delete here.
    auto *r = new SalesReport({}, &window);
    // The window is given no layout in this test, so the report is sized to it by hand.
    r->resize(window.size());
    window.show();
    // The report reaches Shown some time after the window does, so the test waits up to ten
    // seconds. Looking for child widgets earlier could find none.
    ASSERT_TRUE(testenv::waitUntil([&] { return r->state() == ReportScreen::State::Shown; }, 10000));
    QStringList labels;
    // findChildren searches nested widgets too. QStringList::contains then matches whole labels,
    // so "Cash" would not be satisfied by a longer label that includes the word.
    for (auto *i : r->findChildren<Report_Item *>()) labels << i->label();
    EXPECT_TRUE(labels.contains("Cash"));
    EXPECT_TRUE(labels.contains("UPI"));
    EXPECT_FALSE(r->findChildren<Report_Dish *>().isEmpty());
}

// --- the stock, retail and day balance reports ----------------------------------------------

TEST_F(DemoReports, StockReportsAnswerInTheFormTheirScreensRead)
{
    const Json stock = testenv::run(adminAPI::stockReport());
    ASSERT_TRUE(stock.is_array());
    ASSERT_FALSE(stock.empty());
    EXPECT_TRUE(stock[0].contains("cuisine_name"));
    // Each stock row is a group holding its own dish_data array, so both levels must be non-empty
    // before their first elements are read.
    ASSERT_FALSE(stock[0]["dish_data"].empty());
    EXPECT_TRUE(stock[0]["dish_data"][0].contains("in_stock"));
    const Json raw = testenv::run(adminAPI::recipestockReport());
    ASSERT_TRUE(raw.is_array());
    EXPECT_TRUE(raw[0].contains("unit_name"));
    const Json value = testenv::run(adminAPI::getInvValuation());
    EXPECT_GT(number(member(value, "total_stock_value")), 0);
    EXPECT_GT(number(member(value, "total_stock_costing_value")), 0);
    // The reply for "all" is kept because its size is the upper bound for the narrower request
    // below.
    const Json expiry = testenv::run(adminAPI::expiryStockReport("all", "all"));
    ASSERT_TRUE(expiry.is_array());
    ASSERT_FALSE(expiry.empty());
    EXPECT_TRUE(expiry[0].contains("exp_date"));
    // A shorter window has no more batches than "all".
    EXPECT_LE(testenv::run(adminAPI::expiryStockReport("30", "all")).size(), expiry.size());
    const Json bought = testenv::run(adminAPI::purchaseItemReport(day(20), day(0)));
    ASSERT_TRUE(bought.is_array());
    ASSERT_FALSE(bought.empty());
    EXPECT_TRUE(bought[0].contains("purchase_total_price"));
    // Only the array form is required here, so an empty purchase list passes.
    EXPECT_TRUE(testenv::run(adminAPI::purchaseRecipeReport(day(20), day(0))).is_array());
}

TEST_F(DemoReports, StockHistoryPagesEndWithAnEmptyPage)
{
    size_t rows = 0;
    int page = 1;
    // Pages count from 1, and only an empty page ends the list; a short one does not. With 45 rows
    // in pages of 20 the loop reads 20, 20 and 5, then stops at page 4 with rows at 45. The limit
    // of 50 keeps the loop finite if the pages never run out.
    for (; page < 50; ++page) {
        const Json p = testenv::run(adminAPI::itemStockReport(day(6), day(0), page, "all"));
        ASSERT_TRUE(p.is_array());
        if (p.empty()) break;
        EXPECT_LE(p.size(), 20u);
        rows += p.size();
    }
    // page is the number of the empty page, so 3 means that pages 1 and 2 both had rows.
    EXPECT_GT(page, 2) << "a week of movements fills more than one page";
    // page reaches 50 only if the loop ran to its limit without meeting an empty page.
    EXPECT_LT(page, 50);
    const Json damage = testenv::run(adminAPI::itemStockReport(day(30), day(0), 1, "damage"));
    // Without this the loop below would pass on an empty reply without checking anything.
    ASSERT_FALSE(damage.empty());
    for (const Json &m : damage) {
        EXPECT_EQ(m["stock_type"], "damage");
        EXPECT_TRUE(m.contains("comment"));
    }
    // Compares a week of movements of all kinds with just the first page of a month's damage
    // entries.
    EXPECT_GT(rows, damage.size());
}

TEST_F(DemoReports, RetailReportsAndTheSupplierLedger)
{
    const QDate today = QDate::currentDate();
    const QDate first(today.year(), today.month(), 1);
    const Json gst = testenv::run(retailAPI::gstSummaryReport(first, today));
    ASSERT_EQ(gst["success"], 1);
    double rates = 0;
    // The tax of the separate rates has to add up to the reported output tax, with 0.02 allowed
    // for rounding.
    for (const Json &r : gst["rate_wise"]) rates += number(r["tax"]);
    EXPECT_NEAR(rates, number(gst["output_tax"]), 0.02);
    // Each tuple holds the trace name, the request and the key of the array to check; list is a
    // key here, not a flag. Some ranges start a month earlier: on 10 March, first.addMonths(-1) is
    // 1 February. The temporary vector lives until the loop ends, so the bindings stay valid.
    for (const auto &[name, call, list] : std::vector<std::tuple<const char *, std::function<Json()>, const char *>>{
             {"input GST", [&] { return testenv::run(retailAPI::gstInputReport(first.addMonths(-1), today)); }, "rate_wise"},
             {"brands", [&] { return testenv::run(retailAPI::brandWiseReport(first, today)); }, "brands"},
             {"profit", [&] { return testenv::run(retailAPI::profitMarginReport(first, today)); }, "items"},
             {"GRN", [&] { return testenv::run(retailAPI::grnReport(first.addMonths(-1), today)); }, "grns"},
             {"sale returns", [&] { return testenv::run(retailAPI::saleReturnsReport(first.addMonths(-1), today)); }, "returns"},
             {"low stock", [&] { return testenv::run(retailAPI::lowStockReport()); }, "items"},
             {"dead stock", [&] { return testenv::run(retailAPI::deadStockReport(30)); }, "items"},
             {"wallet", [&] { return testenv::run(retailAPI::walletLiabilityReport()); }, "customers"}}) {
        SCOPED_TRACE(name);
        const Json r = call();
        ASSERT_EQ(r["success"], 1);
        ASSERT_TRUE(r[list].is_array());
        EXPECT_FALSE(r[list].empty());
    }
    // Taken before the payment so that the checks compare differences and need no fixed history
    // for this supplier.
    const Json before = testenv::run(retailAPI::getSupplierStatement("2"));
    ASSERT_EQ(before["success"], 1);
    ASSERT_FALSE(before["entries"].empty());
    // A debit lowers the closing balance and adds one entry: a balance of 1000.00 would become
    // 750.00.
    const Json paid = testenv::run(retailAPI::addSupplierLedgerEntry(
        Json{{"supplier_id", "2"}, {"debit", "250.00"}, {"ref_type", "payment"}, {"pay_mode", "cash"}}));
    EXPECT_EQ(paid["success"], 1);
    const Json after = testenv::run(retailAPI::getSupplierStatement("2"));
    EXPECT_EQ(after["entries"].size(), before["entries"].size() + 1);
    EXPECT_NEAR(number(after["closing_balance"]), number(before["closing_balance"]) - 250, 0.001);
}

TEST_F(DemoReports, DayBalancesOpenTheirSummaries)
{
    // The range names four dates, but today has no row yet, which leaves the three rows expected
    // below.
    const Json days = testenv::run(adminAPI::balanceReport(day(3), day(0)));
    ASSERT_TRUE(days.is_array());
    // Today has its row once the till records its opening balance.
    ASSERT_EQ(days.size(), 3u);
    EXPECT_FALSE(member(days[0], "closing_bal").get<std::string>().empty());
    // The row's id is what links the balance list to the summary of that day.
    const Json summary = testenv::run(waiterAPI::balanceSummary(valueText(days[0], "id")));
    ASSERT_TRUE(summary.is_object());
    EXPECT_FALSE(summary.contains("success"));
    // This compares JSON values, so the type has to match as well: the text "170.00" does not
    // equal the number 170.
    EXPECT_EQ(summary["closing_balance"], days[0]["closing_bal"]);
    // The day's sales are the sales report's for that day.
    const Json sales = testenv::run(adminAPI::statistics(day(3), day(3), "date_param"));
    EXPECT_EQ(summary["total_sales"], sales["total_sales_amount"]);
    // The c_str() pointers belong to temporary strings that live until the end of this full
    // statement. The request has to run inside it, as it does here; splitting the call from run()
    // would leave the pointers dangling.
    const Json items = testenv::run(waiterAPI::getItems(summary["op_time"].get<std::string>().c_str(),
                                                        summary["current_time"].get<std::string>().c_str()));
    ASSERT_TRUE(items.contains("item_data"));
    EXPECT_FALSE(items["item_data"].empty());

    const Json categories = testenv::run(cuisineDishAPI::getCFCategory(nullptr));
    ASSERT_TRUE(categories.is_array());
    EXPECT_TRUE(categories[0].contains("category_name"));
    const Json flow = testenv::run(adminAPI::cashinoutReport(day(6), day(0), "", "dr"));
    ASSERT_TRUE(flow.is_object());
    // Must not be empty, or the loop that checks the "dr" filter would prove nothing.
    ASSERT_FALSE(flow["cash_flow_data"].empty());
    for (const Json &e : flow["cash_flow_data"]) EXPECT_EQ(e["type"], "dr");
}

TEST_F(DemoReports, TheStockReportScreenShowsTheDemoShopsStock)
{
    QWidget window;
    window.resize(700, 1000);
    auto *r = new StockReport({}, &window);
    r->resize(window.size());
    window.show();
    // The widgets are counted only after the Shown state is reached, and a report that never gets
    // there fails after ten seconds.
    ASSERT_TRUE(testenv::waitUntil([&] { return r->state() == ReportScreen::State::Shown; }, 10000));
    EXPECT_FALSE(r->findChildren<Report_Item *>().isEmpty());
    EXPECT_FALSE(r->findChildren<ReportFoldSection *>().isEmpty());
}
