#pragma once
// A LAN master counter for the sale roads: a WebSocket server on 127.0.0.1
// that takes a client's registration and sale and answers each sale with a
// "retailSaleResult" built from `answer` (or stays silent).

#include "model/record_rules.h"

#include <QHostAddress>
#include <QObject>
#include <QWebSocket>
#include <QWebSocketServer>

#include <vector>

class FakeLanMaster : public QObject {
public:
    FakeLanMaster() : m_server(QStringLiteral("master"), QWebSocketServer::NonSecureMode)
    {
        QObject::connect(&m_server, &QWebSocketServer::newConnection, this, [this] {
            while (QWebSocket *s = m_server.nextPendingConnection()) {
                s->setParent(this);
                QObject::connect(s, &QWebSocket::textMessageReceived, this,
                                 [this, s](const QString &t) { onMessage(s, t); });
            }
        });
    }

    bool start() { return m_server.listen(QHostAddress::LocalHost, 0); }
    void stop() { m_server.close(); }
    bool listening() const { return m_server.isListening(); }
    quint16 port() const { return m_server.serverPort(); }

    Json answer = Json::object(); // members of the result besides "key" and "client_uid"
    bool silent = false;
    int registrations = 0;
    std::vector<Json> sales;          // the "sale" of each hand-over
    std::vector<std::string> uids;    // its client_uid

private:
    void onMessage(QWebSocket *s, const QString &text)
    {
        const Json j = Json::parse(text.toStdString(), nullptr, false);
        if (!j.is_object()) return;
        if (j.value("key", "") == "connection") {
            ++registrations;
            return;
        }
        if (j.value("key", "") != "retailSale") return;
        const Json inner = Json::parse(j.value("msg", "{}"), nullptr, false);
        sales.push_back(inner.value("sale", Json::object()));
        uids.push_back(inner.value("client_uid", ""));
        if (silent) return;
        Json r = Json::object();
        r["key"] = "retailSaleResult";
        r["client_uid"] = inner.value("client_uid", "");
        for (auto it = answer.begin(); it != answer.end(); ++it) r[it.key()] = it.value();
        s->sendTextMessage(QString::fromStdString(r.dump()));
    }

    QWebSocketServer m_server;
};
