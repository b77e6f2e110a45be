#pragma once
// Shared set-up of the sign-in tests: a real settings database (fresh per
// test), the fake outlet server on 127.0.0.1, the manual clock, recorded
// toasts, and a root navigator in a window. Routes whose screens are not
// part of these tests open a probe page naming the route.

#include "apis/api_service.h"
#include "database/db_save_pref.h"
#include "helper/app_localizations.h"
#include "helper/clock.h"
#include "database/key_const.h"
#include "ui/common/routegenerator.h"
#include "support/fake_connectivity.h"
#include "support/fake_device_info.h"
#include "support/fake_outlet_server.h"
#include "support/recording_feedback.h"
#include "support/test_env.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_form.h"
#include "ui/common/trevko_text_field.h"

#include <QApplication>
#include <QMainWindow>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using Reply = FakeOutletServer::Reply;
using Json = nlohmann::ordered_json;

// Screens the sign-in road reaches that other parts of the program bring.
inline const char *const kProbeScreens[] = {"HomeScreen", "SignUpScreen", "ItemMaster", "QuoteScreen",
                                            "ReportMaster", "ProfileScreen", "InvMgmScreen",
                                            "Auditstockscreen", "BarcodePrintScreen", "EscposPrintScreen",
                                            "LabelTemplatesScreen", "BarcodeOrderDetail"};

class SignInTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!AppLocalizations::isInitialized()) AppLocalizations::init();
        api::setConsoleSink([this](const QString &line) { console << line; });
        Clock::install(&clock);
        DialogScript::clear();
        for (const QString &screen : probeScreens()) {
            // These tests stop at the edge of the sign-in road, even where
            // the next screen is built.
            RouteGenerator::registerScreen(screen, [](const RouteTarget &t) {
                auto label = std::make_unique<QLabel>(t.screen);
                label->setObjectName(QStringLiteral("routeProbe"));
                return std::unique_ptr<QWidget>(std::move(label));
            });
        }
        ASSERT_TRUE(server.start());
        server.installAsApiBase();
        window.resize(1280, 720);
        window.setCentralWidget(&nav);
        Navigator::setRoot(&nav);
        window.show();
    }
    void TearDown() override
    {
        // Close what a test left open before the navigator goes.
        for (DialogHost *h : DialogHost::openHosts()) h->closeWith(std::nullopt);
        QCoreApplication::processEvents();
        Navigator::setRoot(nullptr);
        window.takeCentralWidget();
        DialogScript::clear();
        Clock::install(nullptr);
        api::setConsoleSink({});
    }

    static QStringList probeScreens()
    {
        QStringList l;
        for (const char *s : kProbeScreens) l << QString::fromLatin1(s);
        return l;
    }

    // The screen on top of the navigator, when it is a T.
    template <typename T>
    T *top() const
    {
        return qobject_cast<T *>(nav.topPage());
    }
    // The route probe on top ("" when the top page is a real screen).
    QString probeOnTop() const
    {
        auto *l = qobject_cast<QLabel *>(nav.topPage());
        return l && l->objectName() == QLatin1String("routeProbe") ? l->text() : QString();
    }
    static QString tr(const char *key) { return AppLocalizations::instance().translate(QString::fromLatin1(key)); }

    // Types into a text or secret field found by object name.
    template <typename W>
    static void type(W *where, const char *field, const QString &text)
    {
        auto *f = where->template findChild<TrevkoBoxedField *>(QString::fromLatin1(field));
        ASSERT_NE(f, nullptr) << field;
        auto *edit = f->template findChild<QLineEdit *>();
        ASSERT_NE(edit, nullptr) << field;
        edit->clear();
        QTest::keyClicks(edit, text);
    }
    template <typename W>
    static QString errorOf(W *where, const char *field)
    {
        auto *f = where->template findChild<TrevkoBoxedField *>(QString::fromLatin1(field));
        return f ? f->errorText() : QStringLiteral("<no field>");
    }
    template <typename W>
    static void press(W *where, const char *button)
    {
        QWidget *w = where->template findChild<QWidget *>(QString::fromLatin1(button));
        ASSERT_NE(w, nullptr) << button;
        auto *b = qobject_cast<QAbstractButton *>(w);
        if (!b) b = w->template findChild<QAbstractButton *>();
        ASSERT_NE(b, nullptr) << button;
        b->click();
    }

    // Waits until `n` requests reached an endpoint.
    bool waitForRequests(const QString &endpoint, size_t n = 1)
    {
        return testenv::waitUntil([&] { return server.requestsTo(endpoint).size() >= n; });
    }
    // Lets queued work (replies, redraws) run until `pred` holds. With the
    // clock held (timers that repeat, like the download's status dots) time
    // moves 20 ms per look.
    bool settle(const std::function<bool()> &pred)
    {
        return testenv::waitUntil([&] {
            if (heldClock) clock.advance(std::chrono::milliseconds(20));
            return pred();
        });
    }
    // Holds the clock: delays wait for settle() to move it.
    void holdClock()
    {
        heldClock = true;
        clock.setAutoAdvance(false);
    }
    bool heldClock = false;

    static QString setting(const char *key) { return KeyConst::retriveString(QString::fromLatin1(key)); }
    // The stored text itself, also "null".
    static QString stored(const char *key)
    {
        return DBSavePref::getValue(QString::fromLatin1(key)).value_or(QStringLiteral("<unset>"));
    }

    // The replies one full master-data download needs.
    void serveDownload()
    {
        const char *const lists[] = {"get_cuisine_by_restaurant", "get_all_dish_modifier_new", "payment_mode",
                                     "get_unit_list", "get_item_comments", "get_bill_amt_offer_data",
                                     "get_loyalty_offer_data", "get_timing_group", "get_category_groups",
                                     "get_rest_pref", "get_state_list", "get_salesman", "low_stock_item_list",
                                     "expiry_date_wise_item_stock_list"};
        for (const char *e : lists) server.setReply(QString::fromLatin1(e), Reply::json(Json::array()));
        server.setReply("sync_data", Reply::json(Json{{"name", "Leaf"}, {"is_data_updated", "yes"}}));
        KeyConst::saveVal("lowstock_alert", false);
    }

    static Json restaurant(const char *cashDrawer = "off")
    {
        return Json{{"id", 12}, {"name", "Leaf Cafe"}, {"rest_unique_id", "u12"}, {"brand_user_id", "b7"},
                    {"cash_drawer", cashDrawer}, {"currency", "INR"}};
    }
    static Json waiterJson(int id, const char *user, const char *full, const char *kitchen = "no")
    {
        return Json{{"user_id", id},   {"user_name", user}, {"full_name", full},
                    {"kdk_show", kitchen}, {"role", "Cashier"}, {"card_number", "C" + std::to_string(id)},
                    {"manager_access", "true"}};
    }

    ManualClock clock;
    FakeConnectivity net;
    FakeDeviceInfo device{QStringLiteral("TILL-7")};
    RecordingFeedback feedback;
    FakeOutletServer server;
    QStringList console;
    QMainWindow window;
    Navigator nav;
};
