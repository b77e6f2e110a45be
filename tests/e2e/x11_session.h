#pragma once
// An X server of the test's own (Xvfb picks a free display itself with
// -displayfd, so parallel runs never share one) with a session bus of its
// own, the built program started on it, xdotool to drive it, screenshots of
// its windows, and the program's controls as a screen reader sees them
// (the accessibility tree over that bus: role, text and place on screen).

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class X11Session {
public:
    struct Window {
        quint32 id = 0;
        int x = 0, y = 0, width = 0, height = 0;
    };

    // A control on screen: its accessible role ("push button", "label",
    // "text", "check box", "dialog", ...), its text and where it is drawn
    // (screen coordinates).
    struct Control {
        QString role;
        QString name;
        QRect rect;
        int depth = 0; // 0: a window of the program
        bool focused = false; // has the keyboard focus
    };
    using Controls = std::vector<Control>;

    X11Session();
    ~X11Session();

    // Starts Xvfb and the session bus; false (with the reason in error())
    // when it cannot.
    bool start();
    QString display() const { return m_display; }
    QString error() const { return m_error; }
    // What a program needs to run on this display and this bus with its
    // accessibility on.
    QProcessEnvironment programEnvironment() const;

    // Runs an X client (xdotool, xwininfo) on this display; its stdout.
    QString run(const QString &program, const QStringList &args) const;
    std::optional<Window> findWindow(const QString &title) const;
    std::optional<Window> waitForWindow(const QString &title, int timeoutMs = 30000) const;
    // The screen's pixels over the window as they are now.
    QImage grab(const Window &w) const;
    // The screen's pixels in a rectangle (clipped to the screen).
    QImage grab(const QRect &r) const;

    // The shown controls of the running program called `application` (its
    // hidden ones are left out), windows first, each followed by what it
    // holds. Empty while the program is not reachable.
    Controls controls(const QString &application) const;
    // Polls the controls until one satisfies `match`; that one.
    std::optional<Control> waitForControl(const QString &application, const std::function<bool(const Control &)> &match,
                                          int timeoutMs = 30000) const;
    // Asks pred until it holds, with a pause between asks (for looks at the
    // controls, which keep the program busy while they run).
    static bool poll(const std::function<bool()> &pred, int timeoutMs = 30000);

    // A left click at a point of the screen, and keys to whatever has the
    // keyboard focus.
    void click(QPoint at) const;
    void type(const QString &text, int delayMs = 12) const;
    void key(const QString &keysym) const;
    // Keys in one write to the X server (digits, small letters, "\n" for
    // Return), so they reach the program together, as a scanner's burst
    // does, however loaded the machine is; false when a key has no keycode.
    bool burst(const QString &keys) const;

private:
    bool startBus();

    std::unique_ptr<QProcess> m_server;
    std::unique_ptr<QProcess> m_bus;
    std::unique_ptr<QTemporaryDir> m_runtimeDir;
    QString m_display;
    QString m_busAddress;
    QString m_error;
    mutable QString m_a11yConnection; // name of the connection to the accessibility bus, once made
};
