#pragma once
// Sign-in of the brand owner, an outlet user or a device code; the outlet
// list and record; the start-up status; the server re-checks of the signed-in
// user and device; customers and membership cards; the contact query and the
// country and state lists. Each routine is one request (see endpoint.h);
// none writes settings.

#include "apis/endpoint.h"
#include "model/config_records.h"
#include "model/customer_records.h"
#include "model/login_records.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class QWidget;

namespace authenticationAPI {

extern const api::Endpoint kMasterLogin;
extern const api::Endpoint kLogin;
// The customer search, quiet: its reply as the server gave it.
extern const api::Endpoint kFindCustomer;
// The card check, quiet: its reply as the server gave it.
extern const api::Endpoint kFindCard;
extern const api::Endpoint kDeviceCodeLogin;
extern const api::Endpoint kRestList;
extern const api::Endpoint kForgotRestPwd;
extern const api::Endpoint kChangeOutletPwd;
extern const api::Endpoint kOutletDetail;
extern const api::Endpoint kCheckMembership;
extern const api::Endpoint kCheckUser;
extern const api::Endpoint kCheckCode;
extern const api::Endpoint kSearchCustomer;
extern const api::Endpoint kAddCustomer;
extern const api::Endpoint kUpdateCustomer;
extern const api::Endpoint kCustomerList;
extern const api::Endpoint kCheckCard;
extern const api::Endpoint kAddCustomerCard;
extern const api::Endpoint kUpdateCard;
extern const api::Endpoint kSendQuery;
extern const api::Endpoint kGetCountry;
extern const api::Endpoint kGetStateList;

// The sign-ins always give a record, also for 101/102 (its `success` holds
// the code) and for a reply that is not a map (no `success`). Offline, the
// no-network dialog's "try again" signs in again and that is the result.
QCoro::Task<MasterLogin> masterLogin(QWidget *context, QString username, QString password);
QCoro::Task<MasterLogin> login(QWidget *context, QString username, QString password);
// Sends this PC's device id and platform "windows"; both go empty when the
// device id cannot be read.
QCoro::Task<DeviceCode> deviceCodeLogin(QWidget *context, QString deviceCode);

// The brand's outlets in reply order; empty for any reply but a list.
QCoro::Task<std::vector<RestaurantPojo>> getRestList(QWidget *context);
// The reply when it is a map, else an empty map.
QCoro::Task<Json> forgotRestpwd(QWidget *context, QString username);
QCoro::Task<Json> changeoutletPwd(QWidget *context, QString currentPassword, QString newPassword);
// The outlet record is the reply map itself; nothing for any other reply.
QCoro::Task<std::optional<Restaurant>> getOutletDetail(QWidget *context);

// The splash status: for 101/102 a record holding only that code as text.
QCoro::Task<MembershipPojo> checkMembership();
QCoro::Task<Json> checkUser();
QCoro::Task<Json> checkCode(QString deviceCode);

QCoro::Task<std::vector<CustomerPojo>> searchCustomer(QWidget *context, QString text, bool showProgress = true);
QCoro::Task<Json> addCustomer(QWidget *context, CustomerPojo customer, std::optional<QString> cardNo = std::nullopt);
QCoro::Task<Json> updateCustomer(QWidget *context, CustomerPojo customer);
QCoro::Task<Json> getCustomerList(int pageNo, QString type);
QCoro::Task<Json> checkCard(QWidget *context, QString cardNumber);
QCoro::Task<Json> addCustomerCard(QWidget *context, QString customerId, QString cardNumber);
QCoro::Task<Json> updateCard(QString cardId, QString cardNumber, QString expiryDate, QWidget *context);

QCoro::Task<Json> sendQuery(QWidget *context, QString message);
QCoro::Task<Json> getCountry(QWidget *context);
QCoro::Task<Json> getStateList();

} // namespace authenticationAPI
