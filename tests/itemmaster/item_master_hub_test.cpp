// The item master hub, the item list and the server item search offscreen
// against the fake outlet server.

#include "master_fixture.h"

#include "database/db_dishes.h"
#include "screens/itemmaster/item_list.h"
#include "screens/itemmaster/item_master.h"
#include "screens/itemmaster/item_screen.h"
#include "screens/itemmaster/search_item_screen.h"
#include "screens/itemmaster/tax_list.h"
#include "ui/common/trevko_search.h"
#include "ui/order_items_ui.h"

#include <QComboBox>

namespace {

// Drives the item master hub, the item list and the search page offscreen, with a fake server
// giving the replies and recording the requests. HubTest sets the common replies and swaps
// navigation for a recorder; the list and search fixtures build on it and add a handler for their
// own endpoint. Dialogs take their results from a script queue, so an answer has to be pushed
// before the action that opens the dialog. Tests then wait for a request or a state, settle, and
// compare request counts, visible tiles and returned results.
Json dish(int id, const char *name, const char *category, const char *brand = "")
{
    return Json{{"dishid", std::to_string(id)}, {"dishname", name}, {"cusineid", category}, {"price", "100"},
                {"price_without_tax", "90"}, {"tax_amt", "10"}, {"brand", brand},
                {"tax_data", Json::array({Json{{"id", "1"}, {"text", "GST"}, {"value", "10"}, {"tax_amount", "0"}}})}};
}

// Visibility is judged relative to root, so tiles inside a closed section are left out. Names come
// in child order, which is what the order checks in the tests compare.
QStringList tileNames(const QWidget *root)
{
    QStringList out;
    for (auto *t : root->findChildren<ItemUI *>())
        if (t->isVisibleTo(root)) out << t->findChild<QLabel *>("name")->text();
    return out;
}

} // namespace

class HubTest : public MasterScreenTest {
protected:
    void SetUp() override
    {
        MasterScreenTest::SetUp();
        server.setReply("get_count", Reply::json(Json{{"data_added", "yes"}}));
        server.setReply("get_rest_pref", Reply::json(Json::array({{{"id", "7"}, {"text", "VAT"}, {"value", "5"}, {"tax_amount", "1"}}})));
        // Opening a route builds no screen here: the name goes into pushed and the caller gets
        // routeAnswer back at once. Tests that care about the result set routeAnswer before the
        // click.
        trevkoNav::setRouteOpener([this](QWidget *, QString name, QVariant) -> QCoro::Task<DialogResult> {
            pushed << name;
            co_return routeAnswer;
        });
    }
    // Uses EXPECT_TRUE because a function that returns a value can't use ASSERT_TRUE; a hub that
    // sent no request still comes back, and the test carries on with a recorded failure.
    ItemMaster *openHub()
    {
        auto *hub = place(new ItemMaster());
        EXPECT_TRUE(testenv::waitUntil([&] { return count("get_count") >= 1 && !hubBusy(hub); }));
        settle();
        return hub;
    }
    bool hubBusy(ItemMaster *) { return false; }
    // Cuts the six characters of "entry_" off the object name, so "entry_TaxList" gives "TaxList".
    // Hidden entries are skipped.
    QStringList entryRoutes(ItemMaster *hub)
    {
        QStringList out;
        for (QWidget *w : hub->findChildren<QWidget *>())
            if (w->objectName().startsWith("entry_") && w->isVisibleTo(hub)) out << w->objectName().mid(6);
        return out;
    }
    QStringList pushed;
    // Empty by default, which stands for a route that closed without a result.
    DialogResult routeAnswer;
};

