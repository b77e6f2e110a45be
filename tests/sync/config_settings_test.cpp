/*
 * Checks how a downloaded settings reply becomes a list of key writes, and what storing that list
 * does to values already kept. The first two tests never touch the store: they fold the writes
 * into a table and compare it with golden files or with single expected values. The last two seed
 * the store through KeyConst, run ConfigSettings::apply and read the keys back. The final one goes
 * a step further and looks at the card requests sent to a fake server afterwards.
 */
#include "rules/config_settings.h"
#include "apis/payment_api.h"
#include "database/key_const.h"
#include "support/fake_connectivity.h"
#include "support/fake_outlet_server.h"
#include "database/db_save_pref.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <map>

namespace {

// The source folder is fixed at build time, so the fixtures are found whatever folder the test is
// started from, and regenerated golden files land in the source tree.
QString dataFile(const QString &name) { return QStringLiteral(VELNA_SOURCE_DIR "/tests/sync/data/") + name; }

Json readJson(const QString &name)
{
    QFile f(dataFile(name));
    // Throwing ends the test with the file's name; an empty result would only show up later as a
    // puzzling mismatch.
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("missing " + name.toStdString());
    return Json::parse(f.readAll().toStdString());
}

// The final value of every key written (the later write of a key stays).
Json finalTable(const std::vector<ConfigSettings::Write> &writes)
{
    Json out = Json::object();
    // Assigning by key replaces an earlier value, so the table's size counts distinct keys, not
    // writes; the check for 125 relies on that.
    for (const auto &[k, v] : writes) out[ss(k)] = ss(v);
    return out;
}

// Together with the size check this list proves that the full table holds these keys and no
// others, as long as no name is listed twice. A new key has to be added here, in both counts and
// in the golden files.
const char *const kAllKeys[] = {"roundinfo", "isRoundFmt", "show_pricewt", "cashier_per", "outlet_pin", "amount_point", "service_charge", "askpin", "cashierPin", "dval", "no_decimal", "restaurant_name", "restaurant_address", "restaurant_phone", "restaurant_img", "gstno", "currency", "cash_drawer", "brandname", "type", "emails", "truck_inv", "deduct", "footer_phone", "packaging_charge", "online_order", "foc_limit_val", "checkfoc", "cust_app", "advance_order", "max_date", "allow_update_order", "item_discount", "item_master", "Kiosk", "tip_cal", "tip_pref", "cust_card_membership", "phonepe_status", "phonepe_paymode", "phonepe_paymode_qrcode", "paytm_status", "paytm_qrcode_status", "paytm_edc_status", "paytm_paymentreq_status", "paytm_paymode_qrcode", "paytm_paymode_cm", "paytm_terminals", "paytm_paymode_pr", "endday_restriction", "sms_settings", "payment_wise_charges", "bharatpe_paymode_qrcode", "bharatpe_paymode_cm", "nmi_paymode", "pinelab_paymode", "pinelab_devices", "category_tag", "bingage_loyalty", "wera_food_merchantid", "wera_food_order", "loyalty_offer", "qova_point", "upi_id", "reelo", "pin_manual_discount", "pin_manual_discount_status", "pin_cancel_item_dinein", "pin_cancel_item_dinein_status", "pin_duplicate_print", "pin_duplicate_print_status", "pin_end_day", "pin_end_day_status", "pin_change_paymode", "pin_change_paymode_status", "pin_cancel_order", "pin_cancel_order_status", "pin_printer_settings", "pin_printer_settings_status", "pin_device_summary_status", "pin_device_summary", "cancel_previous_date_orders_status", "add_wallet_balance_pin", "pin_status_add_wallet_balance", "orders_list_pin", "pin_status_orders_list", "allow_cashier_admin", "razorpay_enable", "razorpay_payment_mode", "salseman_selection", "canteen", "quick_mode", "allow_other_payment_mode", "pin_report", "pin_report_status", "advance_bank_deposite", "dinein_view", "print_update_dinein_order", "upload_order_photo", "cashier_price_update_status", "cashier_reconsile_stock_status", "cashier_stock_add_status", "multiple_price", "take_away_price", "dine_in_price", "delivery_price", "price_label", "other_price_label", "b2b_invoice", "manual_igst", "estimate_order", "mosambee_paymode", "mosambee_devices", "reporting_time", "opening_time", "packages", "advance_loyalty", "earn_points_all_orders", "financial_year", "split_status", "custom_discount_status", "online_platform", "online_pl_setting", "app_version", "updatetime"};

} // namespace

