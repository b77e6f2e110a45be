/*
 * Sends receipt bytes to a printer over TCP without blocking the event loop, as each wait is a
 * coroutine suspension. connect() makes a new socket, send() only queues bytes in it, and flush()
 * follows them through Qt's buffer and then the system's send queue until the printer has
 * acknowledged them. close() waits only for Qt's buffer, so a caller that must know the printer
 * took the whole receipt has to await flush() first. The object must outlive every pending wait,
 * because the coroutines use its socket and error text.
 */
#include "platform/printer_transport.h"

#include <qcoro/qcoroabstractsocket.h>
#include <qcoro/qcoroiodevice.h>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

#include <QTimer>

#ifdef Q_OS_LINUX
#include <linux/sockios.h>
#include <sys/ioctl.h>
#endif

namespace {

// Bytes handed to the system that the printer has not yet acknowledged;
// 0 where the system cannot say.
qint64 unacknowledged(const QTcpSocket &s)
{
#ifdef Q_OS_LINUX
    int n = 0;
    // For TCP this request counts the bytes in the send queue, both unsent and unacknowledged. A
    // closed socket has descriptor -1 and counts as 0, which is why flush() also checks the state.
    if (s.socketDescriptor() >= 0 && ::ioctl(int(s.socketDescriptor()), SIOCOUTQ, &n) == 0) return n;
#else
    Q_UNUSED(s);
#endif
    return 0;
}

} // namespace

NetworkPrinterConnection::NetworkPrinterConnection() = default;

NetworkPrinterConnection::~NetworkPrinterConnection()
{
    // Drops the connection at once along with bytes still queued in it; await close() first to let
    // them leave.
    if (m_socket) m_socket->abort();
}

QCoro::Task<NetworkPrinterConnection::Result> NetworkPrinterConnection::connect(QString host, quint16 port,
                                                                               std::chrono::milliseconds limit)
{
    // A new socket for each attempt, so no error or state is carried over; an earlier connection
    // of this object ends here.
    m_socket = std::make_unique<QTcpSocket>();
    m_error.clear();
    QTcpSocket *s = m_socket.get();
    // Whichever comes first: connected, an error (refused at once on a
    // closed port) or the time limit.
    QTimer wake, limitTimer;
    wake.setSingleShot(true);
    limitTimer.setSingleShot(true);
    bool settled = false;
    // Only the first of the three signals counts; later ones find settled already true.
    auto settle = [&] {
        if (settled) return;
        settled = true;
        // The zero timer turns the three signals into one that can be awaited, and resumes the
        // coroutine from the event loop rather than inside a socket signal.
        wake.start(0);
    };
    QObject::connect(s, &QAbstractSocket::connected, &wake, settle);
    QObject::connect(s, &QAbstractSocket::errorOccurred, &wake, settle);
    QObject::connect(&limitTimer, &QTimer::timeout, &wake, settle);
    limitTimer.start(limit);
    s->connectToHost(host, port);
    if (!settled) co_await qCoro(&wake, &QTimer::timeout);
    // Without this, the abort() below could still call settle, which refers to locals of this
    // coroutine.
    QObject::disconnect(s, nullptr, &wake, nullptr);
    if (s->state() == QAbstractSocket::ConnectedState) co_return Result::success;
    // Tells a time limit from a socket error: when only the limit ran out, the socket still has
    // its initial UnknownSocketError. A refused connection has its own error code, so the next
    // line takes the socket's text.
    if (!limitTimer.isActive() && s->error() == QAbstractSocket::UnknownSocketError)
        m_error = QStringLiteral("connect timed out");
    if (m_error.isEmpty()) m_error = s->errorString();
    s->abort();
    co_return Result::timeout;
}

bool NetworkPrinterConnection::isConnected() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

bool NetworkPrinterConnection::send(const QByteArray &bytes)
{
    if (!isConnected()) return false;
    return m_socket->write(bytes) == bytes.size();
}

QCoro::Task<bool> NetworkPrinterConnection::flush(std::chrono::milliseconds stallLimit)
{
    if (!m_socket) co_return false;
    QTcpSocket *s = m_socket.get();
    // First stage: from Qt's buffer to the system. The limit applies to each wait, so a long job
    // may take longer in total as long as bytes keep moving.
    while (s->bytesToWrite() > 0) {
        if (s->state() != QAbstractSocket::ConnectedState) co_return false;
        if (!co_await qCoro(s).waitForBytesWritten(stallLimit)) co_return false;
    }
    // Bytes in the system's send queue are not yet the printer's: a printer
    // that stopped reading never acknowledges them.
    using Clock = std::chrono::steady_clock;
    qint64 left = unacknowledged(*s);
    Clock::time_point lastProgress = Clock::now();
    while (left > 0) {
        if (s->state() != QAbstractSocket::ConnectedState) co_return false;
        if (Clock::now() - lastProgress >= stallLimit) {
            m_error = QStringLiteral("the printer took not every byte");
            co_return false;
        }
        co_await QCoro::sleepFor(std::chrono::milliseconds(20));
        const qint64 now = unacknowledged(*s);
        // Only a falling count restarts the clock. With a limit of 30 s, going from 4096 to 1024
        // bytes gives another 30 s; staying at 1024 for that long ends in false.
        if (now < left) lastProgress = Clock::now();
        left = now;
    }
    // A dropped connection can also read as 0 bytes left, so the state decides.
    co_return s->state() == QAbstractSocket::ConnectedState;
}

QCoro::Task<void> NetworkPrinterConnection::close(std::chrono::milliseconds flushLimit)
{
    if (!m_socket) co_return;
    QTcpSocket *s = m_socket.get();
    // Receipt bytes still queued would be lost by an abort.
    while (s->state() == QAbstractSocket::ConnectedState && s->bytesToWrite() > 0) {
        // The limit holds for each wait; one that ends without progress gives up, and the abort
        // discards the rest.
        if (!co_await qCoro(s).waitForBytesWritten(flushLimit)) break;
    }
    s->abort();
}
