// The rules without widgets behind the stock, retail and day balance
// reports: the stock history's pages (a search drops a later page that is
// still loading), the expiry window and cells, the retail amount form and
// what a retail reply gives, the supplier ledger's entries and payment, the
// balance summary's sections (a count shows as a count, a past day does not
// end the session), the cash flow codes and the reprint report's bounds.

#include "rules/day_balance_rules.h"
#include "rules/retail_report_rules.h"
#include "rules/stock_report_rules.h"

#include <gtest/gtest.h>

#include <QStringList>

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {
using Json = nlohmann::ordered_json;
// Parsing raw text keeps the JSON type of each value, so 12, "12" and null stay different inputs.
// Malformed text throws, which fails the test that holds it.
Json j(const char *text) { return Json::parse(text); }
} // namespace

// --- the stock history ------------------------------------------------------------------

TEST(StockHistoryRules, CellsAndComment)
{
    // An empty optional in comment means the row shows no comment line at all, which is different
    // from a line with empty text.
    struct Case {
        const char *row;
        QStringList cells;
        std::optional<QString> comment;
    };
    const Case cases[] = {
        {R"({"item_name":"Tomato","product_no":"00002","category_name":"Vegetables","stock":2.5,"unit":"kg",
             "stock_type":"sale","date":"2026-12-16","time":"10:05","comment":"weighed"})",
         {"Tomato\n00002", "Vegetables", "2.5 kg", "sale", "2026-12-16 10:05"},
         QString("Comment: weighed")},
        {R"({"item_name":"Tea","product_no":"","category_name":"Beverages","stock":"12","unit":"pcs",
             "stock_type":"purchase","date":"2026-12-15","time":"09:00","comment":""})",
         {"Tea", "Beverages", "12 pcs", "purchase", "2026-12-15 09:00"},
         std::nullopt},
        {R"({"item_name":"Rice","category_name":"Groceries","stock":3,"unit":"pcs","stock_type":"damage",
             "date":"2026-12-14","time":"18:30"})",
         {"Rice", "Groceries", "3 pcs", "damage", "2026-12-14 18:30"},
         std::nullopt},
    };
    // The first row joins name and product number with a line break; an empty number (Tea) and an
    // absent one (Rice) both leave the name alone. Stock may be a number or a text: 2.5 gives "2.5
    // kg" and "12" gives "12 pcs".
    for (const Case &c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(stockReports::historyCells(j(c.row)), c.cells);
        // The label is passed in and put before the text, as in "Comment: weighed". An empty
        // comment and a missing one both give no value, so no bare label appears.
        EXPECT_EQ(stockReports::historyComment(j(c.row), "Comment"), c.comment);
    }
    // A fatal check, because the next lines index into the list.
    ASSERT_EQ(stockReports::stockTypes().size(), 7u);
    EXPECT_EQ(stockReports::stockTypes()[1].key, "damage");
    // The key and the label key differ for this type, so neither can be derived from the other.
    EXPECT_EQ(stockReports::stockTypes()[1].labelKey, "manual_consumption");
    EXPECT_EQ(stockReports::stockTypeIndex("sale_return"), 5);
    // An unknown key falls back to index 0, so a result of 0 does not prove that the key was
    // found.
    EXPECT_EQ(stockReports::stockTypeIndex("nonsense"), 0);
}

