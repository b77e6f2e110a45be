/*
 * Resolves text settings and switches from the table or a preloaded row list, fills gaps with
 * built-in defaults, and hashes and checks PINs. Both readers go through lookup and differ in what
 * they do when nothing is stored: text falls back to defaultString, a switch to membership in
 * defaultOnSwitches. Writes meet in saveString, which hashes the value of a PIN key before it
 * reaches DBSavePref. checkPin reads with retriveString and compares with verifyPin, so a default
 * PIN, itself a hash, takes the same path as a saved one.
 */
#include "database/key_const.h"

#include "helper/app_localizations.h"

#include <QCryptographicHash>
#include <QHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QWidget>

#include <stdexcept>

namespace {

// The translations read the print language through the settings store.
const bool g_printLanguageReader = [] {
    // Runs during static initialisation, and the bool exists only to give the call a place. The
    // inner lambda reads the store when it is called, not here. With no stored language it returns
    // "", since the key has no built-in default.
    AppLocalizations::setPrintLanguageReader([] { return KeyConst::retriveString(QStringLiteral("print_language_code")); });
    return true;
}();

// The action PINs' built-in default, kept only as its hash.
const QString kDefaultPinHash =
    QStringLiteral("pbkdf2-sha256$20000$+EJBrjC8pkm/GY3WwVTI3w==$RuW9CeBiFsWJJyF65Ezrewj9VRl2B8M158eY63w4jp0=");
// First of the four '$'-separated parts of a stored PIN. isPinHash compares it exactly, so a
// changed tag would make the hashes already stored, and kDefaultPinHash, read as clear text.
const QString kHashTag = QStringLiteral("pbkdf2-sha256");
// A typed PIN is checked on the UI thread: about 50 ms here. PINs are four
// digits, so more rounds would slow the till without making them much safer.
constexpr int kIterations = 20000;
// Bytes, the full width of one SHA-256 output. A stored hash that decodes to another length fails
// the size test in constantTimeEqual.
constexpr int kKeyLength = 32;

const QHash<QString, QString> &fixedDefaults()
{
    // PIN keys without an entry here, such as pin_report, read as "" while unstored, not as the
    // default hash.
    static const QHash<QString, QString> map{
        {QStringLiteral("dval"), QStringLiteral("2")},
        {QStringLiteral("amount_point"), QStringLiteral("0")},
        {QStringLiteral("print_minamt"), QStringLiteral("0")},
        {QStringLiteral("listType"), QStringLiteral("grid")},
        {QStringLiteral("colorstyle"), QStringLiteral("multi")},
        {QStringLiteral("custom_service_charge"), QStringLiteral("Service Charge")},
        {QStringLiteral("columnlistType"), QStringLiteral("1")},
        {QStringLiteral("pin_printer_settings"), kDefaultPinHash},
        {QStringLiteral("pin_cancel_order"), kDefaultPinHash},
        {QStringLiteral("pin_change_paymode"), kDefaultPinHash},
        {QStringLiteral("pin_duplicate_print"), kDefaultPinHash},
        {QStringLiteral("pin_end_day"), kDefaultPinHash},
        {QStringLiteral("pin_manual_discount"), kDefaultPinHash},
        {QStringLiteral("web_kds_pin"), kDefaultPinHash},
        {QStringLiteral("default_dinein_option"), QStringLiteral("dinein")},
        {QStringLiteral("captain_port"), QStringLiteral("55555")},
        {QStringLiteral("kserver_port"), QStringLiteral("55555")},
        {QStringLiteral("dinein_ui"), QStringLiteral("di_type2")},
        {QStringLiteral("delivery_price"), QStringLiteral("price")},
        {QStringLiteral("dine_in_price"), QStringLiteral("price")},
        {QStringLiteral("take_away_price"), QStringLiteral("price")},
        {QStringLiteral("pdf_label_gstin"), QStringLiteral("GSTIN")},
        {QStringLiteral("pdf_label_tax_invoice"), QStringLiteral("TAX INVOICE")},
        {QStringLiteral("pdf_theme"), QStringLiteral("teal")},
    };
    return map;
}

// An empty list counts as "not given" and leads to the table, so a caller's preloaded list that
// happens to hold no rows does not make every setting read as unstored.
std::optional<QString> lookup(const QString &key, const SettingsRows &list)
{
    if (list.empty()) return DBSavePref::getValue(key);
    return DBSavePref::valueIn(list, key);
}

bool constantTimeEqual(const QByteArray &a, const QByteArray &b)
{
    // Length is not secret (the hash length is fixed); the content is.
    if (a.size() != b.size()) return false;
    // Collects the differing bits of all bytes without leaving the loop early. For example 0x41
    // against 0x43 gives 0x02, which stays set whatever follows, so the result is false after the
    // same number of steps.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i]) ^ static_cast<unsigned char>(b[i]);
    return diff == 0;
}

// Hashing and checking both come through here, so the PIN's UTF-8 form and the key length cannot
// drift apart between them. The same PIN, salt and round count give the same bytes.
QByteArray derive(const QString &pin, const QByteArray &salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, pin.toUtf8(), salt, iterations,
                                              kKeyLength);
}

} // namespace

