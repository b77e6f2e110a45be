// The road from a fresh install, out of process: the built velnaposretail
// program on an X server of its own, against the demo outlet program, driven
// with xdotool as a person would. A screenshot of each screen is kept with
// the test output. The program's own database (a data folder of the test's)
// tells how far it got.
#include "x11_session.h"

#include "support/demo_outlet_process.h"
#include "support/test_env.h"

#include <QDir>
#include <QProcess>
#include <SQLiteCpp/SQLiteCpp.h>

#include <gtest/gtest.h>

#include "helper/app_localizations.h"
#include "screens/login/device_code_login.h"
#include "screens/login/login_screen.h"

namespace {

const QString kTitle = QStringLiteral("VelnaPOS Retail");

class RoadOnX11 : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_x = new X11Session;
        s_up = s_x->start();
    }
    static void TearDownTestSuite()
    {
        delete s_x;
        s_x = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(s_up) << s_x->error().toStdString();
        ASSERT_FALSE(hostBinary().isEmpty()) << "VELNA_HOST_BINARY is not set (run through ctest)";
        ASSERT_TRUE(outlet.start()) << outlet.errors().toStdString();
        programData = testenv::dataDir() + QStringLiteral("/program");
    }
    void TearDown() override
    {
        if (program.state() != QProcess::NotRunning) {
            program.terminate();
            if (!program.waitForFinished(5000)) program.kill();
            program.waitForFinished(5000);
        }
        if (HasFailure()) std::cerr << "program: " << programOut.toStdString() << "\noutlet: " << outlet.errors().toStdString();
    }

    static QString hostBinary() { return qEnvironmentVariable("VELNA_HOST_BINARY"); }

    // The program on a fresh data folder, pointed at the demo outlet.
    void startProgram()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), s_x->display());
        env.insert(QStringLiteral("XDG_DATA_HOME"), programData);
        env.insert(QStringLiteral("VELNAPOS_API_BASE"), outlet.baseUrl());
        env.insert(QStringLiteral("VELNAPOS_SOCKET_URL"), outlet.baseUrl()); // it serves none: not the cloud one
        env.remove(QStringLiteral("QT_SCALE_FACTOR"));
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&program, &QProcess::readyRead, [this] { programOut += QString::fromUtf8(program.readAll()); });
        program.start(hostBinary(), {});
        ASSERT_TRUE(program.waitForStarted(10000));
    }

    void shot(const X11Session::Window &w, const QString &name)
    {
        const QImage img = s_x->grab(w);
        ASSERT_FALSE(img.isNull()) << "no screenshot of " << name.toStdString();
        const QString test = QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
        img.save(QDir(testenv::outputDir())
                     .filePath(QStringLiteral("x11-%1-%2-%3.png").arg(test).arg(++shots, 2, 10, QLatin1Char('0')).arg(name)));
    }

    // A setting as the program stored it ("" while it is not there).
    QString storedSetting(const QString &key) const
    {
        const QString db = programData + QStringLiteral("/VelnaPOS/velnaposretail/Vazazuru");
        if (!QFile::exists(db)) return {};
        try {
            SQLite::Database d(db.toStdString(), SQLite::OPEN_READONLY);
            d.setBusyTimeout(2000);
            SQLite::Statement st(d, "SELECT sp_val FROM tblsavepref WHERE sp_key = ?");
            st.bind(1, key.toStdString());
            if (st.executeStep()) return QString::fromStdString(st.getColumn(0).getString());
        } catch (const std::exception &) {
            // Not created yet, or being written: not there yet.
        }
        return {};
    }
    int64_t rowCount(const char *table) const
    {
        const QString db = programData + QStringLiteral("/VelnaPOS/velnaposretail/Vazazuru");
        try {
            SQLite::Database d(db.toStdString(), SQLite::OPEN_READONLY);
            d.setBusyTimeout(2000);
            return d.execAndGet(std::string("SELECT COUNT(*) FROM ") + table).getInt64();
        } catch (const std::exception &) {
            return -1;
        }
    }

    // Waits until the window shows a picture other than `before` that holds
    // still for a moment (a page drawn and settled); yields it.
    QImage waitForNewPage(const X11Session::Window &w, const QImage &before, int timeoutMs = 30000)
    {
        QImage last;
        testenv::waitUntil(
            [&] {
                const QImage now = s_x->grab(w);
                const bool settled = !now.isNull() && now == last && now != before;
                last = now;
                if (!settled) testenv::waitUntil([] { return false; }, 400);
                return settled;
            },
            timeoutMs);
        return last != before ? last : QImage();
    }

    void xdotool(const QStringList &args) { s_x->run(QStringLiteral("xdotool"), args); }
    void click(const X11Session::Window &w, QPoint at)
    {
        xdotool({"mousemove", "--window", QString::number(w.id), QString::number(at.x()), QString::number(at.y()),
                 "click", "1"});
    }

    static inline X11Session *s_x = nullptr;
    static inline bool s_up = false;
    DemoOutletProcess outlet;
    QProcess program;
    QString programOut;
    QString programData;
    int shots = 0;
};

