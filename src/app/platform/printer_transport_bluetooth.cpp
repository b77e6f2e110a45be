#include "platform/printer_transport.h"

#include <QBluetoothAddress>
#include <QBluetoothSocket>
#include <QBluetoothUuid>
#include <QTimer>
#include <qcoro/qcoroiodevice.h>
#include <qcoro/qcorosignal.h>

namespace {

class RfcommPrinterPort final : public BluetoothPrinterPort {
public:
    QCoro::Task<bool> connect(QString address) override
    {
        disconnect();
        QBluetoothAddress addr(address);
        if (addr.isNull()) co_return false;
        m_socket = std::make_unique<QBluetoothSocket>(QBluetoothServiceInfo::RfcommProtocol);
        QBluetoothSocket *s = m_socket.get();
        QObject waiter;
        bool done = false, ok = false;
        QTimer limit;
        limit.setSingleShot(true);
        auto finish = [&](bool result) {
            if (done) return;
            done = true;
            ok = result;
            limit.start(0); // wakes the wait below at once
        };
        QObject::connect(s, &QBluetoothSocket::connected, &waiter, [&] { finish(true); });
        QObject::connect(s, &QBluetoothSocket::errorOccurred, &waiter, [&] { finish(false); });
        s->connectToService(addr, QBluetoothUuid(QBluetoothUuid::ServiceClassUuid::SerialPort));
        if (s->state() == QBluetoothSocket::SocketState::UnconnectedState
            && s->error() != QBluetoothSocket::SocketError::NoSocketError)
            co_return false;
        limit.start(10000);
        if (!done) co_await qCoro(&limit, &QTimer::timeout);
        co_return ok && s->state() == QBluetoothSocket::SocketState::ConnectedState;
    }

    QCoro::Task<bool> write(QByteArray bytes) override
    {
        QBluetoothSocket *s = m_socket.get();
        if (!s || s->state() != QBluetoothSocket::SocketState::ConnectedState) co_return false;
        if (s->write(bytes) != bytes.size()) co_return false;
        while (s->bytesToWrite() > 0) {
            if (!co_await qCoro(s).waitForBytesWritten(5000)) co_return false;
        }
        co_return true;
    }

    void disconnect() override
    {
        if (m_socket) m_socket->abort();
        m_socket.reset();
    }

private:
    std::unique_ptr<QBluetoothSocket> m_socket;
};

BluetoothPrinterPort *g_bt = nullptr;

} // namespace

std::unique_ptr<BluetoothPrinterPort> BluetoothPrinterPort::makeReal() { return std::make_unique<RfcommPrinterPort>(); }

BluetoothPrinterPort &BluetoothPrinterPort::current()
{
    static RfcommPrinterPort real;
    return g_bt ? *g_bt : real;
}

void BluetoothPrinterPort::install(BluetoothPrinterPort *port) { g_bt = port; }
