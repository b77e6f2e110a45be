/*
 * Calls the waiter, salesman and settings routines against a fake outlet server and compares the
 * form that reached it, the value handed back, and the order of progress, toast and dialog events.
 * The fixture points the API at that server, stores the ids the routines send along, and controls
 * the network through a fake connectivity object. Results are reduced to small Json values so that
 * records, lists and raw replies can be compared in the same way. The reply, the stored ids and
 * the network state must be in place before a routine starts, because testenv::run carries its
 * coroutine through to the result.
 */
#include "apis/waiter_api.h"
#include "helper/app_const.h"
#include "helper/app_localizations.h"
#include "database/key_const.h"
#include "support/fake_connectivity.h"
#include "support/fake_outlet_server.h"
#include "support/recording_feedback.h"
#include "support/test_env.h"

#include <QWidget>

#include <functional>

namespace {

using Reply = FakeOutletServer::Reply;
using Fields = std::vector<std::pair<QString, QString>>;

// Comes back online when the person answers the no-network dialog.
struct OnlineOnAnswer : ScreenFeedback {
    // Neither pointer is owned. Both must be set before the wrapper is installed, since the
    // overrides use them without a null check.
    RecordingFeedback *inner = nullptr;
    FakeConnectivity *net = nullptr;
    void showProgress(QWidget *c) override { inner->showProgress(c); }
    void hideProgress() override { inner->hideProgress(); }
    void showToast(QWidget *m, const QString &t) override { inner->showToast(m, t); }
    // The inner recorder logs the dialog and supplies the scripted answer first. The network comes
    // back before that answer is returned, so a caller that tries again on true already finds
    // itself online.
    QCoro::Task<bool> noInternetDialog(QWidget *c) override
    {
        const bool again = co_await inner->noInternetDialog(c);
        net->setOnline();
        co_return again;
    }
};

// Reduces a sign-in result to what the tests compare. An absent record becomes the string "none",
// an absent success becomes null and an absent message "?", which keeps it distinct from an empty
// message. A plain WaiterLogin, as changeWaiterDevice returns, also binds here through the
// implicit conversion to optional.
Json summary(const std::optional<WaiterLogin> &w)
{
    if (!w) return "none";
    return Json{{"success", w->success ? Json(*w->success) : Json(nullptr)}, {"message", ss(w->message.value_or("?"))}};
}
// Keeps just the ids, in list order, with null for a waiter that has none. Starting from
// Json::array() makes an empty list compare as [] instead of null.
Json summary(const std::vector<Waiter> &list)
{
    Json out = Json::array();
    for (const Waiter &w : list) out.push_back(w.wid ? Json(*w.wid) : Json(nullptr));
    return out;
}

// GoogleTest builds a new fixture object for each test, so recorded requests, feedback events and
// scripted answers do not carry over from one test to the next.
class WaiterApiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The server must be running before it is installed as the API base. A failed start leaves
        // SetUp at once.
        ASSERT_TRUE(server.start());
        server.installAsApiBase();
        // Console output is swallowed during a test; TearDown hands the sink an empty function
        // again.
        api::setConsoleSink([](const QString &) {});
        if (!AppLocalizations::isInitialized()) AppLocalizations::init();
        // These values come back in the expected requests: "12" as restaurant_id, "u1" as
        // rest_unique_id, "w3" as user_id in both logouts and as member_id in changepwd, and "b7"
        // in the brand-id header.
        KeyConst::saveString("rest_id", QStringLiteral("12"));
        KeyConst::saveString("rest_uniq_id", QStringLiteral("u1"));
        KeyConst::saveString("waiterid", QStringLiteral("w3"));
        KeyConst::saveString("brand_id", QStringLiteral("b7"));
        // Read through the app instead of being fixed here, so the expected device_id matches
        // whatever the machine running the tests reports.
        dev = AppConst::getDeviceId();
    }
    void TearDown() override { api::setConsoleSink({}); }
    // Looked up at the time of the call, because the translations are ready only after SetUp.
    QString noNet() const { return AppLocalizations::instance().translate("api_no_net_msg"); }
    QString error() const { return AppLocalizations::instance().translate("api_catch_error_msg"); }

    FakeConnectivity net;
    FakeOutletServer server;
    RecordingFeedback feedback;
    QWidget screen;
    QString dev;
};

