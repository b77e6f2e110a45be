#pragma once
// Stock-document and online-menu records of the inventory screens, and the
// document lines those screens send back.

#include "model/record_rules.h"

#include <optional>
#include <vector>

// A stock item; the second group of fields is the line the user prepares.
struct StockItemPojo {
    OptText stockItemId;
    OptText stockItemName;
    OptText barcodeNo;
    OptText prodctNo;
    OptText soldBy;
    OptText stockExpiryModule;
    OptText purchasedUnitId;
    OptText purchasedUnitName;
    OptText usedUnitId;
    OptText usedUnitName;
    OptText actualStock;

    OptText stockDate;
    OptText totalPrice;
    OptText addStock;
    OptText unitName;
    OptText mfgDate;
    OptText expiryDate;
    OptText batchNo;
    OptText unitId;
    OptText comment;
    std::optional<Json> customUnits; // the list as sent (or null), when present
    std::optional<Json> customUnit;  // the chosen element of customUnits

    static StockItemPojo fromJson(const Json &o);
    // Document lines. addStockJson throws std::invalid_argument when a total
    // price is given and it or the quantity is not a number, or the quantity is 0.
    // auditStockJson names the item by "product_no", or by "stock_item_id"
    // when it has no product number.
    Json addStockJson() const;
    Json requestStockJson() const;
    Json auditStockJson() const;
    Json minusStockJson() const;
    Json reconcileStockJson() const;

    bool operator==(const StockItemPojo &) const = default;
};

struct ReceipeStockPojo {
    OptText recipeItemId;
    OptText recipeItemName;
    OptText purchasedUnitId;
    OptText purchasedUnitName;
    OptText usedUnitId;
    OptText unitId;
    OptText unitName;
    OptText inStock;
    OptText usedUnitName;
    OptText price;
    OptText addStock;
    OptText comment;
    OptText stockDate;
    OptText actualStock;
    std::optional<Json> customUnits;
    std::optional<Json> customUnit;

    static ReceipeStockPojo fromJson(const Json &o);
    Json addRecipeJson() const;
    Json minusRecipeJson() const;
    Json reconcileRecipeJson() const;

    bool operator==(const ReceipeStockPojo &) const = default;
};

struct CatInventoryPojo {
    OptText cuisineName;
    std::optional<std::vector<StockItemPojo>> inventoryItemData;

    static CatInventoryPojo fromJson(const Json &o);

    bool operator==(const CatInventoryPojo &) const = default;
};

struct ItemPojo {
    OptText itemId;
    OptText itemName;
    OptText soldBy;
    OptText purchasedUnitId;
    OptText usedUnitId;
    OptText purchasedUnitName;
    OptText usedUnitName;
    OptText unitId;
    OptText unitName;
    OptText transferStock;
    OptText stockExpiryModule;
    OptText batchId;
    OptText barcodeNo;

    static ItemPojo fromJson(const Json &o);

    bool operator==(const ItemPojo &) const = default;
};

struct PurchaseDetails {
    OptText id;
    OptText itemId;
    OptText itemName;
    OptText unitId;
    OptText unitName;
    OptText orderQty;
    OptText mainQty;
    OptText qty;
    OptText price;
    OptText total;

    static PurchaseDetails fromJson(const Json &o);

    bool operator==(const PurchaseDetails &) const = default;
};

struct POPojo {
    OptText id;
    OptText purchaseOrderNo;
    OptText dateTime;
    OptText status;
    OptText showAcceptBtn;
    OptText supplierName;
    OptText orderDate;
    std::optional<std::vector<PurchaseDetails>> purchaseDetails;

    static POPojo fromJson(const Json &o);

    bool operator==(const POPojo &) const = default;
};

struct CategoryItem {
    OptText itemId;
    OptText catId;
    OptText itemName;
    OptText urbanPiperStatus;
    OptText onlineStockStatus;
    OptText onlinePrice;
    OptText onlinePriceWithoutTax;
    OptText onlineTax;
    OptText itemPricing;

    static CategoryItem fromJson(const Json &o);
    Json toJson() const;

    bool operator==(const CategoryItem &) const = default;
};

struct OnlineItemsPojo {
    OptText categoryId;
    OptText categoryName;
    std::optional<std::vector<CategoryItem>> categoryItem;

    static OnlineItemsPojo fromJson(const Json &o);
    Json toJson() const;

    bool operator==(const OnlineItemsPojo &) const = default;
};
