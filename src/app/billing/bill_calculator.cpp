#include "billing/bill_calculator.h"

#include <algorithm>
#include <cmath>

struct BillCalculator::Work {
    const BillLine *line = nullptr;
    double factor = 1;   // 1 + effective rate / 100
    bool hasTax = false; // has taxes whose rates do not add up to 0
    int64_t grossUnits = 0;
    int64_t baseUnits = 0;
    int64_t lineDiscGross = 0;
    int64_t lineDiscBase = 0;
    int64_t billShare = 0; // in the terms BillDiscount.flag chooses
    double billShareExact = 0; // the share before rounding, in units
    int64_t billShareGross = 0;
    int64_t billShareBase = 0;
};

// A finished line with the units its doubles came from, for exact totals.
struct BillCalculator::Finished {
    BillLineResult result;
    int64_t base = 0;
    int64_t lineDiscount = 0;
    int64_t billDiscount = 0;
    int64_t d1 = 0;
    std::vector<int64_t> taxes;
};

namespace {

constexpr double kNudge = 0.0000001;

int64_t sum(const std::vector<int64_t> &v)
{
    int64_t s = 0;
    for (int64_t x : v) s += x;
    return s;
}

// A discount that takes all that is left of a line on the side it is stated
// on takes all of it on the other side too: converted and rounded, it could
// leave a unit to pay on a line given away.
void takeAllOnBothSides(bool statedWithTax, int64_t leftGross, int64_t leftBase, int64_t &gross, int64_t &base)
{
    if (statedWithTax ? gross == leftGross : base == leftBase) {
        gross = leftGross;
        base = leftBase;
    }
}

} // namespace

double BillCalculator::effectiveRate(const BillLine &line)
{
    return line.taxRate();
}

void BillCalculator::taxUnits(const BillLine &line, int64_t n, std::vector<int64_t> &out) const
{
    out.clear();
    out.reserve(line.taxes.size());
    const double amount = value(n);
    for (const auto &t : line.taxes) out.push_back(units(amount * t.rate / 100));
}

BillCalculator::Work BillCalculator::prepare(const BillLine &line) const
{
    Work w;
    w.line = &line;
    const double rate = effectiveRate(line);
    w.factor = rate / 100 + 1;
    w.hasTax = !line.taxes.empty() && line.taxRate() != 0;

    if (!w.hasTax || line.taxIncluded) {
        w.grossUnits = units(line.gross);
        w.baseUnits = w.hasTax ? units(value(w.grossUnits) / w.factor) : w.grossUnits;
    } else {
        w.baseUnits = units(line.taxable);
        std::vector<int64_t> taxes;
        taxUnits(line, w.baseUnits, taxes);
        w.grossUnits = w.baseUnits + sum(taxes);
    }

    if (line.lineDiscount == 0) return w;
    if (line.lineFlag) {
        w.lineDiscGross = units(line.lineDiscount);
        w.lineDiscBase = units(line.lineDiscount / w.factor);
    } else {
        w.lineDiscBase = units(line.lineDiscount);
        w.lineDiscGross = units(line.lineDiscount * w.factor);
    }
    // A line with a negative gross (a return) keeps its discounts as they are.
    if (w.grossUnits >= 0) {
        w.lineDiscGross = std::min(w.lineDiscGross, w.grossUnits);
        w.lineDiscBase = std::min(w.lineDiscBase, w.baseUnits);
        takeAllOnBothSides(line.lineFlag, w.grossUnits, w.baseUnits, w.lineDiscGross, w.lineDiscBase);
    }
    return w;
}

