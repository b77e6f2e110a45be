// The demo outlet's item master, read with the program's own request
// libraries: categories, income and expense categories, taxes, payment
// types, variation groups, members, decimals, received stock, the items of a
// category and the item search, and the online menu.

#include "apis/api_service.h"
#include "apis/cuisine_dish_api.h"
#include "apis/cuisine_dish_api_stock.h"
#include "apis/master_api.h"
#include "apis/online_menu_api.h"
#include "apis/order_api_invoice.h"
#include "apis/waiter_api.h"
#include "apis/waiter_api_cash.h"
#include "database/key_const.h"
#include "helper/app_localizations.h"
#include "model/login_records.h"
#include "rules/item_master_lists.h"
#include "rules/item_master_rules.h"
#include "support/demo_outlet_process.h"
#include "support/fake_connectivity.h"
#include "support/recording_feedback.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

using Json = nlohmann::ordered_json;
using itemmaster::textOf;

namespace {

// SetUp starts an outlet process for each test, and the tests then change its catalogue through
// the request libraries and read it back. Their checks count on the ids, positions and sizes the
// catalogue starts with, so a change to the outlet's starting data has to be carried over into
// these numbers.
class DemoCatalogue : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the bodies can use shop
    // without checking it. The API base is installed after the start has succeeded, and before the
    // first request.
    void SetUp() override
    {
        api::setConsoleSink([](const QString &) {});
        if (!AppLocalizations::isInitialized()) AppLocalizations::init();
        shop = std::make_unique<DemoOutletProcess>();
        ASSERT_TRUE(shop->start()) << shop->errors().toStdString();
        shop->installAsApiBase();
        KeyConst::saveString("rest_id", QStringLiteral("101"));
        KeyConst::saveString("rest_uniq_id", QStringLiteral("demo-101"));
        KeyConst::saveString("wera_food_merchantid", QStringLiteral("WF-101"));
    }
    void TearDown() override { api::setConsoleSink({}); }

    // Keeps the order of the list, so comparing the result with a QStringList checks the sequence
    // as well as the names.
    static QStringList names(const Json &list, const char *key)
    {
        QStringList out;
        for (const Json &e : list) out << textOf(e, key);
        return out;
    }

    // Held by pointer so that the process is created in SetUp, where a failed start can be
    // reported with its error text.
    std::unique_ptr<DemoOutletProcess> shop;
    FakeConnectivity net;
    RecordingFeedback feedback;
};

} // namespace