TEST(StockHistoryRules, PagesUntilAnEmptyOne)
{
    stockReports::StockHistoryPager p;
    // The pager returns a ticket when a request should be sent and an empty optional when none
    // should. The ticket has to be handed back to finish together with the reply.
    auto t1 = p.begin();
    ASSERT_TRUE(t1);
    EXPECT_EQ(t1->page, 1);
    // While t1 is unanswered, begin, loadMore and refresh are all refused. Callers must check the
    // optional before using its page.
    EXPECT_FALSE(p.begin()) << "one request at a time";
    EXPECT_FALSE(p.loadMore());
    EXPECT_FALSE(p.refresh());
    ASSERT_TRUE(p.finish(*t1, j(R"([{"item_name":"a"},{"item_name":"b"}])")));
    EXPECT_EQ(p.rows().size(), 2u);
    ASSERT_TRUE(p.reply());
    // After a page that is a list, the reply is an empty object and the entries are found in
    // rows(). A reply with members therefore signals something other than a normal list.
    EXPECT_EQ(*p.reply(), Json::object());

    auto t2 = p.loadMore();
    ASSERT_TRUE(t2);
    EXPECT_EQ(t2->page, 2);
    // Rows are appended, so 2 + 1 gives 3. A page shorter than the one before does not end the
    // list; it takes an empty page to do that.
    ASSERT_TRUE(p.finish(*t2, j(R"([{"item_name":"c"}])")));
    EXPECT_EQ(p.rows().size(), 3u);
    auto t3 = p.loadMore();
    ASSERT_TRUE(t3);
    // The empty page 3 is still accepted; it sets the ended state and leaves the 3 loaded rows in
    // place.
    ASSERT_TRUE(p.finish(*t3, Json::array()));
    EXPECT_TRUE(p.ended());
    EXPECT_EQ(p.rows().size(), 3u);
    EXPECT_FALSE(p.loadMore()) << "the list ended";

    // A refresh leaves the ended state and starts again from page 1.
    auto r = p.refresh();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->page, 1);
    EXPECT_FALSE(p.ended());
    // The rows are cleared when the refresh is asked for, before its reply arrives.
    EXPECT_TRUE(p.rows().empty());
    ASSERT_TRUE(p.finish(*r, j(R"([{"item_name":"z"}])")));
    EXPECT_EQ(p.rows().size(), 1u);
}

TEST(StockHistoryRules, ObjectRepliesEndTheListOnPageOneOnly)
{
    // On page 1 the object is what the body shows.
    stockReports::StockHistoryPager first;
    auto t = first.begin();
    // finish returns true although the reply is a failure code: the result says that the ticket
    // was current, not that rows came in.
    ASSERT_TRUE(first.finish(*t, Json{{"success", 101}}));
    EXPECT_TRUE(first.ended());
    EXPECT_EQ(*first.reply(), (Json{{"success", 101}}));
    // Neither an object nor a list: a failed request.
    stockReports::StockHistoryPager bare;
    auto b = bare.begin();
    // The bare 7 is not kept; the pager puts the generic {"success":102} in its place, so readers
    // of reply() still get an object.
    ASSERT_TRUE(bare.finish(*b, Json(7)));
    EXPECT_EQ(*bare.reply(), (Json{{"success", 102}}));

    // For a first page that failed, failure() and reply() give the same object.
    EXPECT_EQ(*first.failure(), (Json{{"success", 101}}));

    // A later page's object keeps the rows and the reply, is the failure
    // shown, and the next pull-up asks that page again.
    stockReports::StockHistoryPager later;
    auto l1 = later.begin();
    later.finish(*l1, j(R"([{"item_name":"a"}])"));
    EXPECT_FALSE(later.failure());
    auto l2 = later.loadMore();
    // Unlike on page 1, the list is not ended here, since that would block the retry below.
    ASSERT_TRUE(later.finish(*l2, Json{{"success", 102}}));
    EXPECT_FALSE(later.ended());
    EXPECT_EQ(*later.reply(), Json::object());
    EXPECT_EQ(later.rows().size(), 1u);
    EXPECT_EQ(*later.failure(), (Json{{"success", 102}}));
    // The page number moves on only after a page of rows, so the failed page 2 is asked for again
    // instead of being skipped.
    auto again = later.loadMore();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->page, 2);
    ASSERT_TRUE(later.finish(*again, j(R"([{"item_name":"b"}])")));
    // The successful retry clears the stored failure and appends its row to the one from page 1.
    EXPECT_FALSE(later.failure());
    EXPECT_EQ(later.rows().size(), 2u);
}

TEST(StockHistoryRules, ASearchDropsTheLaterPageThatIsLoading)
{
    stockReports::StockHistoryPager p;
    auto t1 = p.begin();
    p.finish(*t1, j(R"([{"item_name":"a"}])"));
    // This ticket is kept unanswered on purpose, so that its reply can arrive after the search has
    // replaced it.
    auto late = p.loadMore();
    ASSERT_TRUE(late);
    // Search while page 2 is out: the reply clears and page 1 is asked for at once.
    auto fresh = p.search();
    ASSERT_TRUE(fresh) << "the search is not left waiting for the page";
    EXPECT_EQ(fresh->page, 1);
    // No reply at all, rather than the empty object a loaded list leaves, marks the state between
    // the search and its first page.
    EXPECT_FALSE(p.reply());
    // Page 2 answers late: dropped, nothing changes.
    EXPECT_FALSE(p.finish(*late, j(R"([{"item_name":"old"}])")));
    // The dropped reply must not clear the loading state, because page 1 of the search is still
    // out.
    EXPECT_TRUE(p.loading());
    EXPECT_TRUE(p.rows().empty());
    ASSERT_TRUE(p.finish(*fresh, j(R"([{"item_name":"new"}])")));
    ASSERT_TRUE(p.reply());
    ASSERT_EQ(p.rows().size(), 1u);
    EXPECT_EQ(p.rows()[0]["item_name"], "new");
}

