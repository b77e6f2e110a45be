// The billing screen is what the new-order alarms reach: the online-order
// poll asks it whether it is shown and free, opens the pending-orders alert
// over it, opens the list the orders are in through it on "yes", and reloads
// the order lists that are shown. The side drawer opens the online order list
// through it too, and the cancelled kitchen orders over it.

#include "placeorder_fixture.h"

#include "flows/item_punch_helper.h"
#include "helper/offer_helper.h"
#include "provider/order_list_links.h"
#include "rules/loyalty_offer_helper.h"
#include "screens/orders/cancel_kot_screen.h"
#include "screens/orders/online_order_list_screen.h"
#include "screens/placeorder/delivery_order_update.h"
#include "services/pending_count_service.h"
#include "support/fake_outlet_server.h"
#include "support/recording_notifications.h"
#include "support/recording_sound_player.h"
#include "ui/common/routegenerator.h"
#include "ui/home_drawer.h"

#include <QTest>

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

TEST_F(PlaceOrderTest, WithOnlineOrderingTheAlertsYesOpensTheOnlineOrderList)
{
    // Without online ordering "yes" opens the delivery list (above).
    flag("online_order", true);
    PlaceOrder &s = open();
    (void)s;
    RecordingNotifications notifications;
    RecordingSoundPlayer sound;
    FakeOutletServer server;
    ASSERT_TRUE(server.start());
    server.installAsApiBase();
    server.setReply("get_online_order_count", FakeOutletServer::Reply::json({{"pending_order_count", 2}}));
    server.setReply("get_orders_list_new", FakeOutletServer::Reply::json(Json::parse(
        R"([{"order_id":"511","order_no":"S-511","order_type":"urban_piper","status":"6","grand_total":"250","order_details":[]}])")));
    Navigator nav;
    Navigator::setRoot(&nav);
    nav.resize(1280, 800);
    nav.show();
    DialogScript::push(QStringLiteral("OrderAlertDialog"), QVariant(QStringLiteral("yes")));
    clock.setAutoAdvance(false);
    PendingCountService poll;
    testenv::run(poll.getonlinecount());
    EXPECT_EQ(DialogScript::opened().count(QStringLiteral("OrderAlertDialog")), 1);
    OnlineOrderListScreen *online = nullptr;
    ASSERT_TRUE(testenv::waitUntil([&] { return (online = qobject_cast<OnlineOrderListScreen *>(nav.topPage())) != nullptr; }));
    clock.advance(std::chrono::milliseconds(10)); // its first page is asked for 10 ms after it opens
    ASSERT_TRUE(testenv::waitUntil([&] { return online->findChild<QWidget *>(QStringLiteral("card_511")) != nullptr; }));
    poll.stopService();
    while (nav.depth() > 0) nav.pop();
    Navigator::setRoot(nullptr);
}

