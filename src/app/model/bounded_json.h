#pragma once
// JSON read from the network (the LAN server, the notification socket, the
// outlet server's replies) with a cap on nesting. The parser itself keeps
// its own stack, but copying, dumping or walking a value recurses once per
// level: a few hundred kilobytes of "[" overflow any thread's stack. Text
// nested past the cap is refused while it is read, so no such value is ever
// built.

#include "model/record_rules.h"

#include <stdexcept>
#include <string_view>

namespace rec {

// Far above any record we exchange (a sale is some six levels deep), far
// below what a recursion of this depth costs on a 1 MB stack.
constexpr int kMaxJsonDepth = 64;

class JsonTooDeep : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// As Json::parse (Json::parse_error on bad JSON, trailing text included),
// and JsonTooDeep when objects and arrays nest past maxDepth.
Json parseBounded(std::string_view text, int maxDepth = kMaxJsonDepth);
// The same without exceptions: a discarded value (is_discarded()) on bad or
// too deep JSON.
Json parseBoundedOrDiscarded(std::string_view text, int maxDepth = kMaxJsonDepth) noexcept;

} // namespace rec
