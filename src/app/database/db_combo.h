#pragma once
// Combo and package components of items (tblcombo); written by DBDishes::addDishes.

#include "model/item_option_records.h"

#include <QString>

#include <vector>

class DBCombo {
public:
    static std::vector<ComboItem> getcombo(const QString &itemId);
};
