// Order, terminal and estimate numbering on a real database file.

#include "database/db_estimate_order.h"
#include "database/db_order.h"
#include "helper/clock.h"
#include "rules/generate_token.h"
#include "database/key_const.h"
#include "model/order_records.h"
#include "model/send_order_pojo.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Checks how the next order, terminal and estimate numbers follow from the clock, the stored sales
// and the saved settings. The tests store rows, set the settings and the time, ask a GenerateToken
// and compare the resulting texts. An order number such as 141226204-17-58 is the day 14-12-26,
// outlet 204, user 17 and sequence 58; its token 1758 is user and sequence joined. Rows and
// settings outlast a single case, so the looped tests empty the order table before each one.
QDateTime at(const char *text) { return QDateTime::fromString(QString::fromLatin1(text), "yyyy-MM-dd HH:mm:ss"); }

// One sale to put into the order table. The case tables fill it by position, so the order of the
// fields matters; a row that names no user belongs to user 17, the fixture's own.
struct StoredSale {
    const char *orderNo;
    const char *displayToken; // nullptr: no member
    const char *time;
    const char *user = "17";
};

// Number and display token go inside the order's JSON, time and user beside it. The
// order_timestamp is the same "1" in every row, so it cannot tell an older sale from a newer one.
void store(const StoredSale &s)
{
    Json o = Json::object();
    o["order_no"] = s.orderNo;
    if (s.displayToken) o["display_token"] = s.displayToken;
    o["order_timestamp"] = "1";
    DBOrder::addOrder(LocalOrderPojo(QStringLiteral("no"), rec::dump(o), QString::fromLatin1(s.time),
                                     QString::fromLatin1(s.user)));
}

// Saves the outlet and user ids that go into the numbers and installs a manual clock. The clock is
// a member of the fixture, so TearDown has to take it out again: otherwise the installed pointer
// would outlive the object.
class Numbering : public ::testing::Test {
protected:
    void SetUp() override
    {
        Clock::install(&clock);
        KeyConst::saveString("rest_id", QStringLiteral("204"));
        KeyConst::saveString("waiterid", QStringLiteral("17"));
        KeyConst::saveString("rest_uniq_id", QStringLiteral("ABC123"));
    }
    void TearDown() override { Clock::install(nullptr); }

    // Each call uses a new generator, so whatever two calls share has to come from the database,
    // the settings or the clock.
    TokenMap next()
    {
        GenerateToken g;
        return testenv::run(g.generateToken());
    }

    ManualClock clock;
};

// The moment of the call, the sales and settings found then, and the three texts expected.
// `twoDigits` picks display tokens of 01 to 99 instead of 0001 to 9999.
struct Case {
    const char *name;
    const char *now;
    std::vector<StoredSale> rows;
    std::vector<std::pair<const char *, const char *>> settings;
    bool twoDigits;
    const char *orderNo;
    const char *token;
    const char *display;
};

