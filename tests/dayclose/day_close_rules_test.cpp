// The day close's rules without widgets: the difference and the submit
// order, the closing entry's denominations, the count, the amounts typed,
// the advance deposit band and document, and the two local summaries.

#include "rules/day_close_rules.h"
#include "rules/print_format.h"

#include <gtest/gtest.h>

namespace {

using Json = nlohmann::ordered_json;

// Stands in for the translator and returns the key itself, so the summaries below can be checked
// against keys such as "total_sales" whatever the language.
QString tr(const char *k) { return QString::fromLatin1(k); }

TEST(DayCloseRules, DifferenceIsActualLessExpectedFormatted)
{
    // raw is the text that difference returns and shown is the same text after PrintFormat: 998.5
    // less 1000 gives "-1.5", which is displayed as "-1.50".
    struct Case { const char *actual, *expected, *raw, *shown; };
    PrintFormat fmt(nullptr); // 2 decimals
    // A lone point counts as 0, giving 0 - 1000 = -1000, and an empty expected amount counts as 0
    // too, giving 50 - 0 = 50.
    for (const Case c : {Case{"998.5", "1000", "-1.5", "-1.50"}, Case{"1000", "1000", "0.0", "0.00"},
                         Case{"1200", "1000", "200.0", "200.00"}, Case{".", "1000", "-1000.0", "-1000.00"},
                         Case{"50", "", "50.0", "50.00"}}) {
        SCOPED_TRACE(c.actual);
        const QString d = dayClose::difference(c.actual, c.expected);
        EXPECT_EQ(d, c.raw);
        EXPECT_EQ(fmt.setFormat(d), c.shown);
    }
    // An empty actual amount gives no difference at all, unlike the lone point above, which gives
    // -1000.
    EXPECT_TRUE(dayClose::difference("", "1000").isEmpty());
}

TEST(DayCloseRules, SubmitChecksCountThenNoteThenOutbox)
{
    using S = dayClose::Submit;
    // The rows pin the order of the checks. An empty balance wins over the missing note and the
    // two pending orders; a lone point is refused before the note is asked for; the note comes
    // before the pending orders. A difference of "0.00" or an empty one needs no note, and "5."
    // passes as a number, so it gets as far as the note check.
    struct Case { const char *actual, *diff, *note; int64_t pending; S want; };
    for (const Case c : {Case{"", "-1.50", "", 2, S::EmptyBalance}, Case{"998.5", "-1.50", "", 2, S::EmptyNote},
                         Case{"998.5", "-1.50", "short change", 2, S::Pending},
                         Case{"998.5", "-1.50", "short change", 0, S::Send}, Case{"1000", "0.00", "", 0, S::Send},
                         Case{"1000", "", "", 0, S::Send}, // a blind close sends no difference
                         Case{".", "-1000.00", "", 2, S::InvalidBalance}, Case{".", "", "", 0, S::InvalidBalance},
                         Case{"5.", "-995.00", "", 0, S::EmptyNote}}) {
        SCOPED_TRACE(std::string(c.actual) + "/" + c.diff + "/" + c.note);
        EXPECT_EQ(dayClose::submitCheck(c.actual, c.diff, c.note, c.pending), c.want);
    }
    // With the first argument true the difference is withheld even though one exists. With false,
    // an empty difference is sent as "0.0" so that the field still holds a number.
    EXPECT_EQ(dayClose::sentDifference(true, "-1.50"), "");
    EXPECT_EQ(dayClose::sentDifference(false, ""), "0.0");
    EXPECT_EQ(dayClose::sentDifference(false, "-1.50"), "-1.50");
}

TEST(DayCloseRules, OnlyOffIsUnrestricted)
{
    // Just the text "off" lifts the restriction. A missing or empty setting counts as blind, so a
    // setting that never arrived does not reveal the expected amount.
    EXPECT_FALSE(dayClose::isBlind(QStringLiteral("off")));
    EXPECT_TRUE(dayClose::isBlind(QStringLiteral("on")));
    EXPECT_TRUE(dayClose::isBlind(std::nullopt));
    EXPECT_TRUE(dayClose::isBlind(QStringLiteral("")));
}

TEST(DayCloseRules, DenominationDataKeepsCountedRowsOnly)
{
    // Row 500 was counted. Row 100 was counted and then emptied, which leaves an empty count and
    // the total "0", and it is still sent. Row 200 has neither count nor total and row 50 has a
    // null total, so both are dropped.
    const QString rows = R"([{"key":"500","value":"500","count":"4","total":2000.0},{"key":"200","value":"200"},)"
                         R"({"key":"100","value":100,"count":"","total":"0"},{"key":"50","value":"50","total":null}])";
    const std::optional<QString> sent = dayClose::denominationData(rows);
    ASSERT_TRUE(sent);
    // The comparison is on the whole text, so kept rows must come through untouched: same key
    // order, the value 100 still a number and the total "0" still a string.
    EXPECT_EQ(*sent, R"([{"key":"500","value":"500","count":"4","total":2000.0},{"key":"100","value":100,"count":"","total":"0"}])");
    // Without any stored rows there is no value at all, which differs from an empty list.
    EXPECT_FALSE(dayClose::denominationData(QString()));
    EXPECT_FALSE(dayClose::denominationData(std::nullopt));
}

TEST(DayCloseRules, SummaryArgumentsAreTheSettlementTexts)
{
    // The parameters run expected, comment, actual, difference, balance id. All five are texts, so
    // a swapped pair would still compile; the checks by key below catch it. "1,000.00" keeps its
    // grouping comma because the texts are passed on unconverted.
    const auto m = dayClose::summaryArguments("1,000.00", "short", "998.5", "-1.50", "77");
    EXPECT_EQ(m.keys(), (QStringList{"actual", "balId", "comment", "diffamt", "expected"}));
    EXPECT_EQ(m.value("expected"), "1,000.00");
    EXPECT_EQ(m.value("actual"), "998.5");
    EXPECT_EQ(m.value("diffamt"), "-1.50");
    EXPECT_EQ(m.value("comment"), "short");
    EXPECT_EQ(m.value("balId"), "77");
}

TEST(DayCloseRules, CountTimesValueAndTheTotal)
{
    // The value of a note may be text ("500") or a number (100), and both must multiply.
    Json rows = Json::parse(R"([{"key":"500","value":"500"},{"key":"100","value":100},{"key":"10","value":"10"}])");
    // applyCount changes the row in place: the count is stored as the text typed, the total as a
    // number, here 4 x 500 = 2000.
    dayClose::applyCount(rows[0], "4");
    dayClose::applyCount(rows[1], "3");
    EXPECT_EQ(rows[0]["count"], "4");
    EXPECT_EQ(rows[0]["total"].get<double>(), 2000);
    EXPECT_FALSE(rows[2].contains("total")); // never counted
    // The row for 10 has no total and adds nothing: 2000 + 300 = 2300.
    EXPECT_EQ(dayClose::countedCash(dayClose::denominationTotal(rows)), "2300.0");
    // Leading zeros stay in the stored count but not in the sum: "007" is 7 x 100 = 700.
    dayClose::applyCount(rows[1], "007");
    EXPECT_EQ(rows[1]["count"], "007");
    EXPECT_EQ(rows[1]["total"].get<double>(), 700);
    // Emptying a count does not remove the total but sets it to the text "0". denominationTotal
    // therefore has to read totals both as numbers and as text, and the sum falls back to 2000.
    dayClose::applyCount(rows[1], "");
    EXPECT_EQ(rows[1]["count"], "");
    EXPECT_EQ(rows[1]["total"], "0");
    EXPECT_EQ(dayClose::countedCash(dayClose::denominationTotal(rows)), "2000.0");
    EXPECT_EQ(dayClose::denominationTotal(Json::array()), 0);
}

TEST(DayCloseRules, CoinsAddUpToTheirDecimalSum)
{
    // cash is the sum over the rows and firstTotal the total of the first row alone. Both are
    // compared as text, so a stray binary digit fails the test: in plain doubles 3 x 0.1 is
    // 0.30000000000000004, where "0.3" is wanted.
    struct Case {
        const char *what;
        const char *rows;
        std::vector<const char *> counts;
        const char *cash;
        const char *firstTotal;
    };
    // The second case adds 7 x 0.005 = 0.035 and 3 x 0.100 = 0.3 to 0.335, so thousandths must
    // survive. The last adds 3 x 2000 and 7 x 0.01 to 6000.07, which must hold next to a large
    // amount.
    const std::vector<Case> cases{
        {"three 0.10", R"([{"value":"0.10"}])", {"3"}, "0.3", "0.3"},
        {"seven 0.005 and three 0.100", R"([{"value":"0.005"},{"value":"0.100"}])", {"7", "3"}, "0.335", "0.035"},
        {"ten 0.1 and one 0.2", R"([{"value":0.1},{"value":0.2}])", {"10", "1"}, "1.2", "1.0"},
        {"whole notes", R"([{"value":"2000"},{"value":"0.01"}])", {"3", "7"}, "6000.07", "6000.0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Json rows = Json::parse(c.rows);
        // Counts go to rows by position, so a case must not list more counts than it has rows.
        for (size_t i = 0; i < c.counts.size(); ++i) dayClose::applyCount(rows[i], QString::fromLatin1(c.counts[i]));
        // dump() shows the stored type too: a whole total reads "1.0" or "6000.0" because it is
        // kept as a floating-point number.
        EXPECT_EQ(rows[0]["total"].dump(), c.firstTotal);
        EXPECT_EQ(dayClose::countedCash(dayClose::denominationTotal(rows)), c.cash);
    }
}

TEST(DayCloseRules, AmountsTypedAreCheckedAndNormalised)
{
    struct Case { const char *typed, *sent; const char *error; };
    // Normalising fills in the missing side of a point, ".5" to "0.5" and "12." to "12.0", and
    // leaves "12" without a fraction. A lone point has digits on neither side and is an error of
    // its own kind, apart from the empty field.
    for (const Case c : {Case{".5", "0.5", nullptr}, Case{"12.", "12.0", nullptr}, Case{"12", "12", nullptr},
                         Case{"", "", "empty_amount"}, Case{".", ".", "invalid_amount"}}) {
        SCOPED_TRACE(c.typed);
        const auto e = dayClose::amountError(c.typed);
        EXPECT_EQ(e.value_or(QString()), QString::fromLatin1(c.error ? c.error : ""));
        // For the rows with an error the sent text is not compared, since normaliseAmount is
        // called here on accepted input alone.
        if (!e) EXPECT_EQ(dayClose::normaliseAmount(c.typed), c.sent);
    }
}

TEST(DayCloseRules, DepositOfTodayReadsTheTime)
{
    // The day is passed in, so the result does not depend on the clock of the machine running the
    // test.
    const QDate today(2026, 12, 16);
    EXPECT_TRUE(dayClose::depositOfToday("2026-12-16 09:00:00", today));
    EXPECT_FALSE(dayClose::depositOfToday("2026-12-15 23:59:59", today));
    // This is the same day written in another form. A time that is not in the year-first form
    // counts as not today.
    EXPECT_FALSE(dayClose::depositOfToday("16/12/2026", today));
}

TEST(DayCloseRules, AdvanceDepositBandAndDocument)
{
    // diff is the available 1000 less the typed amount, so a deposit above the cash gives a
    // negative number. Amounts from 800 to 1200 pass with both ends included, which is a
    // difference of at most 200 either way.
    struct Case { const char *typed; int decimals; const char *error; double diff; };
    // The check does not round to the outlet's decimals first: at 0 decimals 799.6 would round to
    // 800 and pass, yet its real difference of 200.4 is refused.
    for (const Case c : {Case{"800", 2, nullptr, 200}, Case{"799.99", 2, "invalid_amount", 200.01},
                         Case{"1200", 2, nullptr, -200}, Case{"1200.01", 2, "invalid_amount", -200.01},
                         Case{"", 2, "empty_value", 0}, Case{".", 2, "invalid_amount", 0}, Case{"950", 2, nullptr, 50},
                         // At three decimals a tenth of a cent counts.
                         Case{"799.996", 3, "invalid_amount", 200.004}, Case{"1200.004", 3, "invalid_amount", -200.004},
                         Case{"800", 3, nullptr, 200}, Case{"800.004", 3, nullptr, 199.996},
                         // The typed amount counts as typed, since it is sent so.
                         Case{"799.995", 2, "invalid_amount", 200.005}, Case{"800.005", 2, nullptr, 199.995},
                         Case{"799.6", 0, "invalid_amount", 200.4}, Case{"800.0", 0, nullptr, 200},
                         Case{"799.4", 0, "invalid_amount", 200.6}, Case{"1200.000000", 2, nullptr, -200},
                         Case{"1.2.3", 2, "invalid_amount", 0}, Case{"-5", 2, "invalid_amount", 0}}) {
        SCOPED_TRACE(std::string(c.typed) + " at " + std::to_string(c.decimals));
        const dayClose::DepositCheck r = dayClose::checkDeposit(c.typed, 1000.0, c.decimals);
        EXPECT_EQ(r.error.value_or(QString()), QString::fromLatin1(c.error ? c.error : ""));
        // The difference is filled in even when the band refuses the amount, as with 200.01 for
        // 799.99. Input that is empty or not a plain amount, such as "1.2.3" or "-5", leaves it at
        // 0.
        EXPECT_DOUBLE_EQ(r.difference, c.diff);
    }
    // Sales and expenses come as text in one place and as numbers in another, so dayCash must read
    // both. The key x is unknown to the rules and is there to show that rows are passed through
    // whole.
    const Json rows = Json::parse(R"([{"date_param":"2026-12-15","cash_sale":"700","cash_expense":50,"x":1},)"
                                  R"({"date_param":"2026-12-16","cash_sale":400,"cash_expense":"50"}])");
    double available = 0;
    // Each day gives its sales less its expenses: 700 - 50 = 650 and 400 - 50 = 350, together
    // 1000.
    for (const Json &r : rows) available += dayClose::dayCash(r);
    EXPECT_DOUBLE_EQ(available, 1000);
    const dayClose::DepositCheck r = dayClose::checkDeposit("950.", available, 2);
    ASSERT_FALSE(r.error);
    const Json doc = dayClose::depositDocument(rows, "12", "w9", "950.", r.difference, "");
    // The text comparison fixes the key order and the types: the deposit goes out exactly as
    // typed, "950." with its point, while the difference 1000 - 950 goes out as the number 50.0.
    // Empty notes are still sent.
    EXPECT_EQ(doc.dump(), R"({"bank_deposit_data":[{"date_param":"2026-12-15","cash_sale":"700","cash_expense":50,"x":1},)"
                          R"({"date_param":"2026-12-16","cash_sale":400,"cash_expense":"50"}],"restaurant_id":"12",)"
                          R"("user_id":"w9","bank_deposite_amt":"950.","difference_amt":50.0,"notes":""})");
    EXPECT_TRUE(doc["difference_amt"].is_number());
    // A sum of doubles a hair above 1000.00 is the outlet's 1000.00.
    const dayClose::DepositCheck noisy = dayClose::checkDeposit("800", 0.08 + 999.82 + 0.1, 2);
    // If that hair were counted, the difference to 800 would be just over 200 and a deposit right
    // on the edge of the band would be refused.
    EXPECT_FALSE(noisy.error);
    EXPECT_DOUBLE_EQ(noisy.difference, 200);
}

// --- the device summary -----------------------------------------------------------------

RowMap outboxRow(const Json &order) { return RowMap{{"id", int64_t(1)}, {"orderdata", QString::fromStdString(order.dump())}}; }

// Turns the payment lines into pairs of label and amount that can be compared at once. A missing
// value becomes "?", so it cannot pass for an empty text.
std::vector<std::pair<QString, QString>> lines(const std::vector<PayModeSale> &p)
{
    std::vector<std::pair<QString, QString>> out;
    for (const PayModeSale &l : p) out.emplace_back(l.type.value_or("?"), l.sales.value_or("?"));
    return out;
}

// Four orders of this outlet: cash, a split, a part payment in two parts,
// and a cancelled cash order; one order of another outlet.
std::vector<RowMap> fourRows(bool withOtherOutlet)
{
    // Starts from the outlet's two ids, the same "12" and "u1" that the tests hand to
    // deviceSummary, and lays the given fields over them.
    const auto order = [](Json extra) {
        Json o{{"restaurant_id", "12"}, {"rest_unique_id", "u1"}};
        for (auto it = extra.begin(); it != extra.end(); ++it) o[it.key()] = it.value();
        return o;
    };
    // The mix covers the stored forms. The second order has no order_status and still counts as a
    // sale, split_data is a real array, and part_payment_amt is JSON kept as text inside the JSON.
    // The cash part of the split has no mode text, so its name must come from the lookup.
    std::vector<RowMap> rows{
        outboxRow(order({{"order_status", "3"}, {"grand_total", "100"}, {"pay_mode", "1"}, {"pay_mode_text", "Cash"},
                         {"order", Json::array({Json{{"dishid", "7"}, {"price", "60"}, {"quantity", "2"}},
                                                Json{{"dishid", "8"}, {"price", "40"}, {"quantity", "1"}}})}})),
        outboxRow(order({{"grand_total", "80"}, {"pay_mode", "0"},
                         {"split_data", Json::array({Json{{"split_amount", "30"}, {"payment_mode", "1"}},
                                                     Json{{"split_amount", "50"}, {"payment_mode", "2"},
                                                          {"payment_mode_text", "Card"}}})},
                         {"order", Json::array({Json{{"dishid", "7"}, {"price", "90"}, {"quantity", "3"}, {"discount", "10"}}})}})),
        outboxRow(order({{"order_status", "3"}, {"grand_total", "100"}, {"pay_mode", "-2"},
                         {"part_payment_amt", Json::array({Json{{"amount", "60"}, {"payment_mode", "2"}, {"payment_mode_text", "Card"}},
                                                           Json{{"amount", "40"}, {"payment_mode", "1"}, {"payment_mode_text", "Cash"}}})
                                                  .dump()}})),
        outboxRow(order({{"order_status", "4"}, {"grand_total", "500"}, {"pay_mode", "1"}, {"pay_mode_text", "Cash"},
                         {"order", Json::array({Json{{"dishid", "9"}, {"price", "500"}, {"quantity", "1"}}})}})),
    };
    // This order differs from the others in both outlet ids. Counting it would raise the sales to
    // 4 and the total from 280 to 350.
    if (withOtherOutlet)
        rows.push_back(outboxRow(Json{{"restaurant_id", "99"}, {"rest_unique_id", "u9"}, {"grand_total", "70"},
                                      {"pay_mode", "1"}, {"pay_mode_text", "Cash"}}));
    return rows;
}

TEST(DeviceSummary, AllPartsCountAndCancelledOrdersStandApart)
{
    // The lookup knows mode 1 alone. The unnamed cash part of the split gets "Cash" from it and
    // must join the line of the orders that carry that name; "Card" comes from the rows
    // themselves.
    const auto payName = [](const QString &id) { return id == "1" ? QStringLiteral("Cash") : QString(); };
    const auto itemName = [](const QString &id) { return QStringLiteral("Item ") + id; };
    const dayClose::DeviceSummary s = dayClose::deviceSummary(fourRows(false), "12", "u1", tr, payName, itemName);
    PrintFormat fmt(nullptr);
    // Before the mend: Total Sales 4, Cash 130.00, Card 110.00, total 240.00
    // (the part payment's second part and the cancelled order misplaced).
    const auto got = lines(s.payments);
    // The lines are read by position below: the sales count, the cancelled count, one line per
    // payment mode, and the total last.
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[0], (std::pair<QString, QString>{"total_sales", "3"}));
    EXPECT_EQ(got[1], (std::pair<QString, QString>{"cancelled_orders", "1"}));
    EXPECT_EQ(got[2].first, "Cash");
    // Cash is 100 from the first order, 30 from the split and 40 from the second part payment. The
    // cancelled 500 is left out.
    EXPECT_EQ(fmt.setFormat(got[2].second), "170.00");
    EXPECT_EQ(got[3].first, "Card");
    // Card is 50 from the split and 60 from the first part payment.
    EXPECT_EQ(fmt.setFormat(got[3].second), "110.00");
    EXPECT_EQ(got[4].first, "total_sales_amount");
    // The total is 100 + 80 + 100 = 280, the same as the two modes together, 170 + 110.
    EXPECT_EQ(fmt.setFormat(got[4].second), "280.00");
    EXPECT_EQ(s.payments[4].typeId, "Total Sales Amuont");
    // Items: the cancelled order's item is not sold.
    ASSERT_EQ(s.items.size(), 2u);
    EXPECT_EQ(s.items[0].dishName, "Item 7");
    // Dish 7 is sold in two orders, 2 + 3 = 5. Its price below is a sum of line amounts that
    // already cover their quantity, so the 60 for two pieces is not multiplied again.
    EXPECT_EQ(s.items[0].quantity, "5");
    EXPECT_EQ(s.items[0].price, "140.0"); // 60 + (90 - 10)
    EXPECT_EQ(s.items[1].quantity, "1");
}

TEST(DeviceSummary, AnotherOutletsOrderAddsNothingNotEvenToTheCount)
{
    const dayClose::DeviceSummary s =
        dayClose::deviceSummary(fourRows(true), "12", "u1", tr, [](const QString &) { return QString(); }, {});
    // The count is the first line and the total the last, whatever modes stand between them, so
    // front and back find them. The lookup returning no names must not change either one.
    EXPECT_EQ(s.payments.front().sales, "3");
    EXPECT_EQ(s.payments.back().sales, "280.0");
    // Its cancelled order is not this outlet's either.
    std::vector<RowMap> rows = fourRows(false);
    // The same foreign outlet again, now with a cancelled order, because cancelled orders are
    // counted on a line of their own and need the outlet check as well.
    rows.push_back(outboxRow(Json{{"restaurant_id", "99"}, {"rest_unique_id", "u9"}, {"order_status", "4"},
                                  {"grand_total", "70"}, {"pay_mode", "1"}}));
    const dayClose::DeviceSummary withCancel =
        dayClose::deviceSummary(rows, "12", "u1", tr, [](const QString &) { return QString(); }, {});
    ASSERT_GE(withCancel.payments.size(), 2u);
    EXPECT_EQ(withCancel.payments[1].typeId, "Cancelled Orders");
    // One is the cancelled order of this outlet; two would mean that the foreign one was counted.
    EXPECT_EQ(withCancel.payments[1].sales, "1");
}

// An item's sales are what its lines were sold for: a line's sold figure
// needs no discount rule to read, so a discount stated on the price without
// tax counts with its tax; a line stored without a sold figure as before.
TEST(DeviceSummary, AnItemCountsWhatItsLinesWereSoldFor)
{
    struct Case {
        const char *name;
        Json line;
        const char *sold;
    };
    // In the first case the 10 is taken off the price before tax: 118 is 100 plus 18, so 90 plus
    // 18 percent is 106.20. Simply taking 10 from 118 would give 108, which is right for the last
    // case alone, where there is no sale_price and the discount comes straight off the price.
    const Case cases[] = {
        {"10 off a shirt of 118 before tax: sold for 106.20",
         Json{{"dishid", "7"}, {"price", "118"}, {"quantity", "1"}, {"discount", "10.00"}, {"discount_without_tax", "yes"},
              {"sale_price", "106.20"}, {"sale_price_without_tax", "90.00"}},
         "106.2"},
        {"11.80 off with tax", Json{{"dishid", "7"}, {"price", "118"}, {"quantity", "1"}, {"discount", "11.80"},
                                    {"sale_price", "106.20"}},
         "106.2"},
        {"no sold figure", Json{{"dishid", "7"}, {"price", "118"}, {"quantity", "1"}, {"discount", "10"}}, "108.0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<RowMap> rows{outboxRow(Json{{"restaurant_id", "12"}, {"rest_unique_id", "u1"},
                                                      {"grand_total", "106.20"}, {"pay_mode", "1"},
                                                      {"order", Json::array({c.line})}})};
        const dayClose::DeviceSummary s = dayClose::deviceSummary(rows, "12", "u1", tr, {}, {});
        ASSERT_EQ(s.items.size(), 1u);
        EXPECT_EQ(s.items[0].price, c.sold) << "expected " << c.sold << ", got " << s.items[0].price.value_or(QString()).toStdString();
    }
}

