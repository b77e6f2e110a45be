// An item's label fields, and the texts bindings and formats give.

#include "database/key_const.h"
#include "helper/clock.h"
#include "labels/label_data.h"
#include "labels/label_print_service.h"
#include "labels/ldml_date.h"
#include "model/dish_pojo.h"
#include "provider/place_order_provider.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Only the two amounts are set and the other fields keep their defaults, so a table row's result
// depends on nothing else. std::nullopt passes through as a missing amount, which is a different
// input from an empty or unreadable text.
DishPojo priced(OptText mrp, OptText price)
{
    DishPojo d;
    d.mrp = std::move(mrp);
    d.price = std::move(price);
    return d;
}

// The saving is mrp minus price, and the percent is that saving over the mrp, rounded to a whole
// number: 1299 - 999.50 = 299.50, and 299.50 / 1299 = 23.06 %, printed as 23. Whole amounts print
// without decimals, others with two.
TEST(LabelDataAmounts, MrpPriceSavingAndPercent)
{
    struct Case {
        OptText mrp, price;
        const char *m, *p, *saving, *percent;
    };
    // Group commas and outer blanks are dropped before the text is read as a number. A missing,
    // unreadable, zero or negative amount gives an empty field, and saving and percent are filled
    // only when both amounts are there and the mrp is the higher one.
    const Case cases[] = {
        {"30", "27", "30", "27", "3", "10"},
        {"1,299", "999.5", "1299", "999.50", "299.50", "23"},
        {"100", "66.666", "100", "66.67", "33.33", "33"},
        {" 1,000.00 ", "1000", "1000", "1000", "", ""}, // equal: no saving
        {"50", "60", "50", "60", "", ""},                // price above mrp
        {std::nullopt, "27", "", "27", "", ""},
        {"abc", "27", "", "27", "", ""},
        {"30", std::nullopt, "30", "", "", ""},
        {"-5", "0", "", "", "", ""},
        {"27.5", "20", "27.50", "20", "7.50", "27"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mrp.value_or("<none>").toStdString() + " / " + c.price.value_or("<none>").toStdString());
        // The outlet map is empty here because the amounts come from the item alone.
        const LabelData d = LabelData::fromItem(priced(c.mrp, c.price), {});
        EXPECT_EQ(d.fields.value("mrp"), c.m);
        EXPECT_EQ(d.fields.value("sellingPrice"), c.p);
        EXPECT_EQ(d.fields.value("saving"), c.saving);
        EXPECT_EQ(d.fields.value("savingPercent"), c.percent);
    }
}

// A three-decimal outlet prints its amounts with three, as its item-label
// screens do: with the billing settings loaded (opened from home), and from
// the stored setting alone (opened from the outlet admin dashboard).
TEST(LabelDataAmounts, OutletDecimals)
{
    struct Case {
        OptText mrp, price;
        const char *m, *p, *saving;
    };
    // The second row is the telling one: 1 - 0.995 = 0.005 needs the third decimal to be printed
    // exactly. Whole amounts still drop their decimals at this setting, so 2 stays "2" while 2.5
    // becomes "2.500".
    const Case cases[] = {
        {"1.250", "1.125", "1.250", "1.125", "0.125"},
        {"1", "0.995", "1", "0.995", "0.005"},
        {"30", "27", "30", "27", "3"},
        {"2.5", "2", "2.500", "2", "0.500"},
    };
    // The setting has to be stored before the first round, which has no provider and can learn the
    // decimals only from this text.
    KeyConst::saveString("dval", "3");
    std::unique_ptr<PlaceOrderProvider> provider;
    // The dashboard round runs first on purpose. The provider made for the home round lives on
    // until the test ends, so with the order turned round it would still exist during the
    // dashboard round.
    for (const bool home : {false, true}) {
        SCOPED_TRACE(home ? "from home" : "from the dashboard");
        if (home) {
            provider = std::make_unique<PlaceOrderProvider>();
            // The provider may not have its settings as soon as it is built, so the amounts are
            // read only after its decimals have become 3.
            ASSERT_TRUE(testenv::waitUntil([&] { return provider->decimals == 3; }));
        }
        for (const Case &c : cases) {
            SCOPED_TRACE(c.mrp.value_or("<none>").toStdString() + " / " + c.price.value_or("<none>").toStdString());
            const LabelData d = LabelData::fromItem(priced(c.mrp, c.price), {});
            EXPECT_EQ(d.fields.value("mrp"), c.m);
            EXPECT_EQ(d.fields.value("sellingPrice"), c.p);
            EXPECT_EQ(d.fields.value("saving"), c.saving);
        }
    }
    // Stores two decimals again, so the three-decimal setting is not left behind for tests that
    // expect "27.50" and the like.
    KeyConst::saveString("dval", "2");
}

