/*
 * Drives the offer time windows, the removal of tax from cart lines and the stock bookkeeping of
 * orders, and checks what they leave behind. The tests fill the static stores with groups, units
 * or items, run the helpers (the coroutines through testenv::run) and read the shared cart lists
 * or the stored stock back, mostly as text. State carries over from step to step inside a test:
 * tax is put back on lines an earlier call stripped, and a cancelled order is measured against the
 * stock its sale left. Reordering the steps therefore changes the expected numbers.
 */
#include "cart_fixture.h"

#include "database/db_time_group.h"
#include "database/db_unit.h"
#include "helper/clock.h"
#include "rules/inv_helper.h"

using cartfix::CartTest;

namespace {

// The flag is stored as the text "true" or "false", not as a bool, and it concerns days rather
// than hours: group 1 below has it set and is still bound to 09:00 to 17:00. The days are a comma
// list, left empty where the flag is set.
TimeGroupPojo group(const char *id, const char *start, const char *end, const char *days, bool allDay)
{
    TimeGroupPojo g;
    g.id = QString::fromLatin1(id);
    g.name = QStringLiteral("g");
    g.startTime = QString::fromLatin1(start);
    g.endTime = QString::fromLatin1(end);
    g.occurrenceDays = QString::fromLatin1(days);
    g.occurrenceAllDay = allDay ? QStringLiteral("true") : QStringLiteral("false");
    return g;
}

// Stands in for the billing screen and counts the recalculations asked of it. cal() finishes at
// once without computing anything, so the prices and taxes checked afterwards are those the helper
// itself wrote.
struct Recalc : BillingCart {
    int cals = 0;
    int redraws = 0;
    QCoro::Task<void> cal() override
    {
        ++cals;
        co_return;
    }
    void cartLoading() override { ++redraws; }
};

// Reads the store afresh on each call and dereferences the result, so the id must exist. The text
// form matters: a stock that was written back reads "5.0", while one that was left alone keeps its
// stored spelling "5".
QString stockOf(const char *id) { return rec::colTextForm(*DBDishes::getItemById(QString::fromLatin1(id)), "currrentstock"); }

// A null weight or unit leaves the field unset instead of empty, which is how a weighed line
// without a weight is built.
Order orderLine(const char *id, const char *qty, const char *weight = nullptr, const char *unit = nullptr)
{
    Order o;
    o.dishid = QString::fromLatin1(id);
    o.quantity = QString::fromLatin1(qty);
    if (weight) o.weight = QString::fromLatin1(weight);
    if (unit) o.unitId = QString::fromLatin1(unit);
    return o;
}

} // namespace