TEST_F(HubTest, TheOnlineMenuEntryShowsWhenAnOnlineSwitchIsOn)
{
    // The empty string is the pass with every switch off; *sw is then the terminating zero and
    // counts as false.
    for (const char *sw : {"", "cust_app", "online_order", "wera_food_order"}) {
        SCOPED_TRACE(sw);
        // All three switches are cleared on each pass, so one left on by the pass before can't
        // make the entry appear.
        for (const char *k : {"cust_app", "online_order", "wera_food_order"}) KeyConst::saveVal(k, false);
        if (*sw) KeyConst::saveVal(sw, true);
        auto *hub = openHub();
        ASSERT_TRUE(testenv::waitUntil([&] { return !entryRoutes(hub).isEmpty(); }));
        const QStringList routes = entryRoutes(hub);
        // The online entry goes in front of the others: with a switch on, ItemList moves from
        // first to second place and the count rises from 8 to 9.
        EXPECT_EQ(routes.value(0), *sw ? "OnlineMenu" : "ItemList");
        EXPECT_EQ(routes.size(), *sw ? 9 : 8);
        if (*sw) {
            auto *desc = child<QLabel>(child(hub, "entry_OnlineMenu"), "entryDescription");
            EXPECT_EQ(desc->property("fullText").toString(), tr("items") + ", " + tr("txt_variations"));
        }
        delete hub;
        settle();
    }
}

