/*
 * Checks the saved form of an order line: what toJson writes, what fromJson accepts and fills in,
 * and what setData shares between lines. A line built by sampleLine is compared with fixed text
 * and read back. To cover members that line leaves unset, Filler gives a value to each member
 * listed by the members overloads, and the lines before and after a trip through text are compared
 * position by position. The remaining tests cover older lines, reading rules and the state of a
 * fresh line.
 */
#include "model/dish_order_pojo.h"
#include "record_cases.h"

#include <gtest/gtest.h>

#include <tuple>
#include <utility>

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
    // The money texts agree with one another: perWt 100.00 plus 18.00 tax is the 118.00 of
    // priceperdish, and pWt 120.00 plus 21.60 is the price of 141.60. Nothing here computes them;
    // the tests only carry the texts.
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
    // The members are set by position: id, name, amount, amountWt, quantity. The amount of 23.60
    // is the 20.00 after it with 18% added.
    d.preArray = makeList<VarPojo>({VarPojo{t("7"), t("Cheese"), t("23.60"), t("20.00"), t("2")}});
    return d;
}

TEST(DishOrderPojo, GoldenJson)
{
    // The whole text is compared, so member order counts as well as values. The comment is written
    // twice, as comment and dish_comment, and the unset maxQty and totDiscount appear as "" and
    // "0".
    EXPECT_EQ(sampleLine().toJson().dump(),
              R"({"dishid":"101","dishname":"Paneer Tikka","qty":"2","max_qty":"","priceperdish":"118.00","price":"141.60",)"
              R"("orderdetailid":null,"status":"0","prefid":"7","prenm":"1 X Cheese","discount":"0","tot_discount":"0",)"
              R"("offer":"","comment":"less spicy","cusineid":"3","cusinenm":"Starters","dishtpe":null,"description":null,)"
              R"("dishimage":null,"preflag":null,"dish_comment":"less spicy","isnew":false,"sold_by":"weight","weight":"1.250",)"
              R"("sort_name":"kg","unit_nm":"Kilogram","unit_id":"2","p_id":null,"p_nm":null,"u_id":null,"u_nm":null,)"
              R"("tot_tax":"18","tax_amt":"18.00","per_wt":"100.00","p_wt":"120.00","bogoId":null,"mrp":"150","batch_id":"B1",)"
              R"("pre_array":[{"amount":"23.60","amount_wt":"20.00","id":"7","name":"Cheese","quantity":"2"}],)"
              R"("pre":[{"preid":"7","pretype":"2","prenm":"Cheese","preprice":"20","type":"Multi","other_pref_price":"22"}],)"
              R"("taxdata":[{"id":"1","txt":"GST","val":"18","tax_amount":"1","tax_value":"21.60"}],)"
              R"("hsn_no":"0402","timestamp":"1765700000000"})");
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
    // A parked line comes back identical.
    const Json first = sampleLine().toJson();
    const DishOrderPojo back = DishOrderPojo::fromJson(first);
    EXPECT_EQ(back.toJson().dump(), first.dump());
    EXPECT_EQ(back.isnew, false);
    EXPECT_EQ(back.hsnNo, OptText("0402"));
    EXPECT_EQ(back.timestamp, OptText("1765700000000"));
    // sampleLine leaves these lists unset, and the reader still creates them empty, while
    // savedPrices stays a null pointer and must be checked before use.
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
        {"a package id as a number is rejected", rt, R"({"package_id":6})", "THROW"},
        {"saved prices that are not texts are rejected", rt, R"({"saved_prices":{"price":5}})", "THROW"},
        {"a slab base that is not an object is rejected", rt, R"({"slab_base":"100"})", "THROW"},
    });
}

// --- every member of a line survives its saved form ------------------------------
//
// Each record is walked through a structured binding that names all of its
// members: a member added to the struct and not here stops this file from
// compiling ("wrong number of names"), so the round trip below cannot leave a
// new member out. The names are for the failure messages.

#define STR_(...) #__VA_ARGS__
// The extra step lets LINE_MEMBERS expand before # is applied; STR_ used directly would give the
// text "LINE_MEMBERS" instead of the names.
#define STR(...) STR_(__VA_ARGS__)
// One list feeds the binding, the tuple and the names, which keeps their positions aligned. It
// must follow the order in which DishOrderPojo declares its members: a binding goes by position,
// so two swapped names of the same type would compile and put the wrong name in a failure message.
#define LINE_MEMBERS                                                                                                 \
    dishid, dishname, changename, secondDishName, qty, priceperdish, price, orderdetailid, status, prefid, prenm,   \
        discount, discountPer, cusineid, cusinenm, dishtpe, description, dishimage, hsnNo, preflag, mrp, savingAmt, \
        comboFlag, comment, soldBy, pId, pNm, uId, uNm, unitId, unitNm, weight, weightRead, sortName, pWt, perWt,   \
        taxAmt, totTax, offer, totDiscount, timestamp, allowOpenPrice, packageFlag, packageId, packageName, maxQty, \
        itemType, serviceDuration, bufferDuration, commentIds, bogoId, batchId, compositeItemTrackStock, inStock,   \
        qtySlabs, addedAt, billDisc, offerQty, slabBase, isnew, taxdata, savedTaxdata, pre, comboItem, packageItem, \
        preArray, savedPrices

