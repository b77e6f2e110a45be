/*
 * Plays the printer's side of IPP over HTTP on one background thread, driven by socket events. The
 * constructor starts that thread, has the worker created on it and waits for the port; the
 * destructor ends its event loop, and the worker is destroyed on the same thread. Incoming bytes
 * go through serve(), which cuts the stream into requests, decodes body and attributes, and asks
 * answerFor() whether to respond, refuse early or drop the connection. Answers, recorded requests
 * and counters are shared with the test's thread and are touched only under m_mutex.
 */
#include "support/fake_ipp_printer.h"

#include <QHostAddress>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QtEndian>

#include <functional>

namespace {

// Value tags of the attributes written here.
enum : char {
    // Tags below 0x10 delimit attribute groups and the higher ones give the type of a value;
    // parseIpp() relies on that split.
    TagOperation = 0x01,
    TagJob = 0x02,
    TagEnd = 0x03,
    TagPrinter = 0x04,
    TagInteger = 0x21,
    TagBoolean = 0x22,
    TagEnum = 0x23,
    TagText = 0x41,
    TagName = 0x42,
    TagKeyword = 0x44,
    TagUri = 0x45,
    TagCharset = 0x47,
    TagLanguage = 0x48,
    TagMimeType = 0x49,
};

// IPP numbers go high byte first: 0x0506 is appended as the bytes 05 06.
void put16(QByteArray &b, quint16 v)
{
    b += char(v >> 8);
    b += char(v & 0xff);
}

void put32(QByteArray &b, quint32 v)
{
    put16(b, quint16(v >> 16));
    put16(b, quint16(v & 0xffff));
}

// One value; an empty name adds a value to the attribute before it.
void attr(QByteArray &b, char tag, const QByteArray &name, const QByteArray &value)
{
    // With TagInteger, "job-id" and int32(101) this writes 21, then 00 06 and the name, then 00 04
    // and 00 00 00 65.
    b += tag;
    put16(b, quint16(name.size()));
    b += name;
    put16(b, quint16(value.size()));
    b += value;
}

QByteArray int32(quint32 v)
{
    QByteArray b;
    put32(b, v);
    return b;
}

// Neither reader checks bounds, so the caller must first make sure that two or four bytes are
// there.
quint16 be16(const QByteArray &b, qsizetype at) { return qFromBigEndian<quint16>(b.constData() + at); }
quint32 be32(const QByteArray &b, qsizetype at) { return qFromBigEndian<quint32>(b.constData() + at); }

struct IppHead {
    QByteArray version;
    quint32 requestId = 0;
    qsizetype end = 0; // where the document starts
};

// The request's header and the attributes it needs; false until the end tag came.
bool parseIpp(const QByteArray &b, FakeIppPrinter::Request &r, IppHead &head)
{
    // Eight header bytes and at least one tag are needed. While the body is still arriving,
    // serve() calls this again with the longer body and parsing starts over from the beginning.
    if (b.size() < 9) return false;
    head.version = b.left(2);
    r.op = be16(b, 2);
    head.requestId = be32(b, 4);
    qsizetype pos = 8;
    QByteArray last;
    while (pos < b.size()) {
        const char tag = b[pos++];
        if (tag == TagEnd) {
            head.end = pos;
            return true;
        }
        // A group tag has no name or value, so one byte is all it takes up. The end tag is also
        // below 0x10 and must therefore be tested first.
        if (tag < 0x10) continue; // a group starts
        if (pos + 2 > b.size()) return false;
        const quint16 nameLen = be16(b, pos);
        pos += 2;
        // The extra 2 covers the value's length field, which be16() reads right after the name.
        if (pos + nameLen + 2 > b.size()) return false;
        QByteArray name = b.mid(pos, nameLen);
        pos += nameLen;
        const quint16 valueLen = be16(b, pos);
        pos += 2;
        if (pos + valueLen > b.size()) return false;
        const QByteArray value = b.mid(pos, valueLen);
        pos += valueLen;
        // An empty name marks a further value of the attribute before it, so that attribute's name
        // is carried over.
        if (name.isEmpty()) name = last;
        last = name;
        if (name == "printer-uri") r.printerUri = QString::fromUtf8(value);
        if (name == "job-id" && valueLen == 4) r.jobId = int(be32(value, 0));
    }
    return false;
}

} // namespace

