/*
 * A scripted HTTP server driven by Qt signals, so it makes progress only while its thread
 * processes events. onReadyRead() buffers bytes per socket, cuts out complete requests, decodes
 * form or multipart bodies and picks a reply: the handler's, else the next queued one, else the
 * endpoint's fixed one, else the default. Each complete request is stored in m_requests, and its
 * index there is what requestReceived() reports and what release() and dropStalled() take. A reply
 * can go out at once, after a delay, when released, or be replaced by closing the connection.
 */
#include "support/fake_outlet_server.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

namespace {

QByteArray reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 407: return "Proxy Authentication Required";
    case 409: return "Conflict";
    case 418: return "I'm a teapot";
    case 422: return "Unprocessable Entity";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Time-out";
    // Other codes still get a phrase, so the status line keeps its usual form; clients go by the
    // number.
    default: return "Status";
    }
}

QString formDecode(QByteArray b)
{
    // Plus signs are replaced before percent-decoding, so an encoded plus survives: "a+b%2Bc"
    // becomes "a b+c".
    b.replace('+', ' ');
    return QUrl::fromPercentEncoding(b);
}

QByteArray headerParam(const QByteArray &value, const QByteArray &name)
{
    for (const QByteArray &part : value.split(';')) {
        const QByteArray p = part.trimmed();
        // Only the header's side is lower-cased, so callers pass name in lower case. Matching from
        // the start of the parameter keeps "name" from finding "filename=".
        if (p.toLower().startsWith(name + "=")) {
            QByteArray v = p.mid(name.size() + 1).trimmed();
            if (v.size() >= 2 && v.startsWith('"') && v.endsWith('"')) v = v.mid(1, v.size() - 2);
            return v;
        }
    }
    return {};
}

std::vector<FakeOutletServer::Part> parseMultipart(const QByteArray &body, const QByteArray &boundary)
{
    std::vector<FakeOutletServer::Part> parts;
    const QByteArray delim = "--" + boundary;
    // The first delimiter may open the body, so it is searched without the line break that must
    // precede the later ones.
    qsizetype pos = body.indexOf(delim);
    while (pos >= 0) {
        pos += delim.size();
        // Two dashes after the delimiter mark the end of the whole body.
        if (body.mid(pos, 2) == "--") break;
        if (body.mid(pos, 2) == "\r\n") pos += 2;
        // The line break before a delimiter belongs to the delimiter, so the data ends just before
        // it and keeps line breaks of its own. A last part without a closing delimiter is left
        // out.
        const qsizetype next = body.indexOf("\r\n" + delim, pos);
        if (next < 0) break;
        const QByteArray chunk = body.mid(pos, next - pos);
        const qsizetype sep = chunk.indexOf("\r\n\r\n");
        FakeOutletServer::Part part;
        const QByteArray head = sep >= 0 ? chunk.left(sep) : QByteArray();
        // Without an empty line there are no headers, and the whole chunk counts as data.
        part.data = sep >= 0 ? chunk.mid(sep + 4) : chunk;
        for (const QByteArray &line : head.split('\n')) {
            const QByteArray l = line.trimmed();
            const qsizetype c = l.indexOf(':');
            if (c <= 0) continue;
            const QByteArray name = l.left(c).trimmed().toLower();
            const QByteArray value = l.mid(c + 1).trimmed();
            part.headers.emplace_back(name, value);
            if (name == "content-disposition") {
                part.name = headerParam(value, "name");
                part.fileName = headerParam(value, "filename");
            } else if (name == "content-type") {
                part.contentType = value;
            }
        }
        parts.push_back(std::move(part));
        // Skips the line break, which puts pos on the delimiter that the next round steps over.
        pos = next + 2;
    }
    return parts;
}

} // namespace

// --- Reply --------------------------------------------------------------------

FakeOutletServer::Reply FakeOutletServer::Reply::json(const Json &v, int status)
{
    return raw(QByteArray::fromStdString(v.dump()), status);
}

FakeOutletServer::Reply FakeOutletServer::Reply::raw(QByteArray body, int status, QByteArray contentType)
{
    Reply r;
    r.status = status;
    r.body = std::move(body);
    r.contentType = std::move(contentType);
    return r;
}

FakeOutletServer::Reply FakeOutletServer::Reply::html(int status, QByteArray page)
{
    return raw(std::move(page), status, "text/html; charset=UTF-8");
}

