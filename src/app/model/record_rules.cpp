#include "model/record_rules.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace rec {

QString numberText(double v)
{
    if (std::isnan(v)) return QStringLiteral("NaN");
    if (std::isinf(v)) return v > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    if (v == 0) return std::signbit(v) ? QStringLiteral("-0.0") : QStringLiteral("0.0");

    // Shortest round-trip digits and exponent, from the scientific form.
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    std::string sci(buf, res.ptr);
    const bool neg = sci[0] == '-';
    if (neg) sci.erase(0, 1);
    const auto epos = sci.find('e');
    std::string mant = sci.substr(0, epos);
    const int exp10 = std::atoi(sci.c_str() + epos + 1);
    std::string digits;
    for (char c : mant)
        if (c != '.') digits += c;

    std::string out;
    if (exp10 >= 21 || exp10 <= -7) {
        out = digits.substr(0, 1);
        if (digits.size() > 1) out += "." + digits.substr(1);
        out += "e";
        out += exp10 >= 0 ? "+" : "-";
        out += std::to_string(std::abs(exp10));
    } else if (exp10 < 0) {
        out = "0.";
        out.append(size_t(-exp10 - 1), '0');
        out += digits;
    } else {
        const size_t intLen = size_t(exp10) + 1;
        if (digits.size() <= intLen) {
            out = digits + std::string(intLen - digits.size(), '0') + ".0";
        } else {
            out = digits.substr(0, intLen) + "." + digits.substr(intLen);
        }
    }
    if (neg) out.insert(out.begin(), '-');
    return QString::fromLatin1(out.c_str());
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
