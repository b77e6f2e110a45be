// The small dialogs of the settings screens, opened as their rows open them:
// what each stores, what it closes with, and what it refuses.

#include "settings_dialogs_fixture.h"

#include "flows/sale_dialogs.h"
#include "helper/clock.h"
#include "support/recording_feedback.h"
#include "ui/common/trevko_text_field.h"
#include "ui/settings/choose_pm_dialog.h"
#include "ui/settings/country_picker_dialog.h"
#include "ui/settings/currency_symbol_dialog.h"
#include "ui/settings/extra_comment_dialog.h"
#include "ui/settings/ip_address_dialog.h"
#include "ui/settings/kot_comment_dialog.h"
#include "ui/settings/no_of_print_dialog.h"
#include "ui/settings/reset_dt_dialog.h"
#include "ui/settings/service_charge_ui.h"

#include <QDir>
#include <QImage>
#include <QSet>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace {

// Looks up the expected toast and error texts by translation key, so the checks below follow the
// wording of the table and not a copied string.
QString tr(const char *key) { return trevko::tr(QString::fromLatin1(key)); }

} // namespace

// The field opens on the stored symbol when there is one and otherwise on the stored currency,
// trimmed in both cases. A tile is highlighted only when that text is one of the twelve symbols.
TEST_F(SettingsDialogs, CurrencySymbolStartsFromTheStoredSymbolOrTheCurrency)
{
    struct Case {
        const char *symbol, *currency, *field;
        // Index in the "symbol_N" object names of the tiles.
        int tile; // highlighted, -1 none
    };
    // "€" wins over "INR" and lights tile 2. With no symbol, "  AED  " becomes "AED" on tile 10,
    // while "INR" fills the field but matches no tile, hence -1.
    const Case cases[] = {{"", "  AED  ", "AED", 10}, {"€", "INR", "€", 2}, {"", "INR", "INR", -1}, {" Rs. ", "", "Rs.", 9}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field);
        // Both keys are written in every round, since the values of the round before would
        // otherwise still be in the store.
        store("total_currency_symbol", QString::fromUtf8(c.symbol));
        store("currency", QString::fromUtf8(c.currency));
        auto *d = open(new CurrencySymbolDialog);
        EXPECT_EQ(d->field()->text(), QString::fromUtf8(c.field));
        int highlighted = -1;
        for (int i = 0; i < 12; ++i) {
            auto *tile = d->findChild<QPushButton *>(QStringLiteral("symbol_%1").arg(i));
            ASSERT_NE(tile, nullptr);
            if (tile->property("selectedTile").toBool()) highlighted = i;
        }
        EXPECT_EQ(highlighted, c.tile);
        // The dialog must be gone before the next round: open() waits only until some dialog is on
        // top, so one left over would satisfy it at once.
        DialogHost::of(d)->tapBarrier();
        waitClosed();
        // A dismissed dialog gives no value, which the caller can tell from a saved one.
        EXPECT_EQ(*result, std::nullopt);
    }
}

// Save takes the text of the field and not the last tapped tile: after tile 2 and then typing,
// selected() is still "€", yet "Rs" is what gets stored and returned.
TEST_F(SettingsDialogs, CurrencySymbolSavesTheFieldTrimmed)
{
    auto *d = open(new CurrencySymbolDialog);
    // A tile puts its symbol in the field; typing changes only the field.
    tap(d->findChild<QPushButton *>("symbol_2"));
    ASSERT_TRUE(testenv::waitUntil([&] { return d->selected() == "€"; }));
    EXPECT_EQ(d->field()->text(), "€");
    // type() selects the old text first, so these keys replace the "€" instead of following it.
    type(d->field(), "  Rs  ");
    EXPECT_EQ(d->selected(), "€");
    shot(d, "currency_symbol_dialog");
    // The name "save" belongs to a wrapping widget, so the click has to go to the push button
    // inside it.
    tap(d->findChild<QWidget *>("save")->findChild<QPushButton *>());
    waitClosed();
    EXPECT_EQ(*result, DialogResult(QVariant(QStringLiteral("Rs"))));
    EXPECT_EQ(stored("total_currency_symbol"), "Rs");
}

