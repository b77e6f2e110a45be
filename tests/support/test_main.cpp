#include "support/test_env.h"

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

bool waitUntil(const std::function<bool()> &pred, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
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
