#pragma once
// The rules the item-entry dialogs share (weight entry, line editor, item
// detail, scale-reading weight dialog, custom quantity and price): modifier
// selection within a category, the tax split, modifier, open-price and
// weight pricing, the line discount and its cap, the checks before a line
// is accepted and their order, and the fields of a new cart line. No
// widgets here: the dialogs hold the state and show the messages.

#include "model/dish_order_pojo.h"
#include "model/dish_pojo.h"
#include "model/master_records.h"

#include <QMap>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace entryrules {

// Translates a message key (the dialog's string table).
using Translate = std::function<QString(const QString &)>;

enum class Dialog { WeightEntry, ScaleReading, LineEditor, ItemDetail, CustomQtyPrice };

// --- tax ---------------------------------------------------------------------
// Sum of the rates of the tax entries; a rate that is not a number counts 0.
double taxRate(const std::vector<TaxData> &taxes);
// Tax type of the first entry ("" without entries); lastTaxType: of the last.
QString taxType(const std::vector<TaxData> &taxes);
QString lastTaxType(const std::vector<TaxData> &taxes);
struct TaxSplit {
    double price = 0;      // cal_price
    double withoutTax = 0; // cal_price_without_tax
    double tax = 0;        // cal_tax
};
// "1" price includes tax; "0" tax on top; "" no tax; any other type all 0.
TaxSplit taxSplit(const QString &type, double rate, double price);

// --- modifier selection --------------------------------------------------------
struct SelectResult {
    bool changed = false;
    QString message; // shown when the category's maximum is reached
};
// Toggles the item's modifier with preid within its category (pretype):
// max 1 moves the selection, a selected one is cleared, a full category
// (max > 0) refuses with "txt_max <max> txt_allowd".
SelectResult selPre(DishPojo &item, const QString &preid, const QString &pretype, int64_t max, const Translate &tr);
// "plz_select_from <names>" for categories below their minimum; "" when none.
QString minimumSelectionMessage(const DishPojo &item, const Translate &tr);

// --- pricing -------------------------------------------------------------------
struct ModifierPricing {
    double sumWithTax = 0;    // per unit of the line
    double sumWithoutTax = 0; // per unit of the line
    QString prefid;
    QString prenm;
    std::vector<VarPojo> preArray;
    bool hasSingle = false; // some modifier of the item is "Single"
};
// The selected modifiers, in the item's order, for a line of lineQty units.
ModifierPricing modifierPricing(const DishPojo &item, int64_t lineQty);

struct UnitPrice {
    double price = 0;
    double withoutTax = 0;
    double tax = 0;
};
// The line's unit price: by its modifiers alone when one is "Single", else
// the item's price plus the modifiers; an open price text (not "" or ".")
// replaces it when the item allows open prices.
UnitPrice unitPrice(const DishPojo &item, const ModifierPricing &mods, const QString &openPrice = QString());

struct WeighedLine {
    double weight = 0;
    double amount = 0;
    double amountWithoutTax = 0;
    bool purchasedUnit = true;
    QString unitId;
};
// weCal: a weight (or "." / "" for none) in the chosen unit; usedUnit: the
// used units in one purchased unit (none without a conversion record: the
// used-unit amounts are then 0).
WeighedLine weighCal(const DishPojo &item, const QString &unitId, const QString &weightText,
                     std::optional<double> usedUnit, const QString &openPrice = QString());
// Amount entry: the weight an amount buys, in the purchased unit, or in the
// used unit when below 1 purchased unit. testUnitPrice: a unit price of 0
// gives weight 0 (the weight entry dialog); the line editor divides as is.
WeighedLine amountCal(const DishPojo &item, const QString &amountText, std::optional<double> usedUnit,
                      bool testUnitPrice, const QString &openPrice = QString());

