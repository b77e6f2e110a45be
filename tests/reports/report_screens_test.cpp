// The report screens on the offscreen platform against the fake outlet
// server: what each one asks for, what it shows of a canned reply, the
// frame's states, its actions, the e-mail dialog and the printed slips.

#include "reports_fixture.h"

#include "helper/color_helper.h"
#include "support/text_contrast.h"

#include "database/db_waiter.h"
#include "print/printer_info.h"
#include "screens/reports/cancel_item_report.h"
#include "screens/reports/cashier_sales_report.h"
#include "screens/reports/category_item_report.h"
#include "screens/reports/hsn_report.h"
#include "screens/reports/item_sales_report.h"
#include "screens/reports/master_sale_report.h"
#include "screens/reports/monthly_day_report.h"
#include "screens/reports/sales_report.h"
#include "screens/reports/sort_dish_screen.h"
#include "support/tcp_capture.h"
#include "ui/common/trevko_alert.h"
#include "ui/common/trevko_form.h"
#include "ui/common/trevko_refresh_list.h"
#include "ui/dialog/custom_list_dialog.h"
#include "ui/dialog/duration_dialog.h"
#include "ui/reports/send_email_dialog.h"

#include <QLineEdit>

#include <functional>

using namespace repfix;

namespace {

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class ReportScreens : public ReportsTest {};

const QSize kPortrait(700, 1000);
const QSize kLandscape(1280, 800);

} // namespace

// --- the frame --------------------------------------------------------------------------

