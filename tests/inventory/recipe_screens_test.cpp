// The recipe documents on their shared screen and the item-wise recipe
// consumption, against the fake outlet server: each document's body and
// success rule, the merge of lines through the recipe quantity dialog, and
// the consumption of one item with its unit or modifiers.

#include "inventory_fixture.h"

#include "database/db_modifier.h"
#include "screens/inventory/item_recipe_consumption_screen.h"
#include "screens/inventory/recipe_documents.h"
#include "ui/inventory/add_inv_confirmation_dialog.h"
#include "ui/inventory/item_recipe_consumption_dialog.h"
#include "ui/inventory/item_recipe_row.h"
#include "ui/inventory/receipe_dialog.h"

#include <QLabel>
#include <QToolButton>

namespace {

// Fixture for the recipe tests. It puts a two-item recipe list on the fake server, opens a
// document by its route once the first load is done, and books lines by tapping through the real
// quantity dialog. The tests then tap "doneBtn", wait for the screen to react and compare the last
// request with a literal. Dialogs that would wait for a person get their answers from
// DialogScript, which has to be filled before the tap that opens them.
class RecipeScreensTest : public InventoryTest {
protected:
    void SetUp() override
    {
        // The base set-up goes first, so the recipe list below replaces any reply it may have set
        // for this endpoint.
        InventoryTest::SetUp();
        server.setReply("get_recipe_item", Reply::json(recipes()));
    }
    static Json recipes()
    {
        // The two items differ on purpose. 301 is bought in one unit, used in another and has a
        // custom unit as well, so it can make lines in three units; 305 has the same unit on both
        // sides. For 301 "in_stock" and "actual_stock" also differ, which shows which of the two a
        // row displays.
        return Json::parse(R"([
          {"recipe_item_id":"301","recipe_item_name":"tea leaves","purchased_unit_id":"2","purchased_unit_name":"KILOGRAM",
           "used_unit_id":"3","used_unit_name":"GRAM","in_stock":"9","actual_stock":"4.5","price":"420",
           "custom_units":[{"id":9,"unit_name":"Pack","unit_value":"250"}]},
          {"recipe_item_id":"305","recipe_item_name":"Paper Cup","purchased_unit_id":"1","purchased_unit_name":"pcs",
           "used_unit_id":"1","used_unit_name":"pcs","in_stock":"350","actual_stock":"350","price":"1.2"}])");
    }
    template <typename T>
    T *openDoc(const char *route, std::any arg = {})
    {
        // The result of the push is kept in the fixture and not waited for, because the test has
        // to work on the screen while it is open.
        opened.emplace(nav->pushNamed(QString::fromLatin1(route), std::move(arg)));
        T *s = nullptr;
        // The cast gives null as long as another page is on top, so the wait ends only when a T
        // has arrived. After a timeout the caller gets null and has to check for it.
        testenv::waitUntil([&] { return (s = qobject_cast<T *>(nav->topPage())) != nullptr; });
        if (!s) return nullptr;
        // Both conditions count: a screen that has not begun to load is idle too, and the finished
        // load rules that out.
        EXPECT_TRUE(testenv::waitUntil([&] { return s->loadsFinished() >= 1 && !s->isBusy(); }));
        return s;
    }
    static bool settled(RecipeDocumentScreen *s, int loads = -1)
    {
        // Without a count this waits only for the screen to be idle. With one it also waits for
        // that many finished loads since opening, so 2 means the first load and one reload.
        return testenv::waitUntil([&] { return !s->isBusy() && (loads < 0 || s->loadsFinished() >= loads); });
    }
    // Taps a recipe item and fills the dialog.
    void add(RecipeDocumentScreen *s, const char *id, const QString &qty, const std::function<void(ReceipeDialog *)> &more = {})
    {
        tap(child(s, QStringLiteral("recipe_") + QString::fromLatin1(id)));
        auto *d = waitForDialog<ReceipeDialog>();
        // A failed ASSERT leaves only this helper and not the test, so callers check the resulting
        // lines themselves.
        ASSERT_NE(d, nullptr);
        // The dialog starts with a quantity of 1, as the reconcile test shows by sending it
        // untouched. The field is emptied so that only the given quantity remains.
        child<TrevkoTextField>(d, "qtyField")->setText(QString());
        type(d, "qtyField", qty);
        // The extra step runs after the quantity and before Done, so a unit picked here applies to
        // the line being added.
        if (more) more(d);
        QCoreApplication::processEvents();
        tap(child(d, "doneBtn"));
        ASSERT_TRUE(testenv::waitUntil([] { return !dialogOpen<ReceipeDialog>(); }));
        QCoreApplication::processEvents();
    }
    static std::vector<QString> qtys(const RecipeDocumentScreen *s)
    {
        std::vector<QString> q;
        for (const ReceipeStockPojo &l : s->lines()) q.push_back(l.addStock.value_or("<none>"));
        return q;
    }
};

