// The paged item delta sync against the fake outlet server, on a real
// SQLite file.
#include "services/item_sync_helper.h"

#include "apis/api_service.h"
#include "database/db_cuisine.h"
#include "database/db_dishes.h"
#include "database/key_const.h"
#include "model/dish_pojo.h"
#include "support/fake_connectivity.h"
#include "support/fake_outlet_server.h"
#include "support/test_env.h"

#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>

namespace {

using Reply = FakeOutletServer::Reply;
using Json = nlohmann::ordered_json;

Json item(const std::string &id, const std::string &name, const std::string &price = "10")
{
    return Json{{"dishid", id}, {"dishname", name}, {"cusineid", "1"}, {"price", price}};
}

// An item with a combo row and a preference row of its own.
Json itemWithSides(const std::string &id)
{
    Json j = item(id, "Combo " + id);
    j["combo_flag"] = "true";
    j["combo_item"] = Json::array({Json{{"item_id", "900"}, {"item_name", "Side"}, {"qty", "1"}}});
    j["preflag"] = "true";
    j["pre"] = Json::array({Json{{"preid", "p" + id}, {"pretype", "1"}, {"prenm", "Large"}, {"preprice", "5"}}});
    return j;
}

Json page(Json items, const std::string &next, bool hasMore)
{
    return Json{{"success", 1}, {"items", std::move(items)}, {"next_updated_since", next}, {"has_more", hasMore}};
}

int64_t count(const char *table)
{
    const auto row = sqldb::queryFirst(DBCuisine::db().database(),
                                       QStringLiteral("SELECT COUNT(*) AS n FROM %1").arg(QString::fromLatin1(table)));
    return row ? std::get<int64_t>(row->get(QStringLiteral("n"))) : -1;
}

QStringList names()
{
    QStringList out;
    for (const RowMap &r : sqldb::query(DBCuisine::db().database(),
                                        QStringLiteral("SELECT dishnmae FROM tblDishItemNew ORDER BY dishid")))
        out << rec::colText(r, "dishnmae").value_or(QString());
    return out;
}

class ItemSyncTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        server.installAsApiBase();
        api::setConsoleSink([](const QString &) {});
        KeyConst::saveString("rest_id", QStringLiteral("12"));
        KeyConst::saveString("rest_uniq_id", QStringLiteral("u1"));
        // An item named "Unstorable" fails its write in the database (a
        // malformed item is only left out of its page).
        DBDishes::ensureRetailSchema();
        DBCuisine::db().database().exec("CREATE TRIGGER IF NOT EXISTS refuse_unstorable BEFORE INSERT ON tblDishItemNew "
                                        "WHEN NEW.dishnmae = 'Unstorable' BEGIN SELECT RAISE(ABORT, 'unstorable item'); END");
    }
    void TearDown() override { api::setConsoleSink({}); }

    void seed(const Json &items) { DBDishes::replaceAll(items); }
    int sync(bool full) { return testenv::run(ItemSyncHelper::instance().syncDelta(full, full)); }
    // The failure the sync passes on, or "" when it finished.
    std::string syncFailure(bool full)
    {
        auto body = [full]() -> QCoro::Task<std::string> {
            try {
                co_await ItemSyncHelper::instance().syncDelta(full, full);
            } catch (const std::exception &e) {
                co_return std::string(e.what()).empty() ? std::string("failed") : std::string(e.what());
            }
            co_return std::string();
        };
        return testenv::run(body());
    }
    QString cursor() { return KeyConst::retriveString("item_sync_cursor"); }
    std::vector<FakeOutletServer::Request> pages() { return server.requestsTo("get_items_delta"); }

    FakeConnectivity net;
    FakeOutletServer server;
};

} // namespace

TEST_F(ItemSyncTest, IsTheSyncTheDownloadUses)
{
    EXPECT_EQ(&ItemDeltaSync::current(), &ItemSyncHelper::instance());
}

