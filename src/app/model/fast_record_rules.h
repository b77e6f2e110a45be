#pragma once
// The reading rules of record_rules.h over a document parsed by simdjson
// instead of an ordered JSON document, for large replies read off the UI
// thread (catalogue pages). Same results and the same RecordTypeError texts
// as the ordered rules: of equal keys the last one counts, numbers keep
// their written kind (12 and 12.0), lists and objects read as text are
// written as the ordered document writes them.
//
// simdjson cannot tell every written number apart as the ordered parser
// does (a minus zero is a double to it; the ordered parser reads "-0" as a
// whole number); reading one throws FastReadUnsure, and the caller reads
// the reply the ordered way instead.

#include "model/record_rules.h"

#include <simdjson.h>

#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

class FastReadUnsure : public std::runtime_error {
public:
    FastReadUnsure() : std::runtime_error("value the fast reader cannot tell apart") {}
};

namespace rec {

// A JSON object with its members in hand for look-ups by key.
class FastObject {
public:
    explicit FastObject(simdjson::dom::object obj);
    // The member of this key (the last of equal keys), or nullptr.
    const simdjson::dom::element *find(std::string_view key) const;
    bool contains(const char *key) const { return find(key) != nullptr; }

private:
    std::vector<std::pair<std::string_view, simdjson::dom::element>> m_members;
};

// The text form of any value (see textForm(const Json &)).
QString textForm(const simdjson::dom::element &v);
// The value as an ordered JSON document, as the ordered parser builds it.
Json toJson(const simdjson::dom::element &v);

OptText text(const FastObject &obj, const char *key);
QString textForm(const FastObject &obj, const char *key);
OptText textFormIfPresent(const FastObject &obj, const char *key);
QString textFormOr(const FastObject &obj, const char *key, const QString &orElse);
QString textFormOrWhenNull(const FastObject &obj, const char *key, const QString &orElse);
// A member that must be a whole number when present (nothing when absent).
std::optional<int64_t> integerIfPresent(const FastObject &obj, const char *key);
std::optional<int64_t> integerIfPresent(const Json &obj, const char *key);

// A record read by the rules of the document it comes from.
template <typename T, typename J>
T readAs(const J &obj)
{
    if constexpr (std::is_same_v<J, Json>) return T::fromJson(obj);
    else return T::fromFast(obj);
}

template <typename T, typename Reader>
std::optional<std::vector<T>> list(const FastObject &obj, const char *key, Reader read)
{
    const simdjson::dom::element *m = obj.find(key);
    if (!m || m->is_null()) return std::nullopt;
    simdjson::dom::array arr;
    if (m->get_array().get(arr)) throw RecordTypeError(std::string("member ") + key + " is not a list");
    std::vector<T> out;
    out.reserve(arr.size());
    for (simdjson::dom::element e : arr) {
        simdjson::dom::object o;
        if (e.get_object().get(o)) throw RecordTypeError(std::string("element of ") + key + " is not an object");
        out.push_back(read(FastObject(o)));
    }
    return out;
}

} // namespace rec