// --- the expiry report --------------------------------------------------------------------

TEST(ExpiryRules, WindowsValuesAndCells)
{
    // The labels are built from the words passed in, so the word for all has to be given again
    // when a chosen label is turned back into a value.
    const QStringList w = stockReports::expiryWindows("Days", "All");
    EXPECT_EQ(w, (QStringList{"30 Days", "60 Days", "90 Days", "120 Days", "180 Days", "All"}));
    const std::pair<const char *, const char *> values[] = {
        {"30 Days", "30"}, {"180 Days", "180"}, {"All", "all"}, {"all", "all"}, {"", ""}};
    // A window gives its leading number, "180 Days" becoming "180". The word for all gives "all"
    // in either letter case, and an empty choice stays empty.
    for (const auto &[window, value] : values) EXPECT_EQ(stockReports::expiryValue(window, "All"), value) << window;

    // The labels are filled by position, so a change in the order of the struct's fields would
    // swap texts without a compile error.
    const stockReports::ExpiryLabels l{"Expiring in", "Days", "Added", "Remaining", "Mfg", "Exp"};
    const auto cells = stockReports::expiryCells(
        j(R"({"item_name":"Milk 1L","expiring_in_days":4,"added_stock":"24","remaining_stock":6.5,"unit":"pcs",
              "mfg_date":"2026-12-10","exp_date":"2026-12-20"})"),
        l);
    // The item becomes three rows of a left and a right text. Quantities may be text or number,
    // and the unit follows without a space: "24" and "pcs" give "24pcs".
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_EQ(cells[0], (std::pair<QString, QString>{"Milk 1L", "Expiring in: 4 Days"}));
    EXPECT_EQ(cells[1], (std::pair<QString, QString>{"Added :24pcs", "Remaining :6.5pcs"}));
    EXPECT_EQ(cells[2], (std::pair<QString, QString>{"Mfg:2026-12-10", "Exp:2026-12-20"}));
}

TEST(PurchaseRules, LinesOfAnEntry)
{
    // The spelling of prodct_no is part of the data format: the first left line, P-1, is read from
    // that key.
    const Json full = j(R"({"stock_item_name":"Rice","prodct_no":"P-1","purchase_order_no":"PO-7","created_at":"2026-12-16 10:00",
                            "purchase_stock":"10","purchase_stock_unit":"kg","per_unit_price":"52.5","purchase_total_price":525})");
    EXPECT_EQ(stockReports::purchaseLeftLines(full), (QStringList{"P-1", "PO-7", "2026-12-16 10:00"}));
    EXPECT_EQ(stockReports::purchaseQuantity(full), "10 kg");
    EXPECT_EQ(stockReports::purchaseUnitPrice(full), "52.5/kg");
    // Empty, null and missing members are all left out, so the result is an empty list and not a
    // list of blank lines.
    EXPECT_TRUE(stockReports::purchaseLeftLines(j(R"({"prodct_no":"","purchase_order_no":null})")).isEmpty());
}

// --- retail -------------------------------------------------------------------------------------

TEST(RetailRules, OnlySuccessOneIsTakenIn)
{
    const std::pair<const char *, bool> cases[] = {
        {R"({"success":1})", true},       {R"({"success":1.0})", true},  {R"({"success":"1"})", false},
        {R"({"success":0,"message":"x"})", false}, {R"({"success":101})", false}, {R"([])", false},
        {R"({})", false},
    };
    // The value must be a JSON number equal to 1: 1.0 passes and the text "1" does not. An array
    // or an empty object is refused without an exception.
    for (const auto &[reply, ok] : cases) EXPECT_EQ(retailReports::accepted(j(reply)), ok) << reply;
    using F = retailReports::Failure;
    // Code 101 is told apart from other failures, while 102 gives the generic one. A server
    // message is used only if it holds more than blanks, so "  " falls back to the generic failure
    // too.
    EXPECT_EQ(retailReports::failureOf(j(R"({"success":101})")), F::NoNetwork);
    EXPECT_EQ(retailReports::failureOf(j(R"({"success":102})")), F::Generic);
    EXPECT_EQ(retailReports::failureOf(j(R"({"success":0,"message":"Closed period"})")), F::Message);
    EXPECT_EQ(retailReports::failureOf(j(R"({"success":0,"message":"  "})")), F::Generic);
}

