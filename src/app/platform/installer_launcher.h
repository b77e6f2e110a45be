#pragma once
// Starting a verified installer as a process of its own that outlives the
// program, and ending the program so that it can replace its files. Tests
// install a double that records both.

#include <QString>
#include <qcoro/qcorotask.h>

#include <variant>

class InstallerLauncher {
public:
    virtual ~InstallerLauncher() = default;
    // The started process's id, or the reason it could not be started.
    virtual std::variant<qint64, QString> startDetached(const QString &path) = 0;
    // Ends the program with this exit code.
    virtual void quit(int code) = 0;

    static InstallerLauncher &current();
    // Installs a launcher (not owned); nullptr restores the system's.
    static void install(InstallerLauncher *launcher);
};
