/*
 * Builds the coloured bars at the top of pages and dialogs. Each bar is a 56 high row in which the
 * title, or a widget of the caller's, takes the free width and a close button comes last. The
 * result has no parent, so the caller must place it; the widgets passed in become its children and
 * are destroyed with it.
 */
#include "ui/common/trevko_app_bar.h"

#include "ui/common/trevko_btn.h"
#include "ui/common/trevko_theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace trevkoAppBar {
namespace {

QLabel *titleLabel(const QString &title, bool centred, const QColor &color, QWidget *parent)
{
    auto *l = new QLabel(title, parent);
    // Otherwise QLabel would guess the format, and a title such as "<b>A</b>" would lose its tags.
    l->setTextFormat(Qt::PlainText);
    l->setObjectName(QStringLiteral("title"));
    l->setWordWrap(true);
    l->setAlignment((centred ? Qt::AlignHCenter : Qt::AlignLeading) | Qt::AlignVCenter);
    l->setStyleSheet(QStringLiteral("color: %1; font-size: 18px; font-weight: 600;").arg(trevko::css(color)));
    // At most two lines.
    l->setMaximumHeight(l->fontMetrics().lineSpacing() * 2 + 8);
    return l;
}

QFrame *bar(const QString &name, const QColor &bg)
{
    auto *b = new QFrame;
    b->setObjectName(name);
    b->setAttribute(Qt::WA_StyledBackground);
    // The name is both object name and selector, which keeps the fill to the bar; a bare rule
    // would spread to the title and buttons inside.
    b->setStyleSheet(QStringLiteral("#%1 { background: %2; }").arg(name, trevko::css(bg)));
    b->setFixedHeight(56);
    return b;
}

QWidget *withActions(const QString &name, const QString &title, QWidget *context, const QList<QWidget *> &actions,
                     bool centred)
{
    QFrame *b = bar(name, trevko::baseColor());
    auto *row = new QHBoxLayout(b);
    // No margin above, below or to the right, so the close strip reaches the bar's edges.
    row->setContentsMargins(16, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(titleLabel(title, centred, Qt::white, b), 1);
    for (QWidget *a : actions) {
        // The bar takes ownership here, so an action can sit in one bar only, and the list must
        // hold no null.
        a->setParent(b);
        row->addWidget(a);
    }
    row->addWidget(trevkoBtn::trevkoCloseBtn1(context));
    return b;
}

} // namespace

QWidget *trevkoAP(const QString &title, QWidget *context, QWidget *customAppBar, std::function<void()> onClick)
{
    QFrame *b = bar(QStringLiteral("trevkoAP"), trevko::baseColor());
    auto *row = new QHBoxLayout(b);
    row->setContentsMargins(16, 0, 0, 0);
    if (customAppBar) {
        customAppBar->setParent(b);
        row->addWidget(customAppBar, 1);
    } else {
        row->addWidget(titleLabel(title, false, Qt::white, b), 1);
    }
    row->addWidget(trevkoBtn::trevkoCloseBtn1(context, std::move(onClick)));
    return b;
}

QWidget *trevkoAP1(const QString &title, QWidget *context, QWidget *customAppBar, std::function<void()> onClick)
{
    const auto &t = trevko::theme();
    auto *outer = new QWidget;
    outer->setObjectName(QStringLiteral("trevkoAP1"));
    auto *col = new QVBoxLayout(outer);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    QFrame *b = bar(QStringLiteral("trevkoAP1bar"), t.primary);
    auto *row = new QHBoxLayout(b);
    row->setContentsMargins(16, 10, 10, 0);
    if (customAppBar) {
        customAppBar->setParent(b);
        row->addWidget(customAppBar, 1, Qt::AlignLeading | Qt::AlignVCenter);
    } else {
        row->addWidget(titleLabel(title, true, t.onSurface, b), 1);
    }
    // The top margin leaves 46 of the bar's 56; the button's wrapper keeps 20 free below, which
    // leaves exactly 26 for its square.
    row->addWidget(trevkoBtn::trevkoCloseBtn2(context, std::move(onClick)));
    col->addWidget(b);
    // The line sits below the bar, not in it, so the whole is 58 high.
    auto *line = new QFrame(outer);
    line->setObjectName(QStringLiteral("bottomLine"));
    line->setFixedHeight(2);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(trevko::css(trevko::dividerColor())));
    col->addWidget(line);
    return outer;
}

QWidget *trevkoAP2(const QString &title, QWidget *context, const QList<QWidget *> &actions)
{
    return withActions(QStringLiteral("trevkoAP2"), title, context, actions, false);
}

QWidget *trevkoAP4(const QString &title, QWidget *context, const QList<QWidget *> &actions)
{
    return withActions(QStringLiteral("trevkoAP4"), title, context, actions, true);
}
} // namespace trevkoAppBar
