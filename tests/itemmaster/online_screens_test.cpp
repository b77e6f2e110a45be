// The online availability screen and the online menu prices offscreen
// against the fake outlet server, in the outlet's own mode and with the
// food aggregator.

#include "master_fixture.h"
#include "support/network_idle.h"

#include <map>

#include "screens/itemmaster/master_widgets.h"
#include "screens/itemmaster/online_item_screen.h"
#include "screens/itemmaster/online_menu_screen.h"
#include "ui/common/item_master_theme.h"
#include "ui/common/trevko_check_box.h"
#include "ui/common/trevko_search.h"
#include "ui/dialog/price_dialog.h"

namespace {

// A null status leaves the key out of the object instead of storing a null, so a test can have an
// item with no stock status at all, as "13" does below.
Json onlineItem(const char *id, const char *name, const char *status)
{
    Json i{{"item_id", id}, {"item_name", name}};
    if (status) i["online_stock_status"] = status;
    return i;
}

// The category ids come once as a number and once as text, so both forms pass through the screens.
// The searches below lean on these names: "sa" is found in Samosa and Sandwich but not in Cutlet
// or Rasgulla, so a renamed or added item can change the expected lists.
const Json kItems = Json::array(
    {{{"category_id", 1},
      {"category_name", "Snacks"},
      {"category_item", Json::array({onlineItem("11", "Samosa", "in_stock"), onlineItem("12", "Sandwich", "out_of_stock"),
                                     onlineItem("13", "Cutlet", nullptr)})}},
     {{"category_id", "2"},
      {"category_name", "Sweets"},
      {"category_item", Json::array({onlineItem("21", "Rasgulla", "out_of_stock")})}}});

// The ids again mix text and number, yet requests are expected to carry both as text ("5" and
// "6"). The group is in cat_name, apart from the name in prenm, because the variation searches
// below match on the group.
const Json kVariations = Json::array({{{"preid", "5"}, {"prenm", "Large"}, {"cat_name", "Cup size"},
                                       {"online_stock_status", "in_stock"}, {"preprice", "10"}},
                                      {{"preid", 6}, {"prenm", "Ginger"}, {"cat_name", "Add-ons"},
                                       {"online_stock_status", "out_of_stock"}, {"preprice", nullptr}}});

// Exactly one platform starts enabled. The aggregator test needs that: switching this one off must
// leave no active id to send.
const Json kPlatforms = Json::array({{{"id", "1"}, {"kitchen", "Swiggy"}, {"status", "enable"}},
                                     {{"id", "2"}, {"kitchen", "Zomato"}, {"status", "disable"}}});

} // namespace

// Fixture for the availability screen. Replies are registered for both modes before a screen
// exists, so a test picks the mode by saving a setting before openScreen() and then checks which
// endpoints were asked.
class OnlineItemTest : public MasterScreenTest {
protected:
    void SetUp() override
    {
        MasterScreenTest::SetUp();
        // Comes back as werafood_merchant_id in the aggregator's requests, where it takes the
        // place of rest_unique_id.
        KeyConst::saveString("wera_food_merchantid", "WF-9");
        server.setReply("get_online_category_wise_items_status", Reply::json(kItems));
        server.setReply("get_online_variation_list", Reply::json(kVariations));
        // Both modes get the same platform list, so the mode shows in the endpoint that was asked
        // and not in the rows.
        server.setReply("get_rest_status", Reply::json(kPlatforms));
        server.setReply("werafoods_get_rest_status", Reply::json(kPlatforms));
        for (const char *e : {"update_online_items_status", "werafoods_update_online_items_status",
                              "update_online_variation_status", "werafoods_update_online_variation_status",
                              "update_rest_status", "werafoods_update_rest_status"})
            server.setReply(e, Reply::json(Json{{"success", 1}, {"msg", "Updated"}}));
    }
    // The variations are the last of the three loads, so their reply means the items and platforms
    // have been asked for already. The check is an EXPECT because a GoogleTest ASSERT cannot be
    // used in a function that returns a value.
    OnlineItemScreen *openScreen()
    {
        auto *s = place(new OnlineItemScreen());
        EXPECT_TRUE(testenv::waitUntil([&] { return s->variationReply().has_value(); }));
        settle();
        return s;
    }
    // Both numbers are positions counted from 0, not ids: itemRow(s, 1, 0) is Rasgulla, id 21.
    // Item names start again at item0 in each category, so the category has to be found first.
    QWidget *itemRow(OnlineItemScreen *s, int category, int item)
    {
        return child(child(s, QString("category%1").arg(category)), QString("item%1").arg(item));
    }
    // Flattens the categories the screen currently shows into item names, in screen order. A
    // category without an item list adds nothing, but the name is read without a check, so each
    // item in a reply needs one.
    QStringList shownItems(OnlineItemScreen *s)
    {
        QStringList out;
        for (const OnlineItemsPojo &c : s->shownCategories())
            for (const CategoryItem &i : c.categoryItem.value_or(std::vector<CategoryItem>{})) out << *i.itemName;
        return out;
    }
};