TEST(DeviceSummary, QuantitiesOfAnItemAddUpAsNumbers)
{
    // The sums are compared as text, so 2.0 + 1 must read "3" without a fraction, and 0.1 + 0.2
    // must read "0.3" rather than 0.30000000000000004. Joining or cutting the texts would fail on
    // 0.5 + 0.75 = 1.25.
    struct Case { std::vector<const char *> quantities; const char *sum; };
    for (const Case &c : {Case{{"2", "3"}, "5"}, Case{{"0.5", "0.75"}, "1.25"}, Case{{"2.0", "1"}, "3"},
                          Case{{"0.1", "0.2"}, "0.3"}, Case{{"1.5", "1.5", "2"}, "5"}, Case{{"0.25"}, "0.25"}}) {
        SCOPED_TRACE(c.sum);
        std::vector<RowMap> rows;
        // Each quantity goes into an order of its own, so the adding up is tested across orders.
        // The single item line asked for below shows that they are merged by dish.
        for (const char *q : c.quantities)
            rows.push_back(outboxRow(Json{{"restaurant_id", "12"}, {"rest_unique_id", "u1"}, {"grand_total", "10"},
                                          {"pay_mode", "1"},
                                          {"order", Json::array({Json{{"dishid", "7"}, {"price", "10"}, {"quantity", q}}})}}));
        const dayClose::DeviceSummary s = dayClose::deviceSummary(rows, "12", "u1", tr, {}, {});
        ASSERT_EQ(s.items.size(), 1u);
        EXPECT_EQ(s.items[0].quantity, c.sum);
    }
}

