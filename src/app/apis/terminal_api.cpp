/*
 * Sends quiet requests about terminals and turns the replies into records, so callers never handle
 * raw JSON. Lookup, add and bind share terminalOf, which reduces a refusal or a record that fails
 * conversion to an empty optional; bind then goes back to the same reply for the cause. The list
 * does its own unpacking and does not look at "success".
 */
#include "apis/terminal_api.h"

using namespace api;

namespace terminalAPI {

const Endpoint kGetTerminals{"get_terminals", Via::PostHeader, {arg("restaurant_id")}, Check::Quiet};
const Endpoint kGetTerminalByDevice{"get_terminal_by_device", Via::PostHeader, {arg("device_id")}, Check::Quiet};
const Endpoint kTerminalAdd{"terminal_add", Via::PostHeader, {arg("restaurant_id"), arg("device_id")},
                            Check::Quiet};
const Endpoint kTerminalBind{"terminal_bind", Via::PostHeader, {arg("terminal_id"), arg("device_id")},
                             Check::Quiet};

namespace {

// A member's text form ("1" for 1 and "1"); empty when absent.
QString memberText(const Json &reply, const char *key)
{
    // The key is tested first because a const Json must not be indexed by an absent key.
    if (!reply.is_object() || !reply.contains(key)) return {};
    return rec::textForm(reply[key]);
}

std::optional<TerminalPojo> terminalOf(const Json &reply)
{
    // Client codes such as 101 and 102 stop here, before any record is read.
    if (memberText(reply, "success") != QLatin1String("1")) return std::nullopt;
    const Json &t = reply["terminal"];
    if (!t.is_object()) return std::nullopt;
    try {
        return TerminalPojo::fromJson(t);
    } catch (const RecordTypeError &e) {
        consoleLine(QStringLiteral("error"));
        consoleLine(QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

} // namespace

QCoro::Task<std::vector<TerminalPojo>> getTerminals(QString restaurantId)
{
    const Json reply = co_await call(kGetTerminals, nullptr, Args().set("restaurant_id", restaurantId));
    std::vector<TerminalPojo> out;
    // A failed request and an outlet without terminals both end as an empty list.
    if (!reply.is_object() || !reply.contains("terminals") || !reply["terminals"].is_array()) co_return out;
    for (const Json &e : reply["terminals"]) {
        if (!e.is_object()) continue;
        // The try sits inside the loop so that a bad record costs only itself: of three entries
        // with the second failing, the first and third are returned in order.
        try {
            out.push_back(TerminalPojo::fromJson(e));
        } catch (const RecordTypeError &err) {
            consoleLine(QStringLiteral("error"));
            consoleLine(QString::fromUtf8(err.what()));
        }
    }
    co_return out;
}

QCoro::Task<std::optional<TerminalPojo>> getTerminalByDevice(QString deviceId)
{
    co_return terminalOf(co_await call(kGetTerminalByDevice, nullptr, Args().set("device_id", deviceId)));
}

QCoro::Task<std::optional<TerminalPojo>> terminalAdd(QString restaurantId, QString deviceId)
{
    co_return terminalOf(co_await call(kTerminalAdd, nullptr,
                                       Args().set("restaurant_id", restaurantId).set("device_id", deviceId)));
}

QCoro::Task<TerminalBindResult> terminalBind(QString terminalId, QString deviceId)
{
    const Json reply =
        co_await call(kTerminalBind, nullptr, Args().set("terminal_id", terminalId).set("device_id", deviceId));
    TerminalBindResult r;
    r.terminal = terminalOf(reply);
    // A bound terminal leaves inUse false and reason empty; the reply's message and reason are
    // read only when there is none.
    if (r.terminal) co_return r;
    r.inUse = memberText(reply, "message") == QLatin1String("in_use");
    // A null reason is treated like an absent one, which keeps the text empty.
    if (reply.is_object() && reply.contains("reason") && !reply["reason"].is_null())
        r.reason = rec::textForm(reply["reason"]);
    co_return r;
}

} // namespace terminalAPI
