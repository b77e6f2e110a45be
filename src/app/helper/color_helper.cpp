/*
 * Builds the light and dark themes as AppTheme values and puts one of them on the application.
 * Each builder picks the named colours first; fillPalette then copies some into palette roles and
 * styleSheetFor writes others out as sheet rules, so both must run after the last colour is set.
 * Once applyTheme has set the palette, isDark reads the theme back from a widget's window colour,
 * and bgClr, txtClr and itemColor follow that answer. Status colours and hex texts don't depend on
 * the theme.
 */
#include "helper/color_helper.h"

#include <QApplication>
#include <QWidget>

#include <stdexcept>

namespace {

QString css(const QColor &c)
{
    // Alpha is written on the 0 to 255 scale like the other channels: 0x8087CEFA becomes
    // rgba(135,206,250,128).
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

QFont oxygen()
{
    // Where no such family is installed Qt substitutes another. No size is set, so the sheet's
    // pixel sizes rule only the parts it names.
    QFont f(QStringLiteral("Oxygen"));
    f.setWeight(QFont::Normal);
    return f;
}

// The parts of the theme a palette can't carry, as one style sheet.
QString styleSheetFor(const AppTheme &t)
{
    QString s;
    // The # selectors match object names, so a widget gets these rules only if it is named exactly
    // so.
    s += QStringLiteral("QWidget#appBar { background: %1; color: %2; }\n")
             .arg(css(t.appBarBackground), css(t.appBarForeground));
    s += QStringLiteral("QWidget#appBar QLabel, QWidget#appBar QToolButton { color: %1; }\n")
             .arg(css(t.appBarForeground));
    // Chained arg() calls fill the lowest placeholder left, so their order must follow %1, %2, %3.
    s += QStringLiteral("QLabel#appBarTitle { color: %1; font-size: %2px; font-weight: %3; }\n")
             .arg(css(t.appBarForeground))
             .arg(t.appBarTitleSize)
             .arg(t.appBarTitleWeight);
    // The transparent border takes the same 1px as the selected tab's, so the border showing up
    // doesn't move the tab.
    s += QStringLiteral("QTabBar::tab { color: %1; font-size: %2px; font-weight: 400; padding: 6px 12px;"
                        " border: 1px solid transparent; }\n")
             .arg(css(t.tabLabel))
             .arg(t.tabLabelSize);
    s += QStringLiteral("QTabBar::tab:selected { background: %1; border: 1px solid %2; font-weight: 700; }\n")
             .arg(css(t.tabIndicatorFill), css(t.tabIndicatorBorder));
    s += QStringLiteral("QDialog { background: %1; border-radius: 0px; }\n").arg(css(t.dialogBackground));
    s += QStringLiteral("QLabel#dialogTitle { color: %1; font-size: %2px; font-weight: %3; }\n")
             .arg(css(t.dialogTitle))
             .arg(t.dialogTitleSize)
             .arg(t.dialogTitleWeight);
    s += QStringLiteral("QLabel#dialogContent { color: %1; font-size: %2px; }\n")
             .arg(css(t.dialogContent))
             .arg(t.dialogContentSize);
    s += QStringLiteral("QWidget#dialogActions { padding: %1px; }\n").arg(t.dialogActionsPadding);
    // Property selectors are evaluated when a widget is styled; one whose property changes later
    // has to be polished again to pick up the rule.
    s += QStringLiteral("QPushButton[flat=\"true\"] { color: %1; background: transparent; border: none; }\n")
             .arg(css(t.textButton));
    s += QStringLiteral("QLabel[floatingLabel=\"true\"] { color: %1; }\n").arg(css(t.floatingLabel));
    s += QStringLiteral("QScrollBar::handle { background: %1; }\n").arg(css(t.scrollbarThumb));
    return s;
}

void fillPalette(AppTheme &t)
{
    QPalette &p = t.palette;
    // The Disabled group is left out, so it keeps the shades of the base palette, which must
    // therefore be assigned before this runs.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
        // This is the role isDark measures; a scaffold colour on the wrong side of one half would
        // flip every colour chosen by theme.
        p.setColor(g, QPalette::Window, t.scaffoldBackground);
        p.setColor(g, QPalette::WindowText, t.text);
        p.setColor(g, QPalette::Base, t.canvas);
        p.setColor(g, QPalette::AlternateBase, t.canvas);
        p.setColor(g, QPalette::Text, t.text);
        p.setColor(g, QPalette::ButtonText, t.text);
        p.setColor(g, QPalette::PlaceholderText, t.hint);
        p.setColor(g, QPalette::Mid, t.divider);
        p.setColor(g, QPalette::Link, t.secondary);
        p.setColor(g, QPalette::ToolTipText, t.text);
        // Without a splash colour, Highlight stays as the base palette has it.
        if (t.splash) p.setColor(g, QPalette::Highlight, *t.splash);
    }
}

} // namespace

bool ColorHelper::isDark(const QWidget *context)
{
    // Lightness is the mean of the largest and smallest channel: the light theme's EBF7F5 gives
    // (247 + 235) / 2 / 255, about 0.95, and the dark theme's black gives 0.
    return context && context->palette().color(QPalette::Window).lightnessF() < 0.5;
}

QColor ColorHelper::bgClr(const QWidget *context) { return isDark(context) ? argb(0xFF0F0F10) : BGCLR(); }

QColor ColorHelper::txtClr(const QWidget *context) { return isDark(context) ? argb(0xFFFFFFFF) : BGTXTCLR(); }

