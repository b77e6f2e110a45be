// The item master's list screens and their forms offscreen against the fake
// outlet server: variation groups, taxes, payment types, categories, income
// and expense categories and members: their loads, rows, the bodies their
// forms send and what the replies do.

#include "master_fixture.h"
#include "support/network_idle.h"

#include "database/db_cuisine.h"
#include "database/db_waiter.h"
#include "rules/item_master_rules.h"
#include "screens/itemmaster/category_list.h"
#include "screens/itemmaster/ie_category_list.h"
#include "screens/itemmaster/member_list.h"
#include "screens/itemmaster/payment_type_list.h"
#include "screens/itemmaster/tax_list.h"
#include "screens/itemmaster/var_list.h"
#include "ui/common/item_master_theme.h"
#include "ui/common/trevko_alert.h"
#include "ui/common/trevko_check_box.h"
#include "ui/common/trevko_drop_down.h"
#include "ui/common/trevko_text_field.h"

#include <QPlainTextEdit>

namespace {

// The groups differ on purpose. Cup has a numeric id and a complete Single setup with two options,
// Toppings is Multi without limits or options, and Old group has no pref_type. The tests rely on
// this order, since varRow0 to varRow2 follow it.
const Json kGroups = Json::array({{{"id", 1}, {"category_name", "Cup"}, {"pref_type", "Single"},
                                   {"modifier_selection", "1"}, {"min_selection", "1"},
                                   {"pref_category_data", Json::array({{{"id", "31"}, {"pref_name", "Regular"}, {"pref_price", "0"}},
                                                                       {{"id", "32"}, {"pref_name", "Large"}, {"pref_price", "10"}}})}},
                                  {{"id", "2"}, {"category_name", "Toppings"}, {"pref_type", "Multi"}},
                                  {{"id", "3"}, {"category_name", "Old group"}}});

// In tax_amount "1" stands for inclusive pricing and "0" for exclusive. VAT and Cess are
// inclusive, CGST is exclusive, and Other has no pricing, so it shows up under neither choice in
// the category editor. Cess alone carries a tax_type.
const Json kTaxes = Json::array({{{"id", "7"}, {"text", "VAT"}, {"value", "5"}, {"tax_amount", "1"}},
                                 {{"id", "9"}, {"text", "Cess"}, {"value", "1"}, {"tax_amount", "1"}, {"tax_type", "cess"}},
                                 {{"id", "11"}, {"text", "CGST"}, {"value", "9"}, {"tax_amount", "0"}},
                                 {{"id", "12"}, {"text", "Other"}, {"value", "2"}}});

// A missing row gives a text that no expectation matches, so a comparison fails with a readable
// message instead of following a null pointer.
QString rowTitle(QWidget *row) { return row ? row->findChild<QLabel *>("rowTitle")->text() : QString("<no row>"); }

} // namespace

// Helpers shared by the list tests. A test sets the server replies, gets a list through loaded(),
// opens a form from a row or the add button, then checks what was sent and how often the list
// loaded.
class MasterListsTest : public MasterScreenTest {
protected:
    // The list's rows after its load.
    template <typename L>
    L *loaded(L *list, int loads = 1)
    {
        // The replies must be set before this call, because the first load runs once the list is
        // placed.
        place(list);
        // This is EXPECT and not ASSERT because a googletest ASSERT returns without a value, which
        // does not compile in a function that returns a pointer. After a timeout the list is still
        // handed back and the checks that follow fail.
        EXPECT_TRUE(testenv::waitUntil([&] { return list->loadsDone() >= loads; }));
        settle();
        return list;
    }
    // Clicks and returns without waiting. A test that expects a request follows with sentTo(), and
    // one that expects none lets things settle before it counts.
    void save(QWidget *form) { click(child(form, "saveBtn")); }
    void closeTop()
    {
        // Closes the newest dialog with no result, as a user does who leaves a form without
        // saving. At least one dialog must be open, because back() on an empty container is
        // undefined.
        DialogHost::openHosts().back()->closeWith(std::nullopt);
        settle();
    }
};

// --- variation groups ----------------------------------------------------------------------

TEST_F(MasterListsTest, VariationGroupsShowTheirKindAndAFailedReloadKeepsThem)
{
    server.setReply("get_all_variations_new", Reply::json(kGroups));
    auto *list = loaded(new VarList());
    // The vector comparison fixes the order of the two form keys as well as their names.
    EXPECT_EQ(server.requestsTo("get_all_variations_new").at(0).formKeys(),
              (std::vector<QString>{"restaurant_id", "rest_unique_id"}));
    EXPECT_EQ(child(list, "appBar"), nullptr); // wide window: the hub frames it
    struct Row {
        const char *name, *title, *icon;
        QString type;
    };
    // Old group has no pref_type, so it falls back to the "tune" icon of a variation and has an
    // empty subtitle.
    for (const Row &r : {Row{"varRow0", "Cup", "tune", tr("variation")}, Row{"varRow1", "Toppings", "add_circle", tr("addons")},
                         Row{"varRow2", "Old group", "tune", QString()}}) {
        QWidget *row = child(list, r.name);
        ASSERT_NE(row, nullptr) << r.name;
        EXPECT_EQ(rowTitle(row), r.title);
        EXPECT_EQ(child<QLabel>(row, "iconTile")->property("icon").toString(), r.icon);
        // The subtitle label may be missing altogether. That counts as empty text, so a row
        // without a kind passes whether the label is absent or blank.
        auto *sub = child<QLabel>(row, "rowSubtitle");
        EXPECT_EQ(sub ? sub->text() : QString(), r.type);
    }
    shot(list, "var_list");

    // A reload that fails keeps the groups on screen.
    server.setReply("get_all_variations_new", Reply::json(Json{{"success", 102}}));
    // The reply is now an object with a success code where a list of groups is expected. getData()
    // is run to its end here, so the checks below see the state after the failure and not before
    // it.
    testenv::run(list->getData());
    settle();
    EXPECT_NE(child(list, "varRow2"), nullptr);
    EXPECT_NE(child(list, "addButton"), nullptr);
}

// Two forms closed one after the other start two reloads; when the first
// answers last, its older groups must not replace the newer ones.
TEST_F(MasterListsTest, AReloadThatAnswersLateDoesNotBringBackOlderGroups)
{
    // The two versions differ just in the first title, so the title of varRow0 tells which reply
    // the list is showing.
    Json renamed = kGroups;
    renamed[0]["category_name"] = "Mug";
    int loads = 0;
    // Load 1 gets the original groups, load 2 is held without an answer, and later loads get the
    // renamed groups. Returning nullopt leaves the other endpoints out of this script.
    server.setHandler([&](const FakeOutletServer::Request &r) -> std::optional<Reply> {
        if (r.endpoint != "get_all_variations_new") return std::nullopt;
        ++loads;
        if (loads == 1) return Reply::json(kGroups);
        if (loads == 2) return Reply::stalled();
        return Reply::json(renamed);
    });
    auto *list = loaded(new VarList());
    ASSERT_EQ(rowTitle(child(list, "varRow0")), "Cup");

    // Opening and closing a form without saving is enough to start a reload. The wait for a count
    // of 2 makes sure that the stalled request has arrived before the next form is opened.
    tap(child(list, "varRow0"));
    ASSERT_NE(waitDialog<VarScreen>(), nullptr);
    closeTop();
    ASSERT_TRUE(testenv::waitUntil([&] { return count("get_all_variations_new") == 2; }));
    // release() takes a position among all requests, not among those of one endpoint. The loop
    // keeps the last match, which is load 2 as long as it runs before the second form is closed
    // and load 3 begins.
    int held = -1;
    for (size_t i = 0; i < server.requests().size(); ++i)
        if (server.requests()[i].endpoint == "get_all_variations_new") held = int(i);

    tap(child(list, "varRow1"));
    ASSERT_NE(waitDialog<VarScreen>(), nullptr);
    closeTop();
    // "Mug" on screen shows that load 3 was applied while load 2 is still open, which is the order
    // this test needs.
    ASSERT_TRUE(testenv::waitUntil([&] { return rowTitle(child(list, "varRow0")) == "Mug"; }));

    ASSERT_TRUE(server.release(held, Reply::json(kGroups)));
    // The late answer has to reach the list before the title is checked. Without this wait the
    // check could pass simply because the old groups had not arrived yet.
    ASSERT_TRUE(testenv::waitUntil(testenv::networkIdle));
    settle();
    EXPECT_EQ(rowTitle(child(list, "varRow0")), "Mug");
}

