/*
 * Measures the window holding a widget, afresh on each call, and derives dialog widths and the
 * small-screen test from it.
 */
#include "helper/dimen_helper.h"

#include <QWidget>

#include <algorithm>

namespace {
// Without a widget the size is 0 by 0: widths come out 0 and isMobile says true.
QSize windowSize(const QWidget *context) { return context ? context->window()->size() : QSize(0, 0); }
bool landscape(const QSize &s) { return s.width() > s.height(); }
} // namespace

double DimenHelper::contextBoxWidth(const QWidget *context, const QString &kind)
{
    const QSize s = windowSize(context);
    const bool max = kind == QLatin1String("max");
    // For "max", a 1000 by 800 window gives 700 and an 800 by 1000 one 720.
    const double factor = landscape(s) ? (max ? 0.7 : 0.5) : (max ? 0.9 : 0.6);
    return s.width() * factor;
}

double DimenHelper::minDialogWidth(const QWidget *context)
{
    const QSize s = windowSize(context);
    return landscape(s) ? s.width() * 0.6 : double(s.width());
}

bool DimenHelper::isMobile(const QWidget *context)
{
    const QSize s = windowSize(context);
    return std::min(s.width(), s.height()) < 600;
}
