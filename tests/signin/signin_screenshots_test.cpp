// Pictures of each sign-in screen and dialog for a person to look at:
// light and dark, 1280x720 and a window just under the 820 px breakpoint.

#include "signin_fixture.h"

#include "helper/color_helper.h"
#include "screens/login/contact_dialogs.h"
#include "screens/login/login_screen.h"
#include "screens/login/outlet_admin_dashboard.h"
#include "screens/login/outlet_dashboard.h"
#include "screens/login/outlet_list.h"
#include "screens/login/outlet_login.h"
#include "screens/login/sign_up_fields.h"

#include <QVariantAnimation>
#include <QVBoxLayout>

namespace {

// Each test brings the window into a state and calls shoot. Most of the result is judged by eye,
// so the checks here mainly make sure that a page has its data before it is pictured.
class Screenshots : public SignInTest {
protected:
    // The theme is applied through a static call and not held by the fixture, so a dark one would
    // carry over into later tests unless it is put back.
    void TearDown() override
    {
        ColorHelper::applyTheme(ColorHelper::buildLightTheme());
        SignInTest::TearDown();
    }
    // Saves the main window and then each open dialog that is a window of its own, since grabbing
    // the main window leaves such a dialog out. For login_dark_819 the file is
    // signin_login_dark_819.png, and a dialog adds _dialog before the extension. Two dialog
    // windows open at once would write to the same file, so callers close one before opening the
    // next.
    void shoot(const QString &name)
    {
        // Layout requests come in waves (a resize lays the cards out again).
        for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
        const QString path = testenv::outputDir() + "/signin_" + name + ".png";
        EXPECT_TRUE(window.grab().save(path)) << path.toStdString();
        for (DialogHost *h : DialogHost::openHosts())
            if (h->isWindow()) EXPECT_TRUE(h->grab().save(testenv::outputDir() + "/signin_" + name + "_dialog.png"));
    }
};

} // namespace

// Two themes times two widths give four passes, each taking twelve pictures of the window, plus
// those of separate dialog windows. The tag keeps the passes from overwriting each other.
TEST_F(Screenshots, EveryScreenLightAndDarkWideAndNarrow)
{
    // No sign-in runs here, so settings that one would have stored are put in place by hand.
    KeyConst::saveString("restaurant_name", QStringLiteral("Leaf Cafe"));
    KeyConst::saveString("business_id", QStringLiteral("BZ-1"));
    KeyConst::saveString("outlet_type", QStringLiteral("1"));
    KeyConst::saveString("type", QStringLiteral("1"));
    server.setReply("get_count", Reply::json(Json{{"data_added", "yes"}}));
    server.setReply("splashscreen_api", Reply::json(Json{{"success", 1}, {"customer_care_phone_no", "1800 200 300"},
                                                         {"whatsapp_care_phone_no", "+91 90000 00000"}}));
    server.setReply("rest_list", Reply::json(Json::array({Json{{"id", "12"}, {"name", "Leaf Cafe"}, {"username", "leafcafe"},
                                                               {"address", "12 Main Street"}},
                                                          Json{{"id", "13"}, {"name", "Leaf Express"}, {"username", "leafexp"},
                                                               {"address", "Station Road"}}})));
    for (bool dark : {false, true}) {
        // Applied before any page of the pass is opened; page() then replaces the whole stack, so
        // each page is built under the theme already in force.
        ColorHelper::applyTheme(dark ? ColorHelper::buildDarkTheme() : ColorHelper::buildLightTheme());
        for (int width : {1280, 819}) {
            window.resize(width, 720);
            const QString tag = QString(dark ? "dark_" : "light_") + QString::number(width);
            // Drops all earlier pages before showing the route, so nothing from the previous
            // picture remains below. It handles events once and doesn't wait for replies; pages
            // that load data need a settle of their own before shoot.
            auto page = [&](const char *route, std::any arg = {}) {
                nav.pushNamedAndRemoveAll(QString::fromLatin1(route), std::move(arg));
                QCoreApplication::processEvents();
            };
            page("Login");
            // Moves the entry animation to its 650 ms mark by hand, so the picture doesn't show
            // whichever early frame happened to be current.
            if (auto *l = top<LoginScreen>()) l->entryAnimation()->setCurrentTime(650);
            shoot("login_" + tag);
            trevkoAlert::openAlertDialog(nav.topPage(), new OutletForgotPwd);
            shoot("forgot_" + tag);
            // Closes the dialog without an answer, leaving none open for the next picture.
            DialogHost::topmost(nullptr)->closeWith(std::nullopt);
            trevkoAlert::openAlertDialog(nav.topPage(), new MerchantAppDialog);
            shoot("merchant_app_" + tag);
            DialogHost::topmost(nullptr)->closeWith(std::nullopt);
            trevkoAlert::openAlertDialog(nav.topPage(), new ContactUsDialog);
            shoot("contact_" + tag);
            DialogHost::topmost(nullptr)->closeWith(std::nullopt);

            page("DeviceCodeLogin");
            shoot("device_code_" + tag);
            // The guide wraps under the button; the form still gives the button its whole height.
            QWidget *signInButton = nav.topPage()->findChild<QWidget *>("signIn");
            ASSERT_NE(signInButton, nullptr);
            EXPECT_GE(signInButton->height(), signInButton->minimumSizeHint().height()) << tag.toStdString();

            page("OutletList");
            // The page is looked up afresh on each try and tested for null first, because it may
            // not be on top yet. Both entries of rest_list must have arrived, or the picture would
            // show an unfilled list.
            ASSERT_TRUE(settle([&] { return top<OutletList>() && top<OutletList>()->outlets().size() == 2; }));
            shoot("outlet_list_" + tag);
            RestaurantPojo outlet;
            outlet.name = "Leaf Cafe";
            trevkoAlert::openAlertDialog(nav.topPage(), new OutletLogin(outlet));
            shoot("outlet_login_" + tag);
            DialogHost::topmost(nullptr)->closeWith(std::nullopt);
            trevkoAlert::openAlertDialog(nav.topPage(), new OutletLoginDialog);
            shoot("outlet_password_" + tag);
            DialogHost::topmost(nullptr)->closeWith(std::nullopt);

            page("OutletDashboard");
            // A filled customer care number shows that the splashscreen_api reply has reached the
            // page.
            ASSERT_TRUE(settle([&] { return top<OutletDashboard>() && !top<OutletDashboard>()->custCare().isEmpty(); }));
            shoot("dashboard_" + tag);
            page("OutletAdminDashboard");
            ASSERT_TRUE(settle([&] { return top<OutletAdminDashboard>() && !top<OutletAdminDashboard>()->menu().empty(); }));
            shoot("admin_dashboard_" + tag);

            // The staff page is given its list in the route argument here, so no server reply is
            // needed. The second user has no full name, which puts that case in the picture too.
            RouteMap staff;
            staff["roleView"] = QStringLiteral("takeaway");
            staff["waiters"] = std::vector<Waiter>{Waiter::fromJson(waiterJson(1, "asha", "Asha Rao")),
                                                   Waiter::fromJson(waiterJson(2, "ravi", ""))};
            staff["title"] = tr("selectcashier");
            page("WaiterList", staff);
            shoot("staff_" + tag);

            // With no staff id stored, the page shows the outlet's password form and not the PIN
            // form of a signed-in user.
            KeyConst::saveString("waiterid", QString());
            page("ChangePassword");
            shoot("change_password_" + tag);
        }
    }
}

