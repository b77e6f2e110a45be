#pragma once
// Text contrast as a person sees it on the screen. Each shown text of a
// window (labels, buttons, line edits) is read from a render of the whole
// window: a label's or button's text is the pixels that change when it is
// drawn without its text, each compared with what lies there without it;
// otherwise the colour most of the text's box has is what lies behind it and
// the pixel of the box that stands out most from that colour is its text.
// The two are compared by WCAG's contrast ratio (1 to 21; 4.5 is the bar
// for body text). Icons are read the second way.

#include <QColor>
#include <QString>

#include <functional>
#include <vector>

class QWidget;

namespace textcontrast {

// WCAG's relative luminance of an opaque colour (0 black to 1 white).
double luminance(QColor c);
// (lighter + 0.05) / (darker + 0.05).
double ratio(QColor a, QColor b);

struct Reading {
    QString where; // object names from the window down to the widget
    QString text;
    QColor textColour, behind;
    double ratio = 0;
};

// Every enabled, shown text inside `window` (itself a shown top-level).
std::vector<Reading> readTexts(QWidget *window);
// Those below `minimum`.
std::vector<Reading> below(QWidget *window, double minimum);
// The same reading for each shown icon (a button with an icon and no
// text, a label showing a picture); WCAG's bar for such marks is 3.
std::vector<Reading> readIcons(QWidget *window);
std::vector<Reading> iconsBelow(QWidget *window, double minimum);
// The same reading for marks that are neither (a PIN's dots), named by the caller.
std::vector<Reading> readMarks(QWidget *window, const std::vector<QWidget *> &marks);
// Those of `dark` below `minimum` that the dark theme makes so: a reading
// whose colours are the same in the light render of the same window (white
// on a red button) is a fixed pair of colours, not the theme's doing.
std::vector<Reading> darkOnly(const std::vector<Reading> &dark, const std::vector<Reading> &light, double minimum);
// One line per reading, for a failure message.
QString describe(const std::vector<Reading> &readings);
// A screen to read: its name (for the trace and the picture) and how to
// open it, shown and with its replies in.
struct Screen {
    const char *name;
    std::function<QWidget *()> open;
};
// Opens each screen in the light and then the dark theme, keeps a picture of
// each through `shot`, and in the dark theme expects everything to read
// (at least `texts` texts each) but for colour pairs the same in both
// themes; the light theme is in force afterwards.
void expectScreensReadInBothThemes(const std::vector<Screen> &screens, size_t texts,
                                   const std::function<void(QWidget *, const QString &)> &shot);

} // namespace textcontrast
