#pragma once
// A connectivity service under the test's control; installs itself while it
// lives and counts how often it was asked.

#include "platform/connectivity.h"

class FakeConnectivity final : public Connectivity {
public:
    explicit FakeConnectivity(QList<Link> links = {Link::Ethernet}) : m_links(std::move(links))
    {
        Connectivity::install(this);
    }
    ~FakeConnectivity() override { Connectivity::install(nullptr); }

    QList<Link> links() const override
    {
        ++m_asked;
        return m_links;
    }
    void set(QList<Link> links)
    {
        m_links = std::move(links);
        emit changed(m_links);
    }
    void setOffline() { set({}); }
    void setOnline() { set({Link::Ethernet}); }
    int asked() const { return m_asked; }

private:
    QList<Link> m_links;
    mutable int m_asked = 0;
};
