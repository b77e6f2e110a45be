// A new business in the demo: the store set-up wizard against a demo outlet
// that has just been set up (--new-store), whose categories and items then
// come down with the master-data download, and the brand sign-up with the
// demo's city search.

#include "apis/api_service.h"
#include "database/db_cuisine.h"
#include "database/db_dishes.h"
#include "database/key_const.h"
#include "helper/app_localizations.h"
#include "platform/file_picker.h"
#include "rules/store_setup.h"
#include "screens/home/home_screen.h"
#include "services/pending_count_service.h"
#include "services/upload_order_service.h"
#include "services/waiter_service.h"
#include "screens/home/onboarding_wizard.h"
#include "screens/login/sign_up_screen.h"
#include "support/demo_outlet_process.h"
#include "support/fake_connectivity.h"
#include "support/fake_device_info.h"
#include "support/recording_feedback.h"
#include "support/test_env.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/item_master_theme.h"
#include "ui/common/routegenerator.h"
#include "ui/common/trevko_text_field.h"
#include "ui/dialog/sync_dialog.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QMainWindow>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using Json = nlohmann::ordered_json;

// The key the demo outlet's place search answers to. The last test shows that another key is
// refused.
constexpr const char *kDemoPlacesKey = "demo-places-key-0000000000000000000000";

// Puts itself in as the program's file picker and takes itself out when destroyed, so it has to
// live until the wizard's import is over.
class TemplatePicker final : public FilePicker {
public:
    TemplatePicker() { FilePicker::install(this); }
    ~TemplatePicker() override { FilePicker::install(nullptr); }
    // Answers at once with the app's own CSV template, whatever the parent or the filters, so the
    // import runs without a file dialog.
    QCoro::Task<std::optional<PickedFile>> pickFile(QWidget *, QStringList) override
    {
        co_return PickedFile{QStringLiteral("items.csv"), storesetup::csvTemplate().toUtf8()};
    }
};

void click(QWidget *where, const char *name)
{
    auto *b = where->findChild<QAbstractButton *>(QString::fromLatin1(name));
    ASSERT_NE(b, nullptr) << name;
    b->click();
}

// Sends key presses instead of setting the text, so the field sees the same edits as from a person
// typing.
void fill(QWidget *where, const char *field, const QString &text)
{
    auto *f = where->findChild<TrevkoBoxedField *>(QString::fromLatin1(field));
    ASSERT_NE(f, nullptr) << field;
    QTest::keyClicks(f->findChild<QLineEdit *>(), text);
}

// The tests here start without a signed-in till: each calls outlet() for a process and the saved
// ids, then opens its screen over a blank base page. Dialogs are either answered from DialogScript
// or driven directly.
class DemoOnboarding : public ::testing::Test {
protected:
    void SetUp() override
    {
        api::setConsoleSink([](const QString &) {});
        if (!AppLocalizations::isInitialized()) AppLocalizations::init();
        // Scripted answers are shared by the program. Clearing them here and in TearDown keeps an
        // unused answer from reaching another test's dialog.
        DialogScript::clear();
        window.resize(1280, 800);
        window.setCentralWidget(&nav);
        Navigator::setRoot(&nav);
        window.show();
        // The page pushed here stays at the bottom, under the screen being tested. Its task is
        // kept in the fixture because it ends only when the page is popped.
        base.emplace(nav.push(std::make_unique<QWidget>()));
    }
    void TearDown() override
    {
        // The order matters: dialogs close first, then the pages are popped, and events run after
        // each step so that waiting coroutines finish while the navigator is still there.
        for (DialogHost *h : DialogHost::openHosts()) h->closeWith(std::nullopt);
        QCoreApplication::processEvents();
        while (nav.depth() > 0) nav.pop();
        QCoreApplication::processEvents();
        Navigator::setRoot(nullptr);
        window.takeCentralWidget();
        DialogScript::clear();
        api::setConsoleSink({});
        // The environment belongs to the whole process, so the address set by the sign-up test
        // must not reach the next one.
        qunsetenv("VELNAPOS_PLACES_URL");
    }
    // Starts an outlet and saves the ids a signed-in till would have, as no test here goes through
    // the login. The start is checked with EXPECT because ASSERT can't be used in a function that
    // returns a value.
    std::unique_ptr<DemoOutletProcess> outlet(QStringList args = {})
    {
        auto p = std::make_unique<DemoOutletProcess>(std::move(args));
        EXPECT_TRUE(p->start()) << p->errors().toStdString();
        p->installAsApiBase();
        KeyConst::saveString("rest_id", QStringLiteral("101"));
        KeyConst::saveString("rest_uniq_id", QStringLiteral("demo-101"));
        KeyConst::saveString("brand_id", QStringLiteral("11"));
        KeyConst::saveString("waiterid", QStringLiteral("7"));
        KeyConst::saveVal("lowstock_alert", false);
        return p;
    }