TEST_F(DemoCatalogue, CategoriesTaxesAndPaymentTypesChangeAsTheMastersSendThem)
{
    // Kept as the starting point: the later checks compare the size of the list with this one, and
    // the first entry serves as a category that holds items.
    const Json cats = testenv::run(cuisineDishAPI::getCuisines());
    ASSERT_TRUE(cats.is_array());
    EXPECT_EQ(cats[0]["item_pricing"].is_string(), true);
    // A category's taxes are taxes of its own pricing.
    const Json taxes = testenv::run(orderAPI::getAllPrefernces(nullptr, false));
    for (const Json &c : cats) {
        // A category's tax_id names its taxes by id, and chosenTaxesOf picks those entries out of
        // the whole tax list. Two are expected, and both must carry the same pricing value as the
        // category itself.
        const Json own = itemmaster::chosenTaxesOf(taxes, textOf(c, "tax_id"));
        ASSERT_EQ(own.size(), 2u) << textOf(c, "cuisine_name").toStdString();
        for (const Json &t : own) EXPECT_EQ(textOf(t, "tax_amount"), textOf(c, "item_pricing"));
    }
    EXPECT_EQ(testenv::run(dataAPI::addCategory("Frozen", "0", "1,2", nullptr))["success"], 1);
    const Json after = testenv::run(cuisineDishAPI::getCuisines());
    ASSERT_EQ(after.size(), cats.size() + 1);
    // The size check above shows that one entry was added; its id is then read from the end of the
    // list, where the outlet puts new categories.
    const QString id = textOf(after.back(), "cuisine_id");
    EXPECT_EQ(testenv::run(dataAPI::editCategory("Frozen food", "0", "1,2", id, nullptr))["success"], 1);
    EXPECT_EQ(textOf(testenv::run(cuisineDishAPI::getCuisines()).back(), "cuisine_name"), "Frozen food");
    // A category that holds items stays; an empty one goes.
    EXPECT_EQ(testenv::run(dataAPI::deleteCategory(textOf(cats[0], "cuisine_id"), nullptr))["success"], 0);
    // The id still belongs to the renamed category, which has been given no items, so this
    // deletion goes through and the list is back at its starting size.
    EXPECT_EQ(testenv::run(dataAPI::deleteCategory(id, nullptr))["success"], 1);
    EXPECT_EQ(testenv::run(cuisineDishAPI::getCuisines()).size(), cats.size());

    EXPECT_EQ(testenv::run(dataAPI::insertTax("Cess", "1", "1", nullptr, "cess"))["success"], 1);
    const Json withCess = testenv::run(orderAPI::getAllPrefernces(nullptr, false));
    // The type is the last argument of insertTax and must come back in tax_type of the newest tax.
    EXPECT_EQ(withCess.back()["tax_type"], "cess");
    // Changes the value from "1" to "2" under the same id; the next line reads it from a newly
    // fetched list.
    EXPECT_EQ(testenv::run(dataAPI::updateTax("Cess", "2", "1", textOf(withCess.back(), "id"), nullptr))["success"], 1);
    EXPECT_EQ(textOf(testenv::run(orderAPI::getAllPrefernces(nullptr, false)).back(), "value"), "2");
    // A value that isn't a number is refused.
    EXPECT_EQ(testenv::run(dataAPI::insertTax("Bad", "x", "1", nullptr, "gst"))["success"], 0);

    EXPECT_EQ(names(testenv::run(cuisineDishAPI::getPaymentMode()), "type"), (QStringList{"Cash", "Card", "UPI"}));
    EXPECT_EQ(testenv::run(dataAPI::insertPT("Wallet", nullptr))["success"], 1);
    // The stored mode is written "Card", so the check for duplicates has to ignore case.
    EXPECT_EQ(testenv::run(dataAPI::insertPT("card", nullptr))["success"], 0); // already there
    const Json modes = testenv::run(cuisineDishAPI::getPaymentMode());
    // Renaming keeps the id: the same one, read before the rename, is used again below to delete
    // the entry.
    EXPECT_EQ(testenv::run(dataAPI::updatePT("E-wallet", textOf(modes.back(), "id"), nullptr))["success"], 1);
    EXPECT_EQ(testenv::run(dataAPI::deletePT("1", nullptr))["success"], 0); // cash stays
    EXPECT_EQ(testenv::run(dataAPI::deletePT(textOf(modes.back(), "id"), nullptr))["success"], 1);
    // After adding, renaming and deleting, the list must be the same as at the start, order
    // included.
    EXPECT_EQ(names(testenv::run(cuisineDishAPI::getPaymentMode()), "type"), (QStringList{"Cash", "Card", "UPI"}));
}

