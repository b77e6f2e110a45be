// USB thermal printers through libusb: a printer-class interface's bulk OUT
// endpoint takes the job. libusb calls block, so they run off the UI thread.
#include "platform/printer_transport.h"

#include <QDebug>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#if defined(VELNA_HAVE_LIBUSB)
#include <libusb.h>
#endif

namespace {

int parseId(const QString &text)
{
    QString t = text.trimmed();
    bool ok = false;
    int v = t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? t.mid(2).toInt(&ok, 16) : t.toInt(&ok, 10);
    return ok ? v : -1;
}

#if defined(VELNA_HAVE_LIBUSB)
struct UsbContext {
    libusb_context *ctx = nullptr;
    UsbContext() { if (libusb_init(&ctx) != 0) ctx = nullptr; }
    ~UsbContext() { if (ctx) libusb_exit(ctx); }
};

// Finds a printer-class interface (7) with a bulk OUT endpoint.
bool findPrinterEndpoint(libusb_device *dev, int *iface, unsigned char *ep)
{
    libusb_config_descriptor *cfg = nullptr;
    if (libusb_get_active_config_descriptor(dev, &cfg) != 0 || !cfg) return false;
    bool found = false;
    for (int i = 0; i < cfg->bNumInterfaces && !found; ++i) {
        const libusb_interface &in = cfg->interface[i];
        for (int a = 0; a < in.num_altsetting && !found; ++a) {
            const libusb_interface_descriptor &d = in.altsetting[a];
            if (d.bInterfaceClass != LIBUSB_CLASS_PRINTER) continue;
            for (int e = 0; e < d.bNumEndpoints; ++e) {
                const auto &epd = d.endpoint[e];
                if ((epd.bmAttributes & 0x3) == LIBUSB_TRANSFER_TYPE_BULK
                    && (epd.bEndpointAddress & LIBUSB_ENDPOINT_DIR_MASK) == LIBUSB_ENDPOINT_OUT) {
                    *iface = d.bInterfaceNumber;
                    *ep = epd.bEndpointAddress;
                    found = true;
                    break;
                }
            }
        }
    }
    libusb_free_config_descriptor(cfg);
    return found;
}

std::vector<UsbDeviceRecord> listPrinters()
{
    std::vector<UsbDeviceRecord> out;
    UsbContext c;
    if (!c.ctx) return out;
    libusb_device **list = nullptr;
    ssize_t n = libusb_get_device_list(c.ctx, &list);
    for (ssize_t i = 0; i < n; ++i) {
        libusb_device_descriptor dd{};
        if (libusb_get_device_descriptor(list[i], &dd) != 0) continue;
        int iface = 0;
        unsigned char ep = 0;
        if (!findPrinterEndpoint(list[i], &iface, &ep)) continue;
        UsbDeviceRecord r;
        r.address = QStringLiteral("%1:%2").arg(libusb_get_bus_number(list[i])).arg(libusb_get_device_address(list[i]));
        r.vendorId = QString::number(dd.idVendor);
        r.productId = QString::number(dd.idProduct);
        r.name = QStringLiteral("USB printer %1:%2").arg(dd.idVendor, 4, 16, QLatin1Char('0')).arg(dd.idProduct, 4, 16, QLatin1Char('0'));
        out.push_back(r);
    }
    if (list) libusb_free_device_list(list, 1);
    return out;
}

bool sendTo(int vid, int pid, const QByteArray &bytes)
{
    if (vid < 0 || pid < 0) return false;
    UsbContext c;
    if (!c.ctx) return false;
    libusb_device_handle *h = libusb_open_device_with_vid_pid(c.ctx, uint16_t(vid), uint16_t(pid));
    if (!h) return false;
    int iface = 0;
    unsigned char ep = 0;
    bool ok = findPrinterEndpoint(libusb_get_device(h), &iface, &ep);
    bool claimed = false;
    if (ok) {
        libusb_set_auto_detach_kernel_driver(h, 1);
        claimed = libusb_claim_interface(h, iface) == 0;
        ok = claimed;
    }
    int offset = 0;
    while (ok && offset < bytes.size()) {
        int chunk = std::min<int>(int(bytes.size()) - offset, 16384), sent = 0;
        int rc = libusb_bulk_transfer(h, ep, reinterpret_cast<unsigned char *>(const_cast<char *>(bytes.constData() + offset)),
                                      chunk, &sent, 10000);
        if (rc != 0 || sent <= 0) ok = false;
        offset += sent;
    }
    if (claimed) libusb_release_interface(h, iface);
    libusb_close(h);
    return ok;
}
#else
std::vector<UsbDeviceRecord> listPrinters() { return {}; }
bool sendTo(int, int, const QByteArray &) { return false; }
#endif

class LibUsbPrinterPort final : public UsbPrinterPort {
public:
    QCoro::Task<std::vector<UsbDeviceRecord>> discover() override
    {
        QFuture<std::vector<UsbDeviceRecord>> f = QtConcurrent::run(listPrinters);
        co_await f;
        co_return f.result();
    }
    QCoro::Task<bool> send(UsbDeviceRecord printer, QByteArray bytes) override
    {
        const int vid = parseId(printer.vendorId), pid = parseId(printer.productId);
        QFuture<bool> f = QtConcurrent::run([vid, pid, bytes] { return sendTo(vid, pid, bytes); });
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
