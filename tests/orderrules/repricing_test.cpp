// The re-pricing of an updated order: discounts on the remaining lines,
// the order's charges, rounding, lowered taxes and the update payload.

#include "order_fixture.h"
#include "database/db_payment_type.h"
#include "rules/delivery_order_rules.h"
#include "rules/order_cancel_rules.h"
#include "rules/order_repricing.h"
#include "rules/round_helper.h"
#include "rules/server_order_rules.h"

#include <gtest/gtest.h>

using namespace orderfix;

namespace {

// Two lines of 118 (100 + 9 % + 9 %) were on the order; one remains.
RepricingInput tenPercentInput()
{
    // grand and sub describe what remains on the order (one line of 118), while in.order still
    // holds the total of 236 that was paid. The refund comes from the difference, so before any
    // discount it is 118.
    RepricingInput in;
    in.grand = QStringLiteral("118");
    in.sub = QStringLiteral("100");
    in.itemDisc = 0;
    in.order = order(J(R"({"order_id":"77","grand_total":"236.00","order_comment":"no onion"})"));
    in.orderId = QStringLiteral("77");
    in.cancelIds = QStringLiteral("L2");
    Tax c, s;
    c.taxName = QStringLiteral("CGST");
    c.taxPer = QStringLiteral("9");
    c.taxValue = QStringLiteral("9.00");
    // Copied once c is filled in, so that just the name differs: two taxes of 9.00 make up the 18
    // between 100 and 118.
    s = c;
    s.taxName = QStringLiteral("SGST");
    in.taxes = {c, s};
    return in;
}

// The input is taken by value, so a test can change its own copy and price it again. An empty
// offer list with the per-client switch off is what brings up the manual discount.
OrderRepricing manual(RepricingInput in, bool roundOn = false)
{
    OrderRepricing r(std::move(in), roundOn, RoundRule::disabled(), fmt2());
    r.setOffers({}, false);
    // Comes after the offers are known and puts the starting figures in place; the tests choose a
    // discount after this step.
    r.setDiscount();
    return r;
}

} // namespace

TEST(Repricing, TenPercentChipOnTheRemainingLine)
{
    OrderRepricing r = manual(tenPercentInput());
    ASSERT_TRUE(r.manualShown());
    r.chooseKind(QStringLiteral("per"));
    // 10 % of 118 is 11.80, which leaves 106.20 and a refund of 236 - 106.20 = 129.80. Each tax
    // falls from 9.00 to 8.10, and total_amt is 118 - 16.20 = 101.80, so that 101.80 + 16.20 -
    // 11.80 gives 106.20 again.
    r.tapChip(QStringLiteral("10"));
    EXPECT_EQ(r.percentText(), "10");
    const Json p = r.payload();
    EXPECT_EQ(p["total_amt"], "101.80");
    EXPECT_EQ(p["grand_total"], "106.20");
    EXPECT_EQ(p["refund_amount"], "129.80");
    // The discount is a JSON text inside the payload, compared letter by letter: its figures are
    // plain numbers ("10.0"), while the amounts around it are texts with two decimals.
    EXPECT_EQ(p["discount"], R"({"discount_amount":11.8,"discount_per":10.0})");
    EXPECT_EQ(p["bill_amt_discount"], "11.80");
    EXPECT_EQ(p["offer_id"], "");
    EXPECT_EQ(p["order_detail_ids"], "L2");
    EXPECT_EQ(p["order_comment"], "no onion");
    EXPECT_EQ(p["rounding_json"], "");
    EXPECT_EQ(p["part_payment_flag"], "no");
    EXPECT_EQ(p["order_id"], "77");
    EXPECT_EQ(p["taxes"], J(R"([{"tax_name":"CGST","tax_per":"9","tax_value":"8.10"},
                                 {"tax_name":"SGST","tax_per":"9","tax_value":"8.10"}])"));
    EXPECT_DOUBLE_EQ(r.refundAmount(), 236.0 - 106.2);

    // The keys in the order the server reads them.
    std::vector<std::string> keys;
    // Json keeps the keys in the order they were added, so a key added at another place in
    // payload() changes what is checked here.
    for (auto it = p.begin(); it != p.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"refund_amount", "order_detail_ids", "cash", "return_cash", "total_amt",
                                              "grand_total", "order_comment", "discount", "offer_id",
                                              "bill_amt_discount", "rounding_json", "part_payment_flag", "order_id",
                                              "taxes"}));

    // Choosing the chip again, or typing the same value, never lowers the
    // taxes twice.
    r.tapChip(QStringLiteral("25"));
    // The lowering must start from the original 9.00 each time. Stacked on the 8.10 of the first
    // tap, another 10 % would give 7.29 or less.
    r.tapChip(QStringLiteral("10"));
    r.setPercentText(QStringLiteral("10"));
    EXPECT_EQ(r.taxesAfter()[0].taxValue, "8.10");
    EXPECT_DOUBLE_EQ(r.subtotal(), 101.8);
}

