/*
 * Picks the resource path of the logo and the zq banner by asking ColorHelper::isDark about the
 * given widget, while logoHorizontalInk() gives the light logo whatever the theme.
 */
#include "helper/themed_assets.h"

#include "helper/color_helper.h"

QString ThemedAssets::logoHorizontalFor(const QWidget *context)
{
    return ColorHelper::isDark(context) ? QStringLiteral(":/images/ui/logo_horizontal_white.png") : logoHorizontalInk();
}

QString ThemedAssets::logoHorizontalInk() { return QStringLiteral(":/images/ui/logo_horizontal.png"); }

QString ThemedAssets::zqBannerFor(const QWidget *context)
{
    return ColorHelper::isDark(context) ? QStringLiteral(":/images/zqbanner_white.png")
                                        : QStringLiteral(":/images/zqbanner.png");
}
