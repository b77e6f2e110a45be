#pragma once
// A capture server on 127.0.0.1 at a free port, standing in for a network
// receipt printer: it accepts connections and keeps every byte each one sent.

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>
#include <string>
#include <vector>

class TcpCapture : public QObject {
public:
    TcpCapture();
    ~TcpCapture() override;

    quint16 port() const { return m_server.serverPort(); }
    int connectionCount() const { return int(m_conns.size()); }
    // Bytes of one connection, in arrival order of the connections.
    QByteArray bytesOf(int connection) const;
    // Every byte of every connection, one connection after another.
    QByteArray allBytes() const;
    // Connections whose peer has closed.
    int closedCount() const;
    // Spins the event loop until `n` connections have come and gone.
    bool waitForClosed(int n, int timeoutMs = 10000) const;

    // A port on 127.0.0.1 where nothing listens (bound, then released).
    static quint16 closedPort();

private:
    struct Conn {
        QTcpSocket *socket = nullptr;
        QByteArray bytes;
        bool closed = false;
    };
    QTcpServer m_server;
    std::vector<std::unique_ptr<Conn>> m_conns;
};

// Hex text of bytes ("1b 40 ..."), for readable failures.
std::string hexBytes(const QByteArray &b);
// Bytes from hex text, blanks ignored ("1B 70 30").
QByteArray fromHex(const char *hex);
