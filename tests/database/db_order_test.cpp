// The order outbox on a real database file.

#include "database/db_cuisine.h"
#include "database/db_order.h"
#include "model/send_order_pojo.h"
#include "support/test_env.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The store form as the checkout writes it.
QString orderJson(const QString &orderNo, const QString &timestamp, const QString &total = QStringLiteral("10.00"),
                  const QString &time = QStringLiteral("2026-03-01 10:00:00"))
{
    SendOrderPojo o;
    o.orderNo = orderNo;
    o.orderTimestamp = timestamp;
    o.grandTotal = total;
    o.orderTime = time;
    o.order = std::vector<Order>{};
    return rec::dump(o.toJson(true));
}

int64_t add(const QString &orderNo, const QString &state = QStringLiteral("no"), const QString &user = QStringLiteral("7"),
            const QString &time = QStringLiteral("2026-03-01 10:00:00"), const QString &ts = QStringLiteral("1772359200"))
{
    return DBOrder::addOrder(LocalOrderPojo(state, orderJson(orderNo, ts), time, user));
}

QString stateOf(int64_t id) { return DBOrder::getByOrderId(QString::number(id)).issend.value_or("<absent>"); }

QString idText(int64_t id) { return QString::number(id); }

TEST(DBOrder, SendStatesThroughAnUploadPass)
{
    const int64_t a = add("O1-1-000001");
    const int64_t b = add("O1-1-000002");
    const int64_t c = add("O1-1-000003", "yes"); // accepted during payment
    EXPECT_LT(a, b);
    EXPECT_EQ(DBOrder::getPendingcount(), 2);
    EXPECT_EQ(DBOrder::getCount(), 3);

    // The uploader takes the lowest unsent row and marks it before posting.
    auto pending = DBOrder::getPending();
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->id, idText(a));
    DBOrder::updateStatusqueue(idText(a));
    EXPECT_EQ(DBOrder::getPending()->id, idText(b)); // "queue" is never handed out
    EXPECT_EQ(DBOrder::getPendingcount(), 1);        // nor counted

    // a: reply without "status" or "success" (left in queue); b: accepted.
    DBOrder::updateStatusqueue(idText(b));
    DBOrder::updateStatus(idText(b));
    EXPECT_FALSE(DBOrder::getPending());
    EXPECT_EQ(DBOrder::getPendingcount(), 0);

    DBOrder::updatestatustoallfail();
    EXPECT_EQ(stateOf(a), "no");
    EXPECT_EQ(stateOf(b), "yes");
    EXPECT_EQ(stateOf(c), "yes");
    EXPECT_EQ(DBOrder::getPendingcount(), 1);
    EXPECT_EQ(DBOrder::getPending()->id, idText(a)); // the same row again

    // A refused upload sets it back to "no"; still the one handed out.
    DBOrder::updateStatusqueue(idText(a));
    DBOrder::updateStatusfail(idText(a));
    EXPECT_EQ(DBOrder::getPending()->id, idText(a));

    // getPending with an id: only while that row is unsent.
    EXPECT_EQ(DBOrder::getPending(idText(a))->id, idText(a));
    EXPECT_FALSE(DBOrder::getPending(idText(b)));
    EXPECT_FALSE(DBOrder::getPending(QStringLiteral("999")));
    EXPECT_EQ(DBOrder::getPending(QString())->id, idText(a));

    // A status change for a missing id changes nothing.
    DBOrder::updateStatus(QStringLiteral("999"));
    EXPECT_EQ(DBOrder::getCount(), 3);
}

TEST(DBOrder, CancelOnlyWhileUnsent)
{
    const int64_t a = add("O1-1-000001");
    const QString before = *DBOrder::getByOrderId(idText(a)).orderdata;
    DBOrder::updateStatusqueue(idText(a));
    EXPECT_FALSE(DBOrder::updateOrderStatus(QStringLiteral("{\"order_status\":\"4\"}"), idText(a)));
    EXPECT_EQ(DBOrder::getByOrderId(idText(a)).orderdata, before);

    DBOrder::updatestatustoallfail();
    EXPECT_TRUE(DBOrder::updateOrderStatus(QStringLiteral("{\"order_status\":\"4\"}"), idText(a)));
    EXPECT_EQ(DBOrder::getByOrderId(idText(a)).orderdata, QString("{\"order_status\":\"4\"}"));
    EXPECT_FALSE(DBOrder::updateOrderStatus(QStringLiteral("{}"), QStringLiteral("999")));

    // updateOrder rewrites whatever the state; it needs the id and the JSON.
    DBOrder::updateStatus(idText(a));
    LocalOrderPojo edit;
    edit.id = idText(a);
    edit.orderdata = QStringLiteral("{\"x\":1}");
    DBOrder::updateOrder(edit);
    EXPECT_EQ(DBOrder::getByOrderId(idText(a)).orderdata, QString("{\"x\":1}"));
    edit.orderdata.reset();
    EXPECT_THROW(DBOrder::updateOrder(edit), std::invalid_argument);
}

