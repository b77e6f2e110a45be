// The store set-up wizard driven as the owner does, on a root navigator,
// against the fake outlet server: its categories, the item added by hand,
// the scan, the CSV import, the stepper and its two ways out.
#include "onboarding_fixture.h"

#include "model/dish_pojo.h"
#include "rules/store_setup.h"
#include "screens/home/onboarding_wizard.h"
#include "ui/common/item_master_theme.h"
#include "ui/placeorder/quick_add_item_dialog.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QSignalSpy>

namespace {

// Ids are strings here, the same type the wizard's selectedCategoryId() is compared with in the
// tests.
Json category(const char *id, const char *name) { return Json{{"cuisine_id", id}, {"cuisine_name", name}}; }

// Fixture that runs the wizard as a coroutine on the fixture's navigator. The server handler
// answers from `categories`, so a test fills that array before open(), which waits until the
// wizard holds the expected number. Tests then press controls by object name and compare the
// wizard's state with the requests the fake server recorded.
class WizardTest : public OnboardingTest {
protected:
    void SetUp() override
    {
        OnboardingTest::SetUp();
        // The outlet's categories grow with every "add_category".
        server.setHandler([this](const FakeOutletServer::Request &req) -> std::optional<Reply> {
            if (req.endpoint == "get_cuisine_by_restaurant") {
                // A countdown rather than a flag: with listRefusals = 1 the next read gets the
                // error page and the one after it gets the list again, so a test can spoil exactly
                // the read that follows a creation.
                if (listRefusals > 0) {
                    --listRefusals;
                    return Reply::html(500);
                }
                return Reply::json(categories);
            }
            // While addCategoryReply is empty the request falls through to nullopt. Its value
            // matters only through its stall and drop marks; with neither set, the category is
            // stored and success is answered below.
            if (req.endpoint == "add_category" && addCategoryReply) {
                // A stalled add returns before anything is stored, so the outlet's list does not
                // grow, even after the test releases the request with a success.
                if (addCategoryReply->stall) return addCategoryReply;
                // Nothing is removed from `categories`, so the growing size gives a fresh id: with
                // one category present the next one becomes "101". That stays clear of the small
                // ids the tests give their own categories.
                const std::string id = std::to_string(100 + categories.size());
                categories.push_back(category(id.c_str(), req.field("cuisine_name").toUtf8().constData()));
                // Stored, and then the answer is lost.
                if (addCategoryReply->drop) return addCategoryReply;
                return Reply::json(Json{{"success", 1}});
            }
            // No answer from the handler leaves the request to the canned replies, which is how
            // the "add_item" reply set below takes effect.
            return std::nullopt;
        });
        addCategoryReply = Reply::json(Json{{"success", 1}});
        server.setReply("add_item", Reply::json(Json{{"success", 1}, {"msg", "Item added successfully"}}));
    }
    void TearDown() override
    {
        // `wizard` is null once the page is gone, so a test that closed it through Start or Skip
        // does not pop a second page. Popping an open wizard lets the coroutine behind it end.
        if (wizard) nav.pop();
        // runWizard() writes to members of this fixture, so it has to finish before they are
        // destroyed. A test that did not call open() has no task and nothing to wait for.
        if (running) testenv::waitUntil([&] { return finished; });
        OnboardingTest::TearDown();
    }

    // Stays suspended for as long as the wizard is open. `onDone` is a named local, so it lives in
    // the coroutine's frame until the wizard has returned its result; `finished` is set last, when
    // `result` can be read.
    QCoro::Task<void> runWizard()
    {
        std::function<void()> onDone = [this] { ++downloads; };
        result = co_await OnboardingWizard::open(onDone);
        finished = true;
    }
    // Opens the wizard and waits for its first category list.
    OnboardingWizard *open(size_t serverCategories = 0)
    {
        // A QCoro task starts at once and runs to its first suspension, so the wizard is already
        // the top page when emplace() returns. Keeping the task in the fixture keeps hold of the
        // coroutine while the test goes on.
        running.emplace(runWizard());
        wizard = qobject_cast<OnboardingWizard *>(nav.topPage());
        EXPECT_NE(wizard, nullptr);
        // The window is the context object, so Qt drops the connection when either the wizard or
        // the window is destroyed.
        QObject::connect(wizard, &OnboardingWizard::messageShown, &window, [this] { ++shownMessages; });
        EXPECT_TRUE(waitForRequests("get_cuisine_by_restaurant"));
        // Waiting for the request is not enough, since the reply still has to be taken in. For
        // zero categories an empty list already meets the test, and the wait for the request is
        // what counts.
        EXPECT_TRUE(testenv::waitUntil([&] { return wizard->serverCategories().size() == serverCategories; }));
        return wizard;
    }
    // Waits for the next message (shown after the last call) to be `text`.
    bool waitForMessage(const QString &text)
    {
        // Counting messages tells a repeated text from the old one still standing: the price loop
        // in ItemAddedByHand expects "Enter the price as a number" three times running. If the
        // wait fails, the && keeps a null wizard from being read.
        const bool ok = testenv::waitUntil([&] { return wizard && shownMessages > seenMessages; }) &&
                        wizard->lastMessage() == text;
        // Catches up even on a mismatch, so one failure does not shift the later checks. When
        // several messages came since the last call, just the latest is compared.
        seenMessages = shownMessages;
        return ok;
    }
    // Presses the chips by their place in presetCategories(), as in "preset3" for Bakery. A press
    // toggles, so naming a chip that is already picked deselects it.
    void choosePresets(const QStringList &names)
    {
        const QStringList &all = storesetup::presetCategories();
        for (const QString &n : names) press(wizard.data(), QString("preset%1").arg(all.indexOf(n)).toLatin1().constData());
    }
    void addCustom(const QString &name)
    {
        type(wizard.data(), "customCategory", name);
        // Commits with Return; the "addCustom" button is the other way in and is pressed directly
        // where a test needs it.
        QTest::keyClick(editOf(wizard.data(), "customCategory"), Qt::Key_Return);
    }
    // Through Categories to Items with the outlet's categories as they are.
    void toItems()
    {
        press(wizard.data(), "continueCategories");
        // Both conditions are needed, because the tests go on to press controls that are disabled
        // while the wizard is busy. A failed ASSERT here leaves this helper, not the calling test.
        ASSERT_TRUE(testenv::waitUntil([&] { return wizard->currentStep() == 1 && !wizard->isBusy(); }));
    }

