// Cart lines through BillAdapter and the real BillCalculator, and the saved
// lines of orders paid later.

#include "billing/bill_adapter.h"
#include "database/key_const.h"
#include "provider/place_order_provider.h"
#include "support/survives.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace {

QString t(const char *s) { return QString::fromUtf8(s); }

// The type says how the rate applies: "0" puts the tax on top of the price, and other values mean
// the price already includes it.
TaxData tax(const char *id, const char *name, const char *rate, const char *type)
{
    return TaxData{t(id), t(name), t(rate), t(type), t("0")};
}

// A missing pWt leaves the field absent instead of empty. The tax list is present even when it has
// no entries, so a test that wants no list has to reset it.
DishOrderPojo line(const char *id, const char *qty, const char *price, std::optional<const char *> pWt,
                   std::vector<TaxData> taxes = {})
{
    DishOrderPojo d;
    d.dishid = t(id);
    d.qty = t(qty);
    d.price = t(price);
    if (pWt) d.pWt = t(*pWt);
    d.taxdata = makeList<TaxData>(std::move(taxes));
    return d;
}

// Follows a cart the whole way: lines to the calculator, line taxes back into the cart, and tax
// totals into invoice rows. The three lines cover one included tax, two included taxes, and one
// tax added on top.
TEST(BillAdapter, CartThroughCalculatorWritesTaxesBack)
{
    std::vector<DishOrderPojo> cart = {
        line("1", "3", "10", "8.47", {tax("7", "GST", "18", "1")}),
        line("2", "1", "118", "100", {tax("3", "CGST", "9", "1"), tax("4", "SGST", "9", "1")}),
        line("3", "2", "50", "50", {tax("7", "GST", "18", "0")}),
    };
    const Money money(2);
    const BillCalculator calc(money);
    const BillResult result = calc.calculate(BillAdapter::fromDishes(cart, {}, false, false));
    ASSERT_EQ(result.lines.size(), 3u);
    // The base comes from the full line amount, 3 x 10 = 30, as 30 / 1.18 = 25.42, with 4.58 left
    // as tax. Multiplying the rounded unit price, 3 x 8.47, would give 25.41.
    EXPECT_NEAR(result.lines[0].base, 25.42, 1e-9);
    ASSERT_EQ(result.lines[0].lineTaxes.size(), 1u);
    EXPECT_NEAR(result.lines[0].lineTaxes[0].amount, 4.58, 1e-9);

    // Results are matched to cart lines by position, so the cart must not be reordered or
    // shortened between calculating and writing back.
    for (size_t i = 0; i < cart.size(); ++i) BillAdapter::applyLineTaxes(cart[i], result.lines[i], money);
    EXPECT_EQ(cart[0].taxdata->at(0).taxValue, OptText("4.58"));
    EXPECT_EQ(cart[1].taxdata->at(0).taxValue, OptText("9.00"));
    EXPECT_EQ(cart[1].taxdata->at(1).taxValue, OptText("9.00"));
    EXPECT_EQ(cart[2].taxdata->at(0).taxValue, OptText("18.00"));
    // Only the tax entries change.
    EXPECT_EQ(cart[0].price, OptText("10"));
    EXPECT_EQ(cart[0].taxdata->at(0).value, OptText("18"));

    const std::vector<TaxInvoicePojo> rows = BillAdapter::taxInvoice(result, money);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (TaxInvoicePojo{t("7"), t("GST"), t("18"), t("18"), t("22.58")}));
    EXPECT_EQ(rows[1], (TaxInvoicePojo{t("3"), t("CGST"), t("9"), t("9"), t("9.00")}));
    EXPECT_EQ(rows[2], (TaxInvoicePojo{t("4"), t("SGST"), t("9"), t("9"), t("9.00")}));
    // The rate sits in two fields of the row, but the JSON carries it once, as tax_per.
    EXPECT_EQ(rows[0].toJson().dump(), R"({"tax_id":"7","tax_name":"GST","tax_per":"18","tax_value":"22.58"})");
}