TEST_F(ItemSyncTest, FullSyncWipesOnceAndSendsTheSameCursorOnEveryPage)
{
    seed(Json::array({item("1", "Old tea"), item("7", "Gone")}));
    KeyConst::saveString("item_sync_cursor", QStringLiteral("2026-01-01 00:00:00"));
    server.queueReply("get_items_delta", Reply::json(page(Json::array({item("1", "Tea"), item("2", "Coffee")}),
                                                          "2026-02-01 10:00:00", true)));
    server.queueReply("get_items_delta",
                      Reply::json(page(Json::array({item("3", "Milk")}), "2026-02-01 10:00:00", false)));

    EXPECT_EQ(sync(true), 3);
    // The wipe went with the first page only: page 2 did not remove page 1.
    EXPECT_EQ(names(), (QStringList{"Tea", "Coffee", "Milk"}));
    EXPECT_EQ(cursor(), "2026-02-01 10:00:00");

    const auto asked = pages();
    ASSERT_EQ(asked.size(), 2u);
    const std::vector<QString> fields = {"restaurant_id", "rest_unique_id", "updated_since", "page", "limit"};
    for (size_t i = 0; i < asked.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(asked[i].formKeys(), fields);
        EXPECT_EQ(asked[i].field("restaurant_id"), "12");
        EXPECT_EQ(asked[i].field("rest_unique_id"), "u1");
        EXPECT_EQ(asked[i].field("updated_since"), ""); // reset before reading
        EXPECT_EQ(asked[i].field("page"), QString::number(i + 1));
        EXPECT_EQ(asked[i].field("limit"), "400");
    }
}

TEST_F(ItemSyncTest, ChangedItemsAreRewrittenAndDeletedOnesGoWithTheirSideRows)
{
    seed(Json::array({item("1", "Tea"), itemWithSides("2"), item("3", "Milk"), item("4", "Bun")}));
    ASSERT_EQ(count("tblcombo"), 1);
    ASSERT_EQ(count("tblpreference"), 1);
    KeyConst::saveString("item_sync_cursor", QStringLiteral("2026-03-01"));
    Json entries = Json::array();
    entries.push_back(item("1", "Green tea", "12"));                  // changed
    entries.push_back(Json{{"dishid", "2"}, {"deleted", true}});      // deleted
    entries.push_back(item("3", "Oat milk"));                         // "deleted" not the boolean true
    entries.back()["deleted"] = "true";
    entries.push_back(Json{{"dishid", 4}, {"deleted", 1}, {"dishname", "Bun 2"}, {"price", "3"}});
    entries.push_back("not an object");                               // skipped
    entries.push_back(item("", "No id"));                             // skipped
    entries.push_back(Json{{"dishname", "Missing id"}});              // skipped
    server.queueReply("get_items_delta", Reply::json(page(entries, "2026-03-02", false)));

    EXPECT_EQ(sync(false), 4);
    EXPECT_EQ(names(), (QStringList{"Green tea", "Oat milk", "Bun 2"}));
    EXPECT_EQ(count("tblcombo"), 0);
    EXPECT_EQ(count("tblpreference"), 0);
    EXPECT_EQ(pages().front().field("updated_since"), "2026-03-01");
    EXPECT_EQ(cursor(), "2026-03-02");
}

TEST_F(ItemSyncTest, CursorNeverMovesBackAndMovesOnlyOnANewerText)
{
    struct Case {
        const char *stored;
        const char *given;
        const char *after;
    };
    const Case cases[] = {
        {"2026-03-01 10:00:00", "2026-03-01 09:59:59", "2026-03-01 10:00:00"}, // older: kept
        {"2026-03-01 10:00:00", "", "2026-03-01 10:00:00"},                    // none given
        {"2026-03-01 10:00:00", "2026-03-01 10:00:00", "2026-03-01 10:00:00"}, // same
        {"2026-03-01 10:00:00", "2026-03-01 10:00:01", "2026-03-01 10:00:01"}, // newer
        {"9", "10", "9"},                                                      // plain text order, not numbers
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.given);
        KeyConst::saveString("item_sync_cursor", QString::fromLatin1(c.stored));
        server.queueReply("get_items_delta", Reply::json(page(Json::array(), c.given, false)));
        EXPECT_EQ(sync(false), 0);
        EXPECT_EQ(cursor(), c.after);
    }
}

TEST_F(ItemSyncTest, OnlyTheBooleanTrueHasMoreAsksForAnotherPage)
{
    const Json notMore[] = {Json("true"), Json(1), Json(nullptr)};
    for (const Json &hasMore : notMore) {
        SCOPED_TRACE(hasMore.dump());
        server.clearRequests();
        Json p = page(Json::array({item("1", "Tea")}), "2026-04-01", false);
        p["has_more"] = hasMore;
        server.queueReply("get_items_delta", Reply::json(p));
        EXPECT_EQ(sync(false), 1);
        EXPECT_EQ(pages().size(), 1u);
    }
}

