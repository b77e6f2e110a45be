/*
 * Finds a module's library by name and tries to load it once, remembering success and failure
 * alike. path() and load() share modulePath(), so they agree on the file. One mutex covers the
 * answers, the test folder and the load itself, so a second caller waits for the first one's
 * result.
 */
#include "platform/optional_module.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <map>
#include <mutex>
#include <string>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

std::mutex g_lock;
std::map<std::string, bool> g_loaded; // name -> whether it loaded
QString g_testFolder;

// The folder of the library this code is in (libapp), not of the program:
// tests and benches link libapp from the same build folder.
QString ownFolder()
{
#ifdef Q_OS_WIN
    HMODULE self = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&ownFolder), &self))
        return {};
    wchar_t file[MAX_PATH];
    const DWORD n = GetModuleFileNameW(self, file, MAX_PATH);
    // A length of MAX_PATH means the path was cut off, so it is not used.
    if (n == 0 || n >= MAX_PATH) return {};
    return QFileInfo(QString::fromWCharArray(file, int(n))).absolutePath();
#else
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&ownFolder), &info) == 0 || !info.dli_fname) return {};
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
#endif
}

QString modulePath(const char *name)
{
    static const QString own = ownFolder();
    const QString &folder = g_testFolder.isEmpty() ? own : g_testFolder;
#ifdef Q_OS_WIN
    const QString suffix = QStringLiteral(".dll");
#else
    const QString suffix = QStringLiteral(".so");
#endif
    return QDir(folder).filePath(QStringLiteral("libvelna_") + QLatin1String(name) + suffix);
}

} // namespace

QString OptionalModule::path(const char *name)
{
    std::lock_guard<std::mutex> hold(g_lock);
    return modulePath(name);
}

bool OptionalModule::load(const char *name)
{
    std::lock_guard<std::mutex> hold(g_lock);
    const auto known = g_loaded.find(name);
    if (known != g_loaded.end()) return known->second;
    // Never unloaded: what the module installed points into it.
    QLibrary lib(modulePath(name));
    // Static initializers of the module run inside this call with g_lock held, so they must not
    // call back into load() or path(). The library stays loaded when lib goes out of scope,
    // because QLibrary's destructor does not unload it.
    const bool ok = lib.load();
    if (!ok)
        qWarning().noquote() << "optional module" << name << "cannot be loaded, its feature acts as without its device:"
                             << lib.errorString();
    g_loaded.emplace(name, ok);
    return ok;
}

void OptionalModule::setFolderForTests(const QString &folder)
{
    std::lock_guard<std::mutex> hold(g_lock);
    g_testFolder = folder;
    // Makes the next load() try the new folder; libraries already loaded stay in the process.
    g_loaded.clear();
}
