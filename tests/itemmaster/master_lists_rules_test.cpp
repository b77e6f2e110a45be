// The item master lists' rules without widgets: the hub's entries, the item
// list's categories, the online availability filter and selection, the stock
// update and its texts, category taxes and the variation group body.

#include "rules/item_master_lists.h"
#include "rules/item_master_rules.h"

#include <gtest/gtest.h>

using namespace itemmaster;

namespace {

// Builds a category whose item ids are the category id followed by the item's position, so
// category "1" holds "10", "11" and so on. The selection test counts on these ids.
OnlineItemsPojo category(const char *id, const char *name, std::vector<std::pair<const char *, const char *>> items)
{
    OnlineItemsPojo c;
    c.categoryId = QString::fromLatin1(id);
    c.categoryName = QString::fromLatin1(name);
    std::vector<CategoryItem> list;
    int n = 0;
    for (const auto &[itemName, status] : items) {
        CategoryItem i;
        i.itemId = QStringLiteral("%1%2").arg(QLatin1String(id)).arg(n++);
        i.itemName = QString::fromLatin1(itemName);
        // A null status leaves the field unset, which is not the same as an empty status.
        if (status) i.onlineStockStatus = QString::fromLatin1(status);
        list.push_back(i);
    }
    c.categoryItem = list;
    return c;
}

// Flattens each category to "Name:item,item" so that one list comparison checks categories, items
// and their order. Names must be set, as they are read unchecked; a category without an item list
// gives "Name:".
QStringList names(const std::vector<OnlineItemsPojo> &shown)
{
    QStringList out;
    for (const OnlineItemsPojo &c : shown) {
        QStringList items;
        for (const CategoryItem &i : c.categoryItem.value_or(std::vector<CategoryItem>{})) items << *i.itemName;
        out << *c.categoryName + QLatin1Char(':') + items.join(QLatin1Char(','));
    }
    return out;
}

} // namespace

TEST(HubEntries, TheOnlineMenuComesFirstOnlyWhenOffered)
{
    auto routes = [](bool online) {
        QStringList r;
        for (const HubEntry &e : hubEntries(online)) r << e.route;
        return r;
    };
    const QStringList without{"ItemList", "CategoryList", "TaxList", "PaymentTypeList", "VariationList",
                              "CashFlowCategory", "MemberList", "Settings"};
    EXPECT_EQ(routes(false), without);
    EXPECT_EQ(routes(true), QStringList{"OnlineMenu"} + without);
    // The entry is copied because the list it comes from is a temporary that is gone after this
    // statement.
    const HubEntry online = hubEntries(true).front();
    EXPECT_EQ(online.titleKey, "online_menu");
    EXPECT_EQ(online.descriptionKeys, (QStringList{"items", "txt_variations"}));
    // Some routes share an icon, and a route the hub doesn't list, such as "Other", falls back to
    // "settings".
    const std::vector<std::pair<QString, QString>> icons{
        {"ItemList", "menu_book"}, {"OnlineMenu", "menu_book"},  {"CategoryList", "category"},
        {"CashFlowCategory", "category"}, {"TaxList", "percent"}, {"PaymentTypeList", "payments"},
        {"VariationList", "tune"}, {"MemberList", "group"}, {"Settings", "settings"}, {"Other", "settings"}};
    for (const auto &[route, icon] : icons) EXPECT_EQ(hubIcon(route), icon) << route.toStdString();
}

// The type decides: a category marked "combo" goes, while one with no type at all, such as Dairy,
// stays. The kept ones hold their order, and a reply that is a map instead of a list gives an
// empty list.
TEST(ItemListRules, EveryComboCategoryIsLeftOut)
{
    const Json reply = Json::array({{{"cuisine_id", 1}, {"cuisine_name", "Grocery"}, {"type", "normal"}},
                                    {{"cuisine_id", 2}, {"cuisine_name", "Breakfast combo"}, {"type", "combo"}},
                                    {{"cuisine_id", 3}, {"cuisine_name", "Dairy"}},
                                    {{"cuisine_id", 4}, {"cuisine_name", "Lunch combo"}, {"type", "combo"}}});
    const Json kept = listCategories(reply);
    // Stops the test on a wrong size, since the lines below index into a const array and must not
    // run past its end.
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0]["cuisine_name"], "Grocery");
    EXPECT_EQ(kept[1]["cuisine_name"], "Dairy");
    EXPECT_TRUE(listCategories(Json{{"success", 102}}).empty());
}

