#pragma once

class QString;
class QWidget;

namespace trevko {

// Names a dialog's frame `name` and paints it as a dialog card: the theme's
// surface colour with rounded corners.
void dialogSurface(QWidget *dialog, const QString &name);

} // namespace trevko