TEST_F(OnlineItemTest, ItemsPlatformsAndVariationsLoadOneAfterAnother)
{
    auto *s = openScreen();
    QStringList order;
    for (const auto &r : server.requests()) order << r.endpoint;
    // Compares the whole list, so a fourth request or a changed order fails as well. openScreen()
    // depends on this order, since it waits for the last load alone.
    EXPECT_EQ(order, (QStringList{"get_online_category_wise_items_status", "get_rest_status", "get_online_variation_list"}));
    EXPECT_EQ(sent("get_online_category_wise_items_status").at(0), (SentFields{{"restaurant_id", "7"}, {"rest_unique_id", "u-7"}}));
    EXPECT_EQ(sent("get_rest_status").at(0), (SentFields{{"restaurant_id", "7"}}));
    EXPECT_EQ(s->tab(), "item");
    EXPECT_EQ(labelOf(s, "title"), "VelnaPOS Retail");
    EXPECT_EQ(labelOf(s, "subtitle"), tr("online_order"));
    // Position 1 is Sandwich, which is out of stock.
    auto *pill = child(itemRow(s, 0, 1), "stockPill");
    ASSERT_NE(pill, nullptr);
    EXPECT_EQ(pill->findChild<QLabel *>()->text(), "Out of Stock");
    EXPECT_EQ(child(itemRow(s, 0, 2), "stockPill"), nullptr); // no status: no pill
    EXPECT_EQ(labelOf(child(child(s, "category0"), "header"), "count"), "3");
    shot(s, "online_items");
    click(child(s, "platformTab"));
    EXPECT_EQ(labelOf(child(s, "platformRow1"), "state"), "Disabled");
    shot(s, "online_platforms");
    click(child(s, "variationTab"));
    shot(s, "online_variations");
    // Switching tabs loads nothing.
    EXPECT_EQ(server.requests().size(), 3u);
}

TEST_F(OnlineItemTest, SearchAndFilterThenClearingShowsEverything)
{
    auto *s = openScreen();
    auto *edit = child<TrevkoSearch>(s, "itemSearch")->lineEdit();
    // keyClicks adds to what is already in the field, so the two calls search for "s" and then
    // "sa". Cutlet has no "s" but is still expected after the first letter; the list narrows at
    // the second.
    QTest::keyClicks(edit, "s");
    EXPECT_EQ(shownItems(s), (QStringList{"Samosa", "Sandwich", "Cutlet", "Rasgulla"}));
    QTest::keyClicks(edit, "a");
    EXPECT_EQ(shownItems(s), (QStringList{"Samosa", "Sandwich"}));
    click(child(s, "outOfStockFilter"));
    EXPECT_TRUE(child<ItemMasterChip>(s, "outOfStockFilter")->isSelectedChip());
    // Search and filter apply together: "sa" leaves Samosa and Sandwich, and of those just
    // Sandwich is out of stock.
    EXPECT_EQ(shownItems(s), (QStringList{"Sandwich"}));
    // Clears through the screen's search object and then checks the line edit too, so the two must
    // stay in step. The filter stays on, which is why Rasgulla joins Sandwich while the items in
    // stock remain hidden.
    s->itemSearch()->clear();
    EXPECT_TRUE(edit->text().isEmpty());
    EXPECT_EQ(shownItems(s), (QStringList{"Sandwich", "Rasgulla"}));
    // A second click switches the filter off, which also brings back Cutlet, the item with no
    // status.
    click(child(s, "outOfStockFilter"));
    EXPECT_EQ(shownItems(s), (QStringList{"Samosa", "Sandwich", "Cutlet", "Rasgulla"}));
}

