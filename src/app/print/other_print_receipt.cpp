/*
 * Runs the print jobs of the cash printer: receipts, other slips and the opening of the cash
 * drawer. The constructor takes one snapshot of the settings, and each job then works on its own
 * copy of the object. runJob checks the set-up, fills a PrintJob and picks one of four transports
 * by device type; each of them lets readToPrint produce the content through PrintJob::send. A
 * network printer receives the bytes as they are produced, while the other transports collect them
 * and send the finished block. Wrong set-up ends in an exception, a failed transport in a toast
 * and false.
 */
#include "print/other_print_receipt.h"

#include "apis/screen_feedback.h"
#include "database/db_bill_reprint_log.h"
#include "helper/app_localizations.h"
#include "helper/clock.h"
#include "database/key_const.h"
#include "platform/printer_transport_spooler.h"
#include "print/serial_lane.h"
#include "rules/amount_form.h"
#include "rules/print_format.h"

#include <QDebug>

#include <chrono>
#include <exception>

using namespace std::chrono_literals;

namespace {

std::map<QString, OtherPrintReceipt::SlipBuilder> &slipBuilders()
{
    // A function-local static exists from its first use, so builders can be registered during
    // program start in any order.
    static std::map<QString, OtherPrintReceipt::SlipBuilder> m;
    return m;
}

PosPaperSize escPaper(const QString &paper)
{
    if (paper == QLatin1String("58mm")) return PosPaperSize::mm58;
    if (paper == QLatin1String("72mm")) return PosPaperSize::mm72;
    // Every size other than 58mm and 72mm, "79mm" included, is treated as 80 mm. dotsFor splits
    // the sizes in the same way, and the two must stay in step because one job uses both.
    return PosPaperSize::mm80;
}

int dotsFor(const QString &paper)
{
    if (paper == QLatin1String("58mm")) return 384;
    if (paper == QLatin1String("72mm")) return 512;
    return 576;
}

// Switches copied into the map at construction. A key that is in neither list still works, because
// sw() then asks the settings snapshot.
const char *const kLoadSwitches[] = {
    "print_logo", "print_location", "print_token", "print_invoice_no", "print_order_type",
    "print_payment_type", "print_order_by", "print_hsn_no", "print_trans_id", "print_subtotal",
    "print_qty_totitem", "print_order_note", "print_brand_name", "print_footer_img", "group_item_print",
};
const char *const kLaterSwitches[] = {
    "print_outlet_address", "print_outlet_phone", "print_outlet_taxno", "print_bill_bottom_space",
};

} // namespace

QString FormatPadder::padLine1(const QString &n, const QString &q, const QString &r, const QString &a)
{
    return m_f.padLine1(n, q, r, a);
}
QString FormatPadder::padLine2(const QString &l, const QString &r) { return m_f.padLine2(l, r); }
QString FormatPadder::padLine3(const QString &l, const QString &v) { return m_f.padLine3(l, v); }
QString FormatPadder::padLine4(const QString &t) { return m_f.padLine4(t); }

// A copy of the current values, so it is right only after the transport has set its connection and
// readToPrint has settled fixedWidthLines.
ReceiptLayoutConfig PrintJob::layoutConfig() const
{
    ReceiptLayoutConfig cfg;
    cfg.paperSize = paperSize;
    cfg.dotsWidth = dotsWidth;
    cfg.dividerBarWidth = dividerBarWidth;
    cfg.imageMode = imageMode;
    cfg.fixedWidthLines = fixedWidthLines;
    cfg.network = networkPrinter != nullptr;
    return cfg;
}

void PrintJob::send(const QByteArray &b)
{
    if (networkPrinter) {
        // A lost connection does not throw here; the flag stays set, and runNetwork checks it
        // after each copy.
        if (!networkPrinter->send(b)) sendFailed = true;
    } else if (generator) {
        // Without a connection the bytes pile up until the transport writes them. With neither a
        // connection nor a generator they are dropped.
        bytes += b;
    }
}

void OtherPrintReceipt::registerSlipBuilder(const QString &kind, SlipBuilder builder)
{
    // Registering the same kind again replaces the earlier builder.
    slipBuilders()[kind] = std::move(builder);
}

