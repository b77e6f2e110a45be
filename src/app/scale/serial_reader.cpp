#include "scale/serial_reader.h"

#include <QThread>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

SerialReader::SerialReader(std::shared_ptr<SerialPort> port, int waitMs, QObject *parent)
    : QObject(parent), m_port(std::move(port)), m_waitMs(waitMs), m_stop(std::make_shared<std::atomic_bool>(false))
{
}

SerialReader::~SerialReader()
{
    if (m_thread) {
        // Destroyed without a cancel (process end): stop and join, the
        // wait is bounded by one wait slice.
        m_stop->store(true);
        m_thread->wait();
        delete m_thread;
    }
}

void SerialReader::start()
{
    if (m_thread)
        return;
    auto port = m_port;
    auto stop = m_stop;
    const int waitMs = m_waitMs;
    m_thread = QThread::create([port, stop, waitMs, this] {
        while (!stop->load()) {
            port->waitReadable(waitMs);
            if (stop->load())
                break;
            const int n = port->bytesWaiting();
            if (n > 0) {
                const QByteArray bytes = port->readNonBlocking(n);
                if (!bytes.isEmpty() && !stop->load())
                    emit chunk(bytes);
            } else if (n < 0) {
                if (!stop->load())
                    emit failed(port->lastError());
                break;
            }
        }
    });
    m_thread->start();
}

QCoro::Task<void> SerialReader::cancel()
{
    m_stop->store(true);
    QThread *thread = m_thread;
    if (!thread)
        co_return;
    // Joined on a pool thread (at most one wait slice): awaiting the
    // thread's finished signal misses it when the thread ends between the
    // check and the connect, and the cancel then never completes.
    if (!m_join.isValid())
        m_join = QtConcurrent::run([thread] { thread->wait(); });
    const QFuture<void> join = m_join;
    co_await join;
    if (m_thread == thread) {
        m_thread = nullptr;
        m_join = QFuture<void>();
        delete thread;
    }
}
