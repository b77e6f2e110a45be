#pragma once
// The outlet's master lists beside the items: categories, category groups,
// discounts and offers, offer timing groups, units, line comments and
// payment types.

#include "model/dish_pojo.h"
#include "model/record_rules.h"
#include "model/row.h"

#include <optional>

struct CuisinePojo {
    OptText cuisineId;
    OptText cuisineName;
    OptText cuisineImage;
    OptText itemPricing; // not stored
    OptText taxId;       // not stored
    OptText timingGroupId;

    static CuisinePojo fromJson(const Json &obj);
    static CuisinePojo fromMap(const RowMap &row);
    RowMap toMap() const;

    bool operator==(const CuisinePojo &) const = default;
};

struct CuisineGroupPojo {
    OptText id;
    OptText name;
    OptText categoryId;

    static CuisineGroupPojo fromJson(const Json &obj);
    Json toJson() const;
    RowMap toMap() const;

    bool operator==(const CuisineGroupPojo &) const = default;
};

struct DiscountPojo {
    OptText id;
    OptText name;
    OptText discountType;
    OptText discountPercentage;
    OptText discountAmt;
    OptText billAmt;
    OptText itemId;
    OptText type;
    OptText maxAmtDiscount;
    OptText minimumLoyaltyBalance;
    OptText timingGroupId;
    std::optional<DishPojo> freeItem; // picked at payment; not stored or written

    static DiscountPojo fromJson(const Json &obj);
    static DiscountPojo fromMap(const RowMap &row);
    Json toJson() const;
    RowMap toMap() const;

    bool operator==(const DiscountPojo &) const = default;
};

struct TimeGroupPojo {
    OptText id;
    OptText name;
    OptText description;
    OptText startTime; // "HH:mm:ss"
    OptText endTime;
    OptText occurrenceAllDay;
    OptText occurrenceDays; // comma-separated weekday numbers

    static TimeGroupPojo fromJson(const Json &obj);
    Json toJson() const;
    // Throws RecordTypeError when id is empty or not a decimal integer.
    RowMap toMap() const;

    bool operator==(const TimeGroupPojo &) const = default;
};

struct UnitPojo {
    OptText purchasedUnitId;
    OptText purchasedUnitName;
    OptText purchasedUnitDisplayName;
    OptText usedUnitId;
    OptText usedUnitName;
    OptText usedUnitDisplayName;
    OptText usedUnit; // conversion formula as the server sends it

    static UnitPojo fromJson(const Json &obj);
    static UnitPojo fromMap(const RowMap &row);
    Json toJson() const;
    RowMap toMap() const;

    bool operator==(const UnitPojo &) const = default;
};

struct ItemCmtPojo {
    OptText id;
    OptText comment;
    OptText sortBy; // not stored
    OptText status; // not stored
    bool isSelected = false;

    static ItemCmtPojo fromJson(const Json &obj);
    static ItemCmtPojo fromMap(const RowMap &row);
    Json toJson() const;
    RowMap toMap() const;

    bool operator==(const ItemCmtPojo &) const = default;
};

struct PaymentMode {
    OptText id;
    OptText type;
    OptText isRoundingOn; // "on" or "off"
    OptText perCharge;
    OptText fcWalletType; // "yes" for a food-court wallet payment type

    static PaymentMode fromJson(const Json &obj);
    static PaymentMode fromMap(const RowMap &row);
    RowMap toMap() const;

    bool operator==(const PaymentMode &) const = default;
};
