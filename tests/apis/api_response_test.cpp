/*
 * Checks how a login reply turns into rows of the settings table, and how ApiResponse reports
 * through toasts and the no-internet dialog. Most tests take the fixture outlet, sometimes edit
 * it, pass it through Restaurant::fromJson and saveRest, then compare the stored values with the
 * expected ones. One goes through a fake server instead, to show that a stored brand reaches the
 * next request. The settings table is shared state: what one save leaves behind is visible to the
 * next, so the tests prepare the old values they depend on.
 */
#include "apis/api_response.h"
#include "apis/api_service.h"
#include "database/db_cuisine.h"
#include "database/db_save_pref.h"
#include "database/key_const.h"
#include "support/fake_connectivity.h"
#include "support/fake_outlet_server.h"
#include "support/recording_feedback.h"
#include "support/test_env.h"

#include <QFile>
#include <SQLiteCpp/Database.h>

#include <functional>

namespace {

// Parses the file again on each call, so a caller may edit its copy freely. A file that can't be
// opened throws, which fails the test at once instead of letting it run on an empty outlet.
Json fixtureRestaurant()
{
    QFile f(QStringLiteral(VELNA_SOURCE_DIR) + "/tests/apis/fixtures/restaurant_login.json");
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("fixture missing");
    return Json::parse(f.readAll().toStdString())["restaurant"];
}

// Reads the raw stored value. The "<unset>" text keeps a key that was never written apart from one
// stored as empty, a difference the expectations below depend on.
QString stored(const QString &key) { return DBSavePref::getValue(key).value_or(QStringLiteral("<unset>")); }

class SaveRestTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        api::setConsoleSink([this](const QString &l) { console.push_back(l); });
    }
    // The sink holds this fixture's address, so it has to be replaced before the fixture is
    // destroyed; a later console line would otherwise write into a dead vector.
    void TearDown() override { api::setConsoleSink({}); }
    void save(const Json &restaurant)
    {
        testenv::run(ApiResponse().saveRest(nullptr, Restaurant::fromJson(restaurant)));
    }
    RecordingFeedback feedback;
    std::vector<QString> console;
};

