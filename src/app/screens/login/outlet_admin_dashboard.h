#pragma once
// The outlet administrator's back-office page (route
// "OutletAdminDashboard"): profile, password and PIN settings, reports, item
// master, inventory, label printing and help, as menu cards.

#include "rules/outlet_helper.h"
#include "screens/login/dashboard_menu.h"
#include "screens/login/dashboard_page.h"

#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <vector>

class QKeyEvent;
class QVBoxLayout;

class OutletAdminDashboard : public DashboardPage {
    Q_OBJECT
public:
    explicit OutletAdminDashboard(QWidget *parent = nullptr);

    static void registerRoute();
    const std::vector<Model> &menu() const { return m_menu; }
    QString title() const { return m_title; }
    MenuGrid *grid() const { return m_grid; }

    QCoro::Task<void> menuSetup();
    // Opens a route after the outlet password when `askpin` is on.
    QCoro::Task<void> passwordGate(QString route);
    QCoro::Task<void> reportGate();
    // Downloads the catalogue first when no item is stored, then opens `route`.
    QCoro::Task<void> catalogueCheck(QString route);
    // Back to the screen it was opened from (the outlet dashboard or the
    // home screen); opened alone, the outlet dashboard.
    void goBack();

signals:
    void redrawn();
    void menuReady();

private:
    void loadSettings();
    void redraw() override;
    void keyPressEvent(QKeyEvent *e) override;

    QString m_title = QStringLiteral("VelnaPOS Retail");
    QString m_businessId;
    QString m_waiterId;
    bool m_settingsRead = false;
    std::vector<Model> m_menu;
    OutletHelper m_helper;
    MenuGrid *m_grid = nullptr;
};
