#pragma once
// The item-entry dialogs that the punch service, the cart rules and the
// other entry dialogs open, each behind one replaceable opener. The dialogs'
// own files install the real openers from a static initializer, so callers
// need none of their headers; tests install fakes.
//
// With no opener installed, an open call shows the translated
// "txt_dialog_not_available" message over the context and answers nothing
// (std::nullopt, no item, an empty control).
//
// Results follow the dialogs' own conventions: the text "added" when the
// dialog put the line into the cart itself, a QVariantMap of entered values,
// "updated" / "removed" for the line editor, nothing for a cancel.

#include "model/dish_order_pojo.h"
#include "model/dish_pojo.h"
#include "model/item_option_records.h"
#include "model/master_records.h"
#include "model/record_rules.h"
#include "ui/common/dialog_helper.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace punchdialogs {

// WeightDialog(item, weight text, qty): "added" or nothing.
struct WeightEntryArgs {
    DishPojo item;
    OptText weight; // starting weight (the punch's prefill value)
    OptText qty;
};
// The scale-reading weight dialog (WeightScaleDialog): "added" or nothing.
struct ScaleWeightArgs {
    DishPojo item;
};
// The cart line editor UpdateDish(line, index, isOffer): "updated",
// "removed" or nothing. With isOffer the index is a position in
// OfferHelper::offerItemList, else in the cart.
struct LineEditorArgs {
    DishOrderPojo line;
    int index = -1;
    bool isOffer = false;
};
// DishDetail(item, preFillVar, prefillVal, fromCoupon): "added", or a map
// with "qty", "changePrice" and "note", or nothing.
struct ItemDetailArgs {
    DishPojo item;
    OptText preFillVar;
    OptText prefillVal;
    bool fromCoupon = false;
};
// The variant picker for a parent item: the chosen child, or nothing.
struct VariantPickerArgs {
    DishPojo item;
};
// Batchdialog(dishname, offers, batches, edit): a map with "qty" and
// "batchId", or nothing. batches: the server's batch objects (a JSON list).
struct BatchPickerArgs {
    QString dishname;
    QString offers;
    Json batches = Json::array();
    bool edit = false;
};
// CustomQtyPrice(item, showQty, hideName, qty): a map with "qty",
// "changePrice" and, when a name was entered, "changeName"; or nothing.
struct CustomQtyPriceArgs {
    DishPojo item;
    bool showQty = false;
    bool hideName = false;
    OptText qty;
};
// ChooseItemDialog(items): no result; callers do not wait for it.
struct ChooseItemArgs {
    std::vector<DishPojo> items;
};
// OfferItemDialog(offer match, callback): "added" after saving, or nothing.
// The callback adds the free line of one chosen item with its quantity per set.
using FreeItemCallback = std::function<QCoro::Task<void>(QString freeItemId, Json offerMatch, int qtyPerSet)>;
struct FreeItemPickerArgs {
    Json offerMatch = Json::object();
    FreeItemCallback onItem;
};
// OpeningBalanceDialog: "added" once the opening balance was entered.
struct OpeningBalanceArgs {
    bool changeMode = false;
};
// ItemCmtDialog(comments): the list with its ticks and the ticked texts
// joined with ","; nothing when closed.
struct ItemCommentArgs {
    std::vector<ItemCmtPojo> comments;
};
struct ItemCommentResult {
    std::vector<ItemCmtPojo> list;
    QString selcmt;
};

// Controls placed inside the entry dialogs (not dialogs of their own).
// PreUI(addonsQty, categories, modifiers, onSelect, onQty, setDefault): the
// host rebuilds it after a change it makes itself.
struct ModifierChooserArgs {
    bool addonsQty = false;
    std::vector<ModifierCat> categories;
    std::vector<Pre> modifiers;
    std::function<void(const Pre &pre, int64_t max)> onSelect;
    std::function<void(const Pre &pre)> onQty;
    bool setDefault = true;
};
// ComboUI(items, title).
struct ComboContentsArgs {
    std::vector<ComboItem> items;
    QString title;
};