void BillCalculator::allocateBillDiscount(std::vector<Work> &works, const BillDiscount &discount) const
{
    if (discount.type == BillDiscountType::none || !(discount.value > 0)) return;

    std::vector<Work *> eligible;
    for (auto &w : works)
        if (w.line->takesBillDiscount && w.grossUnits > 0) eligible.push_back(&w);
    if (eligible.empty()) return;

    const bool withTax = discount.flag;
    auto base = [withTax](const Work &w) { return withTax ? w.grossUnits : w.baseUnits; };
    auto room = [withTax](const Work &w) {
        return withTax ? w.grossUnits - w.lineDiscGross : w.baseUnits - w.lineDiscBase;
    };
    int64_t B = 0, R = 0;
    for (const Work *w : eligible) {
        B += base(*w);
        R += room(*w);
    }
    if (B <= 0 || R <= 0) return;

    int64_t D;
    if (discount.type == BillDiscountType::percent) {
        // Capped before rounding so an absurd percentage cannot overflow.
        const double d = double(B) * discount.value / 100 + kNudge;
        D = d >= double(R) ? R : std::llround(d);
    } else {
        D = units(discount.value);
    }
    D = std::min(D, R);
    // The discount before any rounding, for the shares a line keeps per unit.
    const double exactD = discount.type == BillDiscountType::percent
        ? std::min(double(B) * discount.value / 100, double(R))
        : double(D);

    int64_t remaining = D;
    for (size_t i = 0; i < eligible.size(); ++i) {
        Work &w = *eligible[i];
        int64_t share;
        if (i + 1 == eligible.size()) {
            share = remaining;
        } else {
            // The product in whole numbers (128 bits, so large bills cannot
            // overflow), the division as doubles.
            const __int128 product = __int128(D) * base(w);
            share = std::llround(double(product) / double(B) + kNudge);
        }
        share = std::min(share, room(w));
        share = std::min(share, remaining);
        share = std::max<int64_t>(share, 0);
        w.billShare = share;
        w.billShareExact = exactD * double(base(w)) / double(B);
        remaining -= share;
    }
    // Rounding and caps may leave units over: give them to lines with room.
    for (Work *w : eligible) {
        if (remaining <= 0) break;
        const int64_t spare = room(*w) - w->billShare;
        if (spare > 0) {
            const int64_t more = std::min(spare, remaining);
            w->billShare += more;
            remaining -= more;
        }
    }
    for (Work *w : eligible) {
        if (w->billShare == 0) continue;
        if (withTax) {
            w->billShareGross = w->billShare;
            w->billShareBase = units(value(w->billShare) / w->factor);
        } else {
            w->billShareBase = w->billShare;
            w->billShareGross = units(value(w->billShare) * w->factor);
        }
        takeAllOnBothSides(withTax, w->grossUnits - w->lineDiscGross, w->baseUnits - w->lineDiscBase,
                           w->billShareGross, w->billShareBase);
    }
}

BillCalculator::Finished BillCalculator::finish(Work &w) const
{
    const BillLine &line = *w.line;
    Finished f;
    BillLineResult &r = f.result;

    if (w.hasTax && !line.taxIncluded) {
        if (w.baseUnits >= 0 && w.lineDiscBase + w.billShareBase > w.baseUnits) {
            w.billShareBase = w.baseUnits - w.lineDiscBase;
            if (w.billShareBase < 0) {
                w.lineDiscBase = w.baseUnits;
                w.billShareBase = 0;
            }
        }
        const int64_t net = w.baseUnits - w.lineDiscBase - w.billShareBase;
        taxUnits(line, net, f.taxes);
        f.base = w.baseUnits;
        f.lineDiscount = w.lineDiscBase;
        f.billDiscount = w.billShareBase;
        f.d1 = net + sum(f.taxes);
        r.taxable = value(net);
    } else {
        if (w.grossUnits >= 0 && w.lineDiscGross + w.billShareGross > w.grossUnits) {
            w.billShareGross = w.grossUnits - w.lineDiscGross;
            if (w.billShareGross < 0) {
                w.lineDiscGross = w.grossUnits;
                w.billShareGross = 0;
            }
        }
        const int64_t netGross = w.grossUnits - w.lineDiscGross - w.billShareGross;
        int64_t taxable = netGross;
        int64_t baseUnits = w.baseUnits;
        if (!w.hasTax) {
            f.taxes.assign(line.taxes.size(), 0);
        } else {
            const int64_t netBase = units(value(netGross) / w.factor);
            taxUnits(line, netBase, f.taxes);
            taxable = netGross - sum(f.taxes);
            // The base is re-derived the same way as the taxable value, so an
            // undiscounted line shows base == taxable to the unit.
            const int64_t grossBase = units(value(w.grossUnits) / w.factor);
            std::vector<int64_t> grossTaxes;
            taxUnits(line, grossBase, grossTaxes);
            baseUnits = w.grossUnits - sum(grossTaxes);
        }
        f.base = baseUnits;
        if (w.billShareGross != 0) {
            f.lineDiscount = w.lineDiscBase;
            f.billDiscount = baseUnits - taxable - w.lineDiscBase;
        } else {
            f.lineDiscount = baseUnits - taxable;
            f.billDiscount = 0;
        }
        f.d1 = netGross;
        r.taxable = value(taxable);
    }

    r.base = value(f.base);
    r.lineDiscount = value(f.lineDiscount);
    r.billDiscount = value(f.billDiscount);
    r.lineTaxes.reserve(line.taxes.size());
    for (size_t i = 0; i < line.taxes.size(); ++i)
        r.lineTaxes.push_back(LineTaxAmount{line.taxes[i], value(f.taxes[i])});
    r.d1 = value(f.d1);
    r.d2 = value(w.grossUnits);
    return f;
}

