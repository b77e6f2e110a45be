/*
 * Shows a tile with name and price for each item and punches the one tapped. A tap goes to pick,
 * which lets a single punch through, and on to the coroutine punch, which waits for
 * ItemPunchHelper::dishClick and then closes the dialog. The dialog may vanish during that wait,
 * so punch works on copies and guarded pointers. The last lines register openChoose as the item
 * chooser in punchdialogs.
 */
#include "ui/placeorder/choose_item_dialog.h"

#include "flows/item_punch_helper.h"
#include "rules/print_format.h"
#include "flows/punch_dialogs.h"
#include "provider/place_order_provider.h"
#include "ui/common/base_text.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_app_bar.h"
#include "ui/common/trevko_theme.h"
#include "ui/common/tap_frame.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>

namespace {

QString val(const OptText &t) { return t.value_or(QString()); }

} // namespace

ChooseItemDialog::ChooseItemDialog(std::vector<DishPojo> items, QWidget *punchContext, QWidget *parent)
    : QWidget(parent), m_items(std::move(items)), m_punchContext(punchContext)
{
    setObjectName(QStringLiteral("ChooseItemDialog"));
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("#ChooseItemDialog { background: %1; border-radius: 8px; }")
                      .arg(trevko::css(trevko::theme().surface)));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 10);
    col->addWidget(trevkoAppBar::trevkoAP1(QString(), this, nullptr, [this] { trevkoNav::closeDialog(this); }));
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget(scroll);
    auto *list = new QVBoxLayout(body);
    list->setContentsMargins(10, 6, 10, 6);
    list->setSpacing(6);
    // Without a current provider the prices appear with no currency in front.
    PlaceOrderProvider *model = PlaceOrderProvider::current();
    const QString currency = model ? model->currency : QString();
    for (size_t i = 0; i < m_items.size(); ++i) {
        const DishPojo &d = m_items[i];
        // The item tile in its list layout: name and price on one row.
        auto *tile = new TapFrame([this, i] { pick(i); }, body);
        tile->setObjectName(QStringLiteral("item%1").arg(i));
        tile->setStyleSheet(QStringLiteral("TapFrame { background: %1; border: 1px solid %2; border-radius: 6px; }")
                                .arg(trevko::css(trevko::theme().pageBg), trevko::css(trevko::dividerColor())));
        auto *row = new QHBoxLayout(tile);
        row->setContentsMargins(12, 10, 12, 10);
        auto *name = new QLabel(val(d.dishname), tile);
        name->setObjectName(QStringLiteral("name"));
        name->setFont(trevko::font(16, QFont::DemiBold));
        name->setStyleSheet(QStringLiteral("color: %1; border: none;").arg(trevko::css(trevko::theme().onSurface)));
        row->addWidget(name, 1);
        auto *price = new QLabel(currency + PrintFormat(this).setFormat(val(d.price)), tile);
        price->setObjectName(QStringLiteral("price"));
        price->setFont(trevko::font(15, QFont::Bold));
        price->setStyleSheet(QStringLiteral("color: %1; border: none;").arg(trevko::css(trevko::baseText())));
        row->addWidget(price);
        list->addWidget(tile);
    }
    list->addStretch(1);
    scroll->setWidget(body);
    col->addWidget(scroll, 1);
    setMinimumWidth(420);
    // Grows by 52 per item up to 520: three items give 120 + 156 = 276, while eight would give 536
    // and are held at 520. The list scrolls beyond that.
    setMinimumHeight(std::min<int>(120 + int(m_items.size()) * 52, 520));
}

// The flag is set before the punch starts and is not reset, so a second tap during the wait does
// nothing and one dialog punches at most one item.
void ChooseItemDialog::pick(size_t index)
{
    if (index >= m_items.size() || m_punching) return;
    m_punching = true;
    punch(index);
}

QCoro::Task<void> ChooseItemDialog::punch(size_t index)
{
    QPointer<ChooseItemDialog> self(this);
    // One punch object per tap; it lives until its stock checks and gate
    // are done, and the punch runs on by itself after that.
    auto helper = std::make_shared<ItemPunchHelper>();
    // The guarded pointer is null when no context was given or when it has since been destroyed;
    // the dialog then stands in.
    QWidget *context = m_punchContext ? m_punchContext.data() : this;
    // A copy, because m_items goes away with the dialog, which may be destroyed while the punch is
    // still waiting.
    const DishPojo item = m_items[index];
    ItemPunchHelper::PunchOptions options;
    QCoro::Task<void> step = helper->dishClick(item, context, options);
    co_await std::move(step);
    // If the dialog has gone during the wait, there is nothing left to close.
    if (!self) co_return;
    trevkoNav::closeDialog(this);
}

namespace {

// Hands ctx to the dialog as punch context as well, so the punch's own dialogs do not depend on
// this one, which closes first. The result is dropped.
QCoro::Task<void> openChoose(QWidget *ctx, punchdialogs::ChooseItemArgs a)
{
    auto *dlg = new ChooseItemDialog(std::move(a.items), ctx);
    DialogResult r = co_await trevkoAlert::openAlertDialog(ctx, dlg);
    Q_UNUSED(r);
}

// Kept for its initialiser, which installs the opener during static initialisation.
const bool registered = punchdialogs::install([](punchdialogs::Openers &o) { o.chooseItem = openChoose; });

} // namespace