TEST(RetailRules, AmountsAsReceived)
{
    // The left column is JSON source, so "\"12.50\"" is a text and keeps its last zero, while 12.5
    // is a number. null leaves the prefix alone.
    const std::pair<const char *, const char *> cases[] = {
        {"12", "₹ 12"}, {"12.5", "₹ 12.5"}, {"\"12.50\"", "₹ 12.50"}, {"12.0", "₹ 12.0"}, {"-3", "₹ -3"}, {"null", "₹ "}};
    for (const auto &[value, shown] : cases)
        EXPECT_EQ(retailReports::amount(QString::fromUtf8("₹ "), j(value)), QString::fromUtf8(shown)) << value;
    EXPECT_EQ(retailReports::fixedAmount(45.5, 2), "45.50");
    // A value that rounds to zero must lose its sign; plain number formatting would give "-0.00".
    EXPECT_EQ(retailReports::fixedAmount(-0.001, 2), "0.00");
    EXPECT_EQ(retailReports::fixedAmount(10.125, 3), "10.125");
    EXPECT_EQ(retailReports::fixedAmount(-0.0001, 3), "0.000");
}

TEST(RetailRules, GstFiguresAndRateLines)
{
    // The reply mixes numbers, numeric texts and texts that are no numbers, to show that one
    // unreadable value counts as zero and does not spoil the rest.
    const Json reply = j(R"({"success":1,"rate_wise":[{"type":"gst","rate":18,"tax":"90"},{"type":"cess","rate":12,"tax":"45.5"},
                              {"type":"igst","rate":"5","tax":"abc"}],
                              "output_tax":"100","input_tax":"40.25","gst_tax":"90","cess_tax":"not a number"})");
    const auto out = retailReports::gstFigures(reply, true);
    EXPECT_EQ(out.rows.size(), 3u);
    EXPECT_DOUBLE_EQ(out.totalTax, 100);
    EXPECT_DOUBLE_EQ(out.gst, 90);
    // The cess total is read from its own member and not added up from the rate lines, whose cess
    // row holds 45.5.
    EXPECT_DOUBLE_EQ(out.cess, 0); // a text that is no number
    // The flag chooses between output_tax (100) and input_tax (40.25) of the same reply.
    EXPECT_DOUBLE_EQ(retailReports::gstFigures(reply, false).totalTax, 40.25);
    EXPECT_EQ(retailReports::gstRateLabel(out.rows[0]), "GST 18 %");
    EXPECT_EQ(retailReports::gstRateLabel(out.rows[1]), "CESS 12 %");
    EXPECT_TRUE(retailReports::gstIsCess(out.rows[1]));
    // An igst row is labelled GST as well, and a rate sent as text reads like one sent as a
    // number.
    EXPECT_EQ(retailReports::gstRateLabel(out.rows[2]), "GST 5 %");
    EXPECT_EQ(retailReports::fixedAmount(retailReports::decimal(out.rows[2]["tax"]), 2), "0.00");
    EXPECT_EQ(retailReports::gstTitle(true), "GST Report (Output / Sales)");
    EXPECT_EQ(retailReports::gstTitle(false), "GST Report (Input / Purchases)");
    // Missing members are empty.
    const auto none = retailReports::gstFigures(j(R"({"success":1})"), true);
    EXPECT_TRUE(none.rows.empty());
    EXPECT_DOUBLE_EQ(none.totalTax, 0);
}

