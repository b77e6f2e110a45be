// Installed printers on Linux: the CUPS module's port (libvelna_cups, loaded
// on the first call so CUPS and its libraries stay out of the start).
#include "platform/printer_transport_spooler.h"

#ifndef Q_OS_WIN

#include "platform/optional_module.h"

#include <atomic>

namespace {

// Not owned here: whoever provides the port must keep it alive for as long as calls can arrive.
std::atomic<RawPrinterPort *> g_systemQueue{nullptr};

// Without the module: a system with no printer installed.
class NoQueuePort final : public RawPrinterPort {
public:
    std::vector<InstalledPrinter> installedPrinters() override { return {}; }
    // Handle 0 means none, so USBPrinterManager stops at openFailed and does not reach the job
    // calls below.
    Handle openPrinter(const QString &) override { return 0; }
    quint32 startDocPrinter(Handle, const QString &, const QString &) override { return 0; }
    bool startPagePrinter(Handle) override { return false; }
    // Sets the count as well, so a caller that compares it with the data size does not read a
    // stale number.
    bool writePrinter(Handle, const QByteArray &, quint32 *w) override { if (w) *w = 0; return false; }
    bool endPagePrinter(Handle) override { return false; }
    bool endDocPrinter(Handle) override { return false; }
    bool closePrinter(Handle) override { return false; }
};

// Picks the target again on each call instead of binding to one. A module that appears later is
// therefore used at once, and no handles get mixed up, since NoQueuePort gives out only 0.
class ModuleQueuePort final : public RawPrinterPort {
public:
    std::vector<InstalledPrinter> installedPrinters() override { return port().installedPrinters(); }
    Handle openPrinter(const QString &name) override { return port().openPrinter(name); }
    quint32 startDocPrinter(Handle h, const QString &doc, const QString &type) override
    {
        return port().startDocPrinter(h, doc, type);
    }
    bool startPagePrinter(Handle h) override { return port().startPagePrinter(h); }
    bool writePrinter(Handle h, const QByteArray &data, quint32 *written) override
    {
        return port().writePrinter(h, data, written);
    }
    bool endPagePrinter(Handle h) override { return port().endPagePrinter(h); }
    bool endDocPrinter(Handle h) override { return port().endDocPrinter(h); }
    bool closePrinter(Handle h) override { return port().closePrinter(h); }
    // The interface makes this call const, but port() is not, as it may load the module; hence the
    // cast.
    QString lastError(Handle h) const override { return const_cast<ModuleQueuePort *>(this)->port().lastError(h); }

private:
    RawPrinterPort &port()
    {
        // The load has to come first, since the queue pointer is filled in while the module loads.
        // If the load fails, or nothing was provided, the calls go to m_none.
        RawPrinterPort *cups = OptionalModule::load("cups") ? g_systemQueue.load() : nullptr;
        return cups ? *cups : m_none;
    }
    NoQueuePort m_none;
};

} // namespace

// Passing nullptr sends later calls back to m_none.
void RawPrinterPort::provideSystemQueue(RawPrinterPort *port) { g_systemQueue = port; }

RawPrinterPort &platformRawPrinterPort()
{
    static ModuleQueuePort port;
    return port;
}

#endif
