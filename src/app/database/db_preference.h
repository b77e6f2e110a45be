#pragma once
// Modifier (preference) options of items (tblpreference); written by
// DBDishes::addDishes.

#include "model/item_option_records.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class DBPreference {
public:
    // The item's modifiers; with the order type's price tag "other_price"
    // each price is the alternative one (absent when never sent).
    static std::vector<Pre> getPref(const QString &itemId, const std::optional<QString> &orderType = std::nullopt);
    // The `type` of the modifier, "" when none is stored.
    static QString getType(const QString &preId);
    // pre_id of the "Single" modifiers of the comma-separated item ids.
    static QStringList getDishVariation(const QString &itemIds);
};
