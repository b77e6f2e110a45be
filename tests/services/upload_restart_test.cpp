// The uploader killed in the middle of an upload and started again, as two
// real processes over one database file: this test program runs itself as
// the till (the disabled child test below), against a fake outlet server in
// this process that stores each order and holds the first answer.
#include "apis/api_service.h"
#include "apis/order_api.h"
#include "database/db_order.h"
#include "helper/clock.h"
#include "database/key_const.h"
#include "services/upload_order_service.h"
#include "support/fake_connectivity.h"
#include "support/fake_outlet_server.h"
#include "support/test_env.h"

#include <QProcess>

#include <cstdio>
#include <set>

namespace {

using Reply = FakeOutletServer::Reply;

constexpr const char *kChildDir = "VELNA_UPLOAD_CHILD_DIR";
constexpr const char *kChildRow = "VELNA_UPLOAD_CHILD_ROW";
constexpr const char *kLimitPassed = "child: the common limit has run out";

QString stateOf(const QString &id) { return DBOrder::getByOrderId(id).issend.value_or("?"); }

// The till: runs upload passes until its row is "yes". With a common limit
// of 200 ms, it shows by an ordinary request (sent once the order is in
// flight, answered by nobody) when that limit has run out, and prints so.
TEST(UploadChild, DISABLED_RunsTheOutbox)
{
    const QString dir = qEnvironmentVariable(kChildDir);
    const QString row = qEnvironmentVariable(kChildRow);
    if (dir.isEmpty() || row.isEmpty()) GTEST_SKIP() << "run by UploadRestart only";
    qputenv("XDG_DATA_HOME", dir.toUtf8());
    FakeConnectivity net;
    ManualClock clock; // the 180 s timer never ticks: passes are started here
    clock.setAutoAdvance(false);
    Clock::install(&clock);
    api::setTransferTimeout(std::chrono::milliseconds(200));

    {
        UploadOrderService service;
        const bool fresh = stateOf(row) == QLatin1String("no");
        bool done = false;
        auto passes = [&]() -> QCoro::Task<void> {
            while (stateOf(row) != QLatin1String("yes")) co_await service.getData();
            done = true;
        };
        auto running = passes();
        if (fresh) {
            // The order is in flight once its row is "queue".
            ASSERT_TRUE(testenv::waitUntil([&] { return stateOf(row) == QLatin1String("queue"); }, 30000));
            for (int i = 0; i < 2; ++i) { EXPECT_EQ(testenv::run(orderAPI::getOnlineCnt(), 60000), api::failed()); }
            std::printf("%s\n", kLimitPassed);
            std::fflush(stdout);
        }
        ASSERT_TRUE(testenv::waitUntil([&] { return done; }, 120000));
    }
    Clock::install(nullptr);
}

class UploadRestart : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        server.installAsApiBase();
        // An outlet that keeps one order per outlet, number and timestamp: a
        // second copy of a stored order is answered as accepted and not kept.
        server.setHandler([this](const FakeOutletServer::Request &r) -> std::optional<Reply> {
            if (r.endpoint != QLatin1String("take_away_order_add")) return std::nullopt;
            const Json o = r.json();
            book.insert(o.value("restaurant_id", "") + "|" + o.value("order_no", "") + "|"
                        + o.value("order_timestamp", ""));
            if (!answerOrders) return Reply::stalled();
            return Reply::json({{"success", 1}, {"status", 200}});
        });
        server.setReply("get_online_order_count", Reply::stalled());
        KeyConst::saveString("brand_id", QStringLiteral("b7"));
    }
    void TearDown() override
    {
        if (till.state() != QProcess::NotRunning) {
            till.kill();
            till.waitForFinished(5000);
        }
        if (HasFailure()) std::cerr << "till: " << out.toStdString();
    }
    void startTill(const QString &row)
    {
        out.clear();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kChildDir, testenv::dataDir());
        env.insert(kChildRow, row);
        till.setProcessEnvironment(env);
        till.setProcessChannelMode(QProcess::MergedChannels);
        QObject::disconnect(&till, nullptr, nullptr, nullptr);
        QObject::connect(&till, &QProcess::readyRead, [this] { out += QString::fromUtf8(till.readAll()); });
        till.start(QCoreApplication::applicationFilePath(),
                   {QStringLiteral("--gtest_filter=UploadChild.DISABLED_RunsTheOutbox"),
                    QStringLiteral("--gtest_also_run_disabled_tests")});
        ASSERT_TRUE(till.waitForStarted(10000));
    }

    FakeConnectivity net;
    FakeOutletServer server;
    std::set<std::string> book;
    bool answerOrders = false;
    QProcess till;
    QString out;
};

// Killed while the server held the answer (the order stored): the row is
// left "queue". Started again, the till sends the same body with the same
// number, and the outlet keeps one order. A server that kept every upload
// would hold two identical copies; it never gets a renumbered one.
TEST_F(UploadRestart, KilledMidUploadAndRestartedTheOutletKeepsOneOrder)
{
    SendOrderPojo o;
    o.orderNo = QStringLiteral("K17");
    o.orderTimestamp = QStringLiteral("1700000000017");
    o.restaurantId = QStringLiteral("12");
    o.grandTotal = QStringLiteral("10.0");
    const QString row = QString::number(DBOrder::addOrder(LocalOrderPojo(
        QStringLiteral("no"), QString::fromStdString(o.toJson(true).dump()), *o.orderTimestamp, "u1")));

    startTill(row);
    ASSERT_TRUE(testenv::waitUntil([&] { return out.contains(QLatin1String(kLimitPassed)); }, 60000));
    // The order was held past the common limit and was not sent again.
    EXPECT_EQ(server.requestsTo("take_away_order_add").size(), 1u);
    till.kill();
    ASSERT_TRUE(till.waitForFinished(10000));
    EXPECT_EQ(stateOf(row), "queue");

    answerOrders = true;
    startTill(row);
    ASSERT_TRUE(testenv::waitUntil([&] { return till.state() == QProcess::NotRunning; }, 120000));
    EXPECT_EQ(till.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(till.exitCode(), 0);
    EXPECT_EQ(stateOf(row), "yes");

    const auto sent = server.requestsTo("take_away_order_add");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].body, sent[0].body);
    EXPECT_EQ(sent[1].json().value("order_no", ""), "K17");
    EXPECT_EQ(book, (std::set<std::string>{"12|K17|1700000000017"}));
}

} // namespace
