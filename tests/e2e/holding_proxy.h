#pragma once
// An HTTP relay between the program and the demo outlet (127.0.0.1, a free
// port). It passes every request and answer through unchanged and notes the
// endpoint of each request. Armed, it stops at the next order upload
// ("take_away_order_add"): before the outlet has it, or once the outlet has
// stored it and answered, with that answer kept from the program. The
// `onHeld` callback runs at that moment (the kill test kills the program
// there), and the connection is dropped.

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>
#include <vector>

class HoldingProxy : public QObject {
public:
    enum class Hold {
        None,
        BeforeOutlet, // the outlet never sees the held upload
        AnswerKept,   // the outlet stores it; its answer never comes back
    };

    HoldingProxy(QString upstreamHost, quint16 upstreamPort);
    ~HoldingProxy() override;

    bool start();
    QString baseUrl() const;

    // Stops at the next order upload in the given way; `onHeld` is called once.
    void arm(Hold how, std::function<void()> onHeld);
    void disarm();
    bool armed() const { return m_hold != Hold::None; }

    // Endpoints of the requests relayed so far ("dashboard/<name>" without
    // the "dashboard/"), in arrival order; the held one included.
    const std::vector<QString> &endpoints() const { return m_endpoints; }
    // Bodies of the order uploads that reached the outlet.
    const std::vector<QByteArray> &uploads() const { return m_uploads; }

private:
    struct Link {
        QTcpSocket *client = nullptr;
        QTcpSocket *upstream = nullptr;
        QByteArray fromClient;
        QByteArray fromUpstream;
        bool holdingAnswer = false;
        bool closing = false;
    };

    void onNewConnection();
    void onClientData(Link *l);
    void onUpstreamData(Link *l);
    void fire(Link *l);
    void drop(Link *l);

    QString m_host;
    quint16 m_port;
    QTcpServer m_server;
    std::vector<Link *> m_links;
    Hold m_hold = Hold::None;
    std::function<void()> m_onHeld;
    std::vector<QString> m_endpoints;
    std::vector<QByteArray> m_uploads;
};
