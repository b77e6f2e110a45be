// The Bluetooth module: RFCOMM printers through QtBluetooth, the paired
// devices from BlueZ.
#include "platform/printer_transport.h"

#include <QBluetoothAddress>
#include <QBluetoothSocket>
#include <QBluetoothUuid>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcoroiodevice.h>
#include <qcoro/qcorosignal.h>

using BluezInterfaces = QMap<QString, QVariantMap>;
using BluezObjects = QMap<QDBusObjectPath, BluezInterfaces>;
Q_DECLARE_METATYPE(BluezInterfaces)
Q_DECLARE_METATYPE(BluezObjects)

namespace {

// BlueZ's devices with Paired set, from its object manager on the system bus.
std::vector<BluetoothDeviceRecord> bluezPaired()
{
    // An empty list stands both for no paired device and for a bus or BlueZ that did not answer.
    std::vector<BluetoothDeviceRecord> out;
    qDBusRegisterMetaType<BluezInterfaces>();
    qDBusRegisterMetaType<BluezObjects>();
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) return out;
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.bluez"), QStringLiteral("/"),
                                                       QStringLiteral("org.freedesktop.DBus.ObjectManager"),
                                                       QStringLiteral("GetManagedObjects"));
    // Blocks for up to 3 seconds, which is why paired() runs this function on a worker thread.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 3000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return out;
    const auto arg = reply.arguments().constFirst().value<QDBusArgument>();
    BluezObjects objects;
    // The reply maps each object path to its interfaces, and each interface name to its
    // properties. Adapters and other objects lack Device1 and are passed over below.
    arg >> objects;
    for (auto it = objects.cbegin(); it != objects.cend(); ++it) {
        const auto dev = it.value().constFind(QStringLiteral("org.bluez.Device1"));
        if (dev == it.value().cend()) continue;
        if (!dev->value(QStringLiteral("Paired")).toBool()) continue;
        BluetoothDeviceRecord r;
        r.address = dev->value(QStringLiteral("Address")).toString();
        // Alias stands in when the device has no Name.
        r.name = dev->value(QStringLiteral("Name"), dev->value(QStringLiteral("Alias"))).toString();
        if (!r.address.isEmpty()) out.push_back(r);
    }
    return out;
}

class RfcommPrinterPort final : public BluetoothPrinterPort {
public:
    // Drops the previous socket, then answers true only if the link stands within 10 seconds. The
    // signals record the outcome and cut the timer short, so the coroutine waits on one thing, the
    // timer, however the attempt ends.
    QCoro::Task<bool> connect(QString address) override
    {
        disconnect();
        QBluetoothAddress addr(address);
        if (addr.isNull()) co_return false;
        // Shared with this wait: a disconnect meanwhile drops the port's
        // hold, never the socket under the wait.
        m_socket = std::make_shared<QBluetoothSocket>(QBluetoothServiceInfo::RfcommProtocol);
        const std::shared_ptr<QBluetoothSocket> s = m_socket;
        // Context of both connections: it ends with this coroutine and cuts them, because the
        // lambdas refer to its locals while the socket can live on in m_socket.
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
        QObject::connect(s.get(), &QBluetoothSocket::connected, &waiter, [&] { finish(true); });
        QObject::connect(s.get(), &QBluetoothSocket::errorOccurred, &waiter, [&] { finish(false); });
        s->connectToService(addr, QBluetoothUuid(QBluetoothUuid::ServiceClassUuid::SerialPort));
        // The attempt can fail at once, leaving the socket unconnected with an error, and then
        // there is nothing to wait for.
        if (s->state() == QBluetoothSocket::SocketState::UnconnectedState
            && s->error() != QBluetoothSocket::SocketError::NoSocketError)
            co_return false;
        limit.start(10000);
        // finish may already have run inside connectToService. The start above then replaced its 0
        // ms, and waiting would take the full 10 seconds.
        if (!done) co_await qCoro(&limit, &QTimer::timeout);
        // Another connect or a disconnect meanwhile took the port from this one.
        if (m_socket != s) co_return false;
        co_return ok && s->state() == QBluetoothSocket::SocketState::ConnectedState;
    }

    // True once the socket has passed on all the bytes; it does not tell that the printer has
    // printed them. The local copy s keeps the socket alive across the waits.
    QCoro::Task<bool> write(QByteArray bytes) override
    {
        const std::shared_ptr<QBluetoothSocket> s = m_socket;
        if (!s || s->state() != QBluetoothSocket::SocketState::ConnectedState) co_return false;
        if (s->write(bytes) != bytes.size()) co_return false;
        while (s->bytesToWrite() > 0) {
            // The 5 seconds apply to each wait, not to the whole job, so a long job goes on as
            // long as bytes keep leaving.
            if (!co_await qCoro(s.get()).waitForBytesWritten(5000)) co_return false;
            if (m_socket != s) co_return false;
        }
        co_return true;
    }

    QCoro::Task<std::vector<BluetoothDeviceRecord>> paired() override
    {
        QFuture<std::vector<BluetoothDeviceRecord>> f = QtConcurrent::run(bluezPaired);
        co_await f;
        co_return f.result();
    }

    void disconnect() override
    {
        // Aborted before the release, since a waiting connect or write may still share the socket.
        // That coroutine then finds m_socket changed and returns false.
        if (m_socket) m_socket->abort();
        m_socket.reset();
    }

private:
    std::shared_ptr<QBluetoothSocket> m_socket;
};

// Installed when the module loads.
[[maybe_unused]] const bool installed = [] {
    BluetoothPrinterPort::provideSystemPort([]() -> std::unique_ptr<BluetoothPrinterPort> {
        return std::make_unique<RfcommPrinterPort>();
    });
    return true;
}();

} // namespace