TEST(RetailRules, TotalsCountsAndRowTexts)
{
    // A total must be a number when present; a count a whole number.
    EXPECT_EQ(*retailReports::numberOf(j(R"({})"), "total"), Json(0));
    EXPECT_EQ(*retailReports::numberOf(j(R"({"total":1250.5})"), "total"), Json(1250.5));
    // A missing total counts as 0, but one of the wrong type gives no value, so the caller can
    // tell a bad reply from an empty one.
    EXPECT_FALSE(retailReports::numberOf(j(R"({"total":"1250"})"), "total"));
    EXPECT_EQ(*retailReports::wholeOf(j(R"({})"), "count", 5), 5);
    EXPECT_EQ(*retailReports::wholeOf(j(R"({"count":7})"), "count", 5), 7);
    // A fraction is refused and not cut down to 7. The fallback 5 stands in only for a missing
    // member, not for a wrong one.
    EXPECT_FALSE(retailReports::wholeOf(j(R"({"count":7.5})"), "count", 5));
    EXPECT_FALSE(retailReports::wholeOf(j(R"({"count":"7"})"), "count", 5));
    // A member of the wrong container type becomes an empty list or object, which callers can loop
    // over without a check.
    EXPECT_TRUE(retailReports::listOf(j(R"({"items":{}})"), "items").empty());
    EXPECT_TRUE(retailReports::objectOf(j(R"({"totals":[]})"), "totals").empty());

    const std::pair<const char *, const char *> modes[] = {{R"({"refund_mode":"store_credit"})", "Store credit"},
                                                           {R"({"refund_mode":"replace"})", "Replace"},
                                                           {R"({"refund_mode":"wallet"})", "Cash"},
                                                           {R"({})", "Cash"}};
    // A mode that is not known, such as wallet, and a missing mode both read as "Cash".
    for (const auto &[row, label] : modes) EXPECT_EQ(retailReports::refundModeLabel(j(row)), label) << row;

    EXPECT_EQ(retailReports::walletCustomerTitle(j(R"({"name":"  Meena Iyer ","customer_id":42})")), "Meena Iyer");
    // The name is trimmed first, so a name of blanks falls back to the customer number, which may
    // be a number or a text.
    EXPECT_EQ(retailReports::walletCustomerTitle(j(R"({"name":"   ","customer_id":42})")), "Customer #42");
    EXPECT_EQ(retailReports::walletCustomerTitle(j(R"({"customer_id":"C7"})")), "Customer #C7");
    EXPECT_FALSE(retailReports::walletCustomerPhone(j(R"({"phone":"   "})")));
    EXPECT_EQ(*retailReports::walletCustomerPhone(j(R"({"phone":"9800000001"})")), "9800000001");

    // A row without a stock value adds nothing: 100 + 20.5 + 0 = 120.5.
    EXPECT_DOUBLE_EQ(retailReports::deadStockValue(j(R"([{"stock_value":100},{"stock_value":20.5},{}])")), 120.5);
    EXPECT_DOUBLE_EQ(retailReports::numberOrZero(Json()), 0);
}

TEST(SupplierLedgerRules, EntriesAndPayment)
{
    // credit decides the sign: true gives "+" with the credit figure, false gives "-" with the
    // debit figure.
    struct Case {
        const char *entry;
        bool credit;
        const char *title, *amount;
    };
    // An entry counts as credit when its credit is above zero, also when sent as text ("150.5").
    // With both sides zero or missing it is a debit of "- 0.00". The title joins type and number,
    // and a missing number leaves no trailing space.
    const Case cases[] = {
        {R"({"credit":500,"debit":0,"ref_type":"grn","ref_no":"GRN-4","entry_date":"2026-12-01"})", true, "grn GRN-4", "+ 500.00"},
        {R"({"credit":0,"debit":200,"ref_type":"payment","ref_no":"P-1"})", false, "payment P-1", "- 200.00"},
        {R"({"credit":0,"debit":0})", false, "", "- 0.00"},
        {R"({})", false, "", "- 0.00"},
        {R"({"credit":"150.5","ref_type":"grn"})", true, "grn", "+ 150.50"},
        {R"({"ref_type":"payment","debit":"75"})", false, "payment", "- 75.00"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.entry);
        const auto e = retailReports::ledgerEntry(j(c.entry), 2);
        EXPECT_EQ(e.credit, c.credit);
        EXPECT_EQ(e.title, c.title);
        EXPECT_EQ(e.amount, c.amount);
    }
    EXPECT_EQ(retailReports::ledgerEntry(j(R"({"debit":"10.125"})"), 3).amount, "- 10.125");
}

