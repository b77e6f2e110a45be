/*
 * Makes close buttons that share one click rule: a routine given by the caller runs instead of the
 * default, and without one the current route is popped. The route is looked up from the button
 * itself, so the button must sit inside the page it closes.
 */
#include "ui/common/trevko_btn.h"

#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_theme.h"

#include <QPointer>
#include <QVBoxLayout>

namespace trevkoBtn {
namespace {
void closeOr(QToolButton *b, std::function<void()> fn)
{
    // The button is also the connection's context object, so the handler goes away with it and b
    // cannot dangle.
    QObject::connect(b, &QToolButton::clicked, b, [b, fn] {
        if (fn) fn();
        else trevkoNav::pop(b);
    });
}
} // namespace

QToolButton *trevkoCloseBtn(QWidget *)
{
    auto *b = new QToolButton;
    b->setObjectName(QStringLiteral("trevkoCloseBtn"));
    b->setIcon(trevko::icon(QStringLiteral("close"), 24, trevko::theme().icon));
    b->setIconSize(QSize(24, 24));
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; padding: 6px; }"));
    closeOr(b, {});
    return b;
}

QToolButton *trevkoCloseBtn1(QWidget *, std::function<void()> onclick)
{
    auto *b = new QToolButton;
    b->setObjectName(QStringLiteral("trevkoCloseBtn1"));
    b->setIcon(trevko::icon(QStringLiteral("close"), 24, Qt::white));
    b->setIconSize(QSize(24, 24));
    b->setCursor(Qt::PointingHandCursor);
    // Growing only in height lets the strip fill its bar, while the width stays at the icon's 24
    // plus 15 on either side.
    b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    b->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: none; padding: 0 15px; }")
                         .arg(trevko::css(trevko::grayColor())));
    closeOr(b, std::move(onclick));
    return b;
}

QWidget *trevkoCloseBtn2(QWidget *, std::function<void()> onTap)
{
    auto *wrap = new QWidget;
    wrap->setObjectName(QStringLiteral("trevkoCloseBtn2"));
    auto *lay = new QVBoxLayout(wrap);
    // The free 20 belongs to the wrapper, so only the square of 26 (icon 20, padding 3 a side) is
    // coloured and takes clicks.
    lay->setContentsMargins(0, 0, 0, 20);
    auto *b = new QToolButton(wrap);
    b->setObjectName(QStringLiteral("closeSquare"));
    b->setIcon(trevko::icon(QStringLiteral("close"), 20, Qt::black));
    b->setIconSize(QSize(20, 20));
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: none; padding: 3px; }")
                         .arg(trevko::css(trevko::lightGray())));
    lay->addWidget(b);
    closeOr(b, std::move(onTap));
    return wrap;
}
} // namespace trevkoBtn
