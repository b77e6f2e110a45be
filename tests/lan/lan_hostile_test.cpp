// The LAN server on 127.0.0.1 against single hostile messages from anyone on
// the shop's network: JSON nested to crash the process, a request body
// announced far over the limit, a registration that names another device,
// a guessed kitchen display PIN and what a kitchen display may do.

#include "database/db_order.h"
#include "database/key_const.h"
#include "helper/clock.h"
#include "services/waiter_service.h"
#include "support/survives.h"
#include "support/test_env.h"
#include "lan_support.h"
#include "raw_peer.h"

#include <QSemaphore>
#include <QTcpSocket>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace lantest;
using namespace std::chrono_literals;

const std::string kPin = "2468";

Json probe(const std::string &ip) { return Json{{"key", "check_connection"}, {"ip", ip}}; }

// A kitchen display's registration as the page sends it: no outlet identity.
Json display(const std::string &deviceId, const std::string &pin) { return displayRegistration(deviceId, pin); }

// 200,000 levels: some 400 KB, a tenth of a registered counter's message
// limit; a stranger's limit (16 KB) still holds 8,000 levels.
std::string deepArray(int levels = 200000) { return std::string(size_t(levels), '[') + std::string(size_t(levels), ']'); }

class LanHostile : public ::testing::Test {
protected:
    void SetUp() override
    {
        KeyConst::saveString("rest_id", QStringLiteral("204"));
        KeyConst::saveString("rest_uniq_id", QStringLiteral("ABC123"));
        KeyConst::saveString("brand_id", QStringLiteral("5"));
        KeyConst::saveString("captain_port", QStringLiteral("0"));
        KeyConst::saveString("web_kds_pin", QString::fromStdString(kPin));
        KeyConst::saveString("waiterid", QStringLiteral("101"));
        svc = std::make_unique<WaiterService>();
        svc->initState(true);
        ASSERT_TRUE(svc->running);
        port = svc->boundPort();
        base = QStringLiteral("http://127.0.0.1:%1").arg(port);
        origin = base;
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

    // The registered device sees the check with this address: whatever was
    // sent before it on the same connection has been handled.
    bool staffSees(const std::string &ip) const
    {
        return testenv::waitUntil([&] { return staff->find("checkConnectionResult", ip).has_value(); });
    }

    ManualClock clock{QDateTime(QDate(2026, 12, 14), QTime(12, 0))};
    std::unique_ptr<WaiterService> svc;
    std::unique_ptr<Peer> staff;
    quint16 port = 0;
    QString base;
    QString origin;
};

// Each way in: the message is refused unread past the cap, the server goes
// on answering and nothing is stored.
TEST_F(LanHostile, DeeplyNestedJsonIsRefusedWithoutCrashingTheServer)
{
    enum class Via { Stranger, Registered, Post };
    struct Case {
        const char *name;
        Via via;
        std::string text;
    };
    const std::string deep = deepArray();
    const std::string strangersDeep = deepArray(8000);
    Json deepSale = saleMessage("deep-sale", true);
    deepSale["msg"] = "{\"rest_id\":\"204\",\"rest_uniq_id\":\"ABC123\",\"sale\":" + deep + "}";
    const Case cases[] = {
        {"frame of a device that never registered", Via::Stranger, "{\"key\":\"check_connection\",\"x\":" + strangersDeep + "}"},
        {"frame of the registered device", Via::Registered, "{\"key\":\"Disconnect\",\"device_id\":" + deep + "}"},
        {"registration", Via::Stranger, "{\"key\":\"connection\",\"device_id\":\"d\",\"x\":" + strangersDeep + "}"},
        {"POST body", Via::Post, "{\"key\":\"check_connection\",\"ip\":" + strangersDeep + "}"},
        {"sale text of a registered counter", Via::Registered, deepSale.dump()},
    };
    const int64_t before = DBOrder::getCount();
    EXPECT_SURVIVES([&] {
        Peer stranger(port);
        int n = 0;
        for (const Case &c : cases) {
            const std::string ip = "after-" + std::to_string(++n);
            const QString text = QString::fromStdString(c.text);
            bool answered = false;
            if (c.via == Via::Post) {
                answered = http("POST", base, text.toUtf8()).status == 200 && postedCheckAnswered(base, ip);
            } else {
                // The sender's own check, answered to it, comes after its text.
                Peer &from = c.via == Via::Stranger ? stranger : *staff;
                from.ws.sendTextMessage(text);
                from.send(probe(ip));
                answered = testenv::waitUntil([&] { return from.find("checkConnectionResult", ip).has_value(); });
            }
            staff->send(probe(ip + "-staff"));
            if (!answered || !staffSees(ip + "-staff")) {
                std::fprintf(stderr, "no answer after the %s\n", c.name);
                return false;
            }
        }
        const bool served = staff->ws.state() == QAbstractSocket::ConnectedState && svc->waiterIds() == QStringList{"staff"};
        const bool stored = DBOrder::getCount() != before;
        if (!served || stored) std::fprintf(stderr, "served %d, stored %d\n", int(served), int(stored));
        return served && !stored;
    });
}

// Refused by the length the head announces, before one byte of the body is
// sent; a body at the limit is still read and handled.
TEST_F(LanHostile, ARequestIsRefusedByItsAnnouncedLengthBeforeItsBody)
{
    struct Case {
        const char *name;
        QByteArray request;
        QByteArray status;
    };
    const Case cases[] = {
        {"600 MB announced", "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 629145600\r\n\r\n", "413"},
        {"one byte over 4 MB", "POST / HTTP/1.1\r\nContent-Length: 4194305\r\n\r\n", "413"},
        {"one byte over 16 KB: no POST is a registered peer's", "POST / HTTP/1.1\r\nContent-Length: 16385\r\n\r\n", "413"},
        {"more digits than a number holds", "POST / HTTP/1.1\r\nContent-Length: 99999999999999999999999\r\n\r\n", "413"},
        {"no length, chunks", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", "411"},
        {"a head that never ends", "GET / HTTP/1.1\r\nX-Pad: " + QByteArray(20000, 'a'), "431"},
    };
    for (const Case &c : cases) {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, port);
        ASSERT_TRUE(testenv::waitUntil([&] { return s.state() == QAbstractSocket::ConnectedState; })) << c.name;
        s.write(c.request);
        QByteArray got;
        // The answer comes and the server closes, while the body it was
        // promised is still to come.
        ASSERT_TRUE(testenv::waitUntil([&] {
            got += s.readAll();
            return s.state() == QAbstractSocket::UnconnectedState;
        })) << c.name;
        got += s.readAll();
        EXPECT_TRUE(got.startsWith("HTTP/1.1 " + c.status + ' ')) << c.name << ": " << got.left(80).toStdString();
    }

    // Exactly at the limit: read whole and answered. A POST is never a
    // registered peer's, so one of at most 16 KB is all it may send.
    const auto padded = [](const char *ip, int size) {
        QByteArray body = QByteArray("{\"key\":\"check_connection\",\"ip\":\"") + ip + "\",\"pad\":\"";
        const QByteArray tail = "\"}";
        body += QByteArray(size - body.size() - tail.size(), 'x');
        return body + tail;
    };
    // Refused (the 413 above; Qt's client may see only the close while it
    // still sends).
    EXPECT_NE(http("POST", base, padded("over-untrusted", 16 * 1024 + 1)).status, 200);
    const Http at = http("POST", base, padded("at-untrusted", 16 * 1024));
    EXPECT_EQ(at.status, 200);
    EXPECT_EQ(Json::parse(at.body.toStdString(), nullptr, false).value("client_ip", ""), "at-untrusted");
    EXPECT_FALSE(staff->find("checkConnectionResult", "over-untrusted").has_value());
}

// A registration refused by the outlet check (or without the outlet's
// identity) that names a registered device leaves that device connected,
// mapped and listed.
TEST_F(LanHostile, ARefusedRegistrationChangesNothingForTheDeviceItNames)
{
    Peer till(port);
    till.send(registration("till-7"));
    ASSERT_TRUE(testenv::waitUntil([&] { return svc->socketsByDevice().contains("till-7"); }));
    const auto listed = svc->waiterIds();

    struct Case {
        const char *name;
        std::function<void(Json &)> spoil;
        bool closed; // the refusal closes the impostor's connection
    };
    const Case cases[] = {
        {"other outlet id", [](Json &j) { j["rest_id"] = "999"; }, true},
        {"other unique id", [](Json &j) { j["rest_uniq_id"] = "OTHER"; }, true},
        {"no outlet identity", [](Json &j) {
             j.erase("rest_id");
             j.erase("rest_uniq_id");
         }, false},
        {"identity as numbers", [](Json &j) { j["rest_id"] = 204; }, false},
    };
    int n = 0;
    for (const Case &c : cases) {
        const std::string ip = "after-impostor-" + std::to_string(++n);
        Peer impostor(port);
        Json reg = registration("till-7");
        reg["user_ip"] = "impostor";
        c.spoil(reg);
        impostor.send(reg);
        // Handled once refused and closed, or once its next frame is.
        if (c.closed) {
            ASSERT_TRUE(testenv::waitUntil([&] { return impostor.closed; })) << c.name;
        } else {
            impostor.send(probe(ip));
            ASSERT_TRUE(testenv::waitUntil([&] { return impostor.find("checkConnectionResult", ip).has_value(); }))
                << c.name;
        }
        EXPECT_TRUE(postedCheckAnswered(base, ip + "-post")) << c.name;
        till.send(probe(ip + "-till"));
        ASSERT_TRUE(testenv::waitUntil([&] { return till.find("checkConnectionResult", ip + "-till").has_value(); }))
            << c.name;
        EXPECT_FALSE(till.closed) << c.name;
        EXPECT_EQ(till.ws.state(), QAbstractSocket::ConnectedState) << c.name;
        EXPECT_TRUE(svc->socketsByDevice().contains("till-7")) << c.name;
        EXPECT_EQ(svc->waiterIds(), listed) << c.name;
    }
    // Still the till's own connection: its sale is taken.
    const int64_t before = DBOrder::getCount();
    till.send(saleMessage("till-sale", true));
    ASSERT_TRUE(testenv::waitUntil([&] { return svc->retailResults().count("till-sale") == 1; }));
    EXPECT_EQ(DBOrder::getCount(), before + 1);
}

// Wrong PINs from one address lock it out for five minutes, the right PIN
// included; after that the right PIN is taken again. The lockout's refusal
// says it passes (the page tries again later); a wrong PIN's does not.
TEST_F(LanHostile, GuessingTheKitchenDisplayPinLocksTheAddressOut)
{
    clock.setAutoAdvance(false);
    Clock::install(&clock);
    auto attempt = [&](const std::string &pin) {
        Peer p(port, origin);
        p.send(display("kds", pin));
        std::string reply;
        EXPECT_TRUE(testenv::waitUntil([&] { return p.find("connection").has_value(); })) << pin;
        if (auto r = p.find("connection")) {
            reply = (*r)["success"].get<std::string>() + " " + (*r)["msg"].get<std::string>();
            if (r->value("retry", "") == "1") reply += " (passes)";
            if ((*r)["success"] == "0") {
                EXPECT_TRUE(testenv::waitUntil([&] { return p.closed; })) << pin;
            }
        }
        return reply;
    };
    for (int i = 0; i < 5; ++i) EXPECT_EQ(attempt("000" + std::to_string(i)), "0 Invalid PIN") << i;
    EXPECT_EQ(attempt(kPin), "0 Too many wrong PINs, try again later (passes)");
    clock.advance(4min + 59s);
    EXPECT_EQ(attempt(kPin), "0 Too many wrong PINs, try again later (passes)");
    clock.advance(1s);
    EXPECT_EQ(attempt(kPin), "1 Join : Browser");
    // The right PIN started the count again.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(attempt("111" + std::to_string(i)), "0 Invalid PIN") << i;
    EXPECT_EQ(attempt(kPin), "1 Join : Browser");
}

// A kitchen display gets the broadcasts, but its sales and removals are
// dropped and it cannot take a counter's device id.
TEST_F(LanHostile, AKitchenDisplayOnlyReads)
{
    Peer kds(port, origin);
    kds.send(display("kds", kPin));
    ASSERT_TRUE(testenv::waitUntil([&] { return kds.find("connection").has_value(); }));
    ASSERT_EQ((*kds.find("connection"))["success"], "1");
    const int64_t before = DBOrder::getCount();

    kds.send(saleMessage("kds-sale", true));
    kds.send(Json{{"key", "Disconnect"}, {"device_id", "staff"}});
    kds.send(probe("after-kds"));
    ASSERT_TRUE(testenv::waitUntil([&] { return kds.find("checkConnectionResult", "after-kds").has_value(); }));
    // Numbered in call order: the counter's sale done, the display's would be.
    staff->send(saleMessage("staff-sale", true));
    ASSERT_TRUE(testenv::waitUntil([&] { return svc->retailResults().count("staff-sale") == 1; }));
    EXPECT_EQ(svc->retailResults().count("kds-sale"), 0u);
    EXPECT_EQ(DBOrder::getCount(), before + 1);
    EXPECT_EQ(staff->ws.state(), QAbstractSocket::ConnectedState);
    EXPECT_TRUE(svc->waiterIds().contains("staff"));
    ASSERT_TRUE(testenv::waitUntil([&] { return kds.find("retailSaleResult").has_value(); }));
    EXPECT_EQ((*kds.find("retailSaleResult"))["client_uid"], "staff-sale");

    // A display naming the counter's device id is refused alone.
    Peer taker(port, origin);
    taker.send(display("staff", kPin));
    ASSERT_TRUE(testenv::waitUntil([&] { return taker.closed; }));
    ASSERT_TRUE(taker.find("connection").has_value());
    EXPECT_EQ((*taker.find("connection"))["success"], "0");
    staff->send(probe("after-taker"));
    ASSERT_TRUE(staffSees("after-taker"));
    EXPECT_FALSE(staff->closed);
    EXPECT_EQ(svc->socketsByDevice().size(), 2);
}


// A registration that names no outlet, or names it with numbers, lists
// nothing: the sale results and the staff replies that follow never reach
// that peer, while the registered device gets them.
TEST_F(LanHostile, APeerThatNamesNoOutletHearsNoBroadcasts)
{
    Json numbers = registration("n1");
    numbers["rest_id"] = 204;
    numbers["rest_uniq_id"] = 123;
    struct Case {
        const char *name;
        Json reg;
    };
    const Case cases[] = {
        {"the key alone", Json{{"key", "connection"}}},
        {"outlet ids as numbers", numbers},
        {"a device id and an address only", Json{{"key", "connection"}, {"device_id", "b1"}, {"user_ip", "ip-b1"}}},
    };
    int n = 0;
    for (const Case &c : cases) {
        const std::string tag = std::to_string(++n);
        Peer stranger(port);
        stranger.send(c.reg);
        stranger.send(probe("after-reg-" + tag));
        ASSERT_TRUE(testenv::waitUntil([&] { return stranger.find("checkConnectionResult", "after-reg-" + tag).has_value(); }))
            << c.name;
        EXPECT_EQ(svc->clients().size(), 1) << c.name;

        staff->send(saleMessage("sale-" + tag, true));
        Json again = registration("staff");
        again["user_id"] = "7";
        again["user_name"] = "Ravi";
        staff->send(again);
        staff->send(probe("after-sale-" + tag));
        ASSERT_TRUE(staffSees("after-sale-" + tag)) << c.name;
        ASSERT_TRUE(staff->find("retailSaleResult").has_value()) << c.name;
        // Sent after the broadcasts: once the stranger has its own answer,
        // whatever reached it before is in. It heard its own checks only.
        stranger.send(probe("last-" + tag));
        ASSERT_TRUE(testenv::waitUntil([&] { return stranger.find("checkConnectionResult", "last-" + tag).has_value(); }))
            << c.name;
        QCoreApplication::processEvents();
        EXPECT_EQ(stranger.got.size(), 2) << c.name << ": " << stranger.got.join(" | ").left(300).toStdString();
        for (const QString &t : stranger.got) EXPECT_TRUE(t.contains("checkConnectionResult")) << c.name;
        staff->got.clear();
    }
}

// Texts that anyone who never registered sends: the master takes only small
// ones, so nothing it broadcasts for them can be large. A registered
// device's own large check is still answered.
TEST_F(LanHostile, AnUnregisteredPeerCannotMakeTheMasterBroadcastMuch)
{
    const std::string big(512 * 1024, 'x');
    // A big one is refused as it comes: the frame closes its connection,
    // the POST gets 413.
    Peer stranger(port);
    stranger.send(probe("big-frame-" + big));
    ASSERT_TRUE(testenv::waitUntil([&] { return stranger.closed; }));
    EXPECT_EQ(stranger.closeCode, int(QWebSocketProtocol::CloseCodeTooMuchData));
    EXPECT_NE(http("POST", base, QByteArray::fromStdString(probe("big-post-" + big).dump())).status, 200);
    Peer next(port);
    next.send(probe("small-frame"));
    ASSERT_TRUE(testenv::waitUntil([&] { return next.find("checkConnectionResult", "small-frame").has_value(); }));
    staff->send(probe("after-small-frame"));
    ASSERT_TRUE(staffSees("after-small-frame"));
    EXPECT_FALSE(staff->find("checkConnectionResult", "small-frame").has_value());
    for (const QString &t : staff->got) EXPECT_LT(t.size(), 16 * 1024) << t.left(60).toStdString();

    staff->send(probe("staff-" + big));
    ASSERT_TRUE(testenv::waitUntil([&] { return !staff->got.isEmpty() && staff->got.last().size() > 512 * 1024; }));
}

using lantest::RawPeer;

// What waits for a peer that reads nothing is bounded: past it the peer is
// dropped, long before the heartbeat would notice, and the registered
// device that reads goes on being served.
TEST_F(LanHostile, APeerThatReadsNothingIsDroppedOnceItsQueueIsFull)
{
    RawPeer silent(port);
    Json reg = registration("silent");
    reg.erase("device_model");
    ASSERT_TRUE(silent.registerFor(reg));
    ASSERT_TRUE(testenv::waitUntil([&] { return svc->clients().size() == 2; }));

    const std::string pad(256 * 1024, 'x');
    for (int i = 0; i < 64 && svc->clients().size() == 2; ++i) {
        const qsizetype before = staff->got.size();
        // A broadcast that reaches every registered peer: the failure of a
        // sale whose text cannot be read names the address it came from.
        staff->send(Json{{"key", "retailSale"}, {"user_ip", "fill-" + std::to_string(i) + "-" + pad}, {"msg", "unreadable"}});
        ASSERT_TRUE(testenv::waitUntil([&] { return staff->got.size() > before; })) << i;
    }
    EXPECT_EQ(svc->clients().size(), 1);
    EXPECT_EQ(staff->ws.state(), QAbstractSocket::ConnectedState);
    staff->got.clear();
    staff->send(probe("after-silent"));
    EXPECT_TRUE(staffSees("after-silent"));
}

// Wrong PINs from many addresses, each under its own limit, lock the whole
// master out for a minute: a 4-digit PIN cannot be worked through by
// spreading the guesses over the LAN. The right PIN is taken again after it.
TEST_F(LanHostile, WrongPinsFromManyAddressesLockTheWholeMasterForAMinute)
{
    clock.setAutoAdvance(false);
    Clock::install(&clock);
    auto attempt = [&](const std::string &from, const std::string &pin) -> std::string {
        RawPeer p(port, from.c_str(), false);
        if (!p.registerFor(display("kds-" + from, pin))) return "no connection from " + from;
        if (!testenv::waitUntil([&] { return p.find("connection").has_value(); })) return "no answer to " + from;
        const Json r = *p.find("connection");
        return r.value("success", "") + " " + r.value("msg", "");
    };
    // Two wrong guesses from each of five addresses.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(attempt("127.0.0." + std::to_string(2 + i / 2), "90" + std::to_string(10 + i)), "0 Invalid PIN") << i;
    EXPECT_EQ(attempt("127.0.0.20", kPin), "0 Too many wrong PINs, try again later");
    clock.advance(59s);
    EXPECT_EQ(attempt("127.0.0.21", kPin), "0 Too many wrong PINs, try again later");
    clock.advance(1s);
    EXPECT_EQ(attempt("127.0.0.22", kPin), "1 Join : Browser");
}

// The PIN's hash is worked out off the UI thread: while it is, the master
// answers what comes next, on the same connection too.
TEST_F(LanHostile, APinIsCheckedWhileTheMasterGoesOnAnswering)
{
    // Every worker of the pool busy until released.
    QThreadPool *pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    pool->setMaxThreadCount(1);
    QSemaphore release;
    QSemaphore started;
    pool->start([&] {
        started.release();
        release.acquire();
    });
    started.acquire();

    Peer kds(port, origin);
    kds.send(display("kds", kPin));
    kds.send(probe("while-checking"));
    staff->send(probe("staff-while-checking"));
    const bool answeredMeanwhile = testenv::waitUntil([&] { return kds.find("checkConnectionResult", "while-checking").has_value(); });
    const bool staffAnswered = staffSees("staff-while-checking");
    const bool pinAnsweredFirst = kds.find("connection").has_value();
    release.release();
    EXPECT_TRUE(answeredMeanwhile);
    EXPECT_TRUE(staffAnswered);
    EXPECT_FALSE(pinAnsweredFirst) << "the PIN was checked before the next message was read: " << kds.got.join(" | ").toStdString();
    ASSERT_TRUE(testenv::waitUntil([&] { return kds.find("connection").has_value(); }));
    EXPECT_EQ((*kds.find("connection"))["success"], "1");
    pool->waitForDone();
    pool->setMaxThreadCount(threads);
}


// A master started again: every kitchen display of the shop registers
// within the same moment, each with the right PIN. Checks of the right PIN
// still being hashed are no wrong PINs: all twelve displays are taken, none
// is told "Too many wrong PINs" (which the page takes as final: it stops
// reconnecting, and that station sees no more orders).
TEST_F(LanHostile, KitchenDisplaysReconnectingTogetherWithTheRightPinAreAllTaken)
{
    clock.setAutoAdvance(false);
    Clock::install(&clock);
    // The hashing pool held while the displays come in, as when they all
    // reconnect within one check's time.
    QThreadPool *pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    pool->setMaxThreadCount(1);
    QSemaphore release;
    QSemaphore started;
    pool->start([&] {
        started.release();
        release.acquire();
    });
    started.acquire();
    constexpr int kDisplays = 12;
    std::vector<std::unique_ptr<RawPeer>> displays;
    for (int i = 0; i < kDisplays; ++i) {
        const std::string from = "127.0.1." + std::to_string(10 + i);
        displays.push_back(std::make_unique<RawPeer>(port, from.c_str(), false));
        EXPECT_TRUE(displays.back()->registerFor(display("station-" + std::to_string(i), kPin))) << from;
    }
    // Every registration read by the master before the hashing goes on.
    staff->send(probe("all-registered"));
    const bool read = staffSees("all-registered");
    release.release();
    ASSERT_TRUE(read);
    int taken = 0;
    std::string refusals;
    for (int i = 0; i < kDisplays; ++i) {
        RawPeer &p = *displays[size_t(i)];
        EXPECT_TRUE(testenv::waitUntil([&] { return p.find("connection").has_value(); })) << "station " << i;
        if (const auto r = p.find("connection")) {
            if (r->value("success", "") == "1") ++taken;
            else refusals += " station-" + std::to_string(i) + ": " + r->value("msg", "");
        }
    }
    pool->waitForDone();
    pool->setMaxThreadCount(threads);
    EXPECT_EQ(taken, kDisplays) << "displays with the right PIN taken: expected " << kDisplays << ", got " << taken
                                << ";" << refusals;
}


// The same moment with wrong PINs: guesses sent together, while the hashing
// is held, get no more checks than the limits give (ten for the master, five
// per address); the rest wait and are then told the lock, which passes.
TEST_F(LanHostile, WrongPinsSentTogetherGetNoMoreChecksThanTheLimits)
{
    clock.setAutoAdvance(false);
    Clock::install(&clock);
    const struct Case {
        const char *name;
        int guesses;
        bool oneAddress;
        int checked;
    } cases[] = {
        {"twelve addresses", 12, false, 10},
        {"one address", 7, true, 5},
    };
    int round = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ++round;
        QThreadPool *pool = QThreadPool::globalInstance();
        const int threads = pool->maxThreadCount();
        pool->setMaxThreadCount(1);
        QSemaphore release;
        QSemaphore started;
        pool->start([&] {
            started.release();
            release.acquire();
        });
        started.acquire();
        std::vector<std::unique_ptr<RawPeer>> guesses;
        for (int i = 0; i < c.guesses; ++i) {
            const std::string from = "127.0." + std::to_string(3 + round) + "." + std::to_string(c.oneAddress ? 5 : 10 + i);
            guesses.push_back(std::make_unique<RawPeer>(port, from.c_str(), false));
            EXPECT_TRUE(guesses.back()->registerFor(display("guess-" + std::to_string(i), "90" + std::to_string(10 + i))))
                << from;
        }
        staff->send(probe("guesses-" + std::to_string(round)));
        const bool read = staffSees("guesses-" + std::to_string(round));
        release.release();
        ASSERT_TRUE(read);
        int checked = 0, locked = 0;
        for (const auto &g : guesses) {
            RawPeer &p = *g;
            EXPECT_TRUE(testenv::waitUntil([&] { return p.find("connection").has_value(); }));
            if (const auto r = p.find("connection")) {
                const std::string msg = r->value("msg", "");
                if (msg == "Invalid PIN") ++checked;
                else if (msg == "Too many wrong PINs, try again later" && r->value("retry", "") == "1") ++locked;
                else ADD_FAILURE() << "unexpected answer: " << r->dump();
            }
        }
        pool->waitForDone();
        pool->setMaxThreadCount(threads);
        EXPECT_EQ(checked, c.checked) << "guesses checked: expected " << c.checked << ", got " << checked;
        EXPECT_EQ(locked, c.guesses - c.checked) << "guesses told the lock: expected " << c.guesses - c.checked
                                                 << ", got " << locked;
        clock.advance(std::chrono::minutes(6));
    }
}

