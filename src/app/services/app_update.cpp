/*
 * Downloads an installer into the temp folder, has its signature checked, launches it and ends the
 * program. Data flows from start() through the reply's signals: the first one runs begin(), which
 * checks the status and opens the file, chunk() writes each piece, and onFinished() closes the
 * file and hands over to install(). m_begun and m_ended mark how far a transfer has come, and a
 * handler that calls begin() or chunk() must look at m_ended before going on. m_attempt lets a
 * coroutine left from an earlier try notice that it is outdated. Listeners read the state after
 * changed().
 */
#include "services/app_update.h"

#include "apis/server_url.h"
#include "helper/app_const.h"
#include "helper/clock.h"
#include "platform/installer_check.h"
#include "platform/installer_launcher.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QVersionNumber>

#include <variant>

namespace {
const QString kCancelled = QStringLiteral("Cancelled by user");
}

QUrl AppUpdater::configuredUrl()
{
    // A variable that is set but empty counts as not set.
    const QString configured = qEnvironmentVariable("VELNAPOS_UPDATE_URL");
    return QUrl(configured.isEmpty() ? QString::fromLatin1(kDefaultUrl) : configured);
}

AppUpdater::Config AppUpdater::defaultConfig(const QString &runningVersion)
{
    Config c;
    c.installerUrl = configuredUrl();
    c.tempDir = QDir::tempPath();
    c.runningVersion = runningVersion;
    return c;
}

// The version is reduced before it is stored, because it becomes part of a file name.
AppUpdater::AppUpdater(QString newVersion, Config config, QObject *parent)
    : QObject(parent), m_version(cleanVersion(newVersion)), m_config(std::move(config))
{
}

AppUpdater::~AppUpdater()
{
    closeClient();
    // Only an unfinished download is still open here. A complete installer was closed in
    // onFinished() and must stay, as it may be running.
    if (m_file.isOpen()) discardFile();
}

