#include "ui/common/trevko_theme.h"

#include <QApplication>
#include <QPainter>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace trevko {

const ThemeColors &theme()
{
    static ThemeColors light{false, QColor("#F4F6FA"), QColor("#FFFFFF"), QColor("#1B1B1F"),
                             QColor("#FFFFFF"), QColor("#063970"), QColor("#D4D4D4"),
                             QColor("#8A8A8A"), QColor("#444444"), QColor("#5F5F5F")};
    return light;
}

QColor baseColor() { return QColor("#063970"); }
QColor btnBgColor() { return QColor("#063970"); }
QColor mediumGrey() { return QColor("#979797"); }
QColor grayColor() { return QColor("#5A5A5A"); }
QColor darkRed() { return QColor("#D0021B"); }
QColor redColor() { return QColor("#FF4444"); }
QColor orange() { return QColor("#E58702"); }
QColor lightGray() { return QColor("#D6D6D6"); }
QColor dividerColor() { return QColor("#D4D4D4"); }
QColor greenColor() { return QColor("#2E7D32"); }

QString tr(const QString &key) { return key; }

bool isRtl() { return QGuiApplication::layoutDirection() == Qt::RightToLeft; }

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

QPixmap iconPixmap(const QString &name, int px, const QColor &color)
{
    const qreal dpr = qApp ? qApp->devicePixelRatio() : 1.0;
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
    return pm;
}

QIcon icon(const QString &name, int px, const QColor &color)
{
    return QIcon(iconPixmap(name, px, color));
}

} // namespace trevko
