// The outlet password and forgotten-password dialogs, the contact and
// merchant-app dialogs, the change of password and PIN.

#include "signin_fixture.h"

#include "screens/login/change_pwd_screen.h"
#include "screens/login/contact_dialogs.h"
#include "screens/login/outlet_dashboard.h"
#include "screens/login/outlet_login.h"
#include "support/recording_launcher.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_custom.h"

#include <QPlainTextEdit>

namespace {

// Runs the sign-in dialogs as real alerts over the Login page, with the fake outlet server giving
// the replies. A test puts replies in place, opens a dialog with open(), works its fields and
// buttons by object name, waits for the reply, then checks toasts, settings, sent form fields and
// whether the alert is still up. The coroutine started by open() writes `closed` and `result`, and
// the tests read them, so both describe the alert opened last.
class SignInDialogs : public SignInTest {
protected:
    // Opens `content` as an alert over the top page; the result lands in `result`.
    template <typename T>
    T *open(T *content)
    {
        // Reset before the coroutine starts, so that a test never reads the outcome of an earlier
        // alert.
        closed = false;
        result.reset();
        // The lambda captures nothing and takes what it needs as parameters. Those are kept in the
        // coroutine's frame, while captures would go with the temporary lambda at the end of this
        // statement, with the alert still open.
        [](SignInDialogs *self, QWidget *ctx, QWidget *c) -> QCoro::Task<void> {
            self->result = co_await trevkoAlert::openAlertDialog(ctx, c);
            self->closed = true;
        }(this, nav.topPage(), content);
        return content;
    }
    // `n` counts from the start of the test, for requests and for "hide" events alike: the second
    // reply is awaited with 2. The hides are not told apart by endpoint, so this fits tests that
    // talk to one endpoint.
    void awaitReply(const QString &endpoint, size_t n)
    {
        ASSERT_TRUE(waitForRequests(endpoint, n));
        ASSERT_TRUE(settle([&] {
            int hides = 0;
            for (const auto &e : feedback.events) hides += e.what == "hide";
            return hides >= int(n);
        }));
        // Work queued behind the hide runs first, so that "no toast" and "still open" are checked
        // after the reply has been dealt with.
        QCoreApplication::processEvents();
    }

    // Tells an open alert from one closed without a result, since `result` is empty in both cases.
    bool closed = false;
    DialogResult result;
};

} // namespace

TEST_F(SignInDialogs, OutletLoginWithAnActionStoresNothing)
{
    nav.pushNamedAndRemoveAll("Login");
    // The reply holds a complete outlet, so the empty settings below come from the action taking
    // over and not from a lack of data.
    server.setReply("restaurant_login", Reply::json(Json{{"success", 1}, {"restaurant", restaurant()}}));
    RestaurantPojo outlet;
    outlet.name = "Leaf Cafe";
    outlet.username = "leafcafe";
    int ran = 0;
    auto *dlg = open(new OutletLogin(outlet, [&] { ++ran; }));
    type(dlg, "password", "pw");
    press(dlg, "submit");
    awaitReply("restaurant_login", 1);
    EXPECT_EQ(ran, 1);
    EXPECT_FALSE(closed); // the action closes it when it wants
    // Opening Login blanks rest_id, hence "". It leaves restaurant_user_name alone, which
    // therefore still reads "<unset>".
    EXPECT_EQ(setting("rest_id"), "");
    EXPECT_EQ(stored("restaurant_user_name"), "<unset>");
    EXPECT_EQ(top<OutletDashboard>(), nullptr);
}

TEST_F(SignInDialogs, OutletPasswordGate)
{
    nav.pushNamedAndRemoveAll("Login");
    KeyConst::saveString("restaurant_user_name", QStringLiteral("leafcafe"));
    // Three answers in order: a refusal with an empty message shows no toast, one with a message
    // shows it, and success closes the alert with true.
    server.queueReply("restaurant_login", Reply::json(Json{{"success", 0}, {"message", ""}}));
    server.queueReply("restaurant_login", Reply::json(Json{{"success", 0}, {"message", "Wrong password"}}));
    server.queueReply("restaurant_login", Reply::json(Json{{"success", 1}}));
    auto *dlg = open(new OutletLoginDialog);
    press(dlg, "submit");
    EXPECT_EQ(errorOf(dlg, "password"), tr("empty_password"));
    EXPECT_TRUE(server.requests().empty());
    type(dlg, "password", "bad");
    press(dlg, "submit");
    awaitReply("restaurant_login", 1);
    EXPECT_TRUE(feedback.toasts().empty());
    EXPECT_FALSE(closed);
    // The field still holds "bad", so a refused password can be sent again without retyping.
    press(dlg, "submit");
    awaitReply("restaurant_login", 2);
    EXPECT_EQ(feedback.toasts(), std::vector<QString>{"Wrong password"});
    EXPECT_FALSE(closed);
    type(dlg, "password", "good");
    press(dlg, "submit");
    // `closed` is set after `result` in the coroutine, so once it is true the result is complete.
    ASSERT_TRUE(settle([&] { return closed; }));
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->toBool());
    const auto sent = server.requestsTo("restaurant_login");
    EXPECT_EQ(sent.back().field("username"), "leafcafe");
    EXPECT_EQ(sent.back().field("password"), "good");
}

