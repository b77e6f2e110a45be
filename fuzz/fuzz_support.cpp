#include "fuzz_support.h"

#include "database/key_const.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace fuzz {
namespace {

// Lives as long as the process: destroyed among the static objects at exit,
// it would outlive Qt's own globals.
QCoreApplication *g_app = nullptr;
std::unique_ptr<QTemporaryDir> g_dir;

// The code under test logs every message it reads; at thousands of inputs a
// second that is all the output would hold. FUZZ_VERBOSE=1 keeps it.
void quietMessages(QtMsgType type, const QMessageLogContext &, const QString &msg)
{
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "qFatal: %s\n", msg.toLocal8Bit().constData());
        std::abort();
    }
}

} // namespace

void init(int *argc, char ***argv)
{
    if (g_app) return;
    if (qEnvironmentVariableIsEmpty("FUZZ_VERBOSE")) {
        qInstallMessageHandler(quietMessages);
        // AppConst::printLog writes to standard output; libFuzzer reports on
        // standard error.
        const int devnull = ::open("/dev/null", O_WRONLY);
        if (devnull >= 0) {
            ::dup2(devnull, STDOUT_FILENO);
            ::close(devnull);
        }
    }
    // Settings are stored on every input: in memory where the system has it.
    const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    g_dir = std::make_unique<QTemporaryDir>(base + QStringLiteral("/velnapos-fuzz-XXXXXX"));
    if (!g_dir->isValid()) {
        std::fprintf(stderr, "fuzz: no temporary folder\n");
        std::abort();
    }
    qputenv("XDG_DATA_HOME", g_dir->path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (g_dir->path() + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_CACHE_HOME", (g_dir->path() + QStringLiteral("/cache")).toUtf8());
    g_app = new QCoreApplication(*argc, *argv);
    QCoreApplication::setOrganizationName(QStringLiteral("VelnaPOS"));
    QCoreApplication::setApplicationName(QStringLiteral("velnaposretail"));
    // The temporary folder goes when the process ends normally; libFuzzer
    // leaves through exit().
    std::atexit([] { g_dir.reset(); });
}

QString text(const uint8_t *data, size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
}

std::string_view bytes(const uint8_t *data, size_t size)
{
    return std::string_view(reinterpret_cast<const char *>(data), size);
}

Json json(std::string_view s) { return Json::parse(s.begin(), s.end(), nullptr, false); }

void waitFor(const bool &done)
{
    QElapsedTimer t;
    t.start();
    while (!done) {
        if (t.elapsed() > 10000) {
            std::fprintf(stderr, "fuzz: a task did not finish within 10 s\n");
            std::abort();
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
}

void fail(const char *what, const QString &detail)
{
    std::fprintf(stderr, "fuzz: %s\n%s\n", what, detail.toUtf8().constData());
    std::abort();
}

void setSetting(const QString &key, const QString &value) { KeyConst::saveString(key, value); }

} // namespace fuzz