TEST_F(CartTest, TimingGroupWindowTable)
{
    DBTimeGroup::replaceAll({group("1", "09:00:00", "17:00:00", "", true), group("2", "09:00:00", "17:00:00", "1,2,3,4,5", false),
                             group("3", "22:00:00", "02:00:00", "", true)});
    ItemHelper::installOfferCheck();
    // 2026-01-05 is a Monday, 2026-01-10 a Saturday, 2026-01-11 a Sunday.
    struct Case {
        const char *offer;
        QDate day;
        QTime time;
        bool valid;
    };
    const QDate mon(2026, 1, 5), sat(2026, 1, 10), sun(2026, 1, 11);
    // An offer whose group id is absent, empty, null or unknown is valid at any hour, and the id
    // may be a number or text. Both ends of a window are excluded: with 09:00 to 17:00,
    // 09:00:00.000 fails, one millisecond later passes, 16:59:59 passes and 17:00 fails. Group 2
    // shuts out Saturday and Sunday at noon although the hour fits. For group 3, whose end lies
    // before its start, neither 23:00 nor 01:00 is expected to match.
    const Case cases[] = {
        {R"({"discount_type": "percentage"})", sat, QTime(3, 0), true},
        {R"({"timing_group_id": ""})", sat, QTime(3, 0), true},
        {R"({"timing_group_id": null})", sat, QTime(3, 0), true},
        {R"({"timing_group_id": 99})", sat, QTime(3, 0), true}, // group gone
        {R"({"timing_group_id": 1})", mon, QTime(12, 0), true},
        {R"({"timing_group_id": "1"})", sat, QTime(12, 0), true},
        {R"({"timing_group_id": 1})", mon, QTime(9, 0), false},
        {R"({"timing_group_id": 1})", mon, QTime(9, 0, 1), true},
        {R"({"timing_group_id": 1})", mon, QTime(16, 59, 59), true},
        {R"({"timing_group_id": 1})", mon, QTime(17, 0), false},
        {R"({"timing_group_id": 1})", mon, QTime(18, 0), false},
        {R"({"timing_group_id": 2})", mon, QTime(12, 0), true},
        {R"({"timing_group_id": 2})", sat, QTime(12, 0), false},
        {R"({"timing_group_id": 2})", sun, QTime(12, 0), false},
        {R"({"timing_group_id": 3})", mon, QTime(23, 0), false},
        {R"({"timing_group_id": 3})", mon, QTime(1, 0), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.offer) + " " + c.day.toString().toStdString() + " " + c.time.toString().toStdString());
        // The clock lives for one pass of the loop and is installed by address, so it has to be
        // taken out again before the pass ends.
        ManualClock clock(QDateTime(c.day, c.time));
        Clock::install(&clock);
        ItemHelper h;
        EXPECT_EQ(testenv::run(h.checkOfferGroup(nullptr, QString::fromLatin1(c.offer))), c.valid);
        // The same question through the installed check, which gets the group list handed in. Both
        // routes must give the same answer for each row.
        EXPECT_EQ(OfferGroupCheck::current().checkOfferGroup(nullptr, QString::fromLatin1(c.offer),
                                                              DBTimeGroup::getTmGroup()),
                  c.valid);
        Clock::install(nullptr);
    }
    ItemHelper h;
    // An offer that is valid JSON but not an object is an error, unlike an object that merely
    // lacks a group id.
    EXPECT_TRUE(cartfix::throwsRecordTypeError(h.checkOfferGroup(nullptr, QStringLiteral("[1]"))));
    // "9:00" lacks the two-digit hour and the seconds of the other groups. Such a start time must
    // raise an error and not quietly make the offer valid or invalid.
    DBTimeGroup::replaceAll({group("4", "9:00", "17:00:00", "", true)});
    EXPECT_TRUE(cartfix::throwsRecordTypeError(h.checkOfferGroup(nullptr, QStringLiteral(R"({"timing_group_id": 4})"))));
    ItemHelper::installOfferCheck();
}