TEST_F(MasterListsTest, ANewAddOnGroupIsSentWithItsLimitsAndOnlyCompleteOptions)
{
    server.setReply("get_all_variations_new", Reply::json(kGroups));
    server.setReply("add_variation_new", Reply::json(Json{{"success", 1}, {"msg", "Variation added"}}));
    // These two stored values come back in the request body as user_id "3" and username "asha".
    KeyConst::saveString("waiterid", "3");
    KeyConst::saveString("username", "asha");
    auto *list = loaded(new VarList());
    click(child(list, "addButton"));
    auto *form = waitDialog<VarScreen>();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(labelOf(form, "title"), tr("add_new_variation"));
    // A new group starts as Multi, so the minimum and maximum can be typed without choosing a kind
    // first.
    EXPECT_TRUE(child<ItemMasterChip>(form, "multiChip")->isSelectedChip());

    // An empty name sends nothing.
    save(form);
    EXPECT_EQ(child<TrevkoTextField>(form, "groupName")->errorText(), tr("empty_name"));
    EXPECT_EQ(count("add_variation_new"), 0u);

    type(form, "groupName", "Toppings");
    type(form, "minSelection", "1");
    type(form, "maxSelection", "5");
    // The clicks create option0 to option2. Their names count from 0, while the number shown to
    // the user counts from 1, so option2 is labelled 3.
    for (int i = 0; i < 3; ++i) click(child(form, "addOption"));
    ASSERT_EQ(form->optionCount(), 3);
    type(child(form, "option0"), "optionName", "Cheese");
    // Prices may be typed without a digit on one side of the point. In the body ".5" has become
    // "0.5" and the "12." further down has become "12".
    type(child(form, "option0"), "optionPrice", ".5");
    type(child(form, "option1"), "optionName", "Olives"); // no price: dropped
    type(child(form, "option2"), "optionName", "Corn");
    type(child(form, "option2"), "optionPrice", "12.");
    EXPECT_EQ(labelOf(child(form, "option2"), "optionNumber"), "3");
    shot(form, "var_screen_add");
    save(form);
    ASSERT_TRUE(sentTo("add_variation_new"));
    const Json body = server.requestsTo("add_variation_new").at(0).json();
    // Comparing the dumped text checks the key order and that numbers travel as strings. The typed
    // maximum of 5 does not appear in the body: modifier_selection is "2", the number of complete
    // options that remain once Olives is dropped.
    EXPECT_EQ(body.dump(), R"({"modifier_selection":"2","min_selection":"1","category_name":"Toppings","pref_type":"Multi",)"
                           R"("pref_category_data":[{"pref_name":"Cheese","pref_price":"0.5"},{"pref_name":"Corn","pref_price":"12"}],)"
                           R"("restaurant_id":"7","user_id":"3","username":"asha"})");
    // A reply with success 1 closes the form, and the list then loads a second time so that the
    // new group can appear.
    EXPECT_TRUE(testenv::waitUntil([&] { return dialog<VarScreen>() == nullptr; }));
    EXPECT_TRUE(testenv::waitUntil([&] { return list->loadsDone() >= 2; }));
    EXPECT_EQ(toasts(), (std::vector<QString>{"Variation added"}));
}

TEST_F(MasterListsTest, AGroupSwitchedToSingleIsOneOfOneAndKeepsItsId)
{
    server.setReply("get_all_variations_new", Reply::json(kGroups));
    server.setReply("update_variation_new", Reply::json(Json{{"success", 0}, {"msg", "Name in use"}}));
    auto *list = loaded(new VarList());
    tap(child(list, "varRow1")); // Toppings, Multi without options
    auto *form = waitDialog<VarScreen>();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(labelOf(form, "title"), tr("modify_variation"));
    // These limits are typed while the group is still Multi. They must not end up in the request
    // once the kind is changed to Single below.
    type(form, "minSelection", "2");
    type(form, "maxSelection", "4");
    click(child(form, "addOption"));
    type(child(form, "option0"), "optionName", "Mayo");
    type(child(form, "option0"), "optionPrice", "5");
    // Switching to Single hides the limit fields, and the group is then sent with a minimum and a
    // maximum of 1, whatever was typed before. Here the typed 2 and 4 are replaced.
    click(child(form, "singleChip"));
    EXPECT_FALSE(child(form, "minSelection")->isVisible());
    save(form);
    // The group came from a list row and has an id, so saving goes to the update endpoint and the
    // body carries that id. A group opened with the add button goes to add_variation_new without
    // one.
    ASSERT_TRUE(sentTo("update_variation_new"));
    const Json body = server.requestsTo("update_variation_new").at(0).json();
    EXPECT_EQ(body["modifier_selection"], "1");
    EXPECT_EQ(body["min_selection"], "1");
    EXPECT_EQ(body["pref_type"], "Single");
    EXPECT_EQ(body["id"], "2");
    EXPECT_FALSE(body.contains("user_id"));
    // Refused: its message, the form stays with what was typed.
    ASSERT_TRUE(testenv::waitUntil([&] { return !toasts().empty(); }));
    EXPECT_EQ(toasts(), (std::vector<QString>{"Name in use"}));
    // The same form object is still open, so the user can correct the name and save again without
    // retyping the rest.
    EXPECT_EQ(dialog<VarScreen>(), form);

    // The options the server gave come back with their own keys.
    closeTop();
    tap(child(list, "varRow0"));
    auto *cup = waitDialog<VarScreen>();
    ASSERT_NE(cup, nullptr);
    EXPECT_TRUE(child<ItemMasterChip>(cup, "singleChip")->isSelectedChip());
    // Removing Large leaves Regular, which is sent with its server id "31". Options typed into the
    // form, like Cheese in the add test, are sent with a name and a price but no id.
    click(child(child(cup, "option1"), "removeOption"));
    save(cup);
    // The second argument is the number of requests to wait for. The refused save of Toppings was
    // the first, so the body of Cup is at index 1.
    ASSERT_TRUE(sentTo("update_variation_new", 2));
    EXPECT_EQ(server.requestsTo("update_variation_new").at(1).json()["pref_category_data"],
              (Json::array({{{"id", "31"}, {"pref_name", "Regular"}, {"pref_price", "0"}}})));
    EXPECT_EQ(server.requestsTo("update_variation_new").at(1).json()["id"], "1"); // a number sent as text
}

