/*
 * Shows a notification through the session's D-Bus service when one is registered, otherwise as a
 * tray balloon. The path is chosen anew on each call, and an error from the service is thrown
 * rather than retried in the tray. Ids come from the service on one path and from a local counter
 * on the other, so the two ranges can overlap.
 */
#include "platform/desktop_notifications.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QIcon>
#include <QSystemTrayIcon>
#include <qcoro/qcorosignal.h>

#include <memory>
#include <stdexcept>

namespace {
DesktopNotifications *g_installed = nullptr;

// Used both as the bus name and as the interface name of the call.
const char *kService = "org.freedesktop.Notifications";
const char *kPath = "/org/freedesktop/Notifications";
} // namespace

DesktopNotifications &DesktopNotifications::current()
{
    if (g_installed) return *g_installed;
    static SystemDesktopNotifications system;
    return system;
}

void DesktopNotifications::install(DesktopNotifications *notifications) { g_installed = notifications; }

// The tray icon has no parent object, so it is deleted here; it is null when no balloon was shown.
SystemDesktopNotifications::~SystemDesktopNotifications() { delete m_tray; }

QCoro::Task<QString> SystemDesktopNotifications::show(QString title, QString body)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected() && bus.interface()
        && bus.interface()->isServiceRegistered(QString::fromLatin1(kService)).value()) {
        co_return co_await showOverDBus(title, body);
    }
    co_return showInTray(title, body);
}

// The references stay valid across the wait because show holds the strings in its own frame while
// it awaits this.
QCoro::Task<QString> SystemDesktopNotifications::showOverDBus(const QString &title, const QString &body)
{
    QDBusMessage msg = QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                                      QString::fromLatin1(kService), QStringLiteral("Notify"));
    const QString appName = QApplication::applicationDisplayName().isEmpty()
        ? QStringLiteral("VelnaPOS")
        : QApplication::applicationDisplayName();
    // Order and integer types must match the Notify signature. The 0 asks for a new notification
    // instead of replacing one, and -1 leaves the display time to the service.
    msg << appName << quint32(0) << QString() << title << body << QStringList() << QVariantMap() << qint32(-1);
    auto watcher = std::make_unique<QDBusPendingCallWatcher>(QDBusConnection::sessionBus().asyncCall(msg));
    if (!watcher->isFinished()) co_await qCoro(watcher.get(), &QDBusPendingCallWatcher::finished);
    QDBusPendingReply<quint32> reply = *watcher;
    if (reply.isError()) throw std::runtime_error(reply.error().message().toStdString());
    co_return QString::number(reply.value());
}

QString SystemDesktopNotifications::showInTray(const QString &title, const QString &body)
{
    if (!QSystemTrayIcon::isSystemTrayAvailable() || !QSystemTrayIcon::supportsMessages())
        throw std::runtime_error("no notification service on this desktop");
    // Created on the first balloon and kept, since a balloon needs a visible icon to belong to.
    if (!m_tray) {
        m_tray = new QSystemTrayIcon(QApplication::windowIcon());
        m_tray->show();
    }
    m_tray->showMessage(title, body, QSystemTrayIcon::Information);
    return QString::number(++m_trayCount);
}
