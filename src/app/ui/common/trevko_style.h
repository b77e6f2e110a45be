#pragma once
// Style sheets for the text buttons of option rows and chips. The
// background is the same in every press state.

#include <QString>

class QWidget;

namespace trevkoStyle {
QString buttonCheck();
QString buttonUnCheck(const QWidget *context);
QString buttonBoxBorder();
QString btnBoxBorder(const QWidget *context);
QString btnSelectedBoxBorder();
} // namespace trevkoStyle
