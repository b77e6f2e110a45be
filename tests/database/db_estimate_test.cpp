// Estimates and their lines on a real database file.

#include "database/db_cuisine.h"
#include "database/db_estimate_order.h"
#include "database/db_estimate_order_detail.h"
#include "database/key_const.h"
#include "database/local_database.h"
#include "support/test_env.h"

#include <QDir>
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

namespace {

// Checks how estimates and their lines are stored, listed, summed and read back in a SQLite file.
// An estimate and its lines live in separate tables: addOrder returns a numeric id, and its text
// form ties the lines to the estimate in addOrderItem, getItemsByOrder and the summaries. The
// small builders below supply the input, and raw SQL prepares the rows that the classes under test
// would not write themselves. getOrders and getLastOrder take no outlet argument, so rest_id and
// rest_uniq_id must be saved before they are called. The exact row counts hold only when a test
// starts without rows from another one.
SendOrderPojo estimate(const QString &no, const QString &time, const QString &user = QStringLiteral("7"),
                       const QString &rest = QStringLiteral("R1"), const QString &uniq = QStringLiteral("U1"))
{
    SendOrderPojo o;
    o.restaurantId = rest;
    o.restUniqueId = uniq;
    o.userId = user;
    o.orderNo = no;
    // The token is derived from the number, so E1 gets "TE1", which the last-order test looks for.
    o.displayToken = QStringLiteral("T") + no;
    o.orderTime = time;
    // The same timestamp goes into every estimate, so a test can tell them apart in time only by
    // orderTime or by the order of insertion.
    o.orderTimestamp = QStringLiteral("1772359200");
    o.grandTotal = QStringLiteral("50");
    o.orderType = QStringLiteral("takeaway");
    return o;
}

// Leaves preferencesData and offerLine unset; a test that needs them fills them in afterwards.
// Price, quantity and discount are texts, as in the table's columns.
Order lineOf(const QString &dish, const QString &cat, const QString &price, const QString &qty,
             const QString &dis = QStringLiteral("0"))
{
    Order l;
    l.dishid = dish;
    l.dishnm = QStringLiteral("Item ") + dish;
    l.cuisineid = cat;
    l.price = price;
    l.quantity = qty;
    l.discount = dis;
    return l;
}

// Writes the category row directly. The category summary reports only lines whose cuisine_id has
// such a row, so a test chooses what is counted by what it adds here.
void addCategory(const QString &id, const QString &name)
{
    sqldb::insert(DBCuisine::db().database(), "tblcusines", RowMap{{"cuisine_id", id}, {"cuisine_name", name}});
}

// Summary rows keyed by their id column, as "p/q/dis" texts.
std::map<QString, QString> sums(const std::vector<RowMap> &rows, const char *key)
{
    // A map makes the comparison independent of row order. A key returned twice would overwrite
    // its earlier entry, so duplicates do not show here.
    std::map<QString, QString> out;
    for (const RowMap &r : rows)
        out[rec::valueTextForm(r.get(key))] = rec::valueTextForm(r.get("p")) + "/" + rec::valueTextForm(r.get("q")) + "/" +
                                              rec::valueTextForm(r.get("dis"));
    return out;
}

TEST(DbEstimate, AddCancelConvertAndSummaries)
{
    addCategory("c1", "Drinks");
    addCategory("c2", "Food");
    const int64_t a = DbEstimateOrder::addOrder(estimate("E1", "2026-03-01 10:00:00"));
    const int64_t b = DbEstimateOrder::addOrder(estimate("E2", "2026-03-01 11:00:00"));
    const int64_t c = DbEstimateOrder::addOrder(estimate("E3", "2026-03-01 12:00:00"));
    const QString ida = QString::number(a), idb = QString::number(b), idc = QString::number(c);

    // E1 is the only estimate with a discount and the only one with a line in c2, so cancelling it
    // later changes both summaries visibly.
    std::vector<Order> la{lineOf("d1", "c1", "20", "2", "1"), lineOf("d2", "c2", "30", "1")};
    DbEstimateOrderDetail::addOrderItem(la, ida);
    EXPECT_EQ(la[0].orderId, ida); // the caller's lines carry the id
    std::vector<Order> lb{lineOf("d1", "c1", "10", "1")};
    DbEstimateOrderDetail::addOrderItem(lb, idb);
    std::vector<Order> lc{lineOf("d1", "c1", "5", "1"), lineOf("d3", "c9", "7", "1")}; // c9: no such category
    DbEstimateOrderDetail::addOrderItem(lc, idc);

    // Stored in "3", lines in "2".
    EXPECT_EQ(DbEstimateOrder::getOrderDetail(a).orderStatus, QString("3"));
    EXPECT_EQ(DbEstimateOrderDetail::getItemsByOrder(ida).at(0).status, QString("2"));

    const QString from = "2026-03-01 00:00:00", to = "2026-03-01 23:59:59";
    const QStringList all{ida, idb, idc};
    EXPECT_EQ(DbEstimateOrder::detailSummary(from, to, "R1", "U1").size(), 3u);
    // Prices are added as they stand, not multiplied by quantity: d1 gives 20+10+5=35, quantity
    // 2+1+1=4 and discount 1+0+0=1.
    EXPECT_EQ(sums(DbEstimateOrderDetail::summaryItems(all), "dish_id"),
              (std::map<QString, QString>{{"d1", "35/4/1"}, {"d2", "30/1/0"}, {"d3", "7/1/0"}}));
    // c1 has the same sums as d1, its only dish. The d3 line is missing because c9 has no category
    // row, although the item summary above counts it.
    EXPECT_EQ(sums(DbEstimateOrderDetail::summaryCategory(all), "cuisine_id"),
              (std::map<QString, QString>{{"c1", "35/4/1"}, {"c2", "30/1/0"}}));
    // E1 has lines in both categories, so at(0) also relies on c1 being returned before c2.
    EXPECT_EQ(rec::valueTextForm(DbEstimateOrderDetail::summaryCategory({ida}).at(0).get("cuisine_name")), "Drinks");

    // Cancelling reaches the lines too: the estimate goes from "3" to "4" and its lines from "2"
    // to "3". Converting moves only the estimate, to "5".
    DbEstimateOrder::cancelOrder(ida);
    DbEstimateOrder::markConverted(idb);
    EXPECT_EQ(DbEstimateOrder::getOrderDetail(a).orderStatus, QString("4"));
    EXPECT_EQ(DbEstimateOrder::getOrderDetail(b).orderStatus, QString("5"));
    EXPECT_EQ(DbEstimateOrderDetail::getItemsByOrder(ida).at(1).status, QString("3"));
    EXPECT_EQ(DbEstimateOrderDetail::getItemsByOrder(idb).at(0).status, QString("2"));

    // Only estimates still in "3" are listed, so E1 and E2 are gone although their times lie
    // within the range.
    const auto listed = DbEstimateOrder::detailSummary(from, to, "R1", "U1");
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(rec::valueTextForm(listed[0].get("order_no")), "E3");
    // Cancelled lines drop out; the converted estimate's lines still count.
    EXPECT_EQ(sums(DbEstimateOrderDetail::summaryItems(all), "dish_id"),
              (std::map<QString, QString>{{"d1", "15/2/0"}, {"d3", "7/1/0"}}));
    // With E1 cancelled, c1 keeps 10+5=15 and quantity 1+1=2; c2 disappears because its only line
    // belonged to E1.
    EXPECT_EQ(sums(DbEstimateOrderDetail::summaryCategory(all), "cuisine_id"),
              (std::map<QString, QString>{{"c1", "15/2/0"}}));
    // No ids means no rows, neither an SQL error nor a summary over all estimates.
    EXPECT_TRUE(DbEstimateOrderDetail::summaryItems({}).empty());
    // Ids are bound one by one, never spliced: a crafted id matches nothing.
    EXPECT_TRUE(DbEstimateOrderDetail::summaryItems({idc + ") OR (1=1"}).empty());
}

TEST(DbEstimate, ListRangeAndOutlet)
{
    // One second before the lower bound, so it must be left out; E2 and E3 sit exactly on the
    // bounds and show that both ends are inclusive.
    DbEstimateOrder::addOrder(estimate("E1", "2026-03-01 09:59:59"));
    DbEstimateOrder::addOrder(estimate("E2", "2026-03-01 10:00:00"));
    DbEstimateOrder::addOrder(estimate("E3", "2026-03-01 10:59:59"));
    // Its time is inside the range and its unique id is also U1, so only the restaurant id keeps
    // it out.
    DbEstimateOrder::addOrder(estimate("E4", "2026-03-01 10:30:00", "7", "R2", "U1")); // another outlet
    const auto rows = DbEstimateOrder::detailSummary("2026-03-01 10:00:00", "2026-03-01 10:59:59", "R1", "U1");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rec::valueTextForm(rows[0].get("order_no")), "E2");
    EXPECT_EQ(rec::valueTextForm(rows[1].get("order_no")), "E3");

