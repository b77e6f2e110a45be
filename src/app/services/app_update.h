#pragma once
// Replacing the installed program with a newer Windows build: the installer
// is streamed into the temporary folder, its signature checked against the
// pinned publisher certificate, started as a process of its own, and the
// program ends so that it can replace its files.
//
// The installer's address is VELNAPOS_UPDATE_URL (default: the maker's
// download address); it must be https (plain http only to 127.0.0.1 while
// the outlet server is there too, for tests and the demo).

#include <QDateTime>
#include <QFile>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

enum class UpdateStage { Idle, Downloading, Done, Error };

class AppUpdater : public QObject {
    Q_OBJECT
public:
    struct Config {
        QUrl installerUrl;
        QString tempDir;
        QString runningVersion;
        std::chrono::milliseconds replyLimit{30000};   // for the reply to begin
        std::chrono::milliseconds progressEvery{120};  // redraws while receiving
        std::chrono::milliseconds exitDelay{800};      // after the installer started
    };
    static constexpr qint64 kReadBufferBytes = 256 * 1024;
    static constexpr const char *kDefaultUrl = "https://download.velnapos.com/windows/velnapos_setup.exe";
    static QUrl configuredUrl();
    static Config defaultConfig(const QString &runningVersion);

    AppUpdater(QString newVersion, Config config, QObject *parent = nullptr);
    // Closes the client: a running transfer is aborted and reports nothing.
    ~AppUpdater() override;

    UpdateStage stage() const { return m_stage; }
    std::optional<double> progress() const { return m_progress; }
    QString statusText() const { return m_status; }
    std::optional<QString> errorText() const { return m_error; }
    // The offered version with every character but [0-9A-Za-z._-] removed.
    QString version() const { return m_version; }
    QString installerPath() const;

    // "DOWNLOAD & UPDATE" and "RETRY"; nothing while downloading.
    void start();
    // "CANCEL".
    void cancel();

    static QString cleanVersion(const QString &version);
    // Whether `offered` may be installed over `running`: it reads as a
    // version (numeric parts first) and is not older.
    static bool isOfferable(const QString &offered, const QString &running);
    // "Downloading… 150.0 MB / 300.0 MB", or without the total when it is 0.
    static QString progressText(qint64 received, qint64 total);

signals:
    // The state changed: redraw.
    void changed();

private:
    void begin();
    void onReadyRead();
    void onFinished();
    void chunk(const QByteArray &bytes);
    static QCoro::Task<void> install(QPointer<AppUpdater> self, int attempt);
    static QCoro::Task<void> watchReply(QPointer<AppUpdater> self, int attempt, std::chrono::milliseconds limit);
    void fail(const QString &detail);
    void transferError(const QString &detail, const QString &where);
    void cancelSeen();
    void closeClient();
    void discardFile();
    static void log(const QString &line);

    QString m_version;
    Config m_config;
    UpdateStage m_stage = UpdateStage::Idle;
    std::optional<double> m_progress;
    QString m_status;
    std::optional<QString> m_error;
    bool m_cancelled = false;

    std::unique_ptr<QNetworkAccessManager> m_client;
    QPointer<QNetworkReply> m_reply;
    QFile m_file;
    bool m_begun = false;
    bool m_ended = false;
    int m_attempt = 0;
    qint64 m_total = 0;
    qint64 m_received = 0;
    QDateTime m_lastUpdate;
};