TEST_F(OnlineItemTest, TickingByCategoryAndMarkingOutOfStockWithTheTimeTheyReturn)
{
    // With this setting, marking items out of stock asks for the time they return. Without it the
    // tests answer a ConfirmationAlert instead.
    KeyConst::saveVal("out_of_stock_time", true);
    auto *s = openScreen();
    // Nothing ticked: a message, nothing sent.
    click(child(s, "markOutOfStock"));
    settle();
    EXPECT_EQ(toasts(), (std::vector<QString>{tr("select_items")}));
    tap(child(itemRow(s, 0, 0), "itemBox"));
    tap(child(itemRow(s, 0, 1), "itemBox"));
    tap(child(itemRow(s, 0, 2), "itemBox"));
    // The category box follows its items: it is ticked once all three are, and loses the tick when
    // one of them does.
    EXPECT_TRUE(child<TrevkoCheckBox>(child(s, "category0"), "categoryBox")->isTicked());
    tap(itemRow(s, 0, 1)); // the row itself
    EXPECT_FALSE(child<TrevkoCheckBox>(child(s, "category0"), "categoryBox")->isTicked());
    tap(child(child(s, "category0"), "categoryBox")); // adds only the missing one
    // The order shows how the ids are kept. Untapping row 1 removed 12 and left 11 and 13; the
    // category box then appended 12 at the end instead of rebuilding the list. The request joins
    // the ids in this same order.
    EXPECT_EQ(s->selectedIds(), (QStringList{"11", "13", "12"}));
    QString title;
    // The function stands in for the user: it reads the title while the dialog exists and returns
    // the chosen time as the dialog's result.
    DialogScript::pushFn("DeliveryTimeDialog", [&](QWidget *d) {
        title = d->findChild<QLabel *>("titleText")->text();
        return DialogResult(QVariant(QStringLiteral("2026-01-01 18:30:00")));
    });
    click(child(s, "markOutOfStock"));
    ASSERT_TRUE(sentTo("update_online_items_status"));
    EXPECT_EQ(title, tr("item_in_stock_expected_time"));
    EXPECT_EQ(sent("update_online_items_status").at(0),
              (SentFields{{"restaurant_id", "7"}, {"rest_unique_id", "u-7"}, {"item_id", "11,13,12"},
                          {"status", "out_of_stock"}, {"multiple_items", "yes"}, {"turn_on_time", "2026-01-01 18:30:00"}}));
    // Stored: the items load again and the selection is gone.
    ASSERT_TRUE(sentTo("get_online_category_wise_items_status", 2));
    // A request that has reached the server has not been answered yet, so the reply is awaited
    // separately before the selection is checked.
    ASSERT_TRUE(testenv::waitUntil([&] { return s->itemReply().has_value(); }));
    EXPECT_TRUE(s->selectedIds().isEmpty());
}

TEST_F(OnlineItemTest, MarkingAvailableAndSingleToggles)
{
    auto *s = openScreen();
    tap(child(itemRow(s, 1, 0), "itemBox"));
    // The refusal must keep the tick on Rasgulla, because the second click below asks again
    // without ticking anything.
    DialogScript::push("ConfirmationAlert", QVariant(QStringLiteral("no")));
    click(child(s, "markAvailable"));
    // Lets pending work finish before counting. Without it a request sent a moment late would go
    // unnoticed and the zero would prove nothing.
    settle();
    EXPECT_EQ(count("update_online_items_status"), 0u);
    QString asked;
    // Joins the text of every label in the dialog, so the check finds the wording without
    // depending on which label holds it.
    DialogScript::pushFn("ConfirmationAlert", [&](QWidget *d) {
        for (auto *l : d->findChildren<QLabel *>()) asked += l->text() + "|";
        return DialogResult(QVariant(QStringLiteral("yes")));
    });
    click(child(s, "markAvailable"));
    ASSERT_TRUE(sentTo("update_online_items_status"));
    EXPECT_TRUE(asked.contains("Items in stock"));
    EXPECT_EQ(value(sent("update_online_items_status").at(0), "status"), "in_stock");
    // A field missing from the request reads as "<absent>", which tells it apart from one sent
    // empty.
    EXPECT_EQ(value(sent("update_online_items_status").at(0), "turn_on_time"), "<absent>");
    ASSERT_TRUE(sentTo("get_online_category_wise_items_status", 2));
    settle();

    // The pill of an item in stock asks to take it out, without a time.
    DialogScript::push("ConfirmationAlert", QVariant(QStringLiteral("yes")));
    // The pill acts on its own item without a tick. Samosa is in stock, so the new status is the
    // opposite one, and the request is at index 1 because the first belonged to Rasgulla.
    tap(child(itemRow(s, 0, 0), "stockPill"));
    ASSERT_TRUE(sentTo("update_online_items_status", 2));
    EXPECT_EQ(value(sent("update_online_items_status").at(1), "item_id"), "11");
    EXPECT_EQ(value(sent("update_online_items_status").at(1), "status"), "out_of_stock");
}

