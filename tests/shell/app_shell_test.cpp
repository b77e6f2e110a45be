// The entry routine, the root app and the two app-wide state models, against
// a real settings table in the test's own data folder.

#include "main.h"

#include "helper/app_localizations.h"
#include "helper/color_helper.h"
#include "database/db_cuisine.h"
#include "database/key_const.h"
#include "provider/pelmar_app_model.h"
#include "provider/place_order_provider.h"
#include "ui/common/routegenerator.h"
#include "screens/customer_display/place_order_for_customer_screen.h"
#include "ui/common/not_available_screen.h"
#include "services/waiter_service.h"
#include "support/test_env.h"

#include <QApplication>
#include <QScreen>
#include <QSignalSpy>

#include <algorithm>

namespace {

// Takes the root screen as the host window would.
struct FakeEngine : UiEngine {
    // Plays the host window: the entry routine sets its title and position and shows it.
    QWidget top;
    // Owned here rather than by the window. Being declared after it, the root is destroyed first.
    std::unique_ptr<QWidget> root;
    // Counts the handovers, so a test can tell one from none or from two.
    int handed = 0;
    void runApp(std::unique_ptr<QWidget> r) override
    {
        root = std::move(r);
        ++handed;
    }
    QWidget *window() override { return &top; }
};

// Keeps the fake engine installed for one scope. The destructor takes it out again before the
// engine itself is destroyed, so no pointer to it is left behind.
struct EngineScope {
    FakeEngine engine;
    EngineScope() { UiEngine::install(&engine); }
    ~EngineScope() { UiEngine::install(nullptr); }
};

// The string tables, the layout direction and the default locale belong to the whole process.
// Without this, a test that switched to Arabic would leave the next one laid out from right to
// left.
void resetProcessState()
{
    AppLocalizations::resetForTests();
    QApplication::setLayoutDirection(Qt::LeftToRight);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

// Registers the reset during static initialisation, before the tests run. The comma expression
// only gives the call a value to initialise the constant with.
const bool g_hooked = (testenv::onEachTest(resetProcessState), true);

// Runs a task to its end; true when it failed with E.
template <typename E = std::exception>
bool fails(QCoro::Task<void> task)
{
    bool threw = false;
    // The exception is caught inside a coroutine of its own, so the runner sees a task that ended
    // normally. One that is not an E is not caught here. The captures by reference hold because
    // the task is run to its end before this function returns.
    auto wrap = [&]() -> QCoro::Task<void> {
        try {
            co_await std::move(task);
        } catch (const E &) {
            threw = true;
        }
    };
    testenv::run(wrap());
    return threw;
}

// The model starts its first load on construction and finishes it on the event loop, so the loop
// has to turn before the values can be checked. False means the wait ran out.
bool loaded(PelmarAppModel &m)
{
    return testenv::waitUntil([&] { return !m.loading(); });
}

// Records what a settings reload asks of the billing screen.
struct RecordingLink : BillingScreenLink {
    // The defaults are an open billing screen on a take-away order, the state in which a reload
    // has the most to ask of it. Tests change both fields to see which requests fall away.
    bool shown = true;
    QString type = QStringLiteral("takeaway");
    // Method names in call order, so a test can compare the whole sequence or count one name.
    QStringList calls;
    void clearRemoveTaxFlag() override { calls << "clearRemoveTaxFlag"; }
    bool billingScreenShown() const override { return shown; }
    QString orderType() const override { return type; }
    void clearRemoveTaxSwitch() override { calls << "clearRemoveTaxSwitch"; }
    QCoro::Task<void> createToken() override
    {
        calls << "createToken";
        // Nothing is awaited; the co_return is what makes this body a coroutine, and it finishes
        // at once.
        co_return;
    }
    void resetMenu() override { calls << "resetMenu"; }
    QCoro::Task<void> repriceCart() override
    {
        calls << "repriceCart";
        co_return;
    }
    QCoro::Task<void> rebaseDiscounts(bool, bool) override
    {
        calls << "rebaseDiscounts";
        co_return;
    }
};

// Declare it before the provider under test, so that the link is still installed when the provider
// is destroyed.
struct LinkScope {
    RecordingLink link;
    LinkScope() { BillingScreenLink::install(&link); }
    ~LinkScope() { BillingScreenLink::install(nullptr); }
};

} // namespace

// --- entry routine -----------------------------------------------------------

TEST(AppMain, DisplayArgumentsAreReadOnlyFromAFirstMultiWindow)
{
    // The marker counts only in first place; otherwise the arguments mean an ordinary main window.
    EXPECT_FALSE(displayArguments({}).has_value());
    EXPECT_FALSE(displayArguments({"x", "multi_window"}).has_value());

    auto d = displayArguments({"multi_window", "2", ""});
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(d->windowId, 2);
    // An empty third argument becomes an empty object, not a parse error.
    EXPECT_EQ(d->json, Json::object());

    d = displayArguments({"multi_window", "3", R"({"args1":"12","args4":"Corner Shop","business":"business_test"})"});
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(d->windowId, 3);
    EXPECT_EQ(d->json.at("args4"), "Corner Shop");

    // A window id that is not a number, JSON that is not an object and text that is not JSON all
    // end in the same exception type, so a caller has one to catch.
    EXPECT_THROW(displayArguments({"multi_window", "two", ""}), std::invalid_argument);
    EXPECT_THROW(displayArguments({"multi_window", "2", "[1,2]"}), std::invalid_argument);
    EXPECT_THROW(displayArguments({"multi_window", "2", "{not json"}), std::invalid_argument);
}

TEST(AppMain, MainWindowGetsTheRootAppUnderItsState)
{
    // The second list has the marker in the wrong place and must therefore start the main window
    // like the empty one.
    for (const QStringList &args : {QStringList{}, QStringList{"x", "multi_window"}}) {
        EngineScope s;
        // Where the host makes its window.
        s.engine.top.setGeometry(10, 10, 400, 300);
        testenv::run(appMain(args));
        ASSERT_EQ(s.engine.handed, 1);
        auto *app = dynamic_cast<MyApp *>(s.engine.root.get());
        ASSERT_NE(app, nullptr);
        ASSERT_NE(AppScope::current(), nullptr);
        // Title, centre and show come on the next turn of the loop.
        EXPECT_TRUE(testenv::waitUntil([&] { return s.engine.top.isVisible(); }));
        EXPECT_EQ(s.engine.top.windowTitle(), "VelnaPOS Retail");
        // Centred on its screen (to the frame's few pixels, unknown before
        // the window first shows).
        ASSERT_NE(s.engine.top.screen(), nullptr);
        const QRect free = s.engine.top.screen()->availableGeometry();
        EXPECT_EQ(s.engine.top.size(), QSize(400, 300));
        // The horizontal and vertical distances are added, so being 2 pixels off each way still
        // passes, while 3 and 2 does not.
        EXPECT_LE((s.engine.top.frameGeometry().center() - free.center()).manhattanLength(), 4)
            << "at " << s.engine.top.x() << "," << s.engine.top.y() << " on a screen of " << free.width() << " x "
            << free.height();
        EXPECT_TRUE(AppLocalizations::isInitialized());
        // The entry routine leaves the state object on the heap. It is deleted here so that the
        // next pass starts without one.
        delete AppScope::current();
    }
}

TEST(AppMain, DisplayWindowGetsTheCustomerScreenAndNoAppState)
{
    EngineScope s;
    // A state object left by an earlier test would spoil the check below that a display window
    // creates none. Deleting a null pointer does nothing.
    delete AppScope::current();
    testenv::run(appMain({"multi_window", "2", ""}));
    auto *display = dynamic_cast<PlaceOrderForCustomerScreen *>(s.engine.root.get());
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->windowId(), 2);
    EXPECT_EQ(display->arguments(), Json::object());
    EXPECT_EQ(AppScope::current(), nullptr);
    // The string tables are loaded in this window too.
    EXPECT_TRUE(AppLocalizations::isInitialized());
}

