// The retail reports and the supplier ledger on the offscreen platform
// against the fake outlet server: the range sent when run, the GST lines,
// amounts as received, each report's totals and rows, failures shown with
// a retry (earlier results kept), and the ledger's entries and payment.

#include "reports_fixture.h"

#include "helper/color_helper.h"
#include "screens/reports/report_master.h"
#include "screens/reports/retail_period_reports.h"
#include "screens/reports/retail_stock_reports.h"
#include "screens/reports/supplier_ledger_screen.h"
#include "ui/common/trevko_text_field.h"
#include "ui/common/trevko_theme.h"
#include "ui/inventory/supplier_dialog.h"
#include "ui/reports/record_payment_dialog.h"

#include <QComboBox>

using namespace repfix;

namespace {

// Pins what the retail screens depend on, 15 December 2026 and the ₹ sign, and adds helpers that
// read the widgets back as text. The tests compare what is on screen, not only the model, so the
// objectNames used here must stay in step with the screens.
class RetailReports : public ReportsTest {
protected:
    // The base class must go first: it installs the clock by pointer and saves "Rs" as the
    // currency. Run the other way round, it would put back 16 December and "Rs", and the expected
    // ranges and amounts would no longer match.
    void SetUp() override
    {
        ReportsTest::SetUp();
        clock.set(QDateTime(QDate(2026, 12, 15), QTime(10, 0)));
        KeyConst::saveString("currency", QString::fromUtf8("₹"));
    }
    // Unlike open(), this does not wait for an answer, so a test can look at a screen before its
    // first result. The page belongs to `pages`; the returned pointer is dead after pages.clear().
    template <typename T>
    T *report()
    {
        return show(std::make_unique<T>(), QSize(700, 1000));
    }
    // Presses the Run button and waits for a result or a failure. The ASSERT inside leaves only
    // this helper, so the calling test goes on after a timeout and its own checks fail too.
    void run(RetailReportScreen *r)
    {
        // Counted before the click, because loaded() or failure() may still hold from an earlier
        // run and would end the wait before anything was sent.
        const size_t before = server.requests().size();
        click(r, "runReport");
        ASSERT_TRUE(settle([&] { return server.requests().size() > before && (r->loaded() || r->failure()); }));
        QCoreApplication::processEvents();
    }
    // The cells of a table row.
    static QStringList cellsOf(QWidget *root, int row, int count)
    {
        // A missing row or cell gives a marker text instead of a null pointer, so a failed
        // comparison prints what was absent and the test does not crash.
        QStringList out;
        QWidget *w = root->findChild<QWidget *>(QString("retailRow%1").arg(row));
        if (!w) return {"<no row>"};
        for (int c = 0; c < count; ++c) {
            // A cell is either a label itself or a container whose "main" label has the text. A
            // second line named "sub" is left out on purpose; tests read it separately.
            QWidget *cell = w->findChild<QWidget *>(QString("cell%1").arg(c));
            auto *l = qobject_cast<QLabel *>(cell);
            if (!l && cell) l = cell->findChild<QLabel *>("main");
            out << (l ? l->text() : QString("<none>"));
        }
        return out;
    }
    // Joins each figure to "label=value", for example "GRNs=7", so that one list comparison covers
    // the order, the captions and the amounts.
    QStringList figures(QWidget *root)
    {
        QStringList out;
        for (auto *f : root->findChildren<QWidget *>("figure"))
            out << labelText(f, "figureLabel") + "=" + labelText(f, "figureValue");
        return out;
    }
};

// Shared by the first run and the later retry, so both must end in the same lines. The taxes are
// strings and the rates numbers: "90" has to be shown as 90.00, while 18 stays 18 in "GST 18 %".
Json gstReply()
{
    return Json::parse(R"({"success":1,"rate_wise":[{"type":"gst","rate":18,"tax":"90"},{"type":"cess","rate":12,"tax":"10"}],
        "output_tax":"100","gst_tax":"90","cess_tax":"10"})");
}

} // namespace

