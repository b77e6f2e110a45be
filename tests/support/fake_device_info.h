#pragma once
// A device-information service with a fixed computer name and four
// processors; installs itself while it lives and counts how often it was
// asked. An empty name makes the call fail as the platform's would.

#include "platform/device_info.h"

#include <stdexcept>

class FakeDeviceInfo final : public DeviceInfo {
public:
    explicit FakeDeviceInfo(QString name = QStringLiteral("TEST-PC")) : m_name(std::move(name))
    {
        DeviceInfo::install(this);
    }
    ~FakeDeviceInfo() override { DeviceInfo::install(nullptr); }

    QString computerName() override
    {
        ++m_asked;
        if (m_name.isEmpty()) throw std::runtime_error("no computer name");
        return m_name;
    }
    int processorCount() override { return m_processors; }
    void set(QString name) { m_name = std::move(name); }
    void setProcessors(int n) { m_processors = n; }
    int asked() const { return m_asked; }

private:
    QString m_name;
    int m_asked = 0;
    int m_processors = 4;
};
