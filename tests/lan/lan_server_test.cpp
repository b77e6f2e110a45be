// The LAN server on 127.0.0.1 with real sockets: HTTP routes, registration,
// broadcasts, the retail sale from a client counter, stop, heartbeat.

#include "database/db_customer.h"
#include "database/db_order.h"
#include "helper/clock.h"
#include "database/key_const.h"
#include "rules/pos_settings.h"
#include "model/order_records.h"
#include "model/send_order_pojo.h"
#include "rules/day_close_rules.h"
#include "services/retail_lan_client.h"
#include "services/waiter_service.h"
#include "support/recording_feedback.h"
#include "support/test_env.h"
#include "lan_support.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebSocket>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

namespace {

using namespace lantest;

SendOrderPojo sale(const QString &timestamp)
{
    SendOrderPojo o;
    o.orderNo = QStringLiteral("provisional");
    o.token = QStringLiteral("provisional");
    o.orderTime = QStringLiteral("2026-12-14 12:00:00");
    o.orderTimestamp = timestamp;
    o.grandTotal = QStringLiteral("10.00");
    o.totalAmt = QStringLiteral("10.00");
    o.restaurantId = QStringLiteral("999");
    o.restUniqueId = QStringLiteral("OTHER");
    o.brandId = QStringLiteral("77");
    o.userId = QStringLiteral("17");
    Order line;
    line.dishid = QStringLiteral("11");
    line.dishName = QStringLiteral("Tea");
    line.price = QStringLiteral("10.00");
    line.quantity = QStringLiteral("1");
    o.order = std::vector<Order>{line};
    return o;
}

class Lan : public ::testing::Test {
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
        ASSERT_NE(port, 0);
        base = QStringLiteral("http://127.0.0.1:%1").arg(port);
    }
    void TearDown() override
    {
        svc.reset();
        Clock::install(nullptr);
    }
    std::unique_ptr<WaiterService> svc;
    quint16 port = 0;
    QString base;
};

TEST_F(Lan, HttpRoutesServePageAnswerPostAndRefuseOtherMethods)
{
    // The page anyone on the LAN can fetch holds no outlet identity and no
    // CORS header lets another site's page read it.
    KeyConst::saveString("rest_id", QStringLiteral("RID-4711"));
    KeyConst::saveString("rest_uniq_id", QStringLiteral("UNIQ-0815"));
    for (const QString &path : {QStringLiteral("/"), QStringLiteral("/any/where")}) {
        const Http r = http("GET", base + path);
        EXPECT_EQ(r.status, 200) << path.toStdString();
        EXPECT_TRUE(r.header("content-type").startsWith("text/html"));
        EXPECT_EQ(r.header("cache-control"), "no-store");
        EXPECT_TRUE(r.header("access-control-allow-origin").isEmpty());
        EXPECT_FALSE(r.body.contains("__KDS_CONFIG__"));
        EXPECT_TRUE(r.body.contains("\"role\":\"Kitchen Manager\""));
        EXPECT_FALSE(r.body.contains("RID-4711")) << r.body.toStdString();
        EXPECT_FALSE(r.body.contains("UNIQ-0815")) << r.body.toStdString();
        EXPECT_FALSE(r.body.contains("rest_id"));
    }
    EXPECT_EQ(http("PUT", base + "/x", "{}").status, 404);

    const Http post = http("POST", base + "/", R"({"key":"nothing"})");
    EXPECT_EQ(post.status, 200);
    EXPECT_EQ(Json::parse(post.body.toStdString()), Json::parse(R"({"success":true})"));
    // No wildcard CORS on the POST answer.
    EXPECT_TRUE(post.header("access-control-allow-origin").isEmpty());
}

TEST_F(Lan, BroadcastsReachOnlyRegisteredConnections)
{
    Peer quiet(port);
    Peer reg(port);
    reg.send(registration("d1"));
    ASSERT_TRUE(testenv::waitUntil([&] { return reg.find("connection").has_value(); }));
    const Json ok = *reg.find("connection");
    EXPECT_EQ(ok["success"], "1");
    EXPECT_EQ(ok["msg"], "Join : Android");
    EXPECT_EQ(ok["client_ip"], "ip-d1");
    EXPECT_EQ(ok["presentation_url"], "");

    // A broadcast (another device's join) reaches the registered one only.
    Peer other(port);
    other.send(registration("d2"));
    ASSERT_TRUE(testenv::waitUntil([&] { return reg.got.size() >= 2 && other.find("connection").has_value(); }));
    EXPECT_EQ(Json::parse(reg.got[1].toStdString()).value("msg", ""), "Join : Android");
    EXPECT_EQ(Json::parse(reg.got[1].toStdString()).value("client_ip", ""), "ip-d2");
    EXPECT_TRUE(quiet.got.isEmpty());
    other.ws.close();
    ASSERT_TRUE(testenv::waitUntil([&] { return svc->clients().size() == 1; }));

    // Device list entry of a self-ordering device.
    ASSERT_EQ(svc->waiterIds(), (QStringList{"d1", "d2"}));
    EXPECT_EQ(svc->waiters()[0].wnm, QStringLiteral("ip-d1 (Self Ordering)"));
    EXPECT_EQ(svc->waiters()[0].wid, 0);
    ASSERT_TRUE(svc->waiters()[0].fullname.has_value());
    EXPECT_EQ(Json::parse(svc->waiters()[0].fullname->toStdString()).value("device_id", ""), "d1");
    EXPECT_FALSE(svc->waiters()[0].role.has_value());
}

