/*
 * Checks that the master-data routines (categories, items, variations, taxes, payment types,
 * income and expense categories, cashiers) send the right request and map the reply. A table row
 * pairs an endpoint and a prepared reply with a lambda calling one routine, then gives the
 * expected form fields or JSON body, the expected result and the expected feedback kinds. The
 * table goes to runCases, which comes with the fixture base from the shared table header. A
 * separate test switches the network off and checks that a delete stops before any connection is
 * opened.
 */
#include "apis/master_api.h"

#include "endpoint_table.h"

using namespace apitable;

namespace {

// Adds nothing to its base. The separate type gives these tests a suite name of their own, and
// GoogleTest requires the tests of one suite to share one fixture class.
class MasterApiTest : public ApiTableTest {};

// Leading fields shared by the insertItem and updateItem rows, in the order expected. The taxed
// row overwrites one entry by its index, so a field added or removed before sold_by means changing
// that index too.
Fields itemHead()
{
    // Neither form in the test sets an opening stock, and in_stock is expected as an empty field,
    // not left out. The item_type value is not among the form's members either.
    return idPair({{"dish_name", "Rice"}, {"item_type", "composite_item"}, {"cuisine_id", "4"},
                   {"composite_item_track_stock", "true"}, {"barcode_no", "890"}, {"batch_no", "B1"},
                   {"prodct_no", "P1"}, {"description", "d"}, {"modifier_cat_id", "1,2"}, {"price", "60"},
                   {"in_stock", ""}, {"low_stock", "5"}, {"sold_by", "weight"}, {"costing_price", "40"}});
}
// Takes the first list by value, so appending leaves the caller's list untouched. Nothing is
// merged: a key present in both lists would stand twice in the result, in the order a, then b.
Fields plus(Fields a, const Fields &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The lambdas capture by reference and run no earlier than runCases. The forms must therefore stay
// alive and unchanged from the building of the table to the end of the test.
TEST_F(MasterApiTest, EachRoutineSendsItsFieldsAndMapsItsReply)
{
    using namespace dataAPI;
    // Serves as the server's reply and as the expected result, so a row using it for both shows
    // that the routine hands a JSON object back unchanged.
    const Json ok = {{"success", 1}, {"msg", "Saved"}};
    // Leaves mrp and brand unset and taxIds empty. On insert none of these is expected in the
    // form, and item_pricing is missing too although itemPricing is "inclusive": the pricing
    // travels with the taxes. On update tax_id, item_pricing, mrp and brand are expected even so,
    // the empty ones as empty text.
    dataAPI::ItemForm byWeight{.name = "Rice", .categoryId = "4", .trackStock = "true", .barcode = "890",
                               .batchNo = "B1", .productNo = "P1", .description = "d", .modifierCategoryIds = "1,2",
                               .price = "60", .lowStock = "5", .soldBy = "weight", .purchasedUnitId = "u1",
                               .usedUnitId = "u2", .defaultSaleValue = "0.5", .costingPrice = "40",
                               .taxIds = "", .itemPricing = "inclusive", .hsnNo = "1006"};
    // Keeps the unit ids and default sale value copied from byWeight. The taxed row expects none
    // of them, which shows that it is soldBy, not the presence of the values, that decides whether
    // they are sent.
    dataAPI::ItemForm taxed = byWeight;
    taxed.soldBy = "each";
    taxed.taxIds = "t1,t2";
    taxed.brand = "Acme";
    taxed.mrp = "70";
    Fields taxedHead = itemHead();
    // Index 14 is sold_by: idPair puts two pairs in front, dish_name is then 2, and counting on
    // gives price 11, in_stock 12, low_stock 13 and sold_by 14.
    taxedHead[14].second = "each";
    // Expected at the very end of both weight rows: after hsn_no on insert, after brand on update.
    const Fields weight{{"purchased_unit_id", "u1"}, {"used_unit_id", "u2"}, {"default_sale_value", "0.5"}};
    // Rows with a trailing Json expect a JSON body and no form fields. Change routines that get
    // something other than an object, such as "[]", "[1]" or a bare string, are expected to return
    // an empty object, while getUnits hands its array back as it came.
    const std::vector<Case> cases = {
        {"addCategory", "add_category", Reply::json(ok), [&] { return testenv::run(addCategory("Soup", "", "", ctx)); },
         idPair({{"cuisine_name", "Soup"}, {"item_pricing", ""}, {"tax_id", ""}}), ok, kProgress},
        {"editCategory", "update_category", Reply::json(ok),
         [&] { return testenv::run(editCategory("Soup", "exclusive", "t1", "9", ctx)); },
         idPair({{"cuisine_name", "Soup"}, {"item_pricing", "exclusive"}, {"tax_id", "t1"}, {"id", "9"}}), ok,
         kProgress},
        {"deleteCategory list reply", "delete_category", Reply::raw("[]"),
         [&] { return testenv::run(deleteCategory("9", ctx)); }, idPair({{"id", "9"}}), Json::object(), kProgress},
        {"insertItem by weight, no mrp, brand, tax", "add_item", Reply::json(ok),
         [&] { return testenv::run(insertItem(byWeight, ctx)); }, plus(plus(itemHead(), {{"hsn_no", "1006"}}), weight),
         ok, kProgress},
        {"insertItem taxed, mrp and brand", "add_item", Reply::json(ok),
         [&] { return testenv::run(insertItem(taxed, ctx)); },
         plus(taxedHead, {{"hsn_no", "1006"}, {"mrp", "70"}, {"brand", "Acme"}, {"tax_id", "t1,t2"},
                          {"item_pricing", "inclusive"}}),
         ok, kProgress},
        // An edit sends the MRP and brand even when empty: a cleared one is cleared.
        {"updateItem empty taxes, mrp and brand still sent", "update_item", Reply::json(ok),
         [&] { return testenv::run(updateItem("77", byWeight, ctx)); },
         plus(plus(itemHead(), {{"id", "77"}, {"tax_id", ""}, {"item_pricing", "inclusive"}, {"hsn_no", "1006"},
                                {"mrp", ""}, {"brand", ""}}),
              weight),
         ok, kProgress},
        {"deleteItem", "delete_item", Reply::json(ok), [&] { return testenv::run(deleteItem("77", ctx)); },
         idPair({{"id", "77"}}), ok, kProgress},
        {"insertRetailVariantItem defaults", "add_item", Reply::json(ok),
         [&] { return testenv::run(insertRetailVariantItem("4", "Shirt", "300", "false", {.parentId = QString("")})); },
         idPair({{"dish_name", "Shirt"}, {"item_type", "composite_item"}, {"cuisine_id", "4"},
                 {"composite_item_track_stock", "false"}, {"sold_by", "each"}, {"price", "300"}, {"in_stock", "0"},
                 {"low_stock", "0"}, {"barcode_no", ""}, {"hsn_no", ""}, {"brand", ""}, {"attr_size", ""},
                 {"attr_color", ""}}),
         ok, kQuiet},
        {"insertRetailVariantItem variant", "add_item", Reply::json(ok),
         [&] {
             // A parentId of "55" adds parent_id as the last field, while the empty one in the row
             // before adds none. Stock not given falls back to "0", as low_stock still does here.
             return testenv::run(insertRetailVariantItem(
                 "4", "Shirt M Red", "300", "true",
                 {.inStock = "3", .attrSize = "M", .attrColor = "Red", .parentId = QString("55")}));
         },
         idPair({{"dish_name", "Shirt M Red"}, {"item_type", "composite_item"}, {"cuisine_id", "4"},
                 {"composite_item_track_stock", "true"}, {"sold_by", "each"}, {"price", "300"}, {"in_stock", "3"},
                 {"low_stock", "0"}, {"barcode_no", ""}, {"hsn_no", ""}, {"brand", ""}, {"attr_size", "M"},
                 {"attr_color", "Red"}, {"parent_id", "55"}}),
         ok, kQuiet},
        {"getUnits empty body", "get_all_units", Reply::json(Json::array({{{"id", 1}}})),
         [&] { return testenv::run(getUnits()); }, {}, Json::array({{{"id", 1}}}), kQuiet},
        {"insertVariation", "add_variation_new", Reply::json(ok),
         [&] { return testenv::run(insertVariation(Json{{"category_name", "Size"}, {"restaurant_id", "12"}}, ctx)); },
         {}, ok, kProgress, Json{{"category_name", "Size"}, {"restaurant_id", "12"}}},
        {"updateVariation", "update_variation_new", Reply::raw("\"x\""),
         [&] { return testenv::run(updateVariation(Json{{"id", "3"}}, ctx)); }, {}, Json::object(), kProgress,
         Json{{"id", "3"}}},
        {"insertTax", "add_taxes", Reply::json(ok),
         [&] { return testenv::run(insertTax("GST", "5", "exclusive", ctx, "gst")); },
         {{"name", "GST"}, {"percentage", "5"}, {"item_pricing", "exclusive"}, {"tax_type", "gst"}}, ok, kProgress},
        {"updateTax", "update_taxes", Reply::json(ok),
         [&] { return testenv::run(updateTax("GST", "12", "inclusive", "t1", ctx)); },
         {{"id", "t1"}, {"name", "GST"}, {"percentage", "12"}, {"item_pricing", "inclusive"}}, ok, kProgress},
        {"insertPT", "add_payment_type", Reply::json(ok), [&] { return testenv::run(insertPT("UPI", ctx)); },
         idPair({{"pay_mode_type", "UPI"}}), ok, kProgress},
        {"updatePT", "update_payment_type", Reply::json(ok), [&] { return testenv::run(updatePT("UPI", "6", ctx)); },
         idPair({{"pay_mode_type", "UPI"}, {"id", "6"}}), ok, kProgress},
        {"deletePT", "delete_payment_type", Reply::json(ok), [&] { return testenv::run(deletePT("6", ctx)); },
         idPair({{"id", "6"}}), ok, kProgress},
        {"addIECategory", "add_income_expense_category", Reply::json(ok),
         [&] { return testenv::run(addIECategory("Rent", "active", ctx)); },
         {{"category_name", "Rent"}, {"status", "active"}}, ok, kProgress},
        {"editIECategory", "update_income_expense_category", Reply::json(ok),
         [&] { return testenv::run(editIECategory("Rent", "inactive", "2", ctx)); },
         {{"category_name", "Rent"}, {"status", "inactive"}, {"id", "2"}}, ok, kProgress},
        {"deleteIECategory", "delete_income_expense_category", Reply::json(ok),
         [&] { return testenv::run(deleteIECategory("2", ctx)); }, {{"id", "2"}}, ok, kProgress},
        {"cashFlowList", "get_income_expense", Reply::json(ok), [&] { return testenv::run(adminAPI::cashFlowList()); },
         idPair({{"cat_id", ""}, {"type", "dr"}}), ok, kQuiet},
        {"addMember list reply", "add_new_cashier", Reply::raw("[1]"),
         [&] { return testenv::run(addMember("pw", "cashier", "Ann B", "Main St", "555", ctx)); },
         idPair({{"username", "mmm"}, {"password", "pw"}, {"role", "cashier"}, {"full_name", "Ann B"},
                 {"address", "Main St"}, {"phone_no", "555"}}),
         Json::object(), kProgress},
        {"cashierAction stock", "cashier_action", Reply::json(ok),
         [&] { return testenv::run(cashierAction(ctx, "stock_add", "77", std::nullopt, QString("4"))); },
         idPair({{"user_id", "w3"}, {"action", "stock_add"}, {"item_id", "77"}, {"stock", "4"}}), ok, kProgress},
        {"cashierAction neither", "cashier_action", Reply::json(ok),
         [&] { return testenv::run(cashierAction(ctx, "price_update", "77")); },
         idPair({{"user_id", "w3"}, {"action", "price_update"}, {"item_id", "77"}}), ok, kProgress},
        {"getDataCount", "get_count", Reply::json({{"data_added", "no"}}), [&] { return testenv::run(getDataCount()); },
         idPair({}), {{"data_added", "no"}}, kQuiet},
        {"getNoticeBoard failed", "get_notice_board_data", Reply::html(500),
         [&] { return testenv::run(getNoticeBoard(ctx)); }, idPair({}), api::failed(), kProgressToast},
    };
    // Nothing has been called up to this point; the routines run inside this call.
    runCases(cases);
}

// A change made without a network still opens and closes its progress display before the toast
// appears, so the user is not left with a progress display over the message.
TEST_F(MasterApiTest, OfflineDeleteClosesProgressThenToasts)
{
    net.setOffline();
    EXPECT_EQ(testenv::run(dataAPI::deletePT("6", ctx)), api::noNetwork());
    // The same kinds are expected for getNoticeBoard after an HTTP 500, so they cannot tell the
    // two failures apart. The toast text checked next does that.
    EXPECT_EQ(feedback.kinds(), kProgressToast);
    EXPECT_EQ(feedback.toasts(), std::vector<QString>{noNet()});
    // Zero connections shows that the routine gave up before opening a socket, and that its result
    // does not stem from a failed connect.
    EXPECT_EQ(server.connectionCount(), 0);
}

} // namespace
