/*
 * Checks how login, device and list replies turn from JSON into typed records. A reply comes from
 * a stored fixture or from inline JSON, goes through a type's fromJson, and is then compared
 * member by member, as a row from toMap, or as the text of toJson. For odd input the tests pin
 * down which of three things happens: a default value, an empty optional, or a RecordTypeError.
 * The tests share no state, because the fixture is parsed anew on each call and can be altered
 * freely.
 */
#include "model/login_records.h"

#include <gtest/gtest.h>

#include <QFile>

#include <functional>

namespace {

// EXPECT_TRUE notes a failed open but does not leave the helper, since ASSERT_TRUE would need a
// void function. Json::parse then runs on an empty text.
Json fixture(const char *name)
{
    QFile f(QStringLiteral(VELNA_SOURCE_DIR "/tests/model/fixtures/") + QString::fromLatin1(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return Json::parse(f.readAll().toStdString());
}

// Keeps an unset optional apart from an empty text: the first prints "<empty>", the second "". The
// text "null" is a third, separate result in the expectations below.
std::string show(const OptText &t) { return t ? t->toStdString() : std::string("<empty>"); }

TEST(LoginRecords, OwnerLoginReplyReads)
{
    const MasterLogin m = MasterLogin::fromJson(fixture("admin_login_reply.json"));
    EXPECT_EQ(m.success, 1);
    EXPECT_EQ(show(m.role), "2");
    EXPECT_EQ(show(m.message), "");
    EXPECT_EQ(m.outletCount, 3);
    EXPECT_EQ(show(m.brandUserId), "41");
    EXPECT_EQ(show(m.username), "owner");
    ASSERT_TRUE(m.restaurant);
    const Restaurant &r = *m.restaurant;
    EXPECT_EQ(r.id, 12);
    EXPECT_EQ(show(r.phno), "9800000000");
    EXPECT_EQ(show(r.packagingCharge), "5.5");
    // The member holds the four-letter text null. An unset optional would print as "<empty>", as
    // countryName does.
    EXPECT_EQ(show(r.gstNo), "null");
    // Defaults differ by member: a missing outletType becomes "1", while a missing checkFoc
    // becomes an empty text.
    EXPECT_EQ(show(r.outletType), "1"); // absent
    EXPECT_EQ(show(r.checkFoc), "");   // absent
    EXPECT_EQ(show(r.countryName), "<empty>");
    EXPECT_EQ(show(r.noDecimal), "false");
    EXPECT_EQ(show(r.foodCourtId), "7");
    EXPECT_EQ(show(r.addItemStockStatus), "enable");
    // ASSERT ends the test here, because the next lines dereference the optional.
    ASSERT_TRUE(m.userData);
    EXPECT_EQ(show(m.userData->name), "Owner");
    EXPECT_EQ(show(m.userData->resellerId), "17");
    ASSERT_TRUE(m.waiters);
    ASSERT_EQ(m.waiters->size(), 2u);

    const Waiter &w1 = m.waiters->at(0);
    // Comparing the whole map makes a missing or extra column fail as well as a wrong value. wid
    // is stored as an int64_t, while flags such as kdk_show and allow_payment stay text.
    EXPECT_EQ(w1.toMap(), (RowMap{{"wid", int64_t(21)}, {"wnm", QString("cash1")}, {"fullname", QString("Cashier One")},
                                  {"kdk_show", QString("1")}, {"allow_payment", QString("true")},
                                  {"role", QString("cashier")}, {"description", QString("null")},
                                  {"clr", QString("#ff0000")}, {"emp_code", QString("1001")},
                                  {"card_no", QString("RF-1")}, {"manager_access", QString("true")}}));
    // Missing colour, code, card and access get their defaults, and the row keeps them.
    const Waiter &w2 = m.waiters->at(1);
    EXPECT_EQ(w2.toMap(), (RowMap{{"wid", int64_t(22)}, {"wnm", QString("wait2")}, {"fullname", QString("Waiter Two")},
                                  {"kdk_show", QString("0")}, {"allow_payment", QString("false")},
                                  {"role", QString("waiter")}, {"description", QString("bar")},
                                  {"clr", QString("")}, {"emp_code", QString("")}, {"card_no", QString("")},
                                  {"manager_access", QString("false")}}));
}

TEST(LoginRecords, OwnerLoginKeepsWhatWasReadBeforeABadMember)
{
    Json reply = fixture("admin_login_reply.json");
    // The text is not converted, so reading the restaurant fails inside MasterLogin::fromJson,
    // which keeps the error to itself and returns what it has so far. success, role and message
    // are read earlier and survive. The members checked below keep their initial values, so
    // outletCount is 0 instead of the fixture's 3. Changing the reading order would change which
    // members survive.
    reply["restaurant"]["id"] = "12"; // a text where a whole number belongs
    const MasterLogin m = MasterLogin::fromJson(reply);
    EXPECT_EQ(m.success, 1);
    EXPECT_EQ(show(m.role), "2");
    EXPECT_EQ(show(m.message), "");
    EXPECT_FALSE(m.restaurant);
    EXPECT_FALSE(m.username);
    EXPECT_EQ(m.outletCount, 0);
    EXPECT_FALSE(m.userData);
    EXPECT_FALSE(m.waiters);

    Json nullCount = fixture("admin_login_reply.json");
    // A null count must not surface as an exception. The result is 0, the same value the count has
    // when reading stops before it.
    nullCount["outlet_count"] = nullptr;
    EXPECT_EQ(MasterLogin::fromJson(nullCount).outletCount, 0);

    // "success" itself is outside the guard.
    Json badSuccess = fixture("admin_login_reply.json");
    // The text "1" is not taken as the number 1. Unlike the restaurant error above, this one
    // reaches the caller, who must be ready for it.
    badSuccess["success"] = "1";
    EXPECT_THROW(MasterLogin::fromJson(badSuccess), RecordTypeError);
}

// Payment is refused just for the JSON boolean false and the text "false". Absent, null and 0
// allow it, so switching to ordinary truthiness would turn null and 0 into denials.
TEST(LoginRecords, PaymentPermissionDeniedByFalseOrTextFalse)
{
    struct Case {
        const char *member; // JSON text of "allow_payment", or nullptr when absent
        bool allowed;
    };
    const Case cases[] = {
        {nullptr, true}, {"false", false}, {"\"false\"", false}, {"true", true},
        {"\"true\"", true}, {"null", true}, {"0", true},
    };
    for (const auto &c : cases) {
        Json reply = Json::parse(R"({"success":1,"message":"ok","pin":"1234"})");
        // A nullptr leaves the key out, whereas the string "null" parses to a member that is
        // present and null.
        if (c.member) reply["allow_payment"] = Json::parse(c.member);
        const char *label = c.member ? c.member : "(absent)";
        // Both types go through the same table, so a rule changed in one but not the other shows
        // up here.
        EXPECT_EQ(DeviceCode::fromJson(reply).allowPayment, c.allowed) << "device code " << label;
        EXPECT_EQ(WaiterLogin::fromJson(reply).allowPayment, c.allowed) << "staff login " << label;
    }
}

TEST(LoginRecords, DeviceAndStaffReplies)
{
    // Numbers end up as text: 21 becomes "21" and 12.5 becomes "12.5". Members missing from this
    // reply take defaults, such as "" for cardNumber and "false" for managerAccess.
    const DeviceCode d = DeviceCode::fromJson(Json::parse(
        R"({"success":1,"allow_barcode_payment":"yes","kdk_show":"1","pin":"4321","member_id":21,)"
        R"("member_username":"cash1","member_role_id":3,"daily_balance_addded":"yes","balance_id":88,)"
        R"("last_order_no":"B-17","foc_order_amt":12.5,)"
        R"("topic_data":{"category_name":"Motivation","quote_text":"Keep going","image_name":"a.png"},)"
        R"("restaurant":{"id":12,"name":"Velna Cafe"}})"));
    EXPECT_EQ(show(d.message), "");
    EXPECT_EQ(show(d.memberId), "21");
    EXPECT_EQ(show(d.balanceId), "88");
    EXPECT_EQ(show(d.focOrderAmt), "12.5");
    EXPECT_EQ(show(d.cardNumber), "");
    EXPECT_EQ(show(d.managerAccess), "false");
    ASSERT_TRUE(d.restaurant);
    EXPECT_EQ(show(d.restaurant->name), "Velna Cafe");
    ASSERT_TRUE(d.topicData);
    EXPECT_EQ(d.topicData->toJson().dump(),
              R"({"category_name":"Motivation","quote_text":"Keep going","image_name":"a.png"})");

    // A reply with success 0 still reads normally and carries its message. The missing balance_id
    // becomes the text "null", while a null topic_data gives an empty optional and does not throw.
    const WaiterLogin w = WaiterLogin::fromJson(Json::parse(
        R"({"success":0,"message":"Wrong PIN","check_foc":"true","foc_amt":"500","topic_data":null})"));
    EXPECT_EQ(w.success, 0);
    EXPECT_EQ(show(w.message), "Wrong PIN");
    EXPECT_EQ(show(w.balanceId), "null");
    EXPECT_EQ(show(w.checkFoc), "true");
    EXPECT_FALSE(w.topicData);
}

TEST(LoginRecords, ListEntries)
{
    const TerminalPojo t = TerminalPojo::fromJson(Json::parse(
        R"({"id":4,"outlet_id":12,"name":"Counter 1","code":"C1","invoice_prefix":"A","device_id":null,"status":"pending"})"));
    EXPECT_TRUE(t.isPending());
    // device_id keeps its JSON null, while the numeric id and outlet_id are written back as text.
    EXPECT_EQ(t.toJson().dump(),
              R"({"id":"4","outlet_id":"12","name":"Counter 1","code":"C1","invoice_prefix":"A","device_id":null,"status":"pending"})");
    const TerminalPojo nullStatus = TerminalPojo::fromJson(Json::parse(R"({"id":4,"status":null})"));
    EXPECT_FALSE(nullStatus.status);
    EXPECT_FALSE(nullStatus.isPending());

    const RestaurantPojo r = RestaurantPojo::fromJson(Json::parse(
        R"({"id":12,"rest_unique_id":"R-12","name":"Velna Cafe","address":"Main Road","phno":98,"logo":null,)"
        R"("email":"v@example.com","total_sales_amount":1200.5,"username":"owner","stock_expiry_module":"on"})"));
    // Member order follows the record and not the input: stock_expiry_module moves from last to
    // third. The null logo becomes the text "null", unlike the terminal's device_id.
    EXPECT_EQ(r.toJson().dump(),
              R"({"id":"12","rest_unique_id":"R-12","stock_expiry_module":"on","name":"Velna Cafe",)"
              R"("address":"Main Road","phno":"98","logo":"null","email":"v@example.com","username":"owner",)"
              R"("total_sales_amount":"1200.5"})");

    EXPECT_EQ(Type::fromJson(Json::parse(R"({"id":2,"type":"Retail"})")).toJson().dump(), R"({"id":"2","type":"Retail"})");
}

TEST(LoginRecords, WrongKindsFailTheRead)
{
    struct Case {
        const char *what;
        std::function<void()> read;
    };
    // No conversion is attempted in these cases: 2.5 is refused as a staff id and not cut to 2,
    // and a list is refused where the restaurant object belongs.
    const Case cases[] = {
        {"outlet id a text", [] { Restaurant::fromJson(Json::parse(R"({"id":"12"})")); }},
        {"outlet switch a number", [] { Restaurant::fromJson(Json::parse(R"({"add_item_stock_status":1})")); }},
        {"user data id a text", [] { UserData::fromJson(Json::parse(R"({"id":"5"})")); }},
        {"user data email a number", [] { UserData::fromJson(Json::parse(R"({"email":5})")); }},
        {"staff id a decimal", [] { Waiter::fromJson(Json::parse(R"({"user_id":2.5})")); }},
        {"staff card number a number", [] { Waiter::fromJson(Json::parse(R"({"card_number":5})")); }},
        {"device pin a number", [] { DeviceCode::fromJson(Json::parse(R"({"pin":1234})")); }},
        {"device admin pin a number", [] { DeviceCode::fromJson(Json::parse(R"({"admin_pin":1})")); }},
        {"device outlet a list", [] { DeviceCode::fromJson(Json::parse(R"({"restaurant":[1]})")); }},
        {"staff login opening balance a number", [] { WaiterLogin::fromJson(Json::parse(R"({"opening_bal":10})")); }},
        {"staff login success a text", [] { WaiterLogin::fromJson(Json::parse(R"({"success":"1"})")); }},
        {"topic quote a number", [] { TopicData::fromJson(Json::parse(R"({"quote_text":1})")); }},
    };
    // The read is held in a function so that it runs inside EXPECT_THROW. Another exception type
    // fails the case too, and the remaining cases still run.
    for (const auto &c : cases) { EXPECT_THROW(c.read(), RecordTypeError) << c.what; }
}

} // namespace
