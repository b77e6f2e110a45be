// The settings facade: defaults, switches, stored "null"/"" and PINs.

#include "database/db_cuisine.h"
#include "database/key_const.h"
#include "rules/pos_settings.h"
#include "support/test_env.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

QString rawValue(const QString &key)
{
    auto row = sqldb::queryFirst(DBCuisine::db().database(), "SELECT sp_val FROM tblsavepref WHERE sp_key=?", {key});
    return row ? rec::valueTextForm(row->get("sp_val")) : QString("<missing>");
}

void storeRaw(const QString &key, const QString &value)
{
    sqldb::exec(DBCuisine::db().database(), "INSERT OR REPLACE INTO tblsavepref(sp_key, sp_val) VALUES (?, ?)",
                {key, value});
}

TEST(KeyConst, TextDefaultsOnAnEmptyTable)
{
    struct Case { const char *key, *value; };
    const Case cases[] = {
        {"dval", "2"},
        {"amount_point", "0"},
        {"print_minamt", "0"},
        {"listType", "grid"},
        {"colorstyle", "multi"},
        {"custom_service_charge", "Service Charge"},
        {"columnlistType", "1"},
        {"default_dinein_option", "dinein"},
        {"captain_port", "55555"},
        {"kserver_port", "55555"},
        {"dinein_ui", "di_type2"},
        {"delivery_price", "price"},
        {"dine_in_price", "price"},
        {"take_away_price", "price"},
        {"pdf_label_gstin", "GSTIN"},
        {"pdf_label_tax_invoice", "TAX INVOICE"},
        {"pdf_theme", "teal"},
        {"print_language_code", ""},
        {"outlet_pin", ""},
        {"no_such_key", ""},
    };
    for (const Case &c : cases) { EXPECT_EQ(KeyConst::retriveString(c.key), QString(c.value)) << c.key; }
    EXPECT_EQ(rawValue("dval"), "<missing>"); // reading stores nothing
}

TEST(KeyConst, DefaultPinIsAHashThatChecksTheBuiltInPin)
{
    for (const char *key : {"pin_printer_settings", "pin_cancel_order", "pin_change_paymode", "pin_duplicate_print",
                            "pin_end_day", "pin_manual_discount", "web_kds_pin"}) {
        const QString value = KeyConst::retriveString(key);
        EXPECT_TRUE(KeyConst::isPinHash(value)) << key << " " << value.toStdString();
        EXPECT_FALSE(value.contains("5827")) << key;
        EXPECT_TRUE(KeyConst::checkPin(key, "5827")) << key;
        EXPECT_FALSE(KeyConst::checkPin(key, "5828")) << key;
        EXPECT_FALSE(KeyConst::checkPin(key, "")) << key;
    }
}

TEST(KeyConst, MenuItemRowFollowsTheWindowOrientation)
{
    QWidget portrait, landscape, square;
    portrait.resize(800, 1000);
    landscape.resize(1280, 720);
    square.resize(800, 800);
    QWidget child(&landscape);
    EXPECT_EQ(KeyConst::retriveString("menu_item_row", {}, &portrait), "3");
    EXPECT_EQ(KeyConst::retriveString("menu_item_row", {}, &landscape), "5");
    EXPECT_EQ(KeyConst::retriveString("menu_item_row", {}, &child), "5"); // the window, not the widget
    EXPECT_EQ(KeyConst::retriveString("menu_item_row", {}, &square), "3");
    EXPECT_THROW(KeyConst::retriveString("menu_item_row"), std::invalid_argument);
    KeyConst::saveString("menu_item_row", QString("4"));
    EXPECT_EQ(KeyConst::retriveString("menu_item_row", {}, &landscape), "4");
    // The default is worked out before the lookup, so a stored value still needs the context.
    EXPECT_THROW(KeyConst::retriveString("menu_item_row"), std::invalid_argument);
}

TEST(KeyConst, StoredNullEmptyAndValues)
{
    struct Case { std::optional<QString> saved; const char *stored, *reads; };
    const Case cases[] = {
        {QString("3"), "3", "3"},
        {QString("null"), "null", "2"}, // back to the default
        {QString(""), "", ""},          // an empty value is not replaced
        {std::nullopt, "", ""},         // nothing is stored as ""
        {QString("NULL"), "NULL", "NULL"},
    };
    for (const Case &c : cases) {
        KeyConst::saveString("dval", c.saved);
        EXPECT_EQ(rawValue("dval"), QString(c.stored)) << c.stored;
        EXPECT_EQ(KeyConst::retriveString("dval"), QString(c.reads)) << c.stored;
    }
    EXPECT_EQ(sqldb::query(DBCuisine::db().database(), "SELECT * FROM tblsavepref").size(), 1u);
}

