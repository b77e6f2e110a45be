/*
 * Checks how a scanned code is turned into an action at the till. The stored settings describe the
 * outlet's weight label (prefix, then product digits, then weight digits); PluHelper cuts a code
 * by them, or by a fixed "#" layout, looks the product number up and answers with a punch, a
 * weight entry or nothing. The later tests go the other way and scan back the codes printed on
 * labels. Because the settings and items are shared stores, each test sets up its own before
 * scanning.
 */
#include "cart_fixture.h"

#include "labels/label_data.h"
#include "labels/label_print_rules.h"
#include "rules/plu_helper.h"
#include "rules/retail_barcode.h"

using cartfix::CartTest;

namespace {

// Kept as text so that the rows can also store lengths that are not numbers.
struct PluSettings {
    const char *custom; // nullptr: never stored
    const char *prefix;
    const char *prodLen;
    const char *weightLen;
};

// A null field is skipped and whatever was stored earlier stays in force. The switch is saved as a
// bool, and any text other than "true" turns it off.
void apply(const PluSettings &s)
{
    if (s.custom) KeyConst::saveVal(QStringLiteral("custom_plu"), QString::fromLatin1(s.custom) == "true");
    if (s.prefix) KeyConst::saveString(QStringLiteral("plu_prefix"), QString::fromLatin1(s.prefix));
    if (s.prodLen) KeyConst::saveString(QStringLiteral("plu_prod_len"), QString::fromLatin1(s.prodLen));
    if (s.weightLen) KeyConst::saveString(QStringLiteral("plu_weight_len"), QString::fromLatin1(s.weightLen));
}

} // namespace

TEST_F(CartTest, PluParseTable)
{
    // The console column is compared as a whole, so a code without parts must also print nothing.
    struct Case {
        PluSettings s;
        const char *code;
        const char *product; // nullptr: no parts
        const char *weight;
        const char *console;
    };
    // 2112345012507 reads as 21, 12345, 01250 and a trailing 7 that belongs to neither part. A
    // wrong prefix, a letter in either number or a code too short for the layout gives no parts.
    // Blanks around the code are dropped before cutting, yet the console line shows the text as it
    // was scanned. An empty prefix is allowed: with lengths 4 and 3, 98761234 reads as 9876 and
    // 123.
    const Case cases[] = {
        {{"true", "21", "5", "5"}, "2112345012507", "12345", "01250",
         "PLU custom: prefix=\"21\" product=12345 weight=01250 (from 2112345012507)\n"},
        {{"true", "21", "5", "5"}, "  2112345012507 ", "12345", "01250",
         "PLU custom: prefix=\"21\" product=12345 weight=01250 (from   2112345012507 )\n"},
        {{"true", "22", "5", "5"}, "2112345012507", nullptr, nullptr, ""},
        {{"true", "21", "5", "5"}, "21123A5012507", nullptr, nullptr, ""},
        {{"true", "21", "5", "5"}, "2112345O12507", nullptr, nullptr, ""},
        {{"true", "21", "5", "5"}, "211234501", nullptr, nullptr, ""},
        {{"true", "21", "5", "5"}, "", nullptr, nullptr, ""},
        // Not a whole number: 5; zero switches the layout off.
        {{"true", "21", "abc", "5.5"}, "2112345012507", "12345", "01250",
         "PLU custom: prefix=\"21\" product=12345 weight=01250 (from 2112345012507)\n"},
        {{"true", "21", "0", "5"}, "2112345012507", nullptr, nullptr, ""},
        {{"true", "", "4", "3"}, "98761234", "9876", "123",
         "PLU custom: prefix=\"\" product=9876 weight=123 (from 98761234)\n"},
        // Lengths as large as an int holds fit no code (their sum overflowed).
        {{"true", "", "2147483647", "2147483647"}, "2100002012507", nullptr, nullptr, ""},
        // parse ignores the switch
        {{"false", "21", "5", "5"}, "2112345012507", "12345", "01250",
         "PLU custom: prefix=\"21\" product=12345 weight=01250 (from 2112345012507)\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        apply(c.s);
        testing::internal::CaptureStdout();
        // The capture encloses this one call, which keeps the test's own output out of the
        // comparison.
        const std::optional<PluParts> parts = testenv::run(PluHelper::parse(QString::fromLatin1(c.code)));
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out, c.console);
        if (!c.product) {
            EXPECT_FALSE(parts.has_value());
            continue;
        }
        ASSERT_TRUE(parts.has_value());
        EXPECT_EQ(parts->product, QString::fromLatin1(c.product));
        EXPECT_EQ(parts->weight, QString::fromLatin1(c.weight));
    }
}

