// The billing screen is what the new-order alarms reach: the online-order
// poll asks it whether it is shown and free, opens the pending-orders alert
// over it, opens the delivery list through it on "yes", and reloads the
// order lists that are shown.

#include "placeorder_fixture.h"

#include "provider/order_list_links.h"
#include "services/pending_count_service.h"
#include "support/fake_outlet_server.h"
#include "support/recording_notifications.h"
#include "support/recording_sound_player.h"
#include "ui/common/routegenerator.h"

using namespace pofix;

namespace {

struct FakeDeliveryList : DeliveryListLink {
    FakeDeliveryList() { setDeliveryOrderGlobalKey(this); }
    ~FakeDeliveryList() override { setDeliveryOrderGlobalKey(nullptr); }
    void onRefresh() override { ++refreshes; }
    int refreshes = 0;
};

} // namespace

TEST_F(PlaceOrderTest, NewOrderAlarmsReachTheBillingScreen)
{
    EXPECT_EQ(PendingOrderScreens::current(), nullptr);
    PlaceOrder &s = open();
    PendingOrderScreens *screens = PendingOrderScreens::current();
    ASSERT_NE(screens, nullptr);
    EXPECT_EQ(screens->billingScreen(), &s);
    EXPECT_TRUE(screens->billingOnTop());

    FakeDeliveryList list;
    screens->reloadOrderLists();
    EXPECT_EQ(list.refreshes, 1);

    // A poll that finds new orders over an empty cart asks the cashier; "yes"
    // opens the delivery list.
    RecordingNotifications notifications;
    RecordingSoundPlayer sound;
    FakeOutletServer server;
    ASSERT_TRUE(server.start());
    server.installAsApiBase();
    server.setReply("get_online_order_count", FakeOutletServer::Reply::json({{"pending_order_count", 3}}));
    QStringList routes;
    RouteGenerator::registerScreen(QStringLiteral("DeliveryListScreen"), [&routes](const RouteTarget &t) {
        routes << t.screen;
        return std::make_unique<QWidget>();
    });
    Navigator nav;
    Navigator::setRoot(&nav);
    DialogScript::push(QStringLiteral("OrderAlertDialog"), QVariant(QStringLiteral("yes")));
    clock.setAutoAdvance(false);
    PendingCountService poll;
    testenv::run(poll.getonlinecount());
    EXPECT_EQ(DialogScript::opened().count(QStringLiteral("OrderAlertDialog")), 1);
    ASSERT_TRUE(testenv::waitUntil([&] { return routes.size() == 1; }));
    ASSERT_TRUE(testenv::waitUntil([&] { return list.refreshes == 2; })); // the alarm reloads the shown list
    poll.stopService();
    while (nav.depth() > 0) nav.pop();
    Navigator::setRoot(nullptr);
    RouteGenerator::registerScreen(QStringLiteral("DeliveryListScreen"), {});

    screen.reset();
    EXPECT_EQ(PendingOrderScreens::current(), nullptr);
}
