#pragma once
// Prices a list of bill lines: splits each line into value, discounts and
// taxes, spreads a bill discount, adds charges, totals the taxes and applies
// the cash-rounding rule. Everything after the first conversion is done in
// whole minor units, so totals add up to the last unit. No state between
// calls, no failure path.

#include "billing/bill_models.h"
#include "billing/money.h"
#include "billing/round_rule.h"

#include <QString>

#include <cstdint>
#include <unordered_map>
#include <vector>

class BillCalculator {
public:
    explicit BillCalculator(Money money, RoundRule roundRule = RoundRule::disabled())
        : money_(money), roundRule_(roundRule) {}

    const Money &money() const { return money_; }
    const RoundRule &roundRule() const { return roundRule_; }

    BillResult calculate(const std::vector<BillLine> &lines, const BillCharges &charges = {},
                         const BillDiscount &discount = {}) const;
    // Each line's share of the bill discount, in the terms discount.flag
    // chooses, as calculate() spreads it (0 for a line that takes none),
    // unrounded: as near the exact share as still rounds to the line's
    // whole units.
    std::vector<double> billDiscountShares(const std::vector<BillLine> &lines, const BillDiscount &discount) const;

    // A bill this calculator rounded by `roundOff`, once a redemption took
    // it down to `left` (still carrying that rounding): the rounding rule
    // applied again to what is left before rounding.
    struct Rounded {
        double payable = 0, roundOff = 0;
    };
    Rounded roundedAgain(double left, double roundOff) const;

private:
    struct Work;
    struct Finished;
    struct Bucket {
        BillTax tax;
        int64_t amount = 0;
    };
    // FNV-1a over the UTF-16 units: tax keys are short, and qHash's seeded
    // hash dominated the run time of a large cart.
    struct KeyHash {
        size_t operator()(const QString &s) const noexcept;
    };
    // Buckets in the order their keys were first met, found by key through `index`.
    struct Buckets {
        std::unordered_map<QString, size_t, KeyHash> index;
        std::vector<Bucket> order;
    };

    Work prepare(const BillLine &line) const;
    void allocateBillDiscount(std::vector<Work> &works, const BillDiscount &discount) const;
    Finished finish(Work &work) const;
    void taxUnits(const BillLine &line, int64_t n, std::vector<int64_t> &out) const;
    static void equaliseSameRate(Buckets &buckets);
    static double effectiveRate(const BillLine &line);

    int64_t units(double x) const { return money_.units(x); }
    double value(int64_t u) const { return money_.fromUnits(u); }

    Money money_;
    RoundRule roundRule_;
};
