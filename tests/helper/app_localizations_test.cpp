// The string tables: loading, the three lookups, languages and the delegate.

#include "helper/app_localizations.h"
#include "database/key_const.h"
#include "support/test_env.h"

#include <QFile>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// The tables and the process-wide object outlive a single test, so they are reset on both sides:
// before, because another suite in the same process may have called init(), and after, so that
// nothing loaded here leaks into later suites.
class Translations : public ::testing::Test {
protected:
    void SetUp() override { AppLocalizations::resetForTests(); }
    void TearDown() override { AppLocalizations::resetForTests(); }
};

TEST_F(Translations, InstanceBeforeInitFails)
{
    EXPECT_FALSE(AppLocalizations::isInitialized());
    // Written out instead of using EXPECT_THROW because the message is checked too. FAIL() returns
    // from the test, so a missing exception cannot pass unnoticed.
    try {
        AppLocalizations::instance();
        FAIL() << "no exception";
    } catch (const std::logic_error &e) {
        EXPECT_STREQ(e.what(), "AppLocalizations not initialized. Call AppLocalizations.init() first.");
    }
    // With no widget to ask, of() falls back to the process-wide object, so before init() it fails
    // in the same way as instance().
    EXPECT_THROW(AppLocalizations::of(nullptr), std::logic_error);
}

TEST_F(Translations, InitLoadsEnglishAndPrintFallsBackToEnglish)
{
    AppLocalizations::init();
    auto &t = AppLocalizations::instance();
    EXPECT_EQ(AppLocalizations::languageCode(t.locale), "en");
    EXPECT_EQ(t.translate("sunday"), "Sunday");
    EXPECT_EQ(t.translateEn("txt_all"), "All");
    EXPECT_EQ(t.translatePrint("txt_token"), "Token");
    EXPECT_FALSE(t.isRtl());

    // A stored "" also means English for print.
    KeyConst::saveString("print_language_code", QString(""));
    // The saved code takes effect only when load() reads it again; t is a reference, so the same
    // object is refilled.
    t.load();
    EXPECT_EQ(t.translatePrint("txt_token"), "Token");
}

// The start reads the tables on a worker before init(): init() must end up
// with the very tables it reads itself, each time the start is made.
TEST_F(Translations, PrefetchedTablesAreTheBuiltInOnes)
{
    // Reads the resource directly, so the expected tables do not depend on prefetch(). The open is
    // checked with EXPECT because ASSERT contains a plain return, which does not compile in a
    // lambda that returns a value.
    auto table = [](const char *name) {
        QFile f(QStringLiteral(":/i18n/%1.json").arg(QLatin1String(name)));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
        return AppLocalizations::parseTable(f.readAll());
    };
    // Two English tables are in play: "en" serves the screen and print lookups, while "enMain"
    // serves translateEn().
    const QHash<QString, QString> en = table("en"), enMain = table("enMain");
    ASSERT_FALSE(en.isEmpty());
    KeyConst::saveString("print_language_code", QString(""));
    // Two rounds, because tables handed over to init() in the first must be available again after
    // a reset and a second prefetch().
    for (int start = 0; start < 2; ++start) {
        AppLocalizations::resetForTests();
        // The order matters: the reset would come too late after prefetch(), and init() can only
        // use tables that were read before it.
        AppLocalizations::prefetch();
        AppLocalizations::init();
        const AppLocalizations &t = AppLocalizations::instance();
        EXPECT_EQ(t.uiStrings, en) << start;
        EXPECT_EQ(t.enStrings, enMain) << start;
        EXPECT_EQ(t.printStrings, en) << start;
        EXPECT_EQ(t.translate("sunday"), "Sunday") << start;
    }
}

