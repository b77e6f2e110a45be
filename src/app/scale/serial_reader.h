#pragma once
// Reads an open port on a thread of its own and hands each batch of bytes to
// the UI thread as a signal. Waits at most `waitMs` at a time, so a cancel
// takes effect within that time.

#include "platform/serial_port.h"

#include <QByteArray>
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <qcoro/qcorotask.h>

#include <atomic>
#include <memory>

class QThread;

class SerialReader : public QObject {
    Q_OBJECT
public:
    SerialReader(std::shared_ptr<SerialPort> port, int waitMs, QObject *parent = nullptr);
    ~SerialReader() override;

    void start();
    // Stops the loop and completes once the thread has ended.
    QCoro::Task<void> cancel();

signals:
    // Emitted from the reader thread; receivers on the UI thread get them
    // queued, in order.
    void chunk(const QByteArray &bytes);
    // A port error; the reader has stopped.
    void failed(const QString &error);

private:
    std::shared_ptr<SerialPort> m_port;
    int m_waitMs;
    std::shared_ptr<std::atomic_bool> m_stop;
    QThread *m_thread = nullptr;
    QFuture<void> m_join; // the join of m_thread, shared by every cancel
};
