#pragma once
// What a request's reply says beyond its data: a change whose outcome is
// unknown, the texts of the client codes, and why a read was refused.
//
// A request that changes money, stock or a record (every POST but the reads
// onlyReads names) goes on the wire at most once per call, over a connection
// of its own: Qt re-sends a POST whose connection closed before the answer,
// and a server that acted on it and then lost the connection would act
// twice. When such a request may have been read but the server's answer
// did not come (the connection dropped, the time ran out, or what came back
// is not the server's JSON: a gateway's 502 or 504 page, an empty body) the
// outcome is unknown: the call gives unknownOutcome(), still a 102, and the
// caller says so and checks before it lets anyone send again.

#include "apis/api_service.h"
#include "apis/reply_message.h"

class QWidget;

namespace api {

// A 102 for a request that changes something and may have been acted on.
inline Json unknownOutcome() { return Json{{"success", 102}, {"outcome", "unknown"}}; }
bool outcomeUnknown(const Json &reply);
// What the cashier is told of such a request; `what` names the action
// ("The return"), and the check before a retry is the caller's.
QString unknownOutcomeText(const QString &what);
// Whether a POST to endpoint only reads, so Qt may send it again on its own.
bool onlyReads(const QString &endpoint);

// The text of a client code: no network, a change whose outcome is unknown,
// or another failure; empty for any other reply.
QString clientCodeText(const QWidget *ctx, const Json &reply);

// Why the server refused a read, for the screen that shows the refusal in
// place of figures: its own words, else the code it answered with.
inline QString refusalReason(const Json &reply)
{
    const QString said = replyMessage(reply).trimmed();
    if (!said.isEmpty()) return said;
    const QString code = successText(reply);
    if (code.isEmpty()) return QStringLiteral("The server's answer could not be read");
    return QStringLiteral("The server refused it (code %1)").arg(code);
}

} // namespace api
