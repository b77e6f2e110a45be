/*
 * Turns a web address into a decoded QImage by way of a disk cache. load() filters the address,
 * fetches it through boundedFetch under the picture limits, has remember() give a freshly fetched
 * body a dated cache entry, and decodes the bytes on a worker thread. Fetching and remembering
 * share one network manager and its cache, which manager() sets up on first use. A refused
 * address, a fetch without a body and bytes that do not decode each give an empty optional.
 */
#include "services/network_image.h"

#include "services/bounded_fetch.h"

#include <QDateTime>
#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStandardPaths>
#include <QtDebug>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcoronetworkreply.h>

NetworkImageCache &NetworkImageCache::instance()
{
    static NetworkImageCache cache;
    return cache;
}

QString NetworkImageCache::cacheDir()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)).filePath(QStringLiteral("network_images"));
}

bool NetworkImageCache::isFetchable(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("https") || scheme == QLatin1String("http"));
}

void NetworkImageCache::remember(const QUrl &url, const QList<QPair<QByteArray, QByteArray>> &replyHeaders,
                                 const QByteArray &bytes)
{
    // Pictures without cache headers (most are) would count as expired at
    // once; they are kept for a week instead.
    QAbstractNetworkCache *cache = manager().cache();
    if (!cache) return;
    const QDateTime until = QDateTime::currentDateTimeUtc().addDays(kKeepDays);
    QNetworkCacheMetaData meta = cache->metaData(url);
    // The network stack may have stored this reply already. Then only a missing expiry date is
    // filled in; a date that is there stays, and the body is not written again.
    if (meta.isValid()) {
        if (!meta.expirationDate().isValid()) {
            meta.setExpirationDate(until);
            cache->updateMetaData(meta);
        }
        return;
    }
    meta.setUrl(url);
    meta.setSaveToDisk(true);
    meta.setExpirationDate(until);
    QNetworkCacheMetaData::RawHeaderList headers;
    for (const auto &h : replyHeaders) headers.append(h);
    meta.setRawHeaders(headers);
    QNetworkCacheMetaData::AttributesMap attributes;
    attributes.insert(QNetworkRequest::HttpStatusCodeAttribute, 200);
    meta.setAttributes(attributes);
    // prepare() can decline the entry and return null. insert() completes the entry and takes the
    // device back, so out must not be used or deleted after it.
    if (QIODevice *out = cache->prepare(meta)) {
        out->write(bytes);
        cache->insert(out);
    }
}

QNetworkAccessManager &NetworkImageCache::manager()
{
    // The cache folder follows the environment (a test's own folder).
    if (!m_manager) m_manager = std::make_unique<QNetworkAccessManager>();
    const QString dir = cacheDir();
    // m_dir starts empty, so the first call builds its cache here as well. When the folder
    // changes, setCache() deletes the previous cache, so do not keep a cache pointer across calls
    // of manager().
    if (dir != m_dir) {
        auto *cache = new QNetworkDiskCache(m_manager.get());
        cache->setCacheDirectory(dir);
        cache->setMaximumCacheSize(kMaxCacheBytes);
        m_manager->setCache(cache);
        m_dir = dir;
    }
    return *m_manager;
}

QCoro::Task<std::optional<QImage>> NetworkImageCache::load(QUrl url)
{
    if (!isFetchable(url)) co_return std::nullopt;
    QNetworkRequest req(url);
    // PreferCache answers from an entry without asking the server, but not from an expired one;
    // hence the date set in remember().
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
    const boundedFetch::Limits limits = boundedFetch::pictureLimits();
    const boundedFetch::Result got = co_await boundedFetch::get(manager(), req, limits);
    if (!got.body) {
        qInfo().noquote() << "picture not loaded:" << got.why << url.toString();
        co_return std::nullopt;
    }
    const QByteArray bytes = *got.body;
    if (!got.fromCache) remember(url, got.headers, bytes);
    auto decode = [bytes] { return QImage::fromData(bytes); };
    QFuture<QImage> decoding = QtConcurrent::run(decode);
    QImage image = co_await decoding;
    if (image.isNull()) co_return std::nullopt;
    co_return image;
}
