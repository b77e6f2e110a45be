/*
 * Reports which kinds of network link are up and signals when they change. The first question,
 * prepare() or connection to changed runs attach, which settles the source once: Qt's network
 * information backend, or a repeated scan of the interfaces. After that, backend signals or the
 * timer call refresh, which takes a new reading through links() and emits only when it differs
 * from the last.
 */
#include "platform/connectivity.h"

#include <QCoreApplication>
#include <QMetaMethod>
#include <QNetworkInformation>
#include <QNetworkInterface>

namespace {
Connectivity *g_installed = nullptr;

// Yields Wifi, Mobile, Other or Ethernet. Bluetooth is reported by the backend path alone, and Vpn
// by neither path.
Connectivity::Link fromType(QNetworkInterface::InterfaceType t)
{
    switch (t) {
    case QNetworkInterface::Wifi:
    case QNetworkInterface::Ieee80216:
        return Connectivity::Link::Wifi;
    case QNetworkInterface::Phonet:
        return Connectivity::Link::Mobile;
    case QNetworkInterface::Ieee802154:
    case QNetworkInterface::SixLoWPAN:
        return Connectivity::Link::Other;
    default:
        // Ethernet, virtual bridges, PPP and unknown kinds: treated as a
        // wired link, which is what a desktop PC nearly always has.
        return Connectivity::Link::Ethernet;
    }
}
} // namespace

bool Connectivity::isConnected() const
{
    for (Link l : links())
        if (l == Link::Mobile || l == Link::Wifi || l == Link::Ethernet) return true;
    return false;
}

Connectivity &Connectivity::current()
{
    if (g_installed) return *g_installed;
    // The application object owns the service, so its timer is deleted with the application and
    // not later, during static destruction.
    static SystemConnectivity *system = new SystemConnectivity(QCoreApplication::instance());
    return *system;
}

void Connectivity::install(Connectivity *service) { g_installed = service; }

SystemConnectivity::SystemConnectivity(QObject *parent) : Connectivity(parent) {}

void SystemConnectivity::connectNotify(const QMetaMethod &signal)
{
    // Qt calls this on a new connection, so a listener that never asks for the links still starts
    // the monitoring.
    if (signal == QMetaMethod::fromSignal(&Connectivity::changed)) attach();
}

void SystemConnectivity::attach()
{
    if (m_attached) return;
    // Must be set before links() is called below: links() calls attach again, and this flag stops
    // the recursion.
    m_attached = true;
    if (QNetworkInformation::loadDefaultBackend() || QNetworkInformation::instance()) {
        auto *info = QNetworkInformation::instance();
        // links() reads both values, so a backend that offers only one of them is passed over and
        // the poll is used.
        m_backend = info && info->supports(QNetworkInformation::Feature::TransportMedium)
            && info->supports(QNetworkInformation::Feature::Reachability);
        if (m_backend) {
            connect(info, &QNetworkInformation::reachabilityChanged, this, &SystemConnectivity::refresh);
            connect(info, &QNetworkInformation::transportMediumChanged, this, &SystemConnectivity::refresh);
        }
    }
    // The starting point for refresh: listeners hear of departures from this reading, not of the
    // reading itself.
    m_last = links();
    if (!m_backend) {
        m_poll.setInterval(3000);
        connect(&m_poll, &QTimer::timeout, this, &SystemConnectivity::refresh);
        m_poll.start();
    }
}

QList<Connectivity::Link> SystemConnectivity::links() const
{
    const_cast<SystemConnectivity *>(this)->attach();
    if (m_backend) {
        auto *info = QNetworkInformation::instance();
        // Only a definite Disconnected gives an empty list; unknown or local reachability goes on
        // to the medium.
        if (info->reachability() == QNetworkInformation::Reachability::Disconnected) return {};
        switch (info->transportMedium()) {
        case QNetworkInformation::TransportMedium::Ethernet: return {Link::Ethernet};
        case QNetworkInformation::TransportMedium::WiFi: return {Link::Wifi};
        case QNetworkInformation::TransportMedium::Cellular: return {Link::Mobile};
        case QNetworkInformation::TransportMedium::Bluetooth: return {Link::Bluetooth};
        default: break; // the backend cannot tell: look at the interfaces
        }
    }
    return scanInterfaces();
}

QList<Connectivity::Link> SystemConnectivity::scanInterfaces()
{
    QList<Link> out;
    for (const QNetworkInterface &iface : QNetworkInterface::allInterfaces()) {
        const auto f = iface.flags();
        if (!(f & QNetworkInterface::IsUp) || !(f & QNetworkInterface::IsRunning)) continue;
        if ((f & QNetworkInterface::IsLoopBack) || iface.type() == QNetworkInterface::Loopback) continue;
        const Link l = fromType(iface.type());
        // One entry for each kind: two wired cards and a Wi-Fi adapter give Ethernet and Wifi.
        if (!out.contains(l)) out.append(l);
    }
    return out;
}

void SystemConnectivity::refresh()
{
    const QList<Link> now = links();
    // One switch of network can raise both backend signals; the second finds the same links and
    // stays silent.
    if (now == m_last) return;
    m_last = now;
    emit changed(now);
}
