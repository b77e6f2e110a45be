#include "apis/api_service.h"
#include "database/db_cuisine.h"
#include "helper/app_const.h"
#include "helper/app_localizations.h"
#include "helper/clock.h"
#include "database/key_const.h"
#include "provider/place_order_provider.h"
#include "ui/alertDialog/order_alert_dialog.h"
#include "services/pending_count_service.h"
#include "services/socketio_client.h"
#include "services/websocket_service.h"
#include "socket/socketio_peer.h"
#include "support/fake_connectivity.h"
#include "support/fake_outlet_server.h"
#include "support/recording_feedback.h"
#include "support/recording_notifications.h"
#include "support/recording_sound_player.h"
#include "support/survives.h"
#include "support/test_env.h"
#include "ui/common/dialog_helper.h"

#include <QNetworkProxy>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <SQLiteCpp/SQLiteCpp.h>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdio>

using namespace std::chrono_literals;
using Shown = std::vector<std::pair<QString, QString>>;

namespace {

// Writes to a list owned by the fixture, because the queue itself belongs to whoever asked the
// factory for it and may be gone when the test looks. The list must outlive the queue.
struct RecordingQueue : PushedOrderQueue {
    explicit RecordingQueue(QStringList *log) : log(log) {}
    void storeValue(const QString &orderId) override { log->append(orderId); }
    QStringList *log;
};

// Registers itself as the screens in use for as long as it exists, so at most one should be alive
// at a time. The counters show what the service asked for without any real screen.
struct ListScreens : PendingOrderScreens {
    ListScreens() { PendingOrderScreens::install(this); }
    ~ListScreens() override { PendingOrderScreens::install(nullptr); }
    QWidget *billingScreen() const override { return billing; }
    bool billingOnTop() const override { return onTop; }
    void openPendingOrders() override { ++deliveryOpened; }
    void reloadOrderLists() override { ++reloads; }
    QWidget *billing = nullptr; // no billing screen unless a test shows one
    bool onTop = true;
    int deliveryOpened = 0;
    int reloads = 0;
};

struct CallRow {
    QString title, message, payload, status, restId;
};

// Rows come back in the order they were inserted, so the last one belongs to the newest call. The
// column order must match the field order of CallRow, which is filled by position.
std::vector<CallRow> customerRequests()
{
    std::vector<CallRow> rows;
    SQLite::Statement q(DBCuisine::db().database(),
                        "SELECT title, message, payload, status, rest_id FROM tbl_customer_request ORDER BY id");
    while (q.executeStep())
        rows.push_back({QString::fromStdString(q.getColumn(0).getString()), QString::fromStdString(q.getColumn(1).getString()),
                        QString::fromStdString(q.getColumn(2).getString()), QString::fromStdString(q.getColumn(3).getString()),
                        QString::fromStdString(q.getColumn(4).getString())});
    return rows;
}

class WebSocketServiceTest : public ::testing::Test {
protected:
    // The settings have to be in place before a service opens, since the join object is built from
    // them: brand b7, outlet 12 and role 3 give the room b7-12-3.
    void SetUp() override
    {
        if (!AppLocalizations::isInitialized()) AppLocalizations::init();
        // The sink, like the queue factory below, holds a pointer to this fixture and has to be
        // removed in TearDown.
        api::setConsoleSink([this](const QString &l) { console.push_back(l); });
        KeyConst::saveString("brand_id", QStringLiteral("b7"));
        KeyConst::saveString("rest_id", QStringLiteral("12"));
        KeyConst::saveString("role", QStringLiteral("3"));
        KeyConst::saveString("waiterid", QStringLiteral("9"));
        KeyConst::saveString("rest_uniq_id", QStringLiteral("u-77"));
        KeyConst::saveVal("play_alarm", true);
        PushedOrderQueue::installFactory([this](QWidget *) {
            ++queuesMade;
            return std::make_unique<RecordingQueue>(&queued);
        });
        ASSERT_TRUE(peer.start(SocketIoPeer::freePort()));
        // The port differs from run to run, so the address is passed on after the server has
        // started.
        qputenv("VELNAPOS_SOCKET_URL", peer.url().toString().toUtf8());
    }
    void TearDown() override
    {
        // The service is closed first, while the sink and the server it may still use exist. The
        // rest undoes process-wide state that would otherwise leak into the next test.
        if (WebSocketService::current()) WebSocketService::current()->close();
        PushedOrderQueue::installFactory({});
        qunsetenv("VELNAPOS_SOCKET_URL");
        api::setConsoleSink({});
        Clock::install(nullptr);
        AppConst::dishorederlist.clear();
    }

