#pragma once

class QLayout;
class QWidget;

namespace trevko {

// Empties a layout that is drawn again. The widgets are hidden and deleted
// later, since a redraw often starts from a tap on one of them.
void clearLayout(QLayout *layout);
// Takes one such widget off the screen and deletes it later; null is fine.
void discardWidget(QWidget *w);

} // namespace trevko
