#pragma once
// Hands one finished sale of a "client" counter to the master counter on
// the LAN: one short WebSocket connection per sale, a registration, the
// sale, and a wait for the master's result.

#include "model/record_rules.h"
#include "model/send_order_pojo.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>
#include <string>

class RetailLanClient {
public:
    // The master's "retailSaleResult" object, or none when no connection
    // came about or no answer came in time. `uid` is the sale's client_uid:
    // pass the uid of an earlier attempt to retry the same sale (the master
    // answers a repeated uid with its stored result); "" makes a new one,
    // written back so a caller can retry with it. `sent` is set when the
    // sale went out on an open connection: no answer then means the master
    // may have stored it, and only asking again with the same uid tells.
    // `master` works as `uid` does for the master's address: a retry passes
    // the one its first try went to (another master would store the sale a
    // second time); "" takes the configured one, written back.
    static QCoro::Task<std::optional<Json>> sendSale(SendOrderPojo order, QString *uid = nullptr, bool *sent = nullptr,
                                                     QString *master = nullptr);
    // The same with the sale's body (its stored form) as it goes out: an
    // unanswered hand-over is sent again with the very body of its first try.
    static QCoro::Task<std::optional<Json>> sendSaleBody(Json body, QString *uid = nullptr, bool *sent = nullptr,
                                                         QString *master = nullptr);
    // The configured master's WebSocket address, "" when none is set.
    static QString configuredMaster();

    // The master's text as the answer to the sale `uid`: a "retailSaleResult"
    // object naming that uid, read with the nesting cap; none for anything
    // else (another counter's answer, other keys, bad or too deep JSON).
    static std::optional<Json> answerFor(const QString &text, const std::string &uid);

    static QString makeUid();
    static QString localIp();
};
