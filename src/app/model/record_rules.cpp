#include "model/record_rules.h"
#include "model/number_text.h"
#include "model/bounded_json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace rec {

namespace {

constexpr uint64_t kPow10[] = {1ull, 10ull, 100ull, 1000ull, 10000ull, 100000ull, 1000000ull, 10000000ull,
                               100000000ull, 1000000000ull, 10000000000ull, 100000000000ull, 1000000000000ull,
                               10000000000000ull, 100000000000000ull, 1000000000000000ull, 10000000000000000ull,
                               100000000000000000ull, 1000000000000000000ull, 10000000000000000000ull};

// A value of a few decimals (a price, a rate) written as its digits
// without the general shortest-digits search. Below 1e11 four decimals are
// further apart than two neighbouring doubles, so at most one decimal of
// four places reads back as v: the nearest to v * 10^4, which is exact when
// the division gives v back. Its trailing zeros dropped, it is the text of
// the fewest decimals. False where the general form is needed.
bool appendFewDecimals(std::string &out, double v)
{
    const double a = std::fabs(v);
    if (!(a >= 1e-4 && a < 1e11)) return false;
    // a * 10^4 < 2^53: adding a half and truncating rounds it (a tie or an
    // error of one is caught by the check).
    const auto m = static_cast<uint64_t>(a * 1e4 + 0.5);
    if (static_cast<double>(m) / 1e4 != a) return false;
    char buf[32];
    char *p = buf;
    if (v < 0) *p++ = '-';
    p = std::to_chars(p, buf + sizeof buf, m / 10000).ptr;
    *p++ = '.';
    unsigned frac = unsigned(m % 10000);
    if (frac == 0) {
        *p++ = '0';
    } else {
        int places = 4;
        while (frac % 10 == 0) {
            frac /= 10;
            --places;
        }
        for (int d = places - 1; d >= 0; --d) {
            p[d] = char('0' + frac % 10);
            frac /= 10;
        }
        p += places;
    }
    out.append(buf, size_t(p - buf));
    return true;
}

// The shortest round-trip digits of a (q, without trailing zeros, n of
// them) and the decimal exponent of the first, for magnitudes from 1e-5 below 1e15, as
// std::to_chars' shortest search gives them but without its general
// search; false for other values.
bool shortestDigits(double a, uint64_t &q, int &exp, int &n)
{
    if (!(a >= 1e-5 && a < 1e15)) return false;
    uint64_t bits;
    std::memcpy(&bits, &a, sizeof bits);
    const uint64_t fraction = bits & ((uint64_t(1) << 52) - 1);
    // A power of two has a narrower gap below it than above.
    if (fraction == 0) return false;
    const uint64_t m = fraction | uint64_t(1) << 52;
    using U = unsigned __int128;
    // a = m / 2^s, 3 <= s <= 70 in this range.
    const int s = 1075 - int(bits >> 52);
    const auto pow10 = [](int n) -> U { return n < 20 ? U(kPow10[n]) : U(kPow10[19]) * kPow10[n - 19]; };
    // a * 10^k with 17 digits before the point: t and r / 2^s. The decimal
    // exponent is floor(log10(2^b)) or one more.
    int e10 = ((int(bits >> 52) - 1023) * 78913) >> 18;
    int k = 16 - e10; // 1 <= k <= 22: m * 10^k < 2^127
    U x = U(m) * pow10(k);
    uint64_t t = uint64_t(x >> s);
    if (t >= kPow10[17]) {
        ++e10;
        --k;
        x = U(m) * pow10(k);
        t = uint64_t(x >> s);
    }
    const U r = x - (U(t) << s);
    const U half = U(1) << (s - 1);
    // A decimal reads back as a when nearer than half a unit of a's last
    // place: in these units, 2 * |decimal - a * 10^k| * 2^s < 10^k (at
    // exactly half, a's even significand wins the tie).
    const U bound = pow10(k);
    // Half a unit of a's last place in units of t, rounded down: a decimal
    // of fewer digits whose multiple lies further than one more from t
    // cannot read back as a (t is a * 10^k less below one unit).
    const uint64_t halfUnit = uint64_t(bound >> (s + 1));
    // The nearest decimal of 15, 16 and then 17 digits (ties to even, as
    // the shortest search breaks them): the first that reads back as a is
    // the shortest (at most one of 15 or fewer digits reads back as a).
    const auto nearest = [&](auto unitConstant) {
        constexpr uint64_t unit = decltype(unitConstant)::value;
        q = t / unit;
        const uint64_t rem = t % unit;
        if constexpr (unit != 1)
            if (std::min(rem, unit - rem) > halfUnit + 1) return false;
        bool up;
        if constexpr (unit == 1) up = r > half || (r == half && (q & 1));
        else up = 2 * rem > unit || (2 * rem == unit && (r != 0 || (q & 1)));
        q += up;
        const int64_t delta = int64_t(q * unit) - int64_t(t);
        const U diff = delta > 0 ? (U(uint64_t(delta)) << s) - r : r + (U(uint64_t(-delta)) << s);
        if (!(2 * diff < bound || (2 * diff == bound && (m & 1) == 0))) return false;
        // Rounded up to the next power of ten: one digit, one place up.
        constexpr int digits = 17 - (unit == 100 ? 2 : unit == 10 ? 1 : 0);
        exp = e10;
        n = digits;
        if (q == kPow10[digits]) {
            q = 1;
            n = 1;
            ++exp;
        }
        return true;
    };
    if (!nearest(std::integral_constant<uint64_t, 100>()) && !nearest(std::integral_constant<uint64_t, 10>()) &&
        !nearest(std::integral_constant<uint64_t, 1>()))
        return false;
    while (q % 10 == 0) {
        q /= 10;
        --n;
    }
    return true;
}

// The digits of q into the bytes before end.
void writeDigits(char *end, uint64_t q)
{
    static constexpr char kPairs[] = "0001020304050607080910111213141516171819202122232425262728293031323334353637383940"
                                     "414243444546474849505152535455565758596061626364656667686970717273747576777879"
                                     "8081828384858687888990919293949596979899";
    // Eight digits at a time by 32-bit steps, their four pairs apart (no
    // step waits on the one before).
    while (q >= 100000000) {
        const uint32_t low = uint32_t(q % 100000000);
        q /= 100000000;
        const uint32_t hi4 = low / 10000, lo4 = low % 10000;
        end -= 8;
        std::memcpy(end, kPairs + 2 * (hi4 / 100), 2);
        std::memcpy(end + 2, kPairs + 2 * (hi4 % 100), 2);
        std::memcpy(end + 4, kPairs + 2 * (lo4 / 100), 2);
        std::memcpy(end + 6, kPairs + 2 * (lo4 % 100), 2);
    }
    while (q >= 100) {
        const uint64_t pair = q % 100;
        q /= 100;
        end -= 2;
        std::memcpy(end, kPairs + 2 * pair, 2);
    }
    if (q >= 10) {
        end -= 2;
        std::memcpy(end, kPairs + 2 * q, 2);
    } else {
        *--end = char('0' + q);
    }
}

// The plain form (see appendGeneral) of a value shortestDigits takes.
bool appendShortestPlain(std::string &out, double v)
{
    uint64_t q;
    int exp, n;
    if (!shortestDigits(std::fabs(v), q, exp, n)) return false;
    char buf[48];
    char *o = buf;
    if (v < 0) *o++ = '-';
    if (exp < 0) {
        // "0.000" before the digits.
        *o++ = '0';
        *o++ = '.';
        for (int z = -exp - 1; z > 0; --z) *o++ = '0';
        writeDigits(o + n, q);
        o += n;
    } else if (n <= exp + 1) {
        // Digits, the zeros up to the point, ".0".
        writeDigits(o + n, q);
        o += n;
        for (int z = exp + 1 - n; z > 0; --z) *o++ = '0';
        *o++ = '.';
        *o++ = '0';
    } else {
        // The point after exp + 1 digits.
        writeDigits(o + n + 1, q);
        // Fewer than 16 bytes: no call for the move.
        for (int i = 0; i <= exp; ++i) o[i] = o[i + 1];
        o[exp + 1] = '.';
        o += n + 1;
    }
    out.append(buf, size_t(o - buf));
    return true;
}

} // namespace