FakeOutletServer::Reply FakeOutletServer::Reply::gatewayPage(int status)
{
    const QByteArray title = QByteArray::number(status) + ' ' + reason(status);
    return html(status, "<html>\r\n<head><title>" + title + "</title></head>\r\n<body>\r\n<center><h1>" + title
                            + "</h1></center>\r\n<hr><center>nginx</center>\r\n</body>\r\n</html>\r\n");
}

FakeOutletServer::Reply FakeOutletServer::Reply::afterNotice(const Json &v)
{
    // The notice contains "{note}", so the first brace in the body is not where the JSON begins.
    // The status is 200 although the body as a whole does not parse as JSON.
    return raw("<br />\n<b>Notice</b>:  Undefined index: {note} in <b>/var/www/api/dashboard.php</b> on line <b>42</b>"
               "<br />\n"
                   + QByteArray::fromStdString(v.dump()),
               200, "text/html; charset=UTF-8");
}

std::vector<std::pair<const char *, FakeOutletServer::Reply>> FakeOutletServer::Reply::lostAnswers()
{
    // None of these carries JSON, yet the server has recorded the request by the time it acts on
    // the reply. Each label names its case.
    return {{"dropped", dropped()},
            {"502 page", gatewayPage(502)},
            {"504 page", gatewayPage(504)},
            {"empty body", raw("", 200)}};
}

FakeOutletServer::Reply FakeOutletServer::Reply::stalled()
{
    Reply r;
    // Nothing is sent until the test calls release() or dropStalled() with the request's index.
    r.stall = true;
    return r;
}

FakeOutletServer::Reply FakeOutletServer::Reply::dropped()
{
    Reply r;
    r.drop = true;
    return r;
}

FakeOutletServer::Reply FakeOutletServer::Reply::slow(int ms) const
{
    // Works on a copy and leaves the original reply as it was. The delay has no effect on a
    // stalled or dropped reply, as those are handled first.
    Reply r = *this;
    r.delayMs = ms;
    return r;
}

// --- Request ------------------------------------------------------------------

bool FakeOutletServer::Request::hasHeader(const QByteArray &name) const
{
    // onReadyRead() stores header names in lower case, so only the argument needs converting.
    const QByteArray n = name.toLower();
    for (const auto &h : headers)
        if (h.first == n) return true;
    return false;
}

QByteArray FakeOutletServer::Request::header(const QByteArray &name) const
{
    const QByteArray n = name.toLower();
    // The first of several equal headers wins. A missing header and an empty one both give an
    // empty result; hasHeader() tells them apart.
    for (const auto &h : headers)
        if (h.first == n) return h.second;
    return {};
}

// Throws when the body is not valid JSON.
FakeOutletServer::Json FakeOutletServer::Request::json() const { return Json::parse(body.toStdString()); }

std::vector<QString> FakeOutletServer::Request::formKeys() const
{
    std::vector<QString> keys;
    for (const auto &f : form) keys.push_back(f.first);
    return keys;
}

QString FakeOutletServer::Request::field(const QString &key) const
{
    // The first field with this key wins, and a missing key looks the same as an empty value;
    // formKeys() shows which keys came, in order and with repeats.
    for (const auto &f : form)
        if (f.first == key) return f.second;
    return {};
}

// --- server -------------------------------------------------------------------

FakeOutletServer::FakeOutletServer(QObject *parent) : QObject(parent)
{
    // An endpoint nobody scripted answers with a 404 page.
    m_default = Reply::html(404);
    connect(&m_server, &QTcpServer::newConnection, this, &FakeOutletServer::onNewConnection);
}

FakeOutletServer::~FakeOutletServer()
{
    for (auto it = m_conns.begin(); it != m_conns.end(); ++it) {
        // Has to come before abort(), which emits disconnected: the handler would remove the entry
        // from m_conns while this loop walks over it.
        it.key()->disconnect(this);
        it.key()->abort();
        it.key()->deleteLater();
    }
    m_conns.clear();
    m_server.close();
    if (m_ownsEnv) {
        if (m_hadOldEnv) qputenv("VELNAPOS_API_BASE", m_oldEnv);
        else qunsetenv("VELNAPOS_API_BASE");
    }
}

// Listens on the loopback address alone. With port 0 the system picks a free one, which port()
// then reports.
bool FakeOutletServer::start(quint16 port) { return m_server.listen(QHostAddress(QHostAddress::LocalHost), port); }

quint16 FakeOutletServer::port() const { return m_server.serverPort(); }

QString FakeOutletServer::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1/").arg(port()); }

