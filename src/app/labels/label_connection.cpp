/*
 * Opens one label printer at a time, over a TCP socket, Bluetooth, USB or an installed printer's
 * queue, and sends job bytes to it. Every connect call first clears what was held and sets
 * m_transport only on success; send and close then branch on that value. The socket and the queue
 * writer are owned by this object, while Bluetooth and USB jobs go through the ports returned by
 * current(), so for USB only the chosen device record is kept here.
 */
#include "labels/label_connection.h"

#include "helper/clock.h"
#include "print/escpos_builder.h"

#include <QDebug>

#include <exception>

LabelConnection::LabelConnection() = default;
LabelConnection::~LabelConnection() = default;

void LabelConnection::clear()
{
    // Resetting destroys the socket and the queue writer without awaiting anything. That is why
    // close ends the transport first and calls this last.
    m_socket.reset();
    m_spooler.reset();
    m_usbPrinter.reset();
    m_transport.reset();
}

QCoro::Task<bool> LabelConnection::connectNetwork(QString host, int port)
{
    clear();
    // The range is checked before the cast to quint16 below, which would wrap a larger number:
    // 65537 would become port 1.
    if (host.trimmed().isEmpty() || port <= 0 || port > 65535) co_return false;
    // Held locally until the connection succeeds, so a failed attempt leaves both m_socket and
    // m_transport empty and a later send returns false.
    auto socket = std::make_unique<NetworkPrinterConnection>();
    const auto result = co_await socket->connect(host, quint16(port), kConnectTimeout);
    if (result != NetworkPrinterConnection::Result::success) {
        qDebug().noquote() << "Label printer" << host + ":" + QString::number(port) << "not reached:" << socket->lastError();
        co_return false;
    }
    m_socket = std::move(socket);
    m_transport = LabelTransport::network;
    co_return true;
}

QCoro::Task<bool> LabelConnection::connectBluetooth(QString address)
{
    clear();
    bool ok = false;
    try {
        ok = co_await BluetoothPrinterPort::current().connect(address);
    } catch (const std::exception &e) {
        qDebug().noquote() << "Bluetooth label printer:" << e.what();
        ok = false;
    }
    if (ok) m_transport = LabelTransport::bluetooth;
    co_return ok;
}

QCoro::Task<bool> LabelConnection::connectUsb(UsbDeviceRecord printer)
{
    clear();
    // The USB service opens the device for each job; connecting is choosing it.
    m_usbPrinter = std::move(printer);
    m_transport = LabelTransport::usb;
    co_return true;
}

QCoro::Task<bool> LabelConnection::connectWindowsInstalled(USBPrinter printer)
{
    clear();
    try {
        const CapabilityProfile profile = CapabilityProfile::load();
        // Built before m_transport is set, so an exception here leaves the connection closed.
        m_spooler = std::make_unique<USBPrinterManager>(std::move(printer), 80, profile.name);
    } catch (const std::exception &e) {
        qDebug().noquote() << "Installed label printer:" << e.what();
        co_return false;
    }
    m_transport = LabelTransport::winInstalled;
    co_return true;
}

QCoro::Task<std::vector<UsbDeviceRecord>> LabelConnection::discoverUsb()
{
    UsbPrinterPort &port = UsbPrinterPort::current();
    std::vector<UsbDeviceRecord> found;
    try {
        // The deadline is checked after a scan, so at least one scan runs and the last may end
        // past kUsbScanTime. If scans returned at once with nothing, they would run at 0, 500,
        // 1000 and so on up to about 5000 ms.
        const QDateTime deadline = clockNow().addMSecs(kUsbScanTime.count());
        for (;;) {
            found = co_await port.discover();
            if (!found.empty() || clockNow() >= deadline) break;
            co_await Clock::current().delay(std::chrono::milliseconds(500));
        }
    } catch (const std::exception &e) {
        qDebug().noquote() << "USB printer scan:" << e.what();
        // Empties the list so that a failed scan gives no printers, then goes on to stopDiscovery
        // like the other ways out of the loop.
        found.clear();
    }
    port.stopDiscovery();
    co_return found;
}

QCoro::Task<std::vector<USBPrinter>> LabelConnection::discoverWindowsInstalled()
{
    std::vector<USBPrinter> list;
    try {
        list = co_await USBPrinterManager::discover();
    } catch (const std::exception &e) {
        qDebug().noquote() << "Installed printers:" << e.what();
        list.clear();
    }
    co_return list;
}

QCoro::Task<std::vector<BluetoothDeviceRecord>> LabelConnection::pairedBluetooth()
{
    std::vector<BluetoothDeviceRecord> list;
    try {
        list = co_await BluetoothPrinterPort::current().paired();
    } catch (const std::exception &e) {
        qDebug().noquote() << "Paired Bluetooth devices:" << e.what();
        list.clear();
    }
    co_return list;
}

QCoro::Task<bool> LabelConnection::send(QByteArray bytes)
{
    if (!m_transport) co_return false;
    try {
        switch (*m_transport) {
        case LabelTransport::network: {
            // For the network, success takes both steps: the socket must accept the bytes and the
            // flush must then report true.
            if (!m_socket || !m_socket->send(bytes)) co_return false;
            const bool flushed = co_await m_socket->flush();
            co_return flushed;
        }
        case LabelTransport::bluetooth: {
            // Bluetooth has no member to check here: m_transport alone records that the link was
            // opened through this object.
            const bool written = co_await BluetoothPrinterPort::current().write(bytes);
            co_return written;
        }
        case LabelTransport::usb: {
            if (!m_usbPrinter) co_return false;
            const bool printed = co_await UsbPrinterPort::current().send(*m_usbPrinter, bytes);
            co_return printed;
        }
        case LabelTransport::winInstalled: {
            if (!m_spooler) co_return false;
            // The queue's answer counts: a job it refused was not printed.
            const ConnectionResponse r = co_await m_spooler->writeBytes(bytes, false);
            if (r != ConnectionResponse::success) qDebug() << "Installed label printer refused the job:" << int(r);
            co_return r == ConnectionResponse::success;
        }
        }
    } catch (const std::exception &e) {
        // An exception from any transport ends here and falls through to the false below.
        // m_transport stays set, so the caller still has to call close.
        qDebug().noquote() << "Label printer write:" << e.what();
    }
    co_return false;
}

QCoro::Task<void> LabelConnection::close()
{
    // With nothing open this goes straight to clear, so closing twice or after a failed connect
    // does no harm.
    if (m_transport) {
        try {
            switch (*m_transport) {
            case LabelTransport::network:
                if (m_socket) co_await m_socket->close();
                break;
            case LabelTransport::bluetooth: BluetoothPrinterPort::current().disconnect(); break;
            case LabelTransport::usb: break;
            case LabelTransport::winInstalled:
                // Dropping the writer closes the printer handle; an empty job
                // to close it would only put a blank job in the queue.
                break;
            }
        } catch (const std::exception &e) {
            // The exception is swallowed so that clear below still runs and the object forgets the
            // transport even when ending it failed.
            qDebug().noquote() << "Label printer close:" << e.what();
        }
    }
    clear();
}
