#pragma once
// Close buttons. Without a routine of the caller they close the current
// route (the dialog they sit in, or the screen).

#include <QToolButton>

#include <functional>

class QWidget;

namespace trevkoBtn {
// A plain close-icon button.
QToolButton *trevkoCloseBtn(QWidget *context);
// A strip as tall as its bar in GRAYCLR with a white close icon.
QToolButton *trevkoCloseBtn1(QWidget *context, std::function<void()> onclick = {});
// A small LIGHTGRAYCLR square with a black close icon, 20 free below.
QWidget *trevkoCloseBtn2(QWidget *context, std::function<void()> onTap = {});
} // namespace trevkoBtn
