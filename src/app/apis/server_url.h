#pragma once
// Addresses that the server hands back for the program to open (a report
// file, an invoice page). Only an https address is opened; against a test or
// demo server on 127.0.0.1 (base address http://127.0.0.1...), its own
// http://127.0.0.1 addresses are allowed too. Anything else (javascript:,
// file:, plain http to elsewhere, a bare path) is refused.

#include <QString>

namespace api {

bool isOpenableServerUrl(const QString &url);
// The address when it may be opened, else the empty text.
QString openableServerUrl(const QString &url);
// A file the program fetches itself from the outlet server: https on the
// host of the base address only (against a base on http://127.0.0.1, that
// address and port).
bool isOutletServerFileUrl(const QString &url);

} // namespace api