OtherPrintReceipt::OtherPrintReceipt(QWidget *context, QString printKind)
    : m_context(context), m_printKind(std::move(printKind))
{
    switches["print_outlet_address"] = switches["print_outlet_phone"] = switches["print_outlet_taxno"] = true;
    // The settings read is synchronous SQLite, so the load is done here and
    // a job never sees a half-loaded request.
    settingsRows = DBSavePref::getAll();
    // setting() and settingOn() answer from settingsRows, so nothing may call them before the
    // snapshot is loaded; until then they return defaults.
    allowDisplayToken = settingOn(QStringLiteral("allow_dt"));
    brandname = setting(QStringLiteral("brandname"));
    brandId = setting(QStringLiteral("brand_id"));
    restaurantName = setting(QStringLiteral("restaurant_name"));
    restaurantAddress = setting(QStringLiteral("restaurant_address"));
    restaurantPhone = setting(QStringLiteral("restaurant_phone"));
    gstno = setting(QStringLiteral("gstno"));
    businessType = setting(QStringLiteral("type"));
    username = setting(QStringLiteral("username"));
    for (const char *k : kLoadSwitches) switches[QString::fromLatin1(k)] = settingOn(QString::fromLatin1(k));
    // Read only for an object with a widget; otherwise the member keeps its initial value.
    if (m_context) showPriceWithoutTax = setting(QStringLiteral("show_pricewt"));
    serviceChargeLabel = setting(QStringLiteral("custom_service_charge"));
    receiptFooter = setting(QStringLiteral("receipt_footer"));
    for (const char *k : kLaterSwitches) switches[QString::fromLatin1(k)] = settingOn(QString::fromLatin1(k));
    imageMode = setting(QStringLiteral("adv_bill")) == QLatin1String("yes");
    copies = setting(QStringLiteral("no_of_print"));
    // Only an empty text becomes one copy. Any other text that is not a whole number is kept and
    // refused later by runJob.
    if (copies.isEmpty()) copies = QStringLiteral("1");
}

OtherPrintReceipt::~OtherPrintReceipt() = default;

// Completes at once, since the constructor has already loaded everything.
QCoro::Task<void> OtherPrintReceipt::getInfo() { co_return; }

QString OtherPrintReceipt::setting(const QString &key) const
{
    // An empty snapshot would make the facade read the live table instead.
    if (settingsRows.empty()) return KeyConst::defaultString(key);
    // Reads the snapshot, not the live table, so a setting changed while a job waits does not
    // alter that job halfway.
    return KeyConst::retriveString(key, settingsRows);
}

bool OtherPrintReceipt::settingOn(const QString &key) const
{
    if (settingsRows.empty()) return KeyConst::defaultOnSwitches().contains(key);
    return KeyConst::retriveVal(key, settingsRows);
}

bool OtherPrintReceipt::sw(const QString &key) const
{
    auto it = switches.find(key);
    // A value placed in switches wins over the stored setting.
    return it != switches.end() ? it->second : settingOn(key);
}

QString OtherPrintReceipt::translatePrint(const QString &key, const QString &english)
{
    // The English text stands in both when the translations are not loaded yet and when the key
    // has no text, so a caller never gets an empty string as long as its English text is not
    // empty.
    const QString text = AppLocalizations::isInitialized() ? AppLocalizations::instance().translatePrint(key) : QString();
    return text.isEmpty() ? english : text;
}

QString OtherPrintReceipt::uiText(const QString &key, const QString &english)
{
    const QString text = AppLocalizations::isInitialized() ? AppLocalizations::instance().translate(key) : QString();
    return text.isEmpty() ? english : text;
}

void OtherPrintReceipt::failureToast(const QString &printerName, const QString &reason)
{
    try {
        QString text =
            uiText(QStringLiteral("printer_connection_failed"), QStringLiteral("Printer %1: connection failed")).arg(printerName);
        // Added after the name has been filled in, so a percent sign in the reason is not taken
        // for a placeholder.
        if (!reason.isEmpty()) text += QStringLiteral(" (") + reason + QLatin1Char(')');
        ScreenFeedback::current().showToast(m_context, text);
    } catch (...) {
    }
}