TEST_F(WaiterApiTest, EachRoutineSendsItsFieldsAndMapsItsReply)
{
    using namespace waiterAPI;
    QWidget *ctx = &screen;
    // The pin is a string here. The unreadable-record row sends the number 5 instead, and that
    // alone turns a successful reply into no record.
    const Json login = {{"success", 1}, {"message", "welcome"}, {"pin", "1"}, {"allow_payment", "true"}};
    const Json users = Json::parse(R"([{"user_id":4,"user_name":"ann"},{"user_id":9,"user_name":"bo"}])");
    // One row per call. The call is held in a function so that it runs inside the loop, after the
    // row's reply has been set; building the table sends nothing.
    struct Case {
        const char *routine;
        QString endpoint;
        Reply reply;
        std::function<Json()> run;
        Fields fields;
        Json result;
        std::vector<QString> feedback;
    };
    // The rows pair good replies with odd ones. For waiterLogin, an HTTP 500 gives no record and a
    // toast, while a record that cannot be read gives no record and no toast. changeWaiterDevice
    // turns an HTTP 404 into a record with success 102. getSalesman returns a variant, and
    // std::get throws on the wrong alternative, so those rows also check which one was chosen: a
    // list or null gives waiters, a map gives Json. getSalesman and getUsers take no widget and
    // leave no feedback events.
    const std::vector<Case> cases = {
        {"waiterLogin", "waiter_login", Reply::json(login),
         [&] { return summary(testenv::run(waiterLogin(ctx, "ann", "s3cret", "true", "dev-9"))); },
         {{"restaurant_id", "12"}, {"rest_unique_id", "u1"}, {"username", "ann"}, {"password", "s3cret"},
          {"checkpin", "true"}, {"device_id", "dev-9"}},
         {{"success", 1}, {"message", "welcome"}}, {"progress", "hide"}},
        {"waiterLogin refused", "waiter_login", Reply::json({{"success", 2}}),
         [&] { return summary(testenv::run(waiterLogin(ctx, "ann", "x", "false", "d"))); },
         {{"restaurant_id", "12"}, {"rest_unique_id", "u1"}, {"username", "ann"}, {"password", "x"},
          {"checkpin", "false"}, {"device_id", "d"}},
         {{"success", 2}, {"message", ""}}, {"progress", "hide"}},
        {"waiterLogin failed", "waiter_login", Reply::html(500),
         [&] { return summary(testenv::run(waiterLogin(ctx, "ann", "x", "false", "d"))); },
         {{"restaurant_id", "12"}, {"rest_unique_id", "u1"}, {"username", "ann"}, {"password", "x"},
          {"checkpin", "false"}, {"device_id", "d"}},
         "none", {"progress", "hide", "toast"}},
        {"waiterLogin unreadable record", "waiter_login", Reply::json({{"success", 1}, {"pin", 5}}),
         [&] { return summary(testenv::run(waiterLogin(ctx, "ann", "x", "false", "d"))); },
         {{"restaurant_id", "12"}, {"rest_unique_id", "u1"}, {"username", "ann"}, {"password", "x"},
          {"checkpin", "false"}, {"device_id", "d"}},
         "none", {"progress", "hide"}},
        {"changeWaiterDevice", "change_waiter_device_id", Reply::json({{"success", 1}}),
         [&] { return summary(testenv::run(changeWaiterDevice(ctx, "4"))); },
         {{"restaurant_id", "12"}, {"rest_unique_id", "u1"}, {"user_id", "4"}, {"device_id", dev}},
         {{"success", 1}, {"message", ""}}, {"progress", "hide"}},
        {"changeWaiterDevice failed", "change_waiter_device_id", Reply::html(404),
         [&] { return summary(testenv::run(changeWaiterDevice(ctx, "4"))); },
         {{"restaurant_id", "12"}, {"rest_unique_id", "u1"}, {"user_id", "4"}, {"device_id", dev}},
         {{"success", 102}, {"message", ""}}, {"progress", "hide", "toast"}},
        {"changeUser", "change_user", Reply::json({{"success", 1}, {"last_order_no", "A7"}}),
         [&] { return summary(testenv::run(changeUser(ctx, "9", "4", "pw", "true"))); },
         {{"restaurant_id", "12"}, {"rest_unique_id", "u1"}, {"old_waiter_id", "4"}, {"new_waiter_id", "9"},
          {"device_id", dev}, {"password", "pw"}, {"checkpin", "true"}},
         {{"success", 1}, {"message", ""}}, {"progress", "hide"}},
        {"waiterLogout", "waiter_logout", Reply::json({{"success", 1}}),
         [&] { return testenv::run(waiterLogout(ctx)); },
         {{"restaurant_id", "12"}, {"rest_unique_id", "u1"}, {"device_id", dev}, {"user_id", "w3"}},
         {{"success", 1}}, {"progress", "hide"}},
        {"kitchen_logout", "kitchen_mngr_logout", Reply::raw("[]"),
         [&] { return testenv::run(kitchen_logout(ctx)); },
         {{"restaurant_id", "12"}, {"rest_unique_id", "u1"}, {"user_id", "w3"}}, Json::array(), {"progress", "hide"}},
        {"changepwd", "cashier_change_pwd", Reply::json({{"success", 0}, {"message", "wrong"}}),
         [&] { return testenv::run(changepwd(ctx, "old pw", "new+pw")); },
         {{"restaurant_id", "12"}, {"rest_unique_id", "u1"}, {"current_password", "old pw"},
          {"new_password", "new+pw"}, {"member_id", "w3"}},
         {{"success", 0}, {"message", "wrong"}}, {"progress", "hide"}},
        {"getWaiters", "get_waiters", Reply::json(users), [&] { return summary(testenv::run(getWaiters(ctx))); },
         {{"restaurant_id", "12"}, {"rest_unique_id", "u1"}}, Json::array({4, 9}), {"progress", "hide"}},
        {"getWaiters map", "get_waiters", Reply::json({{"success", 0}}),
         [&] { return summary(testenv::run(getWaiters(ctx))); }, {{"restaurant_id", "12"}, {"rest_unique_id", "u1"}},
         Json::array(), {"progress", "hide"}},
        {"getSalesman list", "get_salesman", Reply::json(users),
         [&] { return summary(std::get<std::vector<Waiter>>(testenv::run(getSalesman()))); },
         {{"restaurant_id", "12"}, {"rest_unique_id", "u1"}}, Json::array({4, 9}), {}},
        {"getSalesman map", "get_salesman", Reply::json({{"success", 0}}),
         [&] { return std::get<Json>(testenv::run(getSalesman())); }, {{"restaurant_id", "12"}, {"rest_unique_id", "u1"}},
         {{"success", 0}}, {}},
        {"getSalesman null", "get_salesman", Reply::raw("null"),
         [&] { return summary(std::get<std::vector<Waiter>>(testenv::run(getSalesman()))); },
         {{"restaurant_id", "12"}, {"rest_unique_id", "u1"}}, Json::array(), {}},
        {"getUsers", "get_waiters_and_drivers_list", Reply::json({{"waiters", Json::array()}}),
         [&] { return testenv::run(getUsers()); }, {{"restaurant_id", "12"}, {"rest_unique_id", "u1"}},
         {{"waiters", Json::array()}}, {}},
        {"update_setting cash drawer only", "menu_settings", Reply::json({{"success", 1}}),
         [&] { return testenv::run(update_setting(ctx, SettingUpdate{.cashDrawer = "1"})); },
         {{"restaurant_id", "12"}, {"rest_unique_id", "u1"}, {"cash_drawer", "1"}}, {{"success", 1}},
         {"progress", "hide"}},
        {"update_setting profile", "menu_settings", Reply::json({{"success", 1}}),
         [&] {
             // A field that is set but empty is still sent, one that is left unset is not: address
             // arrives as "", while reporting_emails and cash_drawer are missing from the form.
             return testenv::run(update_setting(
                 ctx, SettingUpdate{.name = "Uno", .address = "", .phno = "555", .gstno = "G1"}));
         },
         {{"restaurant_id", "12"}, {"rest_unique_id", "u1"}, {"name", "Uno"}, {"address", ""}, {"phno", "555"},
          {"gst_no", "G1"}},
         {{"success", 1}}, {"progress", "hide"}},
        {"update_setting e-mails", "menu_settings", Reply::json({{"success", 1}}),
         [&] { return testenv::run(update_setting(ctx, SettingUpdate{.emails = "a@x,b@y", .cashDrawer = "0"})); },
         {{"restaurant_id", "12"}, {"rest_unique_id", "u1"}, {"reporting_emails", "a@x,b@y"}, {"cash_drawer", "0"}},
         {{"success", 1}}, {"progress", "hide"}},
        {"updateDecimalVal", "update_setting", Reply::json({{"success", 1}}),
         [&] { return testenv::run(cuisineDishAPI::updateDecimalVal(ctx, "3", "true", "false")); },
         {{"decimal_value", "3"}, {"check_pin_admin", "true"}, {"check_pin_cashier", "false"}}, {{"success", 1}},
         {"progress", "hide"}},
        {"updateDecimalVal not a map", "update_setting", Reply::raw("[1]"),
         [&] { return testenv::run(cuisineDishAPI::updateDecimalVal(ctx, "2", "false", "false")); },
         {{"decimal_value", "2"}, {"check_pin_admin", "false"}, {"check_pin_cashier", "false"}}, Json::object(),
         {"progress", "hide"}},
    };
    // All rows share one server and one recorder. Without clearing both first, the second row
    // would already see two requests and the events of the first.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.routine);
        server.clearRequests();
        feedback.events.clear();
        server.setReply(c.endpoint, c.reply);
        // The routine runs here, so the checks on requests and feedback have to follow this line.
        EXPECT_EQ(c.run(), c.result);
        // Guards the [0] below. It also ends the whole test, so later rows are not run when a call
        // sends no request or more than one.
        ASSERT_EQ(server.requests().size(), 1u);
        EXPECT_EQ(server.requests()[0].endpoint, c.endpoint);
        EXPECT_EQ(server.requests()[0].header("brand-id"), "b7");
        // The pairs are compared in order, so moving a field in a routine fails the row. Values
        // such as "old pw" and "new+pw" must also survive the form encoding unchanged.
        EXPECT_EQ(server.requests()[0].form, c.fields);
        EXPECT_EQ(feedback.kinds(), c.feedback);
    }
}