TEST(KeyConst, RowsHandedInReplaceTheTable)
{
    KeyConst::saveString("dval", QString("4"));
    KeyConst::saveString("print_logo", QString("false"));
    const SettingsRows other{{{"sp_key", QString("listType")}, {"sp_val", QString("list")}}};
    EXPECT_EQ(KeyConst::retriveString("dval", other), "2"); // not in the rows: default, table not read
    EXPECT_EQ(KeyConst::retriveString("listType", other), "list");
    EXPECT_TRUE(KeyConst::retriveVal("print_logo", other));
    const SettingsRows all = DBSavePref::getAll();
    EXPECT_EQ(KeyConst::retriveString("dval", all), "4");
    EXPECT_FALSE(KeyConst::retriveVal("print_logo", all));
}

TEST(KeyConst, SwitchesUnstoredAndStored)
{
    for (const char *key : {"print_logo", "tcust", "print_order_type", "quick_mode", "autoprint", "pdf_signature",
                            "print_kot_no", "allow_item_offer", "lowstock", "pdf_amount_words"})
        EXPECT_TRUE(KeyConst::retriveVal(key)) << key;
    for (const char *key : {"print_barcode", "theme_dark", "cashierPin", "no_such_switch"})
        EXPECT_FALSE(KeyConst::retriveVal(key)) << key;

    struct Case { const char *stored; bool on; };
    const Case cases[] = {{"true", true}, {"false", false}, {"True", false}, {"1", false},
                          {"", false},    {"null", false},  {" true", false}};
    for (const Case &c : cases) {
        for (const char *key : {"print_logo", "print_barcode"}) {
            storeRaw(key, c.stored);
            EXPECT_EQ(KeyConst::retriveVal(key), c.on) << key << "=" << c.stored;
        }
    }
    KeyConst::saveVal("print_logo", false);
    EXPECT_EQ(rawValue("print_logo"), "false");
    EXPECT_FALSE(KeyConst::retriveVal("print_logo"));
    KeyConst::saveVal("print_barcode", true);
    EXPECT_EQ(rawValue("print_barcode"), "true");
    EXPECT_TRUE(KeyConst::retriveVal("print_barcode"));
}

TEST(KeyConst, PinsAreStoredHashedAndCheckedByValue)
{
    for (const char *key : {"outlet_pin", "waiterpin", "pin_report", "orders_list_pin", "web_kds_pin"}) {
        KeyConst::saveString(key, QString("1234"));
        const QString stored = rawValue(key);
        EXPECT_TRUE(KeyConst::isPinHash(stored)) << key;
        EXPECT_FALSE(stored.contains("1234")) << key;
        EXPECT_EQ(KeyConst::retriveString(key), stored) << key;
        EXPECT_TRUE(KeyConst::checkPin(key, "1234")) << key;
        for (const char *wrong : {"1235", "12345", "123", "", "5827"})
            EXPECT_FALSE(KeyConst::checkPin(key, wrong)) << key << " " << wrong;
    }
    // Salted: the same PIN twice gives two different hashes.
    KeyConst::saveString("outlet_pin", QString("1234"));
    EXPECT_NE(rawValue("outlet_pin"), rawValue("waiterpin"));
    // Rows loaded once serve the check too.
    EXPECT_TRUE(KeyConst::checkPin("waiterpin", "1234", DBSavePref::getAll()));
    // Non-PIN settings are stored as they are.
    KeyConst::saveString("pin_end_day_status", QString("enable"));
    EXPECT_EQ(rawValue("pin_end_day_status"), "enable");
}

TEST(KeyConst, PinResetNullAndCopiedHash)
{
    // Reset to "": only an empty entry matches (no default for the outlet PIN).
    KeyConst::saveString("outlet_pin", QString(""));
    EXPECT_EQ(rawValue("outlet_pin"), "");
    EXPECT_TRUE(KeyConst::checkPin("outlet_pin", ""));
    EXPECT_FALSE(KeyConst::checkPin("outlet_pin", "5827"));

    // "null" brings back the built-in default of an action PIN.
    KeyConst::saveString("pin_end_day", QString("9999"));
    EXPECT_FALSE(KeyConst::checkPin("pin_end_day", "5827"));
    KeyConst::saveString("pin_end_day", QString("null"));
    EXPECT_EQ(rawValue("pin_end_day"), "null");
    EXPECT_TRUE(KeyConst::checkPin("pin_end_day", "5827"));

    // A hash handed back in (a settings copy) is not hashed again.
    KeyConst::saveString("pin_report", QString("2468"));
    const QString hash = KeyConst::retriveString("pin_report");
    KeyConst::saveString("pin_device_summary", hash);
    EXPECT_EQ(rawValue("pin_device_summary"), hash);
    EXPECT_TRUE(KeyConst::checkPin("pin_device_summary", "2468"));

    // A clear value left by an older store still checks.
    storeRaw("waiterpin", "4321");
    EXPECT_TRUE(KeyConst::checkPin("waiterpin", "4321"));
    EXPECT_FALSE(KeyConst::checkPin("waiterpin", "4322"));
}

