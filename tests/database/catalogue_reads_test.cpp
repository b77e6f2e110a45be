// Item grid, category bar and search list on real database files.
#include "catalogue_fixture.h"

#include "database/catalogue_sql.h"
#include "database/db_time_group.h"

#include <random>

using namespace catfix;

namespace {

// Stores small item and category sets through DBDishes and DBCuisine, then checks what the item
// grid, the category bar and the search list give back, row order included. Each test writes its
// own rows, sets a price list or sort setting through KeyConst where one matters, and reads the
// result as names or single fields. The three test classes add nothing to the Catalogue fixture
// and only group the tests. The tests count on starting with empty tables, since they compare
// whole lists and counts. The last search test also runs a plain SQL statement on the same table
// and compares the ids row by row.
class GridTest : public Catalogue {};

TEST_F(GridTest, VariantParentsCarryTheirLowestChildPriceAndChildrenLeaveTheGrid)
{
    // Items 2 and 3 hang under 1, items 5 and 6 under 4, item 9 under 8. Belt's parent_id "0"
    // means no parent, so it must stay in the grid as an ordinary item.
    DBDishes::addDishes(Json::array({
        item(1, "Shirt"),
        item(2, "Shirt M", {{"parent_id", "1"}, {"price", "120.0"}}),
        item(3, "Shirt L", {{"parent_id", "1"}, {"price", "150"}}),
        item(4, "Jeans"),
        item(5, "Jeans 32", {{"parent_id", "4"}, {"price", "99.5"}}),
        item(6, "Jeans 34", {{"parent_id", "4"}, {"price", "199"}}),
        item(7, "Belt", {{"parent_id", "0"}}),
        item(8, "Scarf"),
        item(9, "Scarf red", {{"parent_id", "8"}, {"price", "free"}}),
    }));
    const auto grid = DBDishes::getDishes(nullptr, "0");
    ASSERT_EQ(names(grid), (std::vector<QString>{"Shirt", "Jeans", "Belt", "Scarf"}));
    EXPECT_TRUE(grid[0].hasVariants);
    EXPECT_EQ(grid[0].price, "120"); // 120.0 shown whole
    EXPECT_EQ(grid[0].priceWithoutTax, "90"); // only the price follows the children
    // The lowest price is found by number, not by text: as text "199" would sort before "99.5".
    EXPECT_EQ(grid[1].price, "99.5");
    EXPECT_FALSE(grid[2].hasVariants);
    EXPECT_EQ(grid[2].price, "100");
    EXPECT_EQ(grid[3].price, "0"); // a price that is no number counts as 0

    // The map goes from parent id to lowest child price. Belt's "0" adds no entry, and neither do
    // parents without children.
    const auto all = DBDishes::parentMinPrices();
    EXPECT_EQ(all, (std::map<QString, QString>{{"1", "120"}, {"4", "99.5"}, {"8", "0"}}));
}

TEST_F(GridTest, PagesCountRowsBeforeChildrenAreRemoved)
{
    // With two rows to a page the stored rows split as A, A1 / A2, B / C. Each page then loses its
    // children, so a page can come back shorter than its size.
    DBDishes::addDishes(Json::array({item(1, "A"), item(2, "A1", {{"parent_id", "1"}}),
                                     item(3, "A2", {{"parent_id", "1"}}), item(4, "B"), item(5, "C")}));
    EXPECT_EQ(names(DBDishes::getDishes(nullptr, "0", 2, 1)), (std::vector<QString>{"A"}));
    EXPECT_EQ(names(DBDishes::getDishes(nullptr, "0", 2, 2)), (std::vector<QString>{"B"}));
    EXPECT_EQ(names(DBDishes::getDishes(nullptr, "0", 2, 3)), (std::vector<QString>{"C"}));
    // Only children on this page, items on later ones.
    EXPECT_TRUE(DBDishes::getDishes(nullptr, "0", 1, 2).empty());
    // With one row to a page, page 2 holds just A1 and is empty, while page 4 still gives B. An
    // empty page is therefore no sign that the list has ended.
    EXPECT_EQ(names(DBDishes::getDishes(nullptr, "0", 1, 4)), (std::vector<QString>{"B"}));
    // "-1" ignores paging and platform, but still removes children.
    EXPECT_EQ(names(DBDishes::getDishes(nullptr, "-1", 1, 2, QStringLiteral("3"))),
              (std::vector<QString>{"A", "B", "C"}));
}

TEST_F(GridTest, CategoryPlatformOrderAndBestSellers)
{
    // Items 3 and 5 send no platform and get the column default "1", which passes every platform
    // filter used below.
    DBDishes::addDishes(Json::array({
        item(1, "banana", {{"cusineid", "7"}, {"platform", "2,4"}}),
        item(2, "Apple", {{"cusineid", "7"}, {"platform", "3"}}),
        item(3, "cherry", {{"cusineid", "7"}}), // platform column default "1"
        item(4, "Date", {{"cusineid", "8"}, {"best_selling_item", "true"}, {"platform", "3"}}),
        item(5, "Elder", {{"cusineid", "8"}, {"best_selling_item", "true"}}),
    }));
    // Without the setting the items come in the order they were added.
    EXPECT_EQ(names(DBDishes::getDishes(nullptr, "7")), (std::vector<QString>{"banana", "Apple", "cherry"}));
    // Switches the grid to name order; the setting stays on for the rest of this test.
    KeyConst::saveVal("isItemAlpha", true);
    EXPECT_EQ(names(DBDishes::getDishes(nullptr, "7")), (std::vector<QString>{"Apple", "banana", "cherry"}));
    // Code "4" is found inside banana's "2,4", and cherry passes by its "1". Apple is sold on "3"
    // alone and drops out.
    EXPECT_EQ(names(DBDishes::getDishes(nullptr, "7", std::nullopt, std::nullopt, QStringLiteral("4"))),
              (std::vector<QString>{"banana", "cherry"}));
    // Category "-2" asks for the best sellers of any category. Date is one too, but its platform
    // "3" does not fit "2".
    EXPECT_EQ(names(DBDishes::getDishes(nullptr, "-2", std::nullopt, std::nullopt, QStringLiteral("2"))),
              (std::vector<QString>{"Elder"}));
    EXPECT_EQ(names(DBDishes::getDishes(nullptr, "-2")), (std::vector<QString>{"Date", "Elder"}));
    // A platform text is matched as a code, never as a pattern.
    EXPECT_EQ(names(DBDishes::getDishes(nullptr, "7", std::nullopt, std::nullopt, QStringLiteral("%"))),
              (std::vector<QString>{"cherry"}));
}

TEST_F(GridTest, PriceTagsOfTheOrderType)
{
    // The three items cover a price that was never given, a second price with its own tax, and an
    // mrp of "0". The normal price and tax are left to item().
    DBDishes::addDishes(Json::array({
        item(1, "Never sent"),
        item(2, "Alt", {{"other_price", "80"}, {"other_price_without_tax", "72"}, {"other_tax_amt", "8"},
                        {"other_price_tax_data", Json::array({Json{{"id", "2"}, {"text", "VAT"}, {"value", "11"}, {"tax_amount", "0"}}})},
                        {"mrp", "150"}}),
        item(3, "Zero mrp", {{"mrp", "0"}}),
    }));
    // Each setting holds the name of the price list for one order type. Platform "2" reads
    // take_away_price and platform "3" reads delivery_price.
    KeyConst::saveString("take_away_price", QStringLiteral("other_price"));
    KeyConst::saveString("delivery_price", QStringLiteral("mrp"));
    auto takeAway = DBDishes::getDishes(nullptr, "0", std::nullopt, std::nullopt, QStringLiteral("2"));
    ASSERT_EQ(takeAway.size(), 3u);
    // An item without other_price does not fall back to its normal 100 here: it shows 0, with no
    // tax.
    EXPECT_EQ(takeAway[0].price, "0");
    EXPECT_EQ(takeAway[0].taxAmt, "0");
    EXPECT_TRUE(takeAway[0].taxData.empty());
    EXPECT_EQ(takeAway[1].price, "80");
    EXPECT_EQ(takeAway[1].priceWithoutTax, "72");
    // The tax comes from the same price list as the price: 72 without tax plus 8 tax gives 80, and
    // the tax line is the one sent in other_price_tax_data.
    ASSERT_EQ(takeAway[1].taxData.size(), 1u);
    EXPECT_EQ(takeAway[1].taxData[0].text, "VAT");

    auto delivery = DBDishes::getDishes(nullptr, "0", std::nullopt, std::nullopt, QStringLiteral("3"));
    // mrp replaces the price but has no tax of its own, so the normal tax must not be left beside
    // it.
    EXPECT_EQ(delivery[1].price, "150");
    EXPECT_EQ(delivery[1].taxAmt, "0");
    EXPECT_TRUE(delivery[1].taxData.empty());
    EXPECT_EQ(delivery[2].price, "100"); // mrp "0" keeps the normal price and taxes
    EXPECT_EQ(delivery[2].taxData.size(), 1u);

    // The open billing screen's tag wins over the setting.
    FixedPriceTag screen("mrp");
    // By the setting alone platform "2" would give Alt its other_price of 80; the screen's "mrp"
    // turns that into 150.
    EXPECT_EQ(DBDishes::getDishes(nullptr, "0", std::nullopt, std::nullopt, QStringLiteral("2"))[1].price, "150");
    EXPECT_EQ(DBDishes::getDishes(nullptr, "0")[1].price, "100"); // no platform: "price"
    EXPECT_EQ(DBDishes::filterItems(nullptr, "Alt")[0].price, "150"); // search: the screen's tag always
}

TEST_F(GridTest, VariantChildrenSortSizesAsText)
{
    // The sizes are stored as XL, S, M, L, so the expected L, M, S, XL can come neither from the
    // order of adding nor from a ranking of sizes.
    DBDishes::addDishes(Json::array({item(1, "Tee"), item(2, "Tee XL", {{"parent_id", "1"}, {"attr_size", "XL"}}),
                                     item(3, "Tee S", {{"parent_id", "1"}, {"attr_size", "S"}}),
                                     item(4, "Tee M", {{"parent_id", "1"}, {"attr_size", "M"}}),
                                     item(5, "Tee L", {{"parent_id", "1"}, {"attr_size", "L"}})}));
    EXPECT_EQ(names(DBDishes::getVariantChildren(nullptr, "1")),
              (std::vector<QString>{"Tee L", "Tee M", "Tee S", "Tee XL"}));
}

// A size or colour sells at the order type's price list, in the picker and
// on its parent's tile, as every other item does.
TEST_F(GridTest, VariantChildrenAndTheirTileFollowTheOrderTypesPriceList)
{
    // The cheapest child depends on the price list: Shirt M at 100 or 80 under "price" and
    // "other_price", but Shirt L at 140 under "mrp". The tile must take its minimum from the list
    // in use.
    DBDishes::addDishes(Json::array({
        item(1, "Shirt"),
        item(2, "Shirt M", {{"parent_id", "1"}, {"attr_size", "M"}, {"price", "100"}, {"other_price", "80"},
                            {"other_price_without_tax", "80"}, {"mrp", "150"}}),
        item(3, "Shirt L", {{"parent_id", "1"}, {"attr_size", "L"}, {"price", "120"}, {"other_price", "90"},
                            {"other_price_without_tax", "90"}, {"mrp", "140"}}),
    }));
    KeyConst::saveString("take_away_price", QStringLiteral("other_price"));
    KeyConst::saveString("delivery_price", QStringLiteral("mrp"));
    // The grid is asked by platform code and the picker by order type name, so each case pairs the
    // two that must lead to the same price list. A null pair stands for the normal price.
    struct Case {
        std::optional<QString> platform, orderType;
        const char *tile, *large, *medium;
    };
    const Case cases[] = {
        {QStringLiteral("2"), QStringLiteral("takeaway"), "80", "90", "80"},
        {QStringLiteral("3"), QStringLiteral("delivery"), "140", "140", "150"},
        {std::nullopt, std::nullopt, "100", "120", "100"},
    };
    for (const Case &c : cases) {
        // Adds the order type to any failure message in this round, as the checks are the same for
        // each case.
        SCOPED_TRACE(c.orderType.value_or("none").toStdString());
        const auto grid = DBDishes::getDishes(nullptr, "0", std::nullopt, std::nullopt, c.platform);
        ASSERT_EQ(grid.size(), 1u);
        EXPECT_TRUE(grid[0].hasVariants);
        EXPECT_EQ(grid[0].price, c.tile);
        const auto children = DBDishes::getVariantChildren(nullptr, "1", c.orderType);
        ASSERT_EQ(children.size(), 2u);
        // Size text sorts L before M, which is why the large price is compared with the first
        // child and the medium price with the second.
        EXPECT_EQ(children[0].dishname, "Shirt L");
        EXPECT_EQ(children[0].price, c.large);
        EXPECT_EQ(children[1].price, c.medium);
    }
}

// The splash asks whether the catalogue is empty without counting it.
TEST_F(GridTest, HasDishesFollowsTheTable)
{
    EXPECT_FALSE(DBDishes::hasDishes());
    DBDishes::addDishes(Json::array({item(7, "only")}));
    EXPECT_TRUE(DBDishes::hasDishes());
    DBDishes::addDishes(Json::array({item(8, "second"), item(9, "third")}));
    EXPECT_TRUE(DBDishes::hasDishes());
    // An answer remembered from the calls above would show up here, because the table must read as
    // empty again.
    DBDishes::deleteAll();
    EXPECT_FALSE(DBDishes::hasDishes());
}

TEST_F(GridTest, BrandsAndCounts)
{
    EXPECT_EQ(DBDishes::getDishCount(), 0);
    EXPECT_FALSE(DBDishes::hasDishes());
    DBDishes::addDishes(Json::array({item(1, "b", {{"brand", "zeta"}}), item(2, "a", {{"brand", "Alpha"}}),
                                     item(3, "c", {{"brand", "zeta"}}), item(4, "d")}));
    EXPECT_EQ(DBDishes::getDishCount(), 4);
    EXPECT_TRUE(DBDishes::hasDishes());
    // Each brand is listed once, in name order, and item 4, which has no brand, adds no blank
    // entry.
    EXPECT_EQ(DBDishes::getBrands(), (QStringList{"Alpha", "zeta"}));
    const auto rows = DBDishes::getItemsByBrand("zeta");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rec::valueTextForm(rows[0].get("dishname")), "b");
    EXPECT_EQ(rec::valueTextForm(rows[1].get("dishid")), "3");
    // The rows carry five columns only, not the whole item record.
    EXPECT_EQ(rows[0].columns().size(), 5u);
}

