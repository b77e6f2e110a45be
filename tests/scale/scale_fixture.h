#pragma once
// A serial line for the scale tests: a pty pair made by socat. The app side
// opens `near()`, the test writes the scale's bytes into `far()`.

#include "platform/serial_port.h"
#include "support/test_env.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <memory>

class PtyPair {
public:
    PtyPair()
    {
        m_near = m_dir.path() + "/scale";
        m_far = m_dir.path() + "/far";
        m_socat.setProgram("socat");
        m_socat.setArguments({"pty,raw,echo=0,link=" + m_near, "pty,raw,echo=0,link=" + m_far});
        m_socat.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_socat.start();
        m_ok = m_socat.waitForStarted(5000)
            && testenv::waitUntil([&] { return QFileInfo::exists(m_near) && QFileInfo::exists(m_far); }, 5000);
        if (m_ok) {
            m_fd = ::open(m_far.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
            struct termios t {};
            if (m_fd >= 0 && tcgetattr(m_fd, &t) == 0) {
                cfmakeraw(&t);
                tcsetattr(m_fd, TCSANOW, &t);
            }
            m_ok = m_fd >= 0;
        }
    }
    ~PtyPair()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        stop();
    }
    bool ok() const { return m_ok; }
    // The app's end, as a link (the name the app is given).
    QString near() const { return m_near; }
    // The real /dev/pts path of the app's end.
    QString nearDevice() const { return QFileInfo(m_near).canonicalFilePath(); }
    void write(const QByteArray &bytes)
    {
        ASSERT_EQ(::write(m_fd, bytes.constData(), bytes.size()), bytes.size());
    }
    // Ends socat: both ptys go away, as when a scale is unplugged.
    void stop()
    {
        if (m_socat.state() != QProcess::NotRunning) {
            m_socat.terminate();
            m_socat.waitForFinished(3000);
        }
    }

private:
    QTemporaryDir m_dir;
    QString m_near, m_far;
    QProcess m_socat;
    int m_fd = -1;
    bool m_ok = false;
};

// A port list the test controls; `fail` makes listing throw.
class FixedPortList : public SerialPortList {
public:
    QStringList names;
    bool fail = false;
    QStringList ports() override
    {
        if (fail)
            throw SerialError("listing failed");
        return names;
    }
};

// Console lines written through qInfo while alive.
class ConsoleCapture {
public:
    ConsoleCapture()
    {
        s_self = this;
        m_prev = qInstallMessageHandler(&ConsoleCapture::handler);
    }
    ~ConsoleCapture()
    {
        qInstallMessageHandler(m_prev);
        s_self = nullptr;
    }
    QStringList lines;

private:
    static void handler(QtMsgType type, const QMessageLogContext &ctx, const QString &msg)
    {
        if (s_self && type == QtInfoMsg)
            s_self->lines << msg;
        else if (s_self && s_self->m_prev)
            s_self->m_prev(type, ctx, msg);
    }
    static inline ConsoleCapture *s_self = nullptr;
    QtMessageHandler m_prev = nullptr;
};