char *shortestScientific(char *out, double v)
{
    uint64_t q;
    int exp, n;
    if (!shortestDigits(std::fabs(v), q, exp, n)) return nullptr;
    char *o = out;
    if (v < 0) *o++ = '-';
    // "d.ddd": the digits one place further, the first moved before the point.
    writeDigits(o + n + 1, q);
    o[0] = o[1];
    if (n > 1) o[1] = '.';
    o += n > 1 ? n + 1 : 1;
    *o++ = 'e';
    *o++ = exp < 0 ? '-' : '+';
    const int ae = exp < 0 ? -exp : exp;
    *o++ = char('0' + ae / 10);
    *o++ = char('0' + ae % 10);
    return o;
}

namespace {

// Shortest round-trip digits, from the scientific form ("d.ddde+XX"), laid
// out in its own buffer (room before it for "-0.00000"): the plain form
// from 1e-6 below 1e21, the exponent form without leading zeros otherwise.
void appendGeneral(std::string &out, double v)
{
    char buf[64];
    char *end = std::to_chars(buf + 24, buf + sizeof buf, v, std::chars_format::scientific).ptr;
    char *p = buf + 24;
    const bool negative = *p == '-';
    p += negative;
    // The exponent: 'e', its sign and two or three digits.
    char *e = end - 4;
    if (*e != 'e') --e;
    const bool expNegative = e[1] == '-';
    int exp10 = 0;
    for (const char *d = e + 2; d < end; ++d) exp10 = exp10 * 10 + (*d - '0');
    if (expNegative) exp10 = -exp10;
    // The digits: p[0], then p[2..e) when there is a point.
    const size_t frac = e > p + 1 ? size_t(e - p - 2) : 0;
    const size_t n = frac + 1;
    char *o;
    char *from;
    if (exp10 >= 21 || exp10 <= -7) {
        from = p - negative;
        o = e;
        *o++ = 'e';
        *o++ = expNegative ? '-' : '+';
        o = std::to_chars(o, buf + sizeof buf, expNegative ? -exp10 : exp10).ptr;
    } else if (exp10 < 0) {
        // "0.000" before the digits: written into the room before them.
        const size_t zeros = size_t(-exp10) - 1;
        if (frac) std::memmove(p + 1, p + 2, frac);
        from = p - 2 - zeros;
        from[0] = '0';
        from[1] = '.';
        std::memset(from + 2, '0', zeros);
        o = p + n;
        if (negative) *--from = '-';
    } else {
        const size_t intLen = size_t(exp10) + 1;
        from = p - negative;
        if (n <= intLen) {
            // Digits, the zeros up to the point, ".0".
            if (frac) std::memmove(p + 1, p + 2, frac);
            o = p + n;
            std::memset(o, '0', intLen - n);
            o += intLen - n;
            *o++ = '.';
            *o++ = '0';
        } else {
            // The point moved right by exp10 places.
            std::memmove(p + 1, p + 2, size_t(exp10));
            p[intLen] = '.';
            o = e;
        }
    }
    out.append(from, size_t(o - from));
}

} // namespace

