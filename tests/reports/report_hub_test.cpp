// The report hub and the executive sales summary on the offscreen platform:
// the hub's rows by business type, the panel in landscape with the actions
// handed over, the portrait road through the route table; the executive
// summary's loads, tabs, PDF (read back with pdftotext), CSV and slip.

#include "reports_fixture.h"

#include "print/printer_info.h"
#include "screens/reports/executive_sales_summary_screen.h"
#include "screens/reports/reprint_report_screen.h"
#include "screens/reports/retail_period_reports.h"
#include "screens/reports/report_master.h"
#include "screens/reports/sales_report.h"
#include "support/recording_launcher.h"
#include "support/recording_pdf_output.h"
#include "support/tcp_capture.h"
#include "ui/common/tap_frame.h"
#include "ui/reports/send_email_dialog.h"

#include <QFile>
#include <QProcess>
#include <QToolButton>

using namespace repfix;

namespace {

// Fixture shared by the hub tests and the executive summary tests. It adds to ReportsTest the
// helpers for tapping a hub row, listing the bar's actions and reading a PDF back as text.
class ReportHub : public ReportsTest {
protected:
    // Finds the row by its object name, "hubRow_" plus the route, so the route must match exactly.
    // A missing row ends only this helper: the failure is recorded, but the calling test runs on.
    // Events are processed once, so whatever a tap loads still has to be waited for with settle().
    void tapRow(ReportMaster *hub, const QString &route)
    {
        auto *row = hub->findChild<TapFrame *>("hubRow_" + route);
        ASSERT_NE(row, nullptr) << route.toStdString();
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(20, 10));
        QCoreApplication::processEvents();
    }
    // Collects the tool buttons below the widget whose object name ends in "Action", in the order
    // findChildren gives them. Callers compare whole lists, so the order counts as well as the
    // set. Hidden buttons are counted too, and so are those inside a report shown in the hub's
    // panel.
    QStringList barActions(QWidget *w)
    {
        QStringList out;
        for (auto *b : w->findChildren<QToolButton *>())
            if (b->objectName().endsWith("Action")) out << b->objectName();
        return out;
    }
    // Writes the bytes to a file, since pdftotext is given a path, and takes the text from
    // standard output ("-"). With -layout a label and its amount stay on one line, which the
    // patterns in the tests rely on. The file name is fixed, so each call overwrites the last
    // one's file.
    static QString pdfText(const QByteArray &pdf)
    {
        const QString path = testenv::outputDir() + "/executive_summary.pdf";
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(pdf);
        // Closed before the tool starts, so that buffered bytes are on disk when it reads the
        // file.
        f.close();
        QProcess p;
        p.start("pdftotext", {"-layout", path, "-"});
        // Also fails when pdftotext cannot be started, so the tool must be installed where these
        // tests run.
        EXPECT_TRUE(p.waitForFinished(20000));
        return QString::fromUtf8(p.readAllStandardOutput());
    }
};

const QSize kPortrait(700, 1000);
const QSize kLandscape(1280, 800);

// A summary whose figures agree: 500 net + 45 + 45 + 1 tax - 0.25 round-off = 590.75, and the
// payments 400 + 190.75 give the same. Amounts come both as strings and as numbers. Some entries
// are awkward on purpose of the checks below: a tax with no percentage, a blank rider name, a
// category list with an empty part, and no key for pending orders.
Json summaryReply()
{
    return Json::parse(R"({"success":1,"total_order":48,"grand_total":"590.75","net_sales":"500","sub_total":"500",
      "invoice_nos":"DM-1001 to DM-1048","discount":"10","round_off":"-0.25","waived_off":0,
      "taxes":[{"tax_name":"CGST","tax_per":"9","tax_amount":"45"},{"tax_name":"SGST","tax_per":"9","tax_amount":"45"},
               {"tax_name":"Cess","tax_per":"","tax_amount":"1"}],
      "category_group":[{"category_group_name":"Drinks","category":"Tea|| ||Coffee","quantity":"12","total_amount":"360"}],
      "payment_mode_wise":[{"type":"cash","sales":"400"},{"type":"upi","count":"9","sales":"190.75"}],
      "rider_data":[{"full_name":" ","username":"ravi","total_order":3,"total_amount":"900"}],
      "tip_data":[],"total_tip":"0",
      "total_sale_returns":"0","exchange_count":"2",
      "total_cancel_order":"1","cancel_order_amount":"45","foc_order_count":"0","foc_order_amount":"0",
      "expense":[{"date_added":"2026-12-16 18:20","cash_amt":"240"}],"withdrawal":[],"cash_top_up":[],"wallet":[],
      "advance_order_invoice":{"count":"2","total":"2450","received_amount":"1500"},"advance_order_due_summary":{}})");
}

} // namespace