TEST(LabelDataFields, AllNineteenFromAnItem)
{
    DishPojo d;
    d.dishname = "Basmati Rice 1kg";
    d.prodctNo = "P-101";
    // The barcode is empty, not missing, and still falls back to the item code. The empty
    // usedUnitName below behaves the other way: it is kept, and "bag" is not used.
    d.barcodeNo = "";
    d.description = "Aged rice";
    d.brand = "Demo Farms";
    d.defaultSaleValue = "1";
    d.usedUnitName = "";
    d.purchasedUnitName = "bag";
    d.hsnNo = "1006";
    // Two taxes of 2.5 add up to the single rate "5". The blanks around the second value check
    // that it is trimmed before it is read.
    TaxData a, b;
    a.value = "2.5";
    b.value = " 2.5 ";
    d.taxData = {a, b};
    const LabelOutlet outlet{{"outletName", "Demo Mart"}, {"outletAddress", "1 Main St"}, {"outletPhone", "555"}};
    const LabelData data = LabelData::fromItem(d, outlet);
    // The count and the loop below work together: the loop proves that each standard name has an
    // entry, and the count catches an extra or lost one. A field added to the standard set needs
    // this number changed too.
    EXPECT_EQ(data.fields.size(), 19);
    for (const QString &name : LabelData::standardFields()) EXPECT_TRUE(data.fields.contains(name)) << name.toStdString();
    EXPECT_TRUE(data.custom.isEmpty());
    EXPECT_EQ(data.fields.value("brandName"), "Demo Farms"); // the outlet map has no brand
    EXPECT_EQ(data.fields.value("outletName"), "Demo Mart");
    EXPECT_EQ(data.fields.value("outletAddress"), "1 Main St");
    EXPECT_EQ(data.fields.value("outletPhone"), "555");
    EXPECT_EQ(data.fields.value("itemName"), "Basmati Rice 1kg");
    EXPECT_EQ(data.fields.value("itemCode"), "P-101");
    EXPECT_EQ(data.fields.value("description"), "Aged rice");
    EXPECT_EQ(data.fields.value("barcode"), "P-101"); // empty barcode: the item code
    EXPECT_EQ(data.fields.value("weight"), "1");
    EXPECT_EQ(data.fields.value("unit"), ""); // a present unit, even empty, wins
    EXPECT_EQ(data.fields.value("hsn"), "1006");
    EXPECT_EQ(data.fields.value("taxRate"), "5");
    // The item gives nothing for these three, yet their keys exist with empty text, so a template
    // bound to them prints nothing.
    for (const char *f : {"expiryDate", "packedDate", "ingredients"}) EXPECT_EQ(data.fields.value(f), "");
}

