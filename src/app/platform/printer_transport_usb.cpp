// USB thermal printers: the USB module's libusb calls (libvelna_usb, loaded
// on the first discovery or job). libusb calls block, so they run off the
// UI thread.
#include "platform/printer_transport.h"

#include "platform/optional_module.h"

#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include <atomic>

namespace {

int parseId(const QString &text)
{
    QString t = text.trimmed();
    bool ok = false;
    int v = t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? t.mid(2).toInt(&ok, 16) : t.toInt(&ok, 10);
    return ok ? v : -1;
}

std::atomic<bool> g_provided{false};
UsbPrinterPort::LibUsbCalls g_calls;

// The module's calls; without it, those of a machine with no USB printer.
UsbPrinterPort::LibUsbCalls libUsb()
{
    if (OptionalModule::load("usb") && g_provided.load()) return g_calls;
    return {[] { return std::vector<UsbDeviceRecord>(); }, [](int, int, const QByteArray &) { return false; }};
}

class LibUsbPrinterPort final : public UsbPrinterPort {
public:
    QCoro::Task<std::vector<UsbDeviceRecord>> discover() override
    {
        QFuture<std::vector<UsbDeviceRecord>> f = QtConcurrent::run(libUsb().list);
        co_await f;
        co_return f.result();
    }
    QCoro::Task<bool> send(UsbDeviceRecord printer, QByteArray bytes) override
    {
        const int vid = parseId(printer.vendorId), pid = parseId(printer.productId);
        const auto sendTo = libUsb().send;
        QFuture<bool> f = QtConcurrent::run([sendTo, vid, pid, bytes] { return sendTo(vid, pid, bytes); });
        co_await f;
        co_return f.result();
    }
    void stopDiscovery() override {}
};

UsbPrinterPort *g_usb = nullptr;

} // namespace

UsbPrinterPort &UsbPrinterPort::current()
{
    static LibUsbPrinterPort real;
    return g_usb ? *g_usb : real;
}

void UsbPrinterPort::install(UsbPrinterPort *port) { g_usb = port; }

void UsbPrinterPort::provideLibUsb(LibUsbCalls calls)
{
    g_calls = calls;
    g_provided = true;
}
