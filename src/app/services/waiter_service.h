#pragma once
// The in-store LAN server: HTTP with WebSocket upgrade on this counter's
// port. Staff devices, browser kitchen displays and other retail counters
// connect to it; replies go out as broadcasts to the registered connections.
// Idle until started; tells its listeners (changed) when its state moves.

#include "model/login_records.h"
#include "model/record_rules.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <map>
#include <memory>
#include <optional>

class QWebSocket;
class LanHttpServer;

// The PC's network interfaces and the platform's Wi-Fi address, behind an
// interface so tests can set what the machine reports.
class LocalAddressSource {
public:
    struct Interface {
        QString name;
        QStringList ipv4; // in the order the system lists them
    };
    virtual ~LocalAddressSource() = default;
    // Interfaces other than loopback, in system order.
    virtual QList<Interface> interfaces() const = 0;
    // The Wi-Fi address the platform reports; "" when none.
    virtual QString wifiAddress() const = 0;

    static LocalAddressSource &current();
    // Not owned; nullptr restores the system source.
    static void install(LocalAddressSource *source);
};

class WaiterService : public QObject {
    Q_OBJECT
public:
    explicit WaiterService(QObject *parent = nullptr);
    ~WaiterService() override;

    QString ip;
    QString port = QStringLiteral("80");
    QString restId;
    QString restUniqId;
    bool running = false;

    // Reads the address and settings; with start, binds the server.
    void initState(bool start = false);
    void startServer();
    void stopServer();
    // "exit" to every registered connection, then stop.
    void closeSocket();
    void dispose();

    void publish(const QString &text);
    void replyMsg(const QString &text) { publish(text); }

    // A message that is not a registration (WebSocket frame or POST body).
    // `from` is the sending WebSocket, nullptr for an HTTP POST.
    QCoro::Task<void> receiveRequest(QString text, QWebSocket *from = nullptr);
    // Outlet check, accepted reply and device-list update of a registration.
    void connectDevice(const QString &text, QWebSocket *from = nullptr);

    static QString getLocalIPv4();

    // The bound port, 0 while stopped (tests bind port "0").
    quint16 boundPort() const;

    // What the server holds now: open connections, those not registered
    // (HTTP requests under way included), bytes received and not yet taken,
    // and accepts that failed since it started.
    struct Load {
        int connections = 0;
        int unregistered = 0;
        qint64 bufferedBytes = 0;
        int acceptFailures = 0;
    };
    Load load() const;

    const QList<QWebSocket *> &clients() const { return m_clients; }
    const QHash<QString, QWebSocket *> &socketsByDevice() const { return m_socketsByDevice; }
    // Device list: entries and their device ids at the same positions.
    const QList<Waiter> &waiters() const { return m_waiters; }
    const QStringList &waiterIds() const { return m_waiterIds; }
    const std::map<QString, Json> &retailResults() const { return m_retailResults; }

    // The kitchen-display page with its configuration filled in.
    static QByteArray kdsPage();
    // Closes the kitchen displays admitted with a PIN other than the one
    // stored now (the PIN was changed since).
    void dropDisplaysOfAnOldPin();
    // The answer to a connection check, for the one who sent it; none for
    // any other message.
    static std::optional<Json> checkAnswer(const QString &text);

signals:
    // Listeners redraw.
    void changed();
    // A kitchen display's PIN check ended: registrations waiting for one
    // look again.
    void pinCheckEnded();

private:
    friend class LanHttpServer;
    void handleWS(QWebSocket *ws);
    void removeWS(QWebSocket *ws);
    void onFrame(QWebSocket *ws, const QString &text);
    void acceptWebSocket(QWebSocket *ws);
    // Past its registration: kept, and an outlet device may send sales.
    void markRegistered(QWebSocket *ws, bool outletDevice);
    void registerConnection(QWebSocket *ws, const QString &rawText, const Json &msg);
    // Outlet check, device mapping, trust, reply and list entry.
    void admit(const Json &msg, const QString &text, QWebSocket *from);
    // A kitchen display's registration: its PIN checked, then admitted.
    QCoro::Task<void> registerDisplay(QPointer<QWebSocket> ws, Json msg);
    // Counts a kitchen display's PIN per peer address and for the whole
    // master; refuses and closes the connection on a wrong PIN or while
    // locked out. The hash is worked out off the UI thread.
    QCoro::Task<bool> pinAdmits(QPointer<QWebSocket> ws, QString pin, QString stored, Json msg);
    bool pinLockedOut(const QString &from, const QDateTime &now);
    // A refusal to this connection alone (naming the address its
    // registration `msg` gave), then closed. One that passes (a lockout)
    // tells the page to try again later.
    void refuseAlone(QWebSocket *ws, const char *why, const Json &msg, bool passes = false);
    void disconnectDevice(const Json &msg);
    QCoro::Task<void> handleRetailSale(Json message, QString msg);
    void startHeartbeatMonitor();

    void publishJson(const Json &j) { publish(QString::fromStdString(j.dump())); }

    std::unique_ptr<LanHttpServer> m_server;
    QList<QWebSocket *> m_clients;
    QSet<QWebSocket *> m_outletOk; // counters and staff devices of this outlet: may sell and remove
    QHash<QWebSocket *, QString> m_displayPins; // kitchen displays: the stored PIN they were admitted under
    struct PinTries {
        int wrong = 0;
        int checking = 0; // checks under way
        QDateTime lockedUntil;
    };
    QHash<QString, PinTries> m_pinTries; // by peer address
    QList<QDateTime> m_recentWrongPins;  // from any address, oldest first
    QSet<QWebSocket *> m_checkingPin;    // connections whose PIN is being checked
    int m_pinChecks = 0;                 // PIN checks under way, from any address
    int m_pinWaiting = 0;                // registrations waiting for a check to start
    QHash<QString, QWebSocket *> m_socketsByDevice;
    QList<Waiter> m_waiters;
    QStringList m_waiterIds;
    std::map<QString, Json> m_retailResults;
    QSet<QString> m_inFlight; // sale uids being numbered now
    int m_heartbeatGen = 0;
};
