#pragma once
// rec::numberText's text appended to UTF-8 bytes, for rows built without a
// string per value.

#include <string>

namespace rec {
void appendNumberText(std::string &out, double v);
// std::to_chars' shortest scientific text of v ("1.2345e+02"), worked out
// without its general search for the values of a catalogue (magnitudes
// from 1e-5 below 1e15); the end of the text, or null (nothing written)
// for other values.
char *shortestScientific(char *out, double v);
}
