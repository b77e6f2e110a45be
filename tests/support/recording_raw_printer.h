/*
 * Keeps a raw print queue in memory. Opening a printer by its exact name gives a handle, and
 * writing turns that handle back into the name stored with the bytes; the document and page calls
 * keep no state and simply succeed.
 */
#pragma once
// A capturing raw-printer queue: the installed printers it lists and every
// raw job they receive (printer, bytes, and the clock's time at the write).
// Installs itself while it lives.

#include "helper/clock.h"
#include "platform/printer_transport_spooler.h"

#include <QDateTime>
#include <QStringList>

#include <stdexcept>
#include <vector>

class RecordingRawPrinter final : public RawPrinterPort {
public:
    struct Job {
        QString printer;
        QByteArray bytes;
        QDateTime at;
    };

    RecordingRawPrinter() { RawPrinterPort::install(this); }
    ~RecordingRawPrinter() override { RawPrinterPort::install(nullptr); }

    std::vector<InstalledPrinter> installedPrinters() override
    {
        if (failListing) throw std::runtime_error("queue unavailable");
        return printers;
    }
    Handle openPrinter(const QString &name) override
    {
        // A handle is the list position plus one, leaving 0 for an unknown name: "Receipt", at
        // position 1 by default, gets 2. Reordering the list would make open handles name other
        // printers.
        for (size_t i = 0; i < printers.size(); ++i)
            if (printers[i].name == name) {
                ++opens;
                return Handle(i + 1);
            }
        return 0;
    }
    quint32 startDocPrinter(Handle, const QString &, const QString &) override { return 1; }
    bool startPagePrinter(Handle) override { return true; }
    bool writePrinter(Handle h, const QByteArray &data, quint32 *written) override
    {
        // Each write adds its own entry, so a document sent in two writes gives two jobs. Handle 0
        // makes at() throw.
        jobs.push_back({printers.at(size_t(h - 1)).name, data, Clock::current().now()});
        *written = quint32(data.size());
        return true;
    }
    bool endPagePrinter(Handle) override { return true; }
    bool endDocPrinter(Handle) override { return true; }
    bool closePrinter(Handle) override
    {
        ++closes;
        return true;
    }

    // The jobs as text (TSPL commands are UTF-8).
    QStringList texts() const
    {
        QStringList out;
        for (const Job &j : jobs) out << QString::fromUtf8(j.bytes);
        return out;
    }

    std::vector<InstalledPrinter> printers{{"Label TSC", "usb://TSC/TTP-244"}, {"Receipt", "usb://Epson/TM-T82"}};
    std::vector<Job> jobs;
    // Fails the listing only; openPrinter still finds names.
    bool failListing = false;
    int opens = 0, closes = 0;
};