// A connection check, over HTTP from anyone or over a registered
// WebSocket, is answered to the one who asked; no other device hears it.
TEST_F(Lan, AConnectionCheckIsAnsweredToTheOneWhoAskedAlone)
{
    Peer reg(port);
    reg.send(registration("d1"));
    ASSERT_TRUE(testenv::waitUntil([&] { return reg.find("connection").has_value(); }));
    Peer asker(port);
    asker.send(registration("d2"));
    ASSERT_TRUE(testenv::waitUntil([&] { return asker.find("connection").has_value(); }));

    const Http r = http("POST", base, R"({"key":"check_connection","ip":"10.1.2.3"})");
    EXPECT_EQ(r.status, 200);
    const Json answer = Json::parse(r.body.toStdString(), nullptr, false);
    ASSERT_TRUE(answer.is_object()) << r.body.toStdString();
    EXPECT_EQ(answer.value("success", false), true);
    EXPECT_EQ(answer.value("key", ""), "checkConnectionResult");
    EXPECT_EQ(answer.value("client_ip", ""), "10.1.2.3");

    asker.send(Json{{"key", "check_connection"}, {"ip", "asked-by-d2"}});
    ASSERT_TRUE(testenv::waitUntil([&] { return asker.find("checkConnectionResult", "asked-by-d2").has_value(); }));
    // The registered device's own check, asked after both: its answer comes
    // after anything the two checks above could have sent it.
    reg.send(Json{{"key", "check_connection"}, {"ip", "asked-by-d1"}});
    ASSERT_TRUE(testenv::waitUntil([&] { return reg.find("checkConnectionResult", "asked-by-d1").has_value(); }));
    EXPECT_FALSE(reg.find("checkConnectionResult", "10.1.2.3").has_value());
    EXPECT_FALSE(reg.find("checkConnectionResult", "asked-by-d2").has_value());
    EXPECT_FALSE(asker.find("checkConnectionResult", "10.1.2.3").has_value());
    EXPECT_FALSE(asker.find("checkConnectionResult", "asked-by-d1").has_value());
}

// A kitchen display is let in only once the shop has set its own PIN; the
// built-in one, which anyone may know, admits none.
TEST_F(Lan, TheBuiltInKitchenPinAdmitsNoDisplay)
{
    KeyConst::saveString("web_kds_pin", QStringLiteral("null"));
    ASSERT_TRUE(possettings::builtInPin(QStringLiteral("web_kds_pin")));
    Peer p(port, QStringLiteral("http://127.0.0.1:%1").arg(port));
    Json j = registration("kds");
    j.erase("rest_id");
    j.erase("rest_uniq_id");
    j["device_model"] = "Browser";
    j["pin"] = "5827";
    p.send(j);
    ASSERT_TRUE(testenv::waitUntil([&] { return p.closed; }));
    ASSERT_TRUE(p.find("connection").has_value());
    EXPECT_EQ((*p.find("connection"))["success"], "0");
    EXPECT_TRUE(svc->clients().isEmpty());

    // Stored as the shop's own PIN (by a road other than the settings'
    // dialog, which refuses them), the built-in PIN and PINs anyone could
    // guess still admit nobody.
    for (const char *weak : {"5827", "1111", "123"}) {
        SCOPED_TRACE(weak);
        KeyConst::saveString("web_kds_pin", QString::fromLatin1(weak));
        EXPECT_FALSE(possettings::builtInPin(QStringLiteral("web_kds_pin")));
        ASSERT_TRUE(KeyConst::checkPin(QStringLiteral("web_kds_pin"), QString::fromLatin1(weak)));
        Peer weakPeer(port, QStringLiteral("http://127.0.0.1:%1").arg(port));
        j["pin"] = weak;
        weakPeer.send(j);
        ASSERT_TRUE(testenv::waitUntil([&] { return weakPeer.closed; }));
        ASSERT_TRUE(weakPeer.find("connection").has_value());
        EXPECT_EQ((*weakPeer.find("connection"))["success"], "0");
        EXPECT_TRUE(svc->clients().isEmpty());
    }

    KeyConst::saveString("web_kds_pin", QStringLiteral("4826")); // the shop's own choice now
    Peer again(port, QStringLiteral("http://127.0.0.1:%1").arg(port));
    j["pin"] = "4826";
    again.send(j);
    ASSERT_TRUE(testenv::waitUntil([&] { return again.find("connection").has_value(); }));
    EXPECT_EQ((*again.find("connection"))["success"], "1");
}

// A registration naming another outlet is refused to its own connection
// alone: the kitchen display and the counter already in hear nothing of it
// and stay connected.
TEST_F(Lan, ARefusalReachesOnlyTheConnectionItRefuses)
{
    Peer kds(port, QStringLiteral("http://127.0.0.1:%1").arg(port));
    kds.send(displayRegistration("kds", "2468"));
    ASSERT_TRUE(testenv::waitUntil([&] { return kds.find("connection").has_value(); }));
    ASSERT_EQ((*kds.find("connection"))["success"], "1");
    Peer counter(port);
    counter.send(registration("counter"));
    ASSERT_TRUE(testenv::waitUntil([&] { return counter.find("connection", "ip-counter").has_value(); }));

    for (const bool namesAnAddress : {false, true}) {
        SCOPED_TRACE(namesAnAddress ? "with user_ip" : "without user_ip");
        Peer stranger(port);
        Json wrong = registration("stranger", "999");
        if (!namesAnAddress) wrong.erase("user_ip");
        stranger.send(wrong);
        ASSERT_TRUE(testenv::waitUntil([&] { return stranger.closed; }));
        ASSERT_TRUE(stranger.find("connection").has_value());
        EXPECT_EQ((*stranger.find("connection"))["success"], "0");
    }
    // Whatever was sent to them before their own answers is in.
    for (Peer *p : {&kds, &counter}) {
        p->send(Json{{"key", "check_connection"}, {"ip", "after-strangers"}});
        ASSERT_TRUE(testenv::waitUntil([&] { return p->find("checkConnectionResult", "after-strangers").has_value(); }));
        int refusals = 0;
        for (const QString &t : p->got)
            if (t.contains("\"success\":\"0\"")) ++refusals;
        EXPECT_EQ(refusals, 0) << p->got.join(" | ").toStdString();
        EXPECT_FALSE(p->closed);
    }
    EXPECT_EQ(svc->clients().size(), 2);
}

// Displays admitted with a PIN since changed read nothing more: the next
// sale reaches the display admitted with the new PIN only.
TEST_F(Lan, AChangedKitchenPinDropsTheDisplaysAdmittedWithTheOldOne)
{
    const auto display = [&](const char *id, const char *pin) {
        auto p = std::make_unique<Peer>(port, QStringLiteral("http://127.0.0.1:%1").arg(port));
        Json j = registration(id);
        j.erase("rest_id");
        j.erase("rest_uniq_id");
        j["device_model"] = "Browser";
        j["pin"] = pin;
        p->send(j);
        EXPECT_TRUE(testenv::waitUntil([&] { return p->find("connection").has_value(); }));
        return p;
    };
    const std::unique_ptr<Peer> old = display("kds-old", "2468");
    ASSERT_EQ(svc->clients().size(), 1);
    KeyConst::saveString("web_kds_pin", QStringLiteral("9135"));
    const std::unique_ptr<Peer> fresh = display("kds-new", "9135");
    EXPECT_EQ((*fresh->find("connection"))["success"], "1");

    Peer counter(port);
    counter.send(registration("counter"));
    ASSERT_TRUE(testenv::waitUntil([&] { return counter.find("connection").has_value(); }));
    counter.send(saleMessage("after-change"));
    ASSERT_TRUE(testenv::waitUntil([&] { return fresh->find("retailSaleResult").has_value(); }));
    EXPECT_TRUE(testenv::waitUntil([&] { return old->closed; }));
    EXPECT_FALSE(old->find("retailSaleResult").has_value());
    EXPECT_EQ(svc->clients().size(), 2); // the new display and the counter
}