// The sequence and the display number are two separate counts. The sequence runs on through the
// numbering year, the display number starts again each day: after 131226204-17-57 with display
// 0031, the first sale of 14 December gets 58 and 0001, the next one 59 and 0002.
TEST_F(Numbering, OrderNumberTokenAndDisplayToken)
{
    // The edges are exact. At 2026-04-01 00:00:00 the earlier form, which repeats the user id
    // after the outlet (01042620417-17-1), is still given, one second later the current one. A row
    // of 23:59:30 on 31 December is already outside the year, so a call at 23:59:45 begins again
    // at 1. After 999999 the sequence returns to 1 while the display number simply goes on, from
    // 0004 to 0005.
    const std::vector<Case> cases = {
        {"first sale at the change of form keeps the earlier form", "2026-04-01 00:00:00", {}, {}, false,
         "01042620417-17-1", "171", "0001"},
        {"one second later the current form", "2026-04-01 00:00:01", {}, {}, false, "010426204-17-1", "171", "0001"},
        {"first sale in two-digit mode", "2026-05-02 09:00:00", {}, {}, true, "020526204-17-1", "171", "01"},
        {"yesterday's sale: sequence goes on, display starts again", "2026-12-14 10:00:00",
         {{"131226204-17-57", "0031", "2026-12-13 18:00:00"}}, {}, false, "141226204-17-58", "1758", "0001"},
        {"later the same day, with the settings the checkout wrote", "2026-12-14 10:05:00",
         {{"131226204-17-57", "0031", "2026-12-13 18:00:00"}, {"141226204-17-58", "0001", "2026-12-14 10:00:00"}},
         {{"order_token", "141226204-17-58"}, {"display_token", "0001"}, {"dt_date", "2026-12-14 10:00:00"}}, false,
         "141226204-17-59", "1759", "0002"},
        {"earlier form before the change date", "2026-03-15 11:00:00",
         {{"14032620417-17-9", "0003", "2026-03-14 11:00:00"}}, {}, false, "15032620417-17-10", "1710", "0001"},
        {"display padding below 100", "2026-12-14 12:00:00", {{"141226204-17-9", "0009", "2026-12-14 11:00:00"}}, {},
         false, "141226204-17-10", "1710", "0010"},
        {"display padding in two-digit mode", "2026-12-14 12:00:00", {{"141226204-17-9", "09", "2026-12-14 11:00:00"}},
         {}, true, "141226204-17-10", "1710", "10"},
        {"two-digit display wraps after 99", "2026-12-14 12:00:00", {{"141226204-17-120", "99", "2026-12-14 11:00:00"}},
         {}, true, "141226204-17-121", "17121", "01"},
        {"four-digit display wraps after 9999", "2026-12-14 12:00:00",
         {{"141226204-17-120", "9999", "2026-12-14 11:00:00"}}, {}, false, "141226204-17-121", "17121", "0001"},
        {"sequence wraps after 999999", "2026-12-14 12:00:00", {{"141226204-17-999999", "0004", "2026-12-14 11:00:00"}},
         {}, false, "141226204-17-1", "171", "0005"},
        {"a sequence starting with the user id is read whole", "2026-12-14 12:00:00",
         {{"141226204-17-170", nullptr, "2026-12-13 11:00:00"}}, {}, false, "141226204-17-171", "17171", "0001"},
        {"april year: 31 March sale does not carry into April", "2026-04-01 10:00:00",
         {{"31032620417-17-40", "0007", "2026-03-31 23:30:00"}}, {{"financial_year", "april"}}, false,
         "010426204-17-1", "171", "0001"},
        {"calendar year: 31 March sale carries into April", "2026-04-01 10:00:00",
         {{"31032620417-17-40", "0007", "2026-03-31 23:30:00"}}, {}, false, "010426204-17-41", "1741", "0001"},
        {"april year: a January call belongs to the year begun last April", "2027-01-10 10:00:00",
         {{"301226204-17-40", "0007", "2026-12-30 10:00:00"}}, {{"financial_year", "april"}}, false,
         "100127204-17-41", "1741", "0001"},
        {"new calendar year starts again", "2027-01-01 08:00:00", {{"311226204-17-40", "0007", "2026-12-31 20:00:00"}},
         {}, false, "010127204-17-1", "171", "0001"},
        {"a sale after the year's last minute is out of the year", "2026-12-31 23:59:45",
         {{"311226204-17-40", "0007", "2026-12-31 23:59:30"}}, {}, false, "311226204-17-1", "171", "0001"},
        {"retired prefix in the newest row is ignored", "2026-12-14 12:00:00",
         {{"ABC20417-17-55", "0030", "2026-12-14 11:00:00"}}, {}, false, "141226204-17-1", "171", "0001"},
        {"retired prefix in order_token also drops the display setting", "2026-12-14 12:00:00", {},
         {{"order_token", "ABC20417-17-80"}, {"display_token", "0040"}, {"dt_date", "2026-12-14 11:00:00"}}, false,
         "141226204-17-1", "171", "0001"},
        {"display setting of yesterday is ignored, today's row counts", "2026-12-14 12:00:00",
         {{"141226204-17-5", "0003", "2026-12-14 09:00:00"}}, {{"display_token", "0040"}, {"dt_date", "2026-12-13 20:00:00"}},
         false, "141226204-17-6", "176", "0004"},
        {"display setting of yesterday with only yesterday's row", "2026-12-14 12:00:00",
         {{"131226204-17-5", "0040", "2026-12-13 20:00:00"}},
         {{"order_token", "131226204-17-5"}, {"display_token", "0040"}, {"dt_date", "2026-12-13 20:00:00"}}, false,
         "141226204-17-6", "176", "0001"},
        {"a later sale of another user on the counter counts through the settings", "2026-12-14 12:00:00",
         {{"141226204-17-5", "0003", "2026-12-14 09:00:00"}},
         {{"order_token", "141226204-18-70"}, {"display_token", "0012"}, {"dt_date", "2026-12-14 11:00:00"}}, false,
         "141226204-17-71", "1771", "0013"},
        {"settings older than today's row leave the row's display number", "2026-12-14 12:00:00",
         {{"141226204-17-5", "0003", "2026-12-14 11:00:00"}},
         {{"order_token", "141226204-17-4"}, {"display_token", "0002"}, {"dt_date", "2026-12-14 09:00:00"}}, false,
         "141226204-17-6", "176", "0004"},
        {"order_token of another numbering year gives nothing", "2026-12-14 12:00:00", {},
         {{"order_token", "141225204-17-70"}, {"display_token", "0012"}, {"dt_date", "2026-12-14 11:00:00"}}, false,
         "141226204-17-1", "171", "0001"},
        {"another user's rows are not this user's", "2026-12-14 12:00:00",
         {{"141226204-18-30", "0009", "2026-12-14 11:00:00", "18"}}, {}, false, "141226204-17-1", "171", "0001"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DBOrder::deleteAll();
        for (const char *k : {"order_token", "display_token", "dt_date", "financial_year"})
            KeyConst::saveString(k, QString());
        clock.set(at(c.now));
        for (const StoredSale &s : c.rows) store(s);
        // The settings are a second source beside the rows. With a row at 5, an order_token ending
        // in 70 leads to 71, even though 70 was another user's; one ending in 4 leaves the row in
        // charge and gives 6.
        for (const auto &[k, v] : c.settings) KeyConst::saveString(k, QString::fromLatin1(v));
        KeyConst::saveVal("2digit_displaytoken", c.twoDigits);

        const TokenMap m = next();
        EXPECT_EQ(m.value("orderno"), c.orderNo);
        EXPECT_EQ(m.value("token"), c.token);
        EXPECT_EQ(m.value("display_token"), c.display);
    }
}

// Asking for a number reserves nothing: the generator stores no sale, so the table still has one
// row and both calls give 6.
TEST_F(Numbering, CallsWithoutAStoredSaleGiveTheSameNumbers)
{
    clock.set(at("2026-12-14 12:00:00"));
    store({"141226204-17-5", "0003", "2026-12-14 11:00:00"});
    const TokenMap a = next();
    const TokenMap b = next();
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.value("orderno"), "141226204-17-6");
    EXPECT_EQ(DBOrder::getCount(), 1);
}

