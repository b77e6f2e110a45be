#pragma once
// What the benchmarks share: the process set-up, the stop of a run that
// measured nothing, the item-count argument, the event-loop wait, generated item names, and the
// demo outlet started as a child process.

#include "helper/app_localizations.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>
#endif

// Before the application object: offscreen, no debug lines, and the
// program's data under dataHome.
inline void benchEnvironment(const QByteArray &dataHome)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    qputenv("XDG_DATA_HOME", dataHome);
}

// After it: the program's names (its settings and database paths) and texts.
inline void benchIdentity()
{
    QCoreApplication::setOrganizationName(QStringLiteral("VelnaPOS"));
    QCoreApplication::setApplicationName(QStringLiteral("velnaposretail"));
    if (!AppLocalizations::isInitialized()) AppLocalizations::init();
}

// A measurement whose setup did not happen (no line added, no page shown)
// measured nothing: the run stops with the reason instead of printing a
// figure that looks valid.
// The demo outlet a bench started, stopped when the bench stops early.
inline QProcess *&runningOutlet()
{
    static QProcess *outlet = nullptr;
    return outlet;
}

[[noreturn]] inline void failMeasurement(const char *why)
{
    std::fprintf(stderr, "measurement failed: %s\n", why);
    std::fflush(stderr);
    if (QProcess *outlet = runningOutlet(); outlet && outlet->state() != QProcess::NotRunning) {
        outlet->kill();
        outlet->waitForFinished(2000);
    }
    std::exit(1);
}

// --items=N, or the fallback.
inline int itemsArg(int argc, char **argv, int fallback)
{
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--items=", 8) == 0) return std::atoi(argv[i] + 8);
    return fallback;
}

// Turns the event loop until pred() holds or the time is up.
inline bool spin(const std::function<bool()> &pred, int timeoutMs, int sliceMs = 5)
{
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, sliceMs);
    }
    return true;
}

// A pronounceable capitalised word of n syllables.
inline QString syllables(std::mt19937 &rng, int n)
{
    static const char *parts[] = {"ka", "ro", "mi", "sel", "dor", "an", "be", "tu", "lin", "va",
                                  "chi", "po", "ne", "sa", "gor", "el", "fi", "mu", "rah", "ku"};
    QString s;
    for (int i = 0; i < n; ++i) s += QString::fromLatin1(parts[rng() % 20]);
    s[0] = s[0].toUpper();
    return s;
}

#ifdef VELNA_DEMO_OUTLET_BINARY
// Starts the demo outlet on a free port with `items` items and its own data
// folder; the outlet's base address, or "" when it did not come up.
inline QString startDemoOutlet(QProcess &outlet, const QString &dataDir, int items)
{
    auto out = std::make_shared<QString>();
    QObject::connect(&outlet, &QProcess::readyReadStandardOutput,
                     [&outlet, out] { *out += QString::fromUtf8(outlet.readAllStandardOutput()); });
    outlet.setProcessChannelMode(QProcess::ForwardedErrorChannel);
#ifdef Q_OS_LINUX
    // The outlet goes with its bench however the bench ends (killed, timed
    // out, crashed), so no stray outlet holds the machine afterwards.
    outlet.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
#endif
    runningOutlet() = &outlet;
    outlet.start(QStringLiteral(VELNA_DEMO_OUTLET_BINARY),
                 {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data"), dataDir,
                  QStringLiteral("--items"), QString::number(items)});
    static const QRegularExpression listening(QStringLiteral("listening on (http://127\\.0\\.0\\.1:\\d+/)"));
    if (!spin([&] { return listening.match(*out).hasMatch() || outlet.state() == QProcess::NotRunning; }, 120000))
        return {};
    const QRegularExpressionMatch m = listening.match(*out);
    return m.hasMatch() ? m.captured(1) : QString();
}
#endif
