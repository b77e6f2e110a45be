// The size-and-colour family without its screen: option chips, the grid,
// names, the checks before a save and the variants' barcodes.

#include "rules/retail_barcode.h"
#include "rules/variant_matrix.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace variantmatrix;

// The steps share one list, so their order matters: "m" is a duplicate only because "M" was added
// before it. Text is trimmed before it is compared, and case is ignored.
TEST(VariantRulesTest, OptionChips)
{
    struct Step {
        QString input;
        ChipResult result;
        QStringList after;
    };
    QStringList sizes;
    const std::vector<Step> steps = {
        {"  M ", ChipResult::Added, {"M"}},
        {"m", ChipResult::Duplicate, {"M"}},
        {"   ", ChipResult::Empty, {"M"}},
        {"", ChipResult::Empty, {"M"}},
        {"XL", ChipResult::Added, {"M", "XL"}},
        {"xl ", ChipResult::Duplicate, {"M", "XL"}},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.input.toStdString());
        EXPECT_EQ(addChip(sizes, s.input), s.result);
        // Checked after refused input as well, since a duplicate or a blank must leave the list as
        // it was, first spelling included.
        EXPECT_EQ(sizes, s.after);
    }
}

TEST(VariantRulesTest, GridNamesAndLabels)
{
    // Sizes form the outer loop and colours the inner one, although a title names the colour
    // first: both S cells come before the M cells.
    const auto cells = grid({"S", "M"}, {"Red", "Blue"});
    ASSERT_EQ(cells.size(), 4u);
    const QStringList order = {cellTitle(cells[0]), cellTitle(cells[1]), cellTitle(cells[2]), cellTitle(cells[3])};
    EXPECT_EQ(order, (QStringList{"Red / S", "Blue / S", "Red / M", "Blue / M"}));
    EXPECT_EQ(variantName("  Cotton Shirt ", cells[0]), "Cotton Shirt - Red / S");
    EXPECT_EQ(generateLabel(2, 1), "Generate grid (2 \u00d7 1 = 2)");
    EXPECT_EQ(generateLabel(0, 3), "Generate grid (0 \u00d7 3 = 0)");
    // With one list empty there is nothing to combine, so the grid is empty.
    EXPECT_TRUE(grid({}, {"Red"}).empty());
}

TEST(VariantRulesTest, TheFirstFailingCheckStopsASave)
{
    struct Case {
        QString name;
        std::optional<QString> category;
        QString price;
        qsizetype cells;
        std::optional<QString> message;
    };
    // Each case gets one check further than the last, in the order name, category, price, grid.
    // The "." case has cells, so its message can only come from the price, which is filled in but
    // is no number.
    const std::vector<Case> cases = {
        {"  ", std::nullopt, "", 0, QString("Enter an item name")},
        {"Shirt", std::nullopt, "", 0, QString("Pick a category")},
        {"Shirt", QString("4"), " ", 0, QString("Enter a price")},
        {"Shirt", QString("4"), ".", 2, QString("Enter the price as a number")},
        {"Shirt", QString("4"), "300", 0, QString("Generate the size \u00d7 color grid first")},
        {"Shirt", QString("4"), "300", 2, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message.value_or("passes").toStdString());
        EXPECT_EQ(saveCheck(c.name, c.category, c.price, c.cells), c.message);
    }
}

TEST(VariantRulesTest, AParentBelowTenMillionKeepsItsPlainNumbers)
{
    // The empty last argument means no lookup of stored codes, so each first choice is kept.
    const auto codes = variantBarcodes("57", 4, {});
    ASSERT_EQ(codes.size(), 4u);
    // "20", then the seed 57001 padded to ten digits, then the check digit.
    EXPECT_EQ(codes[0].value_or(""), "200000057001" + RetailBarcode::checkDigit("200000057001"));
    EXPECT_EQ(codes[3].value_or(""), "200000057004" + RetailBarcode::checkDigit("200000057004"));
    EXPECT_EQ(codes[0].value_or(""), RetailBarcode::ean13FromSeed(57001));
}

// Parents at and above ten million, and parents that are not numbers, once
// all shared codes (the seed cut to ten digits, or the seeds 1, 2, 3).
TEST(VariantRulesTest, CodesAreUniquePerParentAndVariant)
{
    // "57" and "057" are separate parents here, although they are equal as numbers.
    const QStringList parents = {"10000000", "10000001", "99999999999", "A17", "B17", "", "0", "57", "057", "58"};
    QSet<QString> all;
    int total = 0;
    for (const QString &p : parents) {
        const auto codes = variantBarcodes(p, 12, {});
        ASSERT_EQ(codes.size(), 12u);
        for (const auto &c : codes) {
            ASSERT_TRUE(c.has_value()) << p.toStdString();
            EXPECT_EQ(c->size(), 13);
            EXPECT_TRUE(c->startsWith("20"));
            EXPECT_EQ(c->right(1), RetailBarcode::checkDigit(c->left(12)));
            all.insert(*c);
            ++total;
        }
    }
    // Ten parents with twelve variants each: 120 codes, none of them shared.
    EXPECT_EQ(all.size(), total);
    // The same parent and position always give the same code.
    EXPECT_EQ(variantBarcodes("10000000", 3, {}), variantBarcodes("10000000", 3, {}));
    // A family too big for three digits leaves the plain scheme too.
    const auto big = variantBarcodes("57", 1200, {});
    // In the plain scheme position 1001 of parent 57 would have the seed 58001, which is also the
    // first variant of parent 58.
    QSet<QString> bigSet;
    // Codes that could not be made would all fall together as one empty text and show in the
    // count.
    for (const auto &c : big) bigSet.insert(c.value_or(""));
    EXPECT_EQ(bigSet.size(), 1200);
}

TEST(VariantRulesTest, AStoredCodeIsDerivedAgain)
{
    const QString plain = RetailBarcode::ean13FromSeed(57002);
    QStringList asked;
    // The callback answers whether a code is already stored; here only the plain code of the
    // second variant is.
    const auto codes = variantBarcodes("57", 3, [&](const QString &code) {
        asked << code;
        return code == plain;
    });
    ASSERT_EQ(codes.size(), 3u);
    EXPECT_EQ(codes[0].value_or(""), RetailBarcode::ean13FromSeed(57001));
    ASSERT_TRUE(codes[1].has_value());
    EXPECT_NE(*codes[1], plain);
    EXPECT_TRUE(asked.contains(plain));
    // The third variant keeps its own number, as the replacement for the second takes no position
    // from it.
    EXPECT_EQ(codes[2].value_or(""), RetailBarcode::ean13FromSeed(57003));

    // Nothing free at all: no code rather than a taken one.
    const auto none = variantBarcodes("57", 2, [](const QString &) { return true; });
    // The list keeps one entry per variant even when no code is found, so positions still match
    // the rows.
    ASSERT_EQ(none.size(), 2u);
    EXPECT_FALSE(none[0].has_value());
    EXPECT_FALSE(none[1].has_value());
}