// The tuple holds references into d, so Filler can write through it. The record must outlive the
// tuple and cannot be const.
auto members(DishOrderPojo &d)
{
    auto &[LINE_MEMBERS] = d;
    return std::tie(LINE_MEMBERS);
}
// Turning the list into text leaves spaces between the names, so they are removed before the
// split: "dishid, dishname" gives dishid and dishname.
QStringList memberNames() { return QString::fromLatin1(STR(LINE_MEMBERS)).remove(QLatin1Char(' ')).split(QLatin1Char(',')); }

// Nested records need an overload of their own as well, declared above Filler, whose fill looks
// members up by name; without one, fill does not compile for that type.
auto members(Pre &p)
{
    auto &[preid, pretype, prenm, preprice, type, otherPrefPrice, variationWiseAddons, addonsCatIds, isSelected, qty,
           addOnsData] = p;
    return std::tie(preid, pretype, prenm, preprice, type, otherPrefPrice, variationWiseAddons, addonsCatIds,
                    isSelected, qty, addOnsData);
}
auto members(TaxData &x)
{
    auto &[id, text, value, taxAmount, taxValue] = x;
    return std::tie(id, text, value, taxAmount, taxValue);
}
auto members(VarPojo &x)
{
    auto &[id, name, amount, amountWt, quantity] = x;
    return std::tie(id, name, amount, amountWt, quantity);
}
auto members(ComboItem &x)
{
    auto &[itemId, itemName, qty] = x;
    return std::tie(itemId, itemName, qty);
}
auto members(DishOrderPojo::SlabBase &x)
{
    auto &[price, priceperdish, pWt, perWt, taxAmt, slabPrice] = x;
    return std::tie(price, priceperdish, pWt, perWt, taxAmt, slabPrice);
}

// Sets every member of a record to a value no fresh record holds, each text
// a different one; nested records are filled the same way, one level deep
// for add-ons of add-ons.
struct Filler {
    // One counter runs through the line and its nested records, giving v1, v2 and so on. As no two
    // texts are equal, a member saved under another's key shows up as a difference.
    int n = 0;
    int depth = 0;
    void operator()(OptText &v) { v = QStringLiteral("v%1").arg(++n); }
    void operator()(bool &v) { v = true; }
    void operator()(int &v) { v = ++n; }
    void operator()(std::optional<bool> &v) { v = false; } // a fresh line is new
    void operator()(std::shared_ptr<QMap<QString, QString>> &m)
    {
        m = std::make_shared<QMap<QString, QString>>();
        m->insert(QStringLiteral("price"), QStringLiteral("v%1").arg(++n));
        m->insert(QStringLiteral("totTax"), QStringLiteral("v%1").arg(++n));
    }
    // Meant for nested records: optional texts and flags go to the exact overloads above, and
    // optional vectors to the more specialised template below.
    template <typename T>
    void operator()(std::optional<T> &v)
    {
        T r{};
        fill(r);
        v = r;
    }
    template <typename T>
    void operator()(SharedList<T> &l)
    {
        T r{};
        fill(r);
        l = makeList<T>({r});
    }
    template <typename T>
    void operator()(std::optional<std::vector<T>> &l)
    {
        l = std::vector<T>{};
        // Ends the recursion for records that hold vectors of their own kind. The line is filled
        // at depth 1 and a record in one of its lists at 2; a vector there still gets an element,
        // filled at 3, whose own vectors are left present but empty.
        if (depth > 2) return;
        T r{};
        fill(r);
        l->push_back(r);
    }
    template <typename T>
    void fill(T &record)
    {
        ++depth;
        // The fold visits the members in listed order and picks the overload by type, so a member
        // of a type Filler does not handle stops the build.
        std::apply([this](auto &...m) { ((*this)(m), ...); }, members(record));
        --depth;
    }
};

// Lists and the saved-price map compare by what they hold.
template <typename T>
bool same(const T &a, const T &b) { return a == b; }
// Two null pointers count as equal, one null and one set do not. Comparing the pointers themselves
// would fail after a round trip, since reading creates new lists.
template <typename T>
bool same(const std::shared_ptr<T> &a, const std::shared_ptr<T> &b) { return a && b ? *a == *b : !a && !b; }

