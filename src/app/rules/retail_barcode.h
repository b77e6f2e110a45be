#pragma once
// In-store EAN-13 numbers for items without a barcode of their own: "20" (a
// prefix GS1 keeps for numbers given out inside a store), ten characters
// from a seed (an item id, or a parent id and a variant position) and the
// check digit. The same seed always gives the same number.

#include <QString>

#include <cstdint>
#include <optional>

class RetailBarcode {
public:
    // The seed in decimal, padded with "0" to ten characters, after "20";
    // a seed of more than ten digits keeps its first ten.
    static QString ean13FromSeed(int64_t seed);

    // The seed an in-store number was made from: thirteen digits, "20",
    // the right check digit; nothing for any other text.
    static std::optional<int64_t> seedOf(const QString &code);

    // The GS1 modulo-10 check digit of the first twelve characters (a
    // character that is not a digit counts as 0).
    static QString checkDigit(const QString &twelve);
};
