#pragma once
// The in-store LAN server object of the main window. This version holds only
// its change-notifying shell, created idle with the window's app-wide state:
// it serves nothing, opens no port and starts nothing. The server itself (HTTP
// and WebSocket, device list, protocol) comes in with the LAN issue.

#include <QObject>

class WaiterService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~WaiterService() override = default;

signals:
    // Listeners redraw.
    void changed();
};
