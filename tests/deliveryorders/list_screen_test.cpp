// The delivery order list on the offscreen platform against the fake server:
// its first page, tabs, chips with their counts, paging, the landscape pane,
// the date filter, the rows' badges, the new-order reload, and what it
// closes with.

#include "delivery_fixture.h"
#include "support/survives.h"

#include "provider/order_list_links.h"
#include "screens/orders/delivery_detail_screen.h"
#include "screens/orders/delivery_list_screen.h"
#include "screens/placeorder/delivery_order_update.h"
#include "provider/place_order_link.h"
#include "ui/common/routegenerator.h"
#include "ui/common/trevko_alert.h"
#include "ui/common/trevko_date_picker.h"
#include "ui/common/trevko_refresh_list.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

using namespace dofix;

namespace {

// Order of entries matters: tests index into this page and count its statuses. Orders 11 and 14
// have status 6, which the new chip filters by, 12 has 1, and 13 has 7, which the ready chip
// filters by. A changed status or a fifth order shifts the chip counts the tests expect.
const char *kPage = R"([
  {"order_id":"11","order_no":"D-11","token":"4","order_type":"delivery","status":"6","grand_total":"320.4",
   "cust_name":"Priya","cust_phone":"9845012345","order_time":"2026-12-14 10:05:00"},
  {"order_id":"12","order_no":"Z-12","token":"","order_type":"zomato","status":"1","grand_total":"480",
   "payment_mode":"Zomato","channel_order_id":"ZMT123456","cust_phone":"+91 99000 17391","cust_name":"Z"},
  {"order_id":"13","order_no":"A-13","order_type":"customer_app","status":"7","grand_total":"100",
   "is_advance_order":"yes","delivery_pickup_datetime":"2026-12-15 12:30:00","cust_phone":"739"},
  {"order_id":"14","order_no":"S-14","order_type":"urban_piper","status":"6","grand_total":"258",
   "payment_mode":"Swiggy","extra_json":"{\"otp\":\"4821\"}","cust_name":"S","cust_phone":"91234"}
])";

// Holds a navigator of its own with a base page under the list, so the tests can see both what the
// list shows and what its route returns when it closes.
class ListScreenTest : public DeliveryTest {
protected:
    void SetUp() override
    {
        DeliveryTest::SetUp();
        // These two replies stand until a test sets others, so a test that needs a different first
        // page must set it before open().
        server.setReply("get_orders_list_new", Reply::json(J(kPage)));
        server.setReply("get_delivery_order_details", Reply::json(J(R"({"success":1,"order_type":"delivery","status":"6"})")));
        Navigator::setRoot(&nav);
        // Wider than tall, which gives the list its detail pane; the portrait test resizes before
        // it opens the list.
        nav.resize(1280, 800);
        nav.show();
        nav.pushReplacementNamed(QStringLiteral("QueueOrderList"));
    }
    // Pages are popped while the navigator is still the root, and the root is cleared before the
    // base class tears down, because nav is a member and dies with the fixture.
    void TearDown() override
    {
        while (nav.depth() > 0) nav.pop();
        Navigator::setRoot(nullptr);
        DeliveryTest::TearDown();
    }