    // Opens a service and waits until the server has its room join.
    WebSocketService *openJoined(size_t joinsBefore = 0)
    {
        // The test does not own the result: opening another service closes this one and hands it
        // to deleteLater.
        WebSocketService *s = WebSocketService::open(&screen);
        // The server's log keeps earlier joins, so a second open passes 1 and waits for the second
        // join. This is an EXPECT because ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(testenv::waitUntil([&] { return peer.events("joinRoom").size() > joinsBefore; }));
        return s;
    }
    // Everything pushed before it has been handled once this one shows.
    void pushMarkerAndWait()
    {
        // The number keeps a late marker from an earlier call from ending this wait.
        const QString title = QStringLiteral("marker %1").arg(++markers);
        // A notice shows whatever the notification setting is, plays no sound and stores no row,
        // so the marker leaves the other recordings untouched.
        peer.emitText("notice_board", QString::fromStdString(Json{{"title", ss(title)}}.dump()), kRoom);
        ASSERT_TRUE(testenv::waitUntil([&] {
            for (const auto &n : notifications.shown)
                if (n.first == title) return true;
            return false;
        }));
        // Markers are taken out again, so tests can compare the list with just the notifications
        // they expect.
        auto &v = notifications.shown;
        v.erase(std::remove_if(v.begin(), v.end(), [](const auto &n) { return n.first.startsWith("marker "); }), v.end());
    }

    // Has to agree with the brand, outlet and role saved in SetUp, or pushes would go to a room
    // nobody joined.
    const QString kRoom = QStringLiteral("b7-12-3");
    QWidget screen;
    SocketIoPeer peer;
    FakeConnectivity net;
    RecordingNotifications notifications;
    RecordingSoundPlayer sound;
    ListScreens lists;
    QStringList queued;
    int queuesMade = 0;
    int markers = 0;
    std::vector<QString> console;
};

TEST(WebSocketServiceRoom, RoomSuffixByRoleUserAndOutlet)
{
    struct Case {
        const char *role, *waiterid, *restId;
        std::optional<const char *> room;
    };
    // The suffix is the role when a waiter id is set, and 1 when it is empty: role 2 gives b7-12-2
    // with waiter 9 but b7-12-1 without. With all three settings empty there is no room at all.
    const Case cases[] = {
        {"3", "9", "12", "b7-12-3"},
        {"2", "9", "12", "b7-12-2"},
        {"2", "", "12", "b7-12-1"},
        {"", "", "", std::nullopt},
    };
    KeyConst::saveString("brand_id", QStringLiteral("b7"));
    KeyConst::saveString("rest_uniq_id", QStringLiteral("u-77"));
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.role) + "/" + c.waiterid + "/" + c.restId);
        KeyConst::saveString("role", QString::fromLatin1(c.role));
        KeyConst::saveString("waiterid", QString::fromLatin1(c.waiterid));
        KeyConst::saveString("rest_id", QString::fromLatin1(c.restId));
        const Json join = WebSocketService::joinObject();
        EXPECT_EQ(join.value("username", ""), "u-77");
        // A missing room is checked with contains, since value would give the same empty text for
        // an absent key and an empty one.
        if (c.room)
            EXPECT_EQ(join.value("room", ""), *c.room);
        else
            EXPECT_FALSE(join.contains("room"));
    }
}

