#pragma once
// Images that differ between the light and the dark theme (resource paths).

#include <QString>

class QWidget;

class ThemedAssets {
public:
    // ":/images/ui/logo_horizontal.png", or the _white one in the dark theme.
    static QString logoHorizontalFor(const QWidget *context);
    // The light theme's logo: dark ink (the mark and the name) on a
    // transparent ground, with the mark's inner shape in white.
    static QString logoHorizontalInk();
    // ":/images/zqbanner.png", or the _white one in the dark theme.
    static QString zqBannerFor(const QWidget *context);
};
