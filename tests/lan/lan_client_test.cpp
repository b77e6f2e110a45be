// The retail counter's hand-over to a master on 127.0.0.1 that answers with
// hostile texts: nesting deep enough to crash a recursive copy, and a message
// far past any answer's size.

#include "database/key_const.h"
#include "model/send_order_pojo.h"
#include "services/retail_lan_client.h"
#include "support/survives.h"
#include "support/test_env.h"

#include <QHostAddress>
#include <QWebSocket>
#include <QWebSocketServer>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// Answers each sale with `texts`, "%UID%" in them replaced by the sale's
// client_uid; the texts are sent as they are, never built as values here.
class RawMaster {
public:
    RawMaster() : m_server(QStringLiteral("master"), QWebSocketServer::NonSecureMode)
    {
        // One signal may stand for several waiting connections, so the loop takes them until none
        // is left. Each socket's messages go to onMessage together with the socket, so the answer
        // returns on the connection that asked.
        QObject::connect(&m_server, &QWebSocketServer::newConnection, &m_server, [this] {
            while (QWebSocket *s = m_server.nextPendingConnection()) {
                s->setParent(&m_server);
                QObject::connect(s, &QWebSocket::textMessageReceived, s, [this, s](const QString &t) { onMessage(s, t); });
            }
        });
    }
    // Port 0 lets the system pick a free port, so port() means something only after this has
    // succeeded.
    bool start() { return m_server.listen(QHostAddress::LocalHost, 0); }
    quint16 port() const { return m_server.serverPort(); }

    std::vector<std::string> texts;

private:
    void onMessage(QWebSocket *s, const QString &text)
    {
        // Parsing with exceptions off turns malformed text into a discarded value, which
        // is_object() then rejects.
        const Json j = Json::parse(text.toStdString(), nullptr, false);
        if (!j.is_object() || j.value("key", "") != "retailSale") return;
        // The sale travels as JSON text inside the "msg" string, so its client_uid takes a second
        // parse. A message without "msg" reads as an empty object and gives an empty uid.
        const Json inner = Json::parse(j.value("msg", "{}"), nullptr, false);
        const std::string uid = inner.value("client_uid", "");
        // Each text is copied, so the placeholder in `texts` is still there for the next sale.
        for (std::string t : texts) {
            // The search resumes behind the inserted uid, so text that came from the uid is never
            // replaced again. The 5 below is the length of "%UID%".
            for (size_t at = t.find("%UID%"); at != std::string::npos; at = t.find("%UID%", at + uid.size()))
                t.replace(at, 5, uid);
            s->sendTextMessage(QString::fromStdString(t));
        }
    }

    QWebSocketServer m_server;
};

SendOrderPojo sale()
{
    SendOrderPojo o;
    o.orderTime = QStringLiteral("2026-12-14 12:00:00");
    o.orderTimestamp = QStringLiteral("9001");
    o.grandTotal = QStringLiteral("10.00");
    o.totalAmt = QStringLiteral("10.00");
    Order line;
    line.dishid = QStringLiteral("11");
    line.price = QStringLiteral("10.00");
    line.quantity = QStringLiteral("1");
    o.order = std::vector<Order>{line};
    return o;
}

const std::string kGood = R"({"key":"retailSaleResult","client_uid":"%UID%","success":"1","order_no":"M-1","token":"1"})";

// 300,000 levels: some 600 KB, enough to overflow the main thread's stack
// when copied recursively.
std::string deep() { return std::string(300000, '[') + std::string(300000, ']'); }

TEST(LanClientHostile, AHostileAnswerNeitherCrashesTheCounterNorIsTaken)
{
    struct Case {
        const char *name;
        std::vector<std::string> texts;
        const char *orderNo; // of the answer taken; nullptr for none
    };
    const std::string d = deep();
    // In the first two cases both texts go out for one sale, the hostile one first: ending with
    // M-1 shows that it was passed over and the connection still read. The last case has no sound
    // answer to fall back on, so nothing may be taken.
    const std::vector<Case> cases = {
        {"deep member in the sale's own answer, then a sound one",
         {R"({"key":"retailSaleResult","client_uid":"%UID%","success":"1","x":)" + d + "}", kGood}, "M-1"},
        {"deep answer to another counter's sale, then the sound one",
         {R"({"key":"retailSaleResult","client_uid":"other","x":)" + d + "}", kGood}, "M-1"},
        {"an answer of 2 MB", {R"({"key":"retailSaleResult","client_uid":"%UID%","success":"1","order_no":"BIG","pad":")"
                                   + std::string(2 * 1024 * 1024, 'x') + "\"}"},
         nullptr},
    };
    EXPECT_SURVIVES([&] {
        RawMaster master;
        if (!master.start()) return false;
        // The port is known only once the master listens, so the settings are saved after start()
        // and before the first sale.
        KeyConst::saveString("kserver_ip", QStringLiteral("127.0.0.1"));
        KeyConst::saveString("kserver_port", QString::number(master.port()));
        bool ok = true;
        for (const Case &c : cases) {
            // One master serves all cases; its texts are swapped before the sale that triggers
            // them.
            master.texts = c.texts;
            const std::optional<Json> r = testenv::run(RetailLanClient::sendSale(sale()));
            // "none" means no answer was taken and "?" one without an order number, as the deep
            // answers would give; taking the 2 MB one would show as "BIG".
            const std::string got = r ? r->value("order_no", std::string("?")) : std::string("none");
            const std::string want = c.orderNo ? c.orderNo : "none";
            if (got != want) {
                std::fprintf(stderr, "%s: took %s, not %s\n", c.name, got.c_str(), want.c_str());
                // A mismatch is noted and the loop goes on, so one run prints every failing case.
                ok = false;
            }
        }
        return ok;
    });
}

} // namespace