TEST(WebSocketServiceAddress, AnyHttpOrWebSocketAddressTheOperatorGave)
{
    struct Case {
        const char *env;
        std::optional<const char *> used;
        bool clearTextOffMachine;
    };
    const Case cases[] = {
        {"", WebSocketService::kDefaultSocketUrl, false},
        {"http://127.0.0.1:4000", "http://127.0.0.1:4000", false},
        {"ws://localhost:4000", "ws://localhost:4000", false},
        {"https://push.example.com", "https://push.example.com", false},
        {"wss://push.example.com", "wss://push.example.com", false},
        {"http://push.example.com:3000", "http://push.example.com:3000", true},
        {"ws://10.0.0.5:3000", "ws://10.0.0.5:3000", true},
        {"ftp://push.example.com", std::nullopt, false},
        {"push.example.com:3000", std::nullopt, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.env);
        // The first row stands for a variable that is not set at all, so it is removed and not set
        // to an empty text.
        if (*c.env) qputenv("VELNAPOS_SOCKET_URL", c.env); else qunsetenv("VELNAPOS_SOCKET_URL");
        const auto url = WebSocketService::serverUrl();
        ASSERT_EQ(url.has_value(), c.used.has_value());
        if (url) {
            EXPECT_EQ(url->toString(), QUrl(QString::fromLatin1(*c.used)).toString());
            EXPECT_EQ(WebSocketService::isClearTextOffMachine(*url), c.clearTextOffMachine);
        }
    }
    // This test runs without the fixture and has to clear the variable itself.
    qunsetenv("VELNAPOS_SOCKET_URL");
}

// An HTTP proxy on this machine that tunnels every CONNECT to one local
// port, whatever host it names: a socket "on another host" is reached
// without any traffic leaving the machine.
class TunnelProxy : public QObject {
public:
    explicit TunnelProxy(quint16 target) : m_target(target)
    {
        // One signal may stand for several waiting connections, so the loop empties the queue.
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *in = m_server.nextPendingConnection()) accept(in);
        });
    }
    bool start() { return m_server.listen(QHostAddress::LocalHost, 0); }
    quint16 port() const { return m_server.serverPort(); }
    QStringList targets; // the "host:port" of each CONNECT

private:
    // Collects the request head, opens a connection to the fixed target, answers 200 once that is
    // up and then copies bytes both ways. The pair is tied together so that either side closing
    // closes the other.
    void accept(QTcpSocket *in)
    {
        // The head can arrive in several pieces, so the buffer has to live across calls; it is
        // freed together with the socket.
        auto *head = new QByteArray;
        connect(in, &QObject::destroyed, [head] { delete head; });
        connect(in, &QTcpSocket::readyRead, this, [this, in, head] {
            // Once the tunnel exists this handler must leave the bytes alone, or it would swallow
            // data meant for the relay below.
            if (in->property("out").isValid()) return;
            *head += in->readAll();
            const qsizetype end = head->indexOf("\r\n\r\n");
            if (end < 0) return;
            // The first line reads CONNECT host:port HTTP/1.1, so the second word is the target.
            // value() gives an empty text if the line is too short.
            const QList<QByteArray> line = head->left(head->indexOf("\r\n")).split(' ');
            targets << QString::fromLatin1(line.value(1));
            // As a child of the incoming socket, the outgoing one is deleted along with it.
            auto *out = new QTcpSocket(in);
            in->setProperty("out", QVariant::fromValue(static_cast<QObject *>(out)));
            // Skips the four characters of the blank line; whatever follows already belongs to the
            // tunnelled stream.
            const QByteArray rest = head->mid(end + 4);
            connect(out, &QTcpSocket::connected, in, [in, out, rest] {
                in->write("HTTP/1.1 200 Connection established\r\n\r\n");
                if (!rest.isEmpty()) out->write(rest);
                connect(in, &QTcpSocket::readyRead, out, [in, out] { out->write(in->readAll()); });
                connect(out, &QTcpSocket::readyRead, in, [in, out] { in->write(out->readAll()); });
                // Bytes that came in while the target was still connecting have already had their
                // signal, so they are forwarded here or would wait for the next one.
                if (in->bytesAvailable()) out->write(in->readAll());
            });
            connect(out, &QTcpSocket::disconnected, in, [in] { in->disconnectFromHost(); });
            connect(in, &QTcpSocket::disconnected, out, [out] { out->disconnectFromHost(); });
            // The host named in the request is just recorded; the connection goes to the local
            // port in all cases.
            out->connectToHost(QHostAddress::LocalHost, m_target);
        });
        connect(in, &QTcpSocket::disconnected, in, &QObject::deleteLater);
    }
    QTcpServer m_server;
    quint16 m_target;
};

