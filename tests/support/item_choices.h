#pragma once
// One choice of an item's sizes or add-ons, as the catalogue gives it.

#include "model/item_option_records.h"

namespace testitems {

inline Pre choice(const char *id, const char *category, const char *name, const char *price, const char *type,
                  bool chosen = false)
{
    Pre p;
    p.preid = id;
    p.pretype = category;
    p.prenm = name;
    p.preprice = price;
    p.type = type;
    p.isSelected = chosen;
    return p;
}

} // namespace testitems
