/*
 * Finds printers by opening TCP connections to the hosts that share the first three octets of the
 * PC's own IPv4 address. discover gets that address from the current LocalAddressProvider, probes
 * one batch of hosts after another with canReachPrinter and gathers the answers in m_found.
 * m_generation ties a running scan to its start: stop raises it, and the scan notices at its next
 * check and ends as stale. A second discover is refused as busy until the first has ended or been
 * stopped.
 */
#include "print/printer_scan.h"

#include "platform/printer_transport.h"
#include "print/printer_info.h"

#include <QHostAddress>
#include <QNetworkInterface>

#include <memory>
#include <vector>

namespace {
LocalAddressProvider *g_provider = nullptr;
}

LocalAddressProvider &LocalAddressProvider::current()
{
    static SystemLocalAddress real;
    return g_provider ? *g_provider : real;
}

void LocalAddressProvider::install(LocalAddressProvider *provider) { g_provider = provider; }

std::optional<QString> SystemLocalAddress::wifiIPv4() const
{
    // The first address of another interface kind, returned only when no Wi-Fi or Ethernet address
    // turns up.
    std::optional<QString> other;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &nif : interfaces) {
        const auto flags = nif.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) || !flags.testFlag(QNetworkInterface::IsRunning)
            || flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry &e : nif.addressEntries()) {
            const QHostAddress a = e.ip();
            if (a.protocol() != QAbstractSocket::IPv4Protocol || a.isLoopback()) continue;
            const auto type = nif.type();
            if (type == QNetworkInterface::Wifi || type == QNetworkInterface::Ethernet) return a.toString();
            if (!other) other = a.toString();
        }
    }
    return other;
}

PrinterScan::PrinterScan(QObject *parent) : QObject(parent) {}

QString PrinterScan::scanPort(const QString &fieldText)
{
    const QString t = fieldText.trimmed();
    return t.isEmpty() ? QStringLiteral("9100") : t;
}

std::vector<int> PrinterScan::batchHosts(int start)
{
    std::vector<int> hosts;
    // The last batch, from 241, stops at 254 and so has 14 hosts; 255 is the broadcast address of
    // a /24.
    for (int h = start; h < start + batchSize && h <= 254; ++h) hosts.push_back(h);
    return hosts;
}

QCoro::Task<bool> PrinterScan::canReachPrinter(QString address, QString port, std::chrono::milliseconds limit)
{
    const std::optional<quint16> number = PrinterInfo::parsePort(port);
    if (!number) co_return false;
    // The connection object goes (and closes) when this probe ends, also
    // when the limit ran out first.
    auto conn = std::make_unique<NetworkPrinterConnection>();
    const auto result = co_await conn->connect(address, *number, limit);
    co_return result == NetworkPrinterConnection::Result::success;
}

QCoro::Task<PrinterScan::Outcome> PrinterScan::discover(QString port, std::function<bool()> wanted)
{
    // Checked before the generation is raised, so a refused call leaves the running scan valid.
    if (m_scanning) co_return Outcome::busy;
    const QString scanPortText = scanPort(port);
    const int myGeneration = ++m_generation;

    const std::optional<QString> own = LocalAddressProvider::current().wifiIPv4();
    if (!own || own->isEmpty() || !own->contains(QLatin1Char('.'))) co_return Outcome::noNetwork;
    const QStringList parts = own->split(QLatin1Char('.'));
    if (parts.size() != 4) co_return Outcome::badAddress;
    const QString prefix = parts.mid(0, 3).join(QLatin1Char('.'));

    m_scanning = true;
    m_found.clear();
    emit scanningChanged(true);

    // The object may be destroyed during a wait; self then turns null and is tested before members
    // are touched.
    QPointer<PrinterScan> self(this);
    auto current = [&]() { return self && self->m_generation == myGeneration && (!wanted || wanted()); };
    for (int start = 1; start <= 254; start += batchSize) {
        if (!current()) break;
        std::vector<QString> addresses;
        for (int host : batchHosts(start)) {
            const QString address = prefix + QLatin1Char('.') + QString::number(host);
            if (address != *own) addresses.push_back(address);
        }
        // QCoro tasks start at once: the whole batch is in flight together.
        std::vector<QCoro::Task<bool>> probes;
        probes.reserve(addresses.size());
        for (const QString &address : addresses) probes.push_back(canReachPrinter(address, scanPortText));
        std::vector<bool> reachable;
        // Since the probes overlap, waiting in turn costs about as much as the longest one: near
        // 450 ms a batch, and 16 x 450 ms = 7.2 s for a scan where no host answers.
        for (auto &probe : probes) {
            const bool ok = co_await std::move(probe);
            reachable.push_back(ok);
        }
        if (!current()) break;
        for (size_t i = 0; i < addresses.size(); ++i)
            if (reachable[i] && !m_found.contains(addresses[i])) m_found.push_back(addresses[i]);
        if (!m_found.isEmpty()) emit progress(m_found);
    }
    if (!self) co_return Outcome::stale;
    // stop has already cleared m_scanning and a newer scan may have set it again, so a stale scan
    // leaves it alone.
    if (m_generation != myGeneration) co_return Outcome::stale;
    if (wanted && !wanted()) {
        // Left the network choice without a stop: the scan is over all the same.
        m_scanning = false;
        emit scanningChanged(false);
        co_return Outcome::stale;
    }
    m_scanning = false;
    emit scanningChanged(false);
    co_return Outcome::finished;
}

void PrinterScan::stop()
{
    ++m_generation;
    // Clearing m_scanning here lets a new discover start at once, while the old scan's last probes
    // are still running out.
    if (m_scanning) {
        m_scanning = false;
        emit scanningChanged(false);
    }
}