TEST_F(OnlineItemTest, TheAggregatorGetsEnableAndDisableButNoTime)
{
    // Both settings are saved before the screen opens, as its first loads already depend on the
    // mode: the platforms come from the aggregator's endpoint.
    KeyConst::saveVal("wera_food_order", true);
    KeyConst::saveVal("out_of_stock_time", true);
    auto *s = openScreen();
    EXPECT_TRUE(s->aggregatorMode());
    EXPECT_EQ(count("werafoods_get_rest_status"), 1u);
    EXPECT_EQ(count("get_rest_status"), 0u);
    tap(child(itemRow(s, 0, 0), "itemBox"));
    DialogScript::push("DeliveryTimeDialog", QVariant(QStringLiteral("2026-01-01 18:30:00")));
    click(child(s, "markOutOfStock"));
    ASSERT_TRUE(sentTo("werafoods_update_online_items_status"));
    // The whole field set is compared, so this also proves that turn_on_time, multiple_items and
    // rest_unique_id are left out even though a time was scripted. The status word changes too:
    // "disable" here, "out_of_stock" in the outlet's own mode.
    EXPECT_EQ(sent("werafoods_update_online_items_status").at(0),
              (SentFields{{"restaurant_id", "7"}, {"werafood_merchant_id", "WF-9"}, {"item_id", "11"}, {"status", "disable"}}));
    EXPECT_EQ(count("update_online_items_status"), 0u);

    // Switching off the last enabled platform sends an empty list.
    click(child(s, "platformTab"));
    // The request carries the ids that are active after the change, not the id that was switched.
    // Row 0 holds id 1, the one enabled platform, so nothing is left.
    click(child(child(s, "platformRow0"), "switch"));
    ASSERT_TRUE(sentTo("werafoods_update_rest_status"));
    EXPECT_EQ(sent("werafoods_update_rest_status").at(0),
              (SentFields{{"restaurant_id", "7"}, {"active_platform", ""}, {"werafood_merchant_id", "WF-9"}}));
    // The next list is built from the rows' current status, so the first change has to land before
    // the second click. Otherwise id 1 would still count as enabled and the expected "2" would not
    // hold.
    ASSERT_TRUE(testenv::waitUntil([&] { return s->platforms()[0]["status"] == "disable"; }));
    click(child(child(s, "platformRow1"), "switch"));
    ASSERT_TRUE(sentTo("werafoods_update_rest_status", 2));
    EXPECT_EQ(value(sent("werafoods_update_rest_status").at(1), "active_platform"), "2");
}

TEST_F(OnlineItemTest, VariationsAndPlatformsChangeInPlace)
{
    auto *s = openScreen();
    click(child(s, "variationTab"));
    // Typed in lower case, "add" finds the group "Add-ons", although the variation itself is
    // called Ginger.
    QTest::keyClicks(child<TrevkoSearch>(s, "variationSearch")->lineEdit(), "add");
    settle();
    EXPECT_EQ(child(s, "varRow0"), nullptr); // "Large" in "Cup size"
    // Rows keep their position in the full list while a search hides others, so the single row
    // left is varRow1 and not varRow0.
    ASSERT_NE(child(s, "varRow1"), nullptr); // its group is "Add-ons"
    click(child(child(s, "varRow1"), "switch"));
    ASSERT_TRUE(sentTo("update_online_variation_status"));
    EXPECT_EQ(sent("update_online_variation_status").at(0),
              (SentFields{{"restaurant_id", "7"}, {"rest_unique_id", "u-7"}, {"pref_id", "6"}, {"status", "in_stock"}}));
    ASSERT_TRUE(testenv::waitUntil([&] { return s->variations()[1]["online_stock_status"] == "in_stock"; }));
    // The change is also written under "status", a key the loaded variation did not have. Both
    // keys have to agree after a change.
    EXPECT_EQ(s->variations()[1]["status"], "in_stock");
    EXPECT_EQ(count("get_online_variation_list"), 1u); // not reloaded

    // A refused platform change leaves the row as it was.
    server.setReply("update_rest_status", Reply::json(Json{{"success", 0}, {"msg", "Try later"}}));
    click(child(s, "platformTab"));
    click(child(child(s, "platformRow1"), "switch"));
    ASSERT_TRUE(sentTo("update_rest_status"));
    // In its own mode the outlet sends one platform by name with its new status, where the
    // aggregator gets the list of active ids.
    EXPECT_EQ(sent("update_rest_status").at(0), (SentFields{{"restaurant_id", "7"}, {"kitchen_name", "Zomato"}, {"status", "enable"}}));
    // The answer must have been handled before the row is checked. Straight after the request,
    // "disable" would still be there whatever the screen did with the refusal.
    settle();
    EXPECT_EQ(s->platforms()[1]["status"], "disable");
}

