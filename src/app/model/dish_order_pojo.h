#pragma once
// One line of the cart. Its JSON form is its one saved form (sale tabs, held carts, the customer display),
// written and read only by toJson/fromJson here; it keeps every member: a member added here gets its key in both.

#include "model/item_option_records.h"
#include "model/record_rules.h"
#include "model/tax_records.h"

#include <QMap>

#include <memory>
#include <optional>
#include <vector>

// A list held by reference: setData hands the same list to the new line, so a
// change through one line shows in the other. Null means absent.
template <typename T>
using SharedList = std::shared_ptr<std::vector<T>>;

template <typename T>
SharedList<T> makeList(std::vector<T> items = {})
{
    return std::make_shared<std::vector<T>>(std::move(items));
}

struct DishOrderPojo {
    OptText dishid;
    OptText dishname;
    OptText changename;
    OptText secondDishName;
    OptText qty;
    OptText priceperdish;
    OptText price; // new line: one unit with options and tax; not new: the line amount
    OptText orderdetailid;
    OptText status;
    OptText prefid;
    OptText prenm;
    OptText discount;
    OptText discountPer;
    OptText cusineid;
    OptText cusinenm;
    OptText dishtpe;
    OptText description;
    OptText dishimage;
    OptText hsnNo;
    OptText preflag;
    OptText mrp;
    OptText savingAmt;
    OptText comboFlag;
    OptText comment;
    OptText soldBy;
    OptText pId;
    OptText pNm;
    OptText uId;
    OptText uNm;
    OptText unitId;
    OptText unitNm;
    OptText weight;
    OptText weightRead; // "true": the weight came from a scale label or the scale, not typed
    OptText sortName;
    OptText pWt; // like price, before tax
    OptText perWt;
    OptText taxAmt;
    OptText totTax;
    OptText offer; // the applied offer as JSON text
    OptText totDiscount;
    OptText timestamp;
    OptText allowOpenPrice;
    OptText packageFlag;
    OptText packageId;
    OptText packageName;
    OptText maxQty;
    OptText itemType;
    OptText serviceDuration;
    OptText bufferDuration;
    OptText commentIds;
    OptText bogoId;
    OptText batchId;
    OptText compositeItemTrackStock;
    OptText inStock;
    OptText qtySlabs;
    OptText addedAt; // creation time, whole ms since the epoch
    OptText billDisc; // the part of `discount` per unit that the quick bill discount gave
    // Once a timed offer closed on the line: the units its kept totDiscount
    // was given for (units added after took none). Absent: per unit as usual.
    OptText offerQty;
    // The line's own prices from before a quantity slab repriced it, and the
    // price the slab wrote, so they come back once no slab applies.
    struct SlabBase {
        OptText price, priceperdish, pWt, perWt, taxAmt;
        OptText slabPrice;
        bool operator==(const SlabBase &) const = default;
    };
    std::optional<SlabBase> slabBase;
    std::optional<bool> isnew = true;
    SharedList<TaxData> taxdata;
    SharedList<TaxData> savedTaxdata;
    SharedList<Pre> pre;
    SharedList<ComboItem> comboItem;
    SharedList<ComboItem> packageItem;
    SharedList<VarPojo> preArray;
    std::shared_ptr<QMap<QString, QString>> savedPrices;

    // A new line holding every field of source; the lists and savedPrices are
    // the same objects as the source's. The receiver is not used.
    DishOrderPojo setData(const DishOrderPojo &source) const;
    Json toJson() const;
    static DishOrderPojo fromJson(const Json &obj);

    // Field by field; the shared lists compare as objects (the same list or
    // none), as setData hands them on.
    bool operator==(const DishOrderPojo &) const = default;
};