TEST_F(MasterListsTest, AMinimumAboveTheMaximumIsRefusedAndClosingReloads)
{
    server.setReply("get_all_variations_new", Reply::json(kGroups));
    auto *list = loaded(new VarList());
    click(child(list, "addButton"));
    auto *form = waitDialog<VarScreen>();
    ASSERT_NE(form, nullptr);
    type(form, "groupName", "Sauces");
    type(form, "minSelection", "3");
    type(form, "maxSelection", "2");
    // Four complete options are more than the minimum of 3, so a shortage of options cannot be the
    // reason for the refusal. What remains is that 3 is above the maximum of 2.
    for (int i = 0; i < 4; ++i) {
        click(child(form, "addOption"));
        type(child(form, QStringLiteral("option%1").arg(i)), "optionName", QStringLiteral("S%1").arg(i));
        type(child(form, QStringLiteral("option%1").arg(i)), "optionPrice", "1");
    }
    save(form);
    // A request sent by mistake needs time to arrive. Counting straight after the click could give
    // 0 even if the form had sent one.
    settle();
    EXPECT_EQ(count("add_variation_new"), 0u);
    EXPECT_EQ(toasts(), (std::vector<QString>{tr("min_more_than_max")}));
    EXPECT_EQ(dialog<VarScreen>(), form);
    // Closed without saving: the list loads again all the same.
    closeTop();
    EXPECT_TRUE(testenv::waitUntil([&] { return list->loadsDone() >= 2; }));
}

// --- taxes ------------------------------------------------------------------------------------

TEST_F(MasterListsTest, TaxRowsAndTheNewTaxKind)
{
    server.setReply("get_rest_pref", Reply::json(kTaxes));
    server.setReply("add_taxes", Reply::json(Json{{"success", 1}, {"msg", "Tax added"}}));
    auto *list = loaded(new TaxListScreen());
    EXPECT_TRUE(feedback.kinds().empty()); // no progress dialog for the list
    struct Row {
        const char *name, *tax, *rate;
        QString pricing;
    };
    // Row 3 has no tax_amount, so its pricing text stays empty instead of defaulting to include or
    // exclude. The rate is the stored value with a percent sign added.
    for (const Row &r : {Row{"taxRow0", "VAT", "5%", tr("include")}, Row{"taxRow2", "CGST", "9%", tr("exclude")},
                         Row{"taxRow3", "Other", "2%", QString()}}) {
        QWidget *row = child(list, r.name);
        ASSERT_NE(row, nullptr) << r.name;
        EXPECT_EQ(labelOf(row, "taxName"), r.tax);
        EXPECT_EQ(labelOf(row, "taxRate"), r.rate);
        EXPECT_EQ(labelOf(row, "taxPricing"), r.pricing);
    }
    shot(list, "tax_list");

    // An add closed without saving does not reload the list.
    click(child(list, "addButton"));
    ASSERT_NE(waitDialog<TaxScreen>(), nullptr);
    // This differs from the variation groups, where closing a new form without saving does reload
    // the list. The request count below therefore stays at the one from the first load.
    closeTop();
    settle();
    EXPECT_EQ(count("get_rest_pref"), 1u);

    struct Case {
        bool cess;
        QString kind;
    };
    // The first round ticks the box and expects "cess". The second leaves it alone and expects
    // "gst", which shows that gst is the kind of a new tax when nothing is chosen.
    for (const Case &c : {Case{true, "cess"}, Case{false, "gst"}}) {
        click(child(list, "addButton"));
        auto *form = waitDialog<TaxScreen>();
        ASSERT_NE(form, nullptr);
        type(form, "taxName", "Cess");
        // The second point is dropped, so "1.5." leaves "1.5". Typing "1a" next gives "1", which
        // shows both that letters are dropped and that type() replaces the earlier text.
        type(form, "taxRate", "1.5.");
        EXPECT_EQ(child<TrevkoTextField>(form, "taxRate")->text(), "1.5"); // one point, no letters
        type(form, "taxRate", "1a");
        EXPECT_EQ(child<TrevkoTextField>(form, "taxRate")->text(), "1");
        // No pricing chosen: its message, nothing sent.
        const size_t before = count("add_taxes");
        save(form);
        settle();
        EXPECT_EQ(count("add_taxes"), before);
        // The toasts add up over the rounds and the earlier ones include "Tax added", so the last
        // one is the one to look at.
        EXPECT_EQ(feedback.toasts().back(), tr("empty_tax_type"));
        click(child(form, "pricingExclude"));
        if (c.cess) tap(child(form, "cess"));
        EXPECT_EQ(form->isCess(), c.cess);
        save(form);
        ASSERT_TRUE(sentTo("add_taxes", before + 1));
        // Exclude is sent as item_pricing "0". The kind is part of an add, while the update in the
        // next test leaves tax_type out.
        EXPECT_EQ(sent("add_taxes").back(),
                  (SentFields{{"name", "Cess"}, {"percentage", "1"}, {"item_pricing", "0"}, {"tax_type", c.kind}}));
        // Saved: the list loads again.
        EXPECT_TRUE(testenv::waitUntil([&] { return dialog<TaxScreen>() == nullptr; }));
        // The first load counts as 1 and each saved tax adds one. With before at 0 the list must
        // reach 2 loads, and in the second round, with before at 1, it must reach 3.
        EXPECT_TRUE(testenv::waitUntil([&] { return list->loadsDone() >= int(before) + 2; }));
    }
    // A lone point gets through the filter but is no rate: nothing is sent.
    click(child(list, "addButton"));
    auto *form = waitDialog<TaxScreen>();
    ASSERT_NE(form, nullptr);
    type(form, "taxName", "Cess");
    // The name and the pricing are both valid here, so the refusal can come from nothing but the
    // rate.
    click(child(form, "pricingExclude"));
    type(form, "taxRate", ".");
    EXPECT_EQ(child<TrevkoTextField>(form, "taxRate")->text(), ".");
    const size_t before = count("add_taxes");
    save(form);
    settle();
    EXPECT_EQ(count("add_taxes"), before);
    EXPECT_EQ(child<TrevkoTextField>(form, "taxRate")->errorText(), tr("invalid_amount"));
}

TEST_F(MasterListsTest, AnEditedTaxKeepsItsKindAndEveryEditReloads)
{
    server.setReply("get_rest_pref", Reply::json(kTaxes));
    server.setReply("update_taxes", Reply::json(Json{{"success", 1}, {"msg", "Tax updated"}}));
    auto *list = loaded(new TaxListScreen());
    tap(child(list, "taxRow1"));
    auto *form = waitDialog<TaxScreen>();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(labelOf(form, "title"), tr("modify_tax"));
    // taxRow1 is Cess, the one tax with a tax_type in the reply, and the form takes its kind from
    // there.
    EXPECT_TRUE(form->isCess());
    EXPECT_TRUE(child<ItemMasterChip>(form, "pricingInclude")->isSelectedChip());
    // The kind is not part of the update: the box shows it but cannot change it.
    auto *cess = child<TrevkoCheckBox>(form, "cess");
    EXPECT_FALSE(cess->isEnabled());
    tap(cess);
    EXPECT_TRUE(form->isCess());
    shot(form, "tax_screen_edit");
    type(form, "taxName", "Cess 2");
    save(form);
    ASSERT_TRUE(sentTo("update_taxes"));
    // The exact list of fields shows that tax_type is left out and that the untouched rate and
    // pricing go back as they came.
    EXPECT_EQ(sent("update_taxes").at(0),
              (SentFields{{"id", "9"}, {"name", "Cess 2"}, {"percentage", "1"}, {"item_pricing", "1"}}));
    EXPECT_TRUE(testenv::waitUntil([&] { return list->loadsDone() >= 2; }));

    // An edit closed without saving reloads too; a failed reload shows none of the rows.
    server.setReply("get_rest_pref", Reply::json(Json{{"success", 102}}));
    tap(child(list, "taxRow0"));
    ASSERT_NE(waitDialog<TaxScreen>(), nullptr);
    closeTop();
    // The third load follows the first load and the one after the save. It gets the failing reply
    // set above.
    EXPECT_TRUE(testenv::waitUntil([&] { return list->loadsDone() >= 3; }));
    settle();
    // Taxes behave differently from variation groups here: a failed reload empties the list, while
    // the groups stay. The add button remains in both cases.
    EXPECT_EQ(child(list, "taxRow0"), nullptr);
    EXPECT_NE(child(list, "addButton"), nullptr);
}