// Belongs to the serving thread: the server, its sockets and the per-connection records are
// created, used and destroyed there, which Qt requires of sockets.
class FakeIppPrinter::Worker : public QObject {
public:
    explicit Worker(FakeIppPrinter &owner) : m_owner(owner)
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                {
                    std::lock_guard lock(m_owner.m_mutex);
                    ++m_owner.m_connections;
                }
                // The record lives as long as its socket. A disconnect schedules the socket's
                // deletion, and destroyed() then frees the record, so the readyRead handler never
                // runs with a freed one.
                auto *c = new Conn;
                c->socket = s;
                QObject::connect(s, &QTcpSocket::readyRead, this, [this, c] { serve(*c); });
                QObject::connect(s, &QTcpSocket::disconnected, this, [s] { s->deleteLater(); });
                QObject::connect(s, &QObject::destroyed, this, [c] { delete c; });
            }
        });
    }
    quint16 listen()
    {
        // Port 0 lets the system pick a free port. If listening fails, serverPort() is 0.
        m_server.listen(QHostAddress::LocalHost, 0);
        return m_server.serverPort();
    }

private:
    // socket, in and closing belong to the connection; the other fields describe the current
    // request and are set anew by startRequest().
    struct Conn {
        QTcpSocket *socket = nullptr;
        QByteArray in;
        bool inBody = false;
        bool chunked = false;
        qint64 length = 0;
        qint64 chunkLeft = -1; // -1: a size line comes next; -2: the CRLF after a chunk
        QByteArray body;
        bool bodyDone = false;
        bool ippDone = false;
        IppHead head;
        Request req;
        bool closing = false;
    };

    void serve(Conn &c)
    {
        // Data may arrive in pieces of any size. The loop goes on as long as the buffer can
        // complete a step and returns when more bytes are needed, with the progress kept in the
        // record. Requests that arrive together are answered in order.
        c.in += c.socket->readAll();
        while (!c.closing) {
            if (!c.inBody) {
                const qsizetype end = c.in.indexOf("\r\n\r\n");
                if (end < 0) return;
                startRequest(c, c.in.left(end));
                c.in.remove(0, end + 4);
            }
            readBody(c);
            // Tried before the body is complete, so that a Send-Document can be refused or dropped
            // while its document is still coming.
            if (!c.ippDone) c.ippDone = parseIpp(c.body, c.req, c.head);
            if (c.ippDone) {
                const Answer a = m_owner.answerFor(c.req.op);
                // Counts the bytes after the end tag. With 250 body bytes, attributes ending at
                // 200 and a limit of 40, doc is 50 and the connection is dropped.
                const qint64 doc = c.body.size() - c.head.end;
                const bool drop = a.dropAfterDocumentBytes >= 0
                                  && (c.req.op == SendDocument ? doc >= a.dropAfterDocumentBytes : c.bodyDone);
                if (drop) {
                    c.req.document = c.body.mid(c.head.end);
                    c.req.complete = c.bodyDone;
                    c.req.answered = false;
                    // Recorded before the abort, so a test that sees the broken connection already
                    // finds the request.
                    m_owner.record(c.req);
                    c.socket->abort(); // the peer sees the connection reset
                    c.socket->deleteLater();
                    return;
                }
                if (a.beforeDocument && c.req.op == SendDocument && !c.bodyDone) {
                    respond(c);
                    // The rest of the document may still arrive; closing keeps the loop from
                    // reading it as a new request. disconnectFromHost() sends the written answer
                    // before it closes.
                    c.closing = true;
                    c.socket->disconnectFromHost();
                    return;
                }
            }
            if (!c.bodyDone) return;
            respond(c);
        }
    }

    void startRequest(Conn &c, const QByteArray &headText)
    {
        // Clears what the previous request on this connection left behind. The input buffer is
        // kept, as it may already hold this request's body.
        c.inBody = true;
        c.chunked = false;
        c.length = 0;
        c.chunkLeft = -1;
        c.body.clear();
        c.bodyDone = false;
        c.ippDone = false;
        c.head = {};
        c.req = {};
        bool expectContinue = false;
        const QList<QByteArray> lines = headText.split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        // "POST /printers/x HTTP/1.1" gives "/printers/x"; value() returns an empty string when
        // the line has too few words.
        c.req.resource = QString::fromUtf8(first.value(1));
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon < 0) continue;
            const QByteArray key = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (key == "content-length") c.length = value.toLongLong();
            if (key == "transfer-encoding" && value.toLower().contains("chunked")) c.chunked = true;
            if (key == "expect" && value.toLower().startsWith("100")) expectContinue = true;
        }
        // Only Send-Document comes chunked: a refusal before the document
        // does not ask for it.
        if (expectContinue && !(c.chunked && m_owner.answerFor(SendDocument).beforeDocument))
            c.socket->write("HTTP/1.1 100 Continue\r\n\r\n");
        if (!c.chunked && c.length == 0) c.bodyDone = true;
    }

    static void readBody(Conn &c)
    {
        if (!c.chunked) {
            // Takes no more than the announced length, so the start of a following request stays
            // in the buffer.
            const qint64 take = qMin<qint64>(c.length - c.body.size(), c.in.size());
            c.body += c.in.left(take);
            c.in.remove(0, take);
            c.bodyDone = c.body.size() >= c.length;
            return;
        }
        // For "5\r\nhello\r\n0\r\n\r\n", the size line sets chunkLeft to 5, the data brings it to
        // 0 and so to -2, the CRLF resets it to -1, and the size 0 ends the body.
        while (!c.bodyDone) {
            if (c.chunkLeft == -1) {
                const qsizetype eol = c.in.indexOf("\r\n");
                if (eol < 0) return;
                // The size is hexadecimal and anything after a semicolon is ignored: "1a;x=y"
                // means 26 bytes.
                const qint64 size = c.in.left(eol).split(';').value(0).trimmed().toLongLong(nullptr, 16);
                if (size == 0) {
                    // The last chunk, then an empty trailer.
                    const qsizetype end = c.in.indexOf("\r\n\r\n", eol);
                    // Nothing has been removed yet, so when the final empty line is still on its
                    // way the same size line is read again on the next call.
                    if (end != eol) return;
                    c.in.remove(0, eol + 4);
                    c.bodyDone = true;
                    return;
                }
                c.in.remove(0, eol + 2);
                c.chunkLeft = size;
            } else if (c.chunkLeft == -2) {
                if (c.in.size() < 2) return;
                c.in.remove(0, 2);
                c.chunkLeft = -1;
            } else {
                const qint64 take = qMin<qint64>(c.chunkLeft, c.in.size());
                if (take == 0) return;
                c.body += c.in.left(take);
                c.in.remove(0, take);
                c.chunkLeft -= take;
                if (c.chunkLeft == 0) c.chunkLeft = -2;
            }
        }
    }

    void respond(Conn &c)
    {
        // Makes the next bytes count as the head of a new request.
        c.inBody = false;
        c.req.document = c.body.mid(c.head.end);
        c.req.complete = c.bodyDone;
        c.req.answered = true;
        Answer a = m_owner.answerFor(c.req.op);
        const QString ownUri = QStringLiteral("/printers/") + m_owner.m_queue;
        // A queue mismatch matters only where the test left the answer at Ok, so a scripted error
        // wins. Comparing the end of the URI leaves its host and port out of the check.
        if (a.status == Ok && (c.req.op == GetPrinterAttributes || c.req.op == CreateJob)
            && !c.req.printerUri.endsWith(ownUri)) {
            a.status = NotFound;
            a.message = QStringLiteral("The printer or class does not exist.");
        }
        int job = c.req.jobId;
        // A refused Create-Job uses up no number. The new number also goes into the record, where
        // a test can match it with the later Send-Document.
        if (c.req.op == CreateJob && a.status == Ok) job = m_owner.nextJobId();
        if (c.req.op == CreateJob) c.req.jobId = job;
        // Recorded before the answer is written, so the request is there once the client's call
        // returns.
        m_owner.record(c.req);

        // The version and request id are copied from the request; a client uses the id to match
        // the response to it.
        QByteArray ipp = c.head.version;
        put16(ipp, a.status);
        put32(ipp, c.head.requestId);
        ipp += TagOperation;
        attr(ipp, TagCharset, "attributes-charset", "utf-8");
        attr(ipp, TagLanguage, "attributes-natural-language", "en");
        if (!a.message.isEmpty()) attr(ipp, TagText, "status-message", a.message.toUtf8());
        // Status codes below 0x0100 mean success. An error answer ends after the operation group.
        if (a.status < 0x0100) {
            const QByteArray uri = QStringLiteral("ipp://127.0.0.1:%1/printers/%2")
                                       .arg(m_server.serverPort())
                                       .arg(m_owner.m_queue)
                                       .toUtf8();
            switch (c.req.op) {
            case GetPrinterAttributes:
                ipp += TagPrinter;
                attr(ipp, TagName, "printer-name", m_owner.m_queue.toUtf8());
                attr(ipp, TagUri, "printer-uri-supported", uri);
                attr(ipp, TagKeyword, "uri-security-supported", "none");
                attr(ipp, TagKeyword, "uri-authentication-supported", "none");
                attr(ipp, TagEnum, "printer-state", int32(3)); // idle
                attr(ipp, TagKeyword, "printer-state-reasons", "none");
                attr(ipp, TagBoolean, "printer-is-accepting-jobs", QByteArray(1, '\1'));
                attr(ipp, TagInteger, "printer-type", int32(0x4)); // a printer, not a class
                attr(ipp, TagMimeType, "document-format-supported", "application/octet-stream");
                attr(ipp, TagMimeType, "document-format-default", "application/octet-stream");
                attr(ipp, TagKeyword, "ipp-versions-supported", "1.1");
                // The empty name makes this a second value of ipp-versions-supported; the loop
                // below extends operations-supported in the same way.
                attr(ipp, TagKeyword, "", "2.0");
                attr(ipp, TagEnum, "operations-supported", int32(PrintJob));
                for (quint32 op : {CreateJob, SendDocument, CancelJob, GetPrinterAttributes})
                    attr(ipp, TagEnum, "", int32(op));
                attr(ipp, TagCharset, "charset-configured", "utf-8");
                attr(ipp, TagLanguage, "natural-language-configured", "en");
                break;
            case CreateJob:
            case SendDocument:
                ipp += TagJob;
                attr(ipp, TagInteger, "job-id", int32(quint32(job)));
                attr(ipp, TagUri, "job-uri", QStringLiteral("ipp://127.0.0.1:%1/jobs/%2").arg(m_server.serverPort()).arg(job).toUtf8());
                attr(ipp, TagEnum, "job-state", int32(3)); // pending
                attr(ipp, TagKeyword, "job-state-reasons", "none");
                break;
            default:
                break;
            }
        }
        ipp += TagEnd;
        // HTTP status 200 is sent even when the IPP status is an error, since the refusal travels
        // inside the body. Content-Length tells the client where the answer ends on the connection
        // that stays open.
        QByteArray http = "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nConnection: Keep-Alive\r\nContent-Length: ";
        http += QByteArray::number(ipp.size()) + "\r\n\r\n" + ipp;
        c.socket->write(http);
    }

    FakeIppPrinter &m_owner;
    QTcpServer m_server;
};

