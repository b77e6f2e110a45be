// The item editor offscreen against the fake outlet server: loading, the
// fields and choices, the pickers, the barcode tools, and the add, update
// and delete requests with what their replies do to the dialog.

#include "apis/request_outcome.h"
#include "itemmaster_fixture.h"

#include "screens/itemmaster/item_screen.h"
#include "support/network_idle.h"
#include "screens/itemmaster/unit_dialog.h"
#include "ui/common/item_master_theme.h"
#include "ui/common/trevko_check_box.h"
#include "ui/common/trevko_drop_down.h"
#include "ui/common/trevko_text_field.h"
#include "ui/order_items_ui.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

using itemmaster::textOf;

namespace {

// The first row is a combo, which the editor leaves out. Two categories remain, and a new item
// starts in 4, not in 1.
const Json kCategories = Json::array({{{"cuisine_id", 1}, {"cuisine_name", "Breakfast combos"}, {"type", "combo"}},
                                      {{"cuisine_id", 4}, {"cuisine_name", "Bath & Body"}},
                                      {{"cuisine_id", 6}, {"cuisine_name", "Grocery"}}});
// The order of these rows matters: the summary under the variation button lists the names in this
// order, whatever the order of the assignment.
const Json kGroups = Json::array({{{"id", "1"}, {"category_name", "Cup"}, {"pref_type", "Single"}},
                                  {{"id", "2"}, {"category_name", "Sugar"}, {"pref_type", "Multi"}},
                                  {{"id", "3"}, {"category_name", "Add-ons"}, {"pref_type", "Multi"}}});
// The first unit, pcs, is the one both sides of a new item start on. The units kg and g share a
// type, so one can be used beside the other.
const Json kUnits = Json::array({{{"id", "1"}, {"unit_name", "pcs"}, {"unit_type", "count"}},
                                 {{"id", "2"}, {"unit_name", "kg"}, {"unit_type", "weight"}},
                                 {{"id", "3"}, {"unit_name", "g"}, {"unit_type", "weight"}}});
// Two taxes of each kind. The check boxes are numbered within the kind on show, so tax0 is VAT
// while the tax is included and CGST once it is excluded.
const Json kTaxes = Json::array({{{"id", "7"}, {"text", "VAT"}, {"value", "5"}, {"tax_amount", "1"}},
                                 {{"id", "9"}, {"text", "Cess"}, {"value", "1"}, {"tax_amount", "1"}},
                                 {{"id", "11"}, {"text", "CGST"}, {"value", "9"}, {"tax_amount", "0"}},
                                 {{"id", "12"}, {"text", "SGST"}, {"value", "9"}, {"tax_amount", "0"}}});

// An item as the editor gets it, sold by each and with two included taxes. Its tax rows have just
// an id and a kind, so the name and rate beside a check box must come from the outlet's list. The
// kind "1" also makes the price field show 118 and not 100.
Json soap()
{
    return Json{{"dishid", "91"},
                {"dishname", "Neem Soap"},
                {"cusineid", "6"},
                {"barcode_no", "8901234500019"},
                {"batch_no", "B7"},
                {"prodct_no", ""},
                {"composite_item_track_stock", "true"},
                {"sold_by", "each"},
                {"price", "118"},
                {"price_without_tax", "100"},
                {"tax_data", Json::array({{{"id", "7"}, {"tax_amount", "1"}}, {{"id", "9"}, {"tax_amount", "1"}}})},
                {"costing_price", "80"},
                {"description", nullptr},
                {"low_stock", "5"},
                {"default_sale_value", "1"},
                {"hsn_no", "3401"},
                {"mrp", nullptr},
                {"brand", "Velna"}};
}

// The soap turned into a weighed item, bought in kg and used in g, without taxes. It keeps a
// variation group assigned, which a save by weight must not send.
Json rice()
{
    Json d = soap();
    d["dishid"] = "92";
    d["dishname"] = "Sona Rice";
    d["sold_by"] = "weight";
    d["purchased_unit_id"] = "2";
    d["used_unit_id"] = "3";
    d["modifier_cat"] = Json::array({{{"cat_id", "2"}}});
    d["tax_data"] = Json::array();
    return d;
}

// Gives the fake server a good reply for the requests of a normal run, so a test changes just what
// it is about. A later setReply replaces the standing reply, queued replies are used up before it,
// and a handler that returns std::nullopt leaves the request to them.
class ItemScreenTest : public ItemMasterTest {
protected:
    void SetUp() override
    {
        ItemMasterTest::SetUp();
        server.setReply("get_cuisine_by_restaurant", Reply::json(kCategories));
        server.setReply("get_all_variations_new", Reply::json(kGroups));
        server.setReply("get_all_units", Reply::json(kUnits));
        server.setReply("get_rest_pref", Reply::json(kTaxes));
        server.setReply("add_item", Reply::json(Json{{"success", 1}, {"msg", "Item added successfully"}}));
        server.setReply("update_item", Reply::json(Json{{"success", 1}, {"msg", "Item updated successfully"}}));
        server.setReply("delete_item", Reply::json(Json{{"success", 1}, {"msg", "Item deleted successfully"}}));
    }

    // Opens the editor for an item, or for a new one with std::nullopt, and returns when its lists
    // are in. A tax list that could not be fetched does not hold this up. The wait is an EXPECT
    // because gtest's ASSERT macros need a function that returns void.
    ItemScreen *openLoaded(std::optional<Json> dish)
    {
        ItemScreen *s = open(new ItemScreen(std::move(dish)));
        EXPECT_TRUE(testenv::waitUntil([&] { return s->isLoaded(); }));
        settle();
        return s;
    }
    // Finds a widget by its object name anywhere below root. It returns nullptr when there is
    // none, and the tests use that to check that a control was not built. Call it again after a
    // choice instead of keeping the pointer, as parts of the form are taken out and built anew.
    template <typename T = QWidget>
    static T *child(QWidget *root, const char *name)
    {
        return root->findChild<T *>(QString::fromLatin1(name));
    }
    // The count is the total of requests to the endpoint so far, this save included, not the
    // number of new ones. A second save in the same test has to pass 2, since with 1 the wait
    // would end at once on the earlier request. The wait is for the request; a caller that needs
    // the effect of the reply, such as a toast or the closing, waits for that itself.
    void save(ItemScreen *s, const QString &endpoint, size_t count = 1)
    {
        click(child(s, "saveBtn"));
        EXPECT_TRUE(testenv::waitUntil([&] { return server.requestsTo(endpoint).size() >= count; }));
        settle();
    }
};

} // namespace

