// Parked carts on a real database file.

#include "database/catalogue_hooks.h"
#include "database/db_cuisine.h"
#include "database/db_queue.h"
#include "helper/app_const.h"
#include "helper/clock.h"
#include "helper/offer_helper.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

namespace {

// Parks the global cart as JSON rows and checks what is stored, replaced, counted and purged. The
// cart lives in static lists, so a test fills them first, calls addToQueue, and then reads the
// row's queuedata back. Tabs "1" to "3" keep one row each, while a call with "0" or no argument
// adds a held cart. The installed clock supplies the parking time, and an optional price tag
// provider supplies the tag written on the lines.
DishOrderPojo line(const QString &id, const QString &price = QStringLiteral("100"))
{
    DishOrderPojo d;
    d.dishid = id;
    d.qty = QStringLiteral("1");
    d.price = price;
    return d;
}

// Replaces the whole cart: lines get the ids "1", "2" and so on with matching entries in
// selidlist, and offer lines "free0" onwards go into their own list at price 0. Calling it with 0
// empties all three lists.
void setCart(int lines, int offers = 0)
{
    AppConst::dishorederlist.clear();
    AppConst::selidlist.clear();
    OfferHelper::clearOffers();
    for (int i = 0; i < lines; ++i) {
        AppConst::dishorederlist.push_back(line(QString::number(i + 1)));
        AppConst::selidlist.push_back(i + 1);
    }
    for (int i = 0; i < offers; ++i) OfferHelper::offerItemList.push_back(line(QStringLiteral("free%1").arg(i), "0"));
}

Json dataOf(const RowMap &row) { return rec::parse(rec::valueTextForm(row.get("queuedata"))); }

struct QueueTest : ::testing::Test {
    ManualClock clock{QDateTime(QDate(2026, 3, 1), QTime(12, 0, 0))};
    void SetUp() override { Clock::install(&clock); }
    // The cart lists are static and outlive the test, so they are emptied here; otherwise the next
    // test would park leftover lines.
    void TearDown() override
    {
        Clock::install(nullptr);
        setCart(0);
    }
};

struct FixedTag : PriceTagProvider {
    QString priceTag() const override { return QStringLiteral("mrp"); }
};

TEST_F(QueueTest, TabParkingReplacesTheTabRow)
{
    setCart(2);
    // The first parking of a tab returns the new row's id, but a repeat returns the number of rows
    // replaced, so the result cannot always be used as an id.
    const int64_t id = DBQueue::addToQueue("2");
    EXPECT_GT(id, 0);
    setCart(3, 1);
    EXPECT_EQ(DBQueue::addToQueue("2"), 1); // rows replaced
    const auto tab2 = DBQueue::getOrdersBySale("2");
    ASSERT_EQ(tab2.size(), 1u);
    EXPECT_EQ(dataOf(tab2[0]).size(), 4u); // the second cart, offer line included
    EXPECT_EQ(dataOf(tab2[0])[3]["dishid"], "free0");

    // Held carts always add a row.
    setCart(1);
    DBQueue::addToQueue();
    DBQueue::addToQueue("0");
    EXPECT_EQ(DBQueue::getOrders().size(), 2u);
    // Held carts are listed newest first, by falling id.
    EXPECT_GT(std::get<int64_t>(DBQueue::getOrders()[0].get("id")), std::get<int64_t>(DBQueue::getOrders()[1].get("id")));

    setCart(4, 1);
    DBQueue::addToQueue("3");
    // One entry per tab, counting cart lines and not rows: tab 1 has none, tab 2 has 3 + 1 offer =
    // 4, tab 3 has 4 + 1 = 5. The two held carts are not counted.
    EXPECT_EQ(DBQueue::getCountBySale(), (std::array<int64_t, 3>{0, 4, 5}));

    DBQueue::deleteBySale("0"); // keeps the held carts
    EXPECT_EQ(DBQueue::getOrders().size(), 2u);
    DBQueue::deleteBySale("2");
    EXPECT_EQ(DBQueue::getCountBySale(), (std::array<int64_t, 3>{0, 0, 5}));
    DBQueue::deleteById(rec::valueTextForm(DBQueue::getOrders()[0].get("id")));
    EXPECT_EQ(DBQueue::getOrders().size(), 1u);
    DBQueue::deleteAll();
    EXPECT_TRUE(DBQueue::getOrders().empty());
    EXPECT_TRUE(DBQueue::getOrdersBySale("3").empty());
}

TEST_F(QueueTest, LinesCarryThePriceTagAndTheirSavedPrices)
{
    setCart(2);
    // The first line had its tax removed by an edit: its old values are saved.
    DishOrderPojo &edited = AppConst::dishorederlist[0];
    edited.price = QStringLiteral("84.75");
    edited.pWt = QStringLiteral("84.75");
    edited.taxAmt = QStringLiteral("0");
    edited.taxdata = makeList<TaxData>();
    // The saved values go back into the line before it is written: "pricewt" ends up as p_wt,
    // "taxAmt" as tax_amt and "totTax" as tot_tax. The price therefore returns from 84.75 to 100,
    // and the saved tax list replaces the empty one.
    edited.savedPrices = std::make_shared<QMap<QString, QString>>(
        QMap<QString, QString>{{"price", "100"}, {"pricewt", "84.75"}, {"taxAmt", "15.25"}, {"totTax", "15.25"}});
    TaxData gst;
    gst.id = QStringLiteral("g");
    gst.value = QStringLiteral("18");
    edited.savedTaxdata = makeList<TaxData>({gst});

    FixedTag tag;
    // The provider is a local object installed by address, so it is taken out again right after
    // the one call that needs it.
    PriceTagProvider::install(&tag);
    DBQueue::addToQueue();
    PriceTagProvider::install(nullptr);

    const Json data = dataOf(DBQueue::getOrders().at(0));
    ASSERT_EQ(data.size(), 2u);
    EXPECT_EQ(data[0]["price"], "100");
    EXPECT_EQ(data[0]["p_wt"], "84.75");
    EXPECT_EQ(data[0]["tax_amt"], "15.25");
    EXPECT_EQ(data[0]["tot_tax"], "15.25");
    ASSERT_TRUE(data[0].contains("taxdata"));
    EXPECT_EQ(data[0]["taxdata"][0]["id"], "g");
    EXPECT_EQ(data[0]["priceTag"], "mrp");
    EXPECT_EQ(data[1]["priceTag"], "mrp");
    // The live cart got the saved values back as well.
    EXPECT_EQ(AppConst::dishorederlist[0].price, QString("100"));
    EXPECT_EQ(AppConst::dishorederlist[0].totTax, QString("15.25"));

    // Without a billing screen the normal prices are assumed.
    DBQueue::addToQueue("1");
    EXPECT_EQ(dataOf(DBQueue::getOrdersBySale("1").at(0))[0]["priceTag"], "price");
}

TEST_F(QueueTest, PurgeAtExactlyFiveHours)
{
    setCart(1);
    struct Case { QDateTime parked; bool purged; };
    // The limit is 2026-02-28 22:00:00. A cart parked at exactly that second is purged, one parked
    // a second later stays.
    const QDateTime now(QDate(2026, 3, 1), QTime(3, 0, 0)); // five hours back is the day before
    const Case cases[] = {
        {now.addSecs(-5 * 3600), true},
        {now.addSecs(-5 * 3600 - 1), true},
        {now.addSecs(-5 * 3600 + 1), false}, // 4:59:59
        {now.addSecs(-(4 * 3600 + 59 * 60)), false},
    };
    for (const Case &c : cases) {
        // The parking time is read from the clock, so each cart is parked by first moving the
        // clock to its time.
        clock.set(c.parked);
        DBQueue::addToQueue();
    }
    clock.set(now.addSecs(-10 * 3600));
    DBQueue::addToQueue("1"); // tab rows are never purged by age
    // The clock must be back at the present before the purge, which measures the age from it.
    clock.set(now);
    DBQueue::deleteQueue();

    QStringList kept;
    for (const RowMap &r : DBQueue::getOrders()) kept << rec::valueTextForm(r.get("queuetime"));
    // The cart parked at 22:01:00 was added last, so it has the higher id and comes first.
    EXPECT_EQ(kept, QStringList({"2026-02-28 22:01:00", "2026-02-28 22:00:01"}));
    EXPECT_EQ(DBQueue::getOrdersBySale("1").size(), 1u);
}

TEST_F(QueueTest, CountFailsOnABrokenTabRow)
{
    // Tab 2 gets an object where parking writes an array of lines; the count throws instead of
    // reporting 0.
    sqldb::exec(DBCuisine::db().database(), "INSERT INTO tblqueue(queuedata,queuetime,queuetype) VALUES ('{}','x','2')");
    EXPECT_ANY_THROW(DBQueue::getCountBySale());
}

} // namespace
