// Large item pages are read off the UI thread by simdjson with the reading
// rules of the ordered JSON documents, and written on a connection of the
// download's own. A catalogue with every kind of value is downloaded that
// way and stored once more page by page through the ordered rules
// (DBDishes::addDishes of the parsed items, as the download stored them
// before); the item tables of the two data files must be the same to the
// byte.
#include "services/item_page_reader.h"
#include "services/item_sync_helper.h"

#include "apis/api_service.h"
#include "database/db_cuisine.h"
#include "database/db_dishes.h"
#include "database/key_const.h"
#include "model/fast_record_rules.h"
#include "support/fake_connectivity.h"
#include "support/fake_outlet_server.h"
#include "support/survives.h"
#include "support/test_env.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Reply = FakeOutletServer::Reply;
using Json = nlohmann::ordered_json;

// Every value kind the reading rules tell apart, as written text (some of
// it cannot be built as a document: equal keys, escapes, -0).
const std::vector<std::string> kSpecialItems = {
    // Numbers where texts are expected: whole, with a fraction, 12.0, large,
    // tiny, negative, unsigned beyond int64, exponents.
    R"({"dishid":1001,"dishname":"Numbers","cusineid":3,"price":12,"price_without_tax":12.0,"tax_amt":0.1,)"
    R"("mrp":1e21,"saving_amt":1.5e-7,"in_stock":-4,"low_stock":18446744073709551615,"barcode_no":9223372036854775807,)"
    R"("prodct_no":-9223372036854775808,"default_sale_value":2.50,"service_duration":1E2,"parent_id":0.30000000000000004})",
    // The same as texts.
    R"({"dishid":"1002","dishname":"Texts","cusineid":"3","price":"12","price_without_tax":"12.0","tax_amt":"0.1",)"
    R"("mrp":"1e21","in_stock":"-4","preflag":"false","combo_flag":"false","offers":"","qty_slabs":"[]"})",
    // Nulls for every rule: text, text form, if present, or-else, or-when-null.
    R"({"dishid":"1003","dishname":null,"cusinenm":null,"cusineid":null,"price":null,"mrp":null,"tax_amt":null,)"
    R"("service_duration":null,"qty_slabs":null,"parent_id":null,"tax_data":null,"pre":null,"combo_item":null,)"
    R"("description":null,"brand":null,"type":null,"platform":null})",
    // Missing members: only the id.
    R"({"dishid":"1004"})",
    // Non-ASCII as is and escaped, quotes, backslashes, a slash escape.
    R"({"dishid":"1005","dishname":"Café चाय 🍵 ¼","description":"caf\u00e9 \"quoted\" back\\slash \/ tab\t",)"
    R"("second_dish_name":"日本語","brand":"Ünïcödé","attr_size":"XL","attr_color":"\u0041\u00df"})",
    // An escaped backslash before "uD83C" is text, not a surrogate escape.
    R"({"dishid":"1016","dishname":"back\\uD83C slash \\\u00e9"})",
    // Booleans, lists and objects where texts are expected, nested lists.
    R"({"dishid":"1006","dishname":"Kinds","allow_open_price":true,"best_selling_item":false,)"
    R"("offers":{"discount_type":"bogo","paid_item_min_qty":2,"free":[1,2.0,"3",null,true],"nested":{"b":1,"a":2}},)"
    R"("discount_amount":[1,12.0,-0.5],"tax_data":[{"id":1,"text":"CGST","value":2.5,"tax_amount":"1"},)"
    R"({"id":"2","text":"SGST","value":"2.5","tax_amount":0}],"other_price_tax_data":[],"other_price":"{\"a\":1}"})",
    // Modifiers: preferences with add-ons, categories Single and Multiple,
    // whole numbers as texts and numbers, a category given twice.
    R"({"dishid":"1007","dishname":"Chai","preflag":"true","pre":[{"preid":"p1","pretype":1,"prenm":"Large",)"
    R"("preprice":5,"type":"size","add_ons_data":[{"preid":"a1","pretype":"2","prenm":"Sugar","preprice":0.0}]},)"
    R"({"preid":"p2","pretype":"1","prenm":"Small","preprice":"3.50","other_pref_price":null,"variation_wise_addons":"true"}],)"
    R"("modifier_cat":[{"cat_id":"m2","cat_name":"Extras","type":"Multiple","modifier_selection":"3","min_selection":1},)"
    R"({"cat_id":5,"cat_name":"Size","type":"Single","modifier_selection":1},)"
    R"({"cat_id":"m2","cat_name":"Extras again","type":"Multiple","modifier_selection":2,"min_selection":0}]})",
    // Combo and package contents.
    R"({"dishid":"1008","dishname":"Combo","combo_flag":"true","combo_item":[{"item_id":1,"item_name":"Bread","qty":2},)"
    R"({"item_id":"2","item_name":"Jam","qty":"0.5"}],"package_flag":"true","package_item":[{"item_id":"3","item_name":null,"qty":1.0}]})",
    // Equal keys: the last one counts.
    R"({"dishid":"1009","dishname":"First","price":"1","dishname":"Second","price":2})",
    // Entries that are skipped or only deleted.
    R"({"dishid":"1001","deleted":true})",
    R"({"dishid":"","dishname":"no id"})",
    R"({"dishid":null,"dishname":"null id"})",
    R"({"dishname":"missing id"})",
    R"(42)",
    R"("text entry")",
    R"({"dishid":"1010","dishname":"deleted false","deleted":false})",
    R"({"dishid":"1011","dishname":"deleted as text","deleted":"true"})",
    R"({"dishid":1012.0,"dishname":"id 12.0"})",
};