TEST_F(ItemScreenTest, ANewItemLoadsTheListsAndIsAddedInTheFirstCategory)
{
    // This uses open() and not openLoaded(), because the next check has to see the form before the
    // lists have arrived.
    ItemScreen *s = open(new ItemScreen());
    // No save control before the categories are in.
    EXPECT_EQ(child(s, "saveBtn"), nullptr);
    ASSERT_TRUE(testenv::waitUntil([&] { return s->isLoaded(); }));
    EXPECT_EQ(s->categories().size(), 2u);
    EXPECT_EQ(s->draft().categoryId, "4");
    EXPECT_EQ(child<TrevkoDropDown>(s, "category")->text(), "Bath & Body");
    EXPECT_EQ(textOf(s->purchaseUnit(), "unit_name"), "pcs");
    EXPECT_EQ(textOf(s->usedUnit(), "unit_name"), "pcs");
    EXPECT_TRUE(server.requestsTo("get_rest_pref").empty()); // item-wise tax is off
    EXPECT_NE(child(s, "doneAction"), nullptr);
    EXPECT_EQ(child(s, "deleteAction"), nullptr);
    EXPECT_EQ(child(s, "deleteBtn"), nullptr);
    EXPECT_EQ(child<QLabel>(s, "title")->text(), tr("add_new_item"));
    // One progress and one hide cover the whole load, not a pair for each list that is fetched.
    EXPECT_EQ(feedback.kinds(), (std::vector<QString>{"progress", "hide"}));

    type(s, "itemName", "Neem Soap");
    type(s, "price", "40");
    type(s, "costPrice", "30");
    type(s, "mrp", "45");
    type(s, "brand", "Velna");
    type(s, "barcode", "8901234500019");
    type(s, "hsn", "3401");
    save(s, "add_item");
    const SentFields f = sent("add_item").at(0);
    // The whole request is compared, its order included, so a field that is added, dropped or
    // moved fails here. A new item sold by each sends no id, tax or unit fields. The stock is
    // tracked, but no level was typed, so low_stock goes out empty.
    EXPECT_EQ(f, (SentFields{{"restaurant_id", "7"},
                             {"rest_unique_id", "u-7"},
                             {"dish_name", "Neem Soap"},
                             {"item_type", "composite_item"},
                             {"cuisine_id", "4"},
                             {"composite_item_track_stock", "true"},
                             {"barcode_no", "8901234500019"},
                             {"batch_no", ""},
                             {"prodct_no", ""},
                             {"description", ""},
                             {"modifier_cat_id", ""},
                             {"price", "40"},
                             {"in_stock", ""},
                             {"low_stock", ""},
                             {"sold_by", "each"},
                             {"costing_price", "30"},
                             {"hsn_no", "3401"},
                             {"mrp", "45"},
                             {"brand", "Velna"}}));
    ASSERT_TRUE(testenv::waitUntil([&] { return closed(); }));
    // The dialog closes with the category of the saved item, here the first one, and not with the
    // id of the item.
    EXPECT_EQ(resultText(), "4");
    EXPECT_EQ(feedback.toasts(), (std::vector<QString>{"Item added successfully"}));
}

TEST_F(ItemScreenTest, AnItemWithItemWiseTaxesIsUpdatedWithItsTaxIds)
{
    // Has to be set before the editor opens, because the tax list is asked for while it loads;
    // with the setting off, the test above sees no such request.
    KeyConst::saveVal("item_wise_tax", true);
    ItemScreen *s = openLoaded(soap());
    EXPECT_EQ(child<QLabel>(s, "title")->text(), tr("modify_item"));
    EXPECT_EQ(s->draft().categoryName, "Grocery");
    // No pricing was clicked: the selection comes from the item's own tax rows, which are of the
    // kind "1".
    EXPECT_TRUE(child<ItemMasterChip>(s, "pricingInclude")->isSelectedChip());
    EXPECT_FALSE(child<ItemMasterChip>(s, "pricingExclude")->isSelectedChip());
    // The included taxes, the item's own ticked.
    ASSERT_NE(child<TrevkoCheckBox>(s, "tax0"), nullptr);
    EXPECT_EQ(child<TrevkoCheckBox>(s, "tax0")->label(), "VAT (5%)");
    EXPECT_TRUE(child<TrevkoCheckBox>(s, "tax0")->isTicked());
    EXPECT_TRUE(child<TrevkoCheckBox>(s, "tax1")->isTicked());
    // The outlet has four taxes, but just two of them are of the kind on show, so there is no
    // third box.
    EXPECT_EQ(child<TrevkoCheckBox>(s, "tax2"), nullptr);
    EXPECT_EQ(child(s, "taxesMissing"), nullptr);
    EXPECT_NE(child(s, "deleteBtn"), nullptr);
    EXPECT_NE(child(s, "deleteAction"), nullptr);
    shot(s, "item_screen_taxes");
    auto *bar = child<QScrollArea>(s, "formScroll")->verticalScrollBar();
    bar->setValue(bar->maximum());
    shot(s, "item_screen_taxes_bottom");

    save(s, "update_item");
    const SentFields f = sent("update_item").at(0);
    // An update has id, tax_id and item_pricing between costing_price and hsn_no, which the add
    // above does not send. The unit fields are still missing, as the item is sold by each.
    EXPECT_EQ(keys(f), (QStringList{"restaurant_id", "rest_unique_id", "dish_name", "item_type", "cuisine_id",
                                    "composite_item_track_stock", "barcode_no", "batch_no", "prodct_no",
                                    "description", "modifier_cat_id", "price", "in_stock", "low_stock", "sold_by",
                                    "costing_price", "id", "tax_id", "item_pricing", "hsn_no", "mrp", "brand"}));
    EXPECT_EQ(value(f, "mrp"), ""); // the item has none
    EXPECT_EQ(value(f, "id"), "91");
    EXPECT_EQ(value(f, "tax_id"), "7,9");
    EXPECT_EQ(value(f, "item_pricing"), "1");
    EXPECT_EQ(value(f, "price"), "118");
    // The item's category is kept, although it is not the first of the list that a new item would
    // get.
    EXPECT_EQ(value(f, "cuisine_id"), "6");
    EXPECT_EQ(value(f, "low_stock"), "5");
    EXPECT_EQ(value(f, "description"), "");
    ASSERT_TRUE(testenv::waitUntil([&] { return closed(); }));
    EXPECT_EQ(resultText(), "6");
}

TEST_F(ItemScreenTest, SwitchingThePricingSendsOnlyTheTaxesOfTheNewKind)
{
    KeyConst::saveVal("item_wise_tax", true);
    ItemScreen *s = openLoaded(soap());
    // Of the item's two taxes, Cess is now the one left ticked.
    tap(child(s, "tax0")); // VAT unticked
    // The boxes are built again for the other kind, so tax0 has to be looked up anew and now
    // stands for CGST.
    click(child(s, "pricingExclude"));
    settle();
    EXPECT_EQ(child<TrevkoCheckBox>(s, "tax0")->label(), "CGST (9%)");
    // The ticks belong to tax ids, and 11 is not among the item's own taxes, so the box starts
    // unticked.
    EXPECT_FALSE(child<TrevkoCheckBox>(s, "tax0")->isTicked());
    tap(child(s, "tax0"));
    EXPECT_TRUE(child<TrevkoCheckBox>(s, "tax0")->isTicked());
    save(s, "update_item");
    const SentFields f = sent("update_item").at(0);
    // The Cess of the other kind stays ticked but is not sent.
    EXPECT_EQ(value(f, "tax_id"), "11");
    EXPECT_EQ(value(f, "item_pricing"), "0");
}