void appendNumberText(std::string &out, double v)
{
    if (appendFewDecimals(out, v)) return;
    if (appendShortestPlain(out, v)) return;
    if (std::isnan(v)) return void(out += "NaN");
    if (std::isinf(v)) return void(out += v > 0 ? "Infinity" : "-Infinity");
    if (v == 0) return void(out += std::signbit(v) ? "-0.0" : "0.0");

    appendGeneral(out, v);
}

QString numberText(double v)
{
    std::string out;
    appendNumberText(out, v);
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

QString textForm(const Json &v)
{
    switch (v.type()) {
    case Json::value_t::null: return QStringLiteral("null");
    case Json::value_t::string: return qs(v.get_ref<const std::string &>());
    case Json::value_t::boolean: return v.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    case Json::value_t::number_integer: return QString::number(v.get<int64_t>());
    case Json::value_t::number_unsigned: return QString::number(v.get<uint64_t>());
    case Json::value_t::number_float: return numberText(v.get<double>());
    default: return dump(v);
    }
}

static const Json *member(const Json &obj, const char *key)
{
    if (!obj.is_object()) throw RecordTypeError("not an object");
    auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
}

OptText text(const Json &obj, const char *key)
{
    const Json *m = member(obj, key);
    if (!m || m->is_null()) return std::nullopt;
    if (!m->is_string()) throw RecordTypeError(std::string("member ") + key + " is not a text");
    return qs(m->get_ref<const std::string &>());
}

QString textForm(const Json &obj, const char *key)
{
    const Json *m = member(obj, key);
    return m ? textForm(*m) : QStringLiteral("null");
}

OptText textFormIfPresent(const Json &obj, const char *key)
{
    const Json *m = member(obj, key);
    if (!m) return std::nullopt;
    return textForm(*m);
}

QString textFormOr(const Json &obj, const char *key, const QString &orElse)
{
    const Json *m = member(obj, key);
    return m ? textForm(*m) : orElse;
}

QString textFormOrWhenNull(const Json &obj, const char *key, const QString &orElse)
{
    const Json *m = member(obj, key);
    return (m && !m->is_null()) ? textForm(*m) : orElse;
}

const Json &requireObject(const Json &v, const char *what)
{
    if (!v.is_object()) throw RecordTypeError(std::string("element of ") + what + " is not an object");
    return v;
}

std::optional<int64_t> wholeNumber(const Json &obj, const char *key, bool allowText)
{
    const Json *m = member(obj, key);
    if (!m || m->is_null()) return std::nullopt;
    if (m->is_number_integer()) return m->get<int64_t>();
    if (allowText && m->is_string()) {
        bool ok = false;
        const qlonglong n = qs(m->get_ref<const std::string &>()).trimmed().toLongLong(&ok);
        if (ok) return n;
    }
    throw RecordTypeError(std::string("member ") + key + " is not a whole number");
}

std::optional<bool> flag(const Json &obj, const char *key)
{
    const Json *m = member(obj, key);
    if (!m || m->is_null()) return std::nullopt;
    if (!m->is_boolean()) throw RecordTypeError(std::string("member ") + key + " is not a flag");
    return m->get<bool>();
}

Json parse(const QString &text)
{
    try {
        return parseBounded(text.toStdString());
    } catch (const Json::exception &e) {
        throw RecordTypeError(std::string("bad JSON: ") + e.what());
    } catch (const JsonTooDeep &e) {
        throw RecordTypeError(std::string("bad JSON: ") + e.what());
    }
}

QString dump(const Json &v)
{
    return qs(v.dump(-1, ' ', false, Json::error_handler_t::replace));
}

void appendJson(QString &out, const OptText &v)
{
    if (!v) {
        out += QLatin1String("null");
        return;
    }
    static const char16_t hex[] = u"0123456789abcdef";
    out += QLatin1Char('"');
    for (const QChar c : *v) {
        const char16_t u = c.unicode();
        switch (u) {
        case u'"': out += QLatin1String("\\\""); break;
        case u'\\': out += QLatin1String("\\\\"); break;
        case u'\b': out += QLatin1String("\\b"); break;
        case u'\t': out += QLatin1String("\\t"); break;
        case u'\n': out += QLatin1String("\\n"); break;
        case u'\f': out += QLatin1String("\\f"); break;
        case u'\r': out += QLatin1String("\\r"); break;
        default:
            if (u < 0x20) {
                // Other control characters as the document writes them: \u00xx.
                out += QLatin1String("\\u00");
                out += QChar(hex[u >> 4]);
                out += QChar(hex[u & 0xF]);
            } else {
                out += c;
            }
        }
    }
    out += QLatin1Char('"');
}

} // namespace rec
