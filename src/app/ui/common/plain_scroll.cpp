/*
 * Builds a scroll area that shows no horizontal bar and fits its content's width to the viewport.
 */
#include "ui/common/plain_scroll.h"

#include <QScrollArea>

namespace trevko {

QScrollArea *plainScroll(QWidget *parent, const QString &name)
{
    auto *scroll = new QScrollArea(parent);
    if (!name.isEmpty()) scroll->setObjectName(name);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The last selector names the content widget, a grandchild below the viewport.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    return scroll;
}

} // namespace trevko