    Json categories = Json::array();
    // What happens to the next "add_category": stored and confirmed by default, held back when
    // stalled, stored but unanswered when dropped.
    std::optional<Reply> addCategoryReply;
    int listRefusals = 0; // category list reads answered with an error page
    int downloads = 0;
    // The outer optional is empty until the wizard has returned; the inner one is its answer, true
    // from Start billing and false from Skip.
    std::optional<std::optional<bool>> result;
    bool finished = false;
    std::optional<QCoro::Task<void>> running;
    // Becomes null by itself when the page is deleted, which TearDown() and waitForMessage() rely
    // on.
    QPointer<OnboardingWizard> wizard;
    int shownMessages = 0;
    int seenMessages = 0;
};

} // namespace

// Builds a mix of presets and typed names that overlap in letter case, then checks that just the
// missing ones are sent, in order, and that the Items step opens with the refreshed list.
TEST_F(WizardTest, CategoriesStepSendsWhatTheOutletLacksOneAfterAnother)
{
    // Lower case on purpose: the preset "Grocery" must be matched to it without regard to case, so
    // no second grocery is created.
    categories = Json::array({category("1", "grocery")});
    open(1);
    EXPECT_EQ(wizard->findChild<QLabel *>("existing")->text(), "Already set up: grocery");
    choosePresets({"Grocery", "Dairy", "Bakery"});
    press(wizard.data(), "preset3"); // Bakery again: deselected
    EXPECT_EQ(wizard->selectedPresets(), (QStringList{"Grocery", "Dairy"}));
    EXPECT_TRUE(wizard->findChild<ItemMasterChip *>("preset2")->isSelectedChip());
    // Of these three entries one survives: "TOYS" repeats "Toys" apart from its case, and blanks
    // make no name.
    addCustom("Toys");
    addCustom("TOYS");
    addCustom("   ");
    press(wizard.data(), "addCustom"); // empty field: nothing
    // "dairy" in lower case beside the preset "Dairy": one category, not two.
    addCustom("dairy");
    // The typed "dairy" is kept in the custom list although the preset "Dairy" is picked. The two
    // are merged when the names are sent, not when they are entered.
    EXPECT_EQ(wizard->customCategories(), (QStringList{"Toys", "dairy"}));
    EXPECT_EQ(editOf(wizard.data(), "customCategory")->text(), "");
    press(wizard.data(), "custom:dairy"); // its delete mark
    addCustom("dairy");

    press(wizard.data(), "continueCategories");
    ASSERT_TRUE(testenv::waitUntil([&] { return wizard->currentStep() == 1 && !wizard->isBusy(); }));
    // Four names are picked: Grocery, Dairy, Toys and dairy. Grocery is already at the outlet and
    // "dairy" repeats the preset, which leaves two requests, presets before custom names and in
    // the preset's spelling.
    EXPECT_EQ(formsOf("add_category"),
              (QStringList{"restaurant_id=12&rest_unique_id=u12&cuisine_name=Dairy&item_pricing=&tax_id=",
                           "restaurant_id=12&rest_unique_id=u12&cuisine_name=Toys&item_pricing=&tax_id="}));
    ASSERT_EQ(wizard->serverCategories().size(), 3u);
    // With nothing chosen by hand, the outlet's first category is preselected for the items.
    EXPECT_EQ(wizard->selectedCategoryId(), "1");
    // Each creation shows the progress dialog.
    const std::vector<QString> kinds = feedback.kinds();
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), QStringLiteral("progress")), 2);
    auto *box = wizard->findChild<QComboBox *>("category");
    EXPECT_EQ(box->count(), 3);
    EXPECT_EQ(box->currentText(), "grocery");
}

TEST_F(WizardTest, NothingPickedStaysUnlessTheOutletHasCategories)
{
    open(0);
    press(wizard.data(), "continueCategories");
    EXPECT_TRUE(waitForMessage("Pick at least one category to continue"));
    EXPECT_EQ(wizard->currentStep(), 0);
    EXPECT_TRUE(server.requestsTo("add_category").empty());
    // The single read is the one made on opening: a refused Continue neither sends a category nor
    // fetches the list again.
    EXPECT_EQ(server.requestsTo("get_cuisine_by_restaurant").size(), 1u);

}

TEST_F(WizardTest, NothingPickedWithTheOutletsCategoriesMovesOn)
{
    categories = Json::array({category("5", "Snacks")});
    open(1);
    // Added at the server after the wizard read its list. The wizard still holds one category, so
    // finding two at the end can come only from a second read.
    categories.push_back(category("6", "Toys"));
    toItems();
    EXPECT_TRUE(server.requestsTo("add_category").empty());
    // The list is fetched again.
    EXPECT_EQ(wizard->serverCategories().size(), 2u);
}