QCoro::Task<bool> OtherPrintReceipt::createOtherReceiptData(Args args)
{
    // Copied before the first wait; nothing of *this is read after it.
    const auto own = std::make_shared<OtherPrintReceipt>(*this);
    // The copy is held in this coroutine's frame until runJob has finished, so the caller may
    // destroy the original while the job is still waiting.
    co_return co_await own->runJob(std::move(args));
}

QCoro::Task<bool> OtherPrintReceipt::runJob(Args args)
{
    const bool cashPrinter = settingOn(QStringLiteral("cashprinter"));
    const QString infoText = setting(QStringLiteral("cash_printer_info"));
    auto job = std::make_unique<PrintJob>();
    job->imageMode = setting(QStringLiteral("adv_bill")) == QLatin1String("yes");
    job->amountForm.reset(AmountFormContext::outletNow());

    if (!cashPrinter) {
        ScreenFeedback::current().showToast(m_context, translatePrint(QStringLiteral("disable_cash_printer"),
                                                                      QStringLiteral("Cash printer is turned off")));
        // True means that nothing failed, not that something was printed. The same holds for a
        // missing printer record below, which ends without a message.
        co_return true;
    }
    if (infoText.isEmpty()) co_return true;
    job->duplicate = args.dupRec;
    job->estimate = args.estimate;
    // The reprint is on record even when the printer then fails.
    if (args.dupRec && args.orderJson) DBBillReprintLog::logBillReprint(*args.orderJson);

    bool copiesOk = false;
    const int copyCount = copies.trimmed().toInt(&copiesOk);
    PrinterInfo info;
    try {
        // Thrown inside the try block so that a bad copy count gets the same toast and exception
        // as a bad printer record.
        if (!copiesOk) throw PrinterInfoError("no_of_print \"" + ss(copies) + "\" is not a whole number");
        info = PrinterInfo::fromText(infoText);
        // The results are thrown away: the calls are made so that a bad port or device entry is
        // found here, before a connection is opened.
        if (info.deviceType == QLatin1String("1")) (void)info.portNumber();
        else if (info.deviceType >= QLatin1String("2") && info.deviceType <= QLatin1String("4")) (void)info.deviceObject();
    } catch (const PrinterInfoError &e) {
        qDebug().noquote() << "Print job refused:" << e.what();
        ScreenFeedback::current().showToast(
            m_context, uiText(QStringLiteral("printer_setup_error"),
                              QStringLiteral("Printing failed: check the printer set-up")));
        // Passed on to the caller, which can thereby tell a wrong set-up from a printer that did
        // not respond; the latter returns false.
        throw;
    }

    job->paperSize = info.papersize;
    job->paper = escPaper(info.papersize);
    job->dotsWidth = dotsFor(info.papersize);
    job->is58mm = info.papersize == QLatin1String("58mm");
    // Logo and divider follow the dot width: 72mm paper has 512 dots and gets a logo of 225 and a
    // bar of 448, both narrower than the paper.
    job->logoSize = job->dotsWidth == 384 ? 175 : job->dotsWidth == 512 ? 225 : 250;
    job->dividerBarWidth = job->dotsWidth == 384 ? 320 : job->dotsWidth == 512 ? 448 : 512;
    job->data = args.data;
    job->order = args.orderJson;
    job->cashBeep = settingOn(QStringLiteral("print_cash_beep"));
    job->currencyInTotal = settingOn(QStringLiteral("currency_in_total"));
    if (job->currencyInTotal) {
        QString sym = setting(QStringLiteral("total_currency_symbol"));
        // A symbol of only spaces counts as not set, and the outlet's currency takes its place.
        if (sym.trimmed().isEmpty()) sym = setting(QStringLiteral("currency"));
        job->totalCurrencySymbol = sym.trimmed();
    }
    const QString type = info.deviceType;
    bool ok = true;
    if (type == QLatin1String("1")) ok = co_await runNetwork(*job, info, copyCount, args.openDrawer);
    else if (type == QLatin1String("2")) ok = co_await runBluetooth(*job, info, copyCount, args.openDrawer);
    else if (type == QLatin1String("3")) ok = co_await runUsb(*job, info, args.openDrawer);
    else if (type == QLatin1String("4")) ok = co_await runInstalled(*job, info, copyCount, args.openDrawer);
    co_return ok;
}