// --- category bar ----------------------------------------------------------------

class CategoryBarTest : public Catalogue {};

TEST_F(CategoryBarTest, BestSellerEntryLeadsTheMenuOnly)
{
    DBCuisine::addCuisine(category("1", "Drinks"));
    DBCuisine::addCuisine(category("2", "Snacks"));
    // The flag asks for the best seller entry, which appears only once an item is marked as one.
    EXPECT_EQ(DBCuisine::getCuisines(true).size(), 2u); // no best sellers yet
    DBDishes::addDishes(Json::array({item(1, "Cola", {{"best_selling_item", "true"}})}));
    EXPECT_TRUE(DBCuisine::isBestSelling());
    const auto menu = DBCuisine::getCuisines(true);
    ASSERT_EQ(menu.size(), 3u);
    // This is the same "-2" that getDishes takes as a category, so the entry's id can be handed to
    // the grid like any other.
    EXPECT_EQ(menu[0].cuisineId, "-2");
    EXPECT_EQ(menu[0].cuisineName, "Best Selling Item");
    EXPECT_EQ(menu[0].cuisineImage, "");
    EXPECT_EQ(DBCuisine::getCuisines(false).size(), 2u);
    // The list is split at commas and spaces around an id are dropped. The unknown 9 is skipped,
    // and the best seller entry is left out too, as "-2" is not in the list.
    const auto some = DBCuisine::getCuisines(true, QStringLiteral(" 2 , 9"));
    ASSERT_EQ(some.size(), 1u);
    EXPECT_EQ(some[0].cuisineName, "Snacks");
    EXPECT_EQ(DBCuisine::getCategorynm("2"), "Snacks");
    // The text is compared as an id as a whole. No category has it, so the name comes back empty.
    EXPECT_EQ(DBCuisine::getCategorynm("' OR 1=1 --"), "");
    // Counts stored categories; the best seller entry is added to the menu only and is not a row.
    EXPECT_EQ(DBCuisine::getCuisineCount(), 2);
}

