// The socket.io client against an Engine.IO peer on 127.0.0.1 that sends
// an event nested far past the cap: the event is dropped, the socket stays
// connected and the next event arrives.

#include "services/socketio_client.h"
#include "support/survives.h"
#include "support/test_env.h"

#include <QHostAddress>
#include <QWebSocket>
#include <QWebSocketServer>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Speaks just enough Engine.IO 4 / Socket.IO 5: the open packet, the
// namespace join, then whatever frames the test sends.
class EnginePeer {
public:
    EnginePeer()
    {
        // Port 0 lets the system choose, and url() reads the result back.
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QWebSocketServer::newConnection, [this] {
            // A later connection replaces the socket held here, so send reaches the newest client.
            m_ws.reset(m_server.nextPendingConnection());
            QObject::connect(m_ws.get(), &QWebSocket::textMessageReceived, [this](const QString &t) {
                // The 4 marks an Engine.IO message and the 0 a Socket.IO connect. Without this
                // answer the client would never count as connected.
                if (t.startsWith(QLatin1String("40"))) m_ws->sendTextMessage(QStringLiteral("40{\"sid\":\"n1\"}"));
            });
            // This peer sends no pings, so a test has to finish within the 45 seconds (25000 +
            // 20000 ms) announced here.
            m_ws->sendTextMessage(
                QStringLiteral(R"(0{"sid":"e1","upgrades":[],"pingInterval":25000,"pingTimeout":20000,"maxPayload":1000000})"));
        });
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(m_server.serverPort())); }
    void send(const QString &frame)
    {
        // A frame sent before a client has connected is dropped, so tests wait for the connection
        // first.
        if (m_ws) m_ws->sendTextMessage(frame);
    }

private:
    QWebSocketServer m_server{QStringLiteral("peer"), QWebSocketServer::NonSecureMode};
    // Declared after the server and so destroyed first; the socket leaves its parent then and is
    // not deleted twice.
    std::unique_ptr<QWebSocket> m_ws;
};

TEST(SocketIoDeep, ADeeplyNestedEventIsDroppedAndTheSocketGoesOn)
{
    // The brackets balance, so depth is the one thing wrong with the text.
    const QString deep = QString(200000, QLatin1Char('[')) + QString(200000, QLatin1Char(']'));
    struct Case {
        const char *name;
        QString frame;
    };
    // In 427 the 42 is the event type and the 7 an ack id, which puts the event list one character
    // later.
    const Case cases[] = {
        {"nested argument", QStringLiteral("42[\"news\",") + deep + QStringLiteral("]")},
        {"nested argument with an ack id", QStringLiteral("427[\"news\",{\"a\":") + deep + QStringLiteral("}]")},
        {"nested event list", QStringLiteral("42[\"news\",[") + deep + QStringLiteral("],\"x\"]")},
    };
    // Running out of stack would end the process, so the body reports through its result and
    // stderr instead of expectations.
    EXPECT_SURVIVES([&] {
        EnginePeer peer;
        SocketIoClient client(peer.url());
        std::vector<Json> news;
        client.on(QStringLiteral("news"), [&](const Json &args) { news.push_back(args); });
        client.connectToServer();
        if (!testenv::waitUntil([&] { return client.isConnected(); })) {
            std::fprintf(stderr, "never connected\n");
            return false;
        }
        int n = 0;
        for (const Case &c : cases) {
            // A new name each round, so the marker of an earlier case cannot end the wait.
            const std::string after = "after-" + std::to_string(++n);
            peer.send(c.frame);
            peer.send(QStringLiteral("42[\"news\",\"%1\"]").arg(QString::fromStdString(after)));
            const bool arrived = testenv::waitUntil([&] { return !news.empty() && news.back() == Json::array({after}); });
            // Each round adds just its marker: after case 2 the size must be 2, and a delivered
            // nested event would make it larger.
            if (!arrived || news.size() != size_t(n) || !client.isConnected()) {
                std::fprintf(stderr, "%s: next event %d, events %zu, connected %d\n", c.name, int(arrived), news.size(),
                             int(client.isConnected()));
                return false;
            }
        }
        client.close();
        return true;
    });
}

// A message far past any notice's size ends the transport unread: it is
// never delivered, and the client goes to reconnect.
TEST(SocketIoDeep, AnOversizedMessageEndsTheTransportUnread)
{
    EnginePeer peer;
    SocketIoClient client(peer.url());
    std::vector<Json> news;
    int disconnects = 0;
    client.on(QStringLiteral("news"), [&](const Json &args) { news.push_back(args); });
    client.on(QStringLiteral("disconnect"), [&](const Json &) { ++disconnects; });
    client.connectToServer();
    ASSERT_TRUE(testenv::waitUntil([&] { return client.isConnected(); }));
    // The text alone is 6 MiB, 6,291,456 characters.
    peer.send(QStringLiteral("42[\"news\",\"") + QString(6 * 1024 * 1024, QLatin1Char('x')) + QStringLiteral("\"]"));
    ASSERT_TRUE(testenv::waitUntil([&] { return disconnects > 0; }));
    EXPECT_TRUE(news.empty());
    // The peer is still listening, so without this the client would go on to reconnect.
    client.close();
}

} // namespace
