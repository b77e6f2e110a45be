/*
 * Judges and subtracts the cash typed at settlement: isShort compares through Money::units, change
 * subtracts plain doubles, and both treat blank text or a lone point as nothing typed.
 */
#include "rules/cash_tender.h"

#include "helper/decimal_text.h"

namespace cashtender {

bool isShort(const Money &money, const QString &tendered, double payable)
{
    const QString t = tendered.trimmed();
    if (t.isEmpty() || t == QLatin1String(".")) return false;
    if (!decimaltext::isNumber(t)) return true;
    return money.units(t.toDouble()) < money.units(payable);
}

double change(const QString &tendered, double payable)
{
    const QString t = tendered.trimmed();
    if (t.isEmpty() || t == QLatin1String(".")) return 0;
    return Money::parse(t) - payable;
}

} // namespace cashtender