TEST(DBOrder, DuplicateSaveKeepsOneRow)
{
    // The checkout: store only when checkOrder finds nothing.
    const auto save = [](const QString &no, const QString &ts) {
        if (auto existing = DBOrder::checkOrder(no, ts)) return *existing;
        return DBOrder::addOrder(LocalOrderPojo("no", orderJson(no, ts), "2026-03-01 10:00:00", "7"));
    };
    const int64_t first = save("O1-1-000012", "1772359200");
    EXPECT_EQ(save("O1-1-000012", "1772359200"), first);
    EXPECT_EQ(DBOrder::getCount(), 1);
    EXPECT_NE(save("O1-1-000012", "1772359299"), first); // another sale with the same number
    EXPECT_EQ(DBOrder::getCount(), 2);
}

TEST(DBOrder, OrderNumberLookupsMatchTheNumberOnly)
{
    // Another row holds "12" as its amount, inside a longer number and inside
    // its timestamp; none of them is order "12".
    DBOrder::addOrder(LocalOrderPojo("no", orderJson("120", "1772359200", "12"), "2026-03-01 10:00:00", "7"));
    DBOrder::addOrder(LocalOrderPojo("no", orderJson("7", "1772359212", "12.00", "2026-03-01 10:12:00"),
                                     "2026-03-01 10:12:00", "7"));
    EXPECT_FALSE(DBOrder::checkOrder("12", "1772359200"));
    EXPECT_FALSE(DBOrder::checkOrder("12", "12"));
    EXPECT_EQ(DBOrder::getInfo("12"), LocalOrderPojo());

    const int64_t twelve = DBOrder::addOrder(LocalOrderPojo("no", orderJson("12", "1772359300"), "2026-03-01 10:00:00", "7"));
    EXPECT_EQ(DBOrder::checkOrder("12", "1772359300"), twelve);
    EXPECT_FALSE(DBOrder::checkOrder("12", "17723593")); // a part of the timestamp
    EXPECT_EQ(DBOrder::getInfo("12").id, idText(twelve));

    // A row whose text is not JSON does not break the look-ups.
    DBOrder::addOrder(LocalOrderPojo("yes", QStringLiteral("not json \"order_no\":\"12\""), "2026-03-01 10:00:00", "7"));
    EXPECT_EQ(DBOrder::getInfo("12").id, idText(twelve));
    EXPECT_EQ(DBOrder::getInfo("%"), LocalOrderPojo());
}

TEST(DBOrder, LastOrderOfAUserAndOfATerminal)
{
    EXPECT_FALSE(DBOrder::getLastOrder("7"));
    EXPECT_FALSE(DBOrder::getLastTerminalOrder("O5-2-"));

    const int64_t u7a = add("O5-2-000001", "yes", "7");
    add("O5-2-000002", "no", "8");
    add("XO5-2-000099", "no", "7");  // prefix after other characters
    add("O5x2-000098", "no", "7");   // would match a LIKE "_" wildcard
    add("O6-2-000050", "queue", "9");
    EXPECT_EQ(DBOrder::getLastOrder("8")->id, idText(u7a + 1));
    EXPECT_EQ(DBOrder::getLastOrder("7")->id, idText(u7a + 3));
    EXPECT_FALSE(DBOrder::getLastOrder("70"));

    const auto last = DBOrder::getLastTerminalOrder("O5-2-");
    ASSERT_TRUE(last);
    EXPECT_EQ(last->id, idText(u7a + 1));
    EXPECT_EQ(last->ordertime, QString("2026-03-01 10:00:00"));
    EXPECT_EQ(last->userId, QString("8"));
    EXPECT_FALSE(DBOrder::getLastTerminalOrder("O5_2-"));
    EXPECT_EQ(DBOrder::getLastTerminalOrder("O6-2-")->issend, QString("queue"));
    EXPECT_FALSE(DBOrder::getLastTerminalOrder("O7-"));
}

