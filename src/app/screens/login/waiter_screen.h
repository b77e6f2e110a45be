#pragma once
// The staff users of the signed-in outlet (route "WaiterList"): a user picks
// their name and signs in on this device, with their PIN when the outlet
// asks for it. A user still signed in elsewhere can move here. After the
// sign-in the day's opening balance is asked for when needed, then the
// master-data download runs and ends on the home screen.

#include "model/login_records.h"
#include "ui/common/routegenerator.h"

#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <vector>

class WaiterScreen : public QWidget {
    Q_OBJECT
public:
    // `args`: "roleView", "waiters" and "title".
    explicit WaiterScreen(const RouteMap &args, QWidget *parent = nullptr);

    static void registerRoute();
    // The name a user is shown and signed in under.
    static QString shownName(const Waiter &w);

    QString roleView() const { return m_roleView; }
    const std::vector<Waiter> &waiters() const { return m_waiters; }
    bool pinRequired() const { return m_cashierPin; }
    bool cardSignIn() const { return m_rfid; }

    // A tap on the user card at `row`.
    QCoro::Task<void> pick(int row);
    QCoro::Task<void> login(Waiter user, QString pin);
    QCoro::Task<void> moveDevice(Waiter user);
    QCoro::Task<void> afterSignIn(WaiterLogin reply);
    QCoro::Task<void> openSyncDialog();

private:
    bool kitchen() const { return m_roleView == QLatin1String("Kitchen Manager"); }
    static void storeUser(const Waiter &user, const WaiterLogin &reply);

    QString m_roleView;
    std::vector<Waiter> m_waiters;
    QString m_title;
    bool m_cashierPin = false;
    bool m_rfid = false;
};