TEST_F(WizardTest, FailedCreationMovesOnWithWhatTheServerHas)
{
    open(0);
    // Removing the handler after open() hands both endpoints to the canned replies below, so the
    // creation is refused and the list read after it brings no categories.
    server.setHandler({});
    server.setReply("add_category", Reply::json(Json{{"success", 102}}));
    server.setReply("get_cuisine_by_restaurant", Reply::json(Json{{"success", 101}}));
    choosePresets({"Dairy"});
    toItems();
    EXPECT_TRUE(wizard->serverCategories().empty());
    // An empty list leaves no category selected, and that is what blocks the manual add below
    // although name and price are filled in.
    EXPECT_EQ(wizard->selectedCategoryId(), std::nullopt);
    // Without a category the manual add refuses.
    type(wizard.data(), "itemName", "Pen");
    type(wizard.data(), "price", "5");
    press(wizard.data(), "addItem");
    EXPECT_TRUE(waitForMessage("Name, price and category are required"));
    EXPECT_TRUE(server.requestsTo("add_item").empty());
}

// Holds one creation open to see the busy state, then releases it and checks that the controls
// come back.
TEST_F(WizardTest, BusyCreationDisablesTheGuardedControls)
{
    open(0);
    addCategoryReply = Reply::stalled();
    choosePresets({"Dairy"});
    press(wizard.data(), "continueCategories");
    ASSERT_TRUE(waitForRequests("add_category"));
    EXPECT_TRUE(wizard->isBusy());
    // The list covers buttons of all three steps, not just the one on show: one busy state guards
    // them together.
    for (const char *b : {"continueCategories", "skip", "scan", "importCsv", "addItem", "back", "continueItems",
                          "startBilling"})
        EXPECT_FALSE(buttonOf(wizard.data(), b)->isEnabled()) << b;
    // Copying the template sends nothing to the server, so it need not wait for the request.
    EXPECT_TRUE(buttonOf(wizard.data(), "copyTemplate")->isEnabled());
    EXPECT_TRUE(wizard->findChild<QWidget *>("busyRing")->isVisible());
    // The label is blanked while the busy ring is shown.
    EXPECT_EQ(buttonOf(wizard.data(), "continueCategories")->text(), "");
    // Chips stay usable.
    choosePresets({"Bakery"});
    EXPECT_EQ(wizard->selectedPresets().size(), 2);
    // The stalled add is the newest request, since picking a chip sends nothing, so its index is
    // the count less one. The handler stored no category for it, and the wizard moves on all the
    // same.
    ASSERT_TRUE(server.release(int(server.requests().size()) - 1, Reply::json(Json{{"success", 1}})));
    ASSERT_TRUE(testenv::waitUntil([&] { return wizard->currentStep() == 1 && !wizard->isBusy(); }));
    EXPECT_TRUE(buttonOf(wizard.data(), "skip")->isEnabled());
    EXPECT_FALSE(wizard->findChild<QWidget *>("busyRing")->isVisible());
}

TEST_F(WizardTest, StepperGoesBackOnlyAndKeepsTheChoices)
{
    categories = Json::array({category("1", "Dairy")});
    open(1);
    choosePresets({"Bakery"});
    toItems();
    // The stepper goes back to steps already passed; the way forward is the Continue button, which
    // does the sending and reading first.
    press(wizard.data(), "step2"); // a later step: nothing
    EXPECT_EQ(wizard->currentStep(), 1);
    press(wizard.data(), "continueItems");
    EXPECT_EQ(wizard->currentStep(), 2);
    // Completed means before the current step: at step 2, steps 0 and 1 carry the mark and step 2
    // itself does not.
    EXPECT_TRUE(wizard->findChild<QWidget *>("step0")->property("completed").toBool());
    EXPECT_TRUE(wizard->findChild<QWidget *>("step1")->property("completed").toBool());
    EXPECT_FALSE(wizard->findChild<QWidget *>("step2")->property("completed").toBool());
    press(wizard.data(), "step0");
    EXPECT_EQ(wizard->currentStep(), 0);
    EXPECT_EQ(wizard->selectedPresets(), QStringList{"Bakery"});
    EXPECT_FALSE(wizard->findChild<QWidget *>("step1")->property("active").toBool());
    toItems();
    press(wizard.data(), "back");
    EXPECT_EQ(wizard->currentStep(), 0);
}

