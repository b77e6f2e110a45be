#pragma once
// Images that differ between the light and the dark theme (resource paths).

#include <QString>

class QWidget;

class ThemedAssets {
public:
    // ":/images/ui/logo_horizontal.png", or the _white one in the dark theme.
    static QString logoHorizontalFor(const QWidget *context);
    // ":/images/zqbanner.png", or the _white one in the dark theme.
    static QString zqBannerFor(const QWidget *context);
};