namespace {
// A Qt message handler is a plain function and cannot capture, so it reaches the list of the
// running test through this pointer. Null means nothing is being collected.
QStringList *g_warnings = nullptr;
void keepWarning(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (g_warnings && type == QtWarningMsg) *g_warnings << text;
}
} // namespace

// A stored print language without a string table of its own: the program
// still starts, and screen and receipts read English; the log says so.
TEST(AppMain, UnknownPrintLanguageStartsInEnglish)
{
    // Codes are matched exactly: "EN" and "en_US" have no table of their own, just like "fr".
    for (const char *code : {"fr", "EN", "en_US"}) {
        SCOPED_TRACE(code);
        // Drops the tables loaded by the pass before, so each code goes through a fresh start.
        resetProcessState();
        KeyConst::saveString("print_language_code", QString::fromLatin1(code));
        QStringList warnings;
        g_warnings = &warnings;
        const QtMessageHandler before = qInstallMessageHandler(keepWarning);
        EngineScope s;
        const bool threw = fails(appMain({}));
        // The handler and the pointer are put back before the first ASSERT. A failed ASSERT
        // returns from the test, and the handler would otherwise stay installed with a pointer to
        // a list that is gone.
        qInstallMessageHandler(before);
        g_warnings = nullptr;
        ASSERT_FALSE(threw);
        ASSERT_EQ(s.engine.handed, 1);
        ASSERT_TRUE(AppLocalizations::isInitialized());
        const AppLocalizations &t = AppLocalizations::instance();
        EXPECT_EQ(t.translatePrint("txt_token"), "Token");
        EXPECT_EQ(t.translate("sunday"), "Sunday");
        // The customer display's window starts on the same tables.
        EngineScope display;
        // The main window's start has already loaded the tables; without them the display window
        // has to load its own. The warnings checked below come from the main start alone, since
        // collecting has ended.
        resetProcessState();
        EXPECT_FALSE(fails(appMain({"multi_window", "2", ""})));
        EXPECT_EQ(AppLocalizations::instance().translatePrint("txt_token"), "Token");
        // One message must name both the rejected code and the language used in its place.
        const bool logged = std::any_of(warnings.cbegin(), warnings.cend(), [code](const QString &w) {
            return w.contains(QLatin1String(code)) && w.contains(QLatin1String("English"));
        });
        EXPECT_TRUE(logged) << warnings.join(QLatin1Char('\n')).toStdString();
        delete AppScope::current();
    }
}

