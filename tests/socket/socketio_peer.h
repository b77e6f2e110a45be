#pragma once
// Drives tests/support/socketio_server.py (a real python-socketio server on
// 127.0.0.1): starts it on a port, reads what it reports, sends it commands.

#include "model/record_rules.h"
#include "support/test_env.h"

#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QUrl>

#include <vector>

#include <csignal>
#include <sys/types.h>

class SocketIoPeer {
public:
    ~SocketIoPeer() { kill(); }

    static quint16 freePort()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        return probe.serverPort();
    }

    // Starts (or restarts) the server; true once it listens.
    bool start(quint16 port, double pingInterval = 25, double pingTimeout = 20)
    {
        kill();
        m_port = port;
        m_proc = std::make_unique<QProcess>();
        m_proc->setProcessChannelMode(QProcess::SeparateChannels);
        m_proc->setProcessEnvironment(QProcessEnvironment::systemEnvironment());
        // Debian's interpreter carries python3-socketio.
        const QString python =
            QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3") : QStringLiteral("python3");
        m_proc->start(python, {testenv::supportFile(QStringLiteral("socketio_server.py")), QStringLiteral("--port"),
                               QString::number(port), QStringLiteral("--ping-interval"), QString::number(pingInterval),
                               QStringLiteral("--ping-timeout"), QString::number(pingTimeout)});
        const bool up = testenv::waitUntil([&] { return count("listening") > 0 || failed(); }, 15000);
        if (!up || failed()) {
            ADD_FAILURE() << "socket.io server did not start: " << m_proc->readAllStandardError().toStdString();
            return false;
        }
        return true;
    }

    // Ends the server at once (no goodbye to the clients beyond the kernel's).
    void kill()
    {
        if (!m_proc) return;
        resume();
        m_proc->kill();
        m_proc->waitForFinished(5000);
        m_proc.reset();
        m_log.clear();
        m_partial.clear();
    }

    // Freezes the server (it keeps its sockets but answers nothing) and
    // lets it go on.
    void pause() { if (m_proc) ::kill(pid_t(m_proc->processId()), SIGSTOP); }
    void resume() { if (m_proc) ::kill(pid_t(m_proc->processId()), SIGCONT); }

    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port)); }
    quint16 port() const { return m_port; }

    void send(const Json &cmd)
    {
        if (m_proc) m_proc->write(QByteArray::fromStdString(cmd.dump() + "\n"));
    }
    // Emits an event with one text argument (the JSON text of payload) to
    // a room, or to everyone when room is empty.
    void emitText(const QString &event, const QString &text, const QString &room = {})
    {
        Json cmd = {{"cmd", "emit"}, {"event", ss(event)}, {"args", Json::array({ss(text)})}};
        if (!room.isEmpty()) cmd["room"] = ss(room);
        send(cmd);
    }
    void emitArgs(const QString &event, const Json &args, const QString &room = {})
    {
        Json cmd = {{"cmd", "emit"}, {"event", ss(event)}, {"args", args}};
        if (!room.isEmpty()) cmd["room"] = ss(room);
        send(cmd);
    }

    // Everything the server reported, in order (reads what is waiting).
    const std::vector<Json> &log()
    {
        if (m_proc) {
            m_partial += m_proc->readAllStandardOutput();
            int nl;
            while ((nl = m_partial.indexOf('\n')) >= 0) {
                const QByteArray line = m_partial.left(nl);
                m_partial.remove(0, nl + 1);
                if (!line.trimmed().isEmpty()) m_log.push_back(Json::parse(line.toStdString()));
            }
        }
        return m_log;
    }
    int count(const char *type)
    {
        int n = 0;
        for (const Json &e : log())
            if (e.value("type", "") == type) ++n;
        return n;
    }
    // The events of that name the clients sent, in order.
    std::vector<Json> events(const char *name)
    {
        std::vector<Json> out;
        for (const Json &e : log())
            if (e.value("type", "") == "event" && e.value("name", "") == name) out.push_back(e);
        return out;
    }
    std::vector<Json> ofType(const char *type)
    {
        std::vector<Json> out;
        for (const Json &e : log())
            if (e.value("type", "") == type) out.push_back(e);
        return out;
    }

private:
    bool failed() const { return !m_proc || m_proc->state() == QProcess::NotRunning; }

    std::unique_ptr<QProcess> m_proc;
    quint16 m_port = 0;
    QByteArray m_partial;
    std::vector<Json> m_log;
};
