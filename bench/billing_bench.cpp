// The billing screen (PlaceOrder with the item area and cart tiles the home
// screen installs) over the demo outlet's 100,000-item catalogue. A child
// process of this bench downloads the catalogue into a fresh data folder
// with the master-data download; this process only opens the signed-in
// billing screen on it, so its memory is the screen's and not the
// download's. Each figure stands beside its limit, measured in the same run:
//   BM_ScanToCartAndTotals  a scanned code of a new item until its cart tile
//                           and the totals are shown, with 50 lines in the
//                           cart (median; target < 3 ms). Limit: the barcode
//                           look-up plus the pricing of the 51-line cart.
//   BM_SearchKeystroke/N    the last keystroke of a query typed into the scan
//                           bar until its drop-down list is shown (median;
//                           target < 8 ms). Limit: the item query alone.
//   BM_Summary              the time to open and draw the screen, the peak
//                           memory (VmHWM, target < 90 MB) beside the
//                           process's memory before the screen opened.
// Run: build/bench/bench_billing_bench [--items=N] [--rounds=N]
// (--rounds: scans, default 200; each query is typed a tenth as often)
#include "bench_limits.h"
#include "bench_support.h"
#include "apis/api_service.h"
#include "database/db_dishes.h"
#include "helper/app_const.h"
#include "helper/app_localizations.h"
#include "helper/offer_helper.h"
#include "database/key_const.h"
#include "provider/place_order_provider.h"
#include "ui/dialog/sync_dialog.h"
#include "ui/placeorder/retail_scan_bar.h"
#include "screens/placeorder/item_area.h"
#include "screens/placeorder/place_order.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

int g_items = 100000;
int g_rounds = 200; // scans; a fifth of them per search query
PlaceOrder *g_screen = nullptr;
double g_openMs = 0;
double g_beforeScreenMb = 0;
constexpr size_t kCartLines = 50;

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

// The text of the totals the screen shows beside the checkout button.
QString shownTotal()
{
    const auto *l = g_screen->findChild<QLabel *>(QStringLiteral("checkoutAmount"));
    return l ? l->text() : QString();
}

bool tileShown(size_t index)
{
    const auto *w = g_screen->findChild<QWidget *>(QStringLiteral("cartTile%1").arg(index));
    return w && w->isVisible();
}

void BM_ScanToCartAndTotals(benchmark::State &state)
{
    PlaceOrderState &st = g_screen->state();
    const std::vector<int> ids = plainItems();
    if (ids.size() < kCartLines + 1) failMeasurement("too few plain items for the cart");
    finish(st.clearData());
    QCoreApplication::processEvents();
    // The 50 lines, scanned as the cashier would.
    for (size_t i = 0; i < kCartLines; ++i) {
        finish(st.onBarcode(barcodeOf(ids[i])));
        QCoreApplication::processEvents();
    }
    if (AppConst::dishorederlist.size() != kCartLines) failMeasurement("the cart did not fill");
    std::vector<double> scan, lookup, price;
    size_t k = 0;
    for (auto _ : state) {
        // An item not in the cart yet: a new line.
        const QString code = barcodeOf(ids[kCartLines + k++ % (ids.size() - kCartLines)]);
        const double totalBefore = st.grandTotal;
        const QString shownBefore = shownTotal();
        QElapsedTimer t;
        t.start();
        finish(st.onBarcode(code));
        // The punch may go on after the handler returns: wait for its line.
        spin([&] { return AppConst::dishorederlist.size() > kCartLines && st.grandTotal != totalBefore; }, 5000);
        QCoreApplication::processEvents(); // the coalesced redraw, its layout and paint
        QCoreApplication::processEvents();
        const double ms = t.nsecsElapsed() / 1e6;
        state.SetIterationTime(ms / 1000.0);
        scan.push_back(ms);
        if (AppConst::dishorederlist.size() != kCartLines + 1 || !tileShown(kCartLines) || shownTotal() == shownBefore)
            failMeasurement("the scan did not show a new line with its price");

        // The limits on the same cart: the code's look-up and the pricing.
        lookup.push_back(benchlimit::elapsedMs([&] {
            benchmark::DoNotOptimize(DBDishes::searchItem(g_screen, code, QStringLiteral("takeaway")));
        }));
        price.push_back(benchlimit::elapsedMs([&] { finish(st.cal()); }));
        QCoreApplication::processEvents();

        // Back to 50 lines for the next scan.
        OfferHelper::removeCartLine(kCartLines);
        finish(st.cal());
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        if (AppConst::dishorederlist.size() != kCartLines || tileShown(kCartLines))
            failMeasurement("the extra line did not go");
    }
    const double limit = benchlimit::median(lookup) + benchlimit::median(price);
    state.counters["scan_median_ms"] = benchlimit::median(scan);
    state.counters["limit_lookup_ms"] = benchlimit::median(lookup);
    state.counters["limit_price_ms"] = benchlimit::median(price);
    state.counters["ratio"] = benchlimit::median(scan) / limit;
    state.counters["cart_lines"] = double(kCartLines);
}

// A key press and release as the keyboard delivers them to the field.
void typeKey(QWidget *field, QChar c)
{
    const int key = c.toUpper().unicode();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
    QApplication::sendEvent(field, &press);
    QApplication::sendEvent(field, &release);
}