// An ordinary item; descriptions make each page larger than a reply the
// trace shows whole.
std::string plainItem(int id)
{
    Json j{{"dishid", std::to_string(id)}, {"dishname", "Item " + std::to_string(id) + " \xc3\xa9"},
           {"cusineid", std::to_string(id % 7)}, {"price", id % 3 ? Json(id * 1.25) : Json(id)},
           {"price_without_tax", std::to_string(id)}, {"barcode_no", "890" + std::to_string(id)},
           {"description", std::string(300, char('a' + id % 26))}, {"tax_data", Json::array({Json{{"id", "1"}, {"text", "CGST"}, {"value", 2.5}, {"tax_amount", "0"}}})}};
    return j.dump();
}

std::string pageText(const std::vector<std::string> &items, bool more)
{
    std::string body = R"({"success":1,"items":[)";
    for (size_t i = 0; i < items.size(); ++i) body += (i ? "," : "") + items[i];
    body += std::string(R"(],"has_more":)") + (more ? "true" : "false") + R"(,"next_updated_since":"2026-12-01 10:00:00"})";
    return body;
}

// Two pages of more than 64 KiB each, the special items spread over both.
std::vector<std::string> catalogue(const std::vector<std::string> &special)
{
    std::vector<std::string> first, second;
    for (int i = 0; i < 250; ++i) first.push_back(plainItem(i));
    for (size_t i = 0; i < special.size(); ++i) (i % 2 ? second : first).push_back(special[i]);
    for (int i = 250; i < 500; ++i) second.push_back(plainItem(i));
    // Page 2 changes an item of page 1.
    second.push_back(plainItem(7));
    return {pageText(first, true), pageText(second, false)};
}

// Every stored value of the item tables: storage class and bytes, in row order.
std::vector<std::string> storedTables()
{
    std::vector<std::string> out;
    sqlite3 *db = DBCuisine::db().database().getHandle();
    for (const char *table : {"tblDishItemNew", "tblpreference", "tblmodifier", "tblcombo", "sqlite_sequence"}) {
        sqlite3_stmt *st = nullptr;
        const std::string sql = std::string("SELECT * FROM ") + table + " ORDER BY rowid";
        EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sql;
        if (!st) continue;
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::string row = table;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                row += std::string(" | ") + sqlite3_column_name(st, c) + "=";
                switch (sqlite3_column_type(st, c)) {
                case SQLITE_NULL: row += "NULL"; break;
                case SQLITE_INTEGER: row += "i:" + std::to_string(sqlite3_column_int64(st, c)); break;
                case SQLITE_FLOAT: {
                    const double d = sqlite3_column_double(st, c);
                    uint64_t bits = 0;
                    std::memcpy(&bits, &d, sizeof bits);
                    row += "r:" + std::to_string(bits);
                    break;
                }
                default:
                    row += (sqlite3_column_type(st, c) == SQLITE_TEXT ? "t:" : "b:") +
                           std::string(static_cast<const char *>(sqlite3_column_blob(st, c)), size_t(sqlite3_column_bytes(st, c)));
                }
            }
            out.push_back(std::move(row));
        }
        sqlite3_finalize(st);
    }
    return out;
}