TEST_F(RecipeScreensTest, RowsShowTheRightStockAndTheSearchMatchesNames)
{
    auto *s = openDoc<RecipeConsumptionScreen>("RecipeConsumptionStock");
    ASSERT_NE(s, nullptr);
    // The row shows "actual_stock" 4.5 with two decimals and the purchased unit, not the 9 of
    // "in_stock".
    EXPECT_EQ(child<ItemRecipeRow>(s, "recipe_301")->value(), "4.50 KILOGRAM");
    EXPECT_EQ(child<ItemRecipeRow>(s, "recipe_305")->value(), "350.00 pcs");
    s->searchController()->setText(QStringLiteral("TEA"));
    // Case is ignored: "TEA" finds "tea leaves" and leaves out "Paper Cup".
    EXPECT_EQ(s->shownItems().size(), 1);
    s->searchController()->setText(QString());
    // Done on a document without lines gives a toast asking for data.
    tap(child(s, "doneBtn"));
    ASSERT_TRUE(testenv::waitUntil([&] { return !feedback.toasts().empty(); }));
    EXPECT_EQ(feedback.toasts().back(), tr("txt_fill_data"));
}

TEST_F(RecipeScreensTest, ConsumptionMergesOnItemDateAndUnitAndReloadsOnSuccessOne)
{
    auto *s = openDoc<RecipeConsumptionScreen>("RecipeConsumptionStock");
    ASSERT_NE(s, nullptr);
    add(s, "301", "2");
    add(s, "301", "3");
    add(s, "301", "200", [](ReceipeDialog *d) { tap(child(d, "unitUsed")); });
    // The first two lines share item, date and unit, so 2 + 3 become one line. The sum is written
    // as "5.0", while the 200 in the used unit stands alone and keeps its typed form.
    EXPECT_EQ(qtys(s), (std::vector<QString>{"5.0", "200"}));
    server.queueReply("damage_minus_recipe_stock", Reply::json(Json{{"status", 200}}));
    tap(child(s, "doneBtn"));
    ASSERT_TRUE(testenv::waitUntil([&] { return server.requestsTo("damage_minus_recipe_stock").size() == 1; }));
    // The lines are also there before the answer is handled, so the check below means something
    // only once the screen is idle again.
    ASSERT_TRUE(settled(s));
    EXPECT_EQ(s->lines().size(), 2u) << "only \"success\" 1 stores a consumption";
    server.setReply("damage_minus_recipe_stock", Reply::json(Json{{"success", 1}}));
    tap(child(s, "doneBtn"));
    ASSERT_TRUE(testenv::waitUntil([&] { return s->lines().empty(); }));
    // The second finished load is the reload that follows a stored consumption.
    ASSERT_TRUE(settled(s, 2));
    // The whole text is compared, so the order of the keys and numbers sent as strings are part of
    // the check. The unit ids "2" and "3" are the purchased and the used unit of item 301.
    EXPECT_EQ(lastBody("damage_minus_recipe_stock").dump(),
              R"({"restaurant_id":"204","rest_unique_id":"U204","damage_minus_recipe_stock":[)"
              R"({"recipe_item_id":"301","minus_stock":"5.0","unit_id":"2","damage_date":"2026-01-01","comment":""},)"
              R"({"recipe_item_id":"301","minus_stock":"200","unit_id":"3","damage_date":"2026-01-01","comment":""}]})");
    EXPECT_TRUE(server.requestsTo("damage_minus_recipe_stock").back().hasHeader("brand-id"));
}

