#pragma once
// rec::numberText's text appended to UTF-8 bytes, for rows built without a
// string per value.

#include <string>

namespace rec {
void appendNumberText(std::string &out, double v);
}
