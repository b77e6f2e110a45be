// The road from a fresh install to an uploaded sale, in this process: the
// real program (appMain, its screens and dialogs) on the offscreen platform
// against the demo outlet program on a free port of 127.0.0.1. Each leg is a
// test of its own that starts from a fresh install and drives the legs
// before it; a leg is built only once the screens it walks through are in
// the tree.
#include "e2e_app.h"

#include "apis/api_service.h"
#include "database/db_cuisine.h"
#include "database/db_dishes.h"
#include "database/db_payment_type.h"
#include "helper/key_const.h"
#include "support/demo_outlet_process.h"
#include "support/test_env.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#if __has_include("screens/login/login_screen.h") && __has_include("screens/login/device_code_login.h")
#define E2E_HAS_SIGN_IN 1
#include "screens/login/device_code_login.h"
#include "screens/login/login_screen.h"
#endif

namespace {

class RoadInProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(outlet.start()) << outlet.errors().toStdString();
        outlet.installAsApiBase();
        api::setConsoleSink([this](const QString &line) { console << line; });
    }
    void TearDown() override
    {
        api::setConsoleSink({});
        if (HasFailure()) {
            std::cerr << "pages seen: " << app.pagesSeen().join(" -> ").toStdString() << "\n"
                      << "outlet: " << outlet.errors().toStdString() << "\n";
        }
    }

    static void press(QWidget *where, const char *name)
    {
        QWidget *w = where->findChild<QWidget *>(QString::fromLatin1(name));
        ASSERT_NE(w, nullptr) << name;
        auto *b = qobject_cast<QAbstractButton *>(w);
        if (!b) b = w->findChild<QAbstractButton *>();
        ASSERT_NE(b, nullptr) << name;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    static void type(QWidget *where, const char *field, const QString &text)
    {
        QWidget *f = where->findChild<QWidget *>(QString::fromLatin1(field));
        ASSERT_NE(f, nullptr) << field;
        auto *edit = qobject_cast<QLineEdit *>(f);
        if (!edit) edit = f->findChild<QLineEdit *>();
        ASSERT_NE(edit, nullptr) << field;
        edit->setFocus();
        QTest::keyClicks(edit, text);
    }

    // Leg 1: a fresh install shows the start card, then the sign-in page.
    void freshInstallToSignIn()
    {
        ASSERT_TRUE(app.start());
        ASSERT_TRUE(app.waitForTop("SplashScreen"));
        ASSERT_TRUE(app.waitForTop("LoginScreen"));
    }

    DemoOutletProcess outlet;
    E2eApp app;
    QStringList console;
};

} // namespace

#ifdef E2E_HAS_SIGN_IN

TEST_F(RoadInProcess, FreshInstallOpensSignIn)
{
    freshInstallToSignIn();
    EXPECT_TRUE(KeyConst::retriveString("brand_id").isEmpty());
    EXPECT_EQ(DBDishes::getDishCount(), 0);
}

// Leg 2: the device code signs the till in to the outlet; the master-data
// download fills the tables and ends by opening the home screen.
TEST_F(RoadInProcess, DeviceCodeSignInDownloadsTheOutlet)
{
    freshInstallToSignIn();
    press(app.top(), "deviceCodeLogin");
    ASSERT_TRUE(app.waitForTop("DeviceCodeLogin"));
    type(app.top(), "deviceCode", QStringLiteral("demo01"));
    app.shot("device-code-typed");
    press(app.top(), "signIn");
    // The home screen's route, whether or not its screen is in this build:
    // that is where the download leaves the till.
    ASSERT_TRUE(testenv::waitUntil(
        [&] {
            const QString t = app.topName();
            return t == "HomeScreen" || t == "not available: HomeScreen";
        },
        60000))
        << app.topName().toStdString();
    app.shot("after-download");
    EXPECT_EQ(KeyConst::retriveString("device_code"), "DEMO01");
    EXPECT_EQ(KeyConst::retriveString("rest_id"), "101");
    EXPECT_EQ(KeyConst::retriveString("username"), "asha");
    EXPECT_TRUE(KeyConst::checkPin("waiterpin", "1234"));
    EXPECT_EQ(DBDishes::getDishCount(), 1000);
    EXPECT_EQ(DBCuisine::getCuisineCount(), 12);
    EXPECT_EQ(DBPaymentType::getPaymenttype().size(), 3u);
    EXPECT_FALSE(KeyConst::retriveString("updatetime").isEmpty());
    // The PIN never reaches the console.
    EXPECT_FALSE(console.join(QLatin1Char('\n')).contains(QStringLiteral("\"1234\"")));
}

#endif
