/*
 * Both readers reject a non-object before looking up the key, because find and contains would
 * otherwise report it as a key that is merely missing.
 */
#include "model/record_members.h"

namespace rec {

OptText textFormIfSet(const Json &o, const char *key)
{
    if (!o.is_object()) throw RecordTypeError("not an object");
    auto it = o.find(key);
    if (it == o.end() || it->is_null()) return std::nullopt;
    return textForm(*it);
}

OptText textOr(const Json &o, const char *key, const QString &orElse)
{
    if (!o.is_object()) throw RecordTypeError("not an object");
    return o.contains(key) ? text(o, key) : OptText(orElse);
}

} // namespace rec