TEST_F(Lan, SameDeviceIdReplacesTheOlderConnectionAndTheListEntryInPlace)
{
    Peer first(port), other(port), second(port);
    Json staff = registration("dev");
    staff["user_id"] = "42";
    staff["user_name"] = "Ann";
    first.send(staff);
    ASSERT_TRUE(testenv::waitUntil([&] { return svc->waiterIds().size() == 1; }));
    other.send(registration("other"));
    ASSERT_TRUE(testenv::waitUntil([&] { return svc->waiterIds().size() == 2; }));
    EXPECT_EQ(svc->waiters()[0].wnm, QStringLiteral("Ann(Captain)"));
    EXPECT_EQ(svc->waiters()[0].wid, 42);
    EXPECT_EQ(svc->waiters()[0].role, QStringLiteral("Captain"));
    EXPECT_FALSE(svc->waiters()[0].fullname.has_value());

    staff["user_name"] = "Bob";
    staff["user_role"] = "Waiter";
    second.send(staff);
    ASSERT_TRUE(testenv::waitUntil([&] { return first.closed; }));
    ASSERT_TRUE(testenv::waitUntil([&] { return svc->waiters()[0].wnm == QStringLiteral("Bob(Waiter)"); }));
    EXPECT_EQ(svc->waiterIds(), (QStringList{"dev", "other"}));
    EXPECT_EQ(svc->socketsByDevice().size(), 2);
}

TEST_F(Lan, BrowserPinIsCheckedAgainstTheHashedSetting)
{
    struct Case {
        std::optional<std::string> pin;
        bool accepted;
    };
    const Case cases[] = {{"2468", true}, {"1111", false}, {std::nullopt, false}, {"", false}};
    for (const Case &c : cases) {
        Peer p(port, QStringLiteral("http://127.0.0.1:%1").arg(port));
        // As the page sends it: without the outlet's identity.
        Json j = registration("kds");
        j.erase("rest_id");
        j.erase("rest_uniq_id");
        j["device_model"] = "Browser";
        if (c.pin) j["pin"] = *c.pin;
        p.send(j);
        if (c.accepted) {
            ASSERT_TRUE(testenv::waitUntil([&] { return p.find("connection").has_value(); }));
            EXPECT_EQ((*p.find("connection"))["msg"], "Join : Browser");
            EXPECT_EQ((*p.find("connection"))["success"], "1");
        } else {
            ASSERT_TRUE(testenv::waitUntil([&] { return p.closed; }));
            ASSERT_TRUE(p.find("connection").has_value());
            EXPECT_EQ((*p.find("connection"))["msg"], "Invalid PIN");
        }
    }
}

// A staff device on python3-websockets, and one of another outlet.
TEST_F(Lan, PythonStaffDeviceIsAcceptedAndWrongOutletIsRefusedAndClosed)
{
    auto peer = [&](const Json &reg) {
        QProcess p;
        p.start(QStringLiteral("/usr/bin/python3"),
                {testenv::supportFile("../lan/staff_peer.py"), QString::number(port),
                 QString::fromStdString(reg.dump()), QStringLiteral("1.5")});
        EXPECT_TRUE(testenv::waitUntil([&] { return p.state() == QProcess::NotRunning; }, 10000));
        return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    };
    Json staff = registration("py1");
    staff["user_id"] = "7";
    staff["user_name"] = "Raj";
    const QString out = peer(staff);
    EXPECT_TRUE(out.contains("\"success\":\"1\"")) << out.toStdString();
    EXPECT_TRUE(out.contains("\"msg\":\"Join : Android\"")) << out.toStdString();
    EXPECT_TRUE(out.contains("\"user_id\":\"7\"")) << out.toStdString();

    const QString wrong = peer(registration("py2", "999"));
    EXPECT_TRUE(wrong.contains("Not allow to connect")) << wrong.toStdString();
    EXPECT_TRUE(wrong.contains("CLOSED")) << wrong.toStdString();
    EXPECT_FALSE(svc->waiterIds().contains("py2"));
}

TEST_F(Lan, ClientSaleIsStoredOnceWithTheMastersNumberAndOutlet)
{
    KeyConst::saveString("kserver_ip", QStringLiteral("127.0.0.1"));
    KeyConst::saveString("kserver_port", QString::number(port));
    const int64_t before = DBOrder::getCount();

    QString uid;
    const std::optional<Json> r1 = testenv::run(RetailLanClient::sendSale(sale("5001"), &uid));
    ASSERT_TRUE(r1.has_value());
    EXPECT_EQ((*r1)["success"], "1");
    EXPECT_EQ((*r1)["client_uid"], uid.toStdString());
    EXPECT_NE((*r1)["order_no"], "provisional");
    EXPECT_GT((*r1)["order_id"].get<int64_t>(), 0);
    EXPECT_EQ(DBOrder::getCount(), before + 1);

    const auto rows = DBOrder::getOrders(0);
    ASSERT_FALSE(rows.empty());
    const LocalOrderPojo &row = rows.front();
    EXPECT_EQ(row.issend.value_or(""), "no");
    const Json stored = Json::parse(row.orderdata.value_or("{}").toStdString());
    EXPECT_EQ(stored.value("restaurant_id", ""), "204");
    EXPECT_EQ(stored.value("rest_unique_id", ""), "ABC123");
    EXPECT_EQ(stored.value("brand_id", ""), "5");
    EXPECT_EQ(stored.value("order_no", ""), (*r1)["order_no"]);

    // A retry of the same sale gets the stored answer and stores nothing.
    QString again = uid;
    const std::optional<Json> r2 = testenv::run(RetailLanClient::sendSale(sale("5001"), &again));
    ASSERT_TRUE(r2.has_value());
    EXPECT_EQ(again, uid);
    EXPECT_EQ((*r2)["order_no"], (*r1)["order_no"]);
    EXPECT_EQ((*r2)["order_id"], (*r1)["order_id"]);
    EXPECT_EQ(DBOrder::getCount(), before + 1);
    ASSERT_EQ(svc->retailResults().count(uid), 1u);
}

