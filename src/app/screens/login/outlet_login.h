#pragma once
// Dialogs around an outlet's own login: the password of one outlet from
// the brand's list (or to confirm a destructive action), the password of the
// signed-in outlet as a gate, and the forgotten-password request.

#include "model/login_records.h"
#include "ui/common/alert_dialog_style.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>

class OutletLogin : public AlertFrame {
    Q_OBJECT
public:
    // Without `onVerified` a right password signs the device into the outlet
    // and opens its dashboard; with it, only the action runs.
    explicit OutletLogin(RestaurantPojo outlet, std::function<void()> onVerified = {}, QWidget *parent = nullptr);
    void submit();
    QCoro::Task<void> loginOutlet();

protected:
    void fitToWindow(const QWidget *window) override;

private:
    RestaurantPojo m_outlet;
    std::function<void()> m_onVerified;
    QString m_password;
};

// Closes with true when the signed-in outlet's password is right.
class OutletLoginDialog : public AlertFrame {
    Q_OBJECT
public:
    explicit OutletLoginDialog(QWidget *parent = nullptr);
    void submit();
    QCoro::Task<void> loginOutlet();

protected:
    void fitToWindow(const QWidget *window) override;

private:
    QString m_password;
};

class OutletForgotPwd : public AlertFrame {
    Q_OBJECT
public:
    explicit OutletForgotPwd(QWidget *parent = nullptr);
    void submit();
    QCoro::Task<void> forgotPwd();

protected:
    void fitToWindow(const QWidget *window) override;

private:
    void showMsg(const QString &text);
    QString m_email;
};
