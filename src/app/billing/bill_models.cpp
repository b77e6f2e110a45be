/*
 * Works out what the bill records do not store themselves: the key that merges equal taxes, their
 * summed rates and amounts, and a discount type's text.
 */
#include "billing/bill_models.h"

#include "model/record_rules.h"

QString BillTax::key() const
{
    if (!id.isEmpty()) return id;
    // Keeping the rate in the key stops same-named taxes at 5 and 12 percent from merging.
    return name + QLatin1Char('|') + rec::numberText(rate);
}

double BillLine::taxRate() const
{
    double sum = 0;
    for (const auto &t : taxes) sum += t.rate;
    return sum;
}

QString billDiscountTypeText(BillDiscountType type)
{
    switch (type) {
    case BillDiscountType::percent: return QStringLiteral("BillDiscountType.percent");
    case BillDiscountType::amount: return QStringLiteral("BillDiscountType.amount");
    case BillDiscountType::none: break;
    }
    return QStringLiteral("BillDiscountType.none");
}

double BillResult::tax() const
{
    double sum = 0;
    for (const auto &b : taxBuckets) sum += b.amount;
    return sum;
}
