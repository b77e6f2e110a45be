#include "rules/amount_words.h"

#include "billing/money.h"

#include <QStringList>

#include <algorithm>

namespace {

const char *const kOnes[] = {"",        "One",     "Two",       "Three",    "Four",     "Five",    "Six",
                             "Seven",   "Eight",   "Nine",      "Ten",      "Eleven",   "Twelve",  "Thirteen",
                             "Fourteen", "Fifteen", "Sixteen",  "Seventeen", "Eighteen", "Nineteen"};
const char *const kTens[] = {"", "", "Twenty", "Thirty", "Forty", "Fifty", "Sixty", "Seventy", "Eighty", "Ninety"};

// n > 0.
QString positiveWords(uint64_t n)
{
    QStringList parts;
    if (n >= 10000000) {
        parts << positiveWords(n / 10000000) << QStringLiteral("Crore");
        n %= 10000000;
    }
    if (n > 99999) {
        parts << positiveWords(n / 100000) << QStringLiteral("Lakh");
        n %= 100000;
    }
    if (n > 999) {
        parts << positiveWords(n / 1000) << QStringLiteral("Thousand");
        n %= 1000;
    }
    if (n > 99) {
        parts << QString::fromLatin1(kOnes[n / 100]) << QStringLiteral("Hundred");
        n %= 100;
    }
    if (n > 19) {
        parts << QString::fromLatin1(kTens[n / 10]);
        n %= 10;
    }
    if (n > 0) parts << QString::fromLatin1(kOnes[n]);
    return parts.join(QLatin1Char(' '));
}

} // namespace

namespace AmountWords {

QString numToWords(int64_t n)
{
    if (n == 0) return QStringLiteral("Zero");
    if (n < 0) return QStringLiteral("Minus ") + positiveWords(uint64_t(0) - uint64_t(n));
    return positiveWords(uint64_t(n));
}

QString invoiceWords(double amount, int decimals)
{
    const int d = std::clamp(decimals, 0, 18);
    // Round at the outlet's decimals first, so words and printed figures agree.
    const double rounded = Money(d).r(amount);
    int64_t paise = 0;
    int64_t whole = 0;
    if (d == 0) {
        whole = Money(0).units(rounded);
    } else {
        const int64_t units = Money(2).units(rounded);
        whole = units / 100;
        paise = units % 100;
    }
    const bool negative = whole < 0 || paise < 0;
    if (whole < 0) whole = -whole;
    if (paise < 0) paise = -paise;
    QString text;
    if (whole != 0 || paise == 0) text = numToWords(whole);
    if (paise != 0) {
        if (!text.isEmpty()) text += QStringLiteral(" And ");
        text += numToWords(paise) + QStringLiteral(" Paise");
    }
    if (negative) text = QStringLiteral("Minus ") + text;
    return text.toUpper() + QStringLiteral(" ONLY");
}

} // namespace AmountWords
