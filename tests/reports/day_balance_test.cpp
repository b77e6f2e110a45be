// The day balance, cash flow and bill reprint reports on the offscreen
// platform: the day balance report's cells and the summary it opens (a past
// day neither clears the day's balance id nor signs out), the summary's
// sections, slips, messaging text and sign-out after a day close, the cash
// flow report's filters and cards, and the reprint report over a seeded
// reprint log.

#include "reports_fixture.h"

#include "database/db_bill_reprint_log.h"
#include "model/send_order_pojo.h"
#include "screens/reports/balance_report.h"
#include "screens/reports/balance_summary_screen.h"
#include "screens/reports/cash_flow_report.h"
#include "screens/reports/reprint_report_screen.h"
#include "support/recording_launcher.h"
#include "ui/common/trevko_alert.h"
#include "ui/common/trevko_form.h"
#include "ui/dialog/duration_dialog.h"

#include <QUrl>

using namespace repfix;

namespace {

// Drives the day-end report screens against a scripted server, scripted dialogs and a settable
// clock, then reads the results back from named child widgets, request forms and saved keys.
// Replies and dialog answers must be set before the step that uses them, and loads are awaited
// with `settle` before anything is checked. Saved keys such as the waiter id and the daily balance
// id carry state between a test and the screen, and they decide what a summary fetches and what
// closing it does. The reprint test needs no scripted reply: it writes log entries at chosen clock
// times and reads them back through the report.
class DayBalance : public ReportsTest {
protected:
    // Every row of the summary as "label=value", by section title.
    std::map<QString, QStringList> sections(QWidget *s)
    {
        // A title enters the map only with its first row. A count of 0 therefore means that the
        // section is absent or has no rows, and `at` throws for such a title.
        std::map<QString, QStringList> out;
        for (int i = 0;; ++i) {
            // Sections are looked up as section0, section1 and so on until one is not found, so a
            // gap in the numbering would hide those after it.
            auto *box = s->findChild<QWidget *>(QString("section%1").arg(i));
            if (!box) break;
            const QString title = labelText(box, "sectionTitle");
            for (auto *row : box->findChildren<QWidget *>("summaryRow"))
                out[title] << labelText(row, "rowLabel") + "=" + labelText(row, "rowValue");
        }
        return out;
    }
    BalanceSummaryScreen *summary(QMap<QString, QString> args)
    {
        // For summaries that are expected to load. The tests of failed loads build the screen
        // themselves, because no `summaryBody` comes up there and this wait would fail.
        auto *s = show(std::make_unique<BalanceSummaryScreen>(args), QSize(700, 1000));
        EXPECT_TRUE(settle([&] { return s->findChild<QWidget *>("summaryBody") != nullptr; }));
        QCoreApplication::processEvents();
        return s;
    }
};

const QSize kPortrait(700, 1000);
const QSize kLandscape(1280, 800);

// The figures agree with each other: 7005.25 + 8225.25 gives total sales of 15230.50, refunds of
// 80 and credit of 40 make up the 120 returned, and 15230.50 - 120 leaves net sales of 15110.50.
// Change them together.
Json dayReply()
{
    return Json::parse(R"({"opening_balance":"1000","closing_balance":"3480","op_time":"2026-12-16 08:00:00",
        "current_time":"2026-12-16 21:05:00","total_sales":"15230.5","total_due":"0","cash_in":"500","cash_out":"240",
        "pay_mode_sales":[{"type":"Cash","sales":"7005.25"},{"type":"UPI","sales":"8225.25"}],
        "total_sale_returns":"120","cash_refund_total":"80","store_credit_total":"40","exchange_return_amount":"0",
        "exchange_count":"0","net_sales":"15110.5","total_cancelled_orders":"2.00","cancelled_orders":["DM-1004"]})");
}

} // namespace

