#pragma once
// An X server of the test's own (Xvfb picks a free display itself with
// -displayfd, so parallel runs never share one), the built program started
// on it, xdotool to drive it and screenshots of its window.

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class X11Session {
public:
    struct Window {
        quint32 id = 0;
        int x = 0, y = 0, width = 0, height = 0;
    };

    X11Session();
    ~X11Session();

    // Starts Xvfb; false (with the reason in error()) when it cannot.
    bool start();
    QString display() const { return m_display; }
    QString error() const { return m_error; }

    // Runs an X client (xdotool, xwininfo) on this display; its stdout.
    QString run(const QString &program, const QStringList &args) const;
    std::optional<Window> findWindow(const QString &title) const;
    std::optional<Window> waitForWindow(const QString &title, int timeoutMs = 30000) const;
    // The screen's pixels over the window as they are now.
    QImage grab(const Window &w) const;

private:
    std::unique_ptr<QProcess> m_server;
    QString m_display;
    QString m_error;
};
