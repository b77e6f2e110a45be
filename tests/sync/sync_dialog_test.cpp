#include "ui/dialog/sync_dialog.h"

#include "apis/api_service.h"
#include "database/db_cuisine.h"
#include "database/db_payment_type.h"
#include "database/db_unit.h"
#include "helper/app_localizations.h"
#include "database/key_const.h"
#include "model/master_records.h"
#include "services/item_delta_sync.h"
#include "support/fake_connectivity.h"
#include "support/fake_outlet_server.h"
#include "support/recording_feedback.h"
#include "support/test_env.h"
#include "ui/common/dialog_helper.h"

#include <gtest/gtest.h>

namespace {

using Reply = FakeOutletServer::Reply;

const QStringList kChainEndpoints = {
    "sync_data", "get_cuisine_by_restaurant", "get_all_dish_modifier_new", "payment_mode", "get_unit_list",
    "get_item_comments", "get_bill_amt_offer_data", "get_loyalty_offer_data", "get_timing_group",
    "get_category_groups", "get_rest_pref", "get_state_list", "get_salesman", "low_stock_item_list",
    "expiry_date_wise_item_stock_list"};

class SyncDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        server.installAsApiBase();
        api::setConsoleSink([](const QString &) {});
        // These tests follow the chain with the one-request item download.
        itemSyncBefore = &ItemDeltaSync::current();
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
    runDownload(false, false, "all");
    EXPECT_EQ(runDownload(false, false, "all"), full.mid(0, 1) + full.mid(6));
    // Switches that add steps.
    KeyConst::saveVal("category_tag", true);
    KeyConst::saveVal("salseman_selection", true);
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
    KeyConst::saveString("updatetime", QStringLiteral("2020-01-01 00:00:00"));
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
        EXPECT_EQ(asked.last(), step == "get_bill_amt_offer_data" ? "get_loyalty_offer_data" : step);
        EXPECT_TRUE(routes.isEmpty());
        EXPECT_EQ(DBCuisine::getCuisineCount(), 1);
        EXPECT_EQ(DBPaymentType::getPaymenttype().size(), 1u);
        EXPECT_EQ(KeyConst::retriveString("updatetime"), "2020-01-01 00:00:00");
        server.setReply(step, Reply::json(original.count(step) ? original[step] : Json::array()));
    }
}

TEST_F(SyncDialogTest, NoNetworkShowsItsMessageAndStops)
{
    net.setOffline();
    bool ok = true;
    const QStringList asked = runDownload(false, false, "items", &ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(asked.isEmpty());
    ASSERT_FALSE(feedback.toasts().empty());
    EXPECT_EQ(feedback.toasts().back(), AppLocalizations::instance().translate("api_no_net_msg"));
}

TEST(SyncDialogStatus, DotsCycle)
{
    const QString base = QStringLiteral("Wait");
    QString s = QStringLiteral("Please Wait...");
    QStringList seen;
    for (int i = 0; i < 4; ++i) seen << (s = SyncDialog::nextStatus(base, s));
    EXPECT_EQ(seen, (QStringList{"Wait.", "Wait..", "Wait...", "Wait."}));
}

TEST(SyncDialogStatus, LastSyncKey)
{
    EXPECT_EQ(lastSyncKey(R"({"brandId":"b7","restId":"12","date":"x"})"), "b7|12");
    EXPECT_EQ(lastSyncKey("[1]"), "");
    EXPECT_EQ(lastSyncKey("not json"), "");
    EXPECT_EQ(lastSyncKey(""), "");
}
