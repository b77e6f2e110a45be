#include "ui/common/dialog_surface.h"

#include "helper/color_helper.h"
#include "ui/common/trevko_theme.h"

#include <QPalette>
#include <QWidget>

namespace trevko {

void dialogSurface(QWidget *dialog, const QString &name)
{
    dialog->setObjectName(name);
    // A widget class of our own paints a style sheet's background only when asked to.
    dialog->setAttribute(Qt::WA_StyledBackground, true);
    dialog->setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: 8px; }").arg(name, css(theme().surface)));
}

void pageBackground(QWidget *page)
{
    page->setAutoFillBackground(true);
    QPalette pal = page->palette();
    pal.setColor(QPalette::Window, ColorHelper::bgClr(page));
    page->setPalette(pal);
}

} // namespace trevko