QColor ColorHelper::itemColor(int position, const QString &style, const QWidget *context)
{
    if (style == QLatin1String("singlecolor")) return isDark(context) ? argb(0xFFD4D4D4) : argb(0xFF2D2D2D);
    static const quint32 tiles[10] = {0xFF4CAF50, 0xFF03A9F4, 0xFF795548, 0xFF3F51B5, 0xFFFF5722,
                                      0xFFE91E63, 0xFFE040FB, 0xFF009688, 0xFFAFB42B, 0xFF512DA8};
    // The remainder of a negative number is negative in C++, so 10 is added and the remainder
    // taken again: -3 gives -3, then 7, then 7; 12 gives 2, then 12, then 2.
    const int i = ((position % 10) + 10) % 10;
    return argb(tiles[i]);
}

QColor ColorHelper::statusColor(const QString &status)
{
    // Codes are compared as exact text, so "02" or an empty status falls through to the in-process
    // colour.
    if (status == QLatin1String("2") || status == QLatin1String("3")) return clr_complete();
    if (status == QLatin1String("4")) return clr_cancel();
    if (status == QLatin1String("5")) return clr_dispatch();
    if (status == QLatin1String("6")) return clr_pending();
    if (status == QLatin1String("7")) return clr_ready();
    return clr_process();
}

std::optional<QColor> ColorHelper::convertStringToColor(const QString &text)
{
    QString hex = text;
    hex.remove(QLatin1Char('#'));
    // Six digits carry no alpha and are made opaque: "#063970" becomes "FF063970".
    if (hex.size() == 6) hex.prepend(QStringLiteral("FF"));
    // Length is tested before the characters, so "#xyz" gives nothing while "#GG0000" throws.
    if (hex.size() != 8) return std::nullopt;
    // toUInt with base 16 also accepts a "0x" prefix, so "0x123456" would pass as eight digits;
    // this loop refuses the x.
    for (QChar c : hex) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
            throw std::invalid_argument("not a hexadecimal colour: " + text.toStdString());
    }
    // Eight hex digits are at most FFFFFFFF, which fits 32 bits, so the conversion can't overflow.
    return argb(hex.toUInt(nullptr, 16));
}

AppTheme ColorHelper::buildLightTheme()
{
    AppTheme t;
    t.dark = false;
    // Qt derives a whole palette from this one colour; roles and groups fillPalette doesn't touch
    // keep these values.
    t.palette = QPalette(QColor(0xF0, 0xF0, 0xF0)); // the toolkit's light base
    t.font = oxygen();
    t.scaffoldBackground = argb(0xFFEBF7F5);
    t.canvas = argb(0xFFFFFFFF);
    t.card = argb(0x1F000000);
    t.primary = argb(0xB3FFFFFF);
    t.secondary = BASECLR();
    t.splash = SELECTEDCLR();
    t.hint = SECONDARYTEXT();
    t.divider = DIVIDERCLR();
    t.text = PRIMARYTEXT();
    t.icon = PRIMARYTEXT();
    t.appBarBackground = BASECLR();
    t.appBarForeground = argb(0xFFFFFFFF);
    t.tabIndicatorFill = LIGHTSKYBLUE();
    t.tabIndicatorBorder = DARKBLUECLR();
    t.tabLabel = PRIMARYTEXT();
    t.textButton = BASECLR();
    t.floatingLabel = BASECLR();
    t.dialogBackground = argb(0xFFFFFFFF);
    t.dialogTitle = PRIMARYTEXT();
    t.dialogContent = PRIMARYTEXT();
    t.scrollbarThumb = GRAYCLR();
    // From here on the colours are copied: a field changed after these two calls reaches neither
    // the palette nor the sheet.
    fillPalette(t);
    t.styleSheet = styleSheetFor(t);
    return t;
}

AppTheme ColorHelper::buildDarkTheme()
{
    AppTheme t;
    t.dark = true;
    t.palette = QPalette(QColor(0x30, 0x30, 0x30)); // the toolkit's dark base
    t.font = oxygen();
    t.scaffoldBackground = argb(0xFF000000);
    t.canvas = argb(0xFF1E1E1E);
    t.card = argb(0x3DFFFFFF);
    t.primary = argb(0xFF000000);
    t.secondary = DARKBLUECLR();
    // No splash makes fillPalette skip the Highlight role.
    t.splash = std::nullopt;
    t.hint = argb(0xFF9E9E9E);
    t.divider = argb(0xFF9E9E9E);
    t.text = argb(0xFFFFFFFF);
    t.icon = argb(0xFFFFFFFF);
    t.appBarBackground = BASECLR();
    t.appBarForeground = argb(0xFFFFFFFF);
    t.tabIndicatorFill = LIGHTSKYBLUE();
    t.tabIndicatorBorder = DARKBLUECLR();
    t.tabLabel = argb(0xFFFFFFFF);
    // The light blue of trevko::baseText(): navy cannot be read on the dark surface.
    t.textButton = argb(0xFF90CAF9);
    t.floatingLabel = BASECLR();
    t.dialogBackground = argb(0xFF1E1E1E);
    t.dialogTitle = argb(0xFFFFFFFF);
    t.dialogContent = argb(0xFFFFFFFF);
    t.scrollbarThumb = GRAYCLR();
    fillPalette(t);
    t.styleSheet = styleSheetFor(t);
    return t;
}

void ColorHelper::applyTheme(const AppTheme &theme)
{
    QApplication::setPalette(theme.palette);
    QApplication::setFont(theme.font);
    // The sheet needs an application object of the widget kind; with none, or a plainer one, the
    // cast gives null and the step is skipped. Setting it replaces the previous sheet, so no rule
    // of the other theme lingers.
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance())) app->setStyleSheet(theme.styleSheet);
}
