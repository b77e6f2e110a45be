// The settlement of a bill-counter order: the bill of the stored lines
// priced again, discounts and their caps, service charge, cash chips, change
// due and the request body.

#include "billing/bill_calculator.h"
#include "order_fixture.h"
#include "rules/bill_counter_payment.h"

#include <gtest/gtest.h>

#include <functional>

using namespace orderfix;
using Field = BillCounterPayment::Field;

namespace {

// Grand total 500: four lines of 125 with 9 % + 9 % included; one more line
// cancelled (status "3") that must not count.
Json order500(const char *offerId = nullptr)
{
    // The stored amount is the total less the included tax: 500 / 1.18 = 423.73. Tests that read
    // the subtotal back, such as the total_amt check, rely on this figure.
    Json o{{"order_id", "901"}, {"grand_total", "500"}, {"amount", "423.73"}};
    Json lines = Json::array();
    for (const char *id : {"1", "2", "3", "4"}) lines.push_back(line(id, "125", "9.53"));
    // If this line were counted, the bill would open at 800 instead of 500, so each payable of 500
    // in these tests also checks that status "3" is left out.
    lines.push_back(line("5", "300", "22.88", "3"));
    o["order_details"] = lines;
    if (offerId) o["offer_id"] = offerId;
    return o;
}

// One untaxed line worth the whole grand total.
Json orderOf(const char *total)
{
    // With the taxes emptied, subtotal and grand total are the same number, so a test can use any
    // total without working out matching tax amounts.
    Json l = line("1", total, "0");
    l["taxes_data"] = Json::array();
    return Json{{"order_id", "902"}, {"grand_total", total}, {"amount", total}, {"order_details", Json::array({l})}};
}

// Builds a payment that is ready for a manual discount. The empty offer list is what makes
// manualDiscount() true here; tests that need offers construct the payment themselves. Cash is set
// up as a mode that takes rounding and Card as one that does not, which only shows when a test
// also passes an enabled rule and roundOn.
BillCounterPayment make(Json o, BillCounterPayment::Settings s = {}, RoundRule rule = RoundRule::disabled())
{
    BillCounterPayment p(order(std::move(o)), s, BillCalculator(Money(2), rule), fmt2());
    p.setModes({mode("1", "Cash", "on"), mode("2", "Card")});
    p.setDiscountChip({});
    p.setDiscount();
    return p;
}

// Address and email are left unset on purpose: the body test expects an unset address to go out as
// JSON null rather than as an empty string.
CustomerPojo walkIn()
{
    CustomerPojo c;
    c.name = QStringLiteral("Walk-in");
    c.phoneNo = QStringLiteral("9000000001");
    return c;
}

} // namespace

TEST(BillCounter, OpeningPricesTheLiveLinesOnly)
{
    BillCounterPayment p = make(order500());
    EXPECT_TRUE(p.manualDiscount());
    EXPECT_EQ(p.discountKind(), "");
    EXPECT_DOUBLE_EQ(p.payable(), 500);
    EXPECT_DOUBLE_EQ(p.discountShown(), 0);
    // With nothing discounted, the body leaves out the subtotal, taxes and discount sections
    // altogether instead of sending zeros. Only bill_amt_discount stays, as the text "0".
    const Json b = p.body(walkIn(), QString(), std::nullopt);
    EXPECT_FALSE(b.contains("total_amt"));
    EXPECT_FALSE(b.contains("taxes"));
    EXPECT_FALSE(b.contains("discount"));
    EXPECT_FALSE(b.contains("rounding_json"));
    EXPECT_EQ(b["bill_amt_discount"], "0");
}

