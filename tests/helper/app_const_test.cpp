// Process-wide state: date presets on a fixed clock, exchange reset, device id,
// connectivity and the advertisement folder.

#include "helper/app_const.h"
#include "helper/clock.h"
#include "platform/device_info.h"
#include "support/fake_connectivity.h"
#include "support/fake_device_info.h"
#include "support/test_env.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <gtest/gtest.h>

namespace {

// Installs a hand-set clock for as long as the object lives. The clock is a member and only its
// address is handed over; the destructor body runs before members are destroyed, so the pointer is
// taken back while the clock still exists. Scopes do not nest: when an inner one ends it installs
// nullptr, and the outer date is no longer in force.
struct ClockScope {
    ManualClock clock;
    explicit ClockScope(QDate d) : clock(QDateTime(d, QTime(10, 30))) { Clock::install(&clock); }
    ~ClockScope() { Clock::install(nullptr); }
};

TEST(AppConstDates, PresetsOnAFixedClock)
{
    struct Case { QDate today; const char *duration, *start, *end; };
    // Weeks run from Sunday to Saturday, both ends included. Wednesday 15 May 2024 goes back three
    // days to the 12th and on three days to the 18th. For last_month the day of the month must not
    // carry over: 31 March has no counterpart in February, yet the answer is 1 to 29 February.
    const Case cases[] = {
        {{2024, 5, 15}, "this_week", "2024-05-12", "2024-05-18"},   // Wednesday
        {{2024, 5, 19}, "this_week", "2024-05-19", "2024-05-25"},   // Sunday: the week it starts
        {{2024, 5, 18}, "this_week", "2024-05-12", "2024-05-18"},   // Saturday
        {{2024, 5, 13}, "this_week", "2024-05-12", "2024-05-18"},   // Monday
        {{2024, 1, 3}, "this_week", "2023-12-31", "2024-01-06"},    // across a year
        {{2024, 3, 1}, "yesterday", "2024-02-29", "2024-02-29"},
        {{2023, 3, 1}, "yesterday", "2023-02-28", "2023-02-28"},
        {{2024, 1, 1}, "yesterday", "2023-12-31", "2023-12-31"},
        {{2024, 1, 20}, "last_month", "2023-12-01", "2023-12-31"},
        {{2024, 3, 31}, "last_month", "2024-02-01", "2024-02-29"},
        {{2023, 2, 10}, "this_month", "2023-02-01", "2023-02-28"},
        {{2024, 2, 29}, "this_month", "2024-02-01", "2024-02-29"},
        {{2024, 12, 31}, "this_month", "2024-12-01", "2024-12-31"},
        {{2024, 4, 30}, "this_month", "2024-04-01", "2024-04-30"},
        {{2024, 5, 15}, "today", "2024-05-15", "2024-05-15"},
        {{2024, 5, 15}, "", "2024-05-15", "2024-05-15"},
    };
    for (const Case &c : cases) {
        // A new scope for each row, destroyed at the end of the pass, so no row sees the date of
        // the one before.
        ClockScope scope(c.today);
        const auto r = appconst::getDates(c.duration);
        EXPECT_EQ(r.value("start"), QString(c.start)) << c.duration << " " << c.today.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(r.value("end"), QString(c.end)) << c.duration << " " << c.today.toString(Qt::ISODate).toStdString();
        // The preset comes back as it was given, even the empty one, which yields the same dates
        // as "today" but is not renamed to it.
        EXPECT_EQ(r.value("duration"), QString(c.duration));
        // An exact count, so an extra entry in the result fails as well as a missing one.
        EXPECT_EQ(r.size(), 3);
    }
}

TEST(AppConstDates, ThisWeekHoldsTodayOnEveryWeekday)
{
    // Sunday 31 December 2023 to Saturday 6 January 2024, then the next Sunday.
    struct Case { QDate today; const char *start, *end; };
    // Eight days in a row: the first seven must all give the same week although the year changes
    // after the first, and the eighth must move both ends on by seven days.
    const Case cases[] = {
        {{2023, 12, 31}, "2023-12-31", "2024-01-06"}, {{2024, 1, 1}, "2023-12-31", "2024-01-06"},
        {{2024, 1, 2}, "2023-12-31", "2024-01-06"},   {{2024, 1, 3}, "2023-12-31", "2024-01-06"},
        {{2024, 1, 4}, "2023-12-31", "2024-01-06"},   {{2024, 1, 5}, "2023-12-31", "2024-01-06"},
        {{2024, 1, 6}, "2023-12-31", "2024-01-06"},   {{2024, 1, 7}, "2024-01-07", "2024-01-13"},
    };
    for (const Case &c : cases) {
        // Adds the weekday to any failure message in this pass, in English whatever the machine's
        // locale is.
        SCOPED_TRACE(QLocale(QLocale::English).toString(c.today, "dddd yyyy-MM-dd").toStdString());
        ClockScope scope(c.today);
        // Just before midnight is still the same day.
        scope.clock.set(QDateTime(c.today, QTime(23, 59, 59)));
        const auto r = appconst::getDates("this_week");
        EXPECT_EQ(r.value("start"), QString(c.start));
        EXPECT_EQ(r.value("end"), QString(c.end));
        // Parsing the result back checks the rule itself and not just the table: a mistyped
        // expected date could agree with a wrong result, but it would still have to be a Sunday on
        // or before today.
        const QDate start = QDate::fromString(r.value("start"), Qt::ISODate);
        EXPECT_EQ(start.dayOfWeek(), Qt::Sunday);
        EXPECT_LE(start, c.today);
        EXPECT_GE(QDate::fromString(r.value("end"), Qt::ISODate), c.today);
    }
}

TEST(AppConst, ClearExchangeRestoresStartValues)
{
    // Every field gets a value other than its start value first, so one that clearExchange()
    // forgets shows up below.
    AppConst::exchangeActive = true;
    AppConst::exchangeOrderId = 991;
    AppConst::exchangeBillNo = "B-7";
    AppConst::exchangeReturnedItems = {QVariantMap{{"dish_id", "4"}}};
    AppConst::exchangeReturnTotal = 12.5;
    AppConst::exchangeCustId = "c1";
    AppConst::exchangeCustName = "Asha";
    // QList shares its data between copies until one of them changes. Emptying the static list
    // must therefore leave this copy with its one item, which matters to code that took the list
    // before the reset.
    const QList<QVariantMap> handedOut = AppConst::exchangeReturnedItems;

    AppConst::clearExchange();
    EXPECT_FALSE(AppConst::exchangeActive);
    EXPECT_EQ(AppConst::exchangeOrderId, 0);
    EXPECT_EQ(AppConst::exchangeBillNo, "");
    EXPECT_TRUE(AppConst::exchangeReturnedItems.isEmpty());
    EXPECT_EQ(AppConst::exchangeReturnTotal, 0.0);
    EXPECT_EQ(AppConst::exchangeCustId, "");
    EXPECT_EQ(AppConst::exchangeCustName, "");
    EXPECT_EQ(handedOut.size(), 1); // an earlier copy keeps its items
}

TEST(AppConst, TemplatesAndDeviceId)
{
    // Compared only as far as "http", so the address that follows can change without touching this
    // test.
    EXPECT_TRUE(AppConst::share().startsWith(
        "Checkout this Amazing Cloud Based Point of Sale App! Download Velna POS Now! http"));
    // Compared exactly: the double-brace markers and the space before each line break are part of
    // the template, and code that fills it in has to look for the same markers.
    EXPECT_EQ(AppConst::sendBillFormat(),
              "Thank you for visiting {{brandname}} \nInvoice Amount:{{amount}} \nOrder Number:{{order_no}} \n");

    {
        // The block limits the fake's life, so the next one starts with its own id and its own
        // count.
        FakeDeviceInfo info("TILL-03");
        EXPECT_EQ(AppConst::getDeviceId(), "TILL-03");
        EXPECT_EQ(AppConst::getDeviceId(), "TILL-03");
        EXPECT_EQ(info.asked(), 2); // asked on every call; caching is the service's business
    }
    {
        // An empty id has to end in an exception, not in an empty string that callers could take
        // for a device.
        FakeDeviceInfo none("");
        EXPECT_THROW(AppConst::getDeviceId(), std::runtime_error);
    }
    EXPECT_FALSE(AppConst::getDeviceId().isEmpty()); // the system's host name
}

TEST(AppConst, ConnectionCountsOnlyMobileWifiEthernet)
{
    using L = Connectivity::Link;
    struct Case { QList<L> links; bool on; };
    // One counting link is enough, whatever stands beside it: Vpn with Ethernet is on because of
    // Ethernet, while Bluetooth with Vpn stays off because neither counts.
    const Case cases[] = {
        {{}, false},           {{L::Bluetooth}, false}, {{L::Vpn}, false},      {{L::Other}, false},
        {{L::Bluetooth, L::Vpn}, false}, {{L::Wifi}, true}, {{L::Mobile}, true}, {{L::Vpn, L::Ethernet}, true},
    };
    FakeConnectivity fake;
    for (const Case &c : cases) {
        fake.set(c.links);
        // The fake serves all rows, so the count is compared with its value just before the call.
        // Greater-than leaves the number of asks per call open.
        const int before = fake.asked();
        EXPECT_EQ(checkconnection::isConnection(), c.on);
        EXPECT_GT(fake.asked(), before); // asked each time, no cache
    }
}

TEST(AppConst, AdDirectoryIsCreatedUnderTheDataFolder)
{
    const QString dir = AppConst::createAndReturnAdDirectory();
    EXPECT_EQ(dir, testenv::appDataDir() + "/AdImg");
    EXPECT_TRUE(QFileInfo(dir).isDir());
    // The second call finds the folder made by the first and must return the same path without
    // failing.
    EXPECT_EQ(AppConst::createAndReturnAdDirectory(), dir); // existing folder is fine
}

} // namespace
