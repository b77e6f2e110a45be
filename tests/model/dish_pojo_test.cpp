/*
 * Checks how DishPojo is read from server JSON and from stored rows, and how it is written back to
 * both, by comparing exact text. One server item feeds the field checks, the display JSON and the
 * stored row, so a change to it has to be carried into each expected text. The conversion cases go
 * through runJson and runRows as a name, a conversion, an input and the expected output, where
 * "THROW" stands for a refused input. Because whole texts are compared, the order of keys and
 * columns counts as well as their values.
 */
#include "model/dish_pojo.h"
#include "record_cases.h"

#include <gtest/gtest.h>

using namespace recordcases;

namespace {

// A server item object with numbers where the server sends numbers.
const char *kServerItem = R"({"dishid":101,"cusineid":3,"cusinenm":"Starters","dishname":"Paneer Tikka","dishimage":"p.png",)"
                          R"("dishimage_url":"https://img/p.png","color_code":"#ff0000","sold_by":"each","barcode_no":890123,)"
                          R"("batch_no":null,"prodct_no":"A1,A2","hsn_no":"0402","item_type":"combo","type":"veg","mrp":150,)"
                          R"("saving_amt":"","time_period":"","service_duration":30,"description":"Grilled","composite_item_track_stock":false,)"
                          R"("allow_open_price":"false","best_selling_item":true,"purchased_unit_id":1,"purchased_unit_name":"Kg",)"
                          R"("used_unit_id":2,"used_unit_name":"Gram","default_sale_value":0.5,"price":120.0,"price_without_tax":99.5,)"
                          R"("tax_amt":20.5,"in_stock":12,"low_stock":2,"preflag":"true","offers":"","discount_amount":0,)"
                          R"("second_dish_name":"Tikka","platform":"1","other_price":"130","parent_id":0,"qty_slabs":null,)"
                          R"("tax_data":[{"id":1,"text":"GST","value":18,"tax_amount":"1"}],)"
                          R"("inventory_item":[{"stock_item_id":5,"qty":0.25,"stock_item_name":"Paneer"}],)"
                          R"("combo_item":[{"item_id":7,"item_name":"Mint dip","qty":1}],"package_item":[],)"
                          R"("pre":[{"preid":1,"pretype":2,"prenm":"Cheese","preprice":20}],)"
                          R"("modifier_cat":[{"cat_id":2,"cat_name":"Extras","modifier_selection":"2"}],)"
                          R"("other_price_tax_data":[{"id":1,"text":"GST","value":18,"tax_amount":"1"}]})";

// The assertions pin down three outcomes that are easy to mix up: a member that is null, one that
// is absent, and one that is an empty text. Which of these becomes "null", "0", "" or no value
// differs from field to field, so no single default can replace these rules.
TEST(DishPojo, ReadsServerItem)
{
    const DishPojo d = DishPojo::fromJson(Json::parse(kServerItem));
    EXPECT_EQ(d.dishid, OptText("101"));
    // A number keeps the form it has in the JSON: 120.0 reads as "120.0", while the bare item
    // below sends 120 and gets "120".
    EXPECT_EQ(d.price, OptText("120.0"));
    EXPECT_EQ(d.priceWithoutTax, OptText("99.5"));
    // A null batch number turns into the four-letter text "null", whereas the null qty_slabs of
    // the same item turns into an empty text.
    EXPECT_EQ(d.batchNo, OptText("null"));
    // The server item has no buffer_duration, combo_flag or attr_size, so the next lines check
    // what absence gives: "0", "false" and "".
    EXPECT_EQ(d.bufferDuration, OptText("0"));
    EXPECT_EQ(d.comboFlag, OptText("false"));
    EXPECT_EQ(d.attrSize, OptText(""));
    EXPECT_EQ(d.qtySlabs, OptText(""));
    // Not every absent member gets a default text: minimum_sale_amt is missing from the item too
    // and stays without a value.
    EXPECT_FALSE(d.minimumSaleAmt);
    ASSERT_EQ(d.pre.size(), 1u);
    EXPECT_EQ(d.pre[0].prenm, OptText("Cheese"));
    ASSERT_EQ(d.modifierCat.size(), 1u);
    // The server sends this selection as the text "2", and it is held as an integer, unlike the
    // ids and prices, which are held as text.
    EXPECT_EQ(d.modifierCat[0].modifierSelection, 2);
    EXPECT_EQ(d.otherPriceTaxData.size(), 1u);
    EXPECT_FALSE(d.hasVariants);

    // With only two members sent, the rest show their defaults. Price without tax is the odd one
    // out, as its absence gives "null" where parent_id gives "0" and offers gives "".
    const DishPojo bare = DishPojo::fromJson(Json::parse(R"({"tax_amt":null,"price":120})"));
    EXPECT_EQ(bare.taxAmt, OptText("null"));
    EXPECT_EQ(bare.price, OptText("120"));
    EXPECT_EQ(bare.priceWithoutTax, OptText("null"));
    EXPECT_EQ(bare.type, OptText(""));
    EXPECT_EQ(bare.parentId, OptText("0"));
    EXPECT_EQ(bare.offers, OptText(""));
    // Absent and null differ here: a missing tax_amt is "0", while the null one above is "null".
    EXPECT_EQ(DishPojo::fromJson(Json::parse("{}")).taxAmt, OptText("0"));
    // For type it is the other way round from tax_amt: null leaves no value, and absence gives the
    // empty text checked above.
    EXPECT_FALSE(DishPojo::fromJson(Json::parse(R"({"type":null})")).type);
}

// Fixes the display JSON byte for byte. It is a narrower form than the server's: platform,
// parent_id, other_price, qty_slabs, saving_amt, the pre list and the other-price taxes are read
// but not written here.
TEST(DishPojo, GoldenDisplayForm)
{
    // Ids, amounts and flags come out as texts whatever kind the server sent, so 101 is "101" and
    // true is "true"; only the two selection counts of a category stay numbers. The last two keys,
    // mrp and second_dish_name, are written here because they have values, and the empty record
    // further down has neither.
    const char *golden =
        R"({"dishid":"101","cusineid":"3","dishname":"Paneer Tikka","dishimage":"p.png","dishimage_url":"https://img/p.png",)"
        R"("color_code":"#ff0000","sold_by":"each","barcode_no":"890123","batch_no":"null","prodct_no":"A1,A2","hsn_no":"0402",)"
        R"("item_type":"combo","type":"veg","time_period":"","service_duration":"30","buffer_duration":"0","description":"Grilled",)"
        R"("composite_item_track_stock":"false","allow_open_price":"false","best_selling_item":"true","purchased_unit_id":"1",)"
        R"("purchased_unit_name":"Kg","used_unit_id":"2","used_unit_name":"Gram","default_sale_value":"0.5","price":"120.0",)"
        R"("price_without_tax":"99.5","tax_amt":"20.5","in_stock":"12","low_stock":"2",)"
        R"("tax_data":[{"id":"1","text":"GST","value":"18","tax_amount":"1"}],)"
        R"("inventory_item":[{"stock_item_id":"5","qty":"0.25","stock_item_name":"Paneer"}],)"
        R"("combo_item":[{"item_id":"7","item_name":"Mint dip","qty":"1"}],"package_item":[],)"
        R"("modifier_cat":[{"cat_id":"2","cat_name":"Extras","modifier_selection":2,"min_selection":0}],)"
        R"("preflag":"true","combo_flag":"false","package_flag":"false","offers":"","discount_amount":"0","cusinenm":"Starters",)"
        R"("mrp":"150","second_dish_name":"Tikka"})";
    const DishPojo d = DishPojo::fromJson(Json::parse(kServerItem));
    // Comparing the dumped text also checks key order, which comparing parsed values might not
    // show.
    EXPECT_EQ(d.toJson().dump(), golden);
    // The display reads its copy back and writes the same object.
    EXPECT_EQ(DishPojo::fromJson(Json::parse(golden)).toJson().dump(), golden);
    // An empty record writes every key, with empty arrays.
    EXPECT_EQ(DishPojo().toJson().dump(),
              R"({"dishid":null,"cusineid":null,"dishname":null,"dishimage":null,"dishimage_url":null,"color_code":null,)"
              R"("sold_by":null,"barcode_no":null,"batch_no":null,"prodct_no":null,"hsn_no":null,"item_type":null,"type":null,)"
              R"("time_period":null,"service_duration":null,"buffer_duration":null,"description":null,)"
              R"("composite_item_track_stock":null,"allow_open_price":null,"best_selling_item":null,"purchased_unit_id":null,)"
              R"("purchased_unit_name":null,"used_unit_id":null,"used_unit_name":null,"default_sale_value":null,"price":null,)"
              R"("price_without_tax":null,"tax_amt":null,"in_stock":null,"low_stock":null,"tax_data":[],"inventory_item":[],)"
              R"("combo_item":[],"package_item":[],"modifier_cat":[],"preflag":null,"combo_flag":null,"package_flag":null,)"
              R"("offers":null,"discount_amount":null,"cusinenm":null})");
}

// Reading is lenient about numbers in some fields and strict in others: dishid may be 101 or
// "101", but dishname, type and other_price must not be numbers. A nested list has to be a list of
// objects, and an error in one entry makes the whole item fail.
TEST(DishPojo, JsonTypeErrors)
{
    // The conversion reads and then writes, though these cases are all expected to fail before any
    // output is compared.
    auto rt = [](const Json &j) { return DishPojo::fromJson(j).toJson(); };
    runJson({
        {"name as a number", rt, R"({"dishname":5})", "THROW"},
        {"type as a number", rt, R"({"type":1})", "THROW"},
        {"platform as a list", rt, R"({"platform":[1]})", "THROW"},
        {"tax list not a list", rt, R"({"tax_data":{"id":1}})", "THROW"},
        {"tax element not an object", rt, R"({"tax_data":[1]})", "THROW"},
        {"modifier category without selection", rt, R"({"modifier_cat":[{"cat_id":1}]})", "THROW"},
        {"combo part with a numeric name", rt, R"({"combo_item":[{"item_name":1}]})", "THROW"},
        {"other price as a number", rt, R"({"other_price":130})", "THROW"},
    });
    // Null is the one non-list value shown to be accepted for a list, and it counts as an empty
    // list; an object in the same place throws, as in the cases above.
    const DishPojo d = DishPojo::fromJson(Json::parse(R"({"tax_data":null,"pre":null})"));
    EXPECT_TRUE(d.taxData.empty());
    EXPECT_TRUE(d.pre.empty());
}

// The row a full item is stored as, with the server item above.
const char *kItemRow =
    "dishid='101'; cusineid='3'; dishnmae='Paneer Tikka'; discription='Grilled'; price='120.0'; pricewithouttax='99.5'; "
    "dishimage='https://img/p.png'; currrentstock='12'; trackstock='false'; batch_no='null'; barcode_no='890123'; "
    "parent_id='0'; attr_size=''; attr_color=''; brand=''; prodct_no='A1,A2'; sold_by='each'; purchase_unit='Kg'; "
    "used_unit='Gram'; purchase_unit_id='1'; used_unit_id='2'; default_sale_WEIGHT='0.5'; "
    "tax_data='[{\"id\":\"1\",\"text\":\"GST\",\"value\":\"18\",\"tax_amount\":\"1\"}]'; tax_amt='20.5'; offer=''; "
    "discount='0'; hsnno='0402'; extra1='false'; extra2='combo'; price_dis='30'; price_wt_dis='0'; best_selling='true'; "
    "clr_code='#ff0000'; mrp='150'; second_dish_name='Tikka'; platform='1'; other_price='130'; "
    "other_pricewithouttax='0'; other_tax_amt='0'; "
    "other_tax_data='[{\"id\":\"1\",\"text\":\"GST\",\"value\":\"18\",\"tax_amount\":\"1\"}]'";

// Builds a stored row from a small set of text columns plus those a case adds. A case may also
// name one of the base columns, as the numeric price case does, and its value then takes the place
// of the default.
RowMap rowOf(std::initializer_list<std::pair<QString, DbValue>> cols)
{
    // The columns every stored row has, then the case's own.
    RowMap r{{"dishid", txt("1")}, {"price", txt("50")}, {"pricewithouttax", txt("40")}, {"tax_amt", txt("10")},
             {"offer", txt("")}, {"discount", txt("")}};
    // Setting the case's columns after the defaults is what lets a case override them.
    for (const auto &[k, v] : cols) r.set(k, v);
    return r;
}

// Covers writing a full item as a row and reading stored rows back. Reading is more than a copy:
// it can drop an offer, fill in a price or refuse a value, so a row does not always come back as
// it went in.
TEST(DishPojo, RowForm)
{
    const DishPojo d = DishPojo::fromJson(Json::parse(kServerItem));
    // Several columns take their value from a member with another name: dishimage holds
    // dishimage_url and not "p.png", currrentstock holds in_stock, extra1 holds allow_open_price
    // and extra2 holds item_type.
    EXPECT_EQ(rowText(d.toMap(false)), kItemRow);

    // The three conversions differ by one flag each. The flag of fromMap decides whether a
    // membership offer survives the read, and the flag of toMap selects the outlet that stores the
    // price with tax in both price columns.
    auto rt = [](const RowMap &r) { return DishPojo::fromMap(r).toMap(false); };
    auto rtMember = [](const RowMap &r) { return DishPojo::fromMap(r, true).toMap(false); };
    auto rtDravo = [](const RowMap &r) { return DishPojo::fromMap(r).toMap(true); };
    // The leading columns shared by the expected rows. A column missing from the input is written
    // as NULL here, except parent_id, which becomes '0', and the size, colour and brand columns,
    // which become empty texts.
    const std::string base = "dishid='1'; cusineid=NULL; dishnmae=NULL; discription=NULL; price='50'; pricewithouttax='40'; "
                             "currrentstock=NULL; trackstock=NULL; batch_no=NULL; barcode_no=NULL; parent_id='0'; attr_size=''; "
                             "attr_color=''; brand=''; prodct_no=NULL; sold_by=NULL; purchase_unit=NULL; used_unit=NULL; "
                             "purchase_unit_id=NULL; used_unit_id=NULL; default_sale_WEIGHT=NULL; ";
    // The closing columns are also present without any input, filled with 'false' or '0'.
    const std::string tailFalse = "extra1='false'; other_price='0'; other_pricewithouttax='0'; other_tax_amt='0'";
    // These offers differ in what the reading rules look at: a membership type, a bogo discount
    // with no type, and a bogo discount that also has a type.
    const std::string memberOffer = R"({"type":"membership_card_wise","discount":25})";
    const std::string bogoOffer = R"({"discount_type":"bogo"})";
    const std::string otherBogo = R"({"type":"item_wise","discount_type":"bogo"})";
    // Entries 0 and 1 are equal on purpose: dropping a membership offer also clears its discount
    // of 25, which leaves the plain row. Entry 3 loses only the offer and keeps the discount of 5.
    // The vector has a name so that the pointers taken from it below stay valid during the call.
    const std::vector<std::string> expect = {
        base + "tax_amt='10'; offer=''; discount=''; " + tailFalse,
        base + "tax_amt='10'; offer=''; discount=''; " + tailFalse,
        base + "tax_amt='10'; offer='" + memberOffer + "'; discount='25'; " + tailFalse,
        base + "tax_amt='10'; offer=''; discount='5'; " + tailFalse,
        base + "tax_amt='10'; offer='" + otherBogo + "'; discount='5'; " + tailFalse,
    };
    // An empty pricewithouttax takes the price, 50, and an empty tax_amt becomes '0'. The Dravo
    // write gives the same two values even though the row holds 40 and 10. Both expected texts are
    // made by cutting the base before pricewithouttax and joining it again at currrentstock. The
    // strings built in place live until the whole call ends, so their c_str() pointers hold that
    // long.
    runRows({
        {"stored row reads back to the same row", rt, rowOf({}), expect[0].c_str()},
        {"membership offer is dropped for the grid", rt,
         rowOf({{"offer", DbValue(QString::fromStdString(memberOffer))}, {"discount", txt("25")}}), expect[1].c_str()},
        {"membership offer stays for the membership read", rtMember,
         rowOf({{"offer", DbValue(QString::fromStdString(memberOffer))}, {"discount", txt("25")}}), expect[2].c_str()},
        {"bogo offer without a type loses its offer only", rt,
         rowOf({{"offer", DbValue(QString::fromStdString(bogoOffer))}, {"discount", txt("5")}}), expect[3].c_str()},
        {"bogo offer with another type stays", rt,
         rowOf({{"offer", DbValue(QString::fromStdString(otherBogo))}, {"discount", txt("5")}}), expect[4].c_str()},
        {"an old row without variant columns", rt,
         rowOf({{"parent_id", null}, {"attr_size", null}, {"attr_color", null}, {"brand", null}, {"qty_slabs", null}}),
         expect[0].c_str()},
        {"empty price without tax and tax amount take their defaults", rt,
         rowOf({{"pricewithouttax", txt("")}, {"tax_amt", txt("")}}),
         (base.substr(0, base.find("pricewithouttax")) + "pricewithouttax='50'" +
          base.substr(base.find("; currrentstock")) + "tax_amt='0'; offer=''; discount=''; " + tailFalse).c_str()},
        {"outlet that stores prices without tax", rtDravo, rowOf({{"tax_data", txt(R"([{"id":"1","value":"5"}])")}}),
         (base.substr(0, base.find("pricewithouttax")) + "pricewithouttax='50'" + base.substr(base.find("; currrentstock")) +
          R"(tax_data='[{"id":"1","text":"null","value":"5","tax_amount":"null"}]'; tax_amt='0'; offer=''; discount=''; )" +
          tailFalse).c_str()},
        {"a numeric price is rejected", rt, rowOf({{"price", num(50)}}), "THROW"},
        {"tax data that is not a list", rt, rowOf({{"tax_data", txt(R"({"id":"1"})")}}), "THROW"},
        {"tax data that is not JSON", rt, rowOf({{"tax_data", txt("GST")}}), "THROW"},
        {"a bogo offer that is not an object", rt, rowOf({{"offer", txt(R"(["bogo"])")}}), "THROW"},
        {"a membership offer that is not JSON", rt, rowOf({{"offer", txt("membership_card_wise")}}), "THROW"},
    });
}

// Builds the record field by field rather than from JSON, so that fields not set here have no
// value and none of the defaults of fromJson get in the way.
TEST(DishPojo, RowWriteRules)
{
    DishPojo d;
    d.dishid = t("1");
    // An open price rules out an offer: with this set to "true", the offer and the discount of 10
    // below are both written as empty texts.
    d.allowOpenPrice = t("true");
    d.offers = t(R"({"type":"item_wise"})");
    d.discountAmount = t("10");
    // This colour gets no clr_code column at all, while "#ff0000" of the server item is written.
    d.colorCode = t("red");
    // Three empty texts with different outcomes: hsnno and other_tax_amt are written as empty, and
    // mrp is left out of the row.
    d.hsnNo = t("");
    d.mrp = t("");
    d.otherTaxAmt = t("");
    d.qtySlabs = t(R"([{"min_qty":"5","price":"9"}])");
    const RowMap r = d.toMap(false);
    EXPECT_EQ(r.get("offer"), txt(""));
    EXPECT_EQ(r.get("discount"), txt(""));
    EXPECT_EQ(r.get("extra1"), txt("true"));
    EXPECT_FALSE(r.contains("clr_code"));
    EXPECT_EQ(r.get("hsnno"), txt(""));
    EXPECT_FALSE(r.contains("mrp"));
    EXPECT_EQ(r.get("other_tax_amt"), txt(""));
    // An empty tax list leaves the column out instead of writing "[]", and reading such a row
    // gives an empty list again.
    EXPECT_FALSE(r.contains("tax_data"));
    EXPECT_FALSE(r.contains("id"));
    EXPECT_FALSE(r.contains("tax_amt_dis"));
    // Read back: the colour stays empty, the taxes an empty list, the slabs kept.
    const DishPojo back = DishPojo::fromMap(r);
    EXPECT_FALSE(back.colorCode);
    EXPECT_TRUE(back.taxData.empty());
    EXPECT_EQ(back.qtySlabs, d.qtySlabs);
    // The row has no column for preflag, yet the record read back holds "false" and not an absent
    // value.
    EXPECT_EQ(back.preflag, OptText("false"));
    EXPECT_FALSE(back.hasVariants);
    // A price without tax of "null" is kept as it is; only "" is replaced.
    DishPojo n = DishPojo::fromJson(Json::parse(R"({"price":"10"})"));
    // The default price applies to an empty text only, so this item does not get its price of 10
    // as the price without tax.
    EXPECT_EQ(DishPojo::fromMap(n.toMap(false)).priceWithoutTax, OptText("null"));
    // The Dravo outlet keeps the taxes as they are.
    n.taxData.push_back(TaxData{t("1"), t("GST"), t("5"), t("1"), t("0")});
    // Writing for Dravo replaces the price without tax and the tax amount, but the single entry of
    // the tax list survives the write and the read.
    EXPECT_EQ(DishPojo::fromMap(n.toMap(true)).taxData.size(), 1u);
}

} // namespace

// An item sent without an HSN code, or with a null one, has none: its sale
// lines and every receipt, bill and invoice would otherwise carry the text
// "null" as its code. A code sent as a number is kept as its text.
TEST(DishPojo, AnAbsentOrNullHsnCodeIsNone)
{
    // Both spellings of a missing code are run through the same checks, since other fields, such
    // as tax_amt, treat absent and null differently.
    for (const char *text : {R"({"dishid":"1"})", R"({"dishid":"1","hsn_no":null})"}) {
        const DishPojo d = DishPojo::fromJson(Json::parse(text));
        EXPECT_FALSE(d.hsnNo) << text;
        // The stored row has to keep the code absent as well, or the text "null" could come in on
        // the way back from the database.
        EXPECT_FALSE(DishPojo::fromMap(d.toMap(false)).hsnNo) << text;
    }
    EXPECT_EQ(DishPojo::fromJson(Json::parse(R"({"hsn_no":3401})")).hsnNo, OptText("3401"));
    // An empty code is a value of its own and is not turned into an absent one.
    EXPECT_EQ(DishPojo::fromJson(Json::parse(R"({"hsn_no":""})")).hsnNo, OptText(""));
}
