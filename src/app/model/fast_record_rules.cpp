/*
 * Gives simdjson values the same text, null and error rules that the Json readers use, so either
 * parser can feed the record templates. A FastObject lists an object's members once; the readers
 * look a key up through find and convert what they get. Keys and elements are views into the
 * simdjson document, so a FastObject must not be used after its parser is destroyed or parses
 * again. Bad types throw RecordTypeError, while FastReadUnsure marks a number this reader declines
 * to convert.
 */
#include "model/fast_record_rules.h"

#include <cmath>

namespace rec {

namespace {

// The length is passed along because a view need not end in a zero byte; the bytes are copied into
// the QString.
QString utf8(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

double checkedDouble(double d)
{
    // -0.0 == 0 is true, so only the sign bit tells negative zero apart. Plain 0.0 passes.
    if (d == 0 && std::signbit(d)) throw FastReadUnsure();
    return d;
}

} // namespace

FastObject::FastObject(simdjson::dom::object obj)
{
    // Repeated keys are all kept in document order, which find depends on.
    m_members.reserve(obj.size());
    for (const simdjson::dom::key_value_pair kv : obj) m_members.emplace_back(kv.key, kv.value);
}

// Returns null for a missing key, otherwise a pointer into m_members that lasts no longer than
// this object. For {"a":1,"a":2} it finds 2.
const simdjson::dom::element *FastObject::find(std::string_view key) const
{
    // From the end: the last of equal keys is the one the ordered parse keeps.
    for (auto it = m_members.rbegin(); it != m_members.rend(); ++it)
        if (it->first.size() == key.size() && it->first == key) return &it->second;
    return nullptr;
}

QString textForm(const simdjson::dom::element &v)
{
    using T = simdjson::dom::element_type;
    // The type is settled before each value_unsafe call, which does no check of its own. Lists and
    // objects fall to the default and become JSON text.
    switch (v.type()) {
    case T::NULL_VALUE: return QStringLiteral("null");
    case T::STRING: return utf8(v.get_string().value_unsafe());
    case T::BOOL: return v.get_bool().value_unsafe() ? QStringLiteral("true") : QStringLiteral("false");
    case T::INT64: return QString::number(qint64(v.get_int64().value_unsafe()));
    case T::UINT64: return QString::number(quint64(v.get_uint64().value_unsafe()));
    case T::DOUBLE: return numberText(checkedDouble(v.get_double().value_unsafe()));
    default: return dump(toJson(v));
    }
}

Json toJson(const simdjson::dom::element &v)
{
    using T = simdjson::dom::element_type;
    switch (v.type()) {
    case T::NULL_VALUE: return Json(nullptr);
    case T::STRING: {
        const std::string_view s = v.get_string().value_unsafe();
        // Copies the bytes, so the Json outlives the simdjson document.
        return Json(std::string(s));
    }
    case T::BOOL: return Json(v.get_bool().value_unsafe());
    case T::INT64: {
        // The ordered parser keeps a whole number without a sign unsigned.
        const int64_t n = v.get_int64().value_unsafe();
        // So 7 is stored unsigned and -7 signed.
        return n < 0 ? Json(n) : Json(uint64_t(n));
    }
    case T::UINT64: return Json(uint64_t(v.get_uint64().value_unsafe()));
    case T::DOUBLE: return Json(checkedDouble(v.get_double().value_unsafe()));
    case T::ARRAY: {
        Json arr = Json::array();
        simdjson::dom::array list;
        // get returns an error code, where zero means success, hence the negation.
        if (!v.get_array().get(list))
            for (simdjson::dom::element e : list) arr.push_back(toJson(e));
        return arr;
    }
    case T::OBJECT: {
        // Of equal keys the last value, at the place of the first.
        Json obj = Json::object();
        simdjson::dom::object members;
        if (!v.get_object().get(members))
            for (const simdjson::dom::key_value_pair kv : members) obj[std::string(kv.key)] = toJson(kv.value);
        return obj;
    }
    }
    return Json(nullptr);
}

OptText text(const FastObject &obj, const char *key)
{
    const simdjson::dom::element *m = obj.find(key);
    // Missing and null both count as absent; an empty text is still a value.
    if (!m || m->is_null()) return std::nullopt;
    if (!m->is_string()) throw RecordTypeError(std::string("member ") + key + " is not a text");
    return utf8(m->get_string().value_unsafe());
}

QString textForm(const FastObject &obj, const char *key)
{
    const simdjson::dom::element *m = obj.find(key);
    return m ? textForm(*m) : QStringLiteral("null");
}

OptText textFormIfPresent(const FastObject &obj, const char *key)
{
    const simdjson::dom::element *m = obj.find(key);
    if (!m) return std::nullopt;
    return textForm(*m);
}

QString textFormOr(const FastObject &obj, const char *key, const QString &orElse)
{
    const simdjson::dom::element *m = obj.find(key);
    // Null is present, so it gives "null" and not orElse.
    return m ? textForm(*m) : orElse;
}

QString textFormOrWhenNull(const FastObject &obj, const char *key, const QString &orElse)
{
    const simdjson::dom::element *m = obj.find(key);
    return (m && !m->is_null()) ? textForm(*m) : orElse;
}

std::optional<int64_t> integerIfPresent(const FastObject &obj, const char *key)
{
    const simdjson::dom::element *m = obj.find(key);
    if (!m) return std::nullopt;
    if (m->type() == simdjson::dom::element_type::INT64) return m->get_int64().value_unsafe();
    // simdjson uses UINT64 only above the int64 range, so such a value wraps: 18446744073709551615
    // becomes -1.
    if (m->type() == simdjson::dom::element_type::UINT64) return int64_t(m->get_uint64().value_unsafe());
    // Called only for its throw: -0.0 raises FastReadUnsure, and other doubles, even 3.0, go on to
    // the type error.
    if (m->is_double()) checkedDouble(m->get_double().value_unsafe());
    throw RecordTypeError(std::string("member ") + key + " is not a whole number");
}

std::optional<int64_t> integerIfPresent(const Json &obj, const char *key)
{
    if (!obj.is_object()) throw RecordTypeError("not an object");
    const auto it = obj.find(key);
    if (it == obj.end()) return std::nullopt;
    // Null is refused too; only a missing key gives an absent result.
    if (!it->is_number_integer()) throw RecordTypeError(std::string("member ") + key + " is not a whole number");
    return it->get<int64_t>();
}

} // namespace rec
