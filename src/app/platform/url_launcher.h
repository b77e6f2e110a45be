#pragma once
// Opening an address in the program the system picks for it (browser,
// dialer, messaging). Tests install a recording double
// (tests/support/recording_launcher.h).

#include <QUrl>
#include <qcoro/qcorotask.h>

class UrlLauncher {
public:
    virtual ~UrlLauncher() = default;
    // True when some installed program handles the address's scheme.
    virtual QCoro::Task<bool> canLaunch(QUrl url) = 0;
    // Hands the address over; false when that failed.
    virtual QCoro::Task<bool> launch(QUrl url) = 0;

    static UrlLauncher &current();
    // Installs a launcher (not owned); nullptr restores the system's.
    static void install(UrlLauncher *launcher);
};

// The desktop's: xdg-mime tells whether a scheme has a handler, and
// QDesktopServices opens the address.
class SystemUrlLauncher final : public UrlLauncher {
public:
    QCoro::Task<bool> canLaunch(QUrl url) override;
    QCoro::Task<bool> launch(QUrl url) override;
};