// The return value tells whether the categories were changed, and each case checks it together
// with the "dish_data" of both categories.
TEST(ItemListRules, ACategorysItemsGoWhereTheyBelong)
{
    const Json base = Json::array({{{"cuisine_id", 1}, {"cuisine_name", "A"}}, {{"cuisine_id", "2"}, {"cuisine_name", "B"}}});
    struct Case {
        const char *name;
        QString asked;
        Json reply;
        bool changed;
        // Null here means the key is missing, while an empty array means the category was given a
        // list with nothing in it. The two must stay distinct.
        Json dataOf1, dataOf2; // null: no "dish_data"
    };
    const Json items2 = Json::array({{{"dishid", "9"}, {"cusineid", "2"}}});
    // In the first case "1" was asked for but the items carry "2", so the second category gets
    // them. The asked id counts only when the reply is empty and has no item to go by.
    const std::vector<Case> cases{
        {"items go by the first item's category", "1", items2, true, nullptr, items2},
        {"an empty list marks the asked category", "2", Json::array(), true, nullptr, Json::array()},
        {"a map changes nothing", "1", Json{{"success", 101}}, false, nullptr, nullptr},
        {"items of an unknown category change nothing", "1", Json::array({{{"dishid", "9"}, {"cusineid", "7"}}}),
         false, nullptr, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The call edits the categories in place, so each case starts from a fresh copy.
        Json cats = base;
        EXPECT_EQ(placeCategoryItems(cats, c.asked, c.reply), c.changed);
        EXPECT_EQ(cats[0].contains("dish_data") ? cats[0]["dish_data"] : Json(nullptr), c.dataOf1);
        EXPECT_EQ(cats[1].contains("dish_data") ? cats[1]["dish_data"] : Json(nullptr), c.dataOf2);
    }
    // An empty reply leaves a list that is already there.
    Json cats = base;
    placeCategoryItems(cats, "2", items2);
    EXPECT_FALSE(placeCategoryItems(cats, "2", Json::array()));
    EXPECT_EQ(cats[1]["dish_data"], items2);
}

// Text matches any part of an item's name or of its category's name. A matching category name
// keeps all its items, and a category left with no items is dropped.
TEST(OnlineItemRules, SearchAndTheOutOfStockFilter)
{
    // Cutlet has no status, and the out-of-stock filter leaves it out just like an item in stock.
    const std::vector<OnlineItemsPojo> all{
        category("1", "Snacks", {{"Samosa", "in_stock"}, {"Sandwich", "out_of_stock"}, {"Cutlet", nullptr}}),
        category("2", "Sweets", {{"Rasgulla", "out_of_stock"}, {"Barfi", "in_stock"}}),
        category("3", "Sandwich corner", {{"Club", "in_stock"}}),
    };
    struct Case {
        const char *name;
        QString q;
        bool out;
        QStringList shown;
    };
    // With "sa", Snacks keeps Samosa and Sandwich by their own names, Sweets has no match, and
    // Club stays because its category is "Sandwich corner". Adding the stock filter removes Samosa
    // and Club, which are in stock, and so the whole corner category.
    const std::vector<Case> cases{
        {"nothing: all", "", false, {"Snacks:Samosa,Sandwich,Cutlet", "Sweets:Rasgulla,Barfi", "Sandwich corner:Club"}},
        {"one letter", "s", false, {"Snacks:Samosa,Sandwich,Cutlet", "Sweets:Rasgulla,Barfi", "Sandwich corner:Club"}},
        {"narrowed", "sa", false, {"Snacks:Samosa,Sandwich", "Sandwich corner:Club"}},
        {"any case", "BARFI", false, {"Sweets:Barfi"}},
        {"out of stock only", "", true, {"Snacks:Sandwich", "Sweets:Rasgulla"}},
        {"filter and text", "sa", true, {"Snacks:Sandwich"}},
        // The category name matches, but none of its items is out of stock.
        {"a matching name without out-of-stock items", "corner", true, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(names(filterOnlineItems(all, c.q, c.out)), c.shown);
    }
    // The filter works on copies: every item is still there.
    EXPECT_EQ(all[0].categoryItem->size(), 3u);
}

// The selection is a plain list of item ids that each step changes further, so the order of the
// steps matters.
TEST(OnlineItemRules, SelectionByItemAndByCategory)
{
    const OnlineItemsPojo snacks = category("1", "Snacks", {{"Samosa", "in_stock"}, {"Sandwich", "in_stock"}});
    QStringList sel;
    toggleId(sel, "10");
    EXPECT_FALSE(allSelected(snacks, sel));
    toggleCategory(sel, snacks); // adds only the missing one
    EXPECT_EQ(sel, (QStringList{"10", "11"}));
    EXPECT_TRUE(allSelected(snacks, sel));
    toggleId(sel, "11");
    EXPECT_FALSE(allSelected(snacks, sel));
    // "11" was just unticked, so the first call adds it back and completes the category; the
    // second then finds it complete and clears it.
    toggleCategory(sel, snacks);
    toggleCategory(sel, snacks); // all ticked: all go
    EXPECT_TRUE(sel.isEmpty());
    // A category without items doesn't count as all selected, though no item of it is unticked.
    EXPECT_FALSE(allSelected(category("9", "Empty", {}), sel));
    EXPECT_EQ(toggledStock("in_stock"), "out_of_stock");
    EXPECT_EQ(toggledStock("out_of_stock"), "in_stock");
    // An empty status turns to in stock, the same as out of stock does.
    EXPECT_EQ(toggledStock(""), "in_stock");
}

// The second argument is a position in the list, not an id, and the third is the status that
// platform is about to get. The others count by their stored status.
TEST(OnlineItemRules, TheActivePlatformsAfterAToggle)
{
    const Json platforms = Json::array({{{"id", 1}, {"kitchen", "Swiggy"}, {"status", "enable"}},
                                        {{"id", "2"}, {"kitchen", "Zomato"}, {"status", "enable"}},
                                        {{"id", "3"}, {"kitchen", "Own"}, {"status", "disable"}}});
    EXPECT_EQ(activePlatformIds(platforms, 2, "enable"), "1,2,3");
    // Platform "1" goes off and "3" is still stored as disabled, which leaves "2". The enabling of
    // "3" in the call before was not written to the list.
    EXPECT_EQ(activePlatformIds(platforms, 0, "disable"), "2");
    Json one = Json::array({platforms[0]});
    EXPECT_EQ(activePlatformIds(one, 0, "disable"), ""); // the last one off
}

// "LARGE" is found only in the variation's own name and "size" only in the group's, so each field
// is proved on its own. Case is ignored and an empty search matches.
TEST(OnlineItemRules, AVariationMatchesItsNameOrItsGroup)
{
    const Json v{{"preid", "1"}, {"prenm", "Large cup"}, {"cat_name", "Cup size"}};
    EXPECT_TRUE(variationMatches(v, ""));
    EXPECT_TRUE(variationMatches(v, "LARGE"));
    EXPECT_TRUE(variationMatches(v, "size"));
    EXPECT_FALSE(variationMatches(v, "sugar"));
}

TEST(StockEntryRules, TheUpdateSentAndTheTextsShown)
{
    const Json doc = stockUpdate("7", "44", 2.5, "B12", QDate(2026, 3, 9));
    // Comparing the dumped text checks the order of the fields and that numbers go out as strings,
    // which a comparison by key would miss.
    EXPECT_EQ(doc.dump(),
              R"({"restaurant_id":"7","stock_update":[{"stock_item_id":"44","stock":"2.5","purchase_price_per_each":"0",)"
              R"("purchase_price_total":"0","stock_comment":"","purchase_date":"2026-03-09","mfg_date":"","exp_date":"",)"
              R"("batch_no":"B12"}]})");
    // A whole quantity is sent with one decimal, "5.0", while shownQty() below shows it as "5".
    EXPECT_EQ(stockUpdate("7", "44", 5, "", QDate(2026, 3, 9))["stock_update"][0]["stock"], "5.0");

    // Whole numbers are shown without decimals and others with two, so 2.5 becomes "2.50".
    const std::vector<std::pair<double, QString>> shown{{5, "5"}, {2.5, "2.50"}, {0.25, "0.25"}, {0, "0"}, {-1, "-1"}};
    for (const auto &[v, text] : shown) EXPECT_EQ(shownQty(v), text) << v;

    // Blanks around the number are ignored, and text that is no number gives 0, so a caller can't
    // tell it from a typed 0.
    const std::vector<std::pair<QString, double>> typed{{"4", 4}, {" 1.5 ", 1.5}, {"", 0}, {".", 0}, {"1.2.3", 0}};
    for (const auto &[t, v] : typed) EXPECT_EQ(parseQty(t), v) << t.toStdString();

    DishPojo d;
    EXPECT_EQ(stockOf(d), 0);
    d.inStock = QStringLiteral("abc");
    EXPECT_EQ(stockOf(d), 0);
    d.inStock = QStringLiteral("1.5");
    EXPECT_EQ(stockOf(d), 1.5);

    struct Code {
        OptText barcode, product;
        QString shown;
    };
    // The barcode comes first, then the product number. An empty text and the literal word "null"
    // both count as missing, and with neither the code is empty.
    const std::vector<Code> codes{{"890123", "00002", "890123"},
                                  {"", "00002", "00002"},
                                  {"null", "00002", "00002"},
                                  {std::nullopt, "null", ""},
                                  {std::nullopt, std::nullopt, ""}};
    for (const Code &c : codes) {
        DishPojo item;
        item.barcodeNo = c.barcode;
        item.prodctNo = c.product;
        EXPECT_EQ(codeOf(item), c.shown);
    }
    // The hint ends before the comma, and blanks around it are trimmed.
    EXPECT_EQ(searchHint("Search items by name or barcode, add and edit items"), "Search items by name or barcode");
    EXPECT_EQ(searchHint(" Items "), "Items");
}

// A tax is sent when its "tax_amount" equals the pricing passed in: "1" picks 7 and 9, "0" picks
// 11, and an empty pricing picks none. Ids may be numbers or strings and are joined as text.
TEST(CategoryRules, OnlyTheTickedTaxesOfThePricingAreSent)
{
    const Json chosen = Json::array({{{"id", 7}, {"tax_amount", "1"}},
                                     {{"id", "11"}, {"tax_amount", "0"}},
                                     {{"id", "9"}, {"tax_amount", "1"}}});
    EXPECT_EQ(categoryTaxIds(chosen, "1", false), "7,9");
    EXPECT_EQ(categoryTaxIds(chosen, "0", false), "11");
    EXPECT_EQ(categoryTaxIds(chosen, "", false), "");
    EXPECT_EQ(categoryTaxIds(chosen, "1", true), ""); // taxes set per item
    EXPECT_EQ(categoryTaxIds(Json::array(), "0", false), "");

    const Json taxes = Json::array({{{"id", 7}}, {{"id", "9"}}, {{"id", "11"}}});
    // The result follows the order of the full tax list, not of the saved "11,7", and each entry
    // keeps its id as it was, so the number 7 is matched by the text "7".
    EXPECT_EQ(chosenTaxesOf(taxes, QStringLiteral("11,7")), (Json::array({{{"id", 7}}, {{"id", "11"}}})));
    EXPECT_TRUE(chosenTaxesOf(taxes, std::nullopt).empty());
    EXPECT_TRUE(chosenTaxesOf(taxes, QString()).empty());
}

TEST(VariationGroupRules, PricesAndLimits)
{
    // A leading dot gains a zero and a trailing dot is dropped. An empty price stays empty instead
    // of turning into 0, so the option still counts as incomplete.
    const std::vector<std::pair<QString, QString>> prices{{".5", "0.5"}, {"12.", "12"}, {"12.5", "12.5"}, {"", ""}};
    for (const auto &[typed, sent] : prices) EXPECT_EQ(optionPrice(typed), sent) << typed.toStdString();

    auto opts = [](int complete, int incomplete) {
        Json o = Json::array();
        for (int i = 0; i < complete; ++i) o.push_back({{"pref_name", QString("o%1").arg(i).toStdString()}, {"pref_price", "1"}});
        for (int i = 0; i < incomplete; ++i) o.push_back({{"pref_name", "x"}, {"pref_price", ""}});
        return o;
    };
    struct Case {
        const char *name;
        QString type, min, max;
        int complete;
        QString sentMin, sentMax;
        bool conflict;
    };
    // Limits are first cut to the number of complete options and only then compared. Typed 6 and 5
    // with 3 options both become 3 and agree, while 3 and 2 with 4 options stay as typed and
    // conflict. A maximum of 0 means no bound, so a minimum of 2 passes.
    const std::vector<Case> cases{
        {"a variation group is one of one", "single", "2", "5", 3, "1", "1", false},
        {"add-ons: the maximum is cut to the options", "Multi", "1", "5", 3, "1", "3", false},
        {"empty limits are 0", "Multi", "", "", 3, "0", "0", false},
        {"no complete option", "Multi", "2", "4", 0, "0", "0", false},
        {"a minimum above the maximum", "Multi", "3", "2", 4, "3", "2", true},
        {"a minimum cut to the options", "multi", "6", "5", 3, "3", "3", false},
        {"no maximum sets no bound", "Multi", "2", "", 3, "2", "0", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GroupDraft d;
        d.type = c.type;
        d.minimum = c.min;
        d.maximum = c.max;
        // Two options without a price are added to each case. With 3 complete ones a maximum of 5
        // must come down to 3; had the unpriced ones counted, it would have stayed 5.
        d.options = opts(c.complete, 2);
        const Limits l = groupLimits(d);
        EXPECT_EQ(l.minimum, c.sentMin);
        EXPECT_EQ(l.maximum, c.sentMax);
        EXPECT_EQ(limitsConflict(l), c.conflict);
    }
}

TEST(VariationGroupRules, TheBodyInItsOrder)
{
    GroupDraft d;
    d.name = "Toppings";
    d.type = "Multi";
    d.minimum = "1";
    d.maximum = "5";
    // The nameless option is left out of the body, so two remain and the typed maximum of 5 is
    // sent as "2". Cheese keeps its id, and Olives goes without one.
    d.options = Json::array({{{"id", 4}, {"pref_name", "Cheese"}, {"pref_price", "20"}},
                             {{"pref_name", ""}, {"pref_price", "5"}},
                             {{"pref_name", "Olives"}, {"pref_price", "0.5"}}});
    const Json edit = variationBody(d, "7", "3", "asha", QString("12"));
    EXPECT_EQ(edit.dump(), R"({"modifier_selection":"2","min_selection":"1","category_name":"Toppings","pref_type":"Multi",)"
                           R"("pref_category_data":[{"id":4,"pref_name":"Cheese","pref_price":"20"},)"
                           R"({"pref_name":"Olives","pref_price":"0.5"}],"restaurant_id":"7","user_id":"3",)"
                           R"("username":"asha","id":"12"})");
    // An empty user id leaves out the username as well, even though one is given. Without a group
    // id the body has no "id", which is how an add differs from an edit.
    const Json add = variationBody(d, "7", "", "asha", std::nullopt);
    EXPECT_FALSE(add.contains("user_id"));
    EXPECT_FALSE(add.contains("username"));
    EXPECT_FALSE(add.contains("id"));
}

// Sends one value of each JSON kind through the variant map and back, with a nested list among
// them. The null must come back as a key holding null.
TEST(VariantOf, JsonReadsBackFromTheTileMap)
{
    const Json item{{"dishid", "91"}, {"price", 120.5}, {"qty", 3}, {"flag", true}, {"none", nullptr},
                    {"tax_data", Json::array({{{"id", "7"}}})}};
    const Json back = jsonOf(variantOf(item));
    EXPECT_EQ(back["dishid"], "91");
    EXPECT_EQ(back["price"], 120.5);
    EXPECT_EQ(back["qty"], 3);
    EXPECT_EQ(back["flag"], true);
    EXPECT_TRUE(back["none"].is_null());
    EXPECT_EQ(back["tax_data"][0]["id"], "7");
}
