#include "flows/waiter_helper.h"
#include "ui/common/not_available_screen.h"

#include "apis/api_response.h"
#include "apis/api_service.h"
#include "apis/authentication_api.h"
#include "apis/screen_feedback.h"
#include "apis/waiter_api.h"
#include "database/key_const.h"
#include "flows/sale_router.h"
#include "model/record_rules.h"
#include "ui/common/routegenerator.h"
#include "ui/common/trevko_theme.h"
#include "services/websocket_service.h"

#include <QDebug>
#include <QPointer>
#include <QStringList>

namespace {

void openOnly(const QString &route)
{
    if (Navigator *nav = Navigator::root()) nav->pushNamedAndRemoveAll(route);
}

bool isSuccessOne(const Json &reply)
{
    if (!reply.is_object() || !reply.contains("success")) return false;
    const Json &s = reply["success"];
    if (s.is_number_integer() || s.is_number_unsigned()) return s.get<int64_t>() == 1;
    if (s.is_string()) return s.get<std::string>() == "1";
    return false;
}

} // namespace

QString WaiterHelper::routeAfterLogout(bool deviceCode)
{
    return deviceCode ? QStringLiteral("Login") : QStringLiteral("OutletDashboard");
}

namespace {
// The server sign-out; its reply ("success" 1 for a kitchen manager whatever
// the server said).
QCoro::Task<Json> serverLogout(QPointer<QWidget> ctx)
{
    const QString role = KeyConst::retriveString(QStringLiteral("role"));
    Json reply;
    if (role == QLatin1String("3")) {
        reply = co_await waiterAPI::kitchen_logout(ctx);
        // The kitchen manager is always signed out here, whatever the server said.
        if (!reply.is_object()) reply = Json::object();
        reply["success"] = 1;
    } else {
        reply = co_await waiterAPI::waiterLogout(ctx);
    }
    co_return reply;
}
} // namespace

namespace {
// A sale handed to the LAN master and never answered may be stored there:
// its cashier stays signed in until it is settled, and is told why.
bool unsettledSaleKeepsTheCashier(QWidget *ctx)
{
    const QString why = SaleRouter::unsettledHandOver();
    if (why.isEmpty()) return false;
    ApiResponse().showMsg(ctx, why);
    return true;
}

// The user is gone on the server: the till signs them out whatever the
// server's sign-out answers, and says so when that did not succeed.
QCoro::Task<void> signOutGoneUser(QPointer<QWidget> ctx, bool deviceCode)
{
    if (unsettledSaleKeepsTheCashier(ctx)) co_return;
    const Json reply = co_await serverLogout(ctx);
    KeyConst::logoutWaiter();
    openOnly(WaiterHelper::routeAfterLogout(deviceCode));
    if (isSuccessOne(reply)) co_return;
    qInfo().noquote() << "user gone on the server; signed out on this till without the server's sign-out";
    if (Navigator *nav = Navigator::root(); nav && nav->topPage())
        ScreenFeedback::current().showToast(nav->topPage(), trevko::tr(QStringLiteral("txt_signed_out_here")));
}
} // namespace

QCoro::Task<void> WaiterHelper::logout(QWidget *context)
{
    QPointer<QWidget> ctx(context);
    if (unsettledSaleKeepsTheCashier(context)) co_return;
    const bool deviceCode = !KeyConst::retriveString(QStringLiteral("device_code")).isEmpty();
    const Json reply = co_await serverLogout(ctx);
    if (!isSuccessOne(reply)) co_return;
    KeyConst::logoutWaiter();
    openOnly(routeAfterLogout(deviceCode));
}

QCoro::Task<void> WaiterHelper::logoutOrLocally(QWidget *context)
{
    QPointer<QWidget> ctx(context);
    if (unsettledSaleKeepsTheCashier(context)) co_return;
    const bool deviceCode = !KeyConst::retriveString(QStringLiteral("device_code")).isEmpty();
    const Json reply = co_await serverLogout(ctx);
    const auto code = api::successCode(reply);
    if (!isSuccessOne(reply) && code != 101 && code != 102) co_return;
    KeyConst::logoutWaiter();
    openOnly(routeAfterLogout(deviceCode));
}

void WaiterHelper::logoutLocally(QWidget *context)
{
    if (unsettledSaleKeepsTheCashier(context)) return;
    const bool deviceCode = !KeyConst::retriveString(QStringLiteral("device_code")).isEmpty();
    KeyConst::logoutWaiter();
    openOnly(routeAfterLogout(deviceCode));
}

namespace {
// Who the till is signed in as: the outlet, the user and the device code.
QStringList signedInAs()
{
    QStringList who;
    for (const char *key : {"rest_id", "rest_uniq_id", "waiterid", "device_code"})
        who << KeyConst::retriveString(QString::fromLatin1(key));
    return who;
}
} // namespace

QCoro::Task<void> WaiterHelper::checkUser(QWidget *context)
{
    QPointer<QWidget> ctx(context);
    const QString code = KeyConst::retriveString(QStringLiteral("device_code"));
    const QStringList askedAbout = signedInAs();
    Json reply;
    if (!code.isEmpty()) reply = co_await authenticationAPI::checkCode(code);
    else reply = co_await authenticationAPI::checkUser();
    // The answer is about the user asked for: another one signed in since is
    // neither signed out nor registered by it.
    if (signedInAs() != askedAbout) co_return;
    if (!reply.is_object() || !reply.contains("user_exist")) co_return;
    if (rec::textForm(reply["user_exist"]) == QLatin1String("no")) {
        if (reply.contains("message") && ctx) ApiResponse().showMsg(ctx, rec::textForm(reply["message"]));
        (void)signOutGoneUser(ctx, !code.isEmpty());
        co_return;
    }
    if (!ctx) co_return;
    (void)WebSocketService::registerAndOpen(ctx);
}

namespace {
// The not-available page at the bottom of the stack signs out through here.
const bool logoutInstalled = [] {
    NotAvailableScreen::installLogout([](QWidget *context) { (void)WaiterHelper::logoutOrLocally(context); });
    return true;
}();
} // namespace
