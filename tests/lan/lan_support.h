#pragma once
// Helpers of the LAN server suites: a recording WebSocket peer, a device
// registration and a plain HTTP request, all on 127.0.0.1.

#include "model/record_rules.h"
#include "support/test_env.h"

#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringList>
#include <QWebSocket>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace lantest {

// A WebSocket peer that records what it gets.
struct Peer {
    QWebSocket ws;
    QStringList got;
    bool closed = false;
    int closeCode = -1;

    // A browser sends its page's origin; native devices send none.
    explicit Peer(quint16 port, const QString &origin = {}, bool waitOpen = true) : ws(origin)
    {
        QObject::connect(&ws, &QWebSocket::textMessageReceived, [this](const QString &t) { got << t; });
        QObject::connect(&ws, &QWebSocket::disconnected, [this] {
            closed = true;
            closeCode = int(ws.closeCode());
        });
        ws.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port)));
        if (waitOpen) {
            EXPECT_TRUE(testenv::waitUntil([this] { return ws.state() == QAbstractSocket::ConnectedState; }));
        }
    }
    void send(const Json &j) { ws.sendTextMessage(QString::fromStdString(j.dump())); }
    // The first received object with this key (and, when given, client_ip).
    std::optional<Json> find(const std::string &key, const std::string &clientIp = {}) const
    {
        for (const QString &t : got) {
            Json j = Json::parse(t.toStdString(), nullptr, false);
            if (!j.is_object() || j.value("key", "") != key) continue;
            if (!clientIp.empty() && j.value("client_ip", "") != clientIp) continue;
            return j;
        }
        return std::nullopt;
    }
};

inline Json registration(const std::string &deviceId, const std::string &restId = "204")
{
    Json j = Json::object();
    j["key"] = "connection";
    j["device_model"] = "Android";
    j["device_id"] = deviceId;
    j["rest_id"] = restId;
    j["rest_uniq_id"] = "ABC123";
    j["user_ip"] = "ip-" + deviceId;
    return j;
}

// A kitchen display's registration as the page sends it: no outlet identity.
inline Json displayRegistration(const std::string &deviceId, const std::string &pin)
{
    Json j = registration(deviceId);
    j.erase("rest_id");
    j.erase("rest_uniq_id");
    j["device_model"] = "Browser";
    j["pin"] = pin;
    return j;
}

// A sound sale message from device `uid` (stored when its sender is trusted);
// `stamped` gives the sale its own order time stamp, so two are never one.
inline Json saleMessage(const std::string &uid, bool stamped = false)
{
    Json line = Json::object();
    line["dishid"] = "11";
    line["price"] = "10.00";
    line["quantity"] = "1";
    Json sale = Json::object();
    sale["order"] = Json::array({line});
    sale["grand_total"] = "10.00";
    sale["total_amt"] = "10.00";
    sale["order_time"] = "2026-12-14 12:00:00";
    if (stamped) sale["order_timestamp"] = uid;
    Json inner = Json::object();
    inner["rest_id"] = "204";
    inner["rest_uniq_id"] = "ABC123";
    inner["client_uid"] = uid;
    inner["sale"] = sale;
    Json msg = Json::object();
    msg["key"] = "retailSale";
    msg["user_ip"] = "ip-" + uid;
    msg["device_id"] = uid;
    msg["msg"] = inner.dump();
    return msg;
}

struct Http {
    int status = 0;
    QByteArray body;
    QByteArray header(const char *name) const { return headers.value(QByteArray(name).toLower()); }
    QHash<QByteArray, QByteArray> headers;
};

inline Http http(const QByteArray &verb, const QString &url, const QByteArray &body = {})
{
    QNetworkAccessManager nam;
    QNetworkRequest req{QUrl(url)};
    req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    QNetworkReply *reply = nam.sendCustomRequest(req, verb, body);
    EXPECT_TRUE(testenv::waitUntil([reply] { return reply->isFinished(); }));
    Http r;
    r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    r.body = reply->readAll();
    for (const auto &h : reply->rawHeaderPairs()) r.headers.insert(h.first.toLower(), h.second);
    reply->deleteLater();
    return r;
}

// A connection check posted over HTTP: answered in the reply, to the one
// who asked, with this address.
inline bool postedCheckAnswered(const QString &base, const std::string &ip)
{
    Json body = Json::object();
    body["key"] = "check_connection";
    body["ip"] = ip;
    const Http r = http("POST", base, QByteArray::fromStdString(body.dump()));
    const Json answer = Json::parse(r.body.toStdString(), nullptr, false);
    return r.status == 200 && answer.is_object() && answer.value("key", "") == "checkConnectionResult"
           && answer.value("client_ip", "") == ip;
}

} // namespace lantest
