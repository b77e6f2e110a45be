#pragma once
// The network printer scan: every host of the PC's own /24 subnet is probed
// for a TCP listener on the printer port, 16 hosts at a time, each probe
// bounded by 450 ms. Every start and every stop bumps a generation number;
// a scan whose generation is no longer current ends without writing its
// results, so a new scan or a stop cancels the old one.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

// The PC's IPv4 address on its Wi-Fi/LAN interface. A platform service so
// tests can put a loopback address in its place.
class LocalAddressProvider {
public:
    virtual ~LocalAddressProvider() = default;
    // Dotted IPv4 text, or nothing when no Wi-Fi/LAN interface is up.
    virtual std::optional<QString> wifiIPv4() const = 0;

    static LocalAddressProvider &current();
    static void install(LocalAddressProvider *provider); // not owned; nullptr restores the real one
};

// The real one: the first running, non-loopback interface with an IPv4
// address, Wi-Fi and Ethernet before any other kind.
class SystemLocalAddress final : public LocalAddressProvider {
public:
    std::optional<QString> wifiIPv4() const override;
};

class PrinterScan : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        busy,        // a scan was already running: nothing done
        noNetwork,   // "Connect to WiFi/LAN and try again"
        badAddress,  // "Unable to read network IP"
        stale,       // stopped, restarted or no longer wanted: ended silently
        finished,    // every batch done; found() holds the result
    };

    static constexpr std::chrono::milliseconds probeLimit{450};
    static constexpr int batchSize = 16;

    explicit PrinterScan(QObject *parent = nullptr);

    // Runs one scan of `port` (as typed; blanks are trimmed, "" means 9100).
    // `wanted` is asked after every wait: false ends the scan (the screen
    // left the network choice).
    QCoro::Task<Outcome> discover(QString port, std::function<bool()> wanted = {});
    // Makes any running scan stale; what it found so far stays.
    void stop();

    bool isScanning() const { return m_scanning; }
    int generation() const { return m_generation; }
    QStringList found() const { return m_found; }
    void clearFound() { m_found.clear(); }

    // The port a scan of this field text uses.
    static QString scanPort(const QString &fieldText);
    // Host numbers of the batch starting at `start` (1, 17, ..., 241): up to
    // 16, never beyond 254.
    static std::vector<int> batchHosts(int start);

    // Whether a TCP connection to address:port is established within the
    // limit; the connection is dropped at once. A port that is not a number
    // is unreachable.
    static QCoro::Task<bool> canReachPrinter(QString address, QString port,
                                             std::chrono::milliseconds limit = probeLimit);

signals:
    // Scanning started or stopped.
    void scanningChanged(bool scanning);
    // The found list grew (a copy of it), while the scan goes on.
    void progress(const QStringList &found);

private:
    bool m_scanning = false;
    int m_generation = 0;
    QStringList m_found;
};