TEST_F(CartTest, PluMatchesNeedsTheSwitch)
{
    apply({nullptr, "21", nullptr, nullptr});
    EXPECT_FALSE(testenv::run(PluHelper::matches(QStringLiteral("2112345012507")))); // unstored: off
    // Turns on the switch alone; the prefix "21" saved above still applies.
    apply({"true", nullptr, nullptr, nullptr});
    EXPECT_TRUE(testenv::run(PluHelper::matches(QStringLiteral("2112345012507"))));
    // No length is stored in this test, so both fall back to 5.
    EXPECT_EQ(testenv::run(PluHelper::productLen()), 5);
    EXPECT_EQ(testenv::run(PluHelper::weightLen()), 5);
}

// This layout does not depend on the settings, so the test needs no fixture and calls hashParts
// directly.
TEST(HashCodes, LayoutTable)
{
    struct Case {
        const char *code;
        const char *product;
        const char *weight;
    };
    // The "#" may stand inside the code and is not counted among the digits. The first five are
    // the product and the weight follows: in the short form "12345#6789" leaves 6789, of which the
    // last character is dropped, giving 678. With one character after the product the weight is
    // empty, but the code still has parts.
    const Case cases[] = {
        {"#123456789012", "12345", "67890"}, // long: last two ignored
        {"#1234567890", "12345", "67890"},   // 11 characters: short form, rest longer than 9
        {"12345#6789", "12345", "678"},      // short: up to the last character
        {"#1234567", "12345", "6"},
        {"#123456", "12345", ""},
        {"#12345", nullptr, nullptr}, // short form of exactly 5
        {"#1234", nullptr, nullptr},
        {"12345678", nullptr, nullptr}, // no "#"
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        const std::optional<PluParts> p = PluHelper::hashParts(QString::fromLatin1(c.code));
        if (!c.product) {
            EXPECT_FALSE(p.has_value());
            continue;
        }
        ASSERT_TRUE(p.has_value());
        EXPECT_EQ(p->product, QString::fromLatin1(c.product));
        EXPECT_EQ(p->weight, QString::fromLatin1(c.weight));
    }
}

TEST_F(CartTest, ScannedCodeTable)
{
    // One weighed and one piece item, because the same kind of label leads to different actions
    // for them.
    cartfix::store(Json::array({cartfix::item(1, "Cheese", {{"sold_by", "weight"}, {"prodct_no", "12345"}}),
                                cartfix::item(2, "Soap", {{"prodct_no", "54321"}, {"barcode_no", "8901234"}})}));
    apply({"true", "21", "5", "5"});
    struct Case {
        const char *code;
        ScanAction::Kind kind;
        const char *dishid;
        const char *weight;
        const char *console;
    };
    using K = ScanAction::Kind;
    // A weight label for a weighed item opens the weight entry with the digits as printed, while a
    // piece item is punched and the label's weight dropped. The "#" layout is stricter: it serves
    // weighed items, and a piece item's code does nothing. A code that fits neither layout is
    // looked up as a barcode. A label whose product number is unknown ends in nothing, with a
    // second console line.
    const Case cases[] = {
        {"2112345012507", K::OpenWeight, "1", "01250",
         "PLU custom: prefix=\"21\" product=12345 weight=01250 (from 2112345012507)\n"},
        // a PLU label of a piece item: the ordinary punch
        {"2154321000019", K::Punch, "2", "",
         "PLU custom: prefix=\"21\" product=54321 weight=00001 (from 2154321000019)\n"},
        {"2199999012507", K::Nothing, nullptr, "",
         "PLU custom: prefix=\"21\" product=99999 weight=01250 (from 2199999012507)\n"
         "PLU: no item for product no 99999\n"},
        {"#123450050099", K::OpenWeight, "1", "00500", ""},
        {"#54321005009", K::Nothing, nullptr, "", ""}, // "#" code of a piece item
        {"#99999005009", K::Nothing, nullptr, "", ""},
        {"8901234", K::Punch, "2", "", ""},
        {"000000", K::Nothing, nullptr, "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        testing::internal::CaptureStdout();
        const ScanAction a = testenv::run(PluHelper::capturbarcode(QString::fromLatin1(c.code), nullptr,
                                                                   QStringLiteral("takeaway")));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.console);
        EXPECT_EQ(a.kind, c.kind);
        if (c.dishid) {
            ASSERT_TRUE(a.item.has_value());
            EXPECT_EQ(a.item->dishid, QString::fromLatin1(c.dishid));
        } else {
            EXPECT_FALSE(a.item.has_value());
        }
        EXPECT_EQ(a.weight, QString::fromLatin1(c.weight));
        // The weight entry starts with a quantity of "00001", padded like the label's digits; the
        // other actions carry none.
        EXPECT_EQ(a.qty, a.kind == K::OpenWeight ? QStringLiteral("00001") : QString());
    }

    // With the switch off the label is only a barcode (none stored): nothing.
    KeyConst::saveVal(QStringLiteral("custom_plu"), false);
    // The empty console shows that the label was not even cut once the switch is off.
    testing::internal::CaptureStdout();
    const ScanAction off = testenv::run(PluHelper::capturbarcode(QStringLiteral("2112345012507"), nullptr,
                                                                 QStringLiteral("takeaway")));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(off.kind, ScanAction::Kind::Nothing);
}