// Covers the report first as a page of its own and then under the navigator, where opening a day
// and closing its summary can be followed.
TEST_F(DayBalance, BalanceReportCellsAndAPastDaysSummary)
{
    // The second day is still open: it has no opening time and an empty closing balance. Its first
    // cell must drop the time line instead of leaving a blank one, and its closing cell must be
    // empty.
    server.setReply("balance_report", Reply::json(Json::parse(R"([
        {"id":"41","opening_bal":"1000","op_time":"2026-12-15 08:00","op_user_name":"asha","closing_bal":"3120.5",
         "cl_time":"2026-12-15 21:10","cl_user_name":"asha"},
        {"id":"42","opening_bal":"800","op_user_name":"vikram","closing_bal":""}])")));
    auto *r = open<BalanceReport>(kPortrait);
    EXPECT_EQ(keysOf("balance_report"), (std::vector<QString>{"restaurant_id", "rest_unique_id", "start_date", "end_date"}));
    EXPECT_EQ(labelText(r->findChild<QWidget *>("balanceHeader"), "cell0"), tr("txt_opening_balance"));
    QWidget *first = r->findChild<QWidget *>("balanceRow0");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(labelText(first, "cell0"), "Rs 1000.00\n2026-12-15 08:00\nasha");
    EXPECT_EQ(labelText(first, "cell1"), "Rs 3120.50\n2026-12-15 21:10\nasha");
    QWidget *second = r->findChild<QWidget *>("balanceRow1");
    EXPECT_EQ(labelText(second, "cell0"), "Rs 800.00\nvikram");
    EXPECT_EQ(labelText(second, "cell1"), "");
    EXPECT_NE(r->findChild<QWidget *>("emailAction"), nullptr);
    EXPECT_EQ(r->findChild<QWidget *>("printAction"), nullptr);
    shot(r, "balance_report");

    // A past day from the report: the day's balance id stays, closing only closes.
    KeyConst::saveString("waiterid", "7");
    // Deliberately different from the ids 41 and 42 in the list, so a summary that asked for the
    // saved balance instead of the chosen day would be noticed.
    KeyConst::saveString("daily_balance_id", "55");
    server.setReply("get_summary_by_end_day_id", Reply::json(dayReply()));
    server.setReply("get_end_day_item_summary_report", Reply::json(Json{{"item_data", Json::array()}, {"total", "0"}}));
    server.setReply("cancelled_item_summary_report", Reply::json(Json::array()));
    // The page is opened through the navigator this time, since the summary is expected on top of
    // it and closing must lead back to it.
    nav->pushReplacementNamed("ReportEndDay");
    auto *page = qobject_cast<BalanceReport *>(nav->topPage());
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(settle([&] { return page->state() == ReportScreen::State::Shown; }));
    // Rows count from 0, so this opens the second day, id 42. The result is kept in a variable
    // while the summary is open, and the test goes on to work with that summary.
    auto opening = page->openDay(1);
    BalanceSummaryScreen *s = nullptr;
    // Shown once the day's items and cancellations have answered too.
    ASSERT_TRUE(settle([&] {
        // The assignment is intended: `s` is set again at each check and stays null until the top
        // page is a summary. The button is looked up only once the cast succeeds.
        return (s = qobject_cast<BalanceSummaryScreen *>(nav->topPage())) && s->findChild<QWidget *>("closeButton");
    }));
    EXPECT_EQ(server.requestsTo("get_summary_by_end_day_id").back().field("balance_id"), "42");
    EXPECT_TRUE(s->args().pastDay);
    // The settlement belongs to a day close, with its expected and counted cash. A day opened from
    // the list shows neither the card nor the section.
    EXPECT_EQ(s->findChild<QWidget *>("differenceCard"), nullptr);
    EXPECT_EQ(sections(s).count("CASH SETTLEMENT"), 0u);
    // The day's items are still fetched for the signed-in user.
    EXPECT_FALSE(server.requestsTo("cancelled_item_summary_report").empty());
    EXPECT_EQ(KeyConst::retriveString("daily_balance_id"), "55");
    click(s, "closeButton");
    // The same page object must be on top again, not a new report built in its place.
    ASSERT_TRUE(settle([&] { return nav->topPage() == page; }));
    EXPECT_EQ(KeyConst::retriveString("waiterid"), "7") << "no sign-out";
}

// A load that does not come leaves no day of the range before on screen:
// a refusal says why, no network shows its panel.
TEST_F(DayBalance, BalanceReportDropsItsRowsWhenALoadDoesNotCome)
{
    // Queued replies are used up in order, one for each load: a row on opening, a refusal on the
    // first search, a row again on the second, and no network on the refresh. The reply set last
    // serves the retry. An additional load anywhere would shift the whole sequence.
    server.queueReply("balance_report", Reply::json(Json::parse(R"([{"id":"1","opening_bal":"10"}])")));
    server.queueReply("balance_report", Reply::json(Json{{"success", 0}, {"message", "No balances in this range"}}));
    server.queueReply("balance_report", Reply::json(Json::parse(R"([{"id":"1","opening_bal":"10"}])")));
    server.queueReply("balance_report", Reply::json(Json{{"success", 101}}));
    server.setReply("balance_report", Reply::json(Json::array()));
    auto *r = open<BalanceReport>(kLandscape);
    ASSERT_NE(r->findChild<QWidget *>("balanceRow0"), nullptr);
    // The picker's answer must be in place before the picker opens.
    DialogScript::push("TrevkoDatePicker", QVariant(QDate(2026, 12, 1)));
    testenv::run(r->pickDate(true));
    r->search();
    ASSERT_TRUE(settle([&] { return r->findChild<QLabel *>("refusalText") != nullptr; }));
    EXPECT_EQ(r->findChild<QLabel *>("refusalText")->text(), "No balances in this range");
    EXPECT_EQ(r->findChild<QWidget *>("balanceRow0"), nullptr);
    // Checked beside the widgets because rows kept in memory could still come back with a later
    // redraw or be used by another action.
    EXPECT_TRUE(r->rows().empty());
    r->search();
    ASSERT_TRUE(settle([&] { return r->findChild<QWidget *>("balanceRow0") != nullptr; }));
    r->refresh();
    // A `success` of 101 is what puts the screen in its offline state; the refusal above carried 0
    // and a message.
    ASSERT_TRUE(settle([&] { return r->state() == ReportScreen::State::Offline; }));
    EXPECT_TRUE(r->rows().empty());
    // The retry answers with an empty list: the header alone.
    r->findChild<NoInternetDialog *>()->findChild<QAbstractButton *>()->click();
    ASSERT_TRUE(settle([&] { return r->state() == ReportScreen::State::Shown; }));
    EXPECT_NE(r->findChild<QWidget *>("balanceHeader"), nullptr);
    EXPECT_EQ(r->findChild<QWidget *>("balanceRow0"), nullptr);
}

// Follows one signed-in day close from loading to printing, sharing and closing. The steps build
// on each other: the slips and the message are made from the summary loaded at the start, and
// closing comes last because it clears the user.
TEST_F(DayBalance, SummaryAfterADayCloseSectionsPrintsShareAndSignOut)
{
    // With a waiter id saved, the summary also fetches the day's items and cancellations; the test
    // without a user shows that it does not otherwise.
    KeyConst::saveString("waiterid", "7");
    KeyConst::saveString("daily_balance_id", "9");
    KeyConst::saveString("countrycode", "91");
    server.setReply("get_summary_by_end_day_id", Reply::json(dayReply()));
    server.setReply("get_end_day_item_summary_report", Reply::json(Json::parse(R"({"item_data":[
        {"hsn_no":"1006","dish_name":"Basmati Rice 1kg","quantity":"12","total_amount":"1440"}],"total":"1440"})")));
    server.setReply("cancelled_item_summary_report", Reply::json(Json::parse(R"([{"dish_name":"Masala Chai","quantity":"2"}])")));
    // The settlement figures are passed in as arguments, not taken from the reply: 3480 counted
    // less 3500 expected is -20.
    auto *s = summary({{"balId", "9"}, {"expected", "3500"}, {"actual", "3480"}, {"diffamt", "-20"}, {"comment", "short change"}});
    EXPECT_EQ(keysOf("get_summary_by_end_day_id"), (std::vector<QString>{"restaurant_id", "rest_unique_id", "balance_id"}));
    // Both times come from the summary reply, its `current_time` being sent as `cl_time`. The item
    // requests can therefore go out only after the summary has answered.
    EXPECT_EQ(formOf("get_end_day_item_summary_report")["op_time"], "2026-12-16 08:00:00");
    EXPECT_EQ(formOf("get_end_day_item_summary_report")["cl_time"], "2026-12-16 21:05:00");
    EXPECT_EQ(formOf("cancelled_item_summary_report")["start_time"], "2026-12-16 08:00:00");
    EXPECT_EQ(KeyConst::retriveString("daily_balance_id"), "") << "today's summary ends the day's balance";
    EXPECT_EQ(labelText(s, "summaryTitle"), tr("balance_summary").toUpper());

    QStringList cards;
    for (auto *c : s->findChildren<QLabel *>("cardValue")) cards << c->text();
    // The order matters as well as the values: total sales, counted cash, then the difference.
    EXPECT_EQ(cards, (QStringList{"Rs 15230.50", "Rs 3480.00", "Rs -20.00"}));
    const auto secs = sections(s);
    EXPECT_EQ(secs.at("SESSION"), (QStringList{tr("opening_time") + "=2026-12-16 08:00:00", tr("closing_time") + "=2026-12-16 21:05:00",
                                               tr("txt_opening_balance") + "=Rs 1000.00", tr("txt_closing_balance") + "=Rs 3480.00"}));
    // The payment modes come first, in the order of the reply, followed by the total and the cash
    // movements.
    EXPECT_EQ(secs.at("SALES BREAKDOWN"),
              (QStringList{"Cash=Rs 7005.25", "UPI=Rs 8225.25", tr("total_sales") + "=Rs 15230.50",
                           tr("txt_cash_in").toUpper() + "=Rs 500.00", tr("txt_cash_out").toUpper() + "=Rs 240.00"}));
    // The reply has an exchange count of 0, so no exchange row is expected. Refunds and credit
    // carry a minus in front of the currency sign.
    EXPECT_EQ(secs.at("RETURNS / EXCHANGE"),
              (QStringList{"CASH REFUNDS=- Rs 80.00", "STORE CREDIT ISSUED=- Rs 40.00", "NET SALES=Rs 15110.50"}));
    EXPECT_EQ(secs.at("CASH SETTLEMENT"),
              (QStringList{tr("actual_cash") + "=Rs 3480.00", tr("expected_cash") + "=Rs 3500.00",
                           tr("txt_difference") + "=Rs -20.00", tr("txt_note") + "=short change"}));
    // A count, not an amount.
    EXPECT_EQ(secs.at("CANCELLATIONS"), (QStringList{tr("total_cancel_orders") + "=2", tr("cancel_orders") + "=DM-1004"}));
    ASSERT_NE(s->findChild<QWidget *>("printItems"), nullptr);
    shot(s, "balance_summary");

    // The two slips.
    TcpCapture printer;
    // Makes the capture the cash printer. Each slip arrives as a connection of its own, so the
    // number of closed connections tells which slip is complete and the index picks its bytes.
    cashPrinter(printer);
    click(s, "printSummary");
    ASSERT_TRUE(printer.waitForClosed(1));
    const QByteArray day = printer.bytesOf(0);
    EXPECT_TRUE(day.contains("15230.50")) << day.toStdString();
    EXPECT_TRUE(day.contains("3480.00"));
    EXPECT_TRUE(day.contains("short change"));
    click(s, "printItems");
    ASSERT_TRUE(printer.waitForClosed(2));
    const QByteArray items = printer.bytesOf(1);
    // The item's HSN number is joined to its name with a dash. The cancelled dish checked next
    // must be on this same slip.
    EXPECT_TRUE(items.contains("1006-Basmati Rice 1kg")) << items.toStdString();
    EXPECT_TRUE(items.contains("Masala Chai"));

    // The messaging text goes to the number given, with the country code.
    RecordingLauncher launcher;
    // Country code 91 and this number together must give 919800000001 in the link.
    DialogScript::push("PhoneDialog", QVariant(QString("9800000001")));
    testenv::run(s->share());
    ASSERT_EQ(launcher.opened.size(), 1);
    // The link is percent-encoded, so it is decoded before its text is searched.
    const QString link = QUrl::fromPercentEncoding(launcher.opened[0].toUtf8());
    EXPECT_TRUE(link.contains("919800000001")) << link.toStdString();
    EXPECT_TRUE(link.contains("15230.50")) << link.toStdString();
    // An empty answer stands for a dismissed dialog; no second link may be opened, so the count
    // stays at 1.
    DialogScript::push("PhoneDialog", std::nullopt);
    testenv::run(s->share());
    EXPECT_EQ(launcher.opened.size(), 1);

    // Closing signs the user out.
    nav->pushReplacementNamed("SplashScreen");
    s->closeScreen();
    EXPECT_EQ(KeyConst::retriveString("waiterid"), "");
    ASSERT_NE(nav->topPage(), nullptr);
    // Either page is accepted as the place where a signed-out user lands.
    EXPECT_TRUE(nav->topPage()->objectName() == "OutletDashboard" || nav->topPage()->objectName() == "LoginScreen")
        << nav->topPage()->objectName().toStdString();
}

// No waiter id is saved here, so the summary stands alone without its item lists. The second half
// replaces it with a screen whose load fails twice.
TEST_F(DayBalance, SummaryWithoutAUserOrWithAFailure)
{
    // Several fields are left out on purpose, among them the session times, the net sales and the
    // exchange amount, to check what is shown in their place.
    server.setReply("get_summary_by_end_day_id",
                    Reply::json(Json::parse(R"({"opening_balance":"500","total_sales":"900","total_due":"0","cash_in":"0",
                                                "cash_out":"0","total_sale_returns":"0","exchange_count":"2"})")));
    KeyConst::saveString("daily_balance_id", "9");
    auto *s = summary({{"balId", "9"}, {"diffamt", "0"}, {"actual", "500"}, {"expected", "500"}});
    EXPECT_FALSE(s->userSignedIn());
    EXPECT_TRUE(server.requestsTo("get_end_day_item_summary_report").empty());
    EXPECT_TRUE(server.requestsTo("cancelled_item_summary_report").empty());
    // The id stays without a signed-in user; in the day close test, where a user was saved, the
    // same screen clears it.
    EXPECT_EQ(KeyConst::retriveString("daily_balance_id"), "9");
    EXPECT_EQ(s->findChild<QWidget *>("printItems"), nullptr);
    // A difference of zero still gets its card, because the figures were passed in. Only a summary
    // without them leaves it out.
    ASSERT_NE(s->findChild<QWidget *>("differenceCard"), nullptr);
    EXPECT_EQ(labelText(s->findChild<QWidget *>("differenceCard"), "cardValue"), "Rs 0.00");
    const auto secs = sections(s);
    // Two exchanges get a row even without an amount, shown as 0.00. Net sales is 900.00 although
    // the reply does not give it, which equals total sales of 900 with returns of 0.
    EXPECT_EQ(secs.at("RETURNS / EXCHANGE"), (QStringList{"EXCHANGES (2)=Rs 0.00", "NET SALES=Rs 900.00"}));
    EXPECT_EQ(secs.at("CASH SETTLEMENT").size(), 3) << "no note row without a note";
    EXPECT_EQ(secs.count("CANCELLATIONS"), 0u);
    pages.clear();

    // The first load gets 101 and shows the network panel, the retry gets 102 and ends in the
    // general error text.
    server.queueReply("get_summary_by_end_day_id", Reply::json(Json{{"success", 101}}));
    server.setReply("get_summary_by_end_day_id", Reply::json(Json{{"success", 102}}));
    auto *failed = show(std::make_unique<BalanceSummaryScreen>(QMap<QString, QString>{{"balId", "3"}}), kPortrait);
    ASSERT_TRUE(settle([&] { return failed->findChild<NoInternetDialog *>() != nullptr; }));
    failed->findChild<NoInternetDialog *>()->findChild<QAbstractButton *>()->click();
    ASSERT_TRUE(settle([&] { return labelText(failed, "errorText") == tr("api_catch_error_msg"); }));
    EXPECT_EQ(server.requestsTo("get_summary_by_end_day_id").size(), 3u); // the first screen's, then two here
}

// A day summary the server refused is said as such: no day of zeros, no
// print button, nothing printed or shared from it.
TEST_F(DayBalance, ARefusedDaySummaryShowsTheRefusalAndPrintsNothing)
{
    // The two refusals differ in their reason: without a message the text is built from the code,
    // with one the server's own words are shown.
    const std::pair<Reply, const char *> refusals[] = {
        {Reply::json(Json{{"success", 0}}, 500), "The server refused it (code 0)"},
        {Reply::json(Json{{"success", 0}, {"message", "No such day"}}), "No such day"},
    };
    for (const auto &[refusal, reason] : refusals) {
        SCOPED_TRACE(reason);
        server.setReply("get_summary_by_end_day_id", refusal);
        auto *s = show(std::make_unique<BalanceSummaryScreen>(QMap<QString, QString>{{"balId", "3"}}), kPortrait);
        // Waits for the answer itself, since waiting for the summary body would time out on a
        // refusal.
        ASSERT_TRUE(settle([&] { return s->summaryReply().has_value(); }));
        // The reply can be stored before the screen has drawn it, so pending events are handled
        // before the widgets are checked.
        QCoreApplication::processEvents();
        EXPECT_FALSE(s->summaryRead());
        EXPECT_EQ(labelText(s, "errorText"), QString::fromLatin1(reason));
        EXPECT_EQ(s->findChild<QWidget *>("printSummary"), nullptr);
        EXPECT_EQ(s->findChild<QWidget *>("summaryBody"), nullptr);
        ASSERT_NE(s->findChild<QWidget *>("retry"), nullptr);
        // Removes this screen so that the next refusal starts with a fresh one.
        pages.clear();
    }
}

// Checks the opening load, the entry cards, each filter change, the search and the emailed report
// on one screen, so the filters left by one step are the starting point of the next.
TEST_F(DayBalance, CashFlowFiltersAndCards)
{
    server.setReply("get_cash_flow_category",
                    Reply::json(Json::parse(R"([{"id":"4","category_name":"Milk & Tea"},{"id":"5","category_name":"Float"}])")));
    server.setReply("cash_in_out_statistics", Reply::json(Json::parse(R"({"cash_flow_data":[
        {"id":"1","date_time":"2026-12-16 09:05","cash_amount":"500","type":"cr","payment_mode":"Cash","category_name":"Float",
         "description":"Morning float"},
        {"id":"2","date_time":"2026-12-16 18:20","cash_amount":"240","type":"dr","payment_mode":"","category_name":""}],
        "total_cr_amt":"500","total_dr_amt":"240"})")));
    auto *r = show(std::make_unique<CashFlowReport>(), kPortrait);
    // Must be checked before any waiting, while the category list has not been answered yet.
    EXPECT_TRUE(server.requestsTo("cash_in_out_statistics").empty());
    ASSERT_TRUE(settle([&] { return r->state() == ReportScreen::State::Shown; }));
    // The first request follows the category list, for everything.
    EXPECT_EQ(keysOf("get_cash_flow_category"), (std::vector<QString>{"restaurant_id"}));
    EXPECT_EQ(keysOf("cash_in_out_statistics"),
              (std::vector<QString>{"restaurant_id", "rest_unique_id", "start_date", "end_date", "cat_id", "type"}));
    EXPECT_EQ(formOf("cash_in_out_statistics")["cat_id"], "");
    EXPECT_EQ(formOf("cash_in_out_statistics")["type"], "");
    // The two categories of the reply plus the entry for all of them, which comes first and is
    // selected at the start.
    ASSERT_EQ(r->categories().size(), 3u);
    EXPECT_EQ(r->categoryName(), tr("all_category"));

    QWidget *in = r->findChild<QWidget *>("cashEntry0");
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(textsOf(in->findChild<QWidget *>("entryAmount"), "first"), QStringList{"Rs500.00"}) << "no blank after the symbol";
    EXPECT_EQ(textsOf(in->findChild<QWidget *>("entryAmount"), "second"), QStringList{"Cash"});
    EXPECT_EQ(textsOf(in->findChild<QWidget *>("entryDirection"), "first"), QStringList{tr("txt_cash_in")});
    EXPECT_EQ(textsOf(in->findChild<QWidget *>("entryDirection"), "second"), QStringList{"Float"});
    EXPECT_EQ(labelText(in, "entryDescription"), "(Morning float)");
    QWidget *out = r->findChild<QWidget *>("cashEntry1");
    EXPECT_EQ(textsOf(out->findChild<QWidget *>("entryDirection"), "first"), QStringList{tr("txt_cash_out").toUpper()});
    // An empty payment mode must give no second text at all, and an entry without a description no
    // label, rather than blank ones.
    EXPECT_TRUE(textsOf(out->findChild<QWidget *>("entryAmount"), "second").isEmpty());
    EXPECT_EQ(out->findChild<QLabel *>("entryDescription"), nullptr);
    shot(r, "cash_flow_report");

    // Direction and category reload at once.
    struct Pick {
        // One filter change and the two filter values the next request must carry.
        const char *name;
        std::function<void()> pick;
        const char *catId, *type;
    };
    // The order matters, since each change keeps the other filter: choosing category 4 after cash
    // out must send "4" with "dr", and going back to all types must keep the "4". The categories
    // are read inside the functions, when the pick is made.
    const Pick picks[] = {
        {"cash in", [&] { DialogScript::push("DurationDialog", QVariant(tr("txt_cash_in"))); testenv::run(r->pickDirection()); }, "", "cr"},
        {"cash out", [&] { DialogScript::push("DurationDialog", QVariant(tr("txt_cash_out"))); testenv::run(r->pickDirection()); }, "", "dr"},
        {"a category", [&] { DialogScript::push("CashFlowCategoryDialog", QVariant(r->categories()[1])); testenv::run(r->pickCategory()); }, "4", "dr"},
        {"all types", [&] { DialogScript::push("DurationDialog", QVariant(tr("all_type"))); testenv::run(r->pickDirection()); }, "4", ""},
        {"all categories", [&] { DialogScript::push("CashFlowCategoryDialog", QVariant(r->categories()[0])); testenv::run(r->pickCategory()); }, "", ""},
    };
    size_t asked = server.requestsTo("cash_in_out_statistics").size();
    for (const Pick &p : picks) {
        SCOPED_TRACE(p.name);
        p.pick();
        // Exactly one more request for each pick. Waiting for it first also ensures that the form
        // read below belongs to this pick and not to the one before.
        ASSERT_TRUE(settle([&] { return server.requestsTo("cash_in_out_statistics").size() == asked + 1; }));
        ++asked;
        EXPECT_EQ(formOf("cash_in_out_statistics")["cat_id"], p.catId);
        EXPECT_EQ(formOf("cash_in_out_statistics")["type"], p.type);
    }
    // A date does not reload; an empty list shows "txt_no_data".
    DialogScript::push("TrevkoDatePicker", QVariant(QDate(2026, 12, 1)));
    testenv::run(r->pickDate(true));
    // The new date is held until the search; the request sent by the button must then carry it as
    // start_date.
    EXPECT_EQ(server.requestsTo("cash_in_out_statistics").size(), asked);
    server.setReply("cash_in_out_statistics", Reply::json(Json{{"cash_flow_data", Json::array()}}));
    click(r, "searchButton");
    ASSERT_TRUE(settle([&] { return labelText(r, "noData") == tr("txt_no_data"); }));
    EXPECT_EQ(formOf("cash_in_out_statistics")["start_date"], "2026-12-01");

    server.setReply("send_report", Reply::json(Json{{"success", 1}}));
    // The action waits on its dialog, so its result is kept in a variable while the test fills in
    // the address and sends it.
    auto task = r->emailAction();
    SendEmailDialog *d = emailDialog();
    ASSERT_NE(d, nullptr);
    d->field()->setText("a@b.in");
    click(d, "sendEmail");
    ASSERT_TRUE(settle([&] { return !server.requestsTo("send_report").empty(); }));
    EXPECT_EQ(formOf("send_report")["report_type"], "cash_in_out");
}

// A direction or category whose load is refused or fails shows no entry
// of the filter before, and says why.
TEST_F(DayBalance, CashFlowDropsTheEntriesOfTheFilterBeforeWhenALoadDoesNotCome)
{
    // The only entry is cash in. The test then switches to cash out, where leaving this card up
    // would show an entry that does not match the filter.
    const Json entries = Json::parse(R"({"cash_flow_data":[{"id":"1","date_time":"2026-12-16 09:05","cash_amount":"500",
        "type":"cr","payment_mode":"Cash","category_name":"Float","description":"Morning float"}]})");
    server.setReply("get_cash_flow_category", Reply::json(Json::array()));
    // `errorLabel` is the name of the label that must carry the reason: a refusal and a failed
    // load use different ones.
    struct Case {
        const char *what;
        Reply answer;
        const char *errorLabel;
        QString said;
    };
    const std::vector<Case> cases{
        {"refused", Reply::json(Json{{"success", 0}, {"message", "Cash book closed"}}), "refusalText", "Cash book closed"},
        {"failed", Reply::html(500), "errorText", tr("api_catch_error_msg")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Set anew in each round, because the round before left its failing answer in place.
        server.setReply("cash_in_out_statistics", Reply::json(entries));
        auto *r = show(std::make_unique<CashFlowReport>(), kPortrait);
        ASSERT_TRUE(settle([&] { return r->findChild<QWidget *>("cashEntry0") != nullptr; }));
        server.setReply("cash_in_out_statistics", c.answer);
        DialogScript::push("DurationDialog", QVariant(tr("txt_cash_out")));
        testenv::run(r->pickDirection());
        // Both conditions are needed: the card may already be gone while the load is still
        // running, before the reason is shown.
        ASSERT_TRUE(settle([&] { return r->state() != ReportScreen::State::Loading &&
                                        r->findChild<QWidget *>("cashEntry0") == nullptr; }));
        EXPECT_EQ(labelText(r, c.errorLabel), c.said);
        // Passes when the list is unset or empty; only entries left in the report's data fail it.
        EXPECT_FALSE(r->report().cashFlowData.has_value() && !r->report().cashFlowData->empty());
    }
}

