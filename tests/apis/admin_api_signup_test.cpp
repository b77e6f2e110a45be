/*
 * Drives the admin sign-up requests against a fake server and checks the decoded result, the
 * fields sent and the order of the on-screen feedback. The first test hands a table of canned
 * replies to runCases, where each case's lambda starts one request. The second goes offline and
 * steps through the no-internet dialog by hand. Both use the screen, net, server and feedback
 * objects of the inherited fixture.
 */
#include "apis/admin_api_signup.h"

#include "endpoint_cases.h"

using namespace endpointcases;

namespace {

Json summary(const std::vector<Type> &types)
{
    // Starts as an array, not null, so that no types at all compares equal to the Json::array()
    // the empty cases expect.
    Json out = Json::array();
    for (const Type &t : types) out.push_back({ss(t.id.value_or("-")), ss(t.type.value_or("-"))});
    return out;
}

class AdminSignupApiTest : public EndpointTest {};

TEST_F(AdminSignupApiTest, TypesSignUpAndQuoteGoWithoutOutletOrBrand)
{
    using namespace adminAPI;
    QWidget *ctx = &screen;
    const Kinds shown = {"progress", "hide"};
    Json signup = Json::object();
    for (const auto &[k, v] : std::vector<std::pair<std::string, std::string>>{
             {"email", "a@b.c"}, {"name", "Uno"}, {"phone_number", "555"}, {"type_of_business", "2"},
             {"contact_person_name", "Ann"}, {"contact_person_number", "555"}, {"radiopre", "yes"},
             {"is_verified", "no"}, {"timezone_id", ""}})
        signup[k] = v;
    // Built from the request itself, so the expected form follows its names and values, the empty
    // timezone_id included. Each value must be a string, because get<std::string>() throws on
    // anything else.
    Fields signupFields;
    for (auto it = signup.begin(); it != signup.end(); ++it)
        signupFields.push_back({QString::fromStdString(it.key()), QString::fromStdString(it.value().get<std::string>())});
    Json quote = Json::object();
    quote["name"] = "Uno";
    quote["phone"] = "555";
    quote["business_type_id"] = "2";
    // An error map and a failed request both give an empty type list; only the failure adds a
    // toast. For the posts, a list where a map is due becomes {}, while a 404 gives
    // api::unknownOutcome().
    const std::vector<Case> cases = {
        {"getTypes", "get_business_types",
         Reply::json(Json::parse(R"([{"id":"2","type":"Retail"},{"id":"3","type":"Cafe"}])")),
         [&] { return summary(testenv::run(getTypes(ctx))); }, {}, Json::parse(R"([["2","Retail"],["3","Cafe"]])"),
         shown, "GET", false},
        {"getTypes without its dialog", "get_business_types", Reply::raw("[]"),
         [&] { return summary(testenv::run(getTypes(ctx, false))); }, {}, Json::array(), {}, "GET", false},
        {"getTypes error map", "get_business_types", Reply::json({{"success", 0}}),
         [&] { return summary(testenv::run(getTypes(ctx))); }, {}, Json::array(), shown, "GET", false},
        {"getTypes failed", "get_business_types", Reply::html(500),
         [&] { return summary(testenv::run(getTypes(ctx))); }, {}, Json::array(), {"progress", "hide", "toast"},
         "GET", false},
        {"brand_signup", "register_brand", Reply::json({{"success", 1}, {"msg", "new"}}),
         [&] { return testenv::run(brand_signup(signup, ctx)); }, signupFields, {{"success", 1}, {"msg", "new"}},
         shown, "POST", false},
        {"brand_signup list reply", "register_brand", Reply::raw("[]"),
         [&] { return testenv::run(brand_signup(signup, ctx)); }, signupFields, Json::object(), shown, "POST", false},
        {"addQuote", "add_quotes", Reply::json({{"success", 0}}), [&] { return testenv::run(addQuote(quote, ctx)); },
         {{"name", "Uno"}, {"phone", "555"}, {"business_type_id", "2"}}, {{"success", 0}}, shown, "POST", false},
        {"addQuote failed", "add_quotes", Reply::html(404), [&] { return testenv::run(addQuote(quote, ctx)); },
         {{"name", "Uno"}, {"phone", "555"}, {"business_type_id", "2"}}, api::unknownOutcome(),
         {"progress", "hide", "toast"}, "POST", false},
    };
    runCases(cases);
}

TEST_F(AdminSignupApiTest, OfflineTypesOpenTheDialogAndFormsToast)
{
    using namespace adminAPI;
    net.setOffline();
    EXPECT_EQ(summary(testenv::run(getTypes(&screen))), Json::array());
    EXPECT_EQ(testenv::run(addQuote(Json::object(), &screen)), api::noNetwork());
    // The first three events come from getTypes, which offers a retry dialog; the last three from
    // addQuote, which only toasts.
    EXPECT_EQ(feedback.kinds(), (Kinds{"progress", "hide", "no_internet", "progress", "hide", "toast"}));
    EXPECT_EQ(feedback.toasts(), (std::vector<QString>{noNet()}));
    EXPECT_EQ(server.connectionCount(), 0);

    // "Try again" once back online: the types of the second request are the result.
    feedback.events.clear();
    feedback.answers = {true};
    server.setReply("get_business_types", Reply::json(Json::parse(R"([{"id":"2","type":"Retail"}])")));
    net.setOffline();
    // Declared outside the block so the result outlives the OnlineOnAnswer helper.
    std::vector<Type> types;
    {
        // Has to exist before the request starts: the retry follows straight from the dialog's
        // answer and must find the network back.
        OnlineOnAnswer online(feedback, net);
        types = testenv::run(getTypes(&screen));
    }
    EXPECT_EQ(summary(types), Json::parse(R"([["2","Retail"]])"));
    EXPECT_EQ(feedback.kinds(), (Kinds{"progress", "hide", "no_internet", "progress", "hide"}));
    // One request, not two: the offline attempt never reached the server.
    EXPECT_EQ(server.requestsTo("get_business_types").size(), 1u);
}

} // namespace
