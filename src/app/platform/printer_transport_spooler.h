#pragma once
// Raw printing to an installed printer: ready-made command bytes go unchanged
// to the system's print queue as one RAW document per call. The queue is
// reached through a RawPrinterPort: CUPS on Linux (the cups module, loaded on
// first use), the Windows spooler on Windows, a recording double in tests.

#include <QByteArray>
#include <QString>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

struct POSPrinter {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> address;
    std::optional<int> deviceId;
    std::optional<int> vendorId;
    std::optional<int> productId;
    int type = 0;
};
struct USBPrinter : POSPrinter {};

enum class ConnectionResponse {
    success = 1,
    openError = 2,
    startPageFailed = 3,
    startDocFailed = 5,
    openFailed = 7,
    jobError = 8,
    writeFailed = 10,
    endPageFailed = 11, // the spooler refused the finished document
    endDocFailed = 12,
};

// The spooler calls, one to one. A handle is opaque; 0 means none. Each call
// returns false (or 0) on failure, like the Win32 functions it mirrors.
class RawPrinterPort {
public:
    using Handle = quintptr;
    struct InstalledPrinter {
        QString name;
        QString address; // the system identifier
    };
    virtual ~RawPrinterPort() = default;
    virtual std::vector<InstalledPrinter> installedPrinters() = 0; // throws on a platform error
    virtual Handle openPrinter(const QString &name) = 0;
    virtual quint32 startDocPrinter(Handle h, const QString &docName, const QString &dataType) = 0;
    virtual bool startPagePrinter(Handle h) = 0;
    virtual bool writePrinter(Handle h, const QByteArray &data, quint32 *written) = 0;
    virtual bool endPagePrinter(Handle h) = 0;
    virtual bool endDocPrinter(Handle h) = 0;
    virtual bool closePrinter(Handle h) = 0;
    // Why the last call on this handle failed, as the spooler said it; "" when it said nothing.
    virtual QString lastError(Handle) const { return {}; }

    // The port in force: the platform's unless a test installed another.
    static RawPrinterPort &current();
    static void install(RawPrinterPort *port); // not owned; nullptr restores the platform's
    // The CUPS module installs its port here when it loads (not owned).
    static void provideSystemQueue(RawPrinterPort *port);
};

namespace IntParsing {
// Low 8 bits of each value, in a buffer of the same length.
QByteArray toUint8(const std::vector<int> &list);
} // namespace IntParsing

class PrinterManager {
public:
    explicit PrinterManager(USBPrinter printer)
        : address(printer.address), deviceId(printer.deviceId), printer(std::move(printer)) {}
    virtual ~PrinterManager() = default;
    bool isConnected() const { return connected; }

protected:
    bool connected = false;
    std::optional<QString> address;
    std::optional<int> deviceId;
    USBPrinter printer;
};

class USBPrinterManager : public PrinterManager {
public:
    // Paper and profile are what callers have at hand; the manager ignores them.
    explicit USBPrinterManager(USBPrinter printer, int paper = 0, const QString &profile = {});
    ~USBPrinterManager() override; // closes the handle when still open
    USBPrinterManager(const USBPrinterManager &) = delete;
    USBPrinterManager &operator=(const USBPrinterManager &) = delete;

    static QCoro::Task<std::vector<USBPrinter>> discover();

    QCoro::Task<ConnectionResponse> connect();
    QCoro::Task<ConnectionResponse> writeBytes(std::vector<int> bytes, bool closeAfter);
    QCoro::Task<ConnectionResponse> writeBytes(QByteArray bytes, bool closeAfter);
    // The spooler's reason for the last failed job; "" when it gave none.
    const QString &lastError() const { return m_lastError; }

private:
    ConnectionResponse connectNow();
    ConnectionResponse writeNow(const QByteArray &data, bool closeAfter);
    void closeNow();

    QString m_docName = QStringLiteral("My Document");
    QString m_dataType = QStringLiteral("RAW");
    QString m_printerName;
    RawPrinterPort::Handle hPrinter = 0;
    quint32 m_count = 0;
    quint32 m_written = 0;
    QString m_lastError;
};

namespace USBService {
QCoro::Task<std::vector<USBPrinter>> findUSBPrinter();
}
