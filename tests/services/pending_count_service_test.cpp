/*
 * Checks the polling service that asks the outlet server for its pending online orders and alerts
 * the till when the count is above zero. A clock tick or a direct getonlinecount() sends the
 * request, and a good count leads on to a notification, a sound, a reload of the order lists, and
 * a toast or a dialog. The fixture puts recording fakes behind those outputs, so each test reads
 * the outcome from counters and lists. Clock, console sink and screens are installed globally, so
 * they must be in place before a service is created and be removed afterwards.
 */
#include "apis/api_service.h"
#include "helper/app_const.h"
#include "helper/app_localizations.h"
#include "helper/clock.h"
#include "database/key_const.h"
#include "provider/place_order_provider.h"
#include "ui/alertDialog/order_alert_dialog.h"
#include "services/pending_count_service.h"
#include "support/fake_connectivity.h"
#include "support/fake_outlet_server.h"
#include "support/recording_feedback.h"
#include "support/recording_notifications.h"
#include "support/recording_sound_player.h"
#include "support/test_env.h"
#include "ui/common/dialog_helper.h"

#include <QAbstractButton>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

namespace {

using Reply = FakeOutletServer::Reply;

// Registers itself as the global screens object for as long as it lives. The billing widget is
// only borrowed: the fixture owns it and sets the pointer in SetUp().
struct FakeScreens : PendingOrderScreens {
    FakeScreens() { PendingOrderScreens::install(this); }
    ~FakeScreens() override { PendingOrderScreens::install(nullptr); }
    // Returns null while shown is false, which is how a test plays a till without a billing
    // screen, even though the widget itself still exists.
    QWidget *billingScreen() const override { return shown ? billing : nullptr; }
    bool billingOnTop() const override { return onTop; }
    void openPendingOrders() override { ++deliveryOpened; }
    void reloadOrderLists() override { ++reloads; }

    QWidget *billing = nullptr;
    bool shown = true;
    bool onTop = true;
    int deliveryOpened = 0;
    int reloads = 0;
};

class PendingCountServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        server.installAsApiBase();
        // The sink captures this fixture, so TearDown() has to replace it before the fixture is
        // destroyed.
        api::setConsoleSink([this](const QString &l) { console.push_back(l); });
        if (!AppLocalizations::isInitialized()) AppLocalizations::init();
        // The polling test expects these values back in the request: the first two as form fields,
        // the brand as a header.
        KeyConst::saveString("rest_id", QStringLiteral("12"));
        KeyConst::saveString("rest_uniq_id", QStringLiteral("u1"));
        KeyConst::saveString("brand_id", QStringLiteral("b7"));
        KeyConst::saveVal("play_alarm", true);
        clock.setAutoAdvance(false);
        // Must come before any service is created, because the constructor already asks the clock
        // for its first delay.
        Clock::install(&clock);
        billing.resize(800, 600);
        billing.show();
        screens.billing = &billing;
        // The cart is global and decides between toast and dialog, so a line left by another test
        // would change the result. It is emptied here and again in TearDown().
        AppConst::dishorederlist.clear();
        DialogScript::clear();
        // The provider's own first load redraws once; let it pass.
        QSignalSpy loaded(&provider, &PlaceOrderProvider::changed);
        // The result is dropped on purpose: a missing redraw only costs the wait. Without the
        // wait, a late first redraw could be counted by the tests that expect exactly zero or one.
        testenv::waitUntil([&] { return loaded.count() > 0; }, 1000);
    }
    void TearDown() override
    {
        AppConst::dishorederlist.clear();
        DialogScript::clear();
        api::setConsoleSink({});
        Clock::install(nullptr);
    }
    // Matches a whole console line, not a part of one.
    bool printed(const QString &line) const { return std::find(console.begin(), console.end(), line) != console.end(); }

    ManualClock clock;
    FakeConnectivity net;
    FakeOutletServer server;
    RecordingFeedback feedback;
    RecordingNotifications notifications;
    RecordingSoundPlayer sound;
    FakeScreens screens;
    QWidget billing;
    PlaceOrderProvider provider;
    std::vector<QString> console;
};

