/*
 * Fills a folder with the pictures of the given items and clears out the rest. The items become a
 * job list shared by a few coroutine lanes, which take jobs by a common index until it runs out.
 * For each job the bytes are fetched with retries and then written under the name derived from the
 * address, and the outcome is counted in the shared summary. The clean-up must come after the last
 * lane has ended, and it goes by the names collected before the first download.
 */
#include "services/item_image_download.h"

#include "apis/api_service.h"
#include "apis/server_url.h"
#include "helper/clock.h"
#include "rules/item_image.h"
#include "rules/outlet_helper.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>
#include <QSet>
#include <QTimer>
#include <qcoro/qcoronetworkreply.h>

#include <memory>

namespace {

struct Job {
    QString address;
    QString name; // "" when the address gives no usable file name
};

struct RunState {
    std::vector<Job> jobs;
    size_t next = 0;
    QString folder;
    ItemImageDownload::Summary summary;
};

QCoro::Task<void> downloadOne(const Job &job, std::shared_ptr<RunState> state)
{
    if (job.name.isEmpty()) {
        api::consoleLine(QStringLiteral("download img error"));
        api::consoleLine(QStringLiteral("no usable file name in ") + job.address);
        ++state->summary.failed;
        co_return;
    }
    const std::optional<QByteArray> bytes = co_await ItemImageDownload::downloadBytes(job.address);
    if (!bytes || bytes->isEmpty()) {
        api::consoleLine(QStringLiteral("Image download failed: ") + job.address);
        ++state->summary.failed;
        co_return;
    }
    const QString path = state->folder + QLatin1Char('/') + job.name;
    // Written beside and renamed over the old file: a failed write keeps it.
    QSaveFile file(path);
    // The chain stops at the first failure, so commit, which does the rename, is reached only
    // after a full write.
    if (!file.open(QIODevice::WriteOnly) || file.write(*bytes) != bytes->size() || !file.commit()) {
        api::consoleLine(QStringLiteral("download img error"));
        api::consoleLine(file.errorString());
        ++state->summary.failed;
        co_return;
    }
    api::consoleLine(QStringLiteral("Saved: %1 (%2 bytes)").arg(path).arg(bytes->size()));
    ++state->summary.saved;
}

// One of the parallel lanes: takes the next picture until none is left.
QCoro::Task<void> lane(std::shared_ptr<RunState> state)
{
    while (state->next < state->jobs.size()) {
        // Taking the job and moving the index happen with no suspension between them, so two lanes
        // can't get the same picture. The copy stays in this frame because downloadOne holds it by
        // reference across its waits.
        const Job job = state->jobs[state->next++];
        co_await downloadOne(job, state);
    }
}

} // namespace

ItemImageDownload::Options &ItemImageDownload::options()
{
    static Options o;
    return o;
}

bool ItemImageDownload::allowedAddress(const QString &address)
{
    // Checks the encoded form, the same one downloadBytes builds its URL from, so what is judged
    // is what is requested.
    return api::isOpenableServerUrl(QString::fromLatin1(OutletHelper::encodeFullAddress(address)));
}

QCoro::Task<ItemImageDownload::Summary> ItemImageDownload::run(std::vector<DishPojo> items, QString folder)
{
    if (!QDir().mkpath(folder)) throw std::runtime_error("cannot create the picture folder " + folder.toStdString());
    auto state = std::make_shared<RunState>();
    state->folder = folder;
    QSet<QString> current;
    for (const DishPojo &d : items) {
        const QString address = d.dishimage.value_or(QString());
        if (address.isEmpty()) {
            ++state->summary.withoutPicture;
            continue;
        }
        const QString name = itemimage::fileName(address);
        // Entered before any download, which is what spares the old file when the new one fails.
        // An address without a usable name still becomes a job, so that it is printed and counted
        // as failed.
        if (!name.isEmpty()) current.insert(name);
        state->jobs.push_back({address, name});
    }
    // With the default of 6, 40 jobs give 6 lanes and 2 jobs give 2. No jobs still give one lane,
    // which ends at once.
    const int lanes = std::max(1, std::min(options().maxInFlight, int(state->jobs.size())));
    std::vector<QCoro::Task<void>> running;
    running.reserve(size_t(lanes));
    // A QCoro task starts running when it is called, so the lanes already overlap here; the loop
    // below only waits for each to end.
    for (int i = 0; i < lanes; ++i) running.push_back(lane(state));
    for (QCoro::Task<void> &t : running) co_await std::move(t);

    // The folder holds the pictures of the current items only; a picture
    // whose new download failed keeps its old file.
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo &f : entries)
        if (!current.contains(f.fileName())) QFile::remove(f.absoluteFilePath());
    co_return state->summary;
}

