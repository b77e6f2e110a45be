// In-store EAN-13 numbers.

#include "rules/retail_barcode.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Pins down the numbers made from a seed, prefix 20, ten characters and a check digit, and then
// the check digit by itself. Seed 57 is padded to 200000000057, whose weighted sum 2 + 5 + 3×7 =
// 28 needs 2 to reach 30.
TEST(RetailBarcodeTest, CodesFromSeeds)
{
    struct Case { int64_t seed; const char *code; };
    const Case cases[] = {
        {0, "2000000000008"},
        {57, "2000000000572"},
        {5001, "2000000050010"},
        {1234567890, "2012345678903"},
        {76543210987, "2076543210983"}, // eleven digits: the last is dropped
        {-5, "2000000000-53"},          // the sign counts as 0
        {std::numeric_limits<int64_t>::min(), "20-922337203" "9"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.seed);
        const QString code = RetailBarcode::ean13FromSeed(c.seed);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(code.size(), 13);
        EXPECT_EQ(RetailBarcode::ean13FromSeed(c.seed), code); // the same seed, the same code
    }
}

TEST(RetailBarcodeTest, CheckDigitsOfKnownNumbers)
{
    // Weights run 1, 3, 1, 3 from the left. The zeros show that a full ten gives 0, and the letter
    // counts as 0.
    struct Case { const char *twelve, *digit; };
    for (const Case c : {Case{"400638133393", "1"}, Case{"590123412345", "7"}, Case{"890000000001", "2"},
                         Case{"890000000010", "4"}, Case{"000000000000", "0"}, Case{"20000000000a", "8"}})
        EXPECT_EQ(RetailBarcode::checkDigit(c.twelve), c.digit) << c.twelve;
}

} // namespace
