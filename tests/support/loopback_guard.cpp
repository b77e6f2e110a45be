// No test may reach past this machine's loopback.
//
// Every connection Qt opens (the HTTP client, the notification socket,
// printer sockets) asks the application's proxy factory first, unless it is
// to a loopback address: the factory below fails the test for any other
// host and sends the connection through a "proxy" on 127.0.0.1 that
// refuses it, so nothing is looked up or sent out.
//
// The dead end is where the program's servers point unless a test names
// its own: a port of 127.0.0.1 that answers every request with an empty
// 502. A request that arrives there is one the test set no server up for
// (without these defaults it went to the real servers), and it fails the
// test.

#include "support/test_env.h"

#include <QHostAddress>
#include <QNetworkProxyFactory>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>

namespace testenv {
namespace {

int loopbackSocket(sockaddr_in &a)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    a = sockaddr_in{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) != 0)
        std::abort();
    return fd;
}

// Bound for the whole run and never listened on: a connection to it is
// refused at once, and no other program can take the port.
quint16 refusingPort()
{
    static const quint16 port = [] {
        sockaddr_in a;
        loopbackSocket(a);
        return ntohs(a.sin_port);
    }();
    return port;
}

quint16 deadEndPort()
{
    static const quint16 port = [] {
        sockaddr_in a;
        const int fd = loopbackSocket(a);
        if (::listen(fd, 16) != 0) std::abort();
        std::thread([fd] {
            for (;;) {
                const int c = ::accept(fd, nullptr, nullptr);
                if (c < 0) continue;
                // What was asked: the request line, as far as it came in time.
                timeval limit{2, 0};
                ::setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
                std::string asked;
                char buf[256];
                while (asked.find('\n') == std::string::npos && asked.size() < 1024) {
                    const ssize_t n = ::read(c, buf, sizeof buf);
                    if (n <= 0) break;
                    asked.append(buf, size_t(n));
                }
                // Reported before the answer that ends the request, so within the test that sent it.
                ADD_FAILURE() << "a request to no server the test set up: " << asked.substr(0, asked.find('\r'));
                // An answer, not a dropped connection, which the HTTP client would send again.
                static const char answer[] = "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
                (void)!::write(c, answer, sizeof answer - 1);
                ::shutdown(c, SHUT_WR);
                while (::read(c, buf, sizeof buf) > 0) {
                }
                ::close(c);
            }
        }).detach();
        return ntohs(a.sin_port);
    }();
    return port;
}

bool isLoopback(const QString &host)
{
    if (host.isEmpty()) return true; // a listening socket, or the default proxy being read
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

class LoopbackOnly final : public QNetworkProxyFactory {
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery &query) override
    {
        const QString host = query.peerHostName();
        if (query.queryType() == QNetworkProxyQuery::TcpServer || isLoopback(host))
            return {QNetworkProxy(QNetworkProxy::NoProxy)};
        const QString target =
            query.url().isValid() ? query.url().toString() : host + QLatin1Char(':') + QString::number(query.peerPort());
        ADD_FAILURE() << "a request past loopback: " << target.toStdString();
        return {QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), refusingPort())};
    }
};

} // namespace

QString deadEndUrl() { return QStringLiteral("http://127.0.0.1:%1/").arg(deadEndPort()); }

void installLoopbackGuard()
{
    QNetworkProxyFactory::setApplicationProxyFactory(new LoopbackOnly);
    for (const char *name : {"VELNAPOS_API_BASE", "VELNAPOS_SOCKET_URL", "VELNAPOS_PLACES_URL", "VELNAPOS_UPDATE_URL"})
        if (qEnvironmentVariableIsEmpty(name)) qputenv(name, deadEndUrl().toUtf8());
}

} // namespace testenv
