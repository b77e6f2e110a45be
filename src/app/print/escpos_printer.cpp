/*
 * Builds ESC/POS byte strings for price labels and hands them to one installed printer as raw
 * jobs. A saved JSON record names the printer; init or connectWindowsInstalled turns it into a
 * shared manager, which sendBytes uses for what is printed afterwards. A label job copies the
 * caller's map into a content struct, builds the bytes once for the size key and sends them once
 * per copy. Label jobs first wait for a turn from the queue base, while note bytes are made by the
 * caller and go straight to sendBytes. Without a manager, sending ends in a message and no job.
 */
#include "print/escpos_printer.h"
#include "model/bounded_json.h"

#include "database/key_const.h"
#include "helper/clock.h"
#include "model/record_rules.h"

#include <QDebug>
#include <QRegularExpression>
#include <QWidget>

#include <chrono>

namespace {

// The stored record as an object, or nothing when empty or not JSON.
std::optional<Json> savedRecord()
{
    const QString text = KeyConst::retriveString(QStringLiteral("escpos_printer_info"));
    if (text.trimmed().isEmpty()) return std::nullopt;
    Json v = rec::parseBoundedOrDiscarded(ss(text));
    // A damaged record counts the same as none, so savedPaperSize falls back to its default
    // instead of failing.
    if (v.is_discarded() || !v.is_object()) return std::nullopt;
    return v;
}

} // namespace

EscposPrinter::EscposPrinter() = default;
EscposPrinter::~EscposPrinter() = default;

QString EscposPrinter::savedPaperSize()
{
    const std::optional<Json> rec = savedRecord();
    // The string check comes before get<std::string>, which throws for a number or null.
    if (!rec || !rec->contains("papersize") || !(*rec)["papersize"].is_string()) return QStringLiteral("80mm");
    return qs((*rec)["papersize"].get<std::string>());
}

QCoro::Task<void> EscposPrinter::init(QWidget *context)
{
    m_context = context;
    try {
        const QString text = KeyConst::retriveString(QStringLiteral("escpos_printer_info"));
        // Each early co_return leaves m_selected and m_manager as they were, so an earlier
        // connection stays in use.
        if (text.trimmed().isEmpty()) co_return;
        const Json rec = rec::parse(text);
        if (!rec.is_object()) throw RecordTypeError("escpos_printer_info is not an object");
        const QString type = rec.contains("deviceType") ? rec::textForm(rec["deviceType"]) : QString();
        if (type != QLatin1String("installed")) co_return;
        // The device is kept as a JSON text inside the JSON record, the way savePrinterInfo writes
        // it, so it needs a second parse.
        const Json device = rec::parse(rec.contains("device") ? rec::textForm(rec["device"]) : QString());
        if (!device.is_object()) throw RecordTypeError("the saved device is not an object");
        const QString address = device.contains("address") ? rec::textForm(device["address"]) : QString();
        const std::optional<int64_t> id = rec::wholeNumber(device, "id", true);
        const std::vector<USBPrinter> printers = co_await USBPrinterManager::discover();
        if (printers.empty()) co_return;
        // The first printer found is the fallback; the loop replaces it only when both address and
        // id agree. A missing address compares as empty and a missing id as 0, the same defaults
        // deviceText writes.
        const USBPrinter *pick = &printers.front();
        for (const USBPrinter &p : printers)
            if (p.address.value_or(QString()) == address && p.deviceId.value_or(0) == id.value_or(0)) {
                pick = &p;
                break;
            }
        const QString paper = rec.contains("papersize") ? rec::textForm(rec["papersize"]) : QStringLiteral("80mm");
        // The printer is copied because pick points into the local list, which ends with this
        // coroutine.
        m_selected = *pick;
        m_manager = std::make_shared<USBPrinterManager>(m_selected, paper == QLatin1String("58mm") ? 58 : 80);
    } catch (const std::exception &e) {
        qDebug().noquote() << "EscposPrinter.init error: " + QString::fromUtf8(e.what());
    }
}

QCoro::Task<void> EscposPrinter::sendBytes(QByteArray bytes)
{
    // The local shared pointer keeps this manager alive over the co_await, even if a new
    // connection replaces m_manager while the job is being written.
    std::shared_ptr<USBPrinterManager> manager = m_manager;
    if (!manager) {
        showNotConnected();
        co_return;
    }
    co_await manager->writeBytes(bytes, false);
}

QCoro::Task<void> EscposPrinter::printNoteBytes(QByteArray bytes)
{
    co_await sendBytes(bytes);
}

EscposLabelContent EscposLabelContent::sample()
{
    EscposLabelContent c;
    c.brandName = QStringLiteral("Demo Mart");
    c.outletName = QStringLiteral("Main Street");
    c.category = QStringLiteral("Grocery");
    c.item = QStringLiteral("Sample Item 500g");
    c.price = QStringLiteral("Rs. 12");
    c.barcode = QStringLiteral("1234567890");
    return c;
}