QCoro::Task<bool> OtherPrintReceipt::runNetwork(PrintJob &job, const PrinterInfo &info, int copyCount,
                                                bool openDrawerOnly)
{
    job.fixedWidthLines = true;
    const QString ip = info.ip.value_or(QString());
    const quint16 port = info.portNumber();
    // The second round is for a failed connect only. Once connected, the function returns either
    // way, because repeating a job that broke off could print copies twice.
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto printer = std::make_unique<NetworkPrinterConnection>();
        job.netBuilder = std::make_unique<EscPosBuilder>(job.paper, CapabilityProfile::load(), 5);
        job.generator.reset();
        job.networkPrinter = nullptr;
        // Starts as a failure, so a connect that throws is handled like one that timed out.
        NetworkPrinterConnection::Result res = NetworkPrinterConnection::Result::timeout;
        try {
            res = co_await printer->connect(ip, port, 5000ms);
        } catch (const std::exception &e) {
            qDebug().noquote() << "WiFi printer connect error: " << e.what();
        }
        if (res == NetworkPrinterConnection::Result::success) {
            // Borrowed from the local connection; it must be cleared again before that object is
            // destroyed.
            job.networkPrinter = printer.get();
            job.send(job.netBuilder->reset());
            bool ok = true;
            // Builds the error at the moment of the throw, so it carries the connection's latest
            // message.
            const auto lost = [&printer] {
                return std::runtime_error(ss(printer->lastError().isEmpty() ? QStringLiteral("connection lost")
                                                                           : printer->lastError()));
            };
            try {
                job.send(job.netBuilder->feed(0));
                co_await Clock::current().delay(300ms);
                for (int i = 0; i < copyCount; ++i) {
                    // Each copy is produced anew, because the rows go straight to the printer and
                    // no buffer is left to repeat.
                    co_await readToPrint(job, openDrawerOnly);
                    // Stops after the copy in which a write failed instead of feeding further
                    // copies into a dead connection.
                    if (job.sendFailed) throw lost();
                    co_await Clock::current().delay(300ms);
                }
                co_await Clock::current().delay(1200ms);
                // Printed only once the printer has taken every byte.
                if (!co_await printer->flush(5000ms)) throw lost();
            } catch (const std::exception &e) {
                qDebug().noquote() << "WiFi print error: " << e.what();
                // Only remembered here, because C++ does not allow co_await inside a catch
                // handler; the close follows after the block and so runs for good and bad jobs
                // alike.
                ok = false;
            }
            co_await printer->close();
            job.networkPrinter = nullptr;
            if (!ok) failureToast(ip);
            co_return ok;
        }
        qDebug().noquote() << QStringLiteral("WiFi printer connect failed (%1:%2): timeout %3")
                                  .arg(ip)
                                  .arg(port)
                                  .arg(printer->lastError());
        // The failed connection is destroyed before the pause, and the next round starts with a
        // new one.
        printer.reset();
        // The pause lies only between the two tries; after the second the failure is reported at
        // once.
        if (attempt == 0) co_await Clock::current().delay(700ms);
    }
    failureToast(ip);
    co_return false;
}

QCoro::Task<bool> OtherPrintReceipt::runBluetooth(PrintJob &job, const PrinterInfo &info, int copyCount,
                                                  bool openDrawerOnly)
{
    const QString address = info.bluetoothAddress();
    // The port has one socket: a job has it from its connect to its
    // disconnect, and the next job waits for its turn.
    static SerialLane btJobs;
    auto waiter = btJobs.acquire();
    const SerialLane::Turn turn = co_await waiter;
    auto &bt = BluetoothPrinterPort::current();
    if (!co_await bt.connect(address)) {
        qDebug().noquote() << "Bluetooth printer connect failed:" << address;
        // Also done after a failed connect, so the port is given up before the next job gets its
        // turn.
        bt.disconnect();
        failureToast(address);
        co_return false;
    }
    job.generator = std::make_unique<EscPosBuilder>(job.paper, CapabilityProfile::load(), 5);
    // Runs once and fills job.bytes; the loop below writes that same block for each copy and stops
    // at the first failure.
    co_await readToPrint(job, openDrawerOnly);
    bool ok = true;
    for (int i = 0; i < copyCount && ok; ++i) ok = co_await bt.write(job.bytes);
    // Comes before the turn ends with the coroutine, so the next job finds the port disconnected.
    bt.disconnect();
    if (!ok) failureToast(address);
    co_return ok;
}

