/*
 * These tests pin down how a line's price follows its quantity slabs, how a total is rounded to a
 * cash interval, and which weight and amount chips are offered. The slab tests and the rounding
 * table pass their input straight to the helpers. The CartTest ones first store settings through
 * KeyConst and then run the helpers' coroutines to their result with testenv::run. Within such a
 * test the steps share the stored keys, so each block depends on what was saved last and can't be
 * moved freely. Most checks are tables of cases with the expected text or number beside the input.
 */
#include "cart_fixture.h"

#include "rules/print_format.h"
#include "rules/qty_slab_helper.h"
#include "rules/round_helper.h"
#include "rules/weight_helper.h"
#include "provider/place_order_provider.h"

#include <QWidget>

using cartfix::CartTest;

TEST(QtySlabs, ParseKeepsOnlyValidEntriesSorted)
{
    const QString text = QStringLiteral(R"([{"min_qty": 50, "price": 9}, 7, "x", {"min_qty": 0, "price": 1},
        {"min_qty": -3, "price": 1}, {"min_qty": 5, "price": -1}, {"min_qty": "10", "price": "9.5"},
        {"min_qty": 20}, {"price": 4}, {"min_qty": "abc", "price": 3}, {"min_qty": 30, "price": 0},
        {"min_qty": 10, "price": 9.25}])");
    // Entries that aren't objects, lack a field, hold text that isn't a number, or have a
    // threshold of 0 or less or a negative price are dropped one by one, and the rest survive. A
    // price of 0 is valid, and numbers written as text count. Sorting is by threshold alone, with
    // equal thresholds in text order, so 9.5 stays ahead of 9.25.
    const std::vector<QtySlab> slabs = QtySlabHelper::parse(text);
    const std::vector<QtySlab> expected{{10, 9.5}, {10, 9.25}, {30, 0}, {50, 9}};
    EXPECT_EQ(slabs, expected);
    // Text that isn't a JSON array gives no slabs rather than an error, and so does an array
    // without a single object, such as [1, 2].
    for (const char *bad : {"", "   ", "{\"min_qty\": 1, \"price\": 2}", "not json", "[1, 2]", "null"})
        EXPECT_TRUE(QtySlabHelper::parse(QString::fromLatin1(bad)).empty()) << bad;
    EXPECT_TRUE(QtySlabHelper::parse(std::nullopt).empty());
}

TEST(QtySlabs, UnitPriceTable)
{
    const QString slabs = QStringLiteral(R"([{"min_qty": 50, "price": 9}, {"min_qty": 10, "price": 9.5}])");
    const QString same = QStringLiteral(R"([{"min_qty": 10, "price": 8}, {"min_qty": 10, "price": 7}])");
    struct Case {
        const QString *text;
        double qty;
        std::optional<double> price;
    };
    // The highest threshold reached sets the price, whatever the order in the text: 49 is still
    // 9.5 and 50 is 9. A quantity of 9.99 isn't rounded up to 10. Below the lowest threshold there
    // is no slab price, which differs from a price of 0. Of two entries with the same threshold
    // the later one wins, hence 7 and not 8.
    const Case cases[] = {{&slabs, 9, std::nullopt}, {&slabs, 9.99, std::nullopt}, {&slabs, 10, 9.5},
                          {&slabs, 49, 9.5},         {&slabs, 50, 9},            {&slabs, 500, 9},
                          {&same, 10, 7},            {&same, 3, std::nullopt}};
    for (const Case &c : cases) { EXPECT_EQ(QtySlabHelper::unitPriceForQty(*c.text, c.qty), c.price) << c.qty; }
}

