#pragma once
// What the settings page shows, apart from its widgets: the settings it
// loads when it opens (one read of the settings table), the search rule of
// its coded rows, the texts of rows that read their settings themselves, and
// the small rules of its dialogs (terminal entries, the display-token reset,
// the payment-type choice, the printer reset).

#include "model/master_records.h"
#include "model/record_rules.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace settingspage {

// --- loading ----------------------------------------------------------------

enum class Kind { Text, Switch };

struct LoadEntry {
    const char *key;
    Kind kind;
};

// The settings the page reads when it opens, in reading order.
const std::vector<LoadEntry> &loadingTable();

// The page's loaded values. A key that was not loaded reads as "" / off.
struct Values {
    QHash<QString, QString> texts;
    QHash<QString, bool> switches;
    // Names of the payment types chosen by id in upi_pm and default_payment_mode.
    QString upiPmName;
    QString defaultPaymentModeName;
    // Which terminal lists are stored non-empty, and each row's shown value.
    bool hasPaytm = false, hasPinelab = false, hasMosambee = false;
    QString paytmShown, pinelabShown, mosambeeShown;

    QString text(const QString &key) const { return texts.value(key); }
    bool isOn(const QString &key) const { return switches.value(key, false); }
    bool anyTerminal() const { return hasPaytm || hasPinelab || hasMosambee; }
};

// Reads every setting of the loading table from one read of the settings
// table. `context` gives the orientation that menu_item_row's default
// follows. An empty drawer_pm is filled with the first cash-like payment
// type, which is stored at once. Throws when the settings table cannot be
// read (nothing is stored then).
Values load(const QWidget *context);

// --- search -----------------------------------------------------------------

// The search text as the page keeps it: trimmed and lower-cased.
QString normaliseQuery(const QString &text);
// Whether a coded row shows for a query (kept as normaliseQuery gives it).
bool rowMatches(const QString &query, const QString &code, const QString &title, const QString &subtitle);

// --- rows that read their own settings ---------------------------------------

// the LAN role as its subtitle.
QString lanRoleSubtitle(const QString &role);
// the paired terminal, "Not paired" without a name, then "  (Code X)".
QString terminalSubtitle(const QString &name, const QString &code);
// G-1: the stored dial code, or `notSet` while none is stored.
QString countryCodeShown(const QString &stored, const QString &notSet);

// --- languages ----------------------------------------------------------------

// The translation key of a language's name ("hi" -> "lang_hindi"; any
// unknown code -> "lang_english").
QString languageNameKey(const QString &code);
// The code of a translated language name; `translate` gives a key's text.
QString languageCodeOf(const QString &name, const std::function<QString(const QString &)> &translate);

// --- payment terminals ----------------------------------------------------------

enum class Terminal { Paytm, Pinelab, Mosambee };

struct TerminalSpec {
    Terminal which;
    const char *code;        // "I-2"
    const char *title;       // fixed English
    const char *listKey;     // paytm_terminals
    const char *choiceKey;   // device_paytm
    const char *dialogTitle; // "Choose Terminal"
};
const std::vector<TerminalSpec> &terminalSpecs();

struct TerminalEntry {
    QString label;  // what the list shows and the row shows once chosen
    QString stored; // what the choice setting keeps
};
// The entries of a stored terminal list (a JSON array in text form), in
// list order; an unreadable list has none.
std::vector<TerminalEntry> terminalEntries(Terminal which, const QString &listText);
// The shown value of a stored choice ("" for none or an unreadable one).
QString terminalShown(Terminal which, const QString &storedChoice);
// Each chosen terminal its stored list does not hold (another outlet's, or
// one the outlet took off its list) is dropped, so the sale does not go to
// it and the terminal is chosen again; one the list holds takes the list's
// form of it.
void dropUnlistedTerminals();

// --- dialogs ------------------------------------------------------------------

// The symbols the currency dialog offers, in display order.
const QStringList &currencySymbols();
// The display-token count to store for a typed number: one less, "0" for
// 0 or 1 (only its digits count; leading zeros are dropped).
QString displayTokenFor(const QString &typedDigits);
// The payment type to preselect for a stored value: drawer_pm keeps names,
// every other key ids. -1 for none.
int preselectedPaymentType(const std::vector<PaymentMode> &types, const QString &key, const QString &stored);
// What the payment-type choice stores under the key: the name for drawer_pm,
// the id otherwise.
QString paymentChoiceValue(const PaymentMode &mode, const QString &key);

// Every stored printer role record; the printer reset clears all of them.
const QStringList &printerRoleKeys();

} // namespace settingspage
