// Pings on the injectable clock: a registered peer that never answers a
// ping is closed when the next one is due; a peer that answers stays.

#include "helper/clock.h"
#include "database/key_const.h"
#include "services/waiter_service.h"
#include "support/test_env.h"

#include <QTcpSocket>
#include <QWebSocket>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;

namespace {

// One masked client text frame.
QByteArray textFrame(const QByteArray &payload)
{
    QByteArray f;
    // 0x81 is the final-fragment bit plus opcode 1 (text), so the whole message travels in one
    // frame.
    f.append(char(0x81));
    if (payload.size() < 126) {
        // The top bit marks the payload as masked, which WebSocket requires of clients; the low
        // seven bits hold the length. The 120-byte registration of "silent" gives 0x80 | 120 =
        // 0xF8.
        f.append(char(0x80 | payload.size()));
    } else {
        // A length code of 126 says that the real length follows in two bytes, high byte first:
        // 300 goes out as 0x01 0x2C.
        f.append(char(0x80 | 126));
        f.append(char((payload.size() >> 8) & 0xff));
        f.append(char(payload.size() & 0xff));
    }
    const char mask[4] = {0x12, 0x34, 0x56, 0x78};
    f.append(mask, 4);
    for (qsizetype i = 0; i < payload.size(); ++i) f.append(char(payload[i] ^ mask[i % 4]));
    return f;
}

QByteArray reg(const char *id)
{
    return QByteArray(R"({"key":"connection","device_model":"Android","device_id":")") + id
           + R"(","rest_id":"204","rest_uniq_id":"ABC123","user_ip":"x"})";
}

} // namespace

TEST(LanHeartbeat, UnansweredPingClosesTheConnectionAnsweredPingKeepsIt)
{
    ManualClock clock;
    clock.setAutoAdvance(false);
    Clock::install(&clock);
    KeyConst::saveString("rest_id", QStringLiteral("204"));
    KeyConst::saveString("rest_uniq_id", QStringLiteral("ABC123"));
    // Port 0 lets the system pick a free port, so the real one is read back from boundPort() once
    // the service runs.
    KeyConst::saveString("captain_port", QStringLiteral("0"));
    auto svc = std::make_unique<WaiterService>();
    svc->initState(true);
    ASSERT_TRUE(svc->running);
    const quint16 port = svc->boundPort();

    // A peer that speaks the handshake by hand and ignores every frame.
    QTcpSocket silent;
    silent.connectToHost(QStringLiteral("127.0.0.1"), port);
    ASSERT_TRUE(testenv::waitUntil([&] { return silent.state() == QAbstractSocket::ConnectedState; }));
    silent.write("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                 "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
    QByteArray seen;
    QObject::connect(&silent, &QTcpSocket::readyRead, [&] { seen += silent.readAll(); });
    ASSERT_TRUE(testenv::waitUntil([&] { return seen.contains("\r\n\r\n"); }));
    ASSERT_TRUE(seen.startsWith("HTTP/1.1 101")) << seen.toStdString();
    // Frames may follow only after the 101 answer has switched the connection to WebSocket.
    silent.write(textFrame(reg("silent")));

    QWebSocket live;
    live.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port)));
    ASSERT_TRUE(testenv::waitUntil([&] { return live.state() == QAbstractSocket::ConnectedState; }));
    live.sendTextMessage(QString::fromUtf8(reg("live")));
    // Both peers must be listed before the clock moves, so that the same advance applies to both.
    ASSERT_TRUE(testenv::waitUntil([&] { return svc->clients().size() == 2; }));

    QWebSocket *liveOnServer = svc->socketsByDevice().value("live");
    ASSERT_NE(liveOnServer, nullptr);
    bool pongSeen = false;
    // QWebSocket answers pings by itself, so the live client needs no code; its pong is observed
    // on the server's end of the connection.
    QObject::connect(liveOnServer, &QWebSocket::pong, [&] { pongSeen = true; });
    // Searching from here skips the handshake and anything received earlier, so a 0x89 byte found
    // later arrived after this point.
    const qsizetype before = seen.size();
    clock.advance(20s);
    // The silent peer gets a ping frame (opcode 0x9) and does not answer.
    ASSERT_TRUE(testenv::waitUntil([&] { return seen.indexOf(char(0x89), before) >= 0; }));
    // The pong must reach the server before the next advance, or the live peer would count as
    // unanswered too.
    ASSERT_TRUE(testenv::waitUntil([&] { return pongSeen; }));

    clock.advance(20s);
    ASSERT_TRUE(testenv::waitUntil([&] { return svc->clients().size() == 1; }));
    EXPECT_EQ(svc->socketsByDevice().keys(), QStringList{"live"});
    EXPECT_EQ(live.state(), QAbstractSocket::ConnectedState);

    // The service is destroyed while its clock is still installed; the pointer is then cleared
    // before the local clock goes out of scope.
    svc.reset();
    Clock::install(nullptr);
}
