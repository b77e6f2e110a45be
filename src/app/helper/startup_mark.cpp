#include "helper/startup_mark.h"

#include "helper/app_const.h"

#include <QElapsedTimer>
#include <QFile>

#ifdef Q_OS_LINUX
#include <time.h>
#include <unistd.h>
#endif

namespace {

// Started while the library loads: the fallback's origin.
const QElapsedTimer g_loaded = [] {
    QElapsedTimer t;
    t.start();
    return t;
}();

bool g_logged = false;

// Milliseconds since the process started, with the in-process clock's
// precision (the kernel's start time is only known to the clock tick).
double preciseSinceStart()
{
    static const qint64 offsetNs = startupMark::sinceProcessStart() * 1000000 - g_loaded.nsecsElapsed();
    return double(offsetNs + g_loaded.nsecsElapsed()) / 1e6;
}

#ifdef Q_OS_LINUX
// The process's start time in clock ticks since boot (field 22 of
// /proc/self/stat), or -1.
long long startTicks()
{
    QFile f(QStringLiteral("/proc/self/stat"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray stat = f.readAll();
    // The command name in parentheses may hold spaces: count after its end.
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0) return -1;
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    // Fields from the third (state) on: the start time is the twentieth.
    if (fields.size() < 20) return -1;
    bool ok = false;
    const long long ticks = fields[19].toLongLong(&ok);
    return ok ? ticks : -1;
}
#endif

} // namespace

namespace startupMark {

qint64 sinceProcessStart()
{
#ifdef Q_OS_LINUX
    const long long ticks = startTicks();
    const long hz = sysconf(_SC_CLK_TCK);
    timespec now{};
    if (ticks >= 0 && hz > 0 && clock_gettime(CLOCK_BOOTTIME, &now) == 0) {
        const qint64 nowMs = qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
        const qint64 startMs = qint64(ticks) * 1000 / hz;
        if (nowMs >= startMs) return nowMs - startMs;
    }
#endif
    return g_loaded.elapsed();
}

QString billingDrawnLine(qint64 ms)
{
    return QStringLiteral("billing screen drawn: %1 ms after process start").arg(ms);
}

bool billingDrawn()
{
    if (g_logged) return false;
    g_logged = true;
    AppConst::printLog(billingDrawnLine(sinceProcessStart()));
    return true;
}

bool logged() { return g_logged; }

void rearm() { g_logged = false; }

bool tracing()
{
    static const bool on = qEnvironmentVariableIsSet("VELNAPOS_START_TRACE");
    return on;
}

void step(const char *name)
{
    if (!tracing() || g_logged) return;
    AppConst::printLog(QStringLiteral("start-up step: %1 at %2 ms").arg(QLatin1String(name)).arg(preciseSinceStart(), 0, 'f', 1));
}

QString waitLine(const char *name, double fromMs, double toMs, int prescribedMs)
{
    return QStringLiteral("start-up wait: %1 from %2 to %3 ms, prescribed %4 ms")
        .arg(QLatin1String(name))
        .arg(fromMs, 0, 'f', 1)
        .arg(toMs, 0, 'f', 1)
        .arg(prescribedMs);
}

Wait::Wait(const char *name, int prescribedMs)
    : m_name(name), m_prescribedMs(prescribedMs), m_from(tracing() ? preciseSinceStart() : 0)
{
}

Wait::~Wait()
{
    if (!tracing() || g_logged) return;
    AppConst::printLog(waitLine(m_name, m_from, preciseSinceStart(), m_prescribedMs));
}

} // namespace startupMark
