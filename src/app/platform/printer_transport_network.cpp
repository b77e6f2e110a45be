#include "platform/printer_transport.h"

#include <qcoro/qcoroabstractsocket.h>
#include <qcoro/qcoroiodevice.h>
#include <qcoro/qcorotimer.h>

NetworkPrinterConnection::NetworkPrinterConnection() = default;

NetworkPrinterConnection::~NetworkPrinterConnection()
{
    if (m_socket) m_socket->abort();
}

QCoro::Task<NetworkPrinterConnection::Result> NetworkPrinterConnection::connect(QString host, quint16 port,
                                                                               std::chrono::milliseconds limit)
{
    m_socket = std::make_unique<QTcpSocket>();
    m_error.clear();
    QTcpSocket *s = m_socket.get();
    const bool ok = co_await qCoro(s).connectToHost(host, port, QIODevice::ReadWrite,
                                                    QAbstractSocket::AnyIPProtocol, limit);
    if (ok && s->state() == QAbstractSocket::ConnectedState) co_return Result::success;
    m_error = s->errorString();
    s->abort();
    co_return Result::timeout;
}

bool NetworkPrinterConnection::isConnected() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

bool NetworkPrinterConnection::send(const QByteArray &bytes)
{
    if (!isConnected()) return false;
    return m_socket->write(bytes) == bytes.size();
}

QCoro::Task<void> NetworkPrinterConnection::close(std::chrono::milliseconds flushLimit)
{
    if (!m_socket) co_return;
    QTcpSocket *s = m_socket.get();
    // Receipt bytes still queued would be lost by an abort.
    while (s->state() == QAbstractSocket::ConnectedState && s->bytesToWrite() > 0) {
        if (!co_await qCoro(s).waitForBytesWritten(flushLimit)) break;
    }
    s->abort();
}