TEST_F(ReportScreens, FrameStatesFollowTheReply)
{
    // The item-wise report stands in for the frame that the report screens share. Each case names
    // a widget that has to exist in the expected state, so the state value and what is drawn are
    // checked together.
    struct Case {
        const char *name;
        Reply reply;
        ReportScreen::State state;
        const char *shows;
    };
    // success decides first: 101 is offline and 102 is a failure. 0 is a refusal here only when a
    // message comes with it; without one the reply is shown like an empty list. An object that has
    // no success member counts as an answer.
    const Case cases[] = {
        {"a list", Reply::json(Json::array()), ReportScreen::State::Shown, "reportList"},
        {"success 1", Reply::json(Json{{"success", 1}}), ReportScreen::State::Shown, "reportList"},
        {"no success member", Reply::json(Json::object()), ReportScreen::State::Shown, "reportList"},
        {"offline", Reply::json(Json{{"success", 101}}), ReportScreen::State::Offline, "NoInternetDialog"},
        {"failed", Reply::json(Json{{"success", 102}}), ReportScreen::State::Failed, "errorText"},
        // A refusal with its reason is not an empty list.
        {"refused", Reply::json(Json{{"success", 0}, {"message", "Outlet closed"}}), ReportScreen::State::Refused,
         "refusalText"},
        {"refused without a reason", Reply::json(Json{{"success", 0}}), ReportScreen::State::Shown, "reportList"},
        // Neither an object nor a list: shown as a failure, never a busy marker for good.
        {"a bare number", Reply::raw("7"), ReportScreen::State::Failed, "retry"},
        {"an HTML page", Reply::html(500), ReportScreen::State::Failed, "retry"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.setReply("item_wise_sales_report", c.reply);
        auto *r = open<ItemSalesReport>(kPortrait);
        EXPECT_EQ(r->state(), c.state);
        EXPECT_NE(r->findChild<QWidget *>(c.shows), nullptr);
        // Drops the page so that the next case starts with its own screen and its own first load.
        pages.clear();
    }
}

// A summary of figures the server refused shows the refusal and its reason,
// never blank or zero figures, and prints nothing; its retry reads again.
TEST_F(ReportScreens, ARefusedSummaryShowsTheRefusalNotFigures)
{
    // The two screens are different types, so each case opens its own through a function that
    // hands back the common base.
    struct Case {
        const char *name;
        std::function<ReportScreen *()> open;
        const char *endpoint;
        Json good;
    };
    const Case cases[] = {
        {"the sales summary", [this] { return open<MasterSaleReport>(kPortrait); }, "summary_report",
         Json{{"total_sales_amount", "10"}}},
        {"the sales report", [this] { return open<SalesReport>(kPortrait); }, "restaurant_statistics",
         Json{{"total_sales_amount", "10"}}},
    };
    // The first refusal carries no reason and comes with status 500, so the screen words one
    // itself from the code. The second one's message is shown as the server sent it.
    const std::pair<Reply, const char *> refusals[] = {
        {Reply::json(Json{{"success", 0}}, 500), "The server refused it (code 0)"},
        {Reply::json(Json{{"success", 0}, {"message", "Outlet closed"}}), "Outlet closed"},
    };
    for (const Case &c : cases) {
        for (const auto &[refusal, reason] : refusals) {
            SCOPED_TRACE(std::string(c.name) + " " + reason);
            server.setReply(QString::fromLatin1(c.endpoint), refusal);
            ReportScreen *r = c.open();
            // A refusal ends the loading state as well, so leaving Loading is the point to wait
            // for. The state reached is checked afterwards, which gives a clearer failure than a
            // timeout.
            ASSERT_TRUE(settle([&] { return r->state() != ReportScreen::State::Loading; }));
            EXPECT_EQ(r->state(), ReportScreen::State::Refused);
            EXPECT_EQ(labelText(r, "refusalText"), QString::fromLatin1(reason));
            EXPECT_EQ(r->findChild<QWidget *>("reportBody"), nullptr);
            // Amounts are drawn with "Rs " in front in these tests, so a label that starts this
            // way would be a figure shown in spite of the refusal.
            for (QLabel *l : r->findChildren<QLabel *>()) EXPECT_FALSE(l->text().startsWith("Rs ")) << l->text().toStdString();
            (void)r->printAction();
            // The print task isn't run to its end here, so the toast has to be waited for.
            EXPECT_TRUE(settle([&] { return toastShown(tr("txt_no_data")); }));
            server.setReply(QString::fromLatin1(c.endpoint), Reply::json(c.good));
            // The good reply is set before the click, because the click sends the new request.
            click(r, "retry");
            ASSERT_TRUE(settle([&] { return r->state() == ReportScreen::State::Shown; }));
            pages.clear();
        }
    }
}

TEST_F(ReportScreens, RetryAfterAFailureLoadsAgain)
{
    // A queued reply is used up by one request, and the standing reply answers from then on. The
    // opening load fails and the retry succeeds without the test changing anything in between.
    server.queueReply("hsn_summary", Reply::json(Json{{"success", 102}}));
    server.setReply("hsn_summary", Reply::json(Json::array({Json{{"hsn", "1006"}}})));
    auto *r = open<HSNReport>(kPortrait);
    ASSERT_EQ(r->state(), ReportScreen::State::Failed);
    EXPECT_EQ(labelText(r, "errorText"), tr("api_catch_error_msg"));
    click(r, "retry");
    ASSERT_TRUE(settle([&] { return r->state() == ReportScreen::State::Shown; }));
    // One request from opening and one from the retry: a click must not load twice.
    EXPECT_EQ(server.requestsTo("hsn_summary").size(), 2u);
}

TEST_F(ReportScreens, OfflinePanelRetries)
{
    server.queueReply("summary_report", Reply::json(Json{{"success", 101}}));
    server.setReply("summary_report", Reply::json(Json{{"total_sales_amount", "10"}}));
    // The same queued and standing replies as in the retry test, but here the first answer says
    // offline, which brings a panel of its own in place of the error text.
    auto *r = open<MasterSaleReport>(kPortrait);
    ASSERT_EQ(r->state(), ReportScreen::State::Offline);
    // The panel is found by its type and its button within it, so the click can't land on another
    // button of the screen.
    auto *panel = r->findChild<NoInternetDialog *>();
    ASSERT_NE(panel, nullptr);
    auto *again = panel->findChild<QAbstractButton *>();
    ASSERT_NE(again, nullptr);
    again->click();
    ASSERT_TRUE(settle([&] { return r->state() == ReportScreen::State::Shown; }));
}

TEST_F(ReportScreens, LayoutByOrientationAndPlace)
{
    server.setReply("hsn_summary", Reply::json(Json::array()));
    struct Case {
        const char *name;
        QSize size;
        bool inPanel;
        bool appBar, searchButton, searchText;
    };
    // Two rules cross here. Search is a button in portrait and a text in landscape, whether or not
    // the screen is in the panel. The app bar is missing only inside the hub's panel.
    const Case cases[] = {{"portrait page", kPortrait, false, true, true, false},
                          {"square counts as portrait", QSize(900, 900), false, true, true, false},
                          {"landscape in the hub's panel", kLandscape, true, false, false, true},
                          {"landscape page of its own", kLandscape, false, true, false, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ReportScreen::Host host;
        host.inPanel = c.inPanel;
        auto *r = open<HSNReport>(c.size, host);
        // Equal sides count as portrait, so the comparison is "not wider than high"; a strict one
        // would fail the 900 by 900 case.
        EXPECT_EQ(r->isPortrait(), c.size.width() <= c.size.height());
        EXPECT_EQ(r->findChild<QWidget *>("reportAppBar") != nullptr, c.appBar);
        EXPECT_EQ(r->findChild<QWidget *>("searchButton") != nullptr, c.searchButton);
        EXPECT_EQ(r->findChild<QWidget *>("searchText") != nullptr, c.searchText);
        // Each case needs a page built for its own size and host, so the last one is dropped
        // first.
        pages.clear();
    }
}

TEST_F(ReportScreens, PickingDatesDoesNotReloadAndTheRangeIsSentAsItStands)
{
    server.setReply("cancelled_item_summary_report", Reply::json(Json::array()));
    auto *r = open<CancelItemReport>(kPortrait);
    // The opening load asks for today, which the test clock puts at 16 December 2026.
    EXPECT_EQ(formOf("cancelled_item_summary_report")["start_time"], "2026-12-16 00:00:00");
    // The scripted answer must be in place before the call that opens the picker, since the picker
    // takes its answer from the script. Answers are filed under the dialog's name.
    DialogScript::push("TrevkoDatePicker", QVariant(QDate(2026, 12, 13)));
    testenv::run(r->pickDate(true));
    DialogScript::push("TrevkoDatePicker", QVariant(QDate(2026, 12, 1)));
    testenv::run(r->pickDate(false));
    // Still the one request of the opening: the two picks changed the fields only.
    EXPECT_EQ(server.requestsTo("cancelled_item_summary_report").size(), 1u);
    // The start now lies after the end. The fields keep it that way, and the request below sends
    // it so, without swapping the dates or moving either of them.
    EXPECT_EQ(r->startText(), "13 December 2026");
    EXPECT_EQ(r->endText(), "01 December 2026");
    // A cancelled picker changes nothing.
    DialogScript::push("TrevkoDatePicker", std::nullopt);
    testenv::run(r->pickDate(true));
    EXPECT_EQ(r->startDate(), QDate(2026, 12, 13));
    click(r, "searchButton");
    ASSERT_TRUE(settle([&] { return server.requestsTo("cancelled_item_summary_report").size() == 2; }));
    // The lists are compared in order, so the order of the form's fields is checked along with
    // their names.
    EXPECT_EQ(keysOf("cancelled_item_summary_report"),
              (std::vector<QString>{"restaurant_id", "rest_unique_id", "start_time", "end_time"}));
    // Each end of the range gets its own time of day: the start field's day begins at 00:00:00 and
    // the end field's day closes at 23:59:59, even with the dates reversed.
    EXPECT_EQ(formOf("cancelled_item_summary_report")["start_time"], "2026-12-13 00:00:00");
    EXPECT_EQ(formOf("cancelled_item_summary_report")["end_time"], "2026-12-01 23:59:59");
}

// --- the reports ----------------------------------------------------------------------------

TEST_F(ReportScreens, SalesReportPeriodsBodyEmailAndSlip)
{
    // The reply carries no dates of its own. This matters further down, where the range found in
    // the reply can only have come from the screen.
    server.setReply("restaurant_statistics",
                    Reply::json(Json::parse(R"({"total_orders":"48","total_sales_amount":"15230.5",
                       "pay_mode_sales":[{"type":"Cash","sales":"7005.25"},{"type":"UPI","sales":"8225.25"}],
                       "cash_in":"500","cash_out":"240",
                       "dish_list":[{"dish_name":"Masala Chai","count":"118","total_amount":"3540"}]})")));
    auto *r = open<SalesReport>(kPortrait);
    // Today without any action.
    EXPECT_EQ(r->chosenPeriod(), tr("today"));
    EXPECT_EQ(keysOf("restaurant_statistics"), (std::vector<QString>{"restaurant_id", "rest_unique_id", "duration"}));
    EXPECT_EQ(formOf("restaurant_statistics")["duration"], "today");
    const auto rows = items(r);
    // Two totals, two payment modes, cash in and cash out make the six rows. Another payment mode
    // in the reply would push the cash rows down.
    ASSERT_EQ(rows.size(), 6u);
    // The order count is shown as it was sent, while amounts get the currency and two decimals:
    // "15230.5" becomes "Rs 15230.50".
    EXPECT_EQ(rows[0], std::make_pair(tr("txt_orders"), QString("48")));
    EXPECT_EQ(rows[1], std::make_pair(tr("txt_sales_amount"), QString("Rs 15230.50")));
    EXPECT_EQ(rows[2], std::make_pair(QString("Cash"), QString("Rs 7005.25")));
    EXPECT_EQ(rows[5], std::make_pair(tr("txt_cash_out"), QString("Rs 240.00")));
    EXPECT_EQ(dishes(r), (std::vector<std::vector<QString>>{{"Masala Chai", "118", "Rs 3540.00"}}));

    // This month: the key alone goes to the server; the month labels the e-mail.
    DialogScript::push("DurationDialog", QVariant(tr("txt_this_month")));
    testenv::run(r->changePeriod());
    // Both conditions are needed. The request is counted before its answer is shown, and the state
    // was Shown before the change too, so either one alone could let the checks below read the old
    // reply.
    ASSERT_TRUE(settle([&] { return server.requestsTo("restaurant_statistics").size() == 2 &&
                                    r->state() == ReportScreen::State::Shown; }));
    EXPECT_EQ(formOf("restaurant_statistics")["duration"], "this_month");
    // The screen writes the range it worked out into the reply. The slip and the e-mail rely on
    // these dates, as a named period sends the server its key and no range.
    EXPECT_EQ(r->reply()->at("start_date"), "2026-12-01");
    EXPECT_EQ(r->reply()->at("end_date"), "2026-12-31");

    // A dialog submitted without a change answers nothing: nothing loads.
    DialogScript::push("DurationDialog", std::nullopt);
    testenv::run(r->changePeriod());
    // The count is unchanged, so closing the dialog without an answer neither loads nor alters the
    // period.
    EXPECT_EQ(server.requestsTo("restaurant_statistics").size(), 2u);

    server.setReply("send_report", Reply::json(Json{{"success", 1}, {"send_email", "Sent"}}));
    KeyConst::saveString("emails", "owner@demomart.in");
    // The task is kept and not run to its end, because it waits for the dialog: running it here
    // would never get to the click that answers the dialog.
    auto task = r->emailAction();
    SendEmailDialog *d = emailDialog();
    ASSERT_NE(d, nullptr);
    click(d, "sendEmail");
    // The click only starts the sending, so the request is waited for before its form is read.
    ASSERT_TRUE(settle([&] { return !server.requestsTo("send_report").empty(); }));
    EXPECT_EQ(keysOf("send_report"), (std::vector<QString>{"restaurant_id", "rest_unique_id", "email", "report_type",
                                                           "start_date", "end_date"}));
    // The report is named by its type and the period goes as plain dates; the key "this_month"
    // isn't sent to this endpoint.
    EXPECT_EQ(formOf("send_report")["report_type"], "sales");
    EXPECT_EQ(formOf("send_report")["start_date"], "2026-12-01");
    EXPECT_EQ(formOf("send_report")["end_date"], "2026-12-31");
    // The address comes from the stored list, with nothing typed in the dialog.
    EXPECT_EQ(formOf("send_report")["email"], "owner@demomart.in");
    ASSERT_TRUE(settle([&] { return toastShown("Sent"); }));

    // Custom: loads at once with the dates; later picks wait for the search icon.
    DialogScript::push("DurationDialog", QVariant(tr("custom")));
    testenv::run(r->changePeriod());
    ASSERT_TRUE(settle([&] { return server.requestsTo("restaurant_statistics").size() == 3; }));
    EXPECT_EQ(formOf("restaurant_statistics")["duration"], "date_param");
    // The custom range starts out at today, and the dates now go along with the key.
    EXPECT_EQ(formOf("restaurant_statistics")["start_date"], "2026-12-16");
    // The band with the two date fields is built with the custom period, so it is waited for
    // before a date is picked.
    ASSERT_TRUE(settle([&] { return r->findChild<QWidget *>("customBand") != nullptr; }));
    DialogScript::push("TrevkoDatePicker", QVariant(QDate(2026, 12, 2)));
    testenv::run(r->pickDate(true));
    // Choosing the custom period loaded at once, but moving a date inside it doesn't.
    EXPECT_EQ(server.requestsTo("restaurant_statistics").size(), 3u);
    click(r, "customSearch");
    ASSERT_TRUE(settle([&] { return server.requestsTo("restaurant_statistics").size() == 4; }));
    EXPECT_EQ(formOf("restaurant_statistics")["start_date"], "2026-12-02");
    ASSERT_TRUE(settle([&] { return r->state() == ReportScreen::State::Shown; }));
    shot(r, "sales_report_portrait");

    // The slip on the cash printer, from the reply with its range.
    TcpCapture printer;
    // Points the cash printer at the capture, which must be listening before anything is printed.
    cashPrinter(printer);
    testenv::run(r->printAction());
    // The slip is complete only when its connection has closed; reading earlier could find half of
    // it.
    ASSERT_TRUE(printer.waitForClosed(1));
    const QByteArray slip = printer.bytesOf(0);
    EXPECT_TRUE(slip.contains("15230.50")) << slip.toStdString();
    EXPECT_TRUE(slip.contains("Masala Chai"));
    // The start date on the slip is the one of the last search, not the 16th from the first custom
    // load.
    EXPECT_TRUE(slip.contains("2026-12-02"));

    // Back to a named period: the band goes, the picked dates stay.
    DialogScript::push("DurationDialog", QVariant(tr("today")));
    testenv::run(r->changePeriod());
    ASSERT_TRUE(settle([&] { return r->findChild<QWidget *>("customBand") == nullptr; }));
    // Dates picked for the custom range outlive the change of period, so going back to custom
    // finds them again.
    EXPECT_EQ(r->startDate(), QDate(2026, 12, 2));
}

// Moves the clock through one whole week and expects the same range each day, both in the screen's
// reply and in the e-mail's form.
TEST_F(ReportScreens, SalesReportThisWeekHoldsTodayOnEveryWeekday)
{
    server.setReply("restaurant_statistics", Reply::json(Json::parse(R"({"total_orders":"1","total_sales_amount":"10"})")));
    server.setReply("send_report", Reply::json(Json{{"success", 1}, {"send_email", "Sent"}}));
    KeyConst::saveString("emails", "owner@demomart.in");
    auto *r = open<SalesReport>(kPortrait);
    // Sunday 20 to Saturday 26 December 2026.
    std::vector<QCoro::Task<void>> mails;
    // Sunday the 20th is the edge: QDate::dayOfWeek gives 7 for a Sunday, and taking those 7 days
    // off would land on the 13th, the week before. Saturday the 26th is the other end and must not
    // move on to the next week.
    for (int day = 20; day <= 26; ++day) {
        const QDate today(2026, 12, day);
        SCOPED_TRACE(today.toString(Qt::ISODate).toStdString());
        clock.set(QDateTime(today, QTime(10, 0)));
        // Requests add up over the seven rounds, so each one waits for one more than it started
        // with and not for a fixed number.
        const size_t loads = server.requestsTo("restaurant_statistics").size();
        DialogScript::push("DurationDialog", QVariant(tr("txt_this_week")));
        testenv::run(r->changePeriod());
        ASSERT_TRUE(settle([&] { return server.requestsTo("restaurant_statistics").size() == loads + 1 &&
                                        r->state() == ReportScreen::State::Shown; }));
        EXPECT_EQ(formOf("restaurant_statistics")["duration"], "this_week");
        EXPECT_EQ(r->reply()->at("start_date"), "2026-12-20");
        EXPECT_EQ(r->reply()->at("end_date"), "2026-12-26");

        const size_t sent = server.requestsTo("send_report").size();
        // Kept in the vector so that each task is still there while its dialog waits for the click
        // and its request is answered.
        mails.push_back(r->emailAction());
        SendEmailDialog *d = emailDialog();
        ASSERT_NE(d, nullptr);
        click(d, "sendEmail");
        ASSERT_TRUE(settle([&] { return server.requestsTo("send_report").size() == sent + 1; }));
        EXPECT_EQ(formOf("send_report")["start_date"], "2026-12-20");
        EXPECT_EQ(formOf("send_report")["end_date"], "2026-12-26");
        // The dialog has to be gone before the next day starts, so that the next search for an
        // e-mail dialog doesn't meet this one.
        ASSERT_TRUE(settle([&] { return DialogHost::openHosts().isEmpty(); }));
    }
}

TEST_F(ReportScreens, PrintingWithoutDataShowsNoData)
{
    // A failed load leaves the screen without figures, which is the case the print action has to
    // catch.
    server.setReply("restaurant_statistics", Reply::json(Json{{"success", 102}}));
    auto *r = open<SalesReport>(kPortrait);
    TcpCapture printer;
    cashPrinter(printer);
    testenv::run(r->printAction());
    EXPECT_TRUE(toastShown(tr("txt_no_data")));
    // The toast alone would also fit an empty slip that was printed, so the test checks that the
    // printer was never connected to.
    EXPECT_EQ(printer.connectionCount(), 0);
}

TEST_F(ReportScreens, SalesSummaryBodyAndTheEndOfDayForm)
{
    // Covers the screen's two forms, the ordinary one with its date range and the end-of-day one.
    // The purchase and wallet figures include zeros, to tell a zero from a missing member.
    server.setReply("summary_report", Reply::json(Json::parse(R"({"total_sales_amount":"25000","total_order":"61",
        "total_tax":"1190.48","total_cash_in_amt":"500","total_cash_out_amt":"300",
        "total_purchase_item_stock_price":"15500","total_purchase_stock_price":"0","wallet_cash":"0",
        "pay_mode_sales":[{"type":"Cash","sales":"11500"}],
        "offer_data":[],"partial_pay_due":[{"cust_name":"Ravi Kumar","due_amt":"650"}]})")));
    auto *r = open<MasterSaleReport>(kPortrait);
    EXPECT_EQ(keysOf("summary_report"),
              (std::vector<QString>{"restaurant_id", "rest_unique_id", "start_date", "end_date"}));
    const auto rows = items(r);
    std::vector<QString> labels;
    for (const auto &p : rows) labels.push_back(p.first);
    // "total_pending_amount" is absent, "wallet_cash" present (even at zero).
    EXPECT_EQ(labels, (std::vector<QString>{tr("total_tax"), tr("txt_cash_in"), tr("txt_cash_out"),
                                            tr("purchase_item_stock_amount"), tr("purchase_recipe_stock_amount"),
                                            tr("wallet_cash"), "Cash", "Ravi Kumar"}));
    EXPECT_EQ(rows[0].second, "Rs 1190.48");
    // The three list titles stand even over an empty list.
    QStringList titles;
    for (auto *t : r->findChildren<QLabel *>("titleText")) titles << t->text();
    EXPECT_EQ(titles, (QStringList{tr("txt_gross_sales"), tr("payment_type"), tr("txt_offer"), tr("partial_due")}));
    EXPECT_NE(r->findChild<QWidget *>("printerAction"), nullptr);
    EXPECT_NE(r->findChild<QWidget *>("startDate"), nullptr);
    shot(r, "sales_summary_portrait");
    pages.clear();

    // The end-of-day form shows the time as well as the day, so the clock is set to an hour that
    // can be recognised in the label.
    clock.set(QDateTime(QDate(2026, 12, 16), QTime(21, 5)));
    // The extra argument switches to the end-of-day form. An ordinary page of this size would
    // carry a search text; this form has neither that nor date fields, because its day is always
    // the clock's.
    auto *end = open<MasterSaleReport>(kLandscape, std::optional<QString>("endday"));
    EXPECT_NE(end->findChild<QWidget *>("reportAppBar"), nullptr);
    // The ordinary form has a single printer button, while this one has a print and an e-mail
    // action in its place.
    EXPECT_EQ(end->findChild<QWidget *>("printerAction"), nullptr);
    EXPECT_NE(end->findChild<QWidget *>("printAction"), nullptr);
    EXPECT_NE(end->findChild<QWidget *>("emailAction"), nullptr);
    EXPECT_EQ(end->findChild<QWidget *>("startDate"), nullptr);
    EXPECT_EQ(end->findChild<QWidget *>("searchText"), nullptr);
    EXPECT_EQ(labelText(end, "summaryDate"), "Sales Summary Date:16/12/2026 21:05");
    // Without date fields the request still names a day, the one the clock stands at.
    EXPECT_EQ(formOf("summary_report")["start_date"], "2026-12-16");
    shot(end, "sales_summary_endday");
}

// The two date fields of the Sales Summary sit on the navy band: their dates
// read against what is behind them in both themes.
TEST_F(ReportScreens, TheDateBarIsReadableInBothThemes)
{
    server.setReply("summary_report", Reply::json(Json{{"total_sales_amount", "10"}}));
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        // The theme is set before the page is opened, so the page is drawn with it from the start.
        // It applies to the whole process, which is why the test puts the light one back at the
        // end.
        ColorHelper::applyTheme(dark ? ColorHelper::buildDarkTheme() : ColorHelper::buildLightTheme());
        for (const QSize size : {kPortrait, kLandscape}) {
            auto *r = open<MasterSaleReport>(size);
            ASSERT_NE(r->findChild<QWidget *>("reportBand"), nullptr);
            std::vector<textcontrast::Reading> dates;
            // The readings cover every text in the window, so the two dates are picked out by the
            // object names in their path.
            for (const textcontrast::Reading &t : textcontrast::readTexts(r->window()))
                if (t.where.contains("startDate") || t.where.contains("endDate")) dates.push_back(t);
            // Exactly two must be found. With none the loop below would have nothing to check and
            // the test would pass without having read a date; the message lists what was read
            // instead.
            ASSERT_EQ(dates.size(), 2u) << textcontrast::describe(textcontrast::readTexts(r->window())).toStdString();
            for (const textcontrast::Reading &t : dates) {
                EXPECT_EQ(t.text, "16 December 2026");
                // Checked four times over, in both themes and both sizes, since the band may be
                // laid out differently in portrait and landscape.
                EXPECT_GE(t.ratio, 4.5) << textcontrast::describe({t}).toStdString();
            }
            shot(r, dark ? "sales_summary_dates_dark" : "sales_summary_dates_light");
            pages.clear();
        }
    }
    ColorHelper::applyTheme(ColorHelper::buildLightTheme());
}

TEST_F(ReportScreens, CashierWiseEntries)
{
    // The second cashier has an empty full name and no payment modes at all; both must still give
    // an entry.
    server.setReply("cashier_wise_order_summary", Reply::json(Json::parse(R"([
        {"user_id":"7","user_name":"asha","full_name":"Asha Rao","total_order":"31","total_sales_amount":"9800",
         "total_cancelled_order":"2","pay_mode_sales":[{"type":"Cash","sales":"5000"},{"type":"UPI","sales":"4800"}]},
        {"user_id":"8","user_name":"vikram","full_name":"","total_order":"12","total_sales_amount":"3100",
         "total_cancelled_order":"0"}])")));
    auto *r = open<CashierSalesReport>(kPortrait);
    ASSERT_EQ(r->cashiers().size(), 2u);
    // This report offers neither print nor e-mail, in line with what the hub's rules say for its
    // route.
    EXPECT_EQ(r->findChild<QWidget *>("printAction"), nullptr);
    EXPECT_EQ(r->findChild<QWidget *>("emailAction"), nullptr);
    QStringList titles;
    for (auto *t : r->findChildren<QLabel *>("entryTitle")) titles << t->text();
    EXPECT_EQ(titles, (QStringList{"Asha Rao", "vikram"})); // an empty full name gives the user name
    QWidget *first = r->findChild<QWidget *>("cashierEntry0");
    ASSERT_NE(first, nullptr);
    QStringList cells;
    // The title and the empty labels are left out, so what remains are the captions and values of
    // this one entry.
    for (auto *l : first->findChildren<QLabel *>())
        if (l->objectName() != "entryTitle" && !l->text().isEmpty()) cells << l->text();
    // Looked up by content and not by place, so cells may move about inside the entry without
    // breaking the test.
    for (const QString &want : {tr("total_orders"), QString("31"), QString("Rs 9800.00"), QString("2.00"), QString("Cash"),
                                QString("Rs 5000.00")})
        EXPECT_TRUE(cells.contains(want)) << want.toStdString();
    shot(r, "cashier_wise");
    pages.clear();
    server.setReply("cashier_wise_order_summary", Reply::json(Json::array()));
    auto *empty = open<CashierSalesReport>(kPortrait);
    // An empty list is an answer, not a failure: the screen is shown with no entries.
    EXPECT_EQ(empty->state(), ReportScreen::State::Shown);
    EXPECT_TRUE(empty->cashiers().empty());
}

TEST_F(ReportScreens, CategoryAndItemReport)
{
    // One load asks three endpoints, for categories, items and add-ons, all with the same form.
    // The users for the picker come from a fourth one, which is asked only when there are none
    // stored yet.
    server.setReply("category_statistics",
                    Reply::json(Json::parse(R"([{"cuisine_name":"Groceries","quantity":"42","total_amount":"5040"}])")));
    server.setReply("dish_statistics", Reply::json(Json::parse(R"([{"dish_name":"Cotton T-Shirt","pref_name":"Size M",
        "quantity":"3","total_amount":"1197"},{"dish_name":"Tea","pref_name":"","quantity":"9","total_amount":"270"}])")));
    server.setReply("add_ons_statistics", Reply::json(Json::parse(R"([{"pref_name":"Ginger","pref_category":"Add-ons",
        "quantity":"5","pref_price":"25"}])")));
    server.setReply("get_waiters", Reply::json(Json::parse(R"([{"user_id":7,"user_name":"asha","full_name":"Asha Rao",
        "kdk_show":"no","role":"Cashier"},{"user_id":8,"user_name":"vikram","full_name":"","kdk_show":"no","role":"Cashier"}])")));
    auto *r = open<CategoryItemReport>(kPortrait);
    // The users arrive apart from the report itself, so they are waited for separately.
    ASSERT_TRUE(settle([&] { return r->users().size() == 2; }));
    EXPECT_EQ(server.requestsTo("get_waiters").size(), 1u);
    for (const char *e : {"category_statistics", "dish_statistics", "add_ons_statistics"}) {
        EXPECT_EQ(keysOf(e), (std::vector<QString>{"restaurant_id", "rest_unique_id", "start_date", "end_date", "user_id"}));
        // Until a user is picked the literal "all" is sent, not an empty id.
        EXPECT_EQ(formOf(e)["user_id"], "all");
    }
    // The order is items, add-ons, categories, which is neither the order of the endpoints above
    // nor that of the printed keys. The second line of a name is the variant for an item and the
    // group for an add-on; an empty variant adds no line.
    EXPECT_EQ(dishes(r), (std::vector<std::vector<QString>>{{"Cotton T-Shirt\nSize M", "3", "Rs 1197.00"},
                                                           {"Tea", "9", "Rs 270.00"},
                                                           {"Ginger\nAdd-ons", "5", "Rs 25.00"},
                                                           {"Groceries", "42", "Rs 5040.00"}}));
    shot(r, "category_item_portrait");

    // A user: its index in the picker is kept, and its id is sent at the next search.
    DialogScript::push("CustomListDialog", QVariant(2));
    testenv::run(r->pickUser());
    EXPECT_EQ(r->userId(), "8");
    // This user has no full name, so the user name is shown, as in the cashier report.
    EXPECT_EQ(r->userText(), "vikram");
    // Starts at -1, so a picker that never opened can't pass for one with the right preselection.
    int preselected = -1;
    // The scripted function gets the open dialog's content, so it can read the preselected row
    // before it answers. Returning no value closes the picker without a choice.
    DialogScript::pushFn("CustomListDialog", [&](QWidget *c) -> DialogResult {
        preselected = static_cast<CustomListDialog *>(c)->selectedIndex();
        return std::nullopt;
    });
    testenv::run(r->pickUser());
    EXPECT_EQ(preselected, 2);
    // Neither picking a user nor closing the picker loads anything.
    EXPECT_EQ(server.requestsTo("category_statistics").size(), 1u);
    click(r, "searchButton");
    // The second add-ons request stands for the whole load here: once it is in, the forms of the
    // other two are read without further waiting.
    ASSERT_TRUE(settle([&] { return server.requestsTo("add_ons_statistics").size() == 2; }));
    EXPECT_EQ(formOf("category_statistics")["user_id"], "8");
    EXPECT_EQ(formOf("dish_statistics")["user_id"], "8");

    // The slip prints the lists and dates of the last load, the e-mail the fields' dates.
    ASSERT_TRUE(settle([&] { return r->state() == ReportScreen::State::Shown; }));
    // Moves the start field after the load, so that the loaded date (the 16th) and the field's
    // date (the 10th) differ and the slip and the e-mail can be told apart.
    DialogScript::push("TrevkoDatePicker", QVariant(QDate(2026, 12, 10)));
    testenv::run(r->pickDate(true));
    TcpCapture printer;
    cashPrinter(printer);
    // Choice 3 is the add-ons alone, as in catItemPrintData, so "Ginger" is on the slip and the
    // category "Groceries" isn't.
    DialogScript::push("CustomListDialog", QVariant(3));
    testenv::run(r->printAction());
    ASSERT_TRUE(printer.waitForClosed(1));
    const QByteArray slip = printer.bytesOf(0);
    EXPECT_TRUE(slip.contains("Ginger"));
    EXPECT_FALSE(slip.contains("Groceries"));
    EXPECT_TRUE(slip.contains("2026-12-16"));

    server.setReply("send_report", Reply::json(Json{{"success", 1}}));
    auto task = r->emailAction();
    SendEmailDialog *d = emailDialog();
    ASSERT_NE(d, nullptr);
    // No blank follows the address, so it never joins the list. It is sent all the same, because
    // typed text counts when the list is empty.
    d->field()->setText("cashier@demomart.in");
    click(d, "sendEmail");
    ASSERT_TRUE(settle([&] { return !server.requestsTo("send_report").empty(); }));
    // This report's e-mail names the user as well as the range, both taken from the fields as they
    // stand now.
    EXPECT_EQ(formOf("send_report")["report_type"], "cat_item");
    EXPECT_EQ(formOf("send_report")["start_date"], "2026-12-10");
    EXPECT_EQ(formOf("send_report")["user_id"], "8");
    EXPECT_EQ(formOf("send_report")["email"], "cashier@demomart.in");
    pages.clear();

    // A second opening with users in the table asks the server for none.
    auto *again = open<CategoryItemReport>(kLandscape);
    ASSERT_TRUE(settle([&] { return again->users().size() == 2; }));
    // Still the one request from the first opening: the users shown this time come from the
    // database.
    EXPECT_EQ(server.requestsTo("get_waiters").size(), 1u);
    // In landscape the items, categories and add-ons are three lists side by side.
    EXPECT_EQ(again->findChildren<TrevkoRefreshList *>().size(), 3); // each column scrolls alone
    shot(again, "category_item_landscape");
}

TEST_F(ReportScreens, ItemWiseSalesCards)
{
    // The currency is put directly before the amount, so any blank between them has to be part of
    // the stored text.
    KeyConst::saveString("currency", QStringLiteral("₹"));
    // The three lines cover a product number that is filled, empty and missing altogether.
    server.setReply("item_wise_sales_report", Reply::json(Json::parse(R"([
        {"order_id":"1","order_no":"DM-1001","dish_name":"Tomato","pay_mode":"Cash","quantity":"2","price":"80","prodct_no":"00002"},
        {"order_id":"2","order_no":"DM-1002","dish_name":"Tea","pay_mode":"UPI","quantity":"1","price":"30","prodct_no":""},
        {"order_id":"3","order_no":"DM-1003","dish_name":"Rice","pay_mode":"Card","quantity":"3","price":"360"}])")));
    auto *r = open<ItemSalesReport>(kPortrait);
    ASSERT_EQ(r->lines().size(), 3u);
    QWidget *first = r->findChild<QWidget *>("itemLine0");
    ASSERT_NE(first, nullptr);
    // The number is kept as text, with its leading zeros. An empty or missing number drops the
    // brackets too, and the two blanks before the "x" stay in each case.
    EXPECT_EQ(labelText(first, "lineTitle"), "Tomato(00002)  x 2");
    EXPECT_EQ(labelText(first, "lineOrder"), "DM-1001");
    EXPECT_EQ(labelText(first, "lineAmount"), QString::fromUtf8("₹80.00")); // no blank after the stored currency
    EXPECT_EQ(labelText(first, "linePayMode"), "Cash");
    EXPECT_EQ(labelText(r->findChild<QWidget *>("itemLine1"), "lineTitle"), "Tea  x 1");
    EXPECT_EQ(labelText(r->findChild<QWidget *>("itemLine2"), "lineTitle"), "Rice  x 3");
    // Print isn't offered for this report, e-mail is.
    EXPECT_EQ(r->findChild<QWidget *>("printAction"), nullptr);
    EXPECT_NE(r->findChild<QWidget *>("emailAction"), nullptr);
    shot(r, "item_wise_sales");
}

TEST_F(ReportScreens, HsnTableShowsValuesAsSent)
{
    // The rate is a JSON number and the other values are texts, one of them with four decimals, to
    // show that none is rounded or given a currency.
    server.setReply("hsn_summary", Reply::json(Json::parse(R"([
        {"hsn":"1006","gst_rate":5,"sum_of_bill_qty":"42","item_taxable_value":"4800.0000","sales_amt":"5040.00"}])")));
    auto *r = open<HSNReport>(kLandscape);
    QWidget *head = r->findChild<QWidget *>("hsnHeader");
    ASSERT_NE(head, nullptr);
    QStringList h;
    // The heading and the rows use the same cell names, so each label is looked up inside its own
    // parent.
    for (int i = 0; i < 5; ++i) h << labelText(head, QString("cell%1").arg(i));
    EXPECT_EQ(h, (QStringList{"HSN", "GST Rate", "Bill Qty", "Item Taxable Value", "Sales Amount"}));
    QWidget *row = r->findChild<QWidget *>("hsnRow0");
    ASSERT_NE(row, nullptr);
    QStringList cells;
    for (int i = 0; i < 5; ++i) cells << labelText(row, QString("cell%1").arg(i));
    // "4800.0000" keeps its four decimals, and the rate 5 gets neither decimals nor a percent
    // sign.
    EXPECT_EQ(cells, (QStringList{"1006", "5", "42", "4800.0000", "5040.00"}));
    shot(r, "hsn_landscape");
    pages.clear();
    // An object where a list is expected, and without a success member: the table keeps its
    // heading and has no rows, and it isn't treated as a failure.
    server.setReply("hsn_summary", Reply::json(Json{{"message", "nothing"}}));
    auto *empty = open<HSNReport>(kPortrait);
    EXPECT_NE(empty->findChild<QWidget *>("hsnHeader"), nullptr);
    EXPECT_EQ(empty->findChild<QWidget *>("hsnRow0"), nullptr);
}

TEST_F(ReportScreens, CancelledItemsListAndSlip)
{
    server.setReply("cancelled_item_summary_report",
                    Reply::json(Json::parse(R"([{"dish_name":"Masala Chai","quantity":"2"},{"dish_name":"White Bread 400g","quantity":"1"}])")));
    auto *r = open<CancelItemReport>(kPortrait);
    // Quantity first, then "X" and the name. The slip prints the line in the same form, so a
    // change of the wording touches both.
    EXPECT_EQ(labelText(r, "cancelRow0"), "2 X Masala Chai");
    EXPECT_EQ(labelText(r, "cancelRow1"), "1 X White Bread 400g");
    // Cancelled items can be printed but not e-mailed.
    EXPECT_NE(r->findChild<QWidget *>("printerAction"), nullptr);
    EXPECT_EQ(r->findChild<QWidget *>("emailAction"), nullptr);
    TcpCapture printer;
    cashPrinter(printer);
    testenv::run(r->printAction());
    ASSERT_TRUE(printer.waitForClosed(1));
    EXPECT_TRUE(printer.bytesOf(0).contains("2 X Masala Chai"));
    shot(r, "cancelled_items");
}

// The pickers moved while an answer was on its way: the slip of the figures
// shown names the range they were asked for, not the pickers' (the e-mail,
// made by the server, is asked for the fields' range and names it).
TEST_F(ReportScreens, ASlipNamesTheRangeItsFiguresWereAskedFor)
{
    struct Case {
        const char *name;
        std::function<ReportScreen *()> open;
        const char *endpoint;
        Json answer;
    };
    const Case cases[] = {
        {"the sales summary", [this] { return open<MasterSaleReport>(kPortrait); }, "summary_report",
         Json{{"total_sales_amount", "2500"}, {"total_order", "4"}}},
        {"the sales report on custom dates",
         [this] {
             // The sales report sends dates only for a custom period. Under a named one there
             // would be no start date in the request to compare with, so this case switches to
             // custom first.
             auto *r = open<SalesReport>(kPortrait);
             DialogScript::push("DurationDialog", QVariant(tr("custom")));
             testenv::run(r->changePeriod());
             // The second load must be over before the test goes on, or it would be mixed up with
             // the held one below.
             EXPECT_TRUE(settle([&] { return r->state() == ReportScreen::State::Shown && r->chosenPeriod() == tr("custom"); }));
             return r;
         },
         "restaurant_statistics", Json{{"total_orders", "4"}, {"total_sales_amount", "2500"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString endpoint = QString::fromLatin1(c.endpoint);
        server.setReply(endpoint, Reply::json(c.answer));
        ReportScreen *r = c.open();
        ASSERT_EQ(r->state(), ReportScreen::State::Shown);
        // Asked for 16 December; 1 December picked while the answer is on its way.
        server.setReply(endpoint, Reply::stalled());
        // The number of requests so far is also the place the next one will take, counted from 0,
        // and release() needs that place to answer the right request.
        const size_t asked = server.requests().size();
        r->refresh();
        // The request has to be on its way before the picker moves; otherwise it could still take
        // up the new date and the two ranges wouldn't differ.
        ASSERT_TRUE(settle([&] { return server.requests().size() == asked + 1; }));
        EXPECT_EQ(formOf(endpoint)["start_date"], "2026-12-16");
        DialogScript::push("TrevkoDatePicker", QVariant(QDate(2026, 12, 1)));
        testenv::run(r->pickDate(true));
        Json later = c.answer;
        // A different total marks the held answer, so that its arrival can be told from the
        // figures shown before.
        later["total_sales_amount"] = "3100";
        ASSERT_TRUE(server.release(int(asked), Reply::json(later)));
        // Shown once the answer asked for 16 December is in.
        ASSERT_TRUE(settle([&] { return r->reply() && r->reply()->value("total_sales_amount", std::string()) == "3100"; }));
        // Two dates live side by side: the one the shown figures were asked for and the one in the
        // field. Printing has to use the first.
        EXPECT_EQ(r->askedStart(), QDate(2026, 12, 16));
        EXPECT_EQ(r->startDate(), QDate(2026, 12, 1));
        TcpCapture printer;
        cashPrinter(printer);
        testenv::run(r->printAction());
        ASSERT_TRUE(printer.waitForClosed(1));
        const QByteArray slip = printer.bytesOf(0);
        // First makes sure the slip carries the new figures; only then does the date on it say
        // anything about them.
        EXPECT_TRUE(slip.contains("3100.00")) << slip.toStdString();
        EXPECT_TRUE(slip.contains("2026-12-16")) << "expected the asked 2026-12-16, got:\n" << slip.toStdString();
        // The picked day must not appear anywhere on the slip, so printing both ranges would fail
        // as well.
        EXPECT_FALSE(slip.contains("2026-12-01")) << "the picker's 2026-12-01 printed:\n" << slip.toStdString();
        // A search with the new range: its figures, and its range on the slip.
        server.setReply(endpoint, Reply::json(c.answer));
        r->search();
        ASSERT_TRUE(settle([&] { return r->state() == ReportScreen::State::Shown; }));
        // A search takes over the field's date, so the asked range and the picker agree again.
        EXPECT_EQ(r->askedStart(), QDate(2026, 12, 1));
        // A second capture, so its first connection is the second slip and can't be mistaken for
        // the one before.
        TcpCapture again;
        cashPrinter(again);
        testenv::run(r->printAction());
        ASSERT_TRUE(again.waitForClosed(1));
        EXPECT_TRUE(again.bytesOf(0).contains("2026-12-01")) << again.bytesOf(0).toStdString();
        pages.clear();
    }
}

// Two loads on their way at once (a double tap on Search, then a pull on a
// slow line): the older answer, coming first, is not shown, and the newest
// one's rows are shown once.
TEST_F(ReportScreens, OverlappingLoadsShowOnlyTheNewestAnswer)
{
    // Builds a two-row answer. The quantities are fixed at 1 and 2, so the names alone tell which
    // answer is on the screen.
    const auto cancelled = [](const char *a, const char *b) {
        return Reply::json(Json::array({Json{{"dish_name", a}, {"quantity", "1"}}, Json{{"dish_name", b}, {"quantity", "2"}}}));
    };
    server.setReply("cancelled_item_summary_report", cancelled("Opening", "Rows"));
    auto *r = open<CancelItemReport>(kPortrait);
    ASSERT_EQ(r->rows().size(), 2u);
    server.setReply("cancelled_item_summary_report", Reply::stalled());
    // Place of the first of the two requests about to be sent; the second takes the next place.
    const size_t before = server.requests().size();
    click(r, "searchButton");
    // Called straight after the click, while the first request is still unanswered: the screen
    // must send a second one and not wait or drop it.
    r->refresh();
    ASSERT_TRUE(settle([&] { return server.requests().size() == before + 2; }));
    // The answers are released in the order they were asked for, so the older one has its chance
    // to be shown before the newest is in.
    ASSERT_TRUE(server.release(int(before), cancelled("Old A", "Old B")));
    ASSERT_TRUE(server.release(int(before) + 1, cancelled("New A", "New B")));
    // Only the newest answer can make this true, so the checks after it look at the settled list.
    ASSERT_TRUE(settle([&] { return labelText(r, "cancelRow0") == "1 X New A"; }));
    EXPECT_EQ(r->rows().size(), 2u);
    EXPECT_EQ(labelText(r, "cancelRow1"), "2 X New B");
    // Together with the count of 2 this rules out rows being added to those of the older answer,
    // which would give four.
    EXPECT_EQ(r->findChild<QWidget *>("cancelRow2"), nullptr);
}

TEST_F(ReportScreens, MonthlyReportSendsEnglishNamesAndWeekdayNumbers)
{
    // Sunday is the edge of the weekday numbers: it is sent as "7", not as 0.
    clock.set(QDateTime(QDate(2026, 12, 20), QTime(10, 0))); // a Sunday
    server.setReply("day_wise_report", Reply::json(Json::parse(R"({"total_orders":"212","total_sales_amount":"66850",
        "pay_mode_sales":[{"type":"Cash","sales":"30751"}],"cash_in":"500","cash_out":"980",
        "dish_list":[{"dish_name":"Masala Chai","count":"530","total_amount":"15900"},{"dish_name":"Tomato","count":"210"}]})")));
    server.setReply("view_more_dishes", Reply::json(Json::parse(R"([{"dish_name":"Masala Chai","count":"530"}])")));
    server.setReply("send_report", Reply::json(Json{{"message", "Queued"}}));
    auto *r = open<MonthlyDayReport>(kPortrait);
    EXPECT_EQ(keysOf("day_wise_report"), (std::vector<QString>{"restaurant_id", "rest_unique_id", "year", "month", "day"}));
    EXPECT_EQ(formOf("day_wise_report")["year"], "2026");
    EXPECT_EQ(formOf("day_wise_report")["month"], "December");
    EXPECT_EQ(formOf("day_wise_report")["day"], "7");
    EXPECT_EQ(r->years().size(), 11);
    // The second dish came without an amount, so its cell stays empty instead of showing a zero
    // price.
    EXPECT_EQ(dishes(r), (std::vector<std::vector<QString>>{{"Masala Chai", "530", "Rs 15900.00"}, {"Tomato", "210", ""}}));
    shot(r, "monthly_report");

    // The pickers change the fields only; the names shown are the UI language's.
    DialogScript::push("DurationDialog", QVariant(tr("monday")));
    // Picker 0 is the weekday and picker 1 the month. Both open the same kind of dialog, so the
    // script's answers have to be pushed one at a time in the order the pickers open.
    testenv::run(r->openPicker(0));
    DialogScript::push("DurationDialog", QVariant(tr("march")));
    testenv::run(r->openPicker(1));
    EXPECT_EQ(server.requestsTo("day_wise_report").size(), 1u);
    // values() gives what would be sent: the English month and the weekday's number, whatever the
    // fields show.
    EXPECT_EQ(r->values().month, "March");
    EXPECT_EQ(r->values().day, "1");

    auto task = r->emailAction();
    SendEmailDialog *d = emailDialog();
    ASSERT_NE(d, nullptr);
    d->field()->setText("a@b.in");
    click(d, "sendEmail");
    ASSERT_TRUE(settle([&] { return !server.requestsTo("send_report").empty(); }));
    // In place of the two dates of the other reports, this one sends year, month and day.
    EXPECT_EQ(keysOf("send_report"), (std::vector<QString>{"restaurant_id", "rest_unique_id", "email", "report_type", "year",
                                                           "month", "day"}));
    EXPECT_EQ(formOf("send_report")["month"], "March");
    // The reply has neither a success nor a send_email member, so the toast falls back to the
    // message.
    ASSERT_TRUE(settle([&] { return toastShown("Queued"); }));

    // "View more" hands the same three values to the item list.
    click(r, "viewMore");
    // The list page asks for its items itself, so its request is the sign that it has opened.
    ASSERT_TRUE(settle([&] { return !server.requestsTo("view_more_dishes").empty(); }));
    EXPECT_EQ(formOf("view_more_dishes")["year"], "2026");
    // The fields' choice, as the e-mail took it.
    EXPECT_EQ(formOf("view_more_dishes")["month"], "March");
    EXPECT_EQ(formOf("view_more_dishes")["day"], "1");
    // The item list is a page of its own on the navigator, above the report.
    EXPECT_EQ(nav->topPage()->objectName(), "SortDishScreen");
}

TEST_F(ReportScreens, MonthlyReportInSpanish)
{
    // Texts and dates take their language from two places, the app's localization and Qt's default
    // locale, so both are set before the screen is built.
    AppLocalizationsDelegate::load(QLocale(QLocale::Spanish));
    QLocale::setDefault(QLocale(QLocale::Spanish));
    server.setReply("day_wise_report", Reply::json(Json::object()));
    auto *r = open<MonthlyDayReport>(kPortrait);
    // The fields show the Spanish names, while the request below carries the English month and the
    // weekday as a number: Wednesday the 16th gives "3".
    EXPECT_EQ(r->chosenMonth(), "Diciembre");
    EXPECT_EQ(r->chosenWeekday(), QString::fromUtf8("Miércoles"));
    EXPECT_EQ(formOf("day_wise_report")["month"], "December");
    EXPECT_EQ(formOf("day_wise_report")["day"], "3");
    // The default locale holds for the whole process, so it goes back to English for the tests
    // that follow.
    QLocale::setDefault(QLocale(QLocale::English));
}

TEST_F(ReportScreens, TopItemsOfADay)
{
    server.setReply("view_more_dishes", Reply::json(Json::parse(R"([{"dish_name":"Masala Chai","count":"530"},
        {"dish_name":"White Bread 400g","count":"402"}])")));
    // The three values go to the screen's constructor ready to be sent, the month in English and
    // the weekday as a number, so the screen converts nothing.
    auto *r = open<SortDishScreen>(kLandscape, QString("2026"), QString("December"), QString("7"));
    EXPECT_EQ(keysOf("view_more_dishes"), (std::vector<QString>{"restaurant_id", "rest_unique_id", "year", "month", "day"}));
    EXPECT_EQ(formOf("view_more_dishes")["month"], "December");
    EXPECT_NE(r->findChild<QWidget *>("reportAppBar"), nullptr);
    // This list has names and counts only; the amount cell stays empty, as for a dish without an
    // amount in the monthly report.
    EXPECT_EQ(dishes(r), (std::vector<std::vector<QString>>{{"Masala Chai", "530", ""}, {"White Bread 400g", "402", ""}}));
    shot(r, "top_items");
}

// --- the e-mail dialog --------------------------------------------------------------------

TEST_F(ReportScreens, EmailDialogAddressList)
{
    // The stored list has to be in place before the dialog is built, as it fills its rows from
    // there at the start.
    KeyConst::saveString("emails", "owner@demomart.in,accounts@demomart.in");
    auto *d = show(std::make_unique<SendEmailDialog>(ReportEmailArgs{"hsn_summary", "2026-12-01", "2026-12-13"}),
                   QSize(500, 400));
    EXPECT_EQ(d->addresses(), (QStringList{"owner@demomart.in", "accounts@demomart.in"}));
    d->field()->setText("new@demomart.in");
    EXPECT_EQ(d->addresses().size(), 2); // nothing until a blank follows
    d->field()->setText("new@demomart.in ");
    // Lets pending events run, so the address has been taken and the field cleared before either
    // is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(d->addresses().last(), "new@demomart.in");
    EXPECT_EQ(d->field()->text(), "");
    // The same address a second time: the field is emptied again but the list stays at three.
    d->field()->setText("new@demomart.in ");
    QCoreApplication::processEvents();
    EXPECT_EQ(d->addresses().size(), 3);
    // Rows are removed by place and the others move up, which is why the two calls further down
    // both name place 0.
    d->removeAddress(0);
    EXPECT_EQ(d->addresses(), (QStringList{"accounts@demomart.in", "new@demomart.in"}));
    shot(d, "email_dialog");
    // Every row removed and an empty field: nothing is sent.
    d->removeAddress(0);
    d->removeAddress(0);
    // Ends without a request, so the task can be run to its end here with no server reply
    // prepared.
    testenv::run(d->send());
    EXPECT_TRUE(toastShown(tr("min_1_email")));
    EXPECT_TRUE(server.requestsTo("send_report").empty());
}

TEST_F(ReportScreens, EmailDialogShowsTheServersAnswer)
{
    // Both texts are in the reply, to show which one wins: send_email is shown, and message serves
    // only when it is missing.
    server.setReply("send_report", Reply::json(Json{{"success", 1}, {"message", "m"}, {"send_email", "Mail sent"}}));
    auto *d = show(std::make_unique<SendEmailDialog>(ReportEmailArgs{"hsn_summary", "2026-12-01", "2026-12-13"}),
                   QSize(500, 400));
    // The blanks in front are trimmed off before sending. There is none behind the address, so it
    // is sent from the field without having joined the list.
    d->field()->setText("  x@y.in");
    testenv::run(d->send());
    EXPECT_EQ(formOf("send_report")["email"], "x@y.in");
    EXPECT_TRUE(toastShown("Mail sent"));
    EXPECT_FALSE(toastShown("m"));
}