TEST_F(CategoryBarTest, TimedCategoriesFollowTheirWindow)
{
    // The third argument is the id of a time group. "Always" has none and is shown at any time,
    // while "Lost" names group 99, which is not stored, and so stays hidden in every case below.
    DBCuisine::addCuisine(category("1", "Always"));
    DBCuisine::addCuisine(category("2", "Lunch", "5"));
    DBCuisine::addCuisine(category("3", "Night", "6"));
    DBCuisine::addCuisine(category("4", "Lost", "99"));
    DBTimeGroup::replaceAll({group("5", "11:00:00", "15:00:00", "1,2,3,4,5"), group("6", "22:00:00", "02:00:00", "", true)});
    // Asks for the menu anew on each call, so it has to be called while the FixedClock of its
    // block is alive.
    const auto names = [] {
        QStringList out;
        for (const CuisinePojo &c : DBCuisine::getCuisines(true)) out << c.cuisineName.value_or("");
        return out;
    };
    {
        FixedClock at(QDateTime(QDate(2026, 1, 5), QTime(12, 0))); // Monday
        EXPECT_EQ(names(), (QStringList{"Always", "Lunch"}));
    }
    {
        FixedClock at(QDateTime(QDate(2026, 1, 4), QTime(12, 0))); // Sunday
        // 12:00 lies within the lunch hours, but Sunday is not among the days 1 to 5.
        EXPECT_EQ(names(), (QStringList{"Always"}));
    }
    {
        FixedClock at(QDateTime(QDate(2026, 1, 5), QTime(23, 0))); // the night window never opens
        EXPECT_EQ(names(), (QStringList{"Always"}));
    }
    {
        FixedClock at(QDateTime(QDate(2026, 1, 5), QTime(11, 0))); // exactly the start second
        EXPECT_EQ(names(), (QStringList{"Always"}));
    }
}

