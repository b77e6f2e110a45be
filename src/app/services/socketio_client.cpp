/*
 * Keeps one socket.io session alive over a succession of WebSocket transports. Frames go from
 * onText, which handles the Engine.IO layer, to onSocketIoPacket and on to the handlers through
 * dispatch. A lost or failed transport ends in onTransportClosed, which either stops or schedules
 * openTransport through reconnectAfter. One watchdog timer serves first as connect timeout and
 * then as ping timeout. m_ws names the transport in use and m_generation the current run, so late
 * signals and old waits can be told apart and ignored.
 */
#include "services/socketio_client.h"

#include "apis/api_service.h"
#include "helper/clock.h"
#include "model/bounded_json.h"

#include <QUrlQuery>
#include <QWebSocket>

#include <algorithm>

namespace {
// Two values at this limit add up to 7200000 ms, which still fits the int that the timer takes.
constexpr int64_t kMaxServerIntervalMs = 60 * 60 * 1000;
// A notice is a few kilobytes; a message past this closes the transport
// unread instead of being gathered in memory.
constexpr quint64 kMaxMessageBytes = 4 * 1024 * 1024;
} // namespace

SocketIoClient::SocketIoClient(const QUrl &server, Options options, QObject *parent)
    : QObject(parent), m_server(server), m_options(options)
{
    m_watchdog.setSingleShot(true);
    connect(&m_watchdog, &QTimer::timeout, this, [this] {
        // No ping for too long (or no handshake in time): the peer or the
        // path is gone.
        api::consoleLine(m_wasConnected ? QStringLiteral("socket.io: ping timeout")
                                        : QStringLiteral("socket.io: connect timeout"));
        if (m_ws) {
            // The abort may already run onTransportClosed through the disconnected signal, which
            // clears m_ws. Only if the same socket is still in place is the call made here.
            QWebSocket *ws = m_ws;
            ws->abort();
            if (m_ws == ws) onTransportClosed();
        }
    });
}

SocketIoClient::~SocketIoClient()
{
    ++m_generation;
    if (m_ws) {
        // Cut off first, so the abort cannot call back into an object that is being destroyed.
        m_ws->disconnect(this);
        m_ws->abort();
        delete m_ws;
        m_ws = nullptr;
    }
}

QUrl SocketIoClient::engineUrl(const QUrl &server)
{
    QUrl url(server);
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https") || scheme == QLatin1String("wss"))
        url.setScheme(QStringLiteral("wss"));
    else
        url.setScheme(QStringLiteral("ws"));
    if (url.path().isEmpty() || url.path() == QLatin1String("/")) url.setPath(QStringLiteral("/socket.io/"));
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("EIO"), QStringLiteral("4"));
    q.addQueryItem(QStringLiteral("transport"), QStringLiteral("websocket"));
    url.setQuery(q);
    url.setFragment(QString());
    return url;
}

std::chrono::milliseconds SocketIoClient::backoff(int attempt) const
{
    // Doubles from the first delay, capped.
    auto d = m_options.reconnectionDelay;
    // With the default delays, attempts 1 to 4 wait 1000, 2000, 4000 and 5000 ms: the fourth
    // doubles to 8000 and is cut to the cap. Stopping at the cap also keeps a high attempt number
    // from overflowing the value.
    for (int i = 1; i < attempt && d < m_options.reconnectionDelayMax; ++i) d *= 2;
    return std::min(d, m_options.reconnectionDelayMax);
}

void SocketIoClient::on(const QString &event, Handler handler) { m_handlers[event].push_back(std::move(handler)); }

void SocketIoClient::setState(State s)
{
    if (m_state == s) return;
    m_state = s;
    emit stateChanged(s);
}

void SocketIoClient::connectToServer()
{
    if (m_state == State::Connecting || m_state == State::Connected || m_state == State::Reconnecting) return;
    // A reconnection wait left over from an earlier run holds the old number and ends without
    // opening a second transport.
    ++m_generation;
    m_attempts = 0;
    m_serverLeft = false;
    setState(State::Connecting);
    openTransport();
}

void SocketIoClient::openTransport()
{
    if (m_ws) {
        m_ws->disconnect(this);
        m_ws->abort();
        m_ws->deleteLater();
    }
    m_engineOpen = false;
    m_wasConnected = false;
    m_ws = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    QWebSocket *ws = m_ws;
    ws->setMaxAllowedIncomingMessageSize(kMaxMessageBytes);
    ws->setMaxAllowedIncomingFrameSize(kMaxMessageBytes);
    // The socket is captured and compared with m_ws, so a signal from a transport that has been
    // replaced does not touch the current one.
    connect(ws, &QWebSocket::textMessageReceived, this, [this, ws](const QString &frame) {
        if (ws == m_ws) onText(frame);
    });
    connect(ws, &QWebSocket::disconnected, this, [this, ws] {
        if (ws == m_ws) onTransportClosed();
    });
    connect(ws, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, [this, ws](QAbstractSocket::SocketError) {
        if (ws != m_ws) return;
        api::consoleLine(QStringLiteral("socket.io: ") + ws->errorString());
        // A failed opening may not report "disconnected".
        if (ws->state() == QAbstractSocket::UnconnectedState) onTransportClosed();
    });
    // The connect timeout runs until the server's open packet, where armWatchdog restarts the same
    // timer with the ping times.
    m_watchdog.start(int(m_options.timeout.count()));
    ws->open(engineUrl(m_server));
}

