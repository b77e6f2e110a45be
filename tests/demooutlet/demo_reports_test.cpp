// The demo outlet's reports, read with the program's own report requests
// and screens: the figures add up, a longer range sells more, the names the
// screens show are there, and the spreadsheet address points back at it.

#include "apis/api_service.h"
#include "apis/report_api.h"
#include "database/key_const.h"
#include "helper/app_localizations.h"
#include "rules/report_rules.h"
#include "screens/reports/report_master.h"
#include "screens/reports/sales_report.h"
#include "support/demo_outlet_process.h"
#include "support/fake_connectivity.h"
#include "support/recording_feedback.h"
#include "support/test_env.h"
#include "ui/reports/report_controls.h"

#include <QDate>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <gtest/gtest.h>

namespace {

using Json = nlohmann::ordered_json;
using namespace reportRules;

class DemoReports : public ::testing::Test {
protected:
    void SetUp() override
    {
        api::setConsoleSink([](const QString &) {});
        if (!AppLocalizations::isInitialized()) AppLocalizations::init();
        shop = std::make_unique<DemoOutletProcess>();
        ASSERT_TRUE(shop->start()) << shop->errors().toStdString();
        shop->installAsApiBase();
        KeyConst::saveString("rest_id", "1");
        KeyConst::saveString("rest_uniq_id", "demo");
    }
    void TearDown() override { api::setConsoleSink({}); }

    std::unique_ptr<DemoOutletProcess> shop;
    FakeConnectivity net;
    RecordingFeedback feedback;
};

QString day(int back) { return QDate::currentDate().addDays(-back).toString("yyyy-MM-dd"); }

} // namespace

TEST_F(DemoReports, SalesFiguresAddUpAndGrowWithTheRange)
{
    const Json today = testenv::run(adminAPI::statistics(std::nullopt, std::nullopt, "today"));
    const Json week = testenv::run(adminAPI::statistics(day(6), day(0), "date_param"));
    ASSERT_TRUE(today.is_object());
    EXPECT_GT(number(member(today, "total_orders")), 30);
    EXPECT_GT(number(member(week, "total_sales_amount")), number(member(today, "total_sales_amount")));
    double modes = 0;
    for (const Json &m : member(today, "pay_mode_sales")) modes += number(member(m, "sales"));
    EXPECT_NEAR(modes, number(member(today, "total_sales_amount")), 0.01);
    EXPECT_FALSE(member(today, "dish_list").empty());
    // The same day gives the same figures.
    EXPECT_EQ(testenv::run(adminAPI::statistics(std::nullopt, std::nullopt, "today")), today);
}

TEST_F(DemoReports, EveryReportAnswersInTheFormItsScreenReads)
{
    const QString s = day(3), e = day(0);
    struct Case {
        const char *name;
        std::function<Json()> call;
        bool list;
        const char *member;
    };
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
    const Json mail = testenv::run(adminAPI::sendReportEmail(s, e, {}, {}, {}, "owner@demomart.in", "sales", nullptr));
    EXPECT_TRUE(mail.contains("send_email"));
}

TEST_F(DemoReports, TheSpreadsheetComesFromTheOutlet)
{
    const QString url = testenv::run(dataAPI::downloadReport(nullptr, day(1), day(0)));
    ASSERT_TRUE(url.startsWith(shop->baseUrl())) << url.toStdString();
    QNetworkAccessManager nam;
    QNetworkReply *reply = nam.get(QNetworkRequest(QUrl(url)));
    ASSERT_TRUE(testenv::waitUntil([&] { return reply->isFinished(); }));
    const QByteArray csv = reply->readAll();
    EXPECT_TRUE(csv.startsWith("Figure,Value\n")) << csv.toStdString();
    EXPECT_TRUE(csv.contains("grand_total,"));
    reply->deleteLater();
}

TEST_F(DemoReports, TheSalesReportShowsTheDemoShopsFigures)
{
    QWidget window;
    window.resize(700, 1000);
    auto *r = new SalesReport({}, &window);
    r->resize(window.size());
    window.show();
    ASSERT_TRUE(testenv::waitUntil([&] { return r->state() == ReportScreen::State::Shown; }, 10000));
    QStringList labels;
    for (auto *i : r->findChildren<Report_Item *>()) labels << i->label();
    EXPECT_TRUE(labels.contains("Cash"));
    EXPECT_TRUE(labels.contains("UPI"));
    EXPECT_FALSE(r->findChildren<Report_Dish *>().isEmpty());
}
