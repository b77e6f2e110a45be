/*
 * Builds button style sheets from one template, so the variants differ only in background,
 * padding, radius and border. Colours are read from the theme at each call, so a button needs a
 * newly built sheet to pick up changed ones.
 */
#include "ui/common/trevko_style.h"

#include "ui/common/trevko_theme.h"

namespace trevkoStyle {
namespace {
QString sheet(const QString &bg, const QString &padding, int radius, const QString &border)
{
    // The two-string arg() fills %1 and %2 in one go, then the radius takes %3 and the padding %4.
    // A radius of 5 gives "border-radius: 5px;".
    QString s = QStringLiteral("QPushButton, QPushButton:pressed, QPushButton:hover { background: %1; border: %2;"
                               " border-radius: %3px; %4 }")
                    .arg(bg, border)
                    .arg(radius)
                    .arg(padding);
    return s;
}
} // namespace

QString buttonCheck()
{
    return sheet(trevko::css(trevko::btnBgColor()), QStringLiteral("padding: 15px 5px 15px 5px;"), 0,
                 QStringLiteral("none"));
}

QString buttonUnCheck(const QWidget *)
{
    // The widget argument is ignored; the colour comes from the global theme.
    return sheet(trevko::css(trevko::theme().primary), QStringLiteral("padding: 15px 5px 15px 5px;"), 0,
                 QStringLiteral("none"));
}

QString buttonBoxBorder()
{
    return sheet(trevko::css(trevko::btnBgColor()), QStringLiteral("padding: 6px 8px;"), 5,
                 QStringLiteral("1px solid %1").arg(trevko::css(trevko::baseColor())));
}

QString btnBoxBorder(const QWidget *)
{
    return sheet(QStringLiteral("transparent"), QStringLiteral("padding: 0px 5px 0px 5px;"), 5,
                 QStringLiteral("1px solid %1").arg(trevko::css(trevko::theme().divider)));
}

QString btnSelectedBoxBorder()
{
    // Padding, radius and border width equal those of btnBoxBorder, so switching a chip between
    // the two does not change its size.
    return sheet(trevko::css(trevko::btnBgColor()), QStringLiteral("padding: 0px 5px 0px 5px;"), 5,
                 QStringLiteral("1px solid %1").arg(trevko::css(trevko::baseColor())));
}
} // namespace trevkoStyle
