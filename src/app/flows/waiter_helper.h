#pragma once
// Signing the staff user out (through the server or locally) and the home
// screen's check that the user or device code is still valid, which also
// connects the cloud notification socket. No state of its own.

#include <QString>
#include <qcoro/qcorotask.h>

class QWidget;

class WaiterHelper {
public:
    // Server sign-out ("kitchen_mngr_logout" for role "3", whose reply always
    // counts as success), then logoutLocally on success.
    static QCoro::Task<void> logout(QWidget *context);
    // KeyConst::logoutWaiter, then "Login" (device-code sign-in) or
    // "OutletDashboard" as the only route.
    static void logoutLocally(QWidget *context);
    // For a page that is the till's only way out: logout, and when the
    // server cannot be reached or the call failed (101/102), logoutLocally,
    // so a till cut off from its server can still be signed out. A refusal
    // from the server is kept.
    static QCoro::Task<void> logoutOrLocally(QWidget *context);
    // "check_device_code" or "check_waiter_login"; "user_exist" "no" signs
    // out on the server and on this till whatever the server's sign-out
    // answers (saying so when it did not succeed); any other value
    // registers the device and opens the socket.
    static QCoro::Task<void> checkUser(QWidget *context);

    // The route opened after a sign-out.
    static QString routeAfterLogout(bool deviceCode);
};
