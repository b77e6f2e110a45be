// The multi-window layer against real processes: the program itself started
// as a display window, a process that ends at once, and a stranger that
// tries to take a window's channel.

#include "platform/multi_window.h"
#include "ui/common/not_available_screen.h"
#include "support/fake_outlet_server.h"
#include "support/test_env.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>

#include <unistd.h>

namespace {

QString hostBinary() { return qEnvironmentVariable("VELNA_HOST_BINARY"); }

#define REQUIRE_HOST()                                                                                       \
    if (hostBinary().isEmpty()) GTEST_SKIP() << "VELNA_HOST_BINARY is not set (run through ctest)"

QString layerServerName()
{
    return QStringLiteral("velnaposretail-%1-windows-%2").arg(::getuid()).arg(QCoreApplication::applicationPid());
}

} // namespace

TEST(MultiWindowFrames, SplitAndJoinedFramesComeOutWhole)
{
    const QStringList texts{QString(), QStringLiteral("{\"method\":\"\"}"),
                            QStringLiteral("line one\nline two"), QStringLiteral("قائمة ✓ सूची")};
    QByteArray wire;
    for (const QString &t : texts) wire += multiwindow::frame(t);

    // Fed one byte at a time, nothing comes out early and everything comes out once.
    QByteArray buffer;
    QStringList got;
    for (char c : wire) {
        buffer.append(c);
        got << multiwindow::takeFrames(buffer);
    }
    EXPECT_EQ(got, texts);
    EXPECT_TRUE(buffer.isEmpty());

    // A frame cut short stays in the buffer.
    QByteArray partial = multiwindow::frame(QStringLiteral("abcdef")).left(7);
    EXPECT_TRUE(multiwindow::takeFrames(partial).isEmpty());
    EXPECT_EQ(partial.size(), 7);
}

TEST(ProcessMultiWindow, StartsTheProgramAsADisplayWindowAndDeliversMessages)
{
    REQUIRE_HOST();
    // The display window of an outlet asks it for its pictures.
    FakeOutletServer outlet;
    ASSERT_TRUE(outlet.start());
    outlet.installAsApiBase();
    ProcessMultiWindow layer(hostBinary());
    const auto first = testenv::run(layer.createWindow(QStringLiteral("{\"args1\":\"7\",\"business\":\"business_test\"}")));
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(*first, 1);
    const auto second = testenv::run(layer.createWindow(QString()));
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(*second, 2);
    EXPECT_EQ(layer.subWindowIds(), (QList<int>{1, 2}));

    // Each window answers its own messages, once its channel is up.
    EXPECT_TRUE(testenv::run(layer.sendMessage(1, QStringLiteral("{\"method\":\"\"}")), 30000));
    EXPECT_TRUE(testenv::run(layer.sendMessage(2, QStringLiteral("second ✓")), 30000));
    EXPECT_TRUE(testenv::run(layer.sendMessage(1, QStringLiteral("again")), 30000));
    EXPECT_FALSE(testenv::run(layer.sendMessage(9, QStringLiteral("nobody"))));
}

TEST(ProcessMultiWindow, AWindowThatEndsIsForgottenAndItsMessageFails)
{
    ProcessMultiWindow layer(QStringLiteral("/bin/true"));
    QSignalSpy closed(&layer, &MultiWindow::windowClosed);
    const auto id = testenv::run(layer.createWindow(QString()));
    ASSERT_TRUE(id.has_value());
    // The message waits for a channel that never comes, and fails when the process ends.
    EXPECT_FALSE(testenv::run(layer.sendMessage(*id, QStringLiteral("hello"))));
    ASSERT_TRUE(testenv::waitUntil([&] { return closed.count() == 1; }));
    EXPECT_EQ(closed.at(0).at(0).toInt(), *id);
    EXPECT_TRUE(layer.subWindowIds().isEmpty());
}

TEST(ProcessMultiWindow, AProgramThatCannotStartGivesNoWindow)
{
    ProcessMultiWindow layer(testenv::dataDir() + "/no-such-program");
    EXPECT_FALSE(testenv::run(layer.createWindow(QString())).has_value());
    EXPECT_TRUE(layer.subWindowIds().isEmpty());
}

TEST(ProcessMultiWindow, AStrangerCannotTakeAWindowsChannel)
{
    REQUIRE_HOST();
    FakeOutletServer outlet;
    ASSERT_TRUE(outlet.start());
    outlet.installAsApiBase();
    ProcessMultiWindow layer(hostBinary());
    const auto id = testenv::run(layer.createWindow(QString()));
    ASSERT_TRUE(id.has_value());

    // Another local program claims window 1 without its token: it is dropped.
    QLocalSocket stranger;
    stranger.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    stranger.connectToServer(layerServerName());
    ASSERT_TRUE(testenv::waitUntil([&] { return stranger.state() == QLocalSocket::ConnectedState; }));
    stranger.write(multiwindow::frame(QStringLiteral("hello 1 0")));
    EXPECT_TRUE(testenv::waitUntil([&] { return stranger.state() == QLocalSocket::UnconnectedState; }));

    // The real window still gets its messages.
    EXPECT_TRUE(testenv::run(layer.sendMessage(*id, QStringLiteral("still mine")), 30000));
}

// The display end, in this process: a placeholder window connected to a
// server of the test's own shows each message and acknowledges it.
TEST(SubWindowChannel, DisplayWindowShowsAndAcknowledgesEachMessage)
{
    QLocalServer server;
    server.setSocketOptions(QLocalServer::AbstractNamespaceOption);
    ASSERT_TRUE(server.listen(QStringLiteral("velna-test-channel-%1").arg(QCoreApplication::applicationPid())));
    qputenv(ProcessMultiWindow::kServerEnv, server.serverName().toUtf8());
    qputenv(ProcessMultiWindow::kTokenEnv, "t0ken");

    CustomerDisplayPlaceholder display(3, Json::object());
    EXPECT_TRUE(display.channel()->isOpen());
    ASSERT_TRUE(testenv::waitUntil([&] { return server.hasPendingConnections(); }));
    QLocalSocket *peer = server.nextPendingConnection();
    QByteArray in;
    QStringList frames;
    auto readFrames = [&] {
        in += peer->readAll();
        frames << multiwindow::takeFrames(in);
        return !frames.isEmpty();
    };
    ASSERT_TRUE(testenv::waitUntil(readFrames));
    EXPECT_EQ(frames.takeFirst(), QStringLiteral("hello 3 t0ken"));

    peer->write(multiwindow::frame(QStringLiteral("{\"method\":\"broadcast\"}")));
    ASSERT_TRUE(testenv::waitUntil(readFrames));
    EXPECT_EQ(frames.takeFirst(), QStringLiteral("ack"));
    EXPECT_EQ(display.lastMessage(), QStringLiteral("{\"method\":\"broadcast\"}"));

    // When the main window's end goes away, the display window closes.
    display.show();
    QSignalSpy gone(display.channel(), &SubWindowChannel::hostGone);
    peer->disconnectFromServer();
    ASSERT_TRUE(testenv::waitUntil([&] { return gone.count() == 1; }));
    EXPECT_FALSE(display.isVisible());

    qunsetenv(ProcessMultiWindow::kServerEnv);
    qunsetenv(ProcessMultiWindow::kTokenEnv);
}

TEST(SubWindowChannel, AWindowStartedByHandHasNoChannel)
{
    qunsetenv(ProcessMultiWindow::kServerEnv);
    CustomerDisplayPlaceholder display(2, Json::object());
    EXPECT_FALSE(display.channel()->isOpen());
    EXPECT_TRUE(display.lastMessage().isEmpty());
}
