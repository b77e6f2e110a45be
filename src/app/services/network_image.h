#pragma once
// Pictures the outlet server points to (notice images), loaded over http(s)
// through a disk cache in the program's cache folder, so a picture seen once
// shows again without the network. Decoding runs off the UI thread.

#include <QImage>
#include <QList>
#include <QPair>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkDiskCache;
class QNetworkReply;

class NetworkImageCache {
public:
    static NetworkImageCache &instance();

    // The picture at `url`; none when it is no http(s) address, cannot be
    // fetched or is no picture. A cached copy is used when there is one.
    QCoro::Task<std::optional<QImage>> load(QUrl url);

    // Only these addresses are fetched (a server's text is never read as a
    // local file or resource).
    static bool isFetchable(const QUrl &url);
    // <cache folder>/network_images
    static QString cacheDir();
    static constexpr qint64 kMaxCacheBytes = 50LL * 1024 * 1024;
    static constexpr int kKeepDays = 7;

private:
    QNetworkAccessManager &manager();
    void remember(const QUrl &url, const QList<QPair<QByteArray, QByteArray>> &replyHeaders, const QByteArray &bytes);

    std::unique_ptr<QNetworkAccessManager> m_manager;
    QString m_dir;
};
