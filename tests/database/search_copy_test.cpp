// The search list's copy of the item columns: it answers what the search
// statement answers however large the catalogue, and it is read again
// exactly when the item rows may have changed.
#include "catalogue_fixture.h"

#include "database/catalogue_sql.h"
#include "database/item_search_index.h"
#include "database/local_database.h"
#include "database/sql_statements.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <functional>
#include <random>
#include <string>

using namespace catfix;

namespace {

class SearchCopyTest : public Catalogue {
protected:
    static SQLite::Database &db() { return LocalDatabase::db().database(); }
    static uint64_t reads() { return ItemSearchIndex::instance().reads(); }
    static QStringList idsOf(const std::vector<DishPojo> &list)
    {
        QStringList ids;
        for (const DishPojo &d : list) ids << d.dishid.value_or(QString());
        return ids;
    }
    // The search statement the copy stands in for.
    static QStringList statementIds(const QString &text, const std::optional<QString> &type)
    {
        const QString sql = QStringLiteral(
            "SELECT dishid FROM tblDishItemNew WHERE (dishnmae LIKE ?1 ESCAPE '\\' or batch_no like ?1 ESCAPE '\\' or "
            "barcode_no like ?1 ESCAPE '\\' or prodct_no like ?1 ESCAPE '\\') %1 ORDER BY CASE WHEN dishnmae = ?3 THEN 0 "
            "WHEN dishnmae LIKE ?4 ESCAPE '\\' THEN 1 WHEN dishnmae LIKE ?5 ESCAPE '\\' THEN 2 ELSE 3 END, dishnmae ASC, "
            "id ASC LIMIT 50");
        const QString esc = catsql::likeEscaped(text);
        sqldb::Args args{"%" + esc + "%", type ? "%" + *type + "%" : QString(), text, esc + "%", "%" + esc};
        QStringList ids;
        for (const RowMap &r : sqldb::query(db(), sql.arg(type ? "and (platform = '1' or platform like ?2)" : ""), args))
            ids << rec::valueTextForm(r.get("dishid"));
        return ids;
    }
};

// Thousands of items with long texts fill several of the copy's blocks, and
// one name longer than a block gets a block of its own; names sharing long
// starts are ordered past them; matches at the start,
// the end and the middle of the copy, and names equal but for their case
// (ordered by their bytes, then by id), come out as the statement has them.
TEST_F(SearchCopyTest, AgreesWithTheStatementAcrossManyBlocks)
{
    std::mt19937 rng(11);
    const std::string letters = "aAbBkKzZ 1";
    Json items = Json::array();
    for (int i = 1; i <= 6000; ++i) {
        std::string name;
        const int len = 1 + int(rng() % 5);
        for (int k = 0; k < len; ++k) name += letters[rng() % letters.size()];
        if (i % 97 == 0) name = (i % 2) ? "Same Name" : "same name"; // ties of the folded text
        // Long shared starts, told apart only past their first 16 bytes.
        if (i % 13 == 0) name = std::string(i % 2 ? "Family Pack Rice " : "family pack rice ") + std::to_string(i % 50);
        Json extra{{"platform", (i % 4 == 0) ? "2,4" : "1"},
                   {"batch_no", "batch-" + std::to_string(i) + std::string(40, char('c' + i % 3))},
                   {"barcode_no", "890" + std::to_string(1000000 + i)}};
        items.push_back(item(i, name.c_str(), extra));
    }
    const std::string huge = std::string(300000, 'q') + "Tail";
    items.push_back(item(6001, huge.c_str(), {{"batch_no", "zzlast"}}));
    items.push_back(item(6002, "after the huge one", {{"prodct_no", "QTAIL-2"}}));
    DBDishes::addDishes(items);

    qsizetype matched = 0;
    for (const QString text : {"a", "Ab", "k 1", "same name", "Same Name", "batch-1", "batch-5999", "8901005", "pack rice 1", "Family Pack Rice 12", "family pack rice 3",
                               "890", "qtail", "qqqq", "zzlast", "cccc", "ddd", "after", "nothing here"}) {
        for (const std::optional<QString> &type : {std::optional<QString>(), std::optional<QString>("4")}) {
            const QStringList expected = statementIds(text, type);
            EXPECT_EQ(idsOf(DBDishes::filterItems(nullptr, text, type)), expected)
                << text.toStdString() << (type ? " with platform" : "");
            matched += expected.size();
        }
    }
    EXPECT_GT(matched, 600); // the cases do find rows
}

// Writes that change no item row leave the copy as it is; every kind of item
// row change, on this connection or another one, is seen by the next search.
TEST_F(SearchCopyTest, ReadsAgainExactlyWhenItemRowsChange)
{
    DBDishes::addDishes(Json::array({item(1, "Mango"), item(2, "Mango pickle"), item(3, "Lime")}));
    struct Case {
        const char *what;
        std::function<void()> write;
        bool itemsChanged;
        const char *text;
        std::vector<QString> found;
    };
    const Case cases[] = {
        {"a row of another table", [] { sqldb::exec(db(), "INSERT INTO tblunit (use_name) VALUES ('kg')"); }, false,
         "mang", {"Mango", "Mango pickle"}},
        {"a read-only transaction rolled back", [] { sqldb::Transaction tx(db()); }, false, "mang",
         {"Mango", "Mango pickle"}},
        {"an item's stock", [] { DBDishes::updateStock("3", "7"); }, true, "lime", {"Lime"}},
        {"an item renamed", [] { DBDishes::updateData(DishPojo::fromJson(item(3, "Mango lime"))); }, true, "mang",
         {"Mango", "Mango lime", "Mango pickle"}},
        {"an item added", [] { DBDishes::addDishes(Json::array({item(4, "Green mango")})); }, true, "mang",
         {"Mango", "Mango lime", "Mango pickle", "Green mango"}},
        {"an item deleted", [] { DBDishes::deleteByDishIds(QStringList{"2"}); }, true, "mang",
         {"Mango", "Mango lime", "Green mango"}},
        {"an item renamed by another connection",
         [] {
             SQLite::Database other(LocalDatabase::databasePath().toStdString(), SQLite::OPEN_READWRITE);
             other.exec("UPDATE tblDishItemNew SET dishnmae = 'Papaya' WHERE dishid = '1'");
         },
         true, "mang", {"Mango lime", "Green mango"}},
        {"every item deleted at once", [] { DBDishes::deleteAll(); }, true, "mang", {}},
    };
    ASSERT_FALSE(DBDishes::filterItems(nullptr, "mang").empty());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const uint64_t before = reads();
        c.write();
        EXPECT_EQ(names(DBDishes::filterItems(nullptr, QString::fromLatin1(c.text))), c.found);
        // The empty table's copy is read on every search; it holds nothing.
        if (!c.found.empty()) {
            EXPECT_EQ(reads() - before, c.itemsChanged ? 1u : 0u);
        }
        const uint64_t after = reads();
        DBDishes::filterItems(nullptr, QString::fromLatin1(c.text));
        if (!c.found.empty()) {
            EXPECT_EQ(reads(), after); // and not again while nothing changes
        }
    }
}

