/*
 * Drives SyncDialog against a local fake outlet server and checks which requests it sends, what it
 * stores and how it ends when a step fails. A test edits config, server replies and KeyConst
 * values, then calls runDownload, which plays one sign-in or Data Sync and hands back the chain
 * endpoints asked for. Tables and settings left by one run are the starting point of the next, so
 * the order of runs inside a test matters. The second fixture swaps the one-request item download
 * for the paged one and follows the recorded outlet and the cursor across cut-off runs.
 */
#include "ui/dialog/sync_dialog.h"

#include "apis/api_service.h"
#include "database/db_cuisine.h"
#include "database/db_discount.h"
#include "database/db_payment_type.h"
#include "database/db_unit.h"
#include "helper/app_localizations.h"
#include "database/key_const.h"
#include "model/master_records.h"
#include "database/db_dishes.h"
#include "screens/home/home_screen.h"
#include "services/pending_count_service.h"
#include "services/upload_order_service.h"
#include "services/waiter_service.h"
#include "services/item_delta_sync.h"
#include "services/item_sync_helper.h"
#include "support/fake_connectivity.h"
#include "support/fake_outlet_server.h"
#include "support/recording_feedback.h"
#include "support/test_env.h"
#include "ui/common/dialog_helper.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace {

using Reply = FakeOutletServer::Reply;

// SetUp gives each of these an empty list as its reply, and runDownload reports just these names.
// get_items_delta is not among them, so tests of the paged item download read its requests through
// server.requestsTo.
const QStringList kChainEndpoints = {
    "sync_data", "get_cuisine_by_restaurant", "get_all_dish_modifier_new", "payment_mode", "get_unit_list",
    "get_item_comments", "get_bill_amt_offer_data", "get_loyalty_offer_data", "get_timing_group",
    "get_category_groups", "get_rest_pref", "get_state_list", "get_salesman", "low_stock_item_list",
    "expiry_date_wise_item_stock_list"};

// config is the sync_data reply of the coming run and routes collects the routeOpened signals.
// runDownload appends to routes without emptying it, so a test that checks the routes of one run
// clears them first.
class SyncDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        server.installAsApiBase();
        api::setConsoleSink([](const QString &) {});
        // These tests follow the chain with the one-request item download.
        itemSyncBefore = &ItemDeltaSync::current();
        // The installed sync is global and fullItems is a member of this fixture. TearDown puts
        // the pointer saved above back, since the global would otherwise point at a destroyed
        // object once the test ends.
        ItemDeltaSync::install(&fullItems);
        if (!AppLocalizations::isInitialized()) AppLocalizations::init();
        KeyConst::saveString("rest_id", QStringLiteral("12"));
        KeyConst::saveString("rest_uniq_id", QStringLiteral("u1"));
        KeyConst::saveString("brand_id", QStringLiteral("b7"));
        KeyConst::saveString("waiterid", QStringLiteral("w3"));
        KeyConst::saveVal("lowstock_alert", false);
        KeyConst::saveVal("login_menu_sync", false);
        config = Json{{"name", "Leaf"}, {"is_data_updated", "yes"}};
        for (const QString &e : kChainEndpoints) server.setReply(e, Reply::json(Json::array()));
        // Categories and payment modes get one row each in place of the empty list, so a later
        // count of 1 shows that the stored table survived a failed run.
        server.setReply("get_cuisine_by_restaurant",
                        Reply::json(Json::parse(R"([{"cuisine_id":"1","cuisine_name":"Tea"}])")));
        server.setReply("payment_mode", Reply::json(Json::parse(R"([{"payment_type_id":"1","payment_type":"Cash"}])")));
    }
    void TearDown() override
    {
        ItemDeltaSync::install(itemSyncBefore);
        api::setConsoleSink({});
    }

    // Runs one download; yields the endpoints it asked for, in order.
    QStringList runDownload(bool fromHome, bool settingsOnly, const QString &type, bool *ok = nullptr)
    {
        // config is sent afresh for each run, which lets a test change one field between runs. It
        // also overwrites a sync_data reply that the test set itself.
        server.setReply("sync_data", Reply::json(config));
        server.clearRequests();
        SyncDialog dlg(fromHome, settingsOnly, type);
        QObject::connect(&dlg, &SyncDialog::routeOpened, [this](const QString &r) { routes << r; });
        const bool done = testenv::run(dlg.run());
        if (ok) *ok = done;
        QStringList asked;
        for (const auto &r : server.requests())
            if (kChainEndpoints.contains(r.endpoint)) asked << r.endpoint;
        return asked;
    }

    FakeConnectivity net;
    FakeOutletServer server;
    RecordingFeedback feedback;
    FullCatalogueSync fullItems;
    ItemDeltaSync *itemSyncBefore = nullptr;
    Json config;
    QStringList routes;
};

} // namespace

