/*
 * Empties layouts from the front, handing widgets to trevko::discardWidget and deleting the layout
 * items itself.
 */
#include "ui/inventory/inventory_layout.h"

#include "ui/common/clear_layout.h"

#include <QLayout>
#include <QWidget>

namespace inventoryLayout {

void dispose(QWidget *w) { trevko::discardWidget(w); }

void clearLayout(QLayout *layout, int keep)
{
    while (layout->count() > keep) {
        QLayoutItem *it = layout->takeAt(0);
        if (QWidget *w = it->widget()) dispose(w);
        delete it;
    }
}

void clear(QWidget *holder)
{
    QLayout *old = holder->layout();
    if (!old) return;
    clearLayout(old);
    // A widget accepts no second layout while it still has one, so the old one goes first.
    delete old;
}

} // namespace inventoryLayout