TEST(BillAdapter, LineAmounts)
{
    struct Case {
        const char *name;
        DishOrderPojo line;
        double gross, taxable;
        size_t taxes;
    };
    // On a line that is not new the price is already the line total, so 118 stays 118 and is not
    // multiplied by the quantity of 5.
    DishOrderPojo old = line("1", "5", "118", std::nullopt);
    old.isnew = false;
    DishOrderPojo oldWithPwt = line("1", "5", "118", "100", {tax("1", "GST", "18", "1")});
    oldWithPwt.isnew = false;
    DishOrderPojo absentNew = line("1", "2", "59", std::nullopt, {tax("1", "GST", "18", "1")});
    // An absent flag counts as new: 2 x 59 gives 118.
    absentNew.isnew.reset();
    DishOrderPojo emptyPwt = line("1", "2", "59", "", {tax("1", "GST", "18", "1")});
    DishOrderPojo noTaxList = line("1", "2", "59", "50");
    noTaxList.taxdata.reset();
    // The price before tax decides whether tax entries count. With 50 for two pieces the taxable
    // amount is 100; without it the whole 118 is taxable and the entries are ignored. A quantity
    // that is not a number brings the amounts to 0 but keeps the tax.
    const Case cases[] = {
        {"no price before tax: no taxes even with entries", absentNew, 118, 118, 0},
        {"price before tax makes the entries taxes", line("1", "2", "59", "50", {tax("1", "GST", "18", "1")}), 118, 100, 1},
        {"an empty price before tax counts as none", emptyPwt, 118, 118, 0},
        {"a line not new holds totals", old, 118, 118, 0},
        {"a line not new with its price before tax", oldWithPwt, 118, 100, 1},
        {"letters for a quantity count as 0", line("1", "two", "59", "50", {tax("1", "GST", "18", "1")}), 0, 0, 1},
        {"no tax list", noTaxList, 118, 100, 0},
    };
    for (const auto &c : cases) {
        const BillLine b = BillAdapter::fromDish(c.line, false, true, false);
        EXPECT_DOUBLE_EQ(b.gross, c.gross) << c.name;
        EXPECT_DOUBLE_EQ(b.taxable, c.taxable) << c.name;
        EXPECT_EQ(b.taxes.size(), c.taxes) << c.name;
        EXPECT_TRUE(b.lineFlag) << c.name;
        EXPECT_TRUE(b.takesBillDiscount) << c.name;
    }
    // The rate is kept both as a number and as the text it came in, so "2.50" is not shortened to
    // 2.5. Passing true as the first flag turns lineFlag off, and the second flag goes straight to
    // takesBillDiscount.
    const BillLine b = BillAdapter::fromDish(line("1", "1", "10", "8.47", {tax("", "", "2.50", "1")}), true, false, false);
    ASSERT_EQ(b.taxes.size(), 1u);
    EXPECT_EQ(b.taxes[0], (BillTax{"", "", 2.5, "2.50"}));
    EXPECT_FALSE(b.lineFlag);
    EXPECT_FALSE(b.takesBillDiscount);
}

TEST(BillAdapter, TaxIncluded)
{
    struct Case { std::optional<const char *> type; bool included; };
    // Only a "0", with or without spaces around it, means added on top. Look-alikes such as "00",
    // as well as empty, "null" and absent types, count as included.
    const Case cases[] = {{"0", false}, {" 0 ", false}, {"1", true}, {"", true}, {std::nullopt, true}, {"null", true}, {"00", true}};
    for (const auto &c : cases) {
        TaxData td;
        if (c.type) td.taxAmount = t(*c.type);
        // The second entry has type "0" throughout, yet the result follows the first: the first
        // tax decides for the line.
        EXPECT_EQ(BillAdapter::taxIncluded({td, tax("2", "X", "5", "0")}), c.included) << c.type.value_or("absent");
    }
    EXPECT_FALSE(BillAdapter::taxIncluded({}));
    // A tax read from the server without a tax type is treated as included.
    EXPECT_TRUE(BillAdapter::taxIncluded({TaxData::fromJson(Json::parse(R"({"id":1,"value":18})"))}));
}

// A line takes the bill discount when its id is in the given set and it carries no usable offer.
// Text that is not JSON, or JSON that is not an object, counts as no offer.
TEST(BillAdapter, OffersAndBillDiscount)
{
    auto withOffer = [](const char *id, std::optional<const char *> offer, const char *discount = "0") {
        DishOrderPojo d = line(id, "1", "100", std::nullopt);
        if (offer) d.offer = t(*offer);
        d.totDiscount = t(discount);
        return d;
    };
    const std::vector<DishOrderPojo> cart = {
        withOffer("1", std::nullopt),
        withOffer("1", "{not json"),
        withOffer("1", R"({"discount_type":"percentage"})"),
        withOffer("2", std::nullopt),
        withOffer("1", R"(["discount_type"])"),
        withOffer("1", R"({"type":"membership_card_wise"})", "25"),
    };
    const auto lines = BillAdapter::fromDishes(cart, {"1"}, false, false);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_TRUE(lines[0].takesBillDiscount);
    EXPECT_TRUE(lines[1].takesBillDiscount);
    EXPECT_FALSE(lines[2].takesBillDiscount);
    EXPECT_FALSE(lines[3].takesBillDiscount);
    EXPECT_TRUE(lines[4].takesBillDiscount);
    EXPECT_DOUBLE_EQ(lines[5].lineDiscount, 0);
    // The last flag decides whether a membership discount counts: the same line gives 0 without it
    // and 25 with it.
    EXPECT_DOUBLE_EQ(BillAdapter::fromDishes(cart, {"1"}, false, true)[5].lineDiscount, 25);
    EXPECT_TRUE(BillAdapter::isMembershipOffer(cart[5]));
    EXPECT_FALSE(BillAdapter::isMembershipOffer(cart[1]));
    // A discount under any other offer stays.
    EXPECT_DOUBLE_EQ(BillAdapter::fromDish(withOffer("1", R"({"type":"item_wise"})", "5"), false, true, false).lineDiscount, 5);
}

