// The LAN server under abuse on 127.0.0.1: posts and frames from devices that
// never registered or registered for another outlet, oversized and malformed
// messages, a flood of connections. Through all of it the server keeps
// serving the registered device and stores nothing.

#include "database/db_order.h"
#include "database/key_const.h"
#include "model/send_order_pojo.h"
#include "services/waiter_service.h"
#include "support/test_env.h"
#include "lan_support.h"

#include <QTcpSocket>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using namespace lantest;

class LanAbuse : public ::testing::Test {
protected:
    void SetUp() override
    {
        KeyConst::saveString("rest_id", QStringLiteral("204"));
        KeyConst::saveString("rest_uniq_id", QStringLiteral("ABC123"));
        KeyConst::saveString("brand_id", QStringLiteral("5"));
        KeyConst::saveString("captain_port", QStringLiteral("0"));
        KeyConst::saveString("web_kds_pin", QStringLiteral("2468"));
        svc = std::make_unique<WaiterService>();
        svc->initState(true);
        ASSERT_TRUE(svc->running);
        port = svc->boundPort();
        base = QStringLiteral("http://127.0.0.1:%1").arg(port);
        ordersBefore = DBOrder::getCount();
        numberBefore = KeyConst::retriveString(QStringLiteral("order_token"));
        staff = std::make_unique<Peer>(port);
        staff->send(registration("staff"));
        ASSERT_TRUE(testenv::waitUntil([&] { return staff->find("connection").has_value(); }));
    }
    void TearDown() override
    {
        staff.reset();
        svc.reset();
    }

    // The registered device still gets an answer, the device list holds
    // only it and no sale was stored or numbered.
    void expectStillServingAndNothingCreated(const std::string &probe)
    {
        EXPECT_TRUE(postedCheckAnswered(base, probe + "-post")) << probe;
        staff->send(Json{{"key", "check_connection"}, {"ip", probe}});
        EXPECT_TRUE(testenv::waitUntil([&] { return staff->find("checkConnectionResult", probe).has_value(); }))
            << probe;
        // Answered to the one who asked: the device never hears the POST's.
        EXPECT_FALSE(staff->find("checkConnectionResult", probe + "-post").has_value()) << probe;
        EXPECT_EQ(staff->ws.state(), QAbstractSocket::ConnectedState);
        EXPECT_EQ(svc->waiterIds(), QStringList{"staff"});
        EXPECT_EQ(svc->clients().size(), 1);
        EXPECT_EQ(DBOrder::getCount(), ordersBefore);
        EXPECT_EQ(KeyConst::retriveString(QStringLiteral("order_token")), numberBefore);
        EXPECT_TRUE(svc->retailResults().empty());
        // A failure answer to the registered device's own garbage is fine;
        // an accepted sale is not.
        for (const QString &t : staff->got) EXPECT_FALSE(t.contains("\"success\":\"1\"") && t.contains("retailSaleResult"));
    }

    std::unique_ptr<WaiterService> svc;
    std::unique_ptr<Peer> staff;
    quint16 port = 0;
    QString base;
    int64_t ordersBefore = 0;
    QString numberBefore;
};

TEST_F(LanAbuse, UnregisteredPostsCreateAndRemoveNothing)
{
    const QByteArray bodies[] = {
        QByteArray::fromStdString(saleMessage("post-1").dump()),
        QByteArray::fromStdString(registration("post-dev").dump()),
        R"({"key":"Disconnect","device_id":"staff"})",
        R"({"key":"retailSale","msg":"{\"rest_id\":\"204\",\"rest_uniq_id\":\"ABC123\",\"sale\":{}}"})",
    };
    for (const QByteArray &b : bodies) EXPECT_EQ(http("POST", base + "/anything", b).status, 200);
    expectStillServingAndNothingCreated("after-posts");
}

// Registrations of another outlet, half-filled ones, ones with numbers for
// texts and a kitchen browser with a wrong PIN: their sales are dropped.
TEST_F(LanAbuse, WrongOutletRegistrationsCannotSell)
{
    std::vector<Json> regs;
    Json j = registration("w1", "999");
    regs.push_back(j);
    j = registration("w2");
    j["rest_uniq_id"] = "OTHER";
    regs.push_back(j);
    j = registration("w3");
    j.erase("rest_uniq_id");
    regs.push_back(j);
    j = registration("w4");
    j["rest_id"] = 204;
    regs.push_back(j);
    j = registration("w5");
    j["device_model"] = "Browser";
    j["pin"] = "0000";
    regs.push_back(j);
    j = registration("w6");
    j["rest_id"] = nullptr;
    j["rest_uniq_id"] = Json::array({"ABC123"});
    regs.push_back(j);
    int n = 0;
    for (const Json &reg : regs) {
        Peer p(port);
        p.send(reg);
        p.send(saleMessage("wrong-" + std::to_string(++n)));
        // The socket closed by the refusal, or left open but untrusted.
        testenv::waitUntil([&] { return p.closed; }, 200);
    }
    expectStillServingAndNothingCreated("after-wrong-outlets");
}

