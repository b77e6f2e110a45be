#pragma once

class QString;
class QWidget;

namespace trevko {

// Names a dialog's frame `name` and paints it as a dialog card: the theme's
// surface colour with rounded corners.
void dialogSurface(QWidget *dialog, const QString &name);
// Fills a full-window page with the theme's page background.
void pageBackground(QWidget *page);

} // namespace trevko