TEST_F(OnlineItemTest, AFailedTabShowsItsOwnStateOnly)
{
    // An answer without the expected list counts as a failed load for this tab. openScreen() still
    // waits for the variations, so the test also needs the later loads to go on after the first
    // one fails.
    server.setReply("get_online_category_wise_items_status", Reply::json(Json{{"success", 102}}));
    auto *s = openScreen();
    EXPECT_EQ(labelOf(s, "errorText"), tr("api_catch_error_msg"));
    click(child(s, "platformTab"));
    EXPECT_NE(child(s, "platformRow0"), nullptr);
}

TEST_F(OnlineItemTest, TheCategoryJumpClearsTheSearch)
{
    auto *s = openScreen();
    // Leaves Sweets as the single shown category, at position 0 of the filtered list.
    QTest::keyClicks(child<TrevkoSearch>(s, "itemSearch")->lineEdit(), "ras");
    OnlineItemsPojo sweets = s->allCategories()[1];
    DialogScript::push("OnlineCuisineDialog", QVariant::fromValue(sweets));
    click(child(s, "categoryJump"));
    settle();
    EXPECT_TRUE(s->itemSearch()->text().isEmpty());
    // The target is a position in the full list, where Sweets is at 1. That number is right on
    // screen only because the search has been cleared and both categories are shown again.
    EXPECT_EQ(s->jumpedTo(), 1);
    EXPECT_EQ(s->shownCategories().size(), 2u);
}

// --- online menu prices -----------------------------------------------------------------------

class OnlineMenuTest : public MasterScreenTest {
protected:
    void SetUp() override
    {
        MasterScreenTest::SetUp();
        KeyConst::saveString("wera_food_merchantid", "WF-9");
        // Works on a copy, since kItems is shared by the tests. Samosa gets a price, Sandwich a
        // null one, and Cutlet has no price key.
        Json items = kItems;
        items[0]["category_item"][0]["online_price"] = "45";
        items[0]["category_item"][1]["online_price"] = nullptr;
        server.setReply("get_online_category_wise_items_status", Reply::json(items));
        server.setReply("get_online_variation_list", Reply::json(kVariations));
        // There is no aggregator endpoint for variation prices in this list: both modes use
        // update_online_variation_price and differ in the fields they send.
        for (const char *e : {"update_online_items_price", "werafoods_update_online_items_price", "update_online_variation_price"})
            server.setReply(e, Reply::json(Json{{"success", 1}, {"message", "Price updated"}}));
    }
    OnlineMenuScreen *openScreen()
    {
        auto *s = place(new OnlineMenuScreen());
        // Waits for both tabs and assumes no order between them, unlike the availability screen's
        // helper.
        EXPECT_TRUE(testenv::waitUntil([&] { return s->varReply().has_value() && s->itemReply().has_value(); }));
        settle();
        return s;
    }
};

