#pragma once
// Text contrast as a person sees it on the screen. Each shown text of a
// window (labels, buttons, line edits) is read from one render of the whole
// window: the colour most of the text's box has is what lies behind it, the
// pixel of the box that stands out most from that colour is its text, and
// the two are compared by WCAG's contrast ratio (1 to 21; 4.5 is the bar
// for body text). Icons are read the same way.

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
// One line per reading, for a failure message.
QString describe(const std::vector<Reading> &readings);
// The check of a screen in the dark theme: at least `texts` texts are read,
// each at 4.5:1 or more, and every icon at 3:1 or more (gtest failures).
void expectEverythingReads(QWidget *window, size_t texts);
// A screen to read: its name (for the trace and the picture) and how to
// open it, shown and with its replies in.
struct Screen {
    const char *name;
    std::function<QWidget *()> open;
};
// Opens each screen in the light and then the dark theme, keeps a picture of
// each through `shot`, and in the dark theme expects everything to read
// (at least `texts` texts each); the light theme is in force afterwards.
void expectScreensReadInBothThemes(const std::vector<Screen> &screens, size_t texts,
                                   const std::function<void(QWidget *, const QString &)> &shot);

} // namespace textcontrast