TEST_F(DemoCatalogue, IncomeCategoriesGroupsMembersAndDecimals)
{
    const Json ie = testenv::run(cuisineDishAPI::getCFCategory(nullptr));
    ASSERT_TRUE(ie.is_array());
    EXPECT_FALSE(ie.empty());
    // The filtered list must be strictly shorter, which shows that the full one holds more than
    // expenses.
    EXPECT_LT(testenv::run(cuisineDishAPI::getCFCategory(nullptr, QString("expense"))).size(), ie.size());
    EXPECT_EQ(testenv::run(dataAPI::addIECategory("Parking", "inactive", nullptr))["success"], 1);
    const Json withNew = testenv::run(cuisineDishAPI::getCFCategory(nullptr));
    // An inactive category is still listed for the back office, with its status, so it can be
    // edited and made active.
    EXPECT_EQ(withNew.back()["status"], "inactive");
    EXPECT_EQ(testenv::run(dataAPI::editIECategory("Parking fees", "active", textOf(withNew.back(), "id"), nullptr))["success"], 1);
    EXPECT_EQ(testenv::run(dataAPI::deleteIECategory(textOf(withNew.back(), "id"), nullptr))["success"], 1);
    // The count returns to its starting value, so the edit in between changed the entry and didn't
    // add a second one.
    EXPECT_EQ(testenv::run(cuisineDishAPI::getCFCategory(nullptr)).size(), ie.size());

    // One draft serves both requests: it is sent first as a new group and then, with just the name
    // changed, as an update of that group.
    itemmaster::GroupDraft g;
    g.name = "Sauces";
    g.minimum = "0";
    g.maximum = "2";
    // Each inner list of name and value pairs becomes a JSON object, and Json::array makes the
    // outer list an array of those options.
    g.options = Json::array({{{"pref_name", "Mint"}, {"pref_price", "0"}}, {{"pref_name", "Chilli"}, {"pref_price", "5"}}});
    const Json groupsBefore = testenv::run(cuisineDishAPI::getAllVariations(nullptr));
    // The last argument of variationBody tells the two uses apart: std::nullopt here for a new
    // group, the group's id for the update below.
    EXPECT_EQ(testenv::run(dataAPI::insertVariation(itemmaster::variationBody(g, "101", "", "", std::nullopt), nullptr))["success"], 1);
    const Json groups = testenv::run(cuisineDishAPI::getAllVariations(nullptr));
    ASSERT_EQ(groups.size(), groupsBefore.size() + 1);
    EXPECT_EQ(groups.back()["pref_category_data"].size(), 2u);
    g.name = "Dips";
    EXPECT_EQ(testenv::run(dataAPI::updateVariation(
                  itemmaster::variationBody(g, "101", "", "", textOf(groups.back(), "id")), nullptr))["success"], 1);
    EXPECT_EQ(textOf(testenv::run(cuisineDishAPI::getAllVariations(nullptr)).back(), "category_name"), "Dips");

    const Json members = testenv::run(waiterAPI::getUsers());
    ASSERT_TRUE(members.is_array());
    // Each member the outlet sends has to be readable as a Waiter record, since fromJson throwing
    // on one would stop the reading of the list.
    for (const Json &m : members) EXPECT_NO_THROW(Waiter::fromJson(m));
    // This call and the next differ in their first argument alone, so that value decides: "12" is
    // refused and "s3cret" is accepted.
    EXPECT_EQ(testenv::run(dataAPI::addMember("12", "Cashier", "Latha M", "", "", nullptr))["success"], 0);
    EXPECT_EQ(testenv::run(dataAPI::addMember("s3cret", "Cashier", "Latha M", "", "", nullptr))["success"], 1);
    const Json more = testenv::run(waiterAPI::getUsers());
    ASSERT_EQ(more.size(), members.size() + 1);
    // The role goes out as the word "Cashier" and comes back as the code "2".
    EXPECT_EQ(more.back()["role"], "2");
    EXPECT_EQ(Waiter::fromJson(more.back()).fullname, QString("Latha M"));

    // The decimal places the item master stores come back at the next start.
    EXPECT_EQ(testenv::run(cuisineDishAPI::updateDecimalVal(nullptr, "4", "false", "false"))["success"], 0);
    // Three places are accepted where four were refused just before. The start-up reply below is
    // posted for directly, and must give the "3" and not the refused "4".
    EXPECT_EQ(testenv::run(cuisineDishAPI::updateDecimalVal(nullptr, "3", "false", "false"))["success"], 1);
    EXPECT_EQ(shop->post("splashscreen_api", {}).json()["decimal_value"], "3");
    // The outlet answers a request to add demo data with a refusal.
    EXPECT_EQ(testenv::run(cuisineDishAPI::addDemoData(nullptr))["success"], 0);
}