TEST_F(PendingCountServiceTest, PollsEvery45SecondsWithTheOutletFields)
{
    server.setReply("get_online_order_count", Reply::json({{"pending_order_count", 0}}));
    PendingCountService s;
    EXPECT_EQ(clock.requested().back(), std::chrono::milliseconds(45000));
    // One millisecond short of the period must send nothing. The single millisecond added below
    // reaches 45000 and brings the first request.
    clock.advance(std::chrono::milliseconds(44999));
    QCoreApplication::processEvents();
    EXPECT_TRUE(server.requests().empty());
    clock.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(testenv::waitUntil([&] { return server.requests().size() == 1; }));
    clock.advance(PendingCountService::kPeriod);
    ASSERT_TRUE(testenv::waitUntil([&] { return server.requests().size() == 2; }));
    const auto &r = server.requests()[0];
    EXPECT_EQ(r.endpoint, "get_online_order_count");
    EXPECT_EQ(r.header("brand-id"), "b7");
    // Compares the whole list, so an extra field or a different order fails too.
    EXPECT_EQ(r.form, (std::vector<std::pair<QString, QString>>{{"restaurant_id", "12"}, {"rest_unique_id", "u1"}}));

    // After the stop, a further full period must leave the count at the two requests already seen.
    s.stopService();
    clock.advance(PendingCountService::kPeriod);
    QCoreApplication::processEvents();
    EXPECT_EQ(server.requests().size(), 2u);
}

// One service goes through all the cases and the recorders are not cleared between them, so an
// alert raised by one case also fails those after it.
TEST_F(PendingCountServiceTest, RepliesThatRaiseNoAlert)
{
    struct Case {
        const char *name;
        Reply reply;
        bool offline;
        bool billingShown;
    };
    // The last two cases carry a count of 2, which would alert under normal conditions, so only
    // the lost network or the absent screen can keep them quiet.
    const std::vector<Case> cases = {
        {"zero", Reply::json({{"pending_order_count", 0}}), false, true},
        {"null", Reply::json({{"pending_order_count", nullptr}}), false, true},
        {"missing", Reply::json({{"success", 1}}), false, true},
        {"not whole", Reply::json({{"pending_order_count", 1.5}}), false, true},
        {"text", Reply::json({{"pending_order_count", "2"}}), false, true},
        {"list", Reply::raw("[3]"), false, true},
        {"error page", Reply::html(500), false, true},
        {"offline", Reply::json({{"pending_order_count", 2}}), true, true},
        {"no billing screen", Reply::json({{"pending_order_count", 2}}), false, false},
    };
    PendingCountService s;
    QSignalSpy redraws(&provider, &PlaceOrderProvider::changed);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.setReply("get_online_order_count", c.reply);
        // Set for every case, so the offline row does not affect the one that follows.
        c.offline ? net.setOffline() : net.setOnline();
        screens.shown = c.billingShown;
        testenv::run(s.getonlinecount());
        // The alert can still be running when getonlinecount() has returned, so queued events are
        // handled before looking for traces of it.
        QCoreApplication::processEvents();
        EXPECT_TRUE(notifications.shown.empty());
        EXPECT_TRUE(sound.played.empty());
        EXPECT_EQ(screens.reloads, 0);
        EXPECT_TRUE(feedback.toasts().empty());
        EXPECT_TRUE(DialogScript::opened().isEmpty());
        EXPECT_EQ(redraws.count(), 0);
    }
}

TEST_F(PendingCountServiceTest, EmptyCartOpensTheDialogAndYesOpensTheDeliveryList)
{
    server.setReply("get_online_order_count", Reply::json({{"pending_order_count", 2}}));
    QSignalSpy redraws(&provider, &PlaceOrderProvider::changed);
    int shownCount = 0;
    // Answers in the user's place and reads the count the dialog was given, here the 2 from the
    // reply.
    DialogScript::pushFn("OrderAlertDialog", [&](QWidget *content) -> DialogResult {
        shownCount = static_cast<OrderAlertDialog *>(content)->count();
        return QVariant(QStringLiteral("yes"));
    });
    PendingCountService s;
    testenv::run(s.getonlinecount());
    ASSERT_TRUE(testenv::waitUntil([&] { return screens.reloads == 1; }));
    EXPECT_EQ(redraws.count(), 1);
    ASSERT_EQ(notifications.shown.size(), 1u);
    EXPECT_EQ(notifications.shown[0], std::make_pair(QString("VelnaPOS New Order"), QString("New Order Received")));
    EXPECT_TRUE(printed("onShow 41"));
    EXPECT_EQ(sound.played, QStringList{"neworder.mp3"});
    EXPECT_TRUE(printed("get count...."));
    EXPECT_EQ(shownCount, 2);
    EXPECT_EQ(screens.deliveryOpened, 1);
    EXPECT_FALSE(s.dialogOpen());
    EXPECT_TRUE(feedback.toasts().empty());

    // "no" (later) or a close without an answer: nothing more.
    DialogScript::push("OrderAlertDialog", QVariant(QStringLiteral("no")));
    testenv::run(s.getonlinecount());
    // An empty optional stands for a dialog closed without an answer.
    DialogScript::push("OrderAlertDialog", std::nullopt);
    testenv::run(s.getonlinecount());
    // Still 1 from the first "yes", although three dialogs were opened in all.
    EXPECT_EQ(screens.deliveryOpened, 1);
    EXPECT_EQ(DialogScript::opened().size(), 3);
}

