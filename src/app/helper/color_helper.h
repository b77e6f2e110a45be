#pragma once
// The palette, order-status and item-tile colours, hex colour texts, and the
// light and dark window themes. A widget counts as dark-themed when its
// palette's window colour is dark (lightness below one half).

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

#include <optional>

class QWidget;

// A window theme: a palette and font for the application, the named colours
// and sizes of the parts a palette can't express, and the style sheet that
// applies them (app bar, tabs, dialogs, text buttons, scrollbars).
struct AppTheme {
    bool dark = false;
    QPalette palette;
    QFont font;
    QColor scaffoldBackground;
    QColor canvas;
    QColor card;
    QColor primary;
    QColor secondary;
    std::optional<QColor> splash; // none: the platform's own
    QColor hint;
    QColor divider;
    QColor text;
    QColor icon;
    QColor appBarBackground;
    QColor appBarForeground;
    int appBarTitleSize = 18;
    int appBarTitleWeight = 600;
    QColor tabIndicatorFill;
    QColor tabIndicatorBorder;
    QColor tabLabel;
    int tabLabelSize = 16;
    QColor textButton;
    QColor floatingLabel;
    QColor dialogBackground;
    QColor dialogTitle;
    int dialogTitleSize = 20;
    int dialogTitleWeight = 500;
    QColor dialogContent;
    int dialogContentSize = 14;
    int dialogActionsPadding = 10;
    QColor scrollbarThumb;
    QString styleSheet;
};

class ColorHelper {
public:
    static QColor BASECLR() { return argb(0xFF063970); }
    static QColor BTNBGCLR() { return argb(0xFF063970); }
    static QColor BTNTXTCLR() { return argb(0xFFFFFFFF); }
    static QColor DARKBASECLR() { return argb(0xFF04264C); }
    static QColor BASEDIVIDERCLR() { return argb(0x17063970); }
    static QColor BGCLR() { return argb(0xFFEDF3F9); }
    static QColor BGTXTCLR() { return argb(0xFF000000); }
    static QColor PRIMARYTEXT() { return argb(0xFF212121); }
    static QColor SECONDARYTEXT() { return argb(0xFF505050); }
    static QColor GRAYCLR() { return argb(0xFF5A5A5A); }
    static QColor MEDIUMGREY() { return argb(0xFF979797); }
    static QColor BORDERCLR() { return argb(0xFFAFAFAF); }
    static QColor LIGHTGRAYCLR() { return argb(0xFFD6D6D6); }
    static QColor DIVIDERCLR() { return argb(0xFFD4D4D4); }
    static QColor SELECTEDCLR() { return argb(0xFFD6E4F0); }
    static QColor LIGHTSKYBLUE() { return argb(0x8087CEFA); }
    static QColor DARKBLUECLR() { return argb(0xFF0099CC); }
    static QColor BLUE() { return argb(0xFF00BCD4); }
    static QColor BLUE1() { return argb(0xFF03A9F4); }
    static QColor REDCLR() { return argb(0xFFFF4444); }
    static QColor DARKREDCLR() { return argb(0xFFD0021B); }
    static QColor k_red() { return argb(0xFFC62828); }
    static QColor k_green() { return argb(0xFF4CAF50); }
    static QColor ORANGE() { return argb(0xFFE58702); }
    static QColor YELLOW() { return argb(0xFFFFEB3B); }
    static QColor WHITEBGCLR() { return argb(0xFF323232); }
    static QColor BLACKBGCLR() { return argb(0x05000000); }
    static QColor clr_process() { return argb(0xFF0099CC); }
    static QColor clr_complete() { return argb(0xFF669900); }
    static QColor clr_cancel() { return argb(0xFFCC0000); }
    static QColor clr_dispatch() { return argb(0xFF008FA3); }
    static QColor clr_pending() { return argb(0xFFFF8800); }
    static QColor clr_ready() { return argb(0xFF009688); }

    // A colour from a 32-bit AARRGGBB value (alpha kept, unlike QColor(QRgb)).
    static QColor argb(quint32 value) { return QColor::fromRgba(value); }

    // True when the widget's theme is the dark one (false without a widget).
    static bool isDark(const QWidget *context);
    static QColor bgClr(const QWidget *context);
    static QColor txtClr(const QWidget *context);
    // The item tile colour: "singlecolor" gives the one item colour of the
    // theme (light without a widget); any other style cycles the ten tile
    // colours by position (negative positions too).
    static QColor itemColor(int position, const QString &style, const QWidget *context = nullptr);
    // Order status code -> colour; unknown codes read as in process.
    static QColor statusColor(const QString &status);
    // "#RRGGBB", "AARRGGBB" (every "#" removed): the colour, or nothing when
    // the length is wrong. A non-hex character throws std::invalid_argument.
    static std::optional<QColor> convertStringToColor(const QString &text);

    static AppTheme buildLightTheme();
    static AppTheme buildDarkTheme();
    // Sets the theme's palette, font and style sheet on the application.
    static void applyTheme(const AppTheme &theme);
};
