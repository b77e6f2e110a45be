// What a peer on the shop's network can make the master hold, on 127.0.0.1:
// a stranger is held to the small limit while its message comes, the
// connections of one address and of all strangers are capped, a connection
// that sends nothing useful is closed after a time, and a failed accept
// (no descriptors left) does not stop the server for good.

#include "database/key_const.h"
#include "helper/clock.h"
#include "model/send_order_pojo.h"
#include "services/retail_lan_client.h"
#include "services/waiter_service.h"
#include "support/test_env.h"
#include "lan_support.h"

#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace lantest;
using namespace std::chrono_literals;

constexpr qint64 kStrangerLimit = 16 * 1024;

// The head of one masked client text frame announcing `length` bytes.
QByteArray frameHead(quint64 length, bool fin = true, int opcode = 0x1)
{
    QByteArray f;
    f.append(char((fin ? 0x80 : 0x00) | opcode));
    if (length < 126) {
        f.append(char(0x80 | length));
    } else if (length <= 0xffff) {
        f.append(char(0x80 | 126));
        f.append(char((length >> 8) & 0xff));
        f.append(char(length & 0xff));
    } else {
        f.append(char(0x80 | 127));
        for (int i = 7; i >= 0; --i) f.append(char((length >> (8 * i)) & 0xff));
    }
    f.append("\0\0\0\0", 4); // a zero mask: the payload goes as it is
    return f;
}

QByteArray frame(const QByteArray &payload, bool fin = true, int opcode = 0x1)
{
    return frameHead(quint64(payload.size()), fin, opcode) + payload;
}

const QByteArray kUpgrade = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                            "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";

// A raw TCP peer, from 127.0.0.1 or another loopback address.
struct RawPeer {
    QTcpSocket s;
    QByteArray got;
    explicit RawPeer(quint16 port, const QString &from = {})
    {
        QObject::connect(&s, &QTcpSocket::readyRead, [this] { got += s.readAll(); });
        if (!from.isEmpty()) s.bind(QHostAddress(from));
        s.connectToHost(QHostAddress::LocalHost, port);
        EXPECT_TRUE(testenv::waitUntil([this] { return s.state() == QAbstractSocket::ConnectedState; }));
    }
    bool closed() const { return s.state() == QAbstractSocket::UnconnectedState; }
    // Upgrades to a WebSocket (the handshake's answer read).
    bool upgrade()
    {
        s.write(kUpgrade);
        if (!testenv::waitUntil([this] { return got.contains("\r\n\r\n"); })) return false;
        const bool ok = got.startsWith("HTTP/1.1 101");
        got.clear();
        return ok;
    }
};

class LanBounds : public ::testing::Test {
protected:
    void SetUp() override
    {
        KeyConst::saveString("rest_id", QStringLiteral("204"));
        KeyConst::saveString("rest_uniq_id", QStringLiteral("ABC123"));
        KeyConst::saveString("brand_id", QStringLiteral("5"));
        KeyConst::saveString("captain_port", QStringLiteral("0"));
        KeyConst::saveString("web_kds_pin", QStringLiteral("2468"));
        KeyConst::saveString("waiterid", QStringLiteral("101"));
    }
    void start()
    {
        svc = std::make_unique<WaiterService>();
        svc->initState(true);
        ASSERT_TRUE(svc->running);
        port = svc->boundPort();
        base = QStringLiteral("http://127.0.0.1:%1").arg(port);
        staff = std::make_unique<Peer>(port);
        staff->send(registration("staff"));
        ASSERT_TRUE(testenv::waitUntil([&] { return staff->find("connection").has_value(); }));
    }
    void TearDown() override
    {
        staff.reset();
        svc.reset();
        Clock::install(nullptr);
    }
    // The registered device's check is still answered.
    bool stillServing(const std::string &ip)
    {
        staff->send(Json{{"key", "check_connection"}, {"ip", ip}});
        return testenv::waitUntil([&] { return staff->find("checkConnectionResult", ip).has_value(); });
    }

    std::unique_ptr<WaiterService> svc;
    std::unique_ptr<Peer> staff;
    quint16 port = 0;
    QString base;
};