TEST_F(RecipeScreensTest, ReconcileNeedsACommentAndSucceedsOnStatus200)
{
    auto *s = openDoc<ReconcileRecipeScreen>("ReconcileRecipe");
    ASSERT_NE(s, nullptr);
    // The dialog is driven by hand here, because add() expects Done to close it and the first Done
    // has to be refused.
    tap(child(s, "recipe_305"));
    auto *d = waitForDialog<ReceipeDialog>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(child(d, "dateField"), nullptr);
    EXPECT_EQ(child(d, "unitUsed"), nullptr) << "one unit, one radio";
    tap(child(d, "doneBtn"));
    // Pending events run first, so a dialog that was about to close would be gone by the next
    // check.
    QCoreApplication::processEvents();
    ASSERT_TRUE(dialogOpen<ReceipeDialog>());
    EXPECT_EQ(child<TrevkoTextField>(d, "commentField")->errorText(), tr("empty_comment"));
    // The quantity is left alone, which is why the body below carries "stock":"1".
    type(d, "commentField", "Counted");
    tap(child(d, "doneBtn"));
    ASSERT_TRUE(testenv::waitUntil([&] { return s->lines().size() == 1; }));
    // The answer that did not store a consumption counts as success for this document.
    server.setReply("reconcile_recipe_stock", Reply::json(Json{{"status", 200}}));
    tap(child(s, "doneBtn"));
    ASSERT_TRUE(testenv::waitUntil([&] { return s->lines().empty(); }));
    ASSERT_TRUE(settled(s, 2));
    // This body has its own keys, "stock_item_id" and "stock", and no date, in line with the
    // missing date field in the dialog.
    EXPECT_EQ(lastBody("reconcile_recipe_stock").dump(),
              R"({"restaurant_id":"204","rest_unique_id":"U204","reconcile_stock":[)"
              R"({"stock_item_id":"305","stock":"1","unit_id":"1","comment":"Counted"}]})");
    EXPECT_EQ(feedback.toasts().back(), tr("reconcile_success"));
}

