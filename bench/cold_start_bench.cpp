// Cold start of the real program: the built velnaposretail binary, signed in
// to the demo outlet serving 100,000 items, started on the offscreen
// platform until its billing screen has drawn its item grid, and the
// program's peak memory at that moment (VmHWM, target < 300 MB).
//
// Most of the start is waiting that the start-up must keep: the splash's
// one second, the start-up status request to the outlet, the home screen's
// 500 ms before it builds the billing screen and the grid's 20 ms before its
// first page. The program logs each of them (VELNAPOS_START_TRACE, set
// here), and what is left is its own work (target < 60 ms): the figure
// from just before the start to the line read, less each timer at its
// prescribed length (a timer that fires late because the program was busy
// counts as the program's) and less each server call as long as it took.
// Waits that overlap (the program may run one wait while it keeps another)
// are taken off once: what is subtracted is the union of their spans, so
// work moved into a wait never makes the figure smaller than the work is.
//
// Once per run the signed-in data folder is made here, with the program's own
// sign-in: the device-code page signs in with the demo code and runs the
// master-data download into the folder; the billing layout is stored as the
// home screen's layout choice stores it. Each iteration then starts the
// binary on that folder and waits for the console line the program writes
// once its billing screen's grid is on screen ("billing screen drawn: N ms
// after process start").
//
// Counters: own_ms (the program's own work, as above) beside limit_own_ms,
// waits_ms (what was taken off), start_to_drawn_ms (here, from just before
// the start to the line read), program_ms (the program's own figure, from
// the kernel's start time), cpu_ms (the program's processor time then, all
// threads, the splash's drawing during its wait included), peak_rss_mb
// (VmHWM), load1 (the machine's load average then).
// Run: build/bench/bench_cold_start_bench [--items=N] [--steps]   (five
// starts; --steps prints the program's start-up steps of each start)
// The program runs once per user (its instance claim is an abstract socket):
// each start waits until no other velnaposretail of this user runs. On a
// shared machine run it in network and process namespaces of its own, where
// neither side sees the other's claim or processes (with a veth pair up, as
// the program signs in only when it sees a network besides loopback):
//   unshare -n -p -f --mount-proc sh -c 'ip link set lo up &&
//     ip link add v0 type veth peer name v1 && ip link set v0 up &&
//     ip link set v1 up && build/bench/bench_cold_start_bench'
#include "bench_support.h"
#include "database/db_cuisine.h"
#include "database/db_dishes.h"
#include "helper/app_localizations.h"
#include "database/key_const.h"
#include "ui/dialog/sync_dialog.h"
#include "screens/login/device_code_login.h"
#include "ui/common/dialog_helper.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <unistd.h>

#ifndef VELNA_HOST_BINARY
#error "the program's path comes from the build (VELNA_HOST_BINARY)"
#endif

namespace {

int g_items = 100000;
bool g_steps = false;
// The program's own work at start-up stays under this.
constexpr double kOwnLimitMs = 60;
QString g_base;
QString g_programData;
QProcess *g_outlet = nullptr;
const QString kDeviceCode = QStringLiteral("DEMO01");

void stop(QProcess &p)
{
    if (p.state() == QProcess::NotRunning) return;
    p.terminate();
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished(5000);
    }
}

// Stops the outlet (a child that would outlive the run) and fails.
[[noreturn]] void fail(const QString &why)
{
    if (g_outlet) stop(*g_outlet);
    failMeasurement(qPrintable(why));
}

// Process ids of running velnaposretail programs of this user other than `except`.
QList<qint64> otherInstances(qint64 except = -1)
{
    QList<qint64> pids;
    const uint uid = QFileInfo(QStringLiteral("/proc/self")).ownerId();
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &e : entries) {
        bool ok = false;
        const qint64 pid = e.toLongLong(&ok);
        if (!ok || pid == except) continue;
        const QFileInfo exe(QStringLiteral("/proc/%1/exe").arg(pid));
        if (exe.ownerId() != uid) continue;
        if (QFileInfo(exe.symLinkTarget()).fileName() == QLatin1String("velnaposretail")) pids << pid;
    }
    return pids;
}

// The open dialogs' content classes, for a failure's reason.
QString openDialogNames()
{
    QStringList names;
    for (DialogHost *h : DialogHost::openHosts())
        if (QWidget *c = h->content()) names << QString::fromLatin1(c->metaObject()->className());
    return names.join(QStringLiteral(", "));
}

bool syncDialogOpen()
{
    for (DialogHost *h : DialogHost::openHosts())
        if (qobject_cast<SyncDialog *>(h->content())) return true;
    return false;
}

