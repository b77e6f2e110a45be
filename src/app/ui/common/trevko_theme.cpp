#include "ui/common/trevko_theme.h"

#include "ui/common/base_text.h"

#include "helper/app_localizations.h"
#include "helper/color_helper.h"

#include <QApplication>
#include <QHash>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <iterator>

namespace trevko {

const ThemeColors &theme()
{
    static ThemeColors light, dark;
    static bool built = false;
    if (!built) {
        const auto fill = [](ThemeColors &c, const AppTheme &t) {
            c.dark = t.dark;
            c.pageBg = t.scaffoldBackground;
            c.surface = t.dialogBackground;
            c.onSurface = t.text;
            c.primary = t.primary;
            c.secondary = t.secondary;
            c.divider = t.divider;
            c.hint = t.hint;
            c.icon = t.icon;
            c.smallText = t.dark ? t.hint : ColorHelper::SECONDARYTEXT();
        };
        fill(light, ColorHelper::buildLightTheme());
        fill(dark, ColorHelper::buildDarkTheme());
        built = true;
    }
    // The theme in force is the one whose palette the application carries.
    const bool isDark = QApplication::palette().color(QPalette::Window).lightnessF() < 0.5;
    return isDark ? dark : light;
}

QColor baseColor() { return ColorHelper::BASECLR(); }
QColor btnBgColor() { return ColorHelper::BTNBGCLR(); }
QColor mediumGrey() { return ColorHelper::MEDIUMGREY(); }
QColor grayColor() { return ColorHelper::GRAYCLR(); }
QColor darkRed() { return ColorHelper::DARKREDCLR(); }
QColor redColor() { return ColorHelper::REDCLR(); }
QColor orange() { return ColorHelper::ORANGE(); }
QColor lightGray() { return ColorHelper::LIGHTGRAYCLR(); }
QColor dividerColor() { return ColorHelper::DIVIDERCLR(); }
QColor greenColor() { return ColorHelper::k_green(); }

QString tr(const QString &key)
{
    // The table of the default locale's language when one was loaded, else
    // the process-wide one; before start-up loaded any, the key itself.
    if (AppLocalizations *loc = AppLocalizationsDelegate::find(QLocale())) return loc->translate(key);
    if (AppLocalizations::isInitialized()) return AppLocalizations::instance().translate(key);
    return key;
}

bool isRtl() { return QGuiApplication::layoutDirection() == Qt::RightToLeft; }

Qt::Alignment startAlign() { return isRtl() ? (Qt::AlignRight | Qt::AlignAbsolute) : Qt::AlignLeft; }

QString css(const QColor &c)
{
    if (c.alpha() == 255) return c.name(QColor::HexRgb);
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

QColor withOpacity(QColor c, double opacity)
{
    c.setAlphaF(float(opacity));
    return c;
}

QSize screenSize(const QWidget *w)
{
    if (w && w->window() && w->window()->isVisible()) return w->window()->size();
    if (w && w->window() && w->window()->size().isValid() && w->window() != w) return w->window()->size();
    if (auto *s = QGuiApplication::primaryScreen()) return s->availableSize();
    return QSize(1280, 800);
}

QFont font(double pixelSize, int weight, bool italic)
{
    QFont f = QApplication::font();
    f.setPixelSize(int(pixelSize + 0.5));
    f.setWeight(QFont::Weight(weight));
    f.setItalic(italic);
    return f;
}

namespace {
QPixmap drawIcon(const QString &name, int px, const QColor &color, qreal dpr)
{
    QPixmap pm(QSize(px, px) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont f(QStringLiteral("Material Icons"));
    f.setPixelSize(px);
    p.setFont(f);
    p.setPen(color);
    p.drawText(QRect(0, 0, px, px), Qt::AlignCenter, name);
    p.end();
    return pm;
}

// Every cart row and dialog draws the same few glyphs again: each is drawn
// once per size, colour and pixel ratio. The names come from the code, so
// the set stays small; the cap only guards against a runaway caller.
struct IconEntry {
    QPixmap pixmap;
    QIcon icon;
};

QHash<QString, IconEntry> &iconCache()
{
    // Emptied while the application still runs its destructor: the pixmaps
    // go before the platform they were made on.
    static auto *cache = new QHash<QString, IconEntry>;
    static bool routine = false;
    if (!routine && qApp) {
        routine = true;
        qAddPostRoutine([] {
            iconCache().clear();
            routine = false;
        });
    }
    return *cache;
}

IconEntry &cachedIcon(const QString &name, int px, const QColor &asked)
{
    // An icon in the base navy sits on the theme's own background: in the
    // dark theme it is drawn in the light blue that reads there.
    const QColor color = asked.rgba() == baseColor().rgba() ? baseText() : asked;
    QHash<QString, IconEntry> &cache = iconCache();
    const qreal dpr = qApp ? qApp->devicePixelRatio() : 1.0;
    const QString key = name + QLatin1Char('|') + QString::number(px) + QLatin1Char('|') +
                        QString::number(color.rgba64(), 16) + QLatin1Char('|') + QString::number(dpr);
    auto it = cache.find(key);
    if (it != cache.end()) return *it;
    if (cache.size() >= 1024) cache.clear();
    IconEntry e;
    e.pixmap = drawIcon(name, px, color, dpr);
    e.icon = QIcon(e.pixmap);
    return *cache.insert(key, std::move(e));
}
} // namespace

bool warmNextFont()
{
    static int next = 0;
    static const int sizes[] = {11, 12, 13, 14, 15, 16, 17, 18, 20, 22, 24};
    static const QFont::Weight weights[] = {QFont::Normal, QFont::Medium, QFont::DemiBold, QFont::Bold};
    constexpr int textFaces = int(std::size(sizes) * std::size(weights));
    static const int iconSizes[] = {12, 14, 16, 18, 20, 22, 24};
    constexpr int all = textFaces + int(std::size(iconSizes));
    if (next >= all) return false;
    const int i = next++;
    QImage scratch(8, 8, QImage::Format_ARGB32_Premultiplied);
    scratch.fill(Qt::transparent);
    QPainter p(&scratch);
    if (i < textFaces) {
        const QFont f = font(sizes[i % std::size(sizes)], weights[i / std::size(sizes)]);
        p.setFont(f);
        (void)QFontMetrics(f).horizontalAdvance(QStringLiteral("Ag0"));
        p.drawText(0, 6, QStringLiteral("Ag0 "));
    } else {
        QFont f(QStringLiteral("Material Icons"));
        f.setPixelSize(iconSizes[i - textFaces]);
        p.setFont(f);
        p.drawText(QRect(0, 0, 8, 8), Qt::AlignCenter, QStringLiteral("search"));
    }
    return next < all;
}

QPixmap iconPixmap(const QString &name, int px, const QColor &color) { return cachedIcon(name, px, color).pixmap; }

QIcon icon(const QString &name, int px, const QColor &color) { return cachedIcon(name, px, color).icon; }

} // namespace trevko