TEST_F(RecipeScreensTest, StockInIsAPlainPurchaseWithoutSupplierAndAReceivedOrderWithOne)
{
    auto *s = openDoc<AddRecipeScreen>("AddRecipeStock");
    ASSERT_NE(s, nullptr);
    // The question asked on Done depends on this list, so the suppliers have to be there before
    // the document is sent.
    ASSERT_TRUE(s->suppliers().has_value()) << "loaded quietly after the list";
    add(s, "301", "2", [](ReceipeDialog *d) {
        // The answer is laid out before the picker opens. Index 0 is the item's only custom unit,
        // "Pack", whose id 9 comes back as "custom_unit_id" in the body.
        DialogScript::push("CustomListDialog", QVariant(0));
        d->pickCustomUnit();
        QCoreApplication::processEvents();
    });
    ASSERT_EQ(s->lines().size(), 1u);
    EXPECT_EQ(s->lines()[0].price, "420") << "the catalogue price";

    // Suppliers on file, none chosen: "no_complete" stores a plain purchase.
    DialogScript::pushFn("AddInvDialog", [this](QWidget *content) -> DialogResult {
        // Both questions of this screen use the same dialog, so its message is what tells them
        // apart.
        EXPECT_EQ(content->findChild<QLabel *>("message")->text(), tr("add_stock_select_supplier_alert_msg"));
        return QVariant(QVariantMap{{"btn", "no"}, {"note", ""}});
    });
    server.queueReply("purchase_recipe_item", Reply::json(Json{{"success", 1}}));
    tap(child(s, "doneBtn"));
    ASSERT_TRUE(testenv::waitUntil([&] { return server.requestsTo("purchase_recipe_item").size() == 1; }));
    // Waiting for the request alone is not enough: the line could still be there just because the
    // answer had not been handled.
    ASSERT_TRUE(settled(s));
    EXPECT_EQ(s->lines().size(), 1u) << "\"success\" 1 is no plain purchase";
    server.setReply("purchase_recipe_item", Reply::json(Json{{"success", 200}}));
    // The refused attempt used up the first scripted answer, and Done asks again, so a second one
    // is needed.
    DialogScript::push("AddInvDialog", QVariant(QVariantMap{{"btn", "no"}, {"note", ""}}));
    tap(child(s, "doneBtn"));
    ASSERT_TRUE(testenv::waitUntil([&] { return s->lines().empty(); }));
    // The quantity stays "2" as typed and is not multiplied by the 250 of the pack; the unit goes
    // along as an id only.
    EXPECT_EQ(lastBody("purchase_recipe_item").dump(),
              R"({"restaurant_id":"204","rest_unique_id":"U204","recipe_stock_purchase":[{"recipe_item_id":"301",)"
              R"("quantity":"2","purchase_date":"2026-01-01","price":"420","stock_comment":"","custom_unit_id":"9"}]})");
    // A plain purchase reloads the list, so the order below starts from an idle screen.
    ASSERT_TRUE(settled(s, 2));

    // With a supplier: a received purchase order, success on "status" 200.
    add(s, "305", "50");
    DialogScript::push("SupplierDialog", QVariant(0));
    // Index 0 of the supplier picker is the supplier sent as "supplier_id" "7" below.
    s->openSupplierDialog();
    ASSERT_TRUE(testenv::waitUntil([&] { return s->selectedSupplier().has_value(); }));
    DialogScript::pushFn("AddInvDialog", [this](QWidget *content) -> DialogResult {
        EXPECT_EQ(content->findChild<QLabel *>("message")->text(), tr("add_recipe_stock_alert_msg"));
        return QVariant(QVariantMap{{"btn", "yes"}, {"note", "Urgent"}});
    });
    server.setReply("add_recipe_purchase_order", Reply::json(Json{{"status", 200}}));
    // The number of list requests is noted before Done, so that a reload caused by the order would
    // show up as a difference.
    const size_t lists = server.requestsTo("get_recipe_item").size();
    tap(child(s, "doneBtn"));
    ASSERT_TRUE(testenv::waitUntil([&] { return s->lines().empty(); }));
    ASSERT_TRUE(settled(s));
    // The line has no "custom_unit_id", because 305 was entered in its purchased unit. The order
    // uses the endpoint that raw material requests use too, but with "supplier_id" and status "3".
    EXPECT_EQ(lastBody("add_recipe_purchase_order").dump(),
              R"({"restaurant_id":"204","rest_unique_id":"U204","recipe_stock_purchase":[{"recipe_item_id":"305",)"
              R"("quantity":"50","purchase_date":"2026-01-01","price":"1.2","stock_comment":""}],)"
              R"("purchase_date":"2026-01-01","notes":"Urgent","shipping_address":"12 Market Road",)"
              R"("supplier_id":"7","status":"3"})");
    // The supplier is dropped once the order is stored, so the next document starts without one.
    EXPECT_FALSE(s->selectedSupplier().has_value());
    EXPECT_EQ(server.requestsTo("get_recipe_item").size(), lists) << "nothing reloaded after an order";
}

