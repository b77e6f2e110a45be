#include "billing/round_rule.h"

#include <cmath>
#include <cstdint>

namespace {

// Thousandths of a unit, nudged away from zero, halves away from zero.
int64_t thousandths(double x)
{
    const double scaled = x * 1000;
    return std::llround(scaled + (scaled >= 0 ? 0.000001 : -0.000001));
}

} // namespace

double RoundRule::apply(double x) const
{
    if (!enabled || !(interval > 0) || tag < 1 || tag > 4) return x;
    // Amounts whose thousandths do not fit in 64 bits (and NaN) are left alone.
    if (!(std::fabs(x) < 9e15) || !(interval < 9e15)) return x;
    const int64_t c = thousandths(interval);
    if (c <= 0) return x;
    const int64_t v = thousandths(x);
    const int64_t a = v < 0 ? -v : v;
    const int64_t rest = a % c;
    if (rest == 0) return x;
    const int64_t low = a - rest;
    const bool positive = x > 0;
    int64_t out = low;
    switch (tag) {
    case 1: out = 2 * rest >= c ? low + c : low; break;
    case 2: out = 2 * rest > c ? low + c : low; break;
    case 3: out = positive ? low + c : low; break;
    case 4: out = positive ? low : low + c; break;
    }
    return (x < 0 ? -double(out) : double(out)) / 1000;
}