TEST_F(ReportHub, RowsByBusinessType)
{
    // One business type with its stock history setting and the number of rows the hub must then
    // have.
    struct Case {
        const char *type;
        bool history;
        int rows;
    };
    // The history setting is on in the first case only, so the stock history row is expected there
    // and must be absent in the other two.
    const Case cases[] = {{"1", true, 28}, {"2", false, 25}, {"3", false, 27}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        // Both settings are stored before the hub is built, so that its rows are made from this
        // case's values.
        KeyConst::saveString("type", c.type);
        KeyConst::saveVal("item_stock_history_status", c.history);
        auto *hub = show(std::make_unique<ReportMaster>(), kPortrait);
        EXPECT_EQ(int(hub->rows().size()), c.rows);
        int shown = 0;
        // Counts the row widgets themselves: the hub's own list and what is on screen must agree.
        for (auto *t : hub->findChildren<TapFrame *>())
            if (t->objectName().startsWith("hubRow_")) ++shown;
        EXPECT_EQ(shown, c.rows);
        // Types 1 and 3 have the recipe stock row, type 2 does not.
        EXPECT_EQ(hub->findChild<QWidget *>("hubRow_ReportRecipeStock") != nullptr, QString(c.type) != "2");
        EXPECT_EQ(hub->findChild<QWidget *>("hubRow_ReportItemStockHistory") != nullptr, c.history);
        if (QString(c.type) == "2") shot(hub, "report_hub_portrait");
        pages.clear();
    }
}