TEST_F(CartTest, RemoveTaxOnEveryLineAndBack)
{
    // Must outlive the steps that recalculate, since the cart keeps its address until
    // install(nullptr) at the end.
    Recalc screen;
    BillingCart::install(&screen);
    KeyConst::saveVal(QStringLiteral("remove_tax_price"), false); // on while unstored
    TaxData gst;
    gst.value = QStringLiteral("10");
    gst.taxAmount = QStringLiteral("0");
    // The price includes tax and pWt is the price without it, so 110.0 and 100.0 describe the same
    // unit. Each line also carries one tax record, which lets the test see the record vanish and
    // return.
    const auto taxed = [&](const char *id, const char *price, const char *pWt) {
        DishOrderPojo l = cartfix::line(id, "1", price, pWt);
        l.taxAmt = QStringLiteral("10.0");
        l.totTax = QStringLiteral("10.0");
        l.taxdata = makeList<TaxData>({gst});
        return l;
    };
    OfferHelper::appendCartLine(taxed("1", "110.0", "100.0"), 1);
    OfferHelper::appendCartLine(taxed("2", "55.0", "50.0"), 2);
    // Offer lines sit in a list of their own, and modifyItems has to reach that list as well.
    OfferHelper::appendOfferLine(taxed("3", "22.0", "20.0"), QStringLiteral("b_3"));

    // The flag chooses the direction for the calls that follow: true strips the tax, false puts it
    // back.
    ItemHelper::removeTaxFlag = true;
    testenv::run(ItemHelper().modifyItems());
    const char *ids[] = {"1", "2"};
    for (size_t i = 0; i < 2; ++i) {
        const DishOrderPojo &l = AppConst::dishorederlist[i];
        EXPECT_EQ(l.dishid, QString::fromLatin1(ids[i]));
        // With remove_tax_price off, the price drops to the price without tax: 110.0 becomes 100.0
        // on the first line.
        EXPECT_EQ(l.price, l.pWt);
        EXPECT_EQ(l.taxAmt, QStringLiteral("0"));
        EXPECT_TRUE(l.taxdata->empty());
    }
    EXPECT_EQ(AppConst::dishorederlist[0].price, QStringLiteral("100.0"));
    EXPECT_EQ(OfferHelper::offerItemList[0].price, QStringLiteral("20.0"));
    EXPECT_EQ(screen.cals, 1);

    // The full price while remove_tax_price is on.
    KeyConst::saveVal(QStringLiteral("remove_tax_price"), true);
    // The flag is still true, so this strips the second line again (the index counts from 0) under
    // the other setting. The customer keeps paying 55.0, and pWt is raised to 55.0 to match, so
    // that no tax is left between the two.
    testenv::run(ItemHelper().modifyItem(1));
    EXPECT_EQ(AppConst::dishorederlist[1].price, QStringLiteral("55.0"));
    EXPECT_EQ(AppConst::dishorederlist[1].pWt, QStringLiteral("55.0"));

    ItemHelper::removeTaxFlag = false;
    // The earlier steps overwrote price, pWt and the tax fields, so the original values must have
    // been kept somewhere to come back here. The tax record of the offer line is expected back
    // too, and the id list must still match the lines in order.
    testenv::run(ItemHelper().modifyItems());
    EXPECT_EQ(AppConst::dishorederlist[0].price, QStringLiteral("110.0"));
    EXPECT_EQ(AppConst::dishorederlist[0].pWt, QStringLiteral("100.0"));
    EXPECT_EQ(AppConst::dishorederlist[1].totTax, QStringLiteral("10.0"));
    EXPECT_EQ(OfferHelper::offerItemList[0].price, QStringLiteral("22.0"));
    ASSERT_EQ(OfferHelper::offerItemList[0].taxdata->size(), 1u);
    EXPECT_EQ(AppConst::selidlist, (std::vector<int64_t>{1, 2}));

    // An empty cart: nothing, not even the recalculation.
    cartfix::resetCart();
    testenv::run(ItemHelper().modifyItems());
    // Three calls found lines to change and recalculated once each: both modifyItems runs and the
    // single modifyItem. The fourth, on the empty cart, adds nothing.
    EXPECT_EQ(screen.cals, 3);
    BillingCart::install(nullptr);
}

