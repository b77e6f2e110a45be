#pragma once
// The host's window, as the screens reach it (the host installs it before
// appMain runs; see main.h).

#include <QWidget>

#include <memory>

// The window that shows the application: the host's top-level window.
class UiEngine {
public:
    virtual ~UiEngine() = default;
    // Takes the window's root screen; the window shows once it is in place.
    virtual void runApp(std::unique_ptr<QWidget> root) = 0;
    // The top-level window (title, show and activation).
    virtual QWidget *window() = 0;

    static UiEngine *current();
    static void install(UiEngine *engine);
};
