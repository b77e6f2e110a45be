/*
 * Checks bill arithmetic from the bottom up: rounding to whole minor units and reading numbers
 * from text, then tax keys and derived values, then whole bills and the cash rounding of the
 * payable. The tests are mostly tables of literal inputs and results walked by a loop. Small
 * builder functions make the lines and discounts, calculate() turns them into a BillResult, and
 * checkBill() compares that field by field. Amounts go through whole units before they become
 * doubles again, which is what makes exact comparison possible.
 */
#include "billing/bill_calculator.h"
#include "billing/bill_models.h"
#include "billing/money.h"
#include "billing/round_rule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// --- Money ------------------------------------------------------------------

struct UnitsCase {
    int decimals;
    double x;
    int64_t units;
};

// 1.005 has no exact binary form and lies just below the tie, so plain rounding would give 100
// units. The nudge must mend that and still leave 12.4 at 0 decimals at 12. Negative ties mirror
// the positive ones, so a refund rounds to the same size as a sale.
TEST(Money, UnitsNudgeThenRoundHalvesAwayFromZero)
{
    const UnitsCase cases[] = {
        {2, 1.005, 101}, // 100.49999999999999 scaled; the nudge lifts it
        {2, 0.125, 13},
        {2, -0.125, -13},
        {2, -0.005, -1},
        {2, -0.00004, 0},
        {2, 0.1 + 0.2, 30},
        {2, 84.745, 8475},
        {0, 12.5, 13},
        {0, -12.5, -13},
        {0, 12.4, 12},
        {3, 1.0005, 1001},
        {2, kNaN, 0},
        {2, kInf, 0},
        {2, -kInf, 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Money(c.decimals).units(c.x), c.units) << c.x << " at " << c.decimals << " decimals";
    }
}

struct FmtCase {
    int decimals;
    double x;
    const char *text;
    double rounded; // Money.r
};

// Text and rounded value both follow the unit count: 2.675 becomes 268 units, then 2.68. The
// integer step also drops the sign of a tiny negative, so -0.004 is 0 units and prints without a
// minus.
TEST(Money, FmtAndRoundFromWholeUnits)
{
    const FmtCase cases[] = {
        {2, 12.3, "12.30", 12.3},
        {2, 0.125, "0.13", 0.13}, // an exact tie: printf would give 0.12
        {2, 2.675, "2.68", 2.68},
        {2, 1.005, "1.01", 1.01},
        {2, -0.005, "-0.01", -0.01},
        {2, -0.004, "0.00", 0.0},
        {2, -118.5, "-118.50", -118.5},
        {2, 0.07, "0.07", 0.07},
        {0, 12.5, "13", 13},
        {0, -12.5, "-13", -13},
        {3, 1.0005, "1.001", 1.001},
        {3, 1234567.8, "1234567.800", 1234567.8},
        {2, kNaN, "0.00", 0},
        {2, kInf, "0.00", 0},
    };
    for (const auto &c : cases) {
        const Money m(c.decimals);
        EXPECT_EQ(m.fmt(c.x), c.text) << c.x;
        EXPECT_EQ(m.r(c.x), c.rounded) << c.x;
    }
}

// Dividing 8474 by 100 gives the double nearest to 84.74, the same one the literal has, whereas
// multiplying by 0.01 can land on a neighbour. A negative decimal count is held at 0.
TEST(Money, FromUnitsAndDecimalCount)
{
    EXPECT_EQ(Money(2).fromUnits(8474), 84.74);
    EXPECT_EQ(Money(3).fromUnits(-1001), -1.001);
    EXPECT_EQ(Money(0).fromUnits(13), 13.0);
    EXPECT_EQ(Money(-1).decimals(), 0);
    EXPECT_EQ(Money(-1).units(12.5), 13);
}

struct ParseCase {
    std::optional<QString> text;
    double value;
};