// A search inside a caller's transaction sees its uncommitted item writes;
// once a savepoint takes them back, the next search no longer does, though
// no hook tells of a ROLLBACK TO.
TEST_F(SearchCopyTest, ASavepointRolledBackLeavesNoStaleCopy)
{
    struct Case {
        const char *what;
        const char *write;
        const char *text;
        size_t foundInside;
    };
    const Case cases[] = {
        {"a rename", "UPDATE tblDishItemNew SET dishnmae = 'Papaya' WHERE dishid = '1'", "papaya", 1},
        {"an insert", "INSERT INTO tblDishItemNew (dishid, dishnmae) VALUES ('9', 'Mango sorbet')", "sorbet", 1},
        {"every row deleted at once", "DELETE FROM tblDishItemNew", "mango", 0},
    };
    for (const bool freshConnection : {false, true}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.what) + (freshConnection ? ", first search in the transaction" : ""));
            DBDishes::deleteAll();
            DBDishes::addDishes(Json::array({item(1, "Mango"), item(2, "Lime")}));
            if (!freshConnection) ASSERT_EQ(DBDishes::filterItems(nullptr, "mango").size(), 1u);
            else LocalDatabase::db().close(); // the copy's hooks are not on the next handle yet
            sqldb::Transaction outer(db());
            {
                sqldb::Transaction inner(db());
                db().exec(c.write);
                EXPECT_EQ(DBDishes::filterItems(nullptr, QString::fromLatin1(c.text)).size(), c.foundInside);
            } // not committed: rolled back to its savepoint
            EXPECT_EQ(names(DBDishes::filterItems(nullptr, "mango")), std::vector<QString>{"Mango"});
            EXPECT_TRUE(DBDishes::filterItems(nullptr, "papaya").empty());
            EXPECT_TRUE(DBDishes::filterItems(nullptr, "sorbet").empty());
            outer.commit();
        }
    }
}

} // namespace