TEST_F(LanAbuse, OversizedBodiesAndFramesAreRefused)
{
    // A POST body over the limit gets 413 without being read as a message.
    QByteArray huge = QByteArray::fromStdString(R"({"key":"check_connection","ip":"big","pad":")");
    huge += QByteArray(5 * 1024 * 1024, 'x');
    huge += "\"}";
    // The answer comes as soon as the head has announced the length (Qt's
    // own client only reads it once its whole upload went out, which the
    // server no longer takes in): the request is written by hand, with the
    // first part of its body.
    {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, port);
        ASSERT_TRUE(testenv::waitUntil([&] { return s.state() == QAbstractSocket::ConnectedState; }));
        s.write("POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: "
                + QByteArray::number(huge.size()) + "\r\n\r\n" + huge.left(64 * 1024));
        QByteArray got;
        ASSERT_TRUE(testenv::waitUntil([&] {
            got += s.readAll();
            return s.state() == QAbstractSocket::UnconnectedState;
        }));
        got += s.readAll();
        EXPECT_TRUE(got.startsWith("HTTP/1.1 413 ")) << got.left(80).toStdString();
    }
    EXPECT_FALSE(staff->find("checkConnectionResult", "big").has_value());

    // A WebSocket message over the limit closes that socket.
    Peer big(port);
    big.ws.sendTextMessage(QString::fromLatin1(huge));
    ASSERT_TRUE(testenv::waitUntil([&] { return big.closed; }));
    EXPECT_EQ(big.closeCode, int(QWebSocketProtocol::CloseCodeTooMuchData));
    expectStillServingAndNothingCreated("after-oversized");
}

TEST_F(LanAbuse, MalformedMessagesLeaveEverythingAsItWas)
{
    const std::string deep = "{\"key\":" + std::string(20000, '[') + std::string(20000, ']') + "}";
    const QString frames[] = {
        QStringLiteral("{"),
        QStringLiteral("{\"key\":"),
        QStringLiteral("not json at all, but with key in it"),
        QStringLiteral("[\"key\",\"retailSale\"]"),
        QStringLiteral("{\"key\":5}"),
        QStringLiteral("{\"key\":\"retailSale\",\"msg\":5}"),
        QStringLiteral("{\"key\":\"retailSale\",\"msg\":\"{not json\"}"),
        QStringLiteral("{\"key\":\"connection\",\"device_id\":{},\"device_model\":[]}"),
        QStringLiteral("{\"key\":\"Disconnect\",\"device_id\":5}"),
        QString::fromUtf8("{\"key\":\"\xed\xa0\x80\"}"),
        QString::fromStdString(deep),
        QString(),
    };
    Peer bad(port);
    for (const QString &f : frames) {
        bad.ws.sendTextMessage(f);
        // A POST over a stranger's limit is refused (413, or closed while
        // Qt's client still sends it); the others are answered.
        const int status = http("POST", base, f.toUtf8()).status;
        if (f.toUtf8().size() <= 16 * 1024) EXPECT_EQ(status, 200) << f.left(40).toStdString();
        else EXPECT_NE(status, 200) << f.left(40).toStdString();
    }
    bad.ws.sendBinaryMessage(QByteArray("\x00\xff{\"key\":\"retailSale\"}", 22));
    // The registered device itself sending garbage keeps its registration.
    for (const QString &f : frames) staff->ws.sendTextMessage(f);
    // A registration without the outlet's identity lists nothing; the
    // sender's connection ends when it closes.
    bad.ws.close();
    ASSERT_TRUE(testenv::waitUntil([&] { return svc->clients().size() == 1; }));
    expectStillServingAndNothingCreated("after-malformed");
}

// 1,000 quick connections: plain connects dropped at once, half requests,
// junk bytes, and WebSocket upgrades that never register. The server keeps
// a few of them and refuses the rest.
TEST_F(LanAbuse, AFloodOfConnectionsLeavesTheRegisteredDeviceServed)
{
    const QByteArray junk[] = {
        QByteArray(),
        QByteArray("GET / HTTP/1.1\r\nHost: x\r\n"),
        QByteArray("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 11),
        QByteArray("POST / HTTP/1.1\r\nContent-Length: 99999999\r\n\r\n{\"key\""),
        QByteArray("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                   "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n"),
    };
    constexpr int kTotal = 1000, kBatch = 100;
    int written = 0;
    for (int done = 0; done < kTotal; done += kBatch) {
        std::vector<std::unique_ptr<QTcpSocket>> batch;
        for (int i = 0; i < kBatch; ++i) {
            auto s = std::make_unique<QTcpSocket>();
            s->connectToHost(QHostAddress::LocalHost, port);
            batch.push_back(std::move(s));
        }
        // Past the server's share for one address a connection is closed
        // at once: each is either open or refused.
        ASSERT_TRUE(testenv::waitUntil([&] {
            for (auto &s : batch)
                if (s->state() == QAbstractSocket::ConnectingState || s->state() == QAbstractSocket::HostLookupState)
                    return false;
            return true;
        })) << "batch at " << done;
        for (int i = 0; i < kBatch; ++i) {
            const QByteArray &b = junk[(done + i) % std::size(junk)];
            if (!b.isEmpty()) written += int(batch[size_t(i)]->write(b) > 0);
        }
        for (auto &s : batch) s->flush();
        for (auto &s : batch) s->abort();
    }
    EXPECT_GT(written, 0);
    expectStillServingAndNothingCreated("after-flood");
    // The kitchen page is still served.
    EXPECT_EQ(http("GET", base + "/").status, 200);
}

} // namespace
