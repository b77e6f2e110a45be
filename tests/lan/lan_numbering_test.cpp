// Sales a LAN client sends to this counter and this counter's own sales are
// numbered in one sequence: no two of them share an order number, a token or
// a display token, with or without a paired terminal.

#include "database/db_order.h"
#include "database/key_const.h"
#include "flows/sale_router.h"
#include "helper/clock.h"
#include "model/order_records.h"
#include "model/send_order_pojo.h"
#include "services/waiter_service.h"
#include "support/test_env.h"
#include "lan_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace lantest;

// The caller picks only the time, stamp and cashier; the rest is one Tea line of 1 x 10.00,
// matching both totals. The order number and token start as "provisional", a value no expectation
// contains, so a sale that kept them would fail the test.
SendOrderPojo sale(const QString &time, const QString &stamp, const QString &user)
{
    SendOrderPojo o;
    o.orderNo = QStringLiteral("provisional");
    o.token = QStringLiteral("provisional");
    o.orderTime = time;
    o.orderTimestamp = stamp;
    o.grandTotal = QStringLiteral("10.00");
    o.totalAmt = QStringLiteral("10.00");
    o.userId = user;
    Order line;
    line.dishid = QStringLiteral("11");
    line.dishName = QStringLiteral("Tea");
    line.price = QStringLiteral("10.00");
    line.quantity = QStringLiteral("1");
    o.order = std::vector<Order>{line};
    return o;
}

// The sale travels as JSON inside JSON: the inner object is dumped to a string and carried in
// "msg", so the receiver has to parse twice. The uid goes in as client_uid, the key under which
// lanSale() later looks up the result.
Json retailSale(const SendOrderPojo &s, const std::string &uid)
{
    Json inner = Json::object();
    inner["rest_id"] = "204";
    inner["rest_uniq_id"] = "ABC123";
    inner["client_uid"] = uid;
    inner["sale"] = s.toJson(true);
    Json msg = Json::object();
    msg["key"] = "retailSale";
    msg["user_ip"] = "ip-" + uid;
    // Same device name as the registration sent in SetUp().
    msg["device_id"] = "till-2";
    msg["msg"] = inner.dump();
    return msg;
}

// All three stay empty when a sale fails, and an empty string matches none of the expected values.
struct Numbers {
    std::string orderNo, token, display;
};

class LanNumbering : public ::testing::Test {
protected:
    void SetUp() override
    {
        KeyConst::saveString("rest_id", QStringLiteral("204"));
        KeyConst::saveString("rest_uniq_id", QStringLiteral("ABC123"));
        KeyConst::saveString("brand_id", QStringLiteral("5"));
        KeyConst::saveString("captain_port", QStringLiteral("0"));
        // The master's own cashier; the client counter's is 23.
        KeyConst::saveString("waiterid", QStringLiteral("101"));
        KeyConst::saveVal("allow_dt", true);
        // Time stands still at 12:30 on 14 December 2026, so the date at the front of the unpaired
        // order numbers, 141226, is the same in each run.
        clock.setAutoAdvance(false);
        Clock::install(&clock);
        svc = std::make_unique<WaiterService>();
        svc->initState(true);
        ASSERT_TRUE(svc->running);
        // The configured port is 0, so the real one is known only once the service runs.
        counter = std::make_unique<Peer>(svc->boundPort());
        Json reg = registration("till-2");
        reg.erase("device_model");
        counter->send(reg);
        counter->send(Json{{"key", "check_connection"}, {"ip", "registered"}});
        // Waiting for this reply keeps a test from sending sales before the service has answered
        // the newly registered counter.
        ASSERT_TRUE(testenv::waitUntil([&] { return counter->find("checkConnectionResult", "registered").has_value(); }));
    }
    void TearDown() override
    {
        // The client goes before the service it talks to, and the clock is uninstalled last, so
        // the service never outlives the installed clock.
        counter.reset();
        svc.reset();
        Clock::install(nullptr);
    }

    // Sends one sale as cashier 23 and waits until the service holds a result for its uid. The uid
    // must be new to this service: an older entry would end the wait at once and return that
    // sale's numbers.
    Numbers lanSale(const QString &time, const std::string &uid)
    {
        counter->send(retailSale(sale(time, QString::fromStdString(uid), QStringLiteral("23")), uid));
        // EXPECT rather than ASSERT, because ASSERT can't be used in a function that returns a
        // value; the check below then leaves with empty Numbers.
        EXPECT_TRUE(testenv::waitUntil([&] { return svc->retailResults().count(QString::fromStdString(uid)) == 1; }))
            << uid;
        if (!svc->retailResults().count(QString::fromStdString(uid))) return {};
        const Json &r = svc->retailResults().at(QString::fromStdString(uid));
        return {r.value("order_no", ""), r.value("token", ""), r.value("display_token", "")};
    }