QCoro::Task<bool> OtherPrintReceipt::runUsb(PrintJob &job, const PrinterInfo &info, bool openDrawerOnly)
{
    // A starting value only: readToPrint turns it on for 72, 79 and 80mm, so it stays off for 58mm
    // paper.
    job.fixedWidthLines = false;
    const UsbDeviceRecord device = info.usbDevice();
    auto &usb = UsbPrinterPort::current();
    // Discovery is started before the send and stopped after it whether or not the send worked.
    co_await usb.discover();
    job.generator = std::make_unique<EscPosBuilder>(job.paper, CapabilityProfile::load(), 1);
    co_await readToPrint(job, openDrawerOnly);
    // A USB thermal printer gets one copy, whatever no_of_print says.
    const bool ok = co_await usb.send(device, job.bytes);
    usb.stopDiscovery();
    if (!ok) failureToast(device.name.isEmpty() ? device.address : device.name);
    co_return ok;
}

QCoro::Task<bool> OtherPrintReceipt::runInstalled(PrintJob &job, const PrinterInfo &info, int copyCount,
                                                  bool openDrawerOnly)
{
    job.fixedWidthLines = false;
    job.generator = std::make_unique<EscPosBuilder>(job.paper, CapabilityProfile::load(), 0);
    const USBPrinter printer = info.installedPrinter();
    USBPrinterManager manager(printer, int(job.paper), QStringLiteral("default"));
    co_await readToPrint(job, openDrawerOnly);
    bool ok = true;
    for (int i = 0; i < copyCount && ok; ++i) {
        // The last copy releases the printer.
        const auto r = co_await manager.writeBytes(job.bytes, i + 1 == copyCount);
        ok = r == ConnectionResponse::success;
        if (!ok) qDebug().noquote() << "Installed printer job failed:" << int(r) << manager.lastError();
    }
    if (!ok) failureToast(printer.name.value_or(QString()), manager.lastError());
    co_return ok;
}

QCoro::Task<void> OtherPrintReceipt::readToPrint(PrintJob &job, bool openDrawerOnly)
{
    // Overrides what the transport set, so on these paper sizes the layout is the same for every
    // printer type.
    if (job.paperSize == QLatin1String("80mm") || job.paperSize == QLatin1String("79mm")
        || job.paperSize == QLatin1String("72mm"))
        job.fixedWidthLines = true;
    // Comes first, so a drawer request prints nothing even when an order was passed along.
    if (openDrawerOnly) {
        openDrawer(job);
        co_return;
    }
    // An order always prints as a receipt; the print kind matters only for jobs without one.
    if (job.order) {
        job.drawerPayMode = setting(QStringLiteral("drawer_pm"));
        co_await printReceipt(job);
        co_return;
    }
    auto it = slipBuilders().find(m_printKind);
    // A kind without a registered builder adds nothing to the job and is not an error.
    if (it != slipBuilders().end()) co_await it->second(*this, job);
}

void OtherPrintReceipt::openDrawer(PrintJob &job)
{
    // A network printer gets a pulse on pin 2 only; the others get pin 5 and then pin 2. On the
    // buffered transports the drawer opens only when the collected bytes are written.
    if (job.networkPrinter) {
        job.send(job.netBuilder->drawer(PosDrawerPin::pin2));
    } else if (job.generator) {
        job.send(job.generator->drawer(PosDrawerPin::pin5));
        job.send(job.generator->drawer(PosDrawerPin::pin2));
    }
}
