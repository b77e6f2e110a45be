#pragma once
// Key events handed to a window the way the window system hands them (its
// shortcut check, then the control with the focus), each stamped with a
// chosen time of press: keys timed on the test's own clock, however loaded
// the machine is.

#include <QEvent>
#include <QString>
#include <QWindow>

// The entry of Qt's platform layer that takes a key with its time (exported
// by QtGui; its header is not installed here).
class QWindowSystemInterface {
public:
    struct SynchronousDelivery {};
    template <typename Delivery>
    static bool handleKeyEvent(QWindow *window, ulong timestamp, QEvent::Type t, int k,
                               Qt::KeyboardModifiers mods, const QString &text, bool autorep, ushort count);
};

namespace testenv {

inline void windowKey(QWindow *window, QEvent::Type type, int key, Qt::KeyboardModifiers mods, const QString &text,
                      quint64 pressedMs, bool autoRepeat = false)
{
    QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::SynchronousDelivery>(
        window, ulong(pressedMs), type, key, mods, text, autoRepeat, 1);
}

} // namespace testenv
