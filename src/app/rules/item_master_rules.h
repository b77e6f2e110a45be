#pragma once
// The item editor's values and rules without its widgets: what an existing
// item's server map fills in, the request the save sends, the tax and unit
// choices, the margin beside the MRP and the lists the loading keeps.

#include "apis/master_api.h"
#include "model/master_records.h"
#include "model/record_rules.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <vector>

namespace itemmaster {

// The form's values, as texts exactly as they are sent.
struct ItemDraft {
    QString itemName;
    QString barcode;
    QString batchNumber;
    QString productNumber;
    QString stockTracked = QStringLiteral("true"); // "true" or "false"
    QString sellMode = QStringLiteral("each");     // "each" or "weight"
    QString defaultSale;
    QString price;
    QString costPrice;
    QString maxRetailPrice;
    QString brandName;
    QString itemDescription;
    QString lowStockLevel;
    QString categoryId;
    QString categoryName;
    QString purchaseUnitId;
    QString usedUnitId;
    QString priceMode; // "1" tax included, "0" tax on top, "" not chosen
    QString hsnNumber;
    QStringList assignedGroupIds;
    Json chosenTaxes = Json::array(); // tax maps with at least "id" and "tax_amount"; an item's own at first
    bool itemWiseTaxOn = false;

    // A new item's values with those of an existing item's server map.
    // Missing and null members read as empty texts, so that a null is never
    // shown as the word "null" and saved back; only the stock tracking and
    // the selling mode keep the new item's "true" and "each".
    static ItemDraft fromItem(const Json &dish);
};

// A member as text: the text form of its value, "" when absent or null.
QString textOf(const Json &obj, const char *key);

// The variation-group ids sent as modifier_cat_id: none for an item sold by
// weight.
QString variationGroupText(const ItemDraft &d);
// The ids of the ticked taxes of the chosen pricing, in ticking order;
// empty unless taxes are chosen per item and a pricing is chosen.
QString taxIdText(const ItemDraft &d);
// What the save sends (the pricing is empty when taxes are not per item;
// the low-stock level only while stock is tracked).
dataAPI::ItemForm itemForm(const ItemDraft &d);
// Whether the save of `d` would send another pricing or other tax ids than
// the item's server map `dish` holds.
bool changesTaxes(const ItemDraft &d, const Json &dish);

// Shown while the outlet's tax list is missing, and when a save would then
// change the taxes.
QString taxesMissingText();
QString taxesKeptText();

// --- categories -------------------------------------------------------------
// The categories of a "get_cuisine_by_restaurant" list, without combos.
std::vector<CuisinePojo> categoriesOf(const Json &reply);

// --- taxes ------------------------------------------------------------------
// The outlet's taxes whose "tax_amount" is `kind` ("1" or "0"), in order.
Json taxesOfKind(const Json &taxes, const QString &kind);
// "VAT (5%)".
QString taxLabel(const Json &tax);
// Whether a tax with the same id (as text) is ticked.
bool isTicked(const Json &chosen, const Json &tax);
// A tap on a tax row: unticks the entry with its id, or appends the tax.
void toggleTax(Json &chosen, const Json &tax);

// --- variation groups ---------------------------------------------------------
// The names of the assigned groups, in the order of all groups, joined by ","
// (ids of no loaded group give no name).
QString assignedGroupNames(const Json &groups, const QStringList &assignedIds);
// The groups of one tab: "Single" (variations) or "Multi" (add-ons).
std::vector<Json> groupsOfType(const Json &groups, const QString &prefType);

// --- units ------------------------------------------------------------------
// The unit whose "id" (as text) is `id`, else the first; an empty map when
// there is none.
Json unitOrFirst(const Json &units, const QString &id);
// The units of the purchase unit's type.
Json unitsOfType(const Json &units, const QString &unitType);
// A unit picked on one side ("purchase" or "used"): the purchase side also
// takes the used unit when the types differ.
struct UnitPair {
    Json purchase = Json::object();
    Json used = Json::object();
};
UnitPair pickUnit(UnitPair current, const QString &side, const Json &picked);

// --- margin -----------------------------------------------------------------
struct MarginView {
    enum class Tone { None, Negative, Thin, Good };
    QString text;  // "25.0%" or "—"
    Tone tone = Tone::None;
    QString saving; // "₹10.00 off MRP" (the outlet's decimals), empty when there is none
    QColor color() const;
};
// From the typed texts; a text that is not a number counts as 0. decimals:
// the outlet's amount decimals (outletAmountDecimals). taxOnTop: the percent
// the till adds to a price typed before tax, so that the MRP, which includes
// the taxes, is compared with what the customer pays.
MarginView marginOf(const QString &price, const QString &costPrice, const QString &mrp, const QString &currency,
                    int decimals, double taxOnTop = 0);
// The percent of the ticked taxes added on top of the price; 0 unless the
// pricing is "0". A ticked tax without its rate takes the outlet's.
double taxOnTopPercent(const ItemDraft &d, const Json &outletTaxes);
// The price field's label, saying whether the typed price holds the taxes.
QString priceLabel(const QString &price, const QString &priceMode);

// --- misc -------------------------------------------------------------------
// "you_want_delete" text with its "{{tag}}" replaced.
QString deleteQuestion(const QString &pattern, const QString &itemName);
// A QVariant map or list (as the item tiles hold it) as JSON.
Json jsonOf(const QVariant &v);

} // namespace itemmaster