    FakeConnectivity net;
    RecordingFeedback feedback;
    FakeDeviceInfo device{QStringLiteral("SHOP-PC")};
    std::optional<QCoro::Task<std::any>> base;
    QMainWindow window;
    Navigator nav;
};

} // namespace

TEST_F(DemoOnboarding, ANewStoresFirstDownloadIsEmptyButComplete)
{
    auto shop = outlet({"--new-store"});
    // Without a navigator root the download can't go on to open the home screen. The root is put
    // back before TearDown needs it.
    Navigator::setRoot(nullptr);
    SyncDialog dlg(false, false, QStringLiteral("all"));
    ASSERT_TRUE(testenv::run(dlg.run(), 60000)) << shop->errors().toStdString();
    Navigator::setRoot(&nav);
    // A catalogue without items: the home screen offers the store set-up.
    EXPECT_EQ(DBDishes::getDishCount(), 0);
    EXPECT_EQ(DBCuisine::getCuisineCount(), 0);
    // Both counts are 0 and yet there is a catalogue: a finished download counts even when it
    // brought nothing, which sets a new store apart from a till that has never downloaded.
    EXPECT_TRUE(HomeScreen::hasCatalogue());
    EXPECT_FALSE(KeyConst::retriveVal("retail_onboarding_done"));
}

