/*
 * Checks the online-menu routines, both the plain ones and those carrying a merchant id, against a
 * prepared server reply. The fixture stores the merchant id on top of the base settings, and table
 * rows then state which fields each call sends, in which order, and what comes back. The
 * order-status rows also cover how a caller's extra fields combine with the routine's own. A
 * second test covers a caller field without a value and a call made offline.
 */
#include "apis/online_menu_api.h"

#include "endpoint_table.h"

using namespace apitable;

namespace {

class OnlineMenuApiTest : public ApiTableTest {
protected:
    // The base preparation has to run as well, so this override calls it first and then adds the
    // one setting that the merchant rows depend on.
    void SetUp() override
    {
        ApiTableTest::SetUp();
        // Expected again as werafood_merchant_id in the merchant rows. wf_getPlatforms is the
        // exception: it sends the restaurant id alone.
        KeyConst::saveString("wera_food_merchantid", QStringLiteral("WF9"));
    }
};

// Puts the restaurant id and merchant id in front of a row's own fields, with no rest_unique_id.
// wf_updatePlatformStatus expects the merchant id last, so its row spells the list out.
Fields agg(Fields rest)
{
    Fields f{{"restaurant_id", "12"}, {"werafood_merchant_id", "WF9"}};
    f.insert(f.end(), rest.begin(), rest.end());
    return f;
}

TEST_F(OnlineMenuApiTest, EachRoutineSendsItsFieldsAndHandsBackTheReply)
{
    using namespace dataAPI;
    using namespace weraFoodAPI;
    const Json ok = {{"success", 1}};
    // An array, not an object: getPlatforms must hand it back as it is.
    const Json platforms = Json::parse(R"([{"kitchen":"swiggy","status":"enable"}])");
    // A single item id still goes out with multiple_items "yes", and turn_on_time is sent when a
    // time is given. After an HTTP 500 wf_getPlatforms shows nothing, so its caller learns of the
    // failure from the result alone.
    const std::vector<Case> cases = {
        {"getItems", "get_online_category_wise_items_status", Reply::json(ok), [&] { return testenv::run(getItems()); },
         idPair({}), ok, kQuiet},
        {"onlineVariation", "get_online_variation_list", Reply::json(ok),
         [&] { return testenv::run(onlineVariation()); }, idPair({}), ok, kQuiet},
        {"getPlatforms", "get_rest_status", Reply::json(platforms), [&] { return testenv::run(getPlatforms()); },
         {{"restaurant_id", "12"}}, platforms, kQuiet},
        {"wf_getPlatforms offline-like map", "werafoods_get_rest_status", Reply::html(500),
         [&] { return testenv::run(wf_getPlatforms()); }, {{"restaurant_id", "12"}}, api::unknownOutcome(), kQuiet},
        {"update_online_items_status three with time", "update_online_items_status", Reply::json(ok),
         [&] { return testenv::run(update_online_items_status("1,2,3", "out_of_stock", ctx, QString("18:30"))); },
         idPair({{"item_id", "1,2,3"}, {"status", "out_of_stock"}, {"multiple_items", "yes"}, {"turn_on_time", "18:30"}}),
         ok, kProgress},
        {"update_online_items_status one, no time", "update_online_items_status", Reply::json(ok),
         [&] { return testenv::run(update_online_items_status("1", "in_stock", ctx)); },
         idPair({{"item_id", "1"}, {"status", "in_stock"}, {"multiple_items", "yes"}}), ok, kProgress},
        {"wf_update_online_items_status", "werafoods_update_online_items_status", Reply::json(ok),
         [&] { return testenv::run(wf_update_online_items_status("1,2,3", "disable", ctx)); },
         agg({{"item_id", "1,2,3"}, {"status", "disable"}}), ok, kProgress},
        {"updateVarStatus", "update_online_variation_status", Reply::json(ok),
         [&] { return testenv::run(updateVarStatus("p4", "in_stock", ctx)); },
         idPair({{"pref_id", "p4"}, {"status", "in_stock"}}), ok, kProgress},
        {"wf_updateVarStatus", "werafoods_update_online_variation_status", Reply::json(ok),
         [&] { return testenv::run(wf_updateVarStatus("p4", "out_of_stock", ctx)); },
         agg({{"pref_id", "p4"}, {"status", "out_of_stock"}}), ok, kProgress},
        {"updatePlatformStatus", "update_rest_status", Reply::json(ok),
         [&] { return testenv::run(updatePlatformStatus("swiggy", "disable", ctx)); },
         {{"restaurant_id", "12"}, {"kitchen_name", "swiggy"}, {"status", "disable"}}, ok, kProgress},
        {"wf_updatePlatformStatus none on", "werafoods_update_rest_status", Reply::json(ok),
         [&] { return testenv::run(wf_updatePlatformStatus("", ctx)); },
         {{"restaurant_id", "12"}, {"active_platform", ""}, {"werafood_merchant_id", "WF9"}}, ok, kProgress},
        {"updateOnlineItem", "update_online_items_price", Reply::json(ok),
         [&] { return testenv::run(updateOnlineItem("7", "99.5", ctx)); },
         idPair({{"item_id", "7"}, {"online_price", "99.5"}}), ok, kProgress},
        {"wf_updateOnlineItem", "werafoods_update_online_items_price", Reply::json(ok),
         [&] { return testenv::run(wf_updateOnlineItem("7", "99.5", ctx)); },
         agg({{"item_id", "7"}, {"online_price", "99.5"}}), ok, kProgress},
        {"updateOnlineVar", "update_online_variation_price", Reply::json(ok),
         [&] { return testenv::run(updateOnlineVar("p4", "10", ctx)); },
         idPair({{"pref_id", "p4"}, {"online_pref_price", "10"}}), ok, kProgress},
        {"wf_updateOnlineVar shares the endpoint", "update_online_variation_price", Reply::json(ok),
         [&] { return testenv::run(wf_updateOnlineVar("p4", "10", ctx)); },
         agg({{"pref_id", "p4"}, {"online_pref_price", "10"}}), ok, kProgress},
        {"changeStatusOrderApp accept", "werafoods_update_online_order_status", Reply::json(ok),
         [&] { return testenv::run(changeStatusOrderApp("o5", "1", {{"order_no", "A1"}, {"token", "3"}}, ctx)); },
         {{"order_no", "A1"}, {"token", "3"}, {"restaurant_id", "12"}, {"rest_unique_id", "u1"}, {"order_id", "o5"},
          {"new_state", "1"}, {"user_id", "w3"}},
         ok, kProgress},
        {"changeStatusOrderApp cancel: no user", "werafoods_update_online_order_status", Reply::json(ok),
         [&] {
             // The caller gives cancellation_reason twice. One field is expected, in the first
             // one's place with the last one's value: "late", "2", "shut" becomes "shut", "2".
             // State "4" goes without user_id, while the rows for "1" and "2" send it.
             return testenv::run(changeStatusOrderApp(
                 "o5", "4", {{"cancellation_reason", "late"}, {"rejection_id", "2"}, {"cancellation_reason", "shut"}},
                 ctx));
         },
         {{"cancellation_reason", "shut"}, {"rejection_id", "2"}, {"restaurant_id", "12"}, {"rest_unique_id", "u1"},
          {"order_id", "o5"}, {"new_state", "4"}},
         ok, kProgress},
        {"changeStatusOrderApp caller's order_id set in place", "werafoods_update_online_order_status", Reply::json(ok),
         [&] { return testenv::run(changeStatusOrderApp("o5", "2", {{"order_id", "old"}, {"cash", "10"}}, ctx)); },
         {{"order_id", "o5"}, {"cash", "10"}, {"restaurant_id", "12"}, {"rest_unique_id", "u1"}, {"new_state", "2"}},
         ok, kProgress},
    };
    runCases(cases);
}

// Two failures in a row on one recorder: a field that cannot be sent, then a missing network.
TEST_F(OnlineMenuApiTest, NonTextCallerFieldFailsAndOfflineToasts)
{
    // A field holding nullopt has no text to put in the form, so the call fails as a whole and is
    // not sent without that field.
    EXPECT_EQ(testenv::run(weraFoodAPI::changeStatusOrderApp("o5", "4", {{"cash", std::nullopt}}, ctx)), api::failed());
    EXPECT_TRUE(server.requests().empty());
    net.setOffline();
    EXPECT_EQ(testenv::run(dataAPI::updateVarStatus("p4", "in_stock", ctx)), api::noNetwork());
    // Nothing clears the recorder between the calls, so both runs of three events stand here one
    // after the other.
    EXPECT_EQ(feedback.kinds(), (Shown{"progress", "hide", "toast", "progress", "hide", "toast"}));
    // The order of the texts ties each toast to its call: the general error first, the no-network
    // message second.
    EXPECT_EQ(feedback.toasts(), (std::vector<QString>{error(), noNet()}));
}

} // namespace