TEST_F(OnlineMenuTest, PricesAreShownAndSentAsTyped)
{
    auto *s = openScreen();
    // The app bar is absent in the fixture's default layout; the test that calls portrait()
    // expects to find it.
    EXPECT_EQ(child(s, "appBar"), nullptr);
    auto *snacks = child<masterUi::Expander>(s, "category0");
    ASSERT_NE(snacks, nullptr);
    EXPECT_FALSE(snacks->isExpanded());
    // Categories start folded, so the tests open one before they look for its rows.
    snacks->toggle();
    EXPECT_EQ(labelOf(child(snacks, "itemRow0"), "price"), "\u20b945");
    EXPECT_EQ(child(child(snacks, "itemRow1"), "price"), nullptr); // null: no price
    shot(s, "online_menu");
    QString title, current;
    DialogScript::pushFn("PriceDialog", [&](QWidget *d) {
        title = d->findChild<QLabel *>("itemName")->text();
        current = child<QLabel>(d, "currentPrice") ? child<QLabel>(d, "currentPrice")->text() : QString();
        return DialogResult(QVariant(QStringLiteral("99.5")));
    });
    tap(child(snacks, "itemRow1"));
    ASSERT_TRUE(sentTo("update_online_items_price"));
    EXPECT_EQ(title, "Sandwich");
    // The price goes out as the text from the dialog, "99.5", with no rounding or added digits.
    EXPECT_EQ(sent("update_online_items_price").at(0),
              (SentFields{{"restaurant_id", "7"}, {"rest_unique_id", "u-7"}, {"item_id", "12"}, {"online_price", "99.5"}}));
    // Stored: its message and the item tab loads again.
    ASSERT_TRUE(sentTo("get_online_category_wise_items_status", 2));
    EXPECT_EQ(toasts(), (std::vector<QString>{"Price updated"}));
    EXPECT_EQ(count("get_online_variation_list"), 1u);
    // Dismissed: nothing sent.
    DialogScript::push("PriceDialog", std::nullopt);
    // The rows are rebuilt after the reload, so the category is awaited and looked up again
    // instead of going through the earlier pointer.
    ASSERT_TRUE(testenv::waitUntil([&] { return child(s, "category0") != nullptr; }));
    settle();
    child<masterUi::Expander>(s, "category0")->toggle();
    tap(child(child(s, "category0"), "itemRow0"));
    settle();
    EXPECT_EQ(count("update_online_items_price"), 1u);
}

TEST_F(OnlineMenuTest, TheSearchShowsAWholeCategoryAndVariationsMatchTheirGroup)
{
    auto *s = openScreen();
    // Upper case still finds Samosa. Unlike the availability screen, a match here keeps the
    // category whole, so Cutlet at itemRow2 stays as well.
    s->itemSearch()->setText("SAMO");
    settle();
    EXPECT_NE(child(s, "category0"), nullptr);
    EXPECT_EQ(child(s, "category1"), nullptr);
    child<masterUi::Expander>(s, "category0")->toggle();
    EXPECT_NE(child(child(s, "category0"), "itemRow2"), nullptr); // the whole category
    click(child(s, "variationTab"));
    s->varSearch()->setText("cup");
    settle();
    EXPECT_NE(child(s, "varRow0"), nullptr);
    EXPECT_EQ(child(s, "varRow1"), nullptr);
    QString title;
    DialogScript::pushFn("PriceDialog", [&](QWidget *d) {
        title = d->findChild<QLabel *>("itemName")->text();
        return DialogResult(QVariant(QStringLiteral("12")));
    });
    // Replaces the fixture's successful reply. A refusal shows the server's message and must not
    // reload the tab, which the count of 1 at the end checks.
    server.setReply("update_online_variation_price", Reply::json(Json{{"success", 0}, {"message", "Not allowed"}}));
    tap(child(s, "varRow0"));
    ASSERT_TRUE(sentTo("update_online_variation_price"));
    // A variation is titled with its group on the first line and its name on the second.
    EXPECT_EQ(title, "Cup size\nLarge");
    EXPECT_EQ(sent("update_online_variation_price").at(0),
              (SentFields{{"restaurant_id", "7"}, {"rest_unique_id", "u-7"}, {"pref_id", "5"}, {"online_pref_price", "12"}}));
    // The toast comes with the answer, which is later than the request awaited above.
    ASSERT_TRUE(testenv::waitUntil([&] { return !toasts().empty(); }));
    EXPECT_EQ(toasts(), (std::vector<QString>{"Not allowed"}));
    EXPECT_EQ(count("get_online_variation_list"), 1u);
}

