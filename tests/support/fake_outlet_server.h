#pragma once
// A real HTTP/1.1 server on 127.0.0.1 (random port) standing in for the
// outlet server. It answers each endpoint ("dashboard/<endpoint>") with a
// canned reply set in code or read from JSON fixture files, and records every
// request whole: method, path, headers in order, raw body bytes, form fields
// in order and multipart parts. A reply can be slow, an error status, an
// HTML page, never come (stall), or be dropped: the connection closed
// without an answer once the request has been read.

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <nlohmann/json.hpp>

#include <deque>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QTcpSocket;

class FakeOutletServer : public QObject {
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;

    struct Reply {
        int status = 200;
        QByteArray body = R"({"success":1})";
        QByteArray contentType = "application/json";
        int delayMs = 0;    // answer after this long (real time)
        bool stall = false; // never answer; the connection stays open
        bool drop = false;  // never answer; the connection is closed

        static Reply json(const Json &v, int status = 200);
        static Reply raw(QByteArray body, int status = 200, QByteArray contentType = "application/json");
        static Reply html(int status, QByteArray page = "<html><body><h1>Not Found</h1></body></html>");
        // A web front's own error page, as nginx writes it (502, 504).
        static Reply gatewayPage(int status);
        // The server's JSON after a notice its back end printed first.
        static Reply afterNotice(const Json &v);
        // Answers that are not the server's: a request that changes something
        // may have been acted on. Named for test messages.
        static std::vector<std::pair<const char *, Reply>> lostAnswers();
        static Reply stalled();
        static Reply dropped();
        Reply slow(int ms) const;
    };

    struct Part {
        QByteArray name;
        QByteArray fileName; // empty for a text part
        QByteArray contentType;
        QByteArray data;
        std::vector<std::pair<QByteArray, QByteArray>> headers;
    };

    struct Request {
        QByteArray method;
        QByteArray target;    // as sent, e.g. /dashboard/rest_list
        QString endpoint;     // the part after /dashboard/
        std::vector<std::pair<QByteArray, QByteArray>> headers; // names lower-cased
        QByteArray body;
        std::vector<std::pair<QString, QString>> form; // for form bodies, in order
        std::vector<Part> parts;                       // for multipart bodies

        bool hasHeader(const QByteArray &name) const;
        QByteArray header(const QByteArray &name) const;
        Json json() const; // the body as JSON (throws when it is not)
        std::vector<QString> formKeys() const;
        QString field(const QString &key) const;
    };

    explicit FakeOutletServer(QObject *parent = nullptr);
    ~FakeOutletServer() override;

    // Listens on 127.0.0.1 on `port` (0: a free one); false when it could not.
    bool start(quint16 port = 0);
    quint16 port() const;
    // "http://127.0.0.1:<port>/", the base address the client is pointed at.
    QString baseUrl() const;
    // Points VELNAPOS_API_BASE here until this server is destroyed.
    void installAsApiBase();

    // The standing reply of an endpoint.
    void setReply(const QString &endpoint, const Reply &reply);
    // Replies used once each, in order, before the standing one.
    void queueReply(const QString &endpoint, const Reply &reply);
    // The reply of endpoints that have none (404 with an HTML page unless set).
    void setDefaultReply(const Reply &reply);
    // Answers requests in code (a reply that depends on the request), asked
    // before the queued and standing replies; nullopt falls through to them.
    using Handler = std::function<std::optional<Reply>(const Request &)>;
    void setHandler(Handler handler) { m_handler = std::move(handler); }
    // The file's bytes as the endpoint's reply (status 200, JSON).
    bool loadFixture(const QString &endpoint, const QString &path);
    // Every <endpoint>.json file of a folder; returns how many were loaded.
    int loadFixtureDir(const QString &dir);

    // A stalled request (by its index in requests()) answered now, or its
    // connection closed without an answer; false when it is not waiting.
    bool release(int requestIndex, const Reply &reply);
    bool dropStalled(int requestIndex);

    const std::vector<Request> &requests() const { return m_requests; }
    std::vector<Request> requestsTo(const QString &endpoint) const;
    // TCP connections accepted so far.
    int connectionCount() const { return m_connections; }
    void clearRequests() { m_requests.clear(); }

signals:
    void requestReceived(int index);

private:
    struct Conn {
        QByteArray buffer;
    };
    void onNewConnection();
    void onReadyRead(QTcpSocket *sock);
    void answer(QTcpSocket *sock, const Reply &reply);
    Reply replyFor(const QString &endpoint);

    QTcpServer m_server;
    QHash<QString, Reply> m_replies;
    QHash<QString, std::deque<Reply>> m_queued;
    Reply m_default;
    Handler m_handler;
    std::vector<Request> m_requests;
    QHash<QTcpSocket *, Conn> m_conns;
    QHash<int, QPointer<QTcpSocket>> m_stalled; // request index -> its connection
    int m_connections = 0;
    bool m_ownsEnv = false;
    QByteArray m_oldEnv;
    bool m_hadOldEnv = false;
};
