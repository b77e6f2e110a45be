/*
 * Checks how master data records move between server JSON and database rows, in both directions
 * and across the two. Most cases are table entries holding a label, a conversion, an input and the
 * expected text, with "THROW" standing for a refused read; runJson and runRows take these tables.
 * Rows are compared through rowText, where quoted values are text, a # marks a whole number and a
 * bare NULL is a null column. The later tests cover rules that a plain round trip does not show,
 * such as changed column names, rewritten offer types and defaults that exist in the row but not
 * in the record.
 */
#include "model/master_records.h"
#include "record_cases.h"

#include <gtest/gtest.h>

using namespace recordcases;

namespace {

TEST(MasterRecords, JsonRoundTrip)
{
    // Members that are absent from the input come out as JSON null. A list of ids is kept as its
    // JSON text, so [1,2] becomes "[1,2]", which differs from the usual "1,2".
    auto group = [](const Json &j) { return CuisineGroupPojo::fromJson(j).toJson(); };
    // In the discount cases an empty minimum_loyalty_balance stays "" and does not become null.
    // Numeric ids and amounts turn into text, yet discount_percentage must already be text: 10
    // without quotes is refused.
    auto disc = [](const Json &j) { return DiscountPojo::fromJson(j).toJson(); };
    auto time = [](const Json &j) { return TimeGroupPojo::fromJson(j).toJson(); };
    auto unit = [](const Json &j) { return UnitPojo::fromJson(j).toJson(); };
    auto cmt = [](const Json &j) { return ItemCmtPojo::fromJson(j).toJson(); };
    // This conversion ends in a row, and the row text is wrapped in Json, which is why the
    // expected values are quoted JSON strings. item_pricing and tax_id do not reach the row, but
    // an object in item_pricing still fails the read. The timing_group_id column is left out when
    // the member is absent, and is not written as NULL.
    auto cuisine = [](const Json &j) { return Json(rowText(CuisinePojo::fromJson(j).toMap())); };
    // An absent or empty per_charge is stored as '0', and an absent or empty fc_wallet_type as
    // 'no'. An absent is_rounding_on becomes the text 'null', not a NULL column.
    auto pay = [](const Json &j) { return Json(rowText(PaymentMode::fromJson(j).toMap())); };
    runJson({
        {"category group", group, R"({"id":3,"name":"Food","category_id":"1,2"})", R"({"id":"3","name":"Food","category_id":"1,2"})"},
        {"category group, ids as a list", group, R"({"id":"3","category_id":[1,2]})", R"({"id":"3","name":null,"category_id":"[1,2]"})"},
        {"discount", disc,
         R"({"id":9,"name":"Happy hour","discount_type":"percentage","discount_percentage":"10","discount_amt":"0","bill_amt":"500",)"
         R"("item_id":"1,2","type":"bill_amt_wise","max_amt_discount":100,"minimum_loyalty_balance":"","timing_group_id":4})",
         R"({"id":"9","name":"Happy hour","discount_type":"percentage","discount_percentage":"10","discount_amt":"0","bill_amt":"500",)"
         R"("item_id":"1,2","max_amt_discount":"100","type":"bill_amt_wise","minimum_loyalty_balance":"","timing_group_id":"4"})"},
        {"discount, optional members absent", disc, R"({"id":"9"})",
         R"({"id":"9","name":null,"discount_type":null,"discount_percentage":null,"discount_amt":null,"bill_amt":null,)"
         R"("item_id":null,"max_amt_discount":null,"type":null,"minimum_loyalty_balance":null,"timing_group_id":null})"},
        {"timing group", time,
         R"({"id":7,"name":"Lunch","description":"","start_time":"12:00:00","end_time":"15:00:00","occurrence_all_day":false,"occurrence_days":"1,2"})",
         R"({"id":"7","name":"Lunch","description":"","start_time":"12:00:00","end_time":"15:00:00","occurrence_all_day":"false","occurrence_days":"1,2"})"},
        {"unit", unit,
         R"({"purchased_unit_id":1,"purchased_unit_name":"Kilogram","purchased_unit_display_name":"kg","used_unit_id":2,)"
         R"("used_unit_name":"Gram","used_unit_display_name":"g","used_unit":"1000"})",
         R"({"purchased_unit_id":"1","purchased_unit_name":"Kilogram","purchased_unit_display_name":"kg","used_unit_id":"2",)"
         R"("used_unit_name":"Gram","used_unit_display_name":"g","used_unit":"1000"})"},
        {"comment", cmt, R"({"id":12,"comment":"No onion","sort_by":1,"status":"active"})",
         R"({"id":"12","comment":"No onion","sort_by":"1","status":"active"})"},
        {"category stored without a timing group", cuisine,
         R"({"cuisine_id":3,"cuisine_name":"Starters","cuisine_image":"s.png","item_pricing":"fixed","tax_id":"1"})",
         R"("cuisine_id='3'; cuisine_name='Starters'; cuisine_image='s.png'")"},
        {"category stored with a timing group", cuisine, R"({"cuisine_id":"3","timing_group_id":4})",
         R"("cuisine_id='3'; cuisine_name=NULL; cuisine_image=NULL; timing_group_id='4'")"},
        {"payment type without charge and wallet", pay, R"({"id":1,"type":"Cash","is_rounding_on":"on"})",
         R"("payment_type_id='1'; type='Cash'; is_rounding='on'; charge_per='0'; foodcout_wallet='no'")"},
        {"payment type with an empty wallet and no rounding member", pay,
         R"({"id":"2","type":"Card","per_charge":2.5,"fc_wallet_type":""})",
         R"("payment_type_id='2'; type='Card'; is_rounding='null'; charge_per='2.5'; foodcout_wallet='no'")"},
        {"food-court wallet", pay, R"({"id":"3","type":"Wallet","is_rounding_on":"off","per_charge":"","fc_wallet_type":"yes"})",
         R"("payment_type_id='3'; type='Wallet'; is_rounding='off'; charge_per='0'; foodcout_wallet='yes'")"},
        {"category name as a number", cuisine, R"({"cuisine_name":1})", "THROW"},
        {"category pricing as an object", cuisine, R"({"item_pricing":{}})", "THROW"},
        {"group name as a number", group, R"({"name":1})", "THROW"},
        {"discount percentage as a number", disc, R"({"discount_percentage":10})", "THROW"},
        {"timing start as a number", time, R"({"start_time":12})", "THROW"},
        {"unit name as a list", unit, R"({"used_unit_name":["g"]})", "THROW"},
        {"comment status as a flag", cmt, R"({"status":true})", "THROW"},
        {"wallet type as a flag", pay, R"({"fc_wallet_type":false})", "THROW"},
    });
}

TEST(MasterRecords, RowRoundTrip)
{
    // An empty timing_group_id column survives as '', while a row without that column gives a row
    // without it. The row's own id column is not carried over.
    auto cuisine = [](const RowMap &r) { return CuisinePojo::fromMap(r).toMap(); };
    // Missing max_amount, min_loyalty_bal and timing columns stay missing, whereas the other
    // missing discount columns come back as NULL.
    auto disc = [](const RowMap &r) { return DiscountPojo::fromMap(r).toMap(); };
    auto unit = [](const RowMap &r) { return UnitPojo::fromMap(r).toMap(); };
    // The comment key may be a whole number in the row and is returned as text, so 12 becomes
    // '12'. A NULL comment turns into the text 'null'.
    auto cmt = [](const RowMap &r) { return ItemCmtPojo::fromMap(r).toMap(); };
    // A NULL wallet becomes 'no' and a missing charge becomes '0'. A missing is_rounding comes
    // back as NULL here, while the JSON path yields the text 'null'.
    auto pay = [](const RowMap &r) { return PaymentMode::fromMap(r).toMap(); };
    // Column kinds are strict in the "THROW" entries: a cuisine_id of 3 stored as a number is
    // refused, although the comment key accepts one. Code that writes these rows must therefore
    // store text.
    runRows({
        {"category row with the column default", cuisine,
         {{"id", num(1)}, {"cuisine_id", txt("3")}, {"cuisine_name", txt("Starters")}, {"cuisine_image", txt("")}, {"timing_group_id", txt("")}},
         "cuisine_id='3'; cuisine_name='Starters'; cuisine_image=''; timing_group_id=''"},
        {"category row from before timing groups", cuisine, {{"cuisine_id", txt("3")}, {"cuisine_name", txt("S")}},
         "cuisine_id='3'; cuisine_name='S'; cuisine_image=NULL"},
        {"discount row", disc,
         {{"dis_id", txt("9")}, {"dis_name", txt("Happy")}, {"dis_per", txt("10")}, {"dis_val", txt("0")}, {"dis_type", txt("percentage")},
          {"bill_amount", txt("500")}, {"item_id", txt("")}, {"offer_type", txt("free_items")}, {"max_amount", txt("100")},
          {"min_loyalty_bal", txt("50")}, {"timing", txt("4")}},
         "dis_id='9'; dis_name='Happy'; dis_per='10'; dis_val='0'; dis_type='percentage'; bill_amount='500'; item_id=''; "
         "offer_type='free_items'; max_amount='100'; min_loyalty_bal='50'; timing='4'"},
        {"discount row without optional columns", disc, {{"dis_id", txt("9")}, {"offer_type", txt("Bill Amount")}},
         "dis_id='9'; dis_name=NULL; dis_per=NULL; dis_val=NULL; dis_type=NULL; bill_amount=NULL; item_id=NULL; offer_type='Bill Amount'"},
        {"unit row", unit,
         {{"purchase_id", txt("1")}, {"purchase_name", txt("Kilogram")}, {"purchase_sortname", txt("kg")}, {"use_id", txt("2")},
          {"use_name", txt("Gram")}, {"use_sortname", txt("g")}, {"unit_formula", txt("1000")}},
         "purchase_id='1'; purchase_name='Kilogram'; purchase_sortname='kg'; use_id='2'; use_name='Gram'; use_sortname='g'; unit_formula='1000'"},
        {"comment row with an integer key and NULL text", cmt, {{"id", num(12)}, {"comment", null}}, "id='12'; comment='null'"},
        {"comment row", cmt, {{"id", txt("3")}, {"comment", txt("No onion")}}, "id='3'; comment='No onion'"},
        {"payment row", pay,
         {{"payment_type_id", txt("1")}, {"type", txt("Cash")}, {"is_rounding", txt("on")}, {"charge_per", txt("0")}, {"foodcout_wallet", txt("no")}},
         "payment_type_id='1'; type='Cash'; is_rounding='on'; charge_per='0'; foodcout_wallet='no'"},
        {"payment row with NULL wallet", pay, {{"payment_type_id", txt("1")}, {"foodcout_wallet", null}},
         "payment_type_id='1'; type=NULL; is_rounding=NULL; charge_per='0'; foodcout_wallet='no'"},
        {"category id as a number", cuisine, {{"cuisine_id", num(3)}}, "THROW"},
        {"discount value as a real", disc, {{"dis_val", DbValue(2.5)}}, "THROW"},
        {"unit formula as a number", unit, {{"unit_formula", num(1000)}}, "THROW"},
        {"payment type as a number", pay, {{"type", num(1)}}, "THROW"},
    });
}

TEST(MasterRecords, JsonToRow)
{
    // The generic lambda accepts any record type that has a toMap, so one helper serves the
    // different types below.
    const auto row = [](auto record) { return rowText(record.toMap()); };
    EXPECT_EQ(row(CuisineGroupPojo::fromJson(Json::parse(R"({"id":3,"name":"Food","category_id":[1,2]})"))),
              "group_id='3'; group_name='Food'; cat_id='[1,2]'");
    // Numeric ids become text without rounding, so 2.5 is stored as '2.5'. The absent names give
    // NULL columns.
    EXPECT_EQ(row(UnitPojo::fromJson(Json::parse(R"({"purchased_unit_id":1,"used_unit_id":2.5,"used_unit":"1000"})"))),
              "purchase_id='1'; purchase_name=NULL; purchase_sortname=NULL; use_id='2.5'; use_name=NULL; use_sortname=NULL; "
              "unit_formula='1000'");
    // sort_by and status are read from the JSON but have no column in the row.
    EXPECT_EQ(row(ItemCmtPojo::fromJson(Json::parse(R"({"id":12,"comment":"No onion","sort_by":1,"status":"1"})"))),
              "id='12'; comment='No onion'");
    // Two similar members go to different columns: discount_type to dis_type and type to
    // offer_type. An empty max_amt_discount drops the max_amount column, while a null
    // timing_group_id is stored as the text 'null'.
    EXPECT_EQ(row(DiscountPojo::fromJson(Json::parse(
                  R"({"id":9,"name":"Free dessert","discount_type":"free_items","item_id":"4,5","type":"free_items",)"
                  R"("max_amt_discount":"","minimum_loyalty_balance":100,"timing_group_id":null})"))),
              "dis_id='9'; dis_name='Free dessert'; dis_per=NULL; dis_val=NULL; dis_type='free_items'; bill_amount=NULL; "
              "item_id='4,5'; offer_type='free_items'; min_loyalty_bal='100'; timing='null'");
}

// Going through a row does not preserve the JSON offer type: "bill_amt_wise" comes back as "Bill
// Amount", and so does a missing type. "free_items" passes unchanged. Code that compares the type
// must know whether the record came from JSON or from a row.
TEST(MasterRecords, DiscountOfferTypeAsStored)
{
    const auto stored = [](const char *json) {
        return DiscountPojo::fromMap(DiscountPojo::fromJson(Json::parse(json)).toMap());
    };
    EXPECT_EQ(stored(R"({"id":"1","type":"bill_amt_wise"})").type, OptText("Bill Amount"));
    EXPECT_EQ(stored(R"({"id":"1"})").type, OptText("Bill Amount"));
    EXPECT_EQ(stored(R"({"id":"1","type":"free_items"})").type, OptText("free_items"));
    // The empty maximum has no column in the row, so reading it back gives an unset optional and
    // not "".
    const DiscountPojo d = stored(R"({"id":"1","max_amt_discount":""})");
    EXPECT_FALSE(d.maxAmtDiscount);
    EXPECT_FALSE(d.freeItem);
}

// The row key is a whole number even when the JSON id is text, so 7 and "7" both give id=#7. An id
// that is not entirely a whole number is refused and not shortened: "7a" does not become 7.
TEST(MasterRecords, TimingGroupRowKey)
{
    const auto key = [](const char *json) { return rowText(TimeGroupPojo::fromJson(Json::parse(json)).toMap()); };
    // With the other members absent, all_day is the text 'null' while the remaining columns are
    // real NULLs.
    const std::string rest = "; name=NULL; description=NULL; start_time=NULL; end_time=NULL; all_day='null'; days=NULL";
    EXPECT_EQ(key(R"({"id":7})"), "id=#7" + rest);
    EXPECT_EQ(key(R"({"id":"7"})"), "id=#7" + rest);
    EXPECT_THROW(key(R"({"id":"7a"})"), RecordTypeError);
    EXPECT_THROW(key(R"({"id":7.5})"), RecordTypeError);
    EXPECT_THROW(key(R"({})"), RecordTypeError); // "null"
    // A record that was never filled has no id to convert, so toMap throws and does not write a
    // row without a key.
    TimeGroupPojo empty;
    EXPECT_THROW(empty.toMap(), RecordTypeError);
}

TEST(MasterRecords, PaymentModeDefaults)
{
    // The wallet default is already set in the record by fromJson, but a missing charge stays
    // unset there. The '0' seen in the row cases is supplied only by toMap.
    const PaymentMode p = PaymentMode::fromJson(Json::parse(R"({"id":1})"));
    EXPECT_EQ(p.fcWalletType, OptText("no"));
    EXPECT_FALSE(p.perCharge);
    EXPECT_EQ(p.isRoundingOn, OptText("null"));
    // An empty wallet column is treated like a missing one when reading a row, just as an empty
    // fc_wallet_type is in JSON.
    EXPECT_EQ(PaymentMode::fromMap({{"foodcout_wallet", txt("")}}).fcWalletType, OptText("no"));
    EXPECT_FALSE(ItemCmtPojo::fromJson(Json::parse(R"({"id":1})")).isSelected);
}

} // namespace