// What an item label prints for the scanner finds that item again at the
// till, also when the weight-label prefix is the in-store one ("20").
TEST_F(CartTest, LabelCodesScanBackToTheirItems)
{
    // Several items store a null barcode, so the text "null" scanned further down must not match
    // them. Almonds has the product number 00001, which the real scale label at the end refers to.
    cartfix::store(Json::array({cartfix::item(5, "Rice", {{"barcode_no", nullptr}, {"price", "60"}}),
                                cartfix::item(7, "Saffron", {{"barcode_no", nullptr}}),
                                cartfix::item(58, "Green Tea", {{"barcode_no", nullptr}, {"prodct_no", "GT-58"}}),
                                cartfix::item(223456, "Gift Box", {{"price", "250"}}),
                                cartfix::item(9, "Loose Almonds", {{"sold_by", "weight"}, {"prodct_no", "00001"}}),
                                cartfix::item(10, "Soap", {{"barcode_no", "8901234"}})}));
    // The weight prefix is now the same "20" that begins the in-store codes, so those codes fit
    // the weight layout too and must still reach their items.
    apply({"true", "20", "5", "5"});
    struct Case {
        const char *id;
        // A stored barcode is printed as it is, or else the product number. With neither, an
        // in-store code is made from the id: 20, the id padded to ten digits and a check digit.
        // For id 7 the weighted sum is 2 + 3 x 7 = 23, and 7 more makes 30.
        const char *printed;  // the built-in labels' code
        // Stays empty for an item that has just an in-store code.
        const char *designed; // the designed and bulk labels' barcode field
    };
    // As a weight label 2000002234562 would mean product 00002 with weight 23456. No item has that
    // number, so the scan has to go on and find item 223456.
    const Case cases[] = {
        {"7", "2000000000077", ""},
        {"58", "GT-58", "GT-58"},
        {"223456", "2000002234562", ""},
        {"10", "8901234", "8901234"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        const std::vector<DishPojo> stored = DBDishes::getItemList(nullptr, QString::fromLatin1(c.id), std::nullopt);
        ASSERT_EQ(stored.size(), 1u);
        const QString code = labelRules::barcodeOf(stored.front());
        EXPECT_EQ(code, QString::fromLatin1(c.printed));
        EXPECT_EQ(LabelData::fromItem(stored.front(), {}).fields.value("barcode"), QString::fromLatin1(c.designed));
        // Captured merely to keep the console quiet; the text is thrown away.
        testing::internal::CaptureStdout();
        const ScanAction a = testenv::run(PluHelper::capturbarcode(code, nullptr, QStringLiteral("takeaway")));
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(a.kind, ScanAction::Kind::Punch);
        ASSERT_TRUE(a.item.has_value());
        EXPECT_EQ(a.item->dishid, QString::fromLatin1(c.id));
    }

    // An old label that printed "null" finds nothing; a real scale label still weighs.
    EXPECT_EQ(testenv::run(PluHelper::capturbarcode("null", nullptr, QStringLiteral("takeaway"))).kind,
              ScanAction::Kind::Nothing);
    testing::internal::CaptureStdout();
    // Reads as 20, 00001, 01250 and a trailing 5, which is Almonds by its product number.
    const ScanAction weighed = testenv::run(PluHelper::capturbarcode("2000001012505", nullptr, QStringLiteral("takeaway")));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(weighed.kind, ScanAction::Kind::OpenWeight);
    ASSERT_TRUE(weighed.item.has_value());
    EXPECT_EQ(weighed.item->dishid, "9");
}

// A code in the outlet's scale-label layout is the scale label, also when
// the same digits are the in-store code of an item without a code of its own.
TEST_F(CartTest, ScaleLabelWinsOverAnInStoreCodeOfTheSameDigits)
{
    // Both readings of the label lead to a stored item: product number 00012 with weight 01250, or
    // the id 1201250 padded to ten digits.
    cartfix::store(Json::array({cartfix::item(9, "Loose Almonds", {{"sold_by", "weight"}, {"prodct_no", "00012"}}),
                                cartfix::item(1201250, "Paper Bag", {{"barcode_no", nullptr}, {"price", "5"}})}));
    apply({"true", "20", "5", "5"});
    const QString label = QStringLiteral("2000012012501");
    // Guards the premise: if the bag's code had other digits, there would be no clash and the
    // checks below would prove nothing.
    ASSERT_EQ(RetailBarcode::ean13FromSeed(1201250), label); // the bag's in-store code
    testing::internal::CaptureStdout();
    const ScanAction a = testenv::run(PluHelper::capturbarcode(label, nullptr, QStringLiteral("takeaway")));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(a.kind, ScanAction::Kind::OpenWeight);
    ASSERT_TRUE(a.item.has_value());
    EXPECT_EQ(a.item->dishid, "9");
    EXPECT_EQ(a.weight, "01250");
}
