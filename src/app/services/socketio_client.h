#pragma once
// A small socket.io client (Socket.IO 5 over Engine.IO 4), WebSocket
// transport only, default namespace only, text packets only.
//
//   server -> "0{...}"  Engine.IO open (pingInterval, pingTimeout)
//   client -> "40"      join the default namespace; server answers "40{sid}"
//   server -> "2"       ping; client -> "3" pong
//   both   -> "42[name, args...]"  an event ("42<id>[...]" asks for an ack)
//   both   -> "41"      leave the namespace
//
// Reconnection as socket.io's manager does it: after a lost connection (or a
// failed first connection) it waits, tries again, and gives up after the
// configured number of failed attempts. An attempt that is not connected
// within the timeout has failed. Waits go through Clock, so tests can
// make them pass at once. A connection that hears no ping for
// pingInterval + pingTimeout is taken as lost.

#include "model/record_rules.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QWebSocket;

class SocketIoClient : public QObject {
    Q_OBJECT
public:
    struct Options {
        int reconnectionAttempts = 5;
        std::chrono::milliseconds reconnectionDelay{1000};
        std::chrono::milliseconds reconnectionDelayMax{5000};
        bool reconnection = true;
        // An attempt that has not joined the namespace by then has failed.
        std::chrono::milliseconds timeout{20000};
    };
    enum class State { Idle, Connecting, Connected, Reconnecting, GivenUp, Closed };

    // The handler of an event gets the event's arguments as a JSON array.
    // "connect" and "disconnect" are raised by the client itself
    // ("disconnect" gets the reason as its one argument).
    using Handler = std::function<void(const Json &args)>;

    // `server` is the socket.io server (http/https/ws/wss; its path, when
    // not empty or "/", replaces "/socket.io/").
    explicit SocketIoClient(const QUrl &server, Options options, QObject *parent = nullptr);
    explicit SocketIoClient(const QUrl &server, QObject *parent = nullptr) : SocketIoClient(server, Options{}, parent) {}
    ~SocketIoClient() override;

    void on(const QString &event, Handler handler);

    // Opens the connection (once; later calls do nothing while it is open).
    void connectToServer();
    // Leaves the namespace and closes for good: no reconnection.
    void close();

    // Sends an event; while not connected it is kept and sent on the next
    // connect, as socket.io does.
    void emitEvent(const QString &event, const Json &args);

    State state() const { return m_state; }
    bool isConnected() const { return m_state == State::Connected; }
    QString sid() const { return m_sid; }
    // Failed attempts since the last successful connect.
    int failedAttempts() const { return m_attempts; }
    int connectCount() const { return m_connects; }
    int pingsAnswered() const { return m_pongs; }
    std::chrono::milliseconds pingInterval() const { return m_pingInterval; }
    std::chrono::milliseconds pingTimeout() const { return m_pingTimeout; }

    // The WebSocket address of a server address.
    static QUrl engineUrl(const QUrl &server);
    // The delay before reconnection attempt `attempt` (1-based).
    std::chrono::milliseconds backoff(int attempt) const;

    // One Engine.IO text frame as the transport received it.
    void onText(const QString &frame);

signals:
    void stateChanged(SocketIoClient::State state);

private:
    void openTransport();
    void onSocketIoPacket(const QString &packet);
    void onTransportClosed();
    void dispatch(const QString &event, const Json &args);
    void sendFrame(const QString &frame);
    void setState(State s);
    void armWatchdog();
    static QCoro::Task<void> reconnectAfter(QPointer<SocketIoClient> self, std::chrono::milliseconds wait,
                                            int generation);

    QUrl m_server;
    Options m_options;
    QWebSocket *m_ws = nullptr;
    State m_state = State::Idle;
    bool m_engineOpen = false;
    bool m_wasConnected = false; // this transport reached "connect"
    bool m_serverLeft = false;   // the server sent "41": no reconnection
    QString m_sid;
    int m_attempts = 0;
    int m_connects = 0;
    int m_pongs = 0;
    int m_generation = 0;        // bumped by close(), ends pending waits
    std::chrono::milliseconds m_pingInterval{25000};
    std::chrono::milliseconds m_pingTimeout{20000};
    QTimer m_watchdog;
    std::map<QString, std::vector<Handler>> m_handlers;
    QStringList m_buffer; // emits made while not connected
};
