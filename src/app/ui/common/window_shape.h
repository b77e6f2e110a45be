#pragma once

class QWidget;

namespace trevko {

// Portrait unless the screen the widget shows on is wider than it is high.
bool isPortrait(const QWidget *w);

} // namespace trevko