// --- search list -------------------------------------------------------------------

class SearchTest : public Catalogue {};

TEST_F(SearchTest, ExactNameThenPrefixThenSuffixThenTheRest)
{
    // One item for each rank: 4 equals the text, 3 and 6 start with it, 2 ends with it, 1 has it
    // in the middle, and 5 has it in batch_no only.
    DBDishes::addDishes(Json::array({
        item(1, "Steam bun"),
        item(2, "Green tea"),
        item(3, "Teapot"),
        item(4, "tea"),
        item(5, "Zebra", {{"batch_no", "TEA-1"}}),
        item(6, "Tea"),
        item(7, "Coffee", {{"barcode_no", "555"}}),
    }));
    // Letter case counts only for the exact match: "tea" leads, while "Tea" ranks as a prefix
    // match beside "Teapot". Within a rank the names are in order, so "Steam bun" precedes
    // "Zebra".
    EXPECT_EQ(names(DBDishes::filterItems(nullptr, "tea")),
              (std::vector<QString>{"tea", "Tea", "Teapot", "Green tea", "Steam bun", "Zebra"}));
    // The text is found inside the barcode "555", although the name does not contain it.
    EXPECT_EQ(names(DBDishes::filterItems(nullptr, "55")), (std::vector<QString>{"Coffee"}));
}