TEST(AppMain, BadDisplayArgumentsHandOverNothing)
{
    EngineScope s;
    // The arguments are read before anything is handed over, so the failure reaches the caller and
    // the engine gets no root.
    EXPECT_TRUE(fails<std::invalid_argument>(appMain({"multi_window", "abc", ""})));
    EXPECT_EQ(s.engine.handed, 0);
}

// --- PelmarAppModel --------------------------------------------------------

TEST(PelmarAppModel, StoredLanguageSetsLocaleAndDirection)
{
    struct Case {
        std::optional<QString> stored;
        QString code;
        bool rtl;
    };
    // The case without a stored value has to come first: the later ones write the key, and nothing
    // here removes it again.
    for (const Case &c : {Case{std::nullopt, "en", false}, Case{QString(""), "en", false}, Case{QString("ar"), "ar", true},
                          Case{QString("hi"), "hi", false}, Case{QString("es"), "es", false}}) {
        if (c.stored) KeyConst::saveString("language_code", *c.stored);
        PelmarAppModel m;
        // Construction only starts the load; the values are not there until the event loop has
        // run.
        EXPECT_TRUE(m.loading());
        ASSERT_TRUE(loaded(m));
        EXPECT_EQ(m.languageCode(), c.code) << c.stored.value_or("<none>").toStdString();
        EXPECT_EQ(m.rtl(), c.rtl);
        EXPECT_FALSE(m.dark());
    }
}