TEST_F(RecipeScreensTest, ARawMaterialRequestGoesToALocationWhichStaysChosen)
{
    // The route argument decides who is asked: it returns in the body as "send_to".
    auto *s = openDoc<RequestRawMaterialScreen>("RequestRawMaterial", QString("outlet"));
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->locations().has_value());
    add(s, "305", "100");
    // With no location chosen the first Done only opens the picker. Index 1 becomes
    // "send_to_outlet_id" "12".
    DialogScript::push("LocationDialog", QVariant(1));
    tap(child(s, "doneBtn"));
    ASSERT_TRUE(testenv::waitUntil([&] { return s->selectedLocation().has_value(); }));
    EXPECT_TRUE(server.requestsTo("add_recipe_purchase_order").empty());
    // "Close" leaves everything; "yes" sends with the note.
    DialogScript::pushFn("AddInvDialog", [this](QWidget *content) -> DialogResult {
        EXPECT_EQ(content->findChild<QLabel *>("message")->text(), tr("req_raw_material_alert_msg"));
        // "No" sends nothing here, whereas on the stock-in screen it stores a plain purchase,
        // hence the different label on the same button.
        EXPECT_EQ(qobject_cast<TrevkoFilledButton *>(content->findChild<QWidget *>("noBtn"))->label(), "Close");
        return QVariant(QVariantMap{{"btn", "no"}, {"note", ""}});
    });
    tap(child(s, "doneBtn"));
    ASSERT_TRUE(settled(s));
    EXPECT_EQ(s->lines().size(), 1u);
    DialogScript::push("AddInvDialog", QVariant(QVariantMap{{"btn", "yes"}, {"note", "Weekend"}}));
    server.setReply("add_recipe_purchase_order", Reply::json(Json{{"status", 200}}));
    tap(child(s, "doneBtn"));
    ASSERT_TRUE(testenv::waitUntil([&] { return s->lines().empty(); }));
    EXPECT_EQ(lastBody("add_recipe_purchase_order").dump(),
              R"({"restaurant_id":"204","rest_unique_id":"U204","recipe_stock_purchase":[{"recipe_item_id":"305",)"
              R"("quantity":"100","purchase_date":"2026-01-01","price":"1.2","stock_comment":""}],)"
              R"("purchase_date":"2026-01-01","notes":"Weekend","shipping_address":"12 Market Road",)"
              R"("send_to":"outlet","send_to_outlet_id":"12","status":"1"})");
    // Unlike the supplier of a stock-in, the location survives a stored request.
    EXPECT_TRUE(s->selectedLocation().has_value());
    EXPECT_EQ(feedback.toasts().back(), tr("request_sent"));
}

// --- item-wise recipe consumption ---------------------------------------------------

Json cafeItems()
{
    // Masala Chai is sold by the piece and has four modifiers, tied to their categories by
    // "pretype" and "cat_id": 11 and 12 belong to 5, 13 and 14 to 6. Tomato is sold by weight and
    // has two units but no modifiers, although its "preflag" is "true".
    return Json::parse(R"([
      {"dishid":"7","dishname":"Masala Chai","sold_by":"each","preflag":"true","barcode_no":"8900000000074",
       "prodct_no":"MC-7","purchased_unit_id":"1","purchased_unit_name":"cup",
       "pre":[{"preid":"11","pretype":"5","prenm":"Less sugar"},{"preid":"12","pretype":"5","prenm":"No sugar"},
              {"preid":"13","pretype":"6","prenm":"Ginger"},{"preid":"14","pretype":"6","prenm":"Cardamom"}],
       "modifier_cat":[{"cat_id":"5","cat_name":"Sugar","modifier_selection":"2"},{"cat_id":"6","cat_name":"Add-ons","modifier_selection":"2"}]},
      {"dishid":"2","dishname":"Tomato","sold_by":"weight","preflag":"true","purchased_unit_id":"2",
       "purchased_unit_name":"KILOGRAM","used_unit_id":"3","used_unit_name":"GRAM"}])");
}

