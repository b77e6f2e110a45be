// The road from a fresh install to billing, against the fake outlet server
// with real widgets: administrator sign-in, outlet list, outlet password,
// dashboard, staff list, staff sign-in, download, home; and the device code.

#include "apis/request_outcome.h"
#include "signin_fixture.h"

#include "database/db_waiter.h"
#include "screens/login/device_code_login.h"
#include "screens/login/login_screen.h"
#include "screens/login/outlet_dashboard.h"
#include "screens/login/outlet_list.h"
#include "screens/login/outlet_login.h"
#include "screens/login/waiter_screen.h"

namespace {

// Looks only at the topmost open dialog and casts its content to T. The result is null both when
// no dialog is open and when the dialog on top holds another type, so a caller has to assert on it
// before use.
template <typename T>
T *dialogContent()
{
    DialogHost *h = DialogHost::topmost(nullptr);
    return h ? qobject_cast<T *>(h->content()) : nullptr;
}

// Builds the expected form body in the shape the fake server records it. The vectors are compared
// pair by pair, so the order of the fields counts as much as their values, and an extra or missing
// field fails the check too.
std::vector<std::pair<QString, QString>> fields(std::initializer_list<std::pair<const char *, const char *>> l)
{
    std::vector<std::pair<QString, QString>> out;
    for (const auto &[k, v] : l) out.emplace_back(QString::fromLatin1(k), QString::fromUtf8(v));
    return out;
}

class SignInRoad : public SignInTest {
protected:
    void SetUp() override
    {
        SignInTest::SetUp();
        // The real download dialog runs here, whose status dots repeat.
        holdClock();
    }
};

} // namespace

