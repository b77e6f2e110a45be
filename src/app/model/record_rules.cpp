#include "model/record_rules.h"
#include "model/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace rec {

namespace {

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

} // namespace

void appendNumberText(std::string &out, double v)
{
    if (appendFewDecimals(out, v)) return;
    if (std::isnan(v)) return void(out += "NaN");
    if (std::isinf(v)) return void(out += v > 0 ? "Infinity" : "-Infinity");
    if (v == 0) return void(out += std::signbit(v) ? "-0.0" : "0.0");

    // Shortest round-trip digits and exponent, from the scientific form,
    // written into one buffer and appended once.
    char buf[64];
    const char *end = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific).ptr;
    char text[64];
    char *o = text;
    const char *p = buf;
    if (*p == '-') *o++ = *p++;
    char digits[32];
    size_t n = 0;
    for (; p < end && *p != 'e'; ++p)
        if (*p != '.') digits[n++] = *p;
    int exp10 = 0;
    std::from_chars(p + 1 + (p[1] == '+'), end, exp10);
    const auto put = [&o](const char *from, size_t count) {
        std::memcpy(o, from, count);
        o += count;
    };
    if (exp10 >= 21 || exp10 <= -7) {
        *o++ = digits[0];
        if (n > 1) {
            *o++ = '.';
            put(digits + 1, n - 1);
        }
        *o++ = 'e';
        *o++ = exp10 >= 0 ? '+' : '-';
        o = std::to_chars(o, text + sizeof text, std::abs(exp10)).ptr;
    } else if (exp10 < 0) {
        *o++ = '0';
        *o++ = '.';
        for (int z = 1; z < -exp10; ++z) *o++ = '0';
        put(digits, n);
    } else {
        const size_t intLen = size_t(exp10) + 1;
        if (n <= intLen) {
            put(digits, n);
            for (size_t z = n; z < intLen; ++z) *o++ = '0';
            *o++ = '.';
            *o++ = '0';
        } else {
            put(digits, intLen);
            *o++ = '.';
            put(digits + intLen, n - intLen);
        }
    }
    out.append(text, size_t(o - text));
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