TEST_F(Translations, MissingKeyIsEmptyInEveryTableAndLanguage)
{
    AppLocalizations::init();
    for (const char *code : {"en", "ar", "hi", "es"}) {
        // Saved before the delegate loads the language, since the print table is chosen during
        // loading.
        KeyConst::saveString("print_language_code", QString(code));
        auto &t = AppLocalizationsDelegate::load(QLocale(QString(code)));
        // "Sunday" is a text and not a key; the key is "sunday". Looking it up must give nothing,
        // so lookups neither ignore case nor echo the key they were given.
        for (const char *key : {"no_such_key", "", "Sunday"}) {
            EXPECT_EQ(t.translate(key), "") << code << " " << key;
            EXPECT_EQ(t.translateEn(key), "") << code << " " << key;
            EXPECT_EQ(t.translatePrint(key), "") << code << " " << key;
        }
    }
}

TEST_F(Translations, UiArabicPrintHindiEnglishStaysEnglish)
{
    AppLocalizations::init();
    // Saved after init() on purpose: the process-wide object already holds its English print
    // table, while the Arabic one loaded next picks up Hindi. That gives three languages at once,
    // one for each lookup.
    KeyConst::saveString("print_language_code", QString("hi"));
    auto &ar = AppLocalizationsDelegate::load(QLocale(QLocale::Arabic, QLocale::Egypt));
    EXPECT_TRUE(ar.isRtl());
    EXPECT_EQ(ar.translate("sunday"), QString::fromUtf8("الأحد"));
    EXPECT_EQ(ar.translatePrint("sunday"), QString::fromUtf8("रविवार"));
    EXPECT_EQ(ar.translateEn("sunday"), "Sunday");
    // The process-wide object keeps the print table it loaded at start.
    EXPECT_EQ(AppLocalizations::instance().translatePrint("sunday"), "Sunday");

    // The printer settings change the print language and reload.
    KeyConst::saveString("print_language_code", QString("es"));
    // Saving alone changes nothing in an object that is already loaded; whoever changes the print
    // language has to call load() on it.
    ar.load();
    EXPECT_EQ(ar.translatePrint("sunday"), QString::fromUtf8("Domingo"));
    // The addresses are compared: loading the same language again, here without the country, must
    // keep references handed out earlier valid.
    EXPECT_EQ(&AppLocalizationsDelegate::load(QLocale(QLocale::Arabic)), &ar); // same object, refilled

    auto &hi = AppLocalizationsDelegate::load(QLocale(QLocale::Hindi));
    EXPECT_FALSE(hi.isRtl());
    EXPECT_EQ(hi.translate("txt_all"), QString::fromUtf8("सभी"));
    auto &es = AppLocalizationsDelegate::load(QLocale(QLocale::Spanish, QLocale::Mexico));
    EXPECT_EQ(es.translate("status_pending"), "Pendiente");
}

TEST_F(Translations, OfFollowsTheWidgetLocale)
{
    AppLocalizations::init();
    auto &ar = AppLocalizationsDelegate::load(QLocale(QLocale::Arabic));
    // A child without a locale of its own takes its window's, and Qt passes later changes on.
    // Setting the window is therefore enough to steer what of() finds for the child.
    QWidget window;
    window.setLocale(QLocale(QLocale::Arabic, QLocale::SaudiArabia));
    QWidget child(&window);
    // Loaded as plain Arabic and asked for with Saudi Arabia: the match goes by language alone.
    EXPECT_EQ(&AppLocalizations::of(&child), &ar);
    window.setLocale(QLocale(QLocale::Spanish)); // not loaded: the process-wide object
    EXPECT_EQ(&AppLocalizations::of(&child), &AppLocalizations::instance());
    EXPECT_EQ(&AppLocalizations::of(nullptr), &AppLocalizations::instance());
}

TEST_F(Translations, SupportedLanguagesIgnoreTheCountry)
{
    struct Case { const char *name; bool ok; };
    for (const Case &c : {Case{"en_GB", true}, Case{"en", true}, Case{"ar_EG", true}, Case{"hi_IN", true},
                          Case{"es_ES", true}, Case{"fr", false}, Case{"de_DE", false}})
        EXPECT_EQ(AppLocalizationsDelegate::isSupported(QLocale(QString(c.name))), c.ok) << c.name;
    EXPECT_FALSE(AppLocalizationsDelegate::shouldReload());
}