TEST(LabelDataFields, FallbacksAndOutletBrand)
{
    DishPojo d;
    d.brand = "Item Brand";
    d.barcodeNo = "8900000000012";
    d.prodctNo = "P1";
    d.purchasedUnitName = "kg";
    // What decides is whether the outlet map has the brandName key, not whether its text is
    // filled. An outlet with an empty brand therefore hides the item's brand, and only a map
    // without the key lets "Item Brand" through.
    EXPECT_EQ(LabelData::fromItem(d, {{"brandName", ""}}).fields.value("brandName"), ""); // present, even empty
    EXPECT_EQ(LabelData::fromItem(d, {{"brandName", "Outlet"}}).fields.value("brandName"), "Outlet");
    const LabelData data = LabelData::fromItem(d, {});
    EXPECT_EQ(data.fields.value("brandName"), "Item Brand");
    EXPECT_EQ(data.fields.value("barcode"), "8900000000012");
    // usedUnitName is unset in this item, so the purchase unit is taken.
    EXPECT_EQ(data.fields.value("unit"), "kg");
    EXPECT_EQ(data.fields.value("taxRate"), ""); // no taxes
    // With neither a barcode nor an item code there is nothing to fall back to, and the field ends
    // up empty.
    EXPECT_EQ(LabelData::fromItem(DishPojo{}, {}).fields.value("barcode"), "");
}

TEST(LabelDataFields, TaxRateSumsReadableRates)
{
    struct Case { std::vector<OptText> rates; const char *expected; };
    // Unreadable and missing rates are skipped, not taken as a failure of the whole sum. The sum
    // is rounded to a whole number, so 2.5 + 0.25 = 2.75 gives "3". A sum of zero gives no text,
    // but 0.4 is above zero and prints as "0", so the zero check comes before the rounding.
    const Case cases[] = {
        {{"2.5", "2.5"}, "5"},  {{"9", "9"}, "18"}, {{"abc", "12"}, "12"}, {{std::nullopt, "5"}, "5"},
        {{"0"}, ""},            {{"0.4"}, "0"},      {{"2.5", "0.25"}, "3"},
    };
    for (const Case &c : cases) {
        DishPojo d;
        for (const OptText &r : c.rates) {
            TaxData t;
            t.value = r;
            d.taxData.push_back(t);
        }
        EXPECT_EQ(LabelData::fromItem(d, {}).fields.value("taxRate"), c.expected);
    }
}

LabelData sampleData()
{
    // Starting from an empty item puts the standard keys in place with empty texts. The expiryDate
    // case below thus meets a field that exists but is empty, while "nothing" is a name that is
    // not there at all.
    LabelData d = LabelData::fromItem(DishPojo{}, {});
    d.fields["itemName"] = "Tea";
    d.fields["mrp"] = "30";
    d.fields["sellingPrice"] = "1,299.6";
    d.custom["batch"] = "B7";
    d.custom["packed"] = "13/01/2024";
    return d;
}

TEST(FieldResolverTest, BindingKinds)
{
    const LabelData d = sampleData();
    struct Case { LabelBinding binding; const char *expected; };
    // Field and custom bindings with no value skip their format, so no lone "Best before" is
    // printed. A static text ignores the format and keeps its braces. A composite looks names up
    // in both the standard and the custom values, turns an unknown name into nothing, leaves
    // braces that hold no proper name as they are, and formats its result last: {mrp} gives "30",
    // then "Rs 30.00".
    const Case cases[] = {
        {LabelBinding::fieldRef("itemName"), "Tea"},
        {LabelBinding::fieldRef("mrp", QStringLiteral("MRP ₹{value}")), "MRP ₹30"},
        {LabelBinding::fieldRef("expiryDate", QStringLiteral("Best before {value}")), ""}, // empty: no words
        {LabelBinding::fieldRef("nothing", QStringLiteral("x{value}")), ""},
        {LabelBinding::fieldRef("mrp", QStringLiteral("Fixed")), "Fixed"},
        {LabelBinding::customRef("batch", QStringLiteral("Batch {value}")), "Batch B7"},
        {LabelBinding::customRef("missing"), ""},
        {LabelBinding{}, ""},
        {[] { auto b = LabelBinding::staticRef("Only {value}"); b.format = "ignored {value}"; return b; }(), "Only {value}"},
        {LabelBinding::compositeRef("{itemName}-{nope}"), "Tea-"},
        {LabelBinding::compositeRef("{itemName} {batch} {it em} {}"), "Tea B7 {it em} {}"},
        {LabelBinding::compositeRef("{mrp}", QStringLiteral("Rs {value:0.00}")), "Rs 30.00"},
        {LabelBinding::compositeRef("{nope}", QStringLiteral("[{value}]")), "[]"}, // the format applies to empty too
        {LabelBinding::compositeRef("", QStringLiteral("Hi")), "Hi"},
    };
    for (const Case &c : cases) {
        // The binding's JSON is put in the failure message because the expected text alone would
        // not tell which kind of binding failed.
        SCOPED_TRACE(c.binding.toJson().dump());
        EXPECT_EQ(FieldResolver::resolve(c.binding, d), QString::fromUtf8(c.expected));
    }
}