// The whole text must be one finite number once the blanks around it are gone, so "12abc" gives 0
// and not 12. The result alone can't tell bad text from a real zero.
TEST(Money, ParseReadsDecimalNumbersOnly)
{
    const ParseCase cases[] = {
        {std::nullopt, 0},
        {"", 0},
        {"   ", 0},
        {"abc", 0},
        {"NaN", 0},
        {"Infinity", 0},
        {"-Infinity", 0},
        {"1e400", 0}, // reads as an infinity
        {"12abc", 0},
        {"1e", 0},
        {"0x10", 0},
        {"1,5", 0},
        {" 12.5 ", 12.5},
        {"\t12.5\n", 12.5},
        {"1e2", 100},
        {"-3.25", -3.25},
        {"+4", 4},
        {"2.50", 2.5},
        {"118.00", 118},
        {".5", 0.5},
        {"1.5E-1", 0.15},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Money::parse(c.text), c.value) << (c.text ? c.text->toStdString() : "(absent)");
    }
}

// --- bill records -------------------------------------------------------------

struct KeyCase {
    BillTax tax;
    const char *key;
};

// The rate in the key comes from the number, not from its text: 2.5 with the text "2.50" gives
// "CESS|2.5", and a whole rate keeps one decimal. Without ids, two taxes are the same when name
// and rate both agree.
TEST(BillModels, TaxKeyIsIdElseNameAndRate)
{
    const KeyCase cases[] = {
        {{"", "VAT", 5, "5"}, "VAT|5.0"},
        {{"7", "VAT", 5, "5"}, "7"},
        {{"7", "Other", 12, "12"}, "7"}, // same id: one tax whatever the rate
        {{"", "CESS", 12, "12"}, "CESS|12.0"},
        {{"", "CESS", 2.5, "2.50"}, "CESS|2.5"},
        {{"", "", 0, ""}, "|0.0"},
    };
    for (const auto &c : cases) { EXPECT_EQ(c.tax.key(), c.key) << c.key; }
}

// A line's rate is the sum of its taxes' rates, 9 + 9 + 2.5 = 20.5, and grossDiscount() is d2 less
// d1. An empty line or bill gives 0.
TEST(BillModels, DerivedValues)
{
    BillLine line;
    EXPECT_EQ(line.taxRate(), 0);
    line.taxes = {{"1", "CGST", 9, "9"}, {"2", "SGST", 9, "9"}, {"", "CESS", 2.5, "2.5"}};
    EXPECT_EQ(line.taxRate(), 20.5);

    BillLineResult lr;
    lr.d1 = 110.98;
    lr.d2 = 118;
    EXPECT_DOUBLE_EQ(lr.grossDiscount(), 7.02);

    BillResult empty;
    EXPECT_EQ(empty.tax(), 0);
    BillResult two;
    two.taxBuckets = {{{"1", "CGST", 9, "9"}, 7.63}, {{"2", "SGST", 9, "9"}, 7.63}};
    EXPECT_EQ(two.tax(), 7.63 + 7.63);

    EXPECT_EQ(billDiscountTypeText(BillDiscountType::none), "BillDiscountType.none");
    EXPECT_EQ(billDiscountTypeText(BillDiscountType::percent), "BillDiscountType.percent");
    EXPECT_EQ(billDiscountTypeText(BillDiscountType::amount), "BillDiscountType.amount");
    EXPECT_EQ(BillDiscount().type, BillDiscountType::none);
    EXPECT_TRUE(BillDiscount().flag);
}

// --- bill calculator ------------------------------------------------------------

const BillTax CGST{"1", "CGST", 9, "9"};
// Same rate as CGST under another id: separate buckets, but one group when same-rate amounts are
// evened out.
const BillTax SGST{"2", "SGST", 9, "9"};
const BillTax GST{"5", "GST", 18, "18"};
const BillTax VAT9{"", "VAT", 9, "9"}; // no id: keyed "VAT|9.0"

// The price already holds its taxes, so gross is filled, taxable stays 0 and the calculator has to
// work out the base. With no taxes the two are the same amount.
BillLine inclusive(double gross, std::vector<BillTax> taxes = {}, bool takesBill = true)
{
    return BillLine{.gross = gross, .taxable = 0, .taxIncluded = true, .taxes = std::move(taxes),
                    .lineDiscount = 0, .lineFlag = true, .takesBillDiscount = takesBill};
}