TEST(QtySlabs, LinePriceFollowsQuantityBothWays)
{
    const PrintFormat fmt(nullptr); // 2 decimals
    // The second argument is the quantity, the third the price and the fourth pWt. With the tax of
    // 2.0 set below, the line starts as 8.0 + 2.0 = 10.0.
    DishOrderPojo l = cartfix::line("10", "10", "10.0", "8.0");
    l.priceperdish = QStringLiteral("10.0");
    l.perWt = QStringLiteral("8.0");
    l.taxAmt = QStringLiteral("2.0");
    l.qtySlabs = QStringLiteral(R"([{"min_qty": 10, "price": 9}, {"min_qty": 50, "price": 8}])");
    // The slab price of 9 is nine tenths of the line's own 10.0, and the net price and tax shrink
    // by the same share: 8.0 x 0.9 = 7.20 and 2.0 x 0.9 = 1.80, which add up to 9.00 again.
    EXPECT_TRUE(QtySlabHelper::applyToLine(l, fmt));
    EXPECT_EQ(l.price, QStringLiteral("9.00"));
    EXPECT_EQ(l.priceperdish, QStringLiteral("9.00"));
    EXPECT_EQ(l.pWt, QStringLiteral("7.20"));
    EXPECT_EQ(l.perWt, QStringLiteral("7.20"));
    EXPECT_EQ(l.taxAmt, QStringLiteral("1.80"));
    // The return value tells whether the line changed. A repeated call must leave it alone, or the
    // net price and tax would shrink again each time.
    EXPECT_FALSE(QtySlabHelper::applyToLine(l, fmt)); // already at the slab
    l.qty = QStringLiteral("50");
    // A move from one slab to the next keeps the same share of net price: 8.0 x 8 / 10 = 6.40.
    EXPECT_TRUE(QtySlabHelper::applyToLine(l, fmt));
    EXPECT_EQ(l.price, QStringLiteral("8.00"));
    EXPECT_EQ(l.pWt, QStringLiteral("6.40"));

    // Below the lowest threshold the line's own prices come back as they were.
    l.qty = QStringLiteral("9");
    EXPECT_TRUE(QtySlabHelper::applyToLine(l, fmt));
    // The text is 10.0 and not 10.00, so the saved strings are put back instead of being
    // calculated and formatted again.
    EXPECT_EQ(l.price, QStringLiteral("10.0"));
    EXPECT_EQ(l.priceperdish, QStringLiteral("10.0"));
    EXPECT_EQ(l.pWt, QStringLiteral("8.0"));
    EXPECT_EQ(l.perWt, QStringLiteral("8.0"));
    EXPECT_EQ(l.taxAmt, QStringLiteral("2.0"));
    // Once the own prices are restored, slabBase is empty, and the next call below the threshold
    // has nothing to undo.
    EXPECT_FALSE(l.slabBase);
    EXPECT_FALSE(QtySlabHelper::applyToLine(l, fmt));

    // A price set by something else after the slab is the line's own from then on.
    l.qty = QStringLiteral("10");
    EXPECT_TRUE(QtySlabHelper::applyToLine(l, fmt));
    l.price = l.priceperdish = QStringLiteral("12.0");
    l.pWt = l.perWt = QStringLiteral("12.0");
    l.qty = QStringLiteral("9");
    // The 12.0 no longer matches what the slab wrote, so falling below the threshold must not
    // bring the old 10.0 back over it.
    EXPECT_FALSE(QtySlabHelper::applyToLine(l, fmt));
    EXPECT_EQ(l.price, QStringLiteral("12.0"));

    // A line with isnew off keeps its price even at quantity 10, where a new line would get the
    // slab price of 9.
    DishOrderPojo stored = l;
    stored.isnew = false;
    stored.qty = QStringLiteral("10");
    EXPECT_FALSE(QtySlabHelper::applyToLine(stored, fmt));
    EXPECT_EQ(stored.price, QStringLiteral("12.0"));
}

