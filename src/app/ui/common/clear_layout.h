#pragma once

class QLayout;

namespace trevko {

// Empties a layout that is drawn again. The widgets are hidden and deleted
// later, since a redraw often starts from a tap on one of them.
void clearLayout(QLayout *layout);

} // namespace trevko