TEST_F(ItemSyncTest, StopsAfterPage2000EvenWhenMoreIsAnnounced)
{
    server.setReply("get_items_delta", Reply::json(page(Json::array(), "2026-05-01", true)));
    EXPECT_EQ(sync(false), 0);
    const auto asked = pages();
    ASSERT_EQ(asked.size(), size_t(ItemSyncHelper::kMaxPages));
    EXPECT_EQ(asked.back().field("page"), "2000");
    EXPECT_EQ(cursor(), "2026-05-01");
}

TEST_F(ItemSyncTest, ARefusedFirstPageOfAFullSyncLeavesTheCatalogueAlone)
{
    seed(Json::array({item("1", "Tea"), item("2", "Coffee")}));
    const Reply refusals[] = {Reply::json(Json{{"success", 0}}), Reply::json(Json::array()),
                              Reply::html(500), Reply::json(Json{{"success", "1"}})};
    for (const Reply &r : refusals) {
        SCOPED_TRACE(r.body.toStdString());
        server.queueReply("get_items_delta", r);
        EXPECT_EQ(sync(true), 0);
        EXPECT_EQ(names(), (QStringList{"Tea", "Coffee"}));
    }
}

// A page that cannot be stored rolls back whole: its deletes, and for a full
// sync the wipe, are undone, the sync fails, and the cursor stays.
TEST_F(ItemSyncTest, AFailingStoreLeavesTheCatalogueWhole)
{
    const Json before = Json::array({item("1", "Tea"), item("2", "Coffee")});
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full);
        seed(before);
        KeyConst::saveString("item_sync_cursor", QStringLiteral("2026-06-01"));
        Json bad = item("2", "Coffee");
        bad["dishname"] = "Unstorable"; // the write fails
        server.queueReply("get_items_delta",
                          Reply::json(page(Json::array({item("1", "Tea 2"), bad}), "2026-06-02", false)));
        EXPECT_NE(syncFailure(full), "");
        EXPECT_EQ(names(), (QStringList{"Tea", "Coffee"}));
        EXPECT_EQ(cursor(), full ? "" : "2026-06-01");
    }
}

// A sync that stops on a later page keeps the pages it stored but not the
// cursor, so the next sync asks again from where this one started and the
// catalogue ends up complete.
TEST_F(ItemSyncTest, ASyncCutShortIsCompletedByTheNextOne)
{
    seed(Json::array({item("9", "Stale")}));
    server.queueReply("get_items_delta",
                      Reply::json(page(Json::array({item("1", "Tea")}), "2026-07-01 12:00:00", true)));
    server.queueReply("get_items_delta", Reply::json(Json{{"success", 0}}));
    EXPECT_EQ(sync(true), 1);
    EXPECT_EQ(names(), QStringList{"Tea"});
    EXPECT_EQ(cursor(), "");

    // The next download is not a full one (the table is not empty).
    server.clearRequests();
    server.queueReply("get_items_delta",
                      Reply::json(page(Json::array({item("1", "Tea")}), "2026-07-01 12:00:00", true)));
    server.queueReply("get_items_delta",
                      Reply::json(page(Json::array({item("2", "Coffee")}), "2026-07-01 12:00:00", false)));
    EXPECT_EQ(sync(false), 2);
    EXPECT_EQ(pages().front().field("updated_since"), "");
    EXPECT_EQ(names(), (QStringList{"Tea", "Coffee"}));
    EXPECT_EQ(cursor(), "2026-07-01 12:00:00");
}

TEST_F(ItemSyncTest, WithoutNetworkNothingIsAskedOrChanged)
{
    seed(Json::array({item("1", "Tea")}));
    KeyConst::saveString("item_sync_cursor", QStringLiteral("2026-08-01"));
    net.setOffline();
    EXPECT_EQ(sync(false), 0);
    EXPECT_TRUE(pages().empty());
    EXPECT_EQ(names(), QStringList{"Tea"});
    EXPECT_EQ(cursor(), "2026-08-01");
}

namespace {

// The item table's indexes, name -> creation text.
std::map<std::string, std::string> itemIndexes()
{
    std::map<std::string, std::string> out;
    for (const RowMap &r : sqldb::query(DBCuisine::db().database(),
                                        QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'index' "
                                                       "AND tbl_name = 'tblDishItemNew' AND sql IS NOT NULL")))
        out[ss(rec::colText(r, "name").value_or(QString()))] = ss(rec::colText(r, "sql").value_or(QString()));
    return out;
}

int64_t cacheSize() { return DBCuisine::db().database().execAndGet("PRAGMA cache_size").getInt64(); }

} // namespace

