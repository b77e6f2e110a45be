// The queue of pushed online orders: ids pushed by a real python-socketio
// server reach the stored queue of the outlet and are worked through one
// order at a time against the fake outlet server (fetch, accept with the
// next number and token, status "1", removal); a failing order does not
// hold up the ones behind it, and the queue stays whole when pushes and
// removals meet.

#include "apis/api_service.h"
#include "database/key_const.h"
#include "flows/notify_order_helper.h"
#include "helper/app_localizations.h"
#include "services/websocket_service.h"
#include "socket/socketio_peer.h"
#include "support/fake_connectivity.h"
#include "support/fake_outlet_server.h"
#include "support/recording_feedback.h"
#include "support/recording_notifications.h"
#include "support/recording_sound_player.h"
#include "support/test_env.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace {

using Reply = FakeOutletServer::Reply;
using Json = nlohmann::ordered_json;

Json J(const char *t) { return Json::parse(t); }

QString queue() { return KeyConst::retriveString(QStringLiteral("notify_online_order")); }

class PushedQueueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!AppLocalizations::isInitialized()) AppLocalizations::init();
        KeyConst::saveString("brand_id", QStringLiteral("9"));
        KeyConst::saveString("rest_id", QStringLiteral("5"));
        KeyConst::saveString("rest_uniq_id", QStringLiteral("U5"));
        KeyConst::saveString("role", QStringLiteral("3"));
        KeyConst::saveString("waiterid", QStringLiteral("7"));
        KeyConst::saveVal("auto_accept", true);
        ASSERT_TRUE(server.start());
        server.installAsApiBase();
        server.setHandler([](const FakeOutletServer::Request &r) -> std::optional<Reply> {
            if (r.endpoint != QLatin1String("get_delivery_order_details")) return std::nullopt;
            const QString id = r.field(QStringLiteral("order_id"));
            return Reply::json(Json{{"success", 1}, {"order_no", ss(QStringLiteral("APP-") + id)}, {"token", "4"},
                                    {"order_type", "customer_app"}, {"platform_type", "app"}, {"status", "6"},
                                    {"grand_total", "100"}, {"order_details", Json::array()}});
        });
        server.setReply("outlet_online_order_update_status", Reply::json(J(R"({"success":1})")));
    }
    void TearDown() override
    {
        if (WebSocketService::current()) WebSocketService::current()->close();
        qunsetenv("VELNAPOS_SOCKET_URL");
    }
    int fetches() const { return int(server.requestsTo("get_delivery_order_details").size()); }
    int statuses() const { return int(server.requestsTo("outlet_online_order_update_status").size()); }

    QWidget screen;
    FakeOutletServer server;
    FakeConnectivity net;
    RecordingNotifications notifications;
    RecordingSoundPlayer sound;
};

} // namespace

