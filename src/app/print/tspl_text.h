#pragma once
// Text that goes between the double quotes of a TSPL command (TEXT, BLOCK,
// BARCODE, QRCODE ...). Item names and comments come from outside, so a raw
// quote or line break in them would end the string and let the rest run as
// printer commands.

#include <QString>

// The text as it may stand inside "...": a double quote becomes TSPL's
// escape \["], carriage returns, line feeds and tabs become a blank, and
// every other control character (C0, DEL, C1, line and paragraph
// separators) is dropped. The quotes themselves are the caller's.
QString tsplText(const QString &text);