// Golden tables: the full fixture writes all 125 keys; the sparse one leaves
// the conditional ones out.
TEST(ConfigSettings, GoldenTablesForTwoReplies)
{
    // A fixed time is passed in, so that the table does not change from run to run.
    const QString now = QStringLiteral("2026-12-15 10:00:00");
    for (const char *name : {"sync_data_full", "sync_data_sparse"}) {
        SCOPED_TRACE(name);
        const Json table = finalTable(ConfigSettings::writes(readJson(QString::fromLatin1(name) + ".json"), false, now));
        // With this variable set the golden file is rewritten from the current output and then
        // read back, so the comparison below proves nothing in that run: look through the changed
        // file before keeping it. The inner scope closes the file before it is read.
        if (qEnvironmentVariableIsSet("SYNC_WRITE_GOLDEN")) {
            QFile out(dataFile(QString::fromLatin1(name) + ".golden.json"));
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(QByteArray::fromStdString(table.dump(1) + "\n"));
        }
        const Json golden = readJson(QString::fromLatin1(name) + ".golden.json");
        // Indented text is compared rather than the values, so that a mismatch can be read line by
        // line.
        EXPECT_EQ(table.dump(1), golden.dump(1));
    }
    const Json full = finalTable(ConfigSettings::writes(readJson("sync_data_full.json"), false, now));
    EXPECT_EQ(std::size(kAllKeys), 125u);
    for (const char *k : kAllKeys) { EXPECT_TRUE(full.contains(k)) << k; }
    EXPECT_EQ(full.size(), 125u);
    // Compared as text, so the order of the fields inside the stored value counts as well.
    EXPECT_EQ(full["roundinfo"], R"({"val_interval":"0.5","rule_tag":"up","rounding_id":"3"})");
}

