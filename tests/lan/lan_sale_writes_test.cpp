// What a client counter's sale writes on the master besides its row, on a
// real SQLite file through the real LAN server: the stock it takes, the
// master's copy of a canteen card, and the row's own note of where it came
// from, also after the master rewrote the row.

#include "database/db_cuisine.h"
#include "database/db_customer.h"
#include "database/db_dishes.h"
#include "database/db_order.h"
#include "database/key_const.h"
#include "database/lan_sale_rows.h"
#include "database/sql_statements.h"
#include "model/row.h"
#include "model/send_order_pojo.h"
#include "rules/day_close_rules.h"
#include "rules/server_order_rules.h"
#include "services/retail_lan_client.h"
#include "services/waiter_service.h"
#include "support/test_env.h"
#include "lan_support.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

SendOrderPojo sale(const QString &stamp, const QString &amount = QStringLiteral("10.00"))
{
    SendOrderPojo o;
    o.orderNo = QStringLiteral("provisional");
    o.token = QStringLiteral("provisional");
    o.orderTime = QStringLiteral("2026-12-14 12:00:00");
    o.orderTimestamp = stamp;
    o.grandTotal = amount;
    o.totalAmt = amount;
    o.userId = QStringLiteral("17");
    o.payMode = QStringLiteral("1");
    o.payModeTxt = QStringLiteral("Cash");
    Order line;
    line.dishid = QStringLiteral("5");
    line.dishName = QStringLiteral("Soap");
    line.price = amount;
    line.quantity = QStringLiteral("2");
    o.order = std::vector<Order>{line};
    return o;
}

QString stockOf(const char *itemId) { return rec::colTextForm(*DBDishes::getItemById(itemId), "currrentstock"); }

class LanSaleWrites : public ::testing::Test {
protected:
    void SetUp() override
    {
        KeyConst::saveString("rest_id", QStringLiteral("204"));
        KeyConst::saveString("rest_uniq_id", QStringLiteral("ABC123"));
        KeyConst::saveString("brand_id", QStringLiteral("5"));
        KeyConst::saveString("captain_port", QStringLiteral("0"));
        KeyConst::saveString("waiterid", QStringLiteral("101"));
        svc = std::make_unique<WaiterService>();
        svc->initState(true);
        ASSERT_TRUE(svc->running);
        KeyConst::saveString("kserver_ip", QStringLiteral("127.0.0.1"));
        KeyConst::saveString("kserver_port", QString::number(svc->boundPort()));
        // A stock-tracked piece item.
        DBDishes::addDishes(Json::array({Json{{"dishid", 5}, {"cusineid", "1"}, {"dishname", "Soap"}, {"sold_by", "each"},
                                              {"price", "5"}, {"tax_data", Json::array()}}}));
        sqldb::exec(DBCuisine::db().database(),
                    QStringLiteral("UPDATE tblDishItemNew SET trackstock='true', extra2='composite_item', currrentstock='10' "
                                   "WHERE dishid='5'"));
    }
    void TearDown() override { svc.reset(); }

    // The master's answer to the sale sent under `uid` ("" for a new one).
    Json send(const SendOrderPojo &o, QString *uid)
    {
        const std::optional<Json> r = testenv::run(RetailLanClient::sendSale(o, uid));
        EXPECT_TRUE(r.has_value());
        return r.value_or(Json::object());
    }

    std::unique_ptr<WaiterService> svc;
};