void FakeOutletServer::installAsApiBase()
{
    // Saved once, so a repeated call does not take this server's own address for the value to
    // restore.
    if (!m_ownsEnv) {
        m_hadOldEnv = qEnvironmentVariableIsSet("VELNAPOS_API_BASE");
        m_oldEnv = qgetenv("VELNAPOS_API_BASE");
        m_ownsEnv = true;
    }
    // Call start() first: the port is part of the URL and is 0 until the server listens.
    qputenv("VELNAPOS_API_BASE", baseUrl().toUtf8());
}

void FakeOutletServer::setReply(const QString &endpoint, const Reply &reply) { m_replies[endpoint] = reply; }

// Queued replies are used up one per request, in order, before the endpoint's fixed reply applies
// again.
void FakeOutletServer::queueReply(const QString &endpoint, const Reply &reply) { m_queued[endpoint].push_back(reply); }

void FakeOutletServer::setDefaultReply(const Reply &reply) { m_default = reply; }

bool FakeOutletServer::loadFixture(const QString &endpoint, const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    setReply(endpoint, Reply::raw(f.readAll()));
    return true;
}

int FakeOutletServer::loadFixtureDir(const QString &dir)
{
    int n = 0;
    // The file name without its last suffix is the endpoint, so "a.b.json" serves "a.b". Files
    // that cannot be opened are not counted.
    for (const QFileInfo &fi : QDir(dir).entryInfoList({QStringLiteral("*.json")}, QDir::Files))
        if (loadFixture(fi.completeBaseName(), fi.filePath())) ++n;
    return n;
}

std::vector<FakeOutletServer::Request> FakeOutletServer::requestsTo(const QString &endpoint) const
{
    std::vector<Request> out;
    for (const Request &r : m_requests)
        if (r.endpoint == endpoint) out.push_back(r);
    return out;
}

FakeOutletServer::Reply FakeOutletServer::replyFor(const QString &endpoint)
{
    auto q = m_queued.find(endpoint);
    // A used-up queue stays in the map, so finding an entry does not yet mean that a reply is
    // waiting.
    if (q != m_queued.end() && !q->empty()) {
        Reply r = q->front();
        q->pop_front();
        return r;
    }
    auto it = m_replies.find(endpoint);
    return it != m_replies.end() ? *it : m_default;
}

void FakeOutletServer::onNewConnection()
{
    // One signal can stand for several waiting connections, so all of them are taken.
    while (QTcpSocket *sock = m_server.nextPendingConnection()) {
        ++m_connections;
        m_conns.insert(sock, Conn{});
        connect(sock, &QTcpSocket::readyRead, this, [this, sock] { onReadyRead(sock); });
        connect(sock, &QTcpSocket::disconnected, this, [this, sock] {
            m_conns.remove(sock);
            sock->deleteLater();
        });
    }
}

