/*
 * Scans the text once, refusing it at the first character that is neither an ASCII digit nor the
 * first point.
 */
#include "helper/decimal_text.h"

namespace decimaltext {

bool isNumber(const QString &text)
{
    bool digit = false, point = false;
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9') digit = true;
        else if (c == u'.' && !point) point = true;
        else return false;
    }
    return digit;
}

} // namespace decimaltext
