#pragma once
// The demo outlet program (tools/demo-outlet) run as a child process on a
// free port of 127.0.0.1, with its own data folder, and a small blocking
// HTTP client for tests that talk to it directly.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <nlohmann/json.hpp>

#include <memory>
#include <utility>
#include <vector>

class DemoOutletProcess {
public:
    using Json = nlohmann::ordered_json;

    struct Response {
        int status = 0; // 0: no HTTP reply
        QByteArray body;
        Json json() const; // discarded value when the body is not JSON
    };

    // The built program (VELNA_DEMO_OUTLET overrides the path baked in).
    static QString binary();

    // `dataDir` empty: a temporary folder removed with this object.
    explicit DemoOutletProcess(QStringList extraArgs = {}, QString dataDir = {});
    ~DemoOutletProcess();

    // Starts the program and waits for its "listening" line.
    bool start(int timeoutMs = 30000);
    void stop();
    bool running() const { return m_proc.state() == QProcess::Running; }

    QString baseUrl() const { return m_baseUrl; } // "http://127.0.0.1:<port>/"
    QString dataDir() const { return m_dataDir; }
    QString output() const { return m_out; }
    QString errors() const; // what it wrote to stderr so far
    // Points VELNAPOS_API_BASE (and VELNAPOS_SOCKET_URL) here while this lives.
    void installAsApiBase();

    Response get(const QString &path, int timeoutMs = 30000);
    // A form POST to dashboard/<endpoint>, fields in the given order.
    Response post(const QString &endpoint, const std::vector<std::pair<QString, QString>> &fields,
                  int timeoutMs = 30000);
    Response postJson(const QString &endpoint, const Json &body, int timeoutMs = 30000);

private:
    Response send(const QString &method, const QString &path, const QByteArray &body, const QByteArray &contentType,
                  int timeoutMs);

    QStringList m_args;
    std::unique_ptr<QTemporaryDir> m_tmp;
    QString m_dataDir;
    QProcess m_proc;
    QString m_out;
    QString m_err;
    QString m_baseUrl;
    bool m_ownsEnv = false;
    QByteArray m_oldEnv;
    bool m_hadOldEnv = false;
    bool m_ownsSocketEnv = false;
    QByteArray m_oldSocketEnv;
    bool m_hadOldSocketEnv = false;
};
