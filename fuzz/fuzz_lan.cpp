// The LAN server's message reading: what a staff device, a kitchen display
// or another counter sends (a WebSocket frame or a POST body), and the check
// a retail sale must pass before it is numbered; and the client counter's
// reading of what the master sends back. The first byte gives the
// outlet's money decimals, the rest is the message text.

#include "fuzz_support.h"

#include "database/db_order.h"
#include "model/send_order_pojo.h"
#include "rules/lan_sale_check.h"
#include "services/retail_lan_client.h"
#include "services/waiter_service.h"

#include <QWebSocket>

namespace {

const QString kRestId = QStringLiteral("12");
const QString kRestUniqId = QStringLiteral("u-12-demo");

// The sale inside a retailSale message, read as the server reads it: the
// "msg" member is itself a JSON text holding "sale".
void checkSale(const Json &sale, int decimals)
{
    const QString wrong = LanSaleCheck::problem(sale, decimals);
    if (!wrong.isEmpty()) return;
    // A sale that passed is read as the order the server stores.
    try {
        const SendOrderPojo order = SendOrderPojo::fromJson(sale);
        (void)order.toJson(true).dump();
    } catch (const RecordTypeError &) {
        // Answered "Sale failed on server".
    }
}

// A retail counter's registration: no device model, so no list entry.
QString registration()
{
    Json r = Json::object();
    r["key"] = "connection";
    r["rest_id"] = ss(kRestId);
    r["rest_uniq_id"] = ss(kRestUniqId);
    return qs(r.dump());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::init(argc, argv);
    fuzz::setSetting(QStringLiteral("rest_id"), kRestId);
    fuzz::setSetting(QStringLiteral("rest_uniq_id"), kRestUniqId);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1) return 0;
    const int decimals = int(int8_t(data[0]));
    const std::string_view body = fuzz::bytes(data + 1, size - 1);
    const QString text = QString::fromUtf8(body.data(), qsizetype(body.size()));

    // What the server does with the message from a socket that registered
    // for this outlet (a retail sale is numbered and stored), from one that
    // did not, and as a registration of its own.
    {
        WaiterService svc;
        svc.restId = kRestId;
        svc.restUniqId = kRestUniqId;
        QWebSocket counter;
        svc.connectDevice(registration(), &counter);
        const int64_t rowsBefore = DBOrder::getCount();
        fuzz::run(svc.receiveRequest(text, &counter));
        const int64_t rowsAfter = DBOrder::getCount();
        // A counter that tries a stored sale again is answered, never stored
        // (nor its stock and card balance taken) a second time.
        if (rowsAfter > rowsBefore && !svc.retailResults().empty()) {
            fuzz::run(svc.receiveRequest(text, &counter));
            if (DBOrder::getCount() != rowsAfter) fuzz::fail("a re-sent sale stored twice", text);
        }
        fuzz::run(svc.receiveRequest(text, nullptr));
        QWebSocket other;
        svc.connectDevice(text, &other);
        if (svc.waiters().size() != size_t(svc.waiterIds().size())) fuzz::fail("device list out of step");
        for (const auto &[uid, result] : svc.retailResults()) {
            // A stored sale's answer carries its number.
            if (result.value("success", "") != "1" || !result.contains("order_no"))
                fuzz::fail("a kept sale result without its number", qs(result.dump()));
        }
    }

    // The same text as an answer the client counter waits for: taken only
    // for its own uid, and what is taken can be copied and written out.
    if (const std::optional<Json> answer = RetailLanClient::answerFor(text, "u-1")) {
        if (answer->value("client_uid", "") != "u-1") fuzz::fail("an answer to another sale taken");
        const Json copy = *answer;
        (void)copy.dump();
    }

    const Json msg = fuzz::json(body);
    if (msg.is_discarded()) return 0;
    checkSale(msg, decimals);
    if (!msg.is_object()) return 0;
    if (auto s = msg.find("sale"); s != msg.end()) checkSale(*s, decimals);
    if (auto m = msg.find("msg"); m != msg.end() && m->is_string()) {
        const Json inner = fuzz::json(m->get<std::string>());
        if (inner.is_object())
            if (auto s = inner.find("sale"); s != inner.end()) checkSale(*s, decimals);
    }
    return 0;
}
