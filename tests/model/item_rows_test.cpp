// The item rows read straight from a parsed item (ordered document and
// simdjson) against the record route they replace: DishPojo::fromJson, its
// toMap and its side records' maps. Same columns, same values, same bytes;
// a malformed item fails with the same text.
#include "model/fast_record_rules.h"
#include "model/item_rows.h"

#include <gtest/gtest.h>
#include <simdjson.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;

// One readable line per column, for a failure that shows the difference.
std::string describe(const BoundRow &row)
{
    std::string out;
    for (const BoundRow::Cell &c : row.cells()) {
        out += c.name;
        switch (c.kind) {
        case BoundRow::Kind::Null: out += "=NULL"; break;
        case BoundRow::Kind::Integer: out += "=i:" + std::to_string(c.integer); break;
        case BoundRow::Kind::Real: out += "=r:" + std::to_string(c.real); break;
        default: out += "=t:" + std::string(row.data(c), c.bytes.size);
        }
        out += '\n';
    }
    return out;
}

void expectSameRows(const CatalogueItemRows &got, const CatalogueItemRows &want, const std::string &what)
{
    EXPECT_EQ(describe(got.item), describe(want.item)) << what;
    EXPECT_TRUE(got.item == want.item) << what;
    ASSERT_EQ(got.preferences.size(), want.preferences.size()) << what;
    for (size_t i = 0; i < want.preferences.size(); ++i)
        EXPECT_EQ(describe(got.preferences[i]), describe(want.preferences[i])) << what;
    ASSERT_EQ(got.modifiers.size(), want.modifiers.size()) << what;
    for (size_t i = 0; i < want.modifiers.size(); ++i) {
        EXPECT_EQ(describe(got.modifiers[i].row), describe(want.modifiers[i].row)) << what;
        EXPECT_EQ(got.modifiers[i].dishId, want.modifiers[i].dishId) << what;
        EXPECT_EQ(got.modifiers[i].catId, want.modifiers[i].catId) << what;
    }
    ASSERT_EQ(got.combos.size(), want.combos.size()) << what;
    for (size_t i = 0; i < want.combos.size(); ++i) EXPECT_EQ(describe(got.combos[i]), describe(want.combos[i])) << what;
}

CatalogueItemRows fastRows(const std::string &text, bool isDravo = false)
{
    static simdjson::dom::parser parser;
    simdjson::dom::element doc;
    if (parser.parse(text).get(doc)) throw std::runtime_error("simdjson does not parse: " + text);
    simdjson::dom::object obj;
    if (doc.get_object().get(obj)) throw std::runtime_error("not an object: " + text);
    return itemrows::FastItem(obj).rows(isDravo);
}

