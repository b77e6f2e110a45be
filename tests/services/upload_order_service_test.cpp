#include "apis/api_service.h"
#include "apis/order_api.h"
#include "database/db_order.h"
#include "helper/app_localizations.h"
#include "helper/clock.h"
#include "database/key_const.h"
#include "services/upload_order_service.h"
#include "support/fake_connectivity.h"
#include "support/fake_outlet_server.h"
#include "support/recording_feedback.h"
#include "support/test_env.h"

#include <QWidget>

#include <map>

namespace {

using Reply = FakeOutletServer::Reply;

QString storedOrder(const QString &orderNo, std::optional<QString> brand = std::nullopt,
                    std::optional<QString> table = std::nullopt)
{
    SendOrderPojo o;
    o.orderNo = orderNo;
    o.orderTimestamp = QStringLiteral("17000000") + orderNo;
    o.grandTotal = QStringLiteral("10.0");
    o.brandId = brand;
    o.tableid = table;
    return QString::fromStdString(o.toJson(true).dump());
}

QString addRow(const QString &orderdata, const QString &state = QStringLiteral("no"))
{
    return QString::number(DBOrder::addOrder(LocalOrderPojo(state, orderdata, QStringLiteral("1700000000000"), "u1")));
}

QString stateOf(const QString &id) { return DBOrder::getByOrderId(id).issend.value_or("?"); }

class UploadOrderServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        server.installAsApiBase();
        server.setReply("take_away_order_add", Reply::json({{"status", 200}}));
        api::setConsoleSink([this](const QString &l) { console.push_back(l); });
        if (!AppLocalizations::isInitialized()) AppLocalizations::init();
        KeyConst::saveString("brand_id", QStringLiteral("b7"));
        clock.setAutoAdvance(false);
        Clock::install(&clock);
    }
    void TearDown() override
    {
        // A pass a trigger started in the background ends within the test.
        EXPECT_TRUE(testenv::waitUntil([] { return !UploadOrderService::passRunning(); }));
        orderAPI::uploadSteps::setHook({});
        api::setConsoleSink({});
        api::setTransferTimeout(api::kTransferTimeout);
        api::setOrderUploadTimeout(api::kOrderUploadTimeout);
        Clock::install(nullptr);
    }
    // Order numbers of the uploads the server saw, in order.
    std::vector<std::string> uploaded() const
    {
        std::vector<std::string> out;
        for (const auto &r : server.requestsTo("take_away_order_add")) out.push_back(r.json().value("order_no", ""));
        return out;
    }
    // The uploader's own console lines (the request trace left out).
    std::vector<QString> serviceLines() const
    {
        std::vector<QString> out;
        for (const QString &l : console)
            if (l.startsWith("---") || l.startsWith("=====")) out.push_back(l);
        return out;
    }
    void runPass(UploadOrderService &s, std::optional<QString> id = std::nullopt) { testenv::run(s.getData(id)); }

    ManualClock clock;
    FakeConnectivity net;
    FakeOutletServer server;
    RecordingFeedback feedback;
    std::vector<QString> console;
};

TEST_F(UploadOrderServiceTest, OnePassUploadsEveryWaitingRowInTurn)
{
    const QString a = addRow(storedOrder("A1")), b = addRow(storedOrder("A2")), c = addRow(storedOrder("A3"));
    const QString done = addRow(storedOrder("Z9"), "yes");
    UploadOrderService s;
    runPass(s);
    EXPECT_EQ(uploaded(), (std::vector<std::string>{"A1", "A2", "A3"}));
    for (const QString &id : {a, b, c, done}) { EXPECT_EQ(stateOf(id), "yes") << id.toStdString(); }
    EXPECT_FALSE(s.busy());
    EXPECT_TRUE(feedback.events.empty()); // the uploader is silent
}