TEST_F(SearchTest, TypedWildcardsMatchOnlyThemselves)
{
    // Each special name has a neighbour that an unescaped pattern would also match: "50%" would
    // take in "500 g", and "a_c" would take in "abc".
    DBDishes::addDishes(Json::array({item(1, "500 g"), item(2, "50% off"), item(3, "abc"), item(4, "a_c"),
                                     item(5, "back\\slash"), item(6, "bac")}));
    EXPECT_EQ(names(DBDishes::filterItems(nullptr, "50%")), (std::vector<QString>{"50% off"}));
    EXPECT_EQ(names(DBDishes::filterItems(nullptr, "a_c")), (std::vector<QString>{"a_c"}));
    EXPECT_EQ(names(DBDishes::filterItems(nullptr, "k\\s")), (std::vector<QString>{"back\\slash"}));
    // filterItems1 must escape as well, since a bare underscore as a pattern fits any name with at
    // least one character.
    EXPECT_EQ(names(DBDishes::filterItems1(nullptr, "_")), (std::vector<QString>{"a_c"}));
}

TEST_F(SearchTest, PlatformFilterKeepsEveryPlatformItemsAndContainedCodes)
{
    DBDishes::addDishes(Json::array({item(1, "Rice 1", {{"platform", "1"}}), item(2, "Rice 24", {{"platform", "2,4"}}),
                                     item(3, "Rice 3", {{"platform", "3"}}), item(4, "Rice 12", {{"platform", "12"}})}));
    // Platform "1" is kept for every code, and the rest are matched by contained text: "2" is in
    // "2,4" and in "12", but not in "3".
    EXPECT_EQ(names(DBDishes::filterItems(nullptr, "rice", QStringLiteral("2"))),
              (std::vector<QString>{"Rice 1", "Rice 12", "Rice 24"}));
    EXPECT_EQ(names(DBDishes::filterItems(nullptr, "rice")).size(), 4u);
}