// Without the outlet's list the item's taxes have no names to show, but the draft still holds
// them. Four ways of losing the list go through the same steps, since the editor must treat them
// alike: a hint in place of the boxes, a plain save that goes through, and a change of pricing
// that is refused.
TEST_F(ItemScreenTest, AMissingTaxListKeepsTheItemsTaxes)
{
    KeyConst::saveVal("item_wise_tax", true);
    const struct {
        const char *what;
        Reply reply;
        bool offline; // the network goes before the tax request
    } cases[] = {
        {"an HTML error page", Reply::html(500), false},
        {"a dropped connection", Reply::dropped(), false},
        {"a map instead of a list", Reply::json(Json{{"success", 0}, {"msg", "no"}}), false},
        {"no network", Reply::json(kTaxes), true},
    };
    // The server's requests are not cleared between the cases, so the expected total runs on from
    // one to the next.
    size_t updates = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        server.setReply("get_rest_pref", c.reply);
        server.setHandler([&](const FakeOutletServer::Request &r) -> std::optional<Reply> {
            // The network is cut while the units are being asked for. The lists before the taxes
            // still arrive, and the tax request is the first to find itself offline.
            if (c.offline && r.endpoint == QLatin1String("get_all_units")) net.setOffline();
            return std::nullopt;
        });
        // Taken before the editor opens, so an unchanged total afterwards means that the tax list
        // was not asked for.
        const size_t asked = server.requestsTo("get_rest_pref").size();
        ItemScreen *s = openLoaded(soap());
        // Back online before the save, which would otherwise fail for the lack of a network and
        // not test the taxes.
        net.setOnline();
        EXPECT_EQ(server.requestsTo("get_rest_pref").size() == asked, c.offline); // asked only when online
        EXPECT_FALSE(s->isTaxListLoaded());
        ASSERT_NE(child<QLabel>(s, "taxesMissing"), nullptr);
        EXPECT_EQ(child<QLabel>(s, "taxesMissing")->text(), itemmaster::taxesMissingText());
        // The pricing is read from the item's own rows, so it needs no list from the outlet.
        EXPECT_TRUE(child<ItemMasterChip>(s, "pricingInclude")->isSelectedChip());

        // Left as it came, the item is updated with its own taxes (this
        // server refuses it, so the dialog stays open).
        server.queueReply("update_item", Reply::json(Json{{"success", 0}, {"msg", "Try later"}}));
        // Raised before the call, so that save() waits for this round's request and not for one of
        // an earlier round.
        save(s, "update_item", ++updates);
        ASSERT_EQ(sent("update_item").size(), updates);
        const SentFields f = sent("update_item").back();
        EXPECT_EQ(value(f, "tax_id"), "7,9");
        EXPECT_EQ(value(f, "item_pricing"), "1");
        EXPECT_EQ(value(f, "price"), "118");
        // The toasts run on through the cases as well. The last one of an earlier round is the
        // refusal further down, so an old "Try later" cannot end this wait early. It has to be in
        // before the next save is tried.
        ASSERT_TRUE(testenv::waitUntil([&] { return !feedback.toasts().empty() && feedback.toasts().back() == "Try later"; }));

        // Another pricing would drop the item's taxes: refused, nothing sent.
        click(child(s, "pricingExclude"));
        click(child(s, "saveBtn"));
        // Nothing is sent for this save, so the toast is the one sign that the click has been
        // dealt with; the request total is checked after it.
        EXPECT_TRUE(testenv::waitUntil([&] { return feedback.toasts().back() == itemmaster::taxesKeptText(); }));
        EXPECT_EQ(server.requestsTo("update_item").size(), updates);
        EXPECT_FALSE(closed());
        // A refused save leaves the editor open, so it is closed by hand before the next case
        // opens its own.
        if (!closed()) DialogHost::openHosts().back()->closeWith(std::nullopt);
        ASSERT_TRUE(testenv::waitUntil([&] { return closed(); }));
    }
    // The handler holds a reference to the loop variable, which is gone after the loop, so it must
    // not stay on the server.
    server.setHandler({});
}

// The soap has the taxes 7 and 9. With the setting off, neither section is built and the taxes are
// not sent, yet an update still has both fields, empty. An add with the setting off leaves them
// out.
TEST_F(ItemScreenTest, WithoutItemWiseTaxesAnUpdateSendsEmptyTaxes)
{
    ItemScreen *s = openLoaded(soap());
    EXPECT_EQ(child(s, "itemPricing"), nullptr);
    EXPECT_EQ(child(s, "taxes"), nullptr);
    save(s, "update_item");
    const SentFields f = sent("update_item").at(0);
    EXPECT_EQ(value(f, "tax_id"), "");
    EXPECT_EQ(value(f, "item_pricing"), "");
}

// An MRP or brand cleared in the editor goes to the server as cleared, so
// the server does not keep the old one (and the MRP column bill it).
TEST_F(ItemScreenTest, AClearedMrpOrBrandIsSentAsCleared)
{
    Json item = soap();
    // The soap comes without an MRP, so it gets one here to be cleared; its brand is there
    // already.
    item["mrp"] = "150";
    ItemScreen *s = openLoaded(item);
    type(s, "mrp", "");
    type(s, "brand", "");
    save(s, "update_item");
    const SentFields f = sent("update_item").at(0);
    // For a field that was not sent, value() gives "<absent>", as the stock test below relies on.
    // An empty text therefore proves that the field went out, and went out empty.
    EXPECT_EQ(value(f, "mrp"), "");
    EXPECT_EQ(value(f, "brand"), "");
}

