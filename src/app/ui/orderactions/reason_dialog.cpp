/*
 * Lists the given reasons as tappable rows in a scrolling area and closes with the text of the
 * tapped one. Each row captures its index, pick() turns that into the text, and open() hands the
 * text to the caller.
 */
#include "ui/orderactions/reason_dialog.h"

#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_theme.h"
#include "ui/orderactions/order_dialog_parts.h"
#include "ui/common/tap_frame.h"
#include "ui/common/dialog_surface.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

ReasonDialog::ReasonDialog(QStringList reasons, QWidget *parent) : AlertFrame(parent), m_reasons(std::move(reasons))
{
    trevko::dialogSurface(this, QStringLiteral("ReasonDialog"));
    column()->addWidget(AlertDialogStyle::title(this, orderui::tr(QStringLiteral("select_reason")),
                                                QStringLiteral("checklist"), {.color = trevko::baseColor()}));
    // rowsUI() reads m_reasons, because the constructor's own parameter has been moved from by
    // now.
    QWidget *area = orderui::scrolling(rowsUI(), 460);
    column()->addWidget(area, 1);
    orderui::fitScrolling(area, 460);
}

QWidget *ReasonDialog::rowsUI()
{
    auto *box = new QWidget;
    auto *v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);
    const QColor base = trevko::baseColor();
    for (int i = 0; i < m_reasons.size(); ++i) {
        auto *tile = new TapFrame([this, i] { pick(i); }, box);
        tile->setObjectName(QStringLiteral("reason%1").arg(i));
        tile->setStyleSheet(QStringLiteral("#reason%1 { background: %2; border: 1px solid %3; border-radius: 8px; }")
                                .arg(i)
                                .arg(trevko::css(trevko::withOpacity(base, 0.06)), trevko::css(trevko::withOpacity(base, 0.35))));
        auto *h = new QHBoxLayout(tile);
        h->setContentsMargins(12, 10, 12, 10);
        auto *text = new QLabel(m_reasons[i], tile);
        text->setWordWrap(true);
        text->setFont(trevko::font(15, QFont::DemiBold));
        h->addWidget(text, 1);
        v->addWidget(tile);
    }
    // The stretch takes up spare height, so a short list stays at the top with its rows
    // unstretched.
    v->addStretch(1);
    return box;
}

void ReasonDialog::pick(int index)
{
    // An index outside the list leaves the dialog open and unanswered.
    if (index < 0 || index >= m_reasons.size()) return;
    trevkoNav::closeDialog(this, QVariant(m_reasons[index]));
}

// Sets a minimum only, so wider content can still widen the dialog; a screen 1600 wide gives 640.
void ReasonDialog::fitToWindow(const QWidget *window)
{
    // At least 40 % of the screen's width.
    setMinimumWidth(int(trevko::screenSize(window).width() / 2.5));
}

QCoro::Task<std::optional<QString>> ReasonDialog::open(QWidget *ctx, QStringList reasons)
{
    return orderui::openForText(ctx, new ReasonDialog(std::move(reasons)));
}
