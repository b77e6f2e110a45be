#include "services/waiter_service.h"

#include "helper/clock.h"
#include "rules/inv_helper.h"
#include "database/db_customer.h"
#include "database/lan_sale_rows.h"
#include "database/key_const.h"
#include "rules/lan_sale_check.h"
#include "rules/pos_settings.h"
#include "provider/outlet_decimals.h"
#include "rules/retail_invoice.h"
#include "rules/wallet_rules.h"
#include "model/send_order_pojo.h"

#include "model/bounded_json.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHash>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>
#include <QtConcurrent/QtConcurrentRun>
#include <QtDebug>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

#include <chrono>

using namespace std::chrono_literals;

namespace {

// The largest WebSocket message taken from a counter or staff device
// registered for this outlet (a sale); a sale of many hundred lines is far
// below it.
constexpr qint64 kMaxMessageBytes = 4 * 1024 * 1024;
// The request line and headers of one HTTP request.
constexpr qint64 kMaxHeadBytes = 16 * 1024;
// A message of a peer that has not registered for this outlet (every POST,
// a registration, anything of a kitchen display): what it may ask for is a
// registration or a connection check, far below this. The limit holds
// while the message is read, so such a peer never makes the server hold more.
constexpr qint64 kMaxUntrustedBytes = 16 * 1024;
// A frame's header in front of its payload (at most 14 bytes).
constexpr qint64 kFrameHeadBytes = 16;
// What may wait unsent for one connection; a peer that reads nothing is
// dropped past it rather than kept in memory.
constexpr qint64 kMaxQueuedBytes = 1024 * 1024;
// What all connections together may have waiting unread in the server
// (frames still coming); the connection that goes past it is closed.
constexpr qint64 kMaxBufferedBytes = 16 * 1024 * 1024;
// Open connections of every kind; far above the devices of one shop.
constexpr int kMaxConnections = 100;
// Connections not (yet) registered: HTTP requests under way and WebSockets
// before their registration, over all and from one address. Past the cap
// over all, a stranger's connection makes room for a newcomer rather than
// the newcomer being refused: a counter's hand-over always gets in.
constexpr int kMaxUnregistered = 32;
constexpr int kMaxUnregisteredPerAddress = 8;
// Kitchen displays registered from one address: a shop runs a few screens,
// never enough from one address to fill the connections.
constexpr int kMaxDisplaysPerAddress = 4;
// Addresses of counters and staff devices that registered for this outlet.
constexpr int kMaxKnownAddresses = 256;
// An HTTP request is whole and answered within this, and a WebSocket is
// registered within the other; else the connection is closed.
constexpr auto kRequestTime = std::chrono::seconds(10);
constexpr auto kRegisterTime = std::chrono::seconds(30);
// Entries of the device list; an entry of a device no longer connected
// makes room for a new one past it.
constexpr int kMaxDevices = 256;
// After a failed accept (no descriptors left), accepting starts again after this.
constexpr auto kAcceptRetry = std::chrono::seconds(1);

// Wrong kitchen display PINs one address may send in a row before its
// registrations are refused for a while.
constexpr int kPinTries = 5;
constexpr auto kPinLock = std::chrono::minutes(5);
// Wrong PINs the whole master takes in a minute, from whatever addresses:
// past them every display registration waits for the minute to pass.
constexpr int kPinTriesPerMinute = 10;
constexpr auto kPinWindow = std::chrono::minutes(1);
// Registrations waiting for a PIN check to start, from all addresses.
constexpr int kMaxPinWaiting = 64;

const QString kDisplayModel = QStringLiteral("Browser");

// A member as text: strings as they are, numbers in their JSON form, "" when
// absent or null.
QString textOf(const Json &o, const char *key)
{
    if (!o.is_object() || !o.contains(key) || o[key].is_null()) return {};
    const Json &v = o[key];
    if (v.is_string()) return QString::fromStdString(v.get<std::string>());
    return QString::fromStdString(v.dump());
}

bool isText(const Json &o, const char *key) { return o.is_object() && o.contains(key) && o[key].is_string(); }

// Whether a message is read at all: a peer not registered for this outlet
// sends only small ones (its socket refuses bigger ones while they come).
bool mayRead(const QString &text, bool trusted) { return trusted || text.size() <= kMaxUntrustedBytes; }

// How much one WebSocket may send in one message, and may have buffered.
void limitIncoming(QWebSocket *ws, qint64 bytes)
{
    ws->setMaxAllowedIncomingMessageSize(quint64(bytes));
    ws->setMaxAllowedIncomingFrameSize(quint64(bytes));
}

// An object read with the nesting cap; null for anything else.
Json parseObject(const QString &text)
{
    Json j = rec::parseBoundedOrDiscarded(text.toStdString());
    if (!j.is_object()) return Json();
    return j;
}

std::string s(const QString &t) { return t.toStdString(); }

// Native devices send no Origin; a browser always does, and only the
// kitchen page this server handed out (same host and port) may connect.
// The page is opened by the master's address: an origin by name could be a
// name of another site made to point here (its Host header matches too).
bool sameOrigin(const QWebSocket *ws)
{
    const QString origin = ws->origin();
    if (origin.isEmpty()) return true;
    const QUrl o(origin);
    const QUrl r = ws->requestUrl();
    if (o.scheme() != QLatin1String("http") && o.scheme() != QLatin1String("https")) return false;
    if (QHostAddress(o.host()).isNull() && o.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0)
        return false;
    const int defaultPort = o.scheme() == QLatin1String("https") ? 443 : 80;
    return !o.host().isEmpty() && o.host().compare(r.host(), Qt::CaseInsensitive) == 0
           && o.port(defaultPort) == r.port(80);
}

Invhelper &stockHelper()
{
    static Invhelper helper;
    return helper;
}

} // namespace

// The server's own HTTP front on a plain QTcpServer. Qt's HTTP server reads
// a whole request body into memory before its handler can look at the
// length, so the head is read here first: a body announced over the limit
// is refused before one byte of it is read, and no more is ever taken from
// the socket than the head and an allowed body. Every answer closes the
// connection. A WebSocket upgrade goes, still unread, to Qt's WebSocket
// server for the handshake. Every connection is counted from its accept
// until it ends: past the caps a new one is closed at once, and one that is
// not answered or registered in time is closed.
class LanHttpServer final : public QObject {
public:
    ~LanHttpServer() override;
    explicit LanHttpServer(WaiterService *svc) : QObject(svc), m_svc(svc)
    {
        m_tcp.setObjectName(QStringLiteral("lan-http"));
        connect(&m_tcp, &QTcpServer::newConnection, this, &LanHttpServer::takeConnections);
        // Qt stops accepting after an accept error it takes as lasting and
        // never starts again by itself.
        connect(&m_tcp, &QTcpServer::acceptError, this, &LanHttpServer::acceptFailed);
        connect(&m_sockets, &QWebSocketServer::newConnection, this, [this] {
            while (m_sockets.hasPendingConnections()) {
                QWebSocket *ws = m_sockets.nextPendingConnection();
                if (!ws) continue;
                adopt(ws);
                m_svc->acceptWebSocket(ws);
            }
        });
    }