namespace {
// Runs m_start, the event loop and m_stop in turn on the new thread, so what m_start creates can
// also be destroyed there.
class ServeThread : public QThread {
public:
    explicit ServeThread(std::function<quint16()> start) : m_start(std::move(start)) {}
    quint16 waitForPort()
    {
        // Blocks until m_start has returned and m_port is set. run() releases one permit, so this
        // can be called once per thread.
        m_ready.acquire();
        return m_port;
    }

protected:
    void run() override
    {
        m_port = m_start();
        m_ready.release();
        exec();
        m_stop();
    }

public:
    std::function<quint16()> m_start;
    std::function<void()> m_stop;
    QSemaphore m_ready;
    quint16 m_port = 0;
};
} // namespace

FakeIppPrinter::FakeIppPrinter(QString queue) : m_queue(std::move(queue))
{
    // std::function needs copyable lambdas, which a captured unique_ptr would prevent; the
    // shared_ptr around it also lets the start and stop lambdas reach the same worker.
    auto worker = std::make_shared<std::unique_ptr<Worker>>();
    auto *t = new ServeThread([this, worker] {
        *worker = std::make_unique<Worker>(*this);
        return (*worker)->listen();
    });
    t->m_stop = [worker] { worker->reset(); }; // sockets and server go on their own thread
    m_thread.reset(t);
    t->start();
    // After this the server has tried to listen and port() has its final value.
    m_port = t->waitForPort();
}