TEST_F(RecipeScreensTest, ItemWiseConsumptionSendsTheTickedModifiersAndStartsUntickedEachTime)
{
    // The replies are in place before the push, because the screen loads its list as it opens.
    server.setReply("get_item_list_for_recipe_consumption", Reply::json(cafeItems()));
    server.setReply("item_wise_recipe_consumption", Reply::json(Json{{"success", 1}}));
    opened.emplace(nav->pushNamed(QStringLiteral("ItemRecipeConsumptionStock")));
    ItemRecipeConsumptionScreen *s = nullptr;
    ASSERT_TRUE(testenv::waitUntil([&] {
        // The assignment comes first, so loadsFinished() is not called while the pointer is still
        // null.
        return (s = qobject_cast<ItemRecipeConsumptionScreen *>(nav->topPage())) && s->loadsFinished() >= 1;
    }));
    // The search covers the product number as well and ignores case: "mc-7" finds "MC-7".
    s->searchController()->setText(QStringLiteral("mc-7"));
    ASSERT_EQ(s->shownItems().size(), 1u);
    s->searchController()->setText(QString());
    ASSERT_EQ(s->shownItems().size(), 2u);

    tap(child(s, "dish_7"));
    auto *d = waitForDialog<IRConsumptionDialog>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->modifierCats().size(), 2u);
    tap(child(d, "mod_12"));
    tap(child(d, "mod_14"));
    // The flags follow the order of the item list, so ids 12 and 14 sit at index 1 and 3, one in
    // each category.
    ASSERT_TRUE(testenv::waitUntil([d] { return d->modifiers()[1].isSelected && d->modifiers()[3].isSelected; }));
    tap(child(d, "doneBtn"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(server.requestsTo("item_wise_recipe_consumption").empty()) << "a comment is needed";
    type(d, "commentField", "Morning batch");
    tap(child(d, "doneBtn"));
    ASSERT_TRUE(testenv::waitUntil([] { return !dialogOpen<IRConsumptionDialog>(); }));
    auto req = server.requestsTo("item_wise_recipe_consumption").back();
    // This request is a form and not a JSON body; the full list of keys is compared, order
    // included.
    EXPECT_EQ(req.formKeys(), (std::vector<QString>{"restaurant_id", "rest_unique_id", "consumption_date", "item_id",
                                                    "qty", "unit_id", "stock_comment", "modifier_id"}));
    EXPECT_EQ(req.field("consumption_date"), "2026-01-01");
    EXPECT_EQ(req.field("qty"), "1");
    // An item sold by the piece is sent with unit "0", even though the list gives it a purchased
    // unit "1".
    EXPECT_EQ(req.field("unit_id"), "0");
    // The ticked ids are joined with commas in list order.
    EXPECT_EQ(req.field("modifier_id"), "12,14");
    EXPECT_TRUE(req.hasHeader("brand-id"));
    EXPECT_EQ(feedback.toasts().back(), tr("txt_add_success"));

    // The next booking of the same item starts with no ticks.
    tap(child(s, "dish_7"));
    d = waitForDialog<IRConsumptionDialog>();
    ASSERT_NE(d, nullptr);
    // Ticks belong to one booking: 12 and 14, set before, must not come back with the new dialog.
    for (const Pre &p : d->modifiers()) EXPECT_FALSE(p.isSelected);
    type(d, "commentField", "Second");
    tap(child(d, "doneBtn"));
    ASSERT_TRUE(testenv::waitUntil([] { return !dialogOpen<IRConsumptionDialog>(); }));
    EXPECT_EQ(server.requestsTo("item_wise_recipe_consumption").back().field("modifier_id"), "");

    // A weighed item: its unit, never modifiers.
    tap(child(s, "dish_2"));
    d = waitForDialog<IRConsumptionDialog>();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->modifierCats().empty());
    tap(child(d, "unitUsed"));
    // Done is tapped only after the used unit has been taken over, as the request would otherwise
    // carry the purchased one.
    ASSERT_TRUE(testenv::waitUntil([d] { return d->selectedUnitId() == "3"; }));
    type(d, "commentField", "Sauce");
    tap(child(d, "doneBtn"));
    ASSERT_TRUE(testenv::waitUntil([] { return !dialogOpen<IRConsumptionDialog>(); }));
    req = server.requestsTo("item_wise_recipe_consumption").back();
    EXPECT_EQ(req.field("unit_id"), "3");
    EXPECT_EQ(req.field("modifier_id"), "");
}