// One continuous walk in which each stage uses what the one before stored, so stages can't be
// reordered. Replies arrive asynchronously, which is why each change of page is awaited with
// settle before the new page is touched.
TEST_F(SignInRoad, AdministratorThroughOutletListAndStaffToHome)
{
    serveDownload();
    // The wanted values sit at two levels: brand_user_id at the top becomes the brand_id setting,
    // while name and reseller_id come out of user_data. The outlet_count of 2 deliberately differs
    // from the single entry in rest_list, and the list is later expected to hold 1.
    server.setReply("admin_app_login",
                    Reply::json(Json{{"success", 1},
                                     {"role", "brand_admin"},
                                     {"outlet_count", 2},
                                     {"brand_user_id", "b7"},
                                     {"username", "owner"},
                                     {"user_data", {{"name", "Leaf Brand"}, {"reseller_id", "0"}}}}));
    server.setReply("rest_list", Reply::json(Json::array({Json{{"id", "12"},
                                                               {"rest_unique_id", "u12"},
                                                               {"name", "Leaf Cafe"},
                                                               {"address", "Main St 1"},
                                                               {"username", "leafcafe"}}})));
    // This reply carries one staff member and get_waiters carries two. The staff screen is later
    // expected to show 2, so its list has to come from get_waiters and not from this sign-in.
    server.setReply("restaurant_login",
                    Reply::json(Json{{"success", 1},
                                     {"username", "not-this-one"},
                                     {"restaurant", restaurant()},
                                     {"waiters", Json::array({waiterJson(1, "asha", "Asha Rao")})}}));
    server.setReply("get_count", Reply::json(Json{{"data_added", "yes"}}));
    server.setReply("splashscreen_api", Reply::json(Json{{"success", 1}, {"customer_care_phone_no", "1800"}}));
    server.setReply("get_waiters", Reply::json(Json::array({waiterJson(1, "asha", "Asha Rao"),
                                                            waiterJson(2, "ravi", "")})));
    // Several values are stored under other names: last_order_no 40 ends up as order_token and
    // balance_id 55 as daily_balance_id. The pin is never typed in this test; it comes from here
    // and is kept for later PIN checks on the device.
    server.setReply("waiter_login", Reply::json(Json{{"success", 1},
                                                     {"pin", "1357"},
                                                     {"last_order_no", "40"},
                                                     {"foc_amt", "100"},
                                                     {"foc_order_amt", "20"},
                                                     {"check_foc", "true"},
                                                     {"daily_balance_addded", "true"},
                                                     {"balance_id", "55"}}));

    // Starts from a stack holding Login alone, so a depth of 1 after a sign-in means the old page
    // was replaced and not covered.
    nav.pushNamedAndRemoveAll("Login");
    auto *login = top<LoginScreen>();
    ASSERT_NE(login, nullptr);
    type(login, "userName", "owner@leaf.example");
    type(login, "password", "s3cret");
    press(login, "signIn");
    ASSERT_TRUE(settle([&] { return top<OutletList>() != nullptr; }));
    // The vector's at() throws when no request was recorded, so a sign-in that never reached the
    // server fails the test here instead of reading past the end.
    EXPECT_EQ(server.requestsTo("admin_app_login").at(0).form,
              fields({{"username", "owner@leaf.example"}, {"password", "s3cret"}}));
    EXPECT_EQ(setting("brandname"), "Leaf Brand");
    EXPECT_EQ(setting("brand_id"), "b7");
    EXPECT_EQ(setting("reseller_id"), "0");
    // The administrator has signed in to a brand but has not chosen an outlet, so no outlet id may
    // be set yet.
    EXPECT_EQ(setting("rest_id"), "");
    EXPECT_EQ(nav.depth(), 1);
    // The password never reaches the console trace.
    EXPECT_FALSE(console.join('\n').contains("s3cret"));

    auto *list = top<OutletList>();
    // The page comes up before its outlets do. Entry 0 must exist before it is opened by index.
    ASSERT_TRUE(settle([&] { return list->outlets().size() == 1; }));
    // The dialog is looked up right after this call with no wait in between, so openOutlet has to
    // put it up before returning.
    list->openOutlet(0);
    auto *outletLogin = dialogContent<OutletLogin>();
    ASSERT_NE(outletLogin, nullptr);
    type(outletLogin, "password", "outletpw");
    press(outletLogin, "submit");
    ASSERT_TRUE(settle([&] { return top<OutletDashboard>() != nullptr; }));
    EXPECT_EQ(server.requestsTo("restaurant_login").at(0).form,
              fields({{"username", "leafcafe"}, {"password", "outletpw"}}));
    // The login name is the outlet entry's, not the reply's.
    EXPECT_EQ(setting("restaurant_user_name"), "leafcafe");
    EXPECT_EQ(setting("rest_id"), "12");
    EXPECT_EQ(setting("restaurant_name"), "Leaf Cafe");
    EXPECT_EQ(nav.depth(), 1);

    auto *dash = top<OutletDashboard>();
    // Both parts are awaited because the menu's first entry is read next, and front() on an empty
    // menu is undefined.
    ASSERT_TRUE(settle([&] { return !dash->menu().empty() && dash->grid(); }));
    // The customer care number comes from splashscreen_api, separately from the menu, so it needs
    // its own wait.
    ASSERT_TRUE(settle([&] { return dash->custCare() == "1800"; }));
    EXPECT_EQ(dash->menu().front().title, tr("item_start_order"));
    // Runs the entry's callback directly instead of clicking its tile. The title check just above
    // makes sure that it is the start-order entry.
    dash->menu().front().action();
    ASSERT_TRUE(settle([&] { return top<WaiterScreen>() != nullptr; }));
    auto *staff = top<WaiterScreen>();
    EXPECT_EQ(staff->roleView(), "takeaway");
    // An assertion rather than an expectation, because pick(1) below needs a second entry.
    ASSERT_EQ(staff->waiters().size(), 2u);
    // The fetched staff are written to the local database as well as shown, so both counts have to
    // agree.
    EXPECT_EQ(DBWaiter::getCounts(), 2);
    EXPECT_EQ(nav.depth(), 2); // the dashboard stays below

    staff->pick(1); // the user without a full name signs in under the user name
    // This single wait spans the staff sign-in, the download and the move to home; the recorded
    // requests and settings are examined only afterwards.
    ASSERT_TRUE(settle([&] { return probeOnTop() == "HomeScreen"; }));
    // The field called username carries the staff id, 2, and not the name ravi. No PIN is required
    // in this set-up, so the password goes out empty with checkpin false.
    EXPECT_EQ(server.requestsTo("waiter_login").at(0).form,
              fields({{"restaurant_id", "12"},
                      {"rest_unique_id", "u12"},
                      {"username", "2"},
                      {"password", ""},
                      {"checkpin", "false"},
                      {"device_id", "TILL-7"}}));
    EXPECT_EQ(setting("waiterid"), "2");
    EXPECT_EQ(setting("username"), "ravi");
    EXPECT_EQ(setting("selview"), "takeaway");
    EXPECT_EQ(setting("daily_balance_id"), "55");
    EXPECT_EQ(setting("order_token"), "40");
    EXPECT_EQ(setting("foc_dt"), "2026-01-01");
    EXPECT_TRUE(KeyConst::retriveVal("iswaiter"));
    // The two checks belong together: the stored text must differ from the plain PIN, yet checkPin
    // must still accept 1357 against it.
    EXPECT_NE(stored("waiterpin"), "1357");
    EXPECT_TRUE(KeyConst::checkPin("waiterpin", "1357"));
    EXPECT_FALSE(server.requestsTo("sync_data").empty());
    // Home has replaced both the dashboard and the staff list, taking the depth from 2 back to 1.
    EXPECT_EQ(nav.depth(), 1);
}