    // Opens the list as the billing screen does and waits for its first page.
    DeliveryListScreen *open()
    {
        // A fresh holder for each call, so a list opened earlier in the same test can't write its
        // result into the one being watched now. The optional stays empty until the route closes.
        opened = std::make_shared<std::optional<std::any>>();
        auto keep = opened;
        // Navigator and holder come in as parameters, not captures: a coroutine copies its
        // parameters into its frame, while captures would go with the lambda object when open()
        // returns. The shared pointer also keeps the holder alive for as long as the coroutine
        // waits.
        auto task = [](Navigator *n, std::shared_ptr<std::optional<std::any>> out) -> QCoro::Task<void> {
            *out = co_await n->pushNamed(QStringLiteral("DeliveryList"));
        };
        // A QCoro task starts at once and runs to its first suspension, so the list is already the
        // top page on the next line. The task goes on waiting for the route's result after open()
        // has returned.
        task(&nav, keep);
        auto *list = qobject_cast<DeliveryListScreen *>(nav.topPage());
        EXPECT_NE(list, nullptr);
        if (list) {
            // EXPECT and not ASSERT, since ASSERT returns without a value and this method returns
            // a pointer. Callers check for null themselves; after a timeout they still get the
            // list, with the failure recorded.
            EXPECT_TRUE(testenv::waitUntil([&] { return list->pages().lastReply().has_value() && !list->pages().isLoading(); }));
        }
        return list;
    }
    // Null when no row has that order id, which the tests use to prove that a row is gone.
    QWidget *row(QWidget *list, const char *id) { return find<QWidget>(list, QStringLiteral("order_") + id); }
    QString chipCount(QWidget *list, const char *key)
    {
        QWidget *chip = find<QWidget>(list, QStringLiteral("chip_") + key);
        auto *l = chip ? chip->findChild<QLabel *>(QStringLiteral("count")) : nullptr;
        return l ? l->text() : QStringLiteral("<none>");
    }

    Navigator nav;
    std::shared_ptr<std::optional<std::any>> opened;
};

} // namespace

TEST_F(ListScreenTest, FirstPageRowsAndChipCounts)
{
    DeliveryListScreen *list = open();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(DeliveryListLink::deliveryOrderGlobalKey(), list);
    // Compares the whole form, so an extra field such as filter_status would fail here as well as
    // a wrong value.
    EXPECT_EQ(server.requestsTo("get_orders_list_new").at(0).form,
              (Fields{{"restaurant_id", "204"}, {"rest_unique_id", "U204"}, {"status", "0"}, {"page_no", "1"}}));
    for (const char *id : {"11", "12", "13", "14"}) EXPECT_NE(row(list, id), nullptr) << id;
    EXPECT_EQ(chipCount(list, "txt_all"), "4");
    // Orders 11 and 14.
    EXPECT_EQ(chipCount(list, "item_status_new"), "2");
    EXPECT_EQ(chipCount(list, "pick_up"), "0");
    EXPECT_EQ(find<QLabel>(list, "orderCount")->text(), "4 Orders");
    // The token follows the number in brackets; order 12 has an empty token and so gets no
    // brackets.
    EXPECT_EQ(find<QLabel>(row(list, "11"), "rowTitle")->text(), "D-11 (4)");
    EXPECT_EQ(find<QLabel>(row(list, "12"), "rowTitle")->text(), "Z-12");
    shot(nav.window(), "delivery_list_landscape");
}

TEST_F(ListScreenTest, RowBadges)
{
    DeliveryListScreen *list = open();
    ASSERT_NE(list, nullptr);
    // zomato without extra JSON: the phone's last four as the code; the id cut before its last four.
    QWidget *z = row(list, "12");
    // "+91 99000 17391" ends in 7391.
    EXPECT_EQ(find<QLabel>(z, "codeBadge")->text(), "7391");
    // The accessible name marks the cut with a bar: ZMT123456 becomes ZMT12 and 3456.
    EXPECT_EQ(find<QLabel>(z, "channelOrderId")->accessibleName(), "ZMT12|3456");
    // Order 12 does have a name and a phone, but a zomato row shows no customer line.
    EXPECT_EQ(find<QLabel>(z, "customerLine"), nullptr);
    // An advance customer-app order reads "customer_app"; a phone of three has no code.
    QWidget *a = row(list, "13");
    EXPECT_EQ(find<QLabel>(a, "typeBadge")->text(), tr("customer_app").toUpper());
    EXPECT_EQ(find<QLabel>(a, "codeBadge"), nullptr);
    EXPECT_EQ(find<QLabel>(a, "pickupTime")->text(), "2026-12-15 12:30:00");
    // The OTP of the extra JSON; the platform's name as the type.
    QWidget *s = row(list, "14");
    // The phone 91234 would give 1234, so this also proves that the OTP goes before the phone's
    // digits.
    EXPECT_EQ(find<QLabel>(s, "codeBadge")->text(), "4821");
    // Taken from payment_mode in upper case; the order_type of this order is urban_piper.
    EXPECT_EQ(find<QLabel>(s, "typeBadge")->text(), "SWIGGY");
    EXPECT_EQ(find<QLabel>(row(list, "11"), "customerLine")->text(), "Priya\t9845012345");
    // The server sends 320.4; the row pads it to two decimals.
    EXPECT_EQ(find<QLabel>(row(list, "11"), "rowAmount")->text(), "Rs 320.40");
}

