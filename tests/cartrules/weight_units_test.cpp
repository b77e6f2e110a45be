// The one conversion between weight units, the placing of a read weight in
// an item's unit, and the scale feed's reading in the scale's own unit.

#include "cart_fixture.h"

#include "rules/entry_rules.h"
#include "rules/weight_units.h"
#include "scale/scale_weight_feed.h"

#include <QLineEdit>

using weightunits::Unit;

// Each factor is checked from both sides, first against fixed figures and then by converting there
// and back. The names go through the overload that may have no result, while the Unit values go
// through one that returns a plain number.
TEST(WeightUnits, ConvertsByTheExactFactors)
{
    struct Case {
        double weight;
        const char *from, *to;
        double expected;
    };
    // An ounce is a sixteenth of a pound, 453.59237 / 16 = 28.349523125 grams, and the other pairs
    // follow from that and the 1000 grams of a kilogram. Endless results are given to about nine
    // decimals, which the tolerance of 1e-9 just allows for.
    const Case cases[] = {
        {1, "POUND", "GRAM", 453.59237},
        {1, "OUNCE", "GRAM", 28.349523125},
        {1, "POUND", "OUNCE", 16},
        {16, "OUNCE", "POUND", 1},
        {1, "KILOGRAM", "POUND", 2.204622622},
        {1, "KILOGRAM", "OUNCE", 35.27396195},
        {1250, "GRAM", "POUND", 2.755778277},
        {1250, "GRAM", "KILOGRAM", 1.25},
        {0.012, "KILOGRAM", "GRAM", 12},
        {2.5, "POUND", "KILOGRAM", 1.133980925},
        {0, "KILOGRAM", "OUNCE", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.weight) + " " + c.from + " in " + c.to);
        const std::optional<double> got = weightunits::convert(c.weight, QString(c.from), QString(c.to));
        ASSERT_TRUE(got.has_value());
        EXPECT_NEAR(*got, c.expected, 1e-9);
    }
    // A metric conversion gives the figure a person writes, with no binary tail.
    EXPECT_EQ(rec::numberText(*weightunits::convert(0.012, QString("KILOGRAM"), QString("GRAM"))), "12.0");
    // Comparing text catches a stray last digit that the tolerance above would let through.
    EXPECT_EQ(rec::numberText(*weightunits::convert(1234, QString("GRAM"), QString("KILOGRAM"))), "1.234");
    // Every unit there and back.
    for (Unit a : {Unit::Gram, Unit::Kilogram, Unit::Pound, Unit::Ounce})
        for (Unit b : {Unit::Gram, Unit::Kilogram, Unit::Pound, Unit::Ounce})
            EXPECT_NEAR(weightunits::convert(weightunits::convert(1.5, a, b), b, a), 1.5, 1e-6)
                << weightunits::nameOf(a).toStdString() << " / " << weightunits::nameOf(b).toStdString();
}

TEST(WeightUnits, AUnitItDoesNotKnowHasNoConversion)
{
    // Names match exactly, in capitals, so the lower-case kilogram is as unknown as an empty name.
    for (const char *name : {"PIECES", "LITRE", "STONE", "CRATE", "kilogram", ""}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(weightunits::unitOf(QString(name)).has_value());
        // One unknown side is enough to leave the conversion without a result, whichever side it
        // is.
        EXPECT_FALSE(weightunits::convert(1, QString("KILOGRAM"), QString(name)).has_value());
        EXPECT_FALSE(weightunits::convert(1, QString(name), QString("GRAM")).has_value());
    }
}

