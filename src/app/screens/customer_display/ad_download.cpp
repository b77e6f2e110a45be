/*
 * Fetches the list of advertisement images by a form POST, downloads the images and writes them to
 * the advertisement folder. Every image request goes through attemptOnce: downloadImage repeats it
 * with a pause between tries, while fetchOnce makes a single try and drops the reason for a
 * failure. storeAll chains the download, the name derived from the address and the write to disk,
 * one address after another. The options and the console sink are shared by the whole process, so
 * a change to either affects later calls from anywhere.
 */
#include "screens/customer_display/ad_download.h"
#include "model/bounded_json.h"

#include "apis/api_service.h"
#include "helper/app_const.h"
#include "helper/clock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSaveFile>
#include <QUrl>
#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorosignal.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace adDownload {

namespace {

// Empty until setConsoleSink gives it a target; while it is empty, console writes to stdout.
LineSink g_sink;

void console(const QString &line)
{
    if (g_sink) {
        g_sink(line);
        return;
    }
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Characters of the URI's reserved set stay as they are; so do the
// unreserved ones (toPercentEncoding never escapes those).
const QByteArray kReserved = QByteArrayLiteral(";,/?:@&=+$#!'()*[]");

// Waits for a reply without reading it; the caller keeps ownership and checks the error itself.
QCoro::Task<QNetworkReply *> finished(QNetworkReply *reply)
{
    // A reply that has already finished will not emit the signal again, so waiting for it then
    // would never end.
    if (!reply->isFinished()) co_await qCoro(reply, &QNetworkReply::finished);
    co_return reply;
}

} // namespace

Options &options()
{
    static Options o;
    return o;
}

void setConsoleSink(LineSink sink) { g_sink = std::move(sink); }

// The texts are taken by value because the coroutine suspends at the network wait and the caller's
// strings may be gone when it resumes.
QCoro::Task<std::optional<QStringList>> requestAds(QString restUniqueId, QString restId, QString brandId)
{
    FormFields fields(2);
    fields[0].key = QStringLiteral("rest_unique_id");
    fields[0].value = restUniqueId;
    fields[1].key = QStringLiteral("restaurant_id");
    fields[1].value = restId;
    QNetworkRequest req(QUrl(api::address(QStringLiteral("get_ads"))));
    req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    req.setRawHeader("brand-id", brandId.toUtf8());
    req.setTransferTimeout(int(api::transferTimeout().count()));
    // The reply is released with deleteLater because the coroutine can resume from within the
    // reply's own finished signal, where a direct delete would destroy the object that is still
    // emitting.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(api::network().post(req, api::encodeForm(fields)),
                                                                   [](QNetworkReply *r) { r->deleteLater(); });
    QCoro::Task<QNetworkReply *> done = finished(reply.get());
    co_await std::move(done);
    if (reply->error() != QNetworkReply::NoError) co_return std::nullopt;
    const QByteArray body = reply->readAll();
    const Json j = rec::parseBoundedOrDiscarded(std::string_view(body.constData(), size_t(body.size())));
    if (!j.is_array()) co_return std::nullopt;
    QStringList out;
    for (const Json &e : j) {
        // One entry that is not a text rejects the whole list, so a caller never receives a
        // shortened one.
        if (!e.is_string()) co_return std::nullopt;
        out << qs(e.get<std::string>());
    }
    co_return out;
}