const QStringList &EscposPrinter::receiptSizes()
{
    static const QStringList k{"58mm", "80mm"};
    return k;
}

const QStringList &EscposPrinter::labelSizes()
{
    static const QStringList k{"58x25", "58x30", "58x40", "58x50", "58x60", "80x40",
                               "80x50", "80x60", "80x80", "100x50", "100x75"};
    return k;
}

// "58x40" gives {58, 40}, "80mm" gives {80, 0}, and "58mm" or an unknown key gives {58, 0}. The
// zero height makes buildBytes end with a cut instead of padding to a label.
std::pair<int, int> EscposPrinter::resolveLabelSize(const QString &sizeKey)
{
    if (labelSizes().contains(sizeKey)) {
        const QStringList wh = sizeKey.split(QLatin1Char('x'));
        return {wh.value(0).toInt(), wh.value(1).toInt()};
    }
    if (sizeKey == QLatin1String("80mm")) return {80, 0};
    return {58, 0};
}

QByteArray EscposPrinter::latin1(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        // These marks are tested before the ranges below, since 0xB4, 0xBB and 0xA0 lie within
        // Latin-1 and would otherwise go out as they are. Each UTF-16 unit gives one byte, so a
        // character outside the basic plane becomes two question marks.
        if (u == 0x2019 || u == 0x00B4) out += '\'';
        else if (u == 0x00BB) out += '"';
        else if (u == 0x00A0) out += ' ';
        else if (u == 0x2022) out += '.';
        // A control character in a text would be a printer command (ESC @,
        // GS V, a drawer kick): it prints as a blank.
        else if (u < 0x20 || (u >= 0x7F && u <= 0x9F)) out += ' ';
        else if (u <= 0xFF) out += char(u);
        // One character the code page has not must not stop the label.
        else out += '?';
    }
    return out;
}

namespace {

// The printer's text state as last sent. The defaults equal the state after ESC @, and align holds
// the ASCII digit that ESC a takes, not a number.
struct Attr {
    char align = '0';
    bool bold = false;
    int w = 1, h = 1;
    bool operator==(const Attr &) const = default;
};

// Sends just the differences between cur and want, then records want. Any style command sent
// around this function would leave cur out of step with the printer.
void setAttr(QByteArray &out, Attr &cur, const Attr &want)
{
    if (want.align != cur.align) out += QByteArray("\x1b\x61", 2) + want.align;
    if (want.bold != cur.bold) out += QByteArray("\x1b\x45", 2) + char(want.bold ? 1 : 0);
    // GS ! packs both factors into one byte, width less one in the high half and height less one
    // in the low. Double size gives 1 + 16 * 1 = 17.
    if (want.w != cur.w || want.h != cur.h) out += QByteArray("\x1d\x21", 2) + char((want.h - 1) + 16 * (want.w - 1));
    cur = want;
    // FS . leaves Kanji mode, so bytes from 0x80 up are read as single Latin-1 characters and not
    // as halves of a pair.
    out += QByteArray("\x1c\x2e", 2);
}

} // namespace

// count estimates the dots used so far, at 8 dots per mm. The sample label on "58x40" uses 8 + 56
// + 30 + 30 + 30 + 56 + 84 = 294 of 320 dots, so 26 are fed before the form feed.
QByteArray EscposPrinter::buildBytes(const EscposLabelContent &c, const QString &sizeKey)
{
    const int height = resolveLabelSize(sizeKey).second;
    int count = 8;
    QByteArray out("\x1b\x40", 2);
    Attr cur;
    const Attr big{'1', true, 2, 2}, plain{'1', false, 1, 1}, boldSmall{'1', true, 1, 1};
    const auto line = [&](const QString &text, const Attr &a, int dots) {
        if (text.isEmpty()) return;
        // ESC $ 0 0 returns to the left start. The length is given explicitly because the command
        // holds zero bytes, at which a plain C string would end.
        out += QByteArray("\x1b\x24\x00\x00", 4);
        setAttr(out, cur, a);
        out += latin1(text);
        out += '\n';
        count += dots;
    };
    line(c.brandName, big, 56);
    line(c.outletName, plain, 30);
    line(c.category, plain, 30);
    line(c.item, boldSmall, 30);
    line(c.price, big, 56);
    line(c.mrp, plain, 30);
    line(c.saving, plain, 30);
    static const QRegularExpression runOfSpaces(QStringLiteral(" {2,}"));
    // Two or more blanks in the extra comment start a new printed line; a single blank stays in
    // the text.
    for (const QString &part : c.extracomment.split(runOfSpaces)) line(part.trimmed(), plain, 30);
    if (!c.barcode.isEmpty()) {
        // The Code 128 data opens with its code set (B: the printable
        // characters); a "{" of the code itself is written twice.
        const QByteArray data = "{B" + latin1(c.barcode).replace('{', "{{");
        // The minimum is checked on the code itself, because data already holds the two bytes of
        // "{B". The upper limit is checked on data, whose length must fit the single length byte
        // after GS k.
        if (c.barcode.size() < 2) {
            qDebug().noquote() << "EscposPrinter barcode error: " + QStringLiteral("CODE128 needs at least 2 characters");
        } else if (data.size() > 255) {
            // Cut short it would scan as another code.
            qDebug().noquote() << "EscposPrinter barcode error: " + QStringLiteral("code too long for CODE128");
        } else {
            setAttr(out, cur, plain);
            // Puts the readable digits below the bars (GS H 2), sets a bar height of 50 dots (GS
            // h) and opens the CODE128 command that takes a length byte (GS k 73).
            out += QByteArray("\x1d\x48\x02\x1d\x68\x32\x1d\x6b\x49", 9);
            out += char(data.size());
            out += data;
            count += 84;
        }
    }
    if (height > 0) {
        int rest = height * 8 - count;
        while (rest > 0) {
            // ESC J takes one byte, so a longer feed is split: 346 dots go out as 255 and 91.
            // Content taller than the label leaves rest at or below zero and feeds nothing.
            const int n = std::min(rest, 255);
            out += QByteArray("\x1b\x4a", 2) + char(n);
            rest -= n;
        }
        out += '\x0c';
    } else {
        out += QByteArray("\x1b\x64\x01\n\n\n\n\n\x1d\x56\x30", 11);
    }
    return out;
}