// A payment is recorded at the outlet's decimals; one that is 0 there is refused.
TEST(SupplierLedgerRules, PaymentAtTheOutletsDecimals)
{
    struct Case {
        const char *typed;
        int decimals;
        const char *debit; // nullptr: refused
    };
    // Rounding comes before the zero check: 0.004 is refused at 2 decimals, where it becomes 0.00,
    // but kept at 3. A half rounds up, so 10.125 at 2 gives 10.13. Spaces around the text are
    // ignored; negative, empty and unreadable input is refused.
    const Case cases[] = {
        {"250", 2, "250.00"},   {" 12.345 ", 2, "12.35"}, {"10.125", 3, "10.125"}, {"10.125", 2, "10.13"},
        {"0.004", 2, nullptr},  {"0.004", 3, "0.004"},    {"0.0004", 3, nullptr},  {"0", 2, nullptr},
        {"-5", 2, nullptr},     {"abc", 2, nullptr},      {"", 2, nullptr},        {"0.00", 2, nullptr},
        {"7", 0, "7"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " at " + std::to_string(c.decimals));
        const std::optional<double> amount = retailReports::paymentAmount(c.typed, c.decimals);
        if (!c.debit) {
            EXPECT_FALSE(amount);
            // Skips the checks below, which read the amount and need one to be there.
            continue;
        }
        ASSERT_TRUE(amount);
        // The debit is sent as text with the outlet's decimals, so 250 goes out as "250.00" and at
        // 0 decimals 7 goes out as "7".
        EXPECT_EQ(retailReports::paymentFields("3", *amount, c.decimals),
                  Json({{"supplier_id", "3"}, {"debit", c.debit}, {"ref_type", "payment"}, {"pay_mode", "cash"}}));
    }
}

// --- the day balance ---------------------------------------------------------------------------------

namespace {
// Returns the key itself, so the expected rows below show which key was looked up.
QString tr(const char *key) { return QString::fromLatin1(key); }
// The prefix marks every value that went through the amount formatter; times and counts must come
// out without it.
QString amt(const QString &t) { return "Rs " + t; }

// Flattens each section to its title and "label=value" rows in their given order, so a comparison
// also catches rows that moved.
std::vector<std::pair<QString, std::vector<QString>>> sectionsOf(const BalancePojo &b, const dayBalance::SummaryArgs &a)
{
    std::vector<std::pair<QString, std::vector<QString>>> out;
    for (const auto &s : dayBalance::summarySections(b, a, tr, amt)) {
        std::vector<QString> rows;
        for (const auto &r : s.rows) rows.push_back(r.label + "=" + r.value);
        out.emplace_back(s.title, rows);
    }
    return out;
}
} // namespace

TEST(DayBalanceRules, CountsStatusAndSession)
{
    const std::pair<const char *, const char *> counts[] = {
        {"2", "2"}, {"2.00", "2"}, {" 3.0 ", "3"}, {"2.5", "2.5"}, {"abc", "abc"}, {"", ""}};
    // A whole number loses its decimals and surrounding spaces, "2.00" giving "2". A real fraction
    // or a text that is no number passes through unchanged.
    for (const auto &[in, out] : counts) EXPECT_EQ(dayBalance::countText(in), out) << in;
    using S = dayBalance::DiffStatus;
    const std::pair<const char *, S> diffs[] = {{"0", S::Even}, {"", S::Even}, {"x", S::Even}, {"12.5", S::Over}, {"-0.5", S::Short}};
    // An empty or unreadable difference counts as even, so bad data is not shown as cash over or
    // short.
    for (const auto &[d, s] : diffs) EXPECT_EQ(dayBalance::diffStatus(d), s) << d;

    QMap<QString, QString> today{{"balId", "9"}, {"expected", "500"}, {"actual", "480"}, {"diffamt", "-20"}};
    QMap<QString, QString> past{{"balId", "7"}, {"source", "report"}};
    // The session ends only if the flag is true and the arguments do not come from a report; the
    // two lines below each break one of these conditions.
    EXPECT_TRUE(dayBalance::endsSession(dayBalance::SummaryArgs::fromMap(today), true));
    EXPECT_FALSE(dayBalance::endsSession(dayBalance::SummaryArgs::fromMap(today), false));
    EXPECT_FALSE(dayBalance::endsSession(dayBalance::SummaryArgs::fromMap(past), true));
    EXPECT_EQ(dayBalance::SummaryArgs::fromMap(today).extra().value("diffamt"), "-20");
}