TEST_F(PlaceOrderTest, TheDrawersOrderEntriesOpenTheirScreens)
{
    flag("online_order", true);
    FakeOutletServer server;
    ASSERT_TRUE(server.start());
    server.installAsApiBase();
    server.setReply("get_orders_list_new", FakeOutletServer::Reply::json(Json::parse(
        R"([{"order_id":"501","order_no":"Z-501","order_type":"zomato","status":"6","grand_total":"480","order_details":[]}])")));
    server.setReply("cancelled_kot_list", FakeOutletServer::Reply::json(Json::parse(
        R"([{"quantity":"2","dish_name":"Masala Chai","order_no":"DM-4811"}])")));
    PlaceOrder &s = open();
    Navigator nav;
    Navigator::setRoot(&nav);
    nav.resize(1280, 800);
    nav.show();
    auto tapEntry = [&](const char *key) {
        HomeDrawer *d = HomeDrawer::open(&s, {}, {}, {});
        testenv::run(d->getData());
        QWidget *row = d->findChild<QWidget *>(QStringLiteral("entry_") + QString::fromLatin1(key));
        ASSERT_NE(row, nullptr) << key;
        QTest::mouseClick(row, Qt::LeftButton);
    };

    // The online order list opens through the billing screen, which takes
    // what it closes with: here an order to update.
    tapEntry("online_order");
    OnlineOrderListScreen *online = nullptr;
    ASSERT_TRUE(testenv::waitUntil([&] { return (online = qobject_cast<OnlineOrderListScreen *>(nav.topPage())) != nullptr; }));
    ASSERT_TRUE(testenv::waitUntil([&] { return online->findChild<QWidget *>(QStringLiteral("card_501")) != nullptr; }));
    Order_DetailPojo update;
    update.orderNo = QStringLiteral("D-9");
    update.token = QStringLiteral("9");
    deliveryOrderUpdate::storedOrder = update;
    nav.pop(std::any(QVariant(QStringLiteral("updateDeliveryOrder"))));
    ASSERT_TRUE(testenv::waitUntil([&] { return st().updatingDelivery; }));
    EXPECT_EQ(st().orderType, "delivery");
    EXPECT_EQ(st().orderNo, "D-9");
    deliveryOrderUpdate::storedOrder.reset();
    PlaceOrderGlobals::updatingOrder.reset();

    tapEntry("cancel_order_kot");
    CancelKOTScreen *kots = nullptr;
    ASSERT_TRUE(testenv::waitUntil([&] { return (kots = qobject_cast<CancelKOTScreen *>(nav.topPage())) != nullptr; }));
    ASSERT_TRUE(testenv::waitUntil([&] { return kots->rows().size() == 1; }));
    EXPECT_EQ(server.requestsTo("cancelled_kot_list").size(), 1u);
    while (nav.depth() > 0) nav.pop();
    Navigator::setRoot(nullptr);
}

// While the payment is open a reward may have taken every cart line: the
// cart still holds a sale, so a poll that finds new orders only says so and
// opens nothing over the payment.
TEST_F(PlaceOrderTest, ACartTakenWholeByARewardIsNotAnEmptyCartForTheAlarm)
{
    category();
    DBDishes::addDishes(Json::array({item(21, "Cream", Json{{"price", "100"}, {"price_without_tax", "100"}, {"tax_amt", "0"},
                                                            {"tax_data", Json::array()}})}));
    DBDiscount::replaceAll({rewardRecord("77", "reelo_offer")});
    open();
    const std::optional<DishPojo> cream = DBDishes::getDishData(QStringLiteral("21"), screen.get());
    ASSERT_TRUE(cream);
    ItemPunchHelper h;
    testenv::run(h.dishClick(*cream, screen.get()));
    ASSERT_TRUE(testenv::waitUntil([&] { return st().grandTotal == 100; })) << st().grandTotal;
    testenv::run(LoyaltyOfferHelper::addOfferItems(
        Json{{"products", Json::array({Json{{"_id", 21}, {"quantity", 1}}})}, {"discount_type", "percentage"}, {"discount_value", 10}},
        QStringLiteral("reelo")));
    ASSERT_TRUE(AppConst::dishorederlist.empty());
    ASSERT_FALSE(OfferHelper::offerItemList.empty());
    EXPECT_TRUE(st().cartHasLines());

    FakeOutletServer server;
    ASSERT_TRUE(server.start());
    server.installAsApiBase();
    server.setReply("get_online_order_count", FakeOutletServer::Reply::json({{"pending_order_count", 2}}));
    RecordingSoundPlayer sound;
    clock.setAutoAdvance(false);
    PendingCountService poll;
    testenv::run(poll.getonlinecount());
    poll.stopService();
    EXPECT_EQ(opened(QStringLiteral("OrderAlertDialog")), 0);
    const std::vector<QString> toasts = feedback.toasts();
    EXPECT_NE(std::find(toasts.begin(), toasts.end(), QStringLiteral("New Online Order")), toasts.end());
}