// Works on the fields alone, without server or navigation. They write into values when the form is
// saved, so values is declared before the form and outlives it.
TEST_F(Screenshots, SignUpPieces)
{
    SignUpValues values;
    QWidget form;
    auto *col = new QVBoxLayout(&form);
    col->addWidget(signUpForm::sectionLabel(tr("txt_brand_name"), "storefront", &form));
    auto *brand = signUpForm::brandNameField(values, &form);
    auto *phone = signUpForm::phoneField(values, &form);
    auto *contact = signUpForm::contactNameField(values, &form);
    auto *city = signUpForm::cityField(values, &form);
    // The casts give the list a single element type, since the two fields may be of different
    // classes.
    for (QWidget *w : {static_cast<QWidget *>(brand), static_cast<QWidget *>(phone)}) col->addWidget(w);
    col->addWidget(signUpForm::sectionLabel(tr("txt_contact_person_name"), "person", &form));
    col->addWidget(contact);
    col->addWidget(city);

    // An empty phone blocks the form; spaces pass; texts are saved untrimmed.
    EXPECT_FALSE(trevkoForm::validate(&form));
    EXPECT_EQ(phone->errorText(), tr("empty_phone"));
    brand->setText("  Leaf  ");
    phone->setText("   ");
    contact->setText("Asha");
    EXPECT_TRUE(trevkoForm::validate(&form));
    // Validation only judges the texts; it is this step that copies them into values.
    trevkoForm::save(&form);
    EXPECT_EQ(values.brandName, "  Leaf  ");
    EXPECT_EQ(values.phone, "   ");
    EXPECT_EQ(values.contactName, "Asha");
    // The city was never filled in, yet the form passed, so an empty city is allowed and saved as
    // an empty text.
    EXPECT_EQ(values.city, "");
    // No value means no error message. A single letter passes, so the phone rule doesn't ask for
    // digits.
    EXPECT_EQ(signUpForm::phoneRule("x"), std::nullopt);
    // The form is never shown, so it is given a size by hand before it is drawn into the picture.
    form.resize(500, 520);
    EXPECT_TRUE(form.grab().save(testenv::outputDir() + "/signin_signup_pieces.png"));
}
