/*
 * Spells a billing amount as the words line of an invoice. invoiceWords turns the amount into
 * integer minor units, splits them into a whole part and a fraction, and has numToWords spell
 * them, with minorUnitName supplying the unit's name. numToWords settles zero and the sign, then
 * positiveWords does the spelling. No state is kept between calls.
 */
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
    // Each group is taken off the top, so the rest fits the smaller groups: 12345678 gives One
    // Crore, leaves 2345678 for Twenty Three Lakh, then 45678 for Forty Five Thousand, then 678.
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
    // Negating in unsigned arithmetic also covers the lowest int64_t, whose positive value does
    // not fit in int64_t.
    if (n < 0) return QStringLiteral("Minus ") + positiveWords(uint64_t(0) - uint64_t(n));
    return positiveWords(uint64_t(n));
}

QString minorUnitName(const QString &currency, int decimals)
{
    struct Unit {
        const char *names; // codes and symbols, '|'-separated, upper case
        int decimals;
        const char *minor;
    };
    static const Unit units[] = {
        {"INR|RS|RS.|\u20B9", 2, "Paise"},
        {"KWD|KD|BHD|BD|JOD|JD|IQD", 3, "Fils"},
        {"OMR|RO", 3, "Baisa"},
        {"TND|DT", 3, "Millimes"},
        {"LYD|LD", 3, "Dirhams"},
        {"AED", 2, "Fils"},
        {"SAR", 2, "Halalas"},
        {"QAR", 2, "Dirhams"},
        {"USD|$|EUR|\u20AC|AUD|CAD|SGD|NZD", 2, "Cents"},
        {"GBP|\u00A3", 2, "Pence"},
    };
    const QString key = currency.trimmed().toUpper();
    for (const Unit &u : units) {
        // Name and decimals must both match: KWD at 2 decimals finds no unit, and invoiceWords
        // then prints a fraction over 100.
        if (u.decimals != decimals) continue;
        if (QString::fromUtf8(u.names).split(QLatin1Char('|')).contains(key)) return QString::fromLatin1(u.minor);
    }
    // The till's home currency, when the outlet names none.
    if (key.isEmpty() && decimals == 2) return QStringLiteral("Paise");
    return {};
}

QString invoiceWords(double amount, int decimals, const QString &currency)
{
    // 10 to the power 18 is the largest power of ten that fits int64_t, the type of scale.
    const int d = std::clamp(decimals, 0, 18);
    // Rounded at the outlet's decimals, as the grand total shows it; the
    // fraction is that many minor units, never rounded again.
    const int64_t units = Money(d).units(amount);
    int64_t scale = 1;
    for (int i = 0; i < d; ++i) scale *= 10;
    int64_t whole = units / scale;
    int64_t minor = units % scale;
    // The sign is read from units because whole is 0 for -0.50: units of -50 give MINUS FIFTY
    // PAISE ONLY in rupees.
    const bool negative = units < 0;
    if (whole < 0) whole = -whole;
    if (minor < 0) minor = -minor;
    const QString unitName = minorUnitName(currency, d);
    QString text;
    // A zero whole part is spelled only when there is no fraction: 0.50 starts at its minor units,
    // while 0 still prints ZERO ONLY.
    if (whole != 0 || minor == 0) text = numToWords(whole);
    if (minor != 0) {
        if (!text.isEmpty()) text += QStringLiteral(" And ");
        if (unitName.isEmpty()) text += QString::number(minor) + QLatin1Char('/') + QString::number(scale);
        else text += numToWords(minor) + QLatin1Char(' ') + unitName;
    }
    if (negative) text = QStringLiteral("Minus ") + text;
    return text.toUpper() + QStringLiteral(" ONLY");
}

} // namespace AmountWords