// The order had a 10 % bill discount on both lines of 118 (212.40); one is
// taken out. What is sent adds up to the grand total: the earlier discount
// is carried and the taxes are those of the lines as now charged.
TEST(Repricing, AnEarlierBillDiscountIsCarriedAndTheFiguresAddUp)
{
    struct Case {
        const char *name;
        const char *newPercent; // "" for none
        const char *totalAmt, *tax, *billDisc, *grand;
    };
    // The old 10 % leaves 11.80 on the remaining line: 118 - 11.80 = 106.20. A new 10 % is taken
    // from that 106.20, not from 118: 10.62 more makes 22.42 and leaves 95.58. Each tax drops from
    // 8.10 to 7.29, so total_amt is 118 - 14.58 = 103.42.
    const Case cases[] = {
        {"no new discount", "", "101.80", "8.10", "11.80", "106.20"},
        {"a new 10 % as well", "10", "103.42", "7.29", "22.42", "95.58"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RepricingInput in = tenPercentInput();
        // The stored discount covers both lines (23.6 on 236), so the order's lines are needed as
        // well to find the share of the one that stays.
        in.order = order(J(R"({"order_id":"77","grand_total":"212.40","order_comment":"",
          "discount":"{\"discount_amount\":\"23.6\",\"discount_per\":\"10\"}",
          "order_details":[{"orderdetailid":"L1","price":"118","price_without_tax":"100","status":"2"},
                           {"orderdetailid":"L2","price":"118","price_without_tax":"100","status":"2"}]})"));
        OrderRepricing r = manual(in);
        // An empty newPercent leaves the manual discount untouched, so that row tests the carried
        // discount by itself.
        if (*c.newPercent) {
            r.chooseKind(QStringLiteral("per"));
            r.setPercentText(QString::fromLatin1(c.newPercent));
        }
        const Json p = r.payload();
        EXPECT_EQ(p["total_amt"], c.totalAmt);
        EXPECT_EQ(p["bill_amt_discount"], c.billDisc);
        EXPECT_EQ(p["grand_total"], c.grand);
        ASSERT_TRUE(p["taxes"].is_array());
        double taxes = 0;
        for (const Json &t : p["taxes"]) {
            EXPECT_EQ(t["tax_value"], c.tax);
            taxes += QString::fromStdString(t["tax_value"].get<std::string>()).toDouble();
        }
        const auto n = [&p](const char *k) { return QString::fromStdString(p[k].get<std::string>()).toDouble(); };
        // Rebuilds the grand total from the texts that are sent, after their rounding to two
        // decimals. The tolerance stays under one minor unit, so a figure that is off by 0.01
        // fails.
        EXPECT_NEAR(n("total_amt") + taxes - n("bill_amt_discount"), n("grand_total"), 0.005);
        // Even without a new discount this must be filled in, because the carried one still
        // applies.
        EXPECT_FALSE(p["discount"].get<std::string>().empty());
    }
}

TEST(Repricing, FieldListenersCapAndConvert)
{
    struct Row {
        const char *kind;
        const char *typed;
        const char *fieldAfter;
        double discount;
        double percent;
    };
    // Each field is worked out from the other: 60 of 500 is 12 %, and 10 % of 500 is 50. Input
    // above the limit is cut and the field rewritten, 600 to "500" and 150 to "100". An empty text
    // or a lone "." counts as 0 and stays as typed.
    const Row rows[] = {
        {"amount", "60", "60", 60, 12},
        {"amount", "600", "500", 500, 100}, // set back to the "grand" text
        {"amount", ".", ".", 0, 0},
        {"amount", "", "", 0, 0},
        {"per", "10", "10", 50, 10},
        {"per", "150", "100", 500, 100},
        {"per", "0", "0", 0, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.kind) + " " + row.typed);
        RepricingInput in = tenPercentInput();
        in.grand = QStringLiteral("500");
        // Different from the grand total on purpose: a percentage taken from the subtotal would
        // give 45 for 10 %, not 50.
        in.sub = QStringLiteral("450");
        OrderRepricing r = manual(in);
        r.chooseKind(QString::fromLatin1(row.kind));
        if (QLatin1String(row.kind) == QLatin1String("amount"))
            r.setAmountText(QString::fromLatin1(row.typed));
        else
            r.setPercentText(QString::fromLatin1(row.typed));
        const QString field = QLatin1String(row.kind) == QLatin1String("amount") ? r.amountText() : r.percentText();
        EXPECT_EQ(field, QString::fromLatin1(row.fieldAfter));
        EXPECT_DOUBLE_EQ(r.billDiscount(), row.discount);
        EXPECT_DOUBLE_EQ(r.billPercent(), row.percent);
        EXPECT_DOUBLE_EQ(r.grandTotal(), 500 - row.discount);
    }
}