    // A WebSocket registered: it stays past the registration time and may
    // send up to `bytes` in one message. The address of a device of this
    // outlet is known from then on: its connections never make room.
    void setRegistered(QWebSocket *ws, qint64 bytes, bool outletDevice)
    {
        for (auto it = m_conns.begin(); it != m_conns.end(); ++it) {
            if (it->ws != ws) continue;
            it->registered = true;
            it.key()->setReadBufferSize(bytes + kFrameHeadBytes);
            if (outletDevice && !m_known.contains(it->address)) {
                if (m_known.size() >= kMaxKnownAddresses) m_known.erase(m_known.begin());
                m_known.insert(it->address);
            }
            return;
        }
    }

    WaiterService::Load load() const
    {
        WaiterService::Load l;
        l.connections = int(m_conns.size());
        l.unregistered = unregistered();
        l.bufferedBytes = buffered();
        l.acceptFailures = m_acceptFailures;
        return l;
    }

    bool listen(const QHostAddress &address, quint16 port) { return m_tcp.listen(address, port); }
    QString errorString() const { return m_tcp.errorString(); }
    quint16 port() const { return m_tcp.isListening() ? m_tcp.serverPort() : 0; }
    void close() { m_tcp.close(); }

private:
    struct Pending {
        qint64 bodyLength = -1; // -1 while the head is still coming
        QByteArray body;
        bool answered = false;
    };
    // Every open connection, HTTP or WebSocket.
    struct Conn {
        QString address;
        QPointer<QWebSocket> ws; // set once upgraded
        bool registered = false;
        quint64 seq = 0; // accept order
    };

    int unregistered(const QString *address = nullptr) const
    {
        int n = 0;
        for (const Conn &c : m_conns)
            if (!c.registered && (!address || c.address == *address)) ++n;
        return n;
    }

    qint64 buffered() const
    {
        qint64 n = 0;
        for (auto it = m_conns.begin(); it != m_conns.end(); ++it) n += it.key()->bytesAvailable();
        for (const Pending &p : m_pending) n += p.body.size();
        return n;
    }

    // Past a cap a stranger makes room for a connection from `from`: the
    // oldest unregistered connection of the unknown address that holds the
    // most of them, unless that is `from` itself. False when none may go.
    bool makeRoom(const QString &from)
    {
        QHash<QString, int> count;
        for (const Conn &c : std::as_const(m_conns))
            if (!c.registered && !m_known.contains(c.address)) ++count[c.address];
        QString most;
        int mostCount = 0;
        for (auto it = count.cbegin(); it != count.cend(); ++it)
            if (it.value() > mostCount) {
                most = it.key();
                mostCount = it.value();
            }
        // A stranger as big as the biggest is refused instead; a known
        // device always gets its place.
        if (mostCount == 0 || (!m_known.contains(from) && count.value(from) >= mostCount)) return false;
        QTcpSocket *oldest = nullptr;
        quint64 oldestSeq = 0;
        for (auto it = m_conns.begin(); it != m_conns.end(); ++it)
            if (!it->registered && it->address == most && (!oldest || it->seq < oldestSeq)) {
                oldest = it.key();
                oldestSeq = it->seq;
            }
        if (!oldest) return false;
        const Conn gone = m_conns.take(oldest);
        if (gone.ws) {
            gone.ws->abort();
        } else {
            m_pending.remove(oldest);
            oldest->abort();
            oldest->deleteLater();
        }
        return true;
    }

    void takeConnections()
    {
        // The sockets stay the listening server's children, also once a
        // WebSocket has taken one over.
        while (QTcpSocket *s = m_tcp.nextPendingConnection()) {
            const QString from = s->peerAddress().toString();
            const bool full = m_conns.size() >= kMaxConnections || unregistered() >= kMaxUnregistered;
            if (unregistered(&from) >= kMaxUnregisteredPerAddress || (full && !makeRoom(from))) {
                s->abort();
                s->deleteLater();
                continue;
            }
            m_conns.insert(s, Conn{from, {}, false, ++m_seq});
            connect(s, &QObject::destroyed, this, [this, s] {
                m_conns.remove(s);
                m_pending.remove(s);
            });
            // Qt stops taking bytes from the system once this much waits
            // unread: the head can never grow past it.
            s->setReadBufferSize(kMaxHeadBytes);
            m_pending.insert(s, Pending{});
            connect(s, &QTcpSocket::readyRead, this, [this, s] { onReadable(s); });
            connect(s, &QTcpSocket::disconnected, this, [this, s] { drop(s); });
            closeWhenLate(s);
            if (s->bytesAvailable() > 0) onReadable(s);
        }
    }

    // A request not answered in time, or a WebSocket not registered in
    // time, is closed; so is an answered one whose peer never takes it.
    void closeWhenLate(QTcpSocket *s)
    {
        [](QPointer<LanHttpServer> self, QPointer<QTcpSocket> s) -> QCoro::Task<void> {
            const std::chrono::milliseconds request = kRequestTime;
            co_await Clock::current().delay(request);
            co_await QCoro::sleepFor(0ms);
            if (!self || !s || !self->m_conns.contains(s)) co_return;
            if (self->m_pending.contains(s)) {
                self->m_pending.remove(s);
                s->abort();
                s->deleteLater();
                co_return;
            }
            const std::chrono::milliseconds rest = kRegisterTime - kRequestTime;
            co_await Clock::current().delay(rest);
            co_await QCoro::sleepFor(0ms);
            if (!self || !s) co_return;
            const auto it = self->m_conns.constFind(s);
            if (it == self->m_conns.cend() || it->registered) co_return;
            qInfo().noquote() << "LAN server: a WebSocket that never registered is closed:" << it->address;
            if (it->ws) it->ws->abort();
            else s->abort();
        }(QPointer<LanHttpServer>(this), QPointer<QTcpSocket>(s));
    }

    // The WebSocket's own TCP socket, upgraded from one of ours.
    void adopt(QWebSocket *ws)
    {
        for (auto it = m_conns.begin(); it != m_conns.end(); ++it) {
            QTcpSocket *s = it.key();
            if (it->ws || s->peerPort() != ws->peerPort() || s->peerAddress() != ws->peerAddress()) continue;
            it->ws = ws;
            return;
        }
    }

