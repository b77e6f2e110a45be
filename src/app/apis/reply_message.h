#pragma once
// The server's own words in a reply: its "message" as text, empty when the
// reply has none (absent or null), so a caller can fall back to its own.

#include "model/record_rules.h"

namespace api {

inline QString replyMessage(const Json &reply)
{
    return reply.is_object() ? rec::textFormOrWhenNull(reply, "message", QString()) : QString();
}

} // namespace api
