// The administrator sign-in form and the device-code screen: how each reply
// decides what is stored and where the device goes.

#include "signin_fixture.h"

#include "helper/app_localizations.h"
#include "helper/color_helper.h"
#include "helper/themed_assets.h"
#include "ui/dialog/sync_dialog.h"
#include "screens/login/device_code_login.h"
#include "screens/login/login_screen.h"
#include "screens/login/outlet_dashboard.h"
#include "screens/login/outlet_list.h"

#include <QFile>
#include <QLabel>

namespace {

// Takes the administrator form and the device-code screen through sign-in against the fake outlet
// server and checks what is stored, which page or dialog follows and which toast appears. The
// administrator form is worked by its button or Enter key and then waited for, while most
// device-code tests await loginDeviceCode() directly and can check at once. Many tests loop over a
// table of cases within one set-up, so settings, toasts and scripted dialogs carry over unless a
// case resets them. Requests add up as well, which is why they are compared with a count taken
// beforehand.
class SignInForms : public SignInTest {
protected:
    // Opens the sign-in screen and signs in with the reply given.
    void adminSignIn(const Json &reply, bool leaves)
    {
        // The wait for a reply that stays on the form ends at the first "hide", so one left by an
        // earlier sign-in would end it too soon.
        feedback.events.clear();
        server.setReply("admin_app_login", Reply::json(reply));
        nav.pushNamedAndRemoveAll("Login");
        auto *login = top<LoginScreen>();
        type(login, "userName", "owner");
        type(login, "password", "pw");
        const size_t before = server.requestsTo("admin_app_login").size();
        press(login, "signIn");
        ASSERT_TRUE(waitForRequests("admin_app_login", before + 1));
        // A reply that leads on is finished when the form is no longer the top page. One that
        // stays has no such sign, so the end of the loading display is awaited instead.
        if (leaves) {
            ASSERT_TRUE(settle([&] { return top<LoginScreen>() == nullptr; }));
            return;
        }
        ASSERT_TRUE(settle([&] {
            for (const auto &e : feedback.events)
                if (e.what == "hide") return true;
            return false;
        }));
        QCoreApplication::processEvents();
    }
};

} // namespace

TEST_F(SignInForms, OpeningTheSignInForgetsUserAndOutletButKeepsTheBrand)
{
    for (const char *k : {"waiterid", "username", "waiter_cardno", "waiter_manger_access", "rest_id", "rest_uniq_id",
                          "brand_id", "brandname", "device_code"})
        KeyConst::saveString(k, QStringLiteral("old"));
    nav.pushNamedAndRemoveAll("Login");
    // stored() reads the raw text: the keys are overwritten with "", not removed, which would read
    // "<unset>".
    for (const char *k : {"waiterid", "username", "waiter_cardno", "waiter_manger_access", "rest_id", "rest_uniq_id"})
        EXPECT_EQ(stored(k), "") << k;
    for (const char *k : {"brand_id", "brandname", "device_code"}) EXPECT_EQ(setting(k), "old") << k;
}

