#pragma once
// One open connection to a label printer, over the raw-printer transports of
// platform/: a TCP socket, the Bluetooth serial link, a USB thermal printer,
// or an installed printer through the system's raw queue. A connection serves
// one job and is closed by whoever opened it. Nothing here throws: failures
// are false, an empty list or none.

#include "platform/printer_transport.h"
#include "platform/printer_transport_spooler.h"

#include <QByteArray>
#include <QString>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

enum class LabelTransport { network, bluetooth, usb, winInstalled };

class LabelConnection {
public:
    static constexpr std::chrono::milliseconds kConnectTimeout{6000};
    static constexpr std::chrono::milliseconds kUsbScanTime{5000};

    LabelConnection();
    ~LabelConnection();
    LabelConnection(const LabelConnection &) = delete;
    LabelConnection &operator=(const LabelConnection &) = delete;

    // The open transport; none when closed or never connected.
    std::optional<LabelTransport> transport() const { return m_transport; }

    QCoro::Task<bool> connectNetwork(QString host, int port);
    QCoro::Task<bool> connectBluetooth(QString address);
    QCoro::Task<bool> connectUsb(UsbDeviceRecord printer);
    // The queue writer for that installed printer (80 mm); it opens the
    // printer on its first write.
    QCoro::Task<bool> connectWindowsInstalled(USBPrinter printer);

    // USB printers found within kUsbScanTime (the first non-empty scan).
    static QCoro::Task<std::vector<UsbDeviceRecord>> discoverUsb();
    // Printers installed in the system, with name and address.
    static QCoro::Task<std::vector<USBPrinter>> discoverWindowsInstalled();
    static QCoro::Task<std::vector<BluetoothDeviceRecord>> pairedBluetooth();

    // True once the bytes have gone out; false when nothing is open or the
    // write failed (an installed printer's queue refusing the job included).
    QCoro::Task<bool> send(QByteArray bytes);
    // Ends the transport and forgets it; never fails.
    QCoro::Task<void> close();

private:
    void clear();

    std::optional<LabelTransport> m_transport;
    std::unique_ptr<NetworkPrinterConnection> m_socket;
    std::optional<UsbDeviceRecord> m_usbPrinter;
    std::unique_ptr<USBPrinterManager> m_spooler;
};