TEST_F(PushedQueueTest, PushesAreDrainedOneOrderAtATime)
{
    SocketIoPeer peer;
    ASSERT_TRUE(peer.start(SocketIoPeer::freePort()));
    qputenv("VELNAPOS_SOCKET_URL", peer.url().toString().toUtf8());
    // The first order's fetch waits, so the second push finds it queued.
    server.queueReply("get_delivery_order_details", Reply::stalled());
    server.setHandler({});
    server.setReply("get_delivery_order_details",
                    Reply::json(J(R"({"success":1,"order_no":"APP-102","token":"4","order_type":"customer_app",
                                     "platform_type":"app","status":"6","grand_total":"100","order_details":[]})")));
    WebSocketService::open(&screen);
    ASSERT_TRUE(testenv::waitUntil([&] { return !peer.events("joinRoom").empty(); }));
    const QString room = QStringLiteral("9-5-3");
    peer.emitText("online_order", R"({"order_id":101})", room);
    ASSERT_TRUE(testenv::waitUntil([&] { return fetches() == 1; }));
    EXPECT_EQ(J(queue().toUtf8().constData()), J(R"({"restid":"5","brandid":"9","orderid":"101"})"));
    peer.emitText("online_order", R"({"order_id":102})", room);
    ASSERT_TRUE(testenv::waitUntil([&] { return queue().contains("102"); }));
    EXPECT_EQ(J(queue().toUtf8().constData()), J(R"({"restid":"5","brandid":"9","orderid":"101,102"})"));
    EXPECT_EQ(fetches(), 1); // one order at a time

    const int stalled = [&] {
        for (size_t i = 0; i < server.requests().size(); ++i)
            if (server.requests()[i].endpoint == QLatin1String("get_delivery_order_details")) return int(i);
        return -1;
    }();
    ASSERT_TRUE(server.release(stalled, Reply::json(J(R"({"success":1,"order_no":"APP-101","token":"3","order_type":"customer_app",
        "platform_type":"app","status":"6","grand_total":"100","order_details":[]})"))));
    ASSERT_TRUE(testenv::waitUntil([&] { return queue().isEmpty() && statuses() == 2; }));
    EXPECT_EQ(fetches(), 2);
    const auto reqs = server.requestsTo("outlet_online_order_update_status");
    EXPECT_EQ(reqs[0].field("order_id"), "101");
    EXPECT_EQ(reqs[1].field("order_id"), "102");
    // Each accept carries the next number and token, and the outlet keeps the number.
    EXPECT_FALSE(reqs[0].field("order_no").isEmpty());
    EXPECT_FALSE(reqs[0].field("token").isEmpty());
    EXPECT_EQ(KeyConst::retriveString("order_token"), reqs[1].field("order_no"));
}

TEST_F(PushedQueueTest, AFailingOrderDoesNotHoldUpTheOthers)
{
    NotifyOrderHelper q(&screen);
    server.setHandler([](const FakeOutletServer::Request &r) -> std::optional<Reply> {
        if (r.endpoint != QLatin1String("get_delivery_order_details")) return std::nullopt;
        if (r.field(QStringLiteral("order_id")) == QLatin1String("201")) return Reply::json(J(R"({"success":102})"));
        return Reply::json(J(R"({"success":1,"order_type":"customer_app","status":"3","order_details":[]})"));
    });
    q.storeValue(QStringLiteral("201"));
    q.storeValue(QStringLiteral("202"));
    ASSERT_TRUE(testenv::waitUntil([&] { return !q.processing(); }));
    // 202 was handled (not new: only taken out); 201 waits for the next pass.
    EXPECT_EQ(NotifyOrderHelper::queuedIds(), QStringList{"201"});
    EXPECT_EQ(statuses(), 0);
    const int before = fetches();
    q.storeValue(QStringLiteral("203"));
    ASSERT_TRUE(testenv::waitUntil([&] { return !q.processing() && fetches() == before + 2; }));
    EXPECT_EQ(NotifyOrderHelper::queuedIds(), QStringList{"201"});

    // A refused status request: the order stays, the pass ends.
    server.setHandler({});
    server.setReply("get_delivery_order_details", Reply::json(J(R"({"success":1,"order_type":"customer_app","status":"6","order_details":[]})")));
    server.setReply("outlet_online_order_update_status", Reply::json(J(R"({"success":0})")));
    q.storeValue(QStringLiteral("204"));
    ASSERT_TRUE(testenv::waitUntil([&] { return !q.processing() && statuses() == 2; }));
    EXPECT_EQ(NotifyOrderHelper::queuedIds(), (QStringList{"201", "204"}));
}

TEST_F(PushedQueueTest, AReplyWithoutTheOrderKeepsTheIdAndPrintsNothing)
{
    // With the cash printer off a print shows its toast: that is how a bill
    // that went to the printer shows here.
    RecordingFeedback feedback;
    KeyConst::saveVal("auto_print", true);
    KeyConst::saveVal("auto_print_bill", true);
    KeyConst::saveVal("cashprinter", false);
    struct Case {
        const char *name;
        Reply reply;
    };
    const Case cases[] = {
        {"refused", Reply::json(J(R"({"success":0,"message":"not found"})"))},
        {"refused as text", Reply::json(J(R"({"success":"0","message":"not found"})"))},
        {"no success", Reply::json(J(R"({"message":"try later"})"))},
        {"a list", Reply::raw("[]")},
    };
    NotifyOrderHelper q(&screen);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.setHandler({});
        server.setReply("get_delivery_order_details", c.reply);
        const int before = fetches();
        q.storeValue(QStringLiteral("401"));
        ASSERT_TRUE(testenv::waitUntil([&] { return !q.processing() && fetches() == before + 1; }));
        EXPECT_EQ(NotifyOrderHelper::queuedIds(), QStringList{"401"});
        EXPECT_EQ(statuses(), 0);
        EXPECT_TRUE(feedback.toasts().empty());
    }
    // The order itself, once it comes: accepted, printed, out of the queue.
    server.setReply("get_delivery_order_details",
                    Reply::json(J(R"({"success":1,"order_no":"APP-401","token":"4","order_type":"customer_app",
                                     "platform_type":"app","status":"6","grand_total":"100","order_details":[]})")));
    q.storeValue(QStringLiteral("401"));
    ASSERT_TRUE(testenv::waitUntil([&] { return !q.processing() && queue().isEmpty(); }));
    EXPECT_EQ(statuses(), 1);
    EXPECT_EQ(feedback.toasts().size(), 1u);
}

TEST_F(PushedQueueTest, AnotherOutletsQueueIsReplacedAndIdsAreNotLost)
{
    KeyConst::saveString("notify_online_order", QStringLiteral(R"({"restid":"6","brandid":"9","orderid":"1,2"})"));
    EXPECT_TRUE(NotifyOrderHelper::queuedIds().isEmpty());
    KeyConst::saveVal("auto_accept", false); // handled means only taken out
    NotifyOrderHelper q(&screen);
    q.storeValue(QStringLiteral("301"));
    q.storeValue(QStringLiteral("301")); // once
    q.storeValue(QStringLiteral("302"));
    // While the first fetch is on its way, the queue holds every id pushed.
    EXPECT_EQ(NotifyOrderHelper::queuedIds(), (QStringList{"301", "302"}));
    ASSERT_TRUE(testenv::waitUntil([&] { return !q.processing(); }));
    EXPECT_EQ(queue(), "");
    EXPECT_EQ(fetches(), 2);
    EXPECT_EQ(q.removeValue(QStringLiteral("301")), false); // gone already: nothing changes
}
