// The real desktop-notification and sound layers: notifications over a
// private D-Bus session bus with a notification server of our own, and the
// sound assets that ship with the program.

#include "platform/desktop_notifications.h"
#include "platform/sound_player.h"
#include "support/test_env.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QtEndian>

#include <stdexcept>

// Stands in for the desktop's notification daemon.
class FakeNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Call {
        QString app, title, body;
        int timeout;
    };
    std::vector<Call> calls;

public slots:
    uint Notify(const QString &app, uint, const QString &, const QString &title, const QString &body,
                const QStringList &, const QVariantMap &, int timeout)
    {
        calls.push_back({app, title, body, timeout});
        return 700 + uint(calls.size());
    }
};

namespace {

// The id, or "failed: <text>" when showing threw.
QCoro::Task<QString> showOrFailure(DesktopNotifications &n, QString title, QString body)
{
    try {
        co_return co_await n.show(title, body);
    } catch (const std::runtime_error &e) {
        co_return QStringLiteral("failed: ") + QString::fromUtf8(e.what());
    }
}

TEST(DesktopNotificationsTest, NotifyOverTheSessionBusElseTheTrayElseAFailure)
{
    const QString daemon = QStandardPaths::findExecutable("dbus-daemon");
    if (daemon.isEmpty()) GTEST_SKIP() << "dbus-daemon is not installed";
    // Qt keeps the first session-bus connection for the whole process.
    static bool ranBefore = false;
    if (ranBefore) GTEST_SKIP() << "the session bus can be set up once per process";
    ranBefore = true;
    QProcess bus;
    bus.start(daemon, {"--session", "--nofork", "--print-address=1"});
    ASSERT_TRUE(bus.waitForStarted());
    ASSERT_TRUE(testenv::waitUntil([&] { return bus.canReadLine(); }));
    const QByteArray address = bus.readLine().trimmed();
    ASSERT_FALSE(address.isEmpty());
    // Nothing in this test program used the session bus before.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());

    SystemDesktopNotifications notifications;
    // No notification service yet, and no tray on the offscreen platform.
    EXPECT_EQ(testenv::run(showOrFailure(notifications, "t", "b")), "failed: no notification service on this desktop");

    QDBusConnection server = QDBusConnection::connectToBus(QString::fromLatin1(address), "fake-notifications");
    ASSERT_TRUE(server.isConnected());
    FakeNotificationServer daemonSide;
    ASSERT_TRUE(server.registerObject("/org/freedesktop/Notifications", &daemonSide,
                                      QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(server.registerService("org.freedesktop.Notifications"));

    EXPECT_EQ(testenv::run(showOrFailure(notifications, "VelnaPOS New Order", "New Order Received")), "701");
    ASSERT_EQ(daemonSide.calls.size(), 1u);
    EXPECT_EQ(daemonSide.calls[0].title, "VelnaPOS New Order");
    EXPECT_EQ(daemonSide.calls[0].body, "New Order Received");
    EXPECT_EQ(daemonSide.calls[0].timeout, -1);
    EXPECT_FALSE(daemonSide.calls[0].app.isEmpty());

    server.unregisterService("org.freedesktop.Notifications");
    QDBusConnection::disconnectFromBus("fake-notifications");
    bus.kill();
    bus.waitForFinished();
}

TEST(SoundPlayerTest, AssetNamesResolveToOurOwnSounds)
{
    struct Case {
        QString name, path;
    };
    const std::vector<Case> cases = {
        {"neworder.mp3", ":/sounds/neworder.wav"}, // the setting's default name
        {"neworder.wav", ":/sounds/neworder.wav"},
        {"../../etc/neworder.mp3", ":/sounds/neworder.wav"}, // never a path outside the assets
        {"bell.mp3", ""},
        {"", ""},
    };
    for (const Case &c : cases) { EXPECT_EQ(SoundPlayer::resolve(c.name), c.path) << c.name.toStdString(); }

    SystemSoundPlayer player;
    EXPECT_THROW(player.play("bell.mp3"), std::runtime_error);
    EXPECT_NO_THROW(player.play("neworder.mp3"));
}

TEST(SoundPlayerTest, TheAlertSoundIsAPlayableWave)
{
    QFile f(":/sounds/neworder.wav");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray d = f.readAll();
    ASSERT_GT(d.size(), 44);
    EXPECT_EQ(d.mid(0, 4), "RIFF");
    EXPECT_EQ(d.mid(8, 8), "WAVEfmt ");
    const auto u16 = [&](int at) { return qFromLittleEndian<quint16>(d.constData() + at); };
    const auto u32 = [&](int at) { return qFromLittleEndian<quint32>(d.constData() + at); };
    EXPECT_EQ(u16(20), 1);  // PCM
    EXPECT_EQ(u16(22), 1);  // mono
    EXPECT_EQ(u16(34), 16); // bits
    const double seconds = double(u32(40)) / (u32(24) * 2);
    EXPECT_GT(seconds, 0.3);
    EXPECT_LT(seconds, 2.0);
    // Not silence.
    int loud = 0;
    for (int i = 44; i + 1 < d.size(); i += 2) loud += std::abs(qFromLittleEndian<qint16>(d.constData() + i)) > 4000;
    EXPECT_GT(loud, 1000);
}

} // namespace

#include "platform_alert_test.moc"