    // What all connections hold unread stays under one budget: the one
    // whose bytes pass it is closed. Queued, so the WebSocket has taken
    // what it could first.
    void checkBudget(QTcpSocket *s)
    {
        if (!m_conns.contains(s) || buffered() <= kMaxBufferedBytes) return;
        qWarning().noquote() << "LAN server: a connection over the buffer budget is closed:" << m_conns.value(s).address;
        s->abort();
    }

    void acceptFailed(QAbstractSocket::SocketError)
    {
        ++m_acceptFailures;
        if (m_retryingAccept) return;
        m_retryingAccept = true;
        qWarning().noquote() << "LAN server: a connection could not be accepted, trying again:" << m_tcp.errorString();
        QTimer::singleShot(kAcceptRetry, this, [this] {
            m_retryingAccept = false;
            if (m_tcp.isListening()) m_tcp.resumeAccepting();
        });
    }

    void drop(QTcpSocket *s)
    {
        if (m_pending.remove(s)) s->deleteLater();
    }

    void onReadable(QTcpSocket *s)
    {
        auto it = m_pending.find(s);
        if (it == m_pending.end() || it->answered) return;
        if (it->bodyLength < 0) {
            readHead(s, *it);
            return;
        }
        readBody(s, *it);
    }

    void readHead(QTcpSocket *s, Pending &p)
    {
        const QByteArray buffered = s->peek(kMaxHeadBytes);
        const qsizetype end = buffered.indexOf("\r\n\r\n");
        if (end < 0) {
            if (buffered.size() >= kMaxHeadBytes) answer(s, 431, "Request Header Fields Too Large");
            return;
        }
        const QByteArray head = buffered.left(end);
        const QList<QByteArray> lines = head.split('\n');
        const QList<QByteArray> start = lines.first().trimmed().split(' ');
        if (start.size() != 3 || !start[2].startsWith("HTTP/1.")) {
            answer(s, 400, "Bad Request");
            return;
        }
        QByteArray upgrade, length, transfer;
        int lengths = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0) {
                answer(s, 400, "Bad Request");
                return;
            }
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "upgrade") upgrade = value;
            else if (name == "transfer-encoding") transfer = value;
            else if (name == "content-length") {
                if (lengths++ && value != length) {
                    answer(s, 400, "Bad Request");
                    return;
                }
                length = value;
            }
        }
        if (upgrade.compare("websocket", Qt::CaseInsensitive) == 0) {
            // Handed over unread: the handshake is Qt's. Until it registers
            // the peer may have no more than one small frame unread.
            m_pending.remove(s);
            s->disconnect(this);
            connect(s, &QObject::destroyed, this, [this, s] { m_conns.remove(s); });
            connect(s, &QTcpSocket::disconnected, this, [this, s] { m_conns.remove(s); });
            connect(s, &QTcpSocket::readyRead, this, [this, s] { checkBudget(s); }, Qt::QueuedConnection);
            s->setReadBufferSize(std::max<qint64>(kMaxUntrustedBytes + kFrameHeadBytes, end + 4));
            m_sockets.handleConnection(s);
            return;
        }
        const QByteArray method = start[0];
        if (method != "POST") {
            s->read(end + 4);
            if (method == "GET") answerPage(s);
            else answer(s, 404, "Not Found");
            return;
        }
        // The length must be announced: a chunked body could not be refused
        // before it is read.
        if (!transfer.isEmpty()) {
            answer(s, 411, "Length Required");
            return;
        }
        bool ok = true;
        qint64 n = 0;
        if (!length.isEmpty()) {
            for (char c : length)
                if (c < '0' || c > '9') ok = false;
            n = ok && length.size() <= 18 ? length.toLongLong(&ok) : -1;
        }
        if (!ok || n < 0) {
            // Digits past what any number holds are a length over the limit.
            if (ok) answer(s, 413, "Payload Too Large");
            else answer(s, 400, "Bad Request");
            return;
        }
        // Nothing that comes by POST is from a registered peer.
        if (n > kMaxUntrustedBytes) {
            answer(s, 413, "Payload Too Large");
            return;
        }
        s->read(end + 4);
        // Grows with what arrives: an announced length alone takes nothing.
        p.bodyLength = n;
        s->setReadBufferSize(std::max<qint64>(n, 1));
        readBody(s, p);
    }

    void readBody(QTcpSocket *s, Pending &p)
    {
        const qint64 missing = p.bodyLength - p.body.size();
        if (missing > 0) p.body += s->read(missing);
        if (p.body.size() < p.bodyLength) return;
        const QByteArray body = std::exchange(p.body, {});
        try {
            // Over HTTP only the connection check does anything: it is
            // answered here, to the one who asked.
            Json reply = Json::object();
            reply["success"] = true;
            if (const std::optional<Json> check = WaiterService::checkAnswer(QString::fromUtf8(body)))
                for (auto it = check->begin(); it != check->end(); ++it) reply[it.key()] = it.value();
            answer(s, 200, "OK", "application/json", QByteArray::fromStdString(reply.dump()));
        } catch (const std::exception &e) {
            answer(s, 500, "Internal Server Error", "text/plain", QByteArray("Error: ") + e.what());
        }
    }

    void answerPage(QTcpSocket *s)
    {
        QByteArray page;
        try {
            page = WaiterService::kdsPage();
        } catch (const std::exception &e) {
            answer(s, 500, "Internal Server Error", "text/plain", QByteArray("KDS load error: ") + e.what());
            return;
        }
        // Same-origin only: no CORS header, so a page of another site in a
        // browser on the LAN cannot read it.
        answer(s, 200, "OK", "text/html; charset=utf-8", page, "Cache-Control: no-store\r\n");
    }

    // Writes the answer and closes once it is out; whatever else the peer
    // sends is never read.
    void answer(QTcpSocket *s, int status, const char *reason, const char *type = nullptr, const QByteArray &body = {},
                const char *extra = "")
    {
        auto it = m_pending.find(s);
        if (it == m_pending.end() || it->answered) return;
        it->answered = true;
        it->body.clear();
        s->setReadBufferSize(1);
        QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
        if (type) out += QByteArray("Content-Type: ") + type + "\r\n";
        out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
        out += extra;
        out += "Connection: close\r\n\r\n";
        out += body;
        s->write(out);
        s->disconnectFromHost();
    }

    WaiterService *m_svc;
    QTcpServer m_tcp{this};
    QWebSocketServer m_sockets{QStringLiteral("VelnaPOS LAN"), QWebSocketServer::NonSecureMode};
    QHash<QTcpSocket *, Pending> m_pending;
    QHash<QTcpSocket *, Conn> m_conns;
    QSet<QString> m_known; // addresses of this outlet's registered devices
    quint64 m_seq = 0;
    int m_acceptFailures = 0;
    bool m_retryingAccept = false;
};

