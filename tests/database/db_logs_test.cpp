// The bill reprint log and the customer call log on a real database file.

#include "database/db_bill_reprint_log.h"
#include "database/db_cuisine.h"
#include "database/db_customer_request.h"
#include "helper/clock.h"
#include "database/key_const.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

namespace {

// Runs both logs under a manual clock and fixed settings, so stored times and fallback values can
// be compared as literal text. Before each test the fixture installs the clock and saves the
// outlet, brand and user settings that the log code falls back on. The helpers then build bills
// and log them at chosen times. Raw rows are read back with SQL to check single columns, while the
// report calls return the same rows grouped by bill. The expected row counts need empty tables at
// the start of a test, which the fixture itself does not arrange.
struct LogTest : ::testing::Test {
    ManualClock clock{QDateTime(QDate(2026, 3, 1), QTime(12, 0, 0))};
    void SetUp() override
    {
        Clock::install(&clock);
        KeyConst::saveString("rest_id", QString("R1"));
        KeyConst::saveString("rest_uniq_id", QString("U1"));
        KeyConst::saveString("brand_id", QString("B1"));
        KeyConst::saveString("waiterid", QString("7"));
        KeyConst::saveString("username", QString("anna"));
    }
    // The clock is a member of the fixture and is installed by address, so it has to be taken out
    // before the fixture is destroyed.
    void TearDown() override { Clock::install(nullptr); }