BillLine exclusive(double taxable, std::vector<BillTax> taxes)
{
    return BillLine{.gross = 0, .taxable = taxable, .taxIncluded = false, .taxes = std::move(taxes),
                    .lineDiscount = 0, .lineFlag = true, .takesBillDiscount = true};
}

// Works on its own copy, so calls can be nested around inclusive() or exclusive(). The flag
// decides what the discount means: 20 with tax at 18 % takes 20 / 1.18 = 16.95 off the base, while
// 20 before tax takes the full 20.
BillLine withLineDiscount(BillLine line, double discount, bool statedWithTax)
{
    line.lineDiscount = discount;
    line.lineFlag = statedWithTax;
    return line;
}

// flag says on which side of the tax the value is stated, and so by which line amounts it is
// spread: true for amounts with tax, false for amounts before tax.
BillDiscount amountOff(double v, bool flag = true) { return {BillDiscountType::amount, v, flag}; }
BillDiscount percentOff(double v, bool flag = true) { return {BillDiscountType::percent, v, flag}; }

struct LineExpect {
    // Amounts before tax. In these rows taxable is base less both discounts: 100 - 0 - 5.95 =
    // 94.05.
    double base, lineDiscount, billDiscount, taxable;
    std::vector<double> taxes;
    // Amounts with tax: d1 is taxable plus taxes after the discounts, d2 the value before them.
    // For 118.00 less 20 they are 98 and 118.
    double d1, d2;
};

struct BucketExpect {
    // Position counts too: buckets are expected in the order in which their keys are first met on
    // the lines.
    const char *key;
    double amount;
};

struct BillCase {
    const char *name;
    std::vector<BillLine> lines;
    BillCharges charges;
    BillDiscount discount;
    std::vector<LineExpect> expectLines;
    std::vector<BucketExpect> buckets;
    double serviceCharge, percentCharge, payable;
};

// Every amount in a result is a whole number of minor units, so exact
// comparison with the decimal literal is the right check.
void checkBill(const BillCase &c, const BillResult &r)
{
    SCOPED_TRACE(c.name);
    const Money m(2);
    // A failed ASSERT returns from checkBill, which keeps the indexing below in range; the
    // caller's loop still goes on to the next bill.
    ASSERT_EQ(r.lines.size(), c.expectLines.size());
    int64_t base = 0, lineDisc = 0, billDisc = 0;
    for (size_t i = 0; i < r.lines.size(); ++i) {
        SCOPED_TRACE("line " + std::to_string(i));
        const auto &got = r.lines[i];
        const auto &want = c.expectLines[i];
        EXPECT_EQ(got.base, want.base);
        EXPECT_EQ(got.lineDiscount, want.lineDiscount);
        EXPECT_EQ(got.billDiscount, want.billDiscount);
        EXPECT_EQ(got.taxable, want.taxable);
        EXPECT_EQ(got.d1, want.d1);
        EXPECT_EQ(got.d2, want.d2);
        ASSERT_EQ(got.lineTaxes.size(), want.taxes.size());
        for (size_t t = 0; t < want.taxes.size(); ++t) {
            EXPECT_EQ(got.lineTaxes[t].amount, want.taxes[t]) << "tax " << t;
            EXPECT_EQ(got.lineTaxes[t].tax, c.lines[i].taxes[t]);
        }
        // Totals are summed as integers and turned into a double once: 3333 + 3333 + 3334 = 10000
        // units is exactly 100, with no drift from adding doubles.
        base += m.units(want.base);
        lineDisc += m.units(want.lineDiscount);
        billDisc += m.units(want.billDiscount);
    }
    EXPECT_EQ(r.baseTotal, m.fromUnits(base));
    EXPECT_EQ(r.lineDiscountTotal, m.fromUnits(lineDisc));
    EXPECT_EQ(r.billDiscountTotal, m.fromUnits(billDisc));

    ASSERT_EQ(r.taxBuckets.size(), c.buckets.size());
    double tax = 0;
    for (size_t b = 0; b < c.buckets.size(); ++b) {
        EXPECT_EQ(r.taxBuckets[b].tax.key(), c.buckets[b].key);
        EXPECT_EQ(r.taxBuckets[b].amount, c.buckets[b].amount) << c.buckets[b].key;
        tax += c.buckets[b].amount;
    }
    EXPECT_EQ(r.tax(), tax);
    EXPECT_EQ(r.serviceCharge, c.serviceCharge);
    EXPECT_EQ(r.percentCharge, c.percentCharge);
    EXPECT_EQ(r.payable, c.payable);
    EXPECT_EQ(r.roundOff, 0); // no rounding rule here
}