TEST_F(ListScreenTest, ChipsFilterOnTheServer)
{
    DeliveryListScreen *list = open();
    ASSERT_NE(list, nullptr);
    server.setReply("get_orders_list_new", Reply::json(J(R"([{"order_id":"11","status":"6"}])")));
    click(list, "chip_item_status_new");
    // Waits for the request count as well as the end of loading: right after the click the count
    // alone could be met while the reply is still on its way, and the old rows would be checked.
    ASSERT_TRUE(testenv::waitUntil([&] { return server.requestsTo("get_orders_list_new").size() == 2 && !list->pages().isLoading(); }));
    EXPECT_EQ(server.requestsTo("get_orders_list_new")[1].field("filter_status"), "6");
    EXPECT_EQ(list->selectedChip(), "item_status_new");
    // Only that chip's count follows the page; the others keep theirs.
    ASSERT_TRUE(testenv::waitUntil([&] { return chipCount(list, "item_status_new") == "1"; }));
    EXPECT_EQ(chipCount(list, "txt_all"), "4");
    // Order 12 of the first page, although the page now shown holds only order 11.
    EXPECT_EQ(chipCount(list, "item_status_preparing"), "1");

    // The history tab sends "3" and never the chip's filter.
    click(list, "tab_history");
    ASSERT_TRUE(testenv::waitUntil([&] { return server.requestsTo("get_orders_list_new").size() == 3 && !list->pages().isLoading(); }));
    const auto h = server.requestsTo("get_orders_list_new")[2];
    EXPECT_EQ(h.field("status"), "3");
    // Four fields are what the unfiltered first page sends too. The new chip was still selected
    // when the tab was tapped, so a fifth field would be its filter carried over.
    EXPECT_EQ(h.form.size(), 4u);
    EXPECT_EQ(find<QWidget>(list, "statusChips"), nullptr);
    // Tapping the tab shown does nothing.
    click(list, "tab_history");
    // The condition is never met, so this just runs the event loop until the short timeout and
    // gives an unwanted request time to reach the server.
    testenv::waitUntil([] { return false; }, 30);
    EXPECT_EQ(server.requestsTo("get_orders_list_new").size(), 3u);
}

TEST_F(ListScreenTest, AChipTapDuringALoadReloads)
{
    DeliveryListScreen *list = open();
    ASSERT_NE(list, nullptr);
    // Queued for the next request only: the reload hangs until release(), and the request after it
    // gets the standing page again.
    server.queueReply("get_orders_list_new", Reply::stalled());
    orderlists::reloadShown(); // a new-order alarm starts a load
    // Request 0 is the first page and request 1 the stalled reload, which is the index released
    // below.
    ASSERT_TRUE(testenv::waitUntil([&] { return server.requests().size() == 2; }));
    click(list, "chip_status_ready");
    // The chip is selected at once, while the earlier load is still open.
    EXPECT_EQ(list->selectedChip(), "status_ready");
    ASSERT_TRUE(server.release(1, Reply::json(J(kPage))));
    ASSERT_TRUE(testenv::waitUntil([&] { return server.requestsTo("get_orders_list_new").size() == 3 && !list->pages().isLoading(); }));
    // The tap isn't lost to the running load: a third request follows with the ready filter, and
    // from page 1 rather than the next page.
    EXPECT_EQ(server.requestsTo("get_orders_list_new")[2].field("filter_status"), "7");
    EXPECT_EQ(server.requestsTo("get_orders_list_new")[2].field("page_no"), "1");
}

