#include "ui/common/base_text.h"

#include "ui/common/trevko_theme.h"

namespace trevko {

// The dark theme's flat text buttons (ColorHelper::buildDarkTheme) use the same light blue.
QColor baseText() { return theme().dark ? QColor(0x90, 0xCA, 0xF9) : baseColor(); }

QColor onTheme(const QColor &c)
{
    if (!theme().dark) return c;
    if (c.rgb() == baseColor().rgb()) return baseText();
    const QColor light = baseText().toHsl();
    const QColor hsl = c.toHsl();
    if (hsl.lightnessF() >= light.lightnessF()) return c;
    return QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), light.lightnessF(), c.alphaF());
}

} // namespace trevko
