#pragma once
// A GET of something the outlet's data points to (a picture): a reply that
// announces or brings more than its size cap, or is not whole within its
// time cap, is stopped, so no address can fill memory or hold a request
// open for good.

#include <QByteArray>
#include <QNetworkRequest>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

class QNetworkAccessManager;

namespace boundedFetch {

struct Limits {
    qint64 maxBytes = 10 * 1024 * 1024;
    std::chrono::milliseconds total = std::chrono::seconds(60); // from the request to the last byte
};

struct Result {
    std::optional<QByteArray> body; // none on any failure
    bool fromCache = false;
    QString why; // the failure, for the log
    QList<QPair<QByteArray, QByteArray>> headers;
};

// The pictures of the notice board, of cart lines and of the image dialog.
Limits pictureLimits();
// Tests make them small; nullopt restores the defaults.
void setPictureLimits(std::optional<Limits> limits);

QCoro::Task<Result> get(QNetworkAccessManager &nam, QNetworkRequest request, Limits limits);

} // namespace boundedFetch
