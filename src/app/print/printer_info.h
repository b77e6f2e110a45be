#pragma once
// The printer chosen for one printer role, stored as one JSON text under
// cash_printer_info, label_printer_info or barcode_printer_info. Every value
// is a text; "device" holds a JSON object encoded as a text of its own.

#include "model/record_rules.h"
#include "platform/printer_transport.h"
#include "platform/printer_transport_spooler.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>
#include <stdexcept>

// A stored record that cannot be used: not JSON, wrong value kinds, or a
// port that is not a TCP port number.
class PrinterInfoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct PrinterInfo {
    QString papersize;
    QString deviceType; // "1" network, "2" Bluetooth, "3" USB thermal, "4" installed
    OptText ip;         // type "1"
    OptText port;       // type "1", as typed
    OptText device;     // types "2".."4": JSON object as text

    // Settings keys of the three roles.
    static QString keyFor(const QString &roleTag); // "cash", "label", "barcode"

    // Decodes a stored text; throws PrinterInfoError when it is not a JSON
    // object of texts. An empty text is no record: check before calling.
    static PrinterInfo fromText(const QString &text);
    Json toJson() const;
    QString toText() const;

    // The port as a number 1..65535 (blanks around it allowed), or nothing.
    static std::optional<quint16> parsePort(const QString &text);
    // The record's port; throws PrinterInfoError when absent or not a number.
    quint16 portNumber() const;

    // The "device" text decoded once more; throws PrinterInfoError.
    Json deviceObject() const;
    // Type "4": the installed printer the device object names.
    USBPrinter installedPrinter() const;
    // The installed printer the role's stored record names (same address and
    // id) among those installed now; nothing when the record is empty or
    // unreadable, the list cannot be had or the printer is gone. A failure
    // goes to the console after recordLog (the record) or listLog (the list).
    static QCoro::Task<std::optional<USBPrinter>> findInstalled(QString roleTag, QString recordLog, QString listLog);
    // Type "3": the USB thermal-printer service's record.
    UsbDeviceRecord usbDevice() const;
    // Type "2": the Bluetooth address ("remoteId").
    QString bluetoothAddress() const;

    // Device object for an installed printer picked from the list.
    static Json installedDevice(const USBPrinter &p);
};
