// Uploading one outbox order at a person's request, against the fake outlet
// server: which rows go, what the row becomes, and that it never runs beside
// an upload pass.

#include "orders_fixture.h"

#include "services/upload_order_service.h"

using namespace ordfix;
using Outcome = UploadOrderService::UploadOne::Outcome;

namespace {

class UploadOneTest : public OrdersTest {
protected:
    std::vector<std::string> uploaded() const
    {
        std::vector<std::string> out;
        for (const auto &r : server.requestsTo("take_away_order_add")) out.push_back(r.json().value("order_no", ""));
        return out;
    }
};

} // namespace

TEST_F(UploadOneTest, RowsAndWhatTheyBecome)
{
    struct Case {
        const char *name;
        const char *state;
        Reply reply;
        Outcome outcome;
        bool sent;
        const char *after;
    };
    const std::vector<Case> cases = {
        {"waiting, accepted", "no", Reply::json({{"status", 200}}), Outcome::Sent, true, "yes"},
        {"waiting, refused", "no", Reply::json({{"status", 418}}), Outcome::Sent, true, "no"},
        {"left in queue by a crash", "queue", Reply::json({{"status", 200}}), Outcome::Sent, true, "yes"},
        {"an answer that tells nothing", "no", Reply::json({{"message", "?"}}), Outcome::Sent, true, "no"},
        {"uploaded already", "yes", Reply::json({{"status", 200}}), Outcome::AlreadyUploaded, false, "yes"},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        server.setReply("take_away_order_add", c.reply);
        const QString no = QStringLiteral("U%1").arg(++n);
        const QString id = addRow(order(no), QString::fromLatin1(c.state));
        const UploadOrderService::UploadOne r = testenv::run(UploadOrderService::uploadOne(id, nullptr));
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(uploaded(), c.sent ? std::vector<std::string>{no.toStdString()} : std::vector<std::string>{});
        EXPECT_EQ(stateOf(id), QString::fromLatin1(c.after));
        EXPECT_FALSE(UploadOrderService::passRunning());
    }
}

// After a brand switch a sale uploaded by hand still goes under the brand it
// was taken under; one stored without a brand goes under the current one.
TEST_F(UploadOneTest, ASaleGoesUnderItsOwnBrandAfterABrandSwitch)
{
    struct Case {
        const char *name;
        std::optional<const char *> stored;
        const char *header;
    };
    const std::vector<Case> cases = {
        {"taken under brand A1", "A1", "A1"},
        {"stored without a brand", std::nullopt, "B2"},
        {"stored with the text null", "null", "B2"},
    };
    KeyConst::saveString("brand_id", QStringLiteral("B2")); // signed in to brand B2 since
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        SendOrderPojo o = order(QStringLiteral("BR%1").arg(++n));
        if (c.stored) o.brandId = QString::fromLatin1(*c.stored);
        const QString id = addRow(o);
        EXPECT_EQ(testenv::run(UploadOrderService::uploadOne(id, nullptr)).outcome, Outcome::Sent);
        const auto sent = server.requestsTo("take_away_order_add");
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].header("brand-id"), c.header);
    }
}

TEST_F(UploadOneTest, ACancelledOrderGoesWithStatus4AndAnUnreadableOneNotAtAll)
{
    SendOrderPojo o = order("K1");
    o.orderStatus = QStringLiteral("4");
    const QString id = addRow(o);
    EXPECT_EQ(testenv::run(UploadOrderService::uploadOne(id, nullptr)).outcome, Outcome::Sent);
    ASSERT_EQ(server.requestsTo("take_away_order_add").size(), 1u);
    EXPECT_EQ(server.requestsTo("take_away_order_add")[0].json().value("order_status", ""), "4");

    server.clearRequests();
    const QString bad = QString::number(DBOrder::addOrder(LocalOrderPojo(QStringLiteral("no"), QStringLiteral("[1,2]"))));
    EXPECT_EQ(testenv::run(UploadOrderService::uploadOne(bad, nullptr)).outcome, Outcome::Unreadable);
    EXPECT_TRUE(server.requestsTo("take_away_order_add").empty());
    EXPECT_EQ(stateOf(bad), "no");
}

TEST_F(UploadOneTest, WaitsForARunningPassAndSendsARowThePassSentOnlyOnce)
{
    clock.setAutoAdvance(false);
    const QString a = addRow(order("P1"));
    const QString b = addRow(order("P2"));
    // The pass's first upload hangs until released.
    server.queueReply("take_away_order_add", Reply::stalled());
    UploadOrderService service;
    service.stopService();
    bool passDone = false;
    auto pass = [&]() -> QCoro::Task<void> {
        co_await service.getData();
        passDone = true;
    };
    auto passTask = pass();
    ASSERT_TRUE(testenv::waitUntil([&] { return server.requestsTo("take_away_order_add").size() == 1; }));

    // The person asks for P2 while the pass sends P1: nothing goes yet.
    bool oneDone = false;
    UploadOrderService::UploadOne one;
    auto single = [&]() -> QCoro::Task<void> {
        one = co_await UploadOrderService::uploadOne(b, nullptr);
        oneDone = true;
    };
    auto singleTask = single();
    QCoreApplication::processEvents();
    EXPECT_FALSE(oneDone);
    EXPECT_EQ(stateOf(b), "no"); // a send would have marked it "queue" at once
    EXPECT_EQ(server.requestsTo("take_away_order_add").size(), 1u);

    // The pass goes on to P2 itself; the single upload then finds it uploaded.
    ASSERT_TRUE(server.release(0, Reply::json({{"status", 200}})));
    ASSERT_TRUE(testenv::waitUntil([&] { return passDone && oneDone; }));
    EXPECT_EQ(one.outcome, Outcome::AlreadyUploaded);
    EXPECT_EQ(uploaded(), (std::vector<std::string>{"P1", "P2"}));
    EXPECT_EQ(stateOf(a), "yes");
    EXPECT_EQ(stateOf(b), "yes");
}