TEST_F(SearchTest, SeesEveryChangeOfTheTable)
{
    DBDishes::addDishes(Json::array({item(1, "Mango")}));
    EXPECT_EQ(DBDishes::filterItems(nullptr, "mang").size(), 1u);
    DBDishes::addDishes(Json::array({item(2, "Mangosteen")}));
    EXPECT_EQ(DBDishes::filterItems(nullptr, "mang").size(), 2u);
    // The new record has the same dishid, so item 1 is rewritten in place and must no longer be
    // found under its old name.
    DishPojo renamed = DishPojo::fromJson(item(1, "Papaya"));
    DBDishes::updateData(renamed);
    EXPECT_EQ(names(DBDishes::filterItems(nullptr, "mang")), (std::vector<QString>{"Mangosteen"}));
    // A write by another connection on the same file.
    sqldb::exec(DBCuisine::db().database(), "SELECT 1");
    {
        // This write does not pass through DBDishes, so the search has to notice the change from
        // the database itself. The connection closes with the block, before the next search.
        SQLite::Database other(DBCuisine::databasePath().toStdString(), SQLite::OPEN_READWRITE);
        other.exec("UPDATE tblDishItemNew SET dishnmae = 'Mango lassi' WHERE dishid = '1'");
    }
    EXPECT_EQ(DBDishes::filterItems(nullptr, "mang").size(), 2u);
    DBDishes::deleteAll();
    EXPECT_TRUE(DBDishes::filterItems(nullptr, "mang").empty());
}