TEST_F(MasterListsTest, NoNetworkShowsTheRetryPanelWhoseRetryLoadsAgain)
{
    server.setReply("get_rest_pref", Reply::json(kTaxes));
    // The network is switched off before the list is placed, so the very first load is the one
    // that finds none. That is also why loaded() is not used here.
    net.setOffline();
    auto *list = new TaxListScreen();
    place(list);
    // A load that ends without a network still counts in loadsDone(), so waiting on the counter
    // works for failures too.
    ASSERT_TRUE(testenv::waitUntil([&] { return list->loadsDone() >= 1; }));
    settle();
    auto *panel = child(list, "NoInternetDialog");
    ASSERT_NE(panel, nullptr);
    // The retry panel stands in for the list's normal content, so nothing can be added while it
    // shows.
    EXPECT_EQ(child(list, "addButton"), nullptr);
    // The network has to be back before the click, because the retry starts a load at once and
    // would otherwise end in the same panel.
    net.setOnline();
    click(child(panel, "tryAgain"));
    ASSERT_TRUE(testenv::waitUntil([&] { return list->loadsDone() >= 2; }));
    settle();
    EXPECT_NE(child(list, "taxRow0"), nullptr);
}

// --- payment types ----------------------------------------------------------------------------

TEST_F(MasterListsTest, TheOnlyPaymentTypeIsNeverDeleted)
{
    server.setReply("payment_mode", Reply::json(Json::array({{{"id", "1"}, {"type", "Cash"}}})));
    auto *list = loaded(new PaymentTypeList());
    tap(child(list, "ptRow0"));
    auto *form = waitDialog<PaymentTypeScreen>();
    ASSERT_NE(form, nullptr);
    QString said;
    // The form offers two ways to delete, and both must be stopped by the same rule. The list
    // holds a single payment type, so either one leads to the alert.
    for (const char *control : {"deleteBtn", "deleteAction"}) {
        // The scripted function is called with the alert in place of a user. It collects the label
        // texts for the check below and then closes the alert without a result.
        DialogScript::pushFn("TrevkoSimpleAlert", [&](QWidget *a) {
            for (auto *l : a->findChildren<QLabel *>()) said += l->text() + "|";
            return DialogResult(std::nullopt);
        });
        click(child(form, control));
        settle();
    }
    // The text must occur exactly twice, once for each control. If one of them had opened no alert
    // the count would be 1, even though no delete was sent.
    EXPECT_EQ(said.count(tr("txt_min_one_payment_type")), 2) << said.toStdString();
    EXPECT_EQ(count("delete_payment_type"), 0u);
}

TEST_F(MasterListsTest, RenameAndDeleteAPaymentType)
{
    // Card has a numeric id, and the requests below must send it as the text "4". With two types
    // in the list a delete is allowed to get as far as the question.
    const Json modes = Json::array({{{"id", "1"}, {"type", "Cash"}}, {{"id", 4}, {"type", "Card"}}});
    server.setReply("payment_mode", Reply::json(modes));
    server.setReply("update_payment_type", Reply::json(Json{{"success", 1}, {"msg", "Updated"}}));
    server.setReply("delete_payment_type", Reply::json(Json{{"success", 1}, {"msg", "Deleted"}}));
    auto *list = loaded(new PaymentTypeList());
    EXPECT_EQ(labelOf(child(list, "ptRow1"), "typeName"), "Card");
    shot(list, "payment_type_list");
    tap(child(list, "ptRow1"));
    auto *form = waitDialog<PaymentTypeScreen>();
    ASSERT_NE(form, nullptr);
    type(form, "typeName", "Debit card");
    save(form);
    ASSERT_TRUE(sentTo("update_payment_type"));
    EXPECT_EQ(sent("update_payment_type").at(0),
              (SentFields{{"restaurant_id", "7"}, {"rest_unique_id", "u-7"}, {"pay_mode_type", "Debit card"}, {"id", "4"}}));
    // The reload also means that the rows may have been built anew, so the row is looked up again
    // below instead of being kept in a variable.
    EXPECT_TRUE(testenv::waitUntil([&] { return list->loadsDone() >= 2; }));

    // The question names the stored type, whatever the field holds.
    tap(child(list, "ptRow1"));
    form = waitDialog<PaymentTypeScreen>();
    ASSERT_NE(form, nullptr);
    type(form, "typeName", "Something else");
    QString asked;
    // The label texts are copied while the question is open, because it can no longer be read
    // after it is answered. The answer "no" leaves the type in place and the form open.
    DialogScript::pushFn("TrevkoQuestionDialog", [&](QWidget *q) {
        for (auto *l : q->findChildren<QLabel *>()) asked += l->text() + "|";
        return DialogResult(QVariant(QStringLiteral("no")));
    });
    click(child(form, "deleteBtn"));
    settle();
    EXPECT_TRUE(asked.contains("Card")) << asked.toStdString();
    EXPECT_FALSE(asked.contains("Something else"));
    EXPECT_EQ(count("delete_payment_type"), 0u);
    // The answer is queued before the click, since the question is answered as soon as it opens.
    // The second control is used this time, so both are shown to lead to the same question.
    DialogScript::push("TrevkoQuestionDialog", QVariant(QStringLiteral("yes")));
    click(child(form, "deleteAction"));
    ASSERT_TRUE(sentTo("delete_payment_type"));
    EXPECT_EQ(sent("delete_payment_type").at(0),
              (SentFields{{"restaurant_id", "7"}, {"rest_unique_id", "u-7"}, {"id", "4"}}));
    EXPECT_TRUE(testenv::waitUntil([&] { return list->loadsDone() >= 3; }));

    // A new one; closing the form without saving still reloads.
    click(child(list, "addButton"));
    ASSERT_NE(waitDialog<PaymentTypeScreen>(), nullptr);
    closeTop();
    EXPECT_TRUE(testenv::waitUntil([&] { return list->loadsDone() >= 4; }));
}

// --- categories -------------------------------------------------------------------------------

class CategoryTest : public MasterListsTest {
protected:
    // The base fixture is set up first and the category replies are then put on its server. A test
    // can still replace any of them, as the one for the missing tax list does.
    void SetUp() override
    {
        MasterListsTest::SetUp();
        // The combo has a numeric id and neither pricing nor taxes. Bath & Body is inclusive and
        // lists its taxes as "9,7", the reverse of their order in the tax reply, so a test can
        // tell the two orders apart.
        server.setReply("get_cuisine_by_restaurant",
                        Reply::json(Json::array({{{"cuisine_id", 1}, {"cuisine_name", "Breakfast combo"}, {"type", "combo"}},
                                                 {{"cuisine_id", "4"}, {"cuisine_name", "Bath & Body"},
                                                  {"item_pricing", "1"}, {"tax_id", "9,7"}}})));
        server.setReply("get_rest_pref", Reply::json(kTaxes));
        for (const char *e : {"add_category", "update_category", "delete_category"})
            server.setReply(e, Reply::json(Json{{"success", 1}, {"msg", "Done"}}));
    }
    // Opens the editor from a row or from the add button and returns once its tax list has been
    // dealt with. On failure it may return null after recording the error, so callers check the
    // result before using it.
    CategoryScreen *openEditor(CategoryList *list, const char *control)
    {
        // Rows are tapped and buttons are clicked, so the helper picks the gesture from the name's
        // prefix.
        if (QString(control).startsWith("catRow")) tap(child(list, control));
        else click(child(list, control));
        auto *form = waitDialog<CategoryScreen>();
        EXPECT_NE(form, nullptr);
        if (form) {
            // The editor asks for the taxes after it has opened. Checking the tax boxes before
            // isLoaded() would find them missing just because the reply is still on its way.
            EXPECT_TRUE(testenv::waitUntil([&] { return form->isLoaded(); }));
        }
        settle();
        return form;
    }
};

