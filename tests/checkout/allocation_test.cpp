// The one-at-a-time bill-number allocation and local save, on a real
// database file.

#include "database/db_order.h"
#include "helper/clock.h"
#include "database/key_const.h"
#include "rules/generate_token.h"
#include "rules/retail_invoice.h"
#include "model/order_records.h"
#include "model/send_order_pojo.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QStringList>

#include <exception>
#include <memory>
#include <optional>
#include <vector>

namespace {

SendOrderPojo sale(const QString &timestamp, const QString &total = QStringLiteral("10.00"))
{
    SendOrderPojo o;
    o.orderNo = QStringLiteral("provisional");
    o.token = QStringLiteral("provisional");
    o.orderTime = QStringLiteral("2026-12-14 12:00:00");
    if (!timestamp.isEmpty()) o.orderTimestamp = timestamp;
    o.grandTotal = total;
    o.order = std::vector<Order>{};
    return o;
}

// One allocation started now and collected later.
struct Pending {
    SendOrderPojo record;
    std::optional<InvoiceAllocation> result;
    bool failed = false;
    bool done = false;
};

QCoro::Task<void> start(std::shared_ptr<Pending> p, QString sendState, QString user)
{
    try {
        InvoiceAllocation r = co_await RetailInvoice::allocateAndSave(p->record, sendState, user);
        p->result = r;
    } catch (const std::exception &) {
        p->failed = true;
    }
    p->done = true;
}

class Allocation : public ::testing::Test {
protected:
    void SetUp() override
    {
        Clock::install(&clock);
        KeyConst::saveString("rest_id", QStringLiteral("204"));
        KeyConst::saveString("waiterid", QStringLiteral("17"));
        KeyConst::saveString("rest_uniq_id", QStringLiteral("ABC123"));
        KeyConst::saveVal("allow_dt", true);
    }
    void TearDown() override { Clock::install(nullptr); }

    std::vector<std::shared_ptr<Pending>> startMany(int n, const QString &user = QStringLiteral("17"))
    {
        std::vector<std::shared_ptr<Pending>> all;
        for (int i = 0; i < n; ++i) {
            auto p = std::make_shared<Pending>();
            p->record = sale(QString::number(1000 + i));
            all.push_back(p);
            tasks.push_back(start(p, QStringLiteral("no"), user));
        }
        return all;
    }

    static bool allDone(const std::vector<std::shared_ptr<Pending>> &all)
    {
        for (const auto &p : all)
            if (!p->done) return false;
        return true;
    }

    ManualClock clock{QDateTime(QDate(2026, 12, 14), QTime(12, 0, 0))};
    std::vector<QCoro::Task<void>> tasks;
};

TEST_F(Allocation, CallsStartedTogetherGetConsecutiveNumbersInCallOrder)
{
    const auto all = startMany(4);
    // Nothing runs inside the calls themselves: all four are queued.
    EXPECT_EQ(RetailInvoice::pending(), 4);
    EXPECT_EQ(DBOrder::getCount(), 0);
    ASSERT_TRUE(testenv::waitUntil([&] { return allDone(all); }));

    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(all[i]->result);
        const QString seq = QString::number(i + 1);
        EXPECT_EQ(all[i]->result->orderNo, "141226204-17-" + seq);
        EXPECT_EQ(all[i]->result->token, "17" + seq);
        EXPECT_EQ(all[i]->result->displayToken, "000" + seq);
        // The caller's record carries the numbers it was stored with.
        EXPECT_EQ(all[i]->record.orderNo, all[i]->result->orderNo);
        const LocalOrderPojo row = DBOrder::getByOrderId(QString::number(all[i]->result->orderId));
        EXPECT_EQ(row.issend, "no");
        EXPECT_EQ(row.userId, "17");
        EXPECT_EQ(row.ordertime, "2026-12-14 12:00:00");
        const Json stored = rec::parse(*row.orderdata);
        EXPECT_EQ(stored["order_no"], ss(all[i]->result->orderNo));
        EXPECT_EQ(stored["display_token"], ss(all[i]->result->displayToken));
    }
    EXPECT_EQ(DBOrder::getCount(), 4);
    EXPECT_EQ(RetailInvoice::pending(), 0);
}

