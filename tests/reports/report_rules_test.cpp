// The reports' rules without widgets: the hub's rows, the e-mail address
// list, the period keys and ranges, the monthly request values, the
// cancelled-item range, the category report's print data, the executive
// summary's value helpers and its PDF lines.

#include "helper/clock.h"
#include "print/executive_summary_pdf.h"
#include "rules/report_rules.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

using namespace reportRules;
using Json = nlohmann::ordered_json;

namespace {

// Keeps the row order, so the tests can check places as well as presence by route alone.
QStringList routes(const std::vector<HubRow> &rows)
{
    QStringList out;
    for (const HubRow &r : rows) out << r.route;
    return out;
}

} // namespace

// Checks which optional rows appear. The count alone could hide one row swapped for another, so
// each optional route is looked up by name as well.
TEST(ReportHubRows, RowSetsFollowTheBusinessTypeAndTheStockHistorySwitch)
{
    struct Case {
        const char *type;
        bool history;
        size_t count;
        bool rawMaterials;
    };
    // Every set shares 25 rows. Types "1" and "3" add the two raw-material rows and the history
    // switch adds one, so "1" with history gives 25 + 2 + 1 = 28 and "2" with history gives 25 + 1
    // = 26. An empty type gets the same set as "2".
    const Case cases[] = {{"1", true, 28, true}, {"1", false, 27, true}, {"2", false, 25, false},
                          {"2", true, 26, false}, {"3", false, 27, true}, {"", false, 25, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.type) + (c.history ? " with history" : ""));
        const QStringList r = routes(hubRows(c.type, c.history));
        EXPECT_EQ(size_t(r.size()), c.count);
        EXPECT_EQ(r.contains("ReportRecipeStock"), c.rawMaterials);
        EXPECT_EQ(r.contains("ReportPurchaseRecipe"), c.rawMaterials);
        EXPECT_EQ(r.contains("ReportItemStockHistory"), c.history);
        // The first and last rows hold their ends in each combination, so an optional row must go
        // somewhere between them.
        EXPECT_EQ(r.first(), "ReportSalesSummary");
        EXPECT_EQ(r.last(), "retail_wallet_report");
    }
    // The raw-material rows keep their places.
    const QStringList one = routes(hubRows("1", true));
    // Places count from 0 with both optional groups present. One shared row stands between the two
    // raw-material rows, at 9. A new row put in above any of these shifts the numbers below it.
    EXPECT_EQ(one.indexOf("ReportRecipeStock"), 8);
    EXPECT_EQ(one.indexOf("ReportPurchaseRecipe"), 10);
    EXPECT_EQ(one.indexOf("ReportItemStockHistory"), 16);
}

// Print and e-mail are separate switches: the cancelled items offer print without e-mail, the HSN
// report e-mail without print, and the cashiers' report neither.
TEST(ReportHubRows, IconsAndAppBarActionsByRoute)
{
    struct Case {
        const char *route, *icon;
        bool print, email;
    };
    const Case cases[] = {{"ReportSalesSummary", "bar_chart", true, true}, {"ReportSales", "bar_chart", true, true},
                          {"ReportMonthlyDayWise", "bar_chart", false, true}, {"ReportStock", "inventory_2", true, true},
                          {"ReportCashiersSales", "account_balance_wallet", false, false},
                          {"ReportEndDay", "account_balance_wallet", false, true}, {"ReportCancelItem", "cancel", true, false},
                          {"reprint_report", "history", false, false}, {"ReportHSN", "receipt", false, true},
                          {"retail_gst_report", "receipt", false, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.route);
        EXPECT_EQ(hubIcon(c.route), c.icon);
        EXPECT_EQ(hubOffersPrint(c.route), c.print);
        EXPECT_EQ(hubOffersEmail(c.route), c.email);
    }
}