namespace {

// One GET; the body, or nothing with the reason in `error` ("" for a
// status other than 200, which fails quietly).
QCoro::Task<std::optional<QByteArray>> attemptOnce(QUrl url, Options opt, std::shared_ptr<QString> error)
{
    // Only web addresses: a file: or qrc: address would copy local files.
    if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) {
        *error = QStringLiteral("not a web address");
        co_return std::nullopt;
    }
    QNetworkRequest req(url);
    // Qt applies this limit to a stretch without any bytes transferred, so a slow download that
    // keeps moving is not cut off by it.
    req.setTransferTimeout(int(opt.firstByteTimeout.count()));
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(api::network().get(req),
                                                                   [](QNetworkReply *r) { r->deleteLater(); });
    QNetworkReply *raw = reply.get();
    // The flag is shared because the connected lambda lives as long as the reply, which
    // deleteLater keeps beyond the end of this coroutine.
    auto tooLarge = std::make_shared<bool>(false);
    // An announced length above the limit aborts the transfer early. When the length is unknown
    // the total is -1, and the count of received bytes decides.
    QObject::connect(raw, &QNetworkReply::downloadProgress, raw, [raw, tooLarge, max = opt.maxBytes](qint64 got, qint64 total) {
        if (!*tooLarge && (got > max || total > max)) {
            *tooLarge = true;
            raw->abort();
        }
    });
    QCoro::Task<QNetworkReply *> done = finished(raw);
    co_await std::move(done);
    const int status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QString tooLargeText = QStringLiteral("larger than %1 bytes").arg(opt.maxBytes);
    // Tested before the status and the error, because the abort above also sets a network error
    // whose text would hide the real reason.
    if (*tooLarge) {
        *error = tooLargeText;
        co_return std::nullopt;
    }
    // Status 0 means that no HTTP answer arrived, so it falls through to the error check, which
    // records the network's own text.
    if (status != 0 && status != 200) co_return std::nullopt;
    if (raw->error() != QNetworkReply::NoError) {
        *error = raw->errorString();
        co_return std::nullopt;
    }
    const QByteArray body = raw->readAll();
    if (body.size() > opt.maxBytes) {
        *error = tooLargeText;
        co_return std::nullopt;
    }
    // An empty body with status 200 counts as a failed try and leaves the reason empty, so nothing
    // is logged for it.
    if (body.isEmpty()) co_return std::nullopt;
    co_return body;
}

QUrl encodedUrl(const QString &address) { return QUrl::fromEncoded(QUrl::toPercentEncoding(address, kReserved)); }

} // namespace

// Returns the first body that arrives. With the default 3 attempts the logged numbers run from 0
// to 2, and each failed try is followed by the pause.
QCoro::Task<std::optional<QByteArray>> downloadImage(QString address)
{
    // A copy, so that changing the shared options during a pause does not alter a download already
    // under way.
    const Options opt = options();
    const QUrl url = encodedUrl(address);
    for (int attempt = 0; attempt < opt.attempts; ++attempt) {
        auto error = std::make_shared<QString>();
        std::optional<QByteArray> body = co_await attemptOnce(url, opt, error);
        if (body) co_return body;
        if (!error->isEmpty())
            console(QStringLiteral("Ad image download retry %1 failed: %2").arg(attempt).arg(*error));
        co_await Clock::current().delay(opt.pause);
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QByteArray>> fetchOnce(QString address)
{
    auto error = std::make_shared<QString>();
    std::optional<QByteArray> body = co_await attemptOnce(encodedUrl(address), options(), error);
    co_return body;
}

// The hash covers the whole address, query included, while the extension comes from the path
// alone: "banner.PNG?v=2" ends in ".png", and "v=3" gives another name with the same ending.
QString adFileName(const QString &address)
{
    static const QStringList known{"png", "jpg", "jpeg", "gif", "webp", "bmp"};
    const QString path = QUrl(address).path();
    const QString suffix = QFileInfo(path.section(QLatin1Char('/'), -1)).suffix().toLower();
    const QString ext = known.contains(suffix) ? suffix : QStringLiteral("img");
    const QByteArray hash = QCryptographicHash::hash(address.toUtf8(), QCryptographicHash::Sha256).toHex().left(32);
    return QString::fromLatin1(hash) + QLatin1Char('.') + ext;
}

// QSaveFile writes to a temporary file and replaces the target at commit, so a throw before that
// leaves an older file of this name untouched.
void storeAd(const QString &folder, const QString &name, const QByteArray &bytes)
{
    QSaveFile file(QDir(folder).filePath(name));
    if (!file.open(QIODevice::WriteOnly)) throw std::runtime_error(file.errorString().toStdString());
    if (file.write(bytes) != bytes.size()) throw std::runtime_error(file.errorString().toStdString());
    if (!file.commit()) throw std::runtime_error(file.errorString().toStdString());
}

// A failed download is logged and the loop goes on, but an exception from the folder or a write
// ends the loop, leaving the remaining addresses unfetched.
QCoro::Task<void> storeAll(QStringList addresses, std::function<bool()> alive)
{
    try {
        const QString folder = AppConst::createAndReturnAdDirectory();
        for (const QString &address : addresses) {
            const std::optional<QByteArray> bytes = co_await downloadImage(address);
            if (alive && !alive()) co_return;
            if (bytes)
                storeAd(folder, adFileName(address), *bytes);
            else
                console(QStringLiteral("Ad image download failed: ") + address);
        }
    } catch (const std::exception &e) {
        console(QStringLiteral("download img error ") + QString::fromUtf8(e.what()));
    }
}

} // namespace adDownload