// The pages stored as the download stored them before: each page parsed
// into an ordered document, its ids deleted and its items written by
// DBDishes::addDishes, in one transaction; the wipe with the first page.
// Gives the failure text, "" when every page was stored.
std::string storeByOrderedRules(const std::vector<std::string> &pages)
{
    bool first = true;
    for (const std::string &text : pages) {
        const Json reply = Json::parse(text);
        QStringList ids;
        Json writes = Json::array();
        for (const Json &entry : reply["items"]) {
            if (!entry.is_object()) continue;
            const QString id = rec::textFormOrWhenNull(entry, "dishid", QString());
            if (id.isEmpty()) continue;
            ids << id;
            const auto deleted = entry.find("deleted");
            if (!(deleted != entry.end() && deleted->is_boolean() && deleted->get<bool>())) writes.push_back(entry);
        }
        try {
            DBDishes::ensureRetailSchema();
            sqldb::Transaction tx(DBCuisine::db().database());
            if (first) DBDishes::deleteAll();
            DBDishes::deleteByDishIds(ids);
            DBDishes::addDishes(writes);
            tx.commit();
        } catch (const std::exception &e) {
            return e.what();
        }
        first = false;
    }
    return {};
}

class ItemPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        server.installAsApiBase();
        api::setConsoleSink([](const QString &) {});
    }
    void TearDown() override { api::setConsoleSink({}); }

    // fn in a data folder of its own (the test's own one after).
    template <typename F>
    auto inFreshFolder(F fn)
    {
        const QByteArray home = qgetenv("XDG_DATA_HOME");
        QTemporaryDir other;
        qputenv("XDG_DATA_HOME", other.path().toUtf8());
        auto result = fn();
        DBCuisine::db().close();
        qputenv("XDG_DATA_HOME", home);
        return result;
    }

    // The download through the program's path: the stored tables and the
    // failure text, "" when it finished.
    std::pair<std::vector<std::string>, std::string> download(const std::vector<std::string> &pages)
    {
        return inFreshFolder([&] {
            KeyConst::saveString("rest_id", QStringLiteral("12"));
            KeyConst::saveString("rest_uniq_id", QStringLiteral("u1"));
            for (const std::string &p : pages)
                server.queueReply("get_items_delta", Reply::raw(QByteArray::fromStdString(p)));
            auto body = []() -> QCoro::Task<std::string> {
                try {
                    co_await ItemSyncHelper::instance().syncDelta(true, true);
                } catch (const std::exception &e) {
                    co_return std::string(e.what());
                }
                co_return std::string();
            };
            const std::string failure = testenv::run(body());
            return std::make_pair(storedTables(), failure);
        });
    }

    // The same pages stored by the ordered rules.
    std::pair<std::vector<std::string>, std::string> reference(const std::vector<std::string> &pages)
    {
        return inFreshFolder([&] {
            const std::string failure = storeByOrderedRules(pages);
            return std::make_pair(storedTables(), failure);
        });
    }

    FakeConnectivity net;
    FakeOutletServer server;
};

} // namespace

