/*
 * Converts the label printer's settings to and from JSON, stores them under one key and opens a
 * connection from them. Reading is layered: load fetches the text, fromText rejects blank text and
 * non-objects, and fromJson fills the profile, throwing on a text member of the wrong kind; the
 * two outer layers turn such a throw into no profile. connect follows the transport and gives a
 * null pointer when a needed detail is missing, no device matches or the attempt fails.
 */
#include "labels/label_printer_profile.h"
#include "model/bounded_json.h"

#include "database/key_const.h"

#include <cmath>
#include <exception>
#include <limits>

namespace {

const char *const kSetting = "label_printer_profile";

// A missing or null member is simply unset, but one of another kind throws, which makes fromText
// give up the whole profile and not just this member.
OptText strictText(const Json &obj, const char *key)
{
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) throw RecordTypeError(std::string("member ") + key + " is not a text");
    return qs(it->get<std::string>());
}

// Lenient where strictText is strict: a member that is no number counts as unset. Fractions are
// cut towards zero, so 9100.9 gives 9100.
std::optional<int> truncatedNumber(const Json &obj, const char *key)
{
    auto it = obj.find(key);
    if (it == obj.end() || !it->is_number()) return std::nullopt;
    const double d = std::trunc(it->get<double>());
    // The range is tested while the value is still a double, because casting one that does not fit
    // an int is undefined behaviour.
    if (!std::isfinite(d) || d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(d);
}

// Accepts a USB id saved as a number as well as one saved as text; sameId later evens out the
// notation.
OptText anyTextForm(const Json &obj, const char *key)
{
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return std::nullopt;
    return rec::textForm(*it);
}

Json optInt(const std::optional<int> &v) { return v ? Json(*v) : Json(nullptr); }

// Equal texts, or the same number written two ways ("0x0483" and "1155").
bool sameId(const QString &a, const QString &b)
{
    // Equal texts match even when they are no numbers. Otherwise both must parse: 0x0483 is 1024 +
    // 128 + 3 = 1155. Without the prefix the digits are decimal, so "0483" is 483 and does not
    // match 1155.
    if (a == b) return true;
    auto parse = [](const QString &t, bool *ok) {
        const QString s = t.trimmed();
        return s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? s.mid(2).toInt(ok, 16) : s.toInt(ok, 10);
    };
    bool okA = false, okB = false;
    const int x = parse(a, &okA), y = parse(b, &okB);
    return okA && okB && x == y;
}

} // namespace

QString labelTransportName(LabelTransport t)
{
    switch (t) {
    case LabelTransport::network: return QStringLiteral("network");
    case LabelTransport::bluetooth: return QStringLiteral("bluetooth");
    case LabelTransport::usb: return QStringLiteral("usb");
    case LabelTransport::winInstalled: return QStringLiteral("winInstalled");
    }
    // Reached only by a value outside the enum. The switch has no default, so a compiler can warn
    // when a new transport lacks a name.
    return QStringLiteral("network");
}

Json LabelPrinterProfile::toJson() const
{
    Json o = Json::object();
    o["protocol"] = protocol == LabelProtocol::escpos ? "escpos" : "tspl";
    o["transport"] = ss(labelTransportName(transport));
    o["host"] = rec::j(host);
    o["port"] = optInt(port);
    o["btMac"] = rec::j(btMac);
    o["btName"] = rec::j(btName);
    o["usbVendorId"] = rec::j(usbVendorId);
    o["usbProductId"] = rec::j(usbProductId);
    o["usbName"] = rec::j(usbName);
    o["winName"] = rec::j(winName);
    o["winAddress"] = rec::j(winAddress);
    o["winDeviceId"] = optInt(winDeviceId);
    return o;
}

LabelPrinterProfile LabelPrinterProfile::fromJson(const Json &obj)
{
    if (!obj.is_object()) throw RecordTypeError("label printer profile is not an object");
    LabelPrinterProfile p;
    auto protocol = obj.find("protocol");
    // Only the exact text "escpos" selects ESC/POS; a missing member, another kind or an unknown
    // name gives tspl.
    p.protocol = protocol != obj.end() && protocol->is_string() && protocol->get<std::string>() == "escpos"
                     ? LabelProtocol::escpos
                     : LabelProtocol::tspl;
    auto transport = obj.find("transport");
    p.transport = LabelTransport::network;
    if (transport != obj.end() && transport->is_string()) {
        const QString name = qs(transport->get<std::string>());
        // Searches the names that toJson writes, so both directions share one table. A new
        // transport must join this list to be read back; an unknown name leaves network in place.
        for (LabelTransport t : {LabelTransport::network, LabelTransport::bluetooth, LabelTransport::usb,
                                 LabelTransport::winInstalled})
            if (labelTransportName(t) == name) p.transport = t;
    }
    p.host = strictText(obj, "host");
    p.port = truncatedNumber(obj, "port");
    p.btMac = strictText(obj, "btMac");
    p.btName = strictText(obj, "btName");
    p.usbVendorId = anyTextForm(obj, "usbVendorId");
    p.usbProductId = anyTextForm(obj, "usbProductId");
    p.usbName = strictText(obj, "usbName");
    p.winName = strictText(obj, "winName");
    p.winAddress = strictText(obj, "winAddress");
    p.winDeviceId = truncatedNumber(obj, "winDeviceId");
    return p;
}

