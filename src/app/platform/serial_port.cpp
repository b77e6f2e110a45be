/*
 * Gives serial ports one interface over two back ends: libserialport for the ports it knows and,
 * outside Windows, direct system calls for pseudo-terminals. byName() picks the back end once and
 * records it in m_tty, and the other methods branch on that. A port is opened before apply(), then
 * read in a loop of waitReadable(), bytesWaiting() and readNonBlocking(). Listing, lookup and line
 * settings throw SerialError, while opening and counting leave their reason in m_error. A lost
 * device shows up in bytesWaiting(), not in the read.
 */
#include "platform/serial_port.h"

#include <QFileInfo>
#include <QtGlobal>

#include <libserialport.h>

#ifndef Q_OS_WIN
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace {

SerialPortList *g_installed = nullptr;

QString spError(const char *what)
{
    // The library allocates this text, so it is copied into the QString and then given back. Call
    // right after the failed call, before another one replaces the error.
    char *msg = sp_last_error_message();
    QString text = QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(msg));
    sp_free_error_message(msg);
    return text;
}

#ifndef Q_OS_WIN
QString errnoText(const char *what)
{
    // Relies on errno, so it has to run before any other system call can change it.
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
}

// A pseudo-terminal slave (directly or through a link), which libserialport
// does not know.
bool isPtyPath(const QString &path, QString *resolved)
{
    // Follows links to the real path. A path that does not exist gives an empty string and fails
    // the prefix test.
    const QString real = QFileInfo(path).canonicalFilePath();
    if (!real.startsWith(QLatin1String("/dev/pts/")))
        return false;
    struct stat st {};
    if (::stat(real.toLocal8Bit().constData(), &st) != 0 || !S_ISCHR(st.st_mode))
        return false;
    *resolved = real;
    return true;
}

speed_t speedOf(int baud)
{
    switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    // 0 marks a rate not in the table. It is also the value of B0, which means hang up, so apply()
    // rejects it before setting any speed.
    default: return 0;
    }
}
#endif

} // namespace

SerialPortList &SerialPortList::current()
{
    static LibSerialPortList system;
    return g_installed ? *g_installed : system;
}

void SerialPortList::install(SerialPortList *list) { g_installed = list; }

QStringList LibSerialPortList::ports()
{
    struct sp_port **list = nullptr;
    if (sp_list_ports(&list) != SP_OK)
        throw SerialError(spError("listing ports failed"));
    QStringList names;
    // The library ends the list with a null pointer. Names are copied, as freeing the list frees
    // them too.
    for (int i = 0; list[i]; ++i)
        names << QString::fromLocal8Bit(sp_get_port_name(list[i]));
    sp_free_port_list(list);
    return names;
}

SerialPort::~SerialPort()
{
    // The order matters: close the port, then free the event set that refers to it, and the port
    // structure last.
    close();
    if (m_events)
        sp_free_event_set(m_events);
    if (m_sp)
        sp_free_port(m_sp);
}

std::shared_ptr<SerialPort> SerialPort::byName(const QString &name)
{
    std::shared_ptr<SerialPort> port(new SerialPort);
    port->m_name = name;
    port->m_path = name;
    const QByteArray raw = name.toLocal8Bit();
    struct sp_port *sp = nullptr;
    // libserialport gets the first try; an empty name is not looked up and ends in the SerialError
    // below.
    if (!name.isEmpty() && sp_get_port_by_name(raw.constData(), &sp) == SP_OK) {
        port->m_sp = sp;
        return port;
    }
#ifndef Q_OS_WIN
    QString real;
    if (isPtyPath(name, &real)) {
        port->m_tty = true;
        // Opens the resolved device later, even if the link is changed in the meantime; m_name
        // keeps what the caller asked for.
        port->m_path = real;
        return port;
    }
#endif
    throw SerialError(QStringLiteral("no serial port named \"%1\"").arg(name));
}

QString SerialPort::describe() const
{
    if (m_tty)
        return QStringLiteral("%1 (pty %2)").arg(m_name, m_path);
    return QStringLiteral("%1 (%2)").arg(m_name, m_sp ? QString::fromLocal8Bit(sp_get_port_description(m_sp))
                                                      : QString());
}