// Entries with no matching result keep what they had, so the third still reads "old". Amounts are
// written with the outlet's decimals, and a half rounds up: 0.125 becomes 0.13.
TEST(BillAdapter, ApplyLineTaxesFillsOnlyMatchingEntries)
{
    DishOrderPojo d = line("1", "1", "10", "8", {tax("1", "A", "5", "1"), tax("2", "B", "5", "1"), tax("3", "C", "5", "1")});
    d.taxdata->at(2).taxValue = t("old");
    BillLineResult r;
    r.lineTaxes = {LineTaxAmount{BillTax{"1", "A", 5, "5"}, 0.4}, LineTaxAmount{BillTax{"2", "B", 5, "5"}, 0.125}};
    BillAdapter::applyLineTaxes(d, r, Money(2));
    EXPECT_EQ(d.taxdata->at(0).taxValue, OptText("0.40"));
    EXPECT_EQ(d.taxdata->at(1).taxValue, OptText("0.13"));
    EXPECT_EQ(d.taxdata->at(2).taxValue, OptText("old"));
    DishOrderPojo none = line("1", "1", "10", "8");
    // A line without a tax list must come back without one; an empty list is not created for it.
    none.taxdata.reset();
    BillAdapter::applyLineTaxes(none, r, Money(2)); // nothing to write into
    EXPECT_FALSE(none.taxdata);
}

// The rate's own text is used when there is one, so "18.00" stays as it is. Otherwise the number
// is written as briefly as it can be without losing its value: 18, 2.5, or the long form for 0.1 +
// 0.2. A bucket with a zero amount still gets a row.
TEST(BillAdapter, InvoiceRateTexts)
{
    BillResult r;
    r.taxBuckets = {TaxBucket{BillTax{"", "GST", 18, ""}, 4.5}, TaxBucket{BillTax{"5", "CESS", 2.5, ""}, 1},
                    TaxBucket{BillTax{"6", "VAT", 18, "18.00"}, 2}, TaxBucket{BillTax{"7", "X", 0.1 + 0.2, ""}, 0}};
    const auto rows = BillAdapter::taxInvoice(r, Money(3));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], (TaxInvoicePojo{t(""), t("GST"), t("18"), t("18"), t("4.500")}));
    EXPECT_EQ(rows[1].taxPer, OptText("2.5"));
    EXPECT_EQ(rows[2].taxPer, OptText("18.00"));
    EXPECT_EQ(rows[2].taxAmount, OptText("18.00"));
    EXPECT_EQ(rows[3].taxPer, OptText("0.30000000000000004"));
    EXPECT_EQ(rows[0].toJson().dump(), R"({"tax_id":"","tax_name":"GST","tax_per":"18","tax_value":"4.500"})");
}

// The decimals come from the provider's loaded settings as long as the screen lives, and are 2
// otherwise. The rounding rule is a separate source, asked for by the second argument of
// calculatorFor().
TEST(BillAdapter, MoneyAndCalculatorForTheOutlet)
{
    auto screen = std::make_unique<QObject>();
    // The QPointer turns null by itself when the screen is deleted, which is how the last two
    // checks can ask on behalf of a screen that is gone.
    QPointer<QObject> ctx(screen.get());
    EXPECT_EQ(BillAdapter::moneyFor(ctx).decimals(), 2); // no settings loaded yet

    KeyConst::saveString("dval", "3");
    PlaceOrderProvider provider;
    testenv::run(provider.getConfig());
    EXPECT_EQ(BillAdapter::moneyFor(ctx).decimals(), 3);

    struct FixedRule : RoundRuleSource {
        QCoro::Task<RoundRule> currentRule() override { co_return RoundRule{true, 0.5, 1}; }
    } rule;
    // The source is installed by address and the rule is local to this test, so it has to be taken
    // out again before the test returns.
    RoundRuleSource::install(&rule);
    const BillCalculator rounded = testenv::run(BillAdapter::calculatorFor(ctx, true));
    EXPECT_EQ(rounded.money().decimals(), 3);
    EXPECT_EQ(rounded.roundRule(), (RoundRule{true, 0.5, 1}));
    // Passing false gives no rounding even though a rule is installed.
    const BillCalculator plain = testenv::run(BillAdapter::calculatorFor(ctx, false));
    EXPECT_EQ(plain.roundRule(), RoundRule::disabled());
    RoundRuleSource::install(nullptr);
    EXPECT_EQ(testenv::run(BillAdapter::calculatorFor(ctx, true)).roundRule(), RoundRule::disabled());

    // The provider is still alive with three decimals, but without the screen the answer goes back
    // to 2.
    screen.reset(); // the screen is gone
    EXPECT_EQ(BillAdapter::moneyFor(ctx).decimals(), 2);
    EXPECT_EQ(testenv::run(BillAdapter::calculatorFor(ctx, false)).money().decimals(), 2);
}