    // Moves the clock before logging, because the print time of a row comes from the installed
    // clock and not from the bill. All times fall on 2026-03-01.
    void reprintAt(const SendOrderPojo &o, QTime t)
    {
        clock.set(QDateTime(QDate(2026, 3, 1), t));
        DBBillReprintLog::logBillReprint(o);
    }
};

// Leaves outlet, brand and user unset on purpose: the log then takes them from the settings, and a
// test overrides just the one it is about.
SendOrderPojo bill(const QString &id, const QString &no)
{
    SendOrderPojo o;
    o.orderId = id;
    o.orderNo = no;
    o.orderType = QStringLiteral("takeaway");
    o.grandTotal = QStringLiteral("99.50");
    o.orderTime = QStringLiteral("2026-03-01 09:00:00");
    return o;
}

// Ordering by id gives insertion order, so index 0 is the row logged first.
std::vector<RowMap> logRows()
{
    return sqldb::query(DBCuisine::db().database(), "SELECT * FROM tbl_bill_reprint_log ORDER BY id");
}

TEST_F(LogTest, RowValuesWithTheirFallbacks)
{
    SendOrderPojo noId; // no id, no user, no outlet: the settings fill in
    // With no order id the timestamp takes its place in order_id, and a table id with no order
    // type makes the row "Dine In".
    noId.orderTimestamp = QStringLiteral("1772359200");
    noId.tableid = QStringLiteral("t4");
    DBBillReprintLog::insertLog(noId);

    SendOrderPojo own = bill("55", "O1-1-000055");
    own.restaurantId = QStringLiteral("R9");
    own.userName = QStringLiteral("ben");
    DBBillReprintLog::insertLog(own);

    const auto rows = logRows();
    ASSERT_EQ(rows.size(), 2u);
    const auto col = [&](size_t i, const char *k) { return rec::valueTextForm(rows[i].get(k)); };
    EXPECT_EQ(col(0, "order_id"), "1772359200");
    EXPECT_EQ(col(0, "order_no"), "");
    EXPECT_EQ(col(0, "order_type"), "Dine In");
    EXPECT_EQ(col(0, "restaurant_id"), "R1");
    EXPECT_EQ(col(0, "brand_id"), "B1");
    EXPECT_EQ(col(0, "user_id"), "7");
    EXPECT_EQ(col(0, "user_name"), "anna");
    EXPECT_EQ(col(0, "bill_amount"), "");
    EXPECT_EQ(col(0, "print_time"), "2026-03-01 12:00:00");
    EXPECT_EQ(col(1, "order_id"), "55");
    EXPECT_EQ(col(1, "restaurant_id"), "R9");
    // The fallback works column by column: this bill brings its own outlet and user, yet the
    // unique outlet id still comes from the settings.
    EXPECT_EQ(col(1, "rest_unique_id"), "U1");
    EXPECT_EQ(col(1, "user_name"), "ben");
    EXPECT_EQ(col(1, "order_time"), "2026-03-01 09:00:00");

    // With neither id nor timestamp the row is still written, with an empty order_id.
    SendOrderPojo none;
    DBBillReprintLog::insertLog(none);
    EXPECT_EQ(rec::valueTextForm(logRows().at(2).get("order_id")), "");
}

TEST(ReprintOrderType, FirstThatApplies)
{
    // The order type wins over the delivery type, then a table, then the platform. A table yields
    // the fixed text "Dine In", not its id "t1".
    struct Case { const char *type, *delivery, *table, *platform, *expected; };
    const Case cases[] = {
        {"takeaway", "home", "t1", "web", "takeaway"},
        {"", "home", "t1", "web", "home"},
        {"", "", "t1", "web", "Dine In"},
        {"", "", "", "web", "web"},
        {nullptr, nullptr, nullptr, nullptr, ""},
    };
    for (const Case &c : cases) {
        SendOrderPojo o;
        // The last case leaves all four fields absent, while the others use empty strings; both
        // count as not given. Only the type is tested for null, so a case must have either all
        // four texts or none.
        if (c.type) {
            o.orderType = c.type;
            o.deliveryType = c.delivery;
            o.tableid = c.table;
            o.platformType = c.platform;
        }
        EXPECT_EQ(DBBillReprintLog::orderTypeOf(o), QString(c.expected)) << c.expected;
    }
}

TEST_F(LogTest, ReportGroupsReprintsOfOneBill)
{
    const SendOrderPojo a = bill("1", "O1-1-000001");
    const SendOrderPojo b = bill("2", "O1-1-000002");
    reprintAt(a, QTime(9, 59, 59)); // before the period
    reprintAt(a, QTime(10, 0, 0));
    reprintAt(a, QTime(11, 15, 0));
    // Same bill, another user: it must count towards bill 1 and not form a group of its own.
    SendOrderPojo byBen = a;
    byBen.userName = QStringLiteral("ben");
    reprintAt(byBen, QTime(10, 30, 0));
    reprintAt(b, QTime(11, 59, 59));
    SendOrderPojo other = bill("3", "X");
    other.brandId = QStringLiteral("B2"); // another brand
    reprintAt(other, QTime(10, 45, 0));
    reprintAt(a, QTime(12, 0, 0)); // after the period

    // Both ends of the period are included. Bill 1 counts 10:00:00, 10:30:00 and 11:15:00, giving
    // 3, and bill 2 is found at exactly 11:59:59.
    const auto rows = DBBillReprintLog::getReport("2026-03-01 10:00:00", "2026-03-01 11:59:59");
    ASSERT_EQ(rows.size(), 2u);
    const auto col = [&](size_t i, const char *k) { return rec::valueTextForm(rows[i].get(k)); };
    EXPECT_EQ(col(0, "order_id"), "2"); // reprinted last comes first
    EXPECT_EQ(col(0, "reprint_count"), "1");
    EXPECT_EQ(col(1, "order_id"), "1");
    EXPECT_EQ(col(1, "reprint_count"), "3");
    EXPECT_EQ(col(1, "last_print_time"), "2026-03-01 11:15:00");
    // The newest print in the period, 11:15, was made under "anna". "ben" is both the last row
    // inserted for this bill within the period and the greater name, so this line fixes the value
    // but does not tell which of the two decides it.
    EXPECT_EQ(col(1, "user_name"), "ben");
    EXPECT_EQ(col(1, "bill_amount"), "99.50");

    // The report filters by the brand in the settings at the time of the call, so switching it
    // hides both B1 bills and shows the one logged with its own brand B2.
    KeyConst::saveString("brand_id", QString("B2"));
    const auto otherBrand = DBBillReprintLog::report("2026-03-01 10:00:00", "2026-03-01 11:59:59");
    ASSERT_EQ(otherBrand.size(), 1u);
    EXPECT_EQ(rec::valueTextForm(otherBrand[0].get("order_no")), "X");
}

TEST_F(LogTest, CustomerCallsAreStoredNew)
{
    // The arguments are message, payload, title, in that order; the column checks below would
    // catch a swap.
    const int64_t id = DBCustomerRequest::insertRequest("Table 4 calls", R"({"table":"4"})", "Waiter call");
    EXPECT_GT(id, 0);
    const auto row = sqldb::queryFirst(DBCuisine::db().database(), "SELECT * FROM tbl_customer_request WHERE id=?", {id});
    ASSERT_TRUE(row);
    EXPECT_EQ(rec::valueTextForm(row->get("title")), "Waiter call");
    EXPECT_EQ(rec::valueTextForm(row->get("message")), "Table 4 calls");
    EXPECT_EQ(rec::valueTextForm(row->get("payload")), R"({"table":"4"})");
    EXPECT_EQ(rec::valueTextForm(row->get("created_at")), "2026-03-01 12:00:00");
    EXPECT_EQ(rec::valueTextForm(row->get("status")), "new");
    EXPECT_EQ(rec::valueTextForm(row->get("rest_id")), "R1");
    EXPECT_EQ(rec::valueTextForm(row->get("rest_uniq_id")), "U1");
}

} // namespace