QString KeyConst::defaultString(const QString &key, const QWidget *context)
{
    // Depends on the window, so it cannot sit in the fixed map. A 1280x800 window gives "5" and
    // 800x1280 gives "3"; a square one also gives "3", because the comparison is strict.
    if (key == QLatin1String("menu_item_row")) {
        if (!context) throw std::invalid_argument("menu_item_row needs a widget to read the window size");
        const QSize size = context->window()->size();
        return size.width() > size.height() ? QStringLiteral("5") : QStringLiteral("3");
    }
    // No places key ships with the program: the installation configures one
    // (an empty key turns the city search off).
    if (key == QLatin1String("places_api_key")) return qEnvironmentVariable("VELNAPOS_PLACES_KEY");
    return fixedDefaults().value(key);
}

QString KeyConst::signedInUserId() { return retriveString(QStringLiteral("waiterid")); }

QString KeyConst::retriveString(const QString &key, const SettingsRows &list, const QWidget *context)
{
    // Worked out before the lookup, so "menu_item_row" without a widget throws even when a value
    // is stored.
    const QString fallback = defaultString(key, context);
    const std::optional<QString> stored = lookup(key, list);
    if (!stored || *stored == QLatin1String("null")) return fallback;
    return *stored;
}

bool KeyConst::retriveVal(const QString &key, const SettingsRows &slist)
{
    // The default set counts only when no value is stored. A stored "", "null" or "TRUE" is off
    // even for a default-on key, unlike text settings, where "null" leads back to the default.
    const std::optional<QString> stored = lookup(key, slist);
    if (!stored) return defaultOnSwitches().contains(key);
    return *stored == QLatin1String("true");
}

// A value that is already a hash is stored unchanged, so text read with retriveString can be saved
// back. Hashing it again would leave a value the PIN no longer matches.
void KeyConst::saveString(const QString &key, const std::optional<QString> &value)
{
    QString text = value.value_or(QString());
    // "" (a reset) and "null" (back to the default) are markers, not PINs.
    if (isPinKey(key) && !text.isEmpty() && text != QLatin1String("null") && !isPinHash(text))
        text = hashPin(text);
    DBSavePref::save(key, text);
}

void KeyConst::saveVal(const QString &key, bool value)
{
    saveString(key, value ? QStringLiteral("true") : QStringLiteral("false"));
}

const QSet<QString> &KeyConst::defaultOnSwitches()
{
    // Built once, on first use. Adding a name switches that setting on wherever it has no stored
    // value; stored choices are not affected.
    static const QSet<QString> set = [] {
        const char *names[] = {
            // counter and behaviour
            "tcust", "item_master", "lowstock", "lowstockpunch", "dinein_alert", "allow_item_offer",
            "lowstock_alert", "print_order_type", "remove_tax_price", "cashprinter", "print_item_rates",
            "kitchenprinter", "autoprint", "quickorder_alert", "quick_user_switch", "auto_print_bill",
            "auto_print_kot", "online_order_notification", "delivery_order_print_bill", "split_status",
            "ml_avatar", "allow_pos_add_item", "quick_mode",
            // receipt and PDF content
            "print_logo", "print_location", "print_outlet_address", "print_outlet_phone", "print_outlet_taxno",
            "print_qty_totitem", "print_token", "print_invoice_no", "print_payment_type", "print_order_by",
            "print_cust_name", "print_cust_address", "print_cust_phone", "print_cust_taxno", "print_cust_cardno",
            "print_channel_no", "print_hsn_no", "print_trans_id", "print_subtotal", "print_order_note",
            "print_loyalty_points", "print_tax_list", "print_service_charge", "print_packaging_charge",
            "print_delivery_charge", "print_cash_rounding", "print_tip", "print_amount", "print_discount",
            "print_grand_total", "print_delivery_time", "print_change_cash", "print_footer_text",
            "print_footer_phone", "print_brand_name", "print_footer_img", "print_default_footer_text",
            "print_duplicate", "print_item_kot", "print_kot_no", "pdf_logo", "pdf_brand", "pdf_outlet",
            "pdf_address", "pdf_phone", "pdf_taxno", "pdf_order_details", "pdf_bill_to", "pdf_hsn",
            "pdf_unit_price", "pdf_tax_col", "pdf_item_disc", "pdf_item_comment", "pdf_variations",
            "pdf_tax_summary", "pdf_amount_words", "pdf_payment", "pdf_signature",
        };
        QSet<QString> s;
        for (const char *n : names) s.insert(QString::fromLatin1(n));
        return s;
    }();
    return set;
}

