/*
 * Prints ready-made bytes through whichever RawPrinterPort is in force, one document per write. A
 * manager opens its printer on connect() or, if that has not happened, on the first write, and
 * keeps the handle between jobs unless told to close it. A failed job gives up the handle, so the
 * next write opens the printer again. The port must not be swapped while a manager holds a handle,
 * since handles mean something only to the port that gave them out.
 */
#include "platform/printer_transport_spooler.h"

#include <QDebug>

#include <exception>

namespace {
RawPrinterPort *g_installed = nullptr;
}
RawPrinterPort &platformRawPrinterPort(); // printer_transport_cups.cpp / _win.cpp

RawPrinterPort &RawPrinterPort::current() { return g_installed ? *g_installed : platformRawPrinterPort(); }
void RawPrinterPort::install(RawPrinterPort *port) { g_installed = port; }

QByteArray IntParsing::toUint8(const std::vector<int> &list)
{
    QByteArray buf(static_cast<qsizetype>(list.size()), '\0');
    // Keeps the low byte: 27 becomes 0x1b, 256 becomes 0 and -1 becomes 0xff.
    for (size_t i = 0; i < list.size(); ++i) buf[qsizetype(i)] = static_cast<char>(list[i] & 0xff);
    return buf;
}

QCoro::Task<std::vector<USBPrinter>> USBService::findUSBPrinter()
{
    std::vector<USBPrinter> out;
    // The port may throw here on a platform error; nothing catches it in this function, so it
    // reaches whoever awaits the result.
    for (const auto &p : RawPrinterPort::current().installedPrinters()) {
        USBPrinter u;
        u.name = p.name;
        u.address = p.address;
        u.type = 0;
        out.push_back(u);
    }
    co_return out;
}

QCoro::Task<std::vector<USBPrinter>> USBPrinterManager::discover()
{
    auto list = co_await USBService::findUSBPrinter();
    co_return list;
}

USBPrinterManager::USBPrinterManager(USBPrinter p, int, const QString &) : PrinterManager(std::move(p)) {}

USBPrinterManager::~USBPrinterManager()
{
    if (hPrinter) closeNow();
}

void USBPrinterManager::closeNow()
{
    // Clearing the handle makes a second call harmless, for instance from the destructor after a
    // failed job. The result of closePrinter is ignored.
    if (hPrinter) RawPrinterPort::current().closePrinter(hPrinter);
    hPrinter = 0;
    connected = false;
}

ConnectionResponse USBPrinterManager::connectNow()
{
    try {
        m_docName = QStringLiteral("My Document");
        m_dataType = QStringLiteral("RAW");
        // A missing or empty name ends in the catch below as openError, while a printer the
        // spooler will not open gives openFailed.
        if (!printer.name || printer.name->isEmpty()) throw std::runtime_error("printer has no name");
        m_printerName = *printer.name;
        auto h = RawPrinterPort::current().openPrinter(m_printerName);
        if (h == 0) {
            connected = false;
            return ConnectionResponse::openFailed;
        }
        qDebug().noquote() << "szPrinterName: " + m_printerName;
        hPrinter = h;
        connected = true;
        return ConnectionResponse::success;
    } catch (const std::exception &e) {
        connected = false;
        qDebug().noquote() << "Error : " << e.what();
        return ConnectionResponse::openError;
    }
}

// Nothing here suspends, so the open runs to its end on the calling thread.
QCoro::Task<ConnectionResponse> USBPrinterManager::connect() { co_return connectNow(); }

// Runs the job as start document, start page, write, end page, end document. When a step reports
// failure, the steps already begun are ended in reverse order before the handle is closed.
ConnectionResponse USBPrinterManager::writeNow(const QByteArray &data, bool closeAfter)
{
    if (!connected || !hPrinter) {
        qDebug() << "connect()";
        auto r = connectNow();
        // Returns connectNow()'s own reason, openFailed or openError, as no job has been started.
        if (!connected) return r;
    }
    auto &port = RawPrinterPort::current();
    m_lastError.clear();
    // A failed step keeps the spooler's reason before the handle goes.
    const auto failed = [&](ConnectionResponse r) {
        m_lastError = port.lastError(hPrinter);
        closeNow();
        return r;
    };
    try {
        if (port.startDocPrinter(hPrinter, m_docName, m_dataType) == 0) {
            qDebug() << "dwJob == 0";
            return failed(ConnectionResponse::startDocFailed);
        }
        if (!port.startPagePrinter(hPrinter)) {
            qDebug() << "StartPagePrinter == 0";
            // Read before endDocPrinter, because lastError speaks of the last call on the handle
            // and the clean-up would replace the reason.
            m_lastError = port.lastError(hPrinter);
            port.endDocPrinter(hPrinter);
            closeNow();
            return ConnectionResponse::startPageFailed;
        }
        m_count = quint32(data.size());
        m_written = 0;
        // A true result is not enough: 500 bytes accepted out of 512 is a cut-off receipt and
        // counts as writeFailed.
        if (!port.writePrinter(hPrinter, data, &m_written) || m_written != m_count) {
            qDebug() << "WritePrinter == 0 or short";
            m_lastError = port.lastError(hPrinter);
            port.endPagePrinter(hPrinter);
            port.endDocPrinter(hPrinter);
            closeNow();
            return ConnectionResponse::writeFailed;
        }
        // The spooler may still refuse the job once it has the whole
        // document: that job was not printed.
        if (!port.endPagePrinter(hPrinter)) {
            qDebug() << "EndPagePrinter == 0";
            m_lastError = port.lastError(hPrinter);
            port.endDocPrinter(hPrinter);
            closeNow();
            return ConnectionResponse::endPageFailed;
        }
        // No step is left to undo here, so the shared helper only saves the reason and closes the
        // handle.
        if (!port.endDocPrinter(hPrinter)) {
            qDebug() << "EndDocPrinter == 0";
            return failed(ConnectionResponse::endDocFailed);
        }
        // With closeAfter false the handle stays open, and the next write starts a new document on
        // it without connecting again.
        if (closeAfter && hPrinter) closeNow();
        return ConnectionResponse::success;
    } catch (const std::exception &e) {
        qDebug().noquote() << "Error : " << e.what();
        // An exception has no spooler reason, so its own text takes that place.
        m_lastError = QString::fromUtf8(e.what());
        // A failed job must not keep the handle.
        closeNow();
        return ConnectionResponse::jobError;
    }
}

QCoro::Task<ConnectionResponse> USBPrinterManager::writeBytes(std::vector<int> bytes, bool closeAfter)
{
    // Has no co_await, so the whole job runs on the calling thread and holds it while the spooler
    // works.
    const auto r = writeNow(IntParsing::toUint8(bytes), closeAfter);
    co_return r;
}

QCoro::Task<ConnectionResponse> USBPrinterManager::writeBytes(QByteArray bytes, bool closeAfter)
{
    const auto r = writeNow(bytes, closeAfter);
    co_return r;
}