TEST_F(SaveRestTest, WritesEverySettingInOrderFromALoginReply)
{
    save(fixtureRestaurant());
    // The order is part of the expectation: a new setting belongs at the place where saveRest
    // writes it, not simply at the end. Entries of the form "<pin 4321>" are markers for the loop
    // below and not stored values, since a PIN can only be checked, not compared.
    const std::vector<std::pair<QString, QString>> expected = {
        {"rest_id", "12"},
        {"restaurant_name", "Cafe Uno"},
        {"restaurant_address", "1 Main St"},
        {"restaurant_phone", "5550100"},
        {"restaurant_img", "https://img.test/logo.png"},
        {"rest_uniq_id", "u1"},
        {"restaurant_email", "cafe@uno.test"},
        {"gstno", "GST-1"},
        {"currency", QString::fromUtf8("\u20b9")},
        {"cash_drawer", "1"},
        {"emails", "a@uno.test,b@uno.test"},
        {"brandname", "Uno"},
        {"brand_id", "b7"},
        {"truck_inv", "on"},
        {"deduct", "off"},
        {"type", "retail"},
        {"footer_phone", "5550101"},
        {"packaging_charge", "2.5"},
        {"amount_point", "3"},
        {"foc_limit_val", "150"},
        {"checkfoc", "true"},
        {"cust_app", "true"},
        {"online_order", "true"},
        {"roundinfo", R"({"val_interval":"5","rule_tag":"nearest","rounding_id":"2"})"},
        {"isRoundFmt", "true"},
        {"outlet_pin", "<pin 4321>"},
        {"show_pricewt", "yes"},
        {"service_charge", "true"},
        {"askpin", "true"},
        {"cashierPin", "false"},
        {"print_barcode", "true"},
        {"advance_order", "yes"},
        {"max_date", "7"},
        {"allow_update_order", "true"},
        {"item_discount", "false"},
        {"item_master", "true"},
        {"tip_cal", "percent"},
        {"tip_pref", "before_tax"},
        {"stock_expiry", "on"},
        {"brand_stock_expiry", "off"},
        {"wallet_status", "active"},
        {"wallet_accessibility", "all"},
        {"wallet_name", "UnoPay"},
        {"wallet_settings", "auto"},
        {"outlet_wallet_credit", "500"},
        {"outlet_type", "5"},
        {"dval", "3"},
        {"no_decimal", "true"},
        {"rest_country_name", "India"},
        {"rest_country_code", "91"},
        {"rest_state", "Kerala"},
        {"po_stock_approval", "yes"},
        {"po_request_to", "hq"},
        {"add_item_stock_status", "s1"},
        {"item_stock_consumption_status", "s2"},
        {"item_stock_request_status", "s3"},
        {"reconcile_item_stock_status", "s4"},
        {"transfer_item_stock_status", "s5"},
        {"add_recipe_stock_status", "s6"},
        {"item_wise_recipe_consumption_status", "s7"},
        {"recipe_stock_consumption_status", "s8"},
        {"raw_material_stock_request_status", "s9"},
        {"reconcile_recipe_stock_status", "s10"},
        {"transfer_recipe_stock_status", "s11"},
        {"cancel_previous_date_orders_status", "s12"},
        {"foodcourt_uniq_id", "fc-u"},
        {"foodcourt_id", "77"},
        {"quick_mode", "true"},
        {"pin_report", "<pin 2468>"},
        {"pin_report_status", "on"},
        {"business_id", "9"},
        {"item_wise_tax", "true"},
        {"item_stock_history_status", "true"},
        {"rfid_authentication", "true"},
    };
    // A fresh table keeps rows in the order they were first written.
    const SettingsRows rows = DBSavePref::getAll();
    // Stops the test on a mismatch, because the loop below indexes expected by the row count. It
    // also catches a setting that is written but not listed, and rows left over from earlier.
    ASSERT_EQ(rows.size(), expected.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const QString key = rec::colText(rows[i], "sp_key").value_or("");
        const QString val = rec::colText(rows[i], "sp_val").value_or("");
        EXPECT_EQ(key, expected[i].first) << "row " << i;
        if (expected[i].second.startsWith("<pin ")) {
            // For "<pin 4321>", mid(5) drops the leading "<pin " and leaves "4321>", then
            // chopped(1) drops the bracket and leaves "4321".
            const QString pin = expected[i].second.mid(5).chopped(1);
            EXPECT_TRUE(KeyConst::checkPin(key, pin)) << ss(key);
            EXPECT_NE(val, pin) << "a PIN is never stored in clear";
        } else {
            EXPECT_EQ(val, expected[i].second) << ss(key);
        }
    }
    EXPECT_EQ(feedback.kinds(), (std::vector<QString>{"progress", "hide"}));
    // The console line reads "yes" where the stored rfid_authentication reads "true".
    EXPECT_EQ(console, (std::vector<QString>{"RFID AUTH:yes"}));
}

