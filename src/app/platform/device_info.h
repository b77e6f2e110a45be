#pragma once
// What the platform tells about this computer. The counter's device id is the
// computer name; tests install a double that answers a fixed name.

#include <QString>

class DeviceInfo {
public:
    virtual ~DeviceInfo() = default;
    // The computer name. Throws std::runtime_error when the platform gives none.
    virtual QString computerName() = 0;
    // The number of logical processors (at least 1).
    virtual int processorCount();

    // The service in force; the system's unless a test installed another.
    static DeviceInfo &current();
    // Installs a service (not owned); nullptr restores the system's.
    static void install(DeviceInfo *service);
};

// The host name the system reports, read once and then kept for the run.
class SystemDeviceInfo final : public DeviceInfo {
public:
    QString computerName() override;

private:
    QString m_cached;
};
