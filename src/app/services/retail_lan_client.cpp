/*
 * Sends one sale over a WebSocket that is opened and given up within the same coroutine. sendSale
 * only turns the order into JSON for sendSaleBody, which goes through opening, registration, a
 * short pause, the sale and the wait for the answer in that order. Its two waits each share a
 * RetailLanWait between socket signals and a timer, and whichever calls finish first decides the
 * outcome. The uid ties the answer to the sale: answerFor lets no other message end the wait.
 */
#include "services/retail_lan_client.h"

#include "helper/clock.h"
#include "database/key_const.h"
#include "model/bounded_json.h"
#include "services/waiter_service.h"

#include <QPointer>
#include <QRandomGenerator>
#include <QUrl>
#include <QWebSocket>
#include <QtDebug>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorowebsocket.h>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;

namespace {

// The master's answers are a few hundred bytes; what comes past this (its
// broadcasts to other peers included) closes the connection unread.
constexpr quint64 kMaxMessageBytes = 1024 * 1024;

} // namespace

QString RetailLanClient::makeUid()
{
    // Milliseconds, an underscore and a random number from 0 to 2147483646, such as
    // 1700000000000_42, so two sales of the same millisecond still very likely differ.
    const qint64 ms = clockNow().toMSecsSinceEpoch();
    const quint32 r = QRandomGenerator::global()->bounded(2147483647u);
    return QString::number(ms) + QLatin1Char('_') + QString::number(r);
}

std::optional<Json> RetailLanClient::answerFor(const QString &text, const std::string &uid)
{
    // Read with the nesting cap: the value is copied and walked later.
    Json j = rec::parseBoundedOrDiscarded(text.toStdString());
    if (!j.is_object()) return std::nullopt;
    if (!j.contains("key") || j["key"] != "retailSaleResult") return std::nullopt;
    if (!j.contains("client_uid") || !j["client_uid"].is_string() || j["client_uid"] != uid) return std::nullopt;
    return j;
}

QString RetailLanClient::localIp() { return WaiterService::getLocalIPv4(); }

// The end of the wait for the master's answer; only the first end counts.
class RetailLanWait : public QObject {
    Q_OBJECT
public:
    std::optional<Json> result;
    bool done = false;
    void finish(std::optional<Json> r)
    {
        // A timer may call this long after the answer came; without the check it would replace the
        // stored result and emit again.
        if (done) return;
        result = std::move(r);
        done = true;
        emit ended();
    }
signals:
    void ended();
};

QString RetailLanClient::configuredMaster()
{
    const QString host = KeyConst::retriveString(QStringLiteral("kserver_ip"));
    if (host.isEmpty()) return {};
    QString port = KeyConst::retriveString(QStringLiteral("kserver_port"));
    if (port.isEmpty()) port = QStringLiteral("80");
    return QStringLiteral("ws://") + host + QLatin1Char(':') + port;
}

QCoro::Task<std::optional<Json>> RetailLanClient::sendSale(SendOrderPojo order, QString *uidOut, bool *sent,
                                                           QString *masterOut)
{
    return sendSaleBody(order.toJson(true), uidOut, sent, masterOut);
}

