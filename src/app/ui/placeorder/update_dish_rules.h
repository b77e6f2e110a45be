#pragma once
// The cart line editor's state and the rules of its save button, without
// widgets: the checks, the pricing of the rebuilt line, its discount, the
// fields it takes from the item and the editor, and where it goes. The
// editor (UpdateDish) holds an UpdateDishState and shows the message a
// failed check returns.

#include "model/dish_order_pojo.h"
#include "model/dish_pojo.h"
#include "model/master_records.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class PrintFormat;
class QWidget;

namespace updateDishSave {

using Translate = std::function<QString(const QString &)>;

// What the open editor holds (its text fields as plain texts).
struct UpdateDishState {
    QString qty = QStringLiteral("1");
    DishPojo item;
    QString nameCtrl, priceCtrl, noteCtrl, disAmtCtrl, customPerCtrl, weightCtrl, amountCtrl;
    QString disType; // "per", "amount" or ""
    QString selPer;
    bool isCustomPer = false;
    QStringList perList{QStringLiteral("5"), QStringLiteral("10"), QStringLiteral("20"), QStringLiteral("25")};
    bool isComplimentary = false;
    bool hasComments = true;
    std::vector<ItemCmtPojo> commentList;
    QString commentTxt;
    bool allowItemDiscount = false;
    bool disPriceWithoutTax = false;
    bool addonsQty = false;
    std::vector<ModifierCat> modifierCats;
    std::vector<Pre> modifiers;
    bool hasVariationAddons = false;
    QStringList openAddonCats;
    bool isWeightMode = true;
    QString selUnitId, selUnitName;
    // For a line whose weight was read (scale label, scale): the weight
    // text the editor wrote (the line's, or a unit chip's conversion of
    // it); "" for a typed weight, and a figure typed since differs from it.
    QString weightWritten;
    UnitPojo unitInfo;
    QString taxType;
    double taxRate = 0;
    double unitPrice = 0, unitPriceWt = 0;
    QString unitTax = QStringLiteral("0.0");
    double weight = 0, amount = 0, amountWt = 0;
    // The weight pricing ran since the editor opened.
    bool weighedPriced = false;
    // The footer offered the discount row at its last redraw.
    bool discountOffered = false;
    // The discount entry as the editor opened (discountEntry): while it
    // stays so, the line keeps the discounts the cart gave it.
    QString discountAsOpened;
};

// The footer's discount entry as one text ("" for none), to tell a changed
// entry from the one the editor opened with.
QString discountEntry(const UpdateDishState &s);

// The edited line and where it stands.
struct EditedLine {
    DishOrderPojo line; // the editor's copy of the line
    int index = 0;      // in AppConst.dishorederlist, or OfferHelper.offerItemList for a free line
    bool isOffer = false;
};

bool soldByWeight(const DishPojo &item);

// Weight pricing of a weighed line (and the amount entry in amount mode);
// writes weightCtrl (amount mode) or amountCtrl (weight mode). showPriceWt:
// the amount field shows the amount without tax.
void weCal(UpdateDishState &s, bool showPriceWt);

// A unit chip tapped: a weight the editor wrote is shown converted into the
// new unit, as the scale dialog's chips convert what the scale wrote; a typed
// figure is read in the new unit. False, nothing changed, when a weight would
// go into a unit no weight converts into.
bool selectUnit(UpdateDishState &s, const QString &id, const QString &name);

struct SaveResult {
    std::optional<QString> message; // a failed check: nothing is saved
    std::optional<DishOrderPojo> line;
};
// Runs the checks and builds the line that replaces the edited one. A
// weighed line not priced since the editor opened is priced first; an item
// no longer in the item table (an empty record) saves nothing. The line's
// discounts come from the edited line as the cart holds it, worked out for
// the new quantity and prices by the cart's per-unit rule; a discount typed
// in the footer replaces them, as a quick discount on the line does.
// context: for the offer hours.
SaveResult buildLine(UpdateDishState &s, const EditedLine &edited, bool lowStockPunch, bool showPriceWt,
                     const PrintFormat &fmt, const Translate &tr, const QWidget *context = nullptr);

// Puts the saved line in place of the edited one: the cart entry at index,
// or for a free line the offer entry at index, else the billing screen's
// coupon line. False when there is no such place any more.
bool putInPlace(const DishOrderPojo &line, const EditedLine &edited);

} // namespace updateDishSave