// Keeps ASCII letters, digits, dot, underscore and hyphen. Without slashes the name cannot leave
// the temp folder: "2.1.0/../x" becomes "2.1.0..x".
QString AppUpdater::cleanVersion(const QString &version)
{
    QString out;
    for (const QChar c : version) {
        const char16_t u = c.unicode();
        if ((u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '.' || u == '_' ||
            u == '-')
            out += c;
    }
    return out;
}

// Compares number by number, so 2.10.0 is above 2.9.0. An equal version is accepted, which allows
// a reinstall; a text that does not start with a number is refused.
bool AppUpdater::isOfferable(const QString &offered, const QString &running)
{
    const QVersionNumber o = QVersionNumber::fromString(offered);
    if (o.isNull()) return false;
    return QVersionNumber::compare(o, QVersionNumber::fromString(running)) >= 0;
}

// Counts 1024 * 1024 bytes as one MB: 5242880 of 10485760 reads "5.0 MB / 10.0 MB". A total of 0
// means the size is unknown and is left out.
QString AppUpdater::progressText(qint64 received, qint64 total)
{
    auto mb = [](qint64 bytes) { return QString::number(double(bytes) / 1024.0 / 1024.0, 'f', 1); };
    if (total <= 0) return QStringLiteral("Downloading\u2026 ") + mb(received) + QStringLiteral(" MB");
    return QStringLiteral("Downloading\u2026 ") + mb(received) + QStringLiteral(" MB / ") + mb(total) + QStringLiteral(" MB");
}

// Version 2.1.0 gives velnapos_win_2.1.0.exe. begin() and install() both derive the path here, so
// they mean the same file.
QString AppUpdater::installerPath() const
{
    return QDir::toNativeSeparators(
        QDir(m_config.tempDir).filePath(QStringLiteral("velnapos_win_") + m_version + QStringLiteral(".exe")));
}

void AppUpdater::log(const QString &line) { AppConst::printLog(QStringLiteral("[UPDATE] ") + line); }

void AppUpdater::start()
{
    // The stage stays Downloading during the signature check too, so a second call is ignored
    // until the try has failed or the installer was launched.
    if (m_stage == UpdateStage::Downloading) return;
    closeClient();
    // Outdates the coroutines of earlier tries.
    ++m_attempt;
    m_stage = UpdateStage::Downloading;
    m_progress.reset();
    m_error.reset();
    m_status = QStringLiteral("Connecting\u2026");
    m_cancelled = false;
    // Reset before the checks below, since a refused check sets m_ended again through
    // transferError().
    m_begun = m_ended = false;
    m_total = m_received = 0;
    log(QStringLiteral("Download requested  url=") + m_config.installerUrl.toString());
    emit changed();

    if (!isOfferable(m_version, m_config.runningVersion)) {
        const QString why = m_version.isEmpty()
                                ? QStringLiteral("No version to install was offered")
                                : QStringLiteral("Version %1 is older than the running version %2")
                                      .arg(m_version, m_config.runningVersion);
        transferError(why, QStringLiteral("version check"));
        return;
    }
    if (!api::isOpenableServerUrl(m_config.installerUrl.toString(QUrl::FullyEncoded))) {
        transferError(QStringLiteral("The installer address is not an https address"), QStringLiteral("address check"));
        return;
    }
    log(QStringLiteral("Destination: ") + installerPath());

    m_client = std::make_unique<QNetworkAccessManager>();
    QNetworkRequest req(m_config.installerUrl);
    // Bypasses the cache, so an installer replaced under the same address is fetched anew.
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    m_reply = m_client->get(req);
    // Streamed to disk piece by piece; an installer is never held in memory.
    m_reply->setReadBufferSize(kReadBufferBytes);
    connect(m_reply, &QNetworkReply::readyRead, this, &AppUpdater::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &AppUpdater::onFinished);
    (void)watchReply(this, m_attempt, m_config.replyLimit);
}

// Gets a weak pointer and plain values, because the updater may be deleted while the timer runs.
QCoro::Task<void> AppUpdater::watchReply(QPointer<AppUpdater> self, int attempt, std::chrono::milliseconds limit)
{
    co_await Clock::current().delay(limit);
    // If try 1 failed and the user started try 2, the first timer wakes, finds 1 against 2 and
    // leaves the new download alone.
    if (!self || self->m_attempt != attempt || self->m_ended || self->m_begun) co_return;
    // Headers in: the reply has begun; the body has no time limit.
    if (self->m_reply && self->m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) co_return;
    self->transferError(QStringLiteral("No reply from the download server within %1 seconds").arg(limit.count() / 1000),
                        QStringLiteral("waiting for the reply"));
}

// Runs once per try, before the first piece is written, and needs m_reply. It may end the try
// itself.
void AppUpdater::begin()
{
    m_begun = true;
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    const qint64 contentLength = length.isValid() ? length.toLongLong() : -1;
    log(QStringLiteral("HTTP %1  contentLength=%2").arg(status).arg(contentLength));
    // Any other code ends the try, even another success code. No file has been opened in this try
    // yet, so there is none to discard.
    if (status != 200) {
        m_ended = true;
        closeClient();
        fail(QStringLiteral("HTTP ") + QString::number(status));
        return;
    }
    m_status = QStringLiteral("Downloading update\u2026");
    const QString path = installerPath();
    if (QFile::exists(path)) QFile::remove(path); // a failing delete is ignored
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        transferError(QStringLiteral("Cannot write %1: %2").arg(path, m_file.errorString()), QStringLiteral("opening the file"));
        return;
    }
    // A missing length is -1 in the log but 0 from here on, which progressText() and chunk() take
    // as unknown.
    m_total = contentLength > 0 ? contentLength : 0;
    m_received = 0;
    m_lastUpdate = clockNow();
    emit changed();
}

void AppUpdater::onReadyRead()
{
    if (m_ended || !m_reply) return;
    if (!m_begun) {
        begin();
        if (m_ended) return;
    }
    chunk(m_reply->readAll());
}

void AppUpdater::chunk(const QByteArray &bytes)
{
    if (m_cancelled) {
        cancelSeen();
        return;
    }
    // Normal for the last call from onFinished(), when everything was read before.
    if (bytes.isEmpty()) return;
    // A short write, as on a full disk, counts as a failure, so no incomplete file goes on to the
    // check.
    if (m_file.write(bytes) != bytes.size()) {
        transferError(QStringLiteral("Cannot write %1: %2").arg(m_file.fileName(), m_file.errorString()),
                      QStringLiteral("writing the file"));
        return;
    }
    m_received += bytes.size();
    const QDateTime now = clockNow();
    // Limits how often listeners are told; m_received still counts every piece. With 3 of 12 MB
    // the progress is 0.25, with an unknown total it is empty.
    if (m_lastUpdate.msecsTo(now) >= m_config.progressEvery.count()) {
        m_progress = m_total >= 1 ? std::optional<double>(double(m_received) / double(m_total)) : std::nullopt;
        m_status = progressText(m_received, m_total);
        m_lastUpdate = now;
        emit changed();
    }
}

