// The master-data download of a first sign-in (SyncDialog::run, every list,
// the paged item download) from the demo outlet serving 100,000 items (one
// in twelve with modifiers, one in twelve a combo), into a fresh data
// folder. Reports the whole time and the longest the event loop went
// without a turn (a 5 ms timer's largest gap), which bounds how late any
// progress update or repaint could be.
// Run: build/bench/bench_sync_bench [--items=N]   (targets: < 15 s, <= 200 ms)
#include "bench_support.h"
#include "apis/api_service.h"
#include "database/db_cuisine.h"
#include "database/db_dishes.h"
#include "helper/app_localizations.h"
#include "database/key_const.h"
#include "ui/dialog/sync_dialog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

namespace {

int g_items = 100000;
QString g_base;
int g_pages = 0;

// Runs until pred() or the time is up; true when pred() held.
void BM_FullDownload(benchmark::State &state)
{
    for (auto _ : state) {
        // Every run into a fresh data folder: nothing stored before.
        QTemporaryDir dir;
        qputenv("XDG_DATA_HOME", dir.path().toUtf8());
        KeyConst::saveString(QStringLiteral("rest_id"), QStringLiteral("101"));
        KeyConst::saveString(QStringLiteral("rest_uniq_id"), QStringLiteral("demo-101"));
        KeyConst::saveString(QStringLiteral("brand_id"), QStringLiteral("11"));
        KeyConst::saveString(QStringLiteral("waiterid"), QStringLiteral("7"));
        KeyConst::saveVal(QStringLiteral("lowstock_alert"), false);

        QElapsedTimer sinceTick;
        qint64 maxGap = 0;
        QTimer ticker;
        ticker.setInterval(5);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            maxGap = std::max(maxGap, sinceTick.restart());
        });

        auto *dlg = new SyncDialog(false, false, QStringLiteral("all"));
        dlg->resize(480, 360);
        bool finished = false, ok = false;
        QObject::connect(dlg, &SyncDialog::downloadFinished, [&](bool result) {
            finished = true;
            ok = result;
        });
        QElapsedTimer total;
        total.start();
        sinceTick.start();
        ticker.start();
        dlg->show(); // the first show starts the download
        const bool done = spin([&] { return finished; }, 300000, 20);
        const qint64 ms = total.elapsed();
        ticker.stop();
        delete dlg;

        state.SetIterationTime(double(ms) / 1000.0);
        state.counters["total_ms"] = double(ms);
        state.counters["max_loop_gap_ms"] = double(maxGap);
        state.counters["items"] = double(DBDishes::getDishCount());
        state.counters["categories"] = double(DBCuisine::getCuisineCount());
        state.counters["item_pages"] = double(g_pages);
        if (!done || !ok) failMeasurement("the download did not finish");
    }
}
BENCHMARK(BM_FullDownload)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    g_items = itemsArg(argc, argv, g_items);
    QTemporaryDir home;
    benchEnvironment(home.path().toUtf8());
    QApplication app(argc, argv);
    benchIdentity();
    // Each reply is traced as "Api Result" after its request's address: count
    // the replies of item pages.
    api::setConsoleSink([](const QString &line) {
        static bool itemPage = false;
        if (line.startsWith(QLatin1String("http"))) itemPage = line.contains(QLatin1String("get_items_delta"));
        else if (line == QLatin1String("Api Result") && itemPage) ++g_pages;
    });

    // The demo outlet, on a free port with a data folder of its own.
    QTemporaryDir outletData;
    QProcess outlet;
    const QString base = startDemoOutlet(outlet, outletData.path(), g_items);
    if (base.isEmpty()) {
        std::fprintf(stderr, "the demo outlet did not start\n");
        return 1;
    }
    g_base = base;
    qputenv("VELNAPOS_API_BASE", g_base.toUtf8());
    std::printf("demo outlet at %s with %d items\n", qPrintable(g_base), g_items);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    outlet.terminate();
    outlet.waitForFinished(5000);
    return 0;
}