TEST_F(Allocation, AFailingAllocationDoesNotBlockTheNext)
{
    // The newest row of the user cannot be read: every allocation that reads
    // it fails, and each one still lets the next run.
    DBOrder::addOrder(LocalOrderPojo(QStringLiteral("no"), QStringLiteral("{broken"), QStringLiteral("2026-12-14 11:00:00"),
                                     QStringLiteral("17")));
    const auto failing = startMany(2);
    ASSERT_TRUE(testenv::waitUntil([&] { return allDone(failing); }));
    EXPECT_TRUE(failing[0]->failed);
    EXPECT_TRUE(failing[1]->failed);
    EXPECT_EQ(DBOrder::getCount(), 1);
    EXPECT_EQ(RetailInvoice::pending(), 0);

    DBOrder::deleteAll();
    const auto next = startMany(1);
    ASSERT_TRUE(testenv::waitUntil([&] { return allDone(next); }));
    ASSERT_TRUE(next[0]->result);
    EXPECT_EQ(next[0]->result->orderNo, "141226204-17-1");
    EXPECT_EQ(DBOrder::getCount(), 1);
}

TEST_F(Allocation, ADuplicateRecordReturnsTheStoredRow)
{
    // A sale another counter's user stored here (LAN master) already holds
    // the number this user is about to take, with the same timestamp.
    SendOrderPojo earlier = sale(QStringLiteral("555"));
    earlier.orderNo = QStringLiteral("141226204-17-1");
    const int64_t storedId = DBOrder::addOrder(LocalOrderPojo(QStringLiteral("yes"), rec::dump(earlier.toJson(true)),
                                                              earlier.orderTime, QStringLiteral("40")));

    SendOrderPojo again = sale(QStringLiteral("555"));
    const InvoiceAllocation r = testenv::run(RetailInvoice::allocateAndSave(again, QStringLiteral("no"), QStringLiteral("17")));
    EXPECT_EQ(r.orderId, storedId);
    EXPECT_EQ(r.orderNo, "141226204-17-1");
    EXPECT_EQ(DBOrder::getCount(), 1);

    // Same number, other timestamp: a sale of its own.
    SendOrderPojo other = sale(QStringLiteral("556"));
    const InvoiceAllocation r2 = testenv::run(RetailInvoice::allocateAndSave(other, QStringLiteral("no"), QStringLiteral("17")));
    EXPECT_NE(r2.orderId, storedId);
    EXPECT_EQ(DBOrder::getCount(), 2);
}

TEST_F(Allocation, RecordWithoutTimestampIsStored)
{
    SendOrderPojo a = sale(QString());
    const InvoiceAllocation r = testenv::run(RetailInvoice::allocateAndSave(a, QStringLiteral("yes"), QStringLiteral("17")));
    EXPECT_GT(r.orderId, 0);
    const LocalOrderPojo row = DBOrder::getByOrderId(QString::number(r.orderId));
    EXPECT_EQ(row.issend, "yes");
    EXPECT_EQ(rec::parse(*row.orderdata)["order_no"], "141226204-17-1");
}

TEST_F(Allocation, WithoutDisplayTokensTheRecordKeepsItsOwn)
{
    KeyConst::saveVal("allow_dt", false);
    SendOrderPojo own = sale(QStringLiteral("1"));
    own.displayToken = QStringLiteral("0042");
    InvoiceAllocation r = testenv::run(RetailInvoice::allocateAndSave(own, QStringLiteral("no"), QStringLiteral("17")));
    EXPECT_EQ(r.displayToken, "0042");
    EXPECT_EQ(own.displayToken, "0042");

    SendOrderPojo none = sale(QStringLiteral("2"));
    r = testenv::run(RetailInvoice::allocateAndSave(none, QStringLiteral("no"), QStringLiteral("17")));
    EXPECT_EQ(r.displayToken, "");
    EXPECT_FALSE(none.displayToken);
    EXPECT_EQ(r.toJson(), Json::parse(R"({"order_id":2,"order_no":"141226204-17-2","token":"172","display_token":""})"));
}

} // namespace