TEST_F(ListScreenTest, NewOrderAlarmReloadsTheFirstPage)
{
    DeliveryListScreen *list = open();
    ASSERT_NE(list, nullptr);
    server.setReply("get_orders_list_new", Reply::json(J(R"([{"order_id":"99","order_no":"D-99","status":"6"}])")));
    orderlists::reloadShown();
    ASSERT_TRUE(testenv::waitUntil([&] { return row(list, "99") != nullptr; }));
    // A reload replaces the rows; only paging adds to them.
    EXPECT_EQ(row(list, "11"), nullptr);
    EXPECT_EQ(server.requestsTo("get_orders_list_new").back().field("page_no"), "1");
}

TEST_F(ListScreenTest, PagingUntilAnEmptyPage)
{
    DeliveryListScreen *list = open();
    ASSERT_NE(list, nullptr);
    server.setReply("get_orders_list_new", Reply::json(J(R"([{"order_id":"21","status":"6"}])")));
    auto *rl = find<TrevkoRefreshList>(list, "orderList");
    ASSERT_NE(rl, nullptr);
    // Pulling up asks for the next page, here page 2.
    rl->pullUp();
    ASSERT_TRUE(testenv::waitUntil([&] { return row(list, "21") != nullptr; }));
    EXPECT_NE(row(list, "11"), nullptr); // the first page stays
    EXPECT_EQ(server.requestsTo("get_orders_list_new").back().field("page_no"), "2");
    server.setReply("get_orders_list_new", Reply::json(Json::array()));
    find<TrevkoRefreshList>(list, "orderList")->pullUp();
    // An empty page is the sign that there are no more, and it turns pulling up off.
    ASSERT_TRUE(testenv::waitUntil([&] { return list->pages().noMoreData(); }));
    // The refresh list is looked up anew on each poll, so the test doesn't lean on a pointer that
    // a rebuild of the list may have replaced.
    ASSERT_TRUE(testenv::waitUntil([&] { return find<TrevkoRefreshList>(list, "orderList") && !find<TrevkoRefreshList>(list, "orderList")->pullUpEnabled(); }));
    // Pulling down pages again from the first page.
    server.setReply("get_orders_list_new", Reply::json(J(kPage)));
    find<TrevkoRefreshList>(list, "orderList")->pullDown();
    ASSERT_TRUE(testenv::waitUntil([&] { return row(list, "14") != nullptr && row(list, "21") == nullptr; }));
}

TEST_F(ListScreenTest, LandscapePaneShowsAFreshDetailPerTap)
{
    DeliveryListScreen *list = open();
    ASSERT_NE(list, nullptr);
    // Before any row is tapped the pane's side shows only the title text.
    EXPECT_TRUE(anyLabelContains(list, tr("title_customerorder_detail")));
    tap(row(list, "11"));
    ASSERT_TRUE(testenv::waitUntil([&] { return list->detailPane() != nullptr; }));
    auto *first = qobject_cast<DeliveryDetailScreen *>(list->detailPane());
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(testenv::waitUntil([&] { return count("get_delivery_order_details") == 1; }));
    EXPECT_EQ(lastForm("get_delivery_order_details").back(), (std::pair<QString, QString>("order_id", "11")));
    // Becomes null if the old detail is deleted, so it can be compared after the second tap
    // without touching a dead object.
    QPointer<DeliveryDetailScreen> firstPtr(first);
    tap(row(list, "12"));
    ASSERT_TRUE(testenv::waitUntil([&] { return count("get_delivery_order_details") == 2; }));
    EXPECT_EQ(lastForm("get_delivery_order_details").back(), (std::pair<QString, QString>("order_id", "12")));
    ASSERT_TRUE(testenv::waitUntil([&] { return list->detailPane() && list->detailPane() != firstPtr.data(); }));
    // Either outcome will do: the old detail is already deleted, or it has been taken out of the
    // window and waits for deletion.
    EXPECT_TRUE(firstPtr.isNull() || firstPtr->parent() == nullptr); // off the screen
    EXPECT_EQ(list->selectedOrder()->orderId, "12");
    // The same row again builds a new detail too.
    tap(row(list, "12"));
    ASSERT_TRUE(testenv::waitUntil([&] { return count("get_delivery_order_details") == 3; }));
    // A reload of the list keeps the pane and its detail.
    QPointer<QWidget> pane(list->detailPane());
    ASSERT_TRUE(testenv::waitUntil([&] { return !pane.isNull(); }));
    list->onRefresh();
    ASSERT_TRUE(testenv::waitUntil([&] { return !list->pages().isLoading(); }));
    testenv::waitUntil([] { return false; }, 30);
    EXPECT_EQ(list->detailPane(), pane.data());
    // Still three, so the reload fetched no detail again.
    EXPECT_EQ(count("get_delivery_order_details"), 3);
    shot(nav.window(), "delivery_list_with_detail");
}

