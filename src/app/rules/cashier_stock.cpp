/*
 * Decides what the cashier's stock dialog shows and allows. permissions turns the two settings
 * into the pair that mayChangePrice, mayAddStock and initialMode read; the text from taxFlag picks
 * the starting price and its label; updatedItem takes the changed record out of the server's
 * reply. Everything is computed from the arguments, with no state kept between calls.
 */
#include "rules/cashier_stock.h"

#include "helper/decimal_text.h"
#include "rules/entry_rules.h"
#include "rules/stock_document.h"

#include <cmath>

namespace cashierstock {

namespace {
QString orEmpty(const OptText &v) { return v.value_or(QString()); }
bool isWeight(const DishPojo &item) { return item.soldBy == QLatin1String("weight"); }
} // namespace

bool needsConversion(const DishPojo &item)
{
    // Absent unit ids count as equal empty texts, so an item with neither needs no conversion.
    return isWeight(item) && orEmpty(item.purchasedUnitId) != orEmpty(item.usedUnitId);
}

StockView stockView(const DishPojo &item, const QString &storedStock, const std::optional<UnitPojo> &unit)
{
    if (!isWeight(item)) return {storedStock, false};
    if (!needsConversion(item)) return {storedStock + QLatin1Char(' ') + orEmpty(item.usedUnitName), false};
    const std::optional<double> formula = entryrules::usedUnitsPerPurchased(item, unit.value_or(UnitPojo{}));
    const double stock = stockdoc::quantityOf(storedStock);
    const QString purchased = QLatin1Char(' ') + orEmpty(item.purchasedUnitName);
    // Dividing by a missing conversion would show an endless figure.
    if (!formula) return {rec::numberText(stock) + purchased, true};
    // A stock of 5000 with 1000 used units per purchased unit shows as 5 and the purchased unit's
    // name.
    return {rec::numberText(stock / *formula) + purchased, false};
}

Permissions permissions(const QString &priceSetting, const QString &stockSetting, bool cartHasLines)
{
    if (cartHasLines) return {QStringLiteral("disable"), QStringLiteral("disable")};
    return {priceSetting, stockSetting};
}

bool mayChangePrice(const Permissions &p) { return p.priceStatus == QLatin1String("enable"); }
bool mayAddStock(const Permissions &p) { return p.stockStatus == QLatin1String("enable"); }

QString initialMode(const Permissions &p)
{
    // Price comes first when both are allowed.
    if (mayChangePrice(p)) return QStringLiteral("price_update");
    if (mayAddStock(p)) return QStringLiteral("stock_add");
    return QString();
}

QString taxFlag(const DishPojo &stored)
{
    if (stored.taxData.empty()) return QString();
    return orEmpty(stored.taxData.front().taxAmount);
}

QString initialPrice(const DishPojo &stored, const QString &flag)
{
    if (flag == QLatin1String("1")) return orEmpty(stored.price);
    // A row stored without its price without tax offers the price itself.
    const QString without = orEmpty(stored.priceWithoutTax);
    // The text "null" counts as missing, just like an empty one.
    return without.isEmpty() || without == QLatin1String("null") ? orEmpty(stored.price) : without;
}

QString priceLabelKey(const QString &flag)
{
    return flag == QLatin1String("0") ? QStringLiteral("price_without_tax") : QStringLiteral("price_with_tax");
}

std::optional<QString> valueError(const QString &text)
{
    if (!decimaltext::isNumber(text)) return QStringLiteral("empty_value");
    return std::nullopt;
}

std::optional<Json> updatedItem(const Json &reply)
{
    // A success reply whose item_data is absent or no object also gives none, so callers need one
    // check only.
    if (!stockdoc::isSuccess(reply, stockdoc::SuccessTest::Success1)) return std::nullopt;
    const auto it = reply.find("item_data");
    if (it == reply.end() || !it->is_object()) return std::nullopt;
    return *it;
}

} // namespace cashierstock
