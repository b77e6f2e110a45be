/*
 * Asks the desktop whether an address can be opened and opens it, both as coroutines, unless
 * another launcher is installed.
 */
#include "platform/url_launcher.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <qcoro/qcoroprocess.h>

namespace {
UrlLauncher *g_installed = nullptr;
}

UrlLauncher &UrlLauncher::current()
{
    static SystemUrlLauncher system;
    return g_installed ? *g_installed : system;
}

void UrlLauncher::install(UrlLauncher *launcher) { g_installed = launcher; }

QCoro::Task<bool> SystemUrlLauncher::canLaunch(QUrl url)
{
    if (!url.isValid() || url.scheme().isEmpty()) co_return false;
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    co_return true;
#else
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("file")) co_return true;
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty()) co_return false;
    QProcess proc;
    proc.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"),
                         QStringLiteral("x-scheme-handler/") + scheme});
    // The wait suspends this coroutine for at most five seconds and leaves the thread free
    // meanwhile.
    co_await qCoro(proc).waitForFinished(5000);
    // An exit code of 0 is not enough: the query must also have printed a handler's name.
    co_return proc.exitStatus() == QProcess::NormalExit && proc.exitCode() == 0
        && !proc.readAllStandardOutput().trimmed().isEmpty();
#endif
}

QCoro::Task<bool> SystemUrlLauncher::launch(QUrl url) { co_return QDesktopServices::openUrl(url); }