TEST_F(ListScreenTest, PortraitOpensTheDetailRouteAndPassesItsResultOn)
{
    // Must come before open(), so the list is built without the pane and a tap opens a route
    // instead.
    nav.resize(700, 1000);
    DeliveryListScreen *list = open();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(find<QPushButton>(list, "newOrder")->text(), tr("new_order").toUpper().replace(' ', '\n'));
    server.setReply("get_delivery_order_details",
                    Reply::json(J(R"({"success":1,"order_id":"11","order_type":"delivery","status":"1",
                                      "payment_status":"unpaid","order_no":"D-11",
                                      "order_details":[{"dishid":"1","dishname":"Basmati Rice 1kg","quantity":"2",
                                                        "priceperdish":"120","price":"240","status":"2"}]})")));
    tap(row(list, "11"));
    DeliveryDetailScreen *detail = nullptr;
    // The cast is assigned inside the condition, so detail is set as soon as the wait succeeds.
    ASSERT_TRUE(testenv::waitUntil([&] { return (detail = qobject_cast<DeliveryDetailScreen *>(nav.topPage())) != nullptr; }));
    ASSERT_TRUE(testenv::waitUntil([&] { return find<QWidget>(detail, "action_update_order") != nullptr; }));
    click(detail, "action_update_order");
    // Filled only when the list's own route closes, so one tap in the detail has closed both
    // pages.
    ASSERT_TRUE(testenv::waitUntil([&] { return opened->has_value(); }));
    // The first star reaches the optional, the second the any. The pointer form of any_cast gives
    // null for another type instead of throwing.
    const auto *v = std::any_cast<QVariant>(&**opened);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->toString(), "updateDeliveryOrder");
    // The billing screen takes the fetched order from here.
    ASSERT_TRUE(deliveryOrderUpdate::storedOrder.has_value());
    EXPECT_EQ(deliveryOrderUpdate::storedOrder->orderNo, "D-11");
    ASSERT_TRUE(PlaceOrderGlobals::updatingOrder.has_value());
    EXPECT_EQ(PlaceOrderGlobals::updatingOrder->orderNo, "D-11");
    // Both are globals that outlive the fixture; left set, they would reach the tests that run
    // later.
    deliveryOrderUpdate::storedOrder.reset();
    PlaceOrderGlobals::updatingOrder.reset();
}

TEST_F(ListScreenTest, NewOrderButtonClosesTheList)
{
    DeliveryListScreen *list = open();
    ASSERT_NE(list, nullptr);
    click(list, "newOrder");
    ASSERT_TRUE(testenv::waitUntil([&] { return opened->has_value(); }));
    EXPECT_EQ(std::any_cast<QVariant>(**opened).toString(), "new_order");
    // deleteLater() only posts an event. Sending the deferred deletes here destroys the page now,
    // and with it the key that pointed to the list.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the closed page goes
    EXPECT_EQ(DeliveryListLink::deliveryOrderGlobalKey(), nullptr);
}