TEST(Repricing, AmountDiscountLowersTheTaxesByItsPercentage)
{
    RepricingInput in = tenPercentInput();
    // The taxes stay at 9.00 each, although they no longer match a bill of 500. What counts is the
    // percentage that the amount comes to: 60 / 500 = 12 %.
    in.grand = QStringLiteral("500");
    OrderRepricing r = manual(in);
    r.chooseKind(QStringLiteral("amount"));
    r.setAmountText(QStringLiteral("60"));
    EXPECT_EQ(r.taxesAfter()[0].taxValue, "7.92"); // 9 less 12 %
    // The other field does nothing while the kind is "amount".
    r.setPercentText(QStringLiteral("50"));
    // Still 60: the 50 % typed into the other field would have made it 250.
    EXPECT_DOUBLE_EQ(r.billDiscount(), 60);
}

TEST(Repricing, CustomChipAndDeselectingTakeTheDiscountAway)
{
    OrderRepricing r = manual(tenPercentInput());
    // tapChip() is given nothing but the chip's text, so the label must be known before the tap
    // for "CUSTOM" to be taken as the custom chip and not as a percentage.
    r.setCustomChipLabel(QStringLiteral("CUSTOM"));
    r.chooseKind(QStringLiteral("per"));
    r.tapChip(QStringLiteral("20"));
    EXPECT_DOUBLE_EQ(r.billPercent(), 20);
    // Moving from the 20 chip to the custom one empties the field and takes the 20 % away; the
    // bill has no discount until something is typed.
    r.tapChip(QStringLiteral("CUSTOM"));
    EXPECT_TRUE(r.customChosen());
    EXPECT_EQ(r.percentText(), "");
    EXPECT_DOUBLE_EQ(r.billDiscount(), 0);
    r.setPercentText(QStringLiteral("5"));
    // 5 % of 118.
    EXPECT_DOUBLE_EQ(r.billDiscount(), 5.9);
    // A second tap on the chosen chip deselects it, and the typed 5 % goes with it.
    r.tapChip(QStringLiteral("CUSTOM"));
    EXPECT_EQ(r.chosenChip(), "");
    EXPECT_DOUBLE_EQ(r.billDiscount(), 0);
    EXPECT_EQ(r.payload()["discount"], "");
    // Without a discount this is a bare "0". An offer that is chosen but worth nothing sends
    // "0.00" instead, as the offers test below shows.
    EXPECT_EQ(r.payload()["bill_amt_discount"], "0");
}

