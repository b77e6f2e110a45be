/*
 * Checks the option records of an item, which are modifiers, modifier categories, combo parts and
 * variant entries, in their JSON form and, apart from variants, their row form. Each JSON case
 * reads a text and writes it again, so the expected text shows which values were converted, filled
 * in or left out. Row cases do the same for categories, while modifiers and combo parts go from
 * JSON to a row and receive the dish id from the caller.
 */
#include "model/item_option_records.h"
#include "record_cases.h"

#include <gtest/gtest.h>

using namespace recordcases;

namespace {

// The four records do not share one set of rules: a missing value may be written as null, as the
// text "null", as a default, or not at all, and each case fixes one of these.
TEST(ItemOptionRecords, JsonRoundTrip)
{
    // A modifier without pretype or preprice writes the text "null" for it, while a missing name
    // or type is a real null. Add-ons are modifiers themselves and follow the same rules one level
    // down; an absent or null list is not written, but an empty one is.
    auto pre = [](const Json &j) { return Pre::fromJson(j).toJson(); };
    // The selection may be 3 or "3", but 3.0, null and absence are refused. The minimum is
    // stricter about text and looser about absence: "1" throws, and a missing one is 0. The type
    // is checked when read but is not part of the output.
    auto cat = [](const Json &j) { return ModifierCat::fromJson(j).toJson(); };
    // Quantities of a combo part are kept as text in the form they were sent, so 2 gives "2" and
    // 2.5 gives "2.5".
    auto combo = [](const Json &j) { return ComboItem::fromJson(j).toJson(); };
    // A missing or empty quantity counts as "1". Amounts have to arrive as text: "23.60" keeps its
    // trailing zero, and the number 23.6 is refused.
    auto var = [](const Json &j) { return VarPojo::fromJson(j).toJson(); };
    runJson({
        {"modifier, minimal", pre, R"({"preid":1,"pretype":7,"prenm":"Cheese","preprice":20})",
         R"({"preid":"1","pretype":"7","prenm":"Cheese","preprice":"20","type":null,"other_pref_price":null})"},
        {"modifier with every member and nested add-ons", pre,
         R"({"preid":"1","pretype":"7","prenm":"Cheese","preprice":"20.5","type":"Single","other_pref_price":25,"variation_wise_addons":false,)"
         R"("add_ons_data":[{"preid":"9","pretype":"3","prenm":"Extra","preprice":"5","add_ons_data":[]}]})",
         R"({"preid":"1","pretype":"7","prenm":"Cheese","preprice":"20.5","type":"Single","other_pref_price":"25","variation_wise_addons":"false",)"
         R"("add_ons_data":[{"preid":"9","pretype":"3","prenm":"Extra","preprice":"5","type":null,"other_pref_price":null,"add_ons_data":[]}]})"},
        {"modifier: empty add-on list is kept and written", pre, R"({"preid":"1","prenm":"A","add_ons_data":[]})",
         R"({"preid":"1","pretype":"null","prenm":"A","preprice":"null","type":null,"other_pref_price":null,"add_ons_data":[]})"},
        {"modifier: null add-ons stay absent", pre, R"({"preid":"1","add_ons_data":null,"type":null})",
         R"({"preid":"1","pretype":"null","prenm":null,"preprice":"null","type":"null","other_pref_price":null})"},
        {"modifier name must be text", pre, R"({"prenm":5})", "THROW"},
        {"add-ons must be a list", pre, R"({"add_ons_data":{"preid":1}})", "THROW"},
        {"add-on must be an object", pre, R"({"add_ons_data":[1]})", "THROW"},
        {"category, selection as text, no minimum", cat, R"({"cat_id":4,"cat_name":"Size","type":"Single","modifier_selection":"3"})",
         R"({"cat_id":"4","cat_name":"Size","modifier_selection":3,"min_selection":0})"},
        {"category, selection as number", cat, R"({"cat_id":"4","cat_name":"Size","modifier_selection":3,"min_selection":1})",
         R"({"cat_id":"4","cat_name":"Size","modifier_selection":3,"min_selection":1})"},
        {"category without selection", cat, R"({"cat_id":"4"})", "THROW"},
        {"category with null selection", cat, R"({"cat_id":"4","modifier_selection":null})", "THROW"},
        {"category with fractional selection", cat, R"({"cat_id":"4","modifier_selection":3.0})", "THROW"},
        {"category with minimum as text", cat, R"({"cat_id":"4","modifier_selection":3,"min_selection":"1"})", "THROW"},
        {"category kind must be text", cat, R"({"cat_id":"4","modifier_selection":3,"type":1})", "THROW"},
        {"combo part quantities", combo, R"({"item_id":11,"item_name":"Fries","qty":2})",
         R"({"item_id":"11","item_name":"Fries","qty":"2"})"},
        {"combo part fractional quantity", combo, R"({"item_id":"11","qty":2.5})",
         R"({"item_id":"11","item_name":null,"qty":"2.5"})"},
        {"combo part name must be text", combo, R"({"item_name":false})", "THROW"},
        {"variant entry without quantity", var, R"({"id":"1","name":"Cheese","amount":"23.60","amount_wt":"20.00"})",
         R"({"amount":"23.60","amount_wt":"20.00","id":"1","name":"Cheese","quantity":"1"})"},
        {"variant entry with empty quantity", var, R"({"id":"1","quantity":""})",
         R"({"amount":null,"amount_wt":null,"id":"1","name":null,"quantity":"1"})"},
        {"variant entry keeps its quantity", var, R"({"id":"1","quantity":"3"})",
         R"({"amount":null,"amount_wt":null,"id":"1","name":null,"quantity":"3"})"},
        {"variant amount must be text", var, R"({"amount":23.6})", "THROW"},
    });
}

// Rows follow other rules than the JSON form of the same record, most of all in which columns are
// left out and which values a category accepts.
TEST(ItemOptionRecords, RowForms)
{
    // The dish id 55 comes in as an argument because the option's own JSON does not hold it.
    auto preRow = [](const char *json) { return rowText(Pre::fromJson(Json::parse(json)).toMap(t("55"))); };
    // With no type sent the row says 'Multi', where the JSON form would write null. The absent
    // other price gets no column.
    EXPECT_EQ(preRow(R"({"preid":"1","pretype":"7","prenm":"Cheese","preprice":"20"})"),
              "pre_id='1'; pre_name='Cheese'; pre_price='20'; pre_type='7'; dish_id='55'; type='Multi'");
    // Empty texts part ways here: an empty type falls back to 'Multi', an empty other price is
    // written as it is, and an empty variation flag leaves its column out.
    EXPECT_EQ(preRow(R"({"preid":"1","type":"","other_pref_price":"","variation_wise_addons":""})"),
              "pre_id='1'; pre_name=NULL; pre_price='null'; pre_type='null'; dish_id='55'; type='Multi'; other_pre_price=''");
    // The add-ons themselves are not stored in this row, only their pretype values, each once and
    // in order of first appearance: 7, 9, 7 becomes '7,9'.
    EXPECT_EQ(preRow(R"({"preid":"1","type":"Single","variation_wise_addons":"true","add_ons_data":[)"
                     R"({"preid":"a","pretype":"7"},{"preid":"b","pretype":"9"},{"preid":"c","pretype":"7"}]})"),
              "pre_id='1'; pre_name=NULL; pre_price='null'; pre_type='null'; dish_id='55'; type='Single'; "
              "var_wise_Addons='true'; addons_cat_ids='7,9'");
    // An empty add-on list writes no addons_cat_ids column, although the JSON form keeps the empty
    // list.
    EXPECT_EQ(preRow(R"({"preid":"1","add_ons_data":[]})"),
              "pre_id='1'; pre_name=NULL; pre_price='null'; pre_type='null'; dish_id='55'; type='Multi'");

    EXPECT_EQ(rowText(ComboItem::fromJson(Json::parse(R"({"item_id":3,"item_name":"Cola","qty":1})")).toMap(t("55"))),
              "combo_id='3'; combo_name='Cola'; combo_qty='1'; dish_id='55'");

    // The dish id is passed again on writing, so the first case has it in the output from the
    // argument and the second has it without any dish_id in its input.
    auto catRt = [](const RowMap &r) { return ModifierCat::fromMap(r).toMap(t("55")); };
    // A stored category may have a NULL selection, meaning no limit, which the JSON reading
    // refuses. The minimum must not be NULL, and the selection has to be a number: the text "3",
    // accepted in JSON, throws here.
    runRows({
        {"category row", catRt,
         {{"cat_id", txt("4")}, {"cat_name", txt("Size")}, {"modifier_selection", num(3)}, {"min_selection", num(1)}, {"dish_id", txt("55")}},
         "cat_id='4'; cat_name='Size'; modifier_selection=#3; min_selection=#1; dish_id='55'"},
        {"category row without a limit", catRt,
         {{"cat_id", txt("4")}, {"cat_name", txt("Size")}, {"modifier_selection", null}, {"min_selection", num(0)}},
         "cat_id='4'; cat_name='Size'; modifier_selection=NULL; min_selection=#0; dish_id='55'"},
        {"category row with NULL minimum", catRt, {{"cat_id", txt("4")}, {"modifier_selection", num(3)}, {"min_selection", null}}, "THROW"},
        {"category row with text selection", catRt, {{"cat_id", txt("4")}, {"modifier_selection", txt("3")}, {"min_selection", num(0)}}, "THROW"},
        {"category row with numeric name", catRt, {{"cat_id", txt("4")}, {"cat_name", num(1)}, {"min_selection", num(0)}}, "THROW"},
    });
    // The row form keeps no kind; JSON null writes as null.
    const ModifierCat c = ModifierCat::fromMap({{"cat_id", txt("4")}, {"modifier_selection", null}, {"min_selection", num(2)}});
    // The category comes from a row because that is the route by which a null selection can enter;
    // it has to be written as null and not as 0, which would be a limit.
    EXPECT_EQ(c.toJson().dump(), R"({"cat_id":"4","cat_name":null,"modifier_selection":null,"min_selection":2})");
    EXPECT_EQ(c.selectedCount, 0);
}

// The selection state and quantity of a modifier belong to the dialog, so values sent for them in
// JSON must not carry over into a freshly read record.
TEST(ItemOptionRecords, ReadsResetDialogState)
{
    const Pre p = Pre::fromJson(Json::parse(R"({"preid":"1","isSelected":true,"qty":4})"));
    EXPECT_FALSE(p.isSelected);
    EXPECT_EQ(p.qty, 0);
    // The id list is not set by reading when there are no add-ons, and the add-ons stay absent
    // rather than becoming an empty list, a difference the JSON form shows.
    EXPECT_FALSE(p.addonsCatIds);
    EXPECT_FALSE(p.addOnsData);
}

} // namespace