TEST(DayBalanceRules, SummarySections)
{
    const BalancePojo full = BalancePojo::fromJson(j(R"({"opening_balance":"1000","closing_balance":"3480","op_time":"2026-12-16 08:00:00",
        "current_time":"2026-12-16 21:05:00","total_sales":"15230.5","total_due":"0","cash_in":"500","cash_out":"240",
        "pay_mode_sales":[{"type":"Cash","sales":"7005.25"},{"type":"UPI","sales":"8225.25"}],
        "total_sale_returns":"120","cash_refund_total":"80","store_credit_total":"40","exchange_return_amount":"0",
        "exchange_count":"0","net_sales":"15110.5","total_cancelled_orders":"2.00","cancelled_orders":["DM-1004","DM-1011"],
        "cancelled_kots":[]})"));
    const auto a = dayBalance::SummaryArgs::fromMap({{"balId", "9"}, {"expected", "3500"}, {"actual", "3480"}, {"diffamt", "-20"}});
    const auto s = sectionsOf(full, a);
    // A fatal check, since the sections are read by index from here on.
    ASSERT_EQ(s.size(), 5u);
    EXPECT_EQ(s[0].first, "SESSION");
    EXPECT_EQ(s[0].second, (std::vector<QString>{"opening_time=2026-12-16 08:00:00", "closing_time=2026-12-16 21:05:00",
                                                 "txt_opening_balance=Rs 1000", "txt_closing_balance=Rs 3480"}));
    // Payment modes come first, then the total and the cash movements. The total due of "0" gets
    // no row.
    EXPECT_EQ(s[1].second, (std::vector<QString>{"Cash=Rs 7005.25", "UPI=Rs 8225.25", "total_sales=Rs 15230.5",
                                                 "TXT_CASH_IN=Rs 500", "TXT_CASH_OUT=Rs 240"}));
    EXPECT_EQ(s[2].first, "RETURNS / EXCHANGE");
    // The zero exchange figures get no row. Net sales is 15230.5 - 120 = 15110.5, where the 120 in
    // returns is split into 80 refunded and 40 as store credit.
    EXPECT_EQ(s[2].second, (std::vector<QString>{"CASH REFUNDS=- Rs 80", "STORE CREDIT ISSUED=- Rs 40", "NET SALES=Rs 15110.5"}));
    EXPECT_EQ(s[3].first, "CASH SETTLEMENT");
    // The expected cash of 3500 comes from the arguments; the balance record holds no such figure.
    EXPECT_EQ(s[3].second, (std::vector<QString>{"actual_cash=Rs 3480", "expected_cash=Rs 3500", "txt_difference=Rs -20"}));
    EXPECT_EQ(s[4].first, "CANCELLATIONS");
    // The count of cancelled orders is a count, never an amount.
    EXPECT_EQ(s[4].second, (std::vector<QString>{"total_cancel_orders=2", "cancel_orders=DM-1004, DM-1011"}));

    const auto cards = dayBalance::summaryCards(full, a, tr, amt);
    ASSERT_EQ(cards.size(), 3u);
    // The third card is the cash difference, so the past day below, which has no settlement, gets
    // only two.
    EXPECT_EQ(cards[2].value, "Rs -20");

    // A past day: no settlement; exchanges alone open the returns section;
    // net sales falls back to total sales; a refund that is no number has no row.
    const BalancePojo day = BalancePojo::fromJson(j(R"({"opening_balance":"1000","total_sales":"900","total_due":"0",
        "cash_in":"0","cash_out":"0","total_sale_returns":"0","cash_refund_total":"n/a","exchange_count":"2"})"));
    const auto pastArgs = dayBalance::SummaryArgs::fromMap({{"balId", "7"}, {"source", "report"}});
    const auto p = sectionsOf(day, pastArgs);
    ASSERT_EQ(p.size(), 3u);
    // The number of exchanges goes into the label, and the missing exchange amount is shown as 0.
    EXPECT_EQ(p[2].second, (std::vector<QString>{"EXCHANGES (2)=Rs 0", "NET SALES=Rs 900"}));
    EXPECT_EQ(dayBalance::summaryCards(day, pastArgs, tr, amt).size(), 2u);
    // An empty record: amounts from "0", empty times, no returns or cancellations.
    const auto empty = sectionsOf(BalancePojo{}, pastArgs);
    ASSERT_EQ(empty.size(), 2u);
    EXPECT_EQ(empty[0].second[0], "opening_time=");
    EXPECT_EQ(empty[0].second[2], "txt_opening_balance=Rs 0");
}

