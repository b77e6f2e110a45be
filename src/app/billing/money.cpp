/*
 * Converts amounts between doubles, whole minor units and text. units() is the one place where
 * rounding happens: fmt() takes its digits from the integer it returns, and fromUnits() divides by
 * the same scale_, so printed and rounded values agree. parse() stands apart as a static function
 * that needs no scale; it lets isDecimalNumber() check the whole text before std::from_chars
 * converts it.
 */
#include "billing/money.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace {

int64_t pow10(int n)
{
    int64_t p = 1;
    for (int i = 0; i < n; ++i) p *= 10;
    return p;
}

// Decimal number grammar: [sign] (digits [. [digits]] | . digits) [e [sign] digits].
bool isDecimalNumber(const std::string &s)
{
    size_t i = 0;
    const size_t n = s.size();
    auto digits = [&]() {
        const size_t start = i;
        while (i < n && s[i] >= '0' && s[i] <= '9') ++i;
        return i - start;
    };
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    size_t mantissa = digits();
    if (i < n && s[i] == '.') {
        ++i;
        mantissa += digits();
    }
    // "5." and ".5" both pass because digits on either side of the point are counted together; "."
    // and "-" stop here.
    if (mantissa == 0) return false;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
        if (digits() == 0) return false;
    }
    return i == n;
}

} // namespace

// scale_ is computed from the clamped decimals_, which works because members are initialised in
// declaration order and decimals_ is declared first.
Money::Money(int decimals)
    : decimals_(std::clamp(decimals, 0, 18)), scale_(pow10(decimals_))
{
}

int64_t Money::units(double x) const
{
    if (!std::isfinite(x)) return 0;
    double scaled = x * double(scale_);
    // Binary doubles often land just under a half: with 2 decimals, 1.005 scales to
    // 100.49999999999999, and the nudge lifts it past 100.5 so that it rounds to 101 units instead
    // of 100.
    scaled += scaled >= 0 ? 0.0000001 : -0.0000001;
    // Beyond the 64-bit range llround has no defined result; hold at the ends.
    constexpr double limit = 9223372036854774784.0; // largest double below 2^63
    if (scaled >= limit) return std::numeric_limits<int64_t>::max();
    if (scaled <= -limit) return std::numeric_limits<int64_t>::min();
    return std::llround(scaled);
}

double Money::fromUnits(int64_t u) const
{
    return double(u) / double(scale_);
}

QString Money::fmt(double x) const
{
    const int64_t u = units(x);
    const bool negative = u < 0;
    // Unsigned so that the most negative value has a magnitude too.
    const uint64_t mag = negative ? uint64_t(0) - uint64_t(u) : uint64_t(u);
    const uint64_t scale = uint64_t(scale_);
    QString out;
    if (negative) out += QLatin1Char('-');
    out += QString::number(mag / scale);
    if (decimals_ > 0) {
        out += QLatin1Char('.');
        // The remainder is padded with zeros to the full width: 12.05 gives 1205 units, remainder
        // 5, printed as "05".
        out += QStringLiteral("%1").arg(mag % scale, decimals_, 10, QLatin1Char('0'));
    }
    return out;
}

double Money::parse(const std::optional<QString> &text)
{
    if (!text) return 0;
    std::string s = text->trimmed().toStdString();
    // std::from_chars would also accept words such as "inf" and "nan", so the grammar is checked
    // first. Passing it also means s is not empty, which the s[0] below relies on.
    if (!isDecimalNumber(s)) return 0;
    if (s[0] == '+') s.erase(0, 1); // from_chars takes no plus sign
    double v = 0;
    const auto res = std::from_chars(s.data(), s.data() + s.size(), v);
    if (res.ec != std::errc() || res.ptr != s.data() + s.size() || !std::isfinite(v)) return 0;
    return v;
}