TEST(BillCounter, DiscountFieldsAgainstTheStoredGrandTotal)
{
    // fieldAfter is the text left in the field after typing. It differs from typed when the value
    // passes its limit, because the field itself is rewritten and not just the amount derived from
    // it.
    struct Row {
        const char *kind;
        const char *typed;
        const char *fieldAfter;
        double amount;
        double percent;
    };
    // Amount and percentage are kept in step whichever one is typed: 50 of 500 gives 10 %, and 150
    // % is cut to 100 %, which is 500. A lone "." counts as zero but stays in the field, so a
    // cashier can go on to type ".5".
    const Row rows[] = {
        {"per", "10", "10", 50, 10},
        {"per", "150", "100", 500, 100},
        {"per", ".", ".", 0, 0},
        {"amount", "50", "50", 50, 10},
        {"amount", "600", "500", 500, 100},
        {"amount", "", "", 0, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.kind) + " " + row.typed);
        // A fresh payment for each row keeps one row's kind and field text from leaking into the
        // next.
        BillCounterPayment p = make(order500());
        p.chooseDiscountKind(QString::fromLatin1(row.kind));
        const Field f = QLatin1String(row.kind) == QLatin1String("per") ? Field::DiscountPercent : Field::DiscountAmount;
        p.setText(f, QString::fromLatin1(row.typed));
        EXPECT_EQ(p.text(f), QString::fromLatin1(row.fieldAfter));
        EXPECT_DOUBLE_EQ(p.discountAmount(), row.amount);
        EXPECT_DOUBLE_EQ(p.discountPercent(), row.percent);
        // Compared to within half a cent, since the payable comes from pricing the bill again and
        // not from a plain subtraction.
        EXPECT_NEAR(p.payable(), 500 - row.amount, 0.005);
    }
}

TEST(BillCounter, TenPercentBody)
{
    BillCounterPayment p = make(order500());
    p.tapMode(1); // Card
    p.chooseDiscountKind(QStringLiteral("per"));
    p.tapDiscountChip(QStringLiteral("10"));
    ASSERT_DOUBLE_EQ(p.discountAmount(), 50);
    EXPECT_DOUBLE_EQ(p.payable(), 450);
    const Json b = p.body(walkIn(), QStringLiteral("at the counter"), std::nullopt);
    // The keys are compared as a sequence, so their order is checked as well as their presence.
    // The expected order is not alphabetical, which means Json has to keep insertion order for
    // this to pass.
    std::vector<std::string> keys;
    for (auto it = b.begin(); it != b.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"cust_address", "cust_email", "cust_name", "cust_phone", "order_comment",
                                              "grand_total", "pay_mode", "orderid", "cash", "return_cash", "total_amt",
                                              "taxes", "discount", "bill_amt_discount"}));
    EXPECT_EQ(b["cust_address"], nullptr);
    EXPECT_EQ(b["cust_name"], "Walk-in");
    EXPECT_EQ(b["grand_total"], "450.00");
    EXPECT_EQ(b["pay_mode"], "2");
    EXPECT_EQ(b["orderid"], "901");
    EXPECT_EQ(b["cash"], "");
    // total_amt is the stored subtotal from before the discount; only grand_total carries the 50
    // taken off.
    EXPECT_EQ(b["total_amt"], "423.73");
    ASSERT_TRUE(b["taxes"].is_array());
    ASSERT_EQ(b["taxes"].size(), 2u);
    EXPECT_EQ(b["taxes"][0]["tax_name"], "CGST");
    // The discount section is a string holding JSON, not a nested object, so it has to be parsed a
    // second time. Inside it the percentage is a number while the amount is text.
    const Json d = J(b["discount"].get<std::string>().c_str());
    EXPECT_EQ(d["discount_per"], 10.0);
    EXPECT_TRUE(d["discount_amount"].is_string());
    // The expected text comes from the last priced result, which ties the request to the same
    // calculation that produced the payable.
    EXPECT_EQ(b["bill_amt_discount"], rec::numberText(p.lastResult()->billDiscountTotal).toStdString());
}