TEST(Repricing, LinesWithOffersGetNoBillDiscount)
{
    RepricingInput in = tenPercentInput();
    // The remaining line already has offers of its own, worth 12. That shuts out a discount on the
    // bill, whether by offer or by hand.
    in.offerId = QStringLiteral("4,5");
    in.itemDisc = 12;
    OrderRepricing r(in, false, RoundRule::disabled(), fmt2());
    r.setOffers({offer("1", "percentage", "10", "0")}, false);
    r.setDiscount();
    // The offer passed in is not kept, so there is nothing to tap.
    EXPECT_TRUE(r.offers().empty());
    EXPECT_FALSE(r.manualShown());
    // The 12 given on the line shows in the total discount but not in bill_amt_discount, and the
    // line's offer ids are not sent as the offer of the bill.
    EXPECT_DOUBLE_EQ(r.totalDiscount(), 12);
    const Json p = r.payload();
    EXPECT_EQ(p["discount"], "");
    EXPECT_EQ(p["offer_id"], "");
    EXPECT_EQ(p["bill_amt_discount"], "0");
}

TEST(Repricing, PerClientSwitchWithoutOffersOffersNothing)
{
    OrderRepricing r(tenPercentInput(), false, RoundRule::disabled(), fmt2());
    // The same empty list with the switch off would show the manual discount; with it on, neither
    // is available.
    r.setOffers({}, true);
    EXPECT_FALSE(r.manualShown());
    EXPECT_TRUE(r.offers().empty());
}

TEST(Repricing, BillOffersByType)
{
    OrderRepricing r(tenPercentInput(), false, RoundRule::disabled(), fmt2());
    // One offer for each way of working: by percentage, by amount, and a type that sets no
    // discount. tapOffer() takes the position in this list, not the id.
    r.setOffers({offer("1", "percentage", "10", "0"), offer("2", "amount", "0", "18"), offer("3", "flat_gift", "0", "0")},
                false);
    r.setDiscount();
    ASSERT_FALSE(r.manualShown());

    r.tapOffer(0);
    EXPECT_DOUBLE_EQ(r.billDiscount(), 11.8);
    // Same figures as the manual 10 % chip, but an offer adds its discount_type to the text.
    EXPECT_EQ(r.payload()["discount"], R"({"discount_amount":11.8,"discount_per":10.0,"discount_type":"percentage"})");
    EXPECT_EQ(r.payload()["offer_id"], "1");

    r.tapOffer(1);
    EXPECT_DOUBLE_EQ(r.billDiscount(), 18);
    // An amount offer gets its percentage worked back from the bill of 118, about 15.25 %.
    EXPECT_NEAR(r.billPercent(), 18 * 100 / 118.0, 1e-9);

    r.tapOffer(1); // deselected
    EXPECT_FALSE(r.chosenOffer());
    EXPECT_DOUBLE_EQ(r.billDiscount(), 0);
    EXPECT_EQ(r.payload()["discount"], "");

    // Any other type while no discount is set: the offer travels, at 0.
    r.tapOffer(2);
    const Json p = r.payload();
    EXPECT_EQ(p["discount"], R"({"discount_amount":0.0,"discount_per":0.0,"discount_type":"flat_gift"})");
    EXPECT_EQ(p["offer_id"], "3");
    EXPECT_EQ(p["bill_amt_discount"], "0.00");
}

// A percentage offer gives at most its maximum here too, as at checkout.
TEST(Repricing, AnOfferGivesAtMostItsMaximum)
{
    struct Case {
        const char *max;
        double discount, percent;
    };
    // 10 % of 118 is 11.80. A maximum of 5 cuts it, and the percentage must follow the cut amount,
    // about 4.24 and not 10. A maximum of 50 is not reached, and an empty one sets no limit.
    const std::vector<Case> cases{{"5", 5, 5 * 100 / 118.0}, {"50", 11.8, 10}, {"", 11.8, 10}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.max);
        OrderRepricing r(tenPercentInput(), false, RoundRule::disabled(), fmt2());
        DiscountPojo d = offer("1", "percentage", "10", "0");
        d.maxAmtDiscount = QString::fromLatin1(c.max);
        r.setOffers({d}, false);
        r.setDiscount();
        r.tapOffer(0);
        EXPECT_DOUBLE_EQ(r.billDiscount(), c.discount);
        EXPECT_NEAR(r.billPercent(), c.percent, 1e-9);
    }
}