// With a range, a part counts when it was paid in it (a part without its
// time on the order's day), and the order with its items on the day it was made.
TEST(DeviceSummary, EachPartCountsOnTheDayItWasPaid)
{
    // The order time sits beside orderdata as a column of the row, not inside the JSON, and the
    // parts are stored as text.
    const auto row = [](const char *orderTime, Json parts) {
        const Json o{{"restaurant_id", "12"}, {"rest_unique_id", "u1"}, {"grand_total", "1000"}, {"pay_mode", "-2"},
                     {"part_payment_amt", parts.dump()},
                     {"order", Json::array({Json{{"dishid", "7"}, {"price", "1000"}, {"quantity", "1"}}})}};
        return RowMap{{"id", int64_t(1)}, {"orderdata", QString::fromStdString(o.dump())}, {"ordertime", QString(orderTime)}};
    };
    const auto part = [](const char *mode, const char *amount, const char *at) {
        // Comparing with a std::string compares the characters; comparing the two char pointers
        // would not.
        Json p{{"payment_mode", mode}, {"payment_mode_text", mode == std::string("1") ? "Cash" : "Card"}, {"amount", amount}};
        // With no time given the key is left out altogether, which is the case that falls back to
        // the day of the order.
        if (at) p["paid_at"] = at;
        return p;
    };
    // The order's time as text, or as the milliseconds some rows hold.
    const QByteArray msecs = QByteArray::number(QDateTime(QDate(2026, 12, 14), QTime(10, 0)).toMSecsSinceEpoch());
    for (const char *orderTime : {"2026-12-14 10:00:00", msecs.constData()}) {
        SCOPED_TRACE(orderTime);
        // The cash part of 300 has no time and so belongs to the 14th, the day of the order. The
        // card part of 700 was paid on the 15th.
        const std::vector<RowMap> rows{row(orderTime, Json::array({part("1", "300", nullptr),
                                                                   part("2", "700", "2026-12-15 11:30:00")}))};
        struct Case {
            const char *from, *to;
            std::vector<std::pair<QString, QString>> lines;
            size_t items;
        };
        // On the 14th the order, its item and 300 count. On the 15th there are 0 sales and no
        // items, yet 700 is taken. Over both days the order counts once with 1000, and on the 16th
        // the two fixed lines remain with zeros.
        const Case cases[] = {
            {"2026-12-14 00:00:00", "2026-12-14 23:59:59", {{"total_sales", "1"}, {"Cash", "300"}, {"total_sales_amount", "300.0"}}, 1},
            {"2026-12-15 00:00:00", "2026-12-15 23:59:59", {{"total_sales", "0"}, {"Card", "700"}, {"total_sales_amount", "700.0"}}, 0},
            {"2026-12-14 00:00:00", "2026-12-15 23:59:59",
             {{"total_sales", "1"}, {"Cash", "300"}, {"Card", "700"}, {"total_sales_amount", "1000.0"}}, 1},
            {"2026-12-16 00:00:00", "2026-12-16 23:59:59", {{"total_sales", "0"}, {"total_sales_amount", "0.0"}}, 0},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.from) + " to " + c.to);
            const dayClose::DeviceSummary s =
                dayClose::deviceSummary(rows, "12", "u1", tr, {}, {}, std::make_pair(QString(c.from), QString(c.to)));
            // Joining the lines into one text makes a failure print the whole summary, which shows
            // a missing or misplaced line at once.
            QStringList got, want;
            for (const auto &[k, v] : lines(s.payments)) got << k + " " + v;
            for (const auto &[k, v] : c.lines) want << k + " " + v;
            EXPECT_EQ(got.join(", ").toStdString(), want.join(", ").toStdString());
            EXPECT_EQ(s.items.size(), c.items);
        }
    }
}

