// The sign-up's rules without widgets: the e-mail check, the device
// details and what a reply leads to.
#include "rules/sign_up_rules.h"

#include <gtest/gtest.h>

namespace {
using Json = nlohmann::ordered_json;
} // namespace

// The check asks for an "@" and a dot anywhere, in either order: "ann@shop" lacks the dot,
// "ann.shop" the "@", while "ann.b@shop" and even " @." pass. The device details are compared as
// text, so the order of the keys counts.
TEST(SignUpRules, EmailCheckAndDeviceDetails)
{
    const struct {
        const char *email;
        const char *error; // "" passes
    } cases[] = {{"", "empty_email"},      {"ann@shop", "invalid_email"}, {"ann.shop", "invalid_email"},
                 {"ann.b@shop", ""},       {"a@b.co", ""},               {" @.", ""}};
    for (const auto &c : cases)
        EXPECT_EQ(signup::emailError(QString::fromLatin1(c.email)).value_or(QString()), c.error) << c.email;
    EXPECT_EQ(signup::deviceDetails("SHOP-PC", 8),
              R"({"device_name":"SHOP-PC 8","manufacturer":"SHOP-PC","market_name":"SHOP-PC"})");
}

TEST(SignUpRules, RepliesToOutcomes)
{
    using K = signup::Outcome::Kind;
    // Success may come as 1 or "1". The texts "new" and "existing" lead to the dialog, another
    // text is shown before closing, and an empty or absent one just closes.
    const struct {
        const char *reply;
        K kind;
        const char *text;
    } cases[] = {
        {R"({})", K::Nothing, ""},
        {R"([1])", K::Nothing, ""},
        {R"({"success":1,"msg":"new"})", K::SuccessDialog, "new"},
        {R"({"success":"1","msg":"existing"})", K::SuccessDialog, "existing"},
        {R"({"success":1,"msg":"Brand created"})", K::MessageAndClose, "Brand created"},
        {R"({"success":1,"msg":""})", K::Close, ""},
        {R"({"success":1})", K::Close, ""},
        {R"({"success":0,"msg":"E-mail taken"})", K::Failed, "E-mail taken"},
        {R"({"success":101})", K::Failed, ""},
        {R"({"success":102,"msg":5})", K::Failed, ""},
    };
    for (const auto &c : cases) {
        // Without a success field, or with no object at all, nothing happens; other codes fail. A
        // msg that is not a string, such as 5, gives an empty text.
        const signup::Outcome o = signup::outcomeOf(Json::parse(c.reply));
        EXPECT_EQ(o.kind, c.kind) << c.reply;
        EXPECT_EQ(o.text, c.text) << c.reply;
    }
}