TEST_F(ListScreenTest, AdvanceTabAndItsDateFilter)
{
    server.setReply("get_advance_order_list", Reply::json(J(R"([{"order_id":"31","order_no":"ADV-31","status":"6"}])")));
    {
        // Saved before open(), because the tab is there or not from the time the list is built.
        KeyConst::saveString("advance_order", QStringLiteral("disable"));
        DeliveryListScreen *list = open();
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(find<QWidget>(list, "tab_advance"), nullptr);
        nav.pop();
    }
    KeyConst::saveString("advance_order", QStringLiteral("true"));
    DeliveryListScreen *list = open();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(find<QWidget>(list, "dateFilter"), nullptr); // only on the advance tab
    click(list, "tab_advance");
    ASSERT_TRUE(testenv::waitUntil([&] { return row(list, "31") != nullptr; }));
    // No status field here, unlike the current and history tabs.
    EXPECT_EQ(lastForm("get_advance_order_list"),
              (Fields{{"restaurant_id", "204"}, {"rest_unique_id", "U204"}, {"page_no", "1"}}));
    auto *filter = find<QToolButton>(list, "dateFilter");
    ASSERT_NE(filter, nullptr);
    QAction *byDate = nullptr;
    for (QAction *a : filter->menu()->actions())
        if (a->objectName() == "date_wise_filter") byDate = a;
    ASSERT_NE(byDate, nullptr);
    byDate->trigger();
    ASSERT_TRUE(testenv::waitUntil([&] { return count("get_advance_order_list") == 2 && !list->pages().isLoading(); }));
    // With no date picked yet the filter starts at the test clock's today.
    EXPECT_EQ(server.requestsTo("get_advance_order_list")[1].field("date_param"), "2026-12-14");
    ASSERT_TRUE(testenv::waitUntil([&] { return find<QWidget>(list, "dateField") != nullptr; }));

    // A new date from the picker reloads; the latest day offered is tomorrow only from 19:00.
    QDate last;
    // Answers the picker when it opens. The last date has to be read inside the function, while
    // the picker still exists.
    DialogScript::pushFn("TrevkoDatePicker", [&last](QWidget *w) {
        last = static_cast<TrevkoDatePicker *>(w)->lastDate();
        return DialogResult(QVariant(QDate(2026, 12, 10)));
    });
    testenv::run(list->pickDate());
    ASSERT_TRUE(testenv::waitUntil([&] { return count("get_advance_order_list") == 3 && !list->pages().isLoading(); }));
    EXPECT_EQ(server.requestsTo("get_advance_order_list")[2].field("date_param"), "2026-12-10");
    EXPECT_EQ(list->chosenDate(), QDate(2026, 12, 10));
    // The offered limit is the day five hours from now: 15:17 today here, while from 19:00 the sum
    // reaches midnight and so tomorrow.
    EXPECT_EQ(last, QDate(2026, 12, 14)); // 10:17 plus five hours is still today
}

TEST_F(ListScreenTest, FailuresOnTheFirstPage)
{
    server.setReply("get_orders_list_new", Reply::json({{"success", 101}}));
    DeliveryListScreen *list = open();
    ASSERT_NE(list, nullptr);
    // Reply 101 puts the no-internet dialog inside the list, and its button loads the page again.
    ASSERT_NE(find<NoInternetDialog>(list, "NoInternetDialog"), nullptr);
    server.setReply("get_orders_list_new", Reply::json(J(kPage)));
    click(find<QWidget>(list, "NoInternetDialog"), "tryAgain");
    ASSERT_TRUE(testenv::waitUntil([&] { return row(list, "11") != nullptr; }));

    // Reply 102 shows the general error text in place of the rows, with no dialog.
    server.setReply("get_orders_list_new", Reply::json({{"success", 102}}));
    list->chipClick("history");
    ASSERT_TRUE(testenv::waitUntil([&] { return find<QLabel>(list, "emptyText") != nullptr; }));
    EXPECT_EQ(find<QLabel>(list, "emptyText")->text(), tr("api_catch_error_msg"));
    // Any other map: an empty list, paging stopped.
    server.setReply("get_orders_list_new", Reply::json({{"success", 0}}));
    list->chipClick("current");
    ASSERT_TRUE(testenv::waitUntil([&] { return find<TrevkoRefreshList>(list, "orderList") != nullptr && !list->pages().isLoading(); }));
    EXPECT_TRUE(list->pages().orders().empty());
    EXPECT_TRUE(list->pages().noMoreData());
}