TEST(WeightUnits, AReadWeightIsPlacedInOneOfTheItemsWeightUnits)
{
    using entryrules::ReadWeight;
    struct Case {
        const char *name, *pNm, *uNm;
        std::optional<double> usedUnit;
        double reading;
        ReadWeight source;
        std::optional<double> weight;
        const char *unitId;
    };
    // A label reading is in grams and a scale reading in kilograms. If both units are weights, the
    // larger one is used from one whole unit up: 1250 g is 1.25 in p, while 750 g stays 750 in u.
    // If only one is a weight, it takes the reading whatever its size, as in 1250 / 28.349523125 =
    // 44.092 ounces. Without a weight unit nothing is placed.
    const Case cases[] = {
        {"label, kilogram and gram", "KILOGRAM", "GRAM", 1000, 1250, ReadWeight::LabelGrams, 1.25, "p"},
        {"label below a kilogram", "KILOGRAM", "GRAM", 1000, 750, ReadWeight::LabelGrams, 750, "u"},
        {"label, kilogram only", "KILOGRAM", "PIECES", std::nullopt, 1250, ReadWeight::LabelGrams, 1.25, "p"},
        {"label, pound and ounce", "POUND", "OUNCE", 16, 1250, ReadWeight::LabelGrams, 2.755778277, "p"},
        {"label, ounce used", "PIECES", "OUNCE", std::nullopt, 1250, ReadWeight::LabelGrams, 44.092452437, "u"},
        {"label, no weight unit", "PIECES", "LITRE", 1, 1250, ReadWeight::LabelGrams, std::nullopt, ""},
        {"scale, kilogram and gram", "KILOGRAM", "GRAM", 1000, 1.25, ReadWeight::ScaleKilograms, 1.25, "p"},
        {"scale, gram only", "GRAM", "PIECES", std::nullopt, 1.25, ReadWeight::ScaleKilograms, 1250, "p"},
        {"scale, pound and ounce", "POUND", "OUNCE", 16, 1, ReadWeight::ScaleKilograms, 2.204622622, "p"},
        {"scale, ounce only", "OUNCE", "OUNCE", std::nullopt, 1, ReadWeight::ScaleKilograms, 35.27396195, "p"},
        {"scale, no weight unit", "PIECES", "CRATE", 4, 1, ReadWeight::ScaleKilograms, std::nullopt, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DishPojo item;
        item.purchasedUnitId = "p";
        item.purchasedUnitName = c.pNm;
        item.usedUnitId = "u";
        item.usedUnitName = c.uNm;
        const auto placed = entryrules::placeReadWeight(item, c.usedUnit, c.reading, c.source);
        // Whether there is a result is settled first, because the lines after the skip read both
        // optionals.
        ASSERT_EQ(placed.has_value(), c.weight.has_value());
        if (!placed) continue;
        EXPECT_NEAR(placed->weight, *c.weight, 1e-9);
        EXPECT_EQ(placed->unitId, c.unitId);
    }
}

// The feed keeps a pound scale's figure in pounds (a kilogram rounding in
// between would move it) and writes it in the field's unit.
TEST(WeightUnits, TheFeedReadsAScaleInItsOwnUnit)
{
    struct Case {
        ScaleReading reading;
        const char *normalized;
        const char *fieldUnit;
        const char *field;
    };
    // With the flag true the figure is in kilograms whatever the scale's unit, and with false 1250
    // counts as grams. Rounding 1.063673108 kg to 1.064 first would give 2.346 pounds instead of
    // 2.345. A gram field takes whole numbers, so 453.59 becomes 454, and the other units get
    // three decimals. A negative reading shows as zero.
    const Case cases[] = {
        {{0.45359237, true, Unit::Pound}, "1.000", "POUND", "1.000"},
        {{1.063673108, true, Unit::Pound}, "2.345", "POUND", "2.345"},
        {{0.226796185, true, Unit::Ounce}, "8.000", "OUNCE", "8.000"},
        {{1.0, true, Unit::Kilogram}, "1.000", "POUND", "2.205"},
        {{1250, false, Unit::Kilogram}, "1.250", "GRAM", "1250"},
        {{0.45359237, true, Unit::Pound}, "1.000", "GRAM", "454"},
        {{-0.45359237, true, Unit::Pound}, "0.000", "POUND", "0.000"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.normalized);
        // The normalized text depends on the scale's unit alone. The field's unit matters only for
        // the text checked at the end.
        EXPECT_EQ(ScaleWeightFeed::normalizeWeight(c.reading), c.normalized);
        QLineEdit field;
        field.show();
        WeightScaleService svc;
        auto *feed = new ScaleWeightFeed(&field, &svc);
        const QString unit = QString::fromLatin1(c.fieldUnit);
        // The unit is captured by value, so the callback doesn't depend on a local variable of the
        // loop. It is set before the first reading because the field's text is written in that
        // unit.
        feed->setFieldUnit([unit] { return unit; });
        // The same reading repeated kRequiredCount times must be enough for the feed to fill the
        // field.
        for (int i = 0; i < ScaleWeightFeed::kRequiredCount; ++i) feed->onReading(c.reading);
        EXPECT_EQ(field.text(), c.field);
    }
}