    // The list is the signed-in outlet's: another outlet's estimate stays
    // for that outlet.
    KeyConst::saveString("rest_id", QString("R1"));
    KeyConst::saveString("rest_uniq_id", QString("U1"));
    // The page has no time range, so E1 is back and the outlet has three estimates.
    const auto page = DbEstimateOrder::getOrders(1);
    ASSERT_EQ(page.size(), 3u);
    // The page starts with the latest estimate, while detailSummary above starts with the
    // earliest.
    EXPECT_EQ(page.front().orderNo, QString("E3"));
    EXPECT_EQ(page.front().orderStatus, QString("3"));
    EXPECT_TRUE(DbEstimateOrder::getOrders(2).empty());
    KeyConst::logoutOutlet();
    KeyConst::saveString("rest_id", QString("R2"));
    KeyConst::saveString("rest_uniq_id", QString("U1"));
    const auto other = DbEstimateOrder::getOrders(1);
    ASSERT_EQ(other.size(), 1u);
    EXPECT_EQ(other.front().orderNo, QString("E4"));
    // An unknown id yields a default-constructed estimate rather than an exception, so callers
    // must check the content.
    EXPECT_EQ(DbEstimateOrder::getOrderDetail(999), SendOrderPojo());
}

TEST(DbEstimate, LastOrderOfTheUserAtThisOutlet)
{
    KeyConst::saveString("rest_id", QString("R1"));
    KeyConst::saveString("rest_uniq_id", QString("U1"));
    EXPECT_FALSE(DbEstimateOrder::getLastOrder("7"));
    DbEstimateOrder::addOrder(estimate("E1", "2026-03-01 10:00:00"));
    // This one and the next are both later than E1. A query that forgot the user would return E2,
    // and one that forgot the outlet would return E9.
    DbEstimateOrder::addOrder(estimate("E2", "2026-03-01 11:00:00", "8"));
    DbEstimateOrder::addOrder(estimate("E9", "2026-03-01 12:00:00", "7", "R2", "U2"));
    const auto last = DbEstimateOrder::getLastOrder("7");
    ASSERT_TRUE(last);
    EXPECT_EQ(rec::valueTextForm(last->get("last_order_no")), "E1");
    EXPECT_EQ(rec::valueTextForm(last->get("last_order_time")), "2026-03-01 10:00:00");
    EXPECT_EQ(rec::valueTextForm(last->get("last_display_token")), "TE1");
}