TEST_F(SignInDialogs, ForgottenPassword)
{
    nav.pushNamedAndRemoveAll("Login");
    // The first two replies, a refusal without a message and an array where an object belongs,
    // must both leave the dialog open and silent.
    server.queueReply("outlet_forgot_pwd", Reply::json(Json{{"success", 0}}));
    server.queueReply("outlet_forgot_pwd", Reply::json(Json::array()));
    server.queueReply("outlet_forgot_pwd", Reply::json(Json{{"success", 0}, {"message", "Unknown address"}}));
    server.queueReply("outlet_forgot_pwd", Reply::json(Json{{"success", 1}}));
    auto *dlg = open(new OutletForgotPwd);
    press(dlg, "submit");
    EXPECT_EQ(errorOf(dlg, "email"), tr("empty_email"));
    type(dlg, "email", "owner@leaf.example");
    for (size_t n = 1; n <= 2; ++n) {
        press(dlg, "submit");
        awaitReply("outlet_forgot_pwd", n);
        EXPECT_TRUE(feedback.toasts().empty()) << n;
        EXPECT_FALSE(closed);
    }
    press(dlg, "submit");
    awaitReply("outlet_forgot_pwd", 3);
    EXPECT_EQ(feedback.toasts(), std::vector<QString>{"Unknown address"});
    press(dlg, "submit");
    ASSERT_TRUE(settle([&] { return closed; }));
    EXPECT_EQ(feedback.toasts().back(), tr("txt_check_email_pwd"));
    // Comparing the whole form shows that the address travels as "username" and that no other
    // field goes with it.
    EXPECT_EQ(server.requestsTo("outlet_forgot_pwd").back().form,
              (std::vector<std::pair<QString, QString>>{{"username", "owner@leaf.example"}}));
}

TEST_F(SignInDialogs, ContactQuery)
{
    nav.pushNamedAndRemoveAll("Login");
    // Saved after the Login page is opened, because opening it blanks both keys.
    KeyConst::saveString("rest_id", QStringLiteral("12"));
    KeyConst::saveString("rest_uniq_id", QStringLiteral("u12"));
    server.queueReply("send_mail_query", Reply::json(Json{{"success", 0}}));
    server.queueReply("send_mail_query", Reply::json(Json{{"success", 1}}));
    auto *dlg = open(new ContactUsDialog);
    press(dlg, "submit");
    EXPECT_EQ(errorOf(dlg, "query"), tr("write"));
    // The outer spaces, the line break and the "&" must arrive unchanged: the text is neither
    // trimmed nor split as form data.
    const QString text = QStringLiteral("  Printer offline?\nSecond line & more  ");
    dlg->findChild<QPlainTextEdit *>()->setPlainText(text);
    press(dlg, "submit");
    awaitReply("send_mail_query", 1);
    // Unlike the password dialogs, this one has a text of its own for a refusal without a message.
    EXPECT_EQ(feedback.toasts(), std::vector<QString>{tr("queryfailed")});
    EXPECT_FALSE(closed);
    press(dlg, "submit");
    ASSERT_TRUE(settle([&] { return closed; }));
    EXPECT_EQ(feedback.toasts().back(), tr("requestsent"));
    const auto req = server.requestsTo("send_mail_query").back();
    EXPECT_EQ(req.field("query_message"), text);
    EXPECT_EQ(req.field("restaurant_id"), "12");
    EXPECT_EQ(req.field("rest_unique_id"), "u12");
}

TEST_F(SignInDialogs, MerchantAppStores)
{
    RecordingLauncher launcher;
    nav.pushNamedAndRemoveAll("Login");
    auto *dlg = open(new MerchantAppDialog);
    EXPECT_EQ(dlg->store(), "appstore");
    EXPECT_EQ(dlg->qrAsset(), "assets/qrimg/iosimg.png");
    auto chip = [&](const char *name) { return dlg->findChild<TrevkoChipButton *>(name); };
    EXPECT_TRUE(chip("chipAppStore")->isSelectedChip());
    EXPECT_FALSE(chip("chipGooglePlay")->isSelectedChip());
    // Looked up anew at each call, so the check also holds if switching stores replaces the
    // button.
    auto button = [&] { return dlg->findChild<TrevkoFilledButton *>("download"); };
    EXPECT_EQ(button()->label(), tr("download_app_store"));
    chip("chipGooglePlay")->click();
    EXPECT_EQ(dlg->store(), "googleplay");
    EXPECT_EQ(dlg->findChild<QLabel *>("qrImage")->property("asset").toString(), "assets/qrimg/androidimg.png");
    EXPECT_TRUE(chip("chipGooglePlay")->isSelectedChip());
    EXPECT_EQ(button()->label(), tr("download_google_play"));
    // The asset checks compare only paths; this one shows that the picture itself loads.
    EXPECT_FALSE(MerchantAppDialog::qrImage("googleplay").isNull());

    // A link the system can't open does nothing; one it can is opened.
    launcher.schemes.clear();
    // With no scheme listed, the launcher can open nothing.
    testenv::run(dlg->download());
    EXPECT_TRUE(launcher.opened.isEmpty());
    launcher.schemes << "https";
    testenv::run(dlg->download());
    EXPECT_EQ(launcher.opened, QStringList{MerchantAppDialog::linkOf("googleplay")});
    EXPECT_FALSE(closed);
}