TEST_F(WaiterApiTest, OfflineRoutinesShowTheirMessages)
{
    using namespace waiterAPI;
    // Set before the first call and left so: all four routines below meet the same missing
    // network.
    net.setOffline();
    EXPECT_EQ(testenv::run(waiterLogout(&screen)), api::noNetwork());
    EXPECT_EQ(summary(testenv::run(changeUser(&screen, "9", "4", "pw", "true"))),
              Json({{"success", 101}, {"message", ""}}));
    EXPECT_EQ(std::get<Json>(testenv::run(getSalesman())), api::noNetwork());
    EXPECT_EQ(testenv::run(getUsers()), api::noNetwork());
    // Six events for four calls: waiterLogout and changeUser each give progress, hide and toast,
    // while getSalesman and getUsers report the missing network through their return value alone.
    EXPECT_EQ(feedback.kinds(), (std::vector<QString>{"progress", "hide", "toast", "progress", "hide", "toast"}));
    EXPECT_EQ(feedback.toasts(), (std::vector<QString>{noNet(), noNet()}));
    // Counts connections, not requests, so even a connection opened without a request would fail
    // here.
    EXPECT_EQ(server.connectionCount(), 0);
}

TEST_F(WaiterApiTest, WaiterLoginOfflineDialogAndTryAgain)
{
    // The network stays off through the first half and into the second, which is why the second
    // sign-in meets the dialog too.
    net.setOffline();
    // Dismissed: no record, the dialog once, after the progress dialog closed.
    EXPECT_EQ(summary(testenv::run(waiterAPI::waiterLogin(&screen, "ann", "pw", "true", "d1"))), Json("none"));
    EXPECT_EQ(feedback.kinds(), (std::vector<QString>{"progress", "hide", "no_internet"}));
    EXPECT_TRUE(server.requests().empty());

    // Try again once back online: the same sign-in is sent and its record returned.
    feedback.events.clear();
    // With no answer scripted, the first dialog counted as dismissed; this one is answered with
    // try again.
    feedback.answers = {true};
    OnlineOnAnswer wrapper;
    wrapper.inner = &feedback;
    wrapper.net = &net;
    // The wrapper lives on the stack, so the plain recorder has to be installed again before the
    // test returns. That happens right after the call, ahead of any check that could leave early.
    ScreenFeedback::install(&wrapper);
    server.setReply("waiter_login", Reply::json({{"success", 1}, {"message", "ok"}}));
    const auto got = testenv::run(waiterAPI::waiterLogin(&screen, "ann", "pw", "true", "d1"));
    ScreenFeedback::install(&feedback);
    EXPECT_EQ(summary(got), Json({{"success", 1}, {"message", "ok"}}));
    // One request in all: the dismissed attempt sent nothing, and trying again sent the sign-in
    // once.
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].form,
              (Fields{{"restaurant_id", "12"}, {"rest_unique_id", "u1"}, {"username", "ann"}, {"password", "pw"},
                      {"checkpin", "true"}, {"device_id", "d1"}}));
    // The repeated attempt opens and closes its own progress dialog after the no-network dialog
    // has been answered.
    EXPECT_EQ(feedback.kinds(), (std::vector<QString>{"progress", "hide", "no_internet", "progress", "hide"}));
}