TEST_F(SyncDialogTest, RequestOrderOfEachBranch)
{
    // The positions matter below: mid(3) starts at payment_mode, leaving out categories and items,
    // and mid(6) starts at get_bill_amt_offer_data, leaving out payment modes, units and item
    // comments as well. Group, salesman and stock requests are missing because they depend on
    // switches turned on further down.
    const QStringList full = {"sync_data", "get_cuisine_by_restaurant", "get_all_dish_modifier_new", "payment_mode",
                              "get_unit_list", "get_item_comments", "get_bill_amt_offer_data",
                              "get_loyalty_offer_data", "get_timing_group", "get_rest_pref", "get_state_list"};
    // e: a first sign-in downloads everything.
    EXPECT_EQ(runDownload(false, false, "all"), full);
    EXPECT_EQ(routes.takeLast(), "HomeScreen");
    EXPECT_FALSE(KeyConst::retriveString("updatetime").isEmpty());

    // a: settings only.
    EXPECT_EQ(runDownload(false, true, "all"), QStringList{"sync_data"});
    // b: config skips categories and items.
    EXPECT_EQ(runDownload(true, false, "config"), full.mid(0, 1) + full.mid(3));
    // items: categories and items only, no configuration.
    EXPECT_EQ(runDownload(true, false, "items"),
              (QStringList{"get_cuisine_by_restaurant", "get_all_dish_modifier_new"}));
    // c: nothing changed on the server: only the stock check.
    config["is_data_updated"] = "no";
    KeyConst::saveVal("lowstock_alert", true);
    EXPECT_EQ(runDownload(false, false, "all"),
              (QStringList{"sync_data", "low_stock_item_list", "expiry_date_wise_item_stock_list"}));
    KeyConst::saveVal("lowstock_alert", false);
    config["is_data_updated"] = "yes";
    // d: the shortcut needs stored items of the same outlet.
    server.setReply("get_all_dish_modifier_new",
                    Reply::json(Json::parse(R"([{"dish_id":"5","dish_name":"Chai","cuisine_id":"1","price":"10"}])")));
    // The earlier replies held no dishes, so there were no stored items for the shortcut to rest
    // on. This run stores dish 5 for outlet 12; the one after it finds the items and goes from
    // sync_data straight to the bill offers.
    runDownload(false, false, "all");
    EXPECT_EQ(runDownload(false, false, "all"), full.mid(0, 1) + full.mid(6));
    // Switches that add steps.
    KeyConst::saveVal("category_tag", true);
    KeyConst::saveVal("salseman_selection", true);
    // The stored settings just above have counterparts in the configuration reply, and the test
    // turns on both sides of each. The groups may come anywhere in the chain, but the salesman
    // list must be its last request.
    config["category_tag"] = "enable";
    config["salesman_selection_setting"] = "enable";
    const QStringList withGroups = runDownload(false, false, "all");
    EXPECT_TRUE(withGroups.contains("get_category_groups"));
    EXPECT_EQ(withGroups.last(), "get_salesman");
}

