// A cart line changed by a tile tap or by the bill discount keeps the
// discounts the cart gave it, each unit taking what + and - give it.

#include "punch_fixture.h"

#include "flows/quick_discount_helper.h"
#include "database/db_time_group.h"
#include "helper/clock.h"
#include "billing/bill_adapter.h"
#include "billing/money.h"

using namespace punchfix;

namespace {

// What the cart charges for its lines: each line's value less its discount.
double charged()
{
    double sum = 0;
    for (const DishOrderPojo &l : AppConst::dishorederlist)
        sum += QuickDiscountHelper::lineTotal(l) - l.totDiscount.value_or(QStringLiteral("0")).toDouble();
    return sum;
}

// The cart's quantities, as "3|1".
std::string qtyList()
{
    const std::vector<QString> q = qtys();
    return QStringList(q.begin(), q.end()).join("|").toStdString();
}

QVariantMap quick(const char *mode, double value = 0)
{
    QVariantMap m;
    m.insert(QStringLiteral("mode"), QString::fromLatin1(mode));
    if (value > 0) m.insert(QStringLiteral("value"), value);
    return m;
}

const char *kJuiceOffer = R"({"id":"5","discount_type":"amount","discount_amt":"10","timing_group_id":"1"})";

void storeShop()
{
    TimeGroupPojo g;
    g.id = QStringLiteral("1");
    g.name = QStringLiteral("day");
    g.startTime = QStringLiteral("09:00:00");
    g.endTime = QStringLiteral("17:00:00");
    g.occurrenceAllDay = QStringLiteral("true");
    DBTimeGroup::replaceAll({g});
    store(Json::array({item(1, "Tea", {{"discountable_item", "true"}}),
                       item(2, "Juice", {{"discountable_item", "false"}, {"discount_amount", "10"}, {"offers", kJuiceOffer}}),
                       item(3, "Coffee", {{"discountable_item", "true"}}),
                       item(4, "Soda", {{"discountable_item", "true"}, {"discount_amount", "10"}, {"offers", kJuiceOffer}})}));
}

} // namespace

// With the quantity dialog on, the typed quantity replaces the line's and
// its discount follows per unit, whatever gave it.
TEST_F(PunchTest, TileAgainTakesTheLinesDiscountPerUnitForTheNewQuantity)
{
    storeShop();
    KeyConst::saveVal(QStringLiteral("discount_price_without_tax"), false);
    KeyConst::saveVal(QStringLiteral("separate_item"), false);
    struct Case {
        const char *name;
        const char *id;
        const char *qty;
        QVariantMap discount; // a quick discount given the line first
        bool qtyDialog;
        const char *typed;
        QString expectedQty, expectedTotal;
        double expectedCharged;
    };
    const std::vector<Case> cases = {
        {"3 teas less 30, 1 typed", "1", "3", quick("amt", 30), true, "1", "1", "10.00", 90},
        {"3 teas less 30, 6 typed", "1", "3", quick("amt", 30), true, "6", "6", "60.00", 540},
        {"juice's offer replaced by 15 off, one more", "2", "2", quick("amt", 30), false, nullptr, "3", "45.00", 255},
        {"juice's offer, 4 typed", "2", "2", {}, true, "4", "4", "40.00", 360},
    };
    ManualClock noon(QDateTime(QDate(2026, 1, 5), QTime(12, 0)));
    Clock::install(&noon);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        resetCart();
        KeyConst::saveVal(QStringLiteral("qty_dialog"), false);
        for (int i = 0; i < QString::fromLatin1(c.qty).toInt(); ++i) punch(QString::fromLatin1(c.id));
        ASSERT_EQ(qtyList(), c.qty);
        if (!c.discount.isEmpty()) testenv::run(QuickDiscountHelper::applyToItem(&billing.screen, 0, c.discount));
        KeyConst::saveVal(QStringLiteral("qty_dialog"), c.qtyDialog);
        if (c.typed) dialogs.push(QStringLiteral("customQtyPrice"), map({{"qty", c.typed}, {"changePrice", ""}}));
        punch(QString::fromLatin1(c.id));
        dialogs.answers.clear();
        ASSERT_EQ(qtyList(), c.expectedQty.toStdString());
        EXPECT_EQ(field(AppConst::dishorederlist[0].totDiscount).toStdString(), c.expectedTotal.toStdString());
        EXPECT_DOUBLE_EQ(charged(), c.expectedCharged);
    }
    Clock::install(nullptr);
}