// Numbers given to orders taken up here without a stored sale (an online
// order accepted) are never given again, also on a paired terminal, whose
// numbers count from the stored sales, and also after a sign-in rewrote the
// last number from the server's; one given in an earlier numbering year no
// longer counts.
TEST_F(Allocation, NumbersGivenWithoutAStoredSaleAreNotGivenAgain)
{
    KeyConst::saveString("terminal_outlet_id", QStringLiteral("31"));
    KeyConst::saveString("terminal_code", QStringLiteral("T2"));
    struct Case {
        const char *name;
        QString terminal;
        std::optional<QString> signIn; // the last number a sign-in stores between the two
        std::vector<QString> numbers;  // a counter sale, two accepted orders, then a counter sale
    };
    const std::vector<Case> cases = {
        {"no terminal", QString(), std::nullopt, {"141226204-17-1", "141226204-17-2", "141226204-17-3", "141226204-17-4"}},
        {"paired terminal", QStringLiteral("1"), std::nullopt, {"O31-T2-000001", "O31-T2-000002", "O31-T2-000003", "O31-T2-000004"}},
        {"no terminal, signed in again", QString(), QStringLiteral("141226204-17-1"),
         {"141226204-17-1", "141226204-17-2", "141226204-17-3", "141226204-17-4"}},
        {"paired terminal, signed in again", QStringLiteral("1"), QStringLiteral("4"),
         {"O31-T2-000001", "O31-T2-000002", "O31-T2-000003", "O31-T2-000004"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DBOrder::deleteAll();
        for (const char *k : {"order_token", "order_token_time", "given_order_no", "given_order_no_of_17", "given_order_time", "unstored_order_no",
                              "unstored_order_time", "display_token", "dt_date"})
            KeyConst::saveString(k, QString());
        KeyConst::saveString("terminal_id", c.terminal);
        std::vector<QString> got;
        SendOrderPojo first = sale(QStringLiteral("4999"));
        got.push_back(testenv::run(RetailInvoice::allocateAndSave(first, QStringLiteral("no"), QStringLiteral("17"))).orderNo);
        got.push_back(testenv::run(RetailInvoice::allocateForOrderElsewhere()).orderNo);
        got.push_back(testenv::run(RetailInvoice::allocateForOrderElsewhere()).orderNo);
        if (c.signIn) GenerateToken::storeLastOrderNo(*c.signIn);
        SendOrderPojo counter = sale(QStringLiteral("5000"));
        got.push_back(testenv::run(RetailInvoice::allocateAndSave(counter, QStringLiteral("no"), QStringLiteral("17"))).orderNo);
        EXPECT_EQ(QStringList(got.begin(), got.end()), QStringList(c.numbers.begin(), c.numbers.end()));
    }

    // Given on 31 March after the rows of 000001..4 went: 000005; the
    // terminal's count starts again on 1 April.
    DBOrder::deleteAll();
    KeyConst::saveString("order_token", QString());
    KeyConst::saveString("terminal_id", QStringLiteral("1"));
    clock.set(QDateTime(QDate(2027, 3, 31), QTime(22, 0)));
    EXPECT_EQ(testenv::run(RetailInvoice::allocateForOrderElsewhere()).orderNo, "O31-T2-000005");
    clock.set(QDateTime(QDate(2027, 4, 1), QTime(9, 0)));
    EXPECT_EQ(testenv::run(RetailInvoice::allocateForOrderElsewhere()).orderNo, "O31-T2-000001");

    // A number recorded before such numbers were kept apart: counted while
    // the newest stored sale is of this year.
    SendOrderPojo stored = sale(QStringLiteral("5001"));
    stored.orderTime = QStringLiteral("2027-04-01 09:30:00");
    EXPECT_EQ(testenv::run(RetailInvoice::allocateAndSave(stored, QStringLiteral("no"), QStringLiteral("17"))).orderNo,
              "O31-T2-000002");
    KeyConst::saveString("order_token", QStringLiteral("O31-T2-000007"));
    SendOrderPojo next = sale(QStringLiteral("5002"));
    EXPECT_EQ(testenv::run(RetailInvoice::allocateAndSave(next, QStringLiteral("no"), QStringLiteral("17"))).orderNo,
              "O31-T2-000008");
}

// Uploaded sales cleared from the device, a sign-in that stores an older
// (or no) last number, a till reinstalled and signed in again: a number
// once given is never given again.
TEST_F(Allocation, ANumberIsNeverGivenAgainAfterItsRowsAreClearedOrASignIn)
{
    KeyConst::saveString("terminal_outlet_id", QStringLiteral("31"));
    KeyConst::saveString("terminal_code", QStringLiteral("T2"));
    struct Case {
        const char *name;
        QString terminal;
        std::optional<QString> signIn; // stored after the clear
        QString expected;
    };
    const std::vector<Case> cases = {
        {"paired terminal", QStringLiteral("1"), std::nullopt, "O31-T2-000004"},
        {"paired terminal, older sign-in", QStringLiteral("1"), QStringLiteral("O31-T2-000001"), "O31-T2-000004"},
        {"paired terminal, empty sign-in", QStringLiteral("1"), QString(), "O31-T2-000004"},
        {"paired terminal, sign-in ahead", QStringLiteral("1"), QStringLiteral("O31-T2-000124"), "O31-T2-000125"},
        {"no terminal", QString(), std::nullopt, "141226204-17-4"},
        {"no terminal, older sign-in", QString(), QStringLiteral("141226204-17-1"), "141226204-17-4"},
        {"no terminal, empty sign-in", QString(), QString(), "141226204-17-4"},
    };
    const auto forget = [] {
        DBOrder::deleteAll();
        for (const char *k : {"order_token", "order_token_time", "given_order_no", "given_order_no_of_17", "given_order_time",
                              "unstored_order_no", "unstored_order_time", "display_token", "dt_date"})
            KeyConst::saveString(k, QString());
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        forget();
        KeyConst::saveString("terminal_id", c.terminal);
        for (int i = 0; i < 3; ++i) {
            SendOrderPojo uploaded = sale(QString::number(6000 + i));
            testenv::run(RetailInvoice::allocateAndSave(uploaded, QStringLiteral("yes"), QStringLiteral("17")));
        }
        ASSERT_EQ(DBOrder::deleteUploaded(), 3);
        if (c.signIn) GenerateToken::storeLastOrderNo(*c.signIn);
        SendOrderPojo next = sale(QStringLiteral("6100"));
        EXPECT_EQ(testenv::run(RetailInvoice::allocateAndSave(next, QStringLiteral("no"), QStringLiteral("17"))).orderNo,
                  c.expected);
    }

    // A till reinstalled (nothing stored, nothing given) and re-paired to
    // its terminal: the sign-in's last number counts.
    forget();
    KeyConst::saveString("terminal_id", QStringLiteral("1"));
    GenerateToken::storeLastOrderNo(QStringLiteral("O31-T2-000124"));
    SendOrderPojo first = sale(QStringLiteral("6200"));
    EXPECT_EQ(testenv::run(RetailInvoice::allocateAndSave(first, QStringLiteral("no"), QStringLiteral("17"))).orderNo,
              "O31-T2-000125");
}

// Two cashiers on one counter: what the second one sells does not make the
// till forget the first one's numbers, so a sign-in that brings back an
// older last number (a server behind the uploads) gives none of them again.
TEST_F(Allocation, AnotherUsersSaleDoesNotMakeTheTillForgetAUsersNumbers)
{
    DBOrder::deleteAll();
    for (const char *k : {"order_token", "order_token_time", "given_order_no", "given_order_no_of_17", "given_order_no_of_18", "given_order_time", "unstored_order_no",
                          "unstored_order_time", "display_token", "dt_date", "terminal_id"})
        KeyConst::saveString(k, QString());
    for (int i = 0; i < 3; ++i) {
        SendOrderPojo uploaded = sale(QString::number(7000 + i));
        testenv::run(RetailInvoice::allocateAndSave(uploaded, QStringLiteral("yes"), QStringLiteral("17")));
    }
    KeyConst::saveString("waiterid", QStringLiteral("18"));
    GenerateToken::storeLastOrderNo(QString());
    SendOrderPojo others = sale(QStringLiteral("7100"));
    EXPECT_EQ(testenv::run(RetailInvoice::allocateAndSave(others, QStringLiteral("yes"), QStringLiteral("18"))).orderNo,
              "141226204-18-1");
    ASSERT_EQ(DBOrder::deleteUploaded(), 4);

    KeyConst::saveString("waiterid", QStringLiteral("17"));
    GenerateToken::storeLastOrderNo(QStringLiteral("141226204-17-1"));
    SendOrderPojo next = sale(QStringLiteral("7200"));
    EXPECT_EQ(testenv::run(RetailInvoice::allocateAndSave(next, QStringLiteral("no"), QStringLiteral("17"))).orderNo,
              "141226204-17-4");
    // The second cashier, back again, carries on after its own number too.
    KeyConst::saveString("waiterid", QStringLiteral("18"));
    GenerateToken::storeLastOrderNo(QString());
    SendOrderPojo again = sale(QStringLiteral("7300"));
    EXPECT_EQ(testenv::run(RetailInvoice::allocateAndSave(again, QStringLiteral("no"), QStringLiteral("18"))).orderNo,
              "141226204-18-2");
}

namespace {

void forgetNumbers()
{
    DBOrder::deleteAll();
    for (const char *k : {"order_token", "order_token_time", "given_order_no", "given_order_no_of_17", "given_order_time",
                          "unstored_order_no", "unstored_order_time", "display_token", "dt_date", "terminal_id"})
        KeyConst::saveString(k, QString());
}

InvoiceAllocation sell(const QString &stamp, const QString &state = QStringLiteral("no"))
{
    SendOrderPojo s = sale(stamp);
    return testenv::run(RetailInvoice::allocateAndSave(s, state, QStringLiteral("17")));
}

} // namespace

// A paired terminal's tokens are its own: never given twice after its
// uploaded sales are cleared, and not those of another till signed in as
// the same user with its own terminal.
TEST_F(Allocation, APairedTerminalsTokensAreItsOwn)
{
    struct Till {
        const char *code;
        std::vector<QString> tokens; // a sale uploaded, the rows cleared, the next sale
    };
    const Till tills[] = {{"M1", {"M1-1", "M1-2"}}, {"M2", {"M2-1", "M2-2"}}};
    std::vector<QString> all;
    for (const Till &t : tills) {
        SCOPED_TRACE(t.code);
        // Each till has its own database: nothing of the other one's.
        forgetNumbers();
        KeyConst::saveString("terminal_id", QStringLiteral("1"));
        KeyConst::saveString("terminal_outlet_id", QStringLiteral("204"));
        KeyConst::saveString("terminal_code", QString::fromLatin1(t.code));
        std::vector<QString> got;
        got.push_back(sell(QStringLiteral("8000"), QStringLiteral("yes")).token);
        ASSERT_EQ(DBOrder::deleteUploaded(), 1);
        const InvoiceAllocation next = sell(QStringLiteral("8001"));
        EXPECT_EQ(next.orderNo, QStringLiteral("O204-%1-000002").arg(QString::fromLatin1(t.code)));
        got.push_back(next.token);
        EXPECT_EQ(QStringList(got.begin(), got.end()), QStringList(t.tokens.begin(), t.tokens.end()));
        all.insert(all.end(), got.begin(), got.end());
    }
    EXPECT_EQ(QSet<QString>(all.begin(), all.end()).size(), qsizetype(all.size()))
        << "a token given twice: " << QStringList(all.begin(), all.end()).join(' ').toStdString();
}

// A terminal's number is kept as the terminal's, not filed as the user's
// last number even when the terminal's code reads like the user's id: the
// user's own numbers go on after the terminal is let go and the rows cleared.
TEST_F(Allocation, ATerminalsNumberIsNotKeptAsTheUsersLastNumber)
{
    forgetNumbers();
    EXPECT_EQ(sell(QStringLiteral("8100"), QStringLiteral("yes")).orderNo, "141226204-17-1");
    EXPECT_EQ(sell(QStringLiteral("8101"), QStringLiteral("yes")).orderNo, "141226204-17-2");
    KeyConst::saveString("terminal_id", QStringLiteral("1"));
    KeyConst::saveString("terminal_outlet_id", QStringLiteral("31"));
    KeyConst::saveString("terminal_code", QStringLiteral("17"));
    EXPECT_EQ(sell(QStringLiteral("8102"), QStringLiteral("yes")).orderNo, "O31-17-000001");
    KeyConst::saveString("terminal_id", QString());
    ASSERT_EQ(DBOrder::deleteUploaded(), 3);
    GenerateToken::storeLastOrderNo(QString());
    const InvoiceAllocation next = sell(QStringLiteral("8103"));
    EXPECT_EQ(next.orderNo, "141226204-17-3");
    EXPECT_EQ(next.token, "173");
}
