/*
 * Sends the staff requests and the outlet settings, and turns sign-in and list replies into
 * records. The constants at the top say which fields a request carries; a routine fills an Args by
 * name, awaits call() with its constant and hands on the reply. The names set on Args therefore
 * have to match the names in the arg() entries. Replies that become records pass through a catch
 * for RecordTypeError, so a reply of the wrong shape ends as a failed record, no record or an
 * empty list. The other routines complete with the raw reply.
 */
#include "apis/waiter_api.h"

#include "apis/api_response.h"

#include <QPointer>
#include <QWidget>

using namespace api;

namespace waiterAPI {

// Here "device_id" is an arg the caller passes to waiterLogin. The other entries that send the
// device use deviceId() and need nothing from their routine.
const Endpoint kWaiterLogin{"waiter_login", Via::PostHeader,
                            {restaurantId(), restUniqueId(), arg("username"), arg("password"), arg("checkpin"),
                             arg("device_id")},
                            Check::Retry};
// Check::Quiet because changeWaiterDevice shows its own dialog and toasts for 101 and 102; a
// louder check would tell the user twice.
const Endpoint kChangeWaiterDevice{"change_waiter_device_id", Via::PostHeader,
                                   {restaurantId(), restUniqueId(), arg("user_id"), deviceId()}, Check::Quiet};
const Endpoint kChangeUser{"change_user", Via::PostHeader,
                           {restaurantId(), restUniqueId(), arg("old_waiter_id"), arg("new_waiter_id"), deviceId(),
                            arg("password"), arg("checkpin")},
                           Check::Message};
const Endpoint kWaiterLogout{"waiter_logout", Via::PostHeader,
                             {restaurantId(), restUniqueId(), deviceId(), userId()}, Check::Message};
const Endpoint kKitchenLogout{"kitchen_mngr_logout", Via::PostHeader, {restaurantId(), restUniqueId(), userId()},
                              Check::Message};
// The user id goes out under "member_id" here, not under the default name that the logout entries
// use.
const Endpoint kChangePwd{"cashier_change_pwd", Via::PostHeader,
                          {restaurantId(), restUniqueId(), arg("current_password"), arg("new_password"),
                           userId("member_id")},
                          Check::Message};
const Endpoint kGetWaiters{"get_waiters", Via::PostHeader, {restaurantId(), restUniqueId()}, Check::Retry};
const Endpoint kGetSalesman{"get_salesman", Via::PostHeader, {restaurantId(), restUniqueId()}, Check::Quiet};
const Endpoint kGetUsers{"get_waiters_and_drivers_list", Via::PostHeader, {restaurantId(), restUniqueId()},
                         Check::Quiet};
// Where arg() has two names, the first is the one sent and the second the one looked up in Args:
// update_setting sets "emails" and the request carries "reporting_emails". given() leaves out a
// field that was not set.
const Endpoint kUpdateSetting{"menu_settings", Via::PostHeader,
                              {restaurantId(), restUniqueId(), arg("reporting_emails", "emails").given(),
                               arg("cash_drawer", "cashDrawer").given(), arg("name").given(),
                               arg("address").given(), arg("phno").given(), arg("gst_no", "gstno").given()},
                              Check::Message};

namespace {

// A sign-in record from a reply map. A map the record cannot read counts as
// a failed request (102), so callers never take it for a sign-in.
WaiterLogin loginFrom(const Json &reply)
{
    // A reply that is not a map is read as an empty map, so fromJson is handed a map in either
    // case. If it still throws, the record is built from failed() instead.
    try {
        return WaiterLogin::fromJson(reply.is_object() ? reply : Json::object());
    } catch (const RecordTypeError &e) {
        consoleLine(QStringLiteral("error"));
        consoleLine(QString::fromUtf8(e.what()));
        return WaiterLogin::fromJson(failed());
    }
}

// One RecordTypeError drops the whole list, so callers get all the staff or none, not a part.
std::vector<Waiter> waitersFrom(const Json &reply)
{
    try {
        return listOf<Waiter>(reply);
    } catch (const RecordTypeError &e) {
        consoleLine(QStringLiteral("error"));
        consoleLine(QString::fromUtf8(e.what()));
        return {};
    }
}

} // namespace

// The strings are taken by value, as in the other coroutines here: the parameters live in the
// coroutine frame across co_await, where a reference to a caller's temporary would dangle.
QCoro::Task<std::optional<WaiterLogin>> waiterLogin(QWidget *context, QString userName, QString password,
                                                    QString checkPin, QString deviceId)
{
    const Json reply = co_await call(kWaiterLogin, context,
                                     Args()
                                         .set("username", userName)
                                         .set("password", password)
                                         .set("checkpin", checkPin)
                                         .set("device_id", deviceId));
    // The 101 and 102 replies are maps too, so the map test alone would let them through to
    // fromJson and a failed request could come back as a sign-in.
    if (!reply.is_object() || isClientCode(reply)) co_return std::nullopt;
    try {
        co_return WaiterLogin::fromJson(reply);
    } catch (const RecordTypeError &e) {
        consoleLine(QStringLiteral("error"));
        consoleLine(QString::fromUtf8(e.what()));
        co_return std::nullopt;
    }
}

QCoro::Task<WaiterLogin> changeWaiterDevice(QWidget *context, QString userId)
{
    // Taken before the wait, because the widget can be destroyed while the request is under way;
    // the QPointer then turns null, but the raw context does not.
    QPointer<QWidget> alive(context);
    const Json reply = co_await call(kChangeWaiterDevice, context, Args()
                                         .set("user_id", userId));
    // A null context passes, as no widget was asked for. With a context, the messages are shown
    // only while that widget lives: if it was closed during the request, both are skipped and the
    // record is still returned.
    if (!context || alive) {
        const auto code = successCode(reply);
        if (code == 101) {
            // Runs later, when the user presses "try again", so it tests the widget once more: it
            // may have gone since the dialog opened. It sends no request.
            std::function<void()> onlyToast = [context, alive] {
                if (!context || alive) ApiResponse().showMsg(context, noNetMsg(context));
            };
            co_await ApiResponse().showNoInternet(context, onlyToast);
        } else if (code == 102) {
            ApiResponse().showMsg(context, apiCatchErrorMsg(context));
        }
    }
    // Built from the first reply, whatever was pressed in the dialog: after a 101 the caller gets
    // the record of that 101.
    co_return loginFrom(reply);
}

// The new user comes first and the current one second, the reverse of the request's old and new.
// Both are QString, so swapped arguments would compile and change the user the wrong way round.
QCoro::Task<WaiterLogin> changeUser(QWidget *context, QString newUserId, QString currentUserId, QString password,
                                    QString checkPin)
{
    const Json reply = co_await call(kChangeUser, context,
                                     Args()
                                         .set("old_waiter_id", currentUserId)
                                         .set("new_waiter_id", newUserId)
                                         .set("password", password)
                                         .set("checkpin", checkPin));
    co_return loginFrom(reply);
}

QCoro::Task<Json> waiterLogout(QWidget *context) { co_return co_await call(kWaiterLogout, context, {}); }

QCoro::Task<Json> kitchen_logout(QWidget *context) { co_return co_await call(kKitchenLogout, context, {}); }

QCoro::Task<Json> changepwd(QWidget *context, QString currentPassword, QString newPassword)
{
    co_return co_await call(kChangePwd, context,
                            Args()
                                         .set("current_password", currentPassword)
                                         .set("new_password", newPassword));
}

// An empty result can mean no staff or a failed request; getSalesman keeps the reply map for
// callers that have to tell the two apart.
QCoro::Task<std::vector<Waiter>> getWaiters(QWidget *context)
{
    co_return waitersFrom(co_await call(kGetWaiters, context, {}));
}

QCoro::Task<std::variant<Json, std::vector<Waiter>>> getSalesman()
{
    const Json reply = co_await call(kGetSalesman, nullptr, {});
    // Tested before the conversion, since waitersFrom would lose the code in a failure map such as
    // 101. A reply that is neither map nor list goes on to waitersFrom.
    if (reply.is_object()) co_return reply;
    co_return waitersFrom(reply);
}

QCoro::Task<Json> getUsers() { co_return co_await call(kGetUsers, nullptr, {}); }

QCoro::Task<Json> update_setting(QWidget *context, SettingUpdate options)
{
    Args args;
    // These tests ask whether an option is present, not whether it has text: an option holding an
    // empty string is still set, while nullopt leaves the name out of Args.
    if (options.emails) args.set("emails", options.emails);
    if (options.cashDrawer) args.set("cashDrawer", options.cashDrawer);
    if (options.name) args.set("name", options.name);
    if (options.address) args.set("address", options.address);
    if (options.phno) args.set("phno", options.phno);
    if (options.gstno) args.set("gstno", options.gstno);
    co_return co_await call(kUpdateSetting, context, args);
}

} // namespace waiterAPI

namespace cuisineDishAPI {

// This entry posts to "update_setting". The routine of that name in waiterAPI posts to
// "menu_settings", so the two are easily confused.
const Endpoint kUpdateDecimalVal{"update_setting", Via::PostHeader,
                                 {arg("decimal_value"), arg("check_pin_admin"), arg("check_pin_cashier")},
                                 Check::Message};

QCoro::Task<Json> updateDecimalVal(QWidget *context, QString decimalValue, QString adminPin, QString cashierPin)
{
    const Json reply = co_await call(kUpdateDecimalVal, context,
                                     Args()
                                         .set("decimal_value", decimalValue)
                                         .set("check_pin_admin", adminPin)
                                         .set("check_pin_cashier", cashierPin));
    // Callers can look up keys without testing the type first. A 101 or 102 reply is a map and
    // passes unchanged.
    co_return reply.is_object() ? reply : Json::object();
}

} // namespace cuisineDishAPI