// A plain-HTTP notification server on another host is used: the service
// connects and joins its room, and the console says once that the address
// is not encrypted.
TEST_F(WebSocketServiceTest, APlainAddressOnAnotherHostIsUsedWithOneWarning)
{
    TunnelProxy proxy(peer.port());
    ASSERT_TRUE(proxy.start());
    // The application proxy is process-wide, so a destructor restores it even when an ASSERT
    // leaves the test early.
    struct ProxyInForce {
        QNetworkProxy before = QNetworkProxy::applicationProxy();
        ~ProxyInForce() { QNetworkProxy::setApplicationProxy(before); }
    } inForce;
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), proxy.port()));
    const QString address = QStringLiteral("http://push.example.com:%1").arg(peer.port());
    qputenv("VELNAPOS_SOCKET_URL", address.toUtf8());
    auto warnings = [&] {
        return std::count_if(console.begin(), console.end(), [](const QString &l) { return l.startsWith("warning:"); });
    };
    openJoined();
    EXPECT_EQ(warnings(), 1);
    openJoined(1); // the next user check opens a new socket: no second warning
    EXPECT_EQ(warnings(), 1);
    // An empty list would mean that the socket went around the proxy, and the loop after it would
    // then check nothing.
    EXPECT_FALSE(proxy.targets.isEmpty());
    for (const QString &t : proxy.targets) { EXPECT_EQ(t, QStringLiteral("push.example.com:%1").arg(peer.port())); }
    EXPECT_EQ(peer.events("joinRoom").size(), 2u);
    const auto line = std::find_if(console.begin(), console.end(), [](const QString &l) { return l.startsWith("warning:"); });
    ASSERT_NE(line, console.end());
    EXPECT_TRUE(line->contains(address)) << line->toStdString();
}

TEST_F(WebSocketServiceTest, JoinsTheOutletRoomAndAlertsOnce)
{
    WebSocketService *s = openJoined();
    const auto joins = peer.events("joinRoom");
    ASSERT_EQ(joins.size(), 1u);
    EXPECT_EQ(joins[0]["args"], Json::array({Json{{"username", "u-77"}, {"room", "b7-12-3"}}}));
    // Comparing the text also fixes the key order, username before room.
    EXPECT_EQ(joins[0]["args"][0].dump(), R"({"username":"u-77","room":"b7-12-3"})");
    // The join itself plays one beep and reloads the order lists once, before any event has been
    // pushed.
    EXPECT_EQ(sound.played, QStringList{"beep.mp3"});
    EXPECT_EQ(lists.reloads, 1);
    EXPECT_TRUE(std::find(console.begin(), console.end(), QStringLiteral("connect...{\"username\":\"u-77\",\"room\":\"b7-12-3\"}")) != console.end());
    EXPECT_EQ(WebSocketService::current(), s);
}