// An inclusive line gets its base by taking the rounded taxes off the price. For 100.00 with two
// taxes of 9 %, 100 / 1.18 = 84.7458 gives 7.63 for each tax, and 100 - 2 * 7.63 = 84.74. Rounding
// the quotient itself would give 84.75 and a bill of 100.01. After discounts, tax is worked out
// again on what is left.
TEST(BillCalculator, WorkedBills)
{
    // A bill discount is shared by line amounts and rounded, and the last line takes the rest: 10
    // * 118 / 168 = 7.02, leaving 2.98. Stated with tax, 7.02 takes 7.02 / 1.18 = 5.95 off the
    // base. In the capped row 20 starts as 10 and 10, but the second line has 5 left, so 15 falls
    // to the first. Evening out moves bucket amounts between taxes of one rate and leaves line
    // taxes and payable alone: -8 units over three keys is -3, -3, -2.
    const BillCase cases[] = {
        {"tax-inclusive 100.00 split over CGST and SGST",
         {inclusive(100, {CGST, SGST})}, {}, {},
         {{84.74, 0, 0, 84.74, {7.63, 7.63}, 100, 100}},
         {{"1", 7.63}, {"2", 7.63}}, 0, 0, 100},
        {"tax on top of 100.00",
         {exclusive(100, {CGST, SGST})}, {}, {},
         {{100, 0, 0, 100, {9, 9}, 118, 118}},
         {{"1", 9}, {"2", 9}}, 0, 0, 118},
        {"tax on top, line discount 10 before tax",
         {withLineDiscount(exclusive(100, {CGST, SGST}), 10, false)}, {}, {},
         {{100, 10, 0, 90, {8.10, 8.10}, 106.20, 118}},
         {{"1", 8.10}, {"2", 8.10}}, 0, 0, 106.20},
        {"tax-inclusive 118.00, line discount 20 with tax",
         {withLineDiscount(inclusive(118, {GST}), 20, true)}, {}, {},
         {{100, 16.95, 0, 83.05, {14.95}, 98, 118}},
         {{"5", 14.95}}, 0, 0, 98},
        {"bill discount 10 spread on amounts with tax: 7.02 and 2.98",
         {inclusive(118, {GST}), inclusive(50)}, {}, amountOff(10, true),
         {{100, 0, 5.95, 94.05, {16.93}, 110.98, 118}, {50, 0, 2.98, 47.02, {}, 47.02, 50}},
         {{"5", 16.93}}, 0, 0, 158},
        {"bill discount 10 spread on amounts before tax: 6.67 and 3.33",
         {inclusive(118, {GST}), inclusive(50)}, {}, amountOff(10, false),
         {{100, 0, 6.67, 93.33, {16.80}, 110.13, 118}, {50, 0, 3.33, 46.67, {}, 46.67, 50}},
         {{"5", 16.80}}, 0, 0, 156.80},
        {"percent discount, last line takes the remainder",
         {inclusive(33.33), inclusive(33.33), inclusive(33.34)}, {}, percentOff(10),
         {{33.33, 0, 3.33, 30, {}, 30, 33.33},
          {33.33, 0, 3.33, 30, {}, 30, 33.33},
          {33.34, 0, 3.34, 30, {}, 30, 33.34}},
         {}, 0, 0, 90},
        {"percent above the whole bill is held at the room",
         {inclusive(100), inclusive(50)}, {}, percentOff(1e300),
         {{100, 0, 100, 0, {}, 0, 100}, {50, 0, 50, 0, {}, 0, 50}},
         {}, 0, 0, 0},
        {"discount above the room is held at the room; other line untouched",
         {inclusive(100), inclusive(50, {}, false)}, {}, amountOff(500),
         {{100, 0, 100, 0, {}, 0, 100}, {50, 0, 0, 50, {}, 50, 50}},
         {}, 0, 0, 50},
        {"capped share passes its rest to a line with room",
         {inclusive(100), withLineDiscount(inclusive(100), 95, true)}, {}, amountOff(20),
         {{100, 0, 15, 85, {}, 85, 100}, {100, 95, 5, 0, {}, 0, 100}},
         {}, 0, 0, 85},
        {"same-rate taxes evened out: 9.00 and 4.50 become 6.75 each",
         {exclusive(100, {CGST}), exclusive(50, {VAT9})}, {}, {},
         {{100, 0, 0, 100, {9}, 109, 109}, {50, 0, 0, 50, {4.50}, 54.50, 54.50}},
         {{"1", 6.75}, {"VAT|9.0", 6.75}}, 0, 0, 163.50},
        {"same-rate odd unit goes to the key met first",
         {exclusive(100, {CGST}), exclusive(50.11, {VAT9})}, {}, {},
         {{100, 0, 0, 100, {9}, 109, 109}, {50.11, 0, 0, 50.11, {4.51}, 54.62, 54.62}},
         {{"1", 6.76}, {"VAT|9.0", 6.75}}, 0, 0, 163.62},
        {"same-rate group with a negative total of -0.01: the unit goes to the key met first",
         {exclusive(-0.11, {CGST}), exclusive(0, {VAT9})}, {}, {},
         {{-0.11, 0, 0, -0.11, {-0.01}, -0.12, -0.12}, {0, 0, 0, 0, {0}, 0, 0}},
         {{"1", -0.01}, {"VAT|9.0", 0}}, 0, 0, -0.12},
        {"refund CGST -0.04 and SGST -0.05 even out to -0.05 and -0.04, still -0.09 in all",
         {exclusive(-0.44, {CGST}), exclusive(-0.56, {SGST})}, {}, {},
         {{-0.44, 0, 0, -0.44, {-0.04}, -0.48, -0.48}, {-0.56, 0, 0, -0.56, {-0.05}, -0.61, -0.61}},
         {{"1", -0.05}, {"2", -0.04}}, 0, 0, -1.09},
        {"refund group of three keys at -0.08: -0.03, -0.03, -0.02",
         {exclusive(-0.44, {CGST}), exclusive(-0.22, {SGST}), exclusive(-0.22, {VAT9})}, {}, {},
         {{-0.44, 0, 0, -0.44, {-0.04}, -0.48, -0.48},
          {-0.22, 0, 0, -0.22, {-0.02}, -0.24, -0.24},
          {-0.22, 0, 0, -0.22, {-0.02}, -0.24, -0.24}},
         {{"1", -0.03}, {"2", -0.03}, {"VAT|9.0", -0.02}}, 0, 0, -0.96},
        {"taxes of rate 0 count as no tax but still get buckets",
         {inclusive(50, {{"z", "ZERO", 0, "0"}, {"", "NIL", 0, "0"}})}, {}, {},
         {{50, 0, 0, 50, {0, 0}, 50, 50}},
         {{"z", 0}, {"NIL|0.0", 0}}, 0, 0, 50},
        {"service percent, fixed charge and total percent",
         {exclusive(100, {GST})},
         {.servicePercent = 10, .serviceAmount = 5, .charge2 = 20, .charge3 = 0, .totalPercent = 2}, {},
         {{100, 0, 0, 100, {18}, 118, 118}},
         {{"5", 18}}, 10, 2.96, 150.96},
        {"fixed service charge when there is no service percent",
         {exclusive(100, {GST})},
         {.servicePercent = 0, .serviceAmount = 5, .charge2 = 0, .charge3 = 1.5, .totalPercent = 0}, {},
         {{100, 0, 0, 100, {18}, 118, 118}},
         {{"5", 18}}, 5, 0, 124.50},
    };
    const BillCalculator calc(Money(2));
    // Service percent is taken on the amount before tax, 10 % of 100 = 10, and sets the fixed
    // service amount aside. The total percent then applies to 118 + 10 + 20 = 148, giving 2.96 and
    // a payable of 150.96.
    for (const auto &c : cases) checkBill(c, calc.calculate(c.lines, c.charges, c.discount));
}

