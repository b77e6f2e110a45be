/*
 * Fetches one file over HTTP into memory and writes it to disk when the whole body has stayed
 * within the cap. folder() and fileName() supply the parts of a target path, but download() writes
 * to whatever path it is handed. Outcomes come back in Result: path is set on success alone, while
 * line holds a text either way.
 */
#include "services/ledger_download.h"

#include "apis/server_url.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <qcoro/qcoronetworkreply.h>

#include <memory>

namespace ledgerDownload {

namespace {
constexpr int kTimeoutMs = 60000;
}

QString folder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(QStringLiteral("ledgers"));
}

QString fileName(const QString &customerId, const QDate &from, const QDate &to)
{
    // The ASCII test is needed because isLetterOrNumber() also accepts letters of other scripts.
    // Dots, slashes and spaces drop out, so "../C 7" becomes "C7" and adds no path step.
    QString id;
    for (const QChar c : customerId)
        if ((c.isLetterOrNumber() && c.unicode() < 128) || c == QLatin1Char('-') || c == QLatin1Char('_')) id += c;
    if (id.isEmpty()) id = QStringLiteral("customer");
    id = id.left(40);
    const QString day = QStringLiteral("yyyyMMdd");
    return QStringLiteral("ledger_%1_%2_%3.pdf").arg(id, from.toString(day), to.toString(day));
}

QCoro::Task<Result> download(QString url, QString path, qint64 maxBytes)
{
    Result r;
    if (!api::isOutletServerFileUrl(url)) {
        r.line = QStringLiteral("Ledger address refused");
        co_return r;
    }
    const auto later = [](QObject *o) {
        if (o) o->deleteLater();
    };
    // Released with deleteLater because the coroutine can resume inside a signal of the reply,
    // where a direct delete would destroy the object in the middle of its own call.
    std::unique_ptr<QNetworkAccessManager, decltype(later)> nam(new QNetworkAccessManager, later);
    QNetworkRequest req{QUrl(url)};
    // A redirect then arrives as a plain status, so a 302 ends as "Error code: 302".
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    std::unique_ptr<QNetworkReply, decltype(later)> reply(nam->get(req), later);
    QNetworkReply *rp = reply.get();
    QByteArray body;
    bool tooLarge = false;
    QObject::connect(rp, &QNetworkReply::metaDataChanged, rp, [rp, maxBytes, &tooLarge] {
        const QVariant length = rp->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > maxBytes) {
            tooLarge = true;
            rp->abort();
        }
    });
    // The length header can be missing, so arriving bytes are counted too: with a cap of 100,
    // chunks of 60 and 50 make 110 and abort the transfer.
    QObject::connect(rp, &QNetworkReply::readyRead, rp, [rp, maxBytes, &body, &tooLarge] {
        if (tooLarge) return;
        body += rp->readAll();
        if (body.size() > maxBytes) {
            tooLarge = true;
            body.clear();
            rp->abort();
        }
    });
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, rp, [rp] { rp->abort(); });
    limit.start(kTimeoutMs);
    if (!rp->isFinished()) co_await rp;
    limit.stop();
    // Tested before the status, since an oversized reply may already carry a 200 when it is
    // aborted.
    if (tooLarge) {
        r.line = QStringLiteral("Ledger file too large");
        co_return r;
    }
    const QVariant status = rp->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        r.line = QStringLiteral("Can not fetch url");
        co_return r;
    }
    if (status.toInt() != 200) {
        r.line = QStringLiteral("Error code: ") + QString::number(status.toInt());
        co_return r;
    }
    body += rp->readAll();
    if (body.size() > maxBytes) {
        r.line = QStringLiteral("Ledger file too large");
        co_return r;
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile replaces the target only on commit(), so a failed write leaves an earlier file of
    // that name in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(body) != body.size() || !file.commit()) {
        r.line = QStringLiteral("Can not fetch url");
        co_return r;
    }
    r.path = path;
    r.line = path;
    co_return r;
}

} // namespace ledgerDownload