TEST(DishOrderPojo, SavedFormKeepsEveryMember)
{
    DishOrderPojo full;
    Filler().fill(full);
    DishOrderPojo fresh;
    // Goes through dumped text and a parse, not just the Json value, so a value that cannot
    // survive as text is caught too.
    DishOrderPojo back = DishOrderPojo::fromJson(rec::parse(rec::dump(full.toJson())));

    const QStringList names = memberNames();
    auto a = members(full);
    auto f = members(fresh);
    auto b = members(back);
    constexpr size_t count = std::tuple_size_v<decltype(a)>;
    // Guards the indexing of names below: the test stops if the split gave a different number of
    // names than the tuple has members.
    ASSERT_EQ(size_t(names.size()), count);
    [&]<size_t... I>(std::index_sequence<I...>) {
        (
            [&] {
                const std::string name = names[qsizetype(I)].toStdString();
                // The filled line really differs from a fresh one here, so keeping the member is shown.
                EXPECT_FALSE(same(std::get<I>(a), std::get<I>(f))) << name << " was not filled";
                EXPECT_TRUE(same(std::get<I>(a), std::get<I>(b))) << name << " is lost by the saved form";
            }(),
            ...);
    }(std::make_index_sequence<count>{});
    // A second save gives the same text: nothing drifts from one park to the next.
    EXPECT_EQ(back.toJson().dump(), full.toJson().dump());
}

// A line parked by an earlier version (none of the newer members) still loads.
TEST(DishOrderPojo, LineSavedByTheOldFormLoads)
{
    // priceTag is in the saved text and the load still succeeds. The single pre entry has no
    // other_pref_price, quantity or selection.
    const Json old = Json::parse(
        R"({"dishid":"7","dishname":"Rice","qty":"5","max_qty":"","priceperdish":"90","price":"90","orderdetailid":null,)"
        R"("status":"0","prefid":"0","prenm":"","discount":"","tot_discount":"0","offer":"","comment":"","cusineid":"1",)"
        R"("cusinenm":"Meals","dishtpe":null,"description":null,"dishimage":null,"preflag":"false","dish_comment":"",)"
        R"("isnew":true,"sold_by":"each","weight":null,"sort_name":null,"unit_nm":null,"unit_id":null,"p_id":null,)"
        R"("p_nm":null,"u_id":null,"u_nm":null,"tot_tax":"0","tax_amt":"0","per_wt":"90","p_wt":"90","bogoId":null,)"
        R"("priceTag":"price","pre":[{"preid":"3","pretype":"1","prenm":"Dal","preprice":"10","type":"Multi"}]})");
    const DishOrderPojo l = DishOrderPojo::fromJson(old);
    EXPECT_EQ(l.dishid, OptText("7"));
    EXPECT_EQ(l.price, OptText("90"));
    EXPECT_EQ(l.isnew, true);
    EXPECT_FALSE(l.hsnNo || l.packageId || l.qtySlabs || l.discountPer || l.offerQty || l.weightRead || l.slabBase || l.savedPrices);
    ASSERT_TRUE(l.comboItem && l.packageItem && l.savedTaxdata && l.pre);
    EXPECT_TRUE(l.comboItem->empty() && l.packageItem->empty() && l.savedTaxdata->empty());
    ASSERT_EQ(l.pre->size(), 1u);
    EXPECT_FALSE(l.pre->front().isSelected);
    EXPECT_EQ(l.pre->front().qty, 0);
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
    // The text "null" is an ordinary text once read, so it is written back as text and does not
    // turn into a JSON null again.
    EXPECT_EQ(m.toJson()["mrp"], "null");
    // Absent isnew stays absent; the writer still says true.
    const DishOrderPojo n = read(R"({"dishid":"1"})");
    // On an optional flag this asks whether a value is held, not whether the value is false.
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
    // The map must exist before setData: lines share it through the pointer, and a null pointer
    // would leave copy with nothing to insert into.
    src.savedPrices = std::make_shared<QMap<QString, QString>>();
    DishOrderPojo copy = DishOrderPojo().setData(src);
    copy.qty = t("9");
    // Pushed through copy, yet src sees it: its list grows from one tax to two, while its qty
    // stays "2" because texts are copied.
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
    // On a fresh line these list pointers are null, so a list must be made before anything is
    // pushed, as sampleLine does with makeList.
    EXPECT_FALSE(d.taxdata);
    EXPECT_FALSE(d.preArray);
    EXPECT_FALSE(d.dishid);
}

} // namespace
