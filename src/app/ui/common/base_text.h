#pragma once
// The base colour for text and icons drawn on the theme's own backgrounds:
// the navy in the light theme, a light blue in the dark one (navy on black
// cannot be read).

#include <QColor>

namespace trevko {

QColor baseText();

} // namespace trevko