TEST_F(ReportHub, LandscapePanelTakesTheReportsActions)
{
    // Replies are in place before the hub opens, as a tap on a row sends the report's request
    // straight away.
    server.setReply("restaurant_statistics", Reply::json(Json{{"total_orders", "3"}, {"total_sales_amount", "90"}}));
    server.setReply("cancelled_item_summary_report", Reply::json(Json::array()));
    server.setReply("send_report", Reply::json(Json{{"success", 1}}));
    auto *hub = show(std::make_unique<ReportMaster>(), kLandscape);
    // With no report chosen yet, the panel shows its hint and the bar offers nothing.
    EXPECT_EQ(labelText(hub, "panelHint"), tr("report_list"));
    EXPECT_TRUE(barActions(hub).isEmpty());

    tapRow(hub, "ReportSales");
    // The report hands over its e-mail and print functions to the hub. The bar is read only once
    // both have arrived, otherwise the action list could still be short.
    ASSERT_TRUE(settle([&] { return hub->hasEmailFun() && hub->hasPrintFun(); }));
    auto *sales = qobject_cast<SalesReport *>(hub->shownReport());
    ASSERT_NE(sales, nullptr);
    EXPECT_EQ(sales->findChild<QWidget *>("reportAppBar"), nullptr); // the hub's bar offers the actions
    EXPECT_EQ(barActions(hub), (QStringList{"printerAction", "printAction", "emailAction"}));
    // The handover does not mean the figures are there, so the load is waited for separately
    // before the picture is taken.
    ASSERT_TRUE(settle([&] { return sales->state() == ReportScreen::State::Shown; }));
    shot(hub, "report_hub_landscape");

    // The row of the report shown: nothing reloads.
    const size_t asked = server.requestsTo("restaurant_statistics").size();
    tapRow(hub, "ReportSales");
    // The same pointer shows that the report was not built anew; the unchanged request count shows
    // that it did not ask the server again.
    EXPECT_EQ(hub->shownReport(), sales);
    EXPECT_EQ(server.requestsTo("restaurant_statistics").size(), asked);

    // The hub's e-mail runs the report's.
    auto task = hub->runEmail();
    // The task is held, not run to its end, because the dialog has to be seen while it is open.
    // The dialog is found by its content among the open hosts.
    ASSERT_TRUE(settle([&] {
        for (DialogHost *h : DialogHost::openHosts())
            if (qobject_cast<SendEmailDialog *>(h->content())) return true;
        return false;
    }));
    // Closed without an answer, so that no dialog stays over the hub for the taps that follow.
    for (DialogHost *h : DialogHost::openHosts()) h->closeWith(std::nullopt);

    // The cancelled items hand over their print only.
    tapRow(hub, "ReportCancelItem");
    EXPECT_EQ(hub->selectedRoute(), "ReportCancelItem");
    // The e-mail action of the sales report is gone: the bar takes the new report's actions in
    // place of the old ones and does not add to them.
    EXPECT_EQ(barActions(hub), (QStringList{"printerAction", "printAction"}));

    // The reprint report shows in the panel with no actions, and no app bar of its own.
    tapRow(hub, "reprint_report");
    EXPECT_TRUE(barActions(hub).isEmpty());
    auto *reprint = qobject_cast<ReprintReportScreen *>(hub->shownReport());
    ASSERT_NE(reprint, nullptr);
    EXPECT_EQ(reprint->findChild<QWidget *>("trevkoAP2"), nullptr);
    // This test sets no reply for the reprint report, which then shows its empty text.
    EXPECT_EQ(labelText(reprint, "noData"), "No bill reprints found");

    // A retail report opens as its own screen: the panel keeps what it showed.
    tapRow(hub, "retail_returns_report");
    EXPECT_EQ(hub->selectedRoute(), "reprint_report");
    EXPECT_EQ(hub->shownReport(), reprint);
    SaleReturnsReport *returns = nullptr;
    // The retail report sits in a dialog host, not in the panel, so it is looked for among the
    // open hosts. The condition also stores the pointer, which is used after the wait.
    ASSERT_TRUE(settle([&] {
        for (DialogHost *h : DialogHost::openHosts())
            if (auto *r = qobject_cast<SaleReturnsReport *>(h->content())) returns = r;
        return returns != nullptr;
    }));
    EXPECT_FALSE(returns->loaded());
    EXPECT_TRUE(server.requestsTo("sale_returns_report").empty()); // nothing until it is run
}

TEST_F(ReportHub, PortraitOpensTheReportByItsRoute)
{
    server.setReply("restaurant_statistics", Reply::json(Json{{"total_orders", "3"}}));
    QWidget *page = nullptr;
    // The hub is opened by its route name here, not with show(), so that the report's page lands
    // on the same navigator. The result is kept while the page is open.
    auto pending = nav->pushNamed("ReportMaster");
    // The size changes after the push, so window and navigator are both resized and events
    // processed before the hub is asked whether it is in portrait.
    window->resize(kPortrait);
    nav->resize(kPortrait);
    QCoreApplication::processEvents();
    auto *hub = qobject_cast<ReportMaster *>(nav->topPage());
    ASSERT_NE(hub, nullptr);
    ASSERT_TRUE(hub->isPortrait());
    tapRow(hub, "ReportSales");
    // The condition stores the top page as it checks it, so page is the report once the wait
    // succeeds.
    ASSERT_TRUE(settle([&] { return (page = nav->topPage()) && page->objectName() == "SalesReport"; }));
    // The hub stays underneath: one page for it and one for the report.
    EXPECT_EQ(nav->depth(), 2);
    auto *sales = qobject_cast<SalesReport *>(page);
    ASSERT_TRUE(settle([&] { return sales->state() == ReportScreen::State::Shown; }));
    // On a page of its own the report has its app bar, which it leaves out in the hub's panel.
    EXPECT_NE(sales->findChild<QWidget *>("reportAppBar"), nullptr);
}