// The fields hold plain integers, without user id or padding: 41 + 1 and 7 + 1, as the row is of
// the same day.
TEST_F(Numbering, GeneratorKeepsTheValuesOfItsLastCall)
{
    clock.set(at("2026-12-14 12:00:00"));
    store({"141226204-17-41", "0007", "2026-12-14 11:00:00"});
    GenerateToken g;
    testenv::run(g.generateToken());
    EXPECT_EQ(g.sequence, 42);
    EXPECT_EQ(g.displayNo, 8);
}

// A newest sale that cannot be read stops the call, where falling back to 1 could repeat numbers
// already stored. The terminal count further down behaves differently and starts at 1.
TEST_F(Numbering, UnreadableNewestRowFailsTheCall)
{
    clock.set(at("2026-12-14 12:00:00"));
    struct Bad {
        const char *name;
        StoredSale row;
    };
    // Each row spoils one value and leaves the other two good, so the throw can be put down to
    // that value.
    const std::vector<Bad> bad = {
        {"time not in the stored form", {"141226204-17-5", "0003", "14/12/2026 11:00"}},
        {"sequence not a whole number", {"141226204-17-5x", "0003", "2026-12-14 11:00:00"}},
        {"display token not a whole number", {"141226204-17-5", "A3", "2026-12-14 11:00:00"}},
    };
    for (const Bad &b : bad) {
        SCOPED_TRACE(b.name);
        DBOrder::deleteAll();
        store(b.row);
        GenerateToken g;
        EXPECT_ANY_THROW(g.generateTokenNow());
    }
    DBOrder::deleteAll();
    DBOrder::addOrder(LocalOrderPojo(QStringLiteral("no"), QStringLiteral("{not json"),
                                     QStringLiteral("2026-12-14 11:00:00"), QStringLiteral("17")));
    GenerateToken g;
    EXPECT_ANY_THROW(g.generateTokenNow());
}

