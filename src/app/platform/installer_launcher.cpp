/*
 * Starts an installer as a detached process and ends the program, both through a replaceable
 * launcher that falls back to a built-in one when none is installed.
 */
#include "platform/installer_launcher.h"

#include <QCoreApplication>
#include <QProcess>

namespace {
InstallerLauncher *g_installed = nullptr;

class SystemInstallerLauncher final : public InstallerLauncher {
public:
    std::variant<qint64, QString> startDetached(const QString &path) override
    {
        QProcess proc;
        proc.setProgram(path);
        qint64 pid = 0;
        // Detached, because proc is destroyed on return and must not take the installer with it.
        if (!proc.startDetached(&pid)) {
            const QString why = proc.errorString();
            return why.isEmpty() ? QStringLiteral("the installer could not be started") : why;
        }
        return pid;
    }
    void quit(int code) override { QCoreApplication::exit(code); }
};
} // namespace

InstallerLauncher &InstallerLauncher::current()
{
    static SystemInstallerLauncher system;
    return g_installed ? *g_installed : system;
}

void InstallerLauncher::install(InstallerLauncher *launcher) { g_installed = launcher; }