TEST(DBOrder, RowsReadAsTexts)
{
    EXPECT_EQ(DBOrder::getByOrderId("1"), LocalOrderPojo()); // every field absent

    LocalOrderPojo partial("no", orderJson("1", "1"));
    const int64_t id = DBOrder::addOrder(partial);
    // The row writer stores an absent field as "null".
    const LocalOrderPojo back = DBOrder::getByOrderId(idText(id));
    EXPECT_EQ(back.id, idText(id));
    EXPECT_EQ(back.ordertime, QString("null"));
    EXPECT_EQ(back.userId, QString("null"));
    // A NULL column written by someone else also reads as "null".
    sqldb::exec(DBCuisine::db().database(), "UPDATE tblorder SET ordertime=NULL WHERE id=?", {id});
    EXPECT_EQ(DBOrder::getByOrderId(idText(id)).ordertime, QString("null"));
}

TEST(DBOrder, PagesOfFiveHundredNewestFirst)
{
    SQLite::Database &db = DBCuisine::db().database();
    {
        sqldb::Transaction tx(db);
        for (int i = 1; i <= 1001; ++i) {
            sqldb::insert(db, "tblorder", LocalOrderPojo("yes", orderJson(QString::number(i), "1")).toMap());
            if (i % 100 == 0) sqldb::insert(db, "tblorder", LocalOrderPojo("yes", "{}").toMap());
        }
        tx.commit();
    }
    const auto orderNo = [](const LocalOrderPojo &l) { return QString::fromStdString(rec::parse(*l.orderdata)["order_no"]); };
    const auto page1 = DBOrder::getOrders(1);
    const auto page2 = DBOrder::getOrders(2);
    const auto page3 = DBOrder::getOrders(3);
    ASSERT_EQ(page1.size(), 500u);
    ASSERT_EQ(page2.size(), 500u);
    ASSERT_EQ(page3.size(), 1u);
    EXPECT_EQ(orderNo(page1.front()), "1001");
    EXPECT_EQ(orderNo(page1.back()), "502");
    EXPECT_EQ(orderNo(page2.front()), "501");
    EXPECT_EQ(orderNo(page2.back()), "2");
    EXPECT_EQ(orderNo(page3.front()), "1");
    EXPECT_TRUE(DBOrder::getOrders(4).empty());
}

TEST(DBOrder, DeviceSummaryIncludesBothEnds)
{
    add("1", "yes", "7", "2026-03-01 09:59:59");
    add("2", "yes", "7", "2026-03-01 10:00:00");
    add("3", "no", "7", "2026-03-01 18:30:59");
    add("4", "yes", "7", "2026-03-01 18:31:00");
    const auto rows = DBOrder::deviceSummary("2026-03-01 10:00:00", "2026-03-01 18:30:59");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rec::valueTextForm(rows[0].get("ordertime")), "2026-03-01 10:00:00");
    EXPECT_EQ(rec::valueTextForm(rows[1].get("ordertime")), "2026-03-01 18:30:59");
    EXPECT_TRUE(rows[0].contains("orderdata")); // raw rows, every column

    DBOrder::deleteAll();
    EXPECT_EQ(DBOrder::getCount(), 0);
    // Ids keep rising after the table is emptied.
    EXPECT_GT(add("5"), 4);
}

} // namespace

namespace {

TEST(DBOrder, WithoutADatabaseTheSaleFailsToTheCaller)
{
    QTemporaryDir other;
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    QFile blocker(other.path() + "/file");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    qputenv("XDG_DATA_HOME", (other.path() + "/file").toUtf8());
    EXPECT_ANY_THROW(DBOrder::addOrder(LocalOrderPojo("no", orderJson("1", "1"))));
    EXPECT_ANY_THROW(DBOrder::getPendingcount());
    qputenv("XDG_DATA_HOME", saved);
    EXPECT_EQ(DBOrder::getCount(), 0);
}

} // namespace
