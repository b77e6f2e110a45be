/*
 * Checks the stock routines in two groups: those that post a caller's document as a JSON body, and
 * those that build form fields from their arguments. Both groups go through runCases, which needs
 * the expected request, result and feedback of each row. Routines given a widget are expected to
 * show progress and hide it again, while those called without one stay quiet even when they fail.
 * The last test repeats one routine of each kind offline.
 */
#include "apis/cuisine_dish_api_stock.h"

#include "endpoint_cases.h"

using namespace endpointcases;

namespace {

class StockApiTest : public EndpointTest {};

// The same doc serves as argument and as expected body, so a routine that added, dropped or
// rewrote a field would not match.
TEST_F(StockApiTest, DocumentsGoUnchangedAsJson)
{
    using namespace cuisineDishAPI;
    QWidget *ctx = &screen;
    // Already holds its restaurant_id, as these routines are not expected to add one. The fraction
    // 2.5 and the note "a&b=c" would suffer if the document were converted to integers or sent as
    // unencoded form text.
    const Json doc = Json::parse(
        R"({"restaurant_id":"12","items":[{"item_id":"41","qty":2.5,"unit_id":"3"}],"stock_date":"2026-03-01","note":"a&b=c"})");
    const Kinds shown = {"progress", "hide"};
    const Json ok = {{"status", 200}};
    using Routine = QCoro::Task<Json> (*)(Json, QWidget *);
    // Pairs each endpoint with its function, as the two names often differ: transfer_item posts to
    // transfer_item_stock and auditStockSend to add_end_day_stock. The shared signature lets one
    // loop cover them all.
    const std::vector<std::pair<QString, Routine>> routines = {
        {"add_stock", add_stock},
        {"add_item_purchase_order", add_stock_supplier},
        {"transfer_item_stock", transfer_item},
        {"transfer_recipe_stock", transfer_recipe},
        {"damage_minus_stock", damage_item},
        {"damage_minus_recipe_stock", damage_recipe},
        {"reconcile_item_stock", reconcile_item},
        {"reconcile_recipe_stock", reconcile_recipe},
        {"add_end_day_stock", auditStockSend},
        {"purchase_recipe_item", purchase_recipe},
        {"add_recipe_purchase_order", purchase_recipe_supplier},
    };
    std::vector<Case> cases;
    // The lambdas are called after the loop has ended, so each copies its own function pointer,
    // while doc and ctx outlive the loop and can be captured by reference. All these rows share
    // the label "document"; the endpoint tells them apart.
    for (const auto &[endpoint, routine] : routines)
        cases.push_back({"document", endpoint, Reply::json(ok), [&, routine] { return testenv::run(routine(doc, ctx)); },
                         {}, ok, shown, "POST", true, doc});
    // A refusal by "status" never toasts; 102 does.
    cases.push_back({"transfer refused", "transfer_item_stock",
                     Reply::json({{"status", 400}, {"message", "no stock"}}),
                     [&] { return testenv::run(transfer_item(doc, ctx)); }, {},
                     {{"status", 400}, {"message", "no stock"}}, shown, "POST", true, doc});
    // After an HTTP 500 the expected result is unknownOutcome(), whereas getSuppliers in the next
    // test expects failed() for the same status. The result therefore depends on the routine and
    // not on the HTTP code alone.
    cases.push_back({"add_stock failed", "add_stock", Reply::html(500),
                     [&] { return testenv::run(add_stock(doc, ctx)); }, {}, api::unknownOutcome(),
                     {"progress", "hide", "toast"}, "POST", true, doc});
    // Takes no widget, so the expected feedback is empty, unlike the rows above.
    cases.push_back({"sendAcceptPO quiet", "accept_po_items", Reply::json({{"success", 1}, {"grn_no", "G7"}}),
                     [&] { return testenv::run(sendAcceptPO(doc)); }, {}, {{"success", 1}, {"grn_no", "G7"}}, {},
                     "POST", true, doc});
    runCases(cases);
}

// Covers the routines that take plain arguments or none, and hand the reply back as it came.
TEST_F(StockApiTest, FormRoutinesSendTheirFields)
{
    using namespace cuisineDishAPI;
    QWidget *ctx = &screen;
    const Json ok = {{"success", 1}};
    const Json list = Json::array({{{"id", "1"}}});
    const Kinds shown = {"progress", "hide"};
    // The arguments of damage_item_receipe are nearly all strings, so swapped ones would still
    // compile; the distinct values, such as qty "2" and unit_id "3", reveal a mix-up. Its modifier
    // list "5,6" stays one field. The transfer lookups send the own outlet "12" as the source and
    // the argument "30" as the target. getLocations and getSuppliers are expected to send no
    // fields at all.
    const std::vector<Case> cases = {
        {"poList", "po_list", Reply::json(list),
         [] { return testenv::run(poList("2026-02-01", "2026-02-28", "all", "item")); },
         pairWith({{"startdate", "2026-02-01"}, {"enddate", "2026-02-28"}, {"status", "all"}, {"stock_type", "item"}}),
         list},
        {"poDetail", "po_detail", Reply::json(ok), [] { return testenv::run(poDetail("77")); },
         pairWith({{"purchase_order_id", "77"}}), ok},
        {"poDispatch", "po_dispatch_data", Reply::json(ok), [] { return testenv::run(poDispatch("77")); },
         pairWith({{"purchase_order_id", "77"}}), ok},
        {"deleteStockReq", "stock_request_delete", Reply::json(ok), [] { return testenv::run(deleteStockReq("77", "9")); },
         pairWith({{"purchase_order_id", "77"}, {"purchase_detail_id", "9"}}), ok},
        {"damage_item_receipe", "item_wise_recipe_consumption", Reply::json(ok),
         [&] { return testenv::run(damage_item_receipe("2026-03-01", "41", "2", "3", "spilt", "5,6", ctx)); },
         pairWith({{"consumption_date", "2026-03-01"},
                   {"item_id", "41"},
                   {"qty", "2"},
                   {"unit_id", "3"},
                   {"stock_comment", "spilt"},
                   {"modifier_id", "5,6"}}),
         ok, shown},
        {"getCatInventoryItem", "get_inventory_item_category_wise", Reply::json(list),
         [] { return testenv::run(getCatInventoryItem()); }, pair(), list},
        {"getInventoryItem", "get_inventory_item", Reply::json(list), [] { return testenv::run(getInventoryItem()); },
         pair(), list},
        {"get_recipe_item", "get_recipe_item", Reply::json(list), [] { return testenv::run(get_recipe_item()); }, pair(),
         list},
        {"getItems", "get_item_list_for_recipe_consumption", Reply::json(list), [] { return testenv::run(getItems()); },
         pair(), list},
        {"getOutletsItem", "get_outlet_for_item_stock_transfer", Reply::json(list),
         [] { return testenv::run(getOutletsItem()); }, pair(), list},
        {"getOutletsRecipe", "get_outlet_for_recipe_stock_transfer", Reply::json(list),
         [] { return testenv::run(getOutletsRecipe()); }, pair(), list},
        {"getStockItem", "get_transfer_item", Reply::json(list), [] { return testenv::run(getStockItem("30")); },
         {{"transfer_from_outlet", "12"}, {"transfer_to_outlet", "30"}}, list},
        {"getStockRecipe", "get_transfer_recipe_item", Reply::json(list), [] { return testenv::run(getStockRecipe("30")); },
         {{"transfer_from_outlet", "12"}, {"transfer_to_outlet", "30"}}, list},
        {"getLocations empty body", "get_warehouse_outlet_list", Reply::json(list),
         [] { return testenv::run(getLocations()); }, {}, list},
        {"getSuppliers empty body", "get_supplier_list", Reply::json(list),
         [&] { return testenv::run(getSuppliers(ctx)); }, {}, list, shown},
        {"getSuppliers failed", "get_supplier_list", Reply::html(500), [&] { return testenv::run(getSuppliers(ctx)); },
         {}, api::failed(), {"progress", "hide", "toast"}},
        {"getBatches", "get_item_wise_batch_list", Reply::json(list), [&] { return testenv::run(getBatches("41", ctx)); },
         pairWith({{"item_id", "41"}}), list, shown},
        {"getExpiryStock", "expiry_date_wise_item_stock_list", Reply::json(list),
         [] { return testenv::run(getExpiryStock()); }, pair(), list},
        {"getLowStock failed, quiet", "low_stock_item_list", Reply::html(404), [] { return testenv::run(getLowStock()); },
         pair(), api::failed()},
    };
    runCases(cases);
}

// Both calls return the same noNetwork() value; the difference lies in what the user sees.
TEST_F(StockApiTest, OfflineNoDocumentLeavesAndOnlyCheckedRoutinesToast)
{
    using namespace cuisineDishAPI;
    net.setOffline();
    EXPECT_EQ(testenv::run(sendAcceptPO(Json::object())), api::noNetwork());
    // Has to come before damage_item, whose events land in the same list; afterwards it could no
    // longer show that sendAcceptPO was silent.
    EXPECT_EQ(feedback.kinds(), Kinds{});
    EXPECT_EQ(testenv::run(damage_item(Json::object(), &screen)), api::noNetwork());
    // Progress is shown and hidden even though nothing is sent, so the indicator does not stay on
    // screen after an offline attempt.
    EXPECT_EQ(feedback.kinds(), (Kinds{"progress", "hide", "toast"}));
    EXPECT_EQ(feedback.toasts(), (std::vector<QString>{noNet()}));
    // Covers both calls: neither document opened a connection.
    EXPECT_EQ(server.connectionCount(), 0);
}

} // namespace