TEST_F(ItemPageTest, EveryValueKindIsStoredAsTheOrderedRulesStoreIt)
{
    struct Case {
        const char *name;
        std::vector<std::string> special;
        bool fast; // simdjson reads both pages itself
        bool fails;
    };
    std::vector<std::string> unsure = kSpecialItems;
    // simdjson reads -0 as a double, and these escapes are left to the ordered parser.
    unsure.push_back(R"({"dishid":"1013","dishname":"minus zero","price":-0,"mrp":-0.0})");
    unsure.push_back(R"({"dishid":"1014","dishname":"pair \ud83c\udf75"})");
    std::vector<std::string> failing = kSpecialItems;
    if (failing.size() % 2 == 0) failing.push_back("7"); // the next one on page 2
    failing.push_back(R"({"dishid":"1015","dishname":["not","text"]})");
    const std::vector<Case> cases = {
        {"every value kind", kSpecialItems, true, false},
        {"values left to the ordered reading", unsure, false, false},
        // Left out, logged; the rest of the page and the download go on.
        {"a malformed item on page 2", failing, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> pages = catalogue(c.special);
        for (const std::string &p : pages) {
            ASSERT_GT(p.size(), 64u * 1024u);
            ItemPage page;
            bool taken = false;
            try {
                taken = readItemPageFast(QByteArray::fromStdString(p), page, false);
            } catch (const FastReadUnsure &) {
            }
            EXPECT_EQ(taken, c.fast);
        }
        const auto expected = reference(pages);
        ASSERT_GT(expected.first.size(), 250u);
        const auto got = download(pages);
        EXPECT_EQ(expected.second.empty(), !c.fails) << expected.second;
        EXPECT_EQ(got.second, expected.second);
        EXPECT_EQ(got.first, expected.first);
    }
}

namespace {
// Statements on the UI thread's connection that write the item tables.
int g_itemWrites = 0;
int countItemWrites(unsigned, void *, void *stmt, void *)
{
    const char *sql = sqlite3_sql(static_cast<sqlite3_stmt *>(stmt));
    const std::string text = sql ? sql : "";
    for (const char *w : {"INSERT INTO tblDishItemNew", "INSERT INTO tblpreference", "INSERT INTO tblcombo",
                          "INSERT INTO tblmodifier", "DELETE FROM tblDishItemNew", "CREATE INDEX"})
        if (text.rfind(w, 0) == 0) ++g_itemWrites;
    return 0;
}
} // namespace

// A full download of 24,000 items in 60 pages: the pages are read and
// stored, and the item indexes built, off the UI thread: no item-table
// write or index build runs on the UI connection.
TEST_F(ItemPageTest, ALargeCatalogueIsStoredOffTheUiThread)
{
    KeyConst::saveString("rest_id", QStringLiteral("12"));
    KeyConst::saveString("rest_uniq_id", QStringLiteral("u1"));
    constexpr int kPages = 60;
    std::vector<QByteArray> pages;
    for (int p = 0; p < kPages; ++p) {
        std::vector<std::string> items;
        for (int i = 0; i < 400; ++i) items.push_back(plainItem(p * 400 + i));
        pages.push_back(QByteArray::fromStdString(pageText(items, p + 1 < kPages)));
    }
    server.setHandler([&](const FakeOutletServer::Request &req) -> std::optional<Reply> {
        const int page = req.field("page").toInt();
        if (page < 1 || page > kPages) return std::nullopt;
        return Reply::raw(pages[size_t(page - 1)]);
    });
    DBDishes::ensureRetailSchema();
    sqlite3 *ui = DBCuisine::db().database().getHandle();
    g_itemWrites = 0;
    sqlite3_trace_v2(ui, SQLITE_TRACE_STMT, &countItemWrites, nullptr);

    QElapsedTimer sinceTick;
    qint64 longest = 0;
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] { longest = std::max(longest, sinceTick.restart()); });
    sinceTick.start();
    ticker.start();
    const int changed = testenv::run(ItemSyncHelper::instance().syncDelta(true, true), 300000);
    ticker.stop();
    sqlite3_trace_v2(ui, 0, nullptr, nullptr);

    EXPECT_EQ(changed, kPages * 400);
    EXPECT_EQ(DBDishes::getDishCount(), kPages * 400);
    EXPECT_EQ(g_itemWrites, 0);
    // What the UI thread does is checked above (no item store on its
    // connection); how long a turn waits also depends on the machine's load,
    // so the figure is reported here and held to 100 ms by bench/sync_bench.
    RecordProperty("longest_event_loop_wait_ms", int(longest));
    std::printf("longest event-loop wait during the download: %lld ms\n", static_cast<long long>(longest));
    EXPECT_EQ(KeyConst::retriveString("item_sync_cursor"), QStringLiteral("2026-12-01 10:00:00"));
}

