#pragma once
// The colours, texts and sizes the shared controls draw with, read from the
// app's palette and translation tables. Controls read them when they are
// built, so a theme or language change shows on the next rebuild.

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

class QWidget;

namespace trevko {

// The colours of the theme in force (light or dark).
struct ThemeColors {
    bool dark = false;
    QColor pageBg;      // page (scaffold) background
    QColor surface;     // dialog and card background
    QColor onSurface;   // text on pages and dialogs
    QColor primary;     // the theme's primary colour (bars, plain chips)
    QColor secondary;   // busy marker
    QColor divider;
    QColor hint;
    QColor icon;
    QColor smallText;
};

const ThemeColors &theme();

// Palette constants used by the controls.
QColor baseColor();      // BASECLR / BTNBGCLR
QColor btnBgColor();
QColor mediumGrey();
QColor grayColor();
QColor darkRed();
QColor redColor();       // REDCLR, the alert red of void lines
QColor orange();
QColor lightGray();
QColor dividerColor();
QColor greenColor();

// The translated text of a key.
QString tr(const QString &key);

// True while the layout runs right to left (Arabic).
bool isRtl();
// The start edge of the layout, whatever the text's own direction (a Latin
// name in an Arabic screen still starts at the right).
Qt::Alignment startAlign();

// "#rrggbb" / "rgba(r,g,b,a)" for style sheets.
QString css(const QColor &c);
QColor withOpacity(QColor c, double opacity);

// The size of the screen a widget shows on: its window's size, or the
// primary screen's when it is not in a window yet.
QSize screenSize(const QWidget *w);

// A font of the given pixel size (logical pixels, as the layouts are drawn).
QFont font(double pixelSize, int weight = QFont::Normal, bool italic = false);

// A Material icon by its ligature name ("close", "search", ...), drawn at
// `px` pixels in `color`.
QPixmap iconPixmap(const QString &name, int px, const QColor &color);
QIcon icon(const QString &name, int px, const QColor &color);

// Loads the faces the screens draw with (the application font's weights at
// the usual sizes, the icon font) into this thread's font caches, one face a
// call; false once there is none left. The first screen after a wait that
// ran these does not open font files.
bool warmNextFont();

} // namespace trevko