TEST_F(UploadOrderServiceTest, RefusedOrUnreadableRowIsSkippedAndTheRestStillGo)
{
    const QString bad = addRow(QStringLiteral("{not json"));
    const QString refused = addRow(storedOrder("R1"));
    const QString ok = addRow(storedOrder("OK"));
    server.queueReply("take_away_order_add", Reply::json({{"status", 418}}));
    UploadOrderService s;
    runPass(s);
    // The refused row is sent once in the pass, the next one still goes.
    EXPECT_EQ(uploaded(), (std::vector<std::string>{"R1", "OK"}));
    EXPECT_EQ(stateOf(bad), "no");
    EXPECT_EQ(stateOf(refused), "no");
    EXPECT_EQ(stateOf(ok), "yes");

    // Next pass: the refused row is tried again (and now accepted).
    server.clearRequests();
    runPass(s);
    EXPECT_EQ(uploaded(), (std::vector<std::string>{"R1"}));
    EXPECT_EQ(stateOf(refused), "yes");
    EXPECT_EQ(stateOf(bad), "no");
}

TEST_F(UploadOrderServiceTest, ReplyOutcomesMoveTheRow)
{
    struct Case {
        const char *name;
        Reply reply;
        QString state; // after sendOrder, before any end-of-pass reset
    };
    const std::vector<Case> cases = {
        {"status 200", Reply::json({{"status", 200}}), "yes"},
        {"success and status 200", Reply::json({{"success", 0}, {"status", 200}}), "yes"},
        {"status 418", Reply::json({{"status", 418}}), "no"},
        {"status as text", Reply::json({{"status", "200"}}), "no"},
        {"server success", Reply::json({{"success", 0}}), "no"},
        {"error page", Reply::html(500), "no"},
        {"neither member", Reply::json({{"message", "?"}}), "queue"},
        {"not a map", Reply::raw("[1]"), "queue"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        server.setReply("take_away_order_add", c.reply);
        const QString id = addRow(storedOrder("X"));
        SendOrderPojo o = SendOrderPojo::fromJson(Json::parse(storedOrder("X").toStdString()));
        testenv::run(orderAPI::sendOrder(o, id));
        EXPECT_EQ(stateOf(id), c.state);
        EXPECT_EQ(server.requestsTo("take_away_order_add").size(), 1u);
        DBOrder::updateStatus(id);
    }
    EXPECT_TRUE(feedback.events.empty());
}

TEST_F(UploadOrderServiceTest, SuccessAndStatus200IsNotSentAgainInAPass)
{
    const QString id = addRow(storedOrder("S1"));
    server.setReply("take_away_order_add", Reply::json({{"success", 1}, {"status", 200}}));
    UploadOrderService s;
    runPass(s);
    EXPECT_EQ(uploaded(), (std::vector<std::string>{"S1"}));
    EXPECT_EQ(stateOf(id), "yes");
}

TEST_F(UploadOrderServiceTest, TableIdAndBrandHeader)
{
    const QString tabled = addRow(storedOrder("T1", QStringLiteral("null"), QStringLiteral("12")));
    const QString branded = addRow(storedOrder("T2", QStringLiteral("b3")));
    const QString empty = addRow(storedOrder("T3", QStringLiteral("")));
    UploadOrderService s;
    runPass(s);
    const auto reqs = server.requestsTo("take_away_order_add");
    ASSERT_EQ(reqs.size(), 3u);
    EXPECT_EQ(reqs[0].json()["table_id"], "12");
    EXPECT_FALSE(reqs[0].json().contains("tableid"));
    EXPECT_EQ(reqs[0].header("brand-id"), "b7");
    EXPECT_EQ(reqs[1].header("brand-id"), "b3");
    EXPECT_EQ(reqs[2].header("brand-id"), "b7");
    for (const QString &id : {tabled, branded, empty}) { EXPECT_EQ(stateOf(id), "yes"); }
}

TEST_F(UploadOrderServiceTest, NetworkDropEndsThePassAndNoNetworkAtStartChangesNothing)
{
    const QString a = addRow(storedOrder("N1")), b = addRow(storedOrder("N2"));
    const QString stale = addRow(storedOrder("N0"), "queue");
    net.setOffline();
    UploadOrderService s;
    runPass(s);
    EXPECT_TRUE(uploaded().empty());
    EXPECT_EQ(stateOf(stale), "queue"); // no reset without a network

    // Back online (the change itself starts a pass); the network drops once
    // the first upload is out: the next row gets 101.
    QObject::connect(&server, &FakeOutletServer::requestReceived, &net, [&] { net.setOffline(); });
    net.setOnline();
    EXPECT_TRUE(s.busy());
    ASSERT_TRUE(testenv::waitUntil([&] { return !s.busy(); }));
    EXPECT_EQ(uploaded(), (std::vector<std::string>{"N1"}));
    EXPECT_EQ(stateOf(a), "yes");
    EXPECT_EQ(stateOf(b), "no");
    EXPECT_EQ(stateOf(stale), "no"); // end-of-pass reset
    EXPECT_TRUE(feedback.events.empty());
}

TEST_F(UploadOrderServiceTest, GivenRowFirstAndNothingWhenItIsNotWaiting)
{
    const QString a = addRow(storedOrder("G1")), b = addRow(storedOrder("G2"));
    UploadOrderService s;
    runPass(s, b);
    EXPECT_EQ(uploaded(), (std::vector<std::string>{"G2", "G1"}));

    const QString c = addRow(storedOrder("G3"));
    server.clearRequests();
    runPass(s, a); // already "yes": that pass sends nothing at all
    EXPECT_TRUE(uploaded().empty());
    EXPECT_EQ(stateOf(c), "no");
}

TEST_F(UploadOrderServiceTest, BusyBlocksOverlappingTriggersAndTheTimerTicksEvery180s)
{
    addRow(storedOrder("B1"));
    addRow(storedOrder("B2"));
    server.queueReply("take_away_order_add", Reply::json({{"status", 200}}).slow(300));
    UploadOrderService s;
    ASSERT_EQ(serviceLines().size(), 1u);
    EXPECT_EQ(serviceLines()[0], "---Start OrderUpload service---2026-01-01 10:00:00.000");
    EXPECT_FALSE(s.busy());
    EXPECT_EQ(clock.pendingDelays(), 1u);
    EXPECT_EQ(clock.requested().back(), std::chrono::milliseconds(180000));

    clock.advance(std::chrono::milliseconds(179999));
    QCoreApplication::processEvents();
    EXPECT_TRUE(server.requests().empty()); // creation itself starts no pass
    EXPECT_FALSE(s.busy());
    clock.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(testenv::waitUntil([&] { return s.busy(); }));
    const auto lines = serviceLines();
    EXPECT_EQ(std::vector<QString>(lines.begin() + 1, lines.end()),
              (std::vector<QString>{"=====================", "---Call OrderUpload service---2026-01-01 10:03:00.000",
                                    "====================="}));
    ASSERT_TRUE(testenv::waitUntil([&] { return server.requests().size() == 1; }));
    // While the first upload is in flight: a tick, a sale and a link start nothing.
    clock.advance(std::chrono::milliseconds(180000));
    QCoreApplication::processEvents();
    s.startPass();
    s.startPass(QStringLiteral("2"));
    testenv::run(s.getData());
    net.set({Connectivity::Link::Wifi});
    ASSERT_TRUE(testenv::waitUntil([&] { return !s.busy(); }));
    EXPECT_EQ(uploaded(), (std::vector<std::string>{"B1", "B2"}));
    EXPECT_EQ(serviceLines().size(), 4u); // the busy tick printed nothing
}

TEST_F(UploadOrderServiceTest, ConnectivityEventStartsAPassOnlyWhenRowsWaitAndTheSetChanged)
{
    UploadOrderService s;
    net.set({Connectivity::Link::Ethernet}); // nothing waits
    testenv::waitUntil([&] { return !s.busy(); });
    EXPECT_TRUE(server.requests().empty());

    const QString id = addRow(storedOrder("C1"));
    net.set({Connectivity::Link::Ethernet}); // equal to the last event: dropped
    EXPECT_FALSE(s.busy());
    net.set({Connectivity::Link::Bluetooth}); // changed, but not connected
    EXPECT_FALSE(s.busy());
    net.set({Connectivity::Link::Wifi});
    ASSERT_TRUE(testenv::waitUntil([&] { return stateOf(id) == "yes"; }));
    EXPECT_EQ(uploaded(), (std::vector<std::string>{"C1"}));
}

TEST_F(UploadOrderServiceTest, ANewServiceReplacesTheOldOne)
{
    auto first = std::make_unique<UploadOrderService>();
    UploadOrderService second;
    EXPECT_FALSE(first->isActive());
    EXPECT_EQ(UploadOrderService::current(), &second);
    addRow(storedOrder("O1"));
    // One timer tick: only the new service runs a pass.
    clock.advance(UploadOrderService::kPeriod);
    ASSERT_TRUE(testenv::waitUntil([&] { return !second.busy() && !uploaded().empty(); }));
    net.set({Connectivity::Link::Wifi});
    testenv::waitUntil([&] { return !second.busy(); });
    EXPECT_EQ(uploaded(), (std::vector<std::string>{"O1"}));
    int calls = 0;
    for (const QString &l : console) calls += l.startsWith("---Call OrderUpload service---");
    EXPECT_EQ(calls, 1);

    // A pass outlives the stopped service that started it; a new one waits for it.
    addRow(storedOrder("O2"));
    server.queueReply("take_away_order_add", Reply::json({{"status", 200}}).slow(200));
    second.startPass();
    first.reset();
    UploadOrderService third;
    EXPECT_TRUE(third.busy());
    third.startPass();
    ASSERT_TRUE(testenv::waitUntil([&] { return !third.busy(); }));
    EXPECT_EQ(uploaded(), (std::vector<std::string>{"O1", "O2"}));
}

// A server that answers 500, then never (time-out), then 200: the order lands
// once and is "yes".
TEST_F(UploadOrderServiceTest, ErrorThenTimeoutThenAcceptedLandsOnce)
{
    api::setOrderUploadTimeout(std::chrono::milliseconds(200));
    const QString id = addRow(storedOrder("E1"));
    server.queueReply("take_away_order_add", Reply::html(500));
    server.queueReply("take_away_order_add", Reply::stalled());
    UploadOrderService s;
    runPass(s);
    EXPECT_EQ(stateOf(id), "no");
    runPass(s);
    EXPECT_EQ(stateOf(id), "no");
    runPass(s);
    EXPECT_EQ(stateOf(id), "yes");
    runPass(s);
    EXPECT_EQ(uploaded().size(), 3u); // tried three times, never after it landed
    EXPECT_EQ(stateOf(id), "yes");
}

// A slow outlet server stores the order and answers only after the common
// limit has run out: the pass waits for the answer, and the order lands once.
TEST_F(UploadOrderServiceTest, ASlowServerGetsTheOrderOnce)
{
    api::setTransferTimeout(std::chrono::milliseconds(200));
    const QString id = addRow(storedOrder("L1"));
    server.setReply("take_away_order_add", Reply::stalled());
    server.setReply("get_online_order_count", Reply::stalled());
    UploadOrderService s;
    s.startPass();
    ASSERT_TRUE(testenv::waitUntil([&] { return server.requests().size() == 1; }));
    // An ordinary request sent after the order runs out of time meanwhile.
    EXPECT_EQ(testenv::run(orderAPI::getOnlineCnt()), api::failed());
    EXPECT_TRUE(s.busy());
    EXPECT_EQ(stateOf(id), "queue");
    ASSERT_TRUE(server.release(0, Reply::json({{"success", 1}, {"status", 200}})));
    ASSERT_TRUE(testenv::waitUntil([&] { return !s.busy(); }));
    EXPECT_EQ(stateOf(id), "yes");
    runPass(s);
    EXPECT_EQ(uploaded(), (std::vector<std::string>{"L1"}));
}

// An attempt whose outcome is unknown (the server stored the order, then
// dropped the connection, or held the answer past the order's limit) leaves
// the row "no" after one body on the wire; the next pass sends the very
// same body again, number and all.
TEST_F(UploadOrderServiceTest, AnUnknownOutcomeIsSentAgainUnchanged)
{
    struct Case {
        const char *name;
        Reply reply;
    };
    // A gateway's page or an empty body is no more the server's answer
    // than a dropped connection.
    std::vector<Case> cases = {{"held past the limit", Reply::stalled()}};
    for (const auto &[name, reply] : Reply::lostAnswers()) cases.push_back({name, reply});
    api::setOrderUploadTimeout(std::chrono::milliseconds(200));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DBOrder::deleteAll();
        server.clearRequests();
        const QString id = addRow(storedOrder("U1", QStringLiteral("b3"), QStringLiteral("4")));
        addRow(storedOrder("U2"));
        server.queueReply("take_away_order_add", c.reply);
        UploadOrderService s;
        runPass(s);
        // The row behind it still went; the unknown one went once.
        EXPECT_EQ(uploaded(), (std::vector<std::string>{"U1", "U2"}));
        EXPECT_EQ(stateOf(id), "no");
        runPass(s);
        const auto sent = server.requestsTo("take_away_order_add");
        ASSERT_EQ(sent.size(), 3u);
        EXPECT_EQ(sent[2].body, sent[0].body);
        EXPECT_EQ(sent[2].header("brand-id"), sent[0].header("brand-id"));
        EXPECT_EQ(stateOf(id), "yes");
    }
    // Control: the server's acceptance after a notice its back end printed
    // is read, and the order is not sent again.
    DBOrder::deleteAll();
    server.clearRequests();
    const QString id = addRow(storedOrder("U3"));
    server.queueReply("take_away_order_add", Reply::afterNotice({{"success", 1}, {"status", 200}}));
    UploadOrderService s;
    runPass(s);
    EXPECT_EQ(stateOf(id), "yes");
    runPass(s);
    EXPECT_EQ(uploaded(), (std::vector<std::string>{"U3"}));
}

