#pragma once
// An IPP printer on 127.0.0.1 at a free port, for the CUPS client library to
// talk to in place of a scheduler: HTTP/1.1 with chunked or sized bodies and
// the IPP binary encoding. It answers Get-Printer-Attributes for one queue,
// Create-Job, Send-Document and Cancel-Job, each as the test set it up: with
// a status (and status-message), or by dropping the connection.
//
// The CUPS calls block the thread that makes them, so the printer serves on
// a thread of its own; its record may be read from any thread.

#include <QByteArray>
#include <QString>

#include <map>
#include <memory>
#include <mutex>
#include <vector>

class QThread;

class FakeIppPrinter {
public:
    enum Op : quint16 {
        PrintJob = 0x0002,
        CreateJob = 0x0005,
        SendDocument = 0x0006,
        CancelJob = 0x0008,
        GetPrinterAttributes = 0x000B,
    };
    // IPP status codes the tests answer with.
    enum Status : quint16 {
        Ok = 0x0000,
        NotFound = 0x0406,
        NotPossible = 0x0404,
        DocumentFormatNotSupported = 0x040A,
        InternalError = 0x0500,
        NotAcceptingJobs = 0x0506,
        Busy = 0x0507,
    };
    struct Answer {
        quint16 status = Ok;
        QString message; // status-message; none when empty
        // Drop the connection instead of answering, once this many bytes of
        // the document have come (Send-Document), or once the request has
        // come (other operations). -1: answer.
        qint64 dropAfterDocumentBytes = -1;
        // Send-Document: answer as soon as the request's attributes came,
        // without asking for the document (no 100 Continue), then close.
        bool beforeDocument = false;
    };
    // One request as it arrived.
    struct Request {
        quint16 op = 0;
        QString resource;
        QString printerUri;
        int jobId = 0; // the request's job-id, 0 when it had none
        QByteArray document; // what followed the attributes
        bool complete = false; // the whole body came (the last chunk)
        bool answered = false; // false: the connection was dropped
    };

    explicit FakeIppPrinter(QString queue);
    ~FakeIppPrinter();
    FakeIppPrinter(const FakeIppPrinter &) = delete;
    FakeIppPrinter &operator=(const FakeIppPrinter &) = delete;

    quint16 port() const { return m_port; }
    QString server() const; // "127.0.0.1:port", as CUPS_SERVER takes it
    const QString &queue() const { return m_queue; }

    // How the next requests of this operation are answered (default: Ok).
    void answer(Op op, Answer a);

    std::vector<Request> requests() const;
    std::vector<Request> requestsOf(Op op) const;
    int connectionCount() const;

private:
    class Worker;
    friend class Worker;
    Answer answerFor(quint16 op) const;
    void record(const Request &r);
    int nextJobId();

    QString m_queue;
    quint16 m_port = 0;
    mutable std::mutex m_mutex;
    std::map<quint16, Answer> m_answers;
    std::vector<Request> m_requests;
    int m_connections = 0;
    int m_lastJob = 100;
    std::unique_ptr<QThread> m_thread;
};