// A message over the stranger's limit, sent all but its last byte: the
// server refuses it by what was announced and holds none of it. The
// registered counter's big message is still taken.
TEST_F(LanBounds, AStrangerIsHeldToItsSmallLimitWhileItsMessageComes)
{
    start();
    const qint64 big = 1024 * 1024; // far under a counter's limit, far over a stranger's
    struct Case {
        const char *name;
        bool webSocket;
        QByteArray head;  // what announces the message
        qint64 bodyBytes; // what follows of it
    };
    const QByteArray post = "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: "
                            + QByteArray::number(big) + "\r\n\r\n";
    const Case cases[] = {
        {"POST body", false, post, big - 1},
        {"POST body just over the limit", false,
         "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + QByteArray::number(kStrangerLimit + 1) + "\r\n\r\n",
         kStrangerLimit},
        {"one WebSocket frame", true, frameHead(quint64(big)), big - 1},
        {"a message in small frames", true, {}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RawPeer p(port);
        if (c.webSocket) ASSERT_TRUE(p.upgrade());
        if (!c.head.isEmpty()) {
            p.s.write(c.head);
            p.s.write(QByteArray(c.bodyBytes, 'x'));
        } else {
            // Continuation frames of 4 KiB each: the message passes the limit
            // though no frame does.
            p.s.write(frame(QByteArray(4096, 'x'), false, 0x1));
            for (int i = 0; i < 8; ++i) p.s.write(frame(QByteArray(4096, 'x'), false, 0x0));
        }
        // Refused and closed without the last byte (a 413 for a POST).
        EXPECT_TRUE(testenv::waitUntil([&] { return p.closed(); })) << p.got.left(60).toStdString();
        if (!c.webSocket) EXPECT_TRUE(p.got.startsWith("HTTP/1.1 413 ")) << p.got.left(60).toStdString();
        EXPECT_LE(svc->load().bufferedBytes, 2 * kStrangerLimit);
    }

    // A kitchen display registered by its PIN only reads: held the same.
    {
        Peer kds(port, base);
        Json reg = registration("kds");
        reg["device_model"] = "Browser";
        reg["pin"] = "2468";
        kds.send(reg);
        ASSERT_TRUE(testenv::waitUntil([&] { return kds.find("connection").has_value(); }));
        kds.ws.sendTextMessage(QString(int(kStrangerLimit) + 10, QLatin1Char('x')));
        EXPECT_TRUE(testenv::waitUntil([&] { return kds.closed; }));
        EXPECT_EQ(kds.closeCode, int(QWebSocketProtocol::CloseCodeTooMuchData));
    }

    // The counter registered for this outlet may send a big message.
    staff->send(Json{{"key", "check_connection"}, {"ip", "big-from-counter"}, {"pad", std::string(200000, 'p')}});
    EXPECT_TRUE(testenv::waitUntil([&] { return staff->find("checkConnectionResult", "big-from-counter").has_value(); }));
    EXPECT_EQ(staff->ws.state(), QAbstractSocket::ConnectedState);
    EXPECT_TRUE(stillServing("after-strangers"));
}

// Strangers' connections are capped per address and over all: one address
// that opens many is refused past its share, and a counter on another
// address still connects and registers.
TEST_F(LanBounds, OneAddressCannotTakeEveryConnection)
{
    // No idle time runs out meanwhile: what is closed, the caps closed.
    ManualClock clock;
    clock.setAutoAdvance(false);
    Clock::install(&clock);
    start();
    std::vector<std::unique_ptr<QTcpSocket>> held;
    for (int i = 0; i < 60; ++i) {
        auto s = std::make_unique<QTcpSocket>();
        ASSERT_TRUE(s->bind(QHostAddress(QStringLiteral("127.0.0.2")))) << s->errorString().toStdString();
        s->connectToHost(QHostAddress::LocalHost, port);
        held.push_back(std::move(s));
    }
    // Each either stays open (held by the server, waiting for its request)
    // or is closed by it at once.
    ASSERT_TRUE(testenv::waitUntil([&] {
        for (auto &s : held)
            if (s->state() == QAbstractSocket::ConnectingState || s->state() == QAbstractSocket::HostLookupState)
                return false;
        return svc->load().unregistered >= 8;
    }));
    // The server holds no more of that address than its share.
    EXPECT_TRUE(testenv::waitUntil([&] {
        int open = 0;
        for (auto &s : held) open += s->state() == QAbstractSocket::ConnectedState;
        return open <= 8;
    }));
    EXPECT_LE(svc->load().unregistered, 8);
    EXPECT_LE(svc->load().connections, 9); // and the registered device

    Peer counter(port);
    counter.send(registration("counter-2"));
    EXPECT_TRUE(testenv::waitUntil([&] { return counter.find("connection").has_value(); }));
    EXPECT_EQ(counter.ws.state(), QAbstractSocket::ConnectedState);
    EXPECT_TRUE(svc->socketsByDevice().contains("counter-2"));
    EXPECT_TRUE(stillServing("after-one-address"));
    EXPECT_EQ(http("GET", base + "/").status, 200);
}

// 32 idle connections from four stranger addresses, reopened as soon as
// one is closed, take every unregistered place: a counter's hand-over still
// gets in, the first time it comes (it brings the outlet's identity) and
// after, and each sale is answered.
TEST_F(LanBounds, StrangersHoldingEveryPlaceNeverLockACounterOut)
{
    svc = std::make_unique<WaiterService>();
    svc->initState(true);
    ASSERT_TRUE(svc->running);
    port = svc->boundPort();
    KeyConst::saveString("kserver_ip", QStringLiteral("127.0.0.1"));
    KeyConst::saveString("kserver_port", QString::number(port));

    // Declared so that the sockets go first: what they signal on their way
    // out finds the rest, and a reopening still queued goes with `queue`.
    QObject queue;
    int reopened = 0;
    constexpr int kReopens = 200; // bounded: strangers give up after this many
    std::function<void(const QString &)> open;
    std::vector<std::unique_ptr<QTcpSocket>> strangers;
    open = [&](const QString &from) {
        auto s = std::make_unique<QTcpSocket>();
        QTcpSocket *raw = s.get();
        if (!raw->bind(QHostAddress(from))) return;
        QObject::connect(raw, &QTcpSocket::disconnected, raw, [&, from] {
            if (reopened < kReopens) {
                ++reopened;
                QMetaObject::invokeMethod(&queue, [&, from] { open(from); }, Qt::QueuedConnection);
            }
        });
        raw->connectToHost(QHostAddress::LocalHost, port);
        strangers.push_back(std::move(s));
    };
    for (int a = 2; a <= 5; ++a)
        for (int i = 0; i < 8; ++i) open(QStringLiteral("127.0.0.%1").arg(a));
    ASSERT_TRUE(testenv::waitUntil([&] { return svc->load().unregistered >= 32; }));

    for (int sale = 0; sale < 3; ++sale) {
        SCOPED_TRACE(sale);
        QString uid;
        SendOrderPojo o;
        o.orderTime = QStringLiteral("2026-12-14 12:00:00");
        o.orderTimestamp = QString::number(7000 + sale);
        o.grandTotal = QStringLiteral("10.00");
        o.totalAmt = QStringLiteral("10.00");
        o.userId = QStringLiteral("17");
        Order line;
        line.dishid = QStringLiteral("11");
        line.dishName = QStringLiteral("Tea");
        line.price = QStringLiteral("10.00");
        line.quantity = QStringLiteral("1");
        o.order = std::vector<Order>{line};
        const std::optional<Json> r = testenv::run(RetailLanClient::sendSale(o, &uid));
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ((*r)["success"], "1");
    }
    EXPECT_LE(svc->load().unregistered, 32);
    reopened = kReopens; // no more reopening
}

// One address may register only a few kitchen displays, whatever PIN it
// knows; another address still gets its own.
TEST_F(LanBounds, OneAddressRegistersOnlyAFewKitchenDisplays)
{
    start();
    const auto display = [&](const QString &from, int n) {
        auto p = std::make_unique<RawPeer>(port, from);
        if (!p->upgrade()) return p;
        Json j = Json::object();
        j["key"] = "connection";
        j["device_model"] = "Browser";
        j["device_id"] = "kds-" + from.toStdString() + "-" + std::to_string(n);
        j["pin"] = "2468";
        p->s.write(frame(QByteArray::fromStdString(j.dump())));
        EXPECT_TRUE(testenv::waitUntil([&] { return p->got.contains("\"key\":\"connection\"") || p->closed(); }));
        return p;
    };
    std::vector<std::unique_ptr<RawPeer>> held;
    for (int i = 0; i < 12; ++i) held.push_back(display(QStringLiteral("127.0.0.2"), i));
    int admitted = 0;
    for (auto &p : held) admitted += p->got.contains("\"success\":\"1\"") && !p->closed();
    EXPECT_GE(admitted, 1);
    EXPECT_LE(admitted, 4);
    EXPECT_LE(svc->clients().size(), 1 + 4); // and the registered staff device
    const auto other = display(QStringLiteral("127.0.0.3"), 0);
    EXPECT_TRUE(other->got.contains("\"success\":\"1\""));
    EXPECT_FALSE(other->closed());
    EXPECT_TRUE(stillServing("after-displays"));
}

// A request that never ends and a WebSocket that never registers are
// closed after their time; a registered one stays.
TEST_F(LanBounds, ConnectionsThatSendNothingUsefulAreClosedAfterATime)
{
    ManualClock clock;
    clock.setAutoAdvance(false);
    Clock::install(&clock);
    start();
    RawPeer halfHead(port);
    halfHead.s.write("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n");
    RawPeer halfBody(port);
    halfBody.s.write("POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100\r\n\r\n{\"key\"");
    RawPeer silent(port);
    RawPeer neverRegisters(port);
    ASSERT_TRUE(neverRegisters.upgrade());
    neverRegisters.s.write(frame(R"({"key":"check_connection","ip":"x"})"));
    ASSERT_TRUE(testenv::waitUntil([&] { return svc->load().unregistered == 4; }));

    clock.advance(9s);
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    EXPECT_FALSE(halfHead.closed());
    clock.advance(1s);
    EXPECT_TRUE(testenv::waitUntil([&] { return halfHead.closed() && halfBody.closed() && silent.closed(); }));
    EXPECT_FALSE(neverRegisters.closed());
    clock.advance(20s);
    EXPECT_TRUE(testenv::waitUntil([&] { return neverRegisters.closed(); }));
    EXPECT_TRUE(testenv::waitUntil([&] { return svc->load().unregistered == 0; }));
    EXPECT_EQ(staff->ws.state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(svc->load().connections, 1);
}

// With every descriptor of the process in use, the accept of a waiting
// connection fails; once descriptors are free again, it is answered and so
// are new ones. (Qt stops accepting after some accept errors; the server
// starts it again.)
TEST_F(LanBounds, AcceptingResumesAfterTheDescriptorsRanOut)
{
    start();
    // The peer's socket exists before the descriptors run out.
    const int peer = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(peer, 0);
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
    std::vector<int> fillers;
    {
        // Fill what is left, under a lower soft limit so the filling is short.
        int highest = 0;
        for (int fd = 0; fd < 65536; ++fd)
            if (fcntl(fd, F_GETFD) != -1) highest = fd;
        rlimit low = before;
        low.rlim_cur = rlim_t(highest + 32);
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
        while (true) {
            const int fd = ::dup(peer);
            if (fd < 0) break;
            fillers.push_back(fd);
        }
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The kernel takes the connection; the server's accept then finds no descriptor.
    const int connected = ::connect(peer, reinterpret_cast<sockaddr *>(&to), sizeof to);
    // The registered device is served meanwhile (its socket is open): the
    // server has had its turn at the waiting connection.
    const bool servedMeanwhile = stillServing("while-no-descriptors");
    for (int fd : fillers) ::close(fd);
    setrlimit(RLIMIT_NOFILE, &before);
    ASSERT_EQ(connected, 0);
    EXPECT_TRUE(servedMeanwhile);

    const char request[] = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    ASSERT_EQ(::write(peer, request, sizeof request - 1), ssize_t(sizeof request - 1));
    ::fcntl(peer, F_SETFL, ::fcntl(peer, F_GETFL) | O_NONBLOCK);
    std::string answer;
    EXPECT_TRUE(testenv::waitUntil([&] {
        char buf[4096];
        const ssize_t n = ::read(peer, buf, sizeof buf);
        if (n > 0) answer.append(buf, size_t(n));
        return answer.find("\r\n\r\n") != std::string::npos;
    }));
    ::close(peer);
    EXPECT_EQ(answer.rfind("HTTP/1.1 200 ", 0), 0u) << answer.substr(0, 60);
    EXPECT_EQ(http("GET", base + "/").status, 200);
    EXPECT_TRUE(stillServing("after-descriptors"));
}

// An accept error Qt takes as lasting (it pauses the listener, as for a
// refused or broken accept) does not leave the server deaf: it accepts again.
TEST_F(LanBounds, AListenerPausedByAnAcceptErrorAcceptsAgain)
{
    start();
    auto *tcp = svc->findChild<QTcpServer *>(QStringLiteral("lan-http"));
    ASSERT_NE(tcp, nullptr);
    tcp->pauseAccepting();
    emit tcp->acceptError(QAbstractSocket::SocketResourceError);
    EXPECT_TRUE(testenv::waitUntil([&] { return http("GET", base + "/").status == 200; }, 10000));
    EXPECT_EQ(svc->load().acceptFailures, 1);
    EXPECT_TRUE(stillServing("after-accept-error"));
}

} // namespace