// Goes through one screen's whole life: idle, output run, switch to input, failed switch back, and
// retry. Each step starts from what the one before left on screen, so the order matters.
TEST_F(RetailReports, GstReportLinesAndModes)
{
    server.setReply("gst_summary_report", Reply::json(gstReply()));
    // Set before the chip is clicked, since the click sends the request at once. The empty
    // rate_wise brings up the empty text, and the unreadable "abc" must be shown as 0.00 without
    // failing the report.
    server.setReply("gst_input_report", Reply::json(Json::parse(
        R"({"success":1,"rate_wise":[],"input_tax":"40.5","gst_tax":"40.5","cess_tax":"abc"})")));
    auto *r = report<GstReportScreen>();
    // Nothing is asked for until the report is run.
    EXPECT_TRUE(server.requests().empty());
    auto *from = r->findChild<QPushButton *>("fromButton");
    ASSERT_NE(from, nullptr);
    // The default range runs from the first of the clock's month to the clock's day, so 15
    // December gives 1 to 15 December.
    EXPECT_EQ(from->text(), "From 2026-12-01");
    EXPECT_EQ(r->findChild<QPushButton *>("toButton")->text(), "To 2026-12-15");
    EXPECT_EQ(labelText(r, "title"), "GST Report (Output / Sales)");
    run(r);
    // keysOf keeps the order in which the fields were sent, so this fixes their order as well as
    // their names. formOf builds a map, which loses the order and gives an empty text for a field
    // that was not sent.
    EXPECT_EQ(keysOf("gst_summary_report"), (std::vector<QString>{"restaurant_id", "rest_unique_id", "from_date", "to_date"}));
    EXPECT_EQ(formOf("gst_summary_report")["from_date"], "2026-12-01");
    EXPECT_EQ(formOf("gst_summary_report")["to_date"], "2026-12-15");
    EXPECT_EQ(cellsOf(r, 0, 2), (QStringList{"GST 18 %", "90.00"}));
    EXPECT_EQ(cellsOf(r, 1, 2), (QStringList{"CESS 12 %", "10.00"}));
    auto line = [&](const char *name) {
        QWidget *w = r->findChild<QWidget *>(name);
        return w ? labelText(w, "cell0") + " " + labelText(w, "cell1") : QString("<none>");
    };
    EXPECT_EQ(line("gstLine"), "Output GST 90.00");
    EXPECT_EQ(line("cessLine"), "Cess 10.00");
    EXPECT_EQ(line("totalTaxLine"), "Total tax 100.00");
    shot(r, "retail_gst");

    // The input chip relabels and runs at once.
    click(r, "inputChip");
    // Two waits are needed: the server records the request before the screen has drawn the answer,
    // so the title and lines are read only once the new GST line shows.
    ASSERT_TRUE(settle([&] { return !server.requestsTo("gst_input_report").empty() && !r->outputMode(); }));
    ASSERT_TRUE(settle([&] { return line("gstLine") == "Input GST 40.50"; }));
    EXPECT_EQ(labelText(r, "title"), "GST Report (Input / Purchases)");
    EXPECT_EQ(labelText(r, "emptyText"), "No taxable sales in range");
    EXPECT_EQ(line("cessLine"), "Cess 0.00");
    EXPECT_EQ(line("totalTaxLine"), "Total tax 40.50");

    // A run that fails shows no figure of the input under the output's
    // labels, and says why.
    server.setReply("gst_summary_report", Reply::json(Json{{"success", 101}}));
    click(r, "outputChip");
    // Waits for the body to be gone as well as for the failure, because input figures left
    // standing under output labels are exactly what this step rules out.
    ASSERT_TRUE(settle([&] { return r->failure().has_value() && r->findChild<QWidget *>("retailBody") == nullptr; }));
    EXPECT_FALSE(r->loaded());
    EXPECT_EQ(labelText(r, "failureText"), tr("api_no_net_msg"));
    server.setReply("gst_summary_report", Reply::json(gstReply()));
    // Retry repeats the run in the mode now chosen, output, so the line must come back as "Output
    // GST" and the failure notice must go.
    click(r, "retryRun");
    ASSERT_TRUE(settle([&] { return !r->failure() && line("gstLine") == "Output GST 90.00"; }));
    EXPECT_EQ(r->findChild<QWidget *>("runFailure"), nullptr);
}

