// Installed printers on Windows: the spooler's own calls.
#include "platform/printer_transport_spooler.h"

#ifdef Q_OS_WIN

#include <windows.h>
#include <winspool.h>

#include <stdexcept>
#include <string>

namespace {

// Maps each port call to one Win32 spooler function, carrying the HANDLE as an integer. A failed
// open gives 0, which callers take as no printer.
class WinRawPrinterPort final : public RawPrinterPort {
public:
    std::vector<InstalledPrinter> installedPrinters() override
    {
        DWORD needed = 0, count = 0;
        const DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
        // Called with no buffer just to learn the size in bytes; it is expected to fail, so its
        // result is ignored.
        EnumPrintersW(flags, nullptr, 2, nullptr, 0, &needed, &count);
        // With nothing to list the size can be 0; one byte keeps data() pointing at real storage.
        std::vector<BYTE> buf(needed ? needed : 1);
        // Also fails if the list has outgrown the buffer since the first call. Throwing keeps that
        // apart from an empty list.
        if (!EnumPrintersW(flags, nullptr, 2, buf.data(), needed, &needed, &count))
            throw std::runtime_error("EnumPrinters failed");
        std::vector<InstalledPrinter> out;
        // The names the records point to lie in the same buffer, so they are copied into QStrings
        // before it goes.
        auto *info = reinterpret_cast<PRINTER_INFO_2W *>(buf.data());
        for (DWORD i = 0; i < count; ++i) {
            InstalledPrinter p;
            p.name = QString::fromWCharArray(info[i].pPrinterName);
            // A printer without a port name is identified by its own name.
            p.address = info[i].pPortName ? QString::fromWCharArray(info[i].pPortName) : p.name;
            out.push_back(p);
        }
        return out;
    }

    Handle openPrinter(const QString &name) override
    {
        // OpenPrinterW takes a non-const pointer, so it gets a writable copy.
        std::wstring n = name.toStdWString();
        HANDLE h = nullptr;
        if (!OpenPrinterW(n.data(), &h, nullptr)) return 0;
        return reinterpret_cast<Handle>(h);
    }

    quint32 startDocPrinter(Handle h, const QString &docName, const QString &dataType) override
    {
        // info only points into these strings, so they have to live until StartDocPrinterW
        // returns.
        std::wstring doc = docName.toStdWString(), type = dataType.toStdWString();
        DOC_INFO_1W info{};
        info.pDocName = doc.data();
        info.pOutputFile = nullptr;
        info.pDatatype = type.data();
        // Level 1 has to match DOC_INFO_1W. The result is the job number, or 0 on failure.
        return StartDocPrinterW(reinterpret_cast<HANDLE>(h), 1, reinterpret_cast<LPBYTE>(&info));
    }

    bool startPagePrinter(Handle h) override { return StartPagePrinter(reinterpret_cast<HANDLE>(h)); }

    bool writePrinter(Handle h, const QByteArray &data, quint32 *written) override
    {
        DWORD w = 0;
        BOOL ok = WritePrinter(reinterpret_cast<HANDLE>(h), const_cast<char *>(data.constData()),
                               DWORD(data.size()), &w);
        // Passed on even when the call failed, so the caller can see how much was taken.
        if (written) *written = w;
        return ok;
    }

    bool endPagePrinter(Handle h) override { return EndPagePrinter(reinterpret_cast<HANDLE>(h)); }
    bool endDocPrinter(Handle h) override { return EndDocPrinter(reinterpret_cast<HANDLE>(h)); }
    bool closePrinter(Handle h) override { return ClosePrinter(reinterpret_cast<HANDLE>(h)); }
};

} // namespace

RawPrinterPort &platformRawPrinterPort()
{
    static WinRawPrinterPort port;
    return port;
}

#endif