// A field of blanks counts as empty here: Save raises a toast, leaves the dialog open and keeps
// the old symbol, and Close then ends it without a value.
TEST_F(SettingsDialogs, CurrencySymbolRefusesBlanks)
{
    store("total_currency_symbol", "$");
    auto *d = open(new CurrencySymbolDialog);
    type(d->field(), "   ");
    d->save();
    // Comparing the whole list also proves that the refusal raised exactly one toast.
    EXPECT_EQ(feedback.toasts(), std::vector<QString>{tr("empty_value")});
    EXPECT_FALSE(closed());
    EXPECT_EQ(stored("total_currency_symbol"), "$");
    tap(d->findChild<QWidget *>("close")->findChild<QPushButton *>());
    waitClosed();
    EXPECT_EQ(*result, std::nullopt);
    EXPECT_EQ(stored("total_currency_symbol"), "$");
}

// The key decides what is stored: "drawer_pm" keeps the name of the payment type, the other two
// keys keep its id. The dialog returns the name in either case, so picking Card for "upi_pm"
// stores "4" but returns "Card".
TEST_F(SettingsDialogs, ChoosePaymentModeStoresNameOrIdAndReturnsTheName)
{
    // The order matters: the cases refer to these types by position, 0 Card, 1 and 2 Cash, 3 UPI.
    addPaymentType("4", "Card");
    addPaymentType("5", "Cash");
    addPaymentType("6", "Cash");
    addPaymentType("7", "UPI");
    struct Case {
        const char *key, *stored;
        // Position of the type that the stored value matches, or -1 when it matches none, as with
        // the unknown id "99".
        int preselected;
        int pick; // -1: clear the choice
        const char *saved, *returned;
    };
    const Case cases[] = {
        // A name two types share preselects the first of them.
        {"drawer_pm", "Cash", 1, 3, "UPI", "UPI"},
        {"upi_pm", "7", 3, 0, "4", "Card"},
        {"default_payment_mode", "99", -1, 2, "6", "Cash"},
        {"upi_pm", "4", 0, -1, "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.stored);
        store(c.key, QString::fromLatin1(c.stored));
        auto *d = open(new ChoosePMDialog(QString::fromLatin1(c.key)));
        ASSERT_EQ(d->paymentTypes().size(), 4u);
        EXPECT_EQ(d->chosen(), c.preselected);
        if (c.pick >= 0) {
            tap(d->findChild<QPushButton *>(QStringLiteral("pm_%1").arg(c.pick)));
        } else {
            // A tap on the chosen chip clears the choice.
            tap(d->findChild<QPushButton *>(QStringLiteral("pm_%1").arg(c.preselected)));
        }
        // Save must not be tapped before the choice has changed, or the old one would be stored.
        ASSERT_TRUE(testenv::waitUntil([&] { return d->chosen() == c.pick; }));
        EXPECT_EQ(stored(c.key), c.stored); // nothing before Save
        tap(d->findChild<QWidget *>("save")->findChild<QPushButton *>());
        waitClosed();
        EXPECT_EQ(*result, DialogResult(QVariant(QString::fromLatin1(c.returned))));
        // Two types are called Cash, so only the stored id "6" shows that the second one was
        // picked. A cleared choice is stored as an empty string.
        EXPECT_EQ(stored(c.key), c.saved);
    }
}

// The stored token is one below the typed number and stops at zero: 25 gives 24, 1 gives 0, and 0
// stays 0.
TEST_F(SettingsDialogs, DisplayTokenResetStoresOneLessAndTheTime)
{
    // A fixed time lets the stored date be compared to the second.
    ManualClock clock(QDateTime(QDate(2026, 3, 4), QTime(9, 5, 7)));
    Clock::install(&clock);
    const std::pair<const char *, const char *> cases[] = {{"25", "24"}, {"1", "0"}, {"0", "0"}};
    for (const auto &[typed, token] : cases) {
        SCOPED_TRACE(typed);
        auto *d = open(new ResetDTDialog);
        type(d->field(), QString::fromLatin1(typed));
        tap(d->findChild<QWidget *>("save")->findChild<QPushButton *>());
        waitClosed();
        // Saving gives no result either, so success shows only in the two stored values.
        EXPECT_EQ(*result, std::nullopt);
        EXPECT_EQ(stored("display_token"), token);
        EXPECT_EQ(stored("dt_date"), "2026-03-04 09:05:07");
    }
    // Empty: refused, nothing stored.
    store("display_token", "7");
    auto *d = open(new ResetDTDialog);
    // The field drops the letter, which leaves it empty for the save that follows.
    type(d->field(), "x");
    EXPECT_TRUE(d->field()->text().isEmpty());
    d->save();
    // The list covers the whole test, so this also shows that the three accepted saves raised no
    // toast.
    EXPECT_EQ(feedback.toasts(), std::vector<QString>{tr("empty_value")});
    EXPECT_FALSE(closed());
    EXPECT_EQ(stored("display_token"), "7");
    DialogHost::of(d)->tapBarrier();
    waitClosed();
    // The installed clock is a local of this test and has to be taken out before it goes out of
    // scope.
    Clock::install(nullptr);
}

// The field filters out letters but not numbers out of range; the range is checked on submit,
// which shows an error and keeps the dialog open.
TEST_F(SettingsDialogs, NumberOfPrintsTakesACountFromOneToTen)
{
    struct Case {
        const char *typed;
        const char *field; // what the field keeps
        bool accepted;
    };
    // "a1b2" loses its letters and is then refused as 12. "12345678901" is more than a 32-bit
    // integer holds and must still be refused, not wrapped into the range.
    const Case cases[] = {{"2", "2", true},       {"0", "0", false},      {"", "", false},
                          {"a1b2", "12", false},  {"00", "00", false},    {"10", "10", true},
                          {"11", "11", false},    {"5000", "5000", false}, {"12345678901", "12345678901", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        auto *d = open(new NoOfPrintDialog("1"));
        EXPECT_EQ(d->field()->text(), "1");
        // Cleared by hand because type() only selects the old text: with the empty case no key
        // would follow, and the "1" would stay.
        d->field()->lineEdit()->clear();
        QTest::keyClicks(d->field()->lineEdit(), QString::fromLatin1(c.typed));
        EXPECT_EQ(d->field()->text(), c.field);
        tap(d->findChild<QWidget *>("submit")->findChild<QPushButton *>());
        if (c.accepted) {
            waitClosed();
            EXPECT_EQ(*result, DialogResult(QVariant(QString::fromLatin1(c.field))));
        } else {
            // Lets a pending close take effect first, so that the check below can't pass merely
            // because it came too early.
            QCoreApplication::processEvents();
            EXPECT_FALSE(closed());
            EXPECT_EQ(d->field()->errorText(), "Enter a number from 1 to 10");
            DialogHost::of(d)->tapBarrier();
            waitClosed();
            EXPECT_EQ(*result, std::nullopt);
        }
    }
}

// An empty address is refused with an error in the field, and the same dialog can then be
// submitted again. The surrounding blanks come back untouched, unlike in the dialogs that trim.
TEST_F(SettingsDialogs, IpAddressIsReturnedAsTyped)
{
    auto *d = open(new IPAddressDialog);
    d->submit();
    QCoreApplication::processEvents();
    EXPECT_FALSE(closed());
    EXPECT_EQ(d->field()->errorText(), tr("empty_ip_address"));
    type(d->field(), " 192.168.1.20 ");
    d->submit();
    waitClosed();
    EXPECT_EQ(*result, DialogResult(QVariant(QStringLiteral(" 192.168.1.20 "))));
}

// Emptiness is judged before trimming: three blanks are accepted and stored as "", which clears
// the comment, while a truly empty field is refused and "No onion" stays.
TEST_F(SettingsDialogs, KitchenCommentIsStoredTrimmed)
{
    store("print_extra_kot_comment_message", "No onion");
    struct Case {
        const char *typed;
        bool accepted;
        const char *stored;
    };
    const Case cases[] = {{"  Less salt  ", true, "Less salt"}, {"   ", true, ""}, {"", false, "No onion"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        // Written anew each round, because an accepted case replaces it and the refused one
        // expects to find it unchanged.
        store("print_extra_kot_comment_message", "No onion");
        auto *d = open(new KotCommentDialog);
        EXPECT_EQ(d->field()->text(), "No onion");
        d->field()->lineEdit()->clear();
        QTest::keyClicks(d->field()->lineEdit(), QString::fromLatin1(c.typed));
        d->save();
        if (c.accepted) {
            waitClosed();
            // The new comment isn't returned, so a caller has to read it from the store.
            EXPECT_EQ(*result, std::nullopt);
        } else {
            EXPECT_FALSE(closed());
            EXPECT_EQ(feedback.toasts().back(), tr("empty_value"));
            tap(d->findChild<QWidget *>("close")->findChild<QPushButton *>());
            waitClosed();
        }
        EXPECT_EQ(stored("print_extra_kot_comment_message"), c.stored);
    }
}

TEST_F(SettingsDialogs, ExtraCommentIsTheOpenerOfThePaymentFlow)
{
    // Nothing stored: one blank, which trims away.
    ASSERT_TRUE(saledialogs::openers().extraComment);
    // The flow opens this dialog itself, so its own task is held here and the fixture's open(),
    // closed() and result play no part.
    std::optional<QCoro::Task<std::optional<QString>>> asked;
    asked.emplace(saledialogs::openExtraComment(&window));
    auto *d = waitForDialog<ExtraCommentDialog>();
    ASSERT_NE(d, nullptr);
    // The field gets the stored comment followed by one blank, so an empty comment leaves just the
    // blank.
    EXPECT_EQ(d->field()->text(), " ");
    tap(d->findChild<QWidget *>("save")->findChild<QPushButton *>());
    ASSERT_TRUE(testenv::waitUntil([&] { return asked->isReady(); }));
    // An empty string inside the optional is an answer; nullopt, as after a tap beside, is none.
    EXPECT_EQ(testenv::run(std::move(*asked)), std::optional<QString>(QString()));

    // Typing goes on after the stored comment; Save trims.
    store("print_extra_kot_comment_message", "Less spicy");
    asked.emplace(saledialogs::openExtraComment(&window));
    d = waitForDialog<ExtraCommentDialog>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->field()->text(), "Less spicy ");
    // Moves the cursor to the end without selecting, so the keys are added: "Less spicy " and "no
    // ice " make "Less spicy no ice" once trimmed.
    d->field()->lineEdit()->end(false);
    QTest::keyClicks(d->field()->lineEdit(), "no ice ");
    d->save();
    ASSERT_TRUE(testenv::waitUntil([&] { return asked->isReady(); }));
    EXPECT_EQ(testenv::run(std::move(*asked)), std::optional<QString>(QStringLiteral("Less spicy no ice")));

    // Skip gives "", a tap beside nothing.
    asked.emplace(saledialogs::openExtraComment(&window));
    d = waitForDialog<ExtraCommentDialog>();
    ASSERT_NE(d, nullptr);
    tap(d->findChild<QWidget *>("skip")->findChild<QPushButton *>());
    ASSERT_TRUE(testenv::waitUntil([&] { return asked->isReady(); }));
    EXPECT_EQ(testenv::run(std::move(*asked)), std::optional<QString>(QString()));
    asked.emplace(saledialogs::openExtraComment(&window));
    d = waitForDialog<ExtraCommentDialog>();
    ASSERT_NE(d, nullptr);
    DialogHost::of(d)->tapBarrier();
    ASSERT_TRUE(testenv::waitUntil([&] { return asked->isReady(); }));
    EXPECT_EQ(testenv::run(std::move(*asked)), std::nullopt);
    // An emptied field is refused.
    asked.emplace(saledialogs::openExtraComment(&window));
    d = waitForDialog<ExtraCommentDialog>();
    ASSERT_NE(d, nullptr);
    // Removes the blank as well. That blank is what let the untouched field through in the first
    // step.
    d->field()->lineEdit()->clear();
    d->save();
    EXPECT_EQ(feedback.toasts().back(), tr("empty_value"));
    // The flow's task stays unfinished as long as the dialog is open.
    EXPECT_FALSE(asked->isReady());
    DialogHost::of(d)->tapBarrier();
    ASSERT_TRUE(testenv::waitUntil([&] { return asked->isReady(); }));
    // The standing comment was only read.
    EXPECT_EQ(stored("print_extra_kot_comment_message"), "Less spicy");
}

// Nothing is trimmed here: " Tip " and even a single blank are stored and returned as they are,
// and only the empty label is refused.
TEST_F(SettingsDialogs, ServiceChargeLabelIsStoredAsTyped)
{
    struct Case {
        const char *typed;
        bool accepted;
    };
    const Case cases[] = {{" Tip ", true}, {" ", true}, {"", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        // Puts the old label back, so the refused case can show that it was left alone.
        store("custom_service_charge", "Service Charge");
        auto *d = open(new ServiceChargeUI("Service Charge"));
        EXPECT_EQ(d->field()->text(), "Service Charge");
        d->field()->lineEdit()->clear();
        QTest::keyClicks(d->field()->lineEdit(), QString::fromLatin1(c.typed));
        d->submit();
        if (c.accepted) {
            waitClosed();
            EXPECT_EQ(*result, DialogResult(QVariant(QString::fromLatin1(c.typed))));
            EXPECT_EQ(stored("custom_service_charge"), c.typed);
        } else {
            QCoreApplication::processEvents();
            EXPECT_FALSE(closed());
            EXPECT_EQ(d->field()->errorText(), tr("empty_value"));
            tap(d->findChild<QWidget *>("cancel")->findChild<QPushButton *>());
            waitClosed();
            EXPECT_EQ(*result, std::nullopt);
            EXPECT_EQ(stored("custom_service_charge"), "Service Charge");
        }
    }
}

// The stored dialling code selects its country in the list, and a pick closes the dialog with the
// code of the chosen one.
TEST_F(SettingsDialogs, CountryPickerStartsAtTheStoredCodeAndSearches)
{
    auto *d = open(new CountryPickerDialog("+91"));
    ASSERT_NE(d->list()->currentItem(), nullptr);
    EXPECT_TRUE(d->list()->currentItem()->text().contains("India"));
    // The search ignores case and matches inside the name: "emir" finds "United Arab Emirates" and
    // nothing else.
    QTest::keyClicks(d->searchField(), "emir");
    ASSERT_EQ(d->shown().size(), 1u);
    EXPECT_TRUE(d->list()->item(0)->text().contains("United Arab Emirates"));
    shot(d, "country_picker_dialog");
    // The index counts the filtered rows, so 0 is the one match and gives "+971".
    d->pick(0);
    waitClosed();
    EXPECT_EQ(*result, DialogResult(QVariant(QStringLiteral("+971"))));
    // Nothing stored: nothing is marked.
    auto *fresh = open(new CountryPickerDialog(""));
    EXPECT_EQ(fresh->list()->currentItem(), nullptr);
    DialogHost::of(fresh)->tapBarrier();
    waitClosed();
    EXPECT_EQ(*result, std::nullopt);
}

// Takes a picture of each listed dialog in both themes; the only check on the pictures is that
// shot() finds more than three colours.
TEST_F(SettingsDialogs, Screenshots)
{
    addPaymentType("1", "Cash");
    addPaymentType("2", "Card");
    addPaymentType("3", "UPI");
    store("drawer_pm", "Cash");
    for (bool dark : {false, true}) {
        // The theme is set before the dialogs are constructed, and each theme gets a new set of
        // them.
        ColorHelper::applyTheme(dark ? ColorHelper::buildDarkTheme() : ColorHelper::buildLightTheme());
        window.setPalette(QApplication::palette());
        const QString look = dark ? QStringLiteral("_dark") : QStringLiteral("_light");
        const std::vector<std::pair<QString, QWidget *>> dialogs{
            {"choose_pm_dialog", new ChoosePMDialog("drawer_pm")}, {"no_of_print_dialog", new NoOfPrintDialog("1")},
            {"reset_dt_dialog", new ResetDTDialog},                 {"ip_address_dialog", new IPAddressDialog},
            {"kot_comment_dialog", new KotCommentDialog},           {"service_charge_ui", new ServiceChargeUI("Service Charge")},
            {"currency_symbol_dialog", new CurrencySymbolDialog}};
        for (const auto &[name, content] : dialogs) {
            open(content);
            // The condition never holds, so this just lets events run until the timeout, giving
            // the dialog time to be laid out and painted.
            testenv::waitUntil([] { return false; }, 50);
            // The look is part of the file name, as in "choose_pm_dialog_dark.png", so the second
            // theme doesn't overwrite the first.
            shot(content, name + look);
            DialogHost::of(content)->tapBarrier();
            waitClosed();
        }
    }
}