TEST_F(WebSocketServiceTest, EachEventBecomesItsNotificationSoundAndRow)
{
    struct Case {
        const char *name;
        const char *event;
        Json args;       // as the server sends them
        bool notifyOn;   // online_order_notification
        Shown shown;
        QStringList sounds;
        std::optional<CallRow> row;
    };
    const QString defT = "VelnaPOS New Alert", defB = "You have received new Order";
    // The server sends the payload as a JSON text inside the argument list, not as an object. Rows
    // that build the array themselves test other shapes.
    auto text = [](const Json &j) { return Json::array({j.dump()}); };
    // Room, kitchen and notice events show whatever the setting says, while dine-in, table calls
    // and online orders need it on. Dine-in and table calls still play their sound when it is off;
    // an online order then does nothing. A notice without a title is dropped, whereas the kitchen
    // falls back to the default texts. A table call is stored either way.
    const std::vector<Case> cases = {
        {"room notification", "room_notification", text(Json::object()), false, {{defT, defB}}, {}, {}},
        {"kitchen, notifications off", "kitchen", text({{"channel_name", "Kitchen"}, {"message", "Table 4 ready"}}), false,
         {{"Kitchen", "Table 4 ready"}}, {"beep.mp3"}, {}},
        {"kitchen without texts", "kitchen", text(Json::object()), false, {{defT, defB}}, {"beep.mp3"}, {}},
        {"dine-in, notifications off", "mirvo_dinein", text({{"channel_name", "Dine in"}, {"message", "T2"}}), false, {},
         {"neworder.mp3"}, {}},
        {"dine-in, notifications on", "mirvo_dinein", text({{"channel_name", "Dine in"}, {"message", "T2"}}), true,
         {{"Dine in", "T2"}}, {"neworder.mp3"}, {}},
        {"table call without texts", "waiter_calling", text(Json::object()), false, {}, {"beep.mp3"},
         CallRow{"Customer call", "Table have new request", "{}", "new", "12"}},
        {"table call, notifications on", "waiter_calling", text({{"title", "Table 5"}, {"message", "Water"}}), true,
         {{"Table 5", "Water"}}, {"beep.mp3"},
         CallRow{"Table 5", "Water", R"({"title":"Table 5","message":"Water"})", "new", "12"}},
        {"notice without title", "notice_board", text({{"message", "x"}}), true, {}, {}, {}},
        {"notice", "notice_board", text({{"title", "Closing"}, {"message", "at 10"}}), false, {{"Closing", "at 10"}}, {}, {}},
        {"online order, notifications on", "online_order", text(Json::object()), true, {{defT, defB}}, {"neworder.mp3"}, {}},
        {"online order, notifications off", "online_order", text({{"channel_name", "Web"}}), false, {}, {}, {}},
        {"payload not a text", "kitchen", Json::array({Json{{"message", "m"}}}), true, {}, {}, {}},
        {"payload not JSON", "kitchen", Json::array({"not json"}), true, {}, {}, {}},
        {"payload a JSON list", "waiter_calling", Json::array({"[1]"}), true, {}, {}, {}},
        {"no payload", "notice_board", Json::array(), true, {}, {}, {}},
    };
    openJoined();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Changed while the service is open, so the setting has to be read for each event and not
        // once at the start.
        KeyConst::saveVal("online_order_notification", c.notifyOn);
        notifications.shown.clear();
        // Also removes the beep of the join, which would otherwise count towards the first case.
        sound.played.clear();
        const size_t rowsBefore = customerRequests().size();
        peer.emitArgs(QString::fromLatin1(c.event), c.args, kRoom);
        pushMarkerAndWait();
        EXPECT_EQ(notifications.shown, c.shown);
        EXPECT_EQ(sound.played, c.sounds);
        const auto rows = customerRequests();
        // An ASSERT, because the code below takes the last row and needs the list to have grown.
        ASSERT_EQ(rows.size(), rowsBefore + (c.row ? 1 : 0));
        if (c.row) {
            const CallRow &r = rows.back();
            EXPECT_EQ(r.title, c.row->title);
            EXPECT_EQ(r.message, c.row->message);
            // The stored payload is the text as received, so a call without texts keeps {}
            // although its title and message were filled in.
            EXPECT_EQ(r.payload, c.row->payload);
            EXPECT_EQ(r.status, c.row->status);
            EXPECT_EQ(r.restId, c.row->restId);
        }
    }
    EXPECT_TRUE(queued.isEmpty());
}