// A stored last order number whose sequence cannot be read (stored before
// such values were refused) is passed over: numbering goes on from the
// stored sales instead of stopping every sale.
TEST_F(Numbering, AnUnreadableOrderTokenSettingIsPassedOver)
{
    clock.set(at("2026-12-14 12:00:00"));
    // The row at 5 leads to 6, whereas a 12 read out of one of these texts would lead to 13.
    // Getting 6 therefore shows that the setting was left out and the row counted.
    for (const char *token : {"141226204-17-12A", "141226204-17-W12", "141226204-17-12.0", "141226-R/12"}) {
        SCOPED_TRACE(token);
        DBOrder::deleteAll();
        store({"141226204-17-5", "0003", "2026-12-14 11:00:00"});
        KeyConst::saveString("order_token", QString::fromLatin1(token));
        GenerateToken g;
        TokenMap m;
        EXPECT_NO_THROW(m = g.generateTokenNow());
        EXPECT_EQ(m.value("orderno"), "141226204-17-6");
        EXPECT_FALSE(GenerateToken::readableOrderNo(QString::fromLatin1(token)));
    }
    // A setting that holds nothing passes as readable, and so does a bare number without dashes.
    for (const char *readable : {"", "null", "141226204-17-12", "40"}) EXPECT_TRUE(GenerateToken::readableOrderNo(readable)) << readable;
}