LanHttpServer::~LanHttpServer()
{
    // The sockets die with this object, after its members.
    const auto sockets = m_tcp.findChildren<QTcpSocket *>();
    for (QTcpSocket *s : sockets) s->disconnect(this);
}

WaiterService::WaiterService(QObject *parent) : QObject(parent) {}

WaiterService::~WaiterService()
{
    ++m_heartbeatGen;
    // The sockets die with the server object; their signals must not reach
    // the members destroyed before it.
    if (m_server) {
        const auto sockets = m_server->findChildren<QWebSocket *>();
        for (QWebSocket *ws : sockets) ws->disconnect(this);
        m_server.reset();
    }
}

namespace {

class SystemAddressSource final : public LocalAddressSource {
public:
    QList<Interface> interfaces() const override
    {
        QList<Interface> out;
        const auto ifaces = QNetworkInterface::allInterfaces();
        for (const QNetworkInterface &iface : ifaces) {
            if (iface.flags().testFlag(QNetworkInterface::IsLoopBack)) continue;
            Interface i;
            i.name = iface.name();
            for (const QNetworkAddressEntry &e : iface.addressEntries()) {
                if (e.ip().protocol() == QAbstractSocket::IPv4Protocol) i.ipv4 << e.ip().toString();
            }
            out << i;
        }
        return out;
    }
    // On Linux the Wi-Fi address is that of the wireless interface.
    QString wifiAddress() const override
    {
        const auto ifaces = QNetworkInterface::allInterfaces();
        for (const QNetworkInterface &iface : ifaces) {
            if (iface.type() != QNetworkInterface::Wifi) continue;
            for (const QNetworkAddressEntry &e : iface.addressEntries()) {
                if (e.ip().protocol() == QAbstractSocket::IPv4Protocol) return e.ip().toString();
            }
        }
        return {};
    }
};

SystemAddressSource g_systemAddresses;
LocalAddressSource *g_addresses = nullptr;

} // namespace

LocalAddressSource &LocalAddressSource::current() { return g_addresses ? *g_addresses : g_systemAddresses; }
void LocalAddressSource::install(LocalAddressSource *source) { g_addresses = source; }

QString WaiterService::getLocalIPv4()
{
    const LocalAddressSource &src = LocalAddressSource::current();
    const auto ifaces = src.interfaces();
    for (const LocalAddressSource::Interface &iface : ifaces) {
        if (!iface.ipv4.isEmpty()) return iface.ipv4.first();
    }
    return src.wifiAddress();
}

void WaiterService::initState(bool start)
{
    ip = getLocalIPv4();
    port = KeyConst::retriveString(QStringLiteral("captain_port"));
    restId = KeyConst::retriveString(QStringLiteral("rest_id"));
    restUniqId = KeyConst::retriveString(QStringLiteral("rest_uniq_id"));
    if (start) {
        if (ip.isEmpty()) ip = KeyConst::retriveString(QStringLiteral("captain_ip"));
        startServer();
    }
}

quint16 WaiterService::boundPort() const
{
    if (!m_server) return 0;
    return m_server->port();
}

WaiterService::Load WaiterService::load() const
{
    if (!m_server) return {};
    return m_server->load();
}

void WaiterService::markRegistered(QWebSocket *ws, bool outletDevice)
{
    const qint64 bytes = outletDevice ? kMaxMessageBytes : kMaxUntrustedBytes;
    limitIncoming(ws, bytes);
    if (m_server) m_server->setRegistered(ws, bytes, outletDevice);
}

void WaiterService::startServer()
{
    if (m_server) return;
    bool ok = false;
    const uint p = port.trimmed().toUInt(&ok);
    if (!ok || p > 65535) {
        qWarning().noquote() << "LAN server: port is not a number:" << port;
        return;
    }
    auto server = std::make_unique<LanHttpServer>(this);
    if (!server->listen(QHostAddress::AnyIPv4, quint16(p))) {
        qWarning().noquote() << "LAN server: cannot listen on port" << port << server->errorString();
        return;
    }
    m_server = std::move(server);
    qInfo().noquote() << "✅ HTTP + WS Server running on " + ip + ":" + port;
    startHeartbeatMonitor();
    running = true;
    emit changed();
}

void WaiterService::acceptWebSocket(QWebSocket *ws)
{
    ws->setParent(m_server.get());
    // Small until it registers for this outlet: a stranger's big frame is
    // refused by its header, before its payload is read.
    limitIncoming(ws, kMaxUntrustedBytes);
    if (!sameOrigin(ws)) {
        qWarning().noquote() << "LAN server: WebSocket from a foreign origin refused:" << ws->origin();
        ws->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("Origin not allowed"));
        ws->deleteLater();
        return;
    }
    handleWS(ws);
}

void WaiterService::startHeartbeatMonitor()
{
    const int gen = ++m_heartbeatGen;
    QPointer<WaiterService> self(this);
    [](QPointer<WaiterService> self, int gen) -> QCoro::Task<void> {
        while (self && self->m_heartbeatGen == gen) {
            co_await Clock::current().delay(60s);
            // One turn of the event loop, so a clock that completes delays
            // at once cannot spin this loop without end.
            co_await QCoro::sleepFor(0ms);
            if (!self || self->m_heartbeatGen != gen) co_return;
            const QList<QWebSocket *> copy = self->m_clients;
            for (QWebSocket *ws : copy) {
                if (ws->state() != QAbstractSocket::ConnectedState) self->removeWS(ws);
            }
        }
    }(self, gen);
}

void WaiterService::handleWS(QWebSocket *ws)
{
    qInfo().noquote() << "📡 WS connected";
    connect(ws, &QWebSocket::textMessageReceived, this, [this, ws](const QString &t) { onFrame(ws, t); });
    connect(ws, &QWebSocket::disconnected, this, [this, ws] {
        removeWS(ws);
        ws->deleteLater();
    });
    connect(ws, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, [this, ws](QAbstractSocket::SocketError) { removeWS(ws); });

    // Ping every 20 s; a ping still unanswered when the next is due closes it.
    auto answered = std::make_shared<bool>(true);
    connect(ws, &QWebSocket::pong, this, [answered](quint64, const QByteArray &) { *answered = true; });
    QPointer<QWebSocket> guard(ws);
    const int gen = m_heartbeatGen;
    QPointer<WaiterService> self(this);
    [](QPointer<WaiterService> self, QPointer<QWebSocket> guard, std::shared_ptr<bool> answered,
       int gen) -> QCoro::Task<void> {
        while (true) {
            co_await Clock::current().delay(20s);
            co_await QCoro::sleepFor(0ms);
            if (!self || !guard || self->m_heartbeatGen != gen) co_return;
            if (guard->state() != QAbstractSocket::ConnectedState) co_return;
            if (!*answered) {
                guard->abort();
                if (self && guard) self->removeWS(guard);
                co_return;
            }
            *answered = false;
            guard->ping();
        }
    }(self, guard, answered, gen);
}

