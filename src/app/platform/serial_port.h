#pragma once
// The serial-port operations the scale reader needs, over libserialport.
//
// libserialport neither lists nor opens pseudo-terminals (it insists on a
// /sys/class/tty entry), so a pty path such as /dev/pts/3, or a link to one,
// is driven through termios with the same operations. Real COM/tty devices
// always go through libserialport.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <stdexcept>

// An error reported by the port layer, with the library's text.
class SerialError : public std::runtime_error {
public:
    explicit SerialError(const QString &text) : std::runtime_error(text.toStdString()) {}
    QString text() const { return QString::fromStdString(what()); }
};

// Line settings. Parity uses libserialport's codes: 0 none, 1 odd, 2 even,
// 3 mark, 4 space.
struct SerialLineSettings {
    int baud = 9600;
    int dataBits = 8;
    int stopBits = 1;
    int parity = 0;
};

// The list of serial port names. Behind an interface because the system's
// list never holds ptys; tests install a fixed list.
class SerialPortList {
public:
    virtual ~SerialPortList() = default;
    // The port names; throws SerialError when the system cannot list them.
    virtual QStringList ports() = 0;

    static SerialPortList &current();
    // Installs a list (not owned); nullptr restores the system's.
    static void install(SerialPortList *list);
};

class LibSerialPortList final : public SerialPortList {
public:
    QStringList ports() override;
};

// One serial port. Created closed; open() and close() run on the UI thread,
// waitReadable()/bytesWaiting()/readNonBlocking() on the reader's thread
// while the port is open.
class SerialPort {
public:
    ~SerialPort();
    SerialPort(const SerialPort &) = delete;
    SerialPort &operator=(const SerialPort &) = delete;

    // The port of this name; throws SerialError when there is no such port.
    static std::shared_ptr<SerialPort> byName(const QString &name);

    QString name() const { return m_name; }
    // Text form for the console ("/dev/ttyUSB0 (libserialport)").
    QString describe() const;

    // Opens for reading and writing; false (and lastError()) on failure.
    bool open();
    // The operating-system handle; greater than 0 only while open.
    int handle() const;
    bool isOpen() const { return handle() > 0; }
    // Applies baud, data bits, stop bits and parity and nothing else;
    // throws SerialError when the port refuses them.
    void apply(const SerialLineSettings &s);
    void close();

    // Waits up to `ms` for received data (or a hang-up).
    void waitReadable(int ms);
    // Bytes waiting to be read; negative on a port error (see lastError()).
    int bytesWaiting();
    QByteArray readNonBlocking(int count);
    QString lastError() const { return m_error; }

private:
    SerialPort() = default;
    struct sp_port *m_sp = nullptr;
    struct sp_event_set *m_events = nullptr;
    bool m_tty = false; // driven through termios
    int m_fd = -1;      // termios handle
    bool m_hangup = false;
    QString m_name;
    QString m_path;
    QString m_error;
};