TEST(ConfigSettings, RulesForAbsentNullAndSpecialValues)
{
    struct Case {
        const char *reply;
        bool fromHome;
        const char *key;
        // Keeps two outcomes apart: an empty string means the key is written with no text, while
        // nullopt means an older stored value would be left standing.
        std::optional<const char *> expected; // nothing: the key is not written
    };
    // Absent and null are different inputs: with points_per_one_currency at 4, a missing
    // outlet_points_per_one_currency gives "4", but a null one gives the text "null". Rounding id
    // 0 writes no roundinfo yet still sets isRoundFmt to "false", while id 4 writes roundinfo with
    // a blank interval and tag. The same canteen reply sets quick_mode only when fromHome is
    // false.
    const Case cases[] = {
        {R"({"is_rounding_on":"on","rounding_id":"0"})", false, "roundinfo", std::nullopt},
        {R"({"is_rounding_on":"on","rounding_id":"0"})", false, "isRoundFmt", "false"},
        {R"({"is_rounding_on":"on","rounding_id":"4"})", false, "roundinfo", R"({"val_interval":"","rule_tag":"","rounding_id":"4"})"},
        {R"({})", false, "cashier_per", "true"},
        {R"({"allow_payment":"false"})", false, "cashier_per", "false"},
        {R"({})", false, "item_master", "true"},
        {R"({"hide_split_payment_mode_status":"enable"})", false, "split_status", "false"},
        {R"({"multiple_price":"enable","dine_in_price":""})", false, "dine_in_price", "price"},
        {R"({"canteen_module":"enable"})", false, "quick_mode", "true"},
        {R"({"canteen_module":"enable"})", true, "quick_mode", std::nullopt},
        {R"({"edc_status":"true","edc_terminal_id":[]})", false, "paytm_terminals", ""},
        {R"({})", false, "restaurant_name", "null"},
        {R"({"reporting_time":"option_2","op_time":"07:30"})", false, "opening_time", "07:30"},
        {R"({"reporting_time":"option_3","op_time":"07:30"})", false, "opening_time", ""},
        {R"({"mirvo_dinein_status":"disable"})", false, "dinein_view", std::nullopt},
        {R"({"outlet_points_per_one_currency":null,"points_per_one_currency":"4"})", false, "amount_point", "null"},
        {R"({"points_per_one_currency":"4"})", false, "amount_point", "4"},
        {R"({"check_pin_admin":""})", false, "askpin", "false"},
        {R"({"b2b_invoice":"on"})", false, "manual_igst", "false"},
        {R"({"sms_setting":null})", false, "sms_settings", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.reply) + " -> " + c.key);
        // No case looks at the time, so any text will do for it.
        const Json t = finalTable(ConfigSettings::writes(Json::parse(c.reply), c.fromHome, "t"));
        if (c.expected) {
            // Stops the test when the key is missing, so the lookup below runs only on a key that
            // is there.
            ASSERT_TRUE(t.contains(c.key));
            EXPECT_EQ(t[c.key], *c.expected);
        } else {
            EXPECT_FALSE(t.contains(c.key));
        }
    }
}

TEST(ConfigSettings, ApplyKeepsEarlierValuesOfUnwrittenKeysAndReadsNullAsUnset)
{
    // Old values to be told apart afterwards: the first two keys are expected to get no write from
    // the sparse reply, the third is protected by name.
    KeyConst::saveString("dinein_view", QStringLiteral("true"));
    KeyConst::saveString("roundinfo", QStringLiteral("old"));
    KeyConst::saveString("updatetime", QStringLiteral("2020-01-01 00:00:00"));
    // The list at the end names keys to leave alone: updatetime keeps its 2020 value although the
    // writes were made with a 2026 time.
    ConfigSettings::apply(ConfigSettings::writes(readJson("sync_data_sparse.json"), false, "2026-01-01 00:00:00"),
                          {QStringLiteral("updatetime")});
    EXPECT_EQ(KeyConst::retriveString("dinein_view"), "true");
    EXPECT_EQ(KeyConst::retriveString("roundinfo"), "old");
    EXPECT_EQ(KeyConst::retriveString("updatetime"), "2020-01-01 00:00:00");
    // Shows that the writes did reach the store; without it, an apply that did nothing would pass
    // the three checks above.
    EXPECT_EQ(KeyConst::retriveString("currency"), "USD");
    // A missing name is written as the text "null", as the table of cases shows; a reader is to
    // get the key's default, not that word.
    EXPECT_EQ(KeyConst::retriveString("restaurant_name"), KeyConst::defaultString("restaurant_name"));
}