TEST_F(CartTest, StockKeeperDeductsAndRestoresOneOrder)
{
    // One item for each branch of the stock rules: a composite item, combos (one nested in
    // another), weighed items with and without a conversion, a simple item and an untracked one.
    // Pack also lists the simple item 7 as a part.
    cartfix::store(Json::array({
        cartfix::item(1, "Box", {{"composite_item_track_stock", "true"}, {"item_type", "composite_item"}, {"in_stock", "10"}}),
        cartfix::item(2, "K", {{"composite_item_track_stock", "true"}, {"item_type", "composite_item"}, {"in_stock", "20"}}),
        cartfix::item(3, "M", {{"composite_item_track_stock", "true"}, {"item_type", "composite_item"}, {"in_stock", "20"}}),
        cartfix::item(4, "Pack", {{"composite_item_track_stock", "true"}, {"item_type", "combo"}, {"combo_flag", "true"}, {"in_stock", "5"},
                                  {"combo_item", Json::array({Json{{"item_id", 2}, {"qty", "2"}}, Json{{"item_id", 3}, {"qty", 1}},
                                                              Json{{"item_id", 7}, {"qty", 1}}})}}),
        cartfix::item(5, "Gift", {{"composite_item_track_stock", "true"}, {"item_type", "combo"}, {"combo_flag", "true"}, {"in_stock", "5"},
                                  {"combo_item", Json::array({Json{{"item_id", 4}, {"qty", "1"}}})}}),
        cartfix::item(6, "Rice", {{"composite_item_track_stock", "true"}, {"sold_by", "weight"}, {"in_stock", "5000"},
                                  {"purchased_unit_id", "1"}, {"used_unit_id", "2"}}),
        cartfix::item(7, "Plain", {{"composite_item_track_stock", "true"}, {"item_type", "simple"}, {"in_stock", "9"}}),
        cartfix::item(8, "Untracked", {{"composite_item_track_stock", "false"}, {"item_type", "composite_item"}, {"in_stock", "4"}}),
        cartfix::item(9, "Oil", {{"composite_item_track_stock", "true"}, {"sold_by", "weight"}, {"in_stock", "10"},
                                 {"purchased_unit_id", "3"}, {"used_unit_id", "4"}}),
    }));
    // One purchased unit (id 1) makes 1000 used units (id 2), the unit in which Rice is stocked.
    UnitPojo kg;
    kg.purchasedUnitId = QStringLiteral("1");
    kg.usedUnitId = QStringLiteral("2");
    kg.usedUnit = QStringLiteral("1000");
    DBUnit::replaceAll({kg});

    SendOrderPojo order;
    // Rice loses 2 x 0.5 x 1000 = 1000 by the first of its lines and 500 by the second, which is
    // already in the used unit. Unit "0" matches neither of its units and the last line has no
    // weight, so both take nothing: 5000 - 1500 = 3500. The two lines of item 1 add up, 10 - 2 - 3
    // = 5. Item 404 is not stored and must not stop the lines after it.
    order.order = std::vector<Order>{orderLine("1", "2"), orderLine("1", "3"), orderLine("4", "3"), orderLine("5", "1"),
                                     orderLine("6", "2", "0.5", "1"), orderLine("6", "1", "500", "2"),
                                     orderLine("6", "1", "7", "0"), orderLine("6", "1", nullptr, "2"),
                                     orderLine("7", "4"), orderLine("8", "1"), orderLine("404", "1"),
                                     orderLine("9", "1", "2", "3")}; // no conversion for units 3/4
    testenv::run(Invhelper().addOrder(order));
    EXPECT_EQ(stockOf("1"), QStringLiteral("5.0"));
    EXPECT_EQ(stockOf("2"), QStringLiteral("12.0")); // 3 combos x 2 + 1 gift x 1 x 2
    // The same walk through the combos with a part quantity of 1: 3 + 1 = 4 taken from 20.
    EXPECT_EQ(stockOf("3"), QStringLiteral("16.0"));
    EXPECT_EQ(stockOf("4"), QStringLiteral("5"));    // a combo's own stock stays
    EXPECT_EQ(stockOf("6"), QStringLiteral("3500.0"));
    // A simple item is not deducted, neither by its own line of 4 nor as a part of the combos,
    // although its tracking flag is "true".
    EXPECT_EQ(stockOf("7"), QStringLiteral("9"));
    EXPECT_EQ(stockOf("8"), QStringLiteral("4"));
    EXPECT_EQ(stockOf("9"), QStringLiteral("10"));

    testing::internal::CaptureStdout();
    // Cancelling the same order must add back exactly what the sale took, so the stocks return to
    // their starting values, now spelled with ".0".
    testenv::run(Invhelper().cancelOrder(order));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(stockOf("1"), QStringLiteral("10.0"));
    EXPECT_EQ(stockOf("2"), QStringLiteral("20.0"));
    EXPECT_EQ(stockOf("3"), QStringLiteral("20.0"));
    EXPECT_EQ(stockOf("6"), QStringLiteral("5000.0"));
    EXPECT_EQ(stockOf("7"), QStringLiteral("9"));
    // The printed stock is the one before the addition: 5.0 ahead of the first line's 2, then 7.0
    // ahead of the second line's 3. The untracked item is printed as well although its stock
    // stays, while the unknown id prints nothing.
    EXPECT_NE(out.find("Add Inv--Box--CS-5.0\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Add Inv--Box--CS-7.0\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Add Inv--Untracked--CS-4\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("Add Inv--404"), std::string::npos);
}

TEST_F(CartTest, StockKeeperStopsAtAComboThatContainsItself)
{
    cartfix::store(Json::array({cartfix::item(1, "Loop", {{"composite_item_track_stock", "true"}, {"item_type", "combo"},
                                                          {"combo_flag", "true"}, {"in_stock", "5"},
                                                          {"combo_item", Json::array({Json{{"item_id", 1}, {"qty", "1"}}})}})}));
    // The combo's only part is the combo itself, so following parts without a guard would never
    // end. The call has to return and leave the stock unwritten.
    Invhelper().minusInv(QStringLiteral("1"), QStringLiteral("1"), std::nullopt, std::nullopt);
    EXPECT_EQ(stockOf("1"), QStringLiteral("5"));
}

// A weighed item bought by the pound and counted in ounces (or by the
// kilogram and counted in grams) with no conversion record stored is priced
// by the units' own factor; a sale of it takes its stock by that factor too.
TEST_F(CartTest, StockKeeperTakesAWeightInThePurchaseUnitByTheUnitsOwnFactor)
{
    // Unlike Oil in the test above, these items carry unit names, and the factor has to come from
    // those: 2.5 pounds x 16 = 40 ounces, 160 - 40 = 120; 1.25 kilograms x 1000 = 1250 grams, 5000
    // - 1250 = 3750.
    cartfix::store(Json::array({
        cartfix::item(1, "Cheese", {{"composite_item_track_stock", "true"}, {"sold_by", "weight"}, {"in_stock", "160"},
                                    {"purchased_unit_id", "5"}, {"purchased_unit_name", "POUND"},
                                    {"used_unit_id", "6"}, {"used_unit_name", "OUNCE"}}),
        cartfix::item(2, "Flour", {{"composite_item_track_stock", "true"}, {"sold_by", "weight"}, {"in_stock", "5000"},
                                   {"purchased_unit_id", "7"}, {"purchased_unit_name", "KILOGRAM"},
                                   {"used_unit_id", "8"}, {"used_unit_name", "GRAM"}}),
    }));
    DBUnit::replaceAll({}); // no conversion record for either pair

    SendOrderPojo order;
    order.order = std::vector<Order>{orderLine("1", "1", "2.5", "5"), orderLine("2", "1", "1.25", "7")};
    testenv::run(Invhelper().addOrder(order));
    // Compared as numbers, so the spelling of the stored stock does not matter here.
    EXPECT_EQ(stockOf("1").toDouble(), 120.0)
        << "2.5 lb sold from 160 oz: expected 120 oz left, got " << stockOf("1").toStdString();
    EXPECT_EQ(stockOf("2").toDouble(), 3750.0)
        << "1.25 kg sold from 5000 g: expected 3750 g left, got " << stockOf("2").toStdString();

    testenv::run(Invhelper().cancelOrder(order));
    EXPECT_EQ(stockOf("1").toDouble(), 160.0)
        << "the sale cancelled: expected 160 oz back, got " << stockOf("1").toStdString();
    EXPECT_EQ(stockOf("2").toDouble(), 5000.0)
        << "the sale cancelled: expected 5000 g back, got " << stockOf("2").toStdString();
}
