/*
 * Builds in-store EAN-13 numbers and reads their seed back, both directions relying on the same
 * checkDigit.
 */
#include "rules/retail_barcode.h"

QString RetailBarcode::ean13FromSeed(int64_t seed)
{
    QString code = QStringLiteral("20") + QString::number(seed).rightJustified(10, QLatin1Char('0'));
    if (code.size() > 12) code.truncate(12);
    return code + checkDigit(code);
}

QString RetailBarcode::checkDigit(const QString &twelve)
{
    int sum = 0;
    for (qsizetype i = 0; i < twelve.size() && i < 12; ++i) {
        const QChar c = twelve[i];
        const int d = c >= QLatin1Char('0') && c <= QLatin1Char('9') ? c.unicode() - '0' : 0;
        // Even indexes weigh 1 and odd ones 3: "200000000001" sums to 2 + 3 * 1 = 5, so its check
        // digit is 5.
        sum += i % 2 == 0 ? d : 3 * d;
    }
    // The outer modulo turns 10 into 0 when the sum is a multiple of ten.
    return QString::number((10 - sum % 10) % 10);
}

std::optional<int64_t> RetailBarcode::seedOf(const QString &code)
{
    if (code.size() != 13 || !code.startsWith(QLatin1String("20"))) return std::nullopt;
    for (const QChar c : code)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
    if (code.right(1) != checkDigit(code.left(12))) return std::nullopt;
    return code.mid(2, 10).toLongLong();
}
