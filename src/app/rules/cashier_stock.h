#pragma once
// The rules of the cashier's stock and price dialog: the stock figure shown
// (in purchase units for a weighed item bought in another unit), what the
// cashier may change, which price the field starts with and how it is
// labelled. No widgets.

#include "model/dish_pojo.h"
#include "model/master_records.h"

#include <QString>

#include <optional>

namespace cashierstock {

struct StockView {
    QString text;
    // A weighed item whose conversion is missing or zero: its figure is
    // shown as stored, counted 1:1 in the purchase unit.
    bool conversionMissing = false;
};
// `item`: the tile's record; `stored`: its row's stock figure; `unit`: the
// stored conversion of its two units (asked only when they differ).
StockView stockView(const DishPojo &item, const QString &storedStock, const std::optional<UnitPojo> &unit);
// Whether the figure needs the conversion of the item's two units.
bool needsConversion(const DishPojo &item);

// The two settings as read, or "disable" both while the cart holds a line.
struct Permissions {
    QString priceStatus;
    QString stockStatus;
};
Permissions permissions(const QString &priceSetting, const QString &stockSetting, bool cartHasLines);
bool mayChangePrice(const Permissions &p);
bool mayAddStock(const Permissions &p);
// "price_update", "stock_add", or "" (nothing to change).
QString initialMode(const Permissions &p);

// The first tax entry's "tax_amount", or "".
QString taxFlag(const DishPojo &stored);
// The price with tax when the flag is "1", else the price without tax.
QString initialPrice(const DishPojo &stored, const QString &taxFlag);
QString priceLabelKey(const QString &taxFlag);
// "empty_value" for a field that holds no number (empty, or a lone point
// the decimal filter let through).
std::optional<QString> valueError(const QString &text);

// A reply of a stored change: its "item_data"; none for any other reply.
std::optional<Json> updatedItem(const Json &reply);

} // namespace cashierstock
