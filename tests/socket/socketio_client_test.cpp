/*
 * Tests the socket.io client at three levels: address, delay and handshake values with no network,
 * live sessions with a server process on the loopback, and loss and recovery under a clock the
 * test controls. The live tests compare what the client believes with what the server itself
 * reported, so a silent reconnect or a lost event shows up on one side. A ManualClock has to be
 * installed before the client starts, because the reconnect waits go through it; ping and
 * handshake timeouts still run in real time.
 */
#include "helper/clock.h"
#include "services/socketio_client.h"
#include "socket/socketio_peer.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using State = SocketIoClient::State;

namespace {

// Each test gets its own server process. A test that needs other ping settings calls start again,
// which first ends the server made here.
class SocketIoClientTest : public ::testing::Test {
protected:
    // The system picks the port, so no fixed number has to be free. A failed ASSERT here also
    // skips the test body.
    void SetUp() override { ASSERT_TRUE(peer.start(SocketIoPeer::freePort())); }
    // Runs after an early ASSERT exit too. The ManualClock lives in the test body, so the global
    // pointer to it must not carry over into the next test.
    void TearDown() override { Clock::install(nullptr); }

    SocketIoPeer peer;
};

TEST(SocketIoClientUrl, EngineAddressAndBackoff)
{
    struct Case {
        const char *server;
        const char *expected;
    };
    // The scheme maps to its WebSocket twin, http to ws and https to wss, while wss stays. An
    // empty path or a bare slash becomes /socket.io/, and a path of its own such as /push/ is
    // kept.
    const Case cases[] = {
        {"http://127.0.0.1:3000", "ws://127.0.0.1:3000/socket.io/?EIO=4&transport=websocket"},
        {"https://notify.example.com/", "wss://notify.example.com/socket.io/?EIO=4&transport=websocket"},
        {"wss://notify.example.com/push/", "wss://notify.example.com/push/?EIO=4&transport=websocket"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SocketIoClient::engineUrl(QUrl(QString::fromLatin1(c.server))).toString(), QString::fromLatin1(c.expected))
            << c.server;

    // Nothing is contacted at this address, since the client is never told to connect; it is made
    // just to call backoff.
    SocketIoClient client(QUrl(QStringLiteral("http://127.0.0.1:1")));
    std::vector<std::chrono::milliseconds> delays;
    for (int attempt = 1; attempt <= 6; ++attempt) delays.push_back(client.backoff(attempt));
    // The wait doubles from one second and is capped at five: attempt 3 gives 4000 ms, attempt 4
    // would give 8000 ms and is cut to 5000 ms.
    const std::vector<std::chrono::milliseconds> expected = {1000ms, 2000ms, 4000ms, 5000ms, 5000ms, 5000ms};
    EXPECT_EQ(delays, expected);
}

// The server's handshake sets the dead-link timer; values it cannot hold
// (not positive, past an hour, past 64 bits when added) keep the defaults.
TEST(SocketIoClientFrames, HandshakeIntervalsOutOfRangeKeepTheDefaults)
{
    struct Case {
        const char *open;
        std::chrono::milliseconds interval, timeout;
    };
    // Exactly one hour (3600000 ms) is still taken and one millisecond more is not. The fallback
    // pair is 25000 and 20000 ms.
    const Case cases[] = {
        {R"({"pingInterval":300,"pingTimeout":200})", 300ms, 200ms},
        {R"({"pingInterval":3600000,"pingTimeout":3600000})", 3600000ms, 3600000ms},
        {R"({"pingInterval":-25000,"pingTimeout":20000})", 25000ms, 20000ms},
        {R"({"pingInterval":0,"pingTimeout":0})", 25000ms, 20000ms},
        {R"({"pingInterval":3600001,"pingTimeout":2147483647})", 25000ms, 20000ms},
        {R"({"pingInterval":9223372036854775807,"pingTimeout":9223372036854775807})", 25000ms, 20000ms},
    };
    for (const Case &c : cases) {
        // A new client for each row, or values accepted from an earlier row could pass for the
        // defaults.
        SocketIoClient client(QUrl(QStringLiteral("http://127.0.0.1:1")));
        // Hands the frame to the text handler as if the socket had received it. The leading 0 is
        // the Engine.IO packet type for open, and the JSON follows it directly.
        client.onText(QStringLiteral("0") + QString::fromLatin1(c.open));
        EXPECT_EQ(client.pingInterval(), c.interval) << c.open;
        EXPECT_EQ(client.pingTimeout(), c.timeout) << c.open;
    }
}

TEST_F(SocketIoClientTest, HandshakeJoinsNamespaceAndExchangesEvents)
{
    SocketIoClient client(peer.url());
    std::vector<Json> news;
    int connects = 0;
    client.on(QStringLiteral("connect"), [&](const Json &) { ++connects; });
    client.on(QStringLiteral("news"), [&](const Json &args) { news.push_back(args); });
    // Made before the connection: kept and sent once connected.
    client.emitEvent(QStringLiteral("early"), Json::array({"first"}));
    client.connectToServer();

    ASSERT_TRUE(testenv::waitUntil([&] { return client.isConnected(); }));
    // Checked without a further wait, so the connect handler must have run by the time isConnected
    // is seen as true.
    EXPECT_EQ(connects, 1);
    const std::vector<Json> serverConnects = peer.ofType("connect");
    ASSERT_EQ(serverConnects.size(), 1u);
    // The Engine.IO open packet carries a sid as well as the namespace join, so the server's own
    // report decides which one the client must expose.
    EXPECT_EQ(QString::fromStdString(serverConnects[0]["sid"].get<std::string>()), client.sid());
    const QString query = QString::fromStdString(serverConnects[0]["query"].get<std::string>());
    EXPECT_TRUE(query.contains("EIO=4")) << query.toStdString();
    EXPECT_TRUE(query.contains("transport=websocket")) << query.toStdString();

    ASSERT_TRUE(testenv::waitUntil([&] { return !peer.events("early").empty(); }));
    EXPECT_EQ(peer.events("early")[0]["args"], Json::array({"first"}));

    Json obj = {{"a", 1}, {"b", "two"}};
    client.emitEvent(QStringLiteral("hello"), Json::array({obj, 3}));
    ASSERT_TRUE(testenv::waitUntil([&] { return !peer.events("hello").empty(); }));
    EXPECT_EQ(peer.events("hello")[0]["args"], Json::array({obj, 3}));

    // The handler receives the arguments alone as one array, without the event name in front.
    peer.emitArgs(QStringLiteral("news"), Json::array({"x", Json{{"n", 2}}}));
    ASSERT_TRUE(testenv::waitUntil([&] { return !news.empty(); }));
    EXPECT_EQ(news[0], Json::array({"x", Json{{"n", 2}}}));
}

TEST_F(SocketIoClientTest, PongsKeepTheConnectionAcrossPingIntervals)
{
    // The server drops a client that does not answer a ping within 0.3 s.
    ASSERT_TRUE(peer.start(SocketIoPeer::freePort(), 0.2, 0.3));
    // The server takes its intervals in seconds and announces them in milliseconds, hence 0.2 and
    // 0.3 against 200 ms and 300 ms below.
    SocketIoClient client(peer.url());
    client.connectToServer();
    ASSERT_TRUE(testenv::waitUntil([&] { return client.isConnected(); }));
    EXPECT_EQ(client.pingInterval(), 200ms);
    EXPECT_EQ(client.pingTimeout(), 300ms);

    // Five pings at 200 ms take about a second, twice the 500 ms after which an unanswered link
    // would have been dropped.
    ASSERT_TRUE(testenv::waitUntil([&] { return client.pingsAnswered() >= 5; }, 10000));
    EXPECT_TRUE(client.isConnected());
    // isConnected alone would also hold after a quick drop and rejoin; the counts on both sides
    // rule that out.
    EXPECT_EQ(client.connectCount(), 1);
    EXPECT_EQ(peer.count("connect"), 1);
    EXPECT_EQ(peer.count("disconnect"), 0);
    // Still the same working connection.
    client.emitEvent(QStringLiteral("still"), Json::array({1}));
    ASSERT_TRUE(testenv::waitUntil([&] { return !peer.events("still").empty(); }));
    EXPECT_EQ(QString::fromStdString(peer.events("still")[0]["sid"].get<std::string>()), client.sid());
}

TEST_F(SocketIoClientTest, ReconnectsOnceTheServerIsBack)
{
    ManualClock clock;
    // A requested wait now stays pending until advance is called, so no retry can run while the
    // server is still down.
    clock.setAutoAdvance(false);
    Clock::install(&clock);

    SocketIoClient client(peer.url());
    std::vector<Json> disconnects;
    client.on(QStringLiteral("disconnect"), [&](const Json &args) { disconnects.push_back(args); });
    client.connectToServer();
    ASSERT_TRUE(testenv::waitUntil([&] { return client.isConnected(); }));
    const QString firstSid = client.sid();

    // The client keeps its address, so the new server has to listen on this same port.
    const quint16 port = peer.port();
    peer.kill();
    // A pending wait means that the client has noticed the loss and scheduled its retry.
    ASSERT_TRUE(testenv::waitUntil([&] { return clock.pendingDelays() == 1; }));
    EXPECT_EQ(client.state(), State::Reconnecting);
    ASSERT_EQ(disconnects.size(), 1u);
    EXPECT_EQ(disconnects[0], Json::array({"transport close"}));
    EXPECT_EQ(clock.requested().back(), 1000ms);

    ASSERT_TRUE(peer.start(port));
    clock.advance(1000ms);
    ASSERT_TRUE(testenv::waitUntil([&] { return client.isConnected(); }));
    EXPECT_EQ(client.connectCount(), 2);
    EXPECT_EQ(client.failedAttempts(), 0);
    EXPECT_NE(client.sid(), firstSid);
    // One and not two, because kill also cleared the peer's log of the first connection.
    EXPECT_EQ(peer.count("connect"), 1);
}

TEST_F(SocketIoClientTest, ASilentServerCountsAsLost)
{
    ASSERT_TRUE(peer.start(SocketIoPeer::freePort(), 0.2, 0.3));
    ManualClock clock;
    clock.setAutoAdvance(false);
    Clock::install(&clock);
    SocketIoClient::Options options;
    // A stopped process still has its listening socket in the kernel, so an attempt is not refused
    // but hangs until this limit, which is counted in real time.
    options.timeout = 300ms;
    SocketIoClient client(peer.url(), options);
    client.connectToServer();
    ASSERT_TRUE(testenv::waitUntil([&] { return client.isConnected(); }));

    // No more pings: after pingInterval + pingTimeout the link is taken as lost.
    peer.pause();
    ASSERT_TRUE(testenv::waitUntil([&] { return clock.pendingDelays() == 1; }));
    EXPECT_EQ(client.state(), State::Reconnecting);
    // The next attempt gets no handshake either and times out.
    clock.advance(1000ms);
    // The old wait also counted as one pending delay, so the failure count is checked with it.
    // With two failures the wait is backoff(2), 2000 ms.
    ASSERT_TRUE(testenv::waitUntil([&] { return clock.pendingDelays() == 1 && client.failedAttempts() == 2; }));
    EXPECT_EQ(clock.requested().back(), 2000ms);

    peer.resume();
    clock.advance(2000ms);
    ASSERT_TRUE(testenv::waitUntil([&] { return client.isConnected(); }));
    EXPECT_EQ(client.connectCount(), 2);
}

TEST_F(SocketIoClientTest, GivesUpAfterFiveFailedAttempts)
{
    ManualClock clock; // every wait passes at once
    Clock::install(&clock);

    SocketIoClient client(peer.url());
    client.connectToServer();
    ASSERT_TRUE(testenv::waitUntil([&] { return client.isConnected(); }));
    peer.kill();

    ASSERT_TRUE(testenv::waitUntil([&] { return client.state() == State::GivenUp; }, 15000));
    EXPECT_EQ(client.failedAttempts(), 5);
    // These waits add up to 17 seconds, which the clock skips, so the loop ends well inside the
    // real limit of 15 seconds.
    const std::vector<std::chrono::milliseconds> expected = {1000ms, 2000ms, 4000ms, 5000ms, 5000ms};
    EXPECT_EQ(clock.requested(), expected);
    EXPECT_EQ(clock.pendingDelays(), 0u);
    // Emits after giving up go nowhere and keep nothing.
    client.emitEvent(QStringLiteral("late"), Json::array({1}));
    EXPECT_EQ(client.state(), State::GivenUp);
}

TEST_F(SocketIoClientTest, NoServerAtAllEndsAfterFiveAttemptsToo)
{
    ManualClock clock;
    Clock::install(&clock);
    // The port of a server that has just been ended gives an address where connections are
    // refused.
    const quint16 port = peer.port();
    peer.kill();

    SocketIoClient client(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)));
    int connects = 0;
    client.on(QStringLiteral("connect"), [&](const Json &) { ++connects; });
    client.connectToServer();
    ASSERT_TRUE(testenv::waitUntil([&] { return client.state() == State::GivenUp; }, 15000));
    // A first connection that never succeeds takes the same retry path as a lost one, with five
    // waits before giving up.
    EXPECT_EQ(clock.requested().size(), 5u);
    EXPECT_EQ(connects, 0);
}

TEST_F(SocketIoClientTest, ServerKickAndOwnCloseDoNotReconnect)
{
    ManualClock clock;
    Clock::install(&clock);
    {
        SocketIoClient client(peer.url());
        client.connectToServer();
        ASSERT_TRUE(testenv::waitUntil([&] { return client.isConnected(); }));
        peer.send(Json{{"cmd", "kick"}});
        ASSERT_TRUE(testenv::waitUntil([&] { return client.state() == State::Closed; }));
        // The clock records a wait even when it lets it pass at once, so an empty list proves that
        // no retry was scheduled.
        EXPECT_TRUE(clock.requested().empty());
    }
    SocketIoClient client(peer.url());
    client.connectToServer();
    ASSERT_TRUE(testenv::waitUntil([&] { return client.isConnected(); }));
    // The kicked client may already be in this count, so the check below is relative to it.
    const int before = peer.count("disconnect");
    client.close();
    ASSERT_TRUE(testenv::waitUntil([&] { return peer.count("disconnect") == before + 1; }));
    EXPECT_EQ(client.state(), State::Closed);
    EXPECT_TRUE(clock.requested().empty());
}

} // namespace