    // This counter's checkout stores its sale the way the payment dialog does.
    Numbers ownSale(const QString &time, const QString &stamp)
    {
        SendOrderPojo record = sale(time, stamp, QStringLiteral("101"));
        const std::optional<InvoiceAllocation> a =
            testenv::run(SaleRouter::storeLocal(record, false, QStringLiteral("101"), true, nullptr));
        EXPECT_TRUE(a.has_value());
        if (!a) return {};
        return {ss(a->orderNo), ss(a->token), ss(a->displayToken)};
    }

    // Declared first so that it is destroyed last, after the service and the client.
    ManualClock clock{QDateTime(QDate(2026, 12, 14), QTime(12, 30))};
    std::unique_ptr<WaiterService> svc;
    std::unique_ptr<Peer> counter;
};

// Own sale comes third, between LAN sales, so a separate sequence on either side would show: it
// must get 3 and the next LAN sale 4.
TEST_F(LanNumbering, LanSalesAndOwnSalesNeverShareANumberOrAToken)
{
    struct Case {
        const char *name;
        QString terminal; // terminal_id: "" before pairing
        // Compared in the order of sale, while the tokens are compared only as a set.
        std::vector<std::string> orderNos;
        std::set<std::string> tokens;
    };
    // Unpaired, 141226204-101-3 is the date, rest_id 204, the master's cashier 101 and the count,
    // even for LAN sales rung up by cashier 23. Paired, O31-T2-000003 is built from the outlet id
    // and terminal code instead.
    const Case cases[] = {
        {"no terminal", QString(), {"141226204-101-1", "141226204-101-2", "141226204-101-3", "141226204-101-4"},
         {"1011", "1012", "1013", "1014"}},
        {"paired terminal", QStringLiteral("1"), {"O31-T2-000001", "O31-T2-000002", "O31-T2-000003", "O31-T2-000004"},
         {"T2-1", "T2-2", "T2-3", "T2-4"}},
    };
    int round = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases expect counting to start at 1, so the rows and the saved counters of the
        // previous round have to go.
        DBOrder::deleteAll();
        for (const char *k : {"order_token", "given_order_no", "given_order_no_of_101", "given_order_time", "display_token", "dt_date"})
            KeyConst::saveString(k, QString());
        KeyConst::saveString("terminal_id", c.terminal);
        // Outlet and code are set in both cases; only terminal_id differs, so it alone decides the
        // form of the number.
        KeyConst::saveString("terminal_outlet_id", QStringLiteral("31"));
        KeyConst::saveString("terminal_code", QStringLiteral("T2"));
        // Both rounds share one service and its results, so the tag keeps their uids apart, as in
        // lan-a-1 and lan-a-2.
        const std::string tag = std::to_string(++round);

        std::vector<Numbers> all;
        all.push_back(lanSale(QStringLiteral("2026-12-14 12:00:00"), "lan-a-" + tag));
        all.push_back(lanSale(QStringLiteral("2026-12-14 12:01:00"), "lan-b-" + tag));
        all.push_back(ownSale(QStringLiteral("2026-12-14 12:02:00"), QStringLiteral("own-") + QString::fromStdString(tag)));
        all.push_back(lanSale(QStringLiteral("2026-12-14 12:03:00"), "lan-c-" + tag));

        // A repeated value collapses in a set, so a size of 4 means four different numbers.
        std::set<std::string> numbers, tokens, displays;
        std::vector<std::string> inOrder;
        for (const Numbers &n : all) {
            numbers.insert(n.orderNo);
            tokens.insert(n.token);
            displays.insert(n.display);
            inOrder.push_back(n.orderNo);
        }
        EXPECT_EQ(numbers.size(), 4u);
        EXPECT_EQ(tokens, c.tokens);
        EXPECT_EQ(displays, (std::set<std::string>{"0001", "0002", "0003", "0004"}));
        EXPECT_EQ(inOrder, c.orderNos);

        // Four rows; the LAN sales keep the client's cashier in the sale.
        EXPECT_EQ(DBOrder::getCount(), 4);
        for (const LocalOrderPojo &row : DBOrder::getOrders(1)) {
            const Json stored = Json::parse(row.orderdata.value_or("{}").toStdString());
            // sale() stored the stamp as order_timestamp, so the "own-" prefix tells this
            // counter's row from the LAN ones.
            const bool own = stored.value("order_timestamp", "").rfind("own-", 0) == 0;
            EXPECT_EQ(stored.value("user_id", ""), own ? "101" : "23") << stored.value("order_no", "");
        }
    }
}

} // namespace
