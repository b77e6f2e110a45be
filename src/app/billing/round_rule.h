#pragma once
// The outlet's cash-rounding rule for payable amounts.

class RoundRule {
public:
    bool enabled = false;
    double interval = 0;  // in currency units: 0.05, 0.5, 1 ...
    int tag = 0;          // 1 nearest (halves up), 2 nearest (halves down), 3 up, 4 down

    // The rule that leaves every amount as it is.
    static RoundRule disabled() { return {}; }

    // x rounded to the interval by the tag, worked in thousandths of a unit.
    // Returns x unchanged when the rule is off, the interval is not positive,
    // x already lies on it, or the tag is unknown.
    double apply(double x) const;

    bool operator==(const RoundRule &) const = default;
};