// Takes the manual form through refusals by the wizard, a success, a refusal by the server, a lost
// network and a slow request. The form carries over between the stages, so their order matters.
TEST_F(WizardTest, ItemAddedByHand)
{
    categories = Json::array({category("1", "Dairy"), category("2", "Stationery")});
    open(2);
    toItems();
    auto *box = wizard->findChild<QComboBox *>("category");
    box->setCurrentIndex(1);
    // QComboBox sends activated() when the user picks an entry, not on setCurrentIndex(), so the
    // test emits it to have the choice count. Index 1 is Stationery, whose id is "2".
    emit box->activated(1);
    EXPECT_EQ(wizard->selectedCategoryId(), "2");

    // Blanks only: refused before anything goes out.
    type(wizard.data(), "itemName", "   ");
    // A valid price leaves the blank name as the one reason for the refusal.
    type(wizard.data(), "price", "10");
    press(wizard.data(), "addItem");
    EXPECT_TRUE(waitForMessage("Name, price and category are required"));
    EXPECT_TRUE(server.requestsTo("add_item").empty());
    // Points the price field lets through that make no number.
    for (const char *price : {".", "1.2.3", ".."}) {
        SCOPED_TRACE(price);
        type(wizard.data(), "itemName", "Pencil");
        type(wizard.data(), "price", price);
        // Shows that the field accepted the text as typed, so the refusal comes from reading it as
        // a number and not from the input filter.
        EXPECT_EQ(editOf(wizard.data(), "price")->text(), price);
        press(wizard.data(), "addItem");
        EXPECT_TRUE(waitForMessage("Enter the price as a number"));
        EXPECT_TRUE(server.requestsTo("add_item").empty());
    }

    // The price takes digits and points only; the stock and barcode digits only.
    type(wizard.data(), "itemName", "  Ball Pen  ");
    // The filter drops the letter and keeps the rest, so "1a2.5" becomes 12.5. For the stock, "x"
    // leaves an empty field, which goes out as in_stock=0.
    type(wizard.data(), "price", "1a2.5");
    EXPECT_EQ(editOf(wizard.data(), "price")->text(), "12.5");
    type(wizard.data(), "stock", "x");
    EXPECT_EQ(editOf(wizard.data(), "stock")->text(), "");
    press(wizard.data(), "addItem");
    EXPECT_TRUE(waitForMessage("Added \"Ball Pen\" (1 total)"));
    // The name is trimmed, the category is the one picked in the box, and fields left empty are
    // still sent, with blank values or zero stock.
    EXPECT_EQ(formsOf("add_item").value(0),
              "restaurant_id=12&rest_unique_id=u12&dish_name=Ball Pen&item_type=composite_item&cuisine_id=2&"
              "composite_item_track_stock=true&sold_by=each&price=12.5&in_stock=0&low_stock=0&barcode_no=&hsn_no=&"
              "brand=&attr_size=&attr_color=");
    for (const char *f : {"itemName", "price", "stock", "barcode"}) EXPECT_EQ(editOf(wizard.data(), f)->text(), "") << f;
    // A successful add clears the text fields but keeps the category, so a run of items for one
    // category needs no new choice.
    EXPECT_EQ(box->currentText(), "Stationery");

    // Refused by the server: its message, the form kept.
    server.queueReply("add_item", Reply::json(Json{{"success", 0}, {"message", "Barcode already used"}}));
    // This form is sent three times below: refused by the server, lost to the network, then held
    // back and confirmed. It is typed once because a failed add must keep the fields.
    type(wizard.data(), "itemName", "Ink");
    type(wizard.data(), "price", "20");
    type(wizard.data(), "stock", "7");
    type(wizard.data(), "barcode", "890123");
    press(wizard.data(), "addItem");
    EXPECT_TRUE(waitForMessage("Barcode already used"));
    EXPECT_EQ(editOf(wizard.data(), "itemName")->text(), "Ink");
    // Still the Ball Pen alone: a refused add does not raise the count.
    EXPECT_EQ(wizard->itemsAdded(), 1);
    EXPECT_TRUE(formsOf("add_item").value(1).contains("&in_stock=7&low_stock=0&barcode_no=890123&"));

    // No network: the generic text.
    net.setOffline();
    press(wizard.data(), "addItem");
    EXPECT_TRUE(waitForMessage("Could not add item"));
    net.setOnline();

    // A request under way disables the step's actions.
    server.queueReply("add_item", Reply::stalled());
    press(wizard.data(), "addItem");
    // The third request to arrive, after Ball Pen and the refused Ink. The attempt made offline
    // did not reach the server and is not counted.
    ASSERT_TRUE(waitForRequests("add_item", 3));
    for (const char *b : {"scan", "importCsv", "addItem", "back", "continueItems"})
        EXPECT_FALSE(buttonOf(wizard.data(), b)->isEnabled()) << b;
    ASSERT_TRUE(server.release(int(server.requests().size()) - 1, Reply::json(Json{{"success", 1}})));
    // The total goes from 1 to 2, so neither the refusal nor the offline attempt was counted as an
    // item.
    EXPECT_TRUE(waitForMessage("Added \"Ink\" (2 total)"));
    EXPECT_TRUE(buttonOf(wizard.data(), "addItem")->isEnabled());

    type(wizard.data(), "itemName", "Cap");
    type(wizard.data(), "price", "9");
    press(wizard.data(), "addItem");
    EXPECT_TRUE(waitForMessage("Added \"Cap\" (3 total)"));
    EXPECT_EQ(wizard->findChild<QLabel *>("addedCount")->text(), "3 item(s) added");
    EXPECT_EQ(box->currentText(), "Stationery");
}

