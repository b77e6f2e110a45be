#include "model/record_rules.h"
#include "model/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace rec {

namespace {

// A value of a few decimals (a price, a rate) written as its digits
// without the general shortest-digits search: the decimal m / 10^j, tried
// for the fewest decimals first, is exact when the division gives v back;
// then no shorter text does. Below 1e11 with at most four decimals the
// nearest m is the right one. False where the general form is needed.
bool appendFewDecimals(std::string &out, double v)
{
    static constexpr double kScale[] = {1, 10, 100, 1000, 10000};
    const double a = std::fabs(v);
    if (!(a >= 1e-4 && a < 1e11)) return false;
    for (int j = 0; j < 5; ++j) {
        const double m = std::nearbyint(a * kScale[j]);
        if (m / kScale[j] != a) continue;
        const auto whole = static_cast<uint64_t>(m);
        const uint64_t scale = static_cast<uint64_t>(kScale[j]);
        char buf[32];
        char *p = buf;
        if (v < 0) *p++ = '-';
        p = std::to_chars(p, buf + sizeof buf, whole / scale).ptr;
        *p++ = '.';
        if (j == 0) {
            *p++ = '0';
        } else {
            uint64_t frac = whole % scale;
            for (int d = j - 1; d >= 0; --d) {
                p[d] = char('0' + frac % 10);
                frac /= 10;
            }
            p += j;
        }
        out.append(buf, size_t(p - buf));
        return true;
    }
    return false;
}

} // namespace

void appendNumberText(std::string &out, double v)
{
    if (appendFewDecimals(out, v)) return;
    if (std::isnan(v)) return void(out += "NaN");
    if (std::isinf(v)) return void(out += v > 0 ? "Infinity" : "-Infinity");
    if (v == 0) return void(out += std::signbit(v) ? "-0.0" : "0.0");

    // Shortest round-trip digits and exponent, from the scientific form.
    char buf[64];
    const char *end = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific).ptr;
    const char *p = buf;
    if (*p == '-') {
        out += '-';
        ++p;
    }
    char digits[32];
    size_t n = 0;
    for (; p < end && *p != 'e'; ++p)
        if (*p != '.') digits[n++] = *p;
    int exp10 = 0;
    std::from_chars(p + 1 + (p[1] == '+'), end, exp10);
    if (exp10 >= 21 || exp10 <= -7) {
        out += digits[0];
        if (n > 1) {
            out += '.';
            out.append(digits + 1, n - 1);
        }
        out += exp10 >= 0 ? "e+" : "e-";
        out += std::to_string(std::abs(exp10));
    } else if (exp10 < 0) {
        out += "0.";
        out.append(size_t(-exp10 - 1), '0');
        out.append(digits, n);
    } else {
        const size_t intLen = size_t(exp10) + 1;
        if (n <= intLen) {
            out.append(digits, n);
            out.append(intLen - n, '0');
            out += ".0";
        } else {
            out.append(digits, intLen);
            out += '.';
            out.append(digits + intLen, n - intLen);
        }
    }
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
        return Json::parse(text.toStdString());
    } catch (const Json::exception &e) {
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