// Items whose rows take every branch of the reading and of the row.
const std::vector<std::string> kItems = {
    R"({"dishid":1,"dishname":"Plain","cusineid":"3","price":12.5,"price_without_tax":10.59,"tax_amt":1.91,)"
    R"("tax_data":[{"id":"1","text":"GST","value":"18","tax_amount":"1"}],"barcode_no":"8900000000012",)"
    R"("prodct_no":"P1, Q7","batch_no":"B1","platform":"2,4","best_selling_item":"true","mrp":17.5,"other_price":"13"})",
    R"({"dishid":"2","price":12,"price_without_tax":12.0,"tax_amt":0.1,"mrp":1e21,"saving_amt":1.5e-7,"in_stock":-4,)"
    R"("low_stock":18446744073709551615,"barcode_no":9223372036854775807,"prodct_no":-9223372036854775808,)"
    R"("default_sale_value":2.50,"service_duration":1E2,"parent_id":0.30000000000000004,"minimum_sale_amt":0.001})",
    R"({"dishid":"3","dishname":null,"cusineid":null,"price":null,"mrp":null,"tax_amt":null,"service_duration":null,)"
    R"("qty_slabs":null,"parent_id":null,"tax_data":null,"pre":null,"combo_item":null,"description":null,"type":null})",
    R"({"dishid":"4"})",
    R"({"dishid":"5","dishname":"Café चाय 🍵","description":"caf\u00e9 \"q\" back\\slash \/ tab\t nl\n ctl\u0001",)"
    R"("second_dish_name":"日本語","brand":"Ünï","color_code":"#ff0000","dishimage_url":"http://x/y.png","hsn_no":"0401"})",
    // Lists and objects as texts: plain ones, one with a fraction and one
    // with equal keys (written through the document), escapes inside.
    R"({"dishid":"6","allow_open_price":true,"offers":{"discount_type":"bogo","free":[1,"3",null,true,{"b":1,"a":2}]},)"
    R"("discount_amount":[1,12.0,-0.5],"qty_slabs":[{"qty":"2","t":"a\"b\\c\nd\u001f"}],"brand":{"x":1,"x":2},)"
    R"("tax_data":[{"id":1,"text":"C\"GST","value":2.5,"tax_amount":"1","text":"CGST"},{"value":"2.5"}],)"
    R"("other_price_tax_data":[],"other_price":"{\"a\":1}","other_price_without_tax":"","other_tax_amt":""})",
    R"({"dishid":"7","allow_open_price":"true","offers":"{\"type\":\"x\"}","discount_amount":"5","item_type":"service",)"
    R"("allow_open_dish_name":"true","sold_by":"weight","purchased_unit_name":"kg","used_unit_name":"g",)"
    R"("batch_wise_discount":"yes","discountable_item":"true","color_code":"red","other_price_tax_data":[{"id":"2"}]})",
    R"({"dishid":"8","dishname":"Chai","preflag":"true","pre":[{"preid":"p1","pretype":1,"prenm":"Large",)"
    R"("preprice":5,"type":"size","add_ons_data":[{"preid":"a1","pretype":"2","prenm":"Sugar","preprice":0.0},)"
    R"({"preid":"a2","pretype":"2"},{"preid":"a3"}]},{"preid":"p2","pretype":"1","prenm":"Small","preprice":"3.50",)"
    R"("other_pref_price":null,"variation_wise_addons":"true"}],)"
    R"("modifier_cat":[{"cat_id":"m2","cat_name":"Extras","type":"Multiple","modifier_selection":"3","min_selection":1},)"
    R"({"cat_id":5,"cat_name":"Size","type":"Single","modifier_selection":1}]})",
    R"({"dishid":"9","combo_flag":"true","combo_item":[{"item_id":1,"item_name":"Bread","qty":2},)"
    R"({"item_id":"2","item_name":"Jam","qty":"0.5"}],"package_flag":"true","package_item":[{"item_id":"3","qty":1.0}],)"
    R"("inventory_item":[{"stock_item_id":4,"qty":2}]})",
    R"({"dishid":"10","preflag":"false","pre":[{"preid":"p1"}],"combo_flag":"false","combo_item":[{"item_id":1}]})",
    R"({"dishid":"11","dishname":"First","price":"1","dishname":"Second","price":2})",
    // A byte-order mark at the start of a text, escaped and as is.
    R"({"dishid":"12","dishname":"\ufeffBOM","description":"﻿raw","brand":["\ufeff"]})",
};

TEST(ItemRowsTest, RowsAreTheRecordsRows)
{
    for (const std::string &text : kItems) {
        const Json obj = Json::parse(text);
        const CatalogueItemRows want = itemrows::rowsOf(DishPojo::fromJson(obj));
        expectSameRows(itemrows::rows(obj), want, "ordered: " + text);
        expectSameRows(fastRows(text), want, "fast: " + text);
        // The canteen's till stores the price with tax as both prices.
        expectSameRows(itemrows::rows(obj, true), itemrows::rowsOf(DishPojo::fromJson(obj), true), "dravo: " + text);
        expectSameRows(fastRows(text, true), itemrows::rowsOf(DishPojo::fromJson(obj), true), "fast dravo: " + text);
    }
}

