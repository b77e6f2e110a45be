#pragma once
// The label engine's saved printer: its language and how to reach it, kept
// as JSON text in the setting `label_printer_profile`.

#include "labels/label_connection.h"
#include "model/record_rules.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

enum class LabelProtocol { tspl, escpos };

struct LabelPrinterProfile {
    static constexpr int kDefaultPort = 9100;

    LabelProtocol protocol = LabelProtocol::tspl;
    LabelTransport transport = LabelTransport::network;
    OptText host;              // network
    std::optional<int> port;   // network; none means 9100
    OptText btMac;             // Bluetooth address
    OptText btName;
    OptText usbVendorId;       // USB ids to match; none matches any
    OptText usbProductId;
    OptText usbName;
    OptText winName;           // installed printer: name or address to match
    OptText winAddress;
    std::optional<int> winDeviceId; // kept for reference only

    // All twelve members, unset ones as null.
    Json toJson() const;
    // Throws RecordTypeError for a member of the wrong kind (a text member holding a number).
    static LabelPrinterProfile fromJson(const Json &obj);

    // None when the setting is empty, not a JSON object, or unreadable.
    static QCoro::Task<std::optional<LabelPrinterProfile>> load();
    static std::optional<LabelPrinterProfile> fromText(const QString &text);
    QCoro::Task<void> save() const;

    QString displayName() const;

    // A new open connection to this printer, or none.
    QCoro::Task<std::unique_ptr<LabelConnection>> connect() const;

    bool operator==(const LabelPrinterProfile &) const = default;
};

QString labelTransportName(LabelTransport t);