struct NoEffectCase {
    const char *name;
    std::vector<BillLine> lines;
    BillDiscount discount;
};

// A line whose discount is its whole value comes to nothing, whichever side
// of the tax the discount is stated on: 10.00 with 18 % in it is 8.47 before
// tax, and 8.47 with its tax is 9.99.
TEST(BillCalculator, AWholeLineDiscountLeavesNothingToPay)
{
    // Rounding is switched off so that a leftover cent stays visible in payable; rounding to an
    // interval of 1.00 would hide it.
    const BillCalculator calc(Money(2), RoundRule::disabled());
    struct Case {
        const char *name;
        BillLine line;
    } cases[] = {
        {"stated before tax, price with tax in it", withLineDiscount(inclusive(10, {GST}), 8.47, false)},
        {"stated before tax, tax on top", withLineDiscount(exclusive(8.47, {GST}), 8.47, false)},
        {"stated with tax, price with tax in it", withLineDiscount(inclusive(10, {GST}), 10, true)},
        {"stated with tax on 0.05, tax in it", withLineDiscount(inclusive(0.05, {GST}), 0.05, true)},
    };
    // For 0.05 with 18 % in it the tax rounds to 0.01 and the base is 0.04, so the discount has to
    // clear both parts.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const BillResult r = calc.calculate({c.line});
        EXPECT_EQ(r.payable, 0);
        ASSERT_EQ(r.lines.size(), 1u);
        EXPECT_EQ(r.lines[0].taxable, 0);
        EXPECT_EQ(r.tax(), 0);
    }
}