TEST_F(OnlineMenuTest, WithTheAggregatorPricesGoToItsEndpoints)
{
    KeyConst::saveVal("wera_food_order", true);
    auto *s = openScreen();
    child<masterUi::Expander>(s, "category0")->toggle();
    DialogScript::push("PriceDialog", QVariant(QStringLiteral("50")));
    tap(child(child(s, "category0"), "itemRow0"));
    ASSERT_TRUE(sentTo("werafoods_update_online_items_price"));
    EXPECT_EQ(sent("werafoods_update_online_items_price").at(0),
              (SentFields{{"restaurant_id", "7"}, {"werafood_merchant_id", "WF-9"}, {"item_id", "11"}, {"online_price", "50"}}));
    click(child(s, "variationTab"));
    DialogScript::push("PriceDialog", QVariant(QStringLiteral("7")));
    tap(child(s, "varRow1"));
    ASSERT_TRUE(sentTo("update_online_variation_price"));
    // Same endpoint as in the outlet's own mode; what changes is that werafood_merchant_id
    // replaces rest_unique_id.
    EXPECT_EQ(sent("update_online_variation_price").at(0),
              (SentFields{{"restaurant_id", "7"}, {"werafood_merchant_id", "WF-9"}, {"pref_id", "6"}, {"online_pref_price", "7"}}));
}

TEST_F(OnlineMenuTest, NoNetworkShowsTheRetryPanelPerTab)
{
    // Set before the screen opens so that both first loads fail. openScreen() still returns,
    // because a load without network also leaves a reply behind for it to see.
    net.setOffline();
    portrait();
    auto *s = openScreen();
    EXPECT_NE(child(s, "appBar"), nullptr);
    auto *none = child(child(s, "itemPage"), "NoInternetDialog");
    ASSERT_NE(none, nullptr);
    // The network has to be back before the click, as the retry loads at once. It reloads its own
    // tab alone, so the variation page still shows its panel afterwards.
    net.setOnline();
    click(child(none, "tryAgain"));
    ASSERT_TRUE(testenv::waitUntil([&] { return child(s, "category0") != nullptr; }));
    EXPECT_NE(child(child(s, "variationPage"), "NoInternetDialog"), nullptr); // the other tab keeps its own
}

TEST_F(OnlineItemTest, AStoredChangeClearsTheSearchItWasMadeIn)
{
    auto *s = openScreen();
    auto *edit = child<TrevkoSearch>(s, "itemSearch")->lineEdit();
    QTest::keyClicks(edit, "sam");
    // An ASSERT, because the rest of the test makes sense only if the search really was narrowing
    // the list when the change was made.
    ASSERT_EQ(shownItems(s), (QStringList{"Samosa"}));
    tap(child(itemRow(s, 0, 0), "itemBox"));
    DialogScript::push("ConfirmationAlert", QVariant(QStringLiteral("yes")));
    click(child(s, "markAvailable"));
    ASSERT_TRUE(sentTo("get_online_category_wise_items_status", 2));
    ASSERT_TRUE(testenv::waitUntil([&] { return s->itemReply().has_value(); }));
    settle();
    EXPECT_TRUE(s->itemSearch()->text().isEmpty());
    EXPECT_TRUE(edit->text().isEmpty());
    EXPECT_EQ(shownItems(s), (QStringList{"Samosa", "Sandwich", "Cutlet", "Rasgulla"}));
}