// A failed stock write fails the sale with it: nothing is stored, and the
// counter's retry stores the sale and takes its stock, once.
TEST_F(LanSaleWrites, TheStockIsTakenWithTheStoredSaleOrNotAtAll)
{
    SQLite::Database &db = DBCuisine::db().database();
    sqldb::exec(db, QStringLiteral("CREATE TRIGGER stock_refused BEFORE UPDATE OF currrentstock ON tblDishItemNew "
                                   "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    const int64_t before = DBOrder::getCount();
    QString uid;
    const SendOrderPojo s = sale("7001");
    const Json refused = send(s, &uid);
    EXPECT_EQ(refused.value("success", ""), "0");
    EXPECT_EQ(DBOrder::getCount(), before) << "a sale kept without its stock";
    EXPECT_FALSE(LanSaleRows::byUid(uid).has_value());
    EXPECT_EQ(stockOf("5"), "10");

    sqldb::exec(db, QStringLiteral("DROP TRIGGER stock_refused"));
    const Json stored = send(s, &uid);
    ASSERT_EQ(stored.value("success", ""), "1");
    EXPECT_EQ(DBOrder::getCount(), before + 1);
    EXPECT_EQ(stockOf("5"), "8.0");

    // Tried again: answered with the stored sale, nothing taken twice.
    const Json again = send(s, &uid);
    EXPECT_EQ(again.value("order_no", ""), stored.value("order_no", "x"));
    EXPECT_EQ(DBOrder::getCount(), before + 1);
    EXPECT_EQ(stockOf("5"), "8.0");
}

// The master's copy of a card takes each canteen sale's amount off what it
// holds, whatever balance the client counter's own copy had.
TEST_F(LanSaleWrites, TheMastersCopyOfACardTakesEachSalesAmount)
{
    KeyConst::saveVal("canteen", true);
    struct Case {
        const char *name;
        std::vector<std::pair<const char *, const char *>> sales; // amount, the client's wallet_bal
        const char *master;
    };
    const Case cases[] = {
        {"two counters, 30 and 20", {{"30.00", "70.00"}, {"20.00", "80.00"}}, "50.00"},
        {"two counters, 60 and 60: the card goes below 0", {{"60.00", "40.00"}, {"60.00", "40.00"}}, "-20.00"},
        {"a sale without a balance from its dialog", {{"25.00", ""}}, "75.00"},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DBCustomer::deleteAllCust();
        CustomerPojo cust;
        cust.id = QStringLiteral("C7");
        cust.name = QStringLiteral("Asha");
        cust.phoneNo = QStringLiteral("9000000007");
        CardPojo card;
        card.id = QStringLiteral("M7");
        card.cardNumber = QStringLiteral("CARD7");
        card.currentBalance = QStringLiteral("100.00");
        cust.cardData = std::vector<CardPojo>{card};
        DBCustomer::addCust(cust);
        for (const auto &[amount, clientBalance] : c.sales) {
            SendOrderPojo s = sale(QStringLiteral("72%1").arg(++n), QString::fromLatin1(amount));
            s.payMode = QStringLiteral("-6");
            s.payModeTxt = QStringLiteral("Wallet");
            s.custPhone = cust.phoneNo;
            s.customerMembershipId = card.id;
            if (*clientBalance) s.walletBal = QString::fromLatin1(clientBalance);
            QString uid;
            ASSERT_EQ(send(s, &uid).value("success", ""), "1");
        }
        const auto found = DBCustomer::searchCustomer(cust.phoneNo.value());
        ASSERT_EQ(found.size(), 1u);
        ASSERT_TRUE(found[0].cardData && !found[0].cardData->empty());
        EXPECT_EQ(found[0].cardData->front().currentBalance.value_or(""), c.master);
    }
}

// A client counter's row that the master's screens rewrite (a cancel, a
// new pay mode) still names its uid and fingerprint: a retry is answered
// with it, and it stays out of the master's own device summary.
TEST_F(LanSaleWrites, ARewrittenClientRowIsStillTheClients)
{
    QString uid;
    const SendOrderPojo s = sale("7301");
    const Json stored = send(s, &uid);
    ASSERT_EQ(stored.value("success", ""), "1");
    const std::optional<LocalOrderPojo> row = LanSaleRows::byUid(uid);
    ASSERT_TRUE(row.has_value());
    const Json before = Json::parse(row->orderdata.value_or("{}").toStdString());

    serverorder::OutboxKey key;
    key.orderNo = QString::fromStdString(stored.value("order_no", ""));
    key.restId = QStringLiteral("204");
    key.restUniqId = QStringLiteral("ABC123");
    key.orderTime = s.orderTime;
    ASSERT_TRUE(serverorder::rewriteOutbox(key, Json{{"pay_mode", "2"}, {"pay_mode_text", "Card"}}));
    ASSERT_TRUE(serverorder::rewriteOutbox(key, Json{{"order_status", "4"}}));

    const std::optional<LocalOrderPojo> after = LanSaleRows::byUid(uid);
    ASSERT_TRUE(after.has_value());
    const Json data = Json::parse(after->orderdata.value_or("{}").toStdString());
    EXPECT_EQ(data.value("order_status", ""), "4");
    EXPECT_EQ(data.value("pay_mode", ""), "2");
    EXPECT_EQ(data.value(LanSaleRows::kUidMember, ""), before.value(LanSaleRows::kUidMember, "x"));
    EXPECT_EQ(data.value(LanSaleRows::kSumMember, ""), before.value(LanSaleRows::kSumMember, "x"));

    const int64_t count = DBOrder::getCount();
    const Json again = send(s, &uid);
    EXPECT_EQ(again.value("success", ""), "1");
    EXPECT_EQ(again.value("order_no", ""), stored.value("order_no", "x"));
    EXPECT_EQ(DBOrder::getCount(), count);

    const auto rows = DBOrder::deviceSummary(QStringLiteral("2026-12-14 00:00:00"), QStringLiteral("2026-12-14 23:59:59"));
    const dayClose::DeviceSummary summary = dayClose::deviceSummary(
        rows, QStringLiteral("204"), QStringLiteral("ABC123"), [](const char *k) { return QString::fromLatin1(k); },
        nullptr, nullptr);
    for (const PayModeSale &p : summary.payments)
        if (p.typeId.value_or("") == dayClose::kTotalSalesKey) EXPECT_EQ(p.sales.value_or(""), "0");
}

} // namespace
