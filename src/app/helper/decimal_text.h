#pragma once
// The check every decimal field makes before its text goes anywhere. The
// decimal input filter must let "" and "." through on the way to a number,
// so a field cannot take what the filter left as a number.

#include <QString>

namespace decimaltext {

// ASCII digits with at most one point and at least one digit: "5", "5.",
// ".5" and "0" are numbers; "", ".", "-1" and "1e3" are not (no sign and no
// exponent: the filter lets neither be typed, and the server takes neither
// as an amount).
bool isNumber(const QString &text);

} // namespace decimaltext