// Each case changes one aspect of the fixture outlet and lists only the settings that aspect
// touches; other keys go unchecked.
TEST_F(SaveRestTest, RulesForMissingEmptyAndSwitchValues)
{
    struct Case {
        const char *name;
        std::function<void(Json &)> edit;
        // Needed where a rule keeps the old value: without a recognisable one such as "OLD" or
        // "keep", a skipped write would look like an empty one.
        std::vector<std::pair<QString, QString>> before; // settings already stored
        std::vector<std::pair<QString, QString>> after;  // raw stored values expected
    };
    // Missing and empty are different inputs, and the outcome depends on the member. An empty
    // email leaves the stored one alone, while an empty name overwrites. A missing name is stored
    // as the text "null", but a missing business_id as "". Points fall back step by step: the full
    // fixture gives the outlet's 3, without it the brand's 1 is used, and without both the text
    // "null" is stored. Rounding with id 0 switches isRoundFmt off yet leaves the old roundinfo in
    // place.
    const std::vector<Case> cases = {
        {"no outlet_type: type 1, food-court ids emptied, quick_mode kept",
         [](Json &r) { r.erase("outlet_type"); },
         {{"quick_mode", "keep"}, {"foodcourt_id", "old"}},
         {{"outlet_type", "1"}, {"foodcourt_uniq_id", ""}, {"foodcourt_id", ""}, {"quick_mode", "keep"}}},
        {"food-court outlet with ids missing",
         [](Json &r) { r.erase("food_court_id"); r.erase("food_court_uniqueid"); },
         {{"quick_mode", "false"}},
         {{"foodcourt_uniq_id", ""}, {"foodcourt_id", ""}, {"quick_mode", "true"}}},
        {"rounding on with id 0 keeps roundinfo",
         [](Json &r) { r["rounding_id"] = "0"; },
         {{"roundinfo", "OLD"}, {"isRoundFmt", "true"}},
         {{"roundinfo", "OLD"}, {"isRoundFmt", "false"}}},
        {"rounding off keeps roundinfo",
         [](Json &r) { r["is_rounding_on"] = "off"; },
         {{"roundinfo", "OLD"}},
         {{"roundinfo", "OLD"}, {"isRoundFmt", "false"}}},
        {"rounding values as numbers still written as texts",
         [](Json &r) { r["interval_number"] = 10; r["rounding_id"] = 3; },
         {},
         {{"roundinfo", R"({"val_interval":"10","rule_tag":"nearest","rounding_id":"3"})"}, {"isRoundFmt", "true"}}},
        {"foc_amt empty", [](Json &r) { r["foc_amt"] = ""; }, {}, {{"foc_limit_val", "0"}}},
        {"foc_amt missing, check_foc missing", [](Json &r) { r.erase("foc_amt"); r.erase("check_foc"); }, {},
         {{"foc_limit_val", "0"}, {"checkfoc", "false"}}},
        {"no_decimal missing", [](Json &r) { r.erase("no_decimal"); }, {{"no_decimal", "true"}},
         {{"no_decimal", "false"}}},
        {"no_decimal other text", [](Json &r) { r["no_decimal"] = "yes"; }, {}, {{"no_decimal", "false"}}},
        {"item_master missing is on", [](Json &r) { r.erase("item_master_on_app"); }, {}, {{"item_master", "true"}}},
        {"item_master disable is off", [](Json &r) { r["item_master_on_app"] = "disable"; }, {},
         {{"item_master", "false"}}},
        {"empty email keeps the stored one; other empty texts overwrite",
         [](Json &r) { r["email"] = ""; r["name"] = ""; r["gst_no"] = ""; },
         {{"restaurant_email", "old@uno.test"}, {"restaurant_name", "Old"}},
         {{"restaurant_email", "old@uno.test"}, {"restaurant_name", ""}, {"gstno", ""}}},
        {"missing member is stored as the text null",
         [](Json &r) { r.erase("name"); r.erase("tip_calculation"); },
         {},
         {{"restaurant_name", "null"}, {"tip_cal", "null"}}},
        {"no po_request_to empties po_stock_approval",
         [](Json &r) { r.erase("po_request_to"); },
         {},
         {{"po_stock_approval", ""}, {"po_request_to", ""}}},
        {"points from the brand, then null",
         [](Json &r) { r.erase("outlet_points_per_one_currency"); },
         {},
         {{"amount_point", "1"}}},
        {"no points at all", [](Json &r) { r.erase("outlet_points_per_one_currency"); r.erase("points_per_one_currency"); },
         {}, {{"amount_point", "null"}}},
        {"price without tax from the brand, then null",
         [](Json &r) { r.erase("outlet_show_item_price_without_tax"); },
         {},
         {{"show_pricewt", "no"}}},
        {"no price-without-tax at all",
         [](Json &r) { r.erase("outlet_show_item_price_without_tax"); r.erase("show_item_price_without_tax"); },
         {},
         {{"show_pricewt", "null"}}},
        {"service charge disabled or empty",
         [](Json &r) { r["service_charges"] = "disable"; r["urbanpiper_status"] = "off"; },
         {},
         {{"service_charge", "false"}, {"online_order", "false"}}},
        {"service charge empty", [](Json &r) { r["service_charges"] = ""; }, {}, {{"service_charge", "false"}}},
        {"country and state empty or missing",
         [](Json &r) { r.erase("country_name"); r["country_phonecode"] = ""; r["state"] = ""; },
         {{"rest_country_name", "X"}},
         {{"rest_country_name", ""}, {"rest_country_code", ""}, {"rest_state", ""}}},
        {"optional texts missing are stored empty",
         [](Json &r) { r.erase("add_item_stock_status"); r.erase("business_id"); r.erase("report_restriction_pin_status"); },
         {},
         {{"add_item_stock_status", ""}, {"business_id", ""}, {"pin_report_status", ""}}},
        {"rfid empty and optional switches missing",
         [](Json &r) { r["rfid_authentication"] = ""; r.erase("item_wise_tax"); r.erase("show_item_stock_activity_report_status"); },
         {},
         {{"rfid_authentication", "false"}, {"item_wise_tax", "false"}, {"item_stock_history_status", "false"}}},
        {"id written as decimal text", [](Json &r) { r["id"] = 1234567890123; }, {}, {{"rest_id", "1234567890123"}}},
    };
    for (const Case &c : cases) {
        // The checks below don't end the loop, so the case name is what tells one failure from
        // another.
        SCOPED_TRACE(c.name);
        // Blanks the rows the previous case left, so that none of its values can pass for a result
        // of this one. This must come before the case's own starting values are saved. The keys
        // stay in the table, so a blanked one reads as "" and not "<unset>".
        for (const auto &row : DBSavePref::getAll()) DBSavePref::save(rec::colText(row, "sp_key").value_or(""), "");
        for (const auto &[k, v] : c.before) KeyConst::saveString(k, v);
        // A fresh copy for each case keeps the edits from adding up.
        Json r = fixtureRestaurant();
        c.edit(r);
        save(r);
        for (const auto &[k, v] : c.after) { EXPECT_EQ(stored(k), v) << ss(k); }
    }
}