TEST_F(Lan, RetailSaleNeedsARegisteredConnectionOfThisOutlet)
{
    Json inner = Json::object();
    inner["rest_id"] = "204";
    inner["rest_uniq_id"] = "ABC123";
    inner["client_uid"] = "u-http";
    inner["sale"] = sale("6001").toJson(true);
    Json msg = Json::object();
    msg["key"] = "retailSale";
    msg["user_ip"] = "x";
    msg["device_id"] = "u-http";
    msg["msg"] = inner.dump();
    const int64_t before = DBOrder::getCount();

    // Plain HTTP POST, and a socket that never registered: nothing.
    EXPECT_EQ(http("POST", base, QByteArray::fromStdString(msg.dump())).status, 200);
    Peer unregistered(port);
    unregistered.send(msg);
    Peer reg(port);
    reg.send(registration("watch"));
    ASSERT_TRUE(testenv::waitUntil([&] { return reg.find("connection").has_value(); }));
    EXPECT_FALSE(testenv::waitUntil([&] { return reg.find("retailSaleResult").has_value(); }, 300));
    EXPECT_EQ(DBOrder::getCount(), before);

    // A registered sender whose sale has no "sale" member: failure reply.
    Json broken = inner;
    broken.erase("sale");
    msg["msg"] = broken.dump();
    reg.send(msg);
    ASSERT_TRUE(testenv::waitUntil([&] { return reg.find("retailSaleResult").has_value(); }));
    const Json fail = *reg.find("retailSaleResult");
    EXPECT_EQ(fail["success"], "0");
    EXPECT_EQ(fail["message"], "Sale failed on server");
    // It names the sale it answers.
    EXPECT_EQ(fail["client_uid"], "u-http");
    EXPECT_EQ(DBOrder::getCount(), before);
}

// A till whose role is now standalone or client takes and numbers no
// counter's sale, even over a connection made while it was the master.
TEST_F(Lan, ATillThatIsNoMasterRefusesRetailSales)
{
    Peer reg(port);
    reg.send(registration("c1"));
    ASSERT_TRUE(testenv::waitUntil([&] { return reg.find("connection").has_value(); }));
    const int64_t before = DBOrder::getCount();
    int n = 0;
    for (const char *role : {"standalone", "client"}) {
        SCOPED_TRACE(role);
        KeyConst::saveString("retail_role", QString::fromLatin1(role));
        reg.got.clear();
        const std::string uid = "no-master-" + std::to_string(++n);
        reg.send(saleMessage(uid));
        ASSERT_TRUE(testenv::waitUntil([&] { return reg.find("retailSaleResult").has_value(); }));
        const Json r = *reg.find("retailSaleResult");
        EXPECT_EQ(r["success"], "0");
        EXPECT_EQ(r["client_uid"], uid);
        EXPECT_EQ(r["message"], "Sale refused: this till is no longer the LAN master");
        EXPECT_EQ(DBOrder::getCount(), before);
    }
    // Back as the master: the counter's sale is taken.
    KeyConst::saveString("retail_role", QStringLiteral("server"));
    reg.got.clear();
    reg.send(saleMessage("master-again"));
    ASSERT_TRUE(testenv::waitUntil([&] { return reg.find("retailSaleResult").has_value(); }));
    EXPECT_EQ((*reg.find("retailSaleResult"))["success"], "1");
    EXPECT_EQ(DBOrder::getCount(), before + 1);
    KeyConst::saveString("retail_role", QString());
}

// A sale this till stored while it was the master is still answered with
// its bill after the role changed: refused, the counter would take it as
// not saved and ring it up again on its new master.
TEST_F(Lan, ASaleStoredAsMasterIsAnsweredAfterTheRoleChanged)
{
    Peer reg(port);
    reg.send(registration("c1"));
    ASSERT_TRUE(testenv::waitUntil([&] { return reg.find("connection").has_value(); }));
    KeyConst::saveString("retail_role", QStringLiteral("server"));
    reg.send(saleMessage("kept-1"));
    ASSERT_TRUE(testenv::waitUntil([&] { return reg.find("retailSaleResult").has_value(); }));
    const Json first = *reg.find("retailSaleResult");
    ASSERT_EQ(first["success"], "1");
    const int64_t stored = DBOrder::getCount();
    for (const char *role : {"standalone", "client"}) {
        SCOPED_TRACE(role);
        KeyConst::saveString("retail_role", QString::fromLatin1(role));
        reg.got.clear();
        reg.send(saleMessage("kept-1"));
        ASSERT_TRUE(testenv::waitUntil([&] { return reg.find("retailSaleResult").has_value(); }));
        const Json again = *reg.find("retailSaleResult");
        EXPECT_EQ(again["success"], "1");
        EXPECT_EQ(again["client_uid"], "kept-1");
        EXPECT_EQ(again["order_no"], first["order_no"]);
        EXPECT_EQ(DBOrder::getCount(), stored);
    }
    KeyConst::saveString("retail_role", QString());
}

TEST_F(Lan, CloseSocketSendsExitThenClosesWithGoingAway)
{
    Peer a(port), b(port);
    a.send(registration("a"));
    b.send(registration("b"));
    ASSERT_TRUE(testenv::waitUntil([&] { return svc->clients().size() == 2; }));
    svc->startServer(); // already running: nothing changes
    EXPECT_EQ(svc->boundPort(), port);
    svc->closeSocket();
    EXPECT_FALSE(svc->running);
    ASSERT_TRUE(testenv::waitUntil([&] { return a.closed && b.closed; }));
    for (Peer *p : {&a, &b}) {
        EXPECT_TRUE(p->got.contains("exit"));
        EXPECT_EQ(p->got.last(), "exit");
        EXPECT_EQ(p->closeCode, 1001);
    }
    EXPECT_TRUE(svc->clients().isEmpty());
    // The device list survives a stop.
    EXPECT_EQ(svc->waiterIds().size(), 2);
}