TEST_F(DemoCatalogue, ReceivedStockAndTheItemsAsTheServerHoldsThem)
{
    const Json rice = testenv::run(cuisineDishAPI::getDishCuisine("1"));
    ASSERT_TRUE(rice.is_array());
    ASSERT_FALSE(rice.empty());
    for (const Json &i : rice) EXPECT_EQ(textOf(i, "cusineid"), "1");
    // Taken before the item is changed below, so the update goes to the first item of this
    // category.
    const QString id = textOf(rice[0], "dishid");
    // Stock received at the counter, also for an item the inventory list leaves out.
    for (const Json &i : {rice.front(), rice.back()})
        EXPECT_EQ(testenv::run(cuisineDishAPI::add_stock(
                      itemmaster::stockUpdate("101", textOf(i, "dishid"), 2.5, "", QDate(2026, 12, 1)), nullptr))["status"],
                  200);
    // An id the catalogue doesn't hold is refused. This request reports its result as a status of
    // 200 or 400, not as the success of 1 or 0 used by the other changes here.
    EXPECT_EQ(testenv::run(cuisineDishAPI::add_stock(itemmaster::stockUpdate("101", "999999", 1, "", QDate(2026, 12, 1)),
                                                     nullptr))["status"],
              400);

    // The search text is in lower case while the name is expected with a capital, so the search
    // must not depend on case.
    const Json found = testenv::run(cuisineDishAPI::searchItem("basmati"));
    ASSERT_TRUE(found.is_array());
    ASSERT_FALSE(found.empty());
    EXPECT_TRUE(textOf(found[0], "dishname").contains("Basmati"));
    // A changed item shows as changed in its category.
    dataAPI::ItemForm f;
    // The form is filled in as a whole and the category stays "1", so the item is renamed without
    // being moved.
    f.name = "Basmati Rice 1kg (new pack)";
    f.categoryId = "1";
    f.trackStock = "true";
    f.price = "150";
    f.soldBy = "each";
    EXPECT_EQ(testenv::run(dataAPI::updateItem(id, f, nullptr))["success"], 1);
    // The changed item must still be first in its category, as the same position is read before
    // and after.
    EXPECT_EQ(textOf(testenv::run(cuisineDishAPI::getDishCuisine("1"))[0], "dishname"), "Basmati Rice 1kg (new pack)");
}

TEST_F(DemoCatalogue, TheOnlineMenuTakesStatusesAndPrices)
{
    const Json items = testenv::run(dataAPI::getItems());
    ASSERT_TRUE(items.is_array());
    ASSERT_FALSE(items.empty());
    const OnlineItemsPojo first = OnlineItemsPojo::fromJson(items[0]);
    // Two items are needed: the price is checked on the first and the stock status on the second.
    // The optional list is tested before it is dereferenced.
    ASSERT_TRUE(first.categoryItem && first.categoryItem->size() >= 2);
    const QString a = *(*first.categoryItem)[0].itemId, b = *(*first.categoryItem)[1].itemId;
    // Two ids go out in one text, joined by a comma. The status is then read from the second item,
    // so the outlet has to go past the first id.
    EXPECT_EQ(testenv::run(dataAPI::update_online_items_status(a + "," + b, "out_of_stock", nullptr,
                                                               QString("2026-12-01 18:00:00")))["success"], 1);
    const OnlineItemsPojo now = OnlineItemsPojo::fromJson(testenv::run(dataAPI::getItems())[0]);
    EXPECT_EQ((*now.categoryItem)[1].onlineStockStatus, QString("out_of_stock"));
    // Sent through the other online library, yet read back with the same getItems(): both
    // libraries work on one menu. The word also differs, "enable" going out and "in_stock" coming
    // back.
    EXPECT_EQ(testenv::run(weraFoodAPI::wf_update_online_items_status(b, "enable", nullptr))["success"], 1);
    EXPECT_EQ((*OnlineItemsPojo::fromJson(testenv::run(dataAPI::getItems())[0]).categoryItem)[1].onlineStockStatus,
              QString("in_stock"));
    // Prices are sent and read back as text, so "99.5" must return in the same form and not as
    // "99.50".
    EXPECT_EQ(testenv::run(dataAPI::updateOnlineItem(a, "99.5", nullptr))["success"], 1);
    EXPECT_EQ((*OnlineItemsPojo::fromJson(testenv::run(dataAPI::getItems())[0]).categoryItem)[0].onlinePrice,
              QString("99.5"));

    const Json vars = testenv::run(dataAPI::onlineVariation());
    ASSERT_FALSE(vars.empty());
    const QString pref = textOf(vars[0], "preid");
    EXPECT_EQ(testenv::run(dataAPI::updateVarStatus(pref, "out_of_stock", nullptr))["success"], 1);
    // The status above and this price go to the same variation through different libraries. Both
    // are read together below, so the second change must not undo the first.
    EXPECT_EQ(testenv::run(weraFoodAPI::wf_updateOnlineVar(pref, "12", nullptr))["success"], 1);
    const Json varsNow = testenv::run(dataAPI::onlineVariation());
    EXPECT_EQ(varsNow[0]["online_stock_status"], "out_of_stock");
    EXPECT_EQ(varsNow[0]["preprice"], "12");

    const Json platforms = testenv::run(weraFoodAPI::wf_getPlatforms());
    ASSERT_EQ(platforms.size(), 3u);
    // An empty platform name stands for all platforms: the loop below expects each of them to be
    // disabled afterwards.
    EXPECT_EQ(testenv::run(weraFoodAPI::wf_updatePlatformStatus("", nullptr))["success"], 1);
    for (const Json &p : testenv::run(dataAPI::getPlatforms())) EXPECT_EQ(p["status"], "disable");
    EXPECT_EQ(testenv::run(dataAPI::updatePlatformStatus("Zomato", "enable", nullptr))["success"], 1);
    // Enabling goes by name and the result is read by position, so Zomato has to be the second
    // entry of the list.
    EXPECT_EQ(testenv::run(dataAPI::getPlatforms())[1]["status"], "enable");
}

