#pragma once
// One catalogue item in its three forms: the server's item object
// (fromJson), the tblDishItemNew row (toMap/fromMap) and the object sent to
// the customer display (toJson).

#include "model/item_option_records.h"
#include "model/record_rules.h"
#include "model/row.h"
#include "model/tax_records.h"

#include <vector>

// A stock item linked to a catalogue item.
struct InventoryItem {
    OptText stockItemId;
    OptText qty;
    OptText stockItemName;

    static InventoryItem fromJson(const Json &obj);
    static InventoryItem fromFast(const rec::FastObject &obj); // the same rules over simdjson
    Json toJson() const;

    bool operator==(const InventoryItem &) const = default;
};

struct DishPojo {
    OptText dishid;
    OptText cusineid;
    OptText cusinenm;
    OptText dishname;
    OptText dishimage; // server's image name; after a table read, the image address
    OptText dishimageUrl;
    OptText colorCode;
    OptText soldBy;
    OptText barcodeNo;
    OptText batchNo;
    OptText prodctNo;
    OptText hsnNo;
    OptText itemType;
    OptText type;
    OptText mrp;
    OptText savingAmt;
    OptText timePeriod;
    OptText serviceDuration;
    OptText bufferDuration;
    OptText description;
    OptText compositeItemTrackStock;
    OptText allowOpenPrice;
    OptText bestSellingItem;
    OptText purchasedUnitId;
    OptText purchasedUnitName;
    OptText usedUnitId;
    OptText usedUnitName;
    OptText defaultSaleValue;
    OptText price;
    OptText priceWithoutTax;
    OptText taxAmt;
    OptText minimumSaleAmt;
    OptText inStock;
    OptText lowStock;
    OptText batchWiseDiscount;
    OptText preflag;
    OptText comboFlag;
    OptText packageFlag;
    OptText offers; // JSON object text, or ""
    OptText discountAmount;
    OptText discountableItem;
    OptText allowOpenDishName;
    OptText secondDishName;
    OptText platform;
    OptText otherPrice;
    OptText otherPriceWithoutTax;
    OptText otherTaxAmt;
    OptText parentId;
    OptText attrSize;
    OptText attrColor;
    OptText brand;
    OptText qtySlabs; // JSON array text of {"min_qty","price"}, or ""
    bool hasVariants = false;
    std::vector<TaxData> taxData;
    std::vector<TaxData> otherPriceTaxData;
    std::vector<Pre> pre;
    std::vector<ModifierCat> modifierCat;
    std::vector<ComboItem> comboItem;
    std::vector<ComboItem> packageItem;
    std::vector<InventoryItem> inventoryItem;

    static DishPojo fromJson(const Json &obj);
    static DishPojo fromFast(const rec::FastObject &obj); // the same rules over simdjson
    // isMemberShip keeps a membership-card offer on the item.
    static DishPojo fromMap(const RowMap &row, bool isMemberShip = false);
    // isDravo: OutletHelper.isDravo for the current outlet; the caller reads
    // it once for a whole batch of rows.
    RowMap toMap(bool isDravo) const;
    Json toJson() const;

    bool operator==(const DishPojo &) const = default;
};