// Clear takes off the bill discount only: an offer's discount and a line's
// own stay, on lines that took a share and lines that took none.
TEST_F(PunchTest, BillDiscountClearTakesOffOnlyTheBillDiscount)
{
    storeShop();
    KeyConst::saveVal(QStringLiteral("discount_price_without_tax"), false);
    KeyConst::saveVal(QStringLiteral("separate_item"), false);
    KeyConst::saveVal(QStringLiteral("qty_dialog"), false);
    ManualClock noon(QDateTime(QDate(2026, 1, 5), QTime(12, 0)));
    Clock::install(&noon);
    punch(QStringLiteral("2"));
    punch(QStringLiteral("2"));
    punch(QStringLiteral("1"));
    punch(QStringLiteral("3"));
    punch(QStringLiteral("3"));
    // Coffee 2 less 20 of its own.
    testenv::run(QuickDiscountHelper::applyToItem(&billing.screen, 2, quick("amt", 20)));
    ASSERT_DOUBLE_EQ(charged(), 180 + 100 + 180);
    testenv::run(QuickDiscountHelper::applyToBill(&billing.screen, quick("per", 10)));
    EXPECT_TRUE(PlaceOrderGlobals::billQuickDiscount);
    EXPECT_EQ(field(AppConst::dishorederlist[0].totDiscount).toStdString(), "20.00"); // the juice takes no bill discount
    EXPECT_LT(charged(), 180 + 100 + 180);
    testenv::run(QuickDiscountHelper::applyToBill(&billing.screen, quick("clear")));
    EXPECT_FALSE(PlaceOrderGlobals::billQuickDiscount);
    EXPECT_DOUBLE_EQ(charged(), 180 + 100 + 180);
    EXPECT_EQ(field(AppConst::dishorederlist[0].totDiscount).toStdString(), "20.00");
    EXPECT_EQ(field(AppConst::dishorederlist[1].totDiscount).toStdString(), "0");
    EXPECT_EQ(field(AppConst::dishorederlist[2].totDiscount).toStdString(), "20.00");
    // A third juice takes the offer as the first two did.
    punch(QStringLiteral("2"));
    EXPECT_EQ(field(AppConst::dishorederlist[0].totDiscount).toStdString(), "30.00");
    EXPECT_DOUBLE_EQ(charged(), 270 + 100 + 180);
    Clock::install(nullptr);
}

// A tile tapped after the hours of the line's timed offer adds a unit
// without it; the units sold in the hours keep theirs.
TEST_F(PunchTest, TimedOfferStaysOnTheUnitsSoldInItsHours)
{
    storeShop();
    KeyConst::saveVal(QStringLiteral("discount_price_without_tax"), false);
    KeyConst::saveVal(QStringLiteral("separate_item"), false);
    KeyConst::saveVal(QStringLiteral("qty_dialog"), false);
    ManualClock clock(QDateTime(QDate(2026, 1, 5), QTime(12, 0)));
    Clock::install(&clock);
    punch(QStringLiteral("2"));
    punch(QStringLiteral("2"));
    ASSERT_DOUBLE_EQ(charged(), 180);
    clock.set(QDateTime(QDate(2026, 1, 5), QTime(18, 0)));
    punch(QStringLiteral("2"));
    EXPECT_EQ(qtyList(), "3");
    EXPECT_DOUBLE_EQ(charged(), 280);
    Clock::install(nullptr);
}

// Units taken off a line that kept only its timed offer's total take their
// part of it with them, after the line went through its saved form (a held
// cart); a unit added again after the hours takes none.
TEST_F(PunchTest, UnitsTakenOffALineWhoseTimedOfferClosedTakeTheirPartOfIt)
{
    storeShop();
    KeyConst::saveVal(QStringLiteral("discount_price_without_tax"), false);
    KeyConst::saveVal(QStringLiteral("separate_item"), false);
    KeyConst::saveVal(QStringLiteral("qty_dialog"), false);
    ManualClock clock(QDateTime(QDate(2026, 1, 5), QTime(12, 0)));
    Clock::install(&clock);
    punch(QStringLiteral("2"));
    punch(QStringLiteral("2"));
    clock.set(QDateTime(QDate(2026, 1, 5), QTime(18, 0)));
    ItemPunchHelper h;
    testenv::run(h.incQty(AppConst::dishorederlist[0], 0, &billing.screen));
    ASSERT_EQ(qtyList(), "3");
    ASSERT_DOUBLE_EQ(charged(), 280);
    AppConst::dishorederlist[0] = DishOrderPojo::fromJson(rec::parse(rec::dump(AppConst::dishorederlist[0].toJson())));
    struct Step {
        const char *name;
        bool plus;
        const char *expectedQty, *expectedTotal;
        double expectedCharged;
    };
    const std::vector<Step> steps = {
        {"- leaves the two sold in the hours", false, "2", "20.00", 180},
        {"- leaves one sold in the hours", false, "1", "10.00", 90},
        {"+ after the hours adds one without it", true, "2", "10.00", 190},
        {"- takes off the unit without it", false, "1", "10.00", 90},
    };
    for (const Step &st : steps) {
        SCOPED_TRACE(st.name);
        const DishOrderPojo line = AppConst::dishorederlist[0];
        testenv::run(st.plus ? h.incQty(line, 0, &billing.screen) : h.decQty(line, 0, &billing.screen));
        ASSERT_EQ(qtyList(), st.expectedQty);
        EXPECT_EQ(field(AppConst::dishorederlist[0].totDiscount).toStdString(), st.expectedTotal);
        EXPECT_DOUBLE_EQ(charged(), st.expectedCharged);
    }
    Clock::install(nullptr);
}

