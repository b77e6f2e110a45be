#include "model/dish_order_pojo.h"
#include "record_cases.h"

#include <gtest/gtest.h>

using namespace recordcases;

namespace {

// A weighed line with an option, a variant and a tax, as the cart holds it.
DishOrderPojo sampleLine()
{
    DishOrderPojo d;
    d.dishid = t("101");
    d.dishname = t("Paneer Tikka");
    d.changename = t("");
    d.qty = t("2");
    d.priceperdish = t("118.00");
    d.price = t("141.60");
    d.status = t("0");
    d.prefid = t("7");
    d.prenm = t("1 X Cheese");
    d.discount = t("0");
    d.cusineid = t("3");
    d.cusinenm = t("Starters");
    d.comment = t("less spicy");
    d.soldBy = t("weight");
    d.weight = t("1.250");
    d.unitId = t("2");
    d.unitNm = t("Kilogram");
    d.sortName = t("kg");
    d.pWt = t("120.00");
    d.perWt = t("100.00");
    d.taxAmt = t("18.00");
    d.totTax = t("18");
    d.offer = t("");
    d.mrp = t("150");
    d.savingAmt = t("");
    d.batchId = t("B1");
    d.hsnNo = t("0402"); // memory only
    d.timestamp = t("1765700000000");
    d.isnew = false;
    d.taxdata = makeList<TaxData>({TaxData{t("1"), t("GST"), t("18"), t("1"), t("21.60")}});
    d.pre = makeList<Pre>();
    Pre p;
    p.preid = t("7");
    p.pretype = t("2");
    p.prenm = t("Cheese");
    p.preprice = t("20");
    p.type = t("Multi");
    p.otherPrefPrice = t("22");
    d.pre->push_back(p);
    d.preArray = makeList<VarPojo>({VarPojo{t("7"), t("Cheese"), t("23.60"), t("20.00"), t("2")}});
    return d;
}

TEST(DishOrderPojo, GoldenJson)
{
    EXPECT_EQ(sampleLine().toJson().dump(),
              R"({"dishid":"101","dishname":"Paneer Tikka","qty":"2","max_qty":"","priceperdish":"118.00","price":"141.60",)"
              R"("orderdetailid":null,"status":"0","prefid":"7","prenm":"1 X Cheese","discount":"0","tot_discount":"0",)"
              R"("offer":"","comment":"less spicy","cusineid":"3","cusinenm":"Starters","dishtpe":null,"description":null,)"
              R"("dishimage":null,"preflag":null,"dish_comment":"less spicy","isnew":true,"sold_by":"weight","weight":"1.250",)"
              R"("sort_name":"kg","unit_nm":"Kilogram","unit_id":"2","p_id":null,"p_nm":null,"u_id":null,"u_nm":null,)"
              R"("tot_tax":"18","tax_amt":"18.00","per_wt":"100.00","p_wt":"120.00","bogoId":null,"mrp":"150","batch_id":"B1",)"
              R"("pre_array":[{"amount":"23.60","amount_wt":"20.00","id":"7","name":"Cheese","quantity":"2"}],)"
              R"("pre":[{"preid":"7","pretype":"2","prenm":"Cheese","preprice":"20","type":"Multi","other_pref_price":"22"}],)"
              R"("taxdata":[{"id":"1","txt":"GST","val":"18","tax_amount":"1","tax_value":"21.60"}]})");
    // A fresh line: the optional members are left out, defaults filled in.
    EXPECT_EQ(DishOrderPojo().toJson().dump(),
              R"({"dishid":null,"dishname":null,"qty":null,"max_qty":"","priceperdish":null,"price":null,"orderdetailid":null,)"
              R"("status":null,"prefid":null,"prenm":null,"discount":null,"tot_discount":"0","offer":null,"comment":null,)"
              R"("cusineid":null,"cusinenm":null,"dishtpe":null,"description":null,"dishimage":null,"preflag":null,)"
              R"("dish_comment":null,"isnew":true,"sold_by":null,"weight":null,"sort_name":null,"unit_nm":null,"unit_id":null,)"
              R"("p_id":null,"p_nm":null,"u_id":null,"u_nm":null,"tot_tax":null,"tax_amt":null,"per_wt":null,"p_wt":null,"bogoId":null})");
}

TEST(DishOrderPojo, JsonRoundTrip)
{
    // A parked line comes back identical, except that memory-only fields are gone
    // and the line is new again.
    const Json first = sampleLine().toJson();
    const DishOrderPojo back = DishOrderPojo::fromJson(first);
    EXPECT_EQ(back.toJson().dump(), first.dump());
    EXPECT_EQ(back.isnew, true);
    EXPECT_FALSE(back.hsnNo);
    EXPECT_FALSE(back.timestamp);
    ASSERT_TRUE(back.savedTaxdata && back.comboItem && back.packageItem);
    EXPECT_TRUE(back.savedTaxdata->empty() && back.comboItem->empty() && back.packageItem->empty());
    EXPECT_FALSE(back.savedPrices);

    auto rt = [](const Json &j) { return DishOrderPojo::fromJson(j).toJson(); };
    runJson({
        {"qty as a number is rejected", rt, R"({"qty":2})", "THROW"},
        {"offer as an object is rejected", rt, R"({"offer":{"type":"x"}})", "THROW"},
        {"isnew as text is rejected", rt, R"({"isnew":"true"})", "THROW"},
        {"a tax that is not an object is rejected", rt, R"({"taxdata":["x"]})", "THROW"},
        {"a variant with a numeric amount is rejected", rt, R"({"pre_array":[{"amount":5}]})", "THROW"},
        {"max_qty as a number is rejected", rt, R"({"max_qty":3})", "THROW"},
        {"a comment that is not text is rejected even when replaced", rt, R"({"comment":1,"dish_comment":"x"})", "THROW"},
    });
}

TEST(DishOrderPojo, ReadingRules)
{
    const auto read = [](const char *json) { return DishOrderPojo::fromJson(Json::parse(json)); };
    // "comment" alone is not enough: dish_comment replaces it.
    EXPECT_FALSE(read(R"({"comment":"hot"})").comment);
    EXPECT_EQ(read(R"({"comment":"hot","dish_comment":"mild"})").comment, OptText("mild"));
    // mrp and saving_amt are read as text forms.
    const DishOrderPojo m = read(R"({"mrp":null,"saving_amt":12.5})");
    EXPECT_EQ(m.mrp, OptText("null"));
    EXPECT_EQ(m.savingAmt, OptText("12.5"));
    EXPECT_EQ(m.toJson()["mrp"], "null");
    // Absent isnew stays absent; the writer still says true.
    const DishOrderPojo n = read(R"({"dishid":"1"})");
    EXPECT_FALSE(n.isnew);
    EXPECT_EQ(n.toJson()["isnew"], true);
    // An empty tax list is not written and comes back empty, not absent.
    const DishOrderPojo e = read(R"({"taxdata":[],"pre":null})");
    EXPECT_FALSE(e.toJson().contains("taxdata"));
    ASSERT_TRUE(e.taxdata && e.pre);
    EXPECT_TRUE(e.taxdata->empty());
    EXPECT_TRUE(e.pre->empty());
    // A tax saved without its amount comes back with the text null.
    const DishOrderPojo tx = read(R"({"taxdata":[{"id":"1","txt":"GST","val":"18","tax_amount":"1"}]})");
    ASSERT_EQ(tx.taxdata->size(), 1u);
    EXPECT_EQ(tx.taxdata->front().taxValue, OptText("null"));
    // Blank optional texts are left out of the written line.
    DishOrderPojo b;
    b.changename = t("");
    b.secondDishName = t("Second");
    b.maxQty = t("4");
    b.totDiscount = t("5.00");
    const Json bj = b.toJson();
    EXPECT_FALSE(bj.contains("changename"));
    EXPECT_EQ(bj["second_dish_name"], "Second");
    EXPECT_EQ(bj["max_qty"], "4");
    EXPECT_EQ(bj["tot_discount"], "5.00");
    EXPECT_FALSE(bj.contains("mrp"));
}

TEST(DishOrderPojo, SetDataSharesListsButNotTexts)
{
    DishOrderPojo src = sampleLine();
    src.savedPrices = std::make_shared<QMap<QString, QString>>();
    DishOrderPojo copy = DishOrderPojo().setData(src);
    copy.qty = t("9");
    copy.taxdata->push_back(TaxData{t("2"), t("CESS"), t("1"), t("1"), t("0")});
    copy.savedPrices->insert("price", "10");
    EXPECT_EQ(src.qty, OptText("2"));
    EXPECT_EQ(src.taxdata->size(), 2u);
    EXPECT_EQ(src.savedPrices->value("price"), "10");
    EXPECT_EQ(copy.timestamp, src.timestamp);
}

TEST(DishOrderPojo, NewLineDefaults)
{
    const DishOrderPojo d;
    EXPECT_EQ(d.isnew, true);
    EXPECT_FALSE(d.taxdata);
    EXPECT_FALSE(d.preArray);
    EXPECT_FALSE(d.dishid);
}

} // namespace
