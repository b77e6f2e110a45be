// Bluetooth printers: the Bluetooth module's port (libvelna_bluetooth,
// loaded on the first connect or paired-device list).
#include "platform/printer_transport.h"

#include "platform/optional_module.h"

#include <atomic>

namespace {

// Stays null until provideSystemPort() stores a maker; while it is null, port() yields nothing and
// every call takes its fallback.
std::atomic<std::unique_ptr<BluetoothPrinterPort> (*)()> g_maker{nullptr};
BluetoothPrinterPort *g_bt = nullptr;

// A coroutine rather than a plain false, so that callers can co_await the refusal like any other
// result.
QCoro::Task<bool> refused() { co_return false; }

// Without the module: a machine with no Bluetooth adapter (nothing paired,
// no connection).
class ModuleBluetoothPort final : public BluetoothPrinterPort {
public:
    QCoro::Task<std::vector<BluetoothDeviceRecord>> paired() override
    {
        if (BluetoothPrinterPort *p = port()) return p->paired();
        return BluetoothPrinterPort::paired();
    }
    QCoro::Task<bool> connect(QString address) override
    {
        if (BluetoothPrinterPort *p = port()) return p->connect(std::move(address));
        return refused();
    }
    QCoro::Task<bool> write(QByteArray bytes) override
    {
        if (BluetoothPrinterPort *p = port()) return p->write(std::move(bytes));
        return refused();
    }
    void disconnect() override
    {
        // Uses m_port directly instead of port(): a disconnect before any use must not load the
        // module.
        if (m_port) m_port->disconnect();
    }

private:
    BluetoothPrinterPort *port()
    {
        // The maker is read only after a successful load, and is tried again on each call while
        // m_port is empty. Once made, the port is kept, so connect and write reach the same
        // object.
        if (!m_port && OptionalModule::load("bluetooth")) {
            if (const auto maker = g_maker.load()) m_port = maker();
        }
        return m_port.get();
    }
    std::unique_ptr<BluetoothPrinterPort> m_port;
};

} // namespace

QCoro::Task<std::vector<BluetoothDeviceRecord>> BluetoothPrinterPort::paired() { co_return {}; }

// Each call gives a separate object with its own m_port, so it does not share a connection with
// current().
std::unique_ptr<BluetoothPrinterPort> BluetoothPrinterPort::makeReal() { return std::make_unique<ModuleBluetoothPort>(); }

BluetoothPrinterPort &BluetoothPrinterPort::current()
{
    // Installing a double only hides this object; installing nullptr later brings it back with the
    // port it already made.
    static ModuleBluetoothPort real;
    return g_bt ? *g_bt : real;
}

void BluetoothPrinterPort::install(BluetoothPrinterPort *port) { g_bt = port; }

void BluetoothPrinterPort::provideSystemPort(std::unique_ptr<BluetoothPrinterPort> (*maker)()) { g_maker = maker; }
