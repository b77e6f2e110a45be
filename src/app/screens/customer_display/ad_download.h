#pragma once
// The customer display's advertisements: the "get_ads" request (a form POST
// of its own, not through the API client) and the image downloads, each
// stored in the advertisement folder under a name made from its address.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

namespace adDownload {

struct Options {
    int attempts = 3;
    std::chrono::milliseconds firstByteTimeout{15000};
    std::chrono::milliseconds pause{2000};
    // A body larger than this fails the attempt.
    qint64 maxBytes = 10 * 1024 * 1024;
};

// The options in force (tests shorten nothing: delays go through the Clock).
Options &options();

// Console lines ("download img error", retries); stdout unless a test sets one.
using LineSink = std::function<void(const QString &)>;
void setConsoleSink(LineSink sink);

// The address list, in carousel order; nothing when the request failed or
// the reply is not a JSON array of texts.
QCoro::Task<std::optional<QStringList>> requestAds(QString restUniqueId, QString restId, QString brandId);

// One image with up to `attempts` tries; nothing when every try failed.
QCoro::Task<std::optional<QByteArray>> downloadImage(QString address);

// One try, no pause (the carousel's own copy of an image).
QCoro::Task<std::optional<QByteArray>> fetchOnce(QString address);

// The file name an address is stored under: a hash of the whole address and
// the image's own extension (".img" when it has none we know).
QString adFileName(const QString &address);

// Stores `bytes` under `name` in `folder` (replacing an older file, flushed).
// Throws std::runtime_error when it cannot.
void storeAd(const QString &folder, const QString &name, const QByteArray &bytes);

// Downloads and stores each address in turn. `alive` says whether to go on.
QCoro::Task<void> storeAll(QStringList addresses, std::function<bool()> alive);

} // namespace adDownload