bool SerialPort::open()
{
    m_error.clear();
    // A hang-up seen before belongs to the earlier opening and must not fail the new one.
    m_hangup = false;
#ifndef Q_OS_WIN
    if (m_tty) {
        // Opening an open pseudo-terminal again succeeds and keeps its descriptor.
        if (m_fd >= 0)
            return true;
        // O_NOCTTY keeps the device from becoming the program's controlling terminal, O_NONBLOCK
        // lets reads return at once, and O_CLOEXEC keeps the descriptor out of programs started
        // from here.
        m_fd = ::open(m_path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (m_fd < 0) {
            m_error = errnoText("open failed");
            return false;
        }
        return true;
    }
#endif
    if (sp_open(m_sp, SP_MODE_READ_WRITE) != SP_OK) {
        m_error = spError("open failed");
        return false;
    }
    return true;
}

// A positive result means open; 0 and -1 both mean there is no usable handle.
int SerialPort::handle() const
{
    if (m_tty)
        return m_fd;
    if (!m_sp)
        return 0;
    // libserialport keeps its handle after a failed open at -1; only an
    // open port has a positive one.
#ifdef Q_OS_WIN
    HANDLE h = nullptr;
    if (sp_get_port_handle(m_sp, &h) != SP_OK || h == nullptr || h == INVALID_HANDLE_VALUE)
        return 0;
    // A Windows HANDLE need not fit an int, so 1 only says that the port is open. Do not use it as
    // a descriptor.
    return 1;
#else
    int fd = -1;
    if (sp_get_port_handle(m_sp, &fd) != SP_OK)
        return 0;
    return fd;
#endif
}

void SerialPort::apply(const SerialLineSettings &s)
{
#ifndef Q_OS_WIN
    if (m_tty) {
        // Changes a copy of the current settings. Nothing reaches the device before tcsetattr, so
        // an unsupported value throws and leaves the line as it was.
        struct termios t {};
        if (tcgetattr(m_fd, &t) != 0)
            throw SerialError(errnoText("reading the line settings failed"));
        const speed_t speed = speedOf(s.baud);
        if (speed == 0)
            throw SerialError(QStringLiteral("unsupported baud rate %1").arg(s.baud));
        cfsetispeed(&t, speed);
        cfsetospeed(&t, speed);
        // The size is a bit field, not a flag, so it is cleared first: adding CS7 to a leftover
        // CS8 would still read as CS8.
        t.c_cflag &= ~CSIZE;
        switch (s.dataBits) {
        case 5: t.c_cflag |= CS5; break;
        case 6: t.c_cflag |= CS6; break;
        case 7: t.c_cflag |= CS7; break;
        case 8: t.c_cflag |= CS8; break;
        default: throw SerialError(QStringLiteral("unsupported data bits %1").arg(s.dataBits));
        }
        if (s.stopBits == 1)
            t.c_cflag &= ~CSTOPB;
        else if (s.stopBits == 2)
            t.c_cflag |= CSTOPB;
        else
            throw SerialError(QStringLiteral("unsupported stop bits %1").arg(s.stopBits));
        // Clears all three bits, since each case below only adds its own. The numbers follow
        // libserialport's sp_parity, so both back ends read s.parity alike.
        t.c_cflag &= ~(PARENB | PARODD | CMSPAR);
        switch (s.parity) {
        case 0: break;
        // PARENB alone is even parity and PARODD makes it odd. With CMSPAR the parity bit is fixed
        // instead: mark with PARODD, space without.
        case 1: t.c_cflag |= PARENB | PARODD; break;
        case 2: t.c_cflag |= PARENB; break;
        case 3: t.c_cflag |= PARENB | PARODD | CMSPAR; break;
        case 4: t.c_cflag |= PARENB | CMSPAR; break;
        default: throw SerialError(QStringLiteral("unsupported parity %1").arg(s.parity));
        }
        if (tcsetattr(m_fd, TCSANOW, &t) != 0)
            throw SerialError(errnoText("applying the line settings failed"));
        return;
    }
#endif
    struct sp_port_config *cfg = nullptr;
    if (sp_new_config(&cfg) != SP_OK)
        throw SerialError(spError("creating a configuration failed"));
    // Stops at the first value the library refuses. A new configuration marks every setting as
    // unchanged, so those not set here, such as flow control, stay as they are.
    const bool ok = sp_set_config_baudrate(cfg, s.baud) == SP_OK && sp_set_config_bits(cfg, s.dataBits) == SP_OK
        && sp_set_config_stopbits(cfg, s.stopBits) == SP_OK
        && sp_set_config_parity(cfg, static_cast<enum sp_parity>(s.parity)) == SP_OK;
    const bool applied = ok && sp_set_config(m_sp, cfg) == SP_OK;
    // The text is fetched before anything else is called, and the configuration is freed before
    // the throw, so it is released on both paths.
    const QString err = applied ? QString() : spError("applying the line settings failed");
    sp_free_config(cfg);
    if (!applied)
        throw SerialError(err);
}

void SerialPort::close()
{
#ifndef Q_OS_WIN
    if (m_tty) {
        if (m_fd >= 0)
            ::close(m_fd);
        // -1 marks the port as closed, so a second close() does nothing and open() opens the
        // device again.
        m_fd = -1;
        return;
    }
#endif
    if (m_sp && isOpen())
        sp_close(m_sp);
}

void SerialPort::waitReadable(int ms)
{
#ifndef Q_OS_WIN
    if (m_tty) {
        struct pollfd p {m_fd, POLLIN, 0};
        const int r = ::poll(&p, 1, ms);
        // Noted only when nothing is left to read: POLLHUP together with POLLIN lets the last
        // bytes be fetched first, POLLHUP alone sets the flag.
        if (r > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) && !(p.revents & POLLIN))
            m_hangup = true;
        return;
    }
#endif
    // Built on the first wait, kept for later ones and freed in the destructor. If it cannot be
    // built, the call returns without waiting.
    if (!m_events) {
        if (sp_new_event_set(&m_events) != SP_OK || sp_add_port_events(m_events, m_sp, SP_EVENT_RX_READY) != SP_OK)
            return;
    }
    // sp_wait takes 0 as no time limit, whereas poll above returns at once for 0, so ms should be
    // positive here.
    sp_wait(m_events, static_cast<unsigned>(ms));
}