TEST_F(HubTest, TheDemoOfferShowsOnlyForAnEmptyOutlet)
{
    struct Case {
        const char *name;
        Reply reply;
        bool offered;
    };
    // Only an object whose data_added is "no" brings the offer. A missing member, an error code or
    // a list that merely contains "no" must keep it hidden.
    const std::vector<Case> cases{
        {"no data yet", Reply::json(Json{{"data_added", "no"}}), true},
        {"has data", Reply::json(Json{{"data_added", "yes"}}), false},
        {"no such member", Reply::json(Json{{"success", 1}}), false},
        {"a failure", Reply::json(Json{{"success", 102}}), false},
        {"a list", Reply::json(Json::array({"no"})), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.setReply("get_count", c.reply);
        // Without this the requests of earlier passes would still be counted, and the wait for
        // exactly one get_count below would fail from the second pass on.
        server.clearRequests();
        auto *hub = place(new ItemMaster());
        ASSERT_TRUE(testenv::waitUntil([&] { return count("get_count") == 1; }));
        // The result is ignored on purpose: after at most a second the checks below report a wrong
        // state. The condition holds once demoHidden() is the opposite of offered.
        testenv::waitUntil([&] { return hub->demoHidden() != c.offered; }, 1000);
        settle();
        EXPECT_EQ(hub->demoHidden(), !c.offered);
        EXPECT_EQ(child(hub, "demoButton") != nullptr, c.offered);
        EXPECT_EQ(sent("get_count").at(0), (SentFields{{"restaurant_id", "7"}, {"rest_unique_id", "u-7"}}));
        delete hub;
        settle();
    }
}

TEST_F(HubTest, AddingDemoDataAsksFirstAndSaysWhenDataIsThere)
{
    // Replaces the "yes" from SetUp, and has to come before openHub because the hub asks for the
    // count as it opens.
    server.setReply("get_count", Reply::json(Json{{"data_added", "no"}}));
    server.setReply("test_add_demo_data", Reply::json(Json{{"success", 0}}));
    auto *hub = openHub();
    ASSERT_TRUE(testenv::waitUntil([&] { return child(hub, "demoButton") != nullptr; }));
    shot(hub, "item_master_demo_offer");
    DialogScript::push("ConfirmationAlert", QVariant(QStringLiteral("no")));
    click(child(hub, "demoButton"));
    settle();
    // Declining the question must send nothing. The second click below pushes "yes" and is the one
    // that sends the request.
    EXPECT_EQ(count("test_add_demo_data"), 0u);
    DialogScript::push("ConfirmationAlert", QVariant(QStringLiteral("yes")));
    click(child(hub, "demoButton"));
    ASSERT_TRUE(sentTo("test_add_demo_data"));
    ASSERT_TRUE(testenv::waitUntil([&] { return !toasts().empty(); }));
    EXPECT_EQ(toasts(), (std::vector<QString>{tr("data_avaliable")}));
    EXPECT_NE(child(hub, "demoButton"), nullptr); // until the hub is opened again
}

TEST_F(HubTest, AWideHubShowsTheChosenAreaBesideTheList)
{
    auto *hub = openHub();
    EXPECT_FALSE(hub->isPortrait());
    EXPECT_NE(child(hub, "detailPlaceholder"), nullptr);
    click(child(hub, "entry_TaxList"));
    // In a wide window the chosen screen is placed inside the hub, so detailScreen() is set and
    // pushed stays empty, unlike in the narrow case.
    ASSERT_TRUE(testenv::waitUntil([&] { return hub->detailScreen() != nullptr; }));
    QWidget *taxes = hub->detailScreen();
    EXPECT_EQ(taxes->objectName(), "TaxListScreen");
    ASSERT_TRUE(sentTo("get_rest_pref"));
    ASSERT_TRUE(testenv::waitUntil([&] { return child(taxes, "taxRow0") != nullptr; }));
    EXPECT_EQ(child(taxes, "appBar"), nullptr); // framed by the hub
    EXPECT_TRUE(child(hub, "entry_TaxList")->property("selected").toBool());
    EXPECT_TRUE(pushed.isEmpty());
    shot(hub, "item_master_wide");

    // The same entry again: the screen stays, nothing reloads.
    click(child(hub, "entry_TaxList"));
    settle();
    EXPECT_EQ(hub->detailScreen(), taxes);
    // Still one request, from the first click: choosing the selected entry again keeps both the
    // screen and its data.
    EXPECT_EQ(count("get_rest_pref"), 1u);
    // Another one and back: a fresh screen that loads again.
    click(child(hub, "entry_PaymentTypeList"));
    // The pointer is checked before the name, as the wait may run while no detail screen is set.
    ASSERT_TRUE(testenv::waitUntil([&] { return hub->detailScreen() && hub->detailScreen()->objectName() == "PaymentTypeList"; }));
    click(child(hub, "entry_TaxList"));
    // The second tax request is the proof of a fresh screen. The old pointer in taxes is not
    // compared, since that screen may be gone by now.
    ASSERT_TRUE(sentTo("get_rest_pref", 2));
    EXPECT_EQ(hub->detailScreen()->objectName(), "TaxListScreen");

    // Narrow, the list alone; wide again, the selection is still there.
    QPointer<QWidget> kept = hub->detailScreen();
    portrait();
    EXPECT_TRUE(hub->isPortrait());
    EXPECT_EQ(child(hub, "detailPanel"), nullptr);
    window->resize(1200, 800);
    settle();
    EXPECT_EQ(hub->detailScreen(), kept.data());
    // A QPointer turns null when its widget is destroyed. The comparison above would also pass
    // with two nulls, so this line is what proves that the screen outlived the narrow layout.
    EXPECT_TRUE(kept && kept->isVisible());
}

TEST_F(HubTest, ANarrowHubOpensTheAreaAsARoute)
{
    // The window is narrowed first so that the hub is already in its single column layout when it
    // opens.
    portrait();
    auto *hub = openHub();
    EXPECT_TRUE(hub->isPortrait());
    for (const char *route : {"ItemList", "CategoryList", "MemberList", "Settings"}) click(child(hub, QString("entry_") + route));
    settle();
    EXPECT_EQ(pushed, (QStringList{"ItemList", "CategoryList", "MemberList", "Settings"}));
    EXPECT_EQ(hub->detailScreen(), nullptr);
    shot(hub, "item_master_narrow");
}

// --- the item list --------------------------------------------------------------------------

class ItemListTest : public HubTest {
protected:
    void SetUp() override
    {
        HubTest::SetUp();
        // Two of the five categories are combos and two others have no type at all, so the list
        // has to leave out combos without requiring a type. Ids come both as numbers and as
        // strings.
        server.setReply("get_cuisine_by_restaurant",
                        Reply::json(Json::array({{{"cuisine_id", 1}, {"cuisine_name", "Grocery"}, {"type", "normal"}},
                                                 {{"cuisine_id", 2}, {"cuisine_name", "Combo A"}, {"type", "combo"}},
                                                 {{"cuisine_id", "3"}, {"cuisine_name", "Dairy"}},
                                                 {{"cuisine_id", 5}, {"cuisine_name", "Combo B"}, {"type", "combo"}},
                                                 {{"cuisine_id", "6"}, {"cuisine_name", "Empty shelf"}}})));
        // Returning nullopt leaves the other endpoints to the replies set with setReply. Ids
        // outside "1" and "3" get an empty list, which is a successful load of an empty category.
        server.setHandler([](const FakeOutletServer::Request &r) -> std::optional<Reply> {
            if (r.endpoint != "get_dish_by_cuisine_restaurant_modifier_new") return std::nullopt;
            const QString id = r.field("cuisine_id");
            if (id == "1") return Reply::json(Json::array({dish(10, "Rice 1kg", "1"), dish(11, "Dal 500g", "1")}));
            if (id == "3") return Reply::json(Json::array({dish(30, "Milk 1L", "3")}));
            return Reply::json(Json::array());
        });
    }
    // Waits for the category reply only; no items are loaded yet. The wait must also end without a
    // network, as the offline test opens its list through here.
    ItemList *openList()
    {
        auto *list = place(new ItemList());
        EXPECT_TRUE(testenv::waitUntil([&] { return list->categoryReply().has_value(); }));
        settle();
        return list;
    }
};

TEST_F(ItemListTest, CategoriesLoadTheirItemsWhenFirstOpened)
{
    auto *list = openList();
    EXPECT_EQ(child(list, "appBar"), nullptr);
    // Every combo category is left out.
    QStringList titles;
    // Stops at the first missing row, so it relies on rows being numbered without gaps after the
    // combos are dropped: Grocery, Dairy and Empty shelf are 0, 1 and 2, though they stand at 0, 2
    // and 4 in the reply. categories() uses the same numbering.
    for (int i = 0; auto *row = child(list, QString("catRow%1").arg(i)); ++i)
        titles << child<QLabel>(row, "sectionTitle")->text();
    EXPECT_EQ(titles, (QStringList{"Grocery", "Dairy", "Empty shelf"}));
    EXPECT_EQ(count("get_dish_by_cuisine_restaurant_modifier_new"), 0u);

    auto *grocery = child<masterUi::Expander>(list, "catRow0");
    grocery->toggle();
    ASSERT_TRUE(sentTo("get_dish_by_cuisine_restaurant_modifier_new"));
    EXPECT_EQ(sent("get_dish_by_cuisine_restaurant_modifier_new").at(0),
              (SentFields{{"restaurant_id", "7"}, {"rest_unique_id", "u-7"}, {"cuisine_id", "1"}}));
    // The dish_data member marks a category as loaded. It appears with the reply, even when the
    // list in it is empty.
    ASSERT_TRUE(testenv::waitUntil([&] { return list->categories()[0].contains("dish_data"); }));
    settle();
    EXPECT_EQ(tileNames(child(list, "catRow0")), (QStringList{"Rice 1kg", "Dal 500g"}));
    // One load shows the busy marker once and hides it once; opening the list itself added nothing
    // to this record.
    EXPECT_EQ(feedback.kinds(), (std::vector<QString>{"progress", "hide"}));
    shot(list, "item_list");

    // An empty category: an empty section instead of the placeholder; never asked again.
    auto *empty = child<masterUi::Expander>(list, "catRow2");
    EXPECT_NE(child(empty, "loadingData"), nullptr);
    empty->toggle();
    ASSERT_TRUE(sentTo("get_dish_by_cuisine_restaurant_modifier_new", 2));
    ASSERT_TRUE(testenv::waitUntil([&] { return list->categories()[2].contains("dish_data"); }));
    settle();
    // Looked up again after the load, in case the rows were rebuilt and the earlier pointer no
    // longer belongs to the list.
    empty = child<masterUi::Expander>(list, "catRow2");
    EXPECT_EQ(child(empty, "loadingData"), nullptr);
    // Closes and reopens the empty section, then does the same with the filled one. The count
    // stays at 2, one request per category.
    empty->toggle();
    empty->toggle();
    child<masterUi::Expander>(list, "catRow0")->toggle();
    child<masterUi::Expander>(list, "catRow0")->toggle();
    settle();
    EXPECT_EQ(count("get_dish_by_cuisine_restaurant_modifier_new"), 2u);
}

TEST_F(ItemListTest, ASavedItemReloadsTheCategoryItNowBelongsTo)
{
    auto *list = openList();
    // Added from the list: the editor's category reloads.
    DialogScript::push("ItemScreen", QVariant(QStringLiteral("3")));
    click(child(list, "addButton"));
    ASSERT_TRUE(sentTo("get_dish_by_cuisine_restaurant_modifier_new"));
    // The editor's result is the id of the category to reload. "3" is Dairy, which stands at index
    // 1 and was loaded without being opened.
    EXPECT_EQ(value(sent("get_dish_by_cuisine_restaurant_modifier_new").at(0), "cuisine_id"), "3");
    ASSERT_TRUE(testenv::waitUntil([&] { return list->categories()[1].contains("dish_data"); }));
    // Changed from a tile: its new category reloads.
    settle();
    auto *dairy = child<masterUi::Expander>(list, "catRow1");
    // Dairy got its items from the reload above, so opening it sends no request and the next one
    // counted is the second.
    dairy->toggle();
    settle();
    auto *tile = dairy->findChild<ItemUI *>();
    ASSERT_NE(tile, nullptr);
    DialogScript::push("ItemScreen", QVariant(QStringLiteral("1")));
    // Runs the tile's form to its end, so the scripted "1" has been handed back before the check.
    // The reload goes to Grocery although the tile sits under Dairy.
    testenv::run(tile->openForm());
    ASSERT_TRUE(sentTo("get_dish_by_cuisine_restaurant_modifier_new", 2));
    EXPECT_EQ(value(sent("get_dish_by_cuisine_restaurant_modifier_new").at(1), "cuisine_id"), "1");
    // The editor closed without a change reloads nothing.
    DialogScript::push("ItemScreen", std::nullopt);
    click(child(list, "addButton"));
    settle();
    EXPECT_EQ(count("get_dish_by_cuisine_restaurant_modifier_new"), 2u);
}

TEST_F(ItemListTest, TheSearchPageReloadsOnlyAfterAChange)
{
    auto *list = openList();
    // An empty result means nothing changed on the search page, so the count stays at the one
    // request made on opening.
    routeAnswer = std::nullopt;
    click(child(list, "searchButton"));
    settle();
    EXPECT_EQ(pushed, (QStringList{"SearchDish"}));
    EXPECT_EQ(count("get_cuisine_by_restaurant"), 1u);
    routeAnswer = QVariant(true);
    click(child(list, "searchButton"));
    ASSERT_TRUE(sentTo("get_cuisine_by_restaurant", 2));
    // No busy marker while it reloads.
    EXPECT_TRUE(list->categoryReply().has_value());
}

TEST_F(ItemListTest, TheBrandFilterListsTheLocalItemsOfOneBrand)
{
    Json items = Json::array();
    // Numbers are padded to three digits so that sorting by name equals sorting by number: "Soap
    // 002" comes before "Soap 010". The ids run from 100 to 602, clear of 900 and 901 below.
    for (int i = 0; i < 503; ++i)
        items.push_back(dish(100 + i, QString("Soap %1").arg(i, 3, 10, QChar('0')).toUtf8().constData(), "1", "Velna"));
    items.push_back(dish(900, "Tea", "3", "Assam Gold"));
    items.push_back(dish(901, "Salt", "1", ""));
    DBDishes::addDishes(items);
    auto *list = openList();
    auto *choice = child<QComboBox>(list, "brandChoice");
    ASSERT_NE(choice, nullptr);
    QStringList offered;
    for (int i = 0; i < choice->count(); ++i) offered << choice->itemText(i);
    // Brands are listed once each and in order after the "All brands" entry. The item with an
    // empty brand adds no choice.
    EXPECT_EQ(offered, (QStringList{"All brands", "Assam Gold", "Velna"}));
    // Loads Dairy before the filter is set, so that the end of the test can show its one item was
    // kept while the brand was on.
    child<masterUi::Expander>(list, "catRow1")->toggle();
    ASSERT_TRUE(testenv::waitUntil([&] { return list->categories()[1].contains("dish_data"); }));

    list->_applyBrand(QStringLiteral("Velna"));
    settle();
    // Of the 503 soaps, "Soap 500" to "Soap 502" fall past the limit. The count label gives the
    // shown number, 500, not the full 503.
    EXPECT_EQ(list->brandItems().size(), 500u); // the first 500 by name
    EXPECT_EQ(labelOf(list, "brandCount"), "500 items");
    EXPECT_EQ(child(list, "catRow0"), nullptr);
    const QStringList shown = tileNames(list);
    EXPECT_EQ(shown.value(0), "Soap 000");
    EXPECT_EQ(shown.value(499), "Soap 499");

    // All brands: the categories as they were, with the items loaded.
    list->_applyBrand(std::nullopt);
    settle();
    ASSERT_NE(child(list, "catRow1"), nullptr);
    EXPECT_EQ(list->categories()[1]["dish_data"].size(), 1u);
    EXPECT_EQ(child(list, "brandCount"), nullptr);
}

// The local row lacks what the editor saves back (costing price, taxes): a
// brand tile opens the editor on the server's map of the item.
TEST_F(ItemListTest, ABrandTileEditsTheServersItem)
{
    DBDishes::addDishes(Json::array({dish(10, "Rice 1kg", "1", "Velna")}));
    // Replaces the handler from SetUp. The wanted item comes second in the reply, so an editor
    // opened on the first entry would show the wrong dish, and only this copy carries a costing
    // price.
    server.setHandler([](const FakeOutletServer::Request &r) -> std::optional<Reply> {
        if (r.endpoint != "get_dish_by_cuisine_restaurant_modifier_new") return std::nullopt;
        Json rice = dish(10, "Rice 1kg", "1", "Velna");
        rice["costing_price"] = "70";
        return Reply::json(Json::array({dish(11, "Dal", "1"), rice}));
    });
    auto *list = openList();
    list->_applyBrand(QStringLiteral("Velna"));
    settle();
    auto *tile = list->findChild<ItemUI *>();
    ASSERT_NE(tile, nullptr);
    QString cost, category;
    DialogScript::pushFn("ItemScreen", [&](QWidget *d) {
        auto *editor = qobject_cast<ItemScreen *>(d);
        cost = editor ? editor->draft().costPrice : QString("<none>");
        category = editor ? editor->draft().categoryId : QString("<none>");
        // Another item of the brand arrives meanwhile (a download).
        DBDishes::addDishes(Json::array({dish(12, "Rice 5kg", "1", "Velna")}));
        return DialogResult(QVariant(QStringLiteral("1")));
    });
    QTest::mouseClick(tile, Qt::LeftButton, {}, QPoint(20, tile->height() / 2));
    ASSERT_TRUE(sentTo("get_dish_by_cuisine_restaurant_modifier_new"));
    EXPECT_EQ(value(sent("get_dish_by_cuisine_restaurant_modifier_new").at(0), "cuisine_id"), "1");
    // The editor opens only after the category reply has come, so a filled cost is the sign that
    // the callback has run.
    ASSERT_TRUE(testenv::waitUntil([&] { return !cost.isEmpty(); }));
    EXPECT_EQ(cost, "70");
    EXPECT_EQ(category, "1");
    // The saved tile reads the brand's items again.
    EXPECT_TRUE(testenv::waitUntil([&] { return list->brandItems().size() == 2u; }));
}

TEST_F(ItemListTest, NoBrandRowWithoutBrandsAndARetryWithoutNetwork)
{
    // Both the missing network and the narrow window are set before the list opens: the first
    // brings the retry panel, the second the list's own app bar.
    net.setOffline();
    portrait();
    auto *list = openList();
    EXPECT_NE(child(list, "appBar"), nullptr);
    auto *none = child(list, "NoInternetDialog");
    ASSERT_NE(none, nullptr);
    net.setOnline();
    click(child(none, "tryAgain"));
    ASSERT_TRUE(testenv::waitUntil([&] { return child(list, "catRow0") != nullptr; }));
    // This test stores no local dishes, so there is no brand to offer and the whole row is absent,
    // even after a successful retry.
    EXPECT_EQ(child(list, "brandRow"), nullptr);
}

// --- the search page -------------------------------------------------------------------------

class SearchTest : public HubTest {
protected:
    void SetUp() override
    {
        HubTest::SetUp();
        server.setHandler([](const FakeOutletServer::Request &r) -> std::optional<Reply> {
            if (r.endpoint != "search_item_data") return std::nullopt;
            // Matches any name containing the text, ignoring case: "ric" finds all three, "rice 5"
            // only "Rice 5kg".
            const QString q = r.field("search_str");
            Json out = Json::array();
            for (const char *name : {"Rice 1kg", "Rice 5kg", "Rice bran oil"})
                if (QString(name).toLower().contains(q.toLower())) out.push_back(dish(1, name, "1"));
            Reply reply = Reply::json(out);
            // The reply to the shorter text comes late.
            if (q == "ric") reply = reply.slow(300);
            return reply;
        });
        // Records the result of a closing page instead of leaving it, so a test can go on using
        // the same page afterwards.
        trevkoNav::setRoutePopHandler([this](const QWidget *, DialogResult r) {
            popped = r;
            return true;
        });
    }
    void TearDown() override
    {
        // The handler captures this fixture, so it is removed before the fixture is torn down.
        trevkoNav::setRoutePopHandler({});
        HubTest::TearDown();
    }
    // Two levels: the outer one says whether the page closed at all, the inner one whether it
    // closed with a result.
    std::optional<DialogResult> popped;
};

TEST_F(SearchTest, ThreeCharactersSearchTheServer)
{
    auto *page = place(new SearchItemScreen());
    auto *edit = child<TrevkoSearch>(page, "search")->lineEdit();
    QTest::keyClicks(edit, "ri");
    settle();
    EXPECT_EQ(count("search_item_data"), 0u);
    QTest::keyClicks(edit, "c");
    ASSERT_TRUE(sentTo("search_item_data"));
    EXPECT_EQ(sent("search_item_data").at(0),
              (SentFields{{"restaurant_id", "7"}, {"rest_unique_id", "u-7"}, {"search_str", "ric"}}));
    // Narrowed before the first reply: the late reply never replaces the newer one.
    QTest::keyClicks(edit, "e 5");
    // The text is now "rice 5", which leaves one result, while the delayed reply to "ric" would
    // bring three.
    ASSERT_TRUE(testenv::waitUntil([&] { return page->results().size() == 1; }));
    // The condition can't come true, so this waits the full 500 ms, longer than the 300 ms delay;
    // the late reply has had time to arrive before the tiles are checked.
    testenv::waitUntil([] { return false; }, 500);
    EXPECT_EQ(tileNames(page), (QStringList{"Rice 5kg"}));
    shot(page, "search_item");
    // Back to two characters: empty, no request.
    const size_t asked = count("search_item_data");
    page->searchCtrl()->setText("ri");
    settle();
    // Compared with a count taken just before, because the number of requests sent while typing "e
    // 5" isn't fixed by this test.
    EXPECT_EQ(count("search_item_data"), asked);
    EXPECT_TRUE(page->results().empty());
    EXPECT_TRUE(tileNames(page).isEmpty());
}

TEST_F(SearchTest, TheCloseButtonAndAnEditThatClosesThePage)
{
    auto *page = place(new SearchItemScreen());
    click(child(page, "clearSearch")); // empty: nothing
    settle();
    EXPECT_EQ(count("search_item_data"), 0u);
    page->searchCtrl()->setText("rice");
    ASSERT_TRUE(testenv::waitUntil([&] { return page->results().size() == 3; }));
    settle();
    auto *tile = page->findChild<ItemUI *>();
    ASSERT_NE(tile, nullptr);
    // The editor closed without a change: the page stays.
    DialogScript::push("ItemScreen", std::nullopt);
    testenv::run(tile->openForm());
    EXPECT_FALSE(popped.has_value());
    // A stored change closes it with true.
    DialogScript::push("ItemScreen", QVariant(QStringLiteral("1")));
    testenv::run(tile->openForm());
    // Checked level by level with ASSERT, as reading an empty optional on the lines below would be
    // undefined.
    ASSERT_TRUE(popped.has_value());
    ASSERT_TRUE(popped->has_value());
    EXPECT_TRUE((*popped)->toBool());
    // Forgets the first close so that the checks at the end can only be met by the back arrow.
    popped.reset();
    click(child(page, "clearSearch"));
    settle();
    EXPECT_TRUE(page->searchCtrl()->text().isEmpty());
    EXPECT_TRUE(page->results().empty());
    // The back arrow leaves with nothing.
    click(child(page, "back"));
    ASSERT_TRUE(popped.has_value());
    // The page did close, but with an empty result, which the item list treats as no change and so
    // doesn't reload.
    EXPECT_FALSE(popped->has_value());
}