// --- discount ------------------------------------------------------------------
struct LineDiscount {
    std::optional<double> discount; // per unit
    std::optional<double> totDiscount;
};
// discountAmount per unit (none or ""), capped at the unit price; total
// min(qty × discount, qty × price). percent: "discount_percentage" of a
// percentage offer (capped at 100), applied to price first when given.
LineDiscount lineDiscount(const OptText &discountAmount, double qty, double price, std::optional<double> percent = {});
// A batch that the item's offer does not list ("offer_item_batch") sells
// without the offer and its discount. False without a batch or an offer.
bool batchOutsideOffer(const OptText &batchId, const OptText &offers);
// A line's discount takes off at most what the line is worth, as the bill
// counts it, and never less than nothing (it would raise the price); a line
// worth less than 0 (a return) keeps its discount.
double capToLine(double discount, double lineValue);
// The price the cap uses: pWt when discount_price_without_tax is on (the
// item detail dialog always takes price).
double discountBasis(Dialog d, bool withoutTax, double price, double priceWithoutTax);

// The modifier categories a dialog shows: every one, unless a variation
// opens add-on groups of its own; then those open now (`openCats`). Only
// these count for the minimum selection.
std::vector<ModifierCat> shownCategories(const std::vector<ModifierCat> &cats, bool variationAddons,
                                         const QStringList &openCats);

// --- weight ------------------------------------------------------------------
// The heaviest weight a line takes: more than a shop's scale weighs, so a
// longer number is a misread.
inline constexpr double kMaxWeight = 99999.999;
// A weight that can be sold: above 0 and at most kMaxWeight (a reading below
// zero is a tare or a lifted tray, not goods).
bool sellableWeight(double weight);
// A quantity an item sold each can take: whole units, one or more (an item
// sold otherwise: any). A part of a unit would be charged as it is typed
// while its discount and + and - count whole units.
bool countedQtyAllowed(const DishPojo &item, const QString &qty);

// A weight read from outside (a scale label's digits are grams, a scale
// sends kilograms) put into one of the item's own units, converted once.
enum class ReadWeight { LabelGrams, ScaleKilograms };
struct PlacedWeight {
    double weight = 0;
    QString unitId;
    QString unitName;
};
// Used units in one purchased unit: the item's conversion record, else the
// exact factor between two weight units (16 ounces to the pound); none
// otherwise.
std::optional<double> usedUnitsPerPurchased(const DishPojo &item, const UnitPojo &record);
// A label prefers a gram unit (1000 g or more of a used gram unit go in
// the purchased unit when the conversion is known), then kilograms, pounds,
// ounces; a scale prefers a kilogram unit, then grams, pounds, ounces. None
// when the item has no unit a weight converts into.
std::optional<PlacedWeight> placeReadWeight(const DishPojo &item, std::optional<double> usedUnit, double reading,
                                            ReadWeight source);

// --- checks --------------------------------------------------------------------
struct CheckInput {
    Dialog dialog = Dialog::WeightEntry;
    const DishPojo *item = nullptr;
    double qty = 0;
    double weight = 0;
    bool modifiersInUse = false;      // weight entry
    bool editedLinePreflag = false;   // line editor: the edited line's preflag is "true"
    double comparedPrice = 0;         // weighed amount, new line price or typed price
    bool priceTyped = false;          // custom quantity and price
    bool lowStockPunch = true;
    QString orderType;                // item detail: the stock cap holds in "takeaway" only
};
// The message of the first check that fails, in the dialog's order; none
// when the line may be added.
std::optional<QString> firstFailingCheck(const CheckInput &in, const Translate &tr);

// --- new line ------------------------------------------------------------------
// A fresh line with the item's fields; the dialogs add quantity, prices,
// unit, weight and modifiers. nameField: the typed name for an open name.
DishOrderPojo newLine(const DishPojo &item, Dialog d, const QString &nameField = QString());
// Appends the line and its item id to the cart (kept parallel).
void addToCart(const DishOrderPojo &line);

} // namespace entryrules