// The rows of a whole page read into one arena (their own bytes and cells
// side by side, the arena growing as it goes) are each item's rows read on
// their own, also once the rows are copied and moved elsewhere; a row
// moved from holds no cells.
TEST(ItemRowsTest, RowsInOneArenaAreEachItemsRows)
{
    std::string page = "[";
    for (int round = 0; round < 40; ++round)
        for (const std::string &text : kItems) page += (page.size() > 1 ? "," : "") + text;
    page += "]";
    struct Parsed {
        simdjson::dom::parser parser;
        RowArena arena;
    };
    auto parsed = std::make_shared<Parsed>();
    simdjson::dom::element doc;
    ASSERT_FALSE(parsed->parser.parse(page).get(doc));
    const std::shared_ptr<const void> keep = parsed;
    const char *strings = reinterpret_cast<const char *>(parsed->parser.doc.string_buf.get());
    simdjson::dom::array list;
    ASSERT_FALSE(doc.get_array().get(list));
    std::vector<CatalogueItemRows> rows;
    for (const simdjson::dom::element item : list) {
        simdjson::dom::object obj;
        ASSERT_FALSE(item.get_object().get(obj));
        const itemrows::FastItem fast(obj, strings, keep, &parsed->arena);
        fast.rowsInto(rows.emplace_back(), false);
    }
    ASSERT_EQ(rows.size(), 40 * kItems.size());
    const std::vector<CatalogueItemRows> copied = rows;
    std::vector<CatalogueItemRows> moved = std::move(rows);
    for (size_t i = 0; i < moved.size(); ++i) {
        const std::string &text = kItems[i % kItems.size()];
        const CatalogueItemRows want = fastRows(text);
        expectSameRows(moved[i], want, "moved: " + text);
        expectSameRows(copied[i], want, "copied: " + text);
    }
    BoundRow from = moved.front().item;
    const BoundRow to = std::move(from);
    EXPECT_TRUE(to == moved.front().item);
    EXPECT_EQ(from.size(), 0u);
    EXPECT_TRUE(from.cells().empty());
}

// Tax lists read one after the other, each like the one before but for one
// thing (an entry more or less, one field, a field missing or not a text,
// a byte-order mark): every row has its own list's text.
TEST(ItemRowsTest, TaxListsReadOneAfterTheOtherAreEachTheirOwn)
{
    const std::vector<std::string> lists = {
        R"([{"id":"1","text":"GST","value":"18","tax_amount":"1"}])",
        R"([{"id":"1","text":"GST","value":"18","tax_amount":"1"}])",
        R"([{"id":"1","text":"GST","value":"18","tax_amount":"1"},{"id":"2","text":"CESS","value":"1","tax_amount":"0"}])",
        R"([{"id":"1","text":"GST","value":"18","tax_amount":"1"},{"id":"2","text":"CESS","value":"2","tax_amount":"0"}])",
        R"([{"id":"1","text":"GST","value":"18","tax_amount":"1"}])",
        R"([{"id":"1","text":"GST","value":"18"}])",
        R"([{"id":"1","text":"GST","value":18,"tax_amount":"1"}])",
        R"([{"id":"1","text":"GST","value":"18","tax_amount":"1"}])",
        R"([{"id":"1","text":"﻿GST","value":"18","tax_amount":"1"}])",
        R"([{"id":"1","text":"GST","value":"18","tax_amount":"1","text":"SGST"}])",
        R"([])",
        R"([{"id":"1","text":"GST","value":"18","tax_amount":"1"},{"id":"2","text":"CESS","value":"1","tax_amount":"0"}])",
        R"([{"id":"1","text":"GST","value":"18","tax_amount":"1"},{"id":"2","text":"CESS","value":"1","tax_amount":"0"}])",
        R"([{"id":"1","text":"GST","value":"18","tax_amount":"1"}])",
        // Two lists in turn, then a long one written as it is read.
        R"([{"id":"3","text":"CGST","value":"2.5","tax_amount":"0"},{"id":"4","text":"SGST","value":"2.5","tax_amount":"0"}])",
        R"([{"id":"5","text":"CGST","value":"9","tax_amount":"1"},{"id":"6","text":"SGST","value":"9","tax_amount":"1"}])",
        R"([{"id":"3","text":"CGST","value":"2.5","tax_amount":"0"},{"id":"4","text":"SGST","value":"2.5","tax_amount":"0"}])",
        R"([{"id":"5","text":"CGST","value":"9","tax_amount":"1"},{"id":"6","text":"SGST","value":"9","tax_amount":"1"}])",
        R"([{"id":"3","text":"CGST","value":"2.5","tax_amount":"0"},{"id":"4","text":"SGST","value":"2.5"}])",
        R"([{"id":"a"},{"id":"b"},{"id":"c"},{"id":"d"},{"id":"e"},{"id":"f"},{"id":"g"},{"id":"h"},{"id":"i"},{"value":1}])",
        R"([{"id":"a"},{"id":"b"},{"id":"c"},{"id":"d"},{"id":"e"},{"id":"f"},{"id":"g"},{"id":"h"}])",
        R"([{"id":"a"},{"id":"b"},{"id":"c"},{"id":"d"},{"id":"e"},{"id":"f"},{"id":"g"},{"id":"h"}])",
        // The same texts in other fields, or split otherwise between them.
        R"([{"id":"GST"}])",
        R"([{"text":"GST"}])",
        R"([{"id":"GST"},{"text":"GST"}])",
        R"([{"text":"GST"},{"id":"GST"}])",
        R"([{"id":"12","text":"3"}])",
        R"([{"id":"1","text":"23"}])",
        R"([{"id":"1","x":"a"},{"text":"b"}])",
        R"([{"id":"1"},{"x":"a","text":"b"}])",
        R"([{"id":"1","x":{"text":"b"}}])",
        R"([{"id":"1","x":{"text":"c"}}])",
    };
    for (const std::string &list : lists) {
        const std::string text = R"({"dishid":"1","tax_data":)" + list + R"(,"other_price_tax_data":)" + list + "}";
        const Json obj = Json::parse(text);
        expectSameRows(fastRows(text), itemrows::rowsOf(DishPojo::fromJson(obj)), text);
    }
}