TEST_F(CategoryTest, CombosAreListedAndAnEditShowsItsTaxes)
{
    auto *list = loaded(new CategoryList());
    EXPECT_EQ(rowTitle(child(list, "catRow0")), "Breakfast combo");
    EXPECT_EQ(rowTitle(child(list, "catRow1")), "Bath & Body");
    shot(list, "category_list");
    auto *form = openEditor(list, "catRow1");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(labelOf(form, "title"), tr("modify_category"));
    EXPECT_EQ(form->categoryName(), "Bath & Body");
    EXPECT_TRUE(child<ItemMasterChip>(form, "pricingInclude")->isSelectedChip());
    // The inclusive taxes, the category's own ticked in reply order.
    EXPECT_EQ(child<TrevkoCheckBox>(form, "tax0")->label(), "VAT (5%)");
    // The category stores "9,7" and both boxes are ticked. tax0 is still VAT with id 7, because
    // the boxes follow the tax reply and not the category's own order.
    EXPECT_TRUE(child<TrevkoCheckBox>(form, "tax0")->isTicked());
    EXPECT_TRUE(child<TrevkoCheckBox>(form, "tax1")->isTicked());
    // Two taxes are inclusive. CGST is exclusive and Other has no pricing, so neither adds a third
    // box.
    EXPECT_EQ(child(form, "tax2"), nullptr);
    EXPECT_NE(child(form, "taxAlert"), nullptr);
    EXPECT_NE(child(form, "deleteBtn"), nullptr);
    shot(form, "category_screen_edit");
    // Ticked taxes of the other pricing are not sent.
    click(child(form, "pricingExclude"));
    // The box names count within the pricing being shown, so tax0 is CGST here and VAT again after
    // the switch back. A box has to be looked up anew after each change of pricing.
    tap(child(form, "tax0")); // CGST
    click(child(form, "pricingInclude"));
    tap(child(form, "tax0")); // VAT off
    save(form);
    ASSERT_TRUE(sentTo("update_category"));
    // The ticks started as 7 and 9, CGST was ticked under the other pricing and VAT was then taken
    // off. What is sent is "9": the 11 of CGST stays out because include is selected.
    EXPECT_EQ(sent("update_category").at(0), (SentFields{{"restaurant_id", "7"}, {"rest_unique_id", "u-7"},
                                                        {"cuisine_name", "Bath & Body"}, {"item_pricing", "1"},
                                                        {"tax_id", "9"}, {"id", "4"}}));
    EXPECT_TRUE(testenv::waitUntil([&] { return list->loadsDone() >= 2; }));
}

TEST_F(CategoryTest, AMissingTaxListKeepsTheCategorysTaxes)
{
    const struct {
        const char *what;
        Reply reply;
        bool offline;
    } cases[] = {
        {"an HTML error page", Reply::html(500), false},
        {"a dropped connection", Reply::dropped(), false},
        {"a map instead of a list", Reply::json(Json{{"success", 0}, {"msg", "no"}}), false},
        {"no network", Reply::json(kTaxes), true},
    };
    auto *list = loaded(new CategoryList());
    size_t updates = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        server.setReply("get_rest_pref", c.reply);
        // The list is already loaded at this point, so being offline affects the editor's request
        // for the taxes alone.
        if (c.offline) net.setOffline();
        const size_t asked = count("get_rest_pref");
        auto *form = openEditor(list, "catRow1");
        ASSERT_NE(form, nullptr);
        // The network returns once the editor is open. The save below must reach the server, and
        // its outcome must not depend on the connection.
        net.setOnline();
        // Both sides are booleans: the count stays unchanged exactly in the offline case and grows
        // in the other three.
        EXPECT_EQ(count("get_rest_pref") == asked, c.offline); // asked only when online
        EXPECT_FALSE(form->isTaxListLoaded());
        // A notice takes the place of the tax boxes, so an unreadable tax list cannot be mistaken
        // for an outlet that has no taxes.
        EXPECT_EQ(labelOf(form, "taxesMissing"), itemmaster::taxesMissingText());
        EXPECT_TRUE(child<ItemMasterChip>(form, "pricingInclude")->isSelectedChip());
        EXPECT_EQ(child(form, "tax0"), nullptr);

        // Saved as it came, the category keeps its taxes (this server
        // refuses it, so the editor stays open).
        server.queueReply("update_category", Reply::json(Json{{"success", 0}, {"msg", "Try later"}}));
        type(form, "categoryName", "Bath and Body");
        save(form);
        // The counter goes up by one for each case, since each saves successfully as far as
        // sending goes just once. The equality check below would catch a second request.
        ASSERT_TRUE(sentTo("update_category", ++updates));
        ASSERT_EQ(count("update_category"), updates);
        // The stored "9,7" goes back exactly as it came, in its own order. An empty tax_id here
        // would take the taxes off the category although the user had changed nothing but the
        // name.
        EXPECT_EQ(sent("update_category").back(),
                  (SentFields{{"restaurant_id", "7"}, {"rest_unique_id", "u-7"}, {"cuisine_name", "Bath and Body"},
                              {"item_pricing", "1"}, {"tax_id", "9,7"}, {"id", "4"}}));
        ASSERT_TRUE(testenv::waitUntil([&] { return !toasts().empty() && toasts().back() == "Try later"; }));
        ASSERT_EQ(dialog<CategoryScreen>(), form);

        // Another pricing would take the taxes off: refused, nothing sent.
        click(child(form, "pricingExclude"));
        save(form);
        EXPECT_TRUE(testenv::waitUntil([&] { return toasts().back() == itemmaster::taxesKeptText(); }));
        // The count is unchanged after the refusal, so the form stopped the save itself and did
        // not leave the decision to the server.
        EXPECT_EQ(count("update_category"), updates);
        if (dialog<CategoryScreen>() == form) closeTop();
        // The next case opens a new editor, and waitDialog() could find this one if it were still
        // open.
        ASSERT_TRUE(testenv::waitUntil([&] { return dialog<CategoryScreen>() == nullptr; }));
        settle();
    }
}

TEST_F(CategoryTest, ItemWiseTaxLeavesOnlyTheName)
{
    // With this setting on, taxes belong to the items, so the category form has no pricing or
    // taxes to ask for.
    KeyConst::saveVal("item_wise_tax", true);
    auto *list = loaded(new CategoryList());
    auto *form = openEditor(list, "addButton");
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(child(form, "taxSection")->isVisible());
    // The name is still required when the tax section is hidden. The empty save is stopped in the
    // form, so the request checked below is the first one sent.
    save(form);
    EXPECT_EQ(child<TrevkoTextField>(form, "categoryName")->errorText(), tr("empty_category_name"));
    type(form, "categoryName", "Dairy");
    save(form);
    ASSERT_TRUE(sentTo("add_category"));
    // Pricing and taxes are sent as empty text and not left out, so the request has the same
    // fields as with the setting off.
    EXPECT_EQ(sent("add_category").at(0), (SentFields{{"restaurant_id", "7"}, {"rest_unique_id", "u-7"},
                                                     {"cuisine_name", "Dairy"}, {"item_pricing", ""}, {"tax_id", ""}}));
}

