#pragma once
// Whole minor units of the outlet's currency. Every bill amount is turned into
// units once, added as 64-bit integers, and turned back into a double only
// for the result records.

#include <QString>

#include <cstdint>
#include <optional>

class Money {
public:
    // decimals below 0 count as 0; above 18 the power of ten would not fit
    // in 64 bits, so it is held at 18.
    explicit Money(int decimals);

    int decimals() const { return decimals_; }

    // Double to minor units: scaled, nudged 1e-7 away from zero, halves away
    // from zero. NaN and infinities give 0.
    int64_t units(double x) const;
    // Minor units back to a double (u / 10^decimals).
    double fromUnits(int64_t u) const;
    // x rounded to the money decimals.
    double r(double x) const { return fromUnits(units(x)); }
    // Fixed-point text of r(x), exactly `decimals` digits after the point
    // ("12.30"; "12" for 0 decimals). Built from the units, so halves never
    // go to even.
    QString fmt(double x) const;

    // Text to double for the adapters: absent, unreadable, NaN or infinite
    // texts give 0; surrounding white space is ignored.
    static double parse(const std::optional<QString> &text);

    bool operator==(const Money &) const = default;

private:
    int decimals_;
    int64_t scale_; // 10^decimals
};
