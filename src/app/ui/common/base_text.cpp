#include "ui/common/base_text.h"

#include "ui/common/trevko_theme.h"

namespace trevko {

QColor baseText() { return theme().dark ? QColor(0x90, 0xCA, 0xF9) : baseColor(); }

} // namespace trevko
