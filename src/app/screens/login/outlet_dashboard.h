#pragma once
// The outlet's page before a staff user signs in (route "OutletDashboard"):
// menu cards to the staff sign-in for billing, the kitchen sign-in, token
// orders, the admin dashboard, support, help and the outlet logout; below
// them the care numbers, the quote request and the contact banner. Opening
// it checks whether the outlet has catalogue data on the server and
// refreshes the care numbers from the start-up status.

#include "rules/outlet_helper.h"
#include "model/login_records.h"
#include "screens/login/dashboard_menu.h"
#include "screens/login/dashboard_page.h"

#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <vector>

class QLabel;
class QVBoxLayout;

class OutletDashboard : public DashboardPage {
    Q_OBJECT
public:
    // `users`: the staff of the sign-in reply; `route`: a route to open over
    // the dashboard once it has loaded ("" for none).
    OutletDashboard(std::vector<Waiter> users, QString route, QWidget *parent = nullptr);
    ~OutletDashboard() override;

    static void registerRoute();
    // The titles of the menu for the stored settings, in order.
    const std::vector<Model> &menu() const { return m_menu; }
    QString title() const { return m_title; }
    QString waCare() const { return m_waCare; }
    QString custCare() const { return m_custCare; }
    MenuGrid *grid() const { return m_grid; }

    QCoro::Task<void> menuSetup();
    QCoro::Task<void> dataCheck();
    QCoro::Task<void> staffPick(QString role);
    QCoro::Task<void> adminGate();

signals:
    // After each redraw (tests wait on it).
    void redrawn();

private:
    void loadSettings();
    void redraw() override;
    QWidget *supportCard();

    std::vector<Waiter> m_users;
    QString m_route;
    bool m_routeOpened = false;
    QString m_title = QStringLiteral("VelnaPOS Retail");
    QString m_businessId, m_waCare, m_custCare, m_type;
    std::vector<Model> m_menu;
    OutletHelper m_helper;
    MenuGrid *m_grid = nullptr;
};

// The welcome card shown when the outlet has no catalogue yet.
class WelcomeDialog : public QWidget {
    Q_OBJECT
public:
    explicit WelcomeDialog(QWidget *parent = nullptr);
};
