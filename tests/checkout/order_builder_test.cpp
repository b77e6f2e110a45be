// The order record a finished sale is stored or sent as, read back through
// its store-form JSON.

#include "billing/bill_calculator.h"
#include "database/db_tax.h"
#include "database/key_const.h"
#include "model/order_records.h"
#include "rules/order_builder.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

namespace {

// Builds order records from a prepared sale and reads them back, and checks that a free line is
// added once per sale. Most record tests alter the fixture's input, let build() pass ready-made
// line results to OrderBuilder and compare the stored texts; one runs the real BillCalculator
// instead, to see that its figures reach the record whole. The input lasts as long as the test, so
// a second build() starts from what the first one left, changes made by the builder included.
const Money kMoney(2);
QString fmt2(double v) { return kMoney.fmt(v); }

// The tax amount is a fixed 1 that fits none of the expected figures, so a stored tax value such
// as 18.00 must have come from the line results.
TaxData tax(const char *id, const char *name, const char *rate)
{
    TaxData t;
    t.id = QString::fromLatin1(id);
    t.text = QString::fromLatin1(name);
    t.value = QString::fromLatin1(rate);
    t.taxAmount = QStringLiteral("1");
    return t;
}

// The price goes in both as the price per dish and as perWt, so a weighed line needs only its
// weight and unit added.
DishOrderPojo line(const char *id, const char *qty, const char *perDish, std::vector<TaxData> taxes = {})
{
    DishOrderPojo d;
    d.dishid = QString::fromLatin1(id);
    d.dishname = QStringLiteral("Item ") + QString::fromLatin1(id);
    d.qty = QString::fromLatin1(qty);
    d.priceperdish = QString::fromLatin1(perDish);
    d.perWt = QString::fromLatin1(perDish);
    d.cusineid = QStringLiteral("3");
    d.taxdata = makeList(std::move(taxes));
    return d;
}

// Takes the place of the calculator's answer for one line. The tax amounts carry an empty BillTax,
// so only their position ties them to the dish's taxes: give them in the order of its tax list.
BillLineResult priced(double gross, double net, double base, double taxable, std::vector<double> taxAmounts = {})
{
    BillLineResult r;
    r.d2 = gross;
    r.d1 = net;
    r.base = base;
    r.taxable = taxable;
    for (double a : taxAmounts) r.lineTaxes.push_back(LineTaxAmount{BillTax{}, a});
    return r;
}

PaymentMode mode(const char *id, const char *name, const char *charge = "0")
{
    PaymentMode m;
    m.id = QString::fromLatin1(id);
    m.type = QString::fromLatin1(name);
    m.perCharge = QString::fromLatin1(charge);
    return m;
}

// Holds one take-away sale that each test then alters. gtest makes a new fixture for each test, so
// these changes do not pass from one test to another.
class OrderRecord : public ::testing::Test {
protected:
    void SetUp() override
    {
        in.userId = QStringLiteral("17");
        in.userName = QStringLiteral("Asha");
        in.restId = QStringLiteral("204");
        in.restUniqueId = QStringLiteral("ABC123");
        in.token = QStringLiteral("1758");
        in.displayToken = QStringLiteral("0003");
        in.orderNo = QStringLiteral("141226204-17-58");
        in.action = QStringLiteral("takeaway");
        in.orderType = QStringLiteral("Para llevar");
        // The sale carries the order type as the screen shows it, and this table leads back to the
        // name that is stored: "Para llevar" becomes "Take Away".
        in.orderTypeNames = {{QStringLiteral("Para llevar"), QStringLiteral("Take Away")},
                             {QStringLiteral("Entrega"), QStringLiteral("Delivery")}};
        in.isTakeAwayType = true;
        in.orderTime = QDateTime(QDate(2026, 12, 14), QTime(12, 30, 0));
        in.allowDt = true;
        in.activePriceTag = QStringLiteral("price");
    }

    // Lines and results belong together by index. The BillResult is given nothing but the lines,
    // so the bill's totals in the JSON come from the input and a test has to set grandTotal
    // itself. The record is kept as well, for checks on its typed fields.
    Json build(std::vector<DishOrderPojo> lines, std::vector<BillLineResult> results)
    {
        BillResult r;
        r.lines = std::move(results);
        record = OrderBuilder::buildRecord(in, lines, r, kMoney, fmt2);
        return record.toJson(true);
    }