TEST(DeviceSummary, EmptyRangeGivesTheTwoFixedLines)
{
    const dayClose::DeviceSummary s = dayClose::deviceSummary({}, "12", "u1", tr, {}, {});
    // The count and the total appear even with no rows, while the cancelled line does not, so a
    // line at index 1 is not always the cancelled one.
    EXPECT_EQ(lines(s.payments), (std::vector<std::pair<QString, QString>>{{"total_sales", "0"}, {"total_sales_amount", "0.0"}}));
    EXPECT_TRUE(s.items.empty());
}

TEST(DeviceSummary, BoundsCoverWholeMinutes)
{
    // The bounds come back as text in the same year-first form that the range test above passes to
    // deviceSummary. The end must keep its last second, or a sale at 23:59:30 would fall outside
    // the day.
    const auto [from, to] = dayClose::summaryBounds(QDateTime(QDate(2026, 12, 16), QTime(0, 0, 0)),
                                                    QDateTime(QDate(2026, 12, 16), QTime(23, 59, 59)));
    EXPECT_EQ(from, "2026-12-16 00:00:00");
    EXPECT_EQ(to, "2026-12-16 23:59:59");
}

TEST(EstimateSummary, SplitPartsUnderTheirModesAndTheGrandTotalOnce)
{
    // Estimates keep their fields as columns of the row, and the parts of a split are JSON text
    // under splitdata, unlike the split_data array of the orders above. The second part has an
    // empty mode text, so its name has to come from the lookup.
    const std::vector<RowMap> rows{
        RowMap{{"id", int64_t(3)}, {"grand_total", QString("120")}, {"pay_mode", QString("1")}, {"pay_mode_text", QString("Cash")}},
        RowMap{{"id", int64_t(5)}, {"grand_total", QString("90")}, {"pay_mode", QString("0")},
               {"splitdata", QString(R"([{"split_amount":"40","payment_mode":"1","payment_mode_text":"Cash"},)"
                                     R"({"split_amount":"50","payment_mode":"3","payment_mode_text":""}])")}},
    };
    const dayClose::EstimateSummary s =
        dayClose::estimateSummary(rows, tr, [](const QString &id) { return id == "3" ? QStringLiteral("UPI") : QString(); });
    // Cash is 120 + 40 = 160 and the total is 120 + 90 = 210, with the split order counted once by
    // its grand total. An amount that was added up reads "160.0", while a single one keeps its
    // stored text "50".
    EXPECT_EQ(lines(s.payments), (std::vector<std::pair<QString, QString>>{
                                     {"total_sales", "2"}, {"Cash", "160.0"}, {"UPI", "50"}, {"total_sales_amount", "210.0"}}));
    // The ids of the rows that went into the summary are returned as text in row order.
    EXPECT_EQ(s.ids, (QStringList{"3", "5"}));
}

TEST(EstimateSummary, SummedLineLessTheDiscount)
{
    // p is the summed price of the line and dis its summed discount: 90 - 10 = 80. The quantity 3
    // plays no part in the price.
    EXPECT_EQ(dayClose::summedLine(RowMap{{"dish_id", QString("7")}, {"dish_name", QString("Tea")}, {"p", 90.0},
                                          {"q", int64_t(3)}, {"dis", 10.0}},
                                   "dish_id", "dish_name")
                  .price,
              "80.0");
    // The same row without the dis column: a missing discount counts as none, so the price stays
    // 90, and the integer quantity becomes the text "3".
    const RItemSalePojo plain =
        dayClose::summedLine(RowMap{{"dish_id", QString("7")}, {"dish_name", QString("Tea")}, {"p", 90.0}, {"q", int64_t(3)}},
                             "dish_id", "dish_name");
    EXPECT_EQ(plain.price, "90.0");
    EXPECT_EQ(plain.quantity, "3");
}

} // namespace
