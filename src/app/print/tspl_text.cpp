/*
 * Filters the text in one pass over its UTF-16 units; surrogate pairs match none of the special
 * cases and so pass through whole.
 */
#include "print/tspl_text.h"

QString tsplText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'"') out += QStringLiteral("\\[\"]");
        else if (u == u'\r' || u == u'\n' || u == u'\t') out += QLatin1Char(' ');
        else if (u < 0x20 || (u >= 0x7f && u <= 0x9f) || u == 0x2028 || u == 0x2029) continue;
        else out += c;
    }
    return out;
}