TEST_F(SyncDialogTest, EachFailingStepKeepsOldTablesAndUpdateTime)
{
    runDownload(false, false, "all");
    ASSERT_EQ(DBCuisine::getCuisineCount(), 1);
    // An old time serves as a marker: a run that succeeds writes a fresh updatetime, so finding
    // the marker again shows that the failed run left it alone. It is set once, before the loop,
    // and has to survive all eight failures.
    KeyConst::saveString("updatetime", QStringLiteral("2020-01-01 00:00:00"));
    // get_loyalty_offer_data is left out because its failure does not fail the run; the next test
    // covers it.
    const QStringList failing = {"get_cuisine_by_restaurant", "payment_mode", "get_unit_list", "get_item_comments",
                                 "get_bill_amt_offer_data", "get_timing_group", "get_rest_pref", "get_state_list"};
    std::map<QString, Json> original;
    original["get_cuisine_by_restaurant"] = Json::parse(R"([{"cuisine_id":"1","cuisine_name":"Tea"}])");
    original["payment_mode"] = Json::parse(R"([{"payment_type_id":"1","payment_type":"Cash"}])");
    for (const QString &step : failing) {
        SCOPED_TRACE(step.toStdString());
        server.setReply(step, Reply::json(Json{{"success", 0}, {"message", "down"}}));
        bool ok = true;
        routes.clear();
        const QStringList asked = runDownload(true, false, "all", &ok);
        EXPECT_FALSE(ok);
        // The chain stops at the failing step, so that step is its last request. Bill offers are
        // the exception: the loyalty offers are still asked for after them before the run gives
        // up.
        EXPECT_EQ(asked.last(), step == "get_bill_amt_offer_data" ? "get_loyalty_offer_data" : step);
        EXPECT_TRUE(routes.isEmpty());
        EXPECT_EQ(DBCuisine::getCuisineCount(), 1);
        EXPECT_EQ(DBPaymentType::getPaymenttype().size(), 1u);
        EXPECT_EQ(KeyConst::retriveString("updatetime"), "2020-01-01 00:00:00");
        // The good reply is put back before the next step is broken, or the next run would stop
        // here again. count comes before operator[] because indexing a missing key would insert a
        // null value.
        server.setReply(step, Reply::json(original.count(step) ? original[step] : Json::array()));
    }
}

// The loyalty offers come with the bill offers; a failed read of them keeps
// the stored ones, as every list step keeps its table, and the bill offers
// still come in.
TEST_F(SyncDialogTest, AFailedLoyaltyOfferReadKeepsTheStoredLoyaltyOffers)
{
    const Json loyalty = Json::parse(R"([{"id":"L10","name":"10 % for 500 points","type":"loyalty_points_wise",)"
                                     R"("minimum_loyalty_balance":"500","discount_type":"percentage","discount_percentage":"10"},)"
                                     R"({"id":"Q1","name":"Qova","type":"qova_offer"}])");
    const Json bill = Json::parse(R"([{"id":"B1","name":"5 % over 1000","type":"bill_amt_wise","bill_amt":"1000"}])");
    server.setReply("get_bill_amt_offer_data", Reply::json(bill));
    server.setReply("get_loyalty_offer_data", Reply::json(loyalty));
    runDownload(false, false, "all");
    // A balance of 500 just meets L10's minimum. Q1 is read through getQova instead, so the two
    // kinds are checked apart although they arrive in one reply.
    ASSERT_EQ(DBDiscount::getLoyaltyOffers(500).size(), 1u);
    ASSERT_EQ(DBDiscount::getQova().size(), 1u);

    const Json newBill = Json::parse(R"([{"id":"B2","name":"5 % over 2000","type":"bill_amt_wise","bill_amt":"2000"}])");
    server.setReply("get_bill_amt_offer_data", Reply::json(newBill));
    // The read fails in two ways: as an HTTP error whose body is not JSON, and as well-formed JSON
    // that refuses the request. Both must leave the run successful.
    for (const Reply &failed : {Reply::html(500, "<html><body>Internal error</body></html>"),
                                Reply::json(Json{{"success", 0}, {"message", "down"}})}) {
        SCOPED_TRACE(failed.body.toStdString());
        server.setReply("get_loyalty_offer_data", failed);
        bool ok = false;
        runDownload(true, false, "all", &ok);
        EXPECT_TRUE(ok);
        const std::vector<DiscountPojo> kept = DBDiscount::getLoyaltyOffers(500);
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(kept[0].id, "L10");
        EXPECT_EQ(DBDiscount::getQova().size(), 1u);
        // A bill of 5000 is above both thresholds, 1000 for B1 and 2000 for B2, so B1 would be
        // listed too if it were still stored. B2 alone shows that the new list replaced the old
        // one.
        const std::vector<DiscountPojo> billNow = DBDiscount::discountList(nullptr, 5000);
        ASSERT_EQ(billNow.size(), 1u);
        EXPECT_EQ(billNow[0].id, "B2");
    }
}