// Where a control of a page lies in a window of the given size, laid out by
// the same screen class on the offscreen platform.
template <typename Page>
QPoint centreOf(const char *name, QSize window)
{
    if (!AppLocalizations::isInitialized()) AppLocalizations::init();
    Page page;
    page.resize(window);
    page.show();
    testenv::waitUntil([] { return false; }, 50);
    QWidget *w = page.template findChild<QWidget *>(QString::fromLatin1(name));
    if (!w) return {-1, -1};
    return w->mapTo(&page, w->rect().center());
}

} // namespace

// A fresh install starts, shows its window and runs its start-up against the
// demo outlet.
TEST_F(RoadOnX11, FreshInstallStartsOnTheDemoOutlet)
{
    startProgram();
    const auto w = s_x->waitForWindow(kTitle);
    ASSERT_TRUE(w.has_value()) << "no main window";
    shot(*w, "start");
    const QImage start = s_x->grab(*w);
    // The start card stays a second, then the next page comes and holds.
    ASSERT_FALSE(waitForNewPage(*w, start).isNull());
    shot(*w, "after-start");
    EXPECT_EQ(program.state(), QProcess::Running);
    EXPECT_TRUE(storedSetting("brand_id").isEmpty());
}

// The device code typed on the sign-in page signs the till in and downloads
// the outlet's data.
TEST_F(RoadOnX11, DeviceCodeTypedOnTheSignInPage)
{
    startProgram();
    const auto w = s_x->waitForWindow(kTitle);
    ASSERT_TRUE(w.has_value()) << "no main window";
    const QSize size(w->width, w->height);
    const QPoint codeButton = centreOf<LoginScreen>("deviceCodeLogin", size);
    const QPoint codeField = centreOf<DeviceCodeLogin>("deviceCode", size);
    const QPoint signIn = centreOf<DeviceCodeLogin>("signIn", size);
    ASSERT_GE(codeButton.x(), 0);
    ASSERT_GE(codeField.x(), 0);
    const QImage signInPage = waitForNewPage(*w, s_x->grab(*w));
    ASSERT_FALSE(signInPage.isNull());
    shot(*w, "sign-in");
    click(*w, codeButton);
    ASSERT_FALSE(waitForNewPage(*w, signInPage).isNull());
    click(*w, codeField);
    xdotool({"type", "--delay", "50", "demo01"});
    shot(*w, "device-code");
    click(*w, signIn);
    ASSERT_TRUE(testenv::waitUntil([&] { return storedSetting("device_code") == "DEMO01"; }, 30000));
    ASSERT_TRUE(testenv::waitUntil([&] { return !storedSetting("updatetime").isEmpty(); }, 60000));
    testenv::waitUntil([] { return false; }, 1500);
    shot(*w, "after-download");
    EXPECT_EQ(rowCount("tblDishItemNew"), 1000);
    EXPECT_EQ(storedSetting("rest_id"), "101");
    EXPECT_EQ(program.state(), QProcess::Running);
}