TEST(BillCounter, PercentageOfferAndItsDeselection)
{
    Json o = orderOf("200");
    BillCounterPayment p(order(o), {}, BillCalculator(Money(2)), fmt2());
    p.setDiscountChip({offer("3", "percentage", "15", "0")});
    ASSERT_EQ(p.offers().size(), 1u);
    EXPECT_FALSE(p.manualDiscount());
    // 15 % of 200 is 30. Tapping an offer toggles it, so the second tap on the same index further
    // down takes it off again and brings the discount back to 0.
    p.tapOffer(0);
    EXPECT_DOUBLE_EQ(p.discountAmount(), 30);
    EXPECT_DOUBLE_EQ(p.discountPercent(), 15);
    // The body has to be built once while the offer is selected; otherwise the later check that
    // offer_id is gone could not catch an id remembered from an earlier request.
    const Json withOffer = p.body(walkIn(), QString(), std::nullopt);
    EXPECT_EQ(withOffer["offer_id"], "3");
    EXPECT_EQ(J(withOffer["discount"].get<std::string>().c_str())["discount_type"], "percentage");
    p.tapOffer(0);
    EXPECT_DOUBLE_EQ(p.discountAmount(), 0);
    EXPECT_FALSE(p.selectedOffer());
    // The offer sent with a try that failed is not sent again once taken off.
    EXPECT_FALSE(p.body(walkIn(), QString(), std::nullopt).contains("offer_id"));
    // Setting the same offers a second time must leave one chip, not two.
    p.setDiscountChip({offer("3", "percentage", "15", "0")});
    EXPECT_EQ(p.offers().size(), 1u);
}