TEST(Repricing, CashRoundingAndTheOrdersCharges)
{
    // Saves the rounding text with the id "7" and interval "1" that rounding_json is expected to
    // carry; the rule built below decides the amount.
    roundToWhole();
    RepricingInput in = tenPercentInput();
    // Without the order's charges, which have to be added before rounding: 419.60 alone would
    // round to 420 and hide a charge that was left out.
    in.grand = QStringLiteral("419.60");
    in.order = order(J(R"({"grand_total":"1000","service_charge":"20","packaging_charge":"10"})"));
    const RoundRule rule = [] {
        RoundRule x;
        x.enabled = true;
        x.interval = 1;
        x.tag = 1;
        return x;
    }();
    OrderRepricing r(in, true, rule, fmt2());
    r.setOffers({}, false);
    r.setDiscount();
    // 419.60 + 10 packaging + 20 service = 449.60, rounded to 450.
    EXPECT_DOUBLE_EQ(r.grandTotal(), 450);
    EXPECT_NEAR(r.roundOff(), 0.4, 1e-9);
    const Json p = r.payload();
    EXPECT_EQ(p["rounding_json"],
              R"({"rounding_id":"7","cash_rounding":"0.40","interval_val":"1","original_total":"449.60"})");
    // The refund is taken from the rounded total: 1000 - 450, not 1000 - 449.60.
    EXPECT_EQ(p["refund_amount"], "550.00");
    EXPECT_EQ(p["grand_total"], "450.00");

    // The same enabled rule with the switch off: the switch decides, the total stays at 449.60 and
    // no rounding text is sent.
    OrderRepricing off(in, false, rule, fmt2());
    off.setDiscount();
    EXPECT_EQ(off.payload()["rounding_json"], "");
    EXPECT_NEAR(off.grandTotal(), 449.6, 1e-9);
}

TEST(Repricing, NoTaxesKeepTheSubtotal)
{
    RepricingInput in = tenPercentInput();
    in.taxes.clear();
    OrderRepricing r = manual(in);
    r.chooseKind(QStringLiteral("per"));
    r.setPercentText(QStringLiteral("25"));
    // With taxes the subtotal changes as they are lowered. Without them there is nothing to lower,
    // so it stays at 100 even with 25 % off, and the payload has no "taxes" key at all.
    EXPECT_DOUBLE_EQ(r.subtotal(), 100);
    EXPECT_FALSE(r.payload().contains("taxes"));
}