const QSet<QString> &KeyConst::pinKeys()
{
    // Membership decides whether saveString hashes a value. After a key is added, its older clear
    // value still passes verifyPin and becomes a hash at the next save.
    static const QSet<QString> set{
        QStringLiteral("pin_printer_settings"), QStringLiteral("pin_cancel_order"),
        QStringLiteral("pin_change_paymode"),   QStringLiteral("pin_duplicate_print"),
        QStringLiteral("pin_end_day"),          QStringLiteral("pin_manual_discount"),
        QStringLiteral("pin_cancel_item_dinein"), QStringLiteral("pin_device_summary"),
        QStringLiteral("pin_report"),           QStringLiteral("web_kds_pin"),
        QStringLiteral("outlet_pin"),           QStringLiteral("waiterpin"),
        QStringLiteral("orders_list_pin"),      QStringLiteral("add_wallet_balance_pin"),
        // The manager's card opens the same gates as a PIN.
        QStringLiteral("waiter_cardno"),
    };
    return set;
}

bool KeyConst::checkPin(const QString &key, const QString &typed, const SettingsRows &list)
{
    return verifyPin(retriveString(key, list), typed);
}

QString KeyConst::hashPin(const QString &pin)
{
    // The bytes start uninitialised because the next line fills all 16. A fresh salt makes two
    // hashes of one PIN differ, so stored texts must be compared through verifyPin, not with each
    // other.
    QByteArray salt(16, Qt::Uninitialized);
    QRandomGenerator::system()->generate(salt.begin(), salt.end());
    // Neither the tag, the number nor base64 text contains '$', so splitting on it gives back
    // exactly these four parts.
    return QStringLiteral("%1$%2$%3$%4")
        .arg(kHashTag)
        .arg(kIterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(derive(pin, salt, kIterations).toBase64()));
}

bool KeyConst::isPinHash(const QString &value)
{
    // Only a hash of this program's own round count: a value that names
    // another count (from a download, say) is a text like any other, so no
    // outside value decides how long a check takes.
    const QStringList parts = value.split(QLatin1Char('$'));
    // The size test comes first because the indexing here and in verifyPin relies on four parts. A
    // clear "1234" splits into one part and is no hash.
    if (parts.size() != 4 || parts[0] != kHashTag) return false;
    // Compared as text. A new kIterations would therefore turn the hashes already stored, and
    // kDefaultPinHash, into plain text for verifyPin, and their PINs would stop matching.
    return parts[1] == QString::number(kIterations) && !parts[2].isEmpty() && !parts[3].isEmpty();
}

bool KeyConst::verifyPin(const QString &stored, const QString &typed)
{
    if (isPinHash(stored)) {
        // isPinHash has just proved that there are four parts. The stored salt is reused, since
        // only the same salt can reproduce the stored hash.
        const QStringList parts = stored.split(QLatin1Char('$'));
        const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
        const QByteArray expected = QByteArray::fromBase64(parts[3].toLatin1());
        return constantTimeEqual(derive(typed, salt, kIterations), expected);
    }
    // A value written before PINs were hashed (or a reset ""): compare the
    // digests so the time taken does not depend on where the texts differ.
    return constantTimeEqual(QCryptographicHash::hash(stored.toUtf8(), QCryptographicHash::Sha256),
                             QCryptographicHash::hash(typed.toUtf8(), QCryptographicHash::Sha256));
}
