/*
 * Reads the host name on the first request and keeps it; a failed read throws and stores nothing,
 * so the next call tries again.
 */
#include "platform/device_info.h"

#include <QSysInfo>
#include <QThread>

#include <algorithm>
#include <stdexcept>

namespace {
DeviceInfo *g_installed = nullptr;
}

DeviceInfo &DeviceInfo::current()
{
    static SystemDeviceInfo system;
    return g_installed ? *g_installed : system;
}

// The floor lets callers divide by the count or size a pool with it.
int DeviceInfo::processorCount() { return std::max(1, QThread::idealThreadCount()); }

void DeviceInfo::install(DeviceInfo *service) { g_installed = service; }

QString SystemDeviceInfo::computerName()
{
    if (m_cached.isEmpty()) {
        const QString name = QSysInfo::machineHostName();
        if (name.isEmpty()) throw std::runtime_error("the system reports no computer name");
        m_cached = name;
    }
    return m_cached;
}
