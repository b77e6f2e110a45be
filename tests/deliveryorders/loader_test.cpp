// Page loading of the delivery and online lists against the fake server:
// the request of each tab, paging, the replies that stop it, and a refresh
// asked during a load, which runs right after it instead of being lost.

#include "delivery_fixture.h"

#include "services/order_page_loader.h"

#include <QSignalSpy>

using namespace dofix;

namespace {

// Builds a list reply with one row per id: page({"1"}) gives order_id "1", order_no "D1" and
// status "6". The rows of a page differ in nothing but these numbers, so the tests can compare ids
// alone.
Json page(std::initializer_list<const char *> ids, const char *status = "6")
{
    Json list = Json::array();
    for (const char *id : ids) list.push_back(Json{{"order_id", id}, {"order_no", std::string("D") + id}, {"status", status}});
    return list;
}

// Keeps the loader's own order, so a comparison checks the sequence as well as the rows. A row
// without an id shows up as an empty string instead of being dropped.
QStringList ids(const OrderPageLoader &l)
{
    QStringList out;
    for (const Order_DetailPojo &o : l.orders()) out << o.orderId.value_or(QString());
    return out;
}

class LoaderTest : public DeliveryTest {};

} // namespace

TEST_F(LoaderTest, RequestOfEachTab)
{
    server.setReply("get_orders_list_new", Reply::json(page({"1"})));
    server.setReply("get_advance_order_list", Reply::json(page({"2"})));
    OnlineOrderList list;
    OrderPageLoader &p = list.pages();
    struct Case {
        const char *name;
        QString tab;
        bool dateWise;
        std::optional<QString> filter;
        QString endpoint;
        Fields form;
    };
    const std::vector<Case> cases = {
        {"current", "current", false, std::nullopt, "get_orders_list_new",
         {{"restaurant_id", "204"}, {"rest_unique_id", "U204"}, {"status", "0"}, {"page_no", "1"}}},
        {"current with a chip filter", "current", false, QString("6"), "get_orders_list_new",
         {{"restaurant_id", "204"}, {"rest_unique_id", "U204"}, {"status", "0"}, {"page_no", "1"},
          {"filter_status", "6"}}},
        {"history never filters", "history", false, QString("6"), "get_orders_list_new",
         {{"restaurant_id", "204"}, {"rest_unique_id", "U204"}, {"status", "3"}, {"page_no", "1"}}},
        {"advance", "advance", false, std::nullopt, "get_advance_order_list",
         {{"restaurant_id", "204"}, {"rest_unique_id", "U204"}, {"page_no", "1"}}},
        {"advance date-wise", "advance", true, std::nullopt, "get_advance_order_list",
         {{"restaurant_id", "204"}, {"rest_unique_id", "U204"}, {"page_no", "1"}, {"date_param", "2026-12-20"}}},
    };
    for (const Case &c : cases) {
        // One loader runs through the whole table, so the earlier requests are cleared for
        // requests()[0] to be the one of this case, and the four inputs below are set again so
        // that nothing carries over.
        server.clearRequests();
        p.tab = c.tab;
        p.dateWise = c.dateWise;
        // The date is set in every case, yet date_param is expected just for the date-wise advance
        // list; the other cases show that a chosen date alone does not change the request.
        p.selectedDate = QDate(2026, 12, 20);
        p.filterStatus = c.filter;
        p.restart();
        p.onRefresh();
        ASSERT_TRUE(testenv::waitUntil([&] { return !p.isLoading(); })) << c.name;
        ASSERT_EQ(server.requests().size(), 1u) << c.name;
        EXPECT_EQ(server.requests()[0].endpoint, c.endpoint) << c.name;
        EXPECT_EQ(server.requests()[0].form, c.form) << c.name;
        // A page of rows leaves an empty object as the last reply, not the array itself. That
        // keeps it apart from both "no reply yet" and a map reply with a success code.
        EXPECT_EQ(p.lastReply(), Json::object()) << c.name;
    }
}

TEST_F(LoaderTest, PagingUntilAnEmptyPage)
{
    // The queued pages are used in order: two rows, one row, none. The second is shorter than the
    // first and paging still goes on; it is the empty page that ends it.
    server.queueReply("get_orders_list_new", Reply::json(page({"1", "2"})));
    server.queueReply("get_orders_list_new", Reply::json(page({"3"})));
    server.queueReply("get_orders_list_new", Reply::json(Json::array()));
    OrderPageLoader p;
    p.onRefresh();
    ASSERT_TRUE(testenv::waitUntil([&] { return p.lastReply().has_value() && !p.isLoading(); }));
    p.loadMore();
    ASSERT_TRUE(testenv::waitUntil([&] { return !p.isLoading() && p.orders().size() == 3; }));
    EXPECT_EQ(ids(p), (QStringList{"1", "2", "3"}));
    p.loadMore();
    ASSERT_TRUE(testenv::waitUntil([&] { return p.noMoreData(); }));
    EXPECT_EQ(ids(p), (QStringList{"1", "2", "3"}));
    p.loadMore(); // paging has stopped
    // The requests asked for pages 1, 2 and 3. The third is the empty page that set noMoreData,
    // and the loadMore after it adds no fourth.
    EXPECT_EQ(server.requests().size(), 3u);
    EXPECT_EQ(server.requests()[2].field("page_no"), "3");

    // A refresh pages again from the first page.
    server.setReply("get_orders_list_new", Reply::json(page({"9"})));
    // noMoreData is still set here. The refresh has to load in spite of it, replace the three old
    // rows with "9" and clear the flag.
    p.onRefresh();
    ASSERT_TRUE(testenv::waitUntil([&] { return !p.isLoading() && ids(p) == QStringList{"9"}; }));
    EXPECT_FALSE(p.noMoreData());
}