TEST_F(WaiterApiTest, GetWaitersTryAgainHandsBackTheList)
{
    net.setOffline();
    feedback.answers = {true};
    OnlineOnAnswer wrapper;
    wrapper.inner = &feedback;
    wrapper.net = &net;
    ScreenFeedback::install(&wrapper);
    // The record carries an id and no name, which is enough for it to be listed.
    server.setReply("get_waiters", Reply::raw(R"([{"user_id":5}])"));
    const auto list = testenv::run(waiterAPI::getWaiters(&screen));
    ScreenFeedback::install(&feedback);
    // The list comes from the second attempt, handed back through the first call.
    EXPECT_EQ(summary(list), Json::array({5}));
}

TEST_F(WaiterApiTest, ChangeWaiterDeviceTryAgainOnlyRepeatsTheToast)
{
    net.setOffline();
    // The answer is try again, but without the OnlineOnAnswer wrapper the network stays off.
    feedback.answers = {true};
    const WaiterLogin got = testenv::run(waiterAPI::changeWaiterDevice(&screen, "4"));
    EXPECT_EQ(summary(got), Json({{"success", 101}, {"message", ""}}));
    // There is no second progress and hide pair after the dialog, so the answer leads to the toast
    // and the 101 record instead of a new attempt.
    EXPECT_EQ(feedback.kinds(), (std::vector<QString>{"progress", "hide", "no_internet", "toast"}));
    EXPECT_EQ(feedback.toasts(), (std::vector<QString>{noNet()}));
    EXPECT_EQ(server.connectionCount(), 0);
}

} // namespace
