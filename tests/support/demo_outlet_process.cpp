/*
 * Runs the outlet program as a child process, gathers its stdout and stderr as text, and sends
 * blocking HTTP requests to the address it printed. start() has to succeed before the rest is
 * useful: it is where m_baseUrl gets its value, and both send() and installAsApiBase() build on
 * that. The signal handlers set up in the constructor fill m_out, which start() searches for the
 * address. The request methods shape a body and pass it to send(). The destructor stops the child
 * and puts changed environment variables back.
 */
#include "support/demo_outlet_process.h"

#include "support/test_env.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QUrl>

DemoOutletProcess::Json DemoOutletProcess::Response::json() const
{
    // With exceptions turned off, an empty body or an HTML error page gives a discarded value
    // instead of a throw.
    return Json::parse(body.toStdString(), nullptr, false);
}

QString DemoOutletProcess::binary()
{
    const QByteArray env = qgetenv("VELNA_DEMO_OUTLET");
    if (!env.isEmpty()) return QString::fromLocal8Bit(env);
    return QStringLiteral(VELNA_DEMO_OUTLET_BINARY);
}

DemoOutletProcess::DemoOutletProcess(QStringList extraArgs, QString dataDir)
    : m_args(std::move(extraArgs)), m_dataDir(std::move(dataDir))
{
    if (m_dataDir.isEmpty()) {
        // m_tmp is declared before m_proc and so is destroyed after it: the folder outlasts the
        // process that uses it.
        m_tmp = std::make_unique<QTemporaryDir>();
        m_dataDir = m_tmp->path();
    }
    m_proc.setProcessChannelMode(QProcess::SeparateChannels);
    QObject::connect(&m_proc, &QProcess::readyReadStandardOutput,
                     [this] { m_out += QString::fromUtf8(m_proc.readAllStandardOutput()); });
    QObject::connect(&m_proc, &QProcess::readyReadStandardError,
                     [this] { m_err += QString::fromUtf8(m_proc.readAllStandardError()); });
}

DemoOutletProcess::~DemoOutletProcess()
{
    // Stopped here, not by the member destructors: m_out and m_err would be destroyed before
    // m_proc, while its handlers still append to them.
    stop();
    if (m_ownsEnv) {
        if (m_hadOldEnv) qputenv("VELNAPOS_API_BASE", m_oldEnv);
        else qunsetenv("VELNAPOS_API_BASE");
    }
    if (m_ownsSocketEnv) {
        if (m_hadOldSocketEnv) qputenv("VELNAPOS_SOCKET_URL", m_oldSocketEnv);
        else qunsetenv("VELNAPOS_SOCKET_URL");
    }
}

bool DemoOutletProcess::start(int timeoutMs)
{
    QStringList args{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data"), m_dataDir};
    args += m_args;
    m_proc.start(binary(), args);
    // The timeout applies to each of the two waits, so a slow start can take up to about twice
    // timeoutMs.
    if (!m_proc.waitForStarted(timeoutMs)) return false;
    static const QRegularExpression listening(QStringLiteral("listening on (http://127\\.0\\.0\\.1:\\d+/)"));
    const bool up = testenv::waitUntil(
        [&] {
            const auto m = listening.match(m_out);
            if (m.hasMatch()) m_baseUrl = m.captured(1);
            // An exit of the child also ends the wait, so a failed launch is reported at once; the
            // empty m_baseUrl then makes start() return false.
            return m.hasMatch() || m_proc.state() != QProcess::Running;
        },
        timeoutMs);
    return up && !m_baseUrl.isEmpty();
}

void DemoOutletProcess::stop()
{
    if (m_proc.state() == QProcess::NotRunning) return;
    m_proc.terminate();
    // terminate() is a request the program may ignore, so kill() follows after five seconds.
    if (!m_proc.waitForFinished(5000)) {
        m_proc.kill();
        m_proc.waitForFinished(5000);
    }
}

QString DemoOutletProcess::errors() const { return m_err; }

void DemoOutletProcess::installAsApiBase()
{
    // The old value is saved on the first call alone; a second call would otherwise save this
    // object's own URL as the value to restore.
    if (!m_ownsEnv) {
        m_hadOldEnv = qEnvironmentVariableIsSet("VELNAPOS_API_BASE");
        m_oldEnv = qgetenv("VELNAPOS_API_BASE");
        m_ownsEnv = true;
    }
    qputenv("VELNAPOS_API_BASE", m_baseUrl.toUtf8());
    // It serves no notification socket: keep the program off the cloud one.
    if (!m_ownsSocketEnv) {
        m_hadOldSocketEnv = qEnvironmentVariableIsSet("VELNAPOS_SOCKET_URL");
        m_oldSocketEnv = qgetenv("VELNAPOS_SOCKET_URL");
        m_ownsSocketEnv = true;
    }
    qputenv("VELNAPOS_SOCKET_URL", m_baseUrl.toUtf8());
}

DemoOutletProcess::Response DemoOutletProcess::send(const QString &method, const QString &path, const QByteArray &body,
                                                    const QByteArray &contentType, int timeoutMs)
{
    static QNetworkAccessManager *nam = new QNetworkAccessManager;
    // The base ends in a slash, so paths are given without a leading one.
    QNetworkRequest req(QUrl(m_baseUrl + path));
    if (!contentType.isEmpty()) req.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    QNetworkReply *reply = nam->sendCustomRequest(req, method.toLatin1(), body);
    Response out;
    if (testenv::waitUntil([&] { return reply->isFinished(); }, timeoutMs)) {
        // Without an HTTP reply the attribute is invalid and toInt() gives 0, the same status a
        // timeout leaves.
        out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        out.body = reply->readAll();
    } else {
        reply->abort();
    }
    reply->deleteLater();
    return out;
}

DemoOutletProcess::Response DemoOutletProcess::get(const QString &path, int timeoutMs)
{
    return send(QStringLiteral("GET"), path, {}, {}, timeoutMs);
}

DemoOutletProcess::Response DemoOutletProcess::post(const QString &endpoint,
                                                    const std::vector<std::pair<QString, QString>> &fields,
                                                    int timeoutMs)
{
    QByteArray body;
    for (const auto &f : fields) {
        // Fields ("a", "1 2") and ("b", "x&y") become a=1%202&b=x%26y. The "=" is written even for
        // an empty field, so the body is non-empty after the first pair.
        if (!body.isEmpty()) body += '&';
        body += QUrl::toPercentEncoding(f.first) + '=' + QUrl::toPercentEncoding(f.second);
    }
    return send(QStringLiteral("POST"), QStringLiteral("dashboard/") + endpoint, body,
                "application/x-www-form-urlencoded", timeoutMs);
}

DemoOutletProcess::Response DemoOutletProcess::postJson(const QString &endpoint, const Json &body, int timeoutMs)
{
    return send(QStringLiteral("POST"), QStringLiteral("dashboard/") + endpoint, QByteArray::fromStdString(body.dump()),
                "application/json", timeoutMs);
}