TEST_F(SyncDialogTest, NoNetworkShowsItsMessageAndStops)
{
    // The server still runs and could answer, so the empty request list below shows that the run
    // stopped before sending anything.
    net.setOffline();
    bool ok = true;
    const QStringList asked = runDownload(false, false, "items", &ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(asked.isEmpty());
    ASSERT_FALSE(feedback.toasts().empty());
    EXPECT_EQ(feedback.toasts().back(), AppLocalizations::instance().translate("api_no_net_msg"));
}

// A reply of the wrong shape at any step ends the page as a failed request
// does (stepFailed 102, closed with false, no next screen), instead of
// leaving the page, which has no controls, spinning.
TEST_F(SyncDialogTest, AReplyOfTheWrongShapeEndsThePageAsAFailedRequest)
{
    runDownload(false, false, "all");
    ASSERT_EQ(DBPaymentType::getPaymenttype().size(), 1u);
    struct Case {
        const char *name;
        const char *endpoint;
        Json reply;
    };
    // This is a good configuration apart from the number 7 where a field object is expected, so it
    // exercises the check of a nested value rather than of the reply as a whole.
    Json badFields = config;
    badFields["customer_custom_fields"] = Json::parse(R"([7])");
    const Case cases[] = {
        {"configuration a list", "sync_data", Json::parse(R"([{"name":"Leaf"}])")},
        {"configuration a bare number", "sync_data", Json(5)},
        {"a custom field not an object", "sync_data", badFields},
        {"categories of numbers and texts", "get_cuisine_by_restaurant", Json::parse(R"([7,"x"])")},
        {"payment modes as texts", "payment_mode", Json::parse(R"(["Cash","Card"])")},
        {"units as numbers", "get_unit_list", Json::parse(R"([1,2])")},
        {"taxes as lists", "get_rest_pref", Json::parse(R"([[1]])")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The order of these two lines matters: the good configuration goes in first, and a case
        // that targets sync_data then replaces it. runDownload is not used here because it would
        // overwrite that reply, and because the page has to be opened as a real dialog for its
        // closing result to be seen.
        server.setReply("sync_data", Reply::json(config));
        server.setReply(c.endpoint, Reply::json(c.reply));
        routes.clear();
        QWidget window;
        window.resize(800, 600);
        window.show();
        auto *dlg = new SyncDialog(false, false, "all");
        // The -1 and the empty optionals mean that no signal has arrived, which keeps a silent
        // page apart from one that reported its failure.
        int code = -1;
        std::optional<bool> finished;
        QObject::connect(dlg, &SyncDialog::stepFailed, [&](int c) { code = c; });
        QObject::connect(dlg, &SyncDialog::downloadFinished, [&](bool ok) { finished = ok; });
        QObject::connect(dlg, &SyncDialog::routeOpened, [this](const QString &r) { routes << r; });
        std::optional<DialogResult> closed;
        // The coroutine goes on using its captures after it first suspends, and those live in the
        // lambda object. That is why open is a named variable that outlives the task and not a
        // temporary called on the spot.
        auto open = [&]() -> QCoro::Task<void> { closed = co_await trevkoAlert::openAlertDialog(&window, dlg, false); };
        auto task = open();
        EXPECT_TRUE(testenv::waitUntil([&] { return closed.has_value(); }, 10000));
        // If the wait above ran out, the page is still open. Closing its host lets the coroutine
        // finish before window and the captured locals go out of scope.
        for (DialogHost *h : DialogHost::openHosts()) h->closeWith(std::nullopt);
        ASSERT_TRUE(testenv::waitUntil([&] { return closed.has_value(); }));
        EXPECT_EQ(finished, std::optional<bool>(false));
        EXPECT_EQ(code, 102);
        EXPECT_TRUE(routes.isEmpty());
        // The page must close itself with false. The cleanup loop closes with nullopt, so a page
        // that needed it would not match here either.
        EXPECT_EQ(*closed, DialogResult(QVariant(false)));
        EXPECT_EQ(DBPaymentType::getPaymenttype().size(), 1u);
        EXPECT_EQ(DBCuisine::getCuisineCount(), 1);
        // The broken endpoint gets an empty list, then the two endpoints that need a row get
        // theirs back, in that order because either may have been the broken one. sync_data is set
        // again at the top of the loop.
        server.setReply(c.endpoint, Reply::json(Json::array()));
        server.setReply("get_cuisine_by_restaurant",
                        Reply::json(Json::parse(R"([{"cuisine_id":"1","cuisine_name":"Tea"}])")));
        server.setReply("payment_mode",
                        Reply::json(Json::parse(R"([{"payment_type_id":"1","payment_type":"Cash"}])")));
    }
}

namespace {

// The download with the paged item sync the program installs.
class SyncDialogItemsTest : public SyncDialogTest {
protected:
    // The base SetUp goes first because it installs the one-request download; the paged one has to
    // be installed after it to stay in force. The base TearDown restores the sync that was there
    // before both.
    void SetUp() override
    {
        SyncDialogTest::SetUp();
        ItemDeltaSync::install(&ItemSyncHelper::instance());
        server.setReply("get_items_delta", Reply::json(page({}, false)));
    }
    // Builds one reply page, where has_more tells the client to ask for a further page. The
    // closing time is the same on each page made here, so the test that follows the cursor builds
    // its own pages.
    static Json page(const std::vector<std::string> &ids, bool more)
    {
        Json items = Json::array();
        for (const std::string &id : ids)
            items.push_back(Json{{"dishid", id}, {"dishname", "Item " + id}, {"cusineid", "1"}, {"price", "10"}});
        return Json{{"success", 1}, {"items", items}, {"next_updated_since", "2026-03-01 10:00:00"}, {"has_more", more}};
    }
    // Reads the item table directly, sorted so that the result can be compared with a fixed list
    // whatever order the rows were written in.
    static QStringList itemIds()
    {
        QStringList out;
        for (const RowMap &r : sqldb::query(DBCuisine::db().database(),
                                            QStringLiteral("SELECT dishid FROM tblDishItemNew ORDER BY dishid")))
            out << rec::colText(r, "dishid").value_or(QString());
        return out;
    }
    static QString recorded() { return lastSyncKey(KeyConst::retriveString("last_sync_data")); }
};

} // namespace

// Signing in to outlet 13 after outlet 12 with 13's first item page failing:
// 13 is not recorded as synced (the home screen shows its no-catalogue page
// instead of selling 12's items) until its catalogue arrives.
TEST_F(SyncDialogItemsTest, AnOutletSwitchWhoseFirstItemPageFailsRecordsNoCatalogue)
{
    const std::pair<const char *, Reply> failures[] = {
        {"html 500", Reply::html(500, "<html><body>Internal Server Error</body></html>")},
        {"refused", Reply::json(Json{{"success", 0}, {"message", "try later"}})},
        {"dropped connection", Reply::dropped()},
    };
    for (const auto &[name, failure] : failures) {
        SCOPED_TRACE(name);
        // Each pass first signs in to outlet 12 with a whole catalogue, so that the failing
        // sign-in finds a recorded outlet and stored items. The brand stays b7, so just the outlet
        // half of the key changes.
        KeyConst::saveString("rest_id", QStringLiteral("12"));
        server.setReply("get_items_delta", Reply::json(page({"1", "2"}, false)));
        routes.clear();
        runDownload(false, false, "all");
        ASSERT_EQ(recorded(), "b7|12");
        ASSERT_TRUE(HomeScreen::hasCatalogue());

        KeyConst::saveString("rest_id", QStringLiteral("13"));
        server.setReply("get_items_delta", failure);
        routes.clear();
        runDownload(false, false, "all");
        // The record must not name 13; whether it still names 12 or is blank is left open. The
        // home screen opens even though the items failed.
        EXPECT_NE(recorded(), "b7|13");
        EXPECT_FALSE(HomeScreen::hasCatalogue());
        EXPECT_EQ(routes, QStringList{"HomeScreen"}); // where the no-catalogue page shows

        // 13's catalogue arrives at the next sign-in: now it is recorded.
        server.setReply("get_items_delta", Reply::json(page({"7"}, false)));
        runDownload(false, false, "all");
        EXPECT_EQ(recorded(), "b7|13");
        EXPECT_TRUE(HomeScreen::hasCatalogue());
        // Item 7 stands alone: items 1 and 2 of outlet 12 must be gone from the table that both
        // outlets use.
        EXPECT_EQ(itemIds(), QStringList{"7"});
    }
}

// A full item download cut off after page 1 is done again at the next
// sign-in or Data Sync, from the first page, until the catalogue is whole.
TEST_F(SyncDialogItemsTest, AnInterruptedFullItemDownloadIsFinishedNextTime)
{
    struct Case {
        const char *name;
        bool fromHome;
        const char *type;
        const char *dataUpdated; // the configuration's "is_data_updated" the next time
    };
    const Case cases[] = {
        {"next sign-in", false, "all", "yes"},
        {"next sign-in, nothing changed since", false, "all", "no"},
        {"Data Sync of everything", true, "all", "yes"},
        {"Data Sync of the items", true, "items", "yes"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Items, record and cursor are cleared together so that each case starts as a first
        // download and does not build on the whole catalogue left by the case before.
        DBDishes::deleteAll();
        KeyConst::saveString("last_sync_data", QString());
        KeyConst::saveString("item_sync_cursor", QString());
        server.queueReply("get_items_delta", Reply::json(page({"1", "2"}, true)));
        server.queueReply("get_items_delta", Reply::html(500));
        runDownload(false, false, "all");
        // Page 1 is stored although page 2 fails, so the presence of items does not prove a whole
        // catalogue. The outlet must therefore not be recorded yet.
        ASSERT_EQ(itemIds(), (QStringList{"1", "2"}));
        EXPECT_NE(recorded(), "b7|12");

        server.queueReply("get_items_delta", Reply::json(page({"1", "2"}, true)));
        server.queueReply("get_items_delta", Reply::json(page({"3"}, false)));
        server.clearRequests();
        // In the second case the server answers "no", which after a whole download leads to no
        // item request. Here the items must be fetched all the same.
        config["is_data_updated"] = c.dataUpdated;
        runDownload(c.fromHome, false, c.type);
        config["is_data_updated"] = "yes";
        const auto pages = server.requestsTo("get_items_delta");
        // There are two requests, beginning with page 1 again although its items are already
        // stored. Receiving 1 and 2 a second time must not double their rows: the table ends with
        // 1, 2 and 3.
        ASSERT_EQ(pages.size(), 2u);
        EXPECT_EQ(pages[0].field("page"), "1");
        EXPECT_EQ(pages[0].field("updated_since"), "");
        EXPECT_EQ(itemIds(), (QStringList{"1", "2", "3"}));
        EXPECT_EQ(recorded(), "b7|12");
    }
}

// Signing in to outlet 13 after outlet 12, the download failing at payment
// modes, units or item comments after 13's items arrived: the next sign-in
// asks for those lists again (13 never bills with 12's payment modes).
TEST_F(SyncDialogItemsTest, AFailureAfterTheItemsIsAskedAgainAtTheNextSignIn)
{
    const char *steps[] = {"payment_mode", "get_unit_list", "get_item_comments"};
    for (const char *step : steps) {
        SCOPED_TRACE(step);
        KeyConst::saveString("rest_id", QStringLiteral("12"));
        server.setReply("get_items_delta", Reply::json(page({"1", "2"}, false)));
        // This reply stays in place while outlet 13 signs in below. When units or comments are the
        // failing step, 13 has already read mode 1 by then, and it takes a new request at the next
        // sign-in to bring in mode 9.
        server.setReply("payment_mode", Reply::json(Json::parse(R"([{"id":"1","type":"Cash of 12"}])")));
        runDownload(false, false, "all");
        ASSERT_EQ(recorded(), "b7|12");

        KeyConst::saveString("rest_id", QStringLiteral("13"));
        server.setReply("get_items_delta", Reply::json(page({"7"}, false)));
        server.setReply(step, Reply::json(Json{{"success", 0}, {"message", "down"}}));
        bool ok = true;
        runDownload(false, false, "all", &ok);
        ASSERT_FALSE(ok);
        // The items of 13 did arrive, so stored items of the same outlet exist, yet the next
        // sign-in must not take the shortcut.
        ASSERT_EQ(itemIds(), QStringList{"7"});

        // The payment reply is set second because step may be payment_mode itself, and its empty
        // list would otherwise stand.
        server.setReply(step, Reply::json(Json::array()));
        server.setReply("payment_mode", Reply::json(Json::parse(R"([{"id":"9","type":"Cash of 13"}])")));
        const QStringList asked = runDownload(false, false, "all", &ok);
        EXPECT_TRUE(ok);
        // The three lists are expected whichever one failed, since the shortcut skips them
        // together.
        for (const char *list : steps) EXPECT_TRUE(asked.contains(list)) << list;
        const std::vector<PaymentMode> modes = DBPaymentType::getPaymenttype();
        ASSERT_EQ(modes.size(), 1u);
        EXPECT_EQ(modes[0].id, OptText("9"));
        // Whole now: the sign-in after it takes the shortcut again.
        EXPECT_FALSE(runDownload(false, false, "all").contains("payment_mode"));
    }
}

// With the menu downloaded at every sign-in, a delta cut off at page 2
// (item 3002 changed from 10 to 25 there) is finished at the next sign-in,
// even when the server then says nothing changed since the stored time.
TEST_F(SyncDialogItemsTest, ACutDeltaIsFinishedAtTheNextSignIn)
{
    const auto priceOf = [](const char *id) {
        const auto row = sqldb::queryFirst(DBCuisine::db().database(),
                                           QStringLiteral("SELECT price FROM tblDishItemNew WHERE dishid = ?"), {QString::fromLatin1(id)});
        return row ? rec::colTextForm(*row, "price") : QStringLiteral("<none>");
    };
    const auto item = [](const char *id, const char *price) {
        return Json{{"dishid", id}, {"dishname", std::string("Item ") + id}, {"cusineid", "1"}, {"price", price}};
    };
    const auto pageOf = [](std::initializer_list<Json> items, bool more, const char *next) {
        return Json{{"success", 1}, {"items", Json(items)}, {"next_updated_since", next}, {"has_more", more}};
    };
    server.setReply("get_items_delta", Reply::json(pageOf({item("3001", "5"), item("3002", "10")}, false, "2026-12-01 09:00:00")));
    runDownload(false, false, "all");
    ASSERT_EQ(priceOf("3002"), "10");
    ASSERT_EQ(recorded(), "b7|12");

    // With stored items of the same outlet a sign-in would take the shortcut past the items; this
    // setting makes it ask for the changed ones anyway.
    KeyConst::saveVal("login_menu_sync", true);
    // Page 1 brings a newer time than the stored cursor. If that time were kept while page 2 is
    // outstanding, the next request would start after it and could pass over the change of item
    // 3002.
    server.queueReply("get_items_delta", Reply::json(pageOf({item("3001", "6")}, true, "2026-12-02 09:00:00")));
    server.queueReply("get_items_delta", Reply::html(502));
    runDownload(false, false, "all");
    ASSERT_EQ(priceOf("3002"), "10");

    // The next cashier signs in; the server answers from the stored time.
    config["is_data_updated"] = "no";
    server.clearRequests();
    server.queueReply("get_items_delta", Reply::json(pageOf({item("3001", "6")}, true, "2026-12-02 09:00:00")));
    server.queueReply("get_items_delta", Reply::json(pageOf({item("3002", "25")}, false, "2026-12-02 09:30:00")));
    runDownload(false, false, "all");
    const auto pages = server.requestsTo("get_items_delta");
    ASSERT_EQ(pages.size(), 2u);
    // The second attempt starts from the cursor of the last whole download, not from the time that
    // page 1 brought before the cut.
    EXPECT_EQ(pages[0].field("updated_since"), "2026-12-01 09:00:00");
    EXPECT_EQ(priceOf("3002"), "25");
    EXPECT_EQ(priceOf("3001"), "6");
    // The cursor is the time of the last page, 09:30, and not the 09:00 of page 1.
    EXPECT_EQ(KeyConst::retriveString("item_sync_cursor"), "2026-12-02 09:30:00");

    // Finished: a sign-in with nothing changed asks for no items.
    server.clearRequests();
    // login_menu_sync is still on, so it does not force an item request once the delta is complete
    // and the server reports no change.
    runDownload(false, false, "all");
    EXPECT_TRUE(server.requestsTo("get_items_delta").empty());
}

TEST(SyncDialogStatus, DotsCycle)
{
    const QString base = QStringLiteral("Wait");
    QString s = QStringLiteral("Please Wait...");
    QStringList seen;
    // Each result is fed back in as the current text. A text that is not the base plus dots, like
    // the first one, leads to one dot, and after three dots the count returns to one.
    for (int i = 0; i < 4; ++i) seen << (s = SyncDialog::nextStatus(base, s));
    EXPECT_EQ(seen, (QStringList{"Wait.", "Wait..", "Wait...", "Wait."}));
}

TEST(SyncDialogStatus, LastSyncKey)
{
    // The date plays no part in the key. JSON that is not an object and text that is not JSON both
    // give an empty key, which cannot match a brand and outlet pair.
    EXPECT_EQ(lastSyncKey(R"({"brandId":"b7","restId":"12","date":"x"})"), "b7|12");
    EXPECT_EQ(lastSyncKey("[1]"), "");
    EXPECT_EQ(lastSyncKey("not json"), "");
    EXPECT_EQ(lastSyncKey(""), "");
}