TEST_F(CategoryTest, ExcludeWithoutTaxesAndWhatReloadsTheList)
{
    auto *list = loaded(new CategoryList());
    auto *form = openEditor(list, "addButton");
    ASSERT_NE(form, nullptr);
    // No tax list before a pricing is chosen.
    EXPECT_EQ(child(form, "tax0"), nullptr);
    type(form, "categoryName", "Snacks");
    click(child(form, "pricingExclude"));
    // CGST is the one exclusive tax in the reply, so it is the first box after choosing exclude.
    EXPECT_EQ(child<TrevkoCheckBox>(form, "tax0")->label(), "CGST (9%)");
    save(form);
    ASSERT_TRUE(sentTo("add_category"));
    // Exclude with no box ticked is accepted. The pricing is sent as "0" with an empty tax_id.
    EXPECT_EQ(value(sent("add_category").at(0), "item_pricing"), "0");
    EXPECT_EQ(value(sent("add_category").at(0), "tax_id"), "");
    EXPECT_TRUE(testenv::waitUntil([&] { return list->loadsDone() >= 2; }));

    // Closed without saving: no reload.
    openEditor(list, "catRow0");
    closeTop();
    settle();
    // One request came from the first load and one from the saved category. A third would mean
    // that closing the editor had reloaded the list.
    EXPECT_EQ(count("get_cuisine_by_restaurant"), 2u);
    // A stored delete reloads.
    form = openEditor(list, "catRow0");
    DialogScript::push("TrevkoQuestionDialog", QVariant(QStringLiteral("yes")));
    click(child(form, "deleteBtn"));
    ASSERT_TRUE(sentTo("delete_category"));
    // The numeric cuisine_id 1 is sent as the text "1" under the name id. The row is a combo, so
    // combos can be deleted like other categories.
    EXPECT_EQ(sent("delete_category").at(0), (SentFields{{"restaurant_id", "7"}, {"rest_unique_id", "u-7"}, {"id", "1"}}));
    EXPECT_TRUE(testenv::waitUntil([&] { return count("get_cuisine_by_restaurant") == 3u; }));
}

// --- income and expense categories -------------------------------------------------------------

TEST_F(MasterListsTest, AnUntouchedInactiveCategoryStaysInactive)
{
    server.setReply("get_cash_flow_category",
                    Reply::json(Json::array({{{"id", 3}, {"category_name", "Courier"}, {"status", "inactive"}},
                                             {{"id", "4"}, {"category_name", "Snacks"}, {"status", "active"}}})));
    server.setReply("update_income_expense_category", Reply::json(Json{{"success", 1}, {"msg", "Updated"}}));
    server.setReply("add_income_expense_category", Reply::json(Json{{"success", 0}, {"msg", "Exists"}}));
    auto *list = loaded(new IECategoryList());
    // This list asks with the restaurant id alone, unlike the variation groups, which also send
    // rest_unique_id.
    EXPECT_EQ(sent("get_cash_flow_category").at(0), (SentFields{{"restaurant_id", "7"}}));
    EXPECT_EQ(rowTitle(child(list, "ieRow0")), "Courier");
    tap(child(list, "ieRow0"));
    auto *form = waitDialog<IECategoryScreen>();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(child<ItemMasterChip>(form, "inactiveChip")->isSelectedChip());
    shot(form, "ie_category_screen");
    save(form);
    ASSERT_TRUE(sentTo("update_income_expense_category"));
    // Nothing was touched before the save, so the status must come from the record. Falling back
    // to the default of a new category would switch Courier to active.
    EXPECT_EQ(sent("update_income_expense_category").at(0),
              (SentFields{{"category_name", "Courier"}, {"status", "inactive"}, {"id", "3"}}));
    EXPECT_TRUE(testenv::waitUntil([&] { return list->loadsDone() >= 2; }));

    // A new one starts active; a refusal keeps the editor open.
    click(child(list, "addButton"));
    form = waitDialog<IECategoryScreen>();
    ASSERT_NE(form, nullptr);
    // The default applies to new categories, in contrast to the inactive record above.
    EXPECT_EQ(form->status(), "active");
    type(form, "categoryName", "Snacks");
    save(form);
    ASSERT_TRUE(sentTo("add_income_expense_category"));
    EXPECT_EQ(sent("add_income_expense_category").at(0), (SentFields{{"category_name", "Snacks"}, {"status", "active"}}));
    // The first toast is "Updated" from the save above. Waiting for the second makes sure that
    // back() is the answer to this add.
    ASSERT_TRUE(testenv::waitUntil([&] { return toasts().size() >= 2; }));
    EXPECT_EQ(toasts().back(), "Exists");
    EXPECT_EQ(dialog<IECategoryScreen>(), form);
    // Cancelled: the list loads again all the same.
    closeTop();
    // The three loads are the first one, the one after the update and the one after this cancel.
    // The refused add starts none by itself.
    EXPECT_TRUE(testenv::waitUntil([&] { return list->loadsDone() >= 3; }));
}

TEST_F(MasterListsTest, DeletingAnIncomeCategoryAsksFirst)
{
    server.setReply("get_cash_flow_category",
                    Reply::json(Json::array({{{"id", "4"}, {"category_name", "Snacks"}, {"status", "active"}}})));
    server.setReply("delete_income_expense_category", Reply::json(Json{{"success", 1}, {"msg", "Deleted"}}));
    auto *list = loaded(new IECategoryList());
    tap(child(list, "ieRow0"));
    auto *form = waitDialog<IECategoryScreen>();
    ASSERT_NE(form, nullptr);
    // Answering "no" must leave both the record and the form as they were, so the second delete
    // can be tried from the same form.
    DialogScript::push("TrevkoQuestionDialog", QVariant(QStringLiteral("no")));
    click(child(form, "deleteBtn"));
    settle();
    EXPECT_EQ(count("delete_income_expense_category"), 0u);
    EXPECT_EQ(dialog<IECategoryScreen>(), form);
    DialogScript::push("TrevkoQuestionDialog", QVariant(QStringLiteral("yes")));
    click(child(form, "deleteAction"));
    ASSERT_TRUE(sentTo("delete_income_expense_category"));
    EXPECT_EQ(sent("delete_income_expense_category").at(0), (SentFields{{"id", "4"}}));
}

TEST_F(MasterListsTest, AFailedIncomeCategoryLoadSaysSoOverAnEmptyList)
{
    server.setReply("get_cash_flow_category", Reply::json(Json{{"success", 102}}));
    auto *list = loaded(new IECategoryList());
    // The screen stays usable after a failed load: a category can still be added, and the error is
    // shown once as a toast.
    EXPECT_NE(child(list, "addButton"), nullptr);
    EXPECT_EQ(toasts(), (std::vector<QString>{tr("api_catch_error_msg")}));
}

// --- members ----------------------------------------------------------------------------------

TEST_F(MasterListsTest, MembersAreListedAndTheirCashiersKeptOnTheDevice)
{
    // The device starts with two entries named sam, a Salesman with id 90 and an older cashier
    // with id 91, whose role is "2". The load is meant to replace the cashiers and leave other
    // roles alone.
    Waiter salesman;
    salesman.wid = 90;
    salesman.wnm = QStringLiteral("sam");
    salesman.role = QStringLiteral("Salesman");
    DBWaiter::addwaiter(salesman);
    Waiter oldCashier = salesman;
    oldCashier.wid = 91;
    oldCashier.role = QStringLiteral("2");
    DBWaiter::addwaiter(oldCashier);
    server.setReply("get_waiters_and_drivers_list",
                    Reply::json(Json::array({{{"user_id", 11}, {"user_name", "asha"}, {"role", "2"}},
                                             {{"user_id", 12}, {"user_name", "imran"}, {"role", "Driver"}}})));
    auto *list = loaded(new MemberList());
    EXPECT_EQ(labelOf(child(list, "memberRow0"), "userName"), "asha");
    EXPECT_EQ(labelOf(child(list, "memberRow1"), "role"), "Driver");
    shot(list, "member_list");
    QStringList stored;
    // The names are read straight from the table, sorted so that the order of insertion does not
    // matter. The driver imran is on the screen but not stored, and one sam is left beside the new
    // cashier asha.
    for (const RowMap &r : sqldb::query(DBCuisine::db().database(), "SELECT wnm FROM tblwaiter ORDER BY wnm"))
        stored << rec::valueTextForm(r.get("wnm"));
    EXPECT_EQ(stored, (QStringList{"asha", "sam"}));

    // Offline: the table is left alone.
    server.setReply("get_waiters_and_drivers_list", Reply::json(Json{{"success", 101}}));
    net.setOffline();
    // Getting no answer is not the same as getting an empty list. Clearing the cashiers here would
    // leave the device without asha until the next successful load.
    testenv::run(list->getData());
    settle();
    EXPECT_NE(child(list, "NoInternetDialog"), nullptr);
    // The two entries are asha and sam from the load before.
    EXPECT_EQ(DBWaiter::getCounts(), 2);
}