// A single reply names both the outlet and the staff member, so this way in goes straight from the
// code to the download, with no outlet list, outlet password or staff list between.
TEST_F(SignInRoad, DeviceCodeToHome)
{
    serveDownload();
    // The member fields fill the same settings as a staff sign-in: member_id 31 becomes waiterid,
    // and member_username becomes both username and restaurant_user_name. The foc_order_amt of 5
    // is stored as foc_used_val.
    server.setReply("device_code_login",
                    Reply::json(Json{{"success", 1},
                                     {"member_id", "31"},
                                     {"member_username", "till.one"},
                                     {"member_role_id", "2"},
                                     {"pin", "4321"},
                                     {"manager_access", "true"},
                                     {"card_number", "K1"},
                                     {"allow_barcode_payment", "yes"},
                                     {"allow_payment", "false"},
                                     {"last_order_no", "77"},
                                     {"foc_order_amt", "5"},
                                     {"daily_balance_addded", "true"},
                                     {"balance_id", "88"},
                                     {"topic_data", {{"category_name", "Tea"}, {"quote_text", "Hi"}, {"image_name", "t.png"}}},
                                     {"restaurant", restaurant("on")}}));
    nav.pushNamedAndRemoveAll("Login");
    press(top<LoginScreen>(), "deviceCodeLogin");
    ASSERT_TRUE(settle([&] { return top<DeviceCodeLogin>() != nullptr; }));
    auto *screen = top<DeviceCodeLogin>();
    // Typed in lower case on purpose: the request and the stored setting must both hold ABC123.
    type(screen, "deviceCode", "abc123");
    press(screen, "signIn");
    ASSERT_TRUE(settle([&] { return probeOnTop() == "HomeScreen"; }));

    EXPECT_EQ(server.requestsTo("device_code_login").at(0).form,
              fields({{"device_code", "ABC123"}, {"device_id", "TILL-7"}, {"platform", "windows"}}));
    // Stored as sent, so the later device check matches.
    EXPECT_EQ(setting("device_code"), "ABC123");
    EXPECT_EQ(setting("restaurant_user_name"), "till.one");
    EXPECT_EQ(setting("rest_id"), "12");
    EXPECT_EQ(setting("waiterid"), "31");
    EXPECT_EQ(setting("username"), "till.one");
    EXPECT_TRUE(KeyConst::checkPin("waiterpin", "4321"));
    EXPECT_NE(stored("waiterpin"), "4321");
    EXPECT_EQ(setting("waiter_manger_access"), "true");
    // The manager's card is kept like a PIN.
    EXPECT_NE(setting("waiter_cardno"), "K1");
    // verifyPin is given the kept text itself, whereas checkPin is given the name of the setting
    // to look up.
    EXPECT_TRUE(KeyConst::verifyPin(setting("waiter_cardno"), "K1"));
    EXPECT_EQ(setting("role"), "2");
    EXPECT_EQ(setting("allow_barcode"), "yes");
    EXPECT_EQ(setting("order_token"), "77");
    EXPECT_EQ(setting("foc_used_val"), "5");
    EXPECT_EQ(setting("foc_dt"), "2026-01-01");
    // The topic is kept as JSON text and compared as such, so the order of the keys and the
    // absence of spaces matter.
    EXPECT_EQ(setting("topic"), R"({"category_name":"Tea","quote_text":"Hi","image_name":"t.png"})");
    EXPECT_EQ(setting("daily_balance_id"), "88");
    EXPECT_EQ(setting("selview"), "takeaway");
    EXPECT_EQ(nav.depth(), 1);
    EXPECT_FALSE(console.join('\n').contains("4321"));
}

