/*
 * Turns the stored JSON text of a printer choice into usable values and back again. The record is
 * decoded in two stages: fromText reads the outer object and keeps the device text as it is, and
 * deviceObject parses that text anew on each call for installedPrinter, usbDevice and
 * bluetoothAddress. Text that is not a JSON object raises PrinterInfoError; findInstalled instead
 * logs the failure and returns nothing.
 */
#include "print/printer_info.h"
#include "model/bounded_json.h"

#include "database/key_const.h"

#include <QDebug>

#include <exception>

namespace {
// A missing or null member gives nothing, 1155 and "1155" both give 1155, and "12a" or 1.5 falls
// through to the throw.
std::optional<int> optInt(const Json &o, const char *key)
{
    auto it = o.find(key);
    if (it == o.end() || it->is_null()) return std::nullopt;
    if (it->is_number_integer()) return it->get<int>();
    if (it->is_string()) {
        bool ok = false;
        int v = qs(it->get<std::string>()).toInt(&ok);
        if (ok) return v;
    }
    throw PrinterInfoError(std::string("device member ") + key + " is not a whole number");
}
OptText optText(const Json &o, const char *key)
{
    auto it = o.find(key);
    if (it == o.end() || it->is_null()) return std::nullopt;
    return rec::textForm(*it);
}
} // namespace

QString PrinterInfo::keyFor(const QString &roleTag)
{
    if (roleTag == QLatin1String("label")) return QStringLiteral("label_printer_info");
    if (roleTag == QLatin1String("barcode")) return QStringLiteral("barcode_printer_info");
    // Any other tag, an unknown or empty one included, ends up with the cash key.
    return QStringLiteral("cash_printer_info");
}

PrinterInfo PrinterInfo::fromText(const QString &text)
{
    Json j = rec::parseBoundedOrDiscarded(ss(text));
    if (j.is_discarded() || !j.is_object()) throw PrinterInfoError("printer record is not a JSON object");
    PrinterInfo p;
    try {
        // Missing papersize and deviceType become empty texts, while the three below stay optional
        // so toJson can leave them out.
        p.papersize = rec::text(j, "papersize").value_or(QString());
        p.deviceType = rec::text(j, "deviceType").value_or(QString());
        p.ip = rec::text(j, "ip");
        p.port = rec::text(j, "port");
        p.device = rec::text(j, "device");
    } catch (const RecordTypeError &e) {
        throw PrinterInfoError(e.what());
    }
    return p;
}

Json PrinterInfo::toJson() const
{
    Json j = Json::object();
    j["papersize"] = ss(papersize);
    j["deviceType"] = ss(deviceType);
    if (ip) j["ip"] = ss(*ip);
    if (port) j["port"] = ss(*port);
    if (device) j["device"] = ss(*device);
    return j;
}

QString PrinterInfo::toText() const { return qs(toJson().dump()); }

std::optional<quint16> PrinterInfo::parsePort(const QString &text)
{
    const QString t = text.trimmed();
    // Five characters are enough for 65535 and keep toInt clear of overflow; "00080" passes as 80,
    // but six characters are refused even with leading zeros.
    if (t.isEmpty() || t.size() > 5) return std::nullopt;
    // toInt would accept a sign, so "+80" has to be turned away here.
    for (QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
    const int v = t.toInt();
    // Rejects 0 and 65536 to 99999, so the cast below loses nothing.
    if (v < 1 || v > 65535) return std::nullopt;
    return quint16(v);
}

quint16 PrinterInfo::portNumber() const
{
    auto p = parsePort(port.value_or(QString()));
    if (!p) throw PrinterInfoError("printer port \"" + ss(port.value_or(QString())) + "\" is not a port number");
    return *p;
}

Json PrinterInfo::deviceObject() const
{
    Json j = rec::parseBoundedOrDiscarded(ss(device.value_or(QString())));
    if (j.is_discarded() || !j.is_object()) throw PrinterInfoError("printer device is not a JSON object");
    return j;
}

USBPrinter PrinterInfo::installedPrinter() const
{
    Json d = deviceObject();
    USBPrinter u;
    u.id = optText(d, "id");
    u.name = optText(d, "name");
    u.address = optText(d, "address");
    u.type = optInt(d, "type").value_or(0);
    u.vendorId = optInt(d, "vendorId");
    u.productId = optInt(d, "productId");
    u.deviceId = optInt(d, "deviceId");
    return u;
}

// The arguments are taken by value because the coroutine may outlive the caller's strings while it
// waits.
QCoro::Task<std::optional<USBPrinter>> PrinterInfo::findInstalled(QString roleTag, QString recordLog, QString listLog)
{
    const QString text = KeyConst::retriveString(keyFor(roleTag));
    if (text.isEmpty()) co_return std::optional<USBPrinter>();
    USBPrinter stored;
    try {
        stored = fromText(text).installedPrinter();
    } catch (const std::exception &e) {
        qDebug().noquote() << recordLog << e.what();
        co_return std::optional<USBPrinter>();
    }
    std::vector<USBPrinter> list;
    try {
        list = co_await USBPrinterManager::discover();
    } catch (const std::exception &e) {
        qDebug().noquote() << listLog << e.what();
        co_return std::optional<USBPrinter>();
    }
    // Both fields must match, and an absent one equals only another absent one; the result is the
    // live entry, not the stored copy.
    for (const USBPrinter &p : list)
        if (p.address == stored.address && p.id == stored.id) co_return std::optional<USBPrinter>(p);
    co_return std::optional<USBPrinter>();
}

UsbDeviceRecord PrinterInfo::usbDevice() const
{
    Json d = deviceObject();
    UsbDeviceRecord r;
    r.address = optText(d, "address").value_or(QString());
    // platformName is the fallback for a record whose name is missing or null.
    r.name = optText(d, "name").value_or(optText(d, "platformName").value_or(QString()));
    r.connectionType = optText(d, "connectionType").value_or(QStringLiteral("USB"));
    r.vendorId = optText(d, "vendorId").value_or(QString());
    r.productId = optText(d, "productId").value_or(QString());
    return r;
}

QString PrinterInfo::bluetoothAddress() const
{
    return optText(deviceObject(), "remoteId").value_or(QString());
}

Json PrinterInfo::installedDevice(const USBPrinter &p)
{
    Json d = Json::object();
    // Unlike in toJson, absent values are written as null so that the keys are present in each
    // record; optText and optInt read null back as nothing.
    d["name"] = p.name ? Json(ss(*p.name)) : Json(nullptr);
    d["address"] = p.address ? Json(ss(*p.address)) : Json(nullptr);
    d["type"] = p.type;
    d["id"] = p.id ? Json(ss(*p.id)) : Json(nullptr);
    d["deviceId"] = p.deviceId ? Json(*p.deviceId) : Json(nullptr);
    d["productId"] = p.productId ? Json(*p.productId) : Json(nullptr);
    d["vendorId"] = p.vendorId ? Json(*p.vendorId) : Json(nullptr);
    return d;
}