TEST_F(MasterListsTest, AddingAMember)
{
    server.setReply("get_waiters_and_drivers_list", Reply::json(Json::array()));
    // The queued reply is used once and comes before the standing one. The first add is therefore
    // refused and the second succeeds.
    server.queueReply("add_new_cashier", Reply::json(Json{{"success", 0}, {"message", "Password too short"}}));
    server.setReply("add_new_cashier", Reply::json(Json{{"success", 1}}));
    auto *list = loaded(new MemberList());
    EXPECT_EQ(child(list, "memberRow0"), nullptr);
    // Closed without adding: no reload.
    click(child(list, "addButton"));
    ASSERT_NE(waitDialog<MemberScreen>(), nullptr);
    closeTop();
    settle();
    EXPECT_EQ(count("get_waiters_and_drivers_list"), 1u);

    click(child(list, "addButton"));
    auto *form = waitDialog<MemberScreen>();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(child<TrevkoDropDown>(form, "role")->text(), "Cashier");
    save(form);
    // The role already has a value, so the missing password is what stops this save.
    EXPECT_EQ(child<TrevkoPwd>(form, "password")->errorText(), tr("empty_password"));
    EXPECT_EQ(count("add_new_cashier"), 0u);
    QStringList offered;
    DialogScript::pushFn("RolePicker", [&](QWidget *picker) {
        // The picker's rows are named role0, role1 and so on, and the loop ends at the first name
        // that is not found. A role added to the picker would show up in the comparison below.
        for (int i = 0;; ++i) {
            auto *row = picker->findChild<QWidget *>(QStringLiteral("role%1").arg(i));
            if (!row) break;
            // The role's text is in the second label of the row, so this index depends on how the
            // picker lays out its rows.
            offered << row->findChildren<QLabel *>().at(1)->text();
        }
        return DialogResult(QVariant(QStringLiteral("Driver")));
    });
    tap(child<TrevkoDropDown>(form, "role")->box());
    settle();
    EXPECT_EQ(offered, (QStringList{"Cashier", "Driver"}));
    EXPECT_EQ(form->role(), "Driver");
    QTest::keyClicks(child<TrevkoPwd>(form, "password")->lineEdit(), "s3cret");
    shot(form, "member_screen");
    save(form);
    ASSERT_TRUE(sentTo("add_new_cashier"));
    // The optional fields are sent as empty text when nothing is typed. The user name goes out as
    // "mmm" although this test enters none.
    EXPECT_EQ(sent("add_new_cashier").at(0),
              (SentFields{{"restaurant_id", "7"}, {"rest_unique_id", "u-7"}, {"username", "mmm"}, {"password", "s3cret"},
                          {"role", "Driver"}, {"full_name", ""}, {"address", ""}, {"phone_no", ""}}));
    ASSERT_TRUE(testenv::waitUntil([&] { return !toasts().empty(); }));
    EXPECT_EQ(toasts(), (std::vector<QString>{"Password too short"}));
    // The form stays open after the refusal with the role and password still filled in, so adding
    // the full name and saving again is enough.
    EXPECT_EQ(dialog<MemberScreen>(), form);
    type(form, "fullName", "Imran Sheikh");
    save(form);
    ASSERT_TRUE(sentTo("add_new_cashier", 2));
    EXPECT_EQ(value(sent("add_new_cashier").at(1), "full_name"), "Imran Sheikh");
    EXPECT_TRUE(testenv::waitUntil([&] { return count("get_waiters_and_drivers_list") == 2u; }));
    // The wait above ends as soon as the second load is requested. Settling and counting again
    // shows that the add starts one reload and not two.
    settle();
    EXPECT_EQ(count("get_waiters_and_drivers_list"), 2u);
}

// --- an add whose answer was lost --------------------------------------------------------------

