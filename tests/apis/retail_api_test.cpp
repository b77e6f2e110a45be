/*
 * Checks the retail API calls against the test server. A table pairs a routine with the reply it
 * gets, the form it must send and the value it must return, and runCases plays it through. The
 * fixture holds the server, feedback and network state that the later checks clear or change
 * first. No row lists user feedback, not even the one answered with HTTP 500, and none of these
 * routines takes a screen argument.
 */
#include "apis/retail_api.h"

#include "endpoint_cases.h"

using namespace endpointcases;

namespace {

class RetailApiTest : public EndpointTest {};

TEST_F(RetailApiTest, EachRoutineSendsTheIdentityThenItsFields)
{
    using namespace retailAPI;
    const Json ok = {{"success", 1}};
    const QDate from(2026, 1, 1), to(2026, 1, 31);
    // QDate arguments are expected as year-month-day with zero padding, so 1 January 2026 becomes
    // 2026-01-01. The seven period reports share this form.
    const Fields range = pairWith({{"from_date", "2026-01-01"}, {"to_date", "2026-01-31"}});
    Json purchaseReturn = Json::object();
    purchaseReturn["supplier_id"] = "5";
    purchaseReturn["supplier_name"] = "Acme";
    // The item list is text that holds JSON, not a nested array, and must reach the server
    // unchanged. Its line works out as 2 x 10.5 = 21, which matches total_amount.
    purchaseReturn["items_json"] = R"([{"dish_id":"41","item_name":"Tea","qty":2,"cost":10.5,"amount":21}])";
    purchaseReturn["total_amount"] = "21.00";
    purchaseReturn["reason"] = "damaged";
    purchaseReturn["user_id"] = "u9";
    Json payment = Json::object();
    payment["supplier_id"] = "5";
    payment["debit"] = "100.00";
    payment["ref_type"] = "payment";
    payment["pay_mode"] = "cash";
    // supplier_id is the number 5 here, not the text "5", for the request below that must not be
    // sent.
    Json notText = Json::object();
    notText["supplier_id"] = 5;
    // Numbers go out as text, so order 1523 is sent as "1523". Some fields are sent although the
    // call does not name them: an empty order_no for getOrderReturns and a max_qty of 0 for
    // deadStockReport. An empty map adds nothing to the identity fields. A reply with success 0 is
    // returned as it came, not turned into a failure.
    const std::vector<Case> cases = {
        {"lookupMasterItem", "lookup_master_item",
         Reply::json({{"success", 1}, {"item", {{"name", "Tea"}, {"hsn", "0902"}}}}),
         [] { return testenv::run(lookupMasterItem("8901234567890")); }, pairWith({{"barcode", "8901234567890"}}),
         {{"success", 1}, {"item", {{"name", "Tea"}, {"hsn", "0902"}}}}},
        {"generateBarcode", "generate_barcode", Reply::json({{"success", 1}, {"barcode", "200001"}}),
         [] { return testenv::run(generateBarcode()); }, pair(), {{"success", 1}, {"barcode", "200001"}}},
        {"createPurchaseReturn", "create_purchase_return", Reply::json({{"success", 1}, {"debit_note_no", "DN-3"}}),
         [&] { return testenv::run(createPurchaseReturn(purchaseReturn)); },
         pairWith({{"supplier_id", "5"},
                   {"supplier_name", "Acme"},
                   {"items_json", R"([{"dish_id":"41","item_name":"Tea","qty":2,"cost":10.5,"amount":21}])"},
                   {"total_amount", "21.00"},
                   {"reason", "damaged"},
                   {"user_id", "u9"}}),
         {{"success", 1}, {"debit_note_no", "DN-3"}}},
        {"createPurchaseReturn empty map", "create_purchase_return", Reply::json(ok),
         [] { return testenv::run(createPurchaseReturn(Json::object())); }, pair(), ok},
        {"getSupplierStatement", "get_supplier_statement", Reply::json(ok),
         [] { return testenv::run(getSupplierStatement("5")); }, pairWith({{"supplier_id", "5"}}), ok},
        {"addSupplierLedgerEntry", "add_supplier_ledger_entry", Reply::json({{"success", 0}, {"message", "no"}}),
         [&] { return testenv::run(addSupplierLedgerEntry(payment)); },
         pairWith({{"supplier_id", "5"}, {"debit", "100.00"}, {"ref_type", "payment"}, {"pay_mode", "cash"}}),
         {{"success", 0}, {"message", "no"}}},
        {"getOrderReturns", "get_order_returns", Reply::json({{"returned", {{"41", 1}}}}),
         [] { return testenv::run(getOrderReturns(1523)); }, pairWith({{"order_id", "1523"}, {"order_no", ""}}),
         {{"returned", {{"41", 1}}}}},
        {"brandWiseReport", "brand_wise_report", Reply::json(ok), [&] { return testenv::run(brandWiseReport(from, to)); },
         range, ok},
        {"grnReport", "grn_report", Reply::json(ok), [&] { return testenv::run(grnReport(from, to)); }, range, ok},
        {"gstSummaryReport", "gst_summary_report", Reply::json(ok),
         [&] { return testenv::run(gstSummaryReport(from, to)); }, range, ok},
        {"gstInputReport", "gst_input_report", Reply::json(ok), [&] { return testenv::run(gstInputReport(from, to)); },
         range, ok},
        {"profitMarginReport", "profit_margin_report", Reply::json(ok),
         [&] { return testenv::run(profitMarginReport(from, to)); }, range, ok},
        {"purchaseReturnsReport", "purchase_returns_report", Reply::json(ok),
         [&] { return testenv::run(purchaseReturnsReport(from, to)); }, range, ok},
        {"saleReturnsReport", "sale_returns_report", Reply::json(ok),
         [&] { return testenv::run(saleReturnsReport(from, to)); }, range, ok},
        {"deadStockReport", "dead_stock_report", Reply::json(ok), [] { return testenv::run(deadStockReport(90)); },
         pairWith({{"days", "90"}, {"max_qty", "0"}}), ok},
        {"lowStockReport", "low_stock_report", Reply::json(ok), [] { return testenv::run(lowStockReport()); }, pair(),
         ok},
        {"walletLiabilityReport failed, quiet", "wallet_liability_report", Reply::html(500),
         [] { return testenv::run(walletLiabilityReport()); }, pair(), api::failed()},
    };
    runCases(cases);

    // A value that is not a text fails the request before anything is sent.
    server.clearRequests();
    EXPECT_EQ(testenv::run(createPurchaseReturn(notText)), api::failed());
    // This means something because the list was cleared after the table ran; otherwise the
    // requests of the table could still be in it.
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(feedback.kinds(), Kinds{});
}

// Covers three shapes of call offline: a text argument, a number and a JSON map. They must
// complete with api::noNetwork() and leave no feedback.
TEST_F(RetailApiTest, OfflineEveryRoutineCompletesWith101AndShowsNothing)
{
    using namespace retailAPI;
    net.setOffline();
    EXPECT_EQ(testenv::run(lookupMasterItem("1")), api::noNetwork());
    EXPECT_EQ(testenv::run(deadStockReport(30)), api::noNetwork());
    EXPECT_EQ(testenv::run(createPurchaseReturn(Json::object())), api::noNetwork());
    EXPECT_EQ(feedback.kinds(), Kinds{});
    // Zero connections shows that the calls end before they reach the server.
    EXPECT_EQ(server.connectionCount(), 0);
}

} // namespace
