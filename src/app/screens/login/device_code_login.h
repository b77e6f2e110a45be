#pragma once
// Device-code sign-in (route "DeviceCodeLogin"): a six-character code names
// one staff member of an outlet; a good code stores the outlet and the user,
// asks for the day's opening balance when the drawer needs one, and runs the
// master-data download, after which the device is on the home screen.

#include "model/login_records.h"

#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

class DeviceCodeLogin : public QWidget {
    Q_OBJECT
public:
    explicit DeviceCodeLogin(QWidget *parent = nullptr);

    static void registerRoute();

    QString code() const { return m_code; }
    void submit();
    QCoro::Task<void> loginDeviceCode();
    // Writes the settings of a good sign-in; `sentCode` is the code as sent.
    static QCoro::Task<void> storeSignIn(QWidget *context, QString sentCode, DeviceCode reply);
    // The download, then the home screen whatever the download's end.
    QCoro::Task<void> openSyncDialog();

private:
    void showToast(const QString &text);

    QString m_code;
    QWidget *m_form = nullptr;
};