QCoro::Task<std::optional<QByteArray>> ItemImageDownload::downloadBytes(QString address)
{
    if (!allowedAddress(address)) {
        api::consoleLine(QStringLiteral("Image download refused (not an https address): ") + address);
        co_return std::nullopt;
    }
    // A copy, so all tries of this picture keep the same limits even if the options change during
    // a wait.
    const Options opts = options();
    const QUrl url = QUrl::fromEncoded(OutletHelper::encodeFullAddress(address));
    for (int attempt = 0; attempt < opts.tries; ++attempt) {
        // A fresh client for every try, so a broken connection is not reused.
        // Both go with deleteLater: the loop resumes inside the reply's signal.
        const auto later = [](QObject *o) { o->deleteLater(); };
        std::unique_ptr<QNetworkAccessManager, decltype(later)> nam(new QNetworkAccessManager, later);
        QNetworkRequest req(url);
        req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        std::unique_ptr<QNetworkReply, decltype(later)> reply(nam->get(req), later);
        bool timedOut = false, tooLarge = false;
        QTimer limit;
        limit.setSingleShot(true);
        QNetworkReply *r = reply.get();
        QObject::connect(&limit, &QTimer::timeout, r, [&timedOut, r] {
            timedOut = true;
            r->abort();
        });
        // The limit runs while connecting, again from the request sent, and
        // stops at the head: reading the body has no limit but the size cap.
        QObject::connect(r, &QNetworkReply::requestSent, &limit, [&limit, ms = opts.headLimit] { limit.start(ms); });
        // Having the timer as context ties this handler to the current try: the timer goes with
        // the loop body, and the connection with it, so the reply, which lives on until
        // deleteLater, can't reach the flags afterwards.
        QObject::connect(r, &QNetworkReply::metaDataChanged, &limit, [&limit, &tooLarge, r, max = opts.maxBytes] {
            limit.stop();
            const QVariant length = r->header(QNetworkRequest::ContentLengthHeader);
            if (length.isValid() && length.toLongLong() > max) {
                tooLarge = true;
                r->abort();
            }
        });
        // Catches a body that announced no length, or a wrong one, by counting what has arrived.
        QObject::connect(r, &QNetworkReply::downloadProgress, &limit, [&tooLarge, r, max = opts.maxBytes](qint64 got, qint64) {
            if (got > max && !tooLarge) {
                tooLarge = true;
                r->abort();
            }
        });
        limit.start(opts.headLimit);
        co_await r;
        limit.stop();

        // Gives up at once instead of using up the remaining tries.
        if (tooLarge) {
            api::consoleLine(QStringLiteral("Image download failed: larger than %1 bytes: %2").arg(opts.maxBytes).arg(address));
            co_return std::nullopt;
        }
        const QVariant status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        QString why;
        // The order picks the most telling reason. A 404 also sets a reply error but is reported
        // as HTTP 404; the error text is used when no status came, or when a 200 broke off during
        // the body.
        if (timedOut) why = QStringLiteral("no answer within %1 ms").arg(opts.headLimit.count());
        else if (r->error() != QNetworkReply::NoError && !status.isValid()) why = r->errorString();
        else if (status.toInt() != 200) why = QStringLiteral("HTTP %1").arg(status.toInt());
        else if (r->error() != QNetworkReply::NoError) why = r->errorString();
        else {
            QByteArray body = r->readAll();
            if (!body.isEmpty()) co_return body;
            why = QStringLiteral("empty body");
        }
        api::consoleLine(QStringLiteral("Image download retry %1 failed: %2").arg(attempt).arg(why));
        // Also runs after the last try: at the defaults, a picture that fails three times spends 6
        // seconds in pauses, and its lane waits with it.
        co_await Clock::current().delay(opts.retryPause);
    }
    co_return std::nullopt;
}