// Runs the scan with scripted dialogs: the first gives the code, the second stands for the add
// dialog and reports what it was opened with.
TEST_F(WizardTest, ScanLooksUpLongCodesAndCountsTheCreatedItem)
{
    categories = Json::array({category("1", "Dairy")});
    open(1);
    toItems();
    server.setReply("lookup_master_item",
                    Reply::json(Json{{"success", 1}, {"item", Json{{"name", "Jaggery 500g"}, {"hsn", "1701"}}}}));
    DishPojo created;
    created.dishname = QStringLiteral("Jaggery 500g");
    // The look-up starts at six digits, counted after trimming: "12345" opens the add dialog
    // without one, " 123456 " asks the catalogue first. A cancelled or blank prompt ends the scan.
    struct Case {
        const char *typed; // nullptr: cancelled
        bool opensAddDialog;
        bool looksUp;
        bool fromCatalog;
    } cases[] = {{"12345", true, false, false},
                 {" 123456 ", true, true, true},
                 {nullptr, false, false, false},
                 {"   ", false, false, false}};
    int added = 0;
    for (const Case &c : cases) {
        const size_t lookups = server.requestsTo("lookup_master_item").size();
        // The answers are queued before the scan starts because the dialogs take them as they
        // open.
        DialogScript::push("BarcodePromptDialog", c.typed ? DialogResult(QVariant(QString(c.typed))) : DialogResult());
        std::optional<bool> catalog;
        QString code;
        // Runs with the real dialog's content, so it can read the barcode and the catalogue mark
        // before closing the dialog with the created item.
        DialogScript::pushFn("QuickAddItemDialog", [&](QWidget *content) -> DialogResult {
            auto *d = qobject_cast<QuickAddItemDialog *>(content);
            catalog = d->fromCatalog();
            code = d->barcode();
            return QVariant::fromValue(created);
        });
        (void)wizard->_scanAdd();
        if (c.opensAddDialog) {
            ++added;
            ASSERT_TRUE(testenv::waitUntil([&] { return wizard->itemsAdded() == added; })) << c.typed;
            EXPECT_EQ(catalog, c.fromCatalog) << c.typed;
            EXPECT_EQ(code, QString(c.typed).trimmed());
        } else {
            QCoreApplication::processEvents();
            // An answer still in the queue shows that the add dialog was not opened.
            EXPECT_TRUE(DialogScript::hasPending("QuickAddItemDialog"));
            // The queued function refers to this round's `catalog` and `code`, so it must be gone
            // before they are, and before the next case queues its own.
            DialogScript::clear();
        }
        // Compared with the count taken at the start of the round, since the requests are not
        // cleared between cases.
        EXPECT_EQ(server.requestsTo("lookup_master_item").size(), lookups + (c.looksUp ? 1 : 0)) << c.typed;
    }
    EXPECT_EQ(server.requestsTo("lookup_master_item").back().field("barcode"), "123456");
    // Closed without an item: nothing counted.
    DialogScript::push("BarcodePromptDialog", QVariant(QStringLiteral("777")));
    // "777" is too short for a look-up, so the scan goes straight to the add dialog, which is
    // closed without an item. The count stays at the 2 made by the two opening cases above.
    DialogScript::push("QuickAddItemDialog", std::nullopt);
    (void)wizard->_scanAdd();
    ASSERT_TRUE(testenv::waitUntil([&] { return !DialogScript::hasPending("QuickAddItemDialog"); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(wizard->itemsAdded(), 2);
}

TEST_F(WizardTest, BarcodePromptTakesDigitsAndCloses)
{
    open(0);
    const struct {
        const char *keys;
        const char *how; // "enter", "next", "cancel"
        std::optional<QString> result;
    } cases[] = {{"12a34", "enter", QString("1234")}, {"99", "next", QString("99")}, {"55", "cancel", std::nullopt}};
    for (const auto &c : cases) {
        auto *dialog = new BarcodePromptDialog;
        // Two layers: the outer optional is empty while the dialog is open, the DialogResult
        // inside is empty when it was cancelled.
        std::optional<DialogResult> answer;
        // A coroutine made from a lambda reads its captures through the lambda object, so `wait`
        // is a named variable that stays alive until the answer has arrived.
        auto wait = [&]() -> QCoro::Task<void> { answer = co_await trevkoAlert::openAlertDialog(wizard.data(), dialog); };
        auto task = wait();
        ASSERT_TRUE(testenv::waitUntil([&] { return dialog->isVisible(); }));
        // The keys go through the field's filter one by one, so "12a34" leaves "1234".
        QTest::keyClicks(dialog->field(), c.keys);
        if (QString(c.how) == "enter") QTest::keyClick(dialog->field(), Qt::Key_Return);
        else press(dialog, c.how);
        ASSERT_TRUE(testenv::waitUntil([&] { return answer.has_value(); })) << c.keys;
        EXPECT_EQ(answer->has_value() ? std::optional<QString>(answer->value().toString()) : std::nullopt, c.result)
            << c.keys;
    }
}

TEST_F(WizardTest, CsvImportOfTheIssueFile)
{
    categories = Json::array({category("7", "Stationery")});
    open(1);
    toItems();
    // Three rows: Pen has no category, "Ball, Blue" has a comma inside quotes, and the last has a
    // category but no name. The last is the one skipped, so two of the three are sent.
    picker.next = PickedFile{"items.csv", QByteArray("Name,Category,Price\nPen,,10\n\"Ball, Blue\",Stationery,5\n,Misc,3")};
    press(wizard.data(), "importCsv");
    EXPECT_TRUE(waitForMessage("Imported 2 item(s), 1 skipped"));
    EXPECT_EQ(picker.asked.back(), (QStringList{"csv", "txt"}));
    // Misc is created although the one row that names it is skipped: the categories are taken from
    // the whole file.
    EXPECT_EQ(formsOf("add_category"),
              QStringList{"restaurant_id=12&rest_unique_id=u12&cuisine_name=Misc&item_pricing=&tax_id="});
    const auto items = server.requestsTo("add_item");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].field("dish_name"), "Pen");
    EXPECT_EQ(items[1].field("dish_name"), "Ball, Blue");
    for (const auto &r : items) {
        // Pen has an empty category and lands in the selected one, id 7, which is also the
        // Stationery that the second row names.
        EXPECT_EQ(r.field("cuisine_id"), "7");
        EXPECT_EQ(r.field("in_stock"), "0");
    }
    // The same fields in the same order as the form of an item added by hand, though the file has
    // three columns.
    EXPECT_EQ(items[1].formKeys(),
              (std::vector<QString>{"restaurant_id", "rest_unique_id", "dish_name", "item_type", "cuisine_id",
                                    "composite_item_track_stock", "sold_by", "price", "in_stock", "low_stock",
                                    "barcode_no", "hsn_no", "brand", "attr_size", "attr_color"}));
    EXPECT_EQ(wizard->itemsAdded(), 2);
    // Stationery and the new Misc. The refreshed list must not move the selection, which stays on
    // 7.
    EXPECT_EQ(wizard->serverCategories().size(), 2u); // the refreshed list
    EXPECT_EQ(wizard->selectedCategoryId(), "7");
    EXPECT_FALSE(wizard->isBusy());
}

TEST_F(WizardTest, CsvImportOfACellWithLineBreaks)
{
    categories = Json::array({category("7", "Stationery")});
    open(1);
    toItems();
    // As a spreadsheet saves it: CRLF between records, a bare LF inside the cell.
    picker.next = PickedFile{"items.csv", QByteArray("name,category,price,stock,barcode,brand,hsn\r\n"
                                                     "Gel Pen,Stationery,10,5,,\"Ink\nWorks\nIndia\",9608\r\n"
                                                     "Notebook A4,Stationery,40,3,,Classmate,4820\r\n")};
    press(wizard.data(), "importCsv");
    // With nothing skipped the message ends after the count. The breaks inside the brand must not
    // split the first record, or the number of rows and the columns after it would be wrong.
    EXPECT_TRUE(waitForMessage("Imported 2 item(s)"));
    const auto items = server.requestsTo("add_item");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].field("dish_name"), "Gel Pen");
    EXPECT_EQ(items[0].field("brand"), "Ink\nWorks\nIndia");
    EXPECT_EQ(items[0].field("hsn_no"), "9608");
    EXPECT_EQ(items[1].field("dish_name"), "Notebook A4");
    EXPECT_EQ(items[1].field("hsn_no"), "4820");
    EXPECT_TRUE(server.requestsTo("add_category").empty());
    EXPECT_EQ(wizard->itemsAdded(), 2);
}