// A bill discount given to a line that kept its timed offer's total goes on
// every unit; the offer's part stays on the units sold in its hours, and -
// takes each its own parts.
TEST_F(PunchTest, BillDiscountOnALineWhoseTimedOfferClosedKeepsTheOffersPartOnItsUnits)
{
    storeShop();
    KeyConst::saveVal(QStringLiteral("discount_price_without_tax"), false);
    KeyConst::saveVal(QStringLiteral("separate_item"), false);
    KeyConst::saveVal(QStringLiteral("qty_dialog"), false);
    ManualClock clock(QDateTime(QDate(2026, 1, 5), QTime(12, 0)));
    Clock::install(&clock);
    punch(QStringLiteral("4"));
    punch(QStringLiteral("4"));
    clock.set(QDateTime(QDate(2026, 1, 5), QTime(18, 0)));
    punch(QStringLiteral("4"));
    ASSERT_EQ(qtyList(), "3");
    ASSERT_DOUBLE_EQ(charged(), 280);
    testenv::run(QuickDiscountHelper::applyToBill(&billing.screen, quick("amt", 30)));
    ASSERT_EQ(field(AppConst::dishorederlist[0].totDiscount).toStdString(), "50.00"); // the offer's 20, the bill's 30
    ItemPunchHelper h;
    struct Step {
        const char *name;
        const char *expectedQty, *expectedTotal;
        double expectedCharged;
    };
    const std::vector<Step> steps = {
        {"- leaves the two sold in the hours", "2", "40.00", 160},
        {"- leaves one", "1", "20.00", 80},
    };
    for (const Step &st : steps) {
        SCOPED_TRACE(st.name);
        testenv::run(h.decQty(AppConst::dishorederlist[0], 0, &billing.screen));
        ASSERT_EQ(qtyList(), st.expectedQty);
        EXPECT_EQ(field(AppConst::dishorederlist[0].totDiscount).toStdString(), st.expectedTotal);
        EXPECT_DOUBLE_EQ(charged(), st.expectedCharged);
    }
    // Clear: the offer's part stays on its unit.
    testenv::run(QuickDiscountHelper::applyToBill(&billing.screen, quick("clear")));
    EXPECT_EQ(field(AppConst::dishorederlist[0].totDiscount).toStdString(), "10.00");
    EXPECT_DOUBLE_EQ(charged(), 90);
    Clock::install(nullptr);
}


// A bill discount given, the discount rule turned over with the cart open,
// then the bill discount cleared and given again: Clear takes off exactly the
// share (nothing is left on the line) and 10 % given again under the new rule
// takes 10 % of the lines before tax. Two teas of 90 before tax with 10 % on
// top: 19.80 off under the rule with tax, 18.00 under the rule without.
TEST_F(PunchTest, ABillDiscountClearedAfterTheRuleTurnedLeavesNothingAndGivenAgainTakesItsPercent)
{
    storeShop();
    KeyConst::saveVal(QStringLiteral("discount_price_without_tax"), false);
    KeyConst::saveVal(QStringLiteral("separate_item"), false);
    KeyConst::saveVal(QStringLiteral("qty_dialog"), false);
    punch(QStringLiteral("1"));
    punch(QStringLiteral("1"));
    ASSERT_EQ(qtyList(), "2");
    testenv::run(QuickDiscountHelper::applyToBill(&billing.screen, quick("per", 10)));
    ASSERT_EQ(field(AppConst::dishorederlist[0].totDiscount).toStdString(), "19.80");

    KeyConst::saveVal(QStringLiteral("discount_price_without_tax"), true);
    for (DishOrderPojo &l : AppConst::dishorederlist) BillAdapter::rebaseDiscount(l, false, true, Money(2));
    EXPECT_EQ(Money::parse(AppConst::dishorederlist[0].totDiscount), 18.0)
        << "expected 18.00 before tax after the turn, got " << field(AppConst::dishorederlist[0].totDiscount).toStdString();

    testenv::run(QuickDiscountHelper::applyToBill(&billing.screen, quick("clear")));
    EXPECT_EQ(Money::parse(AppConst::dishorederlist[0].totDiscount), 0.0)
        << "expected nothing off after Clear, got " << field(AppConst::dishorederlist[0].totDiscount).toStdString();
    testenv::run(QuickDiscountHelper::applyToBill(&billing.screen, quick("per", 10)));
    EXPECT_EQ(Money::parse(AppConst::dishorederlist[0].totDiscount), 18.0)
        << "expected 18.00 off given again, got " << field(AppConst::dishorederlist[0].totDiscount).toStdString();
    ItemPunchHelper h;
    testenv::run(h.incQty(AppConst::dishorederlist[0], 0, &billing.screen));
    ASSERT_EQ(qtyList(), "3");
    EXPECT_EQ(Money::parse(AppConst::dishorederlist[0].totDiscount), 27.0)
        << "expected 27.00 off three teas, got " << field(AppConst::dishorederlist[0].totDiscount).toStdString();
    KeyConst::saveVal(QStringLiteral("discount_price_without_tax"), false);
}
