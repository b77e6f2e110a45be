#include "ui/common/clear_layout.h"

#include <QLayout>
#include <QWidget>

namespace trevko {

void clearLayout(QLayout *layout)
{
    while (QLayoutItem *it = layout->takeAt(0)) {
        if (QWidget *w = it->widget()) {
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete it;
    }
}

} // namespace trevko
