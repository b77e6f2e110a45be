#pragma once
// The outlet's staff users (cashiers and drivers) as the server holds them,
// the form that adds one, and its role picker. Every list load keeps the
// device's copy of the users of role "2" (tblwaiter) in step with it.

#include "model/login_records.h"
#include "screens/itemmaster/master_list.h"
#include "screens/itemmaster/master_widgets.h"

#include <QStringList>

#include <vector>

class TextController;

class MemberList : public MasterListScreen {
    Q_OBJECT
public:
    explicit MemberList(QWidget *parent = nullptr);
    const std::vector<Waiter> &members() const { return m_members; }

protected:
    QCoro::Task<Json> request() override;
    void listArrived(const Json &list) override;
    QWidget *rowUI(const Json &row, int index, QWidget *parent) override;
    void addClick() override;
    int panelSpacing() const override { return 50; }

private:
    std::vector<Waiter> m_members;
};

class MemberScreen : public masterUi::FormDialog {
    Q_OBJECT
public:
    explicit MemberScreen(QWidget *parent = nullptr);

    static const QStringList &roles();
    QString role() const;
    QCoro::Task<void> addClick();
    QCoro::Task<void> sendWaiter();
    QCoro::Task<void> searchRole();

private:
    QString m_fullName;
    QString m_password;
    QString m_address;
    QString m_phone;
    TextController *m_roleController;
};

// The role picker: one row per role; a tap closes it with that role's text.
class RolePicker : public QFrame {
    Q_OBJECT
public:
    explicit RolePicker(const QStringList &roles, QWidget *parent = nullptr);
};