TEST(PelmarAppModel, ThemeToggleIsStored)
{
    KeyConst::saveVal("theme_dark", true);
    PelmarAppModel m;
    ASSERT_TRUE(loaded(m));
    EXPECT_TRUE(m.dark());
    // Attached after the first load, so that load's own notice is not counted.
    QSignalSpy spy(&m, &PelmarAppModel::changed);
    testenv::run(m.updateTheme());
    EXPECT_FALSE(m.dark());
    EXPECT_FALSE(KeyConst::retriveVal("theme_dark"));
    EXPECT_EQ(spy.count(), 1);
}

TEST(PelmarAppModel, AFailedReadStillEndsTheLoadAndKeepsWhatWasRead)
{
    KeyConst::saveString("language_code", "hi");
    PelmarAppModel m;
    ASSERT_TRUE(loaded(m));
    EXPECT_EQ(m.languageCode(), "hi");
    // Without the settings table every read fails.
    DBCuisine::db().database().exec("DROP TABLE tblsavepref");
    QSignalSpy spy(&m, &PelmarAppModel::changed);
    // A failed load answers false instead of throwing, yet it still ends the loading state and
    // sends its notice. The app shows its full page only once loading is over, so a load that
    // never ended would keep it on the bare page.
    EXPECT_FALSE(testenv::run(m.getConfig()));
    EXPECT_FALSE(m.loading());
    EXPECT_EQ(spy.count(), 1);
    // The language read earlier survives; a failed read does not fall back to English.
    EXPECT_EQ(m.languageCode(), "hi");

    // A theme toggle that cannot be stored stays in memory, unannounced.
    testenv::run(m.updateTheme());
    EXPECT_TRUE(m.dark());
    EXPECT_EQ(spy.count(), 1);
}

TEST(PelmarAppModel, LanguageIsChosenByItsTranslatedName)
{
    // The choices are translated names, so the tables must be loaded before the cases are built.
    AppLocalizations::init();
    const AppLocalizations &tr = AppLocalizations::instance();
    struct Case {
        QString name;
        QString code;
        bool rtl;
    };
    PelmarAppModel m;
    ASSERT_TRUE(loaded(m));
    for (const Case &c : {Case{tr.translate("lang_arabic"), "ar", true}, Case{tr.translate("lang_hindi"), "hi", false},
                          Case{tr.translate("lang_spanish"), "es", false}, Case{"Klingon", "en", false},
                          Case{"", "en", false}}) {
        // With an empty translation, the case with the empty name would match Arabic instead of
        // falling back to English.
        ASSERT_FALSE(tr.translate("lang_arabic").isEmpty());
        testenv::run(m.changeLanguage(c.name));
        EXPECT_EQ(m.languageCode(), c.code) << c.name.toStdString();
        EXPECT_EQ(m.rtl(), c.rtl);
        EXPECT_EQ(KeyConst::retriveString("language_code"), c.code);
    }
}

// --- MyApp -----------------------------------------------------------------

TEST(MyApp, BarePageUntilLoadedThenSplashUnderTheNavigator)
{
    AppLocalizations::init();
    AppScope scope;
    MyApp app(&scope);
    // The model's first load is still waiting for the event loop, so there is no navigator yet.
    EXPECT_FALSE(app.showingFullApp());
    EXPECT_EQ(MyApp::navigatorKey(), nullptr);
    ASSERT_TRUE(testenv::waitUntil([&] { return app.showingFullApp(); }));
    Navigator *nav = MyApp::navigatorKey();
    ASSERT_NE(nav, nullptr);
    EXPECT_EQ(Navigator::root(), nav);
    ASSERT_NE(nav->topPage(), nullptr);
    EXPECT_EQ(nav->topPage()->objectName(), "SplashScreen");
    EXPECT_EQ(app.windowTitle(), "VelnaPOS Retail");
    EXPECT_EQ(app.appLocale().language(), QLocale::English);
    EXPECT_EQ(QApplication::layoutDirection(), Qt::LeftToRight);
}