TEST_F(ReportHub, SupplierChoiceWithoutSuppliers)
{
    // Two forms of "no suppliers": an empty array, and a successful object without any list. Both
    // must end in the same message.
    for (const Reply &r : {Reply::json(Json::array()), Reply::json(Json{{"success", 1}})}) {
        // Cleared on each pass, or the first pass's message would satisfy the second.
        feedback.events.clear();
        server.setReply("get_supplier_list", r);
        auto *hub = show(std::make_unique<ReportMaster>(), kLandscape);
        testenv::run(hub->supplierChoice());
        EXPECT_TRUE(toastShown("No suppliers found"));
        // Other kinds of host may be open; only an alert over the hub counts as a failure.
        EXPECT_TRUE(DialogHost::openHosts().isEmpty() ||
                    DialogHost::topmost(hub, DialogHost::Kind::Alert) == nullptr);
        pages.clear();
    }
}

// --- the executive sales summary -----------------------------------------------------------

TEST_F(ReportHub, ExecutiveSummaryLoadsTabsAndExports)
{
    server.setReply("get_terminals",
                    Reply::json(Json{{"success", 1}, {"terminals", Json::array({Json{{"id", "4"}, {"name", "Till 1"}, {"code", "T1"}}})}}));
    server.setReply("executive_sales_summary_report", Reply::json(summaryReply()));
    // The totals follow from the two items: 12 + 5 = 17, largest 12, smallest 5, average 8.5.
    server.setReply("item_summary_by_category_report", Reply::json(Json::parse(R"({"success":1,"total":17,"max":12,
        "min":5,"avg":8.5,"categories":[{"category_name":"Drinks","sub_total":17,
        "items":[{"name":"Masala Chai","code":"T01","qty":12},{"name":"Coffee","code":"","qty":5}]}]})")));
    server.setReply("download_report",
                    Reply::json(Json{{"success", 1}, {"file_url", (server.baseUrl() + "files/x.csv").toStdString()}}));
    auto *s = show(std::make_unique<ExecutiveSalesSummaryScreen>(), kLandscape);
    // Figures and terminals come from two requests that may finish in either order, so both are
    // waited for.
    ASSERT_TRUE(settle([&] { return s->summary().has_value() && !s->terminals().empty(); }));
    // The whole form is compared, which also shows that no terminal_id is sent before a terminal
    // is chosen.
    EXPECT_EQ(lastForm(server, "executive_sales_summary_report"),
              (std::vector<std::pair<QString, QString>>{{"restaurant_id", "12"}, {"rest_unique_id", "u1"},
                                                        {"start_date", "2026-12-16"}, {"end_date", "2026-12-16"}}));
    QStringList cards;
    for (auto *l : s->findChildren<QLabel *>("cardTitle")) cards << l->text();
    // Compares titles and their order. Pending orders read 0 as the reply has no key for them, and
    // the expenses total is the single 240 entry. Tips keep their card although the list is empty,
    // while the empty withdrawal, top-up and wallet lists get none.
    EXPECT_EQ(cards, (QStringList{"Pending Orders  (0)", "Invoices", "Charges & Adjustments", "Taxes", "Category Group Wise",
                                  "Payment Mode Wise", "Delivery Rider Wise", "Tips", "Returns / Exchange",
                                  "Cancelled / FOC", "Expenses  (Rs 240.00)", "Advance Orders"}));
    QStringList labels;
    for (auto *l : s->findChildren<QLabel *>("rowLabel")) labels << l->text();
    // "Cess (%)" comes from the tax with an empty percentage, and "CASH" from the reply's
    // lower-case "cash".
    for (const char *want : {"CGST (9%)", "Cess (%)", "CASH", "UPI", "-", "Exchanges (2)", "Net Sales (after returns)"})
        EXPECT_TRUE(labels.contains(want)) << want;
    QStringList subs;
    for (auto *l : s->findChildren<QLabel *>("rowSub")) subs << l->text();
    // "Tea|| ||Coffee" is split at the bars, its blank middle part dropped and the rest joined
    // with a dot.
    EXPECT_TRUE(subs.contains(QString::fromUtf8("Tea · Coffee")));
    shot(s, "executive_summary");

    // The terminal choice searches again with the terminal.
    s->chooseTerminal("4");
    // The request count reaches 2 before the reply has been handled, so the end of loading is
    // waited for as well.
    ASSERT_TRUE(settle([&] { return server.requestsTo("executive_sales_summary_report").size() == 2 && !s->summaryLoading(); }));
    EXPECT_EQ(lastForm(server, "executive_sales_summary_report").back(), (std::pair<QString, QString>{"terminal_id", "4"}));

    // The PDF of the Summary tab, read back.
    RecordingPdfOutput out;
    // The recorder is not passed to the screen, yet receives what it shares, so it has to exist
    // before the export runs.
    testenv::run(s->exportPdf());
    ASSERT_EQ(out.shared.size(), 1u);
    EXPECT_EQ(out.shared[0].name, "Executive_Summary_2026-12-16_2026-12-16.pdf");
    const QString text = pdfText(out.shared[0].pdf);
    EXPECT_TRUE(text.contains("Executive Sales Summary")) << text.toStdString();
    // The \s+ takes up the padding between the columns, whose width depends on the layout.
    EXPECT_TRUE(QRegularExpression("CGST \\(9%\\)\\s+45\\.00").match(text).hasMatch()) << text.toStdString();
    EXPECT_TRUE(text.contains("Payment Mode"));
    // The PDF prints the payment type as the reply spells it, unlike the card with its upper-case
    // "CASH".
    EXPECT_TRUE(QRegularExpression("cash\\s+400\\.00").match(text).hasMatch());
    // The expense as its card shows it: its time and its cash amount.
    EXPECT_TRUE(QRegularExpression("Expense\\s+2026-12-16 18:20\\s+240\\.00").match(text).hasMatch()) << text.toStdString();

    // The item tab loads once; its PDF has the other name.
    s->selectTab(1);
    ASSERT_TRUE(settle([&] { return s->itemSummary().has_value() && !s->itemLoading(); }));
    EXPECT_EQ(server.requestsTo("item_summary_by_category_report").size(), 1u);
    // Leaving the tab and coming back uses the reply already held, so the count stays at 1.
    s->selectTab(0);
    s->selectTab(1);
    EXPECT_EQ(server.requestsTo("item_summary_by_category_report").size(), 1u);
    QCoreApplication::processEvents();
    EXPECT_EQ(s->findChild<QWidget *>("downloadAction"), nullptr); // on the Summary tab only
    testenv::run(s->exportPdf());
    // The recorder keeps earlier exports, so this one is the second entry.
    ASSERT_EQ(out.shared.size(), 2u);
    EXPECT_EQ(out.shared[1].name, "Item_Report_2026-12-16_2026-12-16.pdf");
    shot(s, "executive_items");

    // A summary search drops the item reply: the tab asks again next time.
    s->selectTab(0);
    testenv::run(s->searchCurrent());
    EXPECT_FALSE(s->itemSummary().has_value());
    EXPECT_FALSE(s->itemRequested());

    // The CSV address goes to the browser.
    RecordingLauncher launcher;
    // The test server's address is plain http, so the launcher has to accept that scheme.
    launcher.schemes = {"http"};
    testenv::run(s->download());
    EXPECT_EQ(lastForm(server, "download_report").back(), (std::pair<QString, QString>{"report_type", "executive_sales_summary_report"}));
    ASSERT_EQ(launcher.opened.size(), 1);
    EXPECT_EQ(launcher.opened[0], server.baseUrl() + "files/x.csv");

    // The slip carries the period and the pending count.
    PrinterInfo info;
    // Stands in for the printer on a local port. It must exist before the settings are filled in,
    // since they carry its port number.
    TcpCapture printer;
    info.papersize = "80mm";
    info.deviceType = "1";
    info.ip = "127.0.0.1";
    info.port = QString::number(printer.port());
    KeyConst::saveString("cash_printer_info", info.toText());
    testenv::run(s->printReport());
    // The slip is complete only when the connection has closed; read earlier, the bytes could be
    // cut short.
    ASSERT_TRUE(printer.waitForClosed(1));
    EXPECT_TRUE(printer.bytesOf(0).contains("16 Dec 2026"));
    EXPECT_TRUE(printer.bytesOf(0).contains("Executive Sales Summary"));
}

// Dates picked without a search load nothing: the PDF, its name and the slip
// name the period of the figures shown. A terminal chosen on the item tab
// leaves the summary tab's figures for the old one: it loads again when shown.
TEST_F(ReportHub, ExecutiveSummaryExportsNameThePeriodOfTheFiguresShown)
{
    server.setReply("get_terminals",
                    Reply::json(Json{{"success", 1}, {"terminals", Json::array({Json{{"id", "4"}, {"name", "Till 1"}, {"code", "T1"}}})}}));
    server.setReply("executive_sales_summary_report", Reply::json(summaryReply()));
    server.setReply("item_summary_by_category_report", Reply::json(Json::parse(R"({"success":1,"total":1,"max":1,"min":1,
        "avg":1,"categories":[{"category_name":"Drinks","sub_total":1,"items":[{"name":"Masala Chai","code":"T01","qty":1}]}]})")));
    auto *s = show(std::make_unique<ExecutiveSalesSummaryScreen>(), kLandscape);
    ASSERT_TRUE(settle([&] { return s->summary().has_value() && !s->summaryLoading(); }));
    // The picker's answer is queued before pickDate() opens it.
    DialogScript::push("TrevkoDatePicker", QVariant(QDate(2026, 12, 1)));
    testenv::run(s->pickDate(true));
    ASSERT_EQ(s->startDt(), QDate(2026, 12, 1));

    RecordingPdfOutput out;
    // The start date is already 1 December, but the figures loaded are for the 16th, and the
    // export must go by those.
    testenv::run(s->exportPdf());
    ASSERT_EQ(out.shared.size(), 1u);
    EXPECT_EQ(out.shared[0].name, "Executive_Summary_2026-12-16_2026-12-16.pdf");
    const QString text = pdfText(out.shared[0].pdf);
    // The absence of the wrong date would also hold for an empty text, so the right one is checked
    // too.
    EXPECT_FALSE(text.contains("01 Dec 2026")) << text.toStdString();
    EXPECT_TRUE(text.contains("16 Dec 2026")) << text.toStdString();

    TcpCapture printer;
    cashPrinter(printer);
    testenv::run(s->printReport());
    ASSERT_TRUE(printer.waitForClosed(1));
    EXPECT_FALSE(printer.bytesOf(0).contains("01 Dec 2026"));
    EXPECT_TRUE(printer.bytesOf(0).contains("16 Dec 2026"));

    // The item tab loads with the dates now picked, and names those.
    s->selectTab(1);
    ASSERT_TRUE(settle([&] { return s->itemSummary().has_value() && !s->itemLoading(); }));
    EXPECT_EQ(formOf("item_summary_by_category_report")["start_date"], "2026-12-01");
    testenv::run(s->exportPdf());
    ASSERT_EQ(out.shared.size(), 2u);
    // Start 1 December as picked, end still the 16th: the item report was loaded after the pick,
    // so its name has both.
    EXPECT_EQ(out.shared[1].name, "Item_Report_2026-12-01_2026-12-16.pdf");

    // A terminal chosen there: back on the summary tab, its figures load for it.
    const size_t summaries = server.requestsTo("executive_sales_summary_report").size();
    s->chooseTerminal("4");
    ASSERT_TRUE(settle([&] { return server.requestsTo("item_summary_by_category_report").size() == 2 && !s->itemLoading(); }));
    // Choosing a terminal on the item tab reloads that tab alone; the summary waits until it is
    // shown.
    EXPECT_EQ(server.requestsTo("executive_sales_summary_report").size(), summaries);
    s->selectTab(0);
    ASSERT_TRUE(settle([&] { return server.requestsTo("executive_sales_summary_report").size() == summaries + 1 && !s->summaryLoading(); }));
    EXPECT_EQ(lastForm(server, "executive_sales_summary_report").back(), (std::pair<QString, QString>{"terminal_id", "4"}));
    // The late reload also takes up the start date picked earlier, so the next export is named
    // from 1 December.
    EXPECT_EQ(formOf("executive_sales_summary_report")["start_date"], "2026-12-01");
    testenv::run(s->exportPdf());
    ASSERT_EQ(out.shared.size(), 3u);
    EXPECT_EQ(out.shared[2].name, "Executive_Summary_2026-12-01_2026-12-16.pdf");
}

TEST_F(ReportHub, ExecutiveSummaryDownloadOpensOnlyWebAddresses)
{
    server.setReply("get_terminals", Reply::json(Json{{"success", 1}, {"terminals", Json::array()}}));
    server.setReply("executive_sales_summary_report", Reply::json(summaryReply()));
    auto *s = show(std::make_unique<ExecutiveSalesSummaryScreen>(), kLandscape);
    ASSERT_TRUE(settle([&] { return s->summary().has_value(); }));
    // A launcher that would open anything, as the desktop's opens every file: address.
    RecordingLauncher launcher;
    launcher.schemes = {"https", "http", "file", "ftp", "smb", "javascript", "mailto"};
    struct Case {
        QString address;
        bool opened;
    };
    // Only http and https may reach the launcher. The launcher accepts each scheme listed here, so
    // a refusal can come only from the screen.
    const Case cases[] = {
        {"https://reports.demo.mart/files/summary.csv", true},
        {server.baseUrl() + "files/x.csv", true}, // the test server's own http address
        {"file:///etc/passwd", false},
        {"file://127.0.0.1/home/cashier/.bashrc", false},
        {"ftp://127.0.0.1/x.csv", false},
        {"smb://127.0.0.1/share/x.csv", false},
        {"javascript:alert(1)", false},
        {"mailto:a@b.in", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        // Emptied for each case, so the comparison below sees this address or nothing.
        launcher.opened.clear();
        server.setReply("download_report", Reply::json(Json{{"success", 1}, {"file_url", c.address.toStdString()}}));
        testenv::run(s->download());
        EXPECT_EQ(launcher.opened, c.opened ? QStringList{c.address} : QStringList{});
    }
}

TEST_F(ReportHub, ExecutiveSummaryWithoutDataAndDatePicks)
{
    server.setReply("get_terminals", Reply::json(Json{{"success", 1}, {"terminals", Json::array()}}));
    server.setReply("executive_sales_summary_report", Reply::json(Json{{"success", 0}, {"message", "none"}}));
    auto *s = show(std::make_unique<ExecutiveSalesSummaryScreen>(), kPortrait);
    // No summary will ever arrive here, so the wait is for the request to be sent and its loading
    // to end.
    ASSERT_TRUE(settle([&] { return !server.requestsTo("executive_sales_summary_report").empty() && !s->summaryLoading(); }));
    EXPECT_FALSE(s->summary().has_value());
    EXPECT_EQ(labelText(s, "emptyText"), "No data for this range");
    EXPECT_EQ(s->findChild<QWidget *>("terminalChoice"), nullptr);
    auto *print = s->findChild<QToolButton *>("printAction");
    ASSERT_NE(print, nullptr);
    // Printing needs figures and is disabled without them, while the download stays available.
    EXPECT_FALSE(print->isEnabled());
    EXPECT_TRUE(s->findChild<QToolButton *>("downloadAction")->isEnabled());
    // A start after the end moves the end with it.
    DialogScript::push("TrevkoDatePicker", QVariant(QDate(2026, 12, 10)));
    // The end becomes the 10th; the start then picked, the 12th, lies after it and pulls the end
    // along to the 12th.
    testenv::run(s->pickDate(false));
    DialogScript::push("TrevkoDatePicker", QVariant(QDate(2026, 12, 12)));
    testenv::run(s->pickDate(true));
    EXPECT_EQ(s->startDt(), QDate(2026, 12, 12));
    EXPECT_EQ(s->endDt(), QDate(2026, 12, 12));
    // Still the one request from opening the screen: picking dates does not search.
    EXPECT_EQ(server.requestsTo("executive_sales_summary_report").size(), 1u);
    RecordingPdfOutput out;
    // Without a summary the export runs to its end but shares no file.
    testenv::run(s->exportPdf());
    EXPECT_TRUE(out.shared.empty());
}