TEST_F(PendingCountServiceTest, CartWithLinesGetsTheToastAndNoDialog)
{
    server.setReply("get_online_order_count", Reply::json({{"pending_order_count", 3}}));
    // Two default-made lines are enough, since the test relies only on the cart not being empty.
    AppConst::dishorederlist.resize(2);
    KeyConst::saveString("online_order_sound", QStringLiteral("bell.mp3"));
    PendingCountService s;
    testenv::run(s.getonlinecount());
    ASSERT_TRUE(testenv::waitUntil([&] { return screens.reloads == 1; }));
    EXPECT_EQ(notifications.shown.size(), 1u);
    EXPECT_EQ(sound.played, QStringList{"bell.mp3"});
    ASSERT_EQ(feedback.events.size(), 1u);
    EXPECT_EQ(feedback.events[0].what, "toast");
    EXPECT_EQ(feedback.events[0].text, "New Online Order");
    EXPECT_EQ(feedback.events[0].widget, &billing);
    EXPECT_TRUE(DialogScript::opened().isEmpty());
}

// The two switches act separately: the alarm setting silences the sound, and a covered billing
// screen holds back toast and dialog. Notification and reload happen regardless.
TEST_F(PendingCountServiceTest, AlarmOffOrSomethingOnTopOfTheBillingScreen)
{
    server.setReply("get_online_order_count", Reply::json({{"pending_order_count", 1}}));
    KeyConst::saveVal("play_alarm", false);
    screens.onTop = false;
    PendingCountService s;
    testenv::run(s.getonlinecount());
    ASSERT_TRUE(testenv::waitUntil([&] { return screens.reloads == 1; }));
    EXPECT_EQ(notifications.shown.size(), 1u);
    EXPECT_TRUE(sound.played.isEmpty());
    EXPECT_TRUE(DialogScript::opened().isEmpty());
    EXPECT_TRUE(feedback.toasts().empty());
}

// Shows the order of the alert steps: notification, sound, reload. A step that throws ends that
// alert, so a failed sound leaves a notification but no reload, and the next poll starts from the
// beginning.
TEST_F(PendingCountServiceTest, FailingAlertIsPrintedAndTheNextPollTriesAgain)
{
    server.setReply("get_online_order_count", Reply::json({{"pending_order_count", 1}}));
    screens.onTop = false;
    PendingCountService s;
    notifications.fail = true;
    testenv::run(s.getonlinecount());
    ASSERT_TRUE(testenv::waitUntil([&] { return printed("play sound error notifications unavailable"); }));
    EXPECT_EQ(screens.reloads, 0);

    notifications.fail = false;
    sound.fail = true;
    testenv::run(s.getonlinecount());
    ASSERT_TRUE(testenv::waitUntil([&] { return printed("play sound error no audio device"); }));
    // The failed first attempt was not recorded, so this one entry belongs to the second poll.
    EXPECT_EQ(notifications.shown.size(), 1u);
    EXPECT_EQ(screens.reloads, 0);

    sound.fail = false;
    testenv::run(s.getonlinecount());
    ASSERT_TRUE(testenv::waitUntil([&] { return screens.reloads == 1; }));
    EXPECT_EQ(sound.played, QStringList{"neworder.mp3"});
}

// A poll whose dialog is still open does not hold up the next tick, which
// alerts again but opens no second dialog.
TEST_F(PendingCountServiceTest, OpenDialogDoesNotBlockTheNextPoll)
{
    server.setReply("get_online_order_count", Reply::json({{"pending_order_count", 4}}));
    PendingCountService s;
    clock.advance(PendingCountService::kPeriod);
    ASSERT_TRUE(testenv::waitUntil([&] { return s.dialogOpen(); }));
    DialogHost *host = DialogHost::topmost(&billing, DialogHost::Kind::Alert);
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(DialogHost::keyOf(host->content()), "OrderAlertDialog");

    clock.advance(PendingCountService::kPeriod);
    // Both polls reach the reload while the dialog is still waiting, so the reload does not depend
    // on the answer.
    ASSERT_TRUE(testenv::waitUntil([&] { return screens.reloads == 2; }));
    EXPECT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(notifications.shown.size(), 2u);
    EXPECT_EQ(DialogHost::openHosts().size(), 1);

    host->closeWith(QVariant(QStringLiteral("yes")));
    ASSERT_TRUE(testenv::waitUntil([&] { return !s.dialogOpen(); }));
    // Two alerts but one dialog, so a single "yes" opens the delivery list once.
    EXPECT_EQ(screens.deliveryOpened, 1);
    s.stopService();
}