// The demo code typed on the device-code page and submitted, as a cashier
// does; waits for the download it starts to close. "" or the reason it failed.
QString signInAndDownload()
{
    DeviceCodeLogin page;
    page.resize(1280, 800);
    page.show();
    auto *field = page.findChild<QWidget *>(QStringLiteral("deviceCode"));
    auto *edit = field ? field->findChild<QLineEdit *>() : nullptr;
    if (!edit) return QStringLiteral("the device-code page has no code field");
    edit->setText(kDeviceCode);
    page.submit();
    if (!spin(syncDialogOpen, 60000, 20))
        return QStringLiteral("the sign-in did not start the download (open: %1)").arg(openDialogNames());
    if (!spin([] { return !syncDialogOpen(); }, 600000, 20))
        return QStringLiteral("the download did not finish (open: %1)").arg(openDialogNames());
    QCoreApplication::processEvents();
    if (KeyConst::retriveString(QStringLiteral("device_code")) != kDeviceCode) return QStringLiteral("the sign-in was not stored");
    if (KeyConst::retriveString(QStringLiteral("updatetime")).isEmpty()) return QStringLiteral("the download did not complete");
    if (KeyConst::retriveString(QStringLiteral("selview")).isEmpty() || !KeyConst::retriveVal(QStringLiteral("iswaiter")))
        return QStringLiteral("the download did not leave the till signed in");
    if (DBDishes::getDishCount() != g_items)
        return QStringLiteral("%1 of %2 items downloaded").arg(DBDishes::getDishCount()).arg(g_items);
    return {};
}

double vmHwmMb(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    static const QRegularExpression hwm(QStringLiteral("^VmHWM:\\s+(\\d+) kB"), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = hwm.match(QString::fromLatin1(f.readAll()));
    return m.hasMatch() ? m.captured(1).toDouble() / 1024.0 : -1;
}

// The processor time of the process so far (user and system, all threads).
double cpuMs(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray stat = f.readAll();
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0) return -1;
    // From the third field (state) on: utime is the 12th, stime the 13th.
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    if (fields.size() < 13) return -1;
    return (fields[11].toDouble() + fields[12].toDouble()) * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

// The prescribed waits the program logged before its drawn line, as they
// are taken off its start: a timer at its prescribed length (or less, when
// it fired early), a server call as long as it took; waits that overlap
// count once. Nothing when a line does not read.
struct Waits {
    double totalMs = 0;
    QStringList names;
};
std::optional<Waits> waitsOf(const QString &output)
{
    static const QRegularExpression line(
        QStringLiteral("^start-up wait: (\\S+) from ([0-9.]+) to ([0-9.]+) ms, prescribed (\\d+) ms$"),
        QRegularExpression::MultilineOption);
    const qsizetype drawnAt = output.indexOf(QLatin1String("billing screen drawn:"));
    Waits w;
    std::vector<std::pair<double, double>> spans;
    auto it = line.globalMatch(output.left(drawnAt));
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const double from = m.captured(2).toDouble(), to = m.captured(3).toDouble();
        const int prescribed = m.captured(4).toInt();
        if (to < from) return std::nullopt;
        spans.emplace_back(from, prescribed > 0 ? std::min<double>(from + prescribed, to) : to);
        w.names << m.captured(1);
    }
    std::sort(spans.begin(), spans.end());
    double reached = -1;
    for (const auto &[from, to] : spans) {
        const double start = std::max(from, reached);
        if (to > start) w.totalMs += to - start;
        reached = std::max(reached, to);
    }
    return w;
}

double load1()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    return QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 0).toDouble();
}

// One start of the program on the signed-in folder, until its drawn line.
struct Start {
    bool drawn = false;
    bool ended = false;   // the program ended before the line
    bool claimLost = false; // ... because another instance held the claim
    int exitCode = 0;
    double wallMs = 0;    // from just before the start to the line read
    double programMs = 0; // the program's own figure
    double peakMb = -1;   // VmHWM when the line was read
    double cpuMs = -1;    // the program's processor time then
    QString output;
};

