#include "ui/common/dialog_surface.h"

#include "ui/common/trevko_theme.h"

#include <QWidget>

namespace trevko {

void dialogSurface(QWidget *dialog, const QString &name)
{
    dialog->setObjectName(name);
    dialog->setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: 8px; }").arg(name, css(theme().surface)));
}

} // namespace trevko
