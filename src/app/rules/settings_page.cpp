/*
 * Loads the settings page's values and works out the labels and stored forms behind its rows and
 * dialogs. The loading table drives load(), which fills one hash of texts and one of switches,
 * then applies fallbacks and looks up names and terminal labels that depend on them. The terminal
 * functions share labelOf(), so a saved choice and a list entry count as the same terminal when
 * their labels agree. Nothing here keeps state between calls apart from constant tables; settings
 * are written back by load() and dropUnlistedTerminals().
 */
#include "rules/settings_page.h"
#include "model/bounded_json.h"

#include "database/db_payment_type.h"
#include "database/db_save_pref.h"
#include "database/key_const.h"

#include <QWidget>

namespace settingspage {

namespace {

using K = Kind;

// Settings whose empty stored text shows as a value of their own.
QString orWhenEmpty(const QString &value, const char *fallback)
{
    return value.isEmpty() ? QString::fromLatin1(fallback) : value;
}

// Turns refused text into a null Json, so callers need just one type test (is_array or is_object)
// to cover bad input as well as the wrong shape.
Json parsed(const QString &text)
{
    Json j = rec::parseBoundedOrDiscarded(ss(text));
    if (j.is_discarded()) return Json();
    return j;
}

// A non-object, a missing key and a JSON null all read as "", so a label can be built from an
// incomplete entry without checks at the call.
QString member(const Json &obj, const char *key)
{
    if (!obj.is_object()) return {};
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return {};
    return rec::textForm(*it);
}

// Builds the text that identifies a terminal both on screen and when a choice is matched with its
// list. A Pinelab label joins two members with a dash: imei 123 and position code 7 give "123-7".
// Changing a format here changes the matching too.
QString labelOf(Terminal which, const Json &entry)
{
    switch (which) {
    case Terminal::Paytm: return entry.is_null() ? QString() : rec::textForm(entry);
    case Terminal::Pinelab: return member(entry, "imei") + QLatin1Char('-') + member(entry, "merchant_store_pos_code");
    case Terminal::Mosambee: return member(entry, "username");
    }
    return {};
}

} // namespace

// The kind decides which hash of Values receives the key, so a reader must ask with the matching
// accessor: text() on a Switch key gives "". Keys are converted with fromLatin1 and must stay
// within Latin-1.
const std::vector<LoadEntry> &loadingTable()
{
    static const std::vector<LoadEntry> table{
        {"print_language_code", K::Text},
        {"waiterid", K::Text},
        {"type", K::Text},
        {"menu_ui", K::Text},
        {"colorstyle", K::Text},
        {"quick_mode", K::Switch},
        {"qty_dialog", K::Switch},
        {"close_search_on_select", K::Switch},
        {"lowstock", K::Switch},
        {"lowstockpunch", K::Switch},
        {"allow_pos_add_item", K::Switch},
        {"custom_plu", K::Switch},
        {"mrp_price", K::Switch},
        {"cash_drawer", K::Text},
        {"tcust", K::Switch},
        {"isCatAlpha", K::Switch},
        {"isItemAlpha", K::Switch},
        {"cust_app", K::Switch},
        {"online_order", K::Switch},
        {"play_alarm", K::Switch},
        {"online_order_sound", K::Text},
        {"allow_dt", K::Switch},
        {"cart_item_img", K::Switch},
        {"separate_item", K::Switch},
        {"custom_service_charge", K::Text},
        {"service_charge", K::Switch},
        {"allow_item_offer", K::Switch},
        {"lowstock_alert", K::Switch},
        {"countrycode", K::Text},
        {"wa_bill", K::Switch},
        {"group_item_print", K::Switch},
        {"manual_remove_tax", K::Switch},
        {"remove_tax_price", K::Switch},
        {"add_custph", K::Switch},
        {"autoprint", K::Switch},
        {"cashprinter", K::Switch},
        {"labelprinter", K::Switch},
        {"barcodeprinter", K::Switch},
        {"menu_item_row", K::Text},
        {"discount_price_without_tax", K::Switch},
        {"qr_cart_item", K::Switch},
        {"reprint_bill_restrict", K::Switch},
        {"2digit_displaytoken", K::Switch},
        {"reprint_bill", K::Switch},
        {"quickorder_alert", K::Switch},
        {"print_minamt", K::Text},
        {"no_of_print", K::Text},
        {"upi_pm", K::Text},
        {"quick_option", K::Switch},
        {"quick_cust_detail", K::Switch},
        {"canteen", K::Switch},
        {"default_payment_mode", K::Text},
        {"quick_user_switch", K::Switch},
        {"login_menu_sync", K::Switch},
        {"token_counter", K::Switch},
        {"web_kds_pin", K::Text},
        {"second_display", K::Switch},
        {"download_ads", K::Switch},
        {"allow_open_cashdrawer", K::Switch},
        {"manual_igst", K::Switch},
        {"b2b_invoice", K::Switch},
        {"multiple_order", K::Switch},
        {"addons_qty", K::Switch},
        {"weight_variation", K::Switch},
        {"paytm_terminals", K::Text},
        {"pinelab_devices", K::Text},
        {"mosambee_devices", K::Text},
        {"weight_scale_usb", K::Switch},
        {"drawer_pm", K::Text},
        {"auto_captain", K::Switch},
        {"voice_bill_amount", K::Switch},
    };
    return table;
}

// The order matters: the table is loaded first, then the fallbacks, names and terminal labels are
// derived from what it stored in v. The one write, for drawer_pm, comes last, after the reads have
// succeeded.
Values load(const QWidget *context)
{
    // One read of the table; every value below comes from these rows.
    const SettingsRows rows = DBSavePref::getAll();
    auto text = [&](const QString &key) { return KeyConst::retriveString(key, rows, context); };
    // (On a fresh install the rows are empty and the facade reads the empty
    // table itself: the same answers.)
    auto on = [&](const QString &key) { return KeyConst::retriveVal(key, rows); };

    Values v;
    // Read ahead of the loop because auto_captain depends on it, wherever the two stand in the
    // table.
    const QString type = text(QStringLiteral("type"));
    for (const LoadEntry &e : loadingTable()) {
        const QString key = QString::fromLatin1(e.key);
        // The LAN server's own switch exists for restaurants only.
        if (key == QLatin1String("auto_captain") && type != QLatin1String("3")) {
            // Recorded as off without looking at the stored value, so a switch left on under
            // another type does not show.
            v.switches.insert(key, false);
            continue;
        }
        if (e.kind == Kind::Switch) v.switches.insert(key, on(key));
        else v.texts.insert(key, text(key));
    }
    // Either online-ordering setting turns the page's value on.
    if (!v.isOn(QStringLiteral("online_order")))
        v.switches.insert(QStringLiteral("online_order"), on(QStringLiteral("wera_food_order")));
    // These two replace an empty text only; a stored value, even "0", is kept as it is.
    v.texts.insert(QStringLiteral("online_order_sound"), orWhenEmpty(v.text(QStringLiteral("online_order_sound")), "neworder.mp3"));
    v.texts.insert(QStringLiteral("no_of_print"), orWhenEmpty(v.text(QStringLiteral("no_of_print")), "1"));

    const QString upi = v.text(QStringLiteral("upi_pm"));
    // The setting holds an id, so the name needs a lookup, which is skipped when nothing is
    // chosen.
    if (!upi.isEmpty()) v.upiPmName = DBPaymentType::getName(upi);
    const QString defaultPm = v.text(QStringLiteral("default_payment_mode"));
    if (!defaultPm.isEmpty()) v.defaultPaymentModeName = DBPaymentType::getName(defaultPm);

    // Tests the raw list text, not its entries: a stored "[]" still counts as having a list.
    v.hasPaytm = !v.text(QStringLiteral("paytm_terminals")).isEmpty();
    v.hasPinelab = !v.text(QStringLiteral("pinelab_devices")).isEmpty();
    v.hasMosambee = !v.text(QStringLiteral("mosambee_devices")).isEmpty();
    if (v.hasPaytm) v.paytmShown = terminalShown(Terminal::Paytm, text(QStringLiteral("device_paytm")));
    if (v.hasPinelab) v.pinelabShown = terminalShown(Terminal::Pinelab, text(QStringLiteral("device_pinelab")));
    if (v.hasMosambee) v.mosambeeShown = terminalShown(Terminal::Mosambee, text(QStringLiteral("device_mosambee")));

    // Put into v as well as saved, so the page shows the filled value on this same opening.
    // Without a cash type the setting stays empty and the next load tries again.
    if (v.text(QStringLiteral("drawer_pm")).isEmpty()) {
        const QString cash = DBPaymentType::cashExist();
        if (!cash.isEmpty()) {
            v.texts.insert(QStringLiteral("drawer_pm"), cash);
            KeyConst::saveString(QStringLiteral("drawer_pm"), cash);
        }
    }
    return v;
}

// Text of spaces alone becomes empty, which rowMatches() takes as no filter.
QString normaliseQuery(const QString &text) { return text.trimmed().toLower(); }

// Only the row's side is lower-cased here, so the query must come from normaliseQuery(): "paytm"
// finds "PayTM Device", while "PayTM" would find nothing.
bool rowMatches(const QString &query, const QString &code, const QString &title, const QString &subtitle)
{
    if (query.isEmpty()) return true;
    return title.toLower().contains(query) || subtitle.toLower().contains(query) || code.toLower().contains(query);
}

// The comparison is exact and case-sensitive; an empty or unknown role reads as standalone.
QString lanRoleSubtitle(const QString &role)
{
    if (role == QLatin1String("server")) return QStringLiteral("Server (master)");
    if (role == QLatin1String("client")) return QStringLiteral("Client (bills via master)");
    return QStringLiteral("Standalone");
}

// The code is added even without a name: an empty name with code 42 gives "Not paired  (Code 42)".
QString terminalSubtitle(const QString &name, const QString &code)
{
    QString s = name.isEmpty() ? QStringLiteral("Not paired") : name;
    if (!code.isEmpty()) s += QStringLiteral("  (Code ") + code + QLatin1Char(')');
    return s;
}

// Blank text counts as not set, but a real code is returned untrimmed, just as stored.
QString countryCodeShown(const QString &stored, const QString &notSet)
{
    // Receipts are refused until a code is stored, so none is suggested.
    return stored.trimmed().isEmpty() ? notSet : stored;
}

QString languageNameKey(const QString &code)
{
    if (code == QLatin1String("hi")) return QStringLiteral("lang_hindi");
    if (code == QLatin1String("es")) return QStringLiteral("lang_spanish");
    if (code == QLatin1String("ar")) return QStringLiteral("lang_arabic");
    return QStringLiteral("lang_english");
}

// Reverses languageNameKey() by comparing translated names, so the name must come from the same
// translations that `translate` uses. A name that matches none gives "en".
QString languageCodeOf(const QString &name, const std::function<QString(const QString &)> &translate)
{
    if (name == translate(QStringLiteral("lang_hindi"))) return QStringLiteral("hi");
    if (name == translate(QStringLiteral("lang_arabic"))) return QStringLiteral("ar");
    if (name == translate(QStringLiteral("lang_spanish"))) return QStringLiteral("es");
    return QStringLiteral("en");
}

// Ties each terminal kind to its two settings: the list it is picked from and the choice made.
// dropUnlistedTerminals() walks this table, so a kind added here is checked there as well.
const std::vector<TerminalSpec> &terminalSpecs()
{
    static const std::vector<TerminalSpec> specs{
        {Terminal::Paytm, "I-2", "PayTM Device", "paytm_terminals", "device_paytm", "Choose Terminal"},
        {Terminal::Pinelab, "I-4", "PineLab Device", "pinelab_devices", "device_pinelab", "Choose Terminal"},
        {Terminal::Mosambee, "I-5", "Mosambee Device", "mosambee_devices", "device_mosambee", "Choose Device"},
    };
    return specs;
}

// A Paytm entry is stored as its label, the others as the whole JSON entry, which terminalShown()
// later parses to get the label back. Entries with an empty label are kept.
std::vector<TerminalEntry> terminalEntries(Terminal which, const QString &listText)
{
    std::vector<TerminalEntry> out;
    const Json list = parsed(listText);
    if (!list.is_array()) return out;
    for (const Json &e : list) {
        TerminalEntry t;
        t.label = labelOf(which, e);
        t.stored = which == Terminal::Paytm ? t.label : rec::dump(e);
        out.push_back(t);
    }
    return out;
}

// A Paytm choice already is its label and needs no parsing. For the others, anything that does not
// parse to an object shows as "".
QString terminalShown(Terminal which, const QString &storedChoice)
{
    if (which == Terminal::Paytm) return storedChoice;
    if (storedChoice.isEmpty()) return {};
    const Json obj = parsed(storedChoice);
    if (!obj.is_object()) return {};
    return labelOf(which, obj);
}

// Compares labels rather than stored text, so a choice survives when other members of its entry
// change. An empty or unreadable list leaves no match, and the choice is cleared.
void dropUnlistedTerminals()
{
    for (const TerminalSpec &spec : terminalSpecs()) {
        const QString choiceKey = QString::fromLatin1(spec.choiceKey);
        const QString choice = KeyConst::retriveString(choiceKey);
        if (choice.isEmpty()) continue;
        const QString shown = terminalShown(spec.which, choice);
        QString kept;
        // A choice without a label cannot be matched, so `kept` stays empty and the setting is
        // cleared below.
        if (!shown.isEmpty()) {
            for (const TerminalEntry &e :
                 terminalEntries(spec.which, KeyConst::retriveString(QString::fromLatin1(spec.listKey)))) {
                if (e.label == shown) {
                    // The first entry with the label wins when several share it.
                    kept = e.stored;
                    break;
                }
            }
        }
        // Writes only on a difference, so an unchanged choice costs no save.
        if (kept != choice) KeyConst::saveString(choiceKey, kept);
    }
}

const QStringList &currencySymbols()
{
    static const QStringList symbols{QStringLiteral("₹"), QStringLiteral("$"),   QStringLiteral("€"),
                                     QStringLiteral("£"), QStringLiteral("¥"),   QStringLiteral("฿"),
                                     QStringLiteral("₩"), QStringLiteral("﷼"),   QStringLiteral("R$"),
                                     QStringLiteral("Rs."), QStringLiteral("AED"), QStringLiteral("RM")};
    return symbols;
}

// Subtracts one as on paper, borrowing from the right. "0100" loses its leading zero to become
// "100"; both zeros turn to 9 and the 1 to 0, giving "099", which is trimmed to "99".
QString displayTokenFor(const QString &typedDigits)
{
    // Done on the digits, so a count of any length comes out exact.
    QString digits;
    for (QChar c : typedDigits)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digits += c;
    while (digits.size() > 1 && digits.front() == QLatin1Char('0')) digits.remove(0, 1);
    // Handled first because the borrow below needs a number of at least 2; it also covers input
    // with no digits.
    if (digits.isEmpty() || digits == QLatin1String("0") || digits == QLatin1String("1")) return QStringLiteral("0");
    // The loop stops at a non-zero digit before i goes below 0, since the leading digit is not
    // zero by now.
    int i = int(digits.size()) - 1;
    while (i >= 0 && digits[i] == QLatin1Char('0')) digits[i--] = QLatin1Char('9');
    digits[i] = QChar(digits[i].unicode() - 1);
    // One removal is enough: a new leading zero arises only from a leading 1 that was borrowed
    // from, and the digits after it are then 9s.
    if (digits.size() > 1 && digits.front() == QLatin1Char('0')) digits.remove(0, 1);
    return digits;
}

// Must compare the same field that paymentChoiceValue() stores, or a saved choice would not be
// found again. The first match wins.
int preselectedPaymentType(const std::vector<PaymentMode> &types, const QString &key, const QString &stored)
{
    // An empty setting means no choice, so it must not match a type whose own field is empty.
    if (stored.isEmpty()) return -1;
    const bool byName = key == QLatin1String("drawer_pm");
    for (size_t i = 0; i < types.size(); ++i) {
        const OptText &v = byName ? types[i].type : types[i].id;
        if (v && *v == stored) return int(i);
    }
    return -1;
}

// A mode lacking the field gives "", which preselectedPaymentType() reads as no choice.
QString paymentChoiceValue(const PaymentMode &mode, const QString &key)
{
    const OptText &v = key == QLatin1String("drawer_pm") ? mode.type : mode.id;
    return v.value_or(QString());
}

const QStringList &printerRoleKeys()
{
    static const QStringList keys{QStringLiteral("cash_printer_info"), QStringLiteral("kitchen_printer_info"),
                                  QStringLiteral("label_printer_info"), QStringLiteral("barcode_printer_info"),
                                  QStringLiteral("kitchen_label_printer_info")};
    return keys;
}

} // namespace settingspage