TEST_F(WebSocketServiceTest, PushedOrderIdReachesTheQueueOnce)
{
    openJoined();
    // Neither auto setting: the id goes no further.
    peer.emitText("online_order", R"({"order_id":54})", kRoom);
    pushMarkerAndWait();
    EXPECT_TRUE(queued.isEmpty());
    EXPECT_EQ(KeyConst::retriveString("onlineorderid"), "");

    KeyConst::saveVal("auto_accept", true);
    peer.emitText("online_order", R"({"order_id":55})", kRoom);
    // The same id again, as a server may repeat a push; it must not be queued a second time.
    peer.emitText("online_order", R"({"order_id":55})", kRoom);
    pushMarkerAndWait();
    EXPECT_EQ(queued, QStringList{"55"});
    EXPECT_EQ(KeyConst::retriveString("onlineorderid"), "55");

    KeyConst::saveVal("auto_accept", false);
    KeyConst::saveVal("auto_print", true);
    // An id sent as text is taken like a number, and auto_print alone is enough to queue it.
    peer.emitText("online_order", R"({"order_id":"56"})", kRoom);
    pushMarkerAndWait();
    EXPECT_EQ(queued, (QStringList{"55", "56"}));
    // Both ids went through one queue object; the service does not ask the factory again for each
    // order.
    EXPECT_EQ(queuesMade, 1);
}

TEST_F(WebSocketServiceTest, RejoinsTheRoomAfterTheServerComesBack)
{
    ManualClock clock;
    // Holds the retry back until the server listens again; otherwise attempts would fail in the
    // meantime and the waits would grow.
    clock.setAutoAdvance(false);
    Clock::install(&clock);
    WebSocketService *s = openJoined();
    const quint16 port = peer.port();
    peer.kill();
    ASSERT_TRUE(testenv::waitUntil([&] { return clock.pendingDelays() == 1; }));
    EXPECT_TRUE(std::find(console.begin(), console.end(), QStringLiteral("disconnect")) != console.end());

    ASSERT_TRUE(peer.start(port));
    clock.advance(1000ms);
    ASSERT_TRUE(testenv::waitUntil([&] { return !peer.events("joinRoom").empty(); }));
    // Ending the first server cleared its log, so this belongs to the reconnect. It is checked
    // without a wait once the join is seen, so the service must send it before the join.
    ASSERT_EQ(peer.events("disconnectUser").size(), 1u);
    EXPECT_EQ(peer.events("disconnectUser")[0]["args"], Json::array({"u-77"}));
    EXPECT_EQ(peer.events("joinRoom")[0]["args"][0].value("room", ""), "b7-12-3");
    // The same client object came back instead of a new one being made.
    EXPECT_EQ(s->client()->connectCount(), 2);

    // Back in the room: pushes arrive again.
    pushMarkerAndWait();
}

TEST_F(WebSocketServiceTest, ANewServiceClosesTheOneBefore)
{
    KeyConst::saveVal("auto_accept", true);
    WebSocketService *first = openJoined();
    // Becomes null when the service is deleted, so the check below never touches a dead object.
    QPointer<WebSocketService> firstAlive(first);
    const QString firstSid = first->client()->sid();
    WebSocketService *second = openJoined(1);
    EXPECT_EQ(WebSocketService::current(), second);
    // Until the server has seen the first socket go, a push to the room could still be sent to
    // both.
    ASSERT_TRUE(testenv::waitUntil([&] {
        for (const Json &d : peer.ofType("disconnect"))
            if (QString::fromStdString(d["sid"].get<std::string>()) == firstSid) return true;
        return false;
    }));
    // Handed to deleteLater; until then it stays closed.
    if (firstAlive) { EXPECT_EQ(firstAlive->client()->state(), SocketIoClient::State::Closed); }

    KeyConst::saveVal("online_order_notification", true);
    notifications.shown.clear();
    // With auto_accept and notifications on, a service that was still listening would add a second
    // notification and a second queue.
    peer.emitText("online_order", R"({"order_id":70,"message":"Order 70"})", kRoom);
    pushMarkerAndWait();
    // Handled by one socket only: one notification, one queue.
    EXPECT_EQ(notifications.shown, (Shown{{"VelnaPOS New Alert", "Order 70"}}));
    EXPECT_EQ(queued, QStringList{"70"});
    EXPECT_EQ(queuesMade, 1);
}

