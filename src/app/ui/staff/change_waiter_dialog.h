#pragma once
// The change of cashier: another staff user takes over this counter without
// signing out; the server records the switch. Closes with the chosen
// Waiter once the server accepted it, nothing when dismissed.

#include "model/login_records.h"

#include <QFrame>
#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include <vector>

class QVBoxLayout;
class WaiterLoginDialog;

class ChangeWaiterDialog : public QFrame {
    Q_OBJECT
public:
    explicit ChangeWaiterDialog(std::vector<Waiter> waiters, QWidget *parent = nullptr);

    const std::vector<Waiter> &waiters() const { return m_waiters; }
    QString currentUserId() const { return m_currentId; }
    bool pinRequired() const { return m_pinRequired; }

    QWidget *usersUI();
    QWidget *waiterRow(const Waiter &waiter, int index);
    // A tap on a row.
    QCoro::Task<void> tapRow(int index);
    // The change request and its outcome; true when the change was made.
    QCoro::Task<bool> checkChangeUser(Waiter waiter, QString password, bool checkPin);

    static QString shownName(const Waiter &w);

private:
    std::vector<Waiter> m_waiters;
    QString m_currentId;
    bool m_pinRequired = false;
    QPointer<WaiterLoginDialog> m_pinDialog;
};
