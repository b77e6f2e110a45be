/*
 * Runs further windows as child processes and talks to them over a local socket. createWindow()
 * starts the child with the server's name and a token in its environment; the child's
 * SubWindowChannel connects back and sends a hello, which onReadyRead() matches to a Window
 * record. Messages then go out as length-prefixed frames and come back as acks, which
 * sendMessage() counts. A window ends in forget(), whether its process exited, failed to start or
 * was closed. Coroutines look up their window again after a wait, because it may be gone by then.
 */
#include "platform/multi_window.h"

#include <QCoreApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPointer>
#include <QRandomGenerator>
#include <QTimer>
#include <QVariant>
#include <QtEndian>
#include <qcoro/qcorosignal.h>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace multiwindow {

QByteArray frame(const QString &text)
{
    // The length counts UTF-8 bytes, not characters: "é" becomes 00 00 00 02 C3 A9.
    const QByteArray body = text.toUtf8();
    QByteArray out(4, '\0');
    qToBigEndian<quint32>(quint32(body.size()), out.data());
    return out + body;
}

QList<QString> takeFrames(QByteArray &buffer)
{
    QList<QString> out;
    while (buffer.size() >= 4) {
        const quint32 len = qFromBigEndian<quint32>(buffer.constData());
        // An incomplete frame stays in the buffer for the next read: with a length of 5 and only 3
        // bytes behind it, nothing is taken.
        if (quint32(buffer.size() - 4) < len) break;
        out << QString::fromUtf8(buffer.constData() + 4, qsizetype(len));
        buffer.remove(0, 4 + qsizetype(len));
    }
    return out;
}

} // namespace multiwindow

namespace {

MultiWindow *g_installed = nullptr;

// Has to match what ensureServer() sets on the listening side: a name in Linux's abstract
// namespace cannot be reached through a socket file.
QLocalSocket::SocketOptions socketOptions()
{
#ifdef Q_OS_LINUX
    return QLocalSocket::AbstractNamespaceOption;
#else
    return QLocalSocket::NoOptions;
#endif
}

QString userTag()
{
#ifdef Q_OS_UNIX
    return QString::number(::getuid());
#else
    return qEnvironmentVariable("USERNAME");
#endif
}

// Stands between channelChanged and one waiting coroutine. QCoro's signal
// wait resumes through a queued call; two emissions before it runs queue two
// calls, and the second would resume a wait that has ended. A relay per wait
// takes its queued calls with it when it goes.
class ChangeRelay : public QObject {
    Q_OBJECT
signals:
    void changed();
};

// Resumes on a change of any window, so callers must test their own condition again in a loop.
QCoro::Task<void> nextChange(ProcessMultiWindow *layer)
{
    auto relay = std::make_unique<ChangeRelay>();
    QObject::connect(layer, &ProcessMultiWindow::channelChanged, relay.get(), &ChangeRelay::changed);
    co_await qCoro(relay.get(), &ChangeRelay::changed);
}

const QString kHello = QStringLiteral("hello ");
const QString kAck = QStringLiteral("ack");

} // namespace

MultiWindow &MultiWindow::current()
{
    if (g_installed) return *g_installed;
    // Parented to the application object, which destroys the layer and, through its destructor,
    // ends the child processes.
    static ProcessMultiWindow *real = new ProcessMultiWindow(QString(), qApp);
    return *real;
}

void MultiWindow::install(MultiWindow *layer) { g_installed = layer; }

// ---------------------------------------------------------------------------

struct ProcessMultiWindow::Window {
    QProcess *process = nullptr;
    QString token;
    // Null until a hello has been accepted, and null again once the socket object is deleted.
    QPointer<QLocalSocket> socket;
    qint64 sent = 0;  // messages written
    // Acks carry no number. They arrive in sending order, so a count of n means the first n
    // messages were taken.
    qint64 acked = 0; // acknowledgements read
    bool ended = false;
};

ProcessMultiWindow::ProcessMultiWindow(QString program, QObject *parent)
    : MultiWindow(parent), m_program(std::move(program))
{
}

ProcessMultiWindow::~ProcessMultiWindow()
{
    // Windows do not outlive the main window's layer.
    for (Window *w : std::as_const(m_windows)) {
        // Cut first: waitForFinished() can emit finished, and forget() would then change m_windows
        // while this loop runs over it.
        w->process->disconnect(this);
        if (w->process->state() != QProcess::NotRunning) {
            w->process->terminate();
            if (!w->process->waitForFinished(2000)) w->process->kill();
        }
        delete w;
    }
}