// A bill discount that takes all that is left of the lines on the side it is
// stated on leaves nothing to pay on the other side either: 100 % before tax
// of 10.00 with 18 % in it is 8.47, which with its tax is 9.99.
TEST(BillCalculator, AWholeBillDiscountLeavesNothingToPay)
{
    const BillCalculator calc(Money(2), RoundRule::disabled());
    struct Case {
        const char *name;
        std::vector<BillLine> lines;
        BillDiscount discount;
    } cases[] = {
        {"100 % before tax, tax in the price", {inclusive(10, {GST})}, percentOff(100, false)},
        {"100 % before tax, two lines", {inclusive(10, {GST}), inclusive(0.05, {GST})}, percentOff(100, false)},
        {"the rest before tax after a line discount", {withLineDiscount(inclusive(10, {GST}), 4, false)},
         amountOff(4.47, false)},
        {"100 % with tax, tax on top", {exclusive(8.47, {CGST, SGST})}, percentOff(100, true)},
    };
    // In the third bill the line discount leaves 8.47 - 4 = 4.47 before tax, which the bill
    // discount takes in full. In the last one two taxes of 0.76 on 8.47 make 9.99, and 100 % of
    // that must bring the base to 0.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const BillResult r = calc.calculate(c.lines, {}, c.discount);
        EXPECT_EQ(r.payable, 0);
        EXPECT_EQ(r.tax(), 0);
        for (const BillLineResult &l : r.lines) EXPECT_EQ(l.taxable, 0);
    }
}

// A negative amount must not become a surcharge, and type none wins over a value of 10. A line
// that opts out, is already discounted to zero or is negative offers no room to take from.
TEST(BillCalculator, DiscountsThatChangeNothing)
{
    const NoEffectCase cases[] = {
        {"percent of 0", {inclusive(118, {GST})}, percentOff(0)},
        {"amount of 0", {inclusive(118, {GST})}, amountOff(0)},
        {"negative amount", {inclusive(118, {GST})}, amountOff(-5)},
        {"type none with a value", {inclusive(118, {GST})}, {BillDiscountType::none, 10, true}},
        {"no line takes it", {inclusive(118, {GST}, false), inclusive(50, {}, false)}, amountOff(10)},
        {"no room left with tax",
         {withLineDiscount(inclusive(118, {GST}), 118, true)}, amountOff(10, true)},
        {"no room left before tax",
         {withLineDiscount(exclusive(100, {GST}), 100, false)}, percentOff(10, false)},
        {"only a negative line", {inclusive(-50)}, amountOff(10)},
    };
    const BillCalculator calc(Money(2));
    for (const auto &c : cases) {
        const BillResult plain = calc.calculate(c.lines);
        EXPECT_EQ(calc.calculate(c.lines, {}, c.discount), plain) << c.name;
        EXPECT_EQ(plain.billDiscountTotal, 0) << c.name;
    }
}