TEST(BillCounter, AnOfferGivesAtMostItsMaximum)
{
    // percent is the share really given, not the one the offer states: 15 % of 1000 is 150, a
    // maximum of 50 cuts that to 50, and the percentage is then restated as 50 / 1000 = 5. An
    // empty maximum means there is no cap, and an offer by amount gets its percentage the same
    // way, 80 / 1000 = 8.
    struct Case {
        const char *name;
        const char *type, *per, *amt, *max;
        double amount, percent;
        const char *payable;
    };
    const std::vector<Case> cases{
        {"15 %, at most 50", "percentage", "15", "0", "50", 50, 5, "950.00"},
        {"15 %, at most 500", "percentage", "15", "0", "500", 150, 15, "850.00"},
        {"15 %, no maximum", "percentage", "15", "0", "", 150, 15, "850.00"},
        {"amount 80", "amount", "0", "80", "", 80, 8, "920.00"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BillCounterPayment p(order(orderOf("1000")), {}, BillCalculator(Money(2)), fmt2());
        DiscountPojo d = offer("4", c.type, c.per, c.amt);
        d.maxAmtDiscount = QString::fromLatin1(c.max);
        p.setDiscountChip({d});
        p.setDiscount();
        p.tapOffer(0);
        EXPECT_DOUBLE_EQ(p.discountAmount(), c.amount);
        EXPECT_DOUBLE_EQ(p.discountPercent(), c.percent);
        EXPECT_EQ(p.fmt(p.payable()), c.payable);
        // The request must ask for the same figure the screen shows, so both are held against one
        // expected text.
        EXPECT_EQ(p.body(walkIn(), QString(), std::nullopt)["grand_total"], c.payable);
    }
}

TEST(BillCounter, ADiscountIsTakenOfTheGoodsNotTheCharges)
{
    // Goods 200, the stored order's delivery charge 40.
    struct Case {
        const char *name;
        Field field;
        const char *kind, *typed, *fieldAfter;
        double amount;
        const char *payable;
    };
    // The base is goods() = 200, not the 240 on the bill. So 10 % is 20 and leaves 220, and 100 %
    // still leaves the 40 of delivery to pay. A typed 240 is cut to 200 for the same reason, and
    // the field shows the cut value.
    const std::vector<Case> cases{
        {"10 %", Field::DiscountPercent, "per", "10", "10", 20, "220.00"},
        {"100 %", Field::DiscountPercent, "per", "100", "100", 200, "40.00"},
        {"an amount above the goods", Field::DiscountAmount, "amount", "240", "200", 200, "40.00"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Json o = orderOf("200");
        // The grand total is raised together with the charge so that the stored order stays
        // consistent: 200 of goods plus 40.
        o["grand_total"] = "240";
        o["delivery_charge"] = "40";
        BillCounterPayment p = make(o);
        EXPECT_DOUBLE_EQ(p.goods(), 200);
        p.chooseDiscountKind(QString::fromLatin1(c.kind));
        p.setText(c.field, QString::fromLatin1(c.typed));
        EXPECT_EQ(p.text(c.field), QString::fromLatin1(c.fieldAfter));
        EXPECT_DOUBLE_EQ(p.discountAmount(), c.amount);
        EXPECT_EQ(p.fmt(p.payable()), c.payable);
    }
}

TEST(BillCounter, WithDiscountsOnPricesWithoutTaxTheBillDiscountIsTooLikeAtTheTill)
{
    // One line of 118 with 9 % + 9 % included: 100 before tax. With the
    // outlet stating discounts before tax, a bill discount comes off the
    // 100 and the tax on it goes with it, as the till's payment dialog does.
    struct Case {
        const char *name;
        Field field;
        const char *kind, *typed, *fieldAfter;
        double amount;
        const char *payable, *taxEach, *shown;
    };
    // Taking 10 off the 100 leaves 90, with 8.10 for each tax, so 90 + 16.20 = 106.20 is due.
    // Taken off the price with tax it would have been 108, so the figures tell the two rules
    // apart. A typed 118 is limited to 100, because the goods are measured before tax here, and
    // then the taxes fall to zero too.
    const std::vector<Case> cases{
        {"an amount of 10", Field::DiscountAmount, "amount", "10", "10", 10, "106.20", "8.10", "10.00"},
        {"10 %", Field::DiscountPercent, "per", "10", "10", 10, "106.20", "8.10", "10.00"},
        {"an amount above the goods", Field::DiscountAmount, "amount", "118", "100", 100, "0.00", "0.00", "100.00"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Json o{{"order_id", "907"}, {"grand_total", "118"}, {"amount", "100"},
               {"order_details", Json::array({line("1", "118", "9")})}};
        o["order_details"][0]["price_without_tax"] = "100";
        BillCounterPayment::Settings s;
        s.discountWithoutTax = true;
        BillCounterPayment p = make(o, s);
        // The same line would count as 118 if discounts were stated with tax; goods() follows the
        // setting, and with it the limit on what may be typed.
        EXPECT_DOUBLE_EQ(p.goods(), 100);
        p.tapMode(1); // Card
        p.chooseDiscountKind(QString::fromLatin1(c.kind));
        p.setText(c.field, QString::fromLatin1(c.typed));
        EXPECT_EQ(p.text(c.field), QString::fromLatin1(c.fieldAfter));
        EXPECT_DOUBLE_EQ(p.discountAmount(), c.amount);
        EXPECT_EQ(p.fmt(p.payable()), c.payable);
        EXPECT_EQ(p.fmt(p.discountShown()), c.shown);
        const Json b = p.body(walkIn(), QString(), std::nullopt);
        ASSERT_TRUE(b["taxes"].is_array());
        ASSERT_EQ(b["taxes"].size(), 2u);
        EXPECT_EQ(b["taxes"][0]["tax_value"], c.taxEach);
        EXPECT_EQ(b["grand_total"], c.payable);
    }
}

TEST(BillCounter, TheDiscountGoesOutAtTheOutletsDecimals)
{
    // The stored subtotal is a cent off the line less its taxes.
    Json o{{"order_id", "906"}, {"grand_total", "100"}, {"amount", "84.75"},
           {"order_details", Json::array({line("1", "100", "7.63")})}};
    BillCounterPayment p = make(o);
    // The line less its taxes is 100 - 2 × 7.63 = 84.74 against a stored 84.75. No discount was
    // chosen, yet that cent alone makes the section appear. In binary floating point the
    // difference is not exactly 0.01, so it has to be formatted to two decimals before it is sent.
    const Json b = p.body(walkIn(), QString(), std::nullopt);
    ASSERT_TRUE(b.contains("discount"));
    EXPECT_EQ(J(b["discount"].get<std::string>().c_str())["discount_amount"], "0.01");
}

TEST(BillCounter, AnOrderWithAnOfferGetsNoDiscountSections)
{
    BillCounterPayment p(order(order500("12")), {}, BillCalculator(Money(2)), fmt2());
    // An offer is on hand, but the order already carries offer 12, so neither the offer list nor
    // the manual fields open. Calling setDiscount() afterwards must not disturb this, and the
    // stored id still goes out with the request.
    p.setDiscountChip({offer("3", "percentage", "15", "0")});
    EXPECT_TRUE(p.offers().empty());
    EXPECT_FALSE(p.manualDiscount());
    p.setDiscount();
    EXPECT_EQ(p.body(walkIn(), QString(), std::nullopt)["offer_id"], "12");
}

TEST(BillCounter, ServiceChargeOnTheSubtotal)
{
    Json o = order500();
    // The subtotal is set well away from the 500 of the lines so that the base shows: 10 % gives
    // 20 from the subtotal, where the grand total would give 50.
    o["amount"] = "200";
    BillCounterPayment p = make(o);
    p.chooseServiceKind(QStringLiteral("per"));
    p.tapServiceChip(QStringLiteral("10"));
    EXPECT_DOUBLE_EQ(p.serviceCharge(), 20);
    p.chooseDiscountKind(QStringLiteral("per"));
    p.setText(Field::DiscountPercent, QStringLiteral("10"));
    EXPECT_DOUBLE_EQ(p.serviceCharge(), 20); // whatever the discount
    // The charge is sent as plain number text, "20.0", not in the two-decimal form used for
    // grand_total.
    EXPECT_EQ(p.body(walkIn(), QString(), std::nullopt)["service_charge"], "20.0");

    // Choosing CUSTOM drops the 10 % of the earlier chip at once, so the charge is 0 until a
    // percentage is typed; 5 % of 200 then gives 10.
    p.tapServiceChip(QStringLiteral("CUSTOM"));
    EXPECT_TRUE(p.customService());
    EXPECT_DOUBLE_EQ(p.serviceCharge(), 0);
    p.setText(Field::ServicePercent, QStringLiteral("5"));
    EXPECT_DOUBLE_EQ(p.serviceCharge(), 10);

    // Changing the kind clears the selected chip, and an amount is then taken as typed, without
    // reference to the subtotal.
    p.chooseServiceKind(QStringLiteral("amount"));
    EXPECT_EQ(p.serviceChip(), "");
    p.setText(Field::ServiceAmount, QStringLiteral("35"));
    EXPECT_DOUBLE_EQ(p.serviceCharge(), 35);
}

TEST(BillCounter, TheStoredOrdersChargesAreCollected)
{
    // Lines of 200 in all; the stored grand total holds the order's charges.
    struct Case {
        // charges holds order fields laid over the base order, including the grand total that
        // already contains them. edit is what the cashier does before paying, and may be empty.
        const char *name;
        Json charges;
        std::function<void(BillCounterPayment &)> edit;
        const char *payable;
    };
    // Charges are added after the discount: 200 - 20 + 10 + 40 = 230. In the last case the stored
    // service charge of 15 is replaced and not added to, so 200 + 5 + 10 = 215, while packaging is
    // kept.
    const std::vector<Case> cases{
        {"packaging 10", {{"grand_total", "210"}, {"packaging_charge", "10"}}, nullptr, "210.00"},
        {"delivery 40", {{"grand_total", "240"}, {"delivery_charge", "40"}}, nullptr, "240.00"},
        {"service charge 15 and packaging 10",
         {{"grand_total", "225"}, {"service_charge", "15"}, {"packaging_charge", "10"}}, nullptr, "225.00"},
        {"a discount of 20 comes off the lines, not the charges",
         {{"grand_total", "250"}, {"packaging_charge", "10"}, {"delivery_charge", "40"}},
         [](BillCounterPayment &p) {
             p.chooseDiscountKind(QStringLiteral("amount"));
             p.setText(Field::DiscountAmount, QStringLiteral("20"));
         },
         "230.00"},
        {"a service charge chosen here takes the stored one's place",
         {{"grand_total", "225"}, {"service_charge", "15"}, {"packaging_charge", "10"}},
         [](BillCounterPayment &p) {
             p.chooseServiceKind(QStringLiteral("amount"));
             p.setText(Field::ServiceAmount, QStringLiteral("5"));
         },
         "215.00"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Json o = orderOf("200");
        for (auto it = c.charges.begin(); it != c.charges.end(); ++it) o[it.key()] = it.value();
        BillCounterPayment p = make(o);
        // The cases without an edit hold an empty std::function, and calling one would throw
        // std::bad_function_call.
        if (c.edit) c.edit(p);
        EXPECT_EQ(p.fmt(p.payable()), c.payable);
        EXPECT_EQ(p.body(walkIn(), QString(), std::nullopt)["grand_total"], c.payable);
    }
}

TEST(BillCounter, CashChips)
{
    struct Row {
        const char *weightAmount;
        double payable;
        QStringList chips;
    };
    // The exact payable comes first and CUSTOM last. Configured amounts are shown as they were
    // written, but those below the payable (100 for a bill of 120) and those that are not numbers
    // ("x") are dropped. Without a configured list, rising round amounts are worked out from the
    // payable and shown with two decimals.
    const Row rows[] = {
        {"100,500", 120, {"120.00", "500", "CUSTOM"}},
        {"", 87.5,
         {"87.50", "88.00", "90.00", "100.00", "150.00", "200.00", "250.00", "300.00", "500.00", "2000.00", "CUSTOM"}},
        {"50,x,200", 60, {"60.00", "200", "CUSTOM"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.weightAmount);
        // The setting is stored outside the payment object, so the row with an empty list must
        // write it as well, to replace what the row before it left behind.
        KeyConst::saveString(QStringLiteral("weight_amount"), QString::fromLatin1(row.weightAmount));
        const std::string total = rec::numberText(row.payable).toStdString();
        Json o = orderOf(total.c_str());
        BillCounterPayment p(order(o), {}, BillCalculator(Money(2)), fmt2());
        p.setModes({mode("1", "Cash"), mode("2", "Card")});
        p.tapMode(0);
        EXPECT_EQ(p.amountChips(), row.chips);
    }
}

TEST(BillCounter, ChangeDueFollowsTheCashAndThePayable)
{
    Json o = orderOf("87.5");
    BillCounterPayment p(order(o), {}, BillCalculator(Money(2)), fmt2());
    // The name is in capitals here and "Cash" elsewhere; both must be treated as the cash mode.
    p.setModes({mode("1", "CASH"), mode("2", "Card")});
    p.tapMode(0);
    p.tapAmountChip(QStringLiteral("100.00"));
    EXPECT_DOUBLE_EQ(p.changeDue(), 12.5);
    Json b = p.body(walkIn(), QString(), std::nullopt);
    // cash repeats the field's text as it stands, while return_cash is a computed number written
    // without padding, hence "100.00" beside "12.5".
    EXPECT_EQ(b["cash"], "100.00");
    EXPECT_EQ(b["return_cash"], "12.5");

    // A discount given after the cash was entered moves the change due too.
    p.setDiscount();
    p.chooseDiscountKind(QStringLiteral("amount"));
    p.setText(Field::DiscountAmount, QStringLiteral("7.5"));
    EXPECT_NEAR(p.payable(), 80, 0.005);
    EXPECT_NEAR(p.changeDue(), 20, 0.005);

    p.tapMode(1); // card empties the cash field
    EXPECT_EQ(p.text(Field::Cash), "");
    b = p.body(walkIn(), QString(), std::nullopt);
    EXPECT_EQ(b["cash"], "");
    EXPECT_EQ(b["return_cash"], "");
}

TEST(BillCounter, CustomCashChipAndKeypadText)
{
    Json o = orderOf("87.5");
    BillCounterPayment p(order(o), {}, BillCalculator(Money(2)), fmt2());
    p.setModes({mode("1", "Cash")});
    p.tapMode(0);
    // The last chip is CUSTOM. It empties the field for typing instead of filling in an amount.
    p.tapAmountChip(p.amountChips().back());
    EXPECT_TRUE(p.customCash());
    EXPECT_EQ(p.text(Field::Cash), "");
    p.setText(Field::Cash, QStringLiteral("50"));
    // Change due is not held at zero: 50 against 87.50 gives -37.5, the amount still missing.
    EXPECT_DOUBLE_EQ(p.changeDue(), -37.5);
    p.tapAmountChip(p.amountChips().back()); // deselected: the text stays
    EXPECT_FALSE(p.customCash());
    EXPECT_EQ(p.text(Field::Cash), "50");
}

TEST(BillCounter, PointsRedemptionRaisesTheChangeDue)
{
    Json o = orderOf("100");
    BillCounterPayment p(order(o), {}, BillCalculator(Money(2)), fmt2());
    p.setModes({mode("1", "Cash")});
    p.tapMode(0);
    p.setText(Field::Cash, QStringLiteral("150"));
    ASSERT_DOUBLE_EQ(p.changeDue(), 50);
    // The argument is what is left to pay after the points, not what the points are worth. With
    // 150 in cash the change goes from 150 - 100 = 50 to 150 - 80 = 70.
    p.redeemed(80);
    EXPECT_DOUBLE_EQ(p.changeDue(), 70);
    const Json points = J(R"({"redeem_points":"20","redeem_amount":"20","points_per_one_currency":"1"})");
    const Json b = p.body(walkIn(), QString(), points);
    EXPECT_EQ(b["grand_total"], "80.00");
    // The whole points object goes out as one string under redeem_points, not as separate keys in
    // the body.
    EXPECT_EQ(b["redeem_points"], points.dump());

    // With no modes set and no cash entered, redeeming must leave the change at 0 and not turn it
    // into -80.
    BillCounterPayment none(order(o), {}, BillCalculator(Money(2)), fmt2());
    none.redeemed(80);
    EXPECT_DOUBLE_EQ(none.changeDue(), 0);
}

TEST(BillCounter, RoundingJsonEvenWithoutARoundOff)
{
    roundToWhole();
    BillCounterPayment::Settings s;
    s.roundOn = true;
    RoundRule rule;
    rule.enabled = true;
    rule.interval = 1;
    rule.tag = 1;
    BillCounterPayment p = make(order500(), s, rule);
    // A bill of 500 is already whole, so the rounding is 0.00, but the section is still sent once
    // roundOn is set. It is compared as text, which fixes the order of its keys too.
    EXPECT_EQ(p.body(walkIn(), QString(), std::nullopt)["rounding_json"],
              R"({"rounding_id":"7","cash_rounding":"0.00","interval_val":"1","original_total":"500.00"})");
}

// The outlet's cash rounding is for the modes that take it: card pays the
// bill to the minor unit, and the rounding goes when the mode changes.
TEST(BillCounter, AModeWithoutRoundingPaysToTheMinorUnit)
{
    roundToWhole();
    BillCounterPayment::Settings s;
    s.roundOn = true;
    RoundRule rule;
    rule.enabled = true;
    rule.interval = 1;
    rule.tag = 1;
    BillCounterPayment p = make(orderOf("99.60"), s, rule); // Cash rounds, Card does not
    // No mode has been tapped yet and the bill is already rounded, from 99.60 to 100. Going to
    // Card and back checks that the rounding is worked out again at each change of mode.
    EXPECT_DOUBLE_EQ(p.payable(), 100);
    p.tapMode(1);
    EXPECT_DOUBLE_EQ(p.payable(), 99.6);
    EXPECT_DOUBLE_EQ(p.roundOff(), 0);
    EXPECT_EQ(p.body(walkIn(), QString(), std::nullopt)["rounding_json"],
              R"({"rounding_id":"7","cash_rounding":"0.00","interval_val":"1","original_total":"99.60"})");
    p.tapMode(0);
    EXPECT_DOUBLE_EQ(p.payable(), 100);
    // Needs a tolerance because 99.6 has no exact binary form, so 100 - 99.6 is not exactly 0.4.
    EXPECT_NEAR(p.roundOff(), 0.4, 1e-9);
}

// Rounding to the nearest 5: a bill of 98 is paid as 100. 17 points leave
// 81 of the bill, which the rule makes 80 (never 83 with the first 2.00 of
// rounding); a mode without rounding pays the 81 to the minor unit.
TEST(BillCounter, TheCashRoundingIsAppliedAgainToWhatThePointsLeft)
{
    roundToWhole();
    BillCounterPayment::Settings s;
    s.roundOn = true;
    RoundRule rule;
    rule.enabled = true;
    rule.interval = 5;
    rule.tag = 1;
    // before is the payable ahead of the points and left is the value handed to redeemed(), which
    // still includes any rounding: 100 - 17 = 83 for cash, 98 - 17 = 81 for card.
    struct Case {
        const char *name;
        int mode;
        double before, left, payable;
        const char *grand, *rounding;
    };
    // For cash, the 2.00 of rounding is taken out of 83 first, and 81 then rounds to 80, so
    // cash_rounding is -1.00. original_total is the 81 after points and before rounding.
    // interval_val stays "1" although the rule's interval is 5, so it is not read from the
    // RoundRule.
    const Case cases[] = {
        {"cash rounds", 0, 100, 83, 80, "80.00", R"({"rounding_id":"7","cash_rounding":"-1.00","interval_val":"1","original_total":"81.00"})"},
        {"card does not", 1, 98, 81, 81, "81.00", R"({"rounding_id":"7","cash_rounding":"0.00","interval_val":"1","original_total":"81.00"})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BillCounterPayment p = make(orderOf("98"), s, rule);
        p.tapMode(c.mode);
        ASSERT_DOUBLE_EQ(p.payable(), c.before);
        p.redeemed(c.left);
        EXPECT_DOUBLE_EQ(p.payable(), c.payable);
        const Json b = p.body(walkIn(), QString(), J(R"({"redeem_points":"17","redeem_amount":"17"})"));
        EXPECT_EQ(b["grand_total"], c.grand);
        EXPECT_EQ(b["rounding_json"], c.rounding);
    }
}

TEST(BillCounter, ExistingLineDiscountIsShownNotSentAsBillDiscount)
{
    Json o = order500();
    o["order_details"][0]["discount"] = "25";
    BillCounterPayment p = make(o);
    // The discount already on the line shows up in the total on screen and makes the body carry a
    // discount section, but its bill percentage stays zero and total_amt is left out, as no bill
    // discount was given.
    EXPECT_GT(p.discountShown(), 0);
    const Json b = p.body(walkIn(), QString(), std::nullopt);
    EXPECT_EQ(J(b["discount"].get<std::string>().c_str())["discount_per"], 0.0);
    EXPECT_EQ(b["bill_amt_discount"], "0.0");
    EXPECT_FALSE(b.contains("total_amt"));
}

TEST(BillCounter, LoyaltyOrCustomerStep)
{
    BillCounterPayment::Settings s;
    // An amountPoint of zero skips the loyalty step; the positive value below opens it.
    s.amountPoint = 0;
    EXPECT_FALSE(make(order500(), s).opensLoyalty());
    s.amountPoint = 2;
    EXPECT_TRUE(make(order500(), s).opensLoyalty());
}

// A saved order is paid at the counter for what its lines were sold at,
// whichever way the counter states discounts now: each line says which way
// its own discount was stated.
TEST(BillCounter, ASavedLineIsPaidAtWhatItWasSoldForWhateverTheCountersDiscountRule)
{
    // A shirt of 118 with 9 % + 9 % in the price (100 before tax), 10 % off:
    // 11.80 with tax or 10.00 without it, 106.20 to pay either way.
    struct Case {
        const char *name;
        bool counterWithoutTax;
        const char *discount, *stated;
        double goods;
    };
    // Each case sets the counter's rule against the line's. Reading the line by the counter's rule
    // would give a wrong total: 11.80 off the 100 before tax comes to about 104.08 with tax, and
    // 10 off 118 comes to 108. goods() does follow the counter, so the same sale counts as 90
    // before tax or as 106.20 with it.
    const Case cases[] = {
        {"stated with tax, the counter's rule without", true, "11.80", "no", 90},
        {"stated without tax, the counter's rule with", false, "10.00", "yes", 106.20},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Json o{{"order_id", "908"}, {"grand_total", "106.20"}, {"amount", "100"},
               {"order_details", Json::array({line("1", "118", "8.10", "1", c.discount)})}};
        o["order_details"][0]["price_without_tax"] = "100";
        o["order_details"][0]["discount_without_tax"] = c.stated;
        BillCounterPayment::Settings s;
        s.discountWithoutTax = c.counterWithoutTax;
        BillCounterPayment p = make(o, s);
        EXPECT_EQ(p.fmt(p.payable()), "106.20") << "expected 106.20 to pay, got " << p.payable();
        EXPECT_NEAR(p.goods(), c.goods, 0.005);
    }
}