// The totals follow from the steps: two presets and two new categories from the template make 4,
// and three imported items and one typed item make 4.
TEST_F(DemoOnboarding, ANewStoreIsSetUpAndItsCatalogueComesDown)
{
    auto shop = outlet({"--new-store"});
    TemplatePicker picker;
    // The outer optional tells whether the wizard has returned, the inner one holds its answer. A
    // wizard closed without an answer can so be told from one still open.
    std::optional<std::optional<bool>> result;
    int downloads = 0;
    // The coroutine reaches its captures through the lambda object, so run has to stay a named
    // variable that outlives the task.
    auto run = [&]() -> QCoro::Task<void> {
        std::function<void()> onDone = [&downloads] { ++downloads; };
        result = co_await OnboardingWizard::open(onDone);
    };
    // The task starts running when it is called, so the wizard is already the top page on the next
    // line.
    auto task = run();
    QPointer<OnboardingWizard> wizard = qobject_cast<OnboardingWizard *>(nav.topPage());
    ASSERT_NE(wizard, nullptr);
    // Set up before the first click, since a spy misses earlier signals. The count runs on: 1
    // after the import, 2 after the typed item.
    QSignalSpy messages(wizard.data(), &OnboardingWizard::messageShown);
    const QStringList &presets = storesetup::presetCategories();
    // The buttons are named by position in the preset list, so the index is looked up and a
    // reordered list does no harm. The first preset is preset0.
    for (const char *name : {"Grocery", "Dairy"})
        click(wizard, QString("preset%1").arg(presets.indexOf(name)).toLatin1().constData());
    click(wizard, "continueCategories");
    // The next step must be showing and the wizard idle, so the two categories have been sent
    // before the list from the server is counted.
    ASSERT_TRUE(testenv::waitUntil([&] { return wizard->currentStep() == 1 && !wizard->isBusy(); }, 15000))
        << shop->errors().toStdString();
    ASSERT_EQ(wizard->serverCategories().size(), 2u);

    // The template: Clothing and Stationery are new, Grocery is there.
    click(wizard, "importCsv");
    ASSERT_TRUE(testenv::waitUntil([&] { return messages.count() == 1; }, 15000));
    EXPECT_EQ(messages.back().value(0).toString(), "Imported 3 item(s)");
    EXPECT_EQ(wizard->serverCategories().size(), 4u);

    fill(wizard, "itemName", "Paneer 200g");
    fill(wizard, "price", "90");
    fill(wizard, "stock", "12");
    click(wizard, "addItem");
    ASSERT_TRUE(testenv::waitUntil([&] { return messages.count() == 2; }, 15000));
    EXPECT_EQ(messages.back().value(0).toString(), "Added \"Paneer 200g\" (4 total)");
    click(wizard, "continueItems");
    click(wizard, "startBilling");
    ASSERT_TRUE(testenv::waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(*result, std::optional<bool>(true));
    EXPECT_EQ(downloads, 1);

    // What the wizard made is what the till downloads (without opening the
    // home screen the download ends with).
    Navigator::setRoot(nullptr);
    SyncDialog dlg(false, false, QStringLiteral("all"));
    ASSERT_TRUE(testenv::run(dlg.run(), 60000)) << shop->errors().toStdString();
    Navigator::setRoot(&nav);
    EXPECT_EQ(DBCuisine::getCuisineCount(), 4);
    EXPECT_EQ(DBDishes::getDishCount(), 4);
    // Looked up by a barcode from the template, to show that name, category and brand come through
    // the import, the outlet and the download unchanged.
    const std::optional<DishPojo> rice = DBDishes::getItemByBarcode(&window, QStringLiteral("8901234567890"));
    ASSERT_TRUE(rice);
    EXPECT_EQ(rice->dishname.value_or(QString()), "Basmati Rice 1kg");
    EXPECT_EQ(rice->cusinenm.value_or(QString()), "Grocery");
    EXPECT_EQ(rice->brand.value_or(QString()), "Golden Harvest");
}

TEST_F(DemoOnboarding, ABrandSignsUpWithACityFromTheDemoSearch)
{
    auto shop = outlet();
    // Set before the sign-up screen opens, so that its city search goes to the demo outlet.
    qputenv("VELNAPOS_PLACES_URL", (shop->baseUrl() + "maps/api/place/").toUtf8());
    KeyConst::saveString("places_api_key", QString::fromLatin1(kDemoPlacesKey));
    // The same brand signs up twice against one outlet: the first time it is new, the second time
    // the outlet knows it.
    for (const char *expected : {"new", "existing"}) {
        SCOPED_TRACE(expected);
        auto page = nav.pushNamed(QStringLiteral("SignUp"));
        QPointer<SignUpScreen> screen = qobject_cast<SignUpScreen *>(nav.topPage());
        ASSERT_NE(screen, nullptr);
        ASSERT_TRUE(testenv::waitUntil([&] { return !screen->types().empty(); }, 15000));
        fill(screen, "brandName", "Leaf Mart");
        fill(screen, "email", "owner@leafmart.in");
        fill(screen, "phone", "9845012345");
        fill(screen, "contactName", "Asha Rao");
        fill(screen, "address", "12 Market Road");
        // The call opens the search dialog and waits for it, so its task is held here and run to
        // the end only after a city has been picked.
        auto place = screen->getplace();
        PlacesSearchDialog *search = nullptr;
        ASSERT_TRUE(testenv::waitUntil([&] {
            DialogHost *h = DialogHost::topmost(nullptr);
            search = h ? qobject_cast<PlacesSearchDialog *>(h->content()) : nullptr;
            return search != nullptr;
        }));
        QTest::keyClicks(search->searchField(), "pun");
        ASSERT_TRUE(testenv::waitUntil([&] { return search->suggestions().size() == 1; }, 15000));
        search->pick(0);
        testenv::run(std::move(place));
        EXPECT_EQ(screen->form().latitude, "18.5204303");
        EXPECT_EQ(screen->values().city, "Pune");
        // Both answers are queued before send() asks, in the order the dialogs come up.
        DialogScript::push("ConfirmationAlert", QVariant(QStringLiteral("yes")));
        DialogScript::push("SignUpSuccess", std::nullopt);
        testenv::run(screen->send());
        // With no answer left over, the success dialog did come up.
        EXPECT_FALSE(DialogScript::hasPending("SignUpSuccess"));
        // The outlet notes each sign-up on its error output, together with whether the brand was
        // new or existing.
        ASSERT_TRUE(testenv::waitUntil([&] { return shop->errors().contains(QString("owner@leafmart.in, ") + expected); }));
        // The screen must be gone before the next round opens another one.
        ASSERT_TRUE(testenv::waitUntil([&] { return screen.isNull(); }));
    }
}

// Uses plain requests without a screen. The same three letters find one city when limited to one
// country and nothing when limited to the other, so the country filter is covered as well as the
// key.
TEST_F(DemoOnboarding, TheDemoSearchAnswersOnlyItsKey)
{
    auto shop = outlet();
    const auto denied = shop->get("maps/api/place/autocomplete/json?input=pun&key=other").json();
    EXPECT_EQ(denied["status"], "REQUEST_DENIED");
    const auto found = shop->get(QString("maps/api/place/autocomplete/json?input=dub&components=country%3Aae&key=") +
                                 kDemoPlacesKey)
                           .json();
    ASSERT_EQ(found["predictions"].size(), 1u);
    EXPECT_EQ(found["predictions"][0]["description"], "Dubai, United Arab Emirates");
    const auto none = shop->get(QString("maps/api/place/autocomplete/json?input=dub&components=country%3Ain&key=") +
                                kDemoPlacesKey)
                          .json();
    EXPECT_EQ(none["status"], "ZERO_RESULTS");
}
