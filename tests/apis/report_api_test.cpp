/*
 * Checks the report calls of the admin and data APIs against a test server, plus the rule for
 * which addresses may be opened. The first test builds a table whose rows pair a call with its
 * endpoint, canned reply, expected form, result and user feedback, and hands it to runCases. The
 * download test has its own loop because it also compares toast texts. The fixture's server and
 * feedback objects keep state between calls, so a repeated check has to clear them first.
 */
#include "apis/report_api.h"
#include "apis/server_url.h"

#include "endpoint_table.h"

using namespace apitable;

namespace {

class ReportApiTest : public ApiTableTest {};

// The dates must match s and e in the first test, which are the values passed to the routines.
const Fields kPeriod = idPair({{"start_date", "2026-12-01"}, {"end_date", "2026-12-15"}});

TEST_F(ReportApiTest, EachRoutineSendsItsFieldsAndHandsBackTheReply)
{
    using namespace adminAPI;
    const Json ok = {{"success", 1}};
    const QString s = "2026-12-01", e = "2026-12-15";
    std::vector<Case> cases;
    // These seven routines share one signature and one expected form, so a single loop can build
    // their cases. A routine with other parameters cannot go here.
    const std::vector<std::pair<QString, std::function<QCoro::Task<Json>(QString, QString)>>> periods = {
        {"balance_report", balanceReport}, {"cashier_wise_order_summary", cashierWiseSalesReport},
        {"hsn_summary", hsnReport}, {"item_wise_sales_report", itemSalesReport}, {"summary_report", masterReport},
        {"item_purchase_report", purchaseItemReport}, {"recipe_item_purchase_report", purchaseRecipeReport}};
    // The lambda keeps its own copy of the routine in r but holds s and e by reference. The cases
    // run later, in runCases, so s and e have to stay alive until then.
    for (const auto &[endpoint, routine] : periods)
        cases.push_back({"period report", endpoint, Reply::json(ok), [&, r = routine] { return testenv::run(r(s, e)); },
                         kPeriod, ok, kQuiet});
    Fields byStaff = kPeriod;
    byStaff.push_back({"user_id", "all"});
    // Rows whose arguments need more than the plain period. dailyReport turns month 3 into the
    // name March and leaves day 7 unpadded. statistics drops both dates when they are nullopt,
    // while cashinoutReport still sends an empty cat_id. recipestockReport gets HTTP 500 and must
    // return api::failed() without feedback.
    const std::vector<Case> more = {
        {"categoryReport", "category_statistics", Reply::json(ok), [&] { return testenv::run(categoryReport(s, e, "all")); },
         byStaff, ok, kQuiet},
        {"itemReport", "dish_statistics", Reply::json(ok), [&] { return testenv::run(itemReport(s, e, "all")); },
         byStaff, ok, kQuiet},
        {"addOnsReport", "add_ons_statistics", Reply::json(ok), [&] { return testenv::run(addOnsReport(s, e, "all")); },
         byStaff, ok, kQuiet},
        {"cashinoutReport", "cash_in_out_statistics", Reply::json(ok),
         [&] { return testenv::run(cashinoutReport(s, e, "", "cr")); },
         idPair({{"start_date", "2026-12-01"}, {"end_date", "2026-12-15"}, {"cat_id", ""}, {"type", "cr"}}), ok, kQuiet},
        {"cancelledItemReport", "cancelled_item_summary_report", Reply::json(ok),
         [&] { return testenv::run(cancelledItemReport("2026-12-01 00:00:00", "2026-12-15 23:59:59")); },
         idPair({{"start_time", "2026-12-01 00:00:00"}, {"end_time", "2026-12-15 23:59:59"}}), ok, kQuiet},
        {"itemStockReport page 3", "item_stock_activity_report", Reply::json(ok),
         [&] { return testenv::run(itemStockReport(s, e, 3, "in")); },
         idPair({{"start_date", "2026-12-01"}, {"end_date", "2026-12-15"}, {"page_no", "3"}, {"stock_type", "in"}}), ok,
         kQuiet},
        {"expiryStockReport", "expiry_date_wise_stock_report", Reply::json(ok),
         [&] { return testenv::run(expiryStockReport("all", "4")); },
         idPair({{"expired_in", "all"}, {"category_id", "4"}}), ok, kQuiet},
        {"dailyReport", "day_wise_report", Reply::json(ok), [&] { return testenv::run(dailyReport(2026, 3, 7)); },
         idPair({{"year", "2026"}, {"month", "March"}, {"day", "7"}}), ok, kQuiet},
        {"getDishes", "view_more_dishes", Reply::json(Json::array()), [&] { return testenv::run(getDishes(2026, 12, 1)); },
         idPair({{"year", "2026"}, {"month", "December"}, {"day", "1"}}), Json::array(), kQuiet},
        {"statistics today", "restaurant_statistics", Reply::json(ok),
         [&] { return testenv::run(statistics(std::nullopt, std::nullopt, "today")); }, idPair({{"duration", "today"}}),
         ok, kQuiet},
        {"statistics custom", "restaurant_statistics", Reply::json(ok),
         [&] { return testenv::run(statistics(s, e, "date_param")); },
         idPair({{"duration", "date_param"}, {"start_date", "2026-12-01"}, {"end_date", "2026-12-15"}}), ok, kQuiet},
        {"stockReport", "current_stock_report_new", Reply::json(ok), [&] { return testenv::run(stockReport()); },
         idPair({}), ok, kQuiet},
        {"recipestockReport failed, quiet", "current_recipe_stock_report", Reply::html(500),
         [&] { return testenv::run(recipestockReport()); }, idPair({}), api::failed(), kQuiet},
        {"getInvValuation", "get_inventory_valuation", Reply::json(ok), [&] { return testenv::run(getInvValuation()); },
         {{"restaurant_id", "12"}}, ok, kQuiet},
        {"sendReportEmail current stock", "send_report", Reply::json({{"send_email", "Sent"}}),
         [&] {
             // An optional without a value leaves its field out of the form instead of sending it
             // empty. The two recipients travel as one comma-separated text.
             return testenv::run(sendReportEmail(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                                 "a@x.in,b@y.in", "item_stock_report", ctx));
         },
         idPair({{"email", "a@x.in,b@y.in"}, {"report_type", "item_stock_report"}}), {{"send_email", "Sent"}},
         kProgress},
        {"sendReportEmail category and item", "send_report", Reply::json(ok),
         [&] {
             // The user id is the last argument, yet the form is expected to carry it before the
             // dates.
             return testenv::run(sendReportEmail(s, e, std::nullopt, std::nullopt, std::nullopt, "a@x.in", "cat_item",
                                                 ctx, QString("all")));
         },
         idPair({{"email", "a@x.in"}, {"report_type", "cat_item"}, {"user_id", "all"}, {"start_date", "2026-12-01"},
                 {"end_date", "2026-12-15"}}),
         ok, kProgress},
        {"sendReportEmail month day", "send_report", Reply::json(ok),
         [&] {
             // The caller passes the month name as text here, unlike dailyReport, which derives it
             // from a number.
             return testenv::run(sendReportEmail(std::nullopt, std::nullopt, QString("2026"), QString("March"),
                                                 QString("7"), "a@x.in", "month_day", ctx));
         },
         idPair({{"email", "a@x.in"}, {"report_type", "month_day"}, {"year", "2026"}, {"month", "March"}, {"day", "7"}}),
         ok, kProgress},
        {"getExecutiveSalesSummary all terminals", "executive_sales_summary_report", Reply::json(ok),
         [&] { return testenv::run(dataAPI::getExecutiveSalesSummary(ctx, s, e, "")); }, kPeriod, ok, kProgress},
        {"getItemSummary one terminal", "item_summary_by_category_report", Reply::json(ok),
         [&] { return testenv::run(dataAPI::getItemSummary(ctx, s, e, "T2")); },
         idPair({{"start_date", "2026-12-01"}, {"end_date", "2026-12-15"}, {"terminal_id", "T2"}}), ok, kProgress},
    };
    cases.insert(cases.end(), more.begin(), more.end());
    runCases(cases);
}

// An address comes back just when the reply reports success and the address passes the opening
// rule; otherwise the result is empty text. The toast depends on the cause: the server's message
// when it refuses, a fixed text for an unusable address, the general error text for a failed
// request, and none for a reply that is a list.
TEST_F(ReportApiTest, DownloadYieldsOnlyAnAddressSafeToOpen)
{
    const Fields fields = idPair({{"start_date", "s"}, {"end_date", "e"}, {"report_type", "executive_sales_summary_report"}});
    const QString local = server.baseUrl() + "files/sum.pdf";
    struct Row {
        const char *name;
        Reply reply;
        QString result;
        std::vector<QString> toasts;
    };
    const std::vector<Row> rows = {
        {"https address", Reply::json({{"success", 1}, {"file_url", "https://files.example/sum.pdf"}}),
         "https://files.example/sum.pdf", {}},
        {"test server address", Reply::json({{"success", 1}, {"file_url", ss(local)}}), local, {}},
        {"plain http elsewhere", Reply::json({{"success", 1}, {"file_url", "http://files.example/sum.pdf"}}), "",
         {"Download failed"}},
        {"script address", Reply::json({{"success", 1}, {"file_url", "javascript:alert(1)"}}), "", {"Download failed"}},
        {"empty address, no message", Reply::json({{"success", 1}, {"file_url", ""}}), "", {"Download failed"}},
        {"refused with message", Reply::json({{"success", 0}, {"message", "No data"}}), "", {"No data"}},
        {"list reply", Reply::raw("[]"), "", {}},
        {"failed request", Reply::html(500), "", {error()}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        // Requests and feedback pile up across rows. Without clearing both, the request count and
        // toast list would include earlier rows.
        server.clearRequests();
        feedback.events.clear();
        server.setReply("download_report", r.reply);
        EXPECT_EQ(testenv::run(dataAPI::downloadReport(ctx, "s", "e")), r.result);
        // An ASSERT, because the next line indexes the first request and must not run on an empty
        // list.
        ASSERT_EQ(server.requests().size(), 1u);
        EXPECT_EQ(server.requests()[0].form, fields);
        EXPECT_EQ(feedback.toasts(), r.toasts);
        // Only the first two events are compared, since some rows add a toast to the list.
        EXPECT_EQ(feedback.kinds().at(0), "progress");
        EXPECT_EQ(feedback.kinds().at(1), "hide");
    }
}

// Needs no fixture, as nothing is sent. The https checks show that a host is required, a leading
// space is not trimmed away and a user name before the host is refused. VELNAPOS_API_BASE changes
// between the later checks, so the function has to read it anew and not keep an earlier value.
TEST(ServerUrl, OnlyHttpsOrTheLoopbackTestServer)
{
    EXPECT_TRUE(api::isOpenableServerUrl("https://files.example/a.pdf"));
    EXPECT_FALSE(api::isOpenableServerUrl("https://"));
    EXPECT_FALSE(api::isOpenableServerUrl(" https://files.example/a.pdf"));
    EXPECT_FALSE(api::isOpenableServerUrl("https://user@files.example/a.pdf"));
    EXPECT_FALSE(api::isOpenableServerUrl("file:///etc/passwd"));
    EXPECT_FALSE(api::isOpenableServerUrl("/files/a.pdf"));
    // Loopback http only while the base address itself is the loopback server.
    qunsetenv("VELNAPOS_API_BASE");
    EXPECT_FALSE(api::isOpenableServerUrl("http://127.0.0.1:8080/a.pdf"));
    qputenv("VELNAPOS_API_BASE", "http://127.0.0.1:8080/");
    EXPECT_TRUE(api::isOpenableServerUrl("http://127.0.0.1:8080/a.pdf"));
    EXPECT_FALSE(api::isOpenableServerUrl("http://10.0.0.5/a.pdf"));
    // The environment belongs to the whole process, so the variable is removed again before other
    // tests run.
    qunsetenv("VELNAPOS_API_BASE");
}

// Offline, the email call has a screen context and shows progress and one toast, while
// balanceReport has none and fails silently. Both return api::noNetwork().
TEST_F(ReportApiTest, OfflineReportEmailShowsTheNoNetworkToast)
{
    net.setOffline();
    const Json r = testenv::run(adminAPI::sendReportEmail(std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                                          std::nullopt, "a@x.in", "item_stock_report", ctx));
    EXPECT_EQ(r, api::noNetwork());
    EXPECT_EQ(feedback.kinds(), kProgressToast);
    EXPECT_EQ(feedback.toasts(), std::vector<QString>{noNet()});
    EXPECT_EQ(testenv::run(adminAPI::balanceReport("s", "e")), api::noNetwork());
    // Still the one toast from the email call above.
    EXPECT_EQ(feedback.toasts().size(), 1u);
    EXPECT_EQ(server.connectionCount(), 0);
}

} // namespace