TEST(OrderText, PartPaidSums)
{
    struct Row {
        const char *order;
        double sum;
        bool partPaid;
    };
    // Amounts may be texts or numbers: "40.00" and 25.5 make 65.5. The sum ignores the flag and
    // the flag ignores the sum, so "no" can still give 40, and a list that is missing or cannot be
    // read gives 0 while the order stays part paid.
    const Row rows[] = {
        {R"({"part_payment_flag":"yes","part_payment_amt":"[{\"amount\":\"40.00\"},{\"amount\":25.5}]"})", 65.5, true},
        {R"({"part_payment_flag":"no","part_payment_amt":"[{\"amount\":\"40\"}]"})", 40, false},
        {R"({"part_payment_flag":"yes","part_payment_amt":"not json"})", 0, true},
        {R"({"part_payment_flag":"yes"})", 0, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.order);
        const Order_DetailPojo o = order(J(row.order));
        EXPECT_DOUBLE_EQ(ordertext::partPaidSum(o), row.sum);
        EXPECT_EQ(ordertext::partPaid(o), row.partPaid);
    }
}

// Paid 150 for A (100) and B (50); what returns already gave back, from any
// till, is never given back again by a cancel or an update.
TEST(Repricing, WhatReturnsGaveBackIsNotRefundedAgain)
{
    // The price is that of the whole line: B is two units for 50, so one unit is worth 25.
    const Order_DetailPojo paid = order(J(R"({"order_id":"60","grand_total":"150","pay_mode":"1","payment_mode":"Cash",
      "order_details":[{"orderdetailid":"LA","dishid":"A","quantity":"1","price":"100","status":"2"},
                       {"orderdetailid":"LB","dishid":"B","quantity":"2","price":"50","status":"2"}]})"));
    struct Case {
        const char *name;
        ordertext::Returned returned;
        const char *takenOut; // "" for a cancel
        double newGrand;
        double refund;
    };
    // One unit of B back leaves 150 - 25 = 125. Taking out LB after both units came back lowers
    // the total by 50 that was already returned, so 0 is due. Five returned of two sold count as
    // two, which leaves 100 and not 25.
    const Case cases[] = {
        {"cancel, nothing returned", {}, "", 0, 150},
        {"cancel after B was returned", {{"B", 2}}, "", 0, 100},
        {"cancel after one unit of B", {{"B", 1}}, "", 0, 125},
        {"update taking out the returned B", {{"B", 2}}, "LB", 100, 0},
        {"update taking out A after B was returned", {{"B", 2}}, "LA", 50, 100},
        {"update taking out A, nothing returned", {}, "LA", 50, 100},
        {"more returned than sold counts what was sold", {{"B", 5}}, "", 0, 100},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Without SkipEmptyParts an empty text would give a list with one empty id, and a cancel
        // would look like an update.
        const QStringList out = QString::fromLatin1(c.takenOut).split(QLatin1Char(','), Qt::SkipEmptyParts);
        EXPECT_DOUBLE_EQ(ordertext::refundDue(paid, c.returned, c.newGrand, out), c.refund);
        // These two functions take no new total, so they can be compared just with a full cancel,
        // where refundDue() must agree with them.
        if (out.isEmpty()) {
            EXPECT_DOUBLE_EQ(ordercancel::refundNumber(paid, c.returned), c.refund);
            EXPECT_DOUBLE_EQ(deliveryorder::refundable(paid, c.returned), c.refund);
        }
    }
    // The update's own figure: B (50) taken out after it was returned.
    RepricingInput in;
    in.grand = QStringLiteral("100");
    in.sub = QStringLiteral("100");
    in.order = paid;
    in.orderId = QStringLiteral("60");
    in.cancelIds = QStringLiteral("LB");
    // Without this entry the refund would be 150 - 100 = 50; the 50 already given back for B
    // brings it to 0.
    in.returned = {{QStringLiteral("B"), 2}};
    OrderRepricing r = manual(in);
    EXPECT_DOUBLE_EQ(r.refundAmount(), 0);
    EXPECT_EQ(r.payload()["refund_amount"], "0.00");
    // The same update with no returns gives the 50 back, which shows that the 0 above came from
    // the returned units.
    in.returned.clear();
    EXPECT_DOUBLE_EQ(manual(in).refundAmount(), 50);
}

// Returns are counted by item: with two lines of one item sold at 60 and
// 100, a unit returned may have given back 100, so a cancel refunds at most
// what is left of the 160 paid after that.
// An update that takes out the dearer line of an item with a returned unit,
// then a cancel: the returned unit is counted on a line the order keeps, as
// the cancel will count it, so the two give back together what was left to
// give back, not the dearer line less.
TEST(Repricing, AnUpdateAndACancelAfterAReturnGiveBackWhatWasLeft)
{
    // L1 was paid at 100 - 40 = 60, L2 at 100 and L3 at 40, together 200.
    const Order_DetailPojo paid = order(J(R"({"order_id":"62","grand_total":"200","pay_mode":"1","payment_mode":"Cash",
      "order_details":[{"orderdetailid":"L1","dishid":"A","quantity":"1","price":"100","discount":"40","status":"2"},
                       {"orderdetailid":"L2","dishid":"A","quantity":"1","price":"100","status":"2"},
                       {"orderdetailid":"L3","dishid":"B","quantity":"1","price":"40","status":"2"}]})"));
    const ordertext::Returned one{{QStringLiteral("A"), 1}};
    // The returned unit of A counts as the dearer line, 100, so 100 of the 200 is left to give
    // back.
    const double left = ordertext::refundable(paid, one);
    EXPECT_DOUBLE_EQ(left, 100);
    // L2 taken out: what stays is L1 and L3.
    const double update = ordertext::refundDue(paid, one, 100, {QStringLiteral("L2")});
    // The order as the server would hold it after the update: L2 has status "3" and no longer
    // counts, and the total is the 60 + 40 of the lines that stay.
    const Order_DetailPojo updated = order(J(R"({"order_id":"62","grand_total":"100","pay_mode":"1","payment_mode":"Cash",
      "order_details":[{"orderdetailid":"L1","dishid":"A","quantity":"1","price":"100","discount":"40","status":"2"},
                       {"orderdetailid":"L2","dishid":"A","quantity":"1","price":"100","status":"3"},
                       {"orderdetailid":"L3","dishid":"B","quantity":"1","price":"40","status":"2"}]})"));
    const double cancel = ordercancel::refundNumber(updated, one);
    // L2 was paid at 100, but the returned unit now has to be counted on L1, the one line of A
    // that stays, at 60. The later cancel therefore gives back 100 - 60 = 40, and the update may
    // give no more than the 60 still missing from 100.
    EXPECT_DOUBLE_EQ(update, 60);
    EXPECT_DOUBLE_EQ(cancel, 40);
    EXPECT_DOUBLE_EQ(update + cancel, left);
}

TEST(Repricing, AReturnedUnitOfAnItemOnTwoLinesCountsAsTheDearerOne)
{
    // Two lines of one item, paid at 60 after a discount of 40 and at 100. A return names the item
    // and not the line, so the price it gave back is not known.
    const Order_DetailPojo paid = order(J(R"({"order_id":"61","grand_total":"160","pay_mode":"1","payment_mode":"Cash",
      "order_details":[{"orderdetailid":"L1","dishid":"A","quantity":"1","price":"100","discount":"40","status":"2"},
                       {"orderdetailid":"L2","dishid":"A","quantity":"1","price":"100","status":"2"}]})"));
    const ordertext::Returned one{{QStringLiteral("A"), 1}};
    // Taken as the dearer line. Counting 60 instead would leave 100 to refund, and with a return
    // of the 100 line that makes 200 on an order of 160.
    EXPECT_DOUBLE_EQ(ordertext::givenBack(paid, one), 100);
    EXPECT_DOUBLE_EQ(ordertext::refundDue(paid, one, 0, {}), 60);
    EXPECT_DOUBLE_EQ(ordercancel::refundNumber(paid, one), 60);
    EXPECT_DOUBLE_EQ(deliveryorder::refundable(paid, one), 60);
    // Both back: all that was paid, once.
    EXPECT_DOUBLE_EQ(ordertext::givenBack(paid, {{QStringLiteral("A"), 2}}), 160);
    // Two units use up both lines, 100 + 60, so nothing is left for a cancel.
    EXPECT_DOUBLE_EQ(ordertext::refundDue(paid, {{QStringLiteral("A"), 2}}, 0, {}), 0);
}

// A card order of 236.30 was charged to the minor unit. Its 118.00 line
// taken out, it keeps 118.30 and 118.00 goes back, with the outlet's cash
// rounding on; a cash order is rounded by it as at its sale.
TEST(Repricing, AStoredOrderIsRoundedByItsOwnMode)
{
    // The ids must match the pay_mode of the orders below, since the order's own mode decides
    // whether its new total is rounded.
    PaymentMode cash, card;
    cash.id = QStringLiteral("1");
    cash.type = QStringLiteral("Cash");
    cash.isRoundingOn = QStringLiteral("on");
    card.id = QStringLiteral("2");
    card.type = QStringLiteral("Card");
    card.isRoundingOn = QStringLiteral("off");
    // Replaces the whole stored list, and has to come before the orders are priced so that their
    // modes can be looked up in it.
    DBPaymentType::replaceAll({cash, card});
    RoundRule toWhole;
    toWhole.enabled = true;
    toWhole.interval = 1;
    toWhole.tag = 1;
    struct Case {
        const char *name;
        const char *order;
        const char *keeps, *refunds, *rounding;
    };
    // Both keep a line of 118.30. By card it stays so: 236.30 - 118.30 = 118.00. In cash it is
    // rounded to 118.00 with -0.30, and 236.00 - 118.00 gives the same refund.
    const Case cases[] = {
        {"card", R"({"order_id":"78","grand_total":"236.30","pay_mode":"2","payment_mode":"Card"})", "118.30", "118.00",
         ""},
        {"cash", R"({"order_id":"79","grand_total":"236.00","pay_mode":"1","payment_mode":"Cash"})", "118.00", "118.00",
         "-0.30"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RepricingInput in;
        in.grand = QStringLiteral("118.30");
        in.sub = QStringLiteral("100.25");
        in.order = order(J(c.order));
        in.orderId = QString::fromLatin1(J(c.order)["order_id"].get<std::string>().c_str());
        in.cancelIds = QStringLiteral("L1");
        // Switch and rule are the same for both orders, so the stored mode alone can make the
        // difference.
        OrderRepricing r(in, true, toWhole, fmt2());
        r.setOffers({}, false);
        r.setDiscount();
        const Json p = r.payload();
        EXPECT_EQ(p["grand_total"], c.keeps);
        EXPECT_EQ(p["refund_amount"], c.refunds);
        // Without rounding the text is empty, and Json::parse would throw on that, so it is
        // checked first.
        const Json rounding = p["rounding_json"].get<std::string>().empty()
                                  ? Json()
                                  : Json::parse(p["rounding_json"].get<std::string>());
        EXPECT_EQ(rounding.is_object() ? rounding.value("cash_rounding", "") : std::string(), c.rounding);
    }
}

// An update refunds the line taken out at what it was paid, whichever way
// the updating till states discounts now: each line says which way its
// discount was stated.
TEST(Repricing, AnUpdateRefundsTheLineTakenOutWhateverTheTillsDiscountRuleIsNow)
{
    // Sets the till's rule for one row and puts it back to false when the row ends, also when the
    // test leaves early, so that later tests do not price with it.
    struct Flag {
        explicit Flag(bool on) { KeyConst::saveVal("discount_price_without_tax", on); }
        ~Flag() { KeyConst::saveVal("discount_price_without_tax", false); }
    };
    // A cap at 118 and a shirt of 118 at 10 % off (18 % in the price): 224.20 paid.
    struct Case {
        const char *name;
        bool tillWithoutTax;
        const char *discount, *stated;
    };
    // Both ways come to the same shirt: 118 - 11.80 = 106.20 with tax, and (100 - 10.00) plus 18 %
    // = 106.20 without. In each row the till's present rule is the opposite of the one the line
    // states, so reading the rule in place of the line would give a wrong figure.
    const Case cases[] = {
        {"sold with tax, updated with the rule on", true, "11.80", "no"},
        {"sold without tax, updated with the rule off", false, "10.00", "yes"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Flag flag(c.tillWithoutTax);
        Json j = J(R"({"order_id":"63","grand_total":"224.20","pay_mode":"1","payment_mode":"Cash",
          "order_details":[{"orderdetailid":"L1","dishid":"A","quantity":"1","price":"118","price_without_tax":"100",
                            "taxes_data":[{"tax_name":"GST 18%","tax_per":"18","tax_value":"18.00"}],"status":"2"},
                           {"orderdetailid":"L2","dishid":"B","quantity":"1","price":"118","price_without_tax":"100",
                            "taxes_data":[{"tax_name":"GST 18%","tax_per":"18","tax_value":"16.20"}],"status":"2"}]})");
        // Index 1 is the shirt, L2. The discount and the way it is stated go on that line alone;
        // the cap stays at its full price.
        j["order_details"][1]["discount"] = c.discount;
        j["order_details"][1]["discount_without_tax"] = c.stated;
        const Order_DetailPojo paid = order(j);
        // The update screen's totals of what stays: the shirt as it was paid.
        const updateorder::Totals kept = updateorder::cal(*paid.orderDetails, {QStringLiteral("L1")});
        // cal() is given the ids taken out, so L1 is left out and the total is that of the shirt
        // alone.
        EXPECT_NEAR(kept.grand, 106.20, 1e-6) << "expected the shirt kept at 106.20, got " << kept.grand;
        // The kept total goes straight into the refund: 224.20 - 106.20 = 118.00. An error in how
        // the shirt's discount is read would therefore show up here as a wrong refund for the cap.
        const double refund = ordertext::refundDue(paid, {}, kept.grand, {QStringLiteral("L1")});
        EXPECT_NEAR(refund, 118.00, 1e-6) << "expected the cap's 118.00 back, got " << refund;
    }
}

