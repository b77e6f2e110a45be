#include "flows/punch_dialogs.h"

#include "apis/api_response.h"
#include "helper/app_localizations.h"

#include <QWidget>

namespace punchdialogs {

Openers &openers()
{
    static Openers table;
    return table;
}

bool install(const std::function<void(Openers &)> &fn)
{
    if (fn) fn(openers());
    return true;
}

void showNotAvailable(QWidget *ctx)
{
    QString text = QStringLiteral("This is not available in this version.");
    if (AppLocalizations::isInitialized()) {
        const QString t = AppLocalizations::of(ctx).translate(QStringLiteral("txt_dialog_not_available"));
        if (!t.isEmpty()) text = t;
    }
    ApiResponse().showMsg(ctx, text);
}

namespace {

template <typename Args>
QCoro::Task<DialogResult> openWith(Opener<Args> opener, QWidget *ctx, Args args)
{
    if (!opener) {
        showNotAvailable(ctx);
        co_return std::nullopt;
    }
    DialogResult r = co_await opener(ctx, std::move(args));
    co_return r;
}

} // namespace

QCoro::Task<DialogResult> openWeightEntry(QWidget *ctx, WeightEntryArgs args)
{
    return openWith(openers().weightEntry, ctx, std::move(args));
}

QCoro::Task<DialogResult> openScaleWeight(QWidget *ctx, ScaleWeightArgs args)
{
    return openWith(openers().scaleWeight, ctx, std::move(args));
}

QCoro::Task<DialogResult> openLineEditor(QWidget *ctx, LineEditorArgs args)
{
    return openWith(openers().lineEditor, ctx, std::move(args));
}

QCoro::Task<DialogResult> openItemDetail(QWidget *ctx, ItemDetailArgs args)
{
    return openWith(openers().itemDetail, ctx, std::move(args));
}

QCoro::Task<DialogResult> openBatchPicker(QWidget *ctx, BatchPickerArgs args)
{
    return openWith(openers().batchPicker, ctx, std::move(args));
}

QCoro::Task<DialogResult> openCustomQtyPrice(QWidget *ctx, CustomQtyPriceArgs args)
{
    return openWith(openers().customQtyPrice, ctx, std::move(args));
}

QCoro::Task<DialogResult> openFreeItemPicker(QWidget *ctx, FreeItemPickerArgs args)
{
    return openWith(openers().freeItemPicker, ctx, std::move(args));
}

QCoro::Task<DialogResult> openOpeningBalance(QWidget *ctx, OpeningBalanceArgs args)
{
    return openWith(openers().openingBalance, ctx, std::move(args));
}

QCoro::Task<std::optional<DishPojo>> openVariantPicker(QWidget *ctx, VariantPickerArgs args)
{
    VariantPickerOpener opener = openers().variantPicker;
    if (!opener) {
        showNotAvailable(ctx);
        co_return std::nullopt;
    }
    std::optional<DishPojo> r = co_await opener(ctx, std::move(args));
    co_return r;
}

QCoro::Task<void> openChooseItem(QWidget *ctx, ChooseItemArgs args)
{
    ChooseItemOpener opener = openers().chooseItem;
    if (!opener) {
        showNotAvailable(ctx);
        co_return;
    }
    co_await opener(ctx, std::move(args));
}

QCoro::Task<std::optional<ItemCommentResult>> openItemComment(QWidget *ctx, ItemCommentArgs args)
{
    ItemCommentOpener opener = openers().itemComment;
    if (!opener) {
        showNotAvailable(ctx);
        co_return std::nullopt;
    }
    std::optional<ItemCommentResult> r = co_await opener(ctx, std::move(args));
    co_return r;
}

QWidget *makeModifierChooser(QWidget *parent, ModifierChooserArgs args)
{
    if (const auto &f = openers().modifierChooser) {
        if (QWidget *w = f(parent, std::move(args))) return w;
    }
    return new QWidget(parent);
}

QWidget *makeComboContents(QWidget *parent, ComboContentsArgs args)
{
    if (const auto &f = openers().comboContents) {
        if (QWidget *w = f(parent, std::move(args))) return w;
    }
    return new QWidget(parent);
}

bool isText(const DialogResult &r, const QString &text)
{
    return r && r->typeId() == QMetaType::QString && r->toString() == text;
}

std::optional<QVariantMap> asMap(const DialogResult &r)
{
    if (!r || r->typeId() != QMetaType::QVariantMap) return std::nullopt;
    return r->toMap();
}

} // namespace punchdialogs