void WaiterService::removeWS(QWebSocket *ws)
{
    const bool was = m_clients.removeAll(ws) > 0;
    m_outletOk.remove(ws);
    m_displayPins.remove(ws);
    for (auto it = m_socketsByDevice.begin(); it != m_socketsByDevice.end();) {
        if (it.value() == ws) it = m_socketsByDevice.erase(it);
        else ++it;
    }
    if (!was) return;
    qInfo().noquote() << "❌ Client removed. Remaining: " + QString::number(m_clients.size());
    emit changed();
}

void WaiterService::dropDisplaysOfAnOldPin()
{
    if (m_displayPins.isEmpty()) return;
    const QString pin = KeyConst::retriveString(QStringLiteral("web_kds_pin"));
    const QList<QWebSocket *> displays = m_displayPins.keys();
    for (QWebSocket *ws : displays) {
        if (m_displayPins.value(ws) == pin) continue;
        qInfo().noquote() << "LAN server: a kitchen display admitted with the old PIN is closed";
        removeWS(ws);
        ws->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("PIN changed"));
    }
}

void WaiterService::publish(const QString &text)
{
    // A display admitted with a PIN changed since reads nothing more.
    dropDisplaysOfAnOldPin();
    if (m_clients.isEmpty()) return;
    qInfo().noquote() << "📤 Broadcasting to " + QString::number(m_clients.size()) + " clients";
    const QList<QWebSocket *> copy = m_clients;
    QList<QWebSocket *> dead;
    for (QWebSocket *ws : copy) {
        if (ws->state() != QAbstractSocket::ConnectedState) {
            dead.append(ws);
        } else if (ws->bytesToWrite() + text.size() > kMaxQueuedBytes) {
            qWarning().noquote() << "LAN server: a peer that reads nothing is dropped:" << ws->peerAddress().toString();
            ws->abort();
            dead.append(ws);
        } else if (ws->sendTextMessage(text) < 0) {
            dead.append(ws);
        }
    }
    for (QWebSocket *ws : std::as_const(dead)) removeWS(ws);
}

void WaiterService::closeSocket()
{
    publish(QStringLiteral("exit"));
    stopServer();
}

void WaiterService::dispose()
{
    closeSocket();
    disconnect(this, &WaiterService::changed, nullptr, nullptr);
}

void WaiterService::stopServer()
{
    qInfo().noquote() << "🛑 Stopping server...";
    ++m_heartbeatGen;
    const QList<QWebSocket *> copy = m_clients;
    m_clients.clear();
    m_outletOk.clear();
    m_displayPins.clear();
    m_socketsByDevice.clear();
    for (QWebSocket *ws : copy) {
        ws->disconnect(this);
        ws->close(QWebSocketProtocol::CloseCodeGoingAway, QStringLiteral("Server stopping"));
    }
    if (m_server) {
        // The sockets belong to the server object; let the close frames go
        // out before it is deleted.
        LanHttpServer *old = m_server.release();
        old->close();
        old->deleteLater();
    }
    running = false;
    emit changed();
    qInfo().noquote() << "✅ Server stopped cleanly";
}

QByteArray WaiterService::kdsPage()
{
    QFile f(QStringLiteral(":/assets/kds_web.html"));
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot open assets/kds_web.html");
    QString page = QString::fromUtf8(f.readAll());
    // The outlet's identity is what a staff device registers with, so the
    // page, which anyone on the LAN can fetch, never carries it: the PIN
    // checked over the socket stands for it.
    Json cfg = Json::object();
    cfg["role"] = "Kitchen Manager";
    // Settings text goes into a <script>: no "</script>" may close it early.
    QString json = QString::fromStdString(cfg.dump()).replace(QLatin1Char('<'), QStringLiteral("\\u003c"));
    page.replace(QStringLiteral("__KDS_CONFIG__"), json);
    return page.toUtf8();
}

void WaiterService::onFrame(QWebSocket *ws, const QString &text)
{
    if (!mayRead(text, m_outletOk.contains(ws))) return;
    try {
        if (text.startsWith(QLatin1Char('{'))) {
            const Json j = parseObject(text);
            if (j.is_null()) return;
            if (isText(j, "key") && j["key"] == "connection") {
                // Kept whole in the device list: small from anyone.
                if (text.size() > kMaxUntrustedBytes) return;
                registerConnection(ws, text, j);
                return;
            }
        }
        auto task = receiveRequest(text, ws);
        Q_UNUSED(task);
    } catch (const std::exception &) {
        // A bad frame leaves the connection open.
    }
}

void WaiterService::refuseAlone(QWebSocket *ws, const char *why, const Json &msg, bool passes)
{
    // Told to the refused connection only, with the address it named: a
    // kitchen page takes a refusal as its own only when it names it.
    Json r = Json::object();
    r["key"] = "connection";
    r["success"] = "0";
    r["msg"] = why;
    if (msg.is_object() && msg.contains("user_ip")) r["client_ip"] = s(textOf(msg, "user_ip"));
    // A lock that passes: the page tries again later rather than stopping.
    if (passes) r["retry"] = "1";
    ws->sendTextMessage(QString::fromStdString(r.dump()));
    removeWS(ws);
    ws->close(QWebSocketProtocol::CloseCodePolicyViolated, QString::fromLatin1(why));
}

bool WaiterService::pinLockedOut(const QString &from, const QDateTime &now)
{
    const qint64 window = std::chrono::duration_cast<std::chrono::seconds>(kPinWindow).count();
    while (!m_recentWrongPins.isEmpty() && m_recentWrongPins.first().addSecs(window) <= now)
        m_recentWrongPins.removeFirst();
    if (m_recentWrongPins.size() >= kPinTriesPerMinute) return true;
    const auto it = m_pinTries.constFind(from);
    if (it == m_pinTries.cend()) return false;
    return (it->lockedUntil.isValid() && now < it->lockedUntil) || it->wrong >= kPinTries;
}