TEST_F(WebSocketServiceTest, AFailedAlertIsRetriedOncePerService)
{
    WebSocketService s(&screen);
    sound.fail = true;
    auto errors = [&] {
        return std::count_if(console.begin(), console.end(),
                             [](const QString &l) { return l == QStringLiteral("play sound error no audio device"); });
    };
    // The first failure uses up the single retry, so this call logs two errors. The next call
    // fails once with no retry left, which makes three.
    s.playSound(false);
    EXPECT_EQ(errors(), 2);
    EXPECT_EQ(s.soundRetry(), 1);
    s.playSound(true);
    EXPECT_EQ(errors(), 3);
    sound.fail = false;
    s.playSound(false);
    EXPECT_EQ(sound.played, QStringList{"neworder.mp3"});
    // The saved sound name replaces the default one and is read at each play, without a new
    // service.
    KeyConst::saveString("online_order_sound", QStringLiteral("bell.mp3"));
    s.playSound(false);
    EXPECT_EQ(sound.played, (QStringList{"neworder.mp3", "bell.mp3"}));
    // Turning the alarm off silences the call altogether, so the list of played sounds stays at
    // two.
    KeyConst::saveVal("play_alarm", false);
    s.playSound(true);
    EXPECT_EQ(sound.played.size(), 2);
}

