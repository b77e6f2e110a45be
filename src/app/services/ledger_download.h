#pragma once
// Fetches the wallet ledger PDF that the outlet server generated. Only an
// address on the outlet server itself is fetched (see
// api::isOutletServerFileUrl), redirects are not followed, and a file above
// the size cap is dropped. The file gets a name of our own in a folder of
// its own; the server's file name is never used as a path.

#include <QDate>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

namespace ledgerDownload {

inline constexpr qint64 kMaxBytes = 20 * 1024 * 1024;

struct Result {
    std::optional<QString> path; // the saved file
    QString line;                // what the screen prints: the path or why it failed
};

// <application support>/ledgers
QString folder();
// "ledger_<customer>_<yyyyMMdd>_<yyyyMMdd>.pdf", the customer id reduced to
// letters, digits, "-" and "_"; a second fetch of the same range replaces it.
QString fileName(const QString &customerId, const QDate &from, const QDate &to);

// A plain GET with the platform's certificate checks. Status 200 with a body
// within the cap is written to `path` (the folder is made when missing);
// another status gives "Error code: <status>", a refused address
// "Ledger address refused", a body above the cap "Ledger file too large",
// any other failure "Can not fetch url".
QCoro::Task<Result> download(QString url, QString path, qint64 maxBytes = kMaxBytes);

} // namespace ledgerDownload