QCoro::Task<bool> WaiterService::pinAdmits(QPointer<QWebSocket> ws, QString pin, QString stored, Json msg)
{
    const QString from = ws->peerAddress().toString();
    QPointer<WaiterService> self(this);
    // A check under way holds a try until it ends: one starts only while the
    // wrong tries and those under way stay within both limits, so guesses
    // sent together get no more tries than the limits give. A right PIN
    // past them waits for the checks ahead instead of being refused.
    for (;;) {
        if (!ws) co_return false;
        if (pinLockedOut(from, clockNow())) {
            refuseAlone(ws, "Too many wrong PINs, try again later", msg, true);
            co_return false;
        }
        const PinTries &here = m_pinTries[from];
        if (m_recentWrongPins.size() + m_pinChecks < kPinTriesPerMinute && here.wrong + here.checking < kPinTries)
            break;
        if (m_pinWaiting >= kMaxPinWaiting) {
            refuseAlone(ws, "Too many PIN checks, try again later", msg, true);
            co_return false;
        }
        ++m_pinWaiting;
        co_await qCoro(this, &WaiterService::pinCheckEnded);
        if (!self) co_return false;
        --m_pinWaiting;
    }
    ++m_pinChecks;
    ++m_pinTries[from].checking;
    // The hashing takes its time off the UI thread: the master goes on
    // serving the counters meanwhile.
    QFuture<bool> check = QtConcurrent::run([stored, pin] { return possettings::kdsPinAdmits(stored, pin); });
    const bool right = co_await check;
    if (!self) co_return false;
    --m_pinChecks;
    auto tries = m_pinTries.find(from);
    if (tries != m_pinTries.end()) --tries->checking;
    if (right) {
        if (tries != m_pinTries.end()) {
            tries->wrong = 0;
            if (tries->checking == 0) m_pinTries.erase(tries);
        }
        const bool admitted = bool(ws);
        emit pinCheckEnded();
        co_return admitted;
    }
    const QDateTime now = clockNow();
    m_recentWrongPins.append(now);
    if (tries != m_pinTries.end() && ++tries->wrong >= kPinTries) {
        tries->wrong = 0;
        tries->lockedUntil = now.addSecs(std::chrono::duration_cast<std::chrono::seconds>(kPinLock).count());
        qWarning().noquote() << QStringLiteral("LAN server: %1 wrong kitchen display PINs from %2, refused until %3")
                                    .arg(kPinTries)
                                    .arg(from, tries->lockedUntil.toString(Qt::ISODate));
    }
    if (ws) refuseAlone(ws, "Invalid PIN", msg);
    // Addresses that have served their time are forgotten.
    if (m_pinTries.size() > 256) {
        for (auto it = m_pinTries.begin(); it != m_pinTries.end();) {
            if (it->wrong == 0 && it->checking == 0 && (!it->lockedUntil.isValid() || it->lockedUntil <= now))
                it = m_pinTries.erase(it);
            else ++it;
        }
    }
    emit pinCheckEnded();
    co_return false;
}

QCoro::Task<void> WaiterService::registerDisplay(QPointer<QWebSocket> ws, Json msg)
{
    // A kitchen display (re)registering reads only, whatever it was.
    m_outletOk.remove(ws);
    m_displayPins.remove(ws);
    limitIncoming(ws, kMaxUntrustedBytes);
    // The built-in PIN is known to anyone: displays wait until the
    // settings page has set the shop's own.
    if (possettings::builtInPin(QStringLiteral("web_kds_pin"))) {
        refuseAlone(ws, "Set a kitchen display PIN on the master first", msg);
        co_return;
    }
    // Admitted under the PIN stored now: one changed while it is checked
    // drops the display again.
    const QString pin = KeyConst::retriveString(QStringLiteral("web_kds_pin"));
    QWebSocket *const checking = ws;
    m_checkingPin.insert(checking);
    QPointer<WaiterService> self(this);
    const QString typed = textOf(msg, "pin");
    QCoro::Task<bool> check = pinAdmits(ws, typed, pin, msg);
    const bool right = co_await check;
    if (!self) co_return;
    m_checkingPin.remove(checking);
    if (!right || !ws) co_return;
    const QString from = ws->peerAddress().toString();
    int fromThere = 0;
    for (auto it = m_displayPins.cbegin(); it != m_displayPins.cend(); ++it)
        if (it.key() != ws && it.key()->peerAddress().toString() == from) ++fromThere;
    if (fromThere >= kMaxDisplaysPerAddress) {
        refuseAlone(ws, "Too many displays from this address", msg);
        co_return;
    }
    // The page does not know the outlet; the checked PIN admits it to
    // this one.
    Json admitted = msg;
    admitted["rest_id"] = s(KeyConst::retriveString(QStringLiteral("rest_id")));
    admitted["rest_uniq_id"] = s(KeyConst::retriveString(QStringLiteral("rest_uniq_id")));
    admit(admitted, QString::fromStdString(admitted.dump()), ws);
    if (m_clients.contains(ws)) m_displayPins.insert(ws, pin);
}

void WaiterService::registerConnection(QWebSocket *ws, const QString &rawText, const Json &msg)
{
    // One PIN check at a time per connection; what it sends meanwhile waits
    // for none.
    if (m_checkingPin.contains(ws)) return;
    if (textOf(msg, "device_model") == kDisplayModel) {
        auto task = registerDisplay(QPointer<QWebSocket>(ws), msg);
        Q_UNUSED(task);
        return;
    }
    admit(msg, rawText, ws);
}

void WaiterService::connectDevice(const QString &text, QWebSocket *from)
{
    const Json msg = parseObject(text);
    if (msg.is_null()) return;
    admit(msg, text, from);
}

