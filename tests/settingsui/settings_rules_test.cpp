// The settings page's rules without widgets: the search, the texts of rows
// that read their own settings, the terminal entries, the display-token
// reset, the payment-type choice and the dial codes.

#include "rules/country_codes.h"
#include "rules/settings_page.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

#include <algorithm>

using namespace settingspage;

// Feeds the rule functions behind the settings page with plain strings and compares the answers,
// so no widget is built here. Most tests run a table of literal cases through one function in a
// loop, with a trace or a streamed value naming the row that failed. The tests share no state and
// can run in any order. Expected labels, stored forms and preference keys are spelled out, so a
// change to one of them in the rules needs the matching row changed here.
TEST(SettingsRules, SearchLooksAtCodeTitleAndSubtitle)
{
    struct Case {
        const char *typed, *code, *title, *subtitle;
        bool shown;
    };
    // "a-2" finds "A-22" and, with blanks around it, "A-23a": part of a code is enough, and case
    // does not matter. "master" is found in the subtitle alone, and an empty query shows the row.
    const Case cases[] = {
        {"", "A-1", "Cash Counter Printer", "", true},
        {"a-2", "A-22", "Label Printer", "", true},
        {"a-2", "A-1", "Cash Counter Printer", "", false},
        {"  A-2 ", "A-23a", "Barcode label format", "", true},
        {"PRINTER", "A-1", "Cash Counter Printer", "", true},
        {"master", "A-28", "LAN terminal mode", "Client (bills via master)", true},
        {"device", "I-2", "PayTM Device", "", true},
        {"device", "G-2", "Send detailed bill", "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        // The query passes through normaliseQuery first, so the trimming and the case rule are
        // checked for the two functions together, not for either alone.
        EXPECT_EQ(rowMatches(normaliseQuery(QString::fromLatin1(c.typed)), c.code, c.title, c.subtitle), c.shown);
    }
}

TEST(SettingsRules, RowsThatReadTheirOwnSettings)
{
    // The stored role is compared exactly: "Server" with a capital falls back to Standalone, as an
    // empty value does.
    const std::pair<const char *, const char *> roles[] = {
        {"server", "Server (master)"}, {"client", "Client (bills via master)"}, {"", "Standalone"},
        {"standalone", "Standalone"}, {"Server", "Standalone"}};
    for (const auto &[role, text] : roles) EXPECT_EQ(lanRoleSubtitle(role), text) << role;

    struct Terminal {
        const char *name, *code, *text;
    };
    // Name and code fall back separately: a missing name reads "Not paired", and a missing code
    // drops the bracketed part together with the blanks before it.
    const Terminal terminals[] = {{"Till 1", "T01", "Till 1  (Code T01)"},
                                  {"", "T01", "Not paired  (Code T01)"},
                                  {"Till 1", "", "Till 1"},
                                  {"", "", "Not paired"}};
    for (const auto &t : terminals) EXPECT_EQ(terminalSubtitle(t.name, t.code), t.text) << t.text;

    EXPECT_EQ(countryCodeShown("", "Not set"), "Not set");
    EXPECT_EQ(countryCodeShown("+971", "Not set"), "+971");
}

TEST(SettingsRules, LanguageNamesAndCodes)
{
    // An unknown code such as "fr" and an empty one both end on the English key.
    const std::pair<const char *, const char *> keys[] = {
        {"hi", "lang_hindi"}, {"es", "lang_spanish"}, {"ar", "lang_arabic"}, {"en", "lang_english"}, {"", "lang_english"},
        {"fr", "lang_english"}};
    for (const auto &[code, key] : keys) EXPECT_EQ(languageNameKey(code), key) << code;
    // Builds a name by putting a fixed prefix before the key, so the reverse lookup can be checked
    // without loading string tables.
    auto names = [](const QString &k) { return QStringLiteral("name of ") + k; };
    EXPECT_EQ(languageCodeOf("name of lang_arabic", names), "ar");
    EXPECT_EQ(languageCodeOf("name of lang_hindi", names), "hi");
    EXPECT_EQ(languageCodeOf("name of lang_spanish", names), "es");
    EXPECT_EQ(languageCodeOf("name of lang_english", names), "en");
    EXPECT_EQ(languageCodeOf("Klingon", names), "en");
}

TEST(SettingsRules, TerminalEntriesAndTheirStoredForms)
{
    struct Case {
        Terminal which;
        const char *list;
        QStringList labels;
        QStringList stored;
    };
    // A Paytm entry is its own label, and the number 12345 becomes text. A Pinelab label joins two
    // fields, "A1" and 7, to "A1-7". Objects are stored as compact JSON in their own key order, so
    // username stays before pwd. Empty text, broken JSON and an object in place of the list each
    // give no entries.
    const Case cases[] = {
        {Terminal::Paytm, R"(["EDC-1","EDC-2","EDC-3"])", {"EDC-1", "EDC-2", "EDC-3"}, {"EDC-1", "EDC-2", "EDC-3"}},
        {Terminal::Paytm, R"([12345])", {"12345"}, {"12345"}},
        {Terminal::Pinelab, R"([{"imei":"A1","merchant_store_pos_code":7}])", {"A1-7"},
         {R"({"imei":"A1","merchant_store_pos_code":7})"}},
        {Terminal::Mosambee, R"([{"username":"till.a","pwd":"x"}])", {"till.a"}, {R"({"username":"till.a","pwd":"x"})"}},
        {Terminal::Paytm, "", {}, {}},
        {Terminal::Paytm, "not json", {}, {}},
        {Terminal::Mosambee, R"({"username":"x"})", {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.list);
        QStringList labels, stored;
        for (const auto &e : terminalEntries(c.which, c.list)) {
            labels << e.label;
            stored << e.stored;
        }
        EXPECT_EQ(labels, c.labels);
        EXPECT_EQ(stored, c.stored);
    }
    // The way back from a stored entry to its label. For the object kinds, empty or unreadable
    // text gives an empty label instead of an error.
    EXPECT_EQ(terminalShown(Terminal::Pinelab, R"({"imei":"A1","merchant_store_pos_code":7})"), "A1-7");
    EXPECT_EQ(terminalShown(Terminal::Mosambee, R"({"username":"till.a"})"), "till.a");
    EXPECT_EQ(terminalShown(Terminal::Mosambee, ""), "");
    EXPECT_EQ(terminalShown(Terminal::Mosambee, "broken"), "");
    EXPECT_EQ(terminalShown(Terminal::Paytm, "EDC-2"), "EDC-2");
}

TEST(SettingsRules, DisplayTokenRestartsOneBelowTheTypedNumber)
{
    // "25" is stored as "24", so the next number up is the typed one. Empty and "0" stop at "0"
    // rather than going negative, and "007" loses its zeros. The last two numbers do not fit in 64
    // bits, so the subtraction must not go through a built-in integer.
    const std::pair<const char *, const char *> cases[] = {
        {"25", "24"}, {"1", "0"}, {"0", "0"}, {"10", "9"}, {"100", "99"}, {"007", "6"}, {"", "0"},
        {"99999999999999999999999", "99999999999999999999998"}, {"100000000000000000000000", "99999999999999999999999"}};
    for (const auto &[typed, stored] : cases) EXPECT_EQ(displayTokenFor(typed), stored) << typed;
}

TEST(SettingsRules, PaymentTypeChoiceKeepsNamesForTheDrawerAndIdsOtherwise)
{
    auto mode = [](const char *id, const char *name) {
        PaymentMode m;
        m.id = QString::fromLatin1(id);
        m.type = QString::fromLatin1(name);
        return m;
    };
    // Two types share the name "Cash", which separates a match by name from one by id: the
    // drawer's "Cash" takes the first, index 1, while id "6" under default_payment_mode gives
    // index 2.
    const std::vector<PaymentMode> types{mode("4", "Card"), mode("5", "Cash"), mode("6", "Cash"), mode("7", "UPI")};
    struct Case {
        const char *key, *stored;
        int index;
    };
    const Case cases[] = {{"drawer_pm", "Cash", 1}, {"drawer_pm", "6", -1}, {"drawer_pm", "", -1},
                          {"upi_pm", "7", 3},       {"upi_pm", "UPI", -1},   {"default_payment_mode", "6", 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.stored);
        EXPECT_EQ(preselectedPaymentType(types, c.key, c.stored), c.index);
    }
    // The value written must be of the kind preselectedPaymentType looks for under the same key,
    // or a saved choice would not be selected again.
    EXPECT_EQ(paymentChoiceValue(types[3], "drawer_pm"), "UPI");
    EXPECT_EQ(paymentChoiceValue(types[3], "upi_pm"), "7");
}

TEST(SettingsRules, EveryPrinterRoleIsReset)
{
    // Compared as a whole list, order included, so adding a printer role means extending this
    // list.
    EXPECT_EQ(printerRoleKeys(), (QStringList{"cash_printer_info", "kitchen_printer_info", "label_printer_info",
                                              "barcode_printer_info", "kitchen_label_printer_info"}));
}

TEST(SettingsRules, DialCodes)
{
    const auto &all = countrycodes::all();
    ASSERT_GT(all.size(), 200u);
    for (const auto &c : all) {
        SCOPED_TRACE(c.iso);
        EXPECT_EQ(QString::fromLatin1(c.iso).size(), 2);
        EXPECT_TRUE(QString::fromLatin1(c.dialCode).contains(QRegularExpression("^\\+[0-9]{1,4}$")));
    }
    // The first of the countries that share a code.
    EXPECT_EQ(QString::fromLatin1(all[size_t(countrycodes::indexOfDialCode("+1"))].iso), "CA");
    EXPECT_EQ(QString::fromLatin1(all[size_t(countrycodes::indexOfDialCode(" +91 "))].iso), "IN");
    EXPECT_EQ(countrycodes::indexOfDialCode(""), -1);
    EXPECT_EQ(countrycodes::indexOfDialCode("+0"), -1);
    const std::vector<int> india = countrycodes::search("indi");
    ASSERT_FALSE(india.empty());
    // The search looks inside names, not just at their start, so "indi" also hits this territory,
    // and it comes first in the result.
    EXPECT_EQ(all[size_t(india.front())].name, "British Indian Ocean Territory");
    EXPECT_EQ(countrycodes::search("").size(), all.size());
    EXPECT_EQ(countrycodes::search("+971").size(), 1u);
    // An ISO code finds its country too.
    const std::vector<int> ae = countrycodes::search("AE");
    // The two letters may also sit inside other countries' names, so the test asks only that this
    // country is among the results.
    EXPECT_NE(std::find_if(ae.begin(), ae.end(), [&](int i) { return all[size_t(i)].name == "United Arab Emirates"; }),
              ae.end());
}
