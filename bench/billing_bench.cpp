// The billing screen (PlaceOrder) over the demo outlet's 100,000-item
// catalogue, downloaded by the master-data download into a fresh data
// folder: a scanned barcode to the updated cart and totals (target < 30 ms),
// the search list's query per keystroke (< 30 ms), the time to open and draw
// the signed-in billing screen in process, and the process's peak memory
// (< 300 MB).
// Run: build/bench/bench_billing_bench [--items=N]
#include "bench_support.h"
#include "apis/api_service.h"
#include "database/db_dishes.h"
#include "helper/app_const.h"
#include "helper/app_localizations.h"
#include "database/key_const.h"
#include "provider/place_order_provider.h"
#include "ui/dialog/sync_dialog.h"
#include "screens/placeorder/place_order.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

int g_items = 100000;
PlaceOrder *g_screen = nullptr;
double g_openMs = 0;

// Runs a task on the event loop to its end.
void finish(QCoro::Task<void> task)
{
    bool done = false;
    auto body = [&]() -> QCoro::Task<void> {
        co_await std::move(task);
        done = true;
    };
    auto t = body();
    spin([&] { return done; }, 60000);
}

// The demo catalogue's EAN-13 of item `id` (sold-each items).
QString barcodeOf(int id)
{
    QString digits = QStringLiteral("890") + QStringLiteral("%1").arg(id, 9, 10, QLatin1Char('0'));
    int sum = 0;
    for (int i = 0; i < 12; ++i) sum += digits[i].digitValue() * (i % 2 ? 3 : 1);
    return digits + QString::number((10 - sum % 10) % 10);
}

// Plain sold-each fillers: not weighed, no variants, choices or combo.
std::vector<int> plainItems()
{
    std::vector<int> ids;
    for (int id = 11; id <= g_items && ids.size() < 2000; ++id) {
        const int cat = (id - 11) % 12 + 1;
        if (cat != 2 && cat != 3 && cat != 7 && cat != 8) ids.push_back(id);
    }
    return ids;
}

void BM_ScanToCartAndTotals(benchmark::State &state)
{
    PlaceOrderState &st = g_screen->state();
    const std::vector<int> ids = plainItems();
    size_t next = 0;
    for (auto _ : state) {
        if (AppConst::dishorederlist.size() >= 30) {
            state.PauseTiming();
            finish(st.clearData());
            QCoreApplication::processEvents();
            state.ResumeTiming();
        }
        const size_t before = AppConst::dishorederlist.size();
        const double totalBefore = st.grandTotal;
        finish(st.onBarcode(barcodeOf(ids[next++ % ids.size()])));
        // The punch goes on after the handler returns: wait for its line.
        spin([&] { return AppConst::dishorederlist.size() > before && st.grandTotal != totalBefore; }, 5000);
        QCoreApplication::processEvents(); // the coalesced redraw
        if (AppConst::dishorederlist.size() != before + 1 || st.grandTotal == totalBefore) {
            failMeasurement("the scan did not add a line with its price");
        }
    }
}
BENCHMARK(BM_ScanToCartAndTotals)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_SearchKeystroke(benchmark::State &state)
{
    const QString word = QStringLiteral("masala chai");
    int k = 0;
    size_t n = 0;
    for (auto _ : state) {
        const QString typed = word.left(1 + k++ % word.size());
        n = DBDishes::filterItems(nullptr, typed).size();
        benchmark::DoNotOptimize(n);
    }
    state.SetLabel("query only (the search list is not on the billing screen yet)");
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond)->Iterations(110);

void BM_Summary(benchmark::State &state)
{
    for (auto _ : state) benchmark::DoNotOptimize(g_openMs);
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    state.counters["open_billing_ms"] = g_openMs;
    state.counters["peak_rss_mb"] = double(ru.ru_maxrss) / 1024.0;
    state.counters["items"] = double(DBDishes::getDishCount());
}
BENCHMARK(BM_Summary)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    g_items = itemsArg(argc, argv, g_items);
    QTemporaryDir home;
    benchEnvironment(home.path().toUtf8());
    QApplication app(argc, argv);
    benchIdentity();
    api::setConsoleSink([](const QString &) {});

    QTemporaryDir outletData;
    QProcess outlet;
    const QString base = startDemoOutlet(outlet, outletData.path(), g_items);
    if (base.isEmpty()) {
        std::fprintf(stderr, "the demo outlet did not start\n");
        return 1;
    }
    qputenv("VELNAPOS_API_BASE", base.toUtf8());

    // Signed in to the demo outlet, its data downloaded.
    KeyConst::saveString(QStringLiteral("rest_id"), QStringLiteral("101"));
    KeyConst::saveString(QStringLiteral("rest_uniq_id"), QStringLiteral("demo-101"));
    KeyConst::saveString(QStringLiteral("brand_id"), QStringLiteral("11"));
    KeyConst::saveString(QStringLiteral("waiterid"), QStringLiteral("7"));
    KeyConst::saveVal(QStringLiteral("lowstock_alert"), false);
    {
        SyncDialog dlg(false, false, QStringLiteral("all"));
        bool ok = false, done = false;
        auto body = [&]() -> QCoro::Task<void> {
            ok = co_await dlg.run();
            done = true;
        };
        auto t = body();
        if (!spin([&] { return done; }, 300000) || !ok) {
            std::fprintf(stderr, "the download failed\n");
            return 1;
        }
    }
    std::printf("%lld items downloaded\n", static_cast<long long>(DBDishes::getDishCount()));

    QElapsedTimer open;
    open.start();
    PlaceOrderProvider provider;
    finish(provider.getConfig());
    auto screen = std::make_unique<PlaceOrder>(PlaceOrderCallbacks{});
    screen->resize(1280, 800);
    screen->show();
    QApplication::setActiveWindow(screen.get());
    spin([&] { return screen->state().categoryCount != -1 && !screen->state().orderNo.isEmpty(); }, 60000);
    screen->redrawNow();
    screen->grab(); // drawn once
    g_openMs = double(open.elapsed());
    g_screen = screen.get();
    // The keyboard focus away from the scan bar's field, where the wedge
    // listener takes a scanner's burst.
    if (QWidget *strip = screen->hiddenStrip()) {
        strip->setFocusPolicy(Qt::StrongFocus);
        strip->setFocus();
    }
    spin([&] { return QApplication::focusWidget() == screen->hiddenStrip(); }, 2000);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_screen = nullptr;
    screen.reset();
    outlet.terminate();
    outlet.waitForFinished(5000);
    return 0;
}
