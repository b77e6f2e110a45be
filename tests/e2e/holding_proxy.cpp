/*
 * Relays HTTP between local clients and an upstream port through links, each a pair of sockets
 * with a buffer per direction. onClientData() cuts whole requests out of the client's bytes, notes
 * the endpoint and writes them upstream; onUpstreamData() passes answers back as they arrive.
 * After arm(), the next order upload ends in fire(), which disarms, runs the callback and drops
 * the link. The relaying happens in signal handlers, so it needs start() and a running event loop.
 */
#include "holding_proxy.h"

#include <QHostAddress>

#include <algorithm>
#include <optional>
#include <utility>

namespace {

// Length of the first whole HTTP message in `buf` (headers and a
// Content-Length or chunked body), or nullopt while it is incomplete.
std::optional<qsizetype> messageLength(const QByteArray &buf)
{
    const qsizetype end = buf.indexOf("\r\n\r\n");
    if (end < 0) return std::nullopt;
    const qsizetype bodyAt = end + 4;
    const QByteArray head = buf.left(end).toLower();
    qsizetype length = 0;
    bool chunked = false;
    for (const QByteArray &line : head.split('\n')) {
        const QByteArray l = line.trimmed();
        if (l.startsWith("content-length:")) length = l.mid(15).trimmed().toLongLong();
        if (l.startsWith("transfer-encoding:") && l.contains("chunked")) chunked = true;
    }
    if (chunked) {
        // The search starts two bytes before the body, so that the CRLF ending the headers can
        // open the match when the body is just the final 0 chunk. The pattern is 7 bytes long,
        // hence last + 7.
        const qsizetype last = buf.indexOf("\r\n0\r\n\r\n", bodyAt - 2);
        if (last < 0) return std::nullopt;
        return last + 7;
    }
    if (buf.size() < bodyAt + length) return std::nullopt;
    return bodyAt + length;
}

QString endpointOf(const QByteArray &request)
{
    // "POST /dashboard/take_away_order_add HTTP/1.1"
    const QList<QByteArray> first = request.left(request.indexOf("\r\n")).split(' ');
    if (first.size() < 2) return {};
    QString path = QString::fromLatin1(first[1]);
    path = path.section(QLatin1Char('?'), 0, 0);
    const QString prefix = QStringLiteral("/dashboard/");
    return path.startsWith(prefix) ? path.mid(prefix.size()) : path.mid(1);
}

} // namespace

HoldingProxy::HoldingProxy(QString upstreamHost, quint16 upstreamPort) : m_host(std::move(upstreamHost)), m_port(upstreamPort)
{
    connect(&m_server, &QTcpServer::newConnection, this, &HoldingProxy::onNewConnection);
}

HoldingProxy::~HoldingProxy()
{
    // Aborting a socket tells its disconnection: unhook first.
    for (Link *l : std::exchange(m_links, {})) {
        l->client->disconnect(this);
        l->upstream->disconnect(this);
        l->client->abort();
        l->upstream->abort();
        delete l->client;
        delete l->upstream;
        delete l;
    }
}

bool HoldingProxy::start() { return m_server.listen(QHostAddress::LocalHost, 0); }

QString HoldingProxy::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1/").arg(m_server.serverPort()); }

void HoldingProxy::arm(Hold how, std::function<void()> onHeld)
{
    m_hold = how;
    m_onHeld = std::move(onHeld);
}

void HoldingProxy::disarm()
{
    m_hold = Hold::None;
    m_onHeld = nullptr;
}

void HoldingProxy::onNewConnection()
{
    while (QTcpSocket *c = m_server.nextPendingConnection()) {
        auto *l = new Link;
        l->client = c;
        // Taken out of the server's ownership, as the proxy deletes both sockets of a link itself.
        l->client->setParent(nullptr);
        l->upstream = new QTcpSocket;
        m_links.push_back(l);
        connect(l->client, &QTcpSocket::readyRead, this, [this, l] { onClientData(l); });
        connect(l->client, &QTcpSocket::disconnected, this, [this, l] { drop(l); });
        connect(l->upstream, &QTcpSocket::readyRead, this, [this, l] { onUpstreamData(l); });
        connect(l->upstream, &QTcpSocket::disconnected, this, [this, l] { drop(l); });
        // Requests that came in before the upstream connection was up wait in fromClient; this
        // call sends them.
        connect(l->upstream, &QTcpSocket::connected, this, [this, l] { onClientData(l); });
        l->upstream->connectToHost(QHostAddress::LocalHost, m_port);
    }
}

void HoldingProxy::onClientData(Link *l)
{
    if (l->closing) return;
    l->fromClient += l->client->readAll();
    if (l->upstream->state() != QAbstractSocket::ConnectedState) return; // sent once connected
    while (!l->holdingAnswer) {
        const std::optional<qsizetype> n = messageLength(l->fromClient);
        if (!n) return;
        const QByteArray request = l->fromClient.left(*n);
        l->fromClient.remove(0, *n);
        const QString endpoint = endpointOf(request);
        m_endpoints.push_back(endpoint);
        const bool upload = endpoint == QLatin1String("take_away_order_add");
        if (upload && m_hold == Hold::BeforeOutlet) {
            // The link is deleted in here, so l must not be touched afterwards.
            fire(l);
            return;
        }
        if (upload) m_uploads.push_back(request.mid(request.indexOf("\r\n\r\n") + 4));
        // Ends the loop once this request is written; later ones stay in fromClient while the
        // answer is collected.
        if (upload && m_hold == Hold::AnswerKept) l->holdingAnswer = true;
        l->upstream->write(request);
    }
}

void HoldingProxy::onUpstreamData(Link *l)
{
    if (l->closing) return;
    const QByteArray bytes = l->upstream->readAll();
    if (!l->holdingAnswer) {
        l->client->write(bytes);
        return;
    }
    l->fromUpstream += bytes;
    if (messageLength(l->fromUpstream)) fire(l);
}

void HoldingProxy::fire(Link *l)
{
    // The callback is moved out and the hold cleared before the call, so onHeld runs once per
    // arming and may arm the proxy again. The closing flag makes the data handlers ignore the link
    // if the callback runs an event loop.
    std::function<void()> onHeld = std::move(m_onHeld);
    disarm();
    l->closing = true;
    if (onHeld) onHeld();
    drop(l);
}

void HoldingProxy::drop(Link *l)
{
    // A link can be dropped twice, for example when the client disconnects during onHeld and
    // fire() then calls this. The pointer is just compared, so a link already deleted ends here.
    const auto it = std::find(m_links.begin(), m_links.end(), l);
    if (it == m_links.end()) return;
    m_links.erase(it);
    l->closing = true;
    l->client->disconnect(this);
    l->upstream->disconnect(this);
    l->client->abort();
    l->upstream->abort();
    // Deletion is deferred because this can run inside a signal of one of these sockets.
    l->client->deleteLater();
    l->upstream->deleteLater();
    delete l;
}