std::optional<LabelPrinterProfile> LabelPrinterProfile::fromText(const QString &text)
{
    if (text.trimmed().isEmpty()) return std::nullopt;
    try {
        const Json j = rec::parseBoundedOrDiscarded(text.toStdString());
        // A list or a bare number is valid JSON but no profile. Throws from fromJson end in the
        // catch below with the same result.
        if (!j.is_object()) return std::nullopt;
        return fromJson(j);
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

QCoro::Task<std::optional<LabelPrinterProfile>> LabelPrinterProfile::load()
{
    std::optional<LabelPrinterProfile> p;
    try {
        p = fromText(KeyConst::retriveString(QString::fromLatin1(kSetting)));
    } catch (const std::exception &) {
        p.reset(); // an unreadable store counts as no saved printer
    }
    co_return p;
}

QCoro::Task<void> LabelPrinterProfile::save() const
{
    KeyConst::saveString(QString::fromLatin1(kSetting), rec::dump(toJson()));
    co_return;
}

QString LabelPrinterProfile::displayName() const
{
    switch (transport) {
    case LabelTransport::network:
        // A host called kitchen with no port reads "Network kitchen:9100", showing the port that
        // connect would use.
        return QStringLiteral("Network %1:%2").arg(host.value_or(QString())).arg(port.value_or(kDefaultPort));
    case LabelTransport::bluetooth:
        // The name comes first, then the address, then a general word; an empty name counts as
        // none.
        if (btName && !btName->isEmpty()) return *btName;
        return btMac ? *btMac : QStringLiteral("Bluetooth");
    case LabelTransport::usb:
        return usbName && !usbName->isEmpty() ? *usbName : QStringLiteral("USB printer");
    case LabelTransport::winInstalled:
        return winName && !winName->isEmpty() ? *winName : QStringLiteral("Installed printer");
    }
    return QString();
}

QCoro::Task<std::unique_ptr<LabelConnection>> LabelPrinterProfile::connect() const
{
    // Copies: the profile may be gone by the time a wait ends.
    const LabelPrinterProfile p = *this;
    auto conn = std::make_unique<LabelConnection>();
    bool ok = false;
    switch (p.transport) {
    case LabelTransport::network:
        if (!p.host) co_return std::unique_ptr<LabelConnection>();
        ok = co_await conn->connectNetwork(*p.host, p.port.value_or(kDefaultPort));
        break;
    case LabelTransport::bluetooth:
        if (!p.btMac) co_return std::unique_ptr<LabelConnection>();
        ok = co_await conn->connectBluetooth(*p.btMac);
        break;
    case LabelTransport::usb: {
        // match points into this list, so the list has to live until connectUsb has finished.
        const std::vector<UsbDeviceRecord> found = co_await LabelConnection::discoverUsb();
        const UsbDeviceRecord *match = nullptr;
        for (const UsbDeviceRecord &d : found) {
            // Each saved id narrows the search and an unset one lets everything through; with
            // neither set, the first device found is taken.
            if ((!p.usbVendorId || sameId(*p.usbVendorId, d.vendorId))
                && (!p.usbProductId || sameId(*p.usbProductId, d.productId))) {
                match = &d;
                break;
            }
        }
        if (!match) co_return std::unique_ptr<LabelConnection>();
        ok = co_await conn->connectUsb(*match);
        break;
    }
    case LabelTransport::winInstalled: {
        const std::vector<USBPrinter> list = co_await LabelConnection::discoverWindowsInstalled();
        const USBPrinter *match = nullptr;
        for (const USBPrinter &pr : list) {
            // Name or address alone is enough, and the first hit wins. With neither saved nothing
            // matches, unlike the USB search.
            if ((p.winName && pr.name && *pr.name == *p.winName) || (p.winAddress && pr.address && *pr.address == *p.winAddress)) {
                match = &pr;
                break;
            }
        }
        if (!match) co_return std::unique_ptr<LabelConnection>();
        ok = co_await conn->connectWindowsInstalled(*match);
        break;
    }
    }
    // A connection that did not open is destroyed here, so a caller that gets a pointer holds one
    // that connected.
    if (!ok) co_return std::unique_ptr<LabelConnection>();
    co_return conn;
}