void SocketIoClient::sendFrame(const QString &frame)
{
    if (m_ws) m_ws->sendTextMessage(frame);
}

void SocketIoClient::armWatchdog()
{
    // 25000 + 20000 = 45000 ms by default. Only the open packet and pings restart it; events do
    // not prolong it.
    m_watchdog.start(int((m_pingInterval + m_pingTimeout).count()));
}

void SocketIoClient::onText(const QString &frame)
{
    if (frame.isEmpty()) return;
    const QChar type = frame.at(0);
    if (type == QLatin1Char('0')) {
        // Open: the server's handshake; then join the default namespace.
        try {
            const Json open = rec::parseBounded(frame.mid(1).toStdString());
            if (open.is_object()) {
                // The two go into one 32-bit timer: a value that is not
                // positive or longer than an hour keeps the default (a
                // negative or wrapped sum would stop the dead-link check).
                auto taken = [](const std::optional<int64_t> &v, std::chrono::milliseconds &into) {
                    if (!v) return;
                    if (*v > 0 && *v <= kMaxServerIntervalMs)
                        into = std::chrono::milliseconds(*v);
                    else
                        api::consoleLine(QStringLiteral("socket.io: interval %1 ms ignored").arg(*v));
                };
                // A refused or absent value leaves the one in force, which after a reconnection
                // may come from an earlier handshake.
                taken(rec::wholeNumber(open, "pingInterval"), m_pingInterval);
                taken(rec::wholeNumber(open, "pingTimeout"), m_pingTimeout);
            }
        } catch (const std::exception &e) {
            api::consoleLine(QStringLiteral("socket.io: bad open packet ") + QString::fromUtf8(e.what()));
        }
        m_engineOpen = true;
        armWatchdog();
        sendFrame(QStringLiteral("40"));
    } else if (type == QLatin1Char('2')) {
        sendFrame(QStringLiteral("3") + frame.mid(1));
        ++m_pongs;
        armWatchdog();
    } else if (type == QLatin1Char('1')) {
        // This close does not set m_serverLeft, so unlike a namespace disconnect it can be
        // followed by a reconnection.
        if (m_ws) m_ws->close();
    } else if (type == QLatin1Char('4')) {
        onSocketIoPacket(frame.mid(1));
    }
    // "6" (noop) and anything else: nothing to do.
}

void SocketIoClient::onSocketIoPacket(const QString &packet)
{
    if (packet.isEmpty()) return;
    const QChar type = packet.at(0);
    int i = 1;
    // Another namespace ("/nsp,..."): not ours.
    if (i < packet.size() && packet.at(i) == QLatin1Char('/')) {
        const int comma = packet.indexOf(QLatin1Char(','), i);
        const QString nsp = comma < 0 ? packet.mid(i) : packet.mid(i, comma - i);
        if (nsp != QLatin1String("/")) return;
        i = comma < 0 ? int(packet.size()) : comma + 1;
    }
    // An event may carry an ack id before its data: the packet 212["x",1] is type 2 with id 12 and
    // data ["x",1].
    QString ackId;
    while (i < packet.size() && packet.at(i).isDigit()) ackId += packet.at(i++);
    const QString data = packet.mid(i);

    if (type == QLatin1Char('0')) {
        try {
            const Json j = rec::parseBounded(data.toStdString());
            if (j.is_object()) m_sid = rec::textFormOr(j, "sid", QString());
        } catch (const std::exception &) {
        }
        // Reset only once the namespace is joined: a server that accepts the socket but refuses
        // the namespace still uses up the attempts.
        m_attempts = 0;
        m_wasConnected = true;
        ++m_connects;
        setState(State::Connected);
        // Kept events go out before the "connect" handlers run, so what those handlers emit
        // follows them.
        const QStringList buffered = std::exchange(m_buffer, {});
        for (const QString &f : buffered) sendFrame(f);
        dispatch(QStringLiteral("connect"), Json::array());
    } else if (type == QLatin1Char('1')) {
        // The server sent us away: socket.io does not reconnect then.
        m_serverLeft = true;
        if (m_ws) m_ws->close();
    } else if (type == QLatin1Char('2')) {
        // Copying, dumping or walking a value recurses once per level: an
        // event nested past the cap is dropped as it is read.
        Json arr;
        try {
            arr = rec::parseBounded(data.toStdString());
        } catch (const rec::JsonTooDeep &e) {
            api::consoleLine(QStringLiteral("socket.io: event dropped, ") + QString::fromUtf8(e.what()));
            return;
        } catch (const std::exception &) {
            return;
        }
        if (!arr.is_array() || arr.empty() || !arr.front().is_string()) return;
        const QString name = qs(arr.front().get<std::string>());
        Json args = Json::array();
        for (size_t k = 1; k < arr.size(); ++k) args.push_back(std::move(arr[k]));
        // Acknowledged before the handlers run and with an empty list, for example 4312[]: it
        // confirms receipt, not the handlers' work.
        if (!ackId.isEmpty()) sendFrame(QStringLiteral("43") + ackId + QStringLiteral("[]"));
        dispatch(name, args);
    } else if (type == QLatin1Char('4')) {
        api::consoleLine(QStringLiteral("socket.io: connect error ") + data);
        if (m_ws) m_ws->close();
    }
}