using DialogOpener = std::function<QCoro::Task<DialogResult>(QWidget *ctx)>;
template <typename Args>
using Opener = std::function<QCoro::Task<DialogResult>(QWidget *ctx, Args args)>;
using VariantPickerOpener = std::function<QCoro::Task<std::optional<DishPojo>>(QWidget *ctx, VariantPickerArgs args)>;
using ChooseItemOpener = std::function<QCoro::Task<void>(QWidget *ctx, ChooseItemArgs args)>;
using ItemCommentOpener =
    std::function<QCoro::Task<std::optional<ItemCommentResult>>(QWidget *ctx, ItemCommentArgs args)>;
template <typename Args>
using ControlFactory = std::function<QWidget *(QWidget *parent, Args args)>;

// The installed openers; an empty one means "not in this version".
struct Openers {
    Opener<WeightEntryArgs> weightEntry;
    Opener<ScaleWeightArgs> scaleWeight;
    Opener<LineEditorArgs> lineEditor;
    Opener<ItemDetailArgs> itemDetail;
    VariantPickerOpener variantPicker;
    Opener<BatchPickerArgs> batchPicker;
    Opener<CustomQtyPriceArgs> customQtyPrice;
    ChooseItemOpener chooseItem;
    Opener<FreeItemPickerArgs> freeItemPicker;
    Opener<OpeningBalanceArgs> openingBalance;
    ItemCommentOpener itemComment;
    ControlFactory<ModifierChooserArgs> modifierChooser;
    ControlFactory<ComboContentsArgs> comboContents;
};

// The process-wide table (safe to use from static initializers). Install
// with e.g. `punchdialogs::openers().weightEntry = [](QWidget *c, WeightEntryArgs a) -> ... {...};`
Openers &openers();

// Runs `fn` at load time; for the dialogs' static initializers:
//   static const bool registered = punchdialogs::install([](Openers &o) { o.lineEditor = ...; });
bool install(const std::function<void(Openers &)> &fn);

// --- open calls (each falls back to the not-available message) -----------------
QCoro::Task<DialogResult> openWeightEntry(QWidget *ctx, WeightEntryArgs args);
QCoro::Task<DialogResult> openScaleWeight(QWidget *ctx, ScaleWeightArgs args);
QCoro::Task<DialogResult> openLineEditor(QWidget *ctx, LineEditorArgs args);
QCoro::Task<DialogResult> openItemDetail(QWidget *ctx, ItemDetailArgs args);
QCoro::Task<std::optional<DishPojo>> openVariantPicker(QWidget *ctx, VariantPickerArgs args);
QCoro::Task<DialogResult> openBatchPicker(QWidget *ctx, BatchPickerArgs args);
QCoro::Task<DialogResult> openCustomQtyPrice(QWidget *ctx, CustomQtyPriceArgs args);
QCoro::Task<void> openChooseItem(QWidget *ctx, ChooseItemArgs args);
QCoro::Task<DialogResult> openFreeItemPicker(QWidget *ctx, FreeItemPickerArgs args);
QCoro::Task<DialogResult> openOpeningBalance(QWidget *ctx, OpeningBalanceArgs args);
QCoro::Task<std::optional<ItemCommentResult>> openItemComment(QWidget *ctx, ItemCommentArgs args);
// Controls: the installed factory's widget, else an empty widget.
QWidget *makeModifierChooser(QWidget *parent, ModifierChooserArgs args);
QWidget *makeComboContents(QWidget *parent, ComboContentsArgs args);

// The message shown when a dialog is not part of this version.
void showNotAvailable(QWidget *ctx);

// A result that is the text `text` (e.g. "added").
bool isText(const DialogResult &r, const QString &text);
// A result that is a map.
std::optional<QVariantMap> asMap(const DialogResult &r);

} // namespace punchdialogs
