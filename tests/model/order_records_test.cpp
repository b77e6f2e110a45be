/*
 * Reads order records from JSON and database rows and checks the fields, the conversions between
 * records and the text written back. A fetched order is parsed from a fixture file into an
 * Order_DetailPojo, which is then written out again or turned into a SendOrderPojo. Stored lines
 * take a second reader, fromLocalJson, that fills the same line type from differently named
 * members. The last test feeds values of the wrong JSON kind to these readers and expects
 * RecordTypeError. Much of what is pinned is the difference between an empty optional, an empty
 * text and the text "null".
 */
#include "model/order_records.h"

#include <gtest/gtest.h>

#include <QFile>

#include <functional>
#include <stdexcept>

// Googletest finds PrintTo by argument-dependent lookup, so it stands beside QString in the global
// namespace and not in the unnamed one below. It makes a failed comparison show readable text.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// VELNA_SOURCE_DIR has to be a string literal, because it is joined to the path at compile time. A
// function that returns a value cannot use ASSERT_TRUE, so a file that fails to open is recorded
// and the parse of the empty text then throws, which ends the test.
Json fixture(const char *name)
{
    QFile f(QStringLiteral(VELNA_SOURCE_DIR "/tests/model/fixtures/") + QString::fromLatin1(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return Json::parse(f.readAll().toStdString());
}

TEST(OrderRecords, FetchedOrderReads)
{
    const Order_DetailPojo d = Order_DetailPojo::fromJson(fixture("order_detail_reply.json"));
    EXPECT_EQ(d.amount, "100.00"); // from "total_amt" when "amount" is missing
    EXPECT_EQ(d.orderComment, "from comment");
    // Missing converted members read as the text "null"; a missing service
    // charge is no charge.
    EXPECT_FALSE(d.serviceCharge);
    EXPECT_EQ(d.tableId, "null");
    EXPECT_EQ(d.totalSplit, "null");
    EXPECT_EQ(d.noOfPeople, "null");
    EXPECT_EQ(d.custPoints, "null");
    EXPECT_EQ(d.isSplit, "no");
    EXPECT_EQ(d.platformType, "");
    EXPECT_EQ(d.orderId, "9001");
    EXPECT_FALSE(d.driverId);
    EXPECT_TRUE(d.splitData.empty());
    // ASSERT and not EXPECT wherever an index or a dereference follows: a wrong size ends the test
    // here instead of reading past the end.
    ASSERT_EQ(d.taxesData.size(), 1u);
    EXPECT_EQ(d.taxesData[0].taxPer, "2.5");
    ASSERT_TRUE(d.customerCustomFields);
    // This id stays a number, unlike the order and line ids, which are held as text. A text id
    // here is a type error, as the last test shows.
    EXPECT_EQ(d.customerCustomFields->at(0).id, 8);
    ASSERT_TRUE(d.orderDetails);
    ASSERT_EQ(d.orderDetails->size(), 2u);

    const OrderDetailPojo &tea = d.orderDetails->at(0);
    EXPECT_EQ(tea.cusineid, "4");
    EXPECT_EQ(tea.orderdetailid, "501");
    EXPECT_EQ(tea.discountAmount, "0");
    EXPECT_EQ(tea.mrp, "25");
    EXPECT_EQ(tea.savingAmt, "5.0");
    ASSERT_TRUE(tea.preferencesJson);
    EXPECT_EQ(tea.preferencesJson->at(0).quantity, "1");
    const OrderDetailPojo &water = d.orderDetails->at(1);
    EXPECT_EQ(water.cusineid, "null");
    EXPECT_EQ(water.dishid, "null");
    EXPECT_EQ(water.orderdetailid, "null");
    EXPECT_EQ(water.unitId, "null");
    // An empty text here, while the tea line has "0": the two lines together cover both forms.
    EXPECT_EQ(water.discountAmount, "");
    EXPECT_FALSE(water.preflag);
    EXPECT_FALSE(water.comboFlag);
    EXPECT_FALSE(water.cusinenm);

    // The whole text is compared, so the order of the members counts as well as their values. An
    // empty optional is written as a bare null, a converted member as the quoted text "null".
    // Members such as "mrp", "tip" and "pre" do not appear for this line at all.
    EXPECT_EQ(rec::dump(water.toJson()),
              R"({"orderdetailid":"null","dishid":"null","dishname":"Water","second_dish_name":null,"hsn_no":null,)"
              R"("sold_by":null,"quantity":"1","priceperdish":"20.00","price_per_dish_without_tax":null,)"
              R"("price":"20.00","price_without_tax":null,"status":null,"comment":null,"discount":null,)"
              R"("offer_id":null,"weight":null,"unit_id":"null","taxes_data":null,"unit_name":null,)"
              R"("display_name":null,"preflag":null,"cusineid":"null","cusinenm":null,"combo_flag":null,)"
              R"("package_flag":null})");
    const Json teaJson = tea.toJson();
    EXPECT_EQ(rec::dump(teaJson["pre"]),
              R"([{"preid":"3","pretype":"1","prenm":"Cheese","preprice":"10","type":null,"other_pref_price":null},)"
              R"({"preid":"5","pretype":"1","prenm":"Onion","preprice":"5","type":null,"other_pref_price":null}])");
    EXPECT_TRUE(teaJson["package_flag"].is_null());
    EXPECT_EQ(teaJson["mrp"], "25");
    // The two members treat an empty text differently: a blank mrp is left out of the output, a
    // blank tip is written as "". The change is made on a copy because tea refers into d, which is
    // written out below.
    OrderDetailPojo blankMrp = tea;
    blankMrp.mrp = "";
    blankMrp.tip = "";
    EXPECT_FALSE(blankMrp.toJson().contains("mrp"));
    EXPECT_EQ(blankMrp.toJson()["tip"], "");

    const Json written = d.toJson();
    EXPECT_TRUE(written["order_details"].is_array());
    EXPECT_TRUE(written["split_data"].is_array());
    EXPECT_EQ(rec::dump(written["taxes_data"]), R"([{"tax_id":"1","tax_name":"CGST","tax_per":"2.5","tax_value":"2.50"}])");
    // back() on an object gives the value of its last member, so this pins the birth date as the
    // last thing written.
    EXPECT_EQ(written.back(), "1990-07-04");
    // The custom fields were read above, yet they are not part of the written form.
    EXPECT_FALSE(written.contains("customer_custom_fields"));

    // The same reply with both spellings present: "amount" wins over "total_amt" and
    // "order_comment" over "comment". Removing members and setting one to null then shows what the
    // optional fields do.
    Json both = fixture("order_detail_reply.json");
    both["amount"] = "101.00";
    both["order_comment"] = "from order_comment";
    both.erase("order_details");
    both.erase("cust_birth_date");
    both["is_split"] = nullptr;
    const Order_DetailPojo d2 = Order_DetailPojo::fromJson(both);
    EXPECT_EQ(d2.amount, "101.00");
    EXPECT_EQ(d2.orderComment, "from order_comment");
    EXPECT_FALSE(d2.orderDetails);
    // A null is_split gives an empty field, not the text "null" that converted members such as
    // tableId hold.
    EXPECT_FALSE(d2.isSplit);
    // An absent birth date or line list is left out when written, not written as null.
    EXPECT_FALSE(d2.toJson().contains("cust_birth_date"));
    EXPECT_FALSE(d2.toJson().contains("order_details"));
}

TEST(OrderRecords, FetchedOrderBecomesAnOrderRecord)
{
    const Order_DetailPojo d = Order_DetailPojo::fromJson(fixture("order_detail_reply.json"));
    // Despite its name, fromOrderJson takes the record already read, not JSON.
    const SendOrderPojo s = SendOrderPojo::fromOrderJson(d);
    EXPECT_EQ(s.orderNo, "MIRVO-77"); // kiosk prefix copied like any other
    EXPECT_EQ(s.totalAmt, "100.00");
    EXPECT_EQ(s.returnCash, "95.00");
    EXPECT_EQ(s.payModeTxt, "Cash");
    EXPECT_EQ(s.orderStatus, "3");
    EXPECT_FALSE(s.serviceCharge);
    EXPECT_EQ(s.tableid, "null");
    EXPECT_EQ(s.orderId, "9001");
    EXPECT_EQ(s.custBirthDate, "1990-07-04");
    // These three are still empty after the conversion, so code that needs them has to set them
    // itself.
    EXPECT_FALSE(s.restaurantId);
    EXPECT_FALSE(s.userId);
    EXPECT_FALSE(s.brandId);
    ASSERT_TRUE(s.taxes);
    EXPECT_EQ(*s.taxes, d.taxesData);
    ASSERT_TRUE(s.splitData);
    // The optional holds a list with no elements, which is not the same as holding no list.
    EXPECT_TRUE(s.splitData->empty());
    ASSERT_TRUE(s.order);
    ASSERT_EQ(s.order->size(), 2u);

    const Order &tea = s.order->at(0);
    // The line's modifiers are joined with commas, ids and names in the same order: 3 Cheese and 5
    // Onion become "3,5" and "Cheese,Onion".
    EXPECT_EQ(tea.preferencesid, "3,5");
    EXPECT_EQ(tea.prenm, "Cheese,Onion");
    EXPECT_EQ(tea.dishComment, "less sugar");
    EXPECT_EQ(tea.unitSortNm, "cup");
    EXPECT_EQ(tea.cuisineid, "4");
    EXPECT_EQ(tea.mrp, "25");
    ASSERT_TRUE(tea.comboItem);
    EXPECT_EQ(tea.comboItem->at(0).itemName, "Cookie");
    EXPECT_EQ(tea.preferencesData, d.orderDetails->at(0).preferencesJson);
    const Order &water = s.order->at(1);
    // The water line gives empty texts here, not "null".
    EXPECT_EQ(water.preferencesid, "");
    EXPECT_EQ(water.prenm, "");

    // Empty optional lines are refused with invalid_argument, where an order without any lines
    // might have been expected. The copy keeps d as it was read.
    Order_DetailPojo noLines = d;
    noLines.orderDetails.reset();
    EXPECT_THROW(SendOrderPojo::fromOrderJson(noLines), std::invalid_argument);
}

TEST(OrderRecords, StoredLineForTheOrderScreen)
{
    struct Case {
        const char *line;
        const char *name;
    };
    // dish_name is added in brackets when it holds text, while "" and null add nothing. A missing
    // dishname reads as "null", and the addition still follows it, hence "null (Lemon tea)".
    const Case names[] = {
        {R"({"dishname":"Tea","dish_name":"Lemon tea"})", "Tea (Lemon tea)"},
        {R"({"dishname":"Tea","dish_name":""})", "Tea"},
        {R"({"dishname":"Tea","dish_name":null})", "Tea"},
        {R"({"dish_name":"Lemon tea"})", "null (Lemon tea)"},
    };
    for (const auto &c : names) { EXPECT_EQ(OrderDetailPojo::fromLocalJson(Json::parse(c.line)).dishname, c.name) << c.line; }

    // An empty preferencesid is enough to drop the modifiers: the line also carries a name and a
    // data list, but both are ignored and preflag is "false". An empty combo likewise gives
    // comboFlag "false".
    const OrderDetailPojo plain = OrderDetailPojo::fromLocalJson(Json::parse(
        R"({"dishid":"9","preferencesid":"","prenm":"Cheese","preferences_data":[{"id":"3"}],"combo":""})"));
    EXPECT_EQ(plain.preflag, "false");
    EXPECT_EQ(plain.comboFlag, "false");
    EXPECT_FALSE(plain.pref);
    EXPECT_FALSE(plain.preferencesJson);

    // A line as Order::toJson writes it.
    const OrderDetailPojo full = OrderDetailPojo::fromLocalJson(Json::parse(
        R"({"discount":"2","dish_comment":"hot","dishid":"15","dishname":"Sandwich","cuisineid":"6","cuisinenm":"Snacks",)"
        R"("preferencesid":"3","prenm":"Cheese","price":"65.00","price_per_dish":"65.00",)"
        R"("price_per_dish_without_tax":"61.90","price_without_tax":"61.90","quantity":"1","unit_id":"1","weight":"0",)"
        R"("unit_sort_name":"pc","unit_name":"Piece","preferences_data":[{"amount":"15.00","amount_wt":"14.29",)"
        R"("id":"3","name":"Cheese","quantity":"1"}],"hsn_no":"1905","combo":"yes","tip":"2","mrp":70,"saving_amt":"5"})"));
    EXPECT_EQ(full.preflag, "true");
    EXPECT_EQ(full.comboFlag, "true");
    EXPECT_EQ(full.pref, "Cheese");
    ASSERT_TRUE(full.preferencesJson);
    EXPECT_EQ(full.preferencesJson->at(0).amountWt, "14.29");
    // Several stored names differ from the field they fill: cuisineid goes to cusineid,
    // price_per_dish to priceperdish, dish_comment to comment and unit_sort_name to displayName.
    EXPECT_EQ(full.cusineid, "6");
    EXPECT_EQ(full.cusinenm, "Snacks");
    EXPECT_EQ(full.priceperdish, "65.00");
    EXPECT_EQ(full.comment, "hot");
    EXPECT_EQ(full.displayName, "pc");
    EXPECT_EQ(full.unitName, "Piece");
    EXPECT_EQ(full.hsnNo, "1905");
    EXPECT_EQ(full.tip, "2");
    // mrp is stored as the number 70 and converted to text. The price of a stored line gets no
    // such conversion, and a number there throws.
    EXPECT_EQ(full.mrp, "70");
}

TEST(OrderRecords, ListEntriesAndOutboxRows)
{
    const OrderListPojo l = OrderListPojo::fromJson(Json::parse(
        R"({"order_id":9001,"order_no":"B-1","start_time":"t","total_amt":"100","grand_total":"105","table_id":5,)"
        R"("table_name":"Window","status":"3","payment_mode":"Cash","cust_name":null,"cust_phone":null,)"
        R"("sitting":null,"user_id":21,"status_text":"Completed","cash":"200"})"));
    EXPECT_EQ(l.orderId, "9001");
    EXPECT_EQ(l.tableId, "5");
    // A missing order_type reads as an empty text, while a missing display_token leaves its field
    // empty.
    EXPECT_EQ(l.orderType, "");
    EXPECT_FALSE(l.displayToken);
    EXPECT_FALSE(l.focOrderStatus);
    // Two members are enough for a list entry to be read, and a numeric display_token becomes
    // text.
    EXPECT_EQ(OrderListPojo::fromJson(Json::parse(R"({"display_token":4,"order_type":"Delivery"})")).displayToken, "4");

    const Json history = Json::parse(
        R"({"order_id":9001,"order_no":"B-1","token":"7","order_time":"t","order_timestamp":"1","grand_total":"105",)"
        R"("status":"3","username":"cash1","name":"Asha","status_text":"Completed","part_payment_flag":"no",)"
        R"("part_payment_amt":null,"pay_mode":"1","payment_mode":"Cash"})");
    // The round trip may change one thing, the numeric order_id, which comes back as text.
    // Assigning to an existing member keeps its place, so the comparison still covers the order of
    // the members and the null amount.
    Json expected = history;
    expected["order_id"] = "9001";
    EXPECT_EQ(rec::dump(CustOrderPojo::fromJson(history).toJson()), rec::dump(expected));

    // The arguments are the send state, the order text and the time, in that order. All three are
    // QString here, so swapping them would still compile.
    const LocalOrderPojo row(QString("no"), QString(R"({"order_no":"B-1"})"), QString("2024-05-01 10:15:00"));
    EXPECT_FALSE(row.id);
    // The map has no id column, and a user id that was not given is stored as the text "null", not
    // as NULL.
    EXPECT_EQ(row.toMap(), (RowMap{{"orderdata", QString(R"({"order_no":"B-1"})")}, {"issend", QString("no")},
                                   {"ordertime", QString("2024-05-01 10:15:00")}, {"user_id", QString("null")}}));
    // Without an argument the state is "yes". These two builders give a map of just the one column
    // they change.
    EXPECT_EQ(LocalOrderPojo::toStatusMap(), (RowMap{{"issend", QString("yes")}}));
    EXPECT_EQ(LocalOrderPojo::toStatusMap("queue"), (RowMap{{"issend", QString("queue")}}));
    EXPECT_EQ(LocalOrderPojo::toOrderStatusMap("{}"), (RowMap{{"orderdata", QString("{}")}}));

    // Integer columns come back as text and a NULL time as the text "null".
    const LocalOrderPojo back = LocalOrderPojo::fromMap(RowMap{{"id", int64_t(42)}, {"orderdata", QString("{}")},
                                                              {"ordertime", DbValue()}, {"issend", QString("queue")},
                                                              {"user_id", int64_t(21)}});
    EXPECT_EQ(back.id, "42");
    EXPECT_EQ(back.ordertime, "null");
    EXPECT_EQ(back.userId, "21");
    EXPECT_EQ(back.issend, "queue");
}

TEST(OrderRecords, WrongKindsFailTheRead)
{
    struct Case {
        const char *what;
        std::function<void()> read;
    };
    // The helpers return a function and do not read at once, so the exception is thrown inside
    // EXPECT_THROW and not while the table is being built. Keeping the bare pointer works because
    // the arguments are string literals, which live as long as the program.
    const auto detail = [](const char *json) { return [json] { Order_DetailPojo::fromJson(Json::parse(json)); }; };
    const auto line = [](const char *json) { return [json] { OrderDetailPojo::fromJson(Json::parse(json)); }; };
    const auto local = [](const char *json) { return [json] { OrderDetailPojo::fromLocalJson(Json::parse(json)); }; };
    // Each entry is well-formed JSON with one value of the wrong kind, some of them inside nested
    // lists. An error in a nested element must fail the whole read, not skip the element.
    const Case cases[] = {
        {"order total a number", detail(R"({"amount":100})")},
        {"total_amt a number", detail(R"({"total_amt":100})")},
        {"comment a number", detail(R"({"comment":1})")},
        {"platform a number", detail(R"({"platform_type":1})")},
        {"lines an object", detail(R"({"order_details":{}})")},
        {"line a text", detail(R"({"order_details":["x"]})")},
        {"order taxes a text", detail(R"({"taxes_data":"x"})")},
        {"split part amount a number", detail(R"({"split_data":[{"split_amount":5}]})")},
        {"custom field id a text", detail(R"({"customer_custom_fields":[{"id":"1"}]})")},
        {"line name a number", line(R"({"dishname":1})")},
        {"line colour a number", line(R"({"color_code":1})")},
        {"line modifier name a number", line(R"({"pre":[{"prenm":1}]})")},
        {"line combo element a text", line(R"({"combo_item":["x"]})")},
        {"line variant a number", line(R"({"preferences_json":[1]})")},
        {"stored dish_name a number", local(R"({"dish_name":1})")},
        {"stored combo a list", local(R"({"combo":[1]})")},
        {"stored price a number", local(R"({"price":1})")},
        {"list entry number a number", [] { OrderListPojo::fromJson(Json::parse(R"({"order_no":1})")); }},
        {"list entry cash a number", [] { OrderListPojo::fromJson(Json::parse(R"({"cash":1})")); }},
        {"history status a number", [] { CustOrderPojo::fromJson(Json::parse(R"({"status":3})")); }},
    };
    for (const auto &c : cases) { EXPECT_THROW(c.read(), RecordTypeError) << c.what; }
}

} // namespace