bool ProcessMultiWindow::ensureServer()
{
    // The server starts with the first window and is kept for later ones. The process id in its
    // name keeps two running instances of the program apart.
    if (m_server && m_server->isListening()) return true;
    if (!m_server) {
        m_server = new QLocalServer(this);
#ifdef Q_OS_LINUX
        m_server->setSocketOptions(QLocalServer::AbstractNamespaceOption);
#else
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
#endif
        connect(m_server, &QLocalServer::newConnection, this, &ProcessMultiWindow::onNewConnection);
    }
    const QString name = QStringLiteral("velnaposretail-%1-windows-%2")
                             .arg(userTag())
                             .arg(QCoreApplication::applicationPid());
    if (!m_server->listen(name)) {
        qWarning().noquote() << "multi_window: cannot listen on" << name << m_server->errorString();
        return false;
    }
    return true;
}

QCoro::Task<std::optional<int>> ProcessMultiWindow::createWindow(QString arguments)
{
    if (!ensureServer()) co_return std::nullopt;
    // Ids are not reused, and a failed start uses one up: if window 1 fails to start, the next one
    // is 2.
    const int id = ++m_lastId;
    auto *w = new Window;
    w->process = new QProcess(this);
    w->token = QString::number(QRandomGenerator::system()->generate64(), 16);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kServerEnv), m_server->serverName());
    env.insert(QString::fromLatin1(kTokenEnv), w->token);
    w->process->setProcessEnvironment(env);
    w->process->setProcessChannelMode(QProcess::ForwardedChannels);
    // Recorded before the start, so that an early exit or a hello finds its window.
    m_windows.insert(id, w);
    m_order << id;

    QPointer<ProcessMultiWindow> self(this);
    connect(w->process, &QProcess::finished, this, [this, id] { forget(id); });

    const QString program = m_program.isEmpty() ? QCoreApplication::applicationFilePath() : m_program;
    // The finished handler can run forget() during the wait below, which deletes w and schedules
    // the process for deletion. From here on the coroutine therefore uses this guarded pointer and
    // not w.
    QPointer<QProcess> process(w->process);
    QStringList args;
    args << QString::fromLatin1("multi_window") << QString::number(id) << arguments;
    w->process->start(program, args);
    // Started, or failed to: the state leaves Starting either way.
    while (process && process->state() == QProcess::Starting) {
        co_await qCoro(process.data(), &QProcess::stateChanged);
        if (!self) co_return std::nullopt;
    }
    // A child that has already exited when this resumes counts as not started.
    const bool started = process && process->state() == QProcess::Running;
    if (!self) co_return std::nullopt;
    if (!started) {
        qWarning().noquote() << "multi_window: cannot start" << program
                             << (process ? process->errorString() : QString());
        // QProcess emits no finished signal when a program fails to start, so the record is
        // removed here. If forget() has already run for this id, the call does nothing.
        forget(id);
        co_return std::nullopt;
    }
    co_return id;
}

QList<int> ProcessMultiWindow::subWindowIds() const { return m_order; }

QCoro::Task<bool> ProcessMultiWindow::sendMessage(int windowId, QString text)
{
    QPointer<ProcessMultiWindow> self(this);
    // The window may still be starting: wait for its channel or its end.
    while (true) {
        // Looked up afresh on each pass, because forget() deletes the record while this coroutine
        // waits.
        Window *w = m_windows.value(windowId);
        if (!w || w->ended) co_return false;
        if (w->socket) break;
        co_await nextChange(this);
        if (!self) co_return false;
    }
    Window *w = m_windows.value(windowId);
    w->socket->write(multiwindow::frame(text));
    // The message's place in the count: after two earlier messages this one is 3, and it is done
    // when acked reaches 3, even if several senders wait at once.
    const qint64 mine = ++w->sent;
    while (true) {
        w = m_windows.value(windowId);
        if (!w || w->ended || !w->socket) co_return false;
        if (w->acked >= mine) co_return true;
        co_await nextChange(this);
        if (!self) co_return false;
    }
}

void ProcessMultiWindow::onNewConnection()
{
    // One signal may stand for several pending connections, so all of them are taken.
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        // Id 0 marks a connection that has not said hello yet; real ids start at 1.
        socket->setProperty("velnaWindowId", 0);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            // Read when the signal fires, not captured, because the id is set only after the hello
            // is accepted.
            const int id = socket->property("velnaWindowId").toInt();
            socket->deleteLater();
            if (id) emit channelChanged(id);
        });
    }
}