QCoro::Task<std::optional<Json>> RetailLanClient::sendSaleBody(Json body, QString *uidOut, bool *sent, QString *masterOut)
{
    // Cleared first, so every early return reports an unsent sale. This flag and uidOut are also
    // written after a suspension, so the caller must keep both alive until the task has finished.
    if (sent) *sent = false;
    const QString master = (masterOut && !masterOut->isEmpty()) ? *masterOut : configuredMaster();
    if (master.isEmpty()) co_return std::nullopt;
    if (masterOut) *masterOut = master;

    auto ws = std::make_unique<QWebSocket>();
    ws->setMaxAllowedIncomingMessageSize(kMaxMessageBytes);
    ws->setMaxAllowedIncomingFrameSize(kMaxMessageBytes);
    const QUrl url(master);
    // The connection must come within 6 s on the clock; a refusal or an
    // error ends the wait earlier.
    auto opening = std::make_shared<RetailLanWait>();
    // Receiver of the three opening signals and child of the socket: deleting it cuts them
    // together once the opening is decided.
    QObject *openCtx = new QObject(ws.get());
    QObject::connect(ws.get(), &QWebSocket::connected, openCtx, [opening] { opening->finish(Json(true)); });
    QObject::connect(ws.get(), &QWebSocket::disconnected, openCtx, [opening] { opening->finish(std::nullopt); });
    QObject::connect(ws.get(), qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), openCtx,
                     [opening](QAbstractSocket::SocketError) { opening->finish(std::nullopt); });
    ws->open(url);
    // Not awaited, so it runs beside the opening. The wait comes in as a parameter because the
    // lambda object is gone when the coroutine resumes; the shared pointer keeps it alive even if
    // sendSaleBody has returned by then.
    [](std::shared_ptr<RetailLanWait> w) -> QCoro::Task<void> {
        const std::chrono::milliseconds connectTime = 6s;
        co_await Clock::current().delay(connectTime);
        w->finish(std::nullopt);
    }(opening);
    // If the opening has already ended, its signal is past and waiting for it would never return.
    if (!opening->done) {
        RetailLanWait *w = opening.get();
        co_await qCoro(w, &RetailLanWait::ended);
    }
    delete openCtx;
    if (!opening->result || ws->state() != QAbstractSocket::ConnectedState) {
        const QString why = ws->error() == QAbstractSocket::UnknownSocketError ? QStringLiteral("connection timed out")
                                                                                : ws->errorString();
        qWarning().noquote() << "RetailLanClient connect failed: " + why;
        // Silenced before the abort, so giving up the socket calls no handler. It is deleted
        // later, not here, since this coroutine may be running inside one of the socket's own
        // signals.
        ws->disconnect();
        ws->abort();
        QWebSocket *dead = ws.release();
        dead->deleteLater();
        co_return std::nullopt;
    }

    QString uid = (uidOut && !uidOut->isEmpty()) ? *uidOut : makeUid();
    if (uidOut) *uidOut = uid;
    const QString ip = localIp();
    const QString restId = KeyConst::retriveString(QStringLiteral("rest_id"));
    const QString restUniqId = KeyConst::retriveString(QStringLiteral("rest_uniq_id"));
    const QString userId = KeyConst::signedInUserId();

    auto wait = std::make_shared<RetailLanWait>();
    const std::string uidText = uid.toStdString();
    // Connected before the registration goes out, so neither an early answer nor an early close is
    // missed.
    QObject::connect(ws.get(), &QWebSocket::textMessageReceived, ws.get(), [wait, uidText](const QString &t) {
        if (wait->done) return;
        if (std::optional<Json> answer = answerFor(t, uidText)) wait->finish(std::move(answer));
    });
    QObject::connect(ws.get(), &QWebSocket::disconnected, ws.get(), [wait] { wait->finish(std::nullopt); });
    QObject::connect(ws.get(), qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), ws.get(),
                     [wait](QAbstractSocket::SocketError) { wait->finish(std::nullopt); });

    Json reg = Json::object();
    reg["key"] = "connection";
    reg["device_id"] = uidText;
    reg["rest_id"] = restId.toStdString();
    reg["rest_uniq_id"] = restUniqId.toStdString();
    reg["user_id"] = userId.toStdString();
    reg["user_ip"] = ip.toStdString();
    reg["user_role"] = "retail_client";
    ws->sendTextMessage(QString::fromStdString(reg.dump()));

    // No reply to the registration is awaited, only this pause. If the connection ends during it,
    // the wait is already done and the sale is not sent. The timed waits add up to at most 6 + 0.3
    // + 12 = 18.3 s.
    const std::chrono::milliseconds pause = 300ms;
    co_await Clock::current().delay(pause);

    if (!wait->done) {
        Json inner = Json::object();
        inner["rest_id"] = restId.toStdString();
        inner["rest_uniq_id"] = restUniqId.toStdString();
        inner["client_uid"] = uidText;
        inner["sale"] = body;
        Json sale = Json::object();
        sale["key"] = "retailSale";
        sale["user_ip"] = ip.toStdString();
        sale["device_id"] = uidText;
        // The inner object travels as a string holding JSON, not as a nested object, so the
        // receiver has to parse msg a second time.
        sale["msg"] = inner.dump();
        ws->sendTextMessage(QString::fromStdString(sale.dump()));
        if (sent) *sent = true;

        // At most 12 s on the clock; the answer or the end of the
        // connection ends the wait earlier.
        [](std::shared_ptr<RetailLanWait> w) -> QCoro::Task<void> {
            const std::chrono::milliseconds limit = 12s;
            co_await Clock::current().delay(limit);
            w->finish(std::nullopt);
        }(wait);
        if (!wait->done) {
            RetailLanWait *w = wait.get();
            co_await qCoro(w, &RetailLanWait::ended);
        }
    }

    std::optional<Json> result = wait->result;
    ws->disconnect();
    ws->close();
    QWebSocket *raw = ws.release();
    raw->deleteLater();
    co_return result;
}

#include "retail_lan_client.moc"
