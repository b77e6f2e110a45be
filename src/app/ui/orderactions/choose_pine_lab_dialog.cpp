/*
 * Builds a column of tappable rows from a fixed table of ids and labels, and answers with the id
 * of the row that was tapped. The row index ties the parts together: each row remembers its index,
 * pick turns that index into an id and closes the dialog with it, and open waits for the close and
 * unpacks the value.
 */
#include "ui/orderactions/choose_pine_lab_dialog.h"

#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_theme.h"
#include "ui/orderactions/order_dialog_parts.h"
#include "ui/common/tap_frame.h"
#include "ui/common/dialog_surface.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

const std::vector<std::pair<int, QString>> &ChoosePineLabDialog::choices()
{
    // Built on the first call and kept for the rest of the run, so the returned reference stays
    // valid. The position is the row index and is not the id: row 2 stands for id 11.
    static const std::vector<std::pair<int, QString>> list{
        {0, QStringLiteral("Any")}, {1, QStringLiteral("Card")}, {11, QStringLiteral("UPI")}};
    return list;
}

ChoosePineLabDialog::ChoosePineLabDialog(QWidget *parent) : AlertFrame(parent)
{
    trevko::dialogSurface(this, QStringLiteral("ChoosePineLabDialog"));
    column()->addWidget(AlertDialogStyle::title(this, QStringLiteral("Pine Labs"), QStringLiteral("payment")));
    auto *box = new QWidget;
    auto *v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);
    for (int i = 0; i < int(choices().size()); ++i) {
        // The index is captured by value, because the tap comes long after the loop variable is
        // gone.
        auto *row = new TapFrame([this, i] { pick(i); }, box);
        row->setObjectName(QStringLiteral("choice%1").arg(i));
        // The selector names this one row, so the border is not passed on to the labels inside it.
        row->setStyleSheet(QStringLiteral("#choice%1 { border: 1px solid %2; border-radius: 8px; }")
                               .arg(i)
                               .arg(trevko::css(trevko::dividerColor())));
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(12, 10, 8, 10);
        auto *icon = new QLabel(row);
        icon->setPixmap(trevko::iconPixmap(QStringLiteral("account_balance_wallet"), 22, trevko::baseColor()));
        h->addWidget(icon);
        auto *title = new QLabel(choices()[size_t(i)].second, row);
        title->setFont(trevko::font(15, QFont::DemiBold));
        h->addWidget(title, 1);
        auto *chevron = new QLabel(row);
        chevron->setPixmap(trevko::iconPixmap(QStringLiteral("chevron_right"), 22, trevko::grayColor()));
        h->addWidget(chevron);
        v->addWidget(row);
    }
    QWidget *area = orderui::scrolling(box);
    column()->addWidget(area, 1);
    orderui::fitScrolling(area, 400);
    setFixedWidth(320 + 48);
}

void ChoosePineLabDialog::pick(int row)
{
    // pick is public and takes a bare index, so a row outside the table is ignored and the dialog
    // stays open.
    if (row < 0 || row >= int(choices().size())) return;
    trevkoNav::closeDialog(this, QVariant(choices()[size_t(row)].first));
}

QCoro::Task<std::optional<int>> ChoosePineLabDialog::open(QWidget *ctx)
{
    const DialogResult r = co_await trevkoAlert::openAlertDialog(ctx, new ChoosePineLabDialog);
    // The type is checked before the conversion because 0 is a real answer here. Without the
    // check, a value that is no number would also convert to 0 and read as "Any".
    if (!r || r->metaType() != QMetaType::fromType<int>()) co_return std::nullopt;
    co_return r->toInt();
}