TEST(KeyConst, MalformedHashesAreNotHashes)
{
    for (const char *v : {"pbkdf2-sha256$x$c2FsdA==$aGFzaA==", "pbkdf2-sha256$100$$aGFzaA==",
                          "pbkdf2-sha256$100$c2FsdA==", "md5$1$a$b", "1234"})
        EXPECT_FALSE(KeyConst::isPinHash(v)) << v;
    EXPECT_FALSE(KeyConst::verifyPin("pbkdf2-sha256$x$c2FsdA==$aGFzaA==", "1234"));
    EXPECT_TRUE(KeyConst::verifyPin(KeyConst::hashPin("00"), "00"));
}

// A PIN value from outside (the outlet's configuration download) written
// in the hash form with a round count of its own: the count is never taken.
// Saved, the text is hashed with the program's count; found stored, it is
// no hash, so it admits nothing but its own text.
TEST(KeyConst, RoundCountsComeFromTheProgramNeverFromAStoredValue)
{
    const QByteArray salt("0123456789abcdef");
    const auto outside = [&salt](int rounds, const QString &pin) {
        const QByteArray key = QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, pin.toUtf8(), salt, rounds, 32);
        return QStringLiteral("pbkdf2-sha256$%1$%2$%3")
            .arg(rounds)
            .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(key.toBase64()));
    };
    for (const int rounds : {1, 19999, 4000000}) {
        SCOPED_TRACE(rounds);
        // Only derived for the cheap counts: the big one is never run.
        const QString value = rounds == 4000000 ? QStringLiteral("pbkdf2-sha256$4000000$MDEyMzQ1Njc4OWFiY2RlZg==$aGFzaA==")
                                                : outside(rounds, QStringLiteral("1234"));
        EXPECT_FALSE(KeyConst::isPinHash(value));
        EXPECT_FALSE(KeyConst::verifyPin(value, QStringLiteral("1234")));
        EXPECT_TRUE(KeyConst::verifyPin(value, value)); // a clear text like any other

        KeyConst::saveString("web_kds_pin", value);
        const QString stored = rawValue("web_kds_pin");
        EXPECT_NE(stored, value);
        EXPECT_TRUE(KeyConst::isPinHash(stored));
        EXPECT_TRUE(stored.startsWith("pbkdf2-sha256$20000$")) << stored.toStdString();
        EXPECT_FALSE(KeyConst::checkPin("web_kds_pin", QStringLiteral("1234")));

        storeRaw("web_kds_pin", value);
        EXPECT_FALSE(KeyConst::checkPin("web_kds_pin", QStringLiteral("1234")));
    }
    // The program's own form is kept as it is and checks.
    const QString own = outside(20000, QStringLiteral("1234"));
    EXPECT_TRUE(KeyConst::isPinHash(own));
    KeyConst::saveString("web_kds_pin", own);
    EXPECT_EQ(rawValue("web_kds_pin"), own);
    EXPECT_TRUE(KeyConst::checkPin("web_kds_pin", QStringLiteral("1234")));
}

// The built-in kitchen display PIN is reported as such until the shop's
// own is stored; "null" brings it back.
TEST(KeyConst, TheBuiltInPinIsToldApartFromAStoredOne)
{
    storeRaw("web_kds_pin", "null");
    EXPECT_TRUE(possettings::builtInPin("web_kds_pin"));
    KeyConst::saveString("web_kds_pin", QStringLiteral("5827"));
    EXPECT_FALSE(possettings::builtInPin("web_kds_pin"));
    EXPECT_TRUE(KeyConst::checkPin("web_kds_pin", "5827"));
    KeyConst::saveString("web_kds_pin", QStringLiteral("null"));
    EXPECT_TRUE(possettings::builtInPin("web_kds_pin"));
    EXPECT_FALSE(possettings::builtInPin("outlet_pin"));
}

TEST(KeyConst, DatabaseFailureIsNotTurnedIntoTheDefault)
{
    sqldb::exec(DBCuisine::db().database(), "DROP TABLE tblsavepref");
    EXPECT_ANY_THROW(KeyConst::retriveString("dval"));
    EXPECT_ANY_THROW(KeyConst::retriveVal("print_logo"));
    EXPECT_ANY_THROW(KeyConst::saveString("dval", QString("3")));
}

} // namespace
