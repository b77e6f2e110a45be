#include "single_instance.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <QLocalServer>
#include <unistd.h>
#endif

#ifdef Q_OS_WIN

struct SingleInstance::Impl {
    HANDLE event = nullptr;
};

QString SingleInstance::name() { return QStringLiteral("Global\\velnaposretail"); }

bool SingleInstance::claim()
{
    // Never signalled, waited on or closed: it only marks that we run.
    HANDLE h = CreateEventW(nullptr, FALSE, FALSE, L"Global\\velnaposretail");
    if (!h || GetLastError() == ERROR_ALREADY_EXISTS) {
        if (h) CloseHandle(h);
        return false;
    }
    d->event = h;
    return true;
}

#else

struct SingleInstance::Impl {
    QLocalServer server;
};

QString SingleInstance::name() { return QStringLiteral("velnaposretail-%1").arg(::getuid()); }

bool SingleInstance::claim()
{
#ifdef Q_OS_LINUX
    d->server.setSocketOptions(QLocalServer::AbstractNamespaceOption);
#else
    d->server.setSocketOptions(QLocalServer::UserAccessOption);
#endif
    // In the abstract namespace a name is taken only while its process lives,
    // so there is no stale file to clear after a crash.
    return d->server.listen(name());
}

#endif

SingleInstance::SingleInstance() : d(std::make_unique<Impl>()) {}
SingleInstance::~SingleInstance() = default;
