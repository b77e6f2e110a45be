#pragma once
// Member readers that several record files need beyond the shared rules of
// record_rules.h: a value taken in its text form only when set, a text with
// a fallback for a missing key, and a nested record only when set.

#include "model/record_rules.h"

#include <optional>

namespace rec {

// Text form when the value is not null; absent or null leaves it empty.
// Throws RecordTypeError when o is not an object.
OptText textFormIfSet(const Json &o, const char *key);
// Text when the key is present (null leaves it empty), else the fallback.
// Throws RecordTypeError when o is not an object.
OptText textOr(const Json &o, const char *key, const QString &orElse);

// A nested record when the member is there and not null; it must then be an object.
template <typename T>
std::optional<T> recordIfSet(const Json &o, const char *key)
{
    auto it = o.find(key);
    if (it == o.end() || it->is_null()) return std::nullopt;
    return T::fromJson(requireObject(*it, key));
}

} // namespace rec