TEST_F(WizardTest, CsvImportEdges)
{
    categories = Json::array({category("1", "Grocery")});
    open(1);
    toItems();
    const QByteArray bom = "\xEF\xBB\xBF";
    // One row for each kind of file. `items` counts the add requests sent, not the items created,
    // so the refused row counts in it, while a row stopped over its price does not.
    const struct {
        const char *what;
        std::optional<PickedFile> file;
        const char *message; // "" for none
        size_t items;
        const char *firstName;
        std::optional<Reply> firstReply = std::nullopt; // the first add_item's answer
    } cases[] = {
        {"cancelled", std::nullopt, "", 0, ""},
        {"unreadable", PickedFile{"x.csv", std::nullopt}, "Could not read the file", 0, ""},
        {"header only", PickedFile{"x.csv", QByteArray("name,price\n\n")}, "No rows found in CSV", 0, ""},
        // A spreadsheet's byte-order mark does not hide the header.
        {"byte-order mark", PickedFile{"x.csv", bom + "name,brand,price,hsn\nGhee,Amul,550,0405"}, "Imported 1 item(s)",
         1, "Ghee"},
        {"bad UTF-8 replaced", PickedFile{"x.csv", QByteArray("name,price\nCaf\xE9,5")}, "Imported 1 item(s)", 1,
         "Caf\xEF\xBF\xBD"},
        {"a server that refuses rows", PickedFile{"x.csv", QByteArray("name,price\nA,1\nB,2")},
         "Imported 1 item(s), 1 skipped", 2, "A", Reply::json(Json{{"success", 0}, {"message", "no"}})},
        // The server's answer after a notice its back end printed is read.
        {"an answer after a notice", PickedFile{"x.csv", QByteArray("name,price\nA,1")}, "Imported 1 item(s)", 1, "A",
         Reply::afterNotice(Json{{"success", 1}})},
        // Only plain numbers go as prices; the rows refused are named.
        {"prices that are not plain numbers",
         PickedFile{"x.csv", QByteArray("name,price\nShirt,\"1,299\"\nSaree,Rs 499\nKurta,499/-\nPen,10")},
         "Imported 1 item(s), 3 refused: the price is not a plain number (Shirt: 1,299; Saree: Rs 499; Kurta: 499/-)",
         1, "Pen"},
    };
    for (const auto &c : cases) {
        // Makes the request counts start afresh for this case; the wizard's own item count runs on
        // through the table.
        server.clearRequests();
        // Queued for one request, so in the refusing case row A gets the refusal and row B the
        // usual success: two sent, one imported, one skipped.
        if (c.firstReply) server.queueReply("add_item", *c.firstReply);
        picker.next = c.file;
        press(wizard.data(), "importCsv");
        if (*c.message) {
            EXPECT_TRUE(waitForMessage(c.message)) << c.what;
        } else {
            // A cancelled picker gives no signal to wait for, so the event loop is turned a few
            // times to let a stray message show up before the counters are compared.
            for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
            EXPECT_EQ(shownMessages, seenMessages) << c.what;
        }
        const auto items = server.requestsTo("add_item");
        EXPECT_EQ(items.size(), c.items) << c.what;
        if (!items.empty()) {
            EXPECT_EQ(items[0].field("dish_name"), QString::fromUtf8(c.firstName)) << c.what;
        }
        EXPECT_TRUE(server.requestsTo("add_category").empty()) << c.what;
    }
    // Left from the last case: of its four rows Pen alone had a plain price and was sent.
    EXPECT_EQ(server.requestsTo("add_item").size(), 1u);
    // The BOM file's brand and HSN went along.
    EXPECT_EQ(wizard->itemsAdded(), 5);

    // An unreachable server: every row is skipped, and said so.
    net.setOffline();
    // Toys is unknown to the outlet, so its category would have to be created first, while Grocery
    // is known. Offline, both rows end as skipped.
    picker.next = PickedFile{"x.csv", QByteArray("name,category,price\nA,Toys,1\nB,Grocery,2")};
    press(wizard.data(), "importCsv");
    EXPECT_TRUE(waitForMessage("Imported 0 item(s), 2 skipped"));
}