int SerialPort::bytesWaiting()
{
#ifndef Q_OS_WIN
    if (m_tty) {
        int n = 0;
        if (::ioctl(m_fd, FIONREAD, &n) != 0) {
            m_error = errnoText("counting received bytes failed");
            return -1;
        }
        // Only an empty queue turns the hang-up into an error, so bytes that arrived before it are
        // still delivered.
        if (n == 0 && m_hangup) {
            m_error = QStringLiteral("the device hung up");
            return -1;
        }
        return n;
    }
#endif
    const int n = sp_input_waiting(m_sp);
    if (n < 0)
        m_error = spError("counting received bytes failed");
    // A failure is the library's own negative code, not necessarily -1, so callers should test for
    // less than 0.
    return n;
}

QByteArray SerialPort::readNonBlocking(int count)
{
    // Left uninitialised for speed; every path below cuts it to the bytes really read. count must
    // not be negative.
    QByteArray buf(count, Qt::Uninitialized);
    int got = 0;
#ifndef Q_OS_WIN
    if (m_tty) {
        const ssize_t r = ::read(m_fd, buf.data(), static_cast<size_t>(count));
        // An error and no data both give an empty result; bytesWaiting() is the call that tells
        // them apart.
        got = r > 0 ? static_cast<int>(r) : 0;
        buf.truncate(got);
        return buf;
    }
#endif
    got = sp_nonblocking_read(m_sp, buf.data(), static_cast<size_t>(count));
    // The library returns a negative code on failure, which must not be used as a length.
    buf.truncate(got > 0 ? got : 0);
    return buf;
}