// A text of an ordered document that is not UTF-8 is stored as QString
// holds it (the bad bytes replaced).
TEST(ItemRowsTest, ATextThatIsNotUtf8IsReplacedAsTheRecordDoes)
{
    Json obj{{"dishid", "12"}, {"dishname", std::string("bad \xff\xfe byte")}, {"price", std::string("\xc3")}};
    expectSameRows(itemrows::rows(obj), itemrows::rowsOf(DishPojo::fromJson(obj)), "not UTF-8");
}

TEST(ItemRowsTest, AMalformedItemFailsWithTheRecordsText)
{
    const std::vector<std::string> bad = {
        R"({"dishid":"1","dishname":5})",
        R"({"dishid":"1","description":[1]})",
        R"({"dishid":"1","price":-0.0,"dishname":false})",
        R"({"dishid":"1","tax_data":"GST"})",
        R"({"dishid":"1","tax_data":[1]})",
        R"({"dishid":"1","tax_data":[1],"pre":"x"})",
        R"({"dishid":"1","pre":[{"preid":"p","add_ons_data":[5]}]})",
        R"({"dishid":"1","modifier_cat":[{"cat_id":"m"}]})",
        R"({"dishid":"1","other_price_tax_data":{"id":1}})",
        R"({"dishid":"1","inventory_item":7})",
    };
    for (const std::string &text : bad) {
        const Json obj = Json::parse(text);
        std::string want;
        try {
            DishPojo::fromJson(obj);
        } catch (const RecordTypeError &e) {
            want = e.what();
        }
        ASSERT_FALSE(want.empty()) << text;
        for (int fast = 0; fast < 2; ++fast) {
            std::string got;
            try {
                if (fast) fastRows(text);
                else itemrows::rows(obj);
            } catch (const RecordTypeError &e) {
                got = e.what();
            }
            EXPECT_EQ(got, want) << (fast ? "fast: " : "ordered: ") << text;
        }
    }
}

// A minus zero is a whole number to the ordered parser and a fraction to
// simdjson: the fast reader says it cannot tell, wherever it is.
// A list whose entry is not an object fails as the records do, at any
// place in a short or a long list; a minus zero before it is still left
// to the ordered reading.