void SocketIoClient::dispatch(const QString &event, const Json &args)
{
    auto it = m_handlers.find(event);
    if (it == m_handlers.end()) return;
    const std::vector<Handler> handlers = it->second; // a handler may add more
    const QPointer<SocketIoClient> self(this);
    for (const Handler &h : handlers) {
        h(args);
        // A handler may delete the client; the list being walked is a local copy, so leaving here
        // touches no member.
        if (!self) return;
    }
}

void SocketIoClient::emitEvent(const QString &event, const Json &args)
{
    Json arr = Json::array();
    arr.push_back(ss(event));
    // An array is spread into separate arguments: event x with [1,2] gives 42["x",1,2]. To send an
    // array as one argument, wrap it in another array.
    if (args.is_array())
        for (const Json &a : args) arr.push_back(a);
    else
        arr.push_back(args);
    const QString frame = QStringLiteral("42") + rec::dump(arr);
    if (m_state == State::Connected)
        sendFrame(frame);
    else if (m_state != State::Closed && m_state != State::GivenUp)
        m_buffer.append(frame);
}

void SocketIoClient::onTransportClosed()
{
    if (!m_ws) return;
    // Clearing m_ws first makes a second report of the same loss, such as an error followed by a
    // disconnect, return at the top.
    QWebSocket *ws = std::exchange(m_ws, nullptr);
    ws->disconnect(this);
    ws->deleteLater();
    m_watchdog.stop();
    const bool wasConnected = std::exchange(m_wasConnected, false);
    m_engineOpen = false;
    if (m_state == State::Closed) return;

    const QPointer<SocketIoClient> self(this);
    if (wasConnected) {
        setState(State::Reconnecting);
        Json reason = Json::array();
        reason.push_back(m_serverLeft ? "io server disconnect" : "transport close");
        dispatch(QStringLiteral("disconnect"), reason);
        // The handlers may have deleted the client or called close(), and neither may lead to a
        // reconnection.
        if (!self || m_state == State::Closed) return;
    }
    if (m_serverLeft || !m_options.reconnection) {
        setState(State::Closed);
        return;
    }
    // With the default of 5, the first failure and the next four each schedule a retry; when the
    // fifth retry fails too, the count is 5 and the client gives up, after six transports in all.
    if (m_attempts >= m_options.reconnectionAttempts) {
        api::consoleLine(QStringLiteral("socket.io: reconnection failed after %1 attempts").arg(m_attempts));
        m_buffer.clear();
        setState(State::GivenUp);
        return;
    }
    ++m_attempts;
    setState(State::Reconnecting);
    reconnectAfter(self, backoff(m_attempts), m_generation);
}

QCoro::Task<void> SocketIoClient::reconnectAfter(QPointer<SocketIoClient> self, std::chrono::milliseconds wait,
                                                 int generation)
{
    co_await Clock::current().delay(wait);
    // The state alone is not enough: after close() and a new connectToServer() the client may be
    // Reconnecting again, and only the generation shows that this wait belongs to the old run.
    if (!self || self->m_generation != generation || self->m_state != State::Reconnecting) co_return;
    self->openTransport();
}

void SocketIoClient::close()
{
    ++m_generation;
    const bool wasConnected = m_state == State::Connected;
    if (wasConnected) sendFrame(QStringLiteral("41"));
    m_buffer.clear();
    setState(State::Closed);
    m_watchdog.stop();
    if (m_ws) {
        QWebSocket *ws = std::exchange(m_ws, nullptr);
        // With the signals cut, onTransportClosed does not run for this close, so the "disconnect"
        // event is raised by hand below. It comes last because a handler may delete the client.
        ws->disconnect(this);
        ws->close();
        ws->deleteLater();
    }
    m_wasConnected = false;
    if (wasConnected) {
        Json reason = Json::array();
        reason.push_back("io client disconnect");
        dispatch(QStringLiteral("disconnect"), reason);
    }
}