TEST_F(Translations, NonTextValuesBecomeTheirTextForm)
{
    // 12 and 12.0 are equal as numbers but must give different texts, so the value has to keep the
    // way it was written. A JSON null becomes the word "null", not an empty text.
    const auto t = AppLocalizations::parseTable(R"({"n": 12, "r": 12.5, "w": 12.0, "b": true, "s": "x", "z": null})");
    EXPECT_EQ(t.value("n"), "12");
    EXPECT_EQ(t.value("r"), "12.5");
    EXPECT_EQ(t.value("w"), "12.0");
    EXPECT_EQ(t.value("b"), "true");
    EXPECT_EQ(t.value("s"), "x");
    EXPECT_EQ(t.value("z"), "null");
    // Valid JSON is not enough: the top level has to be an object. A table cut off in the middle
    // fails as well, so a partial one is never returned.
    EXPECT_ANY_THROW(AppLocalizations::parseTable("[1, 2]"));
    EXPECT_ANY_THROW(AppLocalizations::parseTable("{\"a\": "));
}

// A print language without a table of its own prints in English, on the
// process-wide object and on a language loaded later.
TEST_F(Translations, UnknownPrintLanguageLoadsEnglish)
{
    for (const char *code : {"xx", "fr", "EN", "en_US"}) {
        SCOPED_TRACE(code);
        // Each code needs a fresh start, otherwise the object from the previous pass would still
        // answer with its own print table.
        AppLocalizations::resetForTests();
        // Has to come before init(), which picks the print table from the stored code.
        KeyConst::saveString("print_language_code", QString::fromLatin1(code));
        ASSERT_NO_THROW(AppLocalizations::init());
        EXPECT_EQ(AppLocalizations::instance().translatePrint("sunday"), "Sunday");
        auto &ar = AppLocalizationsDelegate::load(QLocale(QLocale::Arabic));
        EXPECT_EQ(ar.translatePrint("sunday"), "Sunday");
        EXPECT_EQ(ar.translate("sunday"), QString::fromUtf8("الأحد"));
    }
    // A screen language without a table reads English too.
    AppLocalizations fr(QLocale(QLocale::French));
    // Built directly, without the delegate, to show that the fallback to English lies in load()
    // itself.
    ASSERT_NO_THROW(fr.load());
    EXPECT_EQ(fr.translate("sunday"), "Sunday");
}

TEST_F(Translations, EveryTableHoldsEveryEnglishKey)
{
    AppLocalizations en(QLocale(QLocale::English));
    en.load();
    // An empty English table would make the loops below pass without checking anything.
    ASSERT_FALSE(en.uiStrings.isEmpty());
    for (const char *code : {"ar", "hi", "es"}) {
        // Braces are needed here: with parentheses the line would declare a function that takes a
        // QLocale-returning function, not an object.
        AppLocalizations other{QLocale(QString(code))};
        other.load();
        // Both directions are checked, so each language must have exactly the English keys. A new
        // text has to be added to all the tables at once, and an empty translation counts as
        // missing.
        for (auto it = en.uiStrings.cbegin(); it != en.uiStrings.cend(); ++it) {
            EXPECT_TRUE(other.uiStrings.contains(it.key())) << code << " lacks " << it.key().toStdString();
            EXPECT_FALSE(other.uiStrings.value(it.key()).isEmpty()) << code << " " << it.key().toStdString();
        }
        for (auto it = other.uiStrings.cbegin(); it != other.uiStrings.cend(); ++it)
            EXPECT_TRUE(en.uiStrings.contains(it.key())) << "en lacks " << it.key().toStdString();
    }
    // One direction only: enMain must cover the screen keys but may hold more.
    for (auto it = en.uiStrings.cbegin(); it != en.uiStrings.cend(); ++it)
        EXPECT_TRUE(en.enStrings.contains(it.key())) << "enMain lacks " << it.key().toStdString();
}

} // namespace