// A full sync builds the item indexes once after its last page instead of
// item by item; whichever way it ends, the table has every index it had
// before (same definitions) and the connection its page cache.
TEST_F(ItemSyncTest, AFullSyncPutsTheItemIndexesBackOnEveryPath)
{
    struct Case {
        const char *name;
        std::vector<Reply> replies;
        bool throws;
        QStringList after;
    };
    Json bad = item("5", "Bad");
    bad["dishname"] = "Unstorable"; // the page cannot be stored
    const auto twoPages = [](Json second) {
        return std::vector<Reply>{
            Reply::json(page(Json::array({item("1", "Tea"), item("2", "Coffee")}), "2026-09-01", true)),
            Reply::json(std::move(second))};
    };
    const std::vector<Case> cases = {
        // Item 1 comes again on page 2: the row of page 1 is deleted without the dishid index.
        {"completes", twoPages(page(Json::array({item("1", "Tea 2"), item("3", "Milk")}), "2026-09-01", false)),
         false, {"Tea 2", "Coffee", "Milk"}},
        {"cut short", twoPages(Json{{"success", 0}}), false, {"Tea", "Coffee"}},
        {"a later page fails to store", twoPages(page(Json::array({bad}), "2026-09-01", false)), true,
         {"Tea", "Coffee"}},
        {"the first page fails to store",
         {Reply::json(page(Json::array({item("1", "Tea"), bad}), "2026-09-01", false))}, true, {"Old"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        seed(Json::array({item("9", "Old")}));
        const auto before = itemIndexes();
        ASSERT_TRUE(before.count("idx_dish_barcode"));
        ASSERT_TRUE(before.count("idx_dish_dishid"));
        const int64_t cache = cacheSize();
        server.clearRequests();
        for (const Reply &r : c.replies) server.queueReply("get_items_delta", r);
        // What the table has while page 2 is asked for, once page 1 is
        // stored (it is written on the download's own thread meanwhile).
        std::optional<std::map<std::string, std::string>> during;
        server.setHandler([&](const FakeOutletServer::Request &req) -> std::optional<Reply> {
            if (req.field("page") != "2") return std::nullopt;
            QElapsedTimer waited;
            waited.start();
            while (names() != QStringList{"Tea", "Coffee"} && waited.elapsed() < 20000) QThread::msleep(5);
            during = itemIndexes();
            return std::nullopt;
        });

        EXPECT_EQ(syncFailure(true).empty(), !c.throws);
        EXPECT_EQ(itemIndexes(), before);
        EXPECT_EQ(cacheSize(), cache);
        EXPECT_EQ(names(), c.after);
        ASSERT_EQ(during.has_value(), c.replies.size() > 1);
        if (during) {
            EXPECT_TRUE(during->empty()) << during->size() << " item indexes kept during the load";
        }
        server.setHandler({});
    }
}

// A delta sync (not full) leaves the indexes alone while it runs.
TEST_F(ItemSyncTest, ADeltaSyncKeepsTheItemIndexesWhileItRuns)
{
    seed(Json::array({item("1", "Tea")}));
    const auto before = itemIndexes();
    server.queueReply("get_items_delta", Reply::json(page(Json::array({item("2", "Coffee")}), "2026-10-01", true)));
    server.queueReply("get_items_delta", Reply::json(page(Json::array({item("3", "Milk")}), "2026-10-01", false)));
    std::optional<std::map<std::string, std::string>> during;
    server.setHandler([&](const FakeOutletServer::Request &req) -> std::optional<Reply> {
        if (req.field("page") == "2") during = itemIndexes();
        return std::nullopt;
    });
    EXPECT_EQ(sync(false), 2);
    ASSERT_TRUE(during);
    EXPECT_EQ(*during, before);
    EXPECT_EQ(names(), (QStringList{"Tea", "Coffee", "Milk"}));
}

// The next page is asked for before a page is stored. When the store then
// fails, the sync still waits for that reply, so no request of it is left
// running once it has ended, and it asks for nothing after.
TEST_F(ItemSyncTest, AStoreFailureWaitsForThePageAlreadyAskedFor)
{
    seed(Json::array({item("9", "Old")}));
    Json bad = item("5", "Bad");
    bad["dishname"] = "Unstorable";
    server.queueReply("get_items_delta", Reply::json(page(Json::array({bad}), "2026-11-01", true)));
    server.queueReply("get_items_delta",
                      Reply::json(page(Json::array({item("6", "Late")}), "2026-11-01", true)));
    std::vector<QString> lines;
    api::setConsoleSink([&lines](const QString &l) { lines.push_back(l); });

    EXPECT_NE(syncFailure(true), "");
    const auto asked = pages();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].field("page"), "2");
    // The second reply was traced before the sync gave up.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "Api Result");
    EXPECT_TRUE(lines.back().contains("Late")) << ss(lines.back());
    EXPECT_EQ(names(), QStringList{"Old"});
    EXPECT_EQ(itemIndexes().count("idx_dish_barcode"), 1u);
}