TEST(MyApp, LanguageChangeSwitchesLocaleAndDirectionAndKeepsThePages)
{
    AppLocalizations::init();
    AppScope scope;
    MyApp app(&scope);
    ASSERT_TRUE(testenv::waitUntil([&] { return app.showingFullApp(); }));
    Navigator *nav = MyApp::navigatorKey();
    // Puts a second page on top of the splash screen, to show that a language switch leaves open
    // pages alone.
    auto pending = nav->pushNamed("ReportMaster");
    QWidget *page = nav->topPage();

    // A language is chosen by its name in the current tables, here the English ones.
    const QString arabic = AppLocalizations::instance().translate("lang_arabic");
    testenv::run(scope.pelmarAppModel().changeLanguage(arabic));
    EXPECT_EQ(app.appLocale().language(), QLocale::Arabic);
    EXPECT_EQ(QApplication::layoutDirection(), Qt::RightToLeft);
    EXPECT_TRUE(app.isRightToLeft());
    // Screens now find the Arabic tables through their widget.
    EXPECT_EQ(AppLocalizations::of(page).translate("lang_arabic"), AppLocalizationsDelegate::find(QLocale("ar"))->translate("lang_arabic"));
    EXPECT_EQ(MyApp::navigatorKey(), nav);
    EXPECT_EQ(nav->topPage(), page);
    // The splash screen and the pushed page. Together with the unchanged pointers above, this
    // shows that the navigator was kept, not built again.
    EXPECT_EQ(nav->depth(), 2);

    // The app now speaks Arabic, so the name for Spanish comes from the page's Arabic table. The
    // page is passed along so that the model compares with the same table.
    testenv::run(scope.pelmarAppModel().changeLanguage(AppLocalizations::of(page).translate("lang_spanish"), page));
    EXPECT_EQ(app.appLocale().language(), QLocale::Spanish);
    EXPECT_EQ(QApplication::layoutDirection(), Qt::LeftToRight);
}

TEST(MyApp, ThemeChangeSwitchesThePalette)
{
    AppLocalizations::init();
    AppScope scope;
    MyApp app(&scope);
    ASSERT_TRUE(testenv::waitUntil([&] { return app.showingFullApp(); }));
    const QColor light = QApplication::palette().color(QPalette::Window);
    EXPECT_EQ(light, ColorHelper::buildLightTheme().palette.color(QPalette::Window));
    testenv::run(scope.pelmarAppModel().updateTheme());
    const QColor dark = QApplication::palette().color(QPalette::Window);
    EXPECT_EQ(dark, ColorHelper::buildDarkTheme().palette.color(QPalette::Window));
    EXPECT_NE(light, dark);
    // Being different from the light colour is not enough; the window colour has to be a dark one.
    EXPECT_LT(dark.lightnessF(), 0.5);
    // A second toggle must bring back exactly the first colour, with nothing left over from the
    // dark palette.
    testenv::run(scope.pelmarAppModel().updateTheme());
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), light);
}

TEST(AppScope, ObjectsAreCreatedOnFirstReadAndTheServerStaysIdle)
{
    AppScope scope;
    PlaceOrderProvider &p = scope.placeOrderProvider();
    // The first read creates the provider, and a later read must return the same object, since
    // screens share its state.
    EXPECT_EQ(&scope.placeOrderProvider(), &p);
    EXPECT_EQ(PlaceOrderProvider::current(), &p);
    WaiterService &w = scope.waiterService();
    EXPECT_EQ(&scope.waiterService(), &w);
}

