// The demo outlet's answers for the device orders screen: the outlet
// password that guards clearing the orders kept on a till. The demo outlet's
// password is the demo staff PIN.

#include "demo_areas.h"
#include "demo_shop.h"

namespace {

using Json = nlohmann::ordered_json;
using Reply = FakeOutletServer::Reply;

std::optional<Reply> answerOrders(DemoShop &, const FakeOutletServer::Request &req)
{
    if (req.endpoint != QLatin1String("restaurant_login")) return std::nullopt;
    const std::string password = demoField(req, QStringLiteral("password"));
    if (password != DemoShop::kStaffPin)
        return Reply::json(Json{{"success", 0}, {"message", "The password is not right."}});
    return Reply::json(Json{{"success", 1},
                            {"message", "Login successful"},
                            {"username", demoField(req, QStringLiteral("username"))},
                            {"outlet_count", 1}});
}

const DemoArea area("orders", &answerOrders);

} // namespace