// Loads of one tab that overlap: only the one asked last is shown, whichever
// answers first.
TEST_F(OnlineItemTest, ALoadThatAnswersLateIsNotShownOverANewerOne)
{
    // The first loads finish with the plain replies before the handler is installed, so they do
    // not count as the held ones.
    auto *s = openScreen();
    // Each newer answer differs from the old one in a single value, and that value tells at the
    // end which answer is on screen.
    Json newer = kItems;
    newer[0]["category_item"][0]["online_stock_status"] = "out_of_stock";
    Json newerVars = kVariations;
    newerVars[0]["online_stock_status"] = "out_of_stock";
    Json newerPlatforms = kPlatforms;
    newerPlatforms[0]["status"] = "disable";
    const std::vector<std::pair<QString, Json>> tabs{{"get_online_category_wise_items_status", newer},
                                                     {"get_online_variation_list", newerVars},
                                                     {"get_rest_status", newerPlatforms}};
    std::map<QString, int> asked;
    // For each endpoint the first request is held open and later ones get the newer data at once.
    // An empty result leaves the request to the replies set earlier.
    server.setHandler([&](const FakeOutletServer::Request &r) -> std::optional<Reply> {
        for (const auto &[endpoint, fresh] : tabs)
            if (r.endpoint == endpoint) return ++asked[endpoint] == 1 ? Reply::stalled() : Reply::json(fresh);
        return std::nullopt;
    });
    const size_t before = server.requests().size();
    auto i1 = s->fetchItem();
    auto v1 = s->fetchVar();
    auto p1 = s->fetchPlatform();
    // All three old requests must have arrived before the second round starts. Otherwise a new
    // request could come in first and be the one that is held.
    ASSERT_TRUE(testenv::waitUntil([&] { return server.requests().size() == before + 3; }));
    std::map<QString, int> held;
    // Remembers each held request by its index in the server's list, which release() needs. Keying
    // by endpoint makes the order in which the three arrived irrelevant.
    for (size_t i = before; i < server.requests().size(); ++i) held[server.requests()[i].endpoint] = int(i);
    auto i2 = s->fetchItem();
    auto v2 = s->fetchVar();
    auto p2 = s->fetchPlatform();
    ASSERT_TRUE(testenv::waitUntil([&] {
        return s->itemReply() && s->variationReply() && s->platformReply();
    }));
    // The newer answers are in by now, so releasing the old data here makes the older load finish
    // last, the case under test.
    for (const auto &[endpoint, fresh] : tabs) {
        const Json older = endpoint == "get_rest_status" ? kPlatforms
                           : endpoint == "get_online_variation_list" ? kVariations : kItems;
        ASSERT_TRUE(server.release(held[endpoint], Reply::json(older))) << endpoint.toStdString();
    }
    // Waits until the late answers have gone through. Checking sooner would pass even if they were
    // about to overwrite the newer data.
    ASSERT_TRUE(testenv::waitUntil(testenv::networkIdle));
    settle();
    // Checks the shown list and the full list separately, since a late answer could reach one
    // without the other.
    EXPECT_EQ(s->shownCategories().at(0).categoryItem->at(0).onlineStockStatus.value_or(QString()), "out_of_stock");
    EXPECT_EQ(s->allCategories().at(0).categoryItem->at(0).onlineStockStatus.value_or(QString()), "out_of_stock");
    EXPECT_EQ(s->variations()[0]["online_stock_status"], "out_of_stock");
    EXPECT_EQ(s->platforms()[0]["status"], "disable");
}

TEST_F(OnlineMenuTest, ALoadThatAnswersLateIsNotShownOverANewerOne)
{
    auto *s = openScreen();
    // The plain items carry no online_price, so a late answer that got through would remove the 50
    // altogether; for the variation it would turn 12 back into 10.
    Json newer = kItems;
    newer[0]["category_item"][0]["online_price"] = "50";
    Json newerVars = kVariations;
    newerVars[0]["preprice"] = "12";
    const std::map<QString, Json> fresh{{"get_online_category_wise_items_status", newer},
                                        {"get_online_variation_list", newerVars}};
    std::map<QString, int> asked;
    server.setHandler([&](const FakeOutletServer::Request &r) -> std::optional<Reply> {
        auto it = fresh.find(r.endpoint);
        if (it == fresh.end()) return std::nullopt;
        // The counter is raised before it is compared, so an endpoint's first request gives 1 and
        // is held, and the second gives 2 and is answered.
        return ++asked[r.endpoint] == 1 ? Reply::stalled() : Reply::json(it->second);
    });
    const size_t before = server.requests().size();
    auto i1 = s->fetchItem();
    auto v1 = s->fetchVar();
    ASSERT_TRUE(testenv::waitUntil([&] { return server.requests().size() == before + 2; }));
    std::map<QString, int> held;
    for (size_t i = before; i < server.requests().size(); ++i) held[server.requests()[i].endpoint] = int(i);
    auto i2 = s->fetchItem();
    auto v2 = s->fetchVar();
    ASSERT_TRUE(testenv::waitUntil([&] { return s->itemReply() && s->varReply(); }));
    // Releases the old answers once both newer ones have been stored, so each tab receives its
    // outdated data last.
    ASSERT_TRUE(server.release(held["get_online_category_wise_items_status"], Reply::json(kItems)));
    ASSERT_TRUE(server.release(held["get_online_variation_list"], Reply::json(kVariations)));
    ASSERT_TRUE(testenv::waitUntil(testenv::networkIdle));
    settle();
    EXPECT_EQ(s->items()[0]["category_item"][0]["online_price"], "50");
    EXPECT_EQ(s->variations()[0]["preprice"], "12");
}