// With taxes, the discount comes straight off the full price: 118 - 10 = 108, whether or not a
// price before tax is stored. Without a tax list the price before tax is used: 100 - 10 = 90. A
// price that is not a number ends in 0.
TEST(SavedLine, PayableAndBillLine)
{
    const std::vector<Tax> taxes = {Tax{t("1"), t("CGST"), t("9"), t("9")}, Tax{std::nullopt, t("SGST"), t("9"), t("9")}};
    EXPECT_DOUBLE_EQ(SavedLine::payable(true, t("10"), t("118"), t("100"), taxes), 108);
    EXPECT_DOUBLE_EQ(SavedLine::payable(true, t("0"), t("118"), t("100"), taxes), 118);
    EXPECT_DOUBLE_EQ(SavedLine::payable(false, t("10"), t("118"), t("100"), taxes), 108);
    EXPECT_DOUBLE_EQ(SavedLine::payable(true, t("10"), t("118"), t(""), taxes), 108);
    EXPECT_DOUBLE_EQ(SavedLine::payable(true, t("10"), t("118"), t("100"), std::nullopt), 90);
    EXPECT_DOUBLE_EQ(SavedLine::payable(true, std::nullopt, t("x"), t("100"), taxes), 0);

    // Going back from the total, both rates are taken out together: 118 / 1.18 = 100. An absent
    // tax id becomes empty text, and without taxes the whole amount is taxable.
    const BillLine b = SavedLine::toBillLine(taxes, 118);
    EXPECT_DOUBLE_EQ(b.gross, 118);
    EXPECT_DOUBLE_EQ(b.taxable, 100);
    EXPECT_TRUE(b.taxIncluded);
    EXPECT_TRUE(b.lineFlag);
    EXPECT_TRUE(b.takesBillDiscount);
    EXPECT_DOUBLE_EQ(b.lineDiscount, 0);
    ASSERT_EQ(b.taxes.size(), 2u);
    EXPECT_EQ(b.taxes[0], (BillTax{"1", "CGST", 9, "9"}));
    EXPECT_EQ(b.taxes[1], (BillTax{"", "SGST", 9, "9"}));
    const BillLine bare = SavedLine::toBillLine(std::nullopt, 50);
    EXPECT_DOUBLE_EQ(bare.taxable, 50);
    EXPECT_TRUE(bare.taxes.empty());

    // Priced by the calculator, the saved line's taxes come out as saved.
    const BillResult r = BillCalculator(Money(2)).calculate({b});
    ASSERT_EQ(r.taxBuckets.size(), 2u);
    EXPECT_NEAR(r.taxBuckets[0].amount, 9, 1e-9);
    EXPECT_NEAR(r.payable, 118, 1e-9);
}

} // namespace

// An item's offers text nested far past the JSON cap (stored with the item
// by the download) prices the line as one without an offer.
TEST(BillAdapter, OfferNestedPastTheCapIsNoOffer)
{
    // The work runs inside the macro because the danger is a crash of the process, which an
    // ordinary check could not report. The returned value then tells whether the line was also
    // priced correctly.
    EXPECT_SURVIVES(([] {
        std::vector<DishOrderPojo> cart = {line("1", "2", "10", std::nullopt, {tax("7", "GST", "18", "0")}),
                                           line("2", "1", "50", std::nullopt)};
        // The brackets are balanced, so the text is well formed and its depth of 100000 is the
        // sole reason to refuse it.
        cart[0].offer = QString(100000, QLatin1Char('[')) + QString(100000, QLatin1Char(']'));
        const Money money(2);
        const BillResult result = BillCalculator(money).calculate(BillAdapter::fromDishes(cart, {t("1"), t("2")}, false, false));
        // Surviving is not enough: both lines must come through, and the first must still have a
        // price from 2 x 10.
        const bool ok = !BillAdapter::isMembershipOffer(cart[0]) && result.lines.size() == 2 &&
                        result.lines[0].base > 0;
        // The base is read only when there is a line; -1.0 stands in for an empty result.
        if (!ok) std::fprintf(stderr, "%zu lines, first base %f\n", result.lines.size(), result.lines.empty() ? -1.0 : result.lines[0].base);
        return ok;
    }));
}
