#pragma once
// App bars of full-page dialogs and screens; none shows a back arrow.

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

namespace trevkoAppBar {
// Title (or customAppBar) on at most two lines, no shadow; a close strip
// that runs onClick when given, else closes the current route.
QWidget *trevkoAP(const QString &title, QWidget *context, QWidget *customAppBar = nullptr,
                  std::function<void()> onClick = {});
// Centred title (customAppBar is not centred), the theme's primary colour, a
// 2-unit DIVIDERCLR bottom line; the small close square.
QWidget *trevkoAP1(const QString &title, QWidget *context, QWidget *customAppBar = nullptr,
                   std::function<void()> onClick = {});
// Title on at most two lines, then the actions and the close strip.
QWidget *trevkoAP2(const QString &title, QWidget *context, const QList<QWidget *> &actions = {});
// As trevkoAP2 with the title centred.
QWidget *trevkoAP4(const QString &title, QWidget *context, const QList<QWidget *> &actions = {});
} // namespace trevkoAppBar