bool EscposPrinter::connectWindowsInstalled(const USBPrinter &printer, const QString &sizeKey)
{
    try {
        const int width = resolveLabelSize(sizeKey).first;
        // Any width above 58 uses the 80 setting, so "100x50" does too. The members are assigned
        // after this construction, which keeps the earlier printer when it throws.
        auto manager = std::make_shared<USBPrinterManager>(printer, width > 58 ? 80 : 58);
        m_selected = printer;
        m_manager = std::move(manager);
        return true;
    } catch (const std::exception &e) {
        qDebug().noquote() << "EscposPrinter.connectWindowsInstalled error: " + QString::fromUtf8(e.what());
        return false;
    }
}

QString EscposPrinter::deviceText(const USBPrinter &printer)
{
    Json d = Json::object();
    d["address"] = ss(printer.address.value_or(QString()));
    d["id"] = printer.deviceId.value_or(0);
    return qs(d.dump());
}

void EscposPrinter::savePrinterInfo(const QString &deviceText, const QString &paperSize)
{
    Json rec = Json::object();
    rec["deviceType"] = "installed";
    rec["papersize"] = ss(paperSize);
    rec["device"] = ss(deviceText);
    KeyConst::saveString(QStringLiteral("escpos_printer_info"), qs(rec.dump()));
}

QCoro::Task<void> EscposPrinter::setData(QVariantMap content, QString sizeKey)
{
    const std::optional<JobTurn> turn = co_await jobTurn();
    if (!turn) co_return;
    EscposLabelContent c;
    // fields and keys are paired by index, so a new text must be added at the same place in both.
    // A key absent from the map gives an empty text, which buildBytes leaves out.
    QString *fields[] = {&c.brandName, &c.outletName, &c.category, &c.item, &c.price,
                         &c.mrp,       &c.saving,     &c.barcode,  &c.extracomment};
    const char *keys[] = {"brandName", "outletName", "category", "item", "price", "mrp", "saving", "barcode",
                          "extracomment"};
    for (size_t i = 0; i < std::size(fields); ++i) *fields[i] = content.value(QString::fromLatin1(keys[i])).toString();
    c.noCopy = content.contains(QStringLiteral("noCopy")) ? content.value(QStringLiteral("noCopy")).toInt() : 1;
    // Zero copies would end the job silently: one copy at least.
    if (c.noCopy < 1) c.noCopy = 1;
    m_content = c;
    const QByteArray bytes = buildBytes(c, sizeKey);
    for (int i = 0; i < c.noCopy; ++i) {
        // The pause falls between copies, not before the first. The alive flag is read after it,
        // before the object is used again, as the printer may have been destroyed during the wait.
        if (i > 0) co_await Clock::current().delay(std::chrono::milliseconds(300));
        if (!*turn->alive) co_return;
        co_await sendBytes(bytes);
    }
}

QCoro::Task<void> EscposPrinter::demoData(QString sizeKey)
{
    const std::optional<JobTurn> turn = co_await jobTurn();
    if (!turn) co_return;
    EscposLabelContent c = EscposLabelContent::sample();
    // The typed extra comment is carried over before the sample replaces m_content, so the test
    // print shows it and it is still there for the next one.
    c.extracomment = m_content.extracomment;
    m_content = c;
    co_await sendBytes(buildBytes(c, sizeKey));
}