// The fast reader refuses `text` with the very error the records give.
void expectTheRecordsFailure(const std::string &text)
{
    std::string want;
    try {
        DishPojo::fromJson(Json::parse(text));
    } catch (const RecordTypeError &e) {
        want = e.what();
    }
    ASSERT_FALSE(want.empty()) << text;
    std::string got;
    try {
        fastRows(text);
    } catch (const RecordTypeError &e) {
        got = e.what();
    }
    EXPECT_EQ(got, want) << text;
}

TEST(ItemRowsTest, ABadTaxEntryFailsWhereverItIs)
{
    const std::vector<std::string> bad = {
        R"({"dishid":"1","tax_data":[{"id":"1"},2]})",
        R"({"dishid":"1","tax_data":[{"id":"1"},{"id":"2"},{"id":"3"},{"id":"4"},{"id":"5"},{"id":"6"},{"id":"7"},{"id":"8"},"x"]})",
        R"({"dishid":"1","tax_data":[{"id":"1"},{"id":"2"},{"id":"3"},{"id":"4"},{"id":"5"},{"id":"6"},{"id":"7"},{"id":"8"},{"id":"9"},{"id":"10"},null]})",
    };
    for (const std::string &text : bad) expectTheRecordsFailure(text);
    for (const char *text : {R"({"dishid":"1","tax_data":[{"value":-0.0},5]})",
                             R"({"dishid":"1","tax_data":[{"id":"1"},{"id":"2"},{"id":"3"},{"id":"4"},{"id":"5"},{"id":"6"},{"id":"7"},{"id":"8"},{"value":-0.0},5]})"})
        EXPECT_THROW(fastRows(text), FastReadUnsure) << text;
}

TEST(ItemRowsTest, AMinusZeroIsLeftToTheOrderedReading)
{
    for (const char *text : {R"({"dishid":"1","price":-0.0})", R"({"dishid":"1","offers":{"a":[-0.0]}})",
                             R"({"dishid":"1","tax_data":[{"value":-0.0}]})", R"({"dishid":"1","low_stock":-0.0})"})
        EXPECT_THROW(fastRows(text), FastReadUnsure) << text;
}

