/*
 * Tests how call() carries out an Endpoint description: which form fields it sends and in what
 * order, what feedback its check produces, and how the retry path behaves. Requests go to a fake
 * server, and a recorder stands in for the screen; two wrappers around that recorder change the
 * connection or destroy the screen while the no-network dialog is up. A wrapper has to be
 * installed before the call starts and replaced by the recorder before it goes out of scope. The
 * last test needs none of this and covers turning JSON replies into records.
 */
#include "apis/request_outcome.h"
#include "apis/endpoint.h"
#include "helper/app_const.h"
#include "helper/app_localizations.h"
#include "database/key_const.h"
#include "support/fake_connectivity.h"
#include "support/fake_outlet_server.h"
#include "support/recording_feedback.h"
#include "support/test_env.h"

#include <QWidget>

namespace {

using Reply = FakeOutletServer::Reply;
using namespace api;

// Smallest record type that the list and record mapping can be tried with.
struct Item {
    QString id;
    // Goes through textForm, so a numeric id such as 1 is accepted as well as the text "b".
    static Item fromJson(const Json &o) { return {rec::textForm(o, "id")}; }
};

// Comes back online when the person answers the no-network dialog.
struct OnlineOnRetry : ScreenFeedback {
    // Both pointers are borrowed and must be set before the wrapper is installed, because the
    // overrides use them without a null check.
    RecordingFeedback *inner = nullptr;
    FakeConnectivity *net = nullptr;
    void showProgress(QWidget *c) override { inner->showProgress(c); }
    void hideProgress() override { inner->hideProgress(); }
    void showToast(QWidget *m, const QString &t) override { inner->showToast(m, t); }
    QCoro::Task<bool> noInternetDialog(QWidget *c) override
    {
        const bool again = co_await inner->noInternetDialog(c);
        // Goes online before the answer is returned, so a rerun already finds the network. This
        // happens whichever answer was given.
        net->setOnline();
        co_return again;
    }
};

// Closes the screen while the no-network dialog is up, then presses try again.
struct ClosesScreenThenRetries : ScreenFeedback {
    RecordingFeedback *inner = nullptr;
    FakeConnectivity *net = nullptr;
    void showProgress(QWidget *c) override { inner->showProgress(c); }
    void hideProgress() override { inner->hideProgress(); }
    void showToast(QWidget *m, const QString &t) override { inner->showToast(m, t); }
    // Deletes the widget it is given, so the caller must pass one made with new; the fixture's
    // screen member would not do.
    QCoro::Task<bool> noInternetDialog(QWidget *c) override
    {
        // Recorded by hand because the inner dialog is not asked here, yet the test still expects
        // "no_internet" among the events. The stored pointer dangles after the next line and must
        // not be dereferenced.
        inner->events.push_back({"no_internet", {}, c});
        // Deleted at once rather than with deleteLater, so the screen is already gone when the
        // caller resumes with "try again".
        delete c;
        net->setOnline();
        co_return true;
    }
};

// Saves the settings that the expected fields are built from: "12" and "u1" for the outlet, "w3"
// for the user.
class EndpointTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here makes GoogleTest skip the test body, so no test runs without its
        // server.
        ASSERT_TRUE(server.start());
        server.installAsApiBase();
        api::setConsoleSink([](const QString &) {});
        // The localizations are a shared instance that outlives a single test, hence the check
        // before initialising.
        if (!AppLocalizations::isInitialized()) AppLocalizations::init();
        KeyConst::saveString("rest_id", QStringLiteral("12"));
        KeyConst::saveString("rest_uniq_id", QStringLiteral("u1"));
        KeyConst::saveString("waiterid", QStringLiteral("w3"));
        KeyConst::saveString("brand_id", QStringLiteral("b7"));
    }
    // The sink is set through a free function and would otherwise stay in place after this fixture
    // is gone.
    void TearDown() override { api::setConsoleSink({}); }

    FakeConnectivity net;
    FakeOutletServer server;
    RecordingFeedback feedback;
    // Tests that destroy their screen allocate one themselves instead of using this member.
    QWidget screen;
};

