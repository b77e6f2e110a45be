/*
 * Sends the outlet's sign-in, device, membership, customer, card and support requests and shapes
 * their replies. A constant describes each request: its server name, transport, fields and reply
 * check. The functions fill an Args set under the names used by arg() in that constant, then await
 * call(), so a name has to be changed in both places. Some replies go back as JSON; others become
 * records or lists, and a RecordTypeError met on the way is logged here and turned into a failed
 * or empty result. The context widget is only passed to call() and is not touched after the await.
 */
#include "apis/authentication_api.h"

#include "helper/app_const.h"
#include "database/key_const.h"

#include <exception>

using namespace api;

namespace authenticationAPI {

// The sign-in, device-code and forgotten-password requests use Via::Post, the form without the
// brand header, because they run before an outlet is chosen.
const Endpoint kMasterLogin{"admin_app_login", Via::Post, {arg("username"), arg("password")}, Check::Retry};
const Endpoint kLogin{"restaurant_login", Via::Post, {arg("username"), arg("password")}, Check::Retry};
const Endpoint kDeviceCodeLogin{"device_code_login", Via::Post,
                                {arg("device_code"), arg("device_id"), arg("platform")}, Check::Retry};
const Endpoint kRestList{"rest_list", Via::GetHeader, {}, Check::Retry};
const Endpoint kForgotRestPwd{"outlet_forgot_pwd", Via::Post, {arg("username")}, Check::Retry};
// setting() takes the server's field name first and the stored key second: "username" is filled
// from the stored "restaurant_user_name", so the caller passes only the two passwords.
const Endpoint kChangeOutletPwd{"outlet_change_pwd", Via::PostHeader,
                                {restaurantId(), restUniqueId(), arg("current_password"), arg("new_password"),
                                 setting("username", "restaurant_user_name")},
                                Check::Message};
const Endpoint kOutletDetail{"get_outlet_details", Via::PostHeader, {setting("outlet_id", "rest_id")}, Check::Quiet};
const Endpoint kCheckMembership{"splashscreen_api", Via::PostHeader,
                                {restaurantId(), restUniqueId(), arg("username").notEmpty()}, Check::Quiet};
const Endpoint kCheckUser{"check_waiter_login", Via::PostHeader,
                          {restaurantId(), restUniqueId(), userId(), deviceId()}, Check::Quiet};
const Endpoint kCheckCode{"check_device_code", Via::PostHeader, {arg("device_code")}, Check::Quiet};
const Endpoint kSearchCustomer{"search_customer", Via::PostHeader, {restaurantId(), arg("search")}, Check::Message};
// Same server request and fields as kSearchCustomer; only the check differs, Quiet in place of
// Message. kCheckCard and kFindCard form the same kind of pair.
const Endpoint kFindCustomer{"search_customer", Via::PostHeader, {restaurantId(), arg("search")}, Check::Quiet};
// The fields marked given() are the ones addCustomer sets only when the customer or the caller
// supplies them; the four contact fields are set on every call.
const Endpoint kAddCustomer{"add_customer", Via::PostHeader,
                            {setting("outlet_id", "rest_id"), arg("name"), arg("address"), arg("email"),
                             arg("phone_no"), arg("address_json").given(), arg("card_number").given(),
                             arg("birth_date").given(), arg("customer_custom_fields").given()},
                            Check::Message};
const Endpoint kUpdateCustomer{"update_customer", Via::PostHeader,
                               {restaurantId(), arg("name"), arg("address"), arg("email"), arg("phone_no"), arg("id"),
                                arg("address_json").given(), arg("wallet_credit_customer").notEmpty()},
                               Check::Message};
const Endpoint kCustomerList{"customer_list", Via::PostHeader, {arg("page_no"), arg("type"), restaurantId()},
                             Check::Quiet};
const Endpoint kCheckCard{"check_customer_card", Via::PostHeader,
                          {setting("outlet_id", "rest_id"), arg("card_number")}, Check::Message};
const Endpoint kFindCard{"check_customer_card", Via::PostHeader, {setting("outlet_id", "rest_id"), arg("card_number")},
                         Check::Quiet};
const Endpoint kAddCustomerCard{"add_customer_card", Via::PostHeader,
                                {setting("outlet_id", "rest_id"), arg("customer_id"), arg("card_number")},
                                Check::Message};
const Endpoint kUpdateCard{"update_customer_card_data", Via::PostHeader,
                           {arg("card_id"), arg("card_number"), arg("card_expiry_date")}, Check::Quiet};
const Endpoint kSendQuery{"send_mail_query", Via::PostHeader,
                          {restaurantId(), restUniqueId(), arg("query_message")}, Check::Message};
const Endpoint kGetCountry{"get_country", Via::Post, {}, Check::Message};
const Endpoint kGetStateList{"get_state_list", Via::GetHeader, {}, Check::Quiet};

namespace {

// Takes the base exception type because it serves both unreadable records and a failed device id
// lookup.
void logError(const std::exception &e)
{
    consoleLine(QStringLiteral("error"));
    consoleLine(QString::fromUtf8(e.what()));
}

// Lets the record readers count on a map: a null or a list becomes {}, while a map passes through
// unchanged, error codes included.
Json mapOrEmpty(const Json &reply) { return reply.is_object() ? reply : Json::object(); }

// A sign-in record from whatever came back. A map the record cannot read
// counts as a failed request (102), so it never passes for a sign-in.
template <typename T>
T signInFrom(const Json &reply)
{
    try {
        return T::fromJson(mapOrEmpty(reply));
    } catch (const RecordTypeError &e) {
        logError(e);
        // T has to accept {"success":102}: this second read is outside the try, so a throw from it
        // would leave the function.
        return T::fromJson(failed());
    }
}

// One RecordTypeError gives up the whole list, not just the entry that caused it. The caller gets
// an empty list, which looks the same as a reply with no entries; only the console lines tell them
// apart.
template <typename T>
std::vector<T> listFrom(const Json &reply)
{
    try {
        return listOf<T>(reply);
    } catch (const RecordTypeError &e) {
        logError(e);
        return {};
    }
}

// The texts are taken by value so that they live in the coroutine while it waits. The endpoint is
// only a reference and must outlive the request; both callers pass a namespace-scope constant, so
// keep it that way.
QCoro::Task<MasterLogin> userSignIn(const Endpoint &e, QWidget *context, QString username, QString password)
{
    co_return signInFrom<MasterLogin>(
        co_await call(e, context, Args().set("username", username).set("password", password)));
}

} // namespace

// Not a coroutine itself: it hands on the task of userSignIn, which owns the moved texts.
QCoro::Task<MasterLogin> masterLogin(QWidget *context, QString username, QString password)
{
    return userSignIn(kMasterLogin, context, std::move(username), std::move(password));
}

QCoro::Task<MasterLogin> login(QWidget *context, QString username, QString password)
{
    return userSignIn(kLogin, context, std::move(username), std::move(password));
}

QCoro::Task<DeviceCode> deviceCodeLogin(QWidget *context, QString deviceCode)
{
    QString device;
    QString platform;
    // The platform is set after the id lookup, so when the lookup throws, both go out as empty
    // texts. The request stays below the try block because C++ does not allow co_await inside a
    // handler.
    try {
        device = AppConst::getDeviceId();
        platform = QStringLiteral("windows");
    } catch (const std::exception &e) {
        // Sent anyway: the server answers a code without a device.
        logError(e);
        device.clear();
    }
    co_return signInFrom<DeviceCode>(co_await call(
        kDeviceCodeLogin, context,
        Args().set("device_code", deviceCode).set("device_id", device).set("platform", platform)));
}

QCoro::Task<std::vector<RestaurantPojo>> getRestList(QWidget *context)
{
    co_return listFrom<RestaurantPojo>(co_await call(kRestList, context, {}));
}

// Unlike the other calls here that return JSON, this one replaces a reply that is not a map with
// {}, so the caller can look up members directly.
QCoro::Task<Json> forgotRestpwd(QWidget *context, QString username)
{
    co_return mapOrEmpty(co_await call(kForgotRestPwd, context, Args().set("username", username)));
}

QCoro::Task<Json> changeoutletPwd(QWidget *context, QString currentPassword, QString newPassword)
{
    co_return co_await call(kChangeOutletPwd, context,
                            Args().set("current_password", currentPassword).set("new_password", newPassword));
}

QCoro::Task<std::optional<Restaurant>> getOutletDetail(QWidget *context)
{
    // The reply is awaited outside the try, which therefore covers only the reading of the record.
    // An unreadable outlet gives nullopt.
    const Json reply = co_await call(kOutletDetail, context, {});
    try {
        co_return recordOf<Restaurant>(reply);
    } catch (const RecordTypeError &e) {
        logError(e);
        co_return std::nullopt;
    }
}

QCoro::Task<MembershipPojo> checkMembership()
{
    const QString user = KeyConst::retriveString(QStringLiteral("restaurant_user_name"));
    const Json reply = co_await call(kCheckMembership, nullptr, Args().set("username", user));
    const auto code = successCode(reply);
    MembershipPojo status;
    // The two local failure codes skip the record reader: {"success":101} comes back as a status
    // whose success is the text "101". A reply without a numeric success leaves code empty, which
    // equals neither number, so it goes on to fromJson; that also makes the dereference below
    // valid.
    if (code == 101 || code == 102) {
        status.success = QString::number(*code);
        co_return status;
    }
    try {
        co_return MembershipPojo::fromJson(mapOrEmpty(reply));
    } catch (const RecordTypeError &e) {
        // An unreadable status is a failed request, not a status.
        logError(e);
        status.success = QStringLiteral("102");
        co_return status;
    }
}

// Needs no arguments: the outlet, user and device fields are all filled by the endpoint's own
// table entries.
QCoro::Task<Json> checkUser() { co_return co_await call(kCheckUser, nullptr, {}); }

QCoro::Task<Json> checkCode(QString deviceCode)
{
    co_return co_await call(kCheckCode, nullptr, Args().set("device_code", deviceCode));
}

QCoro::Task<std::vector<CustomerPojo>> searchCustomer(QWidget *context, QString text, bool showProgress)
{
    co_return listFrom<CustomerPojo>(co_await call(kSearchCustomer, context, Args().set("search", text), showProgress));
}

namespace {

// The four contact fields, each the empty text when missing.
Args contactArgs(const CustomerPojo &c)
{
    Args a;
    a.set("name", c.name.value_or(QString()));
    a.set("address", c.address.value_or(QString()));
    a.set("email", c.email.value_or(QString()));
    a.set("phone_no", c.phoneNo.value_or(QString()));
    return a;
}

// Takes the list out of the customer's own JSON form, so the field has the same layout as the
// record. Call it only when addressJson is present, as both callers check first.
QString addressListText(const CustomerPojo &c)
{
    return QString::fromStdString(c.toJson()["address_json"].dump());
}

} // namespace

QCoro::Task<Json> addCustomer(QWidget *context, CustomerPojo customer, std::optional<QString> cardNo)
{
    Args a = contactArgs(customer);
    // Presence alone decides here, so a list that is present but empty is still set;
    // updateCustomer leaves such a list unset.
    if (customer.addressJson) a.set("address_json", addressListText(customer));
    if (cardNo) a.set("card_number", *cardNo);
    if (customer.birthDate) a.set("birth_date", customer.birthDate);
    if (customer.customerCustomFields) a.set("customer_custom_fields", customFieldsWire(*customer.customerCustomFields));
    co_return co_await call(kAddCustomer, context, a);
}

QCoro::Task<Json> updateCustomer(QWidget *context, CustomerPojo customer)
{
    Args a = contactArgs(customer);
    a.set("id", customer.id);
    if (customer.addressJson && !customer.addressJson->empty()) a.set("address_json", addressListText(customer));
    // Set without a test, unlike the address list, because the table entry carries the notEmpty()
    // condition.
    a.set("wallet_credit_customer", customer.walletCreditCustomer);
    co_return co_await call(kUpdateCustomer, context, a);
}

// Form fields are texts, so page 2 is sent as "2". The number is not range-checked here.
QCoro::Task<Json> getCustomerList(int pageNo, QString type)
{
    co_return co_await call(kCustomerList, nullptr, Args().set("page_no", QString::number(pageNo)).set("type", type));
}

QCoro::Task<Json> checkCard(QWidget *context, QString cardNumber)
{
    co_return co_await call(kCheckCard, context, Args().set("card_number", cardNumber));
}

QCoro::Task<Json> addCustomerCard(QWidget *context, QString customerId, QString cardNumber)
{
    co_return co_await call(kAddCustomerCard, context,
                            Args().set("customer_id", customerId).set("card_number", cardNumber));
}

// The card is identified by cardId alone; the table adds no outlet field, unlike the other card
// requests.
QCoro::Task<Json> updateCard(QString cardId, QString cardNumber, QString expiryDate, QWidget *context)
{
    co_return co_await call(
        kUpdateCard, context,
        Args().set("card_id", cardId).set("card_number", cardNumber).set("card_expiry_date", expiryDate));
}

QCoro::Task<Json> sendQuery(QWidget *context, QString message)
{
    co_return co_await call(kSendQuery, context, Args().set("query_message", message));
}

// The final false takes the place that searchCustomer fills with showProgress.
QCoro::Task<Json> getCountry(QWidget *context) { co_return co_await call(kGetCountry, context, {}, false); }

QCoro::Task<Json> getStateList() { co_return co_await call(kGetStateList, nullptr, {}); }

} // namespace authenticationAPI