    OrderBuildInput in;
    SendOrderPojo record;
};

// The figures hang together: 200 + 2 x 108.75 = 417.5, and 500 in cash less 417.5 gives 82.5 back.
// Totals are written with two decimals (417.50), the returned cash as the plain number (82.5).
TEST_F(OrderRecord, CashTakeAway)
{
    in.selMode = mode("1", "Cash");
    in.cashText = QStringLiteral("500");
    in.changeAmt = 82.5;
    in.subTotal = 417.5;
    in.grandTotal = 417.5;
    in.customer.name = QStringLiteral("Ravi");
    in.customer.phoneNo = QStringLiteral("9800000001");
    DishOrderPojo weighed = line("11", "1", "200");
    weighed.weight = QStringLiteral("0.250");
    weighed.unitNm = QStringLiteral("Kilogram");
    weighed.sortName = QStringLiteral("kg");
    const Json j = build({weighed, line("12", "2", "108.75")}, {priced(200, 200, 200, 200), priced(217.5, 217.5, 217.5, 217.5)});

    EXPECT_EQ(j["order_no"], "141226204-17-58");
    EXPECT_EQ(j["token"], "1758");
    EXPECT_EQ(j["display_token"], "0003");
    EXPECT_EQ(j["order_type"], "Take Away");
    EXPECT_EQ(j["pay_mode"], "1");
    EXPECT_EQ(j["pay_mode_text"], "Cash");
    EXPECT_EQ(j["cash"], "500");
    EXPECT_EQ(j["return_cash"], "82.5");
    EXPECT_EQ(j["grand_total"], "417.50");
    EXPECT_EQ(j["total_amt"], "417.50");
    EXPECT_EQ(j["payment_status"], "paid");
    EXPECT_EQ(j["is_split"], "no");
    EXPECT_EQ(j["total_split"], "0");
    EXPECT_EQ(j["order_time"], "2026-12-14 12:30:00");
    EXPECT_EQ(j["order_date"], "2026-12-14");
    EXPECT_EQ(j["order_timestamp"], ss(QString::number(in.orderTime.toMSecsSinceEpoch())));
    EXPECT_EQ(j["extra_json"], R"({"priceTag":"price"})");
    EXPECT_FALSE(record.discount); // no bill discount, no offer
    // Building a record also writes the customer's phone number to the settings, an effect beyond
    // the returned record.
    EXPECT_EQ(KeyConst::retriveString("last_custno"), "9800000001");

    ASSERT_EQ(record.order->size(), 2u);
    const Order &w = record.order->at(0);
    EXPECT_EQ(w.weight, "0.250");
    EXPECT_EQ(w.unitSortNm, "kg");
    EXPECT_EQ(w.unitId, "0");
    EXPECT_FALSE(w.discount);
    EXPECT_EQ(w.price, "200.00");
    EXPECT_EQ(w.salePrice, w.price);
    // A line sold without a weight is stored with "0", not with an unset value.
    EXPECT_EQ(record.order->at(1).weight, "0");
    EXPECT_EQ(record.order->at(1).pricePerDish, "108.75");
}

TEST_F(OrderRecord, PartialAndSplitPayments)
{
    in.selMode = mode("1", "Cash");
    in.cashText = QStringLiteral("300");
    in.grandTotal = 1000;
    in.partArray = {Json::parse(R"({"amount":"300"})"), Json::parse(R"({"amount":"200"})")};
    Json j = build({line("1", "1", "1000")}, {priced(1000, 1000, 1000, 1000)});
    // The due amount is 1000 less 300, which is the cash text and also the first part; it is not
    // less the 500 that both parts add up to.
    EXPECT_EQ(j["part_amt_due"], "700.00");
    EXPECT_EQ(j["pay_mode"], "-2");
    EXPECT_EQ(j["pay_mode_text"], "");
    EXPECT_EQ(j["payment_status"], "unpaid");
    EXPECT_EQ(j["part_payment_flag"], "yes");
    EXPECT_EQ(j["part_payment_amt"], R"([{"amount":"300"},{"amount":"200"}])");
    EXPECT_EQ(j["cash"], "");

    // The input still holds the first build's values, so the parts are cleared to make the second
    // record a split sale and not a partly paid one.
    in.partArray.clear();
    SplitPojo a, b;
    a.splitAmount = QStringLiteral("600");
    b.splitAmount = QStringLiteral("400");
    in.splitArray = std::vector<SplitPojo>{a, b};
    j = build({line("1", "1", "1000")}, {priced(1000, 1000, 1000, 1000)});
    EXPECT_EQ(j["is_split"], "yes");
    EXPECT_EQ(j["total_split"], "2");
    EXPECT_EQ(j["split_data"].size(), 2u);
    EXPECT_EQ(j["payment_status"], "paid");
}

TEST_F(OrderRecord, InterStateSaleTurnsCgstAndSgstIntoIgst)
{
    // The IGST entry has to be in the tax table: id 7 and the spelling "igst" are taken from
    // there, while the value is the line's own 9 + 9 = 18.00.
    DBTax::replaceAll({tax("1", "CGST", "9"), tax("2", "SGST", "9"), tax("7", "igst", "18")});
    in.b2bChosen = true;
    in.outletState = std::pair(QStringLiteral("24"), QStringLiteral("Gujarat"));
    in.supplyState = std::pair(QStringLiteral("27"), QStringLiteral("Maharashtra"));
    TaxInvoicePojo sgst, cgst;
    sgst.taxId = QStringLiteral("2"), sgst.taxName = QStringLiteral("SGST"), sgst.taxPer = QStringLiteral("9"),
    sgst.taxValue = QStringLiteral("9");
    cgst.taxId = QStringLiteral("1"), cgst.taxName = QStringLiteral("CGST"), cgst.taxPer = QStringLiteral("9"),
    cgst.taxValue = QStringLiteral("9");
    in.taxList = {sgst, cgst}; // SGST listed first pairs the same way
    const Json j = build({line("1", "1", "118", {tax("1", "CGST", "9"), tax("2", "SGST", "9")})},
                         {priced(118, 118, 100, 100, {9, 9})});

    // Asserted, not just expected, because front() on an empty list is undefined.
    ASSERT_EQ(record.order->at(0).taxesData->size(), 1u);
    const Tax &lt = record.order->at(0).taxesData->front();
    EXPECT_EQ(lt.taxId, "7");
    EXPECT_EQ(lt.taxPer, "18");
    EXPECT_EQ(lt.taxValue, "18.00");
    ASSERT_EQ(j["taxes"].size(), 1u);
    EXPECT_EQ(j["taxes"][0]["tax_name"], "igst");
    EXPECT_EQ(j["taxes"][0]["tax_value"], "18.00");
    EXPECT_EQ(rec::parse(*record.extraJson)["igstSale"],
              Json::parse(R"({"stateId":"27","stateName":"Maharashtra","outletStateId":"24","action":"B2B E-Invoice"})"));

    // Same state: the taxes stay as they are.
    in.supplyState = in.outletState;
    // b2bChosen is still set, so the B2B choice alone does not bring IGST: the two states have to
    // differ.
    const Json local = build({line("1", "1", "118", {tax("1", "CGST", "9"), tax("2", "SGST", "9")})},
                             {priced(118, 118, 100, 100, {9, 9})});
    EXPECT_EQ(record.order->at(0).taxesData->size(), 2u);
    EXPECT_EQ(local["taxes"].size(), 2u);
    EXPECT_EQ(local["extra_json"], R"({"priceTag":"price"})");
}

TEST_F(OrderRecord, DeliveryOrders)
{
    in.action = QStringLiteral("delivery");
    in.orderType = QStringLiteral("Entrega");
    in.selMode = mode("4", "Card");
    in.payStatus = QStringLiteral("unpaid");
    in.grandTotal = 105.5;
    in.ptCharge = 5;
    in.roundiff = 0.5;
    in.advanceOrder = true;
    in.advanceChosen = true;
    in.advanceTime = QDateTime(QDate(2026, 12, 15), QTime(9, 0));
    in.deliveryOrderMode = true;
    in.packagingText = QStringLiteral(".");
    Json j = build({line("1", "1", "100")}, {priced(100, 100, 100, 100)});
    EXPECT_EQ(j["order_type"], "Delivery");
    EXPECT_EQ(j["order_status"], "1");
    EXPECT_EQ(j["delivery_type"], "delivery");
    EXPECT_EQ(j["is_advance_order"], "yes");
    EXPECT_EQ(j["delivery_pickup_datetime"], "2026-12-15 09:00:00");
    EXPECT_EQ(j["pay_mode"], "-1");
    EXPECT_EQ(j["payment_status"], "unpaid");
    // 105.5 - 5 - 0.5 = 100. The builder also sets ptCharge in the caller's input to 0, so code
    // that reads it after the build sees the changed value.
    EXPECT_EQ(j["grand_total"], "100.00"); // unpaid: without payment charge and rounding
    EXPECT_EQ(in.ptCharge, 0);
    // A lone "." is not a number and is stored as a charge of zero.
    EXPECT_EQ(j["packaging_charge"], "0.00");
    EXPECT_FALSE(record.order->at(0).orderDetailId);

    // Updating a stored delivery order (an online one keeps its payment).
    SendOrderPojo stored;
    stored.orderId = QStringLiteral("881");
    stored.payMode = QStringLiteral("9");
    stored.payModeTxt = QStringLiteral("Online");
    stored.orderStatus = QStringLiteral("2");
    // The chosen mode is still Card from the first half, so the "9" and "Online" expected below
    // can only come from the stored order.
    in.deliveryUpdate = true;
    in.deliveryOrder = stored;
    in.orderNo = QStringLiteral("MIRVO-5521");
    in.payStatus = QStringLiteral("paid");
    // The pickup flag decides the delivery type here: the action is still "delivery", yet
    // "takeaway" is stored.
    in.deliveryPickup = true;
    in.advanceChosen = false;
    DishOrderPojo kept = line("1", "1", "100");
    kept.orderdetailid = QStringLiteral("3301");
    j = build({kept, line("2", "1", "50")}, {priced(100, 100, 100, 100), priced(50, 50, 50, 50)});
    EXPECT_EQ(j["orderid"], "881");
    EXPECT_EQ(j["pay_mode"], "9");
    EXPECT_EQ(j["pay_mode_text"], "Online");
    EXPECT_EQ(j["order_status"], "2");
    EXPECT_EQ(j["delivery_type"], "takeaway");
    EXPECT_EQ(j["is_advance_order"], "no");
    // A line known from the stored order keeps its detail id and a line added by the update gets
    // "0", whereas the new order above left the id unset.
    EXPECT_EQ(record.order->at(0).orderDetailId, "3301");
    EXPECT_EQ(record.order->at(1).orderDetailId, "0");
}

// A barcode sale is stored unpaid and under its own order type, in place of the fixture's
// take-away. Unlike the unpaid delivery above, whose pay mode became -1, it keeps the mode.
TEST_F(OrderRecord, BarcodePayment)
{
    in.printBarcode = true;
    in.barcodePay = true;
    in.selMode = mode("1", "Cash");
    in.grandTotal = 50;
    const Json j = build({line("1", "1", "50")}, {priced(50, 50, 50, 50)});
    EXPECT_EQ(j["order_type"], "barcode_payment");
    EXPECT_EQ(j["payment_status"], "unpaid");
    EXPECT_EQ(j["order_status"], "1");
    EXPECT_EQ(j["delivery_type"], "");
    // The dialog's pay status is "paid": the chosen mode is kept.
    EXPECT_EQ(j["pay_mode"], "1");
}

// The derived figures are the original total, 103 - 0.4 = 102.60, the discount amount, 10 + 25 for
// the complementary part = 35.00, and the line's discount, 110 - 99 = 11.00.
TEST_F(OrderRecord, RoundingChargesDiscountsAndOffers)
{
    in.selMode = mode("5", "UPI", "2");
    in.isRoundFmt = true;
    in.roundingId = QStringLiteral("3");
    in.roundingInterval = QStringLiteral("1");
    in.grandTotal = 103;
    in.roundiff = 0.4;
    in.paymentWiseCharges = QStringLiteral("enable");
    in.ptCharge = 2.04;
    in.serviceChargeAmt = 4.5;
    in.discountPercent = 10;
    in.discountTotal = 10;
    in.disAmt = 10;
    in.complementaryDiscount = 25;
    in.offerId = QStringLiteral("8,9");
    in.offerName = QStringLiteral("Eight,Nine");
    in.selDiscount = OfferChoice{QStringLiteral("9"), QStringLiteral("Nine"), QStringLiteral("complementary")};
    in.bingageDiscount = OfferChoice{QStringLiteral("12"), QStringLiteral("Bingage"), QStringLiteral("amount")};
    DishOrderPojo discounted = line("1", "1", "110");
    discounted.offer = QStringLiteral(R"({"id":"44","name":"Line offer"})");
    const Json j = build({discounted}, {priced(110, 99, 110, 99)});
    EXPECT_EQ(rec::parse(QString::fromStdString(j["rounding_json"].get<std::string>())),
              Json::parse(R"({"rounding_id":"3","cash_rounding":"0.40","interval_val":"1","original_total":"102.60"})"));
    EXPECT_EQ(j["extra_charges"],
              R"([{"type":"payment_mode_wise","payment_mode_id":"5","payment_mode_name":"UPI","charges_per":"2","charges_value":"2.04"}])");
    EXPECT_EQ(j["service_charge"], "4.5");
    // Offer 12 is put at the end of the list, while 9, the chosen offer, is already in it and is
    // not repeated.
    EXPECT_EQ(j["offer_id"], "8,9,12");
    EXPECT_EQ(j["offer_name"], "Eight,Nine,Bingage");
    // Compared as text, so the form is fixed too: the amount is a string with two decimals, the
    // percentage a JSON number.
    EXPECT_EQ(j["discount"], R"({"discount_amount":"35.00","discount_per":10.0,"discount_type":"complementary"})");
    EXPECT_EQ(j["bill_amt_discount"], "10.00");
    const Order &o = record.order->at(0);
    EXPECT_EQ(o.offerId, "44");
    EXPECT_EQ(o.discount, "11.00");
    EXPECT_EQ(o.salePrice, "99.00");
}

TEST_F(OrderRecord, LoyaltyFields)
{
    // apply_loyalty still comes out "yes" in the first record, so with a partner reward it does
    // not follow this value.
    in.earnPoints = QStringLiteral("no");
    in.advLoyaltyCust = Json::parse(R"({"id":"R7","customer":{"id":"5"}})");
    in.loyaltyBalanceAfter = QStringLiteral("120");
    in.pointJSON = Json::parse(R"({"points":"50"})");
    in.balLoyalty = QStringLiteral("170");
    in.deliveryOrderMode = true;
    const auto fmt = [](double v) { return Money(2).fmt(v); };
    redemption::PartnerMaps adv;
    // The maps hold a pointer into the input, so the customer data has to be set before ofPartner
    // is called.
    adv.advLoyalty = &in.advLoyaltyCust;
    in.redemption = redemption::ofPartner(adv, 0, fmt);
    Json j = build({line("1", "1", "10")}, {priced(10, 10, 10, 10)});
    EXPECT_EQ(j["apply_loyalty"], "yes");
    EXPECT_EQ(j["loyalty_reward_id"], "R7");
    // The balance stored is the one after redeeming, 170 - 50 = 120, and not balLoyalty.
    EXPECT_EQ(j["current_bal_loyalty"], "120");
    EXPECT_EQ(j["redeem_points"], R"({"points":"50"})");
    EXPECT_EQ(j["extra_json"], R"({"priceTag":"price","apply_loyalty":"yes","loyalty_reward_id":"R7"})");

    // The first partner's data is cleared and the redemption made again, since the old one would
    // still describe the first sale.
    in.advLoyaltyCust.reset();
    in.loyaltyBalanceAfter.reset();
    in.reeloCust = Json::parse(R"({"coupon_code":"","discount_value":"30"})");
    redemption::PartnerMaps reelo;
    reelo.reelo = &in.reeloCust;
    in.redemption = redemption::ofPartner(reelo, 30, fmt);
    j = build({line("1", "1", "10")}, {priced(10, 10, 10, 10)});
    EXPECT_EQ(j["reelo_redemption"], R"({"redeemed_amount":"30"})");
    EXPECT_EQ(j["apply_loyalty"], "no");
}

// The opening time counts by its time of day: its date is 1 January, yet a sale at 02:30 on 14
// December lies before 06:00 and falls to the 13th. That holds with reporting option_2; with the
// option cleared, order_date is the calendar day. order_time keeps the real moment.
TEST_F(OrderRecord, BusinessDayBeforeOpeningTime)
{
    KeyConst::saveString("opening_time", QStringLiteral("2026-01-01 06:00:00"));
    in.reportingTime = QStringLiteral("option_2");
    in.orderTime = QDateTime(QDate(2026, 12, 14), QTime(2, 30));
    Json j = build({line("1", "1", "10")}, {priced(10, 10, 10, 10)});
    EXPECT_EQ(j["order_date"], "2026-12-13");
    EXPECT_EQ(j["order_time"], "2026-12-14 02:30:00");
    in.reportingTime.clear();
    j = build({line("1", "1", "10")}, {priced(10, 10, 10, 10)});
    EXPECT_EQ(j["order_date"], "2026-12-14");
}

// A bill discount share so small that, on a price with tax in it, the part
// without tax rounds to the same units while the tax drops by one: the
// stored line must still be the calculator's sold figures, whole.
TEST_F(OrderRecord, ATinyBillDiscountShareKeepsTheLinesPartsTogether)
{
    struct Case {
        const char *what;
        bool taxInPrice;
        bool discountWithoutTax;
        std::vector<double> prices; // 18 % each
        double billDiscount;
    };
    const std::vector<Case> cases{
        {"one unit off the price without tax, tax in the price", true, true, {59.44}, 0.01},
        {"a one-unit share of a larger discount, tax in the price", true, true, {59.44, 1000}, 0.20},
        {"one unit off the price with tax, tax in the price", true, false, {59.44}, 0.01},
        {"one unit off the price without tax, tax added", false, true, {50.37}, 0.01},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        in.discountWithoutTax = c.discountWithoutTax;
        std::vector<BillLine> billLines;
        std::vector<DishOrderPojo> dishes;
        for (size_t i = 0; i < c.prices.size(); ++i) {
            BillLine b;
            b.gross = c.prices[i];
            b.taxable = c.prices[i];
            b.taxIncluded = c.taxInPrice;
            b.taxes = {BillTax{QStringLiteral("7"), QStringLiteral("GST"), 18, QStringLiteral("18")}};
            b.takesBillDiscount = true;
            billLines.push_back(b);
            // The dish's own price is 1, so a record that took its figures from the dish and not
            // from the result would fail. The tax id and rate repeat those of the BillTax above.
            dishes.push_back(line(std::to_string(i + 1).c_str(), "1", "1", {tax("7", "GST", "18")}));
        }
        BillDiscount d;
        d.type = BillDiscountType::amount;
        d.value = c.billDiscount;
        // The calculator's flag and the input's discountWithoutTax state one rule in opposite
        // senses, so both are set from the same value; otherwise the builder would read the result
        // by the wrong rule.
        d.flag = !c.discountWithoutTax;
        const BillResult result = BillCalculator(kMoney).calculate(billLines, BillCharges{}, d);
        record = OrderBuilder::buildRecord(in, dishes, result, kMoney, fmt2);
        ASSERT_EQ(record.order->size(), c.prices.size());
        for (size_t i = 0; i < c.prices.size(); ++i) {
            const Order &o = record.order->at(i);
            int64_t tax = 0;
            // Added up in whole units, since a sum of doubles need not be exact and could hide or
            // feign a difference of one unit.
            for (const Tax &t : o.taxesData.value_or(std::vector<Tax>{})) tax += kMoney.units(Money::parse(t.taxValue));
            EXPECT_EQ(kMoney.units(Money::parse(o.salePriceWithoutTax)) + tax, kMoney.units(Money::parse(o.salePrice)))
                << "line " << i << ": " << o.salePriceWithoutTax.value_or(QString()).toStdString() << " + tax "
                << tax << " vs " << o.salePrice.value_or(QString()).toStdString();
            // The bill's total is made of what the lines sell for.
            EXPECT_EQ(kMoney.units(Money::parse(o.salePrice)), kMoney.units(result.lines[i].d1)) << "line " << i;
        }
    }
}

// A discounted line says which way its discount is stated, so a till whose
// rule is the other way reads it back in those terms: in the stored form,
// in the server's copy of the line and in an order made again from that.
TEST_F(OrderRecord, ADiscountedLineSaysWhichWayItsDiscountIsStated)
{
    for (const bool withoutTax : {false, true}) {
        SCOPED_TRACE(withoutTax);
        in.discountWithoutTax = withoutTax;
        // A shirt of 118 (100 before tax) at 10 % off, a cap undiscounted.
        BillLineResult shirt = priced(118, 106.2, 100, 90);
        shirt.lineDiscount = 10;
        const Json j = build({line("1", "1", "118"), line("2", "1", "118")}, {shirt, priced(118, 118, 100, 100)});
        const Json &first = j.at("order").at(0);
        const std::string stated = withoutTax ? "yes" : "no";
        // Without tax the discount is 100 - 90 = 10.00, with tax 118 - 106.2 = 11.80: the same 10
        // % stated in two ways.
        EXPECT_EQ(first.value("discount", std::string()), withoutTax ? "10.00" : "11.80");
        EXPECT_EQ(first.value("discount_without_tax", std::string("<none>")), stated);
        // An undiscounted line has no such member at all, which is not the same as "no".
        EXPECT_FALSE(j.at("order").at(1).contains("discount_without_tax")) << j.at("order").at(1).dump();
        // Read back from the stored form and from the server's copy.
        EXPECT_EQ(OrderDetailPojo::fromLocalJson(first).discountWithoutTax, QString::fromStdString(stated));
        const OrderDetailPojo served = OrderDetailPojo::fromJson(first);
        EXPECT_EQ(served.discountWithoutTax, QString::fromStdString(stated));
        Order_DetailPojo o;
        o.orderDetails = std::vector<OrderDetailPojo>{served};
        const SendOrderPojo again = SendOrderPojo::fromOrderJson(o);
        ASSERT_TRUE(again.order && again.order->size() == 1);
        EXPECT_EQ(again.order->front().toJson().value("discount_without_tax", std::string("<none>")), stated);
    }
}

// SaleOnce carries what was already done from one payment attempt to the next. The first call
// raises disAmt from 5 to 45 and notes the 40; the second gets the same object and does not call
// the add function again.
TEST(Complementary, TheFreeLineIsAddedOncePerSale)
{
    OrderBuilder::SaleOnce once;
    int added = 0;
    double disAmt = 5;
    // The lambda is a coroutine, and its captures live in the function object, not in the
    // coroutine's frame, so `add` has to outlive the running task.
    std::function<QCoro::Task<std::optional<DishOrderPojo>>()> add = [&added]() -> QCoro::Task<std::optional<DishOrderPojo>> {
        ++added;
        DishOrderPojo free;
        free.totDiscount = QStringLiteral("40");
        co_return free;
    };
    const OfferChoice offer{QStringLiteral("9"), QStringLiteral("Free"), QStringLiteral("free_items")};
    testenv::run(OrderBuilder::addComplementaryOnce(once, offer, add, disAmt));
    // The first attempt failed (photo upload, allocation); the cashier pays again.
    testenv::run(OrderBuilder::addComplementaryOnce(once, offer, add, disAmt));
    EXPECT_EQ(added, 1);
    EXPECT_EQ(disAmt, 45);
    EXPECT_EQ(once.complementaryDiscount, 40);

    // Other offers add nothing; a free item not in the item table counts as served.
    OrderBuilder::SaleOnce other;
    // The offer's type decides: "free_items" calls the add function, "percent" leaves the counter
    // at 1 and the sale unmarked.
    const OfferChoice plain{QStringLiteral("3"), QStringLiteral("Ten off"), QStringLiteral("percent")};
    testenv::run(OrderBuilder::addComplementaryOnce(other, plain, add, disAmt));
    EXPECT_EQ(added, 1);
    EXPECT_FALSE(other.complementaryAdded);
    OrderBuilder::SaleOnce missing;
    std::function<QCoro::Task<std::optional<DishOrderPojo>>()> none = []() -> QCoro::Task<std::optional<DishOrderPojo>> {
        co_return std::nullopt;
    };
    // No item comes back, so disAmt stays at 45, but the sale is marked all the same.
    testenv::run(OrderBuilder::addComplementaryOnce(missing, offer, none, disAmt));
    EXPECT_TRUE(missing.complementaryAdded);
    EXPECT_EQ(disAmt, 45);
}

} // namespace