TEST(DbEstimate, LinesReadBackWithVariantsAndCombos)
{
    // The combo hangs on dish d1, not on the estimate line; reading the line back looks it up by
    // dish.
    sqldb::insert(DBCuisine::db().database(), "tblcombo",
                  RowMap{{"combo_id", QString("k1")}, {"combo_name", QString("Fries")}, {"combo_qty", QString("1")}, {"dish_id", QString("d1")}});
    Order withVars = lineOf("d1", "c1", "20", "1");
    withVars.preferencesData = std::vector<VarPojo>{VarPojo{"v1", "Cheese", "5", "4.24", "2"}};
    std::vector<Order> lines{withVars, lineOf("d2", "c1", "10", "1")};
    // A list that is present but empty must read back like no variants at all.
    lines[1].preferencesData = std::vector<VarPojo>{}; // an empty list
    DbEstimateOrderDetail::addOrderItem(lines, "1");
    // A second call for the same order adds to its lines instead of replacing them, which makes
    // this one back[2].
    std::vector<Order> noQty{lineOf("d3", "c1", "10", "1")};
    DbEstimateOrderDetail::addOrderItem(noQty, "1");
    // A stored variant without "quantity" (and one with an empty one).
    sqldb::exec(DBCuisine::db().database(),
                "UPDATE tblestimateorderdetail SET var_array=? WHERE dish_id='d3'",
                {QString(R"([{"id":"v2","name":"Sauce","amount":3,"amount_wt":"2.5"},{"id":"v3","quantity":""}])")});

    const auto back = DbEstimateOrderDetail::getItemsByOrder("1");
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[0].dishname, QString("Item d1"));
    EXPECT_EQ(back[0].preflag, QString("true"));
    ASSERT_TRUE(back[0].preferencesJson);
    EXPECT_EQ(back[0].preferencesJson->at(0), (VarPojo{"v1", "Cheese", "5", "4.24", "2"}));
    EXPECT_EQ(back[0].comboFlag, QString("true"));
    ASSERT_TRUE(back[0].comboItem);
    EXPECT_EQ(back[0].comboItem->at(0).itemName, QString("Fries"));

    // The two flags differ when there is nothing to report: preflag stays unset, whereas comboFlag
    // is the text "false".
    EXPECT_FALSE(back[1].preflag);
    EXPECT_FALSE(back[1].preferencesJson);
    EXPECT_EQ(back[1].comboFlag, QString("false"));

    ASSERT_TRUE(back[2].preferencesJson);
    // The JSON number 3 comes back as the text "3", and the missing quantity becomes "1". The next
    // check expects the same for an empty quantity.
    EXPECT_EQ(back[2].preferencesJson->at(0), (VarPojo{"v2", "Sauce", "3", "2.5", "1"}));
    EXPECT_EQ(back[2].preferencesJson->at(1).quantity, QString("1"));

    // Valid JSON, but an object where a list is expected: the read throws instead of returning the
    // line without variants.
    sqldb::exec(DBCuisine::db().database(), "UPDATE tblestimateorderdetail SET var_array='{}' WHERE dish_id='d3'");
    EXPECT_ANY_THROW(DbEstimateOrderDetail::getItemsByOrder("1"));
}