TEST_F(ItemScreenTest, ARefusedOrFailedSaveKeepsTheDialogOpen)
{
    // Two replies are queued for the first two saves. The third save finds the queue empty and
    // gets the success set in SetUp.
    server.queueReply("update_item", Reply::json(Json{{"success", 0}, {"msg", "Barcode in use"}, {"message", "Try another"}}));
    server.queueReply("update_item", Reply::html(500));
    ItemScreen *s = openLoaded(soap());
    type(s, "itemName", "Neem Soap 75g");
    save(s, "update_item");
    // A refusal with both msg and message is said as two toasts, msg first, so the wait is for two
    // and the error page later makes it three.
    ASSERT_TRUE(testenv::waitUntil([&] { return feedback.toasts().size() == 2; }));
    EXPECT_FALSE(closed());
    EXPECT_EQ(feedback.toasts(), (std::vector<QString>{"Barcode in use", "Try another"}));
    // Each failure has to leave the save button working, otherwise this request and the third one
    // would not come.
    save(s, "update_item", 2);
    ASSERT_TRUE(testenv::waitUntil([&] { return feedback.toasts().size() == 3; }));
    EXPECT_FALSE(closed());
    // An error page is not the server's answer: the update may have gone in.
    EXPECT_EQ(feedback.toasts().back(), api::unknownOutcomeText(QString()));
    // The typed name has to outlast both failures and go out with the next save, not the name the
    // item was opened with.
    EXPECT_EQ(child<TrevkoTextField>(s, "itemName")->text(), "Neem Soap 75g");
    save(s, "update_item", 3);
    EXPECT_EQ(value(sent("update_item").at(2), "dish_name"), "Neem Soap 75g");
    ASSERT_TRUE(testenv::waitUntil([&] { return closed(); }));
}