// A terminal number is O with the outlet id, the terminal code and six digits, counted within a
// year that begins on 1 April. The time is handed in as an argument, so this test does not set the
// clock.
TEST_F(Numbering, TerminalNumbers)
{
    KeyConst::saveString("terminal_outlet_id", QStringLiteral("31"));
    KeyConst::saveString("terminal_code", QStringLiteral("T2"));
    struct TCase {
        const char *name;
        const char *now;
        std::vector<StoredSale> rows;
        const char *expected;
    };
    // Rows of this outlet and terminal count from the year's 1 April on, with no upper limit. So
    // on 31 March 2027 a 6 stamped 1 April still leads to 7, while on 1 April the 500 and 501
    // stamped 31 March are left out and 2 leads to 3. An unreadable sequence or time makes the
    // count begin at 1.
    const std::vector<TCase> cases = {
        {"no terminal sale yet", "2026-12-14 12:00:00", {}, "O31-T2-000001"},
        {"next after 124", "2026-12-14 12:00:00", {{"O31-T2-000124", "0001", "2026-12-13 12:00:00"}}, "O31-T2-000125"},
        {"another terminal's numbers do not count", "2026-12-14 12:00:00",
         {{"O31-T2-000124", "0001", "2026-12-13 12:00:00"}, {"O31-T3-000500", "0001", "2026-12-14 11:00:00"}},
         "O31-T2-000125"},
        {"April starts again", "2027-04-01 00:00:05", {{"O31-T2-000124", "0001", "2027-03-31 23:00:00"}},
         "O31-T2-000001"},
        // Stamped in this year's last second: counted in this year, never given again.
        {"last second of March goes on counting", "2027-03-31 23:59:59",
         {{"O31-T2-000124", "0001", "2027-03-31 23:59:59"}}, "O31-T2-000125"},
        // The clock put back across 1 April: the numbers given while it ran
        // ahead are this terminal's too.
        {"clock put back from 1 April to 31 March", "2027-03-31 10:00:00",
         {{"O31-T2-000005", "0001", "2027-03-30 18:00:00"}, {"O31-T2-000006", "0001", "2027-04-01 09:00:00"}},
         "O31-T2-000007"},
        {"clock put back a year", "2026-12-14 12:00:00",
         {{"O31-T2-000005", "0001", "2026-12-13 12:00:00"}, {"O31-T2-000006", "0001", "2027-12-14 11:00:00"}},
         "O31-T2-000007"},
        // 1 April reached after the clock ran ahead into it and was put
        // right: the count restarts after the numbers already given in it.
        {"April reached again after a clock ran ahead", "2027-04-01 10:00:00",
         {{"O31-T2-000500", "0001", "2027-03-31 23:50:00"}, {"O31-T2-000001", "0001", "2027-04-01 00:01:00"},
          {"O31-T2-000002", "0001", "2027-04-01 00:02:00"}, {"O31-T2-000501", "0001", "2027-03-31 23:58:00"}},
         "O31-T2-000003"},
        {"a January sale belongs to last April's year", "2027-01-05 10:00:00",
         {{"O31-T2-000124", "0001", "2026-11-01 10:00:00"}}, "O31-T2-000125"},
        {"unparsable sequence", "2026-12-14 12:00:00", {{"O31-T2-12a", "0001", "2026-12-13 12:00:00"}}, "O31-T2-000001"},
        {"unreadable time", "2026-12-14 12:00:00", {{"O31-T2-000124", "0001", "yesterday"}}, "O31-T2-000001"},
        {"wraps after 999999", "2026-12-14 12:00:00", {{"O31-T2-999999", "0001", "2026-12-13 12:00:00"}},
         "O31-T2-000001"},
        {"zero gives 1", "2026-12-14 12:00:00", {{"O31-T2-000000", "0001", "2026-12-13 12:00:00"}}, "O31-T2-000001"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        DBOrder::deleteAll();
        for (const StoredSale &s : c.rows) store(s);
        GenerateToken g;
        EXPECT_EQ(testenv::run(g.buildTerminalOrderNo(at(c.now))), c.expected);
    }
}

// A paired terminal's token follows its own count, as its bill number does.
TEST_F(Numbering, TerminalFormReplacesTheOrderNumberAndTheToken)
{
    KeyConst::saveString("terminal_id", QStringLiteral("9"));
    KeyConst::saveString("terminal_outlet_id", QStringLiteral("31"));
    KeyConst::saveString("terminal_code", QStringLiteral("T2"));
    clock.set(at("2026-12-14 12:00:00"));
    // Another user's terminal sale numbered the terminal; this user's own
    // sequence stands at 7 through the settings.
    store({"O31-T2-000124", "0001", "2026-12-14 11:00:00", "18"});
    // By the ordinary form this setting would give 141226204-17-8 and token 178, so the two forms
    // cannot be mistaken for each other.
    KeyConst::saveString("order_token", QStringLiteral("141226204-17-7"));
    const TokenMap m = next();
    EXPECT_EQ(m.value("orderno"), "O31-T2-000125");
    EXPECT_EQ(m.value("token"), "T2-125");
}

// Estimates have a count of their own, read from their own table. Their numbers keep the user id
// after the outlet even in December 2026, when order numbers no longer have it there.
TEST_F(Numbering, EstimateNumbers)
{
    auto storeEstimate = [](const char *no, const char *time, const char *display, const char *outlet = "204") {
        SendOrderPojo e;
        e.orderNo = QString::fromLatin1(no);
        e.orderTime = QString::fromLatin1(time);
        e.displayToken = QString::fromLatin1(display);
        e.userId = QStringLiteral("17");
        e.restaurantId = QString::fromLatin1(outlet);
        e.restUniqueId = QStringLiteral("ABC123");
        e.order = std::vector<Order>{};
        DbEstimateOrder::addOrder(e);
    };
    auto nextEstimate = [] {
        GenerateToken g;
        return testenv::run(g.generateEstimateToken());
    };

    clock.set(at("2026-12-14 12:00:00"));
    TokenMap m = nextEstimate();
    EXPECT_EQ(m.value("orderno"), "est_14122620417-17-1");
    EXPECT_EQ(m.value("token"), "171");
    EXPECT_EQ(m.value("display_token"), "0001");

    storeEstimate("est_14122620417-17-2", "2026-12-14 10:00:00", "0002");
    m = nextEstimate();
    EXPECT_EQ(m.value("orderno"), "est_14122620417-17-3");
    EXPECT_EQ(m.value("token"), "173");
    EXPECT_EQ(m.value("display_token"), "0003");

    // Another outlet's estimate is not this outlet's.
    storeEstimate("est_14122699917-17-50", "2026-12-14 11:00:00", "0050", "999");
    // The other outlet's estimate is the newer one, 11:00 against 10:00, and has 50; without the
    // check on the outlet the answer would be 51.
    EXPECT_EQ(nextEstimate().value("orderno"), "est_14122620417-17-3");

    // Next day: the sequence goes on, the display number starts again.
    clock.set(at("2026-12-15 09:00:00"));
    // The newest own estimate is still the 2 of the day before, as asking stores nothing; hence 3
    // once more.
    m = nextEstimate();
    EXPECT_EQ(m.value("orderno"), "est_15122620417-17-3");
    EXPECT_EQ(m.value("display_token"), "0001");

    // New calendar year, also with an estimate of the year before (no
    // change of form for estimates).
    clock.set(at("2027-01-01 09:00:00"));
    EXPECT_EQ(nextEstimate().value("orderno"), "est_01012720417-17-1");

    // The clock goes back into 2026 so that the row stored next lies in the same year as the call.
    // Estimates wrap one digit earlier than orders: after 99999 comes 1, not 100000.
    clock.set(at("2026-12-20 09:00:00"));
    storeEstimate("est_20122620417-17-99999", "2026-12-20 08:00:00", "0001");
    EXPECT_EQ(nextEstimate().value("orderno"), "est_20122620417-17-1");
}

} // namespace