FakeIppPrinter::~FakeIppPrinter()
{
    // Ends exec(), after which run() destroys the worker. The wait matters because the worker
    // holds a reference to this object and uses its members.
    m_thread->quit();
    m_thread->wait();
}

QString FakeIppPrinter::server() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }

void FakeIppPrinter::answer(Op op, Answer a)
{
    std::lock_guard lock(m_mutex);
    // Replaces any earlier answer for the operation and stays in force until the next call.
    m_answers[op] = std::move(a);
}

FakeIppPrinter::Answer FakeIppPrinter::answerFor(quint16 op) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_answers.find(op);
    // Returns a copy, so the caller works on it without the lock. An operation that was never set
    // up gets a default Answer.
    return it == m_answers.end() ? Answer{} : it->second;
}

void FakeIppPrinter::record(const Request &r)
{
    std::lock_guard lock(m_mutex);
    m_requests.push_back(r);
}

int FakeIppPrinter::nextJobId()
{
    std::lock_guard lock(m_mutex);
    // Counts up before returning: with m_lastJob starting at 100, the first job is 101.
    return ++m_lastJob;
}

std::vector<FakeIppPrinter::Request> FakeIppPrinter::requests() const
{
    std::lock_guard lock(m_mutex);
    // The copy is made under the lock, so the caller can walk through it while new requests are
    // recorded.
    return m_requests;
}

std::vector<FakeIppPrinter::Request> FakeIppPrinter::requestsOf(Op op) const
{
    std::lock_guard lock(m_mutex);
    std::vector<Request> out;
    for (const auto &r : m_requests)
        if (r.op == op) out.push_back(r);
    return out;
}

int FakeIppPrinter::connectionCount() const
{
    std::lock_guard lock(m_mutex);
    return m_connections;
}