void ProcessMultiWindow::onReadyRead(QLocalSocket *socket)
{
    // The rest of an incomplete frame is kept as a property of the socket, so each connection has
    // its own buffer.
    QByteArray buffer = socket->property("velnaBuffer").toByteArray() + socket->readAll();
    const QList<QString> frames = multiwindow::takeFrames(buffer);
    socket->setProperty("velnaBuffer", buffer);
    for (const QString &f : frames) {
        int id = socket->property("velnaWindowId").toInt();
        if (id == 0) {
            // The first frame names the window and carries its token.
            const QStringList parts = f.startsWith(kHello) ? f.mid(kHello.size()).split(' ') : QStringList();
            bool ok = false;
            const int claimed = parts.size() == 2 ? parts[0].toInt(&ok) : 0;
            Window *w = ok ? m_windows.value(claimed) : nullptr;
            // The claim must name a known window that has no socket yet and carry that window's
            // token; otherwise the connection is dropped along with its remaining frames. parts[1]
            // exists whenever w is set, because ok becomes true only with exactly two parts.
            if (!w || w->socket || w->token != parts[1]) {
                socket->disconnectFromServer();
                return;
            }
            w->socket = socket;
            socket->setProperty("velnaWindowId", claimed);
            // Wakes a sendMessage() that was called before the child had connected.
            emit channelChanged(claimed);
        } else if (f == kAck) {
            if (Window *w = m_windows.value(id)) {
                ++w->acked;
                emit channelChanged(id);
            }
        }
    }
}

void ProcessMultiWindow::closeWindow(int windowId)
{
    Window *w = m_windows.value(windowId);
    if (!w) return;
    QProcess *process = w->process;
    // forget() is called directly below, so the finished signal must no longer lead to it.
    process->disconnect(this);
    // With w->process null, forget() leaves the QProcess alone. Its destructor would kill a child
    // that is still running, before terminate() had a chance to work.
    if (process->state() != QProcess::NotRunning) {
        // Gone from the list at once; the process object goes once it has ended.
        w->process = nullptr;
        connect(process, &QProcess::finished, process, &QObject::deleteLater);
        process->terminate();
        QPointer<QProcess> p(process);
        // The process is the timer's context object, so the timer is dropped if the process object
        // is deleted first.
        QTimer::singleShot(2000, process, [p] {
            if (p && p->state() != QProcess::NotRunning) p->kill();
        });
    }
    // Emits windowClosed before returning, while the process may still be shutting down.
    forget(windowId);
}

void ProcessMultiWindow::forget(int windowId)
{
    // Taking the record out first makes a second call for the same id a no-op, so windowClosed
    // goes out once per window. The signals come last, when slots and woken senders no longer find
    // the window.
    Window *w = m_windows.take(windowId);
    if (!w) return;
    m_order.removeAll(windowId);
    w->ended = true;
    if (w->socket) w->socket->disconnectFromServer();
    if (w->process) w->process->deleteLater();
    delete w;
    emit channelChanged(windowId);
    emit windowClosed(windowId);
}

// ---------------------------------------------------------------------------

SubWindowChannel::SubWindowChannel(int windowId, QObject *parent) : QObject(parent), m_id(windowId) {}

SubWindowChannel::~SubWindowChannel() = default;

bool SubWindowChannel::open()
{
    const QString server = qEnvironmentVariable(ProcessMultiWindow::kServerEnv);
    if (server.isEmpty()) return false;
    if (!m_socket) {
        m_socket = new QLocalSocket(this);
        m_socket->setSocketOptions(socketOptions());
        connect(m_socket, &QLocalSocket::readyRead, this, &SubWindowChannel::onReadyRead);
        connect(m_socket, &QLocalSocket::disconnected, this, &SubWindowChannel::hostGone);
    }
    m_socket->connectToServer(server);
    // A local connect completes at once or not at all.
    if (!m_socket->waitForConnected(0) && m_socket->state() != QLocalSocket::ConnectedState) {
        qWarning().noquote() << "multi_window: no channel to the main window:" << m_socket->errorString();
        return false;
    }
    // Must be the first frame, because the host reads the first frame of a connection as the hello
    // and drops the connection if it is anything else.
    m_socket->write(multiwindow::frame(
        kHello + QString::number(m_id) + ' ' + qEnvironmentVariable(ProcessMultiWindow::kTokenEnv)));
    return true;
}

bool SubWindowChannel::isOpen() const { return m_socket && m_socket->state() == QLocalSocket::ConnectedState; }

void SubWindowChannel::onReadyRead()
{
    m_buffer += m_socket->readAll();
    // A slot of messageReceived may delete this object, so self is checked before m_socket is
    // touched again.
    QPointer<SubWindowChannel> self(this);
    for (const QString &text : multiwindow::takeFrames(m_buffer)) {
        emit messageReceived(text);
        if (!self || !m_socket) return;
        // One ack for each frame, even when several came in a single read, because the host counts
        // them.
        m_socket->write(multiwindow::frame(kAck));
    }
}

#include "multi_window.moc"