// The slab prices the item; the options chosen on the line keep their own
// price. Burger 100 (10 % tax inside) with cheese 20 (the same tax) twice a
// unit, 5 units from the slab 90: a unit is 90 + 2 x 20 = 130, not 90. A
// size is the whole price of its line and keeps it.
TEST(QtySlabs, OptionsKeepTheirOwnPrice)
{
    const PrintFormat fmt(nullptr); // 2 decimals
    struct Case {
        const char *name;
        const char *kind; // "addon", "size"
        const char *qty;
        bool changed;
        // The fields price, pWt and taxAmt cover the unit with its options, while priceperdish and
        // perWt cover the item alone. At the slab that is 130 / 1.1 = 118.18 with 11.82 tax for
        // the whole, and 90 / 1.1 = 81.82 for the item.
        const char *price, *priceperdish, *pWt, *perWt, *taxAmt;
    };
    const Case cases[] = {
        {"add-on, at the slab", "addon", "5", true, "130.00", "90.00", "118.18", "81.82", "11.82"},
        {"add-on, above the slab", "addon", "8", true, "130.00", "90.00", "118.18", "81.82", "11.82"},
        {"add-on, below the slab", "addon", "4", false, "140", "100", "127.27", "90.91", "12.73"},
        {"size, at the slab", "size", "5", false, "150", "150", "136.36", "136.36", "13.64"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const bool addon = QLatin1String(c.kind) == QLatin1String("addon");
        DishOrderPojo l = cartfix::line("10", c.qty, addon ? "140" : "150", addon ? "127.27" : "136.36");
        l.priceperdish = QString::fromLatin1(addon ? "100" : "150");
        l.perWt = QString::fromLatin1(addon ? "90.91" : "136.36");
        l.taxAmt = QString::fromLatin1(addon ? "12.73" : "13.64");
        // A variant entry holds its amount for one and its count for the whole line.
        const int units = QString::fromLatin1(c.qty).toInt();
        VarPojo v;
        v.name = QString::fromLatin1(addon ? "Cheese" : "Large");
        v.amount = QString::fromLatin1(addon ? "20" : "150");
        v.amountWt = QString::fromLatin1(addon ? "18.18" : "136.36");
        // Five units with cheese twice each give a count of 10. The options of one unit are
        // therefore 20 x 10 / 5 = 40, and taking the count as it stands would add 200.
        v.quantity = QString::number(units * (addon ? 2 : 1));
        l.preArray = makeList<VarPojo>({v});
        l.qtySlabs = QStringLiteral(R"([{"min_qty":"5","price":"90"}])");
        EXPECT_EQ(QtySlabHelper::applyToLine(l, fmt), c.changed);
        EXPECT_EQ(l.price, QString::fromLatin1(c.price));
        EXPECT_EQ(l.priceperdish, QString::fromLatin1(c.priceperdish));
        EXPECT_EQ(l.pWt, QString::fromLatin1(c.pWt));
        EXPECT_EQ(l.perWt, QString::fromLatin1(c.perWt));
        EXPECT_EQ(l.taxAmt, QString::fromLatin1(c.taxAmt));
        // The unchanged cases never took a slab price, so they have nothing to go back from.
        if (!c.changed) continue;
        // Back below the slab: the line's own prices, options included.
        l.qty = QStringLiteral("4");
        // The option count covers the whole line and has to follow the quantity: 4 units x 2 = 8.
        for (VarPojo &e : *l.preArray) e.quantity = QStringLiteral("8");
        EXPECT_TRUE(QtySlabHelper::applyToLine(l, fmt));
        EXPECT_EQ(l.price, QStringLiteral("140"));
        EXPECT_EQ(l.priceperdish, QStringLiteral("100"));
    }
}

TEST(CashRounding, EveryTagAndSign)
{
    struct Case {
        double interval;
        double x;
        double t1, t2, t3, t4;
    };
    // Tag 1 goes to the nearest step with halves away from zero, tag 2 to the nearest with halves
    // towards zero, tag 3 up and tag 4 down. Up and down follow the number line, so -10.02 becomes
    // -10.00 with tag 3 and -10.05 with tag 4. An amount already on a step, such as 10.05, must
    // stay there under every tag, although neither it nor 0.05 is exact in binary.
    const Case cases[] = {
        {0.05, 10.02, 10.00, 10.00, 10.05, 10.00},   {0.05, 10.025, 10.05, 10.00, 10.05, 10.00},
        {0.05, 10.03, 10.05, 10.05, 10.05, 10.00},   {0.05, -10.02, -10.00, -10.00, -10.00, -10.05},
        {0.05, -10.025, -10.05, -10.00, -10.00, -10.05}, {0.05, 10.05, 10.05, 10.05, 10.05, 10.05},
        {0.5, 10.2, 10.0, 10.0, 10.5, 10.0},         {0.5, 10.25, 10.5, 10.0, 10.5, 10.0},
        {0.5, 10.3, 10.5, 10.5, 10.5, 10.0},         {0.5, -10.25, -10.5, -10.0, -10.0, -10.5},
        {0.5, -10.3, -10.5, -10.5, -10.0, -10.5},    {1, 99.5, 100, 99, 100, 99},
    };
    for (const Case &c : cases) {
        // Tags count from 1 and the array from 0, hence the tag - 1 below.
        const double want[] = {c.t1, c.t2, c.t3, c.t4};
        for (int tag = 1; tag <= 4; ++tag) {
            RoundRule r;
            r.enabled = true;
            r.interval = c.interval;
            r.tag = tag;
            EXPECT_NEAR(r.apply(c.x), want[tag - 1], 1e-9) << c.interval << " " << c.x << " tag " << tag;
        }
    }
    // A rule that can't be applied hands the amount back untouched: a tag outside 1 to 4, an
    // interval of 0 or 0.0004, or a rule switched off. The comparison is exact here, with no
    // tolerance.
    for (const RoundRule r : {RoundRule{true, 0.05, 0}, RoundRule{true, 0.05, 5}, RoundRule{true, 0, 1},
                              RoundRule{true, 0.0004, 1}, RoundRule{false, 0.05, 1}})
        EXPECT_EQ(r.apply(10.02), 10.02);
}

TEST_F(CartTest, CurrentRuleFromSettings)
{
    RoundHelper::installAsSource();
    ASSERT_NE(RoundRuleSource::current(), nullptr);
    // Each call asks the source again, so a setting saved between two calls shows in the next
    // result.
    const auto rule = [] {
        QCoro::Task<RoundRule> t = RoundRuleSource::current()->currentRule();
        return testenv::run(std::move(t));
    };
    EXPECT_EQ(rule(), RoundRule::disabled()); // nothing stored
    KeyConst::saveString(QStringLiteral("roundinfo"),
                         QStringLiteral(R"({"rounding_id": "7", "val_interval": "0.05", "rule_tag": 3})"));
    EXPECT_EQ(rule(), RoundRule::disabled()); // isRoundFmt off
    // A stored rule takes effect only with this switch on. The id and interval below are read as
    // the stored text, without conversion.
    KeyConst::saveVal(QStringLiteral("isRoundFmt"), true);
    EXPECT_EQ(rule(), (RoundRule{true, 0.05, 3}));
    EXPECT_EQ(RoundHelper::ruleIds().id, "7");
    EXPECT_EQ(RoundHelper::ruleIds().interval, "0.05");
    // An interval or tag that can't be read as a number of its kind becomes 0, here "x" and "2.5".
    // The rule still counts as enabled, but with those values it leaves amounts as they are.
    KeyConst::saveString(QStringLiteral("roundinfo"), QStringLiteral(R"({"val_interval": "x", "rule_tag": "2.5"})"));
    EXPECT_EQ(rule(), (RoundRule{true, 0, 0}));
    EXPECT_EQ(RoundHelper::ruleIds().id, ""); // absent
    // Text that can't be parsed switches rounding off instead of throwing.
    KeyConst::saveString(QStringLiteral("roundinfo"), QStringLiteral("{broken"));
    EXPECT_EQ(rule(), RoundRule::disabled());
    EXPECT_EQ(RoundHelper::ruleIds().interval, "");
    // This rule is valid and the switch is still on, so the three decimals alone turn rounding
    // off.
    KeyConst::saveString(QStringLiteral("roundinfo"), QStringLiteral(R"({"val_interval": 1, "rule_tag": 1})"));
    KeyConst::saveString(QStringLiteral("dval"), QStringLiteral("3"));
    EXPECT_EQ(rule(), RoundRule::disabled());
    RoundHelper::installAsSource();
}

TEST_F(CartTest, ApplyRoundFormatAndStoredDifference)
{
    QWidget screen;
    const PrintFormat format(&screen);
    KeyConst::saveString(QStringLiteral("roundinfo"),
                         QStringLiteral(R"({"rounding_id": 7, "val_interval": 0.05, "rule_tag": "3"})"));
    RoundHelper h;
    EXPECT_EQ(testenv::run(h.applyRoundFormat(format, 10.02)), QStringLiteral("10.05")); // isRoundFmt not consulted
    // The call also leaves the rule it used in the helper and the two ids in static members, which
    // the next helper's call overwrites.
    EXPECT_EQ(h.ruleTag, 3);
    EXPECT_EQ(h.interval, 0.05);
    EXPECT_EQ(RoundHelper::lastRoundingId, QStringLiteral("7"));
    EXPECT_EQ(RoundHelper::lastValInterval, QStringLiteral("0.05"));
    KeyConst::saveString(QStringLiteral("roundinfo"), QStringLiteral(R"({"val_interval": 1, "rule_tag": 1})"));
    RoundHelper h2;
    EXPECT_EQ(testenv::run(h2.applyRoundFormat(format, 99.5)), QStringLiteral("100.00"));
    // A missing id is kept as the text null here, whereas ruleIds gives an empty string for it.
    EXPECT_EQ(RoundHelper::lastRoundingId, QStringLiteral("null"));
    // No billing settings loaded: the stored decimals count.
    KeyConst::saveString(QStringLiteral("dval"), QStringLiteral("3"));
    // With three decimals the interval of 1 is ignored, and 99.5 is only formatted.
    EXPECT_EQ(testenv::run(h2.applyRoundFormat(format, 99.5)), QStringLiteral("99.500"));
    // Two decimals are restored so that the next failure comes from the stored rule alone.
    KeyConst::saveString(QStringLiteral("dval"), QStringLiteral("2"));
    // This is valid JSON but not an object, and applyRoundFormat reports that by throwing.
    KeyConst::saveString(QStringLiteral("roundinfo"), QStringLiteral("[1]"));
    EXPECT_TRUE(cartfix::throwsRecordTypeError(h2.applyRoundFormat(format, 1.0)));

    struct Case {
        const char *json;
        const char *shown;
    };
    // Empty text shows as 0.00, but a record whose difference is zero, blank or absent shows
    // nothing. Other differences keep their sign.
    const Case cases[] = {{"", "0.00"},
                          {R"({"cash_rounding": "0"})", ""},
                          {R"({"cash_rounding": "0.00"})", ""},
                          {R"({"cash_rounding": ""})", ""},
                          {R"({"cash_rounding": "-0.02"})", "-0.02"},
                          {R"({"cash_rounding": 0.03, "rounding_id": "7"})", "0.03"},
                          {R"({"rounding_id": "7", "original_total": "10.02"})", ""}};
    for (const Case &c : cases)
        EXPECT_EQ(RoundHelper::extractRoundJSON(QString::fromLatin1(c.json), &screen), QString::fromLatin1(c.shown))
            << c.json;
}

TEST_F(CartTest, WeightAndAmountChips)
{
    const WeightHelper w;
    const QStringList oneToTen{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
    // Pieces share the kilogram's chips, grams have their own steps, and an unknown unit gets an
    // empty list.
    EXPECT_EQ(w.wList(QStringLiteral("KILOGRAM")), oneToTen);
    EXPECT_EQ(w.wList(QStringLiteral("PIECES")), oneToTen);
    EXPECT_EQ(w.wList(QStringLiteral("GRAM")),
              QStringList({"100", "125", "150", "200", "250", "300", "400", "500", "600", "700", "800", "900", "1000"}));
    EXPECT_TRUE(w.wList(QStringLiteral("BOX")).isEmpty());

    QWidget screen;
    // The chips are the listed amounts from the given one upwards, with the amount itself
    // included: 2000 still offers 2000.00, and 2500 offers nothing.
    EXPECT_EQ(testenv::run(w.amountchip(&screen, 125)),
              QStringList({"150.00", "200.00", "250.00", "300.00", "500.00", "2000.00"}));
    EXPECT_EQ(testenv::run(w.amountchip(&screen, 0)).size(), 16);
    EXPECT_EQ(testenv::run(w.amountchip(&screen, 2000)), QStringList({"2000.00"}));
    EXPECT_TRUE(testenv::run(w.amountchip(&screen, 2500)).isEmpty());
    const QStringList all = testenv::run(w.aList(&screen));
    // The full list has nine entries more than the 16 chips offered for 0. They follow 2000.00,
    // starting again at 1.00, so the list isn't in ascending order throughout.
    ASSERT_EQ(all.size(), 25);
    EXPECT_EQ(all.first(), QStringLiteral("10.00"));
    EXPECT_EQ(all.at(15), QStringLiteral("2000.00"));
    EXPECT_EQ(all.at(16), QStringLiteral("1.00"));
    EXPECT_EQ(all.last(), QStringLiteral("9.00"));

    {
        KeyConst::saveString(QStringLiteral("dval"), QStringLiteral("0"));
        // The decimals are stored before getConfig loads the settings, and the provider has to be
        // the current one for the amounts to lose their decimals. The braces end its life before
        // the next part.
        PlaceOrderProvider provider;
        testenv::run(provider.getConfig());
        ASSERT_EQ(PlaceOrderProvider::current(), &provider);
        const QStringList whole = testenv::run(w.aList(&screen));
        EXPECT_EQ(whole.first(), QStringLiteral("10"));
        EXPECT_EQ(whole.at(15), QStringLiteral("2000"));
        EXPECT_EQ(whole.last(), QStringLiteral("9"));
    }

    // A stored list replaces the built-in one and is shown as written, without added decimals. The
    // chips skip the x because it can't be compared with an amount, while aList keeps it.
    KeyConst::saveString(QStringLiteral("weight_amount"), QStringLiteral("50,100,200,x"));
    EXPECT_EQ(testenv::run(w.amountchip(&screen, 120)), QStringList({"200"}));
    EXPECT_EQ(testenv::run(w.amountchip(&screen, 100)), QStringList({"100", "200"}));
    EXPECT_EQ(testenv::run(w.aList(&screen)), QStringList({"50", "100", "200", "x"}));
}