TEST_F(Lan, DisconnectRemovesTheDeviceOnlyFromARegisteredSender)
{
    Peer a(port), b(port);
    a.send(registration("a"));
    b.send(registration("b"));
    ASSERT_TRUE(testenv::waitUntil([&] { return svc->waiterIds().size() == 2; }));
    EXPECT_EQ(http("POST", base, R"({"key":"Disconnect","device_id":"a"})").status, 200);
    EXPECT_EQ(svc->waiterIds().size(), 2);
    b.send(Json::parse(R"({"key":"Disconnect","device_id":"a"})"));
    ASSERT_TRUE(testenv::waitUntil([&] { return a.closed; }));
    EXPECT_EQ(svc->waiterIds(), QStringList{"b"});
}

} // namespace

namespace {

TEST_F(Lan, ClientWithoutMasterAddressYieldsNoneAndConnectsNowhere)
{
    KeyConst::saveString("kserver_ip", std::nullopt);
    KeyConst::saveString("kserver_port", QString::number(port));
    int connections = 0;
    QObject::connect(svc.get(), &WaiterService::changed, svc.get(), [&] { ++connections; });
    const std::optional<Json> r = testenv::run(RetailLanClient::sendSale(sale("7001")));
    EXPECT_FALSE(r.has_value());
    EXPECT_EQ(connections, 0);
    EXPECT_TRUE(svc->clients().isEmpty());
}

// A master that stops while the client waits: the client's wait ends at
// once with none, not after the 12 s limit.
TEST_F(Lan, ClientWaitEndsWithNoneWhenTheMasterCloses)
{
    KeyConst::saveString("kserver_ip", QStringLiteral("127.0.0.1"));
    KeyConst::saveString("kserver_port", QString::number(port));
    // The master ignores sales for another outlet, so no answer comes.
    svc->restId = QStringLiteral("other");
    std::optional<std::optional<Json>> result;
    auto body = [&]() -> QCoro::Task<void> {
        std::optional<Json> r = co_await RetailLanClient::sendSale(sale("7002"));
        result = r;
    };
    auto task = body();
    ASSERT_TRUE(testenv::waitUntil([&] { return svc->socketsByDevice().size() == 1; }));
    QElapsedTimer t;
    t.start();
    svc->closeSocket();
    ASSERT_TRUE(testenv::waitUntil([&] { return result.has_value(); }, 5000));
    EXPECT_FALSE(result->has_value());
    EXPECT_LT(t.elapsed(), 5000);
}

// A master that takes the TCP connection but never answers the upgrade: the
// client gives up after 6 s on the clock, not earlier and not later.
TEST_F(Lan, ClientConnectLimitIsSixSecondsOnTheClock)
{
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    QList<QTcpSocket *> accepted;
    QObject::connect(&silent, &QTcpServer::newConnection, [&] {
        while (QTcpSocket *c = silent.nextPendingConnection()) accepted << c;
    });
    KeyConst::saveString("kserver_ip", QStringLiteral("127.0.0.1"));
    KeyConst::saveString("kserver_port", QString::number(silent.serverPort()));

    ManualClock clock;
    clock.setAutoAdvance(false);
    Clock::install(&clock);
    std::optional<std::optional<Json>> result;
    auto body = [&]() -> QCoro::Task<void> {
        std::optional<Json> r = co_await RetailLanClient::sendSale(sale("7101"));
        result = r;
    };
    auto task = body();
    ASSERT_TRUE(testenv::waitUntil([&] { return !accepted.isEmpty() && accepted.first()->bytesAvailable() > 0; }));
    ASSERT_EQ(clock.pendingDelays(), 1u);
    EXPECT_EQ(clock.requested().back(), std::chrono::milliseconds(6000));

    clock.advance(std::chrono::milliseconds(5999));
    EXPECT_FALSE(result.has_value());
    EXPECT_EQ(accepted.first()->state(), QAbstractSocket::ConnectedState);

    clock.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(testenv::waitUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(result->has_value());
    // Given up: the half-open connection is dropped and no 300 ms pause or
    // 12 s wait was started.
    ASSERT_TRUE(testenv::waitUntil([&] { return accepted.first()->state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(clock.requested().size(), 1u);
    Clock::install(nullptr);
}

// A refused connection ends the attempt at once; the clock is not needed.
TEST_F(Lan, ClientRefusedConnectEndsBeforeTheLimit)
{
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    KeyConst::saveString("kserver_ip", QStringLiteral("127.0.0.1"));
    KeyConst::saveString("kserver_port", QString::number(closedPort));
    ManualClock clock;
    clock.setAutoAdvance(false);
    Clock::install(&clock);
    std::optional<std::optional<Json>> result;
    auto body = [&]() -> QCoro::Task<void> {
        std::optional<Json> r = co_await RetailLanClient::sendSale(sale("7102"));
        result = r;
    };
    auto task = body();
    ASSERT_TRUE(testenv::waitUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(result->has_value());
    EXPECT_EQ(clock.now(), ManualClock().now());
    Clock::install(nullptr);
}

// The port is already taken on 127.0.0.1: the bind fails, the server stays
// stopped and, as the settings screen shows the state, no message pops up.
// Once the port is free the same object binds.
TEST_F(Lan, TakenPortLeavesTheServerStoppedWithoutAMessage)
{
    // Between the holder letting the port go and the server binding it,
    // another process on the machine may take the port for a connection of
    // its own; only a port that a fresh socket can bind counts as free.
    const auto freeOnAnyAddress = [](quint16 p) {
        QTcpServer probe;
        return probe.listen(QHostAddress::AnyIPv4, p);
    };
    for (int attempt = 0; attempt < 5; ++attempt) {
        auto holder = std::make_unique<QTcpServer>();
        ASSERT_TRUE(holder->listen(QHostAddress::LocalHost, 0));
        const quint16 taken = holder->serverPort();
        KeyConst::saveString("captain_port", QString::number(taken));
        RecordingFeedback feedback;
        WaiterService other;
        int changes = 0;
        QObject::connect(&other, &WaiterService::changed, &other, [&] { ++changes; });
        other.initState(true);
        EXPECT_FALSE(other.running) << "port " << taken;
        EXPECT_EQ(other.boundPort(), 0);
        EXPECT_EQ(changes, 0);
        EXPECT_TRUE(feedback.events.empty());

        holder.reset();
        other.startServer();
        if (!other.running && !freeOnAnyAddress(taken)) continue; // taken by someone else meanwhile
        EXPECT_TRUE(other.running) << "port " << taken;
        EXPECT_EQ(other.boundPort(), taken);
        EXPECT_EQ(changes, 1);
        other.stopServer();
        return;
    }
    FAIL() << "the released port was taken by another process every time";
}

} // namespace

namespace {

// A browser page of another site may not open the socket; the kitchen page
// of this server (same host and port) and native devices (no Origin) may.
TEST_F(Lan, WebSocketFromAForeignOriginIsClosedBeforeItCanRegister)
{
    struct Case {
        QString origin;
        bool allowed;
    };
    const QString own = QStringLiteral("http://127.0.0.1:%1").arg(port);
    const Case cases[] = {
        {QString(), true},
        {own, true},
        {QStringLiteral("http://evil.example"), false},
        {QStringLiteral("http://127.0.0.1"), false},      // other port
        {QStringLiteral("http://127.0.0.1:%1").arg(port + 1), false},
        {QStringLiteral("null"), false},
        {QStringLiteral("file://"), false},
    };
    for (const Case &c : cases) {
        Peer p(port, c.origin, false);
        if (c.allowed) {
            ASSERT_TRUE(testenv::waitUntil([&] { return p.ws.state() == QAbstractSocket::ConnectedState; }))
                << c.origin.toStdString();
            p.send(registration("o-" + c.origin.toStdString()));
            ASSERT_TRUE(testenv::waitUntil([&] { return p.find("connection").has_value(); })) << c.origin.toStdString();
        } else {
            ASSERT_TRUE(testenv::waitUntil([&] { return p.closed; })) << c.origin.toStdString();
            EXPECT_EQ(p.closeCode, int(QWebSocketProtocol::CloseCodePolicyViolated)) << c.origin.toStdString();
        }
    }
    EXPECT_EQ(svc->waiterIds().size(), 2);
}

// A page of another site whose name was made to point at the master sends
// its own name as Origin and as Host: refused like any foreign origin (the
// master's own address is let in: see the table above).
TEST_F(Lan, AnOriginByAnotherNameIsRefusedEvenWhenTheHostMatches)
{
    const auto upgrade = [&](const QByteArray &host) {
        auto s = std::make_unique<QTcpSocket>();
        s->connectToHost(QHostAddress::LocalHost, port);
        EXPECT_TRUE(testenv::waitUntil([&] { return s->state() == QAbstractSocket::ConnectedState; }));
        const QByteArray hostPort = host + ':' + QByteArray::number(port);
        s->write("GET / HTTP/1.1\r\nHost: " + hostPort + "\r\nOrigin: http://" + hostPort +
                 "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                 "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
        return s;
    };
    // A close frame with "policy violated" (1008) after the handshake.
    const auto refused = [](QByteArray &got, QTcpSocket &s) {
        got += s.readAll();
        const qsizetype head = got.indexOf("\r\n\r\n");
        return head >= 0 && got.mid(head + 4).startsWith(QByteArray("\x88", 1)) && got.contains(QByteArray("\x03\xf0", 2));
    };
    for (const char *name : {"rebind.example", "kds.shop.example"}) {
        SCOPED_TRACE(name);
        const auto s = upgrade(name);
        QByteArray got;
        EXPECT_TRUE(testenv::waitUntil([&] { return refused(got, *s); })) << got.toStdString();
    }
}

Json retailSaleMessage(const Json &sale, const std::string &uid)
{
    Json inner = Json::object();
    inner["rest_id"] = "204";
    inner["rest_uniq_id"] = "ABC123";
    inner["client_uid"] = uid;
    inner["sale"] = sale;
    Json msg = Json::object();
    msg["key"] = "retailSale";
    msg["user_ip"] = "ip-" + uid;
    msg["device_id"] = uid;
    msg["msg"] = inner.dump();
    return msg;
}

// A sale that does not add up is refused with its reason before it takes a
// number; a sound one after them still goes through.
TEST_F(Lan, RetailSaleIsCheckedBeforeItIsNumbered)
{
    const Json good = sale("8001").toJson(true);
    struct Case {
        const char *name;
        std::function<void(Json &)> spoil;
        const char *reason;
    };
    const Case cases[] = {
        {"negative grand total", [](Json &j) { j["grand_total"] = "-999"; }, "grand_total is negative"},
        {"grand total text", [](Json &j) { j["grand_total"] = "ten"; }, "grand_total is not an amount"},
        {"grand total absent", [](Json &j) { j.erase("grand_total"); }, "grand_total is not an amount"},
        {"grand total nan", [](Json &j) { j["grand_total"] = "nan"; }, "grand_total is not an amount"},
        {"grand total exponent", [](Json &j) { j["grand_total"] = "1e3"; }, "grand_total is not an amount"},
        {"no lines", [](Json &j) { j["order"] = Json::array(); }, "sale has no lines"},
        {"lines absent", [](Json &j) { j.erase("order"); }, "sale has no lines"},
        {"lines not a list", [](Json &j) { j["order"] = "x"; }, "sale has no lines"},
        {"line not object", [](Json &j) { j["order"][0] = 5; }, "line 1: not an object"},
        {"line price text", [](Json &j) { j["order"][0]["price"] = "abc"; }, "line 1: price is not an amount"},
        {"line quantity absent", [](Json &j) { j["order"][0].erase("quantity"); }, "line 1: quantity is not an amount"},
        {"total off by a minor unit", [](Json &j) { j["total_amt"] = "10.01"; }, "total_amt does not match the lines"},
        {"negative total", [](Json &j) {
             j["total_amt"] = "-10.00";
             j["order"][0]["price"] = "-10.00";
         }, "total_amt is negative"},
        {"negative charge", [](Json &j) { j["delivery_charge"] = "-5"; }, "delivery_charge is negative"},
        {"json number", [](Json &j) { j["grand_total"] = 10; }, "grand_total is not an amount"},
        // 93 lines of the largest amount pass 2^63 minor units (the sum wrapped).
        {"line prices past 64 bits", [](Json &j) {
             Json line = j["order"][0];
             line["price"] = "999999999999999.99";
             j["order"] = Json::array();
             for (int i = 0; i < 100; ++i) j["order"].push_back(line);
         }, "line 93: the line prices add up to more than an amount holds"},
    };
    Peer reg(port);
    reg.send(registration("till2"));
    ASSERT_TRUE(testenv::waitUntil([&] { return reg.find("connection").has_value(); }));
    const int64_t before = DBOrder::getCount();
    const QString numberBefore = KeyConst::retriveString(QStringLiteral("order_token"));
    int n = 0;
    for (const Case &c : cases) {
        Json bad = good;
        c.spoil(bad);
        const std::string uid = "bad-" + std::to_string(++n);
        reg.send(retailSaleMessage(bad, uid));
        ASSERT_TRUE(testenv::waitUntil([&] {
            for (const QString &t : reg.got)
                if (t.contains(QString::fromStdString("\"client_uid\":\"" + uid + "\""))) return true;
            return false;
        })) << c.name;
        std::optional<Json> r;
        for (const QString &t : reg.got) {
            Json j = Json::parse(t.toStdString(), nullptr, false);
            if (j.is_object() && j.value("client_uid", "") == uid) r = j;
        }
        ASSERT_TRUE(r.has_value()) << c.name;
        EXPECT_EQ((*r)["key"], "retailSaleResult") << c.name;
        EXPECT_EQ((*r)["success"], "0") << c.name;
        EXPECT_EQ((*r)["message"], std::string("Sale refused: ") + c.reason) << c.name;
        EXPECT_FALSE(r->contains("order_no")) << c.name;
        EXPECT_EQ(svc->retailResults().count(QString::fromStdString(uid)), 0u) << c.name;
    }
    EXPECT_EQ(DBOrder::getCount(), before);
    EXPECT_EQ(KeyConst::retriveString(QStringLiteral("order_token")), numberBefore);

    // Two lines adding up, with blank charges: stored.
    Json fine = good;
    fine["order"].push_back(fine["order"][0]);
    fine["order"][0]["price"] = "3.35";
    fine["order"][1]["price"] = "6.65";
    fine["delivery_charge"] = "";
    reg.send(retailSaleMessage(fine, "good-1"));
    ASSERT_TRUE(testenv::waitUntil([&] { return svc->retailResults().count("good-1") == 1; }));
    EXPECT_EQ(svc->retailResults().at("good-1")["success"], "1");
    EXPECT_EQ(DBOrder::getCount(), before + 1);
}

// The client counter gets the refusal at once, not after its 12 s limit.
TEST_F(Lan, ClientGetsTheRefusalOfABadSale)
{
    KeyConst::saveString("kserver_ip", QStringLiteral("127.0.0.1"));
    KeyConst::saveString("kserver_port", QString::number(port));
    SendOrderPojo bad = sale("8101");
    bad.grandTotal = QStringLiteral("-999");
    const int64_t before = DBOrder::getCount();
    const std::optional<Json> r = testenv::run(RetailLanClient::sendSale(bad));
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ((*r)["success"], "0");
    EXPECT_EQ((*r)["message"], "Sale refused: grand_total is negative");
    EXPECT_EQ(DBOrder::getCount(), before);
}


// The master is restarted (a new server object, the same database) between
// two hand-overs of one sale; the second is answered as the first was, and
// the same uid with a changed sale is refused, before and after the restart.
TEST_F(Lan, ARetriedSaleIsStoredOnceAcrossARestartAndAChangedOneUnderItsUidIsRefused)
{
    KeyConst::saveString("kserver_ip", QStringLiteral("127.0.0.1"));
    KeyConst::saveString("kserver_port", QString::number(port));
    QString uid;
    const std::optional<Json> first = testenv::run(RetailLanClient::sendSale(sale("6001"), &uid));
    ASSERT_TRUE(first.has_value());
    ASSERT_EQ((*first)["success"], "1");
    const int64_t stored = DBOrder::getCount();
    const std::string firstRow = DBOrder::getOrders(0).front().orderdata.value_or("").toStdString();

    auto restart = [&] {
        svc = std::make_unique<WaiterService>();
        svc->initState(true);
        ASSERT_TRUE(svc->running);
        KeyConst::saveString("kserver_port", QString::number(svc->boundPort()));
    };
    SendOrderPojo card = sale("6001");
    card.payMode = QStringLiteral("2");
    card.payModeTxt = QStringLiteral("Card");
    card.cash = QStringLiteral("20.00");
    struct Case {
        const char *name;
        bool restartFirst;
        SendOrderPojo sent;
        bool same;
    };
    const Case cases[] = {
        {"changed, same server", false, card, false},
        {"same sale after a restart", true, sale("6001"), true},
        {"changed after a restart", true, card, false},
    };
    for (const Case &c : cases) {
        if (c.restartFirst) restart();
        QString again = uid;
        const std::optional<Json> r = testenv::run(RetailLanClient::sendSale(c.sent, &again));
        ASSERT_TRUE(r.has_value()) << c.name;
        EXPECT_EQ((*r)["client_uid"], uid.toStdString()) << c.name;
        if (c.same) {
            EXPECT_EQ((*r)["success"], "1") << c.name;
            EXPECT_EQ((*r)["order_no"], (*first)["order_no"]) << c.name;
            EXPECT_EQ((*r)["token"], (*first)["token"]) << c.name;
            EXPECT_EQ((*r)["order_id"], (*first)["order_id"]) << c.name;
        } else {
            EXPECT_EQ((*r)["success"], "0") << c.name;
            EXPECT_NE((*r).value("message", "").find((*first)["order_no"].get<std::string>()), std::string::npos)
                << c.name << ": " << (*r).value("message", "");
        }
        EXPECT_EQ(DBOrder::getCount(), stored) << c.name;
        EXPECT_EQ(DBOrder::getOrders(0).front().orderdata.value_or("").toStdString(), firstRow) << c.name;
    }
}

// The master's row of a client sale is uploaded and cleared before the
// client heard the answer: the re-send under its uid is answered with the
// same number and stored nowhere again, also after a restart; a changed
// one under that uid is still refused.
TEST_F(Lan, ARetriedSaleIsRecognisedAfterItsUploadedRowWasCleared)
{
    KeyConst::saveString("kserver_ip", QStringLiteral("127.0.0.1"));
    KeyConst::saveString("kserver_port", QString::number(port));
    KeyConst::saveString("waiterid", QStringLiteral("101"));
    QString uid;
    const std::optional<Json> first = testenv::run(RetailLanClient::sendSale(sale("6301"), &uid));
    ASSERT_TRUE(first.has_value());
    ASSERT_EQ((*first)["success"], "1");
    ASSERT_EQ(DBOrder::getCount(), 1);
    DBOrder::updateStatus(DBOrder::getOrders(0).front().id.value_or(QString()));
    ASSERT_EQ(DBOrder::deleteUploaded(), 1);

    SendOrderPojo changed = sale("6301");
    changed.grandTotal = QStringLiteral("40.00");
    struct Case {
        const char *name;
        bool restartFirst;
        SendOrderPojo sent;
        bool same;
    };
    const Case cases[] = {
        {"same sale", false, sale("6301"), true},
        {"changed sale", false, changed, false},
        {"same sale after a restart", true, sale("6301"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.restartFirst) {
            svc = std::make_unique<WaiterService>();
            svc->initState(true);
            ASSERT_TRUE(svc->running);
            KeyConst::saveString("kserver_port", QString::number(svc->boundPort()));
        }
        QString again = uid;
        const std::optional<Json> r = testenv::run(RetailLanClient::sendSale(c.sent, &again));
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ((*r)["client_uid"], uid.toStdString());
        EXPECT_EQ((*r)["success"], c.same ? "1" : "0");
        if (c.same) {
            EXPECT_EQ((*r)["order_no"], (*first)["order_no"]);
            EXPECT_EQ((*r)["token"], (*first)["token"]);
        }
        EXPECT_EQ(DBOrder::getCount(), 0);
    }
    // A new sale goes on after the cleared one's number.
    QString fresh;
    const std::optional<Json> next = testenv::run(RetailLanClient::sendSale(sale("6302"), &fresh));
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ((*next)["success"], "1");
    EXPECT_NE((*next)["order_no"], (*first)["order_no"]);
}

// A sale that fails on the master (its numbering cannot read the newest
// row) is answered under the sale's uid, so the counter hears of it at once
// and not after its 12 s wait.
TEST_F(Lan, AFailureOnTheMasterNamesTheSaleItAnswers)
{
    KeyConst::saveString("kserver_ip", QStringLiteral("127.0.0.1"));
    KeyConst::saveString("kserver_port", QString::number(port));
    KeyConst::saveString("waiterid", QStringLiteral("101"));
    DBOrder::addOrder(LocalOrderPojo(QStringLiteral("no"), QStringLiteral("{broken"), QStringLiteral("2026-12-14 11:00:00"),
                                     QStringLiteral("101")));
    QString uid;
    const std::optional<Json> r = testenv::run(RetailLanClient::sendSale(sale("6101"), &uid));
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ((*r)["success"], "0");
    EXPECT_EQ((*r)["client_uid"], uid.toStdString());
    EXPECT_EQ((*r)["message"], "Sale failed on server");
    EXPECT_EQ(DBOrder::getCount(), 1);
}

// The master's drawer summary holds its own sales only: the client
// counter's sale, stored here for the upload, is counted on the client.
TEST_F(Lan, TheMastersDeviceSummaryLeavesOutTheClientCountersSales)
{
    KeyConst::saveString("kserver_ip", QStringLiteral("127.0.0.1"));
    KeyConst::saveString("kserver_port", QString::number(port));
    SendOrderPojo client = sale("6201");
    client.grandTotal = client.totalAmt = QStringLiteral("80.00");
    client.order->front().price = QStringLiteral("80.00");
    client.payMode = QStringLiteral("1");
    client.payModeTxt = QStringLiteral("Cash");
    const std::optional<Json> r = testenv::run(RetailLanClient::sendSale(client));
    ASSERT_TRUE(r.has_value());
    ASSERT_EQ((*r)["success"], "1");

    // The master's own sale of 10.00 by card.
    SendOrderPojo own = sale("6202");
    own.restaurantId = QStringLiteral("204");
    own.restUniqueId = QStringLiteral("ABC123");
    own.payMode = QStringLiteral("2");
    own.payModeTxt = QStringLiteral("Card");
    DBOrder::addOrder(LocalOrderPojo(QStringLiteral("no"), QString::fromStdString(own.toJson(true).dump()),
                                     own.orderTime, QStringLiteral("101")));

    const auto rows = DBOrder::deviceSummary(QStringLiteral("2026-12-14 00:00:00"), QStringLiteral("2026-12-14 23:59:59"));
    ASSERT_EQ(rows.size(), 2u);
    const dayClose::DeviceSummary summary =
        dayClose::deviceSummary(rows, QStringLiteral("204"), QStringLiteral("ABC123"),
                                [](const char *k) { return QString::fromLatin1(k); }, nullptr, nullptr);
    std::map<QString, QString> lines;
    for (const PayModeSale &p : summary.payments) lines[p.typeId.value_or("")] = p.sales.value_or("");
    EXPECT_EQ(lines[dayClose::kTotalSalesKey], "1");
    EXPECT_EQ(lines["2"], "10.00");
    EXPECT_EQ(lines.count("1"), 0u) << lines["1"].toStdString();
    EXPECT_DOUBLE_EQ(lines[dayClose::kTotalAmountKey].toDouble(), 10.0);
}

// A canteen-wallet sale taken on a client counter lowers the master's copy
// of the customer's balance to what the sale carries.
TEST_F(Lan, AClientCountersWalletSaleMovesTheMastersCopyOfTheBalance)
{
    KeyConst::saveString("kserver_ip", QStringLiteral("127.0.0.1"));
    KeyConst::saveString("kserver_port", QString::number(port));
    KeyConst::saveVal("canteen", true);
    CustomerPojo c;
    c.id = QStringLiteral("C7");
    c.name = QStringLiteral("Asha");
    c.phoneNo = QStringLiteral("9000000007");
    CardPojo card;
    card.id = QStringLiteral("M7");
    card.cardNumber = QStringLiteral("CARD7");
    card.currentBalance = QStringLiteral("100.00");
    c.cardData = std::vector<CardPojo>{card};
    DBCustomer::addCust(c);

    SendOrderPojo wallet = sale("6301");
    wallet.grandTotal = wallet.totalAmt = QStringLiteral("80.00");
    wallet.order->front().price = QStringLiteral("80.00");
    wallet.payMode = QStringLiteral("-6");
    wallet.payModeTxt = QStringLiteral("Wallet");
    wallet.custPhone = c.phoneNo;
    wallet.customerMembershipId = card.id;
    wallet.walletBal = QStringLiteral("20.00");
    const std::optional<Json> r = testenv::run(RetailLanClient::sendSale(wallet));
    ASSERT_TRUE(r.has_value());
    ASSERT_EQ((*r)["success"], "1");

    const auto found = DBCustomer::searchCustomer(QStringLiteral("9000000007"));
    ASSERT_EQ(found.size(), 1u);
    ASSERT_TRUE(found[0].cardData && !found[0].cardData->empty());
    EXPECT_EQ(found[0].cardData->front().currentBalance.value_or(""), "20.00");
}

} // namespace