TEST(FieldResolverTest, NumberAndDateFormats)
{
    // applyFormat takes no date argument, so the clock is fixed to 2026 to keep two-digit years
    // steady. Seen from there 24 is read as 2024, while 75 is read as 1975 and not as 2075.
    ManualClock clock(QDateTime(QDate(2026, 1, 1), QTime(10, 0)));
    Clock::install(&clock);
    struct Case { const char *format, *value, *expected; };
    // A pattern holding y, M or d is a date pattern and any other is a number pattern. The zeros
    // after the point set the decimals, and the comma in "#,##0" adds no grouping: "1,299.6" gives
    // "1300". Dates are tried day first, so 03/04 is 3 April, and 12/31 is read month first only
    // because there is no month 31. A value that cannot be read comes back unchanged.
    const Case cases[] = {
        {"{value:#,##0}", "1,299.6", "1300"},
        {"{value:0.00}", "12", "12.00"},
        {"{value:#,##0.00}", "1,234.567", "1234.57"},
        {"{value:0.0}", "12.345", "12.3"},
        {"{value:0.0}", "abc", "abc"},
        {"{value:}", "abc", "abc"},
        {"{value:0}", "2.5", "3"},
        {"{value} / {value:0.0}", "7", "7 / 7.0"},
        {"{value:yyyy/MM/dd}", "13/01/2024", "2024/01/13"},
        {"{value:dd/MM/yyyy}", "2024-03-05", "05/03/2024"},
        {"{value:dd/MM/yyyy}", "05-03-2024", "05/03/2024"},
        {"{value:dd/MM/yyyy}", "03/04/2024", "03/04/2024"}, // day first: 3 April
        {"{value:d MMM yyyy}", "03/04/2024", "3 Apr 2024"},
        {"{value:dd/MM/yyyy}", "12/31/2024", "31/12/2024"}, // only month-first reads it
        {"{value:dd/MM/yyyy}", "05-03-24", "05/03/2024"},
        {"{value:dd/MM/yyyy}", "05-03-75", "05/03/1975"},
        {"{value:EEE, d MMMM yy}", " 2024-03-05 ", "Tue, 5 March 24"},
        {"{value:dd.MM.yyyy HH:mm}", "2024-03-05T14:07:00", "05.03.2024 14:07"},
        {"{value:dd/MM hh:mm a}", "2024-03-05 14:07", "05/03 02:07 PM"},
        {"{value:hh:mm a}", "2024-03-05 14:07", "2024-03-05 14:07"}, // no y, M or d: a number pattern
        {"{value:'Packed' dd/MM}", "2024-03-05", "Packed 05/03"},
        {"{value:dd/MM/yyyy}", "31/02/2024", "31/02/2024"}, // no such day
        {"{value:dd/MM/yyyy}", "soon", "soon"},
        {"{value:dd/MM/yyyy z}", "2024-03-05", "2024-03-05"}, // a pattern that cannot be used
        {"Best {value:dd/MM/yy", "x", "Best {value:dd/MM/yy"},   // no closing brace: no placeholder
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.format) + " <- " + c.value);
        EXPECT_EQ(FieldResolver::applyFormat(QString::fromUtf8(c.format), QString::fromUtf8(c.value)),
                  QString::fromUtf8(c.expected));
    }
    // A missing format and a null one both return the value as it is.
    EXPECT_EQ(FieldResolver::applyFormat(std::nullopt, "v"), "v");
    EXPECT_EQ(FieldResolver::applyFormat(QString(), "v"), "v");
    // The clock is a local of this test, so it must be uninstalled before it goes out of scope.
    // Otherwise later code would use a dangling pointer.
    Clock::install(nullptr);
}

