// The USB module: thermal printers through libusb, a printer-class
// interface's bulk OUT endpoint taking the job. The calls block; the port in
// libapp runs them off the UI thread.
#include "platform/printer_transport.h"

#include <libusb.h>

#include <algorithm>

namespace {

// Owns one libusb context for the length of a call. A failed init leaves ctx null, which callers
// check before any other libusb call.
struct UsbContext {
    libusb_context *ctx = nullptr;
    UsbContext() { if (libusb_init(&ctx) != 0) ctx = nullptr; }
    ~UsbContext() { if (ctx) libusb_exit(ctx); }
};

// Finds a printer-class interface (7) with a bulk OUT endpoint.
bool findPrinterEndpoint(libusb_device *dev, int *iface, unsigned char *ep)
{
    // Fails for a device that has no active configuration, which then counts as no printer.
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
                // The low two bits of bmAttributes hold the transfer type and the top bit of the
                // address the direction: 0x01 is an OUT endpoint, 0x81 an IN one.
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
    // A negative count reports an error; the loop then does not run and the list stays null.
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
        // The ids appear here as four hex digits but above in decimal: 255 is "00ff" in the name
        // and "255" in vendorId.
        r.name = QStringLiteral("USB printer %1:%2").arg(dd.idVendor, 4, 16, QLatin1Char('0')).arg(dd.idProduct, 4, 16, QLatin1Char('0'));
        out.push_back(r);
    }
    if (list) libusb_free_device_list(list, 1);
    return out;
}

// True only when the whole job went out. An empty job sends nothing and succeeds if the printer
// could be opened and claimed.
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
        // Lets the claim take the interface from a kernel printer driver, which libusb attaches
        // again on release.
        libusb_set_auto_detach_kernel_driver(h, 1);
        claimed = libusb_claim_interface(h, iface) == 0;
        ok = claimed;
    }
    int offset = 0;
    while (ok && offset < bytes.size()) {
        // Sends pieces of at most 16384 bytes: 40000 bytes go as 16384, 16384 and 7232. The offset
        // moves by what was really sent, so a short transfer is continued from there.
        int chunk = std::min<int>(int(bytes.size()) - offset, 16384), sent = 0;
        int rc = libusb_bulk_transfer(h, ep, reinterpret_cast<unsigned char *>(const_cast<char *>(bytes.constData() + offset)),
                                      chunk, &sent, 10000);
        if (rc != 0 || sent <= 0) ok = false;
        offset += sent;
    }
    // Released only if claimed, and before the close. The context c goes last, when the function
    // returns.
    if (claimed) libusb_release_interface(h, iface);
    libusb_close(h);
    return ok;
}

// Installed when the module loads.
[[maybe_unused]] const bool installed = [] {
    UsbPrinterPort::provideLibUsb({&listPrinters, &sendTo});
    return true;
}();

} // namespace
