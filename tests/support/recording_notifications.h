#pragma once
// Records the desktop notifications shown; can be told to fail. Installs
// itself while it lives.

#include "platform/desktop_notifications.h"

#include <QStringList>
#include <stdexcept>
#include <utility>
#include <vector>

class RecordingNotifications final : public DesktopNotifications {
public:
    RecordingNotifications() { DesktopNotifications::install(this); }
    ~RecordingNotifications() override { DesktopNotifications::install(nullptr); }

    QCoro::Task<QString> show(QString title, QString body) override
    {
        if (fail) throw std::runtime_error("notifications unavailable");
        shown.emplace_back(title, body);
        co_return QString::number(shown.size() + 40);
    }

    bool fail = false;
    std::vector<std::pair<QString, QString>> shown; // title, body
};