// The alert opens by itself, often just as a tap meant for the screen
// arrives: a tap beside it leaves it up, and only its own buttons close it.
TEST_F(PendingCountServiceTest, ATapBesideTheAlertLeavesItUp)
{
    server.setReply("get_online_order_count", Reply::json({{"pending_order_count", 2}}));
    PendingCountService s;
    clock.advance(PendingCountService::kPeriod);
    ASSERT_TRUE(testenv::waitUntil([&] { return s.dialogOpen(); }));
    DialogHost *host = DialogHost::topmost(&billing, DialogHost::Kind::Alert);
    ASSERT_NE(host, nullptr);
    ASSERT_TRUE(testenv::waitUntil([&] { return host->isVisible(); }));
    const QPoint beside(2, 2);
    // Makes sure the point really lies outside the dialog's content. Otherwise the click below
    // would prove nothing.
    ASSERT_FALSE(host->content()->geometry().contains(beside));
    QTest::mouseClick(host, Qt::LeftButton, {}, beside);
    QCoreApplication::processEvents();
    EXPECT_TRUE(s.dialogOpen());
    EXPECT_EQ(DialogHost::topmost(&billing, DialogHost::Kind::Alert), host);

    // The name may belong to the button itself or to a widget around it, so the search falls back
    // to a button inside.
    auto *later = host->content()->findChild<QAbstractButton *>(QStringLiteral("later"));
    if (!later)
        for (QWidget *w : host->content()->findChildren<QWidget *>(QStringLiteral("later")))
            later = w->findChild<QAbstractButton *>();
    ASSERT_NE(later, nullptr);
    // The buttons ignore clicks until this time has passed, and the clock moves only when told to.
    clock.advance(OrderAlertDialog::kSettle);
    later->click();
    ASSERT_TRUE(testenv::waitUntil([&] { return !s.dialogOpen(); }));
    EXPECT_EQ(screens.deliveryOpened, 0);
    s.stopService();
}

// A tap already on its way to the screen when the alert appears lands on
// the alert's buttons: they take no tap until the alert has been up a moment.
TEST_F(PendingCountServiceTest, ATapUnderWayAsTheAlertOpensIsNoAnswer)
{
    server.setReply("get_online_order_count", Reply::json({{"pending_order_count", 2}}));
    PendingCountService s;
    clock.advance(PendingCountService::kPeriod);
    ASSERT_TRUE(testenv::waitUntil([&] { return s.dialogOpen(); }));
    DialogHost *host = DialogHost::topmost(&billing, DialogHost::Kind::Alert);
    ASSERT_NE(host, nullptr);
    ASSERT_TRUE(testenv::waitUntil([&] { return host->isVisible(); }));
    const auto button = [&](const char *name) {
        QWidget *w = host->content()->findChild<QWidget *>(QString::fromLatin1(name));
        auto *b = qobject_cast<QAbstractButton *>(w);
        // Gives the button itself, null when nothing has that name, or else the first button
        // inside the named widget.
        return b || !w ? b : w->findChild<QAbstractButton *>();
    };
    // Both buttons are clicked before the settling time is over, and neither may close the dialog
    // or replace its host.
    for (const char *name : {"checkOrders", "later"}) {
        SCOPED_TRACE(name);
        QAbstractButton *b = button(name);
        ASSERT_NE(b, nullptr);
        b->click();
        QCoreApplication::processEvents();
        EXPECT_TRUE(s.dialogOpen());
        EXPECT_EQ(DialogHost::topmost(&billing, DialogHost::Kind::Alert), host);
    }
    clock.advance(OrderAlertDialog::kSettle);
    ASSERT_NE(button("checkOrders"), nullptr);
    // The same button that was ignored above now counts as "yes" and opens the delivery list.
    button("checkOrders")->click();
    ASSERT_TRUE(testenv::waitUntil([&] { return !s.dialogOpen(); }));
    EXPECT_EQ(screens.deliveryOpened, 1);
    s.stopService();
}

// Either switch alone is enough, and only both off gives false. wanted() is static and reads the
// saved settings on each call, so no service is needed.
TEST(PendingCountServiceWanted, FollowsTheCustomerAppAndOnlineOrderSwitches)
{
    struct Case {
        bool custApp, onlineOrder, wanted;
    };
    for (const Case c : {Case{false, false, false}, Case{true, false, true}, Case{false, true, true},
                         Case{true, true, true}}) {
        KeyConst::saveVal("cust_app", c.custApp);
        KeyConst::saveVal("online_order", c.onlineOrder);
        EXPECT_EQ(PendingCountService::wanted(), c.wanted) << c.custApp << c.onlineOrder;
    }
}

} // namespace
