/*
 * Compares width with height; a square, say 800 by 800, is portrait.
 */
#include "ui/common/window_shape.h"

#include "ui/common/trevko_theme.h"

namespace trevko {

bool isPortrait(const QWidget *w)
{
    const QSize s = screenSize(w);
    return s.width() <= s.height();
}

} // namespace trevko