// The add may have created the record: the next save reads the server's list
// back and looks for the name. Found: nothing is created again. The server's
// list without it: the add goes. A refused read (an error answer, an error
// page) is no "none": it is said, and nothing is created.
TEST_F(MasterListsTest, AnAddWithoutAnAnswerIsReadBackByNameBeforeItIsSentAgain)
{
    const QString lost = "The request got no answer: the server may have recorded it. Check before trying again.";
    // One entry for each list whose records can be found by name. It holds the endpoints, the form
    // and the parts that differ, so the same steps can run for all five. The text in what also
    // appears in the messages checked below, so it must match the application's wording.
    struct Kind {
        const char *what, *listEndpoint, *addEndpoint, *formName, *nameField;
        std::function<MasterListScreen *()> list;
        std::function<void(QWidget *form)> fillRest;
        std::function<Json(const QString &name)> row; // the record as its list gives it
    };
    // The fillRest functions enter what a form needs besides its name. The category form must have
    // finished loading its taxes, the tax form needs a rate and a pricing, and the other three
    // need nothing more.
    const Kind kinds[] = {
        {"category", "get_cuisine_by_restaurant", "add_category", "CategoryScreen", "categoryName",
         [] { return new CategoryList(); },
         [](QWidget *f) { EXPECT_TRUE(testenv::waitUntil([&] { return static_cast<CategoryScreen *>(f)->isLoaded(); })); },
         [](const QString &n) { return Json{{"cuisine_id", "80"}, {"cuisine_name", n.toStdString()}}; }},
        {"tax", "get_rest_pref", "add_taxes", "TaxScreen", "taxName", [] { return new TaxListScreen(); },
         [this](QWidget *f) {
             type(f, "taxRate", "5");
             click(child(f, "pricingExclude"));
         },
         [](const QString &n) { return Json{{"id", "80"}, {"text", n.toStdString()}, {"value", "5"}}; }},
        {"payment type", "payment_mode", "add_payment_type", "PaymentTypeScreen", "typeName",
         [] { return new PaymentTypeList(); }, [](QWidget *) {},
         [](const QString &n) { return Json{{"id", "80"}, {"type", n.toStdString()}}; }},
        {"variation", "get_all_variations_new", "add_variation_new", "VarScreen", "groupName",
         [] { return new VarList(); }, [](QWidget *) {},
         [](const QString &n) { return Json{{"id", "80"}, {"category_name", n.toStdString()}}; }},
        {"income or expense category", "get_cash_flow_category", "add_income_expense_category", "IECategoryScreen",
         "categoryName", [] { return new IECategoryList(); }, [](QWidget *) {},
         [](const QString &n) { return Json{{"id", "80"}, {"category_name", n.toStdString()}, {"status", "active"}}; }},
    };
    // A single record carries the keys of all five lists, so one reply serves every kind. None of
    // its names begins with "Lost", so it cannot be taken for the record being searched for.
    const Json others = Json::array({{{"id", "1"}, {"cuisine_id", "1"}, {"type", "Cash"}, {"text", "VAT"},
                                      {"cuisine_name", "Dairy"}, {"category_name", "Dairy"}, {"value", "5"}}});
    enum class Back { Held, Absent, Refused, ErrorPage, ErrorList };
    const struct {
        const char *what;
        Back back;
    } outcomes[] = {{"the server has it", Back::Held},
                    {"the server's list has none", Back::Absent},
                    {"the read is refused", Back::Refused},
                    {"the read gets an error page", Back::ErrorPage},
                    {"the read gets a list with an error status", Back::ErrorList}};
    // The category editor loads this list as well, and categories come first in the table. When
    // the taxes have their turn, the loop replaces this reply with its own.
    server.setReply("get_rest_pref", Reply::json(kTaxes));
    for (const Kind &k : kinds) {
        server.setReply(k.listEndpoint, Reply::json(others));
        MasterListScreen *list = loaded(k.list());
        int n = 0;
        for (const auto &o : outcomes) {
            SCOPED_TRACE(std::string(k.what) + ": " + o.what);
            // Each outcome uses a new name, from "Lost 1" to "Lost 5", so a record from one round
            // cannot be confused with that of another.
            const QString name = QStringLiteral("Lost %1").arg(++n);
            // The round before may have left this endpoint answering with an error, and the new
            // round has to start from a readable list.
            server.setReply(k.listEndpoint, Reply::json(others));
            server.setReply(k.addEndpoint, Reply::dropped());
            // Closing a form can reload the list while its endpoint still answers with an error,
            // which may leave it without an add button. One more load with the good reply brings
            // the button back.
            if (!child(list, "addButton")) {
                const int loads = list->loadsDone();
                list->getData();
                ASSERT_TRUE(testenv::waitUntil([&] { return list->loadsDone() > loads; }));
                settle();
            }
            click(child(list, "addButton"));
            // The form's type differs from kind to kind, so it is recognised by its object name
            // instead of its class.
            ASSERT_TRUE(testenv::waitUntil([&] { return dialog() && dialog()->objectName() == k.formName; }));
            QWidget *form = dialog();
            settle();
            type(form, k.nameField, name);
            k.fillRest(form);
            // Toasts and requests pile up over the rounds. Both counts are taken just before the
            // save, so the checks below look at what this save has added.
            const size_t said = toasts().size();
            const size_t added = count(k.addEndpoint);
            save(form);
            ASSERT_TRUE(testenv::waitUntil([&] { return toasts().size() > said; }));
            EXPECT_EQ(toasts().back(), lost);
            // The dropped request still reached the server and counts as one add. The form stays
            // open because the result is unknown.
            ASSERT_EQ(count(k.addEndpoint), added + 1);
            EXPECT_EQ(dialog(), form);

            // Saved again: what the server holds decides.
            server.setReply(k.addEndpoint, Reply::json(Json{{"success", 1}, {"msg", "Added"}}));
            Json listed = others;
            // The record is listed in lower case with a space on either side, so "Lost 1" comes
            // back as " lost 1 ". It must still be recognised, so the comparison has to ignore
            // case and outer spaces.
            if (o.back == Back::Held) listed.push_back(k.row(" " + name.toLower() + " "));
            // The last of the three failures sends a well-formed list with status 500. The list
            // lacks the name, but the status makes it a failed read, so it must not be taken as
            // proof that the record is absent.
            if (o.back == Back::Refused)
                server.setReply(k.listEndpoint, Reply::json(Json{{"success", 0}, {"msg", "Database busy"}}, 500));
            else if (o.back == Back::ErrorPage)
                server.setReply(k.listEndpoint, Reply::html(502));
            else if (o.back == Back::ErrorList)
                server.setReply(k.listEndpoint, Reply::json(others, 500));
            else
                server.setReply(k.listEndpoint, Reply::json(listed));
            const size_t said2 = toasts().size();
            save(form);
            ASSERT_TRUE(testenv::waitUntil([&] { return toasts().size() > said2; }));
            switch (o.back) {
            case Back::Held:
                EXPECT_EQ(toasts().back(), QStringLiteral("The %1 was created by the earlier add").arg(k.what));
                // The count is still that of the lost add. The form found the record, reported it
                // and closed as after a normal save, without creating a duplicate.
                EXPECT_EQ(count(k.addEndpoint), added + 1);
                EXPECT_TRUE(testenv::waitUntil([&] { return dialog() == nullptr; }));
                break;
            case Back::Absent:
                EXPECT_EQ(toasts().back(), "Added");
                // The lost add and the new one make two. A readable list without the name is the
                // one result that lets the form send again.
                EXPECT_EQ(count(k.addEndpoint), added + 2);
                EXPECT_TRUE(testenv::waitUntil([&] { return dialog() == nullptr; }));
                break;
            case Back::Refused:
            case Back::ErrorPage:
            case Back::ErrorList:
                // The text after the colon is the reason and differs between the failures, so just
                // the beginning is compared. For the refused read the reason must include the
                // server's own message.
                EXPECT_TRUE(toasts().back().startsWith(
                    QStringLiteral("The %1 may already be on the server, but it could not be read: ").arg(k.what)))
                    << toasts().back().toStdString();
                if (o.back == Back::Refused) {
                    EXPECT_TRUE(toasts().back().contains("Database busy"));
                }
                settle();
                EXPECT_EQ(count(k.addEndpoint), added + 1);
                // The form stays open with its data so the user can try again later. It is closed
                // by hand here because the next round begins with no dialog open.
                EXPECT_EQ(dialog(), form);
                if (dialog()) closeTop();
                break;
            }
            ASSERT_TRUE(testenv::waitUntil([&] { return dialog() == nullptr; }));
            settle();
        }
    }
}

// A member has no key the server can be asked about: after a lost add the
// next save asks the cashier, and only a "yes" sends it again.
TEST_F(MasterListsTest, AMemberAddWithoutAnAnswerAsksBeforeItIsSentAgain)
{
    server.setReply("get_waiters_and_drivers_list", Reply::json(Json::array()));
    auto *list = loaded(new MemberList());
    const struct {
        const char *answer;
        bool sent;
    } cases[] = {{"no", false}, {"yes", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer);
        // Clearing the requests lets both cases count from zero.
        server.clearRequests();
        // The wait further down looks for the question among the dialogs opened so far. The
        // question from the "no" case would satisfy it at once if it were still recorded.
        DialogScript::clear();
        server.setReply("add_new_cashier", Reply::dropped());
        click(child(list, "addButton"));
        auto *form = waitDialog<MemberScreen>();
        ASSERT_NE(form, nullptr);
        type(form, "fullName", QStringLiteral("Imran %1").arg(c.answer)); // one member a case
        QTest::keyClicks(child<TrevkoPwd>(form, "password")->lineEdit(), "s3cret");
        // The toasts are not cleared between the cases, so the wait is for one more than before.
        const size_t said = toasts().size();
        save(form);
        ASSERT_TRUE(testenv::waitUntil([&] { return toasts().size() > said; }));
        EXPECT_EQ(toasts().back(), "The request got no answer: the server may have recorded it. Check before trying again.");
        ASSERT_EQ(count("add_new_cashier"), 1u);

        // The server would now accept the add, so whether a second request is sent depends on the
        // cashier's answer alone.
        server.setReply("add_new_cashier", Reply::json(Json{{"success", 1}}));
        DialogScript::push("TrevkoQuestionDialog", QVariant(QString::fromLatin1(c.answer)));
        save(form);
        // Waiting for the question itself matters most for "no", where nothing else happens.
        // Without it, a count of 1 could just mean that the save had not been handled yet.
        ASSERT_TRUE(testenv::waitUntil([] { return DialogScript::opened().contains("TrevkoQuestionDialog"); }));
        if (c.sent) {
            // Answered: the form closes.
            EXPECT_TRUE(testenv::waitUntil([&] { return dialog<MemberScreen>() == nullptr; }));
            EXPECT_EQ(count("add_new_cashier"), 2u);
        } else {
            settle();
            // After "no" the lost add remains the sole request and the form stays open. It is
            // closed afterwards so that the "yes" case starts with a new form.
            EXPECT_EQ(count("add_new_cashier"), 1u);
            EXPECT_EQ(dialog<MemberScreen>(), form);
            closeTop();
        }
    }
}
