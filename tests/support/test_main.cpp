#include "support/test_env.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace testenv {
namespace {
std::unique_ptr<QTemporaryDir> g_dir;
std::vector<std::function<void()>> g_hooks;

class FreshDataFolder : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo &) override
    {
        g_dir = std::make_unique<QTemporaryDir>();
        qputenv("XDG_DATA_HOME", g_dir->path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (g_dir->path() + "/config").toUtf8());
        qputenv("XDG_CACHE_HOME", (g_dir->path() + "/cache").toUtf8());
        installLoopbackGuard();
        for (auto &h : g_hooks) h();
    }
    void OnTestEnd(const ::testing::TestInfo &) override
    {
        for (auto &h : g_hooks) h();
        QCoreApplication::processEvents();
        g_dir.reset();
    }
};
} // namespace

QString dataDir() { return g_dir ? g_dir->path() : QString(); }
QString appDataDir() { return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation); }

QString outputDir()
{
    QString base = qEnvironmentVariable("VELNA_TEST_OUTPUT");
    if (base.isEmpty()) base = QDir::tempPath() + "/velna-test-output";
    QDir().mkpath(base);
    return base;
}

QString supportFile(const QString &relative)
{
    return QStringLiteral(VELNA_TEST_SUPPORT_DIR) + "/" + relative;
}

void onEachTest(std::function<void()> fn) { g_hooks.push_back(std::move(fn)); }

namespace {
// Handles every event that is ready, and what those post in turn, until none
// is left: a chain of queued calls has run to its end before a wait looks
// again, however little time the machine gives this thread. (Capped, for a
// source that is always ready.)
void drainReadyEvents()
{
    QAbstractEventDispatcher *d = QAbstractEventDispatcher::instance();
    if (!d) return;
    QElapsedTimer t;
    t.start();
    while (d->processEvents(QEventLoop::AllEvents) && t.elapsed() < 1000) {
    }
}
} // namespace

bool waitUntil(const std::function<bool()> &pred, int timeoutMs)
{
    if (pred()) return true;
    QElapsedTimer t;
    t.start();
    // Wakes the blocking wait below when nothing else comes, so pred is asked
    // every few milliseconds without spinning a core (on a loaded machine a
    // spinning test takes the time its peer processes need).
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.start(5);
    // At least one pass over the events, however late this thread got here.
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        // The tick is no work of the program's: it must not keep the drain going.
        tick.stop();
        drainReadyEvents();
        tick.start();
        if (pred()) return true;
    } while (t.elapsed() <= timeoutMs);
    return false;
}

} // namespace testenv

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("VelnaPOS"));
    QCoreApplication::setApplicationName(QStringLiteral("velnaposretail"));
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new testenv::FreshDataFolder);
    return RUN_ALL_TESTS();
}