// An add whose answer was lost may have created the item: adding it again,
// by hand or by a CSV import, reads an item with a barcode back (the server
// has it: it is counted, not created twice) and asks for one without.
TEST_F(WizardTest, AnAddWithoutAnAnswerIsNotCreatedTwice)
{
    categories = Json::array({category("1", "Grocery")});
    open(1);
    toItems();
    const QString lost = QStringLiteral("Adding the item got no answer: the server may have recorded it. Check before trying again.");
    const QString lostRows =
        QStringLiteral("Imported 0 item(s), 1 got no answer and may be on the server: check them before importing again");
    // Crosses the two ways of adding with and without a barcode. The barcode decides the second
    // attempt: with one the wizard can look for itself, without one it has to ask.
    const struct {
        const char *what;
        bool csv;
        const char *name;
        const char *barcode; // "" for none: the cashier is asked
        const char *againSaid; // "" for nothing said
    } cases[] = {
        {"by hand, with a barcode", false, "Ink", "8901", "Added \"Ink\" (1 total)"},
        {"by hand, without one", false, "Cap", "", ""},
        {"CSV, with a barcode", true, "Glue", "8902", "Imported 1 item(s)"},
        {"CSV, without one", true, "Tape", "", ""},
    };
    // A gateway's page or an empty body is as lost as no answer: a row
    // answered so is not "skipped", or importing the file again makes it twice.
    int round = 0;
    for (const auto &[lostName, lostReply] : Reply::lostAnswers()) {
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(lostName) + ", " + c.what);
        ++round;
        // Each round its own item: a mark left open by "no" is that item's.
        const QByteArray name = c.name + QByteArray::number(round);
        const QByteArray barcode = *c.barcode ? c.barcode + QByteArray::number(round) : QByteArray();
        server.clearRequests();
        // Drops a "no" that a barcode round queued and did not use, and the list of opened
        // dialogs; otherwise the question from round 2 would still be found in round 3, where none
        // may open.
        DialogScript::clear();
        server.setReply("add_item", lostReply);
        // Used for both attempts, so the second is the same item entered again and not a new one.
        const auto attempt = [&] {
            if (c.csv) {
                picker.next = PickedFile{"x.csv", QByteArray("name,price,barcode\n") + name + ",20," + barcode};
                press(wizard.data(), "importCsv");
            } else {
                type(wizard.data(), "itemName", QString::fromUtf8(name));
                type(wizard.data(), "price", "20");
                type(wizard.data(), "barcode", QString::fromUtf8(barcode));
                press(wizard.data(), "addItem");
            }
        };
        attempt();
        EXPECT_TRUE(waitForMessage(c.csv ? lostRows : lost));
        ASSERT_EQ(server.requestsTo("add_item").size(), 1u);

        // Again: the server holds the item under its barcode; without one
        // the cashier says not to send.
        server.setReply("add_item", Reply::json(Json{{"success", 1}}));
        server.setReply("get_item_by_barcode",
                        Reply::json(Json{{"success", 1}, {"item", Json{{"dishid", "40"}, {"dishname", name.constData()}}}}));
        // Queued for every case, though only those without a barcode may use it; the barcode cases
        // check below that the question was not opened.
        DialogScript::push("TrevkoQuestionDialog", QVariant(QStringLiteral("no")));
        QString said = QString::fromUtf8(c.againSaid);
        // Fits the table's text to this round. In round 5, the first by hand under the second lost
        // answer, "Ink" becomes "Ink5" and the total 3, as the two barcode cases of the first four
        // rounds were counted.
        said.replace(QString::fromUtf8(c.name), QString::fromUtf8(name))
            .replace("(1 total)", QString("(%1 total)").arg(wizard->itemsAdded() + 1));
        attempt();
        if (*c.barcode) {
            EXPECT_TRUE(waitForMessage(said));
            // One read by barcode settles it: the item is found and counted, and the add is not
            // sent again.
            EXPECT_EQ(server.requestsTo("get_item_by_barcode").size(), 1u);
            EXPECT_FALSE(DialogScript::opened().contains("TrevkoQuestionDialog"));
        } else {
            ASSERT_TRUE(testenv::waitUntil([] { return DialogScript::opened().contains("TrevkoQuestionDialog"); }));
            ASSERT_TRUE(testenv::waitUntil([&] { return !wizard->isBusy(); }));
            // Answered with "no", the row keeps its open state, so the import reports it as
            // unanswered once more. By hand the refusal leaves no message to wait for.
            if (c.csv) EXPECT_TRUE(waitForMessage(lostRows));
        }
        // Still the first attempt's request: the requests were cleared at the start of the round
        // and the second attempt added none.
        EXPECT_EQ(server.requestsTo("add_item").size(), 1u);
    }
    }
    // Two of the four cases have a barcode and are counted, once for each kind of lost answer;
    // those without one are never counted.
    EXPECT_EQ(wizard->itemsAdded(), 2 * int(Reply::lostAnswers().size()));
}

