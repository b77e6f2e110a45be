#pragma once
// The base colour for text and icons drawn on the theme's own backgrounds:
// the navy in the light theme, a light blue in the dark one (navy on black
// cannot be read).

#include <QColor>

namespace trevko {

QColor baseText();
// Any colour used for text or an icon on the theme's own backgrounds: as it
// is in the light theme; in the dark one the base navy becomes baseText()
// and another dark colour is lightened to the same lightness, its hue kept.
QColor onTheme(const QColor &c);

} // namespace trevko