struct RoundCase {
    double interval;
    int tag;
    double total, payable, roundOff;
};

// Tags 1 and 2 go to the nearest multiple and differ on ties: 1 away from zero, so -118.50 becomes
// -119, and 2 towards zero. Tag 3 goes up and tag 4 down by value, not by size, so -118.50 becomes
// -118 under 3 and -119 under 4. Tags 5 and 0 leave the total alone.
TEST(BillCalculator, CashRoundingOfThePayable)
{
    const RoundCase cases[] = {
        {1.0, 1, 118.50, 119.00, 0.50},
        {1.0, 2, 118.50, 118.00, -0.50},
        {1.0, 3, 118.50, 119.00, 0.50},
        {1.0, 4, 118.50, 118.00, -0.50},
        {1.0, 5, 118.50, 118.50, 0},
        {1.0, 0, 118.50, 118.50, 0},
        {1.0, 1, -118.50, -119.00, -0.50},
        {1.0, 2, -118.50, -118.00, 0.50},
        {1.0, 3, -118.50, -118.00, 0.50},
        {1.0, 4, -118.50, -119.00, -0.50},
        {1.0, 1, 118.49, 118.00, -0.49},
        {1.0, 2, 118.51, 119.00, 0.49},
        {1.0, 3, 118.00, 118.00, 0},      // already on the interval
        {0.05, 1, 118.26, 118.25, -0.01},
        {0.05, 1, 118.28, 118.30, 0.02},
        {0.05, 3, 118.26, 118.30, 0.04},
        {0.05, 4, 118.29, 118.25, -0.04},
        {0.05, 1, 118.275, 118.30, 0.02}, // total is 118.28 in cents
        {0.5, 1, 118.25, 118.50, 0.25},
        {0.5, 2, 118.25, 118.00, -0.25},
        {0, 1, 118.50, 118.50, 0},
    };
    for (const auto &c : cases) {
        const BillCalculator calc(Money(2), RoundRule{true, c.interval, c.tag});
        // A single line without tax makes the bill total c.total in whole cents. That step comes
        // before cash rounding: 118.275 is 118.28 first, then 118.30, so roundOff is 0.02 and not
        // 0.025.
        const BillResult r = calc.calculate({inclusive(c.total)});
        EXPECT_EQ(r.payable, c.payable) << c.total << " interval " << c.interval << " tag " << c.tag;
        EXPECT_DOUBLE_EQ(r.roundOff, c.roundOff) << c.total << " interval " << c.interval << " tag " << c.tag;
    }
    // A disabled rule leaves the total alone even with a valid interval and tag.
    const BillCalculator off(Money(2), RoundRule{false, 1.0, 1});
    EXPECT_EQ(off.calculate({inclusive(118.5)}).payable, 118.5);
}

// apply() is called directly here, without the step to whole cents that a bill goes through, so
// amounts with four decimals reach it. What it can't round comes back unchanged.
TEST(RoundRule, LeavesAmountsItCannotRound)
{
    EXPECT_EQ(RoundRule::disabled(), (RoundRule{false, 0, 0}));
    EXPECT_EQ(RoundRule::disabled().apply(118.5), 118.5);
    EXPECT_EQ((RoundRule{true, 0.0004, 1}).apply(118.5), 118.5); // interval below a thousandth
    EXPECT_EQ((RoundRule{true, -1, 1}).apply(118.5), 118.5);
    EXPECT_EQ((RoundRule{true, 1, 1}).apply(0.0), 0.0);
    // NaN is unequal even to itself, so EXPECT_EQ would fail on the right answer.
    EXPECT_TRUE(std::isnan((RoundRule{true, 1, 1}).apply(kNaN)));
    EXPECT_EQ((RoundRule{true, 1, 1}).apply(1.2345), 1.0);
    EXPECT_EQ((RoundRule{true, 0.001, 1}).apply(1.2345), 1.2345); // already on whole thousandths
}

} // namespace