void WaiterService::admit(const Json &msg, const QString &text, QWebSocket *from)
{
    // Only a peer that passed the outlet check is listed for broadcasts.
    if (!isText(msg, "rest_id") || !isText(msg, "rest_uniq_id")) return;
    const QString rid = textOf(msg, "rest_id");
    const QString ruid = textOf(msg, "rest_uniq_id");
    // Checked before anything changes: a refused registration leaves every
    // other connection as it was, also the one of the device it names.
    if (rid != KeyConst::retriveString(QStringLiteral("rest_id"))
        || ruid != KeyConst::retriveString(QStringLiteral("rest_uniq_id"))) {
        // Only the refused connection hears it, and it gets no further
        // broadcasts: a refusal sent to all would stop every kitchen page.
        if (from) refuseAlone(from, "Not allow to connect", msg);
        return;
    }
    if (from && !m_clients.contains(from)) m_clients.append(from);
    const bool display = textOf(msg, "device_model") == kDisplayModel;
    const QString deviceId = textOf(msg, "device_id");
    if (from && !deviceId.isEmpty()) {
        QWebSocket *old = m_socketsByDevice.value(deviceId);
        if (old && old != from) {
            // A kitchen display cannot take a counter's place.
            if (display && m_outletOk.contains(old)) {
                refuseAlone(from, "Not allow to connect", msg);
                return;
            }
            removeWS(old);
            old->close(QWebSocketProtocol::CloseCodeNormal, QStringLiteral("Replaced"));
        }
        // One connection is one device: an id it named before is let go.
        for (auto it = m_socketsByDevice.begin(); it != m_socketsByDevice.end();) {
            if (it.value() == from && it.key() != deviceId) it = m_socketsByDevice.erase(it);
            else ++it;
        }
        m_socketsByDevice.insert(deviceId, from);
        qInfo().noquote() << "✅ Registered device: " + deviceId + "  clients: " + QString::number(m_clients.size());
    }
    // Sales and removals come only from devices that named the outlet
    // themselves; a kitchen display admitted by its PIN only reads.
    if (from && !display) m_outletOk.insert(from);
    if (from) markRegistered(from, !display);
    // A retail counter registers without a model: accepted for broadcasts
    // and sales, no reply and no list entry.
    if (!isText(msg, "device_model") || !isText(msg, "device_id")) return;
    const QString model = textOf(msg, "device_model");
    const bool staff = msg.contains("user_id");

    Json r = Json::object();
    r["key"] = "connection";
    if (staff) {
        r["user_id"] = msg["user_id"];
        r["show_sitting"] = KeyConst::retriveVal(QStringLiteral("shitting"));
        r["multi_seating_mode"] = KeyConst::retriveVal(QStringLiteral("multi_seating_mode"));
        r["country_code"] = s(KeyConst::retriveString(QStringLiteral("countrycode")));
        r["discount_price_without_tax"] = KeyConst::retriveVal(QStringLiteral("discount_price_without_tax"));
    } else {
        r["sort_category"] = KeyConst::retriveVal(QStringLiteral("isCatAlpha"));
        r["sort_item"] = KeyConst::retriveVal(QStringLiteral("isItemAlpha"));
        r["presentation_url"] = "";
    }
    r["success"] = "1";
    r["msg"] = s(QStringLiteral("Join : ") + model);
    if (msg.contains("user_ip")) r["client_ip"] = s(textOf(msg, "user_ip"));
    publishJson(r);

    Waiter entry;
    if (staff) {
        bool ok = false;
        const qlonglong uid = textOf(msg, "user_id").toLongLong(&ok);
        if (!ok) return;
        const QString role = msg.contains("user_role") ? textOf(msg, "user_role") : QStringLiteral("Captain");
        if (!role.isEmpty() && !msg.contains("user_name")) return;
        QString name = textOf(msg, "user_name");
        if (!role.isEmpty()) name += QLatin1Char('(') + role + QLatin1Char(')');
        entry.wid = uid;
        entry.wnm = name;
        if (!role.isEmpty()) entry.role = role;
    } else {
        if (!msg.contains("user_ip")) return;
        entry.wid = 0;
        entry.wnm = textOf(msg, "user_ip") + QStringLiteral(" (Self Ordering)");
        entry.fullname = text;
    }
    const qsizetype at = m_waiterIds.indexOf(deviceId);
    if (at >= 0) {
        m_waiters[at] = entry;
    } else {
        if (m_waiterIds.size() >= kMaxDevices) {
            // The oldest entry of a device that is gone makes room; with
            // every listed device connected, the new one is not listed.
            qsizetype gone = -1;
            for (qsizetype i = 0; i < m_waiterIds.size() && gone < 0; ++i)
                if (!m_socketsByDevice.contains(m_waiterIds[i])) gone = i;
            if (gone < 0) return;
            m_waiterIds.removeAt(gone);
            m_waiters.removeAt(gone);
        }
        m_waiters.append(entry);
        m_waiterIds.append(deviceId);
    }
    emit changed();
}

QCoro::Task<void> WaiterService::receiveRequest(QString text, QWebSocket *from)
{
    if (!mayRead(text, from && m_outletOk.contains(from))) co_return;
    // Only the head of a message goes to the log: a flood of big ones must
    // not fill the disk.
    qInfo().noquote() << "request----" + (text.size() > 512 ? text.left(512) + QStringLiteral("…") : text);
    if (!text.contains(QLatin1String("key"))) co_return;
    Json message = parseObject(text);
    if (message.is_null() || !isText(message, "key")) co_return;
    const QString key = textOf(message, "key");
    const QString msg = isText(message, "msg") ? textOf(message, "msg") : QString();
    // Sales and removals only from a connection registered for this outlet.
    const bool trusted = from && m_outletOk.contains(from);
    if (key == QLatin1String("retailSale")) {
        if (!trusted) co_return;
        QPointer<WaiterService> self(this);
        co_await handleRetailSale(std::move(message), msg);
        Q_UNUSED(self);
    } else if (key == QLatin1String("Disconnect")) {
        if (trusted) disconnectDevice(message);
    } else if (key == QLatin1String("check_connection")) {
        // Answered to the one who asked, never to everyone.
        if (const std::optional<Json> r = checkAnswer(text); r && from)
            from->sendTextMessage(QString::fromStdString(r->dump()));
    }
}

std::optional<Json> WaiterService::checkAnswer(const QString &text)
{
    const Json message = parseObject(text);
    if (message.is_null() || !isText(message, "key") || textOf(message, "key") != QLatin1String("check_connection"))
        return std::nullopt;
    Json r = Json::object();
    r["key"] = "checkConnectionResult";
    r["client_ip"] = s(textOf(message, "ip"));
    return r;
}

void WaiterService::disconnectDevice(const Json &msg)
{
    if (!isText(msg, "device_id")) return;
    const QString id = textOf(msg, "device_id");
    const qsizetype at = m_waiterIds.indexOf(id);
    if (at >= 0) {
        m_waiterIds.removeAt(at);
        m_waiters.removeAt(at);
    }
    if (QWebSocket *ws = m_socketsByDevice.take(id)) {
        removeWS(ws);
        ws->close();
    }
    emit changed();
}

namespace {

// The answer to a LAN sale already stored under this uid, read from its
// row (so also after a restart), and the fingerprint of the sale it answered.
struct StoredSale {
    Json result;
    QString sum;
};

std::optional<StoredSale> storedSale(const QString &uid)
{
    const std::optional<LocalOrderPojo> row = LanSaleRows::byUid(uid);
    if (!row) {
        // Its row cleared once uploaded: the answer kept apart still knows it.
        const std::optional<LanSaleRows::Answer> kept = LanSaleRows::answered(uid);
        if (!kept) return std::nullopt;
        Json r = Json::object();
        r["key"] = "retailSaleResult";
        r["success"] = "1";
        r["client_uid"] = s(uid);
        r["order_no"] = s(kept->orderNo);
        r["token"] = s(kept->token);
        r["display_token"] = s(kept->displayToken);
        r["order_id"] = kept->orderId;
        return StoredSale{r, kept->sum};
    }
    const Json o = rec::parseBounded(s(row->orderdata.value_or(QString())));
    bool idOk = false;
    const qlonglong orderId = row->id.value_or(QString()).toLongLong(&idOk);
    Json r = Json::object();
    r["key"] = "retailSaleResult";
    r["success"] = "1";
    r["client_uid"] = s(uid);
    r["order_no"] = s(textOf(o, "order_no"));
    r["token"] = s(textOf(o, "token"));
    r["display_token"] = s(textOf(o, "display_token"));
    r["order_id"] = idOk ? orderId : 0;
    return StoredSale{r, textOf(o, LanSaleRows::kSumMember)};
}

// What a re-send under the same uid must match: the sale as the client
// counter sent it (it sends the same text for the same sale).
QString saleSum(const Json &sale)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(QByteArray::fromStdString(sale.dump()), QCryptographicHash::Sha256).toHex());
}