// What the item editor sends changes the catalogue the till downloads: each
// change comes in the delta from the cursor of the download before it (a
// deleted item as an entry marked deleted), priced with the category's
// taxes or, where the request chose its own, with those.
TEST_F(DemoCatalogue, ItemChangesComeInTheDeltaFromTheLastCursor)
{
    // Fills in the fields the cases have in common. Taxes, pricing and variation groups are left
    // as the form has them by default, so a case that needs them sets them on the returned copy.
    auto form = [](const char *name, const char *category, const char *price) {
        dataAPI::ItemForm f;
        f.name = name;
        f.categoryId = category;
        f.trackStock = "true";
        f.price = price;
        f.soldBy = "each";
        return f;
    };
    // Pairs one change with the entry the delta must bring for it. For a deleted item the price,
    // tax and category texts stay empty and aren't compared.
    struct Case {
        const char *name;
        // Held as a function so that the request is sent inside the loop and not while the table
        // is built; each change then falls after the cursor taken for it.
        std::function<Json()> send;
        const char *id;   // of the entry the delta brings; "": the new item's
        bool deleted;
        const char *price, *withoutTax, *taxIds, *category;
        // The default lets cases without variation groups leave this out.
        const char *options = ""; // of the variation groups, as the till's item dialog offers them
    };
    // The price is the amount sent plus the tax: 60 with 12 % gives 67.20, 40 with 5 % gives
    // 42.00, and 100 with 18 % gives 118.00. The order of the cases matters, since item 10 is
    // changed twice and has its new price already when the variation groups are added.
    const std::vector<Case> cases = {
        // Bread: Bakery, 12 % on top.
        {"a new price", [&] { return testenv::run(dataAPI::updateItem("10", form("White Bread 400g", "5", "60"), nullptr)); },
         "10", false, "67.20", "60.00", "3,4", "Bakery"},
        {"deleted", [&] { return testenv::run(dataAPI::deleteItem("1", nullptr)); }, "1", true, "", "", "", ""},
        // Dairy: 5 % on top, the category's.
        {"added with the category's taxes", [&] { return testenv::run(dataAPI::insertItem(form("Buttermilk 1L", "4", "40"), nullptr)); },
         "", false, "42.00", "40.00", "1,2", "Dairy"},
        // Grocery's 5 % inside gives way to the 18 % on top chosen for the item.
        {"added with taxes of its own",
         [&] {
             dataAPI::ItemForm f = form("Jaggery Cubes 500g", "1", "100");
             // Both fields are needed to leave the category's rule: the ids choose the taxes and
             // "0" puts them on top, so 100 becomes 118.00 while the item stays in Grocery.
             f.taxIds = "5,6";
             f.itemPricing = "0";
             return testenv::run(dataAPI::insertItem(f, nullptr));
         },
         "", false, "118.00", "100.00", "5,6", "Grocery"},
        {"moved to another category",
         [&] { return testenv::run(dataAPI::updateItem("11", form("Detergent Small", "10", "100"), nullptr)); }, "11",
         false, "118.00", "100.00", "5,6", "Household"},
        {"given variation groups",
         [&] {
             dataAPI::ItemForm f = form("White Bread 400g", "5", "60");
             // The options of groups 2 and 3 must follow one another in the entry, which gives the
             // four names expected below.
             f.modifierCategoryIds = "2,3";
             return testenv::run(dataAPI::updateItem("10", f, nullptr));
         },
         "10", false, "67.20", "60.00", "3,4", "Bakery", "Less sugar,No sugar,Ginger,Cardamom"},
    };
    auto delta = [](const QString &cursor) { return testenv::run(cuisineDishAPI::getItemsDelta(1, cursor)); };
    // An empty cursor asks for the catalogue from the start. The reply's own cursor is the
    // baseline, and the next line makes sure that nothing counts as changed since then.
    QString cursor = textOf(delta(""), "next_updated_since");
    EXPECT_TRUE(delta(cursor)["items"].empty());
    QStringList newIds;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Json reply = c.send();
        ASSERT_EQ(reply["success"], 1) << reply.dump();
        // An id in the table is used as it stands; for an inserted item it is empty, and the id
        // the outlet has just given is read from the reply.
        const QString id = *c.id ? QString::fromLatin1(c.id) : textOf(reply, "id");
        if (!*c.id) newIds << id;
        const Json page = delta(cursor);
        // Exactly one entry: a second would mean that an earlier change came again or that the
        // request touched another item.
        ASSERT_EQ(page["items"].size(), 1u) << page.dump();
        const Json &e = page["items"][0];
        EXPECT_EQ(textOf(e, "dishid"), id);
        // The flag may be left out of an entry that isn't deleted, which then reads as false.
        EXPECT_EQ(e.value("deleted", false), c.deleted);
        if (!c.deleted) {
            EXPECT_EQ(textOf(e, "price"), c.price);
            EXPECT_EQ(textOf(e, "price_without_tax"), c.withoutTax);
            EXPECT_EQ(textOf(e, "cusinenm"), c.category);
            // Joined in the order they arrive, so the taxes must match the expected ids in
            // sequence too.
            QStringList taxes;
            for (const Json &t : e["tax_data"]) taxes << textOf(t, "id");
            EXPECT_EQ(taxes.join(','), c.taxIds);
            QStringList options;
            for (const Json &p : e["pre"]) options << textOf(p, "prenm");
            EXPECT_EQ(options.join(','), c.options);
            // The flag is sent as text and must agree with whether the entry has variation
            // options.
            EXPECT_EQ(textOf(e, "preflag"), *c.options ? "true" : "false");
        }
        const QString next = textOf(page, "next_updated_since");
        // This compares two strings, so a later cursor has to sort after an earlier one as text.
        EXPECT_GT(next, cursor);
        // Without moving on, the next case would get this change again and fail on the number of
        // entries.
        cursor = next;
    }
    // A download from the start has the catalogue as it is now.
    QStringList all;
    // The upper limit ends the loop even if has_more stayed true.
    for (int p = 1; p <= 10; ++p) {
        const Json page = testenv::run(cuisineDishAPI::getItemsDelta(p, ""));
        for (const Json &e : page.value("items", Json::array())) all << textOf(e, "dishid");
        if (!page.value("has_more", false)) break;
    }
    // The catalogue starts with 1000 items; one was deleted and two were added, which leaves 1001.
    // The ids are gathered in a list and not a set, so an item sent on two pages would raise the
    // count.
    EXPECT_EQ(all.size(), 1000 - 1 + 2);
    EXPECT_FALSE(all.contains("1"));
    for (const QString &id : newIds) EXPECT_TRUE(all.contains(id)) << id.toStdString();
}