// A consumption whose answer was lost may have taken the stock: booking that
// item again asks first, and only a "yes" sends it; another item goes unasked.
TEST_F(RecipeScreensTest, AConsumptionWithoutAnAnswerAsksBeforeItGoesAgain)
{
    server.setReply("get_item_list_for_recipe_consumption", Reply::json(cafeItems()));
    server.setReply("item_wise_recipe_consumption", Reply::dropped());
    opened.emplace(nav->pushNamed(QStringLiteral("ItemRecipeConsumptionStock")));
    ItemRecipeConsumptionScreen *s = nullptr;
    ASSERT_TRUE(testenv::waitUntil([&] {
        return (s = qobject_cast<ItemRecipeConsumptionScreen *>(nav->topPage())) && s->loadsFinished() >= 1;
    }));
    auto sent = [&] { return server.requestsTo("item_wise_recipe_consumption").size(); };
    // Opens the dialog of a dish, fills in the needed comment and taps Done. It does not wait for
    // the dialog to close, because it stays open when no answer arrives.
    auto book = [&](const char *dish) {
        tap(child(s, QString::fromLatin1(dish)));
        auto *d = waitForDialog<IRConsumptionDialog>();
        EXPECT_NE(d, nullptr);
        if (!d) return d;
        type(d, "commentField", "Batch");
        tap(child(d, "doneBtn"));
        return d;
    };
    IRConsumptionDialog *d = book("dish_7");
    // The request reaches the server before the client notices that the answer is lost. Only after
    // sending has ended can the next Done count as a repeat.
    ASSERT_TRUE(testenv::waitUntil([&] { return sent() == 1 && !d->isSending(); }));

    // "No" sends nothing and keeps the dialog.
    DialogScript::push("TrevkoQuestionDialog", QVariant(QStringLiteral("no")));
    tap(child(d, "doneBtn"));
    // The question has to be seen first: the dialog is not sending before the tap takes effect
    // either, so the next wait alone could end too early.
    ASSERT_TRUE(testenv::waitUntil([] { return DialogScript::opened().contains("TrevkoQuestionDialog"); }));
    ASSERT_TRUE(testenv::waitUntil([&] { return !d->isSending(); }));
    EXPECT_EQ(sent(), 1u);
    EXPECT_TRUE(dialogOpen<IRConsumptionDialog>());

    // "Yes" sends it knowingly; its answer clears the mark.
    server.setReply("item_wise_recipe_consumption", Reply::json(Json{{"success", 1}}));
    // Clearing also empties the record of opened dialogs, so later checks see only what opens from
    // here on.
    DialogScript::clear();
    DialogScript::push("TrevkoQuestionDialog", QVariant(QStringLiteral("yes")));
    tap(child(d, "doneBtn"));
    ASSERT_TRUE(testenv::waitUntil([] { return !dialogOpen<IRConsumptionDialog>(); }));
    // One lost request and one confirmed by "yes"; the "no" added none.
    EXPECT_EQ(sent(), 2u);

    // The item again, and another item, go unasked.
    DialogScript::clear();
    // dish_7 goes first, to show that the answered repeat lifted its mark. Two bookings on top of
    // the earlier two make the four counted below.
    for (const char *dish : {"dish_7", "dish_2"}) {
        SCOPED_TRACE(dish);
        book(dish);
        ASSERT_TRUE(testenv::waitUntil([] { return !dialogOpen<IRConsumptionDialog>(); }));
    }
    EXPECT_EQ(sent(), 4u);
    EXPECT_FALSE(DialogScript::opened().contains("TrevkoQuestionDialog"));
}

} // namespace