TEST_F(SaveRestTest, AFailingWriteStopsThereAndClosesTheProgressDialog)
{
    // The row has to exist already: the trigger below fires on UPDATE only, so a first insert of
    // tip_cal would pass it. This save also comes before the open below, which has no create flag
    // and needs an existing database.
    KeyConst::saveString("tip_cal", "old");
    {
        // The inner block closes this second connection before saveRest starts writing.
        SQLite::Database db(ss(DBCuisine::databasePath()), SQLite::OPEN_READWRITE);
        // The WHEN clause limits the failure to the tip_cal row. In SQLite, RAISE(ABORT) undoes
        // the current statement only, so the settings written earlier remain.
        db.exec("CREATE TRIGGER fail_tip BEFORE UPDATE ON tblsavepref WHEN NEW.sp_key = 'tip_cal' "
                "BEGIN SELECT RAISE(ABORT, 'disk says no'); END");
    }
    // Converted outside the try block, so that an error in reading the fixture can't be mistaken
    // for the failed write.
    const Restaurant rest = Restaurant::fromJson(fixtureRestaurant());
    // Catches the exception inside the coroutine and turns it into a bool: true means saveRest
    // threw. The lambda and rest are used by reference while it runs, so both must live until run
    // returns, as they do here.
    auto attempt = [&]() -> QCoro::Task<bool> {
        try {
            co_await ApiResponse().saveRest(nullptr, rest);
        } catch (const std::exception &) {
            co_return true;
        }
        co_return false;
    };
    EXPECT_TRUE(testenv::run(attempt())) << "the failure reaches the caller";
    // These three keys are neighbours in the write order checked by the first test: item_master,
    // tip_cal, tip_pref. If that order changes, the expectations here change with it.
    EXPECT_EQ(stored("item_master"), "true");   // written before the failure
    EXPECT_EQ(stored("tip_cal"), "old");        // the failing one
    EXPECT_EQ(stored("tip_pref"), "<unset>");   // never reached
    // The hide event shows that the dialog is closed on the error path too; no toast is raised, as
    // reporting is left to the caller.
    EXPECT_EQ(feedback.kinds(), (std::vector<QString>{"progress", "hide"}));
}

