/*
 * Calls the authentication, customer and card routines against a test server that gives canned
 * replies, then compares the request fields, the returned value and the sequence of on-screen
 * feedback. Most calls are rows of a Case table passed to runCases; the summary and ids helpers
 * turn typed records into Json so that rows with different return types fit one table. The fixture
 * stores a user name and a fake device before each test, and the second test removes both. The
 * last test works without a table because it switches the network off and counts feedback across
 * several calls in a row.
 */
#include "apis/authentication_api.h"

#include "endpoint_cases.h"
#include "support/fake_device_info.h"

using namespace endpointcases;

namespace {

// Keeps unset apart from empty: a missing success becomes JSON null and a missing message becomes
// "-", while a message that is set but empty stays "". For the list reply "[1]" the table expects
// success null, message "" and outlets 0, so the record there does hold a message.
Json summary(const MasterLogin &m)
{
    return {{"success", m.success ? Json(*m.success) : Json(nullptr)}, {"message", m.message ? ss(*m.message) : "-"},
            {"outlets", m.outletCount}};
}
// The "-" for an unset pin matters because the pin is the one text here that the reply may leave
// out: a reply of only {"success":1} gives message "" but pin "-".
Json summary(const DeviceCode &d)
{
    return {{"success", d.success ? Json(*d.success) : Json(nullptr)}, {"message", d.message ? ss(*d.message) : "-"},
            {"pin", d.pin ? ss(*d.pin) : "-"}};
}
// success is held as text in this record, so a reply with the number 1 is expected as "1", and a
// failed call as "102" rather than 102.
Json summary(const MembershipPojo &m)
{
    return {{"success", m.success ? ss(*m.success) : "-"}, {"windows_version", m.windowsVersion ? ss(*m.windowsVersion) : "-"},
            {"decimal_value", m.decimalValue ? ss(*m.decimalValue) : "-"}};
}
// Separates two results that both lack data. No record at all gives "none", as for a list reply,
// while a record without an id gives an object with id null, as for the HTTP 500 row.
Json summary(const std::optional<Restaurant> &r)
{
    if (!r) return "none";
    return {{"id", r->id ? Json(*r->id) : Json(nullptr)}, {"name", r->name ? ss(*r->name) : "-"}};
}
// Reduces a list to its ids in the order received, with "-" holding the place of an element
// without an id so that the length still shows.
Json ids(const std::vector<RestaurantPojo> &list)
{
    // Starts as an explicit array because a default Json is null, and an empty list would then not
    // equal the Json::array() expected by the rows for refused or unreadable replies.
    Json out = Json::array();
    for (const auto &r : list) out.push_back(r.id ? ss(*r.id) : "-");
    return out;
}
Json ids(const std::vector<CustomerPojo> &list)
{
    Json out = Json::array();
    for (const auto &c : list) out.push_back(c.id ? ss(*c.id) : "-");
    return out;
}

// GoogleTest builds a new fixture for each test, so a test may change the stored name or the
// device without undoing it at the end.
class AuthenticationApiTest : public EndpointTest {
protected:
    void SetUp() override
    {
        // The base set-up goes first, so nothing it does can overwrite the user name saved after
        // it.
        EndpointTest::SetUp();
        // This value comes back as the username field in the changeoutletPwd and checkMembership
        // rows.
        KeyConst::saveString("restaurant_user_name", QStringLiteral("owner"));
    }
    FakeDeviceInfo device{"TILL-PC"};
};

// Covers the online paths in one table: normal replies, HTTP errors, and replies that parse as
// JSON but have the wrong shape.
TEST_F(AuthenticationApiTest, EachRoutineSendsItsFieldsAndMapsItsReply)
{
    using namespace authenticationAPI;
    QWidget *ctx = &screen;
    // Read through the same call instead of being written out, so the rows check that the id is
    // passed on and not how it is derived.
    const QString dev = AppConst::getDeviceId();
    const Kinds shown = {"progress", "hide"};
    // A failed call adds a toast after the progress indicator is hidden. Not every routine does
    // so: the failed getOutletDetail and updateCard rows expect the shorter sequence.
    const Kinds failedShown = {"progress", "hide", "toast"};
    const Json outlets = Json::parse(R"([{"id":"4","name":"North"},{"id":"9","name":"South"}])");
    // The ids are deliberately not in ascending order: searchCustomer must give "31" and then "7",
    // so a routine that sorted its result would fail.
    const Json customers = Json::parse(R"([{"id":"31","name":"Ann"},{"id":"7","name":"Bo"}])");

    // Only id and name are set. The rows still expect address, email and phone_no to be sent as
    // empty strings, while the optional extras such as birth_date are not among the expected
    // fields.
    CustomerPojo bare;
    bare.id = "31";
    bare.name = "Ann";
    // Carries every optional value used here, so that the two customer rows show which routine
    // sends what: addCustomer is expected to send birth_date and the custom fields, updateCustomer
    // the id and wallet_credit_customer.
    CustomerPojo full = bare;
    full.address = "Main Road";
    full.email = "ann@example.com";
    full.phoneNo = "5550101";
    AddressPojo home;
    home.address = "1 Main";
    home.city = "Pune";
    full.addressJson = std::vector<AddressPojo>{home};
    full.birthDate = "1990-04-01";
    FieldPojo anniversary;
    anniversary.id = 5;
    anniversary.fieldBelongsTo = "customer";
    // Set here but absent from the expected text, which holds only field_id, field_belongs_to and
    // value for a custom field.
    anniversary.fieldName = "Anniversary";
    anniversary.value = "2015-06-01";
    full.customerCustomFields = std::vector<FieldPojo>{anniversary};
    full.walletCreditCustomer = "1";
    // An empty address list and an empty wallet credit are set values, yet the row expects neither
    // address_json nor wallet_credit_customer, just as if they had been left unset.
    CustomerPojo noAddresses = bare;
    noAddresses.addressJson = std::vector<AddressPojo>{};
    noAddresses.walletCreditCustomer = "";
    // The addresses travel as JSON text inside one form field, so the match is on characters: key
    // order and the compact form of dump() count. Only address and city were set on home; of the
    // rest, latitude, longitude and address_tag go out as null and the others as "".
    const QString addressText = QString::fromStdString(
        Json::array({{{"latitude", nullptr}, {"longitude", nullptr}, {"address_tag", nullptr}, {"address", "1 Main"},
                      {"city", "Pune"}, {"landmark", ""}, {"home_no", ""}, {"state", ""}, {"zipcode", ""}}})
            .dump());

    // A row gives a label, the endpoint, the reply, the call, the expected fields and the expected
    // result, then optionally the feedback and the HTTP method. The password "pa ss&=1" holds a
    // space and the characters that separate form fields, so it arrives whole only if it is
    // encoded. An HTTP 404 and the unreadable {"success":"yes"} both give a sign-in record with
    // 102, but only the 404 is expected to toast.
    const std::vector<Case> cases = {
        {"masterLogin", "admin_app_login", Reply::json({{"success", 1}, {"message", "hi"}, {"outlet_count", 3}}),
         [&] { return summary(testenv::run(masterLogin(ctx, "boss", "pa ss&=1"))); },
         {{"username", "boss"}, {"password", "pa ss&=1"}}, {{"success", 1}, {"message", "hi"}, {"outlets", 3}},
         shown, "POST", false},
        {"masterLogin failed keeps a record", "admin_app_login", Reply::html(404),
         [&] { return summary(testenv::run(masterLogin(ctx, "boss", "x"))); }, {{"username", "boss"}, {"password", "x"}},
         {{"success", 102}, {"message", ""}, {"outlets", 0}}, failedShown, "POST", false},
        {"masterLogin list reply", "admin_app_login", Reply::raw("[1]"),
         [&] { return summary(testenv::run(masterLogin(ctx, "boss", "x"))); }, {{"username", "boss"}, {"password", "x"}},
         {{"success", nullptr}, {"message", ""}, {"outlets", 0}}, shown, "POST", false},
        {"login", "restaurant_login", Reply::json({{"success", 0}, {"message", "wrong password"}}),
         [&] { return summary(testenv::run(login(ctx, "north", "pw"))); }, {{"username", "north"}, {"password", "pw"}},
         {{"success", 0}, {"message", "wrong password"}, {"outlets", 0}}, shown, "POST", false},
        {"login unreadable record", "restaurant_login", Reply::json({{"success", "yes"}}),
         [&] { return summary(testenv::run(login(ctx, "north", "pw"))); }, {{"username", "north"}, {"password", "pw"}},
         {{"success", 102}, {"message", ""}, {"outlets", 0}}, shown, "POST", false},
        {"deviceCodeLogin", "device_code_login", Reply::json({{"success", 1}, {"pin", "1"}}),
         [&] { return summary(testenv::run(deviceCodeLogin(ctx, "AB12"))); },
         {{"device_code", "AB12"}, {"device_id", dev}, {"platform", "windows"}},
         {{"success", 1}, {"message", ""}, {"pin", "1"}}, shown, "POST", false},
        {"getRestList", "rest_list", Reply::json(outlets), [&] { return ids(testenv::run(getRestList(ctx))); }, {},
         Json::array({"4", "9"}), shown, "GET"},
        {"getRestList map", "rest_list", Reply::json({{"success", 0}}),
         [&] { return ids(testenv::run(getRestList(ctx))); }, {}, Json::array(), shown, "GET"},
        {"getRestList bad element", "rest_list", Reply::raw(R"([{"id":"4"},7])"),
         [&] { return ids(testenv::run(getRestList(ctx))); }, {}, Json::array(), shown, "GET"},
        {"forgotRestpwd", "outlet_forgot_pwd", Reply::json({{"success", 1}, {"message", "sent"}}),
         [&] { return testenv::run(forgotRestpwd(ctx, "north")); }, {{"username", "north"}},
         {{"success", 1}, {"message", "sent"}}, shown, "POST", false},
        {"forgotRestpwd list", "outlet_forgot_pwd", Reply::raw("[]"),
         [&] { return testenv::run(forgotRestpwd(ctx, "north")); }, {{"username", "north"}}, Json::object(), shown,
         "POST", false},
        {"changeoutletPwd", "outlet_change_pwd", Reply::json({{"success", 1}}),
         [&] { return testenv::run(changeoutletPwd(ctx, "old", "new")); },
         pairWith({{"current_password", "old"}, {"new_password", "new"}, {"username", "owner"}}), {{"success", 1}},
         shown},
        {"getOutletDetail", "get_outlet_details", Reply::json({{"id", 12}, {"name", "North"}}),
         [&] { return summary(testenv::run(getOutletDetail(ctx))); }, {{"outlet_id", "12"}},
         {{"id", 12}, {"name", "North"}}, shown},
        {"getOutletDetail failed", "get_outlet_details", Reply::html(500),
         [&] { return summary(testenv::run(getOutletDetail(ctx))); }, {{"outlet_id", "12"}},
         {{"id", nullptr}, {"name", "null"}}, shown},
        {"getOutletDetail list", "get_outlet_details", Reply::raw("[]"),
         [&] { return summary(testenv::run(getOutletDetail(ctx))); }, {{"outlet_id", "12"}}, "none", shown},
        {"checkMembership", "splashscreen_api",
         Reply::json({{"success", 1}, {"windows_version", "2.4"}, {"decimal_value", "3"}}),
         [&] { return summary(testenv::run(checkMembership())); }, pairWith({{"username", "owner"}}),
         {{"success", "1"}, {"windows_version", "2.4"}, {"decimal_value", "3"}}},
        {"checkMembership failed", "splashscreen_api", Reply::html(404),
         [&] { return summary(testenv::run(checkMembership())); }, pairWith({{"username", "owner"}}),
         {{"success", "102"}, {"windows_version", "-"}, {"decimal_value", "-"}}},
        {"checkUser", "check_waiter_login", Reply::json({{"success", 1}}), [&] { return testenv::run(checkUser()); },
         pairWith({{"user_id", "w3"}, {"device_id", dev}}), {{"success", 1}}},
        {"checkCode", "check_device_code", Reply::json({{"success", 0}}),
         [&] { return testenv::run(checkCode("AB12")); }, {{"device_code", "AB12"}}, {{"success", 0}}},
        {"searchCustomer", "search_customer", Reply::json(customers),
         [&] { return ids(testenv::run(searchCustomer(ctx, "an"))); }, {{"restaurant_id", "12"}, {"search", "an"}},
         Json::array({"31", "7"}), shown},
        {"searchCustomer refused, no progress", "search_customer", Reply::json({{"success", 0}}),
         [&] { return ids(testenv::run(searchCustomer(ctx, "an", false))); },
         {{"restaurant_id", "12"}, {"search", "an"}}, Json::array(), {}},
        {"addCustomer bare", "add_customer", Reply::json({{"success", 1}}),
         [&] { return testenv::run(addCustomer(ctx, bare)); },
         {{"outlet_id", "12"}, {"name", "Ann"}, {"address", ""}, {"email", ""}, {"phone_no", ""}}, {{"success", 1}},
         shown},
        {"addCustomer full", "add_customer", Reply::json({{"success", 1}}),
         [&] { return testenv::run(addCustomer(ctx, full, QString("C-77"))); },
         {{"outlet_id", "12"},
          {"name", "Ann"},
          {"address", "Main Road"},
          {"email", "ann@example.com"},
          {"phone_no", "5550101"},
          {"address_json", addressText},
          {"card_number", "C-77"},
          {"birth_date", "1990-04-01"},
          {"customer_custom_fields", R"([{"field_id":5,"field_belongs_to":"customer","value":"2015-06-01"}])"}},
         {{"success", 1}}, shown},
        {"updateCustomer full", "update_customer", Reply::json({{"success", 1}}),
         [&] { return testenv::run(updateCustomer(ctx, full)); },
         {{"restaurant_id", "12"},
          {"name", "Ann"},
          {"address", "Main Road"},
          {"email", "ann@example.com"},
          {"phone_no", "5550101"},
          {"id", "31"},
          {"address_json", addressText},
          {"wallet_credit_customer", "1"}},
         {{"success", 1}}, shown},
        {"updateCustomer no addresses, empty wallet credit", "update_customer", Reply::json({{"success", 1}}),
         [&] { return testenv::run(updateCustomer(ctx, noAddresses)); },
         {{"restaurant_id", "12"}, {"name", "Ann"}, {"address", ""}, {"email", ""}, {"phone_no", ""}, {"id", "31"}},
         {{"success", 1}}, shown},
        {"getCustomerList", "customer_list", Reply::json({{"data", Json::array()}}),
         [&] { return testenv::run(getCustomerList(2, "all")); },
         {{"page_no", "2"}, {"type", "all"}, {"restaurant_id", "12"}}, {{"data", Json::array()}}},
        {"checkCard", "check_customer_card", Reply::json({{"success", 1}}),
         [&] { return testenv::run(checkCard(ctx, "C-77")); }, {{"outlet_id", "12"}, {"card_number", "C-77"}},
         {{"success", 1}}, shown},
        {"addCustomerCard", "add_customer_card", Reply::html(500),
         [&] { return testenv::run(addCustomerCard(ctx, "31", "C-77")); },
         {{"outlet_id", "12"}, {"customer_id", "31"}, {"card_number", "C-77"}}, api::unknownOutcome(), failedShown},
        {"updateCard no messages", "update_customer_card_data", Reply::html(500),
         [&] { return testenv::run(updateCard("8", "C-77", "2027-01-31", ctx)); },
         {{"card_id", "8"}, {"card_number", "C-77"}, {"card_expiry_date", "2027-01-31"}}, api::unknownOutcome(), shown},
        {"sendQuery", "send_mail_query", Reply::json({{"success", 1}}),
         [&] { return testenv::run(sendQuery(ctx, "need help")); }, pairWith({{"query_message", "need help"}}),
         {{"success", 1}}, shown},
        {"getCountry", "get_country", Reply::json(Json::array({{{"id", 1}}})),
         [&] { return testenv::run(getCountry(ctx)); }, {}, Json::array({{{"id", 1}}}), {}, "POST", false},
        {"getCountry failed", "get_country", Reply::html(404), [&] { return testenv::run(getCountry(ctx)); }, {},
         api::failed(), {"toast"}, "POST", false},
        {"getStateList", "get_state_list", Reply::json(Json::array()), [&] { return testenv::run(getStateList()); },
         {}, Json::array(), {}, "GET"},
    };
    // The lambdas capture locals by reference, so the table has to run inside this test. Among its
    // edge cases, one bad element empties the whole outlet list: [{"id":"4"},7] yields [] and not
    // ["4"].
    runCases(cases);
}

// The two missing values are treated differently. Without a user name, checkMembership is expected
// to send just the fields of pair(); without a device id, deviceCodeLogin still sends device_id
// and platform, both empty.
TEST_F(AuthenticationApiTest, UnsetUserNameAndUnreadableDeviceIdLeaveFieldsOut)
{
    using namespace authenticationAPI;
    // Undoes the "owner" that SetUp stored, since the routine has to find no value at all.
    KeyConst::saveString("restaurant_user_name", std::nullopt);
    device.set("");
    // The first reply holds only success, and the two absent texts come out differently:
    // windows_version is unset and shows as "-", while decimal_value is the text "null".
    const std::vector<Case> cases = {
        {"checkMembership without user name", "splashscreen_api", Reply::json({{"success", 1}}),
         [&] { return summary(testenv::run(checkMembership())); }, pair(),
         {{"success", "1"}, {"windows_version", "-"}, {"decimal_value", "null"}}},
        {"deviceCodeLogin without device id", "device_code_login", Reply::json({{"success", 1}}),
         [&] { return summary(testenv::run(deviceCodeLogin(&screen, "AB12"))); },
         {{"device_code", "AB12"}, {"device_id", ""}, {"platform", ""}},
         {{"success", 1}, {"message", ""}, {"pin", "-"}}, {"progress", "hide"}, "POST", false},
    };
    runCases(cases);
}

// The feedback list keeps growing from call to call, so the order of the calls below is part of
// the expected sequence.
TEST_F(AuthenticationApiTest, OfflineSignInRetriesAndSilentRoutinesKeepTheCode)
{
    using namespace authenticationAPI;
    net.setOffline();
    // Dismissed: the record carries 101.
    EXPECT_EQ(summary(testenv::run(login(&screen, "north", "pw"))),
              Json({{"success", 101}, {"message", ""}, {"outlets", 0}}));
    // The code for no network, 101, appears as text here because this record keeps success as a
    // string.
    EXPECT_EQ(summary(testenv::run(checkMembership())),
              Json({{"success", "101"}, {"windows_version", "-"}, {"decimal_value", "-"}}));
    EXPECT_EQ(testenv::run(checkUser()), api::noNetwork());
    EXPECT_EQ(testenv::run(changeoutletPwd(&screen, "a", "b")), api::noNetwork());
    // Sum of the four calls: login adds progress, hide and no_internet; checkMembership and
    // checkUser add nothing; changeoutletPwd adds progress, hide and toast.
    EXPECT_EQ(feedback.kinds(), (Kinds{"progress", "hide", "no_internet", "progress", "hide", "toast"}));
    EXPECT_EQ(feedback.toasts(), (std::vector<QString>{noNet()}));
    // Shows that the offline results were produced without any connection reaching the server.
    EXPECT_EQ(server.connectionCount(), 0);

    // "Try again" once back online: the re-sent sign-in is the result.
    feedback.events.clear();
    // Supplies one positive answer for the no_internet prompt; the login above ran without one and
    // counted as dismissed.
    feedback.answers = {true};
    server.setReply("device_code_login", Reply::json({{"success", 1}, {"pin", "0"}}));
    // Declared outside the block so that the result outlives the helper that restores the network.
    std::optional<DeviceCode> code;
    {
        // The first attempt must still fail offline, so the network may only return at the moment
        // the prompt is answered. The inner block limits this helper to the one call.
        OnlineOnAnswer online(feedback, net);
        code = testenv::run(deviceCodeLogin(&screen, "AB12"));
    }
    EXPECT_EQ(summary(*code), Json({{"success", 1}, {"message", ""}, {"pin", "0"}}));
    // One request and not two, because the first attempt never got to the server. This is an
    // ASSERT since the next line indexes element 0, which must exist.
    ASSERT_EQ(server.requestsTo("device_code_login").size(), 1u);
    EXPECT_EQ(server.requestsTo("device_code_login")[0].field("device_code"), "AB12");
    // The progress pair appears twice, once per attempt, with the prompt between them.
    EXPECT_EQ(feedback.kinds(), (Kinds{"progress", "hide", "no_internet", "progress", "hide"}));
}

} // namespace
