#pragma once
// Which networks the PC is on. Server calls ask this before sending, and the
// outbox uploader listens for a change to a connected network. Tests install a
// fake (tests/support/fake_connectivity.h).

#include <QList>
#include <QObject>
#include <QTimer>

class Connectivity : public QObject {
    Q_OBJECT
public:
    enum class Link { Mobile, Wifi, Ethernet, Bluetooth, Vpn, Other };

    using QObject::QObject;
    ~Connectivity() override = default;

    // The kinds of link the PC reports now; empty when it has none.
    virtual QList<Link> links() const = 0;

    // True when a mobile, Wi-Fi or Ethernet link is among the current ones
    // (Bluetooth, a VPN alone or "other" do not count).
    bool isConnected() const;

    // Readies the service to answer at once. The system's loads the
    // platform's backend here, which the first question or subscription
    // would do otherwise; start-up calls it while the splash shows.
    virtual void prepare() {}

    // The service in force; the system's unless a test installed another.
    static Connectivity &current();
    // Installs a service (not owned); nullptr restores the system's.
    static void install(Connectivity *service);

signals:
    // The set of links changed; carries the new one.
    void changed(const QList<Connectivity::Link> &links);
};

// The real service: the platform's network information backend when it can
// tell the link kind, else a scan of the network interfaces, where an up,
// running, non-loopback interface counts as Ethernet. The scan repeats every
// few seconds so that changes are still signalled. Loading the backend takes
// a few milliseconds of plug-in loading, so it waits for the first question,
// subscription or prepare().
class SystemConnectivity final : public Connectivity {
    Q_OBJECT
public:
    explicit SystemConnectivity(QObject *parent = nullptr);
    QList<Link> links() const override;
    void prepare() override { attach(); }

    // The interface scan on its own (also what the fallback reports).
    static QList<Link> scanInterfaces();

protected:
    void connectNotify(const QMetaMethod &signal) override;

private:
    void attach();
    void refresh();
    bool m_attached = false;
    bool m_backend = false;
    QList<Link> m_last;
    QTimer m_poll;
};