TEST_F(SignInForms, ReplyRoleDecidesOutletOrBrandSignIn)
{
    struct Case {
        const char *name;
        Json reply;
        const char *route; // "" stays on the form
        const char *restId, *brandId, *brandName, *reseller, *restUser;
    };
    const Json user = {{"name", "Leaf Brand"}, {"reseller_id", "9"}};
    // A null role is left out of the reply altogether. The outlet is always sent, so the
    // OutletList cases also show that its id is not stored there.
    auto reply = [&](Json role, int count, bool withUser) {
        Json r = {{"success", 1}, {"outlet_count", count}, {"brand_user_id", "b7"}, {"username", "leafcafe"},
                  {"restaurant", restaurant()}};
        if (!role.is_null()) r["role"] = role;
        if (withUser) r["user_data"] = user;
        return r;
    };
    // An outlet admin reaches the dashboard even with a count of 0, a brand admin only with
    // exactly 1; 0 and 2 lead to the list. A reply without a role goes to the list even with a
    // count of 1, so it is not treated quite like "brand_admin". The last case has success 1 but
    // no user data for a brand sign-in, so the form stays and nothing is stored.
    const Case cases[] = {
        {"outlet admin", reply("outlet_admin", 0, true), "OutletDashboard", "12", "b7", "", "9", "leafcafe"},
        {"brand admin, one outlet", reply("brand_admin", 1, false), "OutletDashboard", "12", "b7", "", "", "leafcafe"},
        {"brand admin, no outlet", reply("brand_admin", 0, true), "OutletList", "", "b7", "Leaf Brand", "9", ""},
        {"brand admin, two outlets", reply("brand_admin", 2, true), "OutletList", "", "b7", "Leaf Brand", "9", ""},
        {"no role counts as brand", reply(Json(), 1, true), "OutletList", "", "b7", "Leaf Brand", "9", ""},
        {"brand without user data", reply("brand_admin", 3, false), "", "", "", "", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Opening the sign-in keeps brand_id and brandname, so without this reset the values of
        // one case could pass for those of the next.
        for (const char *k : {"brand_id", "brandname", "reseller_id", "restaurant_user_name"}) KeyConst::saveString(k, QString());
        // The first character of the route decides: "" begins with the terminating zero, which
        // means the form is expected to stay.
        adminSignIn(c.reply, *c.route != 0);
        const QString route = top<OutletDashboard>() ? "OutletDashboard" : top<OutletList>() ? "OutletList" : "";
        EXPECT_EQ(route, c.route);
        if (route.isEmpty()) EXPECT_NE(top<LoginScreen>(), nullptr);
        EXPECT_EQ(setting("rest_id"), c.restId);
        EXPECT_EQ(setting("brand_id"), c.brandId);
        EXPECT_EQ(setting("brandname"), c.brandName);
        EXPECT_EQ(setting("reseller_id"), c.reseller);
        EXPECT_EQ(setting("restaurant_user_name"), c.restUser);
        // The page reached replaces the form instead of lying on top of it, so there is no form to
        // go back to.
        EXPECT_EQ(nav.depth(), 1);
    }
}

TEST_F(SignInForms, EmptyFieldsAreReportedAndNothingIsSent)
{
    nav.pushNamedAndRemoveAll("Login");
    auto *login = top<LoginScreen>();
    type(login, "userName", "owner");
    press(login, "signIn");
    EXPECT_EQ(errorOf(login, "password"), tr("empty_password"));
    EXPECT_EQ(errorOf(login, "userName"), "");
    // type() clears the field before typing, so an empty text empties it.
    type(login, "userName", "");
    press(login, "signIn");
    EXPECT_EQ(errorOf(login, "userName"), tr("empty_usernameemail"));

    nav.pushNamedAndRemoveAll("DeviceCodeLogin");
    auto *code = top<DeviceCodeLogin>();
    press(code, "signIn");
    EXPECT_EQ(errorOf(code, "deviceCode"), tr("empty_device_code"));
    // Five characters, one short of the six a code has.
    type(code, "deviceCode", "abc12");
    press(code, "signIn");
    EXPECT_EQ(errorOf(code, "deviceCode"), tr("error_device_code_validation"));
    // Seven typed characters keep six.
    type(code, "deviceCode", "abcdefg");
    EXPECT_EQ(code->findChild<QLineEdit *>()->text(), "abcdef");
    // A request started by mistake gets the chance to go out before the server is checked for
    // having received none, from either form.
    QCoreApplication::processEvents();
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(SignInForms, DeviceCodeWayOnByDrawerBalanceAndRole)
{
    struct Case {
        const char *name;
        const char *drawer, *balanceAdded, *role; // role nullptr: absent
        const char *balanceAnswer;                // nullptr: dialog not expected
        bool download;
        const char *balanceId; // "<unset>" when not written
        const char *toast;     // translation key or nullptr
    };
    // The balance dialog comes up only with the drawer "on" and the balance "false". "added" leads
    // on to the download; "" stops on the screen, even with role "2". Without the dialog, role "2"
    // stores the reply's balance id 88 and downloads, role "1" downloads without storing it, and a
    // missing role ends in a toast.
    const Case cases[] = {
        {"drawer needs balance, added", "on", "false", "1", "added", true, "<unset>", nullptr},
        {"drawer needs balance, dismissed", "on", "false", "2", "", false, "<unset>", nullptr},
        {"drawer off, cashier", "off", "false", "2", nullptr, true, "88", nullptr},
        {"balance already added, cashier", "on", "true", "2", nullptr, true, "88", nullptr},
        {"other role continues to the download", "off", "true", "1", nullptr, true, "<unset>", nullptr},
        {"no role says why", "off", "true", nullptr, nullptr, false, "<unset>", "device_code_no_role"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The list of opened dialogs is kept until cleared. Without this, the balance dialog of
        // the first two cases would still be listed in the third, which expects none.
        DialogScript::clear();
        feedback.events.clear();
        KeyConst::saveString("daily_balance_id", std::nullopt);
        // Leaves the key as "", which the check below reads as "<unset>", so the table needs one
        // word for "not written".
        DBSavePref::save("daily_balance_id", QString());
        Json r = {{"success", 1}, {"member_id", "31"}, {"member_username", "till"}, {"pin", "1111"},
                  {"daily_balance_addded", c.balanceAdded}, {"balance_id", "88"}, {"restaurant", restaurant(c.drawer)}};
        if (c.role) r["member_role_id"] = c.role;
        server.setReply("device_code_login", Reply::json(r));
        if (c.balanceAnswer) DialogScript::push("OpeningBalanceDialog", QVariant(QString::fromLatin1(c.balanceAnswer)));
        // The download answers at once: this table is about the way to it.
        DialogScript::push("SyncDialog", QVariant(false));
        nav.pushNamedAndRemoveAll("DeviceCodeLogin");
        auto *screen = top<DeviceCodeLogin>();
        type(screen, "deviceCode", "zx81ab");
        // loginDeviceCode() is called directly and not through the button, so the form is saved by
        // hand first.
        trevkoForm::save(screen);
        const size_t before = server.requestsTo("device_code_login").size();
        // Returns once the whole sign-in has ended, dialogs included, so the checks below need no
        // waiting.
        testenv::run(screen->loginDeviceCode());
        EXPECT_EQ(server.requestsTo("device_code_login").size(), before + 1);
        EXPECT_EQ(DialogScript::opened().contains("OpeningBalanceDialog"), c.balanceAnswer != nullptr);
        EXPECT_EQ(DialogScript::opened().contains("SyncDialog"), c.download);
        // The scripted download answers false, and the home screen is still opened after it.
        EXPECT_EQ(probeOnTop() == "HomeScreen", c.download);
        // The very same screen object, not a newly opened one.
        if (!c.download) EXPECT_EQ(top<DeviceCodeLogin>(), screen);
        EXPECT_EQ(stored("daily_balance_id") == "" ? QString("<unset>") : stored("daily_balance_id"), c.balanceId);
        // The settings are stored on every way.
        EXPECT_EQ(setting("waiterid"), "31");
        // Typed as "zx81ab": the code is stored in capitals.
        EXPECT_EQ(setting("device_code"), "ZX81AB");
        const auto toasts = feedback.toasts();
        if (c.toast) {
            ASSERT_EQ(toasts.size(), 1u);
            EXPECT_EQ(toasts[0], tr(c.toast));
        } else {
            EXPECT_TRUE(toasts.empty());
        }
    }
}

// A sign-in reply's last order number whose sequence cannot be read is not
// stored: the next sale is numbered from the stored sales.
TEST_F(SignInForms, ALastOrderNumberWithoutAReadableSequenceIsNotStored)
{
    // The sequence is the part at the end. "12A", "W12", "12.0" and "R/12" are not plain whole
    // numbers, so "" is kept; the last case ends in 12 and is stored whole, which shows that good
    // numbers do get through.
    const std::pair<const char *, const char *> cases[] = {
        {"141226204-17-12A", ""}, {"141226204-17-W12", ""}, {"141226204-17-12.0", ""}, {"141226-R/12", ""},
        {"141226204-31-12", "141226204-31-12"},
    };
    for (const auto &[sent, kept] : cases) {
        SCOPED_TRACE(sent);
        // With a value already there, the expected "" proves that the old number is wiped and not
        // merely left unreplaced.
        KeyConst::saveString("order_token", QStringLiteral("before"));
        server.setReply("device_code_login", Reply::json(Json{{"success", 1}, {"member_id", "31"}, {"member_role_id", "5"},
                                                              {"last_order_no", sent}, {"restaurant", restaurant()}}));
        DialogScript::push("SyncDialog", QVariant(false));
        nav.pushNamedAndRemoveAll("DeviceCodeLogin");
        auto *screen = top<DeviceCodeLogin>();
        type(screen, "deviceCode", "ABCDEF");
        trevkoForm::save(screen);
        testenv::run(screen->loginDeviceCode());
        EXPECT_EQ(stored("order_token"), kept);
    }
}

TEST_F(SignInForms, DeviceCodeMembersTheReplyLacks)
{
    // No allow_payment, PIN, user name, order number, card number or manager access in this reply:
    // each check below pins what is stored in place of one that is missing.
    server.setReply("device_code_login",
                    Reply::json(Json{{"success", 1}, {"member_id", "31"}, {"member_role_id", "5"}, {"restaurant", restaurant()}}));
    DialogScript::push("SyncDialog", QVariant(false));
    nav.pushNamedAndRemoveAll("DeviceCodeLogin");
    auto *screen = top<DeviceCodeLogin>();
    type(screen, "deviceCode", "ABCDEF");
    trevkoForm::save(screen);
    testenv::run(screen->loginDeviceCode());
    // Payment is allowed unless the reply forbids it; the second sign-in below does so with the
    // text "false".
    EXPECT_TRUE(KeyConst::retriveVal("cashier_per"));
    EXPECT_EQ(stored("topic"), "");
    EXPECT_EQ(stored("restaurant_user_name"), "null");
    // An absent order number is stored as the text "null", while one that cannot be read is stored
    // as "". stored() is used because it shows that text as it is.
    EXPECT_EQ(stored("order_token"), "null");
    EXPECT_EQ(stored("waiterpin"), "null");
    EXPECT_EQ(setting("waiter_manger_access"), "false");
    EXPECT_EQ(setting("waiter_cardno"), "");

    server.setReply("device_code_login",
                    Reply::json(Json{{"success", 1}, {"member_id", "31"}, {"member_role_id", "5"}, {"allow_payment", "false"},
                                     {"restaurant", restaurant()}}));
    DialogScript::push("SyncDialog", QVariant(false));
    nav.pushNamedAndRemoveAll("DeviceCodeLogin");
    screen = top<DeviceCodeLogin>();
    type(screen, "deviceCode", "ABCDEF");
    trevkoForm::save(screen);
    testenv::run(screen->loginDeviceCode());
    EXPECT_FALSE(KeyConst::retriveVal("cashier_per"));
}

// "success" 1 without the outlet the sign-in is for: a failed sign-in on
// either form, which says so, stores nothing and opens nothing.
TEST_F(SignInForms, ReplyWithoutItsOutletIsAFailedSignIn)
{
    // A complete outlet apart from its id, so that the id alone decides.
    Json noId = restaurant();
    noId.erase("id");
    struct Case {
        const char *name;
        bool deviceCode;
        // Keeps a missing member apart from one that is present but null, which an empty Json
        // stands for.
        std::optional<Json> outlet; // nullopt: no "restaurant" member
    };
    const Case cases[] = {
        {"outlet admin, no outlet record", false, std::nullopt},
        {"outlet admin, outlet without id", false, noId},
        {"outlet admin, outlet null", false, Json()},
        {"device code, no outlet record", true, std::nullopt},
        {"device code, outlet without id", true, noId},
    };
    const char *const keys[] = {"rest_id", "rest_uniq_id", "restaurant_name", "reseller_id", "restaurant_user_name",
                                "device_code", "waiterid", "username", "role"};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every key starts with a known value, so anything written from the reply shows up as a
        // third value besides "before" and "".
        for (const char *k : keys) DBSavePref::save(k, QStringLiteral("before"));
        DialogScript::clear();
        // Should the download be started by mistake, it is answered at once and found in the list
        // of opened dialogs, instead of holding up the test.
        DialogScript::push("SyncDialog", QVariant(false));
        feedback.events.clear();
        // Apart from the outlet, both replies hold what a successful sign-in needs: role "2" with
        // its balance added would go on to the download, and "outlet_admin" to the dashboard. The
        // failure can thus only come from the outlet.
        Json r = c.deviceCode ? Json{{"success", 1}, {"member_id", "31"}, {"member_username", "till"}, {"pin", "1111"},
                                     {"member_role_id", "2"}, {"daily_balance_addded", "true"}}
                              : Json{{"success", 1}, {"role", "outlet_admin"}, {"outlet_count", 1},
                                     {"brand_user_id", "b7"}, {"username", "leafcafe"},
                                     {"user_data", {{"name", "Leaf Brand"}, {"reseller_id", "9"}}}};
        if (c.outlet) r["restaurant"] = *c.outlet;
        if (c.deviceCode) {
            server.setReply("device_code_login", Reply::json(r));
            nav.pushNamedAndRemoveAll("DeviceCodeLogin");
            auto *screen = top<DeviceCodeLogin>();
            type(screen, "deviceCode", "zx81ab");
            trevkoForm::save(screen);
            testenv::run(screen->loginDeviceCode());
            EXPECT_EQ(top<DeviceCodeLogin>(), screen);
        } else {
            // false, as the form is expected to stay: the helper then waits for the loading
            // display to end.
            adminSignIn(r, false);
            EXPECT_NE(top<LoginScreen>(), nullptr);
        }
        EXPECT_TRUE(probeOnTop().isEmpty()) << probeOnTop().toStdString();
        EXPECT_FALSE(DialogScript::opened().contains("SyncDialog"));
        const auto toasts = feedback.toasts();
        ASSERT_EQ(toasts.size(), 1u);
        EXPECT_EQ(toasts[0], tr("login_no_outlet"));
        // Opening the form forgets the user and outlet; the reply adds nothing.
        for (const char *k : keys) {
            const QString v = stored(k);
            EXPECT_TRUE(v == "before" || v == "") << k << " = " << v.toStdString();
        }
    }
}

// The sign-in page invites to sign in, in every language: its own line,
// not the sign-up one with a word swapped.
TEST_F(SignInForms, BrandPanelTagLineInvitesToSignIn)
{
    nav.pushNamedAndRemoveAll("Login");
    auto *tag = top<LoginScreen>()->findChild<QLabel *>("brandTagLine");
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(tag->text(), "Sign in to manage your outlets");
    // Each table is parsed straight from its resource file, so a line missing in one language
    // cannot be covered by the text of another.
    for (const char *name : {"en", "enMain", "es", "hi", "ar"}) {
        SCOPED_TRACE(name);
        QFile f(QStringLiteral(":/i18n/%1.json").arg(QLatin1String(name)));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const auto table = AppLocalizations::parseTable(f.readAll());
        const QString line = table.value("title_activity_sign_in_tag");
        EXPECT_FALSE(line.isEmpty());
        EXPECT_NE(line, table.value("title_activity_sign_up"));
    }
}

TEST_F(SignInForms, SideBySideFrom820Pixels)
{
    nav.pushNamedAndRemoveAll("Login");
    auto *login = top<LoginScreen>();
    // The widths cross the limit in both directions, 820 to 819 and back up to 1280, so the layout
    // has to change back as well and not only once.
    for (const auto &[w, wide] : {std::pair{820, true}, std::pair{819, false}, std::pair{1280, true}, std::pair{500, false}}) {
        window.resize(w, 720);
        QCoreApplication::processEvents();
        // If the window did not take the width asked for, the layout checks below would be about
        // some other width.
        ASSERT_EQ(login->width(), w);
        EXPECT_EQ(login->isWide(), wide) << w;
        auto *brand = login->findChild<LoginBrandPanel *>();
        auto *form = login->findChild<QWidget *>("loginFormPanel");
        // Side by side: the form right of the brand; stacked: below it.
        if (wide) EXPECT_GE(form->x(), brand->x() + brand->width()) << w;
        else EXPECT_GE(form->y(), brand->y() + brand->height()) << w;
        EXPECT_EQ(brand->compact(), !wide);
    }
}

TEST_F(SignInForms, FormButtonsOpenTheirPagesAndDialogs)
{
    nav.pushNamedAndRemoveAll("Login");
    auto *login = top<LoginScreen>();
    press(login, "signUp");
    EXPECT_EQ(probeOnTop(), "SignUpScreen");
    EXPECT_EQ(nav.depth(), 2);
    nav.pop();
    press(login, "forgotPassword");
    press(login, "merchantApp");
    // Both dialogs are still open here, in the order of the presses. press() clicks the button
    // object directly, so an alert lying above the form does not stop it.
    EXPECT_EQ(DialogScript::opened(), (QStringList{"OutletForgotPwd", "MerchantAppDialog"}));
    // Closed before going on, so that the page changes below start without alerts.
    for (DialogHost *h : DialogHost::openHosts()) h->closeWith(std::nullopt);
    press(login, "deviceCodeLogin");
    ASSERT_NE(top<DeviceCodeLogin>(), nullptr);
    press(top<DeviceCodeLogin>(), "back");
    // The same form object as at the start: the device-code screen was put on top of it, and going
    // back uncovers it.
    EXPECT_EQ(top<LoginScreen>(), login);
}

TEST_F(SignInForms, OutletListKeepsItsRowsAndBackSignsTheBrandOut)
{
    KeyConst::saveString("brand_id", QStringLiteral("b7"));
    KeyConst::saveString("brandname", QStringLiteral("Leaf Brand"));
    // The first load gets an empty list, which has to give a page without rows and not an error.
    server.queueReply("rest_list", Reply::json(Json::array()));
    nav.pushNamedAndRemoveAll("OutletList");
    auto *list = top<OutletList>();
    ASSERT_TRUE(waitForRequests("rest_list"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(list->outlets().empty());
    EXPECT_EQ(list->findChildren<QLabel *>("name").size(), 0);
    // One outlet still needs its password: the list shows it as a row.
    server.setReply("rest_list", Reply::json(Json::array({Json{{"id", "12"}, {"name", "Leaf Cafe"}, {"username", "leafcafe"}}})));
    // Fetched again on the same page and awaited to its end, so the rows can be checked right
    // away.
    testenv::run(list->fetch());
    ASSERT_EQ(list->outlets().size(), 1u);
    EXPECT_EQ(list->findChild<QLabel *>("name")->text(), "Leaf Cafe");
    EXPECT_EQ(list->findChild<QLabel *>("title")->text(), "VelnaPOS Retail");
    // No result stands for a password dialog that was dismissed: the list has to stay on top.
    DialogScript::push("OutletLogin", std::nullopt);
    list->openOutlet(0);
    EXPECT_TRUE(DialogScript::opened().contains("OutletLogin"));
    EXPECT_EQ(top<OutletList>(), list);

    press(list, "back");
    // Going back blanks both brand keys, which opening the sign-in by itself would have kept.
    EXPECT_EQ(stored("brand_id"), "");
    EXPECT_EQ(stored("brandname"), "");
    EXPECT_NE(top<LoginScreen>(), nullptr);
}

TEST_F(SignInForms, DeviceCodeWithoutADeviceIdSendsBothEmpty)
{
    // Replaces the usual "TILL-7". Without an id the platform is sent empty too, though both
    // fields stay in the form.
    device.set(QString());
    server.setReply("device_code_login", Reply::json(Json{{"success", 0}, {"message", "Unknown code"}}));
    nav.pushNamedAndRemoveAll("DeviceCodeLogin");
    auto *screen = top<DeviceCodeLogin>();
    type(screen, "deviceCode", "abc123");
    trevkoForm::save(screen);
    testenv::run(screen->loginDeviceCode());
    EXPECT_EQ(server.requestsTo("device_code_login").at(0).form,
              (std::vector<std::pair<QString, QString>>{{"device_code", "ABC123"}, {"device_id", ""}, {"platform", ""}}));
    EXPECT_EQ(feedback.toasts(), std::vector<QString>{"Unknown code"});
    // A refused code is never written, not even as an empty text.
    EXPECT_EQ(stored("device_code"), "<unset>");
    // The typed code stays for another try.
    EXPECT_EQ(screen->findChild<QLineEdit *>()->text(), "abc123");
}

// The logo on the brand panel is drawn in white with the mark's inner V left
// see-through, so the panel's blue shows in it: not a plain white square.
TEST_F(SignInForms, BrandPanelLogoKeepsTheMarkShape)
{
    // The logo in its own colours serves as the map: its dark pixels are the mark, its white ones
    // the holes.
    const QImage ink = QImage(ThemedAssets::logoHorizontalInk()).convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(ink.isNull());
    for (bool dark : {false, true}) {
        ColorHelper::applyTheme(dark ? ColorHelper::buildDarkTheme() : ColorHelper::buildLightTheme());
        for (bool compact : {false, true}) {
            SCOPED_TRACE(std::string(dark ? "dark" : "light") + (compact ? " compact" : " wide"));
            LoginBrandPanel panel;
            panel.resize(460, 420);
            panel.setCompact(compact);
            panel.show();
            QCoreApplication::processEvents();
            auto *logo = panel.findChild<QLabel *>("brandLogo");
            ASSERT_NE(logo, nullptr);
            const QPixmap shown = logo->pixmap();
            ASSERT_FALSE(shown.isNull());
            // The panel as it is really painted, background included, since a see-through hole
            // only shows its colour there.
            const QImage seen = panel.grab().toImage().convertToFormat(QImage::Format_ARGB32);
            // Scaled to the size of the shown picture, so that a point in one is the same point in
            // the other once the origin is added.
            const QImage source = ink.scaled(shown.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            // Where the label draws its pixmap (centred).
            const QPoint origin =
                logo->mapTo(&panel, QPoint((logo->width() - shown.width()) / 2, (logo->height() - shown.height()) / 2));
            int inkPx = 0, inkWhite = 0, holePx = 0, holeBlue = 0;
            for (int y = 0; y < source.height(); ++y) {
                for (int x = 0; x < source.width(); ++x) {
                    const QRgb s = source.pixel(x, y);
                    // Pixels that are partly transparent are blends at the edges and belong to
                    // neither group.
                    if (qAlpha(s) < 250) continue;
                    const QColor c = QColor::fromRgb(seen.pixel(origin + QPoint(x, y)));
                    const bool sourceWhite = qRed(s) > 240 && qGreen(s) > 240 && qBlue(s) > 240;
                    // Between the two limits lies a gap: a grey of 150 is neither ink nor white
                    // and is not counted, which keeps smoothed edges out.
                    const bool sourceInk = qGray(s) < 90;
                    if (sourceInk) {
                        ++inkPx;
                        if (c.lightness() > 235) ++inkWhite;
                    } else if (sourceWhite) {
                        ++holePx;
                        // Blue has to lead red by more than 40 and the colour has to be dark
                        // enough. A colour of 30, 80, 200 has lightness 115 and passes; plain
                        // white fails, as its blue does not exceed its red.
                        if (c.blue() > c.red() + 40 && c.lightness() < 150) ++holeBlue;
                    }
                }
            }
            // With only a few pixels in a group, the shares below would say little about the
            // shape.
            ASSERT_GT(inkPx, 100);
            ASSERT_GT(holePx, 20);
            // More than nine tenths, in whole numbers: 105 ink pixels give a limit of 94, so at
            // least 95 have to be white. The rest allows for differences in smoothing.
            EXPECT_GT(inkWhite, inkPx * 9 / 10) << inkWhite << "/" << inkPx;
            EXPECT_GT(holeBlue, holePx * 9 / 10) << holeBlue << "/" << holePx;
        }
    }
    // The theme belongs to the whole application and outlives this test, so the light one is put
    // back for those that follow.
    ColorHelper::applyTheme(ColorHelper::buildLightTheme());
}

// Enter in the device-code field does what the sign-in button does: checks
// the code, then signs in with it.
TEST_F(SignInForms, EnterInTheDeviceCodeFieldSignsIn)
{
    server.setReply("device_code_login", Reply::json(Json{{"success", 0}, {"message", "Unknown code"}}));
    nav.pushNamedAndRemoveAll("DeviceCodeLogin");
    auto *screen = top<DeviceCodeLogin>();
    auto *edit = screen->findChild<TrevkoBoxedField *>("deviceCode")->findChild<QLineEdit *>();
    ASSERT_NE(edit, nullptr);
    // Return and the Enter of the number pad are separate keys in Qt, so each is tried.
    for (int key : {int(Qt::Key_Return), int(Qt::Key_Enter)}) {
        SCOPED_TRACE(key);
        const size_t before = server.requestsTo("device_code_login").size();
        // Too short on purpose: Enter has to run the field check first, as the button does.
        type(screen, "deviceCode", "abc12");
        QTest::keyClick(edit, Qt::Key(key));
        EXPECT_EQ(errorOf(screen, "deviceCode"), tr("error_device_code_validation"));
        type(screen, "deviceCode", "abc123");
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key(key));
        ASSERT_TRUE(waitForRequests("device_code_login", before + 1));
        EXPECT_EQ(server.requestsTo("device_code_login").back().field("device_code"), "ABC123");
        ASSERT_TRUE(settle([&] { return !feedback.toasts().empty(); }));
        EXPECT_EQ(feedback.toasts().back(), "Unknown code");
        // Exactly one more than before: the short code sent nothing, and one key press does not
        // sign in twice.
        EXPECT_EQ(server.requestsTo("device_code_login").size(), before + 1);
    }
}

// Enter in either field of the sign-in form does what the sign-in button
// does: the empty field is reported and nothing sent, or the form signs in.
TEST_F(SignInForms, EnterInEitherSignInFieldSignsIn)
{
    server.setReply("admin_app_login", Reply::json(Json{{"success", 0}, {"message", "Wrong password"}}));
    struct Case {
        const char *field;
        int key;
    };
    const Case cases[] = {{"password", Qt::Key_Return}, {"password", Qt::Key_Enter},
                          {"userName", Qt::Key_Return}, {"userName", Qt::Key_Enter}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + std::to_string(c.key));
        // A fresh form for each case, so the password typed in the previous one is gone and the
        // empty-field check has something to find.
        nav.pushNamedAndRemoveAll("Login");
        auto *login = top<LoginScreen>();
        ASSERT_NE(login, nullptr);
        auto *edit = login->findChild<TrevkoBoxedField *>(c.field)->findChild<QLineEdit *>();
        ASSERT_NE(edit, nullptr);
        const size_t before = server.requestsTo("admin_app_login").size();
        type(login, "userName", "owner");
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key(c.key));
        // The password is reported whichever field Enter was pressed in, so the key checks the
        // whole form.
        EXPECT_EQ(errorOf(login, "password"), tr("empty_password"));
        QCoreApplication::processEvents();
        EXPECT_EQ(server.requestsTo("admin_app_login").size(), before);

        type(login, "password", "s3cret");
        edit->setFocus();
        // Removes the "Wrong password" toast of the previous case, which would otherwise end the
        // wait below before this reply has arrived.
        feedback.events.clear();
        QTest::keyClick(edit, Qt::Key(c.key));
        ASSERT_TRUE(waitForRequests("admin_app_login", before + 1));
        EXPECT_EQ(server.requestsTo("admin_app_login").back().field("username"), "owner");
        EXPECT_EQ(server.requestsTo("admin_app_login").back().field("password"), "s3cret");
        ASSERT_TRUE(settle([&] { return !feedback.toasts().empty(); }));
        EXPECT_EQ(feedback.toasts().back(), "Wrong password");
        // Counted from before the empty attempt, so this covers both key presses: the first sent
        // nothing, the second sent one request.
        EXPECT_EQ(server.requestsTo("admin_app_login").size(), before + 1);
    }
}