// Each refusal or failed call leaves the screen as it was, with the message
// of its kind.
TEST_F(SignInRoad, FailedRepliesShowTheirMessageAndStay)
{
    struct Case {
        const char *name;
        Reply reply;
        bool offline;
        QString toast; // "" for none
        bool noInternet;
    };
    // The offline case holds a success reply on purpose: if the request went out after all, the
    // screen would move on and the case would fail. The two cases with status 500 differ in their
    // body: JSON gives the general error text, an HTML page the unknown-outcome text.
    const Case cases[] = {
        {"refused with message", Reply::json(Json{{"success", 0}, {"message", "Wrong password"}}), false, "Wrong password", false},
        {"refused silently", Reply::json(Json{{"success", 0}, {"message", ""}}), false, "", false},
        {"server error", Reply::json(Json{{"success", 102}}, 500), false, tr("api_catch_error_msg"), false},
        // An error page is not the server's answer: a sign-in is a POST that is not re-sent.
        {"an error page", Reply::html(500), false, api::unknownOutcomeText(QString()), false},
        {"offline", Reply::json(Json{{"success", 1}}), true, "", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // An empty list of links means offline. It is set for each case so that the state of the
        // previous one doesn't carry over.
        net.set(c.offline ? QList<Connectivity::Link>{} : QList<Connectivity::Link>{Connectivity::Link::Ethernet});
        for (const char *endpoint : {"admin_app_login", "device_code_login"}) {
            SCOPED_TRACE(endpoint);
            server.setReply(endpoint, c.reply);
            // Without this, a hide event left from the previous endpoint would end the wait below
            // before the new call had finished.
            feedback.events.clear();
            // The names are wrapped because comparing two const char pointers with == would
            // compare addresses and not text.
            const bool admin = QLatin1String(endpoint) == QLatin1String("admin_app_login");
            nav.pushNamedAndRemoveAll(admin ? "Login" : "DeviceCodeLogin");
            QWidget *screen = nav.topPage();
            if (admin) {
                type(screen, "userName", "owner");
                type(screen, "password", "pw");
            } else {
                type(screen, "deviceCode", "QWERTY");
            }
            press(screen, "signIn");
            // A call that went out ends with a hide event, and one stopped for lack of a
            // connection reports no_internet. Either means the attempt is over.
            ASSERT_TRUE(settle([&] {
                for (const auto &e : feedback.events)
                    if (e.what == "hide" || e.what == "no_internet") return true;
                return false;
            }));
            // Gives anything queued behind that event, such as a toast or a page change, a chance
            // to happen before it is checked for.
            QCoreApplication::processEvents();
            const auto toasts = feedback.toasts();
            if (c.toast.isEmpty()) EXPECT_TRUE(toasts.empty()) << toasts.size();
            else {
                ASSERT_EQ(toasts.size(), 1u);
                EXPECT_EQ(toasts[0], c.toast);
            }
            bool noNet = false;
            for (const auto &e : feedback.events) noNet = noNet || e.what == "no_internet";
            EXPECT_EQ(noNet, c.noInternet);
            // Compares the widget itself, so a fresh page of the same kind put in its place would
            // fail as well.
            EXPECT_EQ(nav.topPage(), screen);
            EXPECT_EQ(setting("device_code"), "");
            EXPECT_EQ(setting("brand_id"), "");
        }
    }
}
