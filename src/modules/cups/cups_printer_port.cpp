// The CUPS module: installed printers on Linux, raw jobs through CUPS, each
// call of the port mapped onto the matching step of a CUPS job.
#include "platform/printer_transport_spooler.h"

#include <QDebug>

#include <cups/cups.h>

#include <cstring>

namespace {

struct CupsHandle {
    http_t *http = nullptr;
    QByteArray name;
    int job = 0;
    bool docOpen = false;
    QString error; // CUPS's text for the last failed step
};

// Keeps CUPS's reason for a failed step on the handle. CUPS reports its own
// failures on the connection as an internal error with errno's text of some
// later moment ("Success"): the connection's error is the reason then.
bool refused(CupsHandle *h, const char *step)
{
    const int e = httpError(h->http);
    h->error = cupsLastError() == IPP_STATUS_ERROR_INTERNAL && e ? QString::fromLocal8Bit(std::strerror(e))
                                                                 : QString::fromUtf8(cupsLastErrorString());
    qDebug().noquote() << "CUPS" << step << ":" << h->error;
    return false;
}

// A step of the document that got no IPP answer of its own; CUPS's last
// error still tells of an earlier step, so it is not the reason. An HTTP
// status other than an error is the server answering before the document
// came (a refusal): its answer says why.
bool unanswered(CupsHandle *h, http_status_t st, const char *step)
{
    if (st != HTTP_STATUS_ERROR) {
        const QByteArray resource = "/printers/" + h->name;
        ipp_t *answer = cupsGetResponse(h->http, resource.constData());
        const bool answered = answer != nullptr;
        ippDelete(answer);
        if (answered && cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE) return refused(h, step);
        h->error = QString::fromUtf8(httpStatus(st));
    } else if (const int e = httpError(h->http)) {
        h->error = QString::fromLocal8Bit(std::strerror(e));
    } else {
        h->error = QStringLiteral("no answer from the print server");
    }
    qDebug().noquote() << "CUPS" << step << ":" << h->error;
    return false;
}

class CupsRawPrinterPort final : public RawPrinterPort {
public:
    std::vector<InstalledPrinter> installedPrinters() override
    {
        cups_dest_t *dests = nullptr;
        int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
        std::vector<InstalledPrinter> out;
        for (int i = 0; i < n; ++i) {
            InstalledPrinter p;
            p.name = QString::fromUtf8(dests[i].name);
            const char *uri = cupsGetOption("printer-uri-supported", dests[i].num_options, dests[i].options);
            p.address = uri ? QString::fromUtf8(uri) : p.name;
            out.push_back(p);
        }
        cupsFreeDests(n, dests);
        return out;
    }

    Handle openPrinter(const QString &name) override
    {
        QByteArray n = name.toUtf8();
        http_t *http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                    5000, nullptr);
        if (!http) return 0;
        cups_dest_t *dest = cupsGetNamedDest(http, n.constData(), nullptr);
        if (!dest) {
            httpClose(http);
            return 0;
        }
        cupsFreeDests(1, dest);
        auto *h = new CupsHandle;
        h->http = http;
        h->name = n;
        return reinterpret_cast<Handle>(h);
    }

    quint32 startDocPrinter(Handle hd, const QString &docName, const QString &) override
    {
        auto *h = reinterpret_cast<CupsHandle *>(hd);
        if (!h) return 0;
        h->error.clear();
        h->job = cupsCreateJob(h->http, h->name.constData(), docName.toUtf8().constData(), 0, nullptr);
        if (h->job <= 0) refused(h, "create job");
        return h->job > 0 ? quint32(h->job) : 0;
    }

    bool startPagePrinter(Handle hd) override
    {
        auto *h = reinterpret_cast<CupsHandle *>(hd);
        if (!h || h->job <= 0) return false;
        http_status_t st = cupsStartDocument(h->http, h->name.constData(), h->job, "My Document",
                                             CUPS_FORMAT_RAW, 1);
        h->docOpen = st == HTTP_STATUS_CONTINUE;
        return h->docOpen || unanswered(h, st, "start document");
    }

    bool writePrinter(Handle hd, const QByteArray &data, quint32 *written) override
    {
        auto *h = reinterpret_cast<CupsHandle *>(hd);
        if (written) *written = 0;
        if (!h || !h->docOpen) return false;
        if (!data.isEmpty()) {
            const http_status_t st = cupsWriteRequestData(h->http, data.constData(), size_t(data.size()));
            if (st != HTTP_STATUS_CONTINUE) return unanswered(h, st, "write");
        }
        if (written) *written = quint32(data.size());
        return true;
    }

    bool endPagePrinter(Handle hd) override
    {
        auto *h = reinterpret_cast<CupsHandle *>(hd);
        if (!h || !h->docOpen) return false;
        h->docOpen = false;
        // cupsFinishDocument's steps: it reports success when the connection
        // went before the answer, and a job without an answer was not taken.
        const QByteArray resource = "/printers/" + h->name;
        ipp_t *answer = cupsGetResponse(h->http, resource.constData());
        if (!answer) return unanswered(h, HTTP_STATUS_ERROR, "finish document");
        ippDelete(answer);
        if (cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE) return refused(h, "finish document");
        h->job = 0; // the job is complete and queued
        return true;
    }

    bool endDocPrinter(Handle hd) override
    {
        auto *h = reinterpret_cast<CupsHandle *>(hd);
        if (!h) return false;
        // A job whose document never finished is withdrawn, not left pending.
        if (h->job > 0) {
            if (h->docOpen) cupsFinishDocument(h->http, h->name.constData());
            h->docOpen = false;
            cupsCancelJob2(h->http, h->name.constData(), h->job, 0);
            h->job = 0;
        }
        return true;
    }

    QString lastError(Handle hd) const override
    {
        const auto *h = reinterpret_cast<const CupsHandle *>(hd);
        return h ? h->error : QString();
    }

    bool closePrinter(Handle hd) override
    {
        auto *h = reinterpret_cast<CupsHandle *>(hd);
        if (!h) return false;
        if (h->job > 0) endDocPrinter(hd);
        httpClose(h->http);
        delete h;
        return true;
    }
};

// Installed when the module loads.
[[maybe_unused]] const bool installed = [] {
    static CupsRawPrinterPort port;
    RawPrinterPort::provideSystemQueue(&port);
    return true;
}();

} // namespace