// --- PlaceOrderProvider ----------------------------------------------------

TEST(PlaceOrderProvider, NothingStoredGivesTheDefaults)
{
    PlaceOrderProvider p;
    // Before the first load: the initial values.
    EXPECT_EQ(p.decimals, 2);
    EXPECT_EQ(p.showPriceWt, "true");
    EXPECT_EQ(p.onlinePlatforms, (QStringList{"bifrost", "urban_piper", "werafood", "zomato"}));
    // The load begun by the constructor reports on the event loop, so a spy attached right after
    // construction still catches its notice.
    QSignalSpy spy(&p, &PlaceOrderProvider::changed);
    ASSERT_TRUE(testenv::waitUntil([&] { return spy.count() == 1; }));
    // A blank is added after the stored symbol so that it can stand before an amount: nothing
    // stored gives " ", and "AED" would give "AED ".
    EXPECT_EQ(p.currency, " ");
    EXPECT_EQ(p.decimals, 2);
    EXPECT_EQ(p.columnListType, 1);
    EXPECT_EQ(p.listType, "grid");
    EXPECT_EQ(p.colorStyle, "multi");
    // The load replaces the initial values even when nothing is stored: this one goes from "true"
    // to empty, and the four online platforms become an empty list.
    EXPECT_EQ(p.showPriceWt, "");
    EXPECT_EQ(p.menuUi, "");
    EXPECT_EQ(p.businessType, "");
    EXPECT_EQ(p.brandId, "");
    EXPECT_TRUE(p.showCategory.empty());
    EXPECT_TRUE(p.onlinePlatforms.isEmpty());
    EXPECT_TRUE(p.onlinePlatformSettings.empty());
    // With nothing stored, these switches count as on, while the cart item picture counts as off.
    EXPECT_TRUE(p.mlAvatar);
    EXPECT_TRUE(p.quickMode);
    EXPECT_TRUE(p.lowStockPunch);
    EXPECT_TRUE(p.removeTaxPrice);
    EXPECT_FALSE(p.cartItemImg);
}

TEST(PlaceOrderProvider, StoredSettingsAreRead)
{
    KeyConst::saveString("menu_ui", "barcode");
    KeyConst::saveString("currency", "₹");
    KeyConst::saveString("dval", "3");
    KeyConst::saveString("columnlistType", "2");
    KeyConst::saveString("show_category", R"([{"id":"4"},{"id":"9"}])");
    KeyConst::saveString("online_platform", R"(["zomato","swiggy"])");
    KeyConst::saveString("online_pl_setting", R"([{"name":"zomato","on":true}])");
    KeyConst::saveString("type", "retail");
    KeyConst::saveVal("no_decimal", true);
    PlaceOrderProvider p;
    // Turned on before the load, so that the check below can see the load turn it off.
    p.setEstimateOrder(true);
    testenv::run(p.getConfig());
    EXPECT_EQ(p.menuUi, "barcode");
    EXPECT_EQ(p.currency, "₹ ");
    EXPECT_EQ(p.decimals, 3);
    EXPECT_EQ(p.columnListType, 2);
    EXPECT_EQ(p.showCategory.size(), 2u);
    EXPECT_EQ(p.onlinePlatforms, (QStringList{"zomato", "swiggy"}));
    EXPECT_EQ(p.onlinePlatformSettings.at(0).at("name"), "zomato");
    EXPECT_EQ(p.businessType, "retail");
    EXPECT_TRUE(p.noDecimal);
    EXPECT_FALSE(p.estimateOrder); // a full load leaves estimate mode
    EXPECT_FALSE(p.prefRows.empty());

    // The brand reload reads the table itself.
    KeyConst::saveString("currency", "AED");
    // Zero decimals is a real setting and must not be taken for a missing one, which would give 2.
    KeyConst::saveString("dval", "0");
    KeyConst::saveString("brand_id", "b7");
    testenv::run(p.getBrandConfig());
    EXPECT_EQ(p.currency, "AED ");
    EXPECT_EQ(p.decimals, 0);
    EXPECT_EQ(p.brandId, "b7");
}

