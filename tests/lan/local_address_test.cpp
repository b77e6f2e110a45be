// The PC's address: the first IPv4 address of the first interface that has
// one, else the Wi-Fi address the platform reports.

#include "database/key_const.h"
#include "services/waiter_service.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

namespace {

// Feeds WaiterService an invented set of network interfaces through LocalAddressSource::install,
// so the choice of address is tested without the machine's real network. The fake lives on each
// test's stack, and its public fields are changed between calls, so one installed object plays
// several situations. Each test ends with install(nullptr), because the pointer handed over would
// otherwise outlive the fake.
class FakeAddresses final : public LocalAddressSource {
public:
    QList<Interface> list;
    QString wifi;
    QList<Interface> interfaces() const override { return list; }
    QString wifiAddress() const override { return wifi; }
};

LocalAddressSource::Interface iface(const QString &name, const QStringList &ipv4)
{
    LocalAddressSource::Interface i;
    i.name = name;
    i.ipv4 = ipv4;
    return i;
}

struct AddressCase {
    const char *what;
    QList<LocalAddressSource::Interface> list;
    QString wifi;
    QString expected;
};

// The Wi-Fi address is set even in rows where an interface has one, so those rows also show that
// it does not win. The last row has neither and expects an empty string.
TEST(LocalAddress, FirstInterfaceWithAnAddressElseWifi)
{
    const std::vector<AddressCase> cases = {
        {"first interface, first address", {iface("eth0", {"192.168.1.5", "10.0.0.2"}), iface("wlan0", {"192.168.1.9"})}, "192.168.1.77", "192.168.1.5"},
        {"interfaces without address are skipped", {iface("docker0", {}), iface("eth1", {"10.4.0.3", "10.4.0.4"})}, "192.168.1.77", "10.4.0.3"},
        {"no interface has one: Wi-Fi address", {iface("eth0", {}), iface("tun0", {})}, "192.168.1.77", "192.168.1.77"},
        {"no interfaces: Wi-Fi address", {}, "172.16.0.8", "172.16.0.8"},
        {"nothing at all", {iface("eth0", {})}, "", ""},
    };
    FakeAddresses fake;
    LocalAddressSource::install(&fake);
    for (const AddressCase &c : cases) {
        fake.list = c.list;
        fake.wifi = c.wifi;
        EXPECT_EQ(WaiterService::getLocalIPv4(), c.expected) << c.what;
    }
    LocalAddressSource::install(nullptr);
}

// The service shows the fallback address; with nothing found, starting
// takes the stored captain_ip.
TEST(LocalAddress, ServiceUsesTheFallbackAndThenTheStoredAddress)
{
    FakeAddresses fake;
    LocalAddressSource::install(&fake);
    KeyConst::saveString("captain_port", QStringLiteral("0"));
    KeyConst::saveString("captain_ip", QStringLiteral("192.168.50.1"));
    WaiterService svc;

    fake.wifi = QStringLiteral("192.168.1.77");
    svc.initState();
    EXPECT_EQ(svc.ip, QStringLiteral("192.168.1.77"));
    EXPECT_FALSE(svc.running);

    fake.wifi.clear();
    svc.initState();
    EXPECT_EQ(svc.ip, QString());
    svc.initState(true);
    EXPECT_EQ(svc.ip, QStringLiteral("192.168.50.1"));
    EXPECT_TRUE(svc.running);
    svc.stopServer();
    LocalAddressSource::install(nullptr);
}

} // namespace