// An order whose extra JSON text nests far past the JSON cap: its row is
// drawn without a code badge, the rows beside it as usual.
TEST_F(ListScreenTest, ExtraJsonNestedPastTheCapShowsNoCode)
{
    // The lambda returns false where other tests would use ASSERT, which can't be used in a
    // function that returns a value.
    EXPECT_SURVIVES([&] {
        // The brackets balance, so the text is well formed and only its depth can make the parser
        // refuse it.
        const std::string deep = std::string(100000, '[') + std::string(100000, ']');
        Json page = J(kPage);
        // Replaces the OTP of order 14. The value goes in as a string, so the page itself stays
        // shallow and parses. The phone's 1234 isn't used in its place either.
        page[3]["extra_json"] = deep;
        server.setReply("get_orders_list_new", Reply::json(page));
        DeliveryListScreen *list = open();
        if (!list || !row(list, "14") || !row(list, "12")) return false;
        return find<QLabel>(row(list, "14"), "codeBadge") == nullptr &&
               find<QLabel>(row(list, "12"), "codeBadge") && find<QLabel>(row(list, "12"), "codeBadge")->text() == "7391";
    });
}

// The landscape pane keeps its detail across list reloads; its actions still
// act on the order as the server has it at the tap: an order another till
// accepted meanwhile is not accepted (and numbered) again.
TEST_F(ListScreenTest, TheLandscapePaneActsOnTheOrderAsTheServerHasIt)
{
    KeyConst::saveString("type", QStringLiteral("2"));
    // An update would succeed if one were sent, so the zero count at the end comes from the list's
    // own check and not from a failed call.
    server.setReply("delivery_update_status", Reply::json({{"success", 1}}));
    DeliveryListScreen *list = open();
    ASSERT_NE(list, nullptr);
    tap(row(list, "11"));
    ASSERT_TRUE(testenv::waitUntil([&] { return list->detailPane() != nullptr; }));
    QPointer<QWidget> pane(list->detailPane());
    QPushButton *accept = nullptr;
    ASSERT_TRUE(testenv::waitUntil([&] {
        accept = pane ? pane->findChild<QPushButton *>(QStringLiteral("status_accept_order")) : nullptr;
        return accept != nullptr;
    }));
    // Another till accepts it; the list reloads and the pane stays as it was.
    server.setReply("get_delivery_order_details",
                    Reply::json(J(R"({"success":1,"order_type":"delivery","status":"1","order_no":"D-11"})")));
    list->onRefresh();
    ASSERT_TRUE(testenv::waitUntil([&] { return !list->pages().isLoading(); }));
    ASSERT_EQ(list->detailPane(), pane.data());
    // The pane still offers to accept, since it was drawn from the order as first fetched; that
    // stale button is what the test needs.
    accept = pane->findChild<QPushButton *>(QStringLiteral("status_accept_order"));
    ASSERT_NE(accept, nullptr);
    // Taken before the click, so it's also the index of the first new toast.
    const size_t toasts = feedback.toasts().size();
    accept->click();
    ASSERT_TRUE(testenv::waitUntil([&] { return feedback.toasts().size() > toasts; }));
    EXPECT_EQ(feedback.toasts()[toasts], tr("order_changed_elsewhere"));
    // Gives a status update sent after the toast time to arrive before the count.
    testenv::waitUntil([] { return false; }, 30);
    EXPECT_EQ(count("delivery_update_status"), 0);
}