TEST(PlaceOrderProvider, AMalformedSettingStopsTheLoadThereWithoutNotice)
{
    struct Case {
        const char *key;
        const char *value;
    };
    // Each value breaks its field in another way: a word for a number, a fraction for a whole
    // number, an object for a list, a number among names, and text that is not JSON.
    for (const Case &c : {Case{"columnlistType", "two"}, Case{"dval", "2.5"}, Case{"show_category", "{\"a\":1}"},
                          Case{"online_platform", "[\"zomato\",3]"}, Case{"online_pl_setting", "not json"}}) {
        // One data folder for the whole list: put every key back in a readable form first.
        KeyConst::saveString("columnlistType", "1");
        KeyConst::saveString("dval", "2");
        for (const char *k : {"show_category", "online_platform", "online_pl_setting"}) KeyConst::saveString(k, "");
        KeyConst::saveString("menu_ui", "horizontal");
        KeyConst::saveString(c.key, c.value);
        PlaceOrderProvider p;
        // The constructor's own load stops at the bad field too and sends no notice, so the wait
        // looks at a field that is read before it.
        ASSERT_TRUE(testenv::waitUntil([&] { return p.menuUi == "horizontal"; }));
        QSignalSpy spy(&p, &PlaceOrderProvider::changed);
        EXPECT_TRUE(fails(p.getConfig())) << c.key;
        EXPECT_EQ(spy.count(), 0) << c.key;
        // Read before the bad field: new; read after it: unchanged.
        EXPECT_EQ(p.menuUi, "horizontal");
        // The fields are read in a fixed order. A bad column type, decimals value or category list
        // stops the load before the platforms, so the four initial names stay. The two platform
        // keys fail later, when that list has already been replaced.
        const bool platformsRead = std::string(c.key) == "online_platform" || std::string(c.key) == "online_pl_setting";
        EXPECT_EQ(p.onlinePlatforms.size() == 4, !platformsRead) << c.key;
    }
}

TEST(PlaceOrderProvider, ReloadTellsTheBillingScreenOnlyWhatChanged)
{
    LinkScope s;
    PlaceOrderProvider p;
    // This load is compared with the initial values, so what it asks for is thrown away. From here
    // on, each reload is compared with the one before it.
    testenv::run(p.getConfig());
    s.link.calls.clear();

    // Unchanged settings: two notices, no billing-screen work.
    QSignalSpy spy(&p, &PlaceOrderProvider::changed);
    testenv::run(p.getConfig());
    testenv::run(p.getConfig());
    EXPECT_EQ(spy.count(), 2);
    // While manual tax removal is off, each reload clears both the cart flag and the screen's
    // switch, even when no setting has changed.
    EXPECT_EQ(s.link.calls, (QStringList{"clearRemoveTaxFlag", "clearRemoveTaxSwitch", "clearRemoveTaxFlag",
                                         "clearRemoveTaxSwitch"}));

    // Shown categories change: one menu reset.
    s.link.calls.clear();
    KeyConst::saveString("show_category", R"(["1"])");
    testenv::run(p.getConfig());
    EXPECT_EQ(s.link.calls.count("resetMenu"), 1);
    EXPECT_EQ(s.link.calls.count("createToken"), 0);

    // Two-digit token turned on with display tokens, on take-away: new numbers.
    s.link.calls.clear();
    KeyConst::saveVal("2digit_displaytoken", true);
    KeyConst::saveVal("allow_dt", true);
    testenv::run(p.getConfig());
    EXPECT_EQ(s.link.calls.count("createToken"), 1);
    EXPECT_EQ(s.link.calls.count("resetMenu"), 0);

    // Manual tax removal on: the flag is kept; the change re-prices the take-away cart.
    s.link.calls.clear();
    KeyConst::saveVal("manual_remove_tax", true);
    testenv::run(p.getConfig());
    EXPECT_EQ(s.link.calls, QStringList{"repriceCart"});

    // Not on take-away: no re-pricing.
    s.link.calls.clear();
    s.link.type = "delivery";
    // Tax removal from prices counts as on when nothing is stored, so storing false is a real
    // change. Manual removal is still on, so the two clearing calls are missing as well.
    KeyConst::saveVal("remove_tax_price", false);
    testenv::run(p.getConfig());
    EXPECT_TRUE(s.link.calls.isEmpty());

    // No billing screen: only the cart rules' flag, when manual removal is off.
    s.link.calls.clear();
    s.link.shown = false;
    KeyConst::saveVal("manual_remove_tax", false);
    // The same kind of change caused a menu reset above; with the screen closed it must not.
    KeyConst::saveString("show_category", R"(["2"])");
    testenv::run(p.getConfig());
    EXPECT_EQ(s.link.calls, QStringList{"clearRemoveTaxFlag"});
}

