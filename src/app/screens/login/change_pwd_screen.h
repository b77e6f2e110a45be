#pragma once
// Change of the signed-in secret (route "ChangePassword"): the staff user's
// four-digit PIN when a user is signed in, else the outlet's password; and
// the outlet's two PIN switches, changed on the server first and stored
// here only when it accepted them.

#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QLabel;
class QVBoxLayout;
class TrevkoSwitch;

class ChangePwdScreen : public QWidget {
    Q_OBJECT
public:
    explicit ChangePwdScreen(QWidget *parent = nullptr);

    static void registerRoute();

    bool userMode() const { return !m_waiterId.isEmpty(); }
    bool askPin() const { return m_askpin; }
    bool cashierPin() const { return m_cashierPin; }

    void getInfo();
    void submit();
    QCoro::Task<void> changePwd();
    QCoro::Task<void> changePinSetting(bool askpin, bool cashierPin);

private:
    void build();
    void showMsg(const QString &text);

    QString m_current, m_new, m_confirm;
    QString m_waiterId;
    bool m_askpin = false;
    bool m_cashierPin = false;
    QVBoxLayout *m_root = nullptr;
    QWidget *m_page = nullptr;
    QWidget *m_form = nullptr;
};