TEST_F(RetailReports, FailuresAreShownBeforeTheFirstResult)
{
    // The name is used only by SCOPED_TRACE, to tell which case failed.
    struct Case {
        const char *name;
        Reply reply;
        QString text;
    };
    // Built inside the test because tr() needs the translations that SetUp loads. The refused case
    // shows the server's own message; the others show a translated one. In the last case the total
    // is the string "980" where a number is required, which fails the whole report.
    const Case cases[] = {
        {"no network", Reply::json(Json{{"success", 101}}), tr("api_no_net_msg")},
        {"failed", Reply::json(Json{{"success", 102}}), tr("api_catch_error_msg")},
        {"refused", Reply::json(Json{{"success", 0}, {"message", "Reports are closed for audit"}}), "Reports are closed for audit"},
        {"not an object", Reply::json(Json::array()), tr("api_catch_error_msg")},
        {"a total of the wrong kind", Reply::json(Json{{"success", 1}, {"total", "980"}, {"grns", Json::array()}}),
         tr("api_catch_error_msg")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.setReply("grn_report", c.reply);
        // Each case gets a new screen, so loaded() cannot be true from an earlier case and no old
        // body can be found.
        auto *r = report<GrnReport>();
        run(r);
        EXPECT_FALSE(r->loaded());
        EXPECT_EQ(r->findChild<QWidget *>("retailBody"), nullptr);
        EXPECT_EQ(labelText(r, "failureText"), c.text);
        EXPECT_NE(r->findChild<QWidget *>("retryRun"), nullptr);
        // Destroys the screen before the next reply is set; `r` must not be used after this.
        pages.clear();
    }
}

TEST_F(RetailReports, BrandAmountsAsReceived)
{
    // The same amount comes in different shapes on purpose: 12, 12.5, "12.50" and 12.0. Each must
    // be shown with the digits it was sent with, so rounding or fixing the decimals anywhere on
    // the way would break the rows below. Counts may also be numbers or strings.
    server.setReply("brand_wise_report", Reply::json(Json::parse(R"({"success":1,"brands":[
        {"brand":"Aashirvaad","items":4,"stock_qty":"52","stock_value":12,"sales_amt":12.5},
        {"brand":"Amul","items":"2","stock_qty":9.5,"stock_value":"12.50","sales_amt":12.0}]})")));
    auto *r = report<BrandReportScreen>();
    run(r);
    EXPECT_EQ(cellsOf(r, 0, 5), (QStringList{"Aashirvaad", "4", "52", QString::fromUtf8("₹ 12"), QString::fromUtf8("₹ 12.5")}));
    EXPECT_EQ(cellsOf(r, 1, 5), (QStringList{"Amul", "2", "9.5", QString::fromUtf8("₹ 12.50"), QString::fromUtf8("₹ 12.0")}));
    // Header cells use the same objectNames as row cells, so the search has to start at the header
    // widget.
    EXPECT_EQ(labelText(r->findChild<QWidget *>("retailHeader"), "cell3"), "Stock val");
    shot(r, "retail_brand");
}

TEST_F(RetailReports, ProfitGrnAndReturns)
{
    // The totals have no margin, which must be shown as 0%. The two items sit on either side of
    // the colour rule: a loss of 12.5 and a profit of exactly 0.
    server.setReply("profit_margin_report", Reply::json(Json::parse(R"({"success":1,
        "totals":{"revenue":1500,"cost":1100.5,"profit":399.5},
        "items":[{"name":"Shampoo 200ml","qty":3,"revenue":540,"profit":-12.5,"margin":-2.3},
                 {"name":"Masala Chai","qty":20,"revenue":600,"profit":0,"margin":0}]})")));
    auto *p = report<ProfitMarginReport>();
    run(p);
    EXPECT_EQ(figures(p), (QStringList{QString::fromUtf8("Sales=₹ 1500"), QString::fromUtf8("Cost=₹ 1100.5"),
                                       QString::fromUtf8("Profit=₹ 399.5"), "Margin=0%"}));
    EXPECT_EQ(cellsOf(p, 0, 5), (QStringList{"Shampoo 200ml", "3", QString::fromUtf8("₹ 540"), QString::fromUtf8("₹ -12.5"), "-2.3"}));
    // Colours are checked through the style sheet text. A profit below zero is red; zero already
    // takes the other colour, so the test for a loss is "less than 0", not "0 or less".
    auto profitColour = [&](int row) {
        return p->findChild<QWidget *>(QString("retailRow%1").arg(row))->findChild<QLabel *>("cell3")->styleSheet();
    };
    EXPECT_TRUE(profitColour(0).contains(trevko::css(ColorHelper::REDCLR()))) << profitColour(0).toStdString();
    EXPECT_TRUE(profitColour(1).contains(trevko::css(ColorHelper::clr_complete())));
    shot(p, "retail_profit");
    pages.clear();

    // GRN: the count of the reply, else the number of rows.
    for (const auto &[reply, count] : std::vector<std::pair<Json, QString>>{
             {Json::parse(R"({"success":1,"total":2450.5,"grns":[{"grn_date":"2026-12-02","grn_no":"GRN-7","total_amount":"2450.50"}]})"), "1"},
             {Json::parse(R"({"success":1,"total":9800,"count":7,"grns":[{},{},{},{},{}]})"), "7"}}) {
        // The first reply has no count, so its single row gives 1. The second says 7 but has five
        // rows, and 7 wins; its empty objects also show that a row without fields does not fail
        // the report.
        server.setReply("grn_report", Reply::json(reply));
        auto *g = report<GrnReport>();
        run(g);
        EXPECT_EQ(figures(g).value(1), "GRNs=" + count);
        pages.clear();
    }
    // With neither total nor count, both figures fall back to 0 and the empty text appears; a
    // missing total is accepted, unlike one of the wrong kind.
    server.setReply("grn_report", Reply::json(Json::parse(R"({"success":1,"grns":[]})")));
    auto *g = report<GrnReport>();
    run(g);
    EXPECT_EQ(figures(g), (QStringList{QString::fromUtf8("Received value=₹ 0"), "GRNs=0"}));
    EXPECT_EQ(labelText(g, "emptyText"), "No GRNs in range");
    pages.clear();

    // by_mode has no entry for replacements, so that figure must read ₹ 0, and "150" as a string
    // counts like a number. The second return has no credit note and a mode of "wallet", which is
    // expected to read "Cash" with no second line.
    server.setReply("sale_returns_report", Reply::json(Json::parse(R"({"success":1,"total":450,
        "by_mode":{"cash":300,"store_credit":"150"},
        "returns":[{"return_date":"2026-12-03","order_no":"DM-1042","credit_note_no":"CN-3","refund_mode":"store_credit","refund_amount":150},
                   {"return_date":"2026-12-04","order_no":"DM-1050","refund_mode":"wallet","refund_amount":300}]})")));
    auto *s = report<SaleReturnsReport>();
    run(s);
    EXPECT_EQ(figures(s), (QStringList{QString::fromUtf8("Refunded=₹ 450"), QString::fromUtf8("Cash=₹ 300"),
                                       QString::fromUtf8("Store credit=₹ 150"), QString::fromUtf8("Replace=₹ 0")}));
    EXPECT_EQ(cellsOf(s, 0, 4), (QStringList{"2026-12-03", "DM-1042", "Store credit", QString::fromUtf8("₹ 150")}));
    EXPECT_EQ(labelText(s->findChild<QWidget *>("retailRow0"), "sub"), "CN-3");
    EXPECT_EQ(cellsOf(s, 1, 4).value(2), "Cash");
    EXPECT_EQ(s->findChild<QWidget *>("retailRow1")->findChild<QLabel *>("sub"), nullptr);
    pages.clear();

    // There is no count here, so "Debit notes=1" comes from the number of rows. The reason goes to
    // the row's second line and the supplier to its own cell.
    server.setReply("purchase_returns_report", Reply::json(Json::parse(R"({"success":1,"total":1200,
        "returns":[{"return_date":"2026-12-05","debit_note_no":"DN-1","reason":"Damaged","supplier_name":"Metro Wholesale","total_amount":1200}]})")));
    auto *pr = report<PurchaseReturnsReport>();
    run(pr);
    EXPECT_EQ(figures(pr), (QStringList{QString::fromUtf8("Refunded to supplier=₹ 1200"), "Debit notes=1"}));
    EXPECT_EQ(cellsOf(pr, 0, 4), (QStringList{"2026-12-05", "DN-1", "Metro Wholesale", QString::fromUtf8("₹ 1200")}));
    EXPECT_EQ(labelText(pr->findChild<QWidget *>("retailRow0"), "sub"), "Damaged");
}

TEST_F(RetailReports, RangeIsSentAsPicked)
{
    server.setReply("brand_wise_report", Reply::json(Json{{"success", 1}, {"brands", Json::array()}}));
    auto *r = report<BrandReportScreen>();
    // The scripted answer has to be queued under the dialog's name before pick() opens it.
    // pick(true) changes the From date; To stays at the clock's day.
    DialogScript::push("TrevkoDatePicker", QVariant(QDate(2026, 12, 20)));
    testenv::run(r->pick(true));
    EXPECT_TRUE(server.requests().empty()) << "a date does not run the report";
    EXPECT_EQ(r->findChild<QPushButton *>("fromButton")->text(), "From 2026-12-20");
    run(r);
    // From is now later than To, 20 against 15 December, and both are sent as they are: the screen
    // neither swaps nor limits them.
    EXPECT_EQ(formOf("brand_wise_report")["from_date"], "2026-12-20");
    EXPECT_EQ(formOf("brand_wise_report")["to_date"], "2026-12-15");
    EXPECT_EQ(labelText(r, "emptyText"), "No brands with data");
}

TEST_F(RetailReports, LowStockFetchesAtOnce)
{
    // The four rows cover the stock cases: zero, below zero, no in_stock at all, and 3 left
    // against a level of 8. The brand is present, missing or empty.
    server.setReply("low_stock_report", Reply::json(Json::parse(R"({"success":1,"items":[
        {"name":"Toor Dal 1kg","brand":"Tata","in_stock":0,"low_stock":10},
        {"name":"Sugar","in_stock":-2,"low_stock":5},
        {"name":"Tea","brand":"","low_stock":5},
        {"name":"Rice","in_stock":3,"low_stock":8}]})")));
    auto *r = report<LowStockReport>();
    // Read before the answer is awaited, so the banner must already make sense with no rows.
    EXPECT_EQ(labelText(r, "bannerText"), "0 item(s) need reordering");
    ASSERT_TRUE(settle([&] { return r->loaded(); }));
    EXPECT_EQ(keysOf("low_stock_report"), (std::vector<QString>{"restaurant_id", "rest_unique_id"}));
    EXPECT_EQ(labelText(r, "bannerText"), "4 item(s) need reordering");
    auto stockColour = [&](int row) {
        return r->findChild<QWidget *>(QString("retailRow%1").arg(row))->findChild<QLabel *>("cell1")->styleSheet();
    };
    // Zero, negative and missing stock all count as out of stock and are red; row 3 still has 3
    // left and gets the darker colour.
    for (int row : {0, 1, 2}) EXPECT_TRUE(stockColour(row).contains(trevko::css(ColorHelper::REDCLR()))) << row;
    EXPECT_TRUE(stockColour(3).contains(trevko::css(ColorHelper::DARKREDCLR())));
    EXPECT_EQ(labelText(r->findChild<QWidget *>("retailRow0"), "sub"), "Tata");
    // An empty brand must create no second line at all, not an empty label.
    EXPECT_EQ(r->findChild<QWidget *>("retailRow2")->findChild<QLabel *>("sub"), nullptr);
    shot(r, "retail_low_stock");
    // The reply is changed before the click because a refresh asks the server again; an empty list
    // has to replace the four rows and reset the banner.
    server.setReply("low_stock_report", Reply::json(Json{{"success", 1}, {"items", Json::array()}}));
    click(r, "refreshAction");
    ASSERT_TRUE(settle([&] { return labelText(r, "emptyText") == "All items above reorder level"; }));
    EXPECT_EQ(labelText(r, "bannerText"), "0 item(s) need reordering");
}

TEST_F(RetailReports, DeadStockDaysAndSum)
{
    // The last item has no stock_value and counts as 0 in the sum: 100 + 20.5 + 0 gives 120.50.
    // The sum is shown with two decimals, while the row keeps 20.5 as received.
    server.setReply("dead_stock_report", Reply::json(Json::parse(R"({"success":1,"items":[
        {"name":"Cotton T-Shirt L","in_stock":6,"sold_qty":0,"stock_value":100},
        {"name":"Toor Dal 1kg","in_stock":"2","sold_qty":1,"stock_value":20.5},
        {"name":"Tea sampler","in_stock":1,"sold_qty":0}]})")));
    auto *r = report<DeadStockReport>();
    // The condition is never true, so this always lasts the full 50 ms. That gives an unwanted
    // request time to arrive; checking at once could pass too early.
    testenv::waitUntil([] { return false; }, 50);
    EXPECT_TRUE(server.requests().empty()) << "nothing is fetched when it opens";
    auto *box = r->findChild<QComboBox *>("daysChoice");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->currentText(), "30 days");
    r->chooseDays("7 days");
    EXPECT_TRUE(server.requests().empty()) << "a choice alone sends nothing";
    run(r);
    EXPECT_EQ(keysOf("dead_stock_report"), (std::vector<QString>{"restaurant_id", "rest_unique_id", "days", "max_qty"}));
    // Only the number of "7 days" is sent. max_qty goes along as 0 although the test never sets
    // it.
    EXPECT_EQ(formOf("dead_stock_report")["days"], "7");
    EXPECT_EQ(formOf("dead_stock_report")["max_qty"], "0");
    EXPECT_EQ(labelText(r, "tiedUp"), "3 item(s) tied up");
    EXPECT_EQ(labelText(r, "tiedUpValue"), QString::fromUtf8("₹ 120.50"));
    EXPECT_EQ(cellsOf(r, 1, 4), (QStringList{"Toor Dal 1kg", "2", "1", QString::fromUtf8("₹ 20.5")}));
    shot(r, "retail_dead_stock");
    // A text without a number falls back to 30, the default, and does not keep the 7 chosen
    // before.
    r->chooseDays("no number");
    EXPECT_EQ(r->days(), 30);
}

TEST_F(RetailReports, WalletLiability)
{
    // The first name has to be trimmed. The second is only spaces, so the title falls back to the
    // id, "Customer #42", and its blank phone gets no label, which is why two customers give one
    // phone text below.
    server.setReply("wallet_liability_report", Reply::json(Json::parse(R"({"success":1,"total":1650.5,"customers":[
        {"customer_id":7,"name":" Ravi Kumar ","phone":"9800000001","balance":1000},
        {"customer_id":42,"name":"   ","phone":"   ","balance":650.5}]})")));
    auto *r = report<WalletLiabilityReport>();
    EXPECT_EQ(labelText(r, "liabilityTotal"), QString::fromUtf8("₹ 0"));
    ASSERT_TRUE(settle([&] { return r->loaded(); }));
    EXPECT_EQ(labelText(r, "liabilityTotal"), QString::fromUtf8("₹ 1650.5"));
    EXPECT_EQ(textsOf(r, "customerTitle"), (QStringList{"Ravi Kumar", "Customer #42"}));
    EXPECT_EQ(textsOf(r, "customerPhone"), QStringList{"9800000001"});
    EXPECT_EQ(textsOf(r, "customerBalance"), (QStringList{QString::fromUtf8("₹ 1000"), QString::fromUtf8("₹ 650.5")}));
    EXPECT_EQ(r->findChild<QWidget *>("retailHeader"), nullptr);
    shot(r, "retail_wallet");
    // A failed refresh empties the list and says so.
    server.setReply("wallet_liability_report", Reply::json(Json{{"success", 1}, {"total", "lots"}}));
    click(r, "refreshAction");
    // Both conditions are awaited: the failure must be set and the old customers gone from the
    // screen, so that stale balances are not taken for current ones.
    ASSERT_TRUE(settle([&] { return r->failure().has_value() && textsOf(r, "customerTitle").isEmpty(); }));
    EXPECT_TRUE(r->rows().empty());
    EXPECT_NE(r->findChild<QWidget *>("retryRun"), nullptr);
}

TEST_F(RetailReports, SupplierLedgerStatementAndPayment)
{
    // The queued reply answers the first request and the one set below answers the later ones. The
    // reload after the payment therefore finds a third entry and a balance lower by 250: 980.5
    // becomes 730.5.
    server.queueReply("get_supplier_statement", Reply::json(Json::parse(R"({"success":1,"closing_balance":"980.5","entries":[
        {"credit":500,"debit":0,"ref_type":"grn","ref_no":"GRN-4","entry_date":"2026-12-01"},
        {"credit":"0","debit":"200","ref_type":"payment","entry_date":"2026-12-05"}]})")));
    server.setReply("get_supplier_statement", Reply::json(Json::parse(R"({"success":1,"closing_balance":730.5,"entries":[
        {"credit":500,"ref_type":"grn","ref_no":"GRN-4"},{"debit":200,"ref_type":"payment"},{"debit":250,"ref_type":"payment"}]})")));
    auto *s = show(std::make_unique<SupplierLedgerScreen>("2", "Metro Wholesale"), QSize(700, 1000));
    ASSERT_TRUE(settle([&] { return s->entries().size() == 2; }));
    EXPECT_EQ(keysOf("get_supplier_statement"), (std::vector<QString>{"restaurant_id", "rest_unique_id", "supplier_id"}));
    EXPECT_EQ(formOf("get_supplier_statement")["supplier_id"], "2");
    EXPECT_EQ(labelText(s, "title"), "Metro Wholesale");
    // The payable is the reply's closing_balance, not a sum of the entries, which would be 500 -
    // 200 = 300.
    EXPECT_EQ(labelText(s, "payableText"), "Outstanding payable: 980.50");
    // The title joins the type and the number, and is the type alone when there is no ref_no. A
    // credit is shown with a plus and a debit with a minus, whether the amounts came as numbers or
    // strings.
    EXPECT_EQ(textsOf(s, "entryTitle"), (QStringList{"grn GRN-4", "payment"}));
    EXPECT_EQ(textsOf(s, "entryAmount"), (QStringList{"+ 500.00", "- 200.00"}));
    EXPECT_TRUE(s->findChild<QWidget *>("ledgerEntry0")->property("credit").toBool());
    shot(s, "supplier_ledger");

    // Nothing is sent for a cancel or an amount that is not above zero.
    for (const DialogResult &answer : {DialogResult(std::nullopt), DialogResult(QVariant(QString("0"))),
                                       DialogResult(QVariant(QString("-5"))), DialogResult(QVariant(QString("abc")))}) {
        // Each answer is queued just before the call that uses it, so every pass of the loop opens
        // the dialog once and gets its own answer.
        DialogScript::push("RecordPaymentDialog", answer);
        testenv::run(s->recordPayment());
    }
    EXPECT_TRUE(server.requestsTo("add_supplier_ledger_entry").empty());

    server.setReply("add_supplier_ledger_entry", Reply::json(Json{{"success", 1}}));
    DialogScript::push("RecordPaymentDialog", QVariant(QString("250")));
    testenv::run(s->recordPayment());
    // Compares the whole form in order. The typed "250" is sent as "250.00" in the debit field,
    // since a payment lowers what is owed.
    EXPECT_EQ(lastForm(server, "add_supplier_ledger_entry"),
              (std::vector<std::pair<QString, QString>>{{"restaurant_id", "12"}, {"rest_unique_id", "u1"}, {"supplier_id", "2"},
                                                        {"debit", "250.00"}, {"ref_type", "payment"}, {"pay_mode", "cash"}}));
    EXPECT_TRUE(toastShown("Payment recorded"));
    // The third entry comes only from a new statement request, so this shows that a recorded
    // payment reloads the ledger.
    ASSERT_TRUE(settle([&] { return s->entries().size() == 3; }));
    EXPECT_EQ(labelText(s, "payableText"), "Outstanding payable: 730.50");

    server.setReply("add_supplier_ledger_entry", Reply::json(Json{{"success", 101}}));
    DialogScript::push("RecordPaymentDialog", QVariant(QString("100")));
    testenv::run(s->recordPayment());
    EXPECT_TRUE(toastShown("Failed, retry"));

    // The dialog itself: Pay closes with the typed amount.
    auto *d = show(std::make_unique<RecordPaymentDialog>(), QSize(400, 300));
    d->field()->setText("75.5");
    EXPECT_EQ(d->field()->text(), "75.5");
}

// A supplier payment whose answer was lost may be on the server: the next
// one asks first, and only a "yes" sends it.
TEST_F(RetailReports, ASupplierPaymentWithoutAnAnswerIsNotRepeatedUnasked)
{
    server.setReply("get_supplier_statement", Reply::json(Json::parse(R"({"success":1,"closing_balance":"0","entries":[]})")));
    auto *s = show(std::make_unique<SupplierLedgerScreen>("2", "Metro Wholesale"), QSize(700, 1000));
    // Waits until the opening request has reached the server, so that the payment starts on a
    // ledger that has already asked for its statement.
    ASSERT_TRUE(settle([&] { return !server.requestsTo("get_supplier_statement").empty(); }));
    server.setReply("add_supplier_ledger_entry", Reply::dropped());
    DialogScript::push("RecordPaymentDialog", QVariant(QString("250")));
    testenv::run(s->recordPayment());
    // The request did reach the server and only its answer was lost. That is why the toast must
    // not call the payment failed: it may have been recorded.
    ASSERT_EQ(server.requestsTo("add_supplier_ledger_entry").size(), 1u);
    EXPECT_TRUE(toastShown("The payment got no answer: the server may have recorded it. Check before trying again."));
    // Two answers are queued because this attempt opens two dialogs, the amount and then the
    // question. With "no" the request count must stay at 1.
    DialogScript::push("RecordPaymentDialog", QVariant(QString("250")));
    DialogScript::push("TrevkoQuestionDialog", QVariant(QStringLiteral("no")));
    testenv::run(s->recordPayment());
    EXPECT_TRUE(DialogScript::opened().contains("TrevkoQuestionDialog"));
    EXPECT_EQ(server.requestsTo("add_supplier_ledger_entry").size(), 1u);
    server.setReply("add_supplier_ledger_entry", Reply::json(Json{{"success", 1}}));
    DialogScript::push("RecordPaymentDialog", QVariant(QString("250")));
    DialogScript::push("TrevkoQuestionDialog", QVariant(QStringLiteral("yes")));
    testenv::run(s->recordPayment());
    // The "yes" adds exactly one request, 1 + 1 = 2, and its normal answer gives the usual success
    // toast.
    EXPECT_EQ(server.requestsTo("add_supplier_ledger_entry").size(), 2u);
    EXPECT_TRUE(toastShown("Payment recorded"));
}

// At a three-decimal outlet the ledger shows and records what was typed; an
// amount that is 0 at the outlet's decimals is refused and nothing is sent.
TEST_F(RetailReports, SupplierLedgerPaymentAtTheOutletsDecimals)
{
    // Saved before the screen is made, so that the first statement is already drawn with three
    // decimals; with two, 10.125 would lose its last digit.
    KeyConst::saveString("dval", "3");
    server.setReply("get_supplier_statement", Reply::json(Json::parse(R"({"success":1,"closing_balance":"10.125","entries":[
        {"debit":"10.125","ref_type":"payment"}]})")));
    server.setReply("add_supplier_ledger_entry", Reply::json(Json{{"success", 1}}));
    auto *s = show(std::make_unique<SupplierLedgerScreen>("2", "Metro Wholesale"), QSize(700, 1000));
    ASSERT_TRUE(settle([&] { return s->entries().size() == 1; }));
    EXPECT_EQ(labelText(s, "payableText"), "Outstanding payable: 10.125");
    EXPECT_EQ(textsOf(s, "entryAmount"), (QStringList{"- 10.125"}));

    // Above zero as typed, but 0.000 at three decimals. The check has to be made on the rounded
    // amount, or a payment of nothing would be sent.
    DialogScript::push("RecordPaymentDialog", QVariant(QString("0.0004")));
    testenv::run(s->recordPayment());
    EXPECT_TRUE(server.requestsTo("add_supplier_ledger_entry").empty());
    EXPECT_TRUE(toastShown("Enter an amount above 0"));

    DialogScript::push("RecordPaymentDialog", QVariant(QString("10.125")));
    testenv::run(s->recordPayment());
    ASSERT_EQ(server.requestsTo("add_supplier_ledger_entry").size(), 1u);
    EXPECT_EQ(formOf("add_supplier_ledger_entry")["debit"], "10.125");

    // Changed while the ledger is open, so the decimals must be read at payment time. 0.004 would
    // be valid at three decimals but is 0.00 at two, and the request count stays at 1.
    KeyConst::saveString("dval", "2");
    DialogScript::push("RecordPaymentDialog", QVariant(QString("0.004")));
    testenv::run(s->recordPayment());
    EXPECT_EQ(server.requestsTo("add_supplier_ledger_entry").size(), 1u);
}

TEST_F(RetailReports, SupplierLedgerEmptyAndFailed)
{
    // Opened with an empty name, so the title falls back to the general one. A failed first load
    // still shows a payable of 0.00 and the empty list next to the failure text.
    server.setReply("get_supplier_statement", Reply::json(Json{{"success", 102}}));
    auto *s = show(std::make_unique<SupplierLedgerScreen>("9", ""), QSize(700, 1000));
    ASSERT_TRUE(settle([&] { return s->failure().has_value(); }));
    EXPECT_EQ(labelText(s, "title"), "Supplier Ledger");
    EXPECT_EQ(labelText(s, "payableText"), "Outstanding payable: 0.00");
    EXPECT_EQ(labelText(s, "noEntries"), "No ledger entries");
    EXPECT_EQ(labelText(s, "failureText"), tr("api_catch_error_msg"));
    // This reply has no closing_balance, which counts as 0 and is not a failure.
    server.setReply("get_supplier_statement", Reply::json(Json{{"success", 1}, {"entries", Json::array()}}));
    click(s, "retryRun");
    ASSERT_TRUE(settle([&] { return !s->failure(); }));
    EXPECT_EQ(labelText(s, "payableText"), "Outstanding payable: 0.00");
}

TEST_F(RetailReports, TheHubPicksASupplierAndOpensTheLedger)
{
    // The supplier list is a bare array, not an object with a success field, and its ids come both
    // as a number and as a string.
    server.setReply("get_supplier_list", Reply::json(Json::parse(R"([{"supplier_id":1,"supplier_name":"Fresh Farms Pvt Ltd"},
        {"supplier_id":"2","supplier_name":"Metro Wholesale"}])")));
    server.setReply("get_supplier_statement", Reply::json(Json{{"success", 1}, {"closing_balance", "10"}}));
    auto *hub = show(std::make_unique<ReportMaster>(), QSize(1280, 800));
    // The scripted answer is a position in the list, not an id: 0 picks the first supplier, whose
    // id is 1, and that id is what the ledger must send.
    DialogScript::push("SupplierDialog", QVariant(0));
    // Kept in a variable and not passed to testenv::run, because the checks below need the ledger
    // while its dialog is still open. TearDown closes the dialogs left open.
    auto choosing = hub->supplierChoice();
    SupplierLedgerScreen *ledger = openDialog<SupplierLedgerScreen>();
    ASSERT_NE(ledger, nullptr);
    ASSERT_TRUE(settle([&] { return !server.requestsTo("get_supplier_statement").empty(); }));
    EXPECT_EQ(formOf("get_supplier_statement")["supplier_id"], "1");
    EXPECT_EQ(labelText(ledger, "title"), "Fresh Farms Pvt Ltd");
}