// The search copy must answer exactly what the search statement answers.
TEST_F(SearchTest, AgreesWithTheSearchStatementOnAMixedCatalogue)
{
    // The fixed seed gives the same names on every run, so a mismatch can be repeated.
    std::mt19937 rng(7);
    // Holds both wildcards, the escape character, a space, both letter cases and a letter outside
    // ASCII, where LIKE and a comparison in code could differ.
    const QString letters = QStringLiteral("aAbBcC%_\\ 1é");
    Json items = Json::array();
    for (int i = 1; i <= 400; ++i) {
        QString name;
        const int len = 1 + int(rng() % 6);
        for (int k = 0; k < len; ++k) name += letters[int(rng() % letters.size())];
        name += QString::number(i); // unique names: ties have no fixed order
        // Spreads the rows over three platform values; the filter "4" used below keeps "2,4" and
        // "1" and drops "3".
        Json extra{{"platform", (i % 3 == 0) ? "2,4" : (i % 3 == 1 ? "1" : "3")}};
        // Batch and barcode texts give matches that the name alone would not, and every 35th item
        // has both.
        if (i % 5 == 0) extra["batch_no"] = "Ab" + std::to_string(i);
        if (i % 7 == 0) extra["barcode_no"] = "C%" + std::to_string(i);
        items.push_back(item(i, name.toUtf8().constData(), extra));
    }
    // A row without a name, found only by its product number. Its rank falls to ELSE 3, since
    // comparisons with NULL are not true, and there SQLite sorts NULL before any name.
    items.push_back(item(401, "ab", {{"dishname", nullptr}, {"prodct_no", "ab"}}));
    DBDishes::addDishes(items);
    // The numbered marks are: 1 contained text, 2 platform, 3 the text as typed, 4 prefix, 5
    // suffix. The "%1" is filled by QString::arg with the platform condition or with nothing.
    const QString sql = QStringLiteral(
        "SELECT dishid FROM tblDishItemNew WHERE (dishnmae LIKE ?1 ESCAPE '\\' or batch_no like ?1 ESCAPE '\\' or "
        "barcode_no like ?1 ESCAPE '\\' or prodct_no like ?1 ESCAPE '\\') %1 ORDER BY CASE WHEN dishnmae = ?3 THEN 0 "
        "WHEN dishnmae LIKE ?4 ESCAPE '\\' THEN 1 WHEN dishnmae LIKE ?5 ESCAPE '\\' THEN 2 ELSE 3 END, dishnmae ASC "
        "LIMIT 50");
    qsizetype matched = 0;
    for (const QString text : {"a", "ab", "B", "%", "_", "\\", "c1", "é", "a 1", "zz", "2"}) {
        for (const std::optional<QString> &type : {std::optional<QString>(), std::optional<QString>("4")}) {
            const QString esc = catsql::likeEscaped(text);
            // Only the LIKE patterns are escaped. The exact match uses "=", so it needs the text
            // as typed. The platform slot is filled even without a filter, to keep the later
            // arguments in their places.
            sqldb::Args args{"%" + esc + "%", type ? "%" + *type + "%" : QString(), text, esc + "%", "%" + esc};
            QStringList expected;
            for (const RowMap &r : sqldb::query(DBCuisine::db().database(),
                                                sql.arg(type ? "and (platform = '1' or platform like ?2)" : ""), args))
                expected << rec::valueTextForm(r.get("dishid"));
            QStringList got;
            for (const DishPojo &d : DBDishes::filterItems(nullptr, text, type)) got << d.dishid.value_or("");
            // Compares ids as ordered lists, so rank, name order and the cut at 50 rows must
            // agree, not just the set of matches.
            EXPECT_EQ(got, expected) << text.toStdString() << (type ? " with platform" : "");
            // "zz" cannot occur, as the letters hold no z; it tests the empty answer and is left
            // out of the count.
            if (text != QLatin1String("zz")) matched += expected.size();
        }
    }
    EXPECT_GT(matched, 200); // the cases do find rows
}

} // namespace