Start startOnce()
{
    static const QRegularExpression drawn(QStringLiteral("^billing screen drawn: (\\d+) ms after process start$"),
                                          QRegularExpression::MultilineOption);
    Start r;
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), g_programData);
    env.insert(QStringLiteral("VELNAPOS_API_BASE"), g_base);
    env.insert(QStringLiteral("VELNAPOS_SOCKET_URL"), g_base); // the demo serves none: not the cloud one
    env.insert(QStringLiteral("VELNAPOS_START_TRACE"), QStringLiteral("1"));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    QObject::connect(&program, &QProcess::readyRead, [&] { r.output += QString::fromUtf8(program.readAll()); });

    QElapsedTimer wall;
    wall.start();
    program.start(QStringLiteral(VELNA_HOST_BINARY), {});
    // Blocks on the program's output (no polling that would take a core
    // from it); readyRead appends what arrives.
    while (!drawn.match(r.output).hasMatch() && program.state() != QProcess::NotRunning && wall.elapsed() < 60000)
        program.waitForReadyRead(100);
    r.wallMs = wall.nsecsElapsed() / 1e6;
    const QRegularExpressionMatch m = drawn.match(r.output);
    r.drawn = m.hasMatch();
    r.programMs = m.captured(1).toDouble();
    r.ended = program.state() == QProcess::NotRunning;
    if (!r.ended) {
        r.peakMb = vmHwmMb(program.processId());
        r.cpuMs = cpuMs(program.processId());
    }
    stop(program);
    r.exitCode = program.exitCode();
    // Another instance that came up meanwhile holds the claim: the program
    // ends at once with 1 and gives no reason.
    r.claimLost = !r.drawn && r.ended && program.exitStatus() == QProcess::NormalExit && r.exitCode == 1 &&
                  !r.output.contains(QLatin1String("start-up failed")) && !otherInstances().isEmpty();
    return r;
}

void BM_ColdStartToDrawnBilling(benchmark::State &state)
{
    for (auto _ : state) {
        Start r;
        for (int attempt = 1; attempt <= 5; ++attempt) {
            if (!spin([] { return otherInstances().isEmpty(); }, 300000, 50))
                fail(QStringLiteral("another velnaposretail of this user kept running"));
            r = startOnce();
            if (!r.claimLost) break;
        }
        const double load = load1();
        if (!r.drawn) {
            std::fprintf(stderr, "program output:\n%s\n", qPrintable(r.output));
            if (r.claimLost) fail(QStringLiteral("another velnaposretail of this user held the instance claim"));
            fail(r.ended ? QStringLiteral("the program ended (exit %1) before its billing screen showed").arg(r.exitCode)
                         : QStringLiteral("the billing screen never showed its item grid"));
        }
        if (r.peakMb < 0) fail(QStringLiteral("the program's peak memory could not be read"));
        const std::optional<Waits> waits = waitsOf(r.output);
        if (!waits) fail(QStringLiteral("a wait line of the program does not read"));
        // The road to billing passes the splash, the home screen's delay and the grid's.
        for (const char *name : {"splash", "home_services", "grid_first_page"})
            if (!waits->names.contains(QLatin1String(name)))
                fail(QStringLiteral("the program logged no \"%1\" wait (logged: %2)").arg(QLatin1String(name), waits->names.join(QStringLiteral(", "))));
        if (g_steps) {
            std::printf("--- start:\n");
            for (const QString &l : r.output.split(QLatin1Char('\n')))
                if (l.startsWith(QLatin1String("start-up ")) || l.startsWith(QLatin1String("billing screen drawn")))
                    std::printf("%s\n", qPrintable(l));
        }

        state.SetIterationTime(r.wallMs / 1000.0);
        state.counters["own_ms"] = r.wallMs - waits->totalMs;
        state.counters["limit_own_ms"] = kOwnLimitMs;
        state.counters["waits_ms"] = waits->totalMs;
        state.counters["start_to_drawn_ms"] = r.wallMs;
        state.counters["cpu_ms"] = r.cpuMs;
        state.counters["program_ms"] = r.programMs;
        state.counters["peak_rss_mb"] = r.peakMb;
        state.counters["load1"] = load;
    }
}
BENCHMARK(BM_ColdStartToDrawnBilling)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    g_items = itemsArg(argc, argv, g_items);
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--steps") == 0) g_steps = true;
    // The program's data folder: made here, then used by every start.
    QTemporaryDir home;
    g_programData = home.path();
    benchEnvironment(g_programData.toUtf8());
    QApplication app(argc, argv);
    benchIdentity();

    QTemporaryDir outletData;
    QProcess outlet;
    g_outlet = &outlet;
    g_base = startDemoOutlet(outlet, outletData.path(), g_items);
    if (g_base.isEmpty()) fail(QStringLiteral("the demo outlet did not start"));
    qputenv("VELNAPOS_API_BASE", g_base.toUtf8());
    qputenv("VELNAPOS_SOCKET_URL", g_base.toUtf8());
    std::printf("demo outlet at %s with %d items\n", qPrintable(g_base), g_items);

    QElapsedTimer prep;
    prep.start();
    const QString failed = signInAndDownload();
    if (!failed.isEmpty()) fail(failed);
    // The layout choice the home screen asks a fresh till for.
    KeyConst::saveString(QStringLiteral("menu_ui"), QStringLiteral("barcode"));
    std::printf("signed in, %lld items downloaded in %lld ms\n", static_cast<long long>(DBDishes::getDishCount()),
                static_cast<long long>(prep.elapsed()));
    // The program is the database's only user from now on.
    DBCuisine::db().close();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    stop(outlet);
    return 0;
}