// A category add whose answer was lost, with the list read after it refused,
// may be on the server though the wizard does not list it: the next
// Continue or import reads the list back before adding it again.
TEST_F(WizardTest, ACategoryAddWithoutAnAnswerIsNotCreatedTwice)
{
    open(0);
    // Counts in the server's own store rather than in the wizard's list, so a category created
    // twice would show even if the wizard listed it once.
    const auto named = [&](const char *name) {
        int n = 0;
        for (const Json &c : categories) n += c["cuisine_name"] == name;
        return n;
    };
    const struct {
        const char *what;
        const char *name;
        std::function<void()> send;
    } roads[] = {
        {"Continue", "Dairy",
         [&] {
             // The first send starts on Categories; the second finds the wizard on Items and has
             // to go back before it can continue.
             if (wizard->currentStep() != 0) press(wizard.data(), "back");
             press(wizard.data(), "continueCategories");
             ASSERT_TRUE(testenv::waitUntil([&] { return wizard->currentStep() == 1 && !wizard->isBusy(); }));
         }},
        {"CSV import", "Toys",
         [&] {
             picker.next = PickedFile{"x.csv", QByteArray("name,category,price\nBall,Toys,5")};
             // Taken before the press, so that the wait ends on this import's message and not on
             // an earlier one. The text is left open because the two sends may end differently.
             const int said = shownMessages;
             press(wizard.data(), "importCsv");
             // An import always ends with its count.
             ASSERT_TRUE(testenv::waitUntil([&] { return shownMessages > said && !wizard->isBusy(); }));
         }},
    };
    // Picked once for both sends: the choice survives the way to Items and back, and picking it
    // again would deselect it.
    choosePresets({"Dairy"});
    for (const auto &r : roads) {
        SCOPED_TRACE(r.what);
        server.clearRequests();
        // Together these leave the wizard in doubt: the server stores the category but its answer
        // is lost, and the list read that could have shown it is refused.
        addCategoryReply = Reply::dropped();
        listRefusals = 1;
        r.send();
        ASSERT_EQ(server.requestsTo("add_category").size(), 1u);
        EXPECT_FALSE(std::any_of(wizard->serverCategories().begin(), wizard->serverCategories().end(),
                                 [&](const CuisinePojo &c) { return c.cuisineName == QString(r.name); }));

        // The server works normally again, so a repeated add would succeed and create a duplicate.
        // Staying at one request shows that the list was read first.
        addCategoryReply = Reply::json(Json{{"success", 1}});
        r.send();
        EXPECT_EQ(server.requestsTo("add_category").size(), 1u);
        EXPECT_EQ(named(r.name), 1);
        EXPECT_TRUE(std::any_of(wizard->serverCategories().begin(), wizard->serverCategories().end(),
                                [&](const CuisinePojo &c) { return c.cuisineName == QString(r.name); }));
    }
}

TEST_F(WizardTest, CsvTemplateToTheClipboard)
{
    open(0);
    press(wizard.data(), "continueCategories");
    // With nothing picked and no categories at the outlet, Continue stays on the first step with a
    // message, so the step is set directly. waitForMessage() looks at the latest message, which is
    // the template's.
    wizard->setStep(1);
    press(wizard.data(), "copyTemplate");
    EXPECT_TRUE(waitForMessage("CSV template copied \u2014 paste into Excel/Sheets, fill, save as .csv"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), storesetup::csvTemplate());
    EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith("name,category,price,stock,barcode,brand,hsn\n"));
}

TEST_F(WizardTest, StartBillingStoresTheSwitchAndStartsTheDownload)
{
    categories = Json::array({category("1", "Dairy")});
    // Set to false first, so that the true read at the end can come only from the wizard.
    KeyConst::saveVal("retail_onboarding_done", false);
    open(1);
    toItems();
    press(wizard.data(), "continueItems");
    // One category takes the singular; the Skip test has two and checks the plural.
    EXPECT_EQ(wizard->findChild<QLabel *>("doneText")->text(), "You added 1 category and 0 item(s).");
    press(wizard.data(), "startBilling");
    ASSERT_TRUE(testenv::waitUntil([&] { return finished; }));
    // The outer optional shows that the wizard returned, the inner true that it was left through
    // Start billing.
    EXPECT_EQ(result, std::optional<std::optional<bool>>(true));
    EXPECT_EQ(downloads, 1);
    EXPECT_TRUE(KeyConst::retriveVal("retail_onboarding_done"));
    // The wizard has taken itself off the navigator, leaving the one page beneath it.
    EXPECT_EQ(nav.depth(), 1);
}

// The other way out: the set-up counts as done here too, but the result is false and the download
// callback is not run.
TEST_F(WizardTest, SkipStoresTheSwitchAndStartsNothing)
{
    categories = Json::array({category("1", "Dairy"), category("2", "Bakery")});
    KeyConst::saveVal("retail_onboarding_done", false);
    open(2);
    toItems();
    press(wizard.data(), "continueItems");
    EXPECT_EQ(wizard->findChild<QLabel *>("doneText")->text(), "You added 2 categories and 0 item(s).");
    press(wizard.data(), "skip");
    ASSERT_TRUE(testenv::waitUntil([&] { return finished; }));
    EXPECT_EQ(result, std::optional<std::optional<bool>>(false));
    EXPECT_EQ(downloads, 0);
    EXPECT_TRUE(KeyConst::retriveVal("retail_onboarding_done"));
}

TEST_F(WizardTest, ScreenshotsOfEachStep)
{
    categories = Json::array({category("1", "Grocery"), category("2", "Dairy")});
    open(2);
    choosePresets({"Grocery", "Bakery", "Snacks"});
    addCustom("Organic Produce");
    // The picked chips blend to their colours first.
    const ItemMasterChip picked(QStringLiteral("x"), true, {});
    auto *bakery = wizard->findChild<ItemMasterChip *>("preset3");
    // Compared with a chip built in the picked state. A shot taken during the blend would differ
    // from run to run.
    EXPECT_TRUE(testenv::waitUntil([&] { return bakery->fillColor() == picked.fillColor(); }));
    shoot("wizard_categories");
    toItems();
    type(wizard.data(), "itemName", "Basmati Rice 1kg");
    type(wizard.data(), "price", "120");
    type(wizard.data(), "stock", "40");
    shoot("wizard_items");
    // The prompt is started but not awaited, so it stays open for the shot. It is then closed
    // without a value, and its task run to the end before the wizard is used again.
    auto prompt = wizard->_promptBarcode();
    shoot("wizard_scan");
    DialogHost::topmost(nullptr)->closeWith(std::nullopt);
    testenv::run(std::move(prompt));
    press(wizard.data(), "continueItems");
    shoot("wizard_done");
    // The last shot shows the first step again in a narrow window, with the choices made at the
    // start.
    window.resize(700, 900);
    wizard->setStep(0);
    shoot("wizard_categories_narrow");
}
