/*
 * Checks which link kinds count as being connected, that a fake service takes the system's place
 * for as long as it lives, and that the system scan agrees with this machine's real interfaces.
 * The first two tests set links on a FakeConnectivity and read the outcome through
 * Connectivity::current() or the changed signal; the last uses no fake.
 */
#include "platform/connectivity.h"
#include "support/fake_connectivity.h"
#include "support/test_env.h"

#include <QNetworkInterface>
#include <QSignalSpy>

namespace {

using Link = Connectivity::Link;

TEST(Connectivity, OnlyMobileWifiOrEthernetCountAsConnected)
{
    const std::vector<std::pair<QList<Link>, bool>> cases = {
        {{}, false},
        {{Link::Bluetooth}, false},
        {{Link::Vpn}, false},
        {{Link::Other}, false},
        {{Link::Vpn, Link::Bluetooth}, false},
        {{Link::Mobile}, true},
        {{Link::Wifi}, true},
        {{Link::Ethernet}, true},
        {{Link::Vpn, Link::Wifi}, true},
    };
    FakeConnectivity fake;
    // One fake serves all the cases, so each set() has to replace the links of the case before it.
    for (const auto &[links, connected] : cases) {
        fake.set(links);
        EXPECT_EQ(Connectivity::current().isConnected(), connected) << links.size();
    }
}

TEST(Connectivity, InstallAndChangeSignal)
{
    {
        // The inner scope ends the fake's life before the last check looks at current() again.
        FakeConnectivity fake;
        EXPECT_EQ(&Connectivity::current(), &fake);
        QSignalSpy spy(&fake, &Connectivity::changed);
        fake.setOffline();
        // Stops the test on a mismatch, since the next check indexes the first recorded signal.
        ASSERT_EQ(spy.count(), 1);
        EXPECT_TRUE(spy.at(0).at(0).value<QList<Link>>().isEmpty());
    }
    // Back to the system's service once the fake is gone.
    EXPECT_NE(dynamic_cast<SystemConnectivity *>(&Connectivity::current()), nullptr);
}

TEST(Connectivity, InterfaceScanSkipsLoopbackAndDownInterfaces)
{
    bool anyUsable = false;
    for (const QNetworkInterface &i : QNetworkInterface::allInterfaces()) {
        const auto f = i.flags();
        if ((f & QNetworkInterface::IsUp) && (f & QNetworkInterface::IsRunning) && !(f & QNetworkInterface::IsLoopBack))
            anyUsable = true;
    }
    // Whatever this machine has, the scan agrees with its interfaces: only
    // an up, running, non-loopback interface makes a link.
    EXPECT_EQ(!SystemConnectivity::scanInterfaces().isEmpty(), anyUsable);
}

} // namespace