void BM_SearchKeystroke(benchmark::State &state)
{
    auto *bar = qobject_cast<RetailScanBar *>(g_screen->scanBar());
    if (!bar) failMeasurement("no scan bar on the billing screen");
    QLineEdit *field = bar->field();
    // Many names, fewer, few, every barcode, none.
    static const QString texts[] = {QStringLiteral("ri"), QStringLiteral("dal"), QStringLiteral("fami"),
                                    QStringLiteral("8900"), QStringLiteral("zq")};
    const QString text = texts[state.range(0)];
    std::vector<double> keystroke, query;
    size_t found = 0;
    for (auto _ : state) {
        field->clear();
        for (const QChar c : text.left(text.size() - 1)) typeKey(field, c);
        QCoreApplication::processEvents();
        QElapsedTimer t;
        t.start();
        typeKey(field, text.back()); // the last keystroke
        QCoreApplication::processEvents(); // the list's layout and paint
        QCoreApplication::processEvents();
        const double ms = t.nsecsElapsed() / 1e6;
        state.SetIterationTime(ms / 1000.0);
        keystroke.push_back(ms);
        found = bar->results().size();
        size_t n = 0;
        query.push_back(benchlimit::elapsedMs(
            [&] { n = DBDishes::filterItems(bar, text, QStringLiteral("takeaway")).size(); }));
        if (found != n || bar->listShown() != (n > 0)) failMeasurement("the scan bar did not list the query's items");
    }
    field->clear();
    QCoreApplication::processEvents();
    state.counters["keystroke_median_ms"] = benchlimit::median(keystroke);
    state.counters["limit_query_ms"] = benchlimit::median(query);
    state.counters["ratio"] = benchlimit::median(keystroke) / benchlimit::median(query);
    state.SetLabel(text.toStdString() + " -> " + std::to_string(found));
}

void BM_Summary(benchmark::State &state)
{
    for (auto _ : state) benchmark::DoNotOptimize(g_openMs);
    state.counters["open_billing_ms"] = g_openMs;
    state.counters["peak_rss_mb"] = benchlimit::peakMemoryMb();
    state.counters["before_screen_mb"] = g_beforeScreenMb;
    state.counters["items"] = double(DBDishes::getDishCount());
}

// The child's part: signs in to the outlet and downloads its data into the
// data folder the parent opens afterwards.
int download()
{
    KeyConst::saveString(QStringLiteral("rest_id"), QStringLiteral("101"));
    KeyConst::saveString(QStringLiteral("rest_uniq_id"), QStringLiteral("demo-101"));
    KeyConst::saveString(QStringLiteral("brand_id"), QStringLiteral("11"));
    KeyConst::saveString(QStringLiteral("waiterid"), QStringLiteral("7"));
    KeyConst::saveVal(QStringLiteral("lowstock_alert"), false);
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
    std::printf("%lld items downloaded\n", static_cast<long long>(DBDishes::getDishCount()));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    g_items = itemsArg(argc, argv, g_items);
    const char *downloadInto = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--download-into=", 16) == 0) downloadInto = argv[i] + 16;
        if (std::strncmp(argv[i], "--rounds=", 9) == 0) g_rounds = std::max(1, std::atoi(argv[i] + 9));
    }
    QTemporaryDir home;
    benchEnvironment(downloadInto ? QByteArray(downloadInto) : home.path().toUtf8());
    QApplication app(argc, argv);
    benchIdentity();
    api::setConsoleSink([](const QString &) {});
    if (downloadInto) return download();

    QTemporaryDir outletData;
    QProcess outlet;
    const QString base = startDemoOutlet(outlet, outletData.path(), g_items);
    if (base.isEmpty()) {
        std::fprintf(stderr, "the demo outlet did not start\n");
        return 1;
    }
    qputenv("VELNAPOS_API_BASE", base.toUtf8());

    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--download-into=") + home.path(), QStringLiteral("--items=%1").arg(g_items)});
    if (!spin([&] { return child.state() == QProcess::NotRunning; }, 300000) || child.exitStatus() != QProcess::NormalExit ||
        child.exitCode() != 0) {
        std::fprintf(stderr, "the download process failed\n");
        failMeasurement("no catalogue");
    }

    g_beforeScreenMb = benchlimit::peakMemoryMb();
    QElapsedTimer open;
    open.start();
    PlaceOrderProvider provider;
    finish(provider.getConfig());
    auto screen = std::make_unique<PlaceOrder>(PlaceOrderCallbacks{});
    itemarea::install(screen.get());
    screen->resize(1280, 800);
    screen->show();
    QApplication::setActiveWindow(screen.get());
    auto *area = qobject_cast<ItemArea *>(screen->itemArea());
    if (!spin([&] {
            return screen->state().categoryCount != -1 && !screen->state().orderNo.isEmpty() && area &&
                   area->bestGrid() && area->bestGrid()->count() > 0;
        }, 60000))
        failMeasurement("the billing screen did not open with its item grid");
    screen->redrawNow();
    screen->repaint(); // drawn once, into the window as the program draws (no copy of it)
    g_openMs = double(open.elapsed());
    g_screen = screen.get();
    // The keyboard focus away from the scan bar's field, where the wedge
    // listener takes a scanner's burst.
    if (QWidget *strip = screen->hiddenStrip()) {
        strip->setFocusPolicy(Qt::StrongFocus);
        strip->setFocus();
    }
    spin([&] { return QApplication::focusWidget() == screen->hiddenStrip(); }, 2000);

    benchmark::RegisterBenchmark("BM_ScanToCartAndTotals", BM_ScanToCartAndTotals)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(g_rounds);
    benchmark::RegisterBenchmark("BM_SearchKeystroke", BM_SearchKeystroke)
        ->DenseRange(0, 4)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(std::max(1, g_rounds / 10));
    benchmark::RegisterBenchmark("BM_Summary", BM_Summary)->Iterations(1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_screen = nullptr;
    screen.reset();
    outlet.terminate();
    outlet.waitForFinished(5000);
    return 0;
}