// A terminal chosen from one outlet's list is not another's: outlet B signs
// in with its own terminals, or outlet A takes one off its list, and the
// card sale must not go to the terminal chosen before. The choice is dropped
// (the settings ask for one again); a list that still holds it keeps it.
TEST(ConfigSettings, AChosenTerminalTheNewListsDoNotHoldIsDropped)
{
    // A Paytm choice is kept as a bare id, the other two as the JSON text of the chosen device.
    const QString paytmA = QStringLiteral("PT-A1");
    const QString pineA = QStringLiteral(R"({"imei":"A-IMEI","merchant_store_pos_code":"A1"})");
    const QString mosambeeA = QStringLiteral(R"({"username":"ms-a"})");
    // An empty list and a null one both drop the choice. In the third case the Pine Labs entry has
    // gained a name: it still counts as the same device, and the stored text is expected to become
    // the new list's entry, name included.
    const struct {
        const char *what;
        Json paytm, pinelab, mosambee; // the lists downloaded now
        const char *paytmKept, *pinelabKept, *mosambeeKept;
    } cases[] = {
        {"another outlet's lists", Json::array({"PT-B7"}), Json::array({{{"imei", "B-IMEI"}, {"merchant_store_pos_code", "B1"}}}),
         Json::array({{{"username", "ms-b"}}}), "", "", ""},
        {"the outlet's lists changed", Json::array({"PT-A2"}), Json::array(), Json(nullptr), "", "", ""},
        {"lists that still hold them", Json::array({"PT-A2", "PT-A1"}),
         Json::array({{{"imei", "A-IMEI"}, {"merchant_store_pos_code", "A1"}, {"name", "Front"}}}),
         Json::array({{{"username", "ms-a"}}}), "PT-A1",
         R"({"imei":"A-IMEI","merchant_store_pos_code":"A1","name":"Front"})", R"({"username":"ms-a"})"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Seeded again for each case, since the one before may have emptied the choices.
        KeyConst::saveString("device_paytm", paytmA);
        KeyConst::saveString("device_pinelab", pineA);
        KeyConst::saveString("device_mosambee", mosambeeA);
        // Starts from the full reply and swaps only the three device lists, so every other setting
        // is the same in all cases.
        Json reply = readJson("sync_data_full.json");
        reply["edc_terminal_id"] = c.paytm;
        reply["pinelabs_device_extra"] = c.pinelab;
        reply["mosambee_devices"] = c.mosambee;
        ConfigSettings::apply(ConfigSettings::writes(reply, false, "2026-01-01 00:00:00"), {});
        EXPECT_EQ(KeyConst::retriveString("device_paytm"), QString::fromUtf8(c.paytmKept));
        EXPECT_EQ(KeyConst::retriveString("device_pinelab"), QString::fromUtf8(c.pinelabKept));
        EXPECT_EQ(KeyConst::retriveString("device_mosambee"), QString::fromUtf8(c.mosambeeKept));
    }

    // The card sale after outlet B's download names no terminal of A's.
    FakeConnectivity net;
    // Requests go to this server once it is installed as the base; before that the outlet address
    // is a dead end where any request fails the test.
    FakeOutletServer server;
    ASSERT_TRUE(server.start());
    server.installAsApiBase();
    // Outlet A's choices are put back, because the loop above left its own results in the store.
    KeyConst::saveString("device_paytm", paytmA);
    KeyConst::saveString("device_pinelab", pineA);
    Json reply = readJson("sync_data_full.json");
    reply["edc_terminal_id"] = Json::array({"PT-B7"});
    reply["pinelabs_device_extra"] = Json::array({{{"imei", "B-IMEI"}, {"merchant_store_pos_code", "B1"}}});
    ConfigSettings::apply(ConfigSettings::writes(reply, false, "2026-01-01 00:00:00"), {});
    // Each request is run to its end before the server's record is read.
    testenv::run(orderAPI::paytmSaleRequest("A7", "1700000000000", "450.00", nullptr));
    testenv::run(orderAPI::initTransPineLab("A7", "1700000000000", "450.00", "41", "1", nullptr));
    const auto sale = server.requestsTo("sale_request_paytm");
    const auto pine = server.requestsTo("init_txn_pine_labs");
    // Exactly one request each: the sale is still sent after the choice is dropped. The count also
    // guards the indexing below.
    ASSERT_EQ(sale.size(), 1u);
    ASSERT_EQ(pine.size(), 1u);
    // Only says that A's terminal is not named; what is sent in its place is left open.
    EXPECT_NE(sale[0].field("terminal_id"), paytmA);
    EXPECT_NE(pine[0].field("imei"), "A-IMEI");
}
