#pragma once
// The reading and writing rules every record shares, so each record's
// fromJson/toJson/fromMap/toMap is a plain list of calls to these.

#include <QByteArray>
#include <QString>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

using Json = nlohmann::ordered_json;
using OptText = std::optional<QString>;

// A value of the wrong kind in a record being read. Records never catch it;
// the caller at a subsystem edge turns it into the result its screen expects.
class RecordTypeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline QString qs(const std::string &s) { return QString::fromStdString(s); }
inline std::string ss(const QString &s) { return s.toStdString(); }

namespace rec {

// An object of a document parsed by simdjson (fast_record_rules.h).
class FastObject;

// Shortest decimal text that reads back as the same double; a whole number
// keeps ".0" (12.0 -> "12.0"), large and tiny magnitudes use an exponent
// ("1e+21", "1e-7"), NaN and infinities give "NaN", "Infinity", "-Infinity".
QString numberText(double v);

// The text form of any JSON value: a text unchanged, integers as digits,
// doubles as numberText, booleans "true"/"false", null "null", lists and
// objects as their compact JSON text.
QString textForm(const Json &v);

// --- reading from a JSON object -------------------------------------------
// text: must be a string; absent or null gives an empty field.
OptText text(const Json &obj, const char *key);
// text form: absent or null gives "null".
QString textForm(const Json &obj, const char *key);
// text form if present: empty field when the key is absent; null gives "null".
OptText textFormIfPresent(const Json &obj, const char *key);
// text form, else D: D when the key is absent; null still gives "null".
QString textFormOr(const Json &obj, const char *key, const QString &orElse);
// text form, but an absent key or null gives D.
QString textFormOrWhenNull(const Json &obj, const char *key, const QString &orElse);
// A JSON value that must be an object to be read as a record.
const Json &requireObject(const Json &v, const char *what);
// A whole number (integer, or a text of digits when allowText); throws otherwise.
std::optional<int64_t> wholeNumber(const Json &obj, const char *key, bool allowText = false);
// A flag that must be a JSON bool when present.
std::optional<bool> flag(const Json &obj, const char *key);

// A list of records: built element by element when present and not null,
// each element must be a JSON object.
template <typename T, typename Reader>
std::optional<std::vector<T>> list(const Json &obj, const char *key, Reader read)
{
    if (!obj.is_object()) throw RecordTypeError("not an object");
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return std::nullopt;
    if (!it->is_array()) throw RecordTypeError(std::string("member ") + key + " is not a list");
    std::vector<T> out;
    out.reserve(it->size());
    for (const auto &e : *it) out.push_back(read(requireObject(e, key)));
    return out;
}

// --- writing JSON -----------------------------------------------------------
// An empty field is written as null.
inline Json j(const OptText &v) { return v ? Json(ss(*v)) : Json(nullptr); }
inline Json j(const QString &v) { return Json(ss(v)); }
inline Json j(const char *v) { return Json(v); }

template <typename T>
Json jlist(const std::optional<std::vector<T>> &items)
{
    if (!items) return Json(nullptr);
    Json arr = Json::array();
    for (const auto &e : *items) arr.push_back(e.toJson());
    return arr;
}
template <typename T>
Json jlist(const std::vector<T> &items)
{
    Json arr = Json::array();
    for (const auto &e : items) arr.push_back(e.toJson());
    return arr;
}

// --- JSON text --------------------------------------------------------------
Json parse(const QString &text);          // throws RecordTypeError on bad JSON
QString dump(const Json &v);              // compact UTF-8 JSON text
// v as dump(j(v)) writes it (null, or the text quoted and escaped), appended
// to out without building a document.
void appendJson(QString &out, const OptText &v);

} // namespace rec