// The ids of a page read by simdjson (one shared block of text for the
// page) against those of the ordered reading: every kind of id, the
// entries without one, deleted items; each id a text of its own once the
// page is gone, and changed without touching the others.
TEST(ItemPageIds, EveryKindOfIdIsTheOrderedReadingsId)
{
    const std::string page = R"({"success":1,"has_more":false,"items":[)"
                             R"({"dishid":17},{"dishid":"a-1"},{"dishid":18446744073709551615},{"dishid":-5},)"
                             R"({"dishid":"Café चाय"},{"dishid":"\ufeff"},{"dishid":"\ufeffB"},{"dishid":""},)"
                             R"({"dishid":null},{"name":"no id"},7,{"dishid":2.5},{"dishid":true},)"
                             R"({"dishid":{"x":[1,"2"]}},{"dishid":"9","deleted":true},{"dishid":"q\"\\u0041"}]})";
    const ItemPage ordered = readItemPage(Json::parse(page), false);
    QStringList ids;
    {
        ItemPage fast;
        ASSERT_TRUE(readItemPageFast(QByteArray::fromStdString(page), fast, false));
        EXPECT_EQ(fast.count, ordered.count);
        EXPECT_EQ(fast.rows.writes.size(), ordered.rows.writes.size());
        ids = fast.rows.deleteIds;
    }
    const QStringList want = {"17", "a-1", "18446744073709551615", "-5", QStringLiteral("Café चाय"), "B", "2.5",
                              "true", R"({"x":[1,"2"]})", "9", R"(q"\u0041)"};
    EXPECT_EQ(ordered.rows.deleteIds, want);
    ASSERT_EQ(ids, ordered.rows.deleteIds);
    ids[0] += QStringLiteral("x");
    ids[1].replace(0, 1, QStringLiteral("b"));
    EXPECT_EQ(ids[0], "17x");
    EXPECT_EQ(ids[1], "b-1");
    EXPECT_EQ(ids[2], "18446744073709551615");
    for (const QString &id : ids) EXPECT_EQ(id.utf16()[id.size()], 0) << id.toStdString();
}

// A page nested past the JSON cap, over 64 KiB so it takes the large-reply
// reader: it is a failed page (the download stops there, nothing stored),
// never a crash of the worker thread that reads it.
TEST_F(ItemPageTest, APageNestedPastTheCapIsAFailedPage)
{
    const auto deep = [](size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); };
    std::vector<std::string> items;
    for (int i = 0; i < 250; ++i) items.push_back(plainItem(i));
    std::string list;
    for (size_t i = 0; i < items.size(); ++i) list += (i ? "," : "") + items[i];
    struct Case {
        const char *name;
        std::string page;
    };
    const std::vector<Case> cases = {
        {"the next cursor", R"({"success":1,"has_more":false,"items":[],"next_updated_since":)" + deep(300000) + "}"},
        {"an item's offers",
         R"({"success":1,"has_more":false,"items":[)" + list + R"(,{"dishid":"9001","offers":)" + deep(300000) +
             R"(}],"next_updated_since":"2026-12-01 10:00:00"})"},
        {"a member of its own beside the items",
         R"({"success":1,"has_more":false,"items":[)" + list + R"(],"x":)" + deep(2000) +
             R"(,"next_updated_since":"2026-12-01 10:00:00"})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GT(c.page.size(), 64u * 1024u);
        EXPECT_SURVIVES([&] {
            KeyConst::saveString("rest_id", QStringLiteral("12"));
            KeyConst::saveString("rest_uniq_id", QStringLiteral("u1"));
            server.queueReply("get_items_delta", Reply::raw(QByteArray::fromStdString(c.page)));
            const ItemSyncResult r = testenv::run(ItemSyncHelper::instance().syncItems(true, true));
            const bool ok = !r.complete && DBDishes::getDishCount() == 0 && KeyConst::retriveString("item_sync_cursor").isEmpty();
            if (!ok) std::fprintf(stderr, "complete %d, %d items stored\n", int(r.complete), DBDishes::getDishCount());
            return ok;
        });
    }
}