// The special outlet stores every item with its price as the price without
// tax and a tax amount of "0"; any other outlet stores what the server sent.
// Each way an item reaches the item table takes the rule of the outlet
// signed in, the paged download's small (ordered) and large (fast) pages too.
TEST_F(ItemSyncTest, EveryStorePathTakesTheOutletsStoreRule)
{
    auto taxed = [](const std::string &id) {
        Json j = item(id, "Shirt " + id, "118");
        j["price_without_tax"] = "100";
        j["tax_amt"] = "18";
        return j;
    };
    auto signIn = [](bool special) {
        KeyConst::saveString("brand_id", special ? QStringLiteral("dravo514") : QStringLiteral("brand7"));
        KeyConst::saveString("rest_uniq_id", special ? QStringLiteral("quorin721") : QStringLiteral("u1"));
        KeyConst::saveString("rest_id", special ? QStringLiteral("15") : QStringLiteral("12"));
    };
    // A page over the size the fast reader takes: the item among fillers.
    auto largePage = [&](const Json &it) {
        Json items = Json::array({it});
        for (int i = 0; i < 900; ++i) items.push_back(item(std::to_string(5000 + i), "Filler item with a long name"));
        const Json p = page(items, "2026-12-01", false);
        EXPECT_GT(p.dump().size(), size_t(64 * 1024));
        return p;
    };
    struct Path {
        const char *name;
        // Stores the item; `signIn(true)` is called where the outlet is known.
        std::function<void(const Json &, bool special)> store;
    };
    const std::vector<Path> paths{
        {"addDishes (data download, quick add, admin)",
         [&](const Json &it, bool s) { signIn(s); DBDishes::addDishes(Json::array({it})); }},
        {"replaceAll (delta refresh, label screen)",
         [&](const Json &it, bool s) { signIn(s); DBDishes::replaceAll(Json::array({it})); }},
        {"updateData over a row stored before",
         [&](const Json &it, bool s) {
             signIn(false);
             DBDishes::replaceAll(Json::array({item(it["dishid"].get<std::string>(), "Old", "1")}));
             signIn(s);
             DBDishes::updateData(DishPojo::fromJson(it));
         }},
        {"updateFromServer (cashier stock and price change)",
         [&](const Json &it, bool s) {
             signIn(false);
             DBDishes::replaceAll(Json::array({item(it["dishid"].get<std::string>(), "Old", "1")}));
             signIn(s);
             EXPECT_TRUE(DBDishes::updateFromServer(Json{{"dishid", it["dishid"]}, {"price", "118"},
                                                         {"price_without_tax", "100"}, {"tax_amt", "18"}}));
         }},
        {"paged download, small page",
         [&](const Json &it, bool s) {
             signIn(s);
             server.queueReply("get_items_delta", Reply::json(page(Json::array({it}), "2026-12-01", false)));
             EXPECT_EQ(sync(true), 1);
         }},
        {"paged download, large page",
         [&](const Json &it, bool s) {
             signIn(s);
             server.queueReply("get_items_delta", Reply::json(largePage(it)));
             EXPECT_EQ(sync(true), 901);
         }},
    };
    for (const Path &path : paths)
        for (const bool special : {true, false}) {
            SCOPED_TRACE(std::string(path.name) + (special ? ", special outlet" : ", other outlet"));
            DBDishes::deleteAll();
            path.store(taxed("42"), special);
            const auto row = sqldb::queryFirst(
                DBCuisine::db().database(),
                QStringLiteral("SELECT price, pricewithouttax, tax_amt FROM tblDishItemNew WHERE dishid = '42'"));
            ASSERT_TRUE(row);
            EXPECT_EQ(rec::colText(*row, "price").value_or(QString()), "118");
            EXPECT_EQ(rec::colText(*row, "pricewithouttax").value_or(QString()), special ? "118" : "100");
            EXPECT_EQ(rec::colText(*row, "tax_amt").value_or(QString()), special ? "0" : "18");
        }
}