// Quantities in a secondary unit and in the purchased unit are different
// amounts: they stay two lines, and equal units still add up.
TEST_F(RecipeScreensTest, StockInLinesInDifferentSecondaryUnitsStayApart)
{
    auto *s = openDoc<AddRecipeScreen>("AddRecipeStock");
    ASSERT_NE(s, nullptr);
    const auto inPacks = [](ReceipeDialog *d) {
        DialogScript::push("CustomListDialog", QVariant(0));
        d->pickCustomUnit();
        QCoreApplication::processEvents();
    };
    // The line in the purchased unit comes between the two in packs, so merging has to look beyond
    // the last line. The packs add up to 5 + 2 = "7.0" in the first place, and the lone "3" keeps
    // its typed form.
    add(s, "301", "5", inPacks);
    add(s, "301", "3");
    add(s, "301", "2", inPacks);
    ASSERT_EQ(qtys(s), (std::vector<QString>{"7.0", "3"}));
    DialogScript::push("AddInvDialog", QVariant(QVariantMap{{"btn", "no"}, {"note", ""}}));
    server.setReply("purchase_recipe_item", Reply::json(Json{{"success", 200}}));
    tap(child(s, "doneBtn"));
    ASSERT_TRUE(testenv::waitUntil([&] { return s->lines().empty(); }));
    const Json sent = lastBody("purchase_recipe_item")["recipe_stock_purchase"];
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0]["quantity"], "7.0");
    EXPECT_EQ(sent[0]["custom_unit_id"], "9");
    EXPECT_EQ(sent[1]["quantity"], "3");
    // For the purchased unit the key is left out altogether, not sent empty.
    EXPECT_FALSE(sent[1].contains("custom_unit_id"));
    ASSERT_TRUE(settled(s, 2));
}

// Without a supplier list "yes" only loads it and sends nothing, so no note
// is asked for that would be thrown away.
TEST_F(RecipeScreensTest, StockInAsksForANoteOnlyWhereItIsSent)
{
    server.setReply("get_supplier_list", Reply::html(500));
    auto *s = openDoc<AddRecipeScreen>("AddRecipeStock");
    ASSERT_NE(s, nullptr);
    // The supplier list is also missing before it is asked for, so the request and an idle screen
    // are awaited before its absence is checked.
    ASSERT_TRUE(testenv::waitUntil([&] { return !server.requestsTo("get_supplier_list").empty(); }));
    ASSERT_TRUE(settled(s));
    ASSERT_FALSE(s->suppliers().has_value());
    add(s, "305", "50");
    // Starts as true, so the later check for false fails if the question never opened.
    bool noted = true;
    DialogScript::pushFn("AddInvDialog", [&](QWidget *content) -> DialogResult {
        // Without a supplier list the general question is asked, not the one that tells the user
        // to select a supplier.
        EXPECT_EQ(content->findChild<QLabel *>("message")->text(), tr("add_recipe_stock_alert_msg"));
        noted = content->findChild<QWidget *>("noteField") != nullptr;
        return QVariant(QVariantMap{{"btn", "yes"}, {"note", ""}});
    });
    // Counted before Done, because "yes" has to cause exactly one more request for the list.
    const size_t loads = server.requestsTo("get_supplier_list").size();
    tap(child(s, "doneBtn"));
    ASSERT_TRUE(testenv::waitUntil([&] { return server.requestsTo("get_supplier_list").size() == loads + 1; }));
    ASSERT_TRUE(settled(s));
    EXPECT_FALSE(noted);
    EXPECT_TRUE(server.requestsTo("purchase_recipe_item").empty());
    // With a supplier chosen the note is asked for and sent.
    server.setReply("get_supplier_list", Reply::json(suppliers()));
    // The picker opens by itself once the list has loaded, so its answer has to be ready before
    // the button call.
    DialogScript::push("SupplierDialog", QVariant(0));
    s->supplierButton(); // loads the list, then the picker
    ASSERT_TRUE(testenv::waitUntil([&] { return s->selectedSupplier().has_value(); }));
    DialogScript::pushFn("AddInvDialog", [&](QWidget *content) -> DialogResult {
        noted = content->findChild<QWidget *>("noteField") != nullptr;
        return QVariant(QVariantMap{{"btn", "yes"}, {"note", "Urgent"}});
    });
    server.setReply("add_recipe_purchase_order", Reply::json(Json{{"status", 200}}));
    tap(child(s, "doneBtn"));
    ASSERT_TRUE(testenv::waitUntil([&] { return !server.requestsTo("add_recipe_purchase_order").empty(); }));
    // The flag was false after the first question, so true can only come from the second one.
    EXPECT_TRUE(noted);
    EXPECT_EQ(lastBody("add_recipe_purchase_order")["notes"], "Urgent");
    ASSERT_TRUE(settled(s));
}