TEST(ReportEmail, StoredAndTypedAddresses)
{
    EXPECT_EQ(storedAddresses("a@x.in,b@y.in"), (QStringList{"a@x.in", "b@y.in"}));
    EXPECT_TRUE(storedAddresses("").isEmpty());
    // Blanks and repeats of the stored text are not sent twice.
    EXPECT_EQ(storedAddresses(" a@x.in ,,a@x.in,b@y.in"), (QStringList{"a@x.in", "b@y.in"}));

    struct Case {
        const char *typed;
        bool taken;
        QStringList after;
    };
    const Case cases[] = {
        {"c@z.in", false, {"a@x.in"}},       // no blank yet
        {"c@z.in ", true, {"a@x.in", "c@z.in"}}, // taken trimmed
        {"a@x.in ", true, {"a@x.in"}},        // already there: cleared, not repeated
        {"abc ", false, {"a@x.in"}},          // no "." or "@"
        {"c@zin ", false, {"a@x.in"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        // Built anew for each case because takeTypedAddress changes the list it is given.
        QStringList list{"a@x.in"};
        // The result tells whether the typed text was used up, not whether the list grew: a repeat
        // gives true and leaves the list at one entry.
        EXPECT_EQ(takeTypedAddress(list, c.typed), c.taken);
        EXPECT_EQ(list, c.after);
    }
}

TEST(ReportEmail, WhatIsSent)
{
    // Listed addresses win over the field. Typed text counts only when the list is empty, and then
    // it is trimmed and needs no blank after it, unlike in takeTypedAddress. With neither a listed
    // nor a usable typed address there is no value, so a caller has to test for one before
    // sending.
    EXPECT_EQ(addressesToSend({"a@x.in", "b@y.in"}, "ignored@q.in"), QString("a@x.in,b@y.in"));
    EXPECT_EQ(addressesToSend({}, " c@z.in "), QString("c@z.in"));
    EXPECT_FALSE(addressesToSend({}, "").has_value());
    EXPECT_FALSE(addressesToSend({}, "nobody").has_value());
    // The value is the key of a message, so an empty field and a malformed address can be told
    // apart. No value means the address passes.
    EXPECT_EQ(addressError(""), QString("empty_email"));
    EXPECT_EQ(addressError("x"), QString("invalid_email"));
    EXPECT_FALSE(addressError("a@b.c").has_value());
}

TEST(SalesPeriods, KeysAndRangesOnTheSixteenthOfDecember)
{
    ManualClock clock(QDateTime(QDate(2026, 12, 16), QTime(10, 0))); // a Wednesday
    Clock::install(&clock);
    // The two lists run in parallel: "Mes pasado" at place 4 answers to "Last Month", and the key
    // is last_month whatever the UI language. An entry moved in one list has to move in the other.
    const QStringList labels{"Hoy", "Ayer", "Esta semana", "Este mes", "Mes pasado", "Personalizado"};
    const QStringList en{"Today", "Yesterday", "This Week", "This Month", "Last Month", "Custom"};
    struct Case {
        const char *chosen, *key, *start, *end;
    };
    // Weeks run from Sunday to Saturday, so Wednesday the 16th gives the 13th to the 19th. The
    // running month goes to its last day, the 31st, not just to today. The custom entry has its
    // own key, date_param, which isn't formed from "Custom".
    const Case cases[] = {{"Hoy", "today", "2026-12-16", "2026-12-16"},
                          {"Ayer", "yesterday", "2026-12-15", "2026-12-15"},
                          {"Esta semana", "this_week", "2026-12-13", "2026-12-19"},
                          {"Este mes", "this_month", "2026-12-01", "2026-12-31"},
                          {"Mes pasado", "last_month", "2026-11-01", "2026-11-30"},
                          {"Personalizado", "date_param", "2026-12-02", "2026-12-09"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.chosen);
        const QString key = periodKey(c.chosen, labels, en, "Personalizado");
        EXPECT_EQ(key, c.key);
        // The same two picked dates are passed for every period, but 2 and 9 December come back
        // for date_param alone; the named periods are worked out from the installed clock.
        const auto r = periodRange(key, QDate(2026, 12, 2), QDate(2026, 12, 9));
        EXPECT_EQ(r.first, c.start);
        EXPECT_EQ(r.second, c.end);
    }
    // The installed clock is a local variable, so it is taken out before the test returns. EXPECT
    // checks carry on after a failure and still reach this line, while an ASSERT added above would
    // leave the test without passing here.
    Clock::install(nullptr);
}

TEST(MonthlyValues, EnglishNamesAndWeekdayNumbers)
{
    const QStringList es{"Enero", "Febrero", "Marzo", "Abril", "Mayo", "Junio", "Julio", "Agosto", "Septiembre",
                         "Octubre", "Noviembre", "Diciembre"};
    const QStringList en{"January", "February", "March", "April", "May", "June", "July", "August", "September",
                         "October", "November", "December"};
    const QStringList days{"Lunes", "Martes", "Miércoles", "Jueves", "Viernes", "Sábado", "Domingo"};
    struct Case {
        const char *month, *day, *sentMonth, *sentDay;
    };
    // Months are matched by place, so "Marzo" at place 2 gives "March". Weekdays count from Monday
    // as 1 to Sunday as 7. An unknown month goes through unchanged, and an unknown weekday becomes
    // "0", a number no weekday has.
    const Case cases[] = {{"Marzo", "Lunes", "March", "1"}, {"Diciembre", "Domingo", "December", "7"},
                          {"Smarch", "Someday", "Smarch", "0"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.month);
        const MonthDay v = monthDayValues("2026", QString::fromUtf8(c.month), QString::fromUtf8(c.day), es, en, days);
        EXPECT_EQ(v.year, "2026");
        EXPECT_EQ(v.month, c.sentMonth);
        EXPECT_EQ(v.day, c.sentDay);
    }
    // This goes the other way, from the English name to the one shown, and an unknown name again
    // comes back unchanged.
    EXPECT_EQ(shownName("March", en, es), "Marzo");
    EXPECT_EQ(shownName("Nope", en, es), "Nope");
    const QStringList years = yearList(2026);
    // Five years on either side of the given one: 2026 gives 2021 to 2031, with the given year at
    // place 5.
    EXPECT_EQ(years.size(), 11);
    EXPECT_EQ(years.first(), "2021");
    EXPECT_EQ(years[5], "2026");
    EXPECT_EQ(years.last(), "2031");
}

TEST(CancelledItems, WholeDays)
{
    // The two bounds take in both days in full, down to the last second.
    EXPECT_EQ(dayStart(QDate(2026, 12, 1)), "2026-12-01 00:00:00");
    EXPECT_EQ(dayEnd(QDate(2026, 12, 13)), "2026-12-13 23:59:59");
}

TEST(CategoryItemPrint, TheChosenListsAndTheLoadedDates)
{
    const Json items = Json::array({Json{{"dish_name", "Tea"}}});
    const Json cats = Json::array({Json{{"cuisine_name", "Drinks"}}});
    const Json addOns = Json::array();
    struct Case {
        int choice;
        std::vector<const char *> keys;
    };
    // Choice 0 prints all three lists, 1 the items, 2 the categories and 3 the add-ons. The
    // add-ons are empty here, yet their key is still present when chosen, so an empty list isn't
    // the same as one left out.
    const Case cases[] = {{0, {"start_date", "end_date", "items", "cat", "var"}},
                          {1, {"start_date", "end_date", "items"}},
                          {2, {"start_date", "end_date", "cat"}},
                          {3, {"start_date", "end_date", "var"}}};
    for (const Case &c : cases) {
        const Json d = catItemPrintData(c.choice, "2026-12-01", "2026-12-02", items, cats, addOns);
        std::vector<std::string> keys;
        // Json is ordered_json here, so iteration gives the keys in the order they were put in and
        // the comparison checks that order too. A plain json would sort them by name.
        for (auto it = d.begin(); it != d.end(); ++it) keys.push_back(it.key());
        EXPECT_EQ(keys, std::vector<std::string>(c.keys.begin(), c.keys.end())) << c.choice;
        EXPECT_EQ(d["start_date"], "2026-12-01");
    }
    // The variant goes on a second line. An empty or null one adds no line break, so plain items
    // stay one line high.
    EXPECT_EQ(catItemName(Json{{"dish_name", "T-Shirt"}, {"pref_name", "Size M"}}), "T-Shirt\nSize M");
    EXPECT_EQ(catItemName(Json{{"dish_name", "Tea"}, {"pref_name", ""}}), "Tea");
    EXPECT_EQ(catItemName(Json{{"dish_name", "Tea"}, {"pref_name", nullptr}}), "Tea");
}

TEST(ExecutiveValues, NumbersAndPicks)
{
    // Numbers and numeric texts are both read, and null or unreadable text counts as 0. The half
    // in "12.5" is rounded up to 13, where printf's "%.0f" would give 12. A tiny negative amount
    // that rounds to zero loses its minus sign.
    EXPECT_EQ(amountText(Json(1250), 2), "1250.00");
    EXPECT_EQ(amountText(Json("12.345"), 3), "12.345");
    EXPECT_EQ(amountText(Json("12.5"), 0), "13");
    EXPECT_EQ(amountText(Json("x"), 2), "0.00");
    EXPECT_EQ(amountText(Json(nullptr), 2), "0.00");
    EXPECT_EQ(amountText(Json(-0.001), 2), "0.00");
    const Json m{{"a", nullptr}, {"b", ""}, {"c", "  x "}, {"l", Json::array()}, {"m", Json::array({1})}};
    // firstVal passes over null only, so the empty text of "b" ends its search. pick also passes
    // over empty text and trims what it finds: from "a" and "c" it takes "x", and from "a" and "b"
    // it is left with the fallback.
    EXPECT_EQ(firstVal(m, {"a", "b", "c"}), Json(""));
    EXPECT_EQ(pick(m, {"a", "b"}, "-"), "-");
    EXPECT_EQ(pick(m, {"a", "c"}, "-"), "x");
    // An empty list is passed over like a missing one, and when no key holds a filled list the
    // result is an empty array, not null.
    EXPECT_EQ(firstList(m, {"l", "m"}), Json::array({1}));
    EXPECT_EQ(firstList(m, {"l"}), Json::array());
    EXPECT_EQ(wholeOf(Json("2")), 2);
    // Text that isn't a whole number gives 0; it isn't cut down to 2.
    EXPECT_EQ(wholeOf(Json("2.5")), 0);
    EXPECT_TRUE(hasReturns(Json{{"exchange_count", "2"}}));
    // Zero counts as no returns whether it comes as text or as a number.
    EXPECT_FALSE(hasReturns(Json{{"exchange_count", "0"}, {"total_sale_returns", 0}}));
    // The sum is 10 + 5 + 0: the second entry's null cash_amt falls back to its amount, and the
    // bare 7 isn't an object and adds nothing.
    EXPECT_DOUBLE_EQ(listSum(Json::array({Json{{"cash_amt", "10"}}, Json{{"cash_amt", nullptr}, {"amount", 5}}, 7})), 15);
}

namespace {
// Lines with a right-hand text are joined by " | " and others stay as their left text, so a block
// title such as "Expense" can be matched whole.
QStringList texts(const std::vector<PdfLine> &lines)
{
    QStringList out;
    for (const PdfLine &l : lines) out << (l.right.isEmpty() ? l.left : l.left + " | " + l.right);
    return out;
}
} // namespace

TEST(ExecutivePdfLines, SummaryBlocks)
{
    // The figures mix texts and numbers, and a tax with an empty rate is in the list: its line
    // must come out as "Cess", without empty brackets.
    const Json s = Json::parse(R"({"success":1,"total_order":42,"sub_total":"500","discount":"10",
      "taxes":[{"tax_name":"CGST","tax_per":"9","tax_amount":"45"},{"tax_name":"Cess","tax_per":"","tax_amount":1}],
      "round_off":"-0.25","waived_off":0,"grand_total":"590.75",
      "payment_mode_wise":[{"type":"Cash","sales":"400"},{"type":"UPI","sales":"190.75"}],
      "expense":[{"name":" Milk ","cash_amt":"20","amount":"20"}]})");
    // The last two arguments are the orders not yet synced and the outlet's decimals. Three
    // waiting orders bring the Pending Sync block; with 0, as further down, the block is left out.
    const QStringList lines = texts(execPdf::summaryLines(s, QDate(2026, 12, 1), QDate(2026, 12, 13), 3, 2));
    for (const char *want : {"Total Orders | 42", "Sub Total | 500.00", "CGST (9%) | 45.00", "Cess | 1.00",
                             "Grand Total | 590.75", "Payment Mode", "Cash | 400.00", "UPI | 190.75", "Expense",
                             "Milk | 20.00", "Pending Sync", "Local Orders | 3", "Total | 3"})
        EXPECT_TRUE(lines.contains(want)) << want;
    EXPECT_FALSE(lines.contains("Returns / Exchange"));
    // The outlet's decimals, not always two.
    const QStringList three = texts(execPdf::summaryLines(s, QDate(2026, 12, 1), QDate(2026, 12, 13), 0, 3));
    EXPECT_TRUE(three.contains("CGST (9%) | 45.000"));
    EXPECT_FALSE(three.contains("Pending Sync"));
    // A reply that isn't an object gives no lines at all, so the invalid dates passed here are
    // never printed.
    EXPECT_TRUE(execPdf::summaryLines(Json::array(), QDate(), QDate(), 0, 2).empty());

    const Json returns = Json::parse(R"({"exchange_count":"2","grand_total":"100"})");
    const QStringList r = texts(execPdf::summaryLines(returns, QDate(2026, 12, 1), QDate(2026, 12, 1), 0, 2));
    const int at = int(r.indexOf("Returns / Exchange"));
    // This must stop the test: indexOf gives -1 for a missing title, and the checks below would
    // then read the first two lines instead.
    ASSERT_GE(at, 0);
    // The count comes from the reply, while the missing amount is printed as zero. With nothing to
    // take off, the net stays at the grand total.
    EXPECT_EQ(r[at + 1], "Exchanges (2) | 0.00");
    EXPECT_EQ(r[at + 2], "Net Sales (after returns) | 100.00");
}

TEST(ExecutivePdfLines, ItemsAndFileNames)
{
    const Json i = Json::parse(R"({"success":1,"total":17,"max":12,"min":5,"avg":8.5,
      "categories":[{"category_name":"Drinks","sub_total":17,"items":[{"name":"Tea","code":"T01","qty":12},
                                                                        {"name":"Coffee","code":"","qty":"5"}]}]})");
    const QStringList lines = texts(execPdf::itemSummaryLines(i, QDate(2026, 12, 1), QDate(2026, 12, 13)));
    // An item's code stands before its quantity with three blanks between them; an item with an
    // empty code shows the quantity alone. Quantities get the same two decimals as the amounts.
    for (const char *want : {"Total | 17.00", "Max. | 12.00", "Min. | 5.00", "Avg. | 8.50", "Drinks", "Tea | T01   12.00",
                             "Coffee | 5.00", "Sub Total | 17.00"})
        EXPECT_TRUE(lines.contains(want)) << want;
    // The flag picks the item report's name. Both dates are part of the name, so PDFs of different
    // ranges don't share one.
    EXPECT_EQ(execPdf::fileName(false, QDate(2026, 12, 1), QDate(2026, 12, 13)), "Executive_Summary_2026-12-01_2026-12-13.pdf");
    EXPECT_EQ(execPdf::fileName(true, QDate(2026, 12, 1), QDate(2026, 12, 13)), "Item_Report_2026-12-01_2026-12-13.pdf");
}