TEST_F(SaveRestTest, SignInReplyFromAFixtureServerLandsInTheSettings)
{
    FakeConnectivity net;
    FakeOutletServer server;
    ASSERT_TRUE(server.start());
    // Requests go to the fake server only from here on, so this comes after start and before the
    // first ApiService call.
    server.installAsApiBase();
    ASSERT_GE(server.loadFixtureDir(QStringLiteral(VELNA_SOURCE_DIR) + "/tests/apis/fixtures"), 1);
    const Json reply = testenv::run(ApiService::apiPostService("restaurant_login", {{"username", "ann"}, {"password", "pw"}}));
    // Guards the lookup below: on a const Json, operator[] with a missing key is undefined
    // behaviour, not an exception.
    ASSERT_EQ(api::successCode(reply), 1);
    save(reply["restaurant"]);
    EXPECT_EQ(KeyConst::retriveString("brand_id"), "b7");
    EXPECT_EQ(KeyConst::retriveString("rest_id"), "12");
    EXPECT_EQ(KeyConst::retriveString("rest_uniq_id"), "u1");
    // The next header request carries the brand just stored.
    testenv::run(ApiService::apiGetHeaderService("rest_list"));
    // Request 0 is the sign-in and request 1 the header request; the count must hold before index
    // 1 is read.
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(server.requests()[1].header("brand-id"), "b7");
}

// With two arguments the toast lands on the context widget; a messenger given as the third takes
// its place.
TEST(ApiResponseFeedback, ToastGoesToTheMessengerElseTheContext)
{
    RecordingFeedback feedback;
    QWidget screen, messenger;
    ApiResponse r;
    r.showMsg(&screen, "one");
    r.showMsg(&screen, "two", &messenger);
    ASSERT_EQ(feedback.events.size(), 2u);
    EXPECT_EQ(feedback.events[0].widget, &screen);
    EXPECT_EQ(feedback.events[1].widget, &messenger);
    EXPECT_EQ(feedback.toasts(), (std::vector<QString>{"one", "two"}));
}

TEST(ApiResponseFeedback, TryAgainHandsTheRerunResultBack)
{
    RecordingFeedback feedback;
    // One answer per dialog, used in order: the first call accepts "Try again", the second
    // declines.
    feedback.answers = {true, false};
    int runs = 0;
    // Counts its runs, so the test can show that a declined dialog never calls it.
    std::function<QCoro::Task<Json>()> retry = [&runs]() -> QCoro::Task<Json> {
        ++runs;
        co_return Json{{"success", 1}};
    };
    const auto first = testenv::run(ApiResponse().showNoInternet<Json>(nullptr, retry));
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(*first, Json({{"success", 1}}));
    const auto second = testenv::run(ApiResponse().showNoInternet<Json>(nullptr, retry));
    // An empty optional means the user declined, which a caller can tell from whatever result a
    // retry returns.
    EXPECT_FALSE(second.has_value());
    // Two dialogs but one run, the accepted one.
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(feedback.kinds(), (std::vector<QString>{"no_internet", "no_internet"}));
}

} // namespace