void AppUpdater::onFinished()
{
    if (m_ended || !m_reply) return;
    if (m_cancelled) {
        cancelSeen();
        return;
    }
    const bool hasStatus = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    if (!m_begun) {
        // Without a status the server was never reached and the network error is reported. With
        // one, such as 404, begin() reports the HTTP code instead.
        if (m_reply->error() != QNetworkReply::NoError && !hasStatus) {
            transferError(m_reply->errorString(), QStringLiteral("connecting"));
            return;
        }
        begin();
        if (m_ended) return;
    }
    // Takes what is left in the reply's buffer; this must happen before closeClient() drops the
    // reply.
    chunk(m_reply->readAll());
    if (m_ended) return;
    // A connection that broke midway ends here, and the partial file is removed.
    if (m_reply->error() != QNetworkReply::NoError) {
        transferError(m_reply->errorString(), QStringLiteral("receiving the installer"));
        return;
    }
    m_file.flush();
    // Must be closed before install(), since Windows does not start a program file that is still
    // open for writing.
    m_file.close();
    log(QStringLiteral("Saved %1 bytes").arg(m_received));
    // From now on the reply timer gives up, and cancel() only sets its flag, which install() reads
    // after the check.
    m_ended = true;
    closeClient();
    (void)install(this, m_attempt);
}

QCoro::Task<void> AppUpdater::install(QPointer<AppUpdater> self, int attempt)
{
    const QString path = self->installerPath();
    self->m_status = QStringLiteral("Checking the installer\u2019s signature\u2026");
    emit self->changed();
    const InstallerTrust trust = co_await InstallerCheck::current().verify(path);
    // The updater may have been deleted during the check, so nothing of it may be touched before
    // this test.
    if (!self || self->m_attempt != attempt) co_return;
    if (self->m_cancelled) {
        QFile::remove(path);
        self->fail(kCancelled);
        co_return;
    }
    // Without a positive verdict the file is deleted, so it cannot be started from the temp folder
    // later.
    if (!trust.trusted) {
        QFile::remove(path);
        log(QStringLiteral("Error: the installer is not trusted: ") + trust.detail);
        self->fail(QStringLiteral("The installer is not signed by the VelnaPOS publisher and was removed (%1)")
                       .arg(trust.detail));
        co_return;
    }
    self->m_status = QStringLiteral("Launching installer\u2026");
    emit self->changed();
    // Holds the process id on success or the reason as text on failure.
    const std::variant<qint64, QString> started = InstallerLauncher::current().startDetached(path);
    if (const QString *why = std::get_if<QString>(&started)) {
        log(QStringLiteral("Error: installer launch failed: ") + *why);
        self->fail(QStringLiteral("Installer launch failed: ") + *why);
        co_return;
    }
    log(QStringLiteral("Installer launched  pid=") + QString::number(std::get<qint64>(started)));
    // The cancel flag is not read again after the launch, so a late cancel() no longer stops the
    // exit.
    self->m_stage = UpdateStage::Done;
    self->m_status = QStringLiteral("Installer launched. Closing app\u2026");
    emit self->changed();
    // Copied before the wait, because self may be null afterwards.
    const std::chrono::milliseconds wait = self->m_config.exitDelay;
    co_await Clock::current().delay(wait);
    // The installer runs; the program ends whether or not the screen is still up.
    InstallerLauncher::current().quit(0);
}

void AppUpdater::cancel()
{
    // During the transfer the cancel takes effect at once below; during the signature check the
    // flag alone has to carry it.
    m_cancelled = true;
    log(QStringLiteral("User pressed CANCEL"));
    // Nothing more comes once the client is closed: the cancel is seen now.
    if (m_stage == UpdateStage::Downloading && !m_ended) cancelSeen();
}

void AppUpdater::cancelSeen()
{
    discardFile();
    m_ended = true;
    closeClient();
    fail(kCancelled);
}

// The shared way out for failed checks and transfers: the file goes, the client closes, and
// listeners hear last. The place is only logged; the detail is also shown as the error.
void AppUpdater::transferError(const QString &detail, const QString &where)
{
    log(QStringLiteral("Error: ") + detail);
    log(QStringLiteral("Stack: ") + where);
    discardFile();
    m_ended = true;
    closeClient();
    fail(detail);
}

// Sets all fields before the signal, so a listener sees the finished error state and may call
// start() again.
void AppUpdater::fail(const QString &detail)
{
    m_ended = true;
    m_stage = UpdateStage::Error;
    m_error = detail;
    m_status = QStringLiteral("Update failed");
    emit changed();
}

void AppUpdater::discardFile()
{
    // Closed first because Windows does not delete an open file. The name is empty until begin()
    // has set one.
    if (m_file.isOpen()) m_file.close();
    if (!m_file.fileName().isEmpty()) QFile::remove(m_file.fileName());
}

void AppUpdater::closeClient()
{
    if (m_reply) {
        // Must come before abort(), which emits finished() at once and would re-enter
        // onFinished(). A repeated call finds null pointers and does nothing.
        disconnect(m_reply, nullptr, this, nullptr);
        m_reply->abort();
        m_reply->deleteLater();
        m_reply = nullptr;
    }
    // This may run inside one of the reply's signals: the client goes later.
    if (m_client) m_client.release()->deleteLater();
}