// Side lists of the plain shapes an outlet sends (texts, whole numbers,
// null, no add-ons), each next to a shape that differs by one thing the
// records' rules decide (a kind of value, a blank, an equal key, a flag).
TEST(ItemRowsTest, PlainSideListsAreTheRecordsRows)
{
    const std::vector<std::string> items = {
        // As the demo outlet sends them.
        R"({"dishid":"21","preflag":"true","modifier_cat":[{"cat_id":"1","cat_name":"Cup","type":"Single",)"
        R"("modifier_selection":1,"min_selection":1},{"cat_id":"2","cat_name":"Sugar","type":"Multi",)"
        R"("modifier_selection":1,"min_selection":0},{"cat_id":"3","cat_name":"Add-ons","type":"Single",)"
        R"("modifier_selection":2,"min_selection":0}],"pre":[{"preid":"1","pretype":"1","prenm":"Regular cup",)"
        R"("preprice":"12.50","type":"Single"},{"preid":"3","pretype":"2","prenm":"Less sugar","preprice":"0",)"
        R"("type":"Multi"}],"combo_item":[],"package_item":[],"inventory_item":[]})",
        R"({"dishid":"22","combo_flag":"true","combo_item":[{"item_id":"7","item_name":"Bread","qty":"1"},)"
        R"({"item_id":8,"item_name":"Jam","qty":2}],"pre":[],"modifier_cat":[],"package_item":[]})",
        // Blanks, nulls, absent and equal members.
        R"({"dishid":23,"preflag":"true","pre":[{"preid":null,"prenm":null,"type":"","other_pref_price":null,)"
        R"("variation_wise_addons":"","add_ons_data":[]},{"pretype":7,"type":null,"other_pref_price":"4",)"
        R"("variation_wise_addons":"yes","add_ons_data":null,"prenm":"A","prenm":"B"}],)"
        R"("modifier_cat":[{"cat_id":null,"cat_name":null,"modifier_selection":"07"},)"
        R"({"cat_id":"x","type":"Single","modifier_selection":"-3","min_selection":18446744073709551615}]})",
        R"({"dishid":"24","combo_flag":"true","package_flag":"true","combo_item":[{"qty":null},{"item_name":null}],)"
        R"("package_item":[{"item_id":"p","item_name":"Pack","qty":"1","item_id":"q"}]})",
        // Flags that keep the lists out; a list without the flag's list.
        R"({"dishid":"25","preflag":"true","pre":[],"modifier_cat":[{"cat_id":"1","modifier_selection":1}],)"
        R"("combo_flag":"false","combo_item":[{"item_id":"1"}],"package_flag":"true","package_item":null})",
        R"({"dishid":"26","preflag":"TRUE","pre":[{"preid":"1"}],"modifier_cat":[{"cat_id":"1","modifier_selection":1}]})",
        // Shapes the records' rules read: a fraction, a boolean, a number of
        // a text's place, add-ons, spaces or a sign in the selection.
        R"({"dishid":"27","combo_flag":"true","combo_item":[{"item_id":"1","qty":0.5},{"item_id":true,"qty":"1"}]})",
        R"({"dishid":"28","preflag":"true","pre":[{"preid":"1","add_ons_data":[{"preid":"a","pretype":"9"}]}]})",
        R"({"dishid":"29","preflag":"true","pre":[{"preid":"1"}],"modifier_cat":[{"cat_id":"1","modifier_selection":" 3"},)"
        R"({"cat_id":"2","modifier_selection":"+3"},{"cat_id":"3","modifier_selection":"4 "}]})",
        R"({"dishid":"30","preflag":"true","pre":[{"preid":"\ufeffp","prenm":"\ufeffName"}],)"
        R"("combo_flag":"true","combo_item":[{"item_id":"1","item_name":"\ufeffBOM"}]})",
        R"({"dishid":"\ufeff31","combo_flag":"true","combo_item":[{"item_id":"1"}]})",
    };
    for (const std::string &text : items) {
        const Json obj = Json::parse(text);
        const CatalogueItemRows want = itemrows::rowsOf(DishPojo::fromJson(obj));
        expectSameRows(itemrows::rows(obj), want, "ordered: " + text);
        expectSameRows(fastRows(text), want, "fast: " + text);
    }
}

// A side list that breaks the records' rules fails with their text, also
// where every list before it is of the plain shapes.
TEST(ItemRowsTest, AMalformedSideListFailsWithTheRecordsText)
{
    const std::vector<std::string> bad = {
        R"({"dishid":"1","combo_item":[{"item_id":"1","item_name":5}]})",
        R"({"dishid":"1","combo_item":[{"item_id":"1"}],"package_item":{"item_id":"2"}})",
        R"({"dishid":"1","combo_item":[],"pre":[{"preid":"1","prenm":["x"]}]})",
        R"({"dishid":"1","pre":[{"preid":"1"}],"modifier_cat":[{"cat_id":"1","modifier_selection":null}]})",
        R"({"dishid":"1","pre":[{"preid":"1"}],"modifier_cat":[{"cat_id":"1","modifier_selection":"x"}]})",
        R"({"dishid":"1","modifier_cat":[{"cat_id":"1","modifier_selection":"-"}]})",
        R"({"dishid":"1","modifier_cat":[{"cat_id":"1","modifier_selection":1,"min_selection":null}]})",
        R"({"dishid":"1","modifier_cat":[{"cat_id":"1","modifier_selection":1,"min_selection":"0"}]})",
        R"({"dishid":"1","modifier_cat":[{"cat_id":"1","type":1,"modifier_selection":1}]})",
        R"({"dishid":"1","modifier_cat":[{"cat_id":"1","modifier_selection":1},3]})",
        R"({"dishid":"1","pre":[{"preid":"1","add_ons_data":"x"}],"combo_item":[{"item_name":1}]})",
        R"({"dishid":"1","combo_item":[{"item_id":"1"}],"inventory_item":"x"})",
    };
    for (const std::string &text : bad) expectTheRecordsFailure(text);
}

} // namespace
