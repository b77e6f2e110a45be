#pragma once
// How this counter takes part in the shop's LAN: standalone, the LAN server
// (master) or a client that bills through a master.

#include <QFrame>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

class QLineEdit;
class WaiterService;

namespace retailLanHelper {

// The label of a stored role ("Server", "Client", else "Standalone").
QString roleLabel(const QString &role);
// "LAN terminal mode", with "  (now: <label>)" once a role is stored.
QString dialogTitle(const QString &storedRole);

// Asks for the role and stores it; the chosen role, or nothing when the
// user cancelled or the screen is gone.
QCoro::Task<std::optional<QString>> showLanTerminalModeDialog(QWidget *context);

// The app-wide LAN server of the main window (nullptr without one).
WaiterService *appLanServer();

} // namespace retailLanHelper

// The three roles, one row each; closes with "standalone", "server" or
// "client", nothing when dismissed.
class LanRoleDialog : public QFrame {
    Q_OBJECT
public:
    explicit LanRoleDialog(const QString &title, QWidget *parent = nullptr);
};

// The master's address and port; closes with a map {"ip", "port"} on
// "Save" with an address, nothing on "Cancel" or when dismissed.
class MasterAddressDialog : public QFrame {
    Q_OBJECT
public:
    MasterAddressDialog(const QString &ip, const QString &port, QWidget *parent = nullptr);
    QLineEdit *ipField() const { return m_ip; }
    QLineEdit *portField() const { return m_port; }
    void save();

protected:
    void showEvent(QShowEvent *e) override;

private:
    QLineEdit *m_ip;
    QLineEdit *m_port;
};
