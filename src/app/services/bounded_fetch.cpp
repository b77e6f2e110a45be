/*
 * Runs one GET as a coroutine and cuts it off once it breaks a size or time cap. Handlers on the
 * reply do the watching: each sets a shared flag and aborts, which finishes the reply and resumes
 * the coroutine. What follows the wait turns flags, network error and status into one reason, and
 * a body is handed out only when there is none. The fetch works from the limits it is given; the
 * picture limits are kept process-wide for callers to pass.
 */
#include "services/bounded_fetch.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

#include <qcoro/qcoronetworkreply.h>

#include <memory>

namespace boundedFetch {

namespace {

std::optional<Limits> g_pictureLimits;

} // namespace

Limits pictureLimits() { return g_pictureLimits.value_or(Limits{}); }

void setPictureLimits(std::optional<Limits> limits) { g_pictureLimits = limits; }

QCoro::Task<Result> get(QNetworkAccessManager &nam, QNetworkRequest request, Limits limits)
{
    Result out;
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = nam.get(request);
    // The reply goes with deleteLater: this resumes inside its signal.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owned(reply, [](QNetworkReply *r) { r->deleteLater(); });
    // On the heap because the handlers live as long as the reply, which outlasts this coroutine
    // until its deleteLater runs.
    auto tooLarge = std::make_shared<bool>(false);
    auto timedOut = std::make_shared<bool>(false);
    const qint64 max = limits.maxBytes;
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, tooLarge, max] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > max && !*tooLarge) {
            *tooLarge = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, tooLarge, max](qint64 got, qint64) {
        if (got > max && !*tooLarge) {
            *tooLarge = true;
            reply->abort();
        }
    });
    auto *limit = new QTimer(reply);
    limit->setSingleShot(true);
    QObject::connect(limit, &QTimer::timeout, reply, [reply, timedOut] {
        *timedOut = true;
        reply->abort();
    });
    limit->start(limits.total);
    if (!reply->isFinished()) co_await qCoro(reply).waitForFinished();
    limit->stop();

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The flags are asked first: an abort also leaves an error on the reply, which would hide the
    // cause.
    if (*tooLarge) out.why = QStringLiteral("larger than %1 bytes").arg(max);
    else if (*timedOut) out.why = QStringLiteral("not whole within %1 ms").arg(limits.total.count());
    else if (reply->error() != QNetworkReply::NoError) out.why = reply->errorString();
    else if (status != 0 && status != 200) out.why = QStringLiteral("HTTP %1").arg(status);
    if (!out.why.isEmpty()) co_return out;
    // One byte past the cap settles it: with a cap of 10, a body of 25 reads as 11 and is refused.
    QByteArray body = reply->read(max + 1);
    if (body.size() > max) {
        out.why = QStringLiteral("larger than %1 bytes").arg(max);
        co_return out;
    }
    out.fromCache = reply->attribute(QNetworkRequest::SourceIsFromCacheAttribute).toBool();
    out.headers = reply->rawHeaderPairs();
    out.body = std::move(body);
    co_return out;
}

} // namespace boundedFetch
