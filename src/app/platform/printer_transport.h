#pragma once
// The ways bytes reach a receipt printer, besides the installed-printer queue
// (printer_transport_spooler.h): a TCP connection to a network printer, a
// Bluetooth RFCOMM link and a USB bulk endpoint. Bluetooth and USB are
// platform services with current()/install() so tests can put a recording
// double in their place; every operation reports whether it worked. Their
// system side lives in optional modules (libvelna_bluetooth, libvelna_usb),
// loaded on first use; without one the transport acts as on a machine
// without that kind of device.

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpSocket>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <vector>

// One TCP connection to a network printer (normally port 9100).
class NetworkPrinterConnection {
public:
    enum class Result { success, timeout };
    NetworkPrinterConnection();
    ~NetworkPrinterConnection();
    NetworkPrinterConnection(const NetworkPrinterConnection &) = delete;
    NetworkPrinterConnection &operator=(const NetworkPrinterConnection &) = delete;

    // A refused or failed connection and the time limit both give timeout.
    QCoro::Task<Result> connect(QString host, quint16 port, std::chrono::milliseconds limit);
    bool isConnected() const;
    // Queues bytes for the socket; false when the connection is gone.
    bool send(const QByteArray &bytes);
    // Waits until the printer has acknowledged every queued byte; false when
    // the connection drops or no byte is taken for `stallLimit`.
    QCoro::Task<bool> flush(std::chrono::milliseconds stallLimit = std::chrono::milliseconds(30000));
    // Waits (bounded) until queued bytes have left, then drops the connection.
    QCoro::Task<void> close(std::chrono::milliseconds flushLimit = std::chrono::milliseconds(5000));
    QString lastError() const { return m_error; }

private:
    std::unique_ptr<QTcpSocket> m_socket;
    QString m_error;
};

// A Bluetooth device the system has paired.
struct BluetoothDeviceRecord {
    QString name;
    QString address;
};

// Bluetooth serial (RFCOMM, serial-port profile) printers.
class BluetoothPrinterPort {
public:
    virtual ~BluetoothPrinterPort() = default;
    // The paired devices (BlueZ on Linux); empty when none or on any failure.
    virtual QCoro::Task<std::vector<BluetoothDeviceRecord>> paired();
    virtual QCoro::Task<bool> connect(QString address) = 0;
    virtual QCoro::Task<bool> write(QByteArray bytes) = 0;
    virtual void disconnect() = 0;

    static BluetoothPrinterPort &current();
    static void install(BluetoothPrinterPort *port); // not owned; nullptr restores the real one
    static std::unique_ptr<BluetoothPrinterPort> makeReal();
    // The Bluetooth module installs its maker here when it loads.
    static void provideSystemPort(std::unique_ptr<BluetoothPrinterPort> (*maker)());
};

// The USB thermal-printer service's device record.
struct UsbDeviceRecord {
    QString address;
    QString name;
    QString connectionType = QStringLiteral("USB");
    QString vendorId;  // decimal text, or hex with 0x
    QString productId;
};

class UsbPrinterPort {
public:
    virtual ~UsbPrinterPort() = default;
    // Printers with a USB printer-class interface; starts discovery.
    virtual QCoro::Task<std::vector<UsbDeviceRecord>> discover() = 0;
    // Sends the bytes as one job to the printer the record names.
    virtual QCoro::Task<bool> send(UsbDeviceRecord printer, QByteArray bytes) = 0;
    virtual void stopDiscovery() = 0;

    static UsbPrinterPort &current();
    static void install(UsbPrinterPort *port);

    // The USB module's blocking calls, installed when it loads: the
    // printers found, and one job sent to a vendor and product id.
    struct LibUsbCalls {
        std::vector<UsbDeviceRecord> (*list)() = nullptr;
        bool (*send)(int vendorId, int productId, const QByteArray &bytes) = nullptr;
    };
    static void provideLibUsb(LibUsbCalls calls);
};
