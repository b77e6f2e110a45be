/*
 * Each accepted connection gets its own record, which the socket's signals fill with bytes and a
 * closed mark; the reading methods look only at those records, so nothing shows up until the event
 * loop runs, as waitForClosed makes it do.
 */
#include "support/tcp_capture.h"

#include "support/test_env.h"

TcpCapture::TcpCapture()
{
    QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *s = m_server.nextPendingConnection()) {
            auto c = std::make_unique<Conn>();
            c->socket = s;
            // The record lives on the heap, so this pointer stays good when the vector grows.
            Conn *raw = c.get();
            QObject::connect(s, &QTcpSocket::readyRead, this, [raw] { raw->bytes += raw->socket->readAll(); });
            QObject::connect(s, &QTcpSocket::disconnected, this, [raw] {
                raw->bytes += raw->socket->readAll();
                raw->closed = true;
            });
            m_conns.push_back(std::move(c));
        }
    });
    m_server.listen(QHostAddress::LocalHost, 0);
}

TcpCapture::~TcpCapture()
{
    for (auto &c : m_conns) {
        // The sockets belong to m_server, which is destroyed after m_conns: their signals are cut
        // first, so that none reaches a freed record.
        QObject::disconnect(c->socket, nullptr, this, nullptr);
        c->socket->abort();
    }
}

QByteArray TcpCapture::bytesOf(int i) const { return m_conns.at(size_t(i))->bytes; }

QByteArray TcpCapture::allBytes() const
{
    QByteArray all;
    for (auto &c : m_conns) all += c->bytes;
    return all;
}

int TcpCapture::closedCount() const
{
    int n = 0;
    for (auto &c : m_conns) n += c->closed ? 1 : 0;
    return n;
}

bool TcpCapture::waitForClosed(int n, int timeoutMs) const
{
    return testenv::waitUntil([&] { return closedCount() >= n; }, timeoutMs);
}

quint16 TcpCapture::closedPort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    quint16 p = s.serverPort();
    s.close();
    return p;
}

std::string hexBytes(const QByteArray &b) { return b.toHex(' ').toStdString(); }

QByteArray fromHex(const char *hex)
{
    QByteArray h(hex);
    h.replace(' ', "");
    return QByteArray::fromHex(h);
}