// A display that goes away while its PIN is still being checked, with the
// right PIN or a wrong one: the check's end finds no connection, the master
// goes on answering, and a display coming next is taken.
TEST_F(LanHostile, ADisplayGoneDuringItsPinCheckLeavesTheMasterServing)
{
    QThreadPool *pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    pool->setMaxThreadCount(1);
    QSemaphore release;
    QSemaphore started;
    pool->start([&] {
        started.release();
        release.acquire();
    });
    started.acquire();
    {
        RawPeer right(port, "127.0.2.10", false);
        RawPeer wrong(port, "127.0.2.11", false);
        EXPECT_TRUE(right.registerFor(display("gone-right", kPin)));
        EXPECT_TRUE(wrong.registerFor(display("gone-wrong", "1357")));
        staff->send(probe("registered"));
        EXPECT_TRUE(staffSees("registered"));
    }
    // Both closed; the master has read the close before the checks end.
    staff->send(probe("closed"));
    EXPECT_TRUE(staffSees("closed"));
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    release.release();
    pool->waitForDone();
    pool->setMaxThreadCount(threads);
    staff->send(probe("after-checks"));
    EXPECT_TRUE(staffSees("after-checks"));
    RawPeer next(port, "127.0.2.12", false);
    ASSERT_TRUE(next.registerFor(display("next", kPin)));
    ASSERT_TRUE(testenv::waitUntil([&] { return next.find("connection").has_value(); }));
    EXPECT_EQ(next.find("connection")->value("success", ""), "1") << next.find("connection")->dump();
}

} // namespace
