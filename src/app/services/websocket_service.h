#pragma once
// The cloud notification socket. After the outlet server confirms the user,
// the device registers itself (registerDeviceSocket) and opens a socket.io
// connection to the notification server, joins the outlet's room and turns
// each pushed event into a desktop notification, an alert sound, a reload of
// the order lists, a stored table call, or (online orders) the hand-over to
// the pushed-order queue.
//
// One service per window: opening a new one closes the one before, so a push
// is never handled twice.
//
// Server address: VELNAPOS_SOCKET_URL, else kDefaultSocketUrl: https/wss, or
// plain http/ws (a notification server without TLS), on any host. A plain
// address off this machine gets one console warning per process.

#include "apis/endpoint.h"
#include "model/record_rules.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QWidget;
class SocketIoClient;

namespace waiterAPI {

extern const api::Endpoint kRegisterDeviceSocket;
// Registers this device for pushed events; the message check applies.
QCoro::Task<Json> registerDeviceSocket(QWidget *context);

} // namespace waiterAPI

// The queue that accepts or prints pushed online orders (built with the
// order screens). Created once per service, on its first pushed order id.
class PushedOrderQueue {
public:
    virtual ~PushedOrderQueue() = default;
    // Queues the order id (once) and starts processing unless it runs.
    virtual void storeValue(const QString &orderId) = 0;

    using Factory = std::function<std::unique_ptr<PushedOrderQueue>(QWidget *context)>;
    // The order screens install the real queue; tests a recording one.
    static void installFactory(Factory factory);
    // nullptr while no factory is installed.
    static std::unique_ptr<PushedOrderQueue> create(QWidget *context);
};

class WebSocketService : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kDefaultSocketUrl = "https://notify.velnapos.com/";
    static constexpr const char *kDefaultTitle = "VelnaPOS New Alert";
    static constexpr const char *kDefaultBody = "You have received new Order";
    static constexpr const char *kShortSound = "beep.mp3";
    static constexpr const char *kOrderSound = "neworder.mp3";

    explicit WebSocketService(QWidget *context, QObject *parent = nullptr);
    ~WebSocketService() override;

    // The address in force, or nothing when VELNAPOS_SOCKET_URL is not an
    // http, https, ws or wss address with a host.
    static std::optional<QUrl> serverUrl();
    // A plain http/ws address on another host (warned about).
    static bool isClearTextOffMachine(const QUrl &url);
    // {"username", "room"}; no "room" without an outlet or user.
    static Json joinObject();

    // What the user check runs once the server confirmed the user: register
    // the device, keep its "user_token" and, when that is a text, open a new
    // service (closing the one before). Gives the service, or nullptr.
    static QCoro::Task<WebSocketService *> registerAndOpen(QWidget *context);
    // A new service owned by the window, connected; the one before is
    // closed and deleted.
    static WebSocketService *open(QWidget *context);
    // The window's open service, if any.
    static WebSocketService *current();

    // Builds the connection, registers the handlers, connects, then runs
    // the alert once with the short sound. Closes any other open service.
    void initsocketio();
    // Leaves the room's server for good (no reconnection).
    void close();

    // The pending-order prompt on the billing screen.
    QCoro::Task<void> getonlinecount();
    // The alert: the short sound (true) or the order sound, then a reload of
    // the shown order lists. A failure is printed and retried once per
    // service.
    void playSound(bool shortSound);

    SocketIoClient *client() const { return m_client; }
    int soundRetry() const { return m_soundRetry; }

private:
    void onEvent(const QString &event, const Json &args);
    QCoro::Task<void> notify(QString title, QString body);
    void onlineOrder(const Json &payload);
    void waiterCalling(const Json &payload, const QString &text);

    QPointer<QWidget> m_context;
    SocketIoClient *m_client = nullptr;
    Json m_join;
    int m_soundRetry = 0;
    std::unique_ptr<PushedOrderQueue> m_queue;
};
