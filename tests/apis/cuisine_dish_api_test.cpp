/*
 * Checks what the catalogue routines put on the wire and what they hand back, against the fake
 * outlet server. The online test is a table: for each row, runCases sets a canned reply, runs the
 * routine, then compares the one recorded request, the result and the screen events. Expected
 * identity fields come from settings the base fixture saves, and the sync time is saved by the
 * test itself before the table runs. The offline test makes direct calls instead, because runCases
 * insists on one request per case and offline there must be none.
 */
#include "apis/cuisine_dish_api.h"

#include "endpoint_cases.h"

using namespace endpointcases;

namespace {

// Adds nothing to the base fixture; it gives these tests their own suite name while keeping the
// shared server, connectivity, feedback recorder and screen.
class CuisineDishApiTest : public EndpointTest {};

TEST_F(CuisineDishApiTest, CatalogueRoutinesSendTheirFields)
{
    using namespace cuisineDishAPI;
    // The lambdas that use this pointer capture it by reference, which is sound because runCases
    // finishes before the test returns.
    QWidget *ctx = &screen;
    const Json ok = {{"success", 1}};
    const Json list = Json::parse(R"([{"cuisine_id":"3"}])");
    const Json page = Json::parse(R"({"success":1,"items":[],"next_updated_since":"2026-03-01 10:00:00","has_more":false})");
    // Rows that leave out the feedback column expect no screen events at all, since Case::feedback
    // defaults to an empty list.
    const Kinds shown = {"progress", "hide"};
    // Must be saved before the table runs: getRoundingInfo takes no argument, and its row expects
    // this text as last_updated.
    KeyConst::saveString("updatetime", QStringLiteral("2026-02-01 08:00:00"));
    // Fields are compared as an ordered list, so a swapped pair fails. For example,
    // getItemsDelta(12, "2026-01-01 00:00:00") must send updated_since, then page "12", then limit
    // "400", after the identity pair. An empty field list also demands an empty request body.
    // Replies come back unchanged, refusals included, except that addDemoData turns a "[]" reply
    // into an empty object.
    const std::vector<Case> cases = {
        {"getDishes", "get_all_dish_modifier_new", Reply::json(ok), [] { return testenv::run(getDishes()); }, pair(), ok},
        {"getCuisines", "get_cuisine_by_restaurant", Reply::json(list), [] { return testenv::run(getCuisines()); },
         pair(), list},
        {"getDishCuisine", "get_dish_by_cuisine_restaurant_modifier_new", Reply::json(ok),
         [] { return testenv::run(getDishCuisine("3")); }, pairWith({{"cuisine_id", "3"}}), ok},
        {"getCuisineGroup", "get_category_groups", Reply::json(ok), [] { return testenv::run(getCuisineGroup()); },
         pair(), ok},
        {"getTimingGroup empty body", "get_timing_group", Reply::json(ok), [] { return testenv::run(getTimingGroup()); },
         {}, ok},
        {"getUnitList", "get_unit_list", Reply::json(ok), [] { return testenv::run(getUnitList()); }, pair(), ok},
        {"getPaymentMode", "payment_mode", Reply::json(ok), [] { return testenv::run(getPaymentMode()); }, pair(), ok},
        {"getItemComment empty body", "get_item_comments", Reply::json(ok), [] { return testenv::run(getItemComment()); },
         {}, ok},
        {"getAllVariations", "get_all_variations_new", Reply::json(list),
         [&] { return testenv::run(getAllVariations(ctx)); }, pair(), list},
        {"getAllVariations failed: toast, no progress", "get_all_variations_new", Reply::json(api::failed()),
         [&] { return testenv::run(getAllVariations(ctx)); }, pair(), api::failed(), {"toast"}},
        {"getLoyaltyOffers", "get_loyalty_offer_data", Reply::json(ok), [] { return testenv::run(getLoyaltyOffers()); },
         pair(), ok},
        {"billOffer", "get_bill_amt_offer_data", Reply::json(ok), [] { return testenv::run(billOffer()); }, pair(), ok},
        {"getRoundingInfo", "sync_data", Reply::json(ok), [] { return testenv::run(getRoundingInfo()); },
         pairWith({{"cashier_id", "w3"}, {"last_updated", "2026-02-01 08:00:00"}}), ok},
        {"getItemsDelta first page", "get_items_delta", Reply::json(page),
         [] { return testenv::run(getItemsDelta(1, "")); },
         pairWith({{"updated_since", ""}, {"page", "1"}, {"limit", "400"}}), page},
        {"getItemsDelta later page", "get_items_delta", Reply::json(page),
         [] { return testenv::run(getItemsDelta(12, "2026-01-01 00:00:00")); },
         pairWith({{"updated_since", "2026-01-01 00:00:00"}, {"page", "12"}, {"limit", "400"}}), page},
        {"searchItem", "search_item_data", Reply::json(ok), [] { return testenv::run(searchItem("tea & co")); },
         pairWith({{"search_str", "tea & co"}}), ok},
        {"getItemByBarcodeServer refused, unchanged", "get_item_by_barcode", Reply::json({{"success", 0}}),
         [] { return testenv::run(getItemByBarcodeServer("890123")); }, pairWith({{"barcode", "890123"}}),
         {{"success", 0}}},
        {"getItemBatch", "get_items_batch_list_with_qty", Reply::json(list),
         [&] { return testenv::run(getItemBatch("41", ctx)); }, pairWith({{"item_id", "41"}}), list, shown},
        {"addDemoData", "test_add_demo_data", Reply::json({{"success", 0}}),
         [&] { return testenv::run(addDemoData(ctx)); }, pair(), {{"success", 0}}, shown},
        {"addDemoData list reply", "test_add_demo_data", Reply::raw("[]"),
         [&] { return testenv::run(addDemoData(ctx)); }, pair(), Json::object(), shown},
        {"getDishes failed, quiet", "get_all_dish_modifier_new", Reply::html(500),
         [] { return testenv::run(getDishes()); }, pair(), api::failed()},
    };
    // A wrong request count makes runCases return early, skipping the remaining rows, but this
    // test still goes on to the next block.
    runCases(cases);

    // After a sign-out empties the sync time, it goes as empty text.
    KeyConst::saveString("updatetime", std::nullopt);
    // The field must stay in the form with an empty value rather than be dropped.
    runCases({{"getRoundingInfo after sign-out", "sync_data", Reply::json(ok),
               [] { return testenv::run(getRoundingInfo()); },
               pairWith({{"cashier_id", "w3"}, {"last_updated", ""}}), ok}});
}

// Contrasts a routine that reports nothing with two that take a screen and report the lost
// connection; the returned value is the same for each.
TEST_F(CuisineDishApiTest, OfflineOnlyTheCheckedRoutinesShowTheNoNetworkToast)
{
    using namespace cuisineDishAPI;
    net.setOffline();
    EXPECT_EQ(testenv::run(getDishes()), api::noNetwork());
    EXPECT_EQ(feedback.kinds(), Kinds{});
    EXPECT_EQ(testenv::run(getItemBatch("41", &screen)), api::noNetwork());
    // The dialog closes before the one toast.
    EXPECT_EQ(feedback.kinds(), (Kinds{"progress", "hide", "toast"}));
    EXPECT_EQ(feedback.toasts(), (std::vector<QString>{noNet()}));
    // The recorder accumulates events, so without this the next comparison would see the earlier
    // three as well.
    feedback.events.clear();
    EXPECT_EQ(testenv::run(addDemoData(&screen)), api::noNetwork());
    EXPECT_EQ(feedback.kinds(), (Kinds{"progress", "hide", "toast"}));
    // Covers the three calls above: none of them may even open a connection.
    EXPECT_EQ(server.connectionCount(), 0);
}

} // namespace