// An add whose answer was lost may have created the item: the next save
// reads an item with a barcode back (the server has it: nothing is created
// again) and asks for one without.
TEST_F(ItemScreenTest, AnAddWithoutAnAnswerIsNotCreatedTwice)
{
    const struct {
        const char *what;
        const char *name;
        const char *barcode; // "" for none: the cashier is asked
    } cases[] = {
        {"with a barcode", "Neem Soap", "8901234500019"},
        {"without one", "Lime Soap", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The counts at the end are meant for one case, so the requests and the record of opened
        // dialogs start empty in each.
        server.clearRequests();
        DialogScript::clear();
        // Set in each round, because further down the round gives the same endpoint a success.
        server.setReply("add_item", Reply::dropped());
        ItemScreen *s = openLoaded(std::nullopt);
        type(s, "itemName", c.name);
        type(s, "price", "40");
        type(s, "barcode", c.barcode);
        // The toasts of an earlier round are still in the list, so the wait is for one more than
        // there are now.
        const size_t said = feedback.toasts().size();
        save(s, "add_item");
        ASSERT_TRUE(testenv::waitUntil([&] { return feedback.toasts().size() > said; }));
        EXPECT_TRUE(feedback.toasts().back().contains("may have recorded it")) << feedback.toasts().back().toStdString();
        EXPECT_FALSE(closed());

        // From here on the server would accept an add. If the editor sent a second one it would
        // succeed, and the count of one at the end would show it.
        server.setReply("add_item", Reply::json(Json{{"success", 1}, {"msg", "Item added successfully"}}));
        server.setReply("get_item_by_barcode",
                        Reply::json(Json{{"success", 1}, {"item", Json{{"dishid", "95"}, {"dishname", c.name}}}}));
        // The answer is prepared in both rounds, but the round with a barcode must get by without
        // the question.
        DialogScript::push("TrevkoQuestionDialog", QVariant(QStringLiteral("no")));
        // Not save(), as that waits for a number of add_item requests and no further one may come
        // here.
        click(child(s, "saveBtn"));
        // The first character is zero for an empty text, which means the case without a barcode.
        if (*c.barcode) {
            ASSERT_TRUE(testenv::waitUntil([&] { return closed(); }));
            EXPECT_EQ(feedback.toasts().back(), "The item was created by the earlier add");
            EXPECT_EQ(server.requestsTo("get_item_by_barcode").size(), 1u);
            EXPECT_FALSE(DialogScript::opened().contains("TrevkoQuestionDialog"));
        } else {
            // The wait is for the question to open. The settle() after it gives the answer "no"
            // time to take effect, so that a second add or a closed dialog would be seen by the
            // checks below.
            ASSERT_TRUE(testenv::waitUntil([] { return DialogScript::opened().contains("TrevkoQuestionDialog"); }));
            settle();
            EXPECT_FALSE(closed());
        }
        EXPECT_EQ(server.requestsTo("add_item").size(), 1u);
    }
}

// After a lost add, only the server's own "none" under the barcode lets the
// item be created again: a look-up refused with an error status (whatever
// its body says) or an error page is said, and nothing is created.
TEST_F(ItemScreenTest, ARefusedReadBackOfALostAddCreatesNothing)
{
    // The flag says whether the second save may create the item. Just the first reply is the
    // server's own word that the barcode is unknown; the second has success 0 in its body too, but
    // comes with the status 503.
    const struct {
        const char *what;
        Reply back;
        bool added;
        const char *said; // the start of what is said
    } cases[] = {
        {"the server's none", Reply::json(Json{{"success", 0}, {"message", "not found"}}), true, "Item added"},
        {"an error status with a body", Reply::json(Json{{"success", 0}, {"message", "Database busy"}}, 503), false,
         "The item may already be on the server, but it could not be read: Database busy"},
        {"an error page", Reply::html(502), false, "The item may already be on the server, but it could not be read: "},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        server.clearRequests();
        server.setReply("add_item", Reply::dropped());
        ItemScreen *s = openLoaded(std::nullopt);
        type(s, "itemName", "Neem Soap");
        type(s, "price", "40");
        // A new code in each round, 8901234501, then 8901234502 and so on, so no round looks up
        // the barcode of an earlier one.
        type(s, "barcode", QStringLiteral("890123450%1").arg(++n));
        const size_t said = feedback.toasts().size();
        save(s, "add_item");
        ASSERT_TRUE(testenv::waitUntil([&] { return feedback.toasts().size() > said; }));
        EXPECT_TRUE(feedback.toasts().back().contains("may have recorded it")) << feedback.toasts().back().toStdString();

        server.setReply("add_item", Reply::json(Json{{"success", 1}, {"msg", "Item added"}}));
        server.setReply("get_item_by_barcode", c.back);
        // Counted anew, because the toast about the lost add is in the list by now and the wait
        // has to be for what the second save says.
        const size_t said2 = feedback.toasts().size();
        click(child(s, "saveBtn"));
        ASSERT_TRUE(testenv::waitUntil([&] { return feedback.toasts().size() > said2; }));
        // Just the start is compared, since what follows for an error page is not fixed by this
        // test.
        EXPECT_TRUE(feedback.toasts().back().startsWith(QString::fromUtf8(c.said))) << feedback.toasts().back().toStdString();
        settle();
        // The lost add counts as one request. A second one is right in just the case where the
        // server said it has no such item.
        EXPECT_EQ(server.requestsTo("add_item").size(), c.added ? 2u : 1u);
        EXPECT_EQ(closed(), c.added);
        if (!closed()) {
            DialogHost::openHosts().back()->closeWith(std::nullopt);
            ASSERT_TRUE(testenv::waitUntil([&] { return closed(); }));
        }
    }
}

TEST_F(ItemScreenTest, EmptyNameOrPriceSendsNothing)
{
    ItemScreen *s = openLoaded(std::nullopt);
    // A plain click, because save() would wait for a request that must not come.
    click(child(s, "saveBtn"));
    settle();
    EXPECT_EQ(child<TrevkoTextField>(s, "itemName")->errorText(), tr("empty_item_name"));
    EXPECT_EQ(child<TrevkoTextField>(s, "price")->errorText(), tr("empty_price"));
    type(s, "itemName", "Soap");
    // The second try goes through the other save control, which has to make the same checks. The
    // name is filled in now and loses its error, while the empty price still holds the add back.
    click(child(s, "doneAction"));
    settle();
    EXPECT_TRUE(child<TrevkoTextField>(s, "itemName")->errorText().isEmpty());
    EXPECT_TRUE(server.requestsTo("add_item").empty());
    EXPECT_FALSE(closed());
    // A lone point gets through the filter but is no price.
    type(s, "price", ".");
    EXPECT_EQ(child<TrevkoTextField>(s, "price")->text(), ".");
    click(child(s, "saveBtn"));
    settle();
    // A text that is no number gets another message than an empty field, and it too keeps the add
    // from being sent.
    EXPECT_EQ(child<TrevkoTextField>(s, "price")->errorText(), tr("invalid_amount"));
    EXPECT_TRUE(server.requestsTo("add_item").empty());
    EXPECT_FALSE(closed());
}

TEST_F(ItemScreenTest, DeleteAsksFirstAndClosesWithTheCategory)
{
    ItemScreen *s = openLoaded(soap());
    QString asked;
    // Plays the cashier: it gathers the texts of the question while the dialog exists, then closes
    // it without an answer. The checks below show that this counts as a no.
    DialogScript::pushFn("TrevkoQuestionDialog", [&](QWidget *q) {
        for (auto *l : q->findChildren<QLabel *>()) asked += l->text() + "|";
        return DialogResult(std::nullopt);
    });
    click(child(s, "deleteBtn"));
    settle();
    EXPECT_TRUE(asked.contains(tr("txt_are_sure")));
    EXPECT_TRUE(asked.contains("Neem Soap")) << asked.toStdString();
    // The placeholder of the translated text must have been replaced by the name, not left beside
    // it.
    EXPECT_FALSE(asked.contains("{{tag}}"));
    EXPECT_TRUE(server.requestsTo("delete_item").empty());
    EXPECT_FALSE(closed());

    DialogScript::push("TrevkoQuestionDialog", QVariant(QStringLiteral("yes")));
    // The first try used the button in the form and this one uses the action, so both are seen to
    // ask before they delete.
    click(child(s, "deleteAction"));
    ASSERT_TRUE(testenv::waitUntil([&] { return closed(); }));
    EXPECT_EQ(sent("delete_item").at(0), (SentFields{{"restaurant_id", "7"}, {"rest_unique_id", "u-7"}, {"id", "91"}}));
    // As after a save, the result is the category the item was in.
    EXPECT_EQ(resultText(), "6");
}

TEST_F(ItemScreenTest, StockAndSellingChoicesShowTheirFields)
{
    ItemScreen *s = openLoaded(soap());
    ASSERT_NE(child(s, "lowStock"), nullptr);
    EXPECT_EQ(child<TrevkoTextField>(s, "lowStock")->text(), "5");
    EXPECT_EQ(child(s, "weightFields"), nullptr);
    type(s, "lowStock", "9"); // typed but not saved: the field starts over when shown again
    click(child(s, "trackDisable"));
    settle();
    EXPECT_EQ(child(s, "lowStock"), nullptr);
    EXPECT_TRUE(child<ItemMasterChip>(s, "trackDisable")->isSelectedChip());
    click(child(s, "trackEnable"));
    settle();
    ASSERT_NE(child(s, "lowStock"), nullptr);
    EXPECT_EQ(child<TrevkoTextField>(s, "lowStock")->text(), "5");

    click(child(s, "soldWeight"));
    settle();
    EXPECT_NE(child(s, "purchaseUnit"), nullptr);
    EXPECT_NE(child(s, "usedUnit"), nullptr);
    EXPECT_NE(child(s, "defaultSale"), nullptr);
    // Sold by each again before the save, so the unit fields that were on show for a moment must
    // not be in the request.
    click(child(s, "soldEach"));
    settle();
    EXPECT_EQ(child(s, "weightFields"), nullptr);

    click(child(s, "trackDisable"));
    settle();
    save(s, "update_item");
    // The item still has its level of 5; it goes out empty because stock is no longer tracked.
    EXPECT_EQ(value(sent("update_item").at(0), "low_stock"), "");
    EXPECT_EQ(value(sent("update_item").at(0), "composite_item_track_stock"), "false");
    // For an item sold by each a unit is left out of the request altogether, unlike low_stock,
    // which is sent empty.
    EXPECT_EQ(value(sent("update_item").at(0), "purchased_unit_id"), "<absent>");
}

// A weighed item whose units are not in the outlet's unit list keeps them
// when saved, as an unlisted category is kept; it is not moved to the
// first unit of the list.
TEST_F(ItemScreenTest, UnitsMissingFromTheListAreKeptBySave)
{
    Json item = rice();
    // Neither 8 nor 9 is an id in kUnits.
    item["purchased_unit_id"] = "8";
    item["used_unit_id"] = "9";
    ItemScreen *s = openLoaded(item);
    // There is no name to show for these ids, so the boxes stay empty. Falling back to the first
    // unit here would show pcs, and the save would then change the item without anyone having
    // picked a unit.
    EXPECT_EQ(child<TrevkoDropDown>(s, "purchaseUnit")->text(), "");
    EXPECT_EQ(child<TrevkoDropDown>(s, "usedUnit")->text(), "");
    save(s, "update_item");
    const SentFields f = sent("update_item").at(0);
    EXPECT_EQ(value(f, "purchased_unit_id"), "8");
    EXPECT_EQ(value(f, "used_unit_id"), "9");
}

TEST_F(ItemScreenTest, AWeighedItemPicksItsUnitsByType)
{
    ItemScreen *s = openLoaded(rice());
    EXPECT_EQ(textOf(s->purchaseUnit(), "unit_name"), "kg");
    EXPECT_EQ(textOf(s->usedUnit(), "unit_name"), "g");
    // Price and cost are both for one purchase unit, so the labels say kg and not the used unit g.
    EXPECT_EQ(child<QLabel>(child(s, "price"), "label")->text(), tr("price") + "/kg");
    EXPECT_EQ(child<QLabel>(child(s, "costPrice"), "label")->text(), tr("costing_price") + "/kg");
    shot(s, "item_screen_weighed");

    QStringList offered;
    // Reads the rows unit0, unit1 and so on until there is no next one, then picks kg. The names
    // have to be gathered in here, while the dialog still exists.
    DialogScript::pushFn("UnitDialog", [&](QWidget *d) {
        for (int i = 0;; ++i) {
            auto *row = d->findChild<QWidget *>(QStringLiteral("unit%1").arg(i));
            if (!row) break;
            offered << row->findChild<QLabel *>("name")->text();
        }
        return DialogResult(QVariant::fromValue(kUnits[1]));
    });
    tap(child<TrevkoDropDown>(s, "usedUnit")->box());
    settle();
    EXPECT_EQ(offered, (QStringList{"kg", "g"})); // the purchase unit's type only
    // A pick for the used side leaves the purchase side alone; both are on kg now, so the next
    // pick starts from a pair of one type.
    EXPECT_EQ(textOf(s->usedUnit(), "unit_name"), "kg");

    // A purchase unit of another type takes the used side too.
    DialogScript::push("UnitDialog", QVariant::fromValue(kUnits[0]));
    tap(child<TrevkoDropDown>(s, "purchaseUnit")->box());
    settle();
    EXPECT_EQ(child<TrevkoDropDown>(s, "purchaseUnit")->text(), "pcs");
    EXPECT_EQ(child<TrevkoDropDown>(s, "usedUnit")->text(), "pcs");
    // Closed without a pick: nothing changes.
    DialogScript::push("UnitDialog", std::nullopt);
    tap(child<TrevkoDropDown>(s, "purchaseUnit")->box());
    settle();
    EXPECT_EQ(textOf(s->purchaseUnit(), "unit_name"), "pcs");

    type(s, "defaultSale", "250");
    save(s, "update_item");
    const SentFields f = sent("update_item").at(0);
    EXPECT_EQ(value(f, "sold_by"), "weight");
    EXPECT_EQ(value(f, "modifier_cat_id"), ""); // groups are not sent for a weighed item
    // Both sides are on pcs since the purchase pick above, and the ids sent are those of the
    // picks, not the 2 and 3 the item came with.
    EXPECT_EQ(value(f, "purchased_unit_id"), "1");
    EXPECT_EQ(value(f, "used_unit_id"), "1");
    EXPECT_EQ(value(f, "default_sale_value"), "250");
    // The three fields of a weighed item come last, in this order.
    EXPECT_EQ(keys(f).mid(keys(f).size() - 3),
              (QStringList{"purchased_unit_id", "used_unit_id", "default_sale_value"}));
}

TEST_F(ItemScreenTest, VariationGroupsAreAssignedSummedUpAndRemoved)
{
    Json d = soap();
    // The text 3 is a loaded group and 44 is not, so the summary has one name although two ids are
    // assigned.
    d["modifier_cat"] = Json::array({{{"cat_id", "3"}}, {{"cat_id", "44"}}});
    ItemScreen *s = openLoaded(d);
    EXPECT_EQ(child<QLabel>(s, "variationNames")->text(), "Add-ons"); // 44 is no loaded group
    EXPECT_TRUE(child(s, "removeAll")->isVisible());

    QStringList given;
    // The answer is in the order 2, 1. The draft keeps that order, while the summary follows the
    // outlet's groups and shows Cup before Sugar.
    DialogScript::pushFn("VariationDialog", [&](QWidget *) { return DialogResult(QVariant(QStringList{"2", "1"})); });
    click(child(s, "assignVariation"));
    settle();
    EXPECT_EQ(s->draft().assignedGroupIds, (QStringList{"2", "1"}));
    EXPECT_EQ(child<QLabel>(s, "variationNames")->text(), "Cup,Sugar");
    // Cancelled: the assignment stays.
    DialogScript::push("VariationDialog", std::nullopt);
    click(child(s, "assignVariation"));
    settle();
    EXPECT_EQ(s->draft().assignedGroupIds, (QStringList{"2", "1"}));

    click(child(s, "removeAll"));
    settle();
    // These two are hidden and not taken out of the form, so child() still finds them and the
    // check is on their visibility.
    EXPECT_FALSE(child(s, "removeAll")->isVisible());
    EXPECT_FALSE(child(s, "variationSummary")->isVisible());
    save(s, "update_item");
    EXPECT_EQ(value(sent("update_item").at(0), "modifier_cat_id"), "");
}

TEST_F(ItemScreenTest, BarcodeToolsFillTheFieldAndTheCatalogueFillsNameAndHsn)
{
    // The first reply has no code and must leave the field empty. The second gives the code as a
    // JSON number too large for 32 bits, and it has to appear with its 13 digits, neither cut nor
    // in exponent form.
    server.queueReply("generate_barcode", Reply::json(Json{{"success", 0}}));
    server.queueReply("generate_barcode", Reply::json(Json{{"success", 1}, {"barcode", 2000000000015LL}}));
    ItemScreen *s = openLoaded(std::nullopt);
    click(child(s, "generateBarcode"));
    ASSERT_TRUE(testenv::waitUntil([&] { return server.requestsTo("generate_barcode").size() == 1; }));
    settle();
    EXPECT_EQ(child<TrevkoTextField>(s, "barcode")->text(), "");
    click(child(s, "generateBarcode"));
    ASSERT_TRUE(testenv::waitUntil([&] { return child<TrevkoTextField>(s, "barcode")->text() == "2000000000015"; }));
    EXPECT_TRUE(server.requestsTo("lookup_master_item").empty()); // a generated code is not looked up

    type(s, "itemName", "Cotton Tee");
    // Takes the place of the scanner page: the scan route returns a code with a space on either
    // side, other routes return nothing.
    trevkoNav::setRouteOpener([](QWidget *, QString name, QVariant) -> QCoro::Task<DialogResult> {
        if (name == QLatin1String("ScanBarcode")) co_return QVariant(QStringLiteral(" 8907654321012 "));
        co_return std::nullopt;
    });
    server.setReply("lookup_master_item",
                    Reply::json(Json{{"success", 1}, {"item", Json{{"name", nullptr}, {"hsn", "61091000"}}}}));
    click(child(s, "scanBarcode"));
    // The counter goes up when the catalogue fills the form. It reads 1 after this scan, so the
    // code generated before did not raise it.
    ASSERT_TRUE(testenv::waitUntil([&] { return s->fieldGeneration() == 1; }));
    settle();
    const auto lookups = sent("lookup_master_item");
    ASSERT_EQ(lookups.size(), 1u);
    // The look-up is sent with the spaces cut off, while the barcode field keeps the text as it
    // was scanned.
    EXPECT_EQ(value(lookups[0], "barcode"), "8907654321012");
    EXPECT_EQ(child<TrevkoTextField>(s, "barcode")->text(), " 8907654321012 ");
    EXPECT_EQ(child<TrevkoTextField>(s, "hsn")->text(), "61091000");
    EXPECT_EQ(s->draft().hsnNumber, "61091000");
    // The name in this reply is null, so nothing follows the colon; the word "null" must not
    // appear.
    EXPECT_EQ(feedback.toasts().back(), "Prefilled from catalog: ");

    server.setReply("lookup_master_item",
                    Reply::json(Json{{"success", 1}, {"item", Json{{"name", "Organic Jaggery 500g"}, {"hsn", ""}}}}));
    click(child(s, "scanBarcode"));
    ASSERT_TRUE(testenv::waitUntil([&] { return s->fieldGeneration() == 2; }));
    settle();
    EXPECT_EQ(child<TrevkoTextField>(s, "itemName")->text(), "Organic Jaggery 500g");
    // The second reply has an empty HSN, which must not wipe the one filled in by the first.
    EXPECT_EQ(child<TrevkoTextField>(s, "hsn")->text(), "61091000");
    EXPECT_EQ(feedback.toasts().back(), "Prefilled from catalog: Organic Jaggery 500g");
}

// A slow answer for the barcode, landing after a newer one, fills nothing:
// neither a code generated before a scan nor the catalogue item of a code
// scanned before another.
TEST_F(ItemScreenTest, ALateBarcodeAnswerFillsNothing)
{
    QString scanned = QStringLiteral("8900000000001");
    // Holds a reference to the variable, so a new value given to it further down is what the next
    // scan returns.
    trevkoNav::setRouteOpener([&scanned](QWidget *, QString name, QVariant) -> QCoro::Task<DialogResult> {
        if (name == QLatin1String("ScanBarcode")) co_return QVariant(scanned);
        co_return std::nullopt;
    });
    // Two requests are held open: the generated code and the look-up of the first scanned code.
    // The look-up of any other code is answered at once, so the newer scan overtakes both.
    server.setHandler([](const FakeOutletServer::Request &r) -> std::optional<Reply> {
        if (r.endpoint == "generate_barcode") return Reply::stalled();
        if (r.endpoint != "lookup_master_item") return std::nullopt;
        if (r.field("barcode") == "8900000000001")
            return Reply::stalled();
        return Reply::json(Json{{"success", 1}, {"item", Json{{"name", "Green Tea 100g"}, {"hsn", "0902"}}}});
    });
    ItemScreen *s = openLoaded(std::nullopt);
    click(child(s, "generateBarcode"));
    click(child(s, "scanBarcode")); // 8900000000001: its look-up hangs too
    // The first look-up has to be at the server before the code is changed, so that there is a
    // request to answer late.
    ASSERT_TRUE(testenv::waitUntil([&] { return server.requestsTo("lookup_master_item").size() == 1; }));
    scanned = QStringLiteral("8900000000002");
    click(child(s, "scanBarcode"));
    ASSERT_TRUE(testenv::waitUntil([&] { return child<TrevkoTextField>(s, "itemName")->text() == "Green Tea 100g"; }));
    for (const char *endpoint : {"generate_barcode", "lookup_master_item"}) {
        // Finds the first request to the endpoint. For the look-up this is the one for the first
        // code, as the wait above made sure that it arrived before the second.
        int held = -1;
        for (size_t i = 0; i < server.requests().size() && held < 0; ++i)
            if (server.requests()[i].endpoint == endpoint) held = int(i);
        // The late replies carry values that differ from those on show, so a field filled by
        // either of them would fail the checks below.
        const Reply late = std::string(endpoint) == "generate_barcode"
                               ? Reply::json(Json{{"success", 1}, {"barcode", "2000000000015"}})
                               : Reply::json(Json{{"success", 1}, {"item", Json{{"name", "Basmati Rice 1kg"}, {"hsn", "1006"}}}});
        ASSERT_TRUE(server.release(held, late)) << endpoint;
    }
    // Both late replies have to be delivered before the fields are checked; otherwise the test
    // would pass just because nothing had arrived yet.
    ASSERT_TRUE(testenv::waitUntil(testenv::networkIdle));
    settle();
    EXPECT_EQ(child<TrevkoTextField>(s, "barcode")->text(), "8900000000002");
    EXPECT_EQ(child<TrevkoTextField>(s, "itemName")->text(), "Green Tea 100g");
    EXPECT_EQ(child<TrevkoTextField>(s, "hsn")->text(), "0902");
    EXPECT_EQ(s->draft().barcode, "8900000000002");
}

TEST_F(ItemScreenTest, TheCatalogueFillsOnlyTheFieldsItsReplyHolds)
{
    trevkoNav::setRouteOpener([](QWidget *, QString name, QVariant) -> QCoro::Task<DialogResult> {
        if (name == QLatin1String("ScanBarcode")) co_return QVariant(QStringLiteral("8907654321012"));
        co_return std::nullopt;
    });
    // An empty text and a null both mean that the catalogue has no value. In the second case three
    // HSNs are possible: none from the reply, 0902 as typed and 3401 from the item, and the typed
    // one has to win.
    const struct {
        const char *what;
        std::optional<Json> dish;
        Json item;
        QString name, hsn;
    } cases[] = {
        {"no name: the typed one stays", std::nullopt, Json{{"name", ""}, {"hsn", "61091000"}}, "My Tea", "61091000"},
        {"no HSN: the typed one stays, not the item's", soap(), Json{{"name", "Assam Tea 250g"}, {"hsn", nullptr}},
         "Assam Tea 250g", "0902"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        server.setReply("lookup_master_item", Reply::json(Json{{"success", 1}, {"item", c.item}}));
        ItemScreen *s = openLoaded(c.dish);
        type(s, "itemName", "My Tea");
        type(s, "hsn", "0902");
        // Without a price the add for the new item would be refused by the form and not sent.
        type(s, "price", "55");
        click(child(s, "scanBarcode"));
        ASSERT_TRUE(testenv::waitUntil([&] { return s->fieldGeneration() == 1; }));
        settle();
        EXPECT_EQ(child<TrevkoTextField>(s, "itemName")->text(), c.name);
        EXPECT_EQ(child<TrevkoTextField>(s, "hsn")->text(), c.hsn);
        // One case adds and the other updates, so each endpoint gets a single request and the
        // count stays at 1 without clearing the list.
        const QString endpoint = c.dish ? "update_item" : "add_item";
        save(s, endpoint);
        ASSERT_EQ(sent(endpoint).size(), 1u);
        const SentFields f = sent(endpoint).back();
        // The values on show must also be the ones sent, so a fill has to reach the draft as well
        // as the field.
        EXPECT_EQ(value(f, "dish_name"), c.name);
        EXPECT_EQ(value(f, "hsn_no"), c.hsn);
        EXPECT_EQ(value(f, "barcode_no"), "8907654321012");
        ASSERT_TRUE(testenv::waitUntil([&] { return closed(); }));
    }
}

TEST_F(ItemScreenTest, AnItemMapWithoutStockOrSellingTakesTheNewItemChoices)
{
    const struct {
        const char *what;
        bool null; // the keys are there with null, else absent
    } cases[] = {{"absent", false}, {"null", true}};
    size_t updates = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Json dish = soap();
        // The soap has both keys, so they are taken out first; the second case then puts them back
        // with null.
        dish.erase("composite_item_track_stock");
        dish.erase("sold_by");
        if (c.null) {
            dish["composite_item_track_stock"] = nullptr;
            dish["sold_by"] = nullptr;
        }
        ItemScreen *s = openLoaded(dish);
        EXPECT_TRUE(child<ItemMasterChip>(s, "trackEnable")->isSelectedChip());
        EXPECT_FALSE(child<ItemMasterChip>(s, "trackDisable")->isSelectedChip());
        EXPECT_TRUE(child<ItemMasterChip>(s, "soldEach")->isSelectedChip());
        EXPECT_FALSE(child<ItemMasterChip>(s, "soldWeight")->isSelectedChip());
        // The level depends on tracking, so its field must be there by default too, with the
        // item's own 5 in it.
        EXPECT_NE(child(s, "lowStock"), nullptr);
        save(s, "update_item", ++updates);
        ASSERT_EQ(sent("update_item").size(), updates);
        const SentFields f = sent("update_item").back();
        // The request carries the choices that were shown, not an empty text for what the item
        // lacked.
        EXPECT_EQ(value(f, "composite_item_track_stock"), "true");
        EXPECT_EQ(value(f, "sold_by"), "each");
        EXPECT_EQ(value(f, "low_stock"), "5");
        ASSERT_TRUE(testenv::waitUntil([&] { return closed(); }));
    }
}

TEST_F(ItemScreenTest, NoCategoriesAlertsAndOffersNoSave)
{
    // An empty list is a proper answer from the server, not a failed request.
    server.setReply("get_cuisine_by_restaurant", Reply::json(Json::array()));
    // Closes the alert without a choice, so that loading can go on to its end.
    DialogScript::push("TrevkoSimpleAlert", std::nullopt);
    ItemScreen *s = openLoaded(std::nullopt);
    EXPECT_TRUE(DialogScript::opened().contains("TrevkoSimpleAlert"));
    EXPECT_EQ(child(s, "saveBtn"), nullptr);
    EXPECT_EQ(child(s, "doneAction"), nullptr);
    // Loading stops at the categories and the later lists are not asked for. The editor still has
    // to count as loaded, and the progress must be hidden on this path too.
    EXPECT_TRUE(server.requestsTo("get_all_variations_new").empty());
    EXPECT_EQ(feedback.kinds().back(), "hide");
}

TEST_F(ItemScreenTest, TheMarginFollowsTheTypedAmounts)
{
    ItemScreen *s = openLoaded(std::nullopt);
    type(s, "price", "80");
    type(s, "costPrice", "74");
    // (80 - 74) / 80 is 7.5%.
    EXPECT_EQ(child<QLabel>(s, "marginValue")->text(), "7.5%");
    type(s, "mrp", "90");
    EXPECT_EQ(child<QLabel>(s, "marginSaving")->text(), "\u20b910.00 off MRP");
    // The price and the MRP are still there, but without a cost there is no margin to show, so the
    // value goes back to the dash.
    type(s, "costPrice", "");
    EXPECT_EQ(child<QLabel>(s, "marginValue")->text(), "\u2014");
    // The price field keeps to a decimal number.
    type(s, "price", "8a0.5.1");
    // The letter and the second point are dropped, and the digit after that point stays: 8a0.5.1
    // becomes 80.51.
    EXPECT_EQ(child<TrevkoTextField>(s, "price")->text(), "80.51");
    shot(s, "item_screen_new");
}

TEST_F(ItemScreenTest, APriceBeforeTaxSaysSoAndIsComparedWithTheMrpWithItsTax)
{
    // The item sells at 118.00: 100.00 before 9 % + 9 % on top, under an MRP of 120.00.
    struct Case {
        bool itemWiseTax;
        Json taxData;
    };
    // In the first case the rows have no rates, so the 9 % and 9 % must be taken from the outlet's
    // list. In the second the setting is off and the list plays no part, so the rates have to come
    // from the item's own rows.
    const Case cases[] = {
        {true, Json::array({{{"id", "11"}, {"tax_amount", "0"}}, {{"id", "12"}, {"tax_amount", "0"}}})},
        {false, Json::array({{{"id", "11"}, {"value", "9"}, {"tax_amount", "0"}},
                             {{"id", "12"}, {"value", "9"}, {"tax_amount", "0"}}})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.itemWiseTax ? "item-wise taxes" : "the item's own taxes");
        KeyConst::saveVal("item_wise_tax", c.itemWiseTax);
        Json dish = soap();
        dish["tax_data"] = c.taxData;
        dish["mrp"] = "120";
        ItemScreen *s = openLoaded(dish);
        EXPECT_EQ(child<TrevkoTextField>(s, "price")->text(), "100");
        EXPECT_EQ(child(s, "price")->findChild<QLabel *>("label")->text(), tr("price") + " before tax");
        // The MRP includes tax, so the price is raised first: 100 with 18 % is 118.00, and 120 -
        // 118 leaves 2.00. Set against the bare 100, the saving would read 20.00.
        EXPECT_EQ(child<QLabel>(s, "marginSaving")->text(), "\u20b92.00 off MRP");
        // 110.00 before tax is 129.80 to the customer, above the MRP.
        type(s, "price", "110");
        EXPECT_TRUE(child<QLabel>(s, "marginSaving")->text().isEmpty());
        // Asks whether the label would show inside the editor, whatever the state of the windows
        // around it.
        EXPECT_FALSE(child<QLabel>(s, "marginSaving")->isVisibleTo(s));
        // Nothing is saved in this test, so the editor is closed by hand to make room for the next
        // case.
        for (auto *h : DialogHost::openHosts()) h->closeWith(std::nullopt);
        ASSERT_TRUE(testenv::waitUntil([&] { return closed(); }));
    }
}

TEST_F(ItemScreenTest, AnItemTileOpensTheEditorWithItsMap)
{
    // The order screen reaches the editor through this hook, so it has to be set before it can be
    // called; the ASSERT stops the test if it is not.
    ASSERT_TRUE(bool(ItemUI::itemForm()));
    // The map is made of Qt values, as a tile holds them, so the call also covers the conversion
    // to the server's form.
    QWidget *form = ItemUI::itemForm()(QVariantMap{{"dishid", "91"}, {"dishname", "Neem Soap"}, {"cusineid", "6"},
                                                   {"price", "118"}});
    auto *s = qobject_cast<ItemScreen *>(form);
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->isNewItem());
    EXPECT_EQ(s->draft().itemName, "Neem Soap");
    // The form was not put into a dialog, so the test deletes it itself.
    delete form;
}