void FakeOutletServer::onReadyRead(QTcpSocket *sock)
{
    auto it = m_conns.find(sock);
    if (it == m_conns.end()) return;
    QByteArray &buf = it->buffer;
    buf += sock->readAll();

    // One arrival may hold several requests or part of one. Nothing leaves the buffer until a
    // request is complete, so an unfinished one is parsed again from its start when more bytes
    // come.
    for (;;) {
        const qsizetype headEnd = buf.indexOf("\r\n\r\n");
        if (headEnd < 0) return;
        const QList<QByteArray> lines = buf.left(headEnd).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        Request req;
        req.method = requestLine.value(0);
        req.target = requestLine.value(1);
        qint64 length = 0;
        bool chunked = false;
        for (int i = 1; i < lines.size(); ++i) {
            const QByteArray l = lines[i].trimmed();
            const qsizetype c = l.indexOf(':');
            if (c <= 0) continue;
            const QByteArray name = l.left(c).trimmed().toLower();
            const QByteArray value = l.mid(c + 1).trimmed();
            req.headers.emplace_back(name, value);
            if (name == "content-length") length = value.toLongLong();
            if (name == "transfer-encoding" && value.toLower().contains("chunked")) chunked = true;
        }
        qsizetype consumed = headEnd + 4;
        if (chunked) {
            QByteArray body;
            qsizetype p = consumed;
            bool complete = false;
            for (;;) {
                const qsizetype eol = buf.indexOf("\r\n", p);
                if (eol < 0) break;
                bool ok = false;
                // Chunk sizes are hexadecimal, and an extension after a semicolon is ignored.
                const qint64 size = buf.mid(p, eol - p).split(';').value(0).trimmed().toLongLong(&ok, 16);
                if (!ok) break;
                if (size == 0) {
                    const qsizetype end = buf.indexOf("\r\n\r\n", eol);
                    // The size 0 ends the body. Either the empty line follows directly, or trailer
                    // lines come first and the search result marks their end.
                    if (buf.mid(eol, 4) == "\r\n\r\n") {
                        consumed = eol + 4;
                        complete = true;
                    } else if (end >= 0) {
                        consumed = end + 4;
                        complete = true;
                    }
                    break;
                }
                // Needs the line break after the size, the data and the line break after it. For
                // "5\r\nhello\r\n" with p at 0, eol is 1, so ten bytes must be there and the next
                // chunk starts at 10.
                if (buf.size() < eol + 2 + size + 2) break;
                body += buf.mid(eol + 2, size);
                p = eol + 2 + size + 2;
            }
            if (!complete) return;
            req.body = body;
        } else {
            // Without a Content-Length header the length is 0 and the request ends with its head.
            if (buf.size() < consumed + length) return;
            req.body = buf.mid(consumed, length);
            consumed += length;
        }
        buf.remove(0, consumed);

        QByteArray path = req.target;
        const qsizetype q = path.indexOf('?');
        // The query is cut off before decoding, so an encoded question mark stays in the path.
        // "/dashboard/orders?x=1" gives the endpoint "orders"; a path outside the prefix only
        // loses its leading slash.
        if (q >= 0) path = path.left(q);
        const QString decodedPath = QUrl::fromPercentEncoding(path);
        const QString prefix = QStringLiteral("/dashboard/");
        req.endpoint = decodedPath.startsWith(prefix) ? decodedPath.mid(prefix.size()) : decodedPath.mid(1);

        const QByteArray contentType = req.header("content-type");
        // An empty body is skipped because split() would still return one empty piece and so add a
        // nameless field.
        if (contentType.toLower().startsWith("application/x-www-form-urlencoded") && !req.body.isEmpty()) {
            for (const QByteArray &pair : req.body.split('&')) {
                const qsizetype eq = pair.indexOf('=');
                if (eq < 0) req.form.emplace_back(formDecode(pair), QString());
                else req.form.emplace_back(formDecode(pair.left(eq)), formDecode(pair.mid(eq + 1)));
            }
        } else if (contentType.toLower().startsWith("multipart/")) {
            req.parts = parseMultipart(req.body, headerParam(contentType, "boundary"));
        }

        std::optional<Reply> handled;
        // A handler that returns no value leaves the request to the scripted replies; one that
        // does leaves the queue untouched.
        if (m_handler) handled = m_handler(req);
        const Reply reply = handled ? *handled : replyFor(req.endpoint);
        m_requests.push_back(std::move(req));
        const int index = int(m_requests.size()) - 1;
        // The request and its socket are stored before the signal, so a slot may call release()
        // with this index right away.
        if (reply.stall) m_stalled.insert(index, QPointer<QTcpSocket>(sock));
        emit requestReceived(index);

        // Only this answer is held back; later requests on the same connection are still read.
        if (reply.stall) continue;
        if (reply.drop) {
            // The rest of the buffer belongs to a connection that is gone.
            buf.clear();
            // buf must not be used after this call: it may emit disconnected at once, and that
            // handler removes the entry buf refers to.
            sock->disconnectFromHost();
            return;
        }
        if (reply.delayMs > 0) {
            // The socket may be deleted before the timer fires; the guard is then null and no
            // answer is sent.
            QPointer<QTcpSocket> guard(sock);
            QTimer::singleShot(reply.delayMs, this, [this, guard, reply] {
                if (guard) answer(guard, reply);
            });
        } else {
            answer(sock, reply);
        }
    }
}

bool FakeOutletServer::release(int requestIndex, const Reply &reply)
{
    // Taking the entry out means a request can be released or dropped once. An unknown index gives
    // a null pointer and so false.
    const QPointer<QTcpSocket> sock = m_stalled.take(requestIndex);
    if (!sock || sock->state() != QAbstractSocket::ConnectedState) return false;
    answer(sock, reply);
    return true;
}

bool FakeOutletServer::dropStalled(int requestIndex)
{
    const QPointer<QTcpSocket> sock = m_stalled.take(requestIndex);
    if (!sock || sock->state() != QAbstractSocket::ConnectedState) return false;
    sock->disconnectFromHost();
    return true;
}

void FakeOutletServer::answer(QTcpSocket *sock, const Reply &reply)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reason(reply.status) + "\r\n";
    out += "Content-Type: " + reply.contentType + "\r\n";
    // The length in bytes lets the client find the end of the body, as the connection stays open
    // for further requests.
    out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    out += "Connection: keep-alive\r\n\r\n";
    out += reply.body;
    sock->write(out);
}