// A canteen-wallet sale takes its amount off the copy of the card kept
// here, so the next sale on this counter is checked against what is left.
// The balance the client counter sent is its own copy's, which knows
// nothing of the sales of the other counters.
void followWalletBalance(const SendOrderPojo &order)
{
    if (order.payMode.value_or(QString()) != QLatin1String("-6") || !KeyConst::retriveVal(QStringLiteral("canteen"))) return;
    const QString id = walletRules::storedCardHolder(order.custPhone.value_or(QString()),
                                                     order.customerMembershipId.value_or(QString()));
    if (id.isEmpty()) return;
    walletRules::moveStoredBalance(id, -walletRules::amountOf(order.grandTotal));
}

} // namespace

QCoro::Task<void> WaiterService::handleRetailSale(Json message, QString msg)
{
    const QString clientIp = textOf(message, "user_ip");
    QString uid;
    bool holding = false; // this call put the uid in m_inFlight
    // Every answer names the sale it answers, so the counter waiting for it
    // hears of a refusal or a failure at once.
    auto failure = [&](const QString &why) {
        Json f = Json::object();
        f["key"] = "retailSaleResult";
        f["success"] = "0";
        if (!uid.isEmpty()) f["client_uid"] = s(uid);
        f["message"] = s(why);
        f["client_ip"] = s(clientIp);
        publishJson(f);
    };
    try {
        const Json obj = parseObject(msg);
        if (obj.is_null()) throw std::runtime_error("sale message is not an object");
        if (textOf(obj, "rest_id") != restId || textOf(obj, "rest_uniq_id") != restUniqId) co_return;
        uid = textOf(obj, "client_uid");
        const Json &saleJson = obj.at("sale");
        if (!saleJson.is_object()) throw std::runtime_error("sale is not an object");
        const QString sum = saleSum(saleJson);
        // A till switched to standalone or client numbers no counter's sale;
        // one it stored while it was the master is still answered below, so
        // the counter knows it saved and does not ring it up elsewhere.
        const QString role = KeyConst::retriveString(QStringLiteral("retail_role"));
        const bool master = role != QLatin1String("standalone") && role != QLatin1String("client");
        const std::optional<StoredSale> earlier = uid.isEmpty() ? std::nullopt : storedSale(uid);
        if (!master && !earlier) {
            qWarning().noquote() << "retail sale refused: this till is no LAN master";
            failure(QStringLiteral("Sale refused: this till is no longer the LAN master"));
            co_return;
        }
        if (!uid.isEmpty()) {
            if (earlier) {
                // The same sale is answered with what was stored; a changed
                // one under that uid would be filed under the stored number.
                if (earlier->sum != sum) {
                    qWarning().noquote() << "retail sale refused: a changed re-send of " + uid;
                    failure(QStringLiteral("Sale refused: bill %1 is already stored for this sale with other details")
                                .arg(textOf(earlier->result, "order_no")));
                    co_return;
                }
                Json again = earlier->result;
                again["client_ip"] = s(clientIp);
                publishJson(again);
                co_return;
            }
            // A copy that comes while the first is still being numbered:
            // the first one's result answers it.
            if (m_inFlight.contains(uid)) co_return;
            m_inFlight.insert(uid);
            holding = true;
        }
        // Checked before it takes a number: a refused sale uses none.
        const QString wrong = LanSaleCheck::problem(saleJson, outletAmountDecimals());
        if (!wrong.isEmpty()) {
            qWarning().noquote() << "retail sale refused: " + wrong;
            if (holding) m_inFlight.remove(uid);
            failure(QStringLiteral("Sale refused: ") + wrong);
            co_return;
        }
        SendOrderPojo order = SendOrderPojo::fromJson(saleJson);
        // The sale is stored as this outlet's, whatever the sender wrote.
        order.brandId = KeyConst::retriveString(QStringLiteral("brand_id"));
        order.restaurantId = restId;
        order.restUniqueId = restUniqId;
        // The master numbers the sale in its own user's sequence, so the row
        // is kept under that user: the next number, of this counter or of a
        // LAN sale, reads it as that user's newest sale. The sale itself
        // keeps the user of the counter that took it.
        const QString numberingUser = KeyConst::retriveString(QStringLiteral("waiterid"));
        const QString state = QStringLiteral("no");
        QPointer<WaiterService> self(this);
        // Stored with the sale in one row: a re-send is known after a
        // restart, and the sale counts on the counter that took it.
        Json from = Json::object();
        from[LanSaleRows::kUidMember] = s(uid);
        from[LanSaleRows::kSumMember] = s(sum);
        // The stock and the card balance the sale takes go in the row's own
        // transaction: a failure or a kill keeps all of it or none.
        const SendOrderPojo *stored = &order;
        std::function<void()> withSale = [stored, uid, sum] {
            // First, while the row just inserted is the newest insert.
            LanSaleRows::remember(uid, {stored->orderNo.value_or(QString()), stored->token.value_or(QString()),
                                        stored->displayToken.value_or(QString()), sum, 0});
            stockHelper().takeStock(*stored);
            followWalletBalance(*stored);
        };
        InvoiceAllocation alloc =
            co_await RetailInvoice::allocateAndSave(order, state, numberingUser, std::move(from), std::move(withSale));
        if (!self) co_return;
        Json r = Json::object();
        r["key"] = "retailSaleResult";
        r["success"] = "1";
        r["client_uid"] = s(uid);
        r["order_no"] = s(order.orderNo.value_or(alloc.orderNo));
        r["token"] = s(order.token.value_or(alloc.token));
        r["display_token"] = s(order.displayToken.value_or(QString()));
        r["order_id"] = alloc.orderId;
        if (!uid.isEmpty()) {
            m_retailResults[uid] = r;
            m_inFlight.remove(uid);
            holding = false;
        }
        r["client_ip"] = s(clientIp);
        publishJson(r);
    } catch (const std::exception &e) {
        qWarning().noquote() << QStringLiteral("retail sale handler error: ") + QString::fromUtf8(e.what());
        if (holding) m_inFlight.remove(uid);
        failure(QStringLiteral("Sale failed on server"));
    }
}
