#pragma once
// Dialog widths by window orientation, and the small-screen test. The size is
// that of the widget's window; landscape when wider than high (a square
// window counts as portrait).

#include <QString>

class QWidget;

class DimenHelper {
public:
    // Width for a dialog box: 0.6 of the window width in portrait, 0.5 in
    // landscape; for kind "max", 0.9 and 0.7.
    static double contextBoxWidth(const QWidget *context, const QString &kind = QString());
    // The whole window width in portrait, 0.6 of it in landscape.
    static double minDialogWidth(const QWidget *context);
    // True when the window's shorter side is under 600 logical pixels.
    static bool isMobile(const QWidget *context);
};
