#pragma once
// Staff users on the outlet server: sign-in on this device, moving a user to
// this device, changing the user during a shift, sign-out, the user's own
// password, the staff lists and the outlet profile/reporting settings. Each
// routine is one request (see endpoint.h); none keeps state or writes
// settings.

#include "apis/endpoint.h"
#include "model/login_records.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>
#include <variant>
#include <vector>

class QWidget;

namespace waiterAPI {

// The request table of this library, one entry per routine.
extern const api::Endpoint kWaiterLogin;
extern const api::Endpoint kChangeWaiterDevice;
extern const api::Endpoint kChangeUser;
extern const api::Endpoint kWaiterLogout;
extern const api::Endpoint kKitchenLogout;
extern const api::Endpoint kChangePwd;
extern const api::Endpoint kGetWaiters;
extern const api::Endpoint kGetSalesman;
extern const api::Endpoint kGetUsers;
extern const api::Endpoint kUpdateSetting;

// Signs a staff user in. Offline, the no-network dialog's "try again" signs
// in again and its record is the result; no record after 101, 102 or a
// reply that is not a record.
QCoro::Task<std::optional<WaiterLogin>> waiterLogin(QWidget *context, QString userName, QString password,
                                                    QString checkPin, QString deviceId);
// Moves the user to this device. Offline: the no-network dialog, whose
// "try again" only repeats the no-network toast. Always a record (from the
// 101/102 maps too).
QCoro::Task<WaiterLogin> changeWaiterDevice(QWidget *context, QString userId);
QCoro::Task<WaiterLogin> changeUser(QWidget *context, QString newUserId, QString currentUserId, QString password,
                                    QString checkPin);
QCoro::Task<Json> waiterLogout(QWidget *context);
QCoro::Task<Json> kitchen_logout(QWidget *context);
QCoro::Task<Json> changepwd(QWidget *context, QString currentPassword, QString newPassword);

// The staff list; empty when the reply is not a list. Offline, "try again"
// loads it again and that list is the result.
QCoro::Task<std::vector<Waiter>> getWaiters(QWidget *context);
// The reply map itself when the reply is a map (its callers look for one to
// see a failure), else the salesmen.
QCoro::Task<std::variant<Json, std::vector<Waiter>>> getSalesman();
QCoro::Task<Json> getUsers();

// The outlet profile and reporting options; an option not given is not sent.
struct SettingUpdate {
    std::optional<QString> emails;
    std::optional<QString> cashDrawer;
    std::optional<QString> name;
    std::optional<QString> address;
    std::optional<QString> phno;
    std::optional<QString> gstno;
};
QCoro::Task<Json> update_setting(QWidget *context, SettingUpdate options);

} // namespace waiterAPI

namespace cuisineDishAPI {

extern const api::Endpoint kUpdateDecimalVal;

// The decimal count and the two PIN switches ("true"/"false"); the server
// knows the outlet from the brand header alone. A reply that is not a map
// becomes an empty map.
QCoro::Task<Json> updateDecimalVal(QWidget *context, QString decimalValue, QString adminPin, QString cashierPin);

} // namespace cuisineDishAPI