// Kill safety: a pass stopped between any two of its steps (as a killed
// process would stop, with no further writes), then a new service over the
// same file. Its next pass sends every row: a row the stop left "queue" goes
// in it too, not one pass later. The server takes each order once, except when the stop falls
// between its accepting an order and the row's "yes": that order is sent a
// second time (the server has to tell it by its number and timestamp).
TEST_F(UploadOrderServiceTest, StoppedAtAnyStepNothingIsLostOrStuck)
{
    // How many steps an undisturbed pass over three rows goes through.
    std::vector<QString> steps;
    orderAPI::uploadSteps::setHook([&](const QString &s) {
        steps.push_back(s);
        return true;
    });
    for (int i = 0; i < 3; ++i) addRow(storedOrder(QString::number(i)));
    {
        UploadOrderService s;
        runPass(s);
    }
    const std::vector<QString> all = steps;
    ASSERT_GE(all.size(), 3u * 5 + 3);

    for (size_t killAt = 0; killAt < all.size(); ++killAt) {
        SCOPED_TRACE(("stopped before step " + std::to_string(killAt) + " " + all[killAt].toStdString()));
        DBOrder::deleteAll();
        server.clearRequests();
        std::vector<QString> ids;
        for (int i = 0; i < 3; ++i) ids.push_back(addRow(storedOrder(QString::number(i))));
        size_t n = 0;
        orderAPI::uploadSteps::setHook([&](const QString &) { return n++ != killAt; });
        {
            UploadOrderService dying;
            runPass(dying);
        }
        orderAPI::uploadSteps::setHook({});
        const bool acceptedUnrecorded = all[killAt] == "replied";

        UploadOrderService restarted;
        runPass(restarted);
        std::map<std::string, int> times;
        for (const auto &no : uploaded()) ++times[no];
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(stateOf(ids[i]), "yes");
            EXPECT_GE(times[std::to_string(i)], 1);
        }
        int twice = 0;
        for (const auto &[no, count] : times) twice += count == 2;
        EXPECT_EQ(twice, acceptedUnrecorded ? 1 : 0);
        for (const auto &[no, count] : times) { EXPECT_LE(count, 2); }
    }
}

TEST_F(UploadOrderServiceTest, ManualUploadWithContextShowsTheNoNetworkToast)
{
    QWidget screen;
    const QString id = addRow(storedOrder("M1"));
    SendOrderPojo o = SendOrderPojo::fromJson(Json::parse(storedOrder("M1").toStdString()));
    net.setOffline();
    EXPECT_EQ(testenv::run(orderAPI::sendOrder(o, id, std::nullopt, &screen)), api::noNetwork());
    EXPECT_EQ(stateOf(id), "no");
    EXPECT_EQ(feedback.kinds(), (std::vector<QString>{"progress", "hide", "toast"}));
    EXPECT_EQ(feedback.toasts(), (std::vector<QString>{AppLocalizations::instance().translate("api_no_net_msg")}));
    feedback.events.clear();
    UploadOrderService s;
    server.setReply("take_away_order_add", Reply::json({{"success", 102}}));
    net.setOnline(); // starts a background pass, which gets {"success":102}
    ASSERT_TRUE(testenv::waitUntil([&] { return !s.busy(); }));
    EXPECT_EQ(uploaded(), (std::vector<std::string>{"M1"}));
    EXPECT_EQ(stateOf(id), "no");
    EXPECT_TRUE(feedback.events.empty());
}

} // namespace