TEST_F(LoaderTest, MapRepliesStopPaging)
{
    OrderPageLoader p;
    // An object instead of a list is not a page: it is kept whole as the last reply so that its
    // success code can be read, and it sets noMoreData.
    server.setReply("get_orders_list_new", Reply::json({{"success", 101}}));
    p.onRefresh();
    ASSERT_TRUE(testenv::waitUntil([&] { return p.lastReply().has_value(); }));
    EXPECT_EQ((*p.lastReply())["success"], 101);
    EXPECT_TRUE(p.noMoreData());

    // On a later page the rows stay and the last reply is not replaced.
    server.setReply("get_orders_list_new", Reply::json(page({"1"})));
    p.onRefresh();
    ASSERT_TRUE(testenv::waitUntil([&] { return !p.isLoading() && p.orders().size() == 1; }));
    server.setReply("get_orders_list_new", Reply::json({{"success", 102}}));
    p.loadMore();
    ASSERT_TRUE(testenv::waitUntil([&] { return p.noMoreData(); }));
    EXPECT_EQ(ids(p), QStringList{"1"});
    // The empty object dates from the page with row "1"; code 102 stopped the paging without
    // taking its place.
    EXPECT_EQ(p.lastReply(), Json::object());

    // An empty first page: an empty list, and load-more stops.
    server.setReply("get_orders_list_new", Reply::json(Json::array()));
    p.onRefresh();
    ASSERT_TRUE(testenv::waitUntil([&] { return !p.isLoading() && p.noMoreData(); }));
    EXPECT_TRUE(p.orders().empty());
    EXPECT_EQ(p.lastReply(), Json::object());
}

TEST_F(LoaderTest, ARefreshAskedDuringALoadRunsRightAfterIt)
{
    // The stalled reply is served first, so the first request hangs until release answers it, and
    // the next request gets the standing reply with both rows.
    server.queueReply("get_orders_list_new", Reply::stalled());
    server.setReply("get_orders_list_new", Reply::json(page({"new", "old"})));
    OrderPageLoader p;
    QSignalSpy loaded(&p, &OrderPageLoader::loaded);
    p.onRefresh();
    ASSERT_TRUE(testenv::waitUntil([&] { return server.requests().size() == 1; }));
    EXPECT_TRUE(p.isLoading());
    // A new-order alarm while the page is on its way: nothing changes yet.
    p.onRefresh();
    // A second ask within the same load adds nothing to the first: the wish to refresh is one
    // pending state, not a count.
    p.onRefresh();
    EXPECT_TRUE(p.refreshPending());
    EXPECT_EQ(server.requests().size(), 1u);
    // The stale page arrives and is thrown away; the first page loads again.
    ASSERT_TRUE(server.release(0, Reply::json(page({"old"}))));
    ASSERT_TRUE(testenv::waitUntil([&] { return server.requests().size() == 2 && !p.isLoading(); }));
    EXPECT_EQ(ids(p), (QStringList{"new", "old"}));
    EXPECT_FALSE(p.refreshPending());
    EXPECT_EQ(server.requests()[1].field("page_no"), "1");
    // The condition is never true, so this just waits out its limit and gives a stray third
    // request time to show up before the count is checked.
    testenv::waitUntil([] { return false; }, 50);
    EXPECT_EQ(server.requests().size(), 2u); // one refresh for the two asks
}

TEST_F(LoaderTest, OnlineListKeyPaneAndCardMinutes)
{
    // The key is null while no list lives. The block below limits the list's lifetime, so the last
    // check shows that destroying the list clears the key again.
    EXPECT_EQ(OnlineOrderListLink::onlineOrderGlobalKey(), nullptr);
    server.setReply("get_orders_list_new", Reply::json(page({"41", "42"})));
    {
        OnlineOrderList list;
        EXPECT_EQ(OnlineOrderListLink::onlineOrderGlobalKey(), &list);
        QSignalSpy changed(&list, &OnlineOrderList::changed);
        list.hideDetail(); // none open: no redraw
        EXPECT_EQ(changed.count(), 0);
        // The reload is not told about the list, which has merely been constructed; being alive is
        // enough to be reached.
        orderlists::reloadShown(); // the new-order alarm's reload reaches it
        ASSERT_TRUE(testenv::waitUntil([&] { return list.pages().orders().size() == 2; }));
        list.select(list.pages().orders()[1]);
        // Selecting an order may signal too, so the spy is emptied to make the count of 1 belong
        // to hideDetail alone.
        changed.clear();
        list.hideDetail();
        EXPECT_EQ(changed.count(), 1);
        EXPECT_FALSE(list.selectedOrder().has_value());

        list.setPrepMinutes("42", "20");
        list.setPrepMinutes("77", "30");
        EXPECT_EQ(list.prepMinutesOf("42"), "20");
        // Order "41" is in the list but was given no minutes, so those of "42" must not spill over
        // to it.
        EXPECT_FALSE(list.prepMinutesOf("41").has_value());
        EXPECT_FALSE(list.prepMinutesOf("77").has_value()); // not an order of the list
    }
    EXPECT_EQ(OnlineOrderListLink::onlineOrderGlobalKey(), nullptr);
}