TEST_F(EndpointTest, FieldsFollowTheTableOrderAndConditions)
{
    // The table uses three kinds of argument field. A plain arg is required, given() sends the
    // field whenever the argument is present, even when empty, and notEmpty() also leaves it out
    // when its text is empty. The second name in arg is the key looked up in Args, so
    // "reporting_emails" takes its value from "emails".
    const Endpoint e{"menu_settings",
                     Via::PostHeader,
                     {restaurantId(), restUniqueId(), arg("reporting_emails", "emails").given(),
                      arg("cash_drawer", "cashDrawer").given(), arg("name").notEmpty(), userId("member_id"),
                      deviceId(), constant("tag", "orders")},
                     Check::Message};
    struct Case {
        const char *name;
        Args args;
        std::vector<std::pair<QString, QString>> fields;
    };
    // Read at run time because the id cannot be written as a fixed expected value.
    const QString dev = AppConst::getDeviceId();
    // In the second row emails and name are both empty: reporting_emails is still sent as "",
    // while name is dropped. In the third row name is passed before emails, yet the form follows
    // the table.
    const std::vector<Case> cases = {
        {"only one option given", Args{{"cashDrawer", "1"}},
         {{"restaurant_id", "12"}, {"rest_unique_id", "u1"}, {"cash_drawer", "1"}, {"member_id", "w3"},
          {"device_id", dev}, {"tag", "orders"}}},
        {"given empty is sent, empty not-empty is not", Args{{"emails", ""}, {"name", ""}, {"cashDrawer", "0"}},
         {{"restaurant_id", "12"}, {"rest_unique_id", "u1"}, {"reporting_emails", ""}, {"cash_drawer", "0"},
          {"member_id", "w3"}, {"device_id", dev}, {"tag", "orders"}}},
        {"argument order does not change field order", Args{{"name", "Uno"}, {"emails", "a@b"}},
         {{"restaurant_id", "12"}, {"rest_unique_id", "u1"}, {"reporting_emails", "a@b"}, {"name", "Uno"},
          {"member_id", "w3"}, {"device_id", dev}, {"tag", "orders"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        // The reply is ignored here; this test looks only at the form that reached the server.
        testenv::run(call(e, &screen, c.args));
        ASSERT_EQ(server.requests().size(), 1u);
        EXPECT_EQ(server.requests()[0].form, c.fields);
    }
}

TEST_F(EndpointTest, AnAlwaysFieldNotGivenFailsWith102)
{
    const Endpoint e{"waiter_login", Via::PostHeader, {restaurantId(), arg("username")}, Check::Message};
    // username is a plain arg and the argument list is empty, so the call fails before anything is
    // sent. The Message check still reports it with a toast.
    EXPECT_EQ(testenv::run(call(e, &screen, {})), failed());
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(feedback.toasts(), (std::vector<QString>{AppLocalizations::instance().translate("api_catch_error_msg")}));
}

TEST_F(EndpointTest, ChecksShowTheRightFeedback)
{
    const QString noNet = AppLocalizations::instance().translate("api_no_net_msg");
    // A page that is not the server's JSON leaves a change not known.
    const QString unknown = api::unknownOutcomeText(QString());
    const QString error = AppLocalizations::instance().translate("api_catch_error_msg");
    // Guards the expectations below: with a missing translation, an empty toast would match an
    // empty expected text.
    ASSERT_FALSE(noNet.isEmpty());
    struct Case {
        const char *name;
        Check check;
        bool offline;
        Reply reply;
        QWidget *ctx;
        std::vector<QString> kinds;
        std::vector<QString> toasts;
    };
    // A toast depends on the check and on whether a usable reply arrived, not on its content: a
    // list, or an object without "success", shows none. Progress depends on having a screen, so
    // the quiet row with one shows progress but no toast, and the row with a null screen shows
    // nothing. Retry toasts for an error page; its dialog is for a lost connection.
    const std::vector<Case> cases = {
        {"message, success 1", Check::Message, false, Reply::json({{"success", 1}}), &screen, {"progress", "hide"}, {}},
        {"message, no success member", Check::Message, false, Reply::json({{"ok", 1}}), &screen, {"progress", "hide"}, {}},
        {"message, a list", Check::Message, false, Reply::raw("[]"), &screen, {"progress", "hide"}, {}},
        {"message, offline", Check::Message, true, Reply::json({}), &screen, {"progress", "hide", "toast"}, {noNet}},
        {"message, an error page", Check::Message, false, Reply::html(500), &screen, {"progress", "hide", "toast"}, {unknown}},
        {"retry, an error page", Check::Retry, false, Reply::html(404), &screen, {"progress", "hide", "toast"}, {unknown}},
        {"quiet, offline", Check::Quiet, true, Reply::json({}), nullptr, {}, {}},
        {"quiet with screen, failed", Check::Quiet, false, Reply::html(404), &screen, {"progress", "hide"}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        feedback.events.clear();
        // Sets the state both ways because it carries over: the row after an offline one must be
        // put back online.
        c.offline ? net.setOffline() : net.setOnline();
        server.setReply("get_x", c.reply);
        testenv::run(call(Endpoint{"get_x", Via::PostHeader, {restaurantId()}, c.check}, c.ctx, {}));
        EXPECT_EQ(feedback.kinds(), c.kinds);
        EXPECT_EQ(feedback.toasts(), c.toasts);
    }
}

TEST_F(EndpointTest, TryAgainRerunsTheSameCallAndHandsBackItsReply)
{
    const Endpoint e{"waiter_login", Via::PostHeader, {restaurantId(), arg("username")}, Check::Retry};
    net.setOffline();
    feedback.answers = {true};
    server.setReply("waiter_login", Reply::json({{"success", 1}, {"message", "hi"}}));
    bool done = false;
    Json reply;
    // Declared outside the coroutine together with the endpoint, so both outlive the suspended
    // call.
    const Args args{{"username", "ann"}}; // (an init list inside a coroutine trips GCC 12)
    // The captures live in this lambda object, not in the coroutine frame, so it has to stay alive
    // until the task has finished.
    auto body = [&]() -> QCoro::Task<void> {
        reply = co_await call(e, &screen, args);
        done = true;
    };
    OnlineOnRetry wrapper;
    wrapper.inner = &feedback;
    wrapper.net = &net;
    // Has to come before body(), since a QCoro task starts running as soon as it is called.
    ScreenFeedback::install(&wrapper);
    auto task = body();
    ASSERT_TRUE(testenv::waitUntil([&] { return done; }));
    // Puts the recorder back before the wrapper, a local, is destroyed.
    ScreenFeedback::install(&feedback);
    EXPECT_EQ(reply, Json({{"success", 1}, {"message", "hi"}}));
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].field("username"), "ann");
    // The first progress and hide belong to the offline attempt, the second pair to the rerun.
    // Only the rerun reached the server, hence the single request above.
    EXPECT_EQ(feedback.kinds(), (std::vector<QString>{"progress", "hide", "no_internet", "progress", "hide"}));
}

// No answer is queued for the dialog, which counts as dismissing it: the first reply is returned,
// with no rerun and no toast.
TEST_F(EndpointTest, DismissedDialogKeepsThe101Reply)
{
    net.setOffline();
    const Endpoint e{"get_waiters", Via::PostHeader, {restaurantId()}, Check::Retry};
    EXPECT_EQ(testenv::run(call(e, &screen, {})), noNetwork());
    EXPECT_EQ(feedback.kinds(), (std::vector<QString>{"progress", "hide", "no_internet"}));
    EXPECT_EQ(server.connectionCount(), 0);
}

TEST_F(EndpointTest, AScreenClosedDuringTheRequestGetsNoMessage)
{
    auto *doomed = new QWidget;
    // The delayed reply leaves time for the screen to be destroyed while the call is still
    // waiting.
    server.setReply("get_x", Reply::html(500).slow(100));
    // deleteLater postpones the deletion until control is back in the event loop, rather than
    // destroying the widget inside the signal. Using the widget as context also drops the
    // connection with it.
    QObject::connect(&server, &FakeOutletServer::requestReceived, doomed, [doomed] { doomed->deleteLater(); });
    const Json reply = testenv::run(call(Endpoint{"get_x", Via::PostHeader, {restaurantId()}, Check::Message}, doomed, {}));
    EXPECT_EQ(reply, api::unknownOutcome());
    // Progress is still hidden, but the toast a failed Message check would show is left out.
    EXPECT_EQ(feedback.kinds(), (std::vector<QString>{"progress", "hide"}));
}

TEST_F(EndpointTest, TryAgainAfterTheScreenClosedSendsNothing)
{
    net.setOffline();
    ClosesScreenThenRetries closer;
    closer.inner = &feedback;
    closer.net = &net;
    ScreenFeedback::install(&closer);
    // Not deleted by this test: the dialog override does that.
    auto *doomed = new QWidget;
    const Json reply = testenv::run(call(Endpoint{"get_waiters", Via::PostHeader, {restaurantId()}, Check::Retry}, doomed, {}));
    ScreenFeedback::install(&feedback);
    EXPECT_EQ(reply, noNetwork());
    EXPECT_EQ(feedback.kinds(), (std::vector<QString>{"progress", "hide", "no_internet"}));
    // The dialog turned the network back on, so it is the closed screen, not the connection, that
    // stops the rerun.
    EXPECT_EQ(server.connectionCount(), 0);
}

TEST(EndpointMapping, ListAndRecordReplies)
{
    EXPECT_EQ(listOf<Item>(Json::parse(R"([{"id":1},{"id":"b"}])")).size(), 2u);
    EXPECT_EQ(listOf<Item>(Json::parse(R"([{"id":1},{"id":"b"}])"))[1].id, "b");
    for (const char *notList : {R"({"success":1})", "null", "5", R"("x")"})
        EXPECT_TRUE(listOf<Item>(Json::parse(notList)).empty()) << notList;
    // One entry that is not an object rejects the whole list, although the first entry is valid; a
    // reply that is not a list at all gives an empty result instead.
    EXPECT_THROW(listOf<Item>(Json::parse(R"([{"id":1},3])")), RecordTypeError);
    EXPECT_TRUE(recordOf<Item>(Json::parse(R"({"id":7})")).has_value());
    EXPECT_FALSE(recordOf<Item>(Json::parse("[]")).has_value());
}

} // namespace
