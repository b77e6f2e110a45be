#pragma once
// Desktop notifications (a pop-up from the system's notification area). On
// Linux the session's org.freedesktop.Notifications service over D-Bus; when
// there is none, a balloon of a tray icon. Tests install a recording double
// (tests/support/recording_notifications.h).

#include <QString>
#include <qcoro/qcorotask.h>

class DesktopNotifications {
public:
    virtual ~DesktopNotifications() = default;
    // Shows a notification; completes once it is shown, with its id.
    // Throws std::runtime_error when no notification could be shown.
    virtual QCoro::Task<QString> show(QString title, QString body) = 0;

    static DesktopNotifications &current();
    // Installs one (not owned); nullptr restores the system's.
    static void install(DesktopNotifications *notifications);
};

class SystemDesktopNotifications final : public DesktopNotifications {
public:
    ~SystemDesktopNotifications() override;
    QCoro::Task<QString> show(QString title, QString body) override;

private:
    QCoro::Task<QString> showOverDBus(const QString &title, const QString &body);
    QString showInTray(const QString &title, const QString &body);
    class QSystemTrayIcon *m_tray = nullptr;
    int m_trayCount = 0;
};
