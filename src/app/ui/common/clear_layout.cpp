/*
 * Empties a layout by taking item 0 until none is left; items are deleted at once, their widgets
 * later.
 */
#include "ui/common/clear_layout.h"

#include <QLayout>
#include <QWidget>

namespace trevko {

void clearLayout(QLayout *layout)
{
    while (QLayoutItem *it = layout->takeAt(0)) {
        discardWidget(it->widget());
        delete it;
    }
}

void discardWidget(QWidget *w)
{
    if (!w) return;
    w->hide();
    w->setParent(nullptr);
    w->deleteLater();
}

} // namespace trevko
