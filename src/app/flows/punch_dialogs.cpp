/*
 * Forwards each open call to the matching entry of one process-wide opener table, and builds the
 * two embedded controls from factories kept in that same table. The entry is read on every call,
 * so an opener must be installed before the call that needs it, and a later install replaces it
 * for the calls that follow. isText and asMap then let callers sort a dialog's answer into text,
 * map or nothing.
 */
#include "flows/punch_dialogs.h"

#include "flows/opener_table.h"

#include <QWidget>

namespace punchdialogs {

// The table is built on first use, so static initializers in other files can fill it whatever
// order they run in.
Openers &openers() { static Openers table; return table; }
bool install(const std::function<void(Openers &)> &fn) { return openertable::install(openers(), fn); }
void showNotAvailable(QWidget *ctx) { openertable::showNotAvailable(ctx); }

QCoro::Task<DialogResult> openWeightEntry(QWidget *ctx, WeightEntryArgs args)
{
    return openertable::open(openers().weightEntry, ctx, std::move(args));
}

QCoro::Task<DialogResult> openScaleWeight(QWidget *ctx, ScaleWeightArgs args)
{
    return openertable::open(openers().scaleWeight, ctx, std::move(args));
}

QCoro::Task<DialogResult> openLineEditor(QWidget *ctx, LineEditorArgs args)
{
    return openertable::open(openers().lineEditor, ctx, std::move(args));
}

QCoro::Task<DialogResult> openItemDetail(QWidget *ctx, ItemDetailArgs args)
{
    return openertable::open(openers().itemDetail, ctx, std::move(args));
}

QCoro::Task<DialogResult> openBatchPicker(QWidget *ctx, BatchPickerArgs args)
{
    return openertable::open(openers().batchPicker, ctx, std::move(args));
}

QCoro::Task<DialogResult> openCustomQtyPrice(QWidget *ctx, CustomQtyPriceArgs args)
{
    return openertable::open(openers().customQtyPrice, ctx, std::move(args));
}

QCoro::Task<DialogResult> openFreeItemPicker(QWidget *ctx, FreeItemPickerArgs args)
{
    return openertable::open(openers().freeItemPicker, ctx, std::move(args));
}

QCoro::Task<DialogResult> openOpeningBalance(QWidget *ctx, OpeningBalanceArgs args)
{
    return openertable::open(openers().openingBalance, ctx, std::move(args));
}

QCoro::Task<std::optional<DishPojo>> openVariantPicker(QWidget *ctx, VariantPickerArgs args)
{
    return openertable::open(openers().variantPicker, ctx, std::move(args));
}

QCoro::Task<void> openChooseItem(QWidget *ctx, ChooseItemArgs args)
{
    return openertable::open(openers().chooseItem, ctx, std::move(args));
}

QCoro::Task<std::optional<ItemCommentResult>> openItemComment(QWidget *ctx, ItemCommentArgs args)
{
    return openertable::open(openers().itemComment, ctx, std::move(args));
}

namespace {

// The installed factory's control, else an empty widget.
template <typename Args>
QWidget *makeControl(const ControlFactory<Args> &factory, QWidget *parent, Args args)
{
    // A factory that returns null is treated like a missing one, so callers can place the result
    // in a layout without a null check.
    if (factory) {
        if (QWidget *w = factory(parent, std::move(args))) return w;
    }
    return new QWidget(parent);
}

} // namespace

QWidget *makeModifierChooser(QWidget *parent, ModifierChooserArgs args)
{
    return makeControl(openers().modifierChooser, parent, std::move(args));
}

QWidget *makeComboContents(QWidget *parent, ComboContentsArgs args)
{
    return makeControl(openers().comboContents, parent, std::move(args));
}

bool isText(const DialogResult &r, const QString &text)
{
    // The type is checked first because toString also converts other types: a number 5 must not
    // pass for the text "5". No result gives false.
    return r && r->typeId() == QMetaType::QString && r->toString() == text;
}

std::optional<QVariantMap> asMap(const DialogResult &r)
{
    // Without the type check a text such as "added" would come back from toMap as an empty map
    // instead of nothing.
    if (!r || r->typeId() != QMetaType::QVariantMap) return std::nullopt;
    return r->toMap();
}

} // namespace punchdialogs