TEST(FieldResolverTest, ResolveAllKeysEveryElementById)
{
    LabelTemplate t;
    LabelElement a("a", LabelElementType::text, 0, 0, 10, 5);
    a.binding = LabelBinding::fieldRef("itemName");
    LabelElement line("l", LabelElementType::line, 0, 0, 10, 1);
    LabelElement again("a", LabelElementType::text, 0, 0, 10, 5);
    again.binding = LabelBinding::staticRef("later");
    LabelElement code("c", LabelElementType::barcode, 0, 0, 10, 5);
    code.binding = LabelBinding::customRef("batch");
    // Two elements share the id "a". The texts are keyed by id and filled in list order, so the
    // later binding replaces the earlier one, and four elements give three entries. The line
    // element has no binding but still gets an entry, with empty text.
    t.elements = {a, line, again, code};
    const LabelTexts texts = FieldResolver::resolveAll(t, sampleData());
    EXPECT_EQ(texts, (LabelTexts{{"a", "later"}, {"l", ""}, {"c", "B7"}}));
}

TEST(LabelOutletLoad, ReadsTheFourSettings)
{
    KeyConst::saveString("brandname", "Demo");
    KeyConst::saveString("restaurant_name", "Demo Mart");
    KeyConst::saveString("restaurant_phone", "98450");
    const LabelOutlet o = testenv::run(LabelPrintService::loadOutlet());
    // No address is stored by this test, and its key is still expected, with empty text. That
    // matters for the brand, where a key that is present wins over the item's value.
    EXPECT_EQ(o, (LabelOutlet{{"brandName", "Demo"}, {"outletName", "Demo Mart"}, {"outletAddress", ""},
                              {"outletPhone", "98450"}}));
}

TEST(LdmlDateTest, StrictReading)
{
    const QDate now(2026, 1, 1);
    struct Case { const char *text, *pattern; QDate expected; };
    // The whole text must match the pattern, separators included, with nothing left over. A single
    // digit is enough for dd or MM, but yyyy does not accept "24". Two-digit years reach 20 years
    // past the given date: from 2026, 46 is 2046 and 47 falls back to 1947. An invalid QDate in
    // the table means that reading must fail.
    const Case cases[] = {
        {"05-03-2024", "dd-MM-yyyy", QDate(2024, 3, 5)}, {"5-3-2024", "dd-MM-yyyy", QDate(2024, 3, 5)},
        {"05-03-24", "dd-MM-yyyy", QDate()},             {"05-03-2024x", "dd-MM-yyyy", QDate()},
        {"05/03/2024", "dd-MM-yyyy", QDate()},           {"29-02-2023", "dd-MM-yyyy", QDate()},
        {"29-02-2024", "dd-MM-yyyy", QDate(2024, 2, 29)}, {"05-03-46", "dd-MM-yy", QDate(2046, 3, 5)},
        {"05-03-47", "dd-MM-yy", QDate(1947, 3, 5)},     {"13/31/2024", "MM/dd/yyyy", QDate()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " as " + c.pattern);
        const auto d = LdmlDate::parseStrict(c.text, c.pattern, now);
        if (c.expected.isValid()) {
            // An ASSERT and not an EXPECT, since the next line dereferences the optional.
            ASSERT_TRUE(d);
            EXPECT_EQ(*d, c.expected);
        } else {
            EXPECT_FALSE(d);
        }
    }
}

} // namespace