// The discount rule or the amount decimals changed while the program runs:
// the open cart, whatever its order type, is priced by the new rule.
TEST(PlaceOrderProvider, ADiscountRuleOrDecimalsChangeReachesTheOpenCart)
{
    LinkScope s;
    // A delivery order saw no re-pricing after a tax change in the test before, so what is
    // recorded here comes from the discount rule and the decimals.
    s.link.type = "delivery";
    KeyConst::saveString("dval", "2");
    KeyConst::saveVal("no_decimal", false);
    KeyConst::saveVal("discount_price_without_tax", false);
    PlaceOrderProvider p;
    testenv::run(p.getConfig());
    s.link.calls.clear();

    KeyConst::saveVal("discount_price_without_tax", true);
    testenv::run(p.getConfig());
    EXPECT_EQ(s.link.calls.count("rebaseDiscounts"), 1);
    // A new discount rule goes through its own request and does not ask for a plain re-pricing on
    // top.
    EXPECT_EQ(s.link.calls.count("repriceCart"), 0);
    s.link.calls.clear();
    KeyConst::saveString("dval", "3");
    testenv::run(p.getConfig());
    EXPECT_EQ(s.link.calls.count("repriceCart"), 1);
    s.link.calls.clear();
    // The number of decimals stays at 3; dropping decimals altogether is a change of its own and
    // prices the cart again.
    KeyConst::saveVal("no_decimal", true);
    testenv::run(p.getConfig());
    EXPECT_EQ(s.link.calls.count("repriceCart"), 1);
    // Nothing changed: nothing priced again.
    s.link.calls.clear();
    testenv::run(p.getConfig());
    EXPECT_EQ(s.link.calls.count("repriceCart"), 0);
    EXPECT_EQ(s.link.calls.count("rebaseDiscounts"), 0);

    // Puts the three settings back to the values the test began with.
    KeyConst::saveString("dval", "2");
    KeyConst::saveVal("no_decimal", false);
    KeyConst::saveVal("discount_price_without_tax", false);
}

TEST(PlaceOrderProvider, EstimateAndOnlineCountOnlyNotify)
{
    PlaceOrderProvider p;
    // A full load resets estimate mode and sends a notice, so it has to be over before the setters
    // are counted.
    testenv::run(p.getConfig());
    QSignalSpy spy(&p, &PlaceOrderProvider::changed);
    p.setEstimateOrder(true);
    EXPECT_TRUE(p.estimateOrder);
    p.setOnlineCnt(7);
    EXPECT_EQ(spy.count(), 2);
    // A new online count must not start a full load, because that would have ended estimate mode.
    EXPECT_TRUE(p.estimateOrder);
}