size_t BillCalculator::KeyHash::operator()(const QString &s) const noexcept
{
    uint64_t h = 1469598103934665603ull;
    for (const QChar c : s) {
        h ^= c.unicode();
        h *= 1099511628211ull;
    }
    return size_t(h);
}

void BillCalculator::equaliseSameRate(Buckets &buckets)
{
    // Group keys by rate, groups in order of their first key.
    std::vector<std::pair<double, std::vector<Bucket *>>> groups;
    for (Bucket &b : buckets.order) {
        auto it = std::find_if(groups.begin(), groups.end(),
                               [&](const auto &g) { return g.first == b.tax.rate; });
        if (it == groups.end()) groups.push_back({b.tax.rate, {&b}});
        else it->second.push_back(&b);
    }
    for (auto &[rate, members] : groups) {
        if (members.size() < 2) continue;
        int64_t total = 0;
        for (const Bucket *b : members) total += b->amount;
        const auto n = int64_t(members.size());
        const int64_t q = total / n; // truncates toward zero
        int64_t r = total - q * n;   // takes the sign of the total
        // The left-over units go one each to the first keys, so the group
        // still adds up to its lines' tax, for a refund as for a sale.
        for (Bucket *b : members) {
            b->amount = q;
            if (r > 0) {
                b->amount += 1;
                --r;
            } else if (r < 0) {
                b->amount -= 1;
                ++r;
            }
        }
    }
}

std::vector<double> BillCalculator::billDiscountShares(const std::vector<BillLine> &lines,
                                                      const BillDiscount &discount) const
{
    std::vector<Work> works;
    works.reserve(lines.size());
    for (const auto &line : lines) works.push_back(prepare(line));
    allocateBillDiscount(works, discount);
    std::vector<double> shares;
    shares.reserve(works.size());
    // The exact share where it rounds to the line's whole units, else the
    // nearest that does: a line keeps it per unit, and a share rounded
    // first would carry its rounding into every unit added later.
    constexpr double kPin = 0.49;
    for (const Work &w : works) {
        if (w.billShare == 0) {
            shares.push_back(0);
            continue;
        }
        const double share = double(w.billShare);
        const double exact = std::clamp(w.billShareExact, share - kPin, share + kPin);
        shares.push_back(exact / std::pow(10.0, money_.decimals()));
    }
    return shares;
}

BillResult BillCalculator::calculate(const std::vector<BillLine> &lines, const BillCharges &charges,
                                     const BillDiscount &discount) const
{
    std::vector<Work> works;
    works.reserve(lines.size());
    for (const auto &line : lines) works.push_back(prepare(line));

    allocateBillDiscount(works, discount);

    BillResult result;
    result.lines.reserve(works.size());
    int64_t baseSum = 0, lineDiscSum = 0, billDiscSum = 0, d1Sum = 0;
    Buckets buckets;
    for (auto &w : works) {
        Finished f = finish(w);
        baseSum += f.base;
        lineDiscSum += f.lineDiscount;
        billDiscSum += f.billDiscount;
        d1Sum += f.d1;
        const auto &taxes = w.line->taxes;
        for (size_t i = 0; i < taxes.size(); ++i) {
            auto [it, isNew] = buckets.index.try_emplace(taxes[i].key(), buckets.order.size());
            if (isNew) buckets.order.push_back(Bucket{taxes[i], 0});
            buckets.order[it->second].amount += f.taxes[i];
        }
        result.lines.push_back(std::move(f.result));
    }

    const int64_t service = charges.servicePercent > 0
        ? units(value(baseSum) * charges.servicePercent / 100)
        : units(charges.serviceAmount);
    int64_t total = d1Sum + service + units(charges.charge2) + units(charges.charge3);
    const int64_t percentCharge =
        charges.totalPercent > 0 ? units(value(total) * charges.totalPercent / 100) : 0;
    total += percentCharge;

    equaliseSameRate(buckets);

    const int64_t payable = units(roundRule_.apply(value(total)));

    result.baseTotal = value(baseSum);
    result.lineDiscountTotal = value(lineDiscSum);
    result.billDiscountTotal = value(billDiscSum);
    result.taxBuckets.reserve(buckets.order.size());
    for (const Bucket &b : buckets.order) result.taxBuckets.push_back(TaxBucket{b.tax, value(b.amount)});
    result.serviceCharge = value(service);
    result.percentCharge = value(percentCharge);
    result.roundOff = value(payable - total);
    result.payable = value(payable);
    return result;
}

BillCalculator::Rounded BillCalculator::roundedAgain(double left, double roundOff) const
{
    const int64_t before = std::max<int64_t>(0, units(left) - units(roundOff));
    const int64_t payable = units(roundRule_.apply(value(before)));
    return Rounded{value(payable), value(payable - before)};
}