// A failed category list must not block the report: the toast tells of it, and the entries are
// still requested for all categories.
TEST_F(DayBalance, CashFlowWithoutCategories)
{
    server.setReply("get_cash_flow_category", Reply::json(Json{{"success", 102}}));
    // A `success` of 0 without a message ends as an ordinary empty report with the no-data text,
    // unlike the refusal with a message in the test before.
    server.setReply("cash_in_out_statistics", Reply::json(Json{{"success", 0}}));
    auto *r = show(std::make_unique<CashFlowReport>(), kLandscape);
    ASSERT_TRUE(settle([&] { return r->state() == ReportScreen::State::Shown; }));
    EXPECT_TRUE(toastShown(tr("api_catch_error_msg")));
    EXPECT_TRUE(r->categories().empty());
    // The internal id is "0" when there are no categories, but the request must send an empty
    // `cat_id`, as it does for all categories.
    EXPECT_EQ(r->categoryId(), "0");
    EXPECT_EQ(formOf("cash_in_out_statistics")["cat_id"], "");
    EXPECT_EQ(labelText(r, "noData"), tr("txt_no_data"));
    EXPECT_NE(r->findChild<QWidget *>("searchText"), nullptr);
}

// Fills the log with six reprints of four bills, then narrows and widens the range to see which
// ones are counted.
TEST_F(DayBalance, ReprintReportFromTheLog)
{
    KeyConst::saveString("username", "asha");
    // The log call is given only the order, so the time of a reprint is taken from the clock set
    // just before it. The order time is the same for all bills and must not decide whether a
    // reprint is in range.
    auto reprint = [&](const char *no, const char *amount, QDateTime at, const char *outlet = nullptr) {
        clock.set(at);
        SendOrderPojo o;
        o.orderId = QString("id-") + no;
        o.orderNo = QString(no);
        o.orderType = QString("Takeaway");
        o.grandTotal = QString(amount);
        o.orderTime = QString("2026-12-16 09:00:00");
        // Left unset for the other bills, which still count for the current outlet; only the one
        // marked "99" must stay out.
        if (outlet) o.restaurantId = QString(outlet);
        DBBillReprintLog::logBillReprint(o);
    };
    const QDate d(2026, 12, 16);
    reprint("DM-1001", "590.5", QDateTime(d, QTime(9, 10)));
    reprint("DM-1001", "590.5", QDateTime(d, QTime(11, 0)));
    reprint("DM-1001", "590.5", QDateTime(d, QTime(23, 59, 40))); // inside the default end
    reprint("DM-1002", "", QDateTime(d, QTime(12, 0)));
    reprint("DM-1003", "90", QDateTime(d.addDays(-1), QTime(12, 0))); // before the range
    reprint("DM-1004", "75", QDateTime(d, QTime(12, 30)), "99");      // another outlet
    // Must follow the last reprint, which moved the clock. The report's default range is the day
    // the clock shows when it is built, here 16 December from 00:00 to 23:59.
    clock.set(QDateTime(d, QTime(10, 0)));

    auto *r = show(std::make_unique<ReprintReportScreen>(), kPortrait);
    EXPECT_EQ(r->startText(), "16 Dec 2026 00:00");
    EXPECT_EQ(r->endText(), "16 Dec 2026 23:59");
    // Rows are bills, not reprints: DM-1001 with three and DM-1002 with one make 2 rows and 4
    // reprints.
    ASSERT_EQ(r->rows().size(), 2u);
    EXPECT_EQ(labelText(r->findChild<QWidget *>("ordersFigure"), "figureValue"), "2");
    EXPECT_EQ(labelText(r->findChild<QWidget *>("reprintsFigure"), "figureValue"), "4");
    QWidget *first = r->findChild<QWidget *>("reprintCard0");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(labelText(first, "cardCount"), "3");
    EXPECT_EQ(labelText(first, "cardOrderNo"), "#DM-1001");
    EXPECT_EQ(labelText(first, "cardAmount"), "Rs 590.50");
    // The latest of the bill's three reprints, with its seconds, though the range end is shown
    // only to the minute.
    EXPECT_EQ(labelText(first->findChild<QWidget *>("timeChip"), "chipText"), "2026-12-16 23:59:40");
    EXPECT_EQ(labelText(first->findChild<QWidget *>("userChip"), "chipText"), "asha");
    QWidget *second = r->findChild<QWidget *>("reprintCard1");
    // The empty amount is shown as a dash, not as zero.
    EXPECT_EQ(labelText(second, "cardAmount"), "-");
    EXPECT_EQ(labelText(second->findChild<QWidget *>("typeChip"), "chipText"), "Takeaway");
    EXPECT_NE(r->findChild<QWidget *>("trevkoAP2"), nullptr);
    shot(r, "reprint_report");

    // The start moves back a day with its time kept; the search counts the older bill.
    DialogScript::push("TrevkoDatePicker", QVariant(QDate(2026, 12, 15)));
    // Dismissing the time picker after a date was chosen still applies the date and leaves the
    // time at 00:00.
    DialogScript::push("TrevkoTimePicker", std::nullopt);
    testenv::run(r->selectTime(true));
    EXPECT_EQ(r->startDt(), QDateTime(QDate(2026, 12, 15), QTime(0, 0)));
    EXPECT_EQ(r->rows().size(), 2u) << "no reload until the search";
    click(r, "searchButton");
    // DM-1003 of 15 December joins the two bills of the 16th; DM-1004 stays out because of its
    // outlet.
    EXPECT_EQ(r->rows().size(), 3u);
    // An end before the start is set to the start.
    DialogScript::push("TrevkoDatePicker", QVariant(QDate(2026, 12, 15)));
    // The end is first set to 15 December 00:00, equal to the start. Moving the start to 16
    // December 08:30 then passes it, so the end is pulled along to 08:30. No reprint was made at
    // that moment and the search finds none.
    DialogScript::push("TrevkoTimePicker", QVariant(QTime(0, 0)));
    testenv::run(r->selectTime(false));
    DialogScript::push("TrevkoDatePicker", QVariant(QDate(2026, 12, 16)));
    DialogScript::push("TrevkoTimePicker", QVariant(QTime(8, 30)));
    testenv::run(r->selectTime(true));
    EXPECT_EQ(r->endDt(), r->startDt());
    click(r, "searchButton");
    EXPECT_EQ(labelText(r, "noData"), "No bill reprints found");
    pages.clear();

    // The device summary's range is the one shown.
    const QDateTime from(QDate(2026, 12, 16), QTime(9, 0)), to(QDate(2026, 12, 16), QTime(10, 0));
    // Of DM-1001's three reprints only the one at 09:10 lies between 09:00 and 10:00, so its card
    // counts 1 instead of 3. The given range takes the place of the default day.
    auto *ranged = show(std::make_unique<ReprintReportScreen>(from, to), kLandscape);
    EXPECT_EQ(ranged->startText(), "16 Dec 2026 09:00");
    EXPECT_EQ(ranged->rows().size(), 1u);
    EXPECT_EQ(labelText(ranged->findChild<QWidget *>("reprintCard0"), "cardCount"), "1");
}
