/*
 * Judges an edited text without keeping state: one rule matches it against a pattern, the other
 * rebuilds it character by character.
 */
#include "ui/common/decimal_text_input_formatter.h"

#include <QRegularExpression>

TextEditingValue DecimalTextInputFormatter::formatEditUpdate(const TextEditingValue &oldValue,
                                                             const TextEditingValue &newValue) const
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9]*\\.?[0-9]*"));
    const auto m = pattern.match(newValue.text);
    // The pattern also matches a mere prefix, so the length decides: "1.2.3" captures 3 of 5
    // characters and is refused.
    if (m.hasMatch() && m.capturedLength() == newValue.text.size()) return newValue;
    return oldValue;
}

TextEditingValue DigitsOnlyFormatter::formatEditUpdate(const TextEditingValue &,
                                                       const TextEditingValue &newValue) const
{
    QString out;
    int start = newValue.selectionStart, end = newValue.selectionEnd;
    int newStart = 0, newEnd = 0;
    for (int i = 0; i < newValue.text.size(); ++i) {
        const QChar c = newValue.text.at(i);
        const bool keep = c >= u'0' && c <= u'9';
        if (keep) out.append(c);
        // Each selection end counts the digits kept before it: "1a2" with the cursor at 2 gives
        // "12" with it at 1.
        if (i < start && keep) ++newStart;
        if (i < end && keep) ++newEnd;
    }
    return {out, newStart, newEnd};
}