TEST_F(WebSocketServiceTest, RegistrationDecidesWhetherASocketOpens)
{
    FakeOutletServer outlet;
    ASSERT_TRUE(outlet.start());
    outlet.installAsApiBase();
    // Not cleared between the rows, so the toast count at the end covers all five replies.
    RecordingFeedback feedback;
    using Reply = FakeOutletServer::Reply;
    struct Case {
        const char *name;
        Reply reply;
        bool opens;
        std::optional<QString> token;
    };
    // A socket opens just for success together with a token that is a text. The number 5 is still
    // saved as 5 but opens nothing, and the error page saves nothing.
    const std::vector<Case> cases = {
        {"refused", Reply::json({{"success", 0}, {"message", "no"}}), false, std::nullopt},
        {"no token", Reply::json({{"success", 1}}), false, std::nullopt},
        {"token not a text", Reply::json({{"success", 1}, {"user_token", 5}}), false, QStringLiteral("5")},
        {"error page", Reply::html(500), false, std::nullopt},
        {"confirmed", Reply::json({{"success", 1}, {"user_token", "tok-1"}}), true, QStringLiteral("tok-1")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each row, or a token from the row before could pass for a new one.
        KeyConst::saveString("user_token", QString());
        outlet.clearRequests();
        outlet.setReply("register_device_socket", c.reply);
        const int connectsBefore = peer.count("connect");
        WebSocketService *s = testenv::run(WebSocketService::registerAndOpen(&screen));
        EXPECT_EQ(s != nullptr, c.opens);
        EXPECT_EQ(KeyConst::retriveString("user_token"), c.token.value_or(QString()));
        ASSERT_EQ(outlet.requestsTo("register_device_socket").size(), 1u);
        if (c.opens) { ASSERT_TRUE(testenv::waitUntil([&] { return peer.count("connect") == connectsBefore + 1; })); }
    }
    // Requests are cleared at the start of each row, so this is the one from the last, confirmed
    // row.
    const auto r = outlet.requestsTo("register_device_socket")[0];
    EXPECT_EQ(r.header("brand-id"), "b7");
    EXPECT_EQ(r.form, (std::vector<std::pair<QString, QString>>{
                          {"restaurant_id", "12"}, {"rest_unique_id", "u-77"}, {"user_id", "9"}, {"platform_type", "windows"}}));
    // The failure code of the client shows its toast.
    EXPECT_EQ(feedback.toasts().size(), 1u);
}

TEST_F(WebSocketServiceTest, PushedOrderPromptsOnTheBillingScreen)
{
    RecordingFeedback feedback;
    PlaceOrderProvider provider;
    {
        // Lets the provider finish its first load, for up to a second, so that its change signal
        // is not counted among the redraws below.
        QSignalSpy loaded(&provider, &PlaceOrderProvider::changed);
        testenv::waitUntil([&] { return loaded.count() > 0; }, 1000);
    }
    QWidget billing;
    billing.resize(800, 600);
    billing.show();
    lists.billing = &billing;
    KeyConst::saveVal("online_order_notification", true);
    DialogScript::clear();
    openJoined();

    // A sale is being rung up: the toast, no dialog.
    QSignalSpy redraws(&provider, &PlaceOrderProvider::changed);
    // Two lines in the cart stand for a sale in progress.
    AppConst::dishorederlist.resize(2);
    peer.emitText("online_order", R"({"message":"one"})", kRoom);
    pushMarkerAndWait();
    EXPECT_EQ(feedback.toasts(), std::vector<QString>{"New Online Order"});
    EXPECT_TRUE(DialogScript::opened().isEmpty());
    EXPECT_EQ(redraws.count(), 1);

    // Empty cart, billing on top: the dialog for one order; "yes" opens the
    // delivery list.
    AppConst::dishorederlist.clear();
    int count = 0;
    // Answers the dialog in place of a user: it reads the order count from the content and then
    // returns yes.
    DialogScript::pushFn("OrderAlertDialog", [&](QWidget *content) -> DialogResult {
        count = static_cast<OrderAlertDialog *>(content)->count();
        return QVariant(QStringLiteral("yes"));
    });
    peer.emitText("online_order", R"({"message":"two"})", kRoom);
    ASSERT_TRUE(testenv::waitUntil([&] { return lists.deliveryOpened == 1; }));
    // The order that came as a toast during the sale is not added to this one.
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(std::find(console.begin(), console.end(), QStringLiteral("get count....")) != console.end());

    // Something on top of the billing screen: no dialog.
    lists.onTop = false;
    peer.emitText("online_order", R"({"message":"three"})", kRoom);
    pushMarkerAndWait();
    // Still the one dialog from the step before, and the toast count has not moved either.
    EXPECT_EQ(DialogScript::opened().size(), 1);
    EXPECT_EQ(feedback.toasts().size(), 1u);
    DialogScript::clear();
    // The widget is local to this test while the screens object belongs to the fixture, so the
    // pointer must not outlast it.
    lists.billing = nullptr;
}

} // namespace

namespace {

// A pushed text holding JSON nested 200,000 deep: the event is dropped as
// it is read and the next one is shown.
TEST_F(WebSocketServiceTest, ADeeplyNestedPushIsDroppedAndTheNextIsShown)
{
    // Valid JSON apart from its depth; the message text is what would give the event away if it
    // were shown.
    const QString deep = QStringLiteral("{\"channel_name\":") + QString(200000, QLatin1Char('[')) +
                         QString(200000, QLatin1Char(']')) + QStringLiteral(",\"message\":\"deep\"}");
    EXPECT_SURVIVES([&] {
        openJoined();
        peer.emitText("notice_board", deep, kRoom);
        // Sent to the same room right behind the nested one, so once it shows, the nested event
        // has had its turn.
        peer.emitText("notice_board", QString::fromStdString(Json{{"title", "after"}, {"message", "x"}}.dump()), kRoom);
        const bool next = testenv::waitUntil([&] {
            for (const auto &n : notifications.shown)
                if (n.first == QLatin1String("after")) return true;
            return false;
        });
        bool deepShown = false;
        for (const auto &n : notifications.shown) deepShown = deepShown || n.second == QLatin1String("deep");
        // Prints which half failed, since the result alone does not tell a missing notice from one
        // that should not be there.
        if (!next || deepShown) std::fprintf(stderr, "next shown %d, deep shown %d\n", int(next), int(deepShown));
        return next && !deepShown;
    });
}

} // namespace