TEST(DbEstimate, LinesAreStoredAllOrNone)
{
    // The order matters: d1 goes in before d2 is refused, so there is something to roll back.
    std::vector<Order> lines{lineOf("d1", "c1", "1", "1"), lineOf("d2", "c1", "1", "1")};
    // Make the second insert fail inside the batch.
    sqldb::exec(DBCuisine::db().database(),
                "CREATE TRIGGER no_d2 BEFORE INSERT ON tblestimateorderdetail WHEN NEW.dish_id='d2' "
                "BEGIN SELECT RAISE(ABORT,'refused'); END");
    EXPECT_ANY_THROW(DbEstimateOrderDetail::addOrderItem(lines, "5"));
    // Finding d1 here would mean that the batch did not run in one transaction.
    EXPECT_TRUE(DbEstimateOrderDetail::getItemsByOrder("5").empty());
}

// A line's offer form is stored and read back with it, also in a file made
// before estimate lines kept one (the column is added when it is opened);
// a line of no offer has none.
TEST(DbEstimate, AnOfferLinesFormIsKeptAlsoInAnOlderFile)
{
    // SQLite creates a missing file but not a missing folder.
    QDir().mkpath(testenv::appDataDir());
    {
        SQLite::Database old(QDir(testenv::appDataDir()).filePath("Vazazuru").toStdString(),
                             SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        // The tables as they are, the estimate lines' as they were.
        for (const QString &stmt : LocalDatabase::createStatements())
            if (!stmt.contains(QLatin1String("tblestimateorderdetail"))) old.exec(stmt.toStdString());
        // The same table without a column for the offer form. It has to exist before the program
        // first opens the file, and the enclosing block closes this connection before that.
        old.exec("CREATE TABLE tblestimateorderdetail (id INTEGER PRIMARY KEY AUTOINCREMENT,order_id TEXT,dish_id TEXT,"
                 "dish_name TEXT,change_dishname TEXT,qty TEXT,priceperdish TEXT,price TEXT,prefid TEXT,prenm TEXT,"
                 "dishcmt TEXT,sort_nm TEXT,unit_id TEXT,unit_nm TEXT,weight TEXT, price_without_tax TEXT,"
                 "priceper_without_tax TEXT,taxdata TEXT,disamount TEXT,var_array TEXT,cuisine_id TEXT,sale_price TEXT,"
                 "sale_price_wt TEXT,status TEXT default '2')");
        old.exec("INSERT INTO tblestimateorderdetail(order_id, dish_id, qty) VALUES ('4', 'd0', '1')");
        old.exec("PRAGMA user_version = 1");
    }
    // Both lines are the same dish at the same price; the second is the free one, with a discount
    // of 100 equal to its price.
    std::vector<Order> lines{lineOf("d1", "c1", "100", "2"), lineOf("d1", "c1", "100", "1", "100")};
    lines[1].offerLine = QStringLiteral(R"({"free":true,"key":"77_1"})");
    // The program's first use of the file in this test, so the missing column must be added before
    // this insert can store the offer form.
    DbEstimateOrderDetail::addOrderItem(lines, "5");
    const std::vector<OrderDetailPojo> back = DbEstimateOrderDetail::getItemsByOrder("5");
    ASSERT_EQ(back.size(), 2u);
    EXPECT_FALSE(back[0].offerLine);
    EXPECT_EQ(back[1].offerLine, lines[1].offerLine);
    // The row written before the column existed must survive, so the table may be extended but not
    // dropped and created anew.
    ASSERT_EQ(DbEstimateOrderDetail::getItemsByOrder("4").size(), 1u); // the older line stays
}

} // namespace
