#pragma once
// What an item offers beside its price: modifiers (Pre), modifier categories
// (ModifierCat), combo and package parts (ComboItem), and the priced modifier
// entry of a cart or order line (VarPojo).

#include "model/record_rules.h"
#include "model/row.h"

#include <cstdint>
#include <optional>
#include <vector>

// A modifier (add-on or preference); add-ons nest under a modifier.
struct Pre {
    OptText preid;
    OptText pretype; // category id (ModifierCat.catId), or the add-on category
    OptText prenm;
    OptText preprice;
    OptText type;
    OptText otherPrefPrice;
    OptText variationWiseAddons;
    OptText addonsCatIds; // filled only by the preference table read
    bool isSelected = false;
    int qty = 0;
    std::optional<std::vector<Pre>> addOnsData; // absent vs empty list are different

    static Pre fromJson(const Json &obj);
    static Pre fromFast(const rec::FastObject &obj); // the same rules over simdjson
    Json toJson() const;
    // tblpreference row of this modifier for the item dishId.
    RowMap toMap(const OptText &dishId) const;

    bool operator==(const Pre &) const = default;
};

// A modifier category with its selection rule.
struct ModifierCat {
    OptText catId;
    OptText catName;
    OptText type; // "Single" or another kind; not stored
    std::optional<int64_t> modifierSelection;
    int64_t minSelection = 0;
    int64_t selectedCount = 0;

    static ModifierCat fromJson(const Json &obj);
    static ModifierCat fromFast(const rec::FastObject &obj); // the same rules over simdjson
    static ModifierCat fromMap(const RowMap &row);
    Json toJson() const;
    RowMap toMap(const OptText &dishId) const;

    bool operator==(const ModifierCat &) const = default;
};

// A combo or package component.
struct ComboItem {
    OptText itemId;
    OptText itemName;
    OptText qty;

    static ComboItem fromJson(const Json &obj);
    static ComboItem fromFast(const rec::FastObject &obj); // the same rules over simdjson
    Json toJson() const;
    RowMap toMap(const OptText &dishId) const;

    bool operator==(const ComboItem &) const = default;
};

// A priced modifier entry of a cart or order line.
struct VarPojo {
    OptText id;
    OptText name;
    OptText amount;   // one unit with tax
    OptText amountWt; // one unit without tax
    OptText quantity;

    static VarPojo fromJson(const Json &obj);
    Json toJson() const;

    bool operator==(const VarPojo &) const = default;
};
