#pragma once
// The billing terminals of an outlet: listing them, the one bound to this
// PC, creating one and binding one to this PC. Quiet: the callers report
// the outcome.

#include "apis/endpoint.h"
#include "model/login_records.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace terminalAPI {

extern const api::Endpoint kGetTerminals;
extern const api::Endpoint kGetTerminalByDevice;
extern const api::Endpoint kTerminalAdd;
extern const api::Endpoint kTerminalBind;

struct TerminalBindResult {
    std::optional<TerminalPojo> terminal; // nothing when the bind failed
    bool inUse = false;                   // refused: in use on another device
    QString reason;                       // the server's reason, or ""
};

// The "terminals" of the reply, map elements only; empty otherwise.
QCoro::Task<std::vector<TerminalPojo>> getTerminals(QString restaurantId);
// The reply's "terminal" when "success" is 1 (number or text); else nothing.
QCoro::Task<std::optional<TerminalPojo>> getTerminalByDevice(QString deviceId);
QCoro::Task<std::optional<TerminalPojo>> terminalAdd(QString restaurantId, QString deviceId);
QCoro::Task<TerminalBindResult> terminalBind(QString terminalId, QString deviceId);

} // namespace terminalAPI