TEST(DayBalanceRules, ReportCellsAndCashFlowCodes)
{
    const Json row = j(R"({"id":"7","opening_bal":"1000","op_time":"08:00","op_user_name":"asha","closing_bal":"",
                           "cl_time":"21:00","cl_user_name":"asha"})");
    EXPECT_EQ(dayBalance::balanceCell(row, "opening_bal", "op_time", "op_user_name", amt), "Rs 1000\n08:00\nasha");
    // An empty balance blanks the whole cell even though a time and a user are present, so a day
    // that has no closing balance shows no closing details.
    EXPECT_EQ(dayBalance::balanceCell(row, "closing_bal", "cl_time", "cl_user_name", amt), "");
    // A missing time is skipped without leaving an empty line between amount and user.
    EXPECT_EQ(dayBalance::balanceCell(j(R"({"opening_bal":500,"op_user_name":"vikram"})"), "opening_bal", "op_time",
                                      "op_user_name", amt),
              "Rs 500\nvikram");

    const std::pair<const char *, const char *> dirs[] = {{"Cash In", "cr"}, {"cash out", "dr"}, {"All Type", ""}, {"", ""}};
    // The choice is compared with the two labels regardless of letter case. Any other text gives
    // an empty code.
    for (const auto &[chosen, code] : dirs) EXPECT_EQ(dayBalance::directionCode(chosen, "Cash In", "Cash Out"), code) << chosen;
    // "0" is treated like no category and gives an empty code, while a real id such as "4" passes
    // through.
    EXPECT_EQ(dayBalance::categoryCode("0"), "");
    EXPECT_EQ(dayBalance::categoryCode(""), "");
    EXPECT_EQ(dayBalance::categoryCode("4"), "4");
    CashFlowData out, in;
    out.type = "dr";
    in.type = "cr";
    // The outgoing label is put in capitals, while the incoming one is shown as passed in.
    EXPECT_EQ(dayBalance::directionText(out, "Cash In", "Cash Out"), "CASH OUT");
    EXPECT_EQ(dayBalance::directionText(in, "Cash In", "Cash Out"), "Cash In");
}

TEST(DayBalanceRules, ReprintBoundsAndTotals)
{
    // The present time is passed in as a value, so the results do not depend on the day the tests
    // run.
    const QDateTime now(QDate(2026, 12, 16), QTime(10, 0));
    // With neither bound given the range covers the whole day of now, from midnight to its last
    // second.
    const auto [s, e] = dayBalance::reprintRange(std::nullopt, std::nullopt, now);
    EXPECT_EQ(dayBalance::reprintBounds(s, e), (std::pair<QString, QString>{"2026-12-16 00:00:00", "2026-12-16 23:59:59"}));
    const QDateTime given(QDate(2026, 12, 1), QTime(9, 30, 40));
    EXPECT_EQ(dayBalance::reprintRange(given, std::nullopt, now).first, given);
    // The start bound is cut to the full minute, so 09:30:40 becomes 09:30:00 and the chosen
    // minute is included from its beginning.
    EXPECT_EQ(dayBalance::reprintBounds(given, given).first, "2026-12-01 09:30:00");

    std::vector<RowMap> rows{RowMap{{"reprint_count", int64_t(3)}}, RowMap{{"reprint_count", QString("2")}},
                             RowMap{{"reprint_count", QString("x")}}, RowMap{{"reprint_count", 1.5}}};
    // Whole numbers and texts holding one are added, while "x" and the fraction 1.5 count as
    // nothing: 3 + 2 + 0 + 0 = 5.
    EXPECT_EQ(dayBalance::reprintTotal(rows), 5);
    // A cell without a value reads as empty text.
    EXPECT_EQ(dayBalance::rowText(RowMap{{"order_no", DbValue()}}, "order_no"), "");

    EXPECT_EQ(dayBalance::lastPickableDay(now), QDate(2026, 12, 16));
    // Late in the evening the next day can be picked as well; at 10:00 the limit is still the same
    // day.
    EXPECT_EQ(dayBalance::lastPickableDay(QDateTime(QDate(2026, 12, 16), QTime(23, 30))), QDate(2026, 12, 17));
    const QDateTime bound(QDate(2026, 12, 16), QTime(14, 45, 12));
    EXPECT_EQ(dayBalance::pickedBound(QDate(2026, 12, 2), QTime(8, 5), bound), QDateTime(QDate(2026, 12, 2), QTime(8, 5)));
    // If no time is picked, the hour and minute of the existing bound are kept and its seconds
    // dropped: 14:45:12 becomes 14:45:00 on the new date.
    EXPECT_EQ(dayBalance::pickedBound(QDate(2026, 12, 2), std::nullopt, bound), QDateTime(QDate(2026, 12, 2), QTime(14, 45)));
}
