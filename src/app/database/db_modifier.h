#pragma once
// Modifier categories of items (tblmodifier), one row per item and category;
// written by DBDishes::addDishes.

#include "model/item_option_records.h"

#include <QString>

#include <vector>

class DBModifier {
public:
    // The categories stored for the item, in table order.
    static std::vector<ModifierCat> getModifierList(const QString &itemId);
};
