// The billing screen's item area on a stored catalogue of 100,000 items
// (200 categories, one in 500 a best seller), offscreen:
//   BM_OpenBillingScreen  a new billing screen until its item area is drawn
//                         (large-catalogue mode: the best-selling grid)
//   BM_FirstPage          a category grid's first page of 100, built and drawn
//   BM_NextPage           one further page of 100 appended and drawn
//   BM_SearchKeystroke    one keystroke in the search list to drawn results
//                         (median; target < 8 ms), beside its limit: the
//                         item query alone
// Run: build/bench/bench_item_grid_bench
#include "bench_limits.h"
#include "bench_support.h"
#include "database/db_cuisine.h"
#include "database/db_dishes.h"
#include "helper/app_localizations.h"
#include "database/key_const.h"
#include "model/master_records.h"
#include "provider/place_order_provider.h"
#include "screens/placeorder/place_order.h"
#include "screens/placeorder/item_area.h"
#include "ui/item_grid_model.h"
#include "ui/menu_cuisine_dish.h"
#include "ui/search_dish.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <functional>
#include <random>

namespace {

// Ids run from 1 to this count. With 200 categories each one holds 500 items, and one best seller
// in 500 gives 200 of them.
constexpr int kItems = 100000;

// Every benchmark calls this before its timed loop. The static flag makes the first call store the
// catalogue and later ones return at once, so the storing never lands in a measured time.
void fill()
{
    static bool done = false;
    if (done) return;
    // The fixed seed yields the same random sequence on every run, so timings of two runs compare
    // the same kind of catalogue.
    std::mt19937 rng(42);
    Json items = Json::array();
    for (int i = 1; i <= kItems; ++i) {
        Json o;
        o["dishid"] = i;
        // Gives ids 1 to 200, the same range the category loop below stores: item 199 goes to
        // category 200, item 200 to category 1.
        o["cusineid"] = std::to_string(1 + i % 200);
        o["dishname"] = (syllables(rng, 2) + QLatin1Char(' ') + syllables(rng, 2 + rng() % 2)).toStdString();
        // Prices lie between 10.00 and 509.99 and include 18% tax: a price of 118 splits into 100
        // without tax and 18 of tax.
        const double price = 10 + (rng() % 50000) / 100.0;
        o["price"] = price;
        o["price_without_tax"] = price / 1.18;
        o["tax_amt"] = price - price / 1.18;
        o["tax_data"] = Json::array({Json{{"id", "1"}, {"text", "GST"}, {"value", "18"}, {"tax_amount", "1"}}});
        // The sum has 12 digits, so padding to 13 puts a zero in front: item 1 gets 0890000000001.
        // The search text "8900" therefore occurs in every barcode.
        o["barcode_no"] = QString::number(890000000000LL + i).rightJustified(13, QLatin1Char('0')).toStdString();
        o["prodct_no"] = QStringLiteral("P%1").arg(i).toStdString();
        o["platform"] = (i % 3 == 0) ? "2,4" : "1";
        o["best_selling_item"] = (i % 500 == 0) ? "true" : "false";
        if (i % 7 == 0) o["color_code"] = "#1565C0";
        items.push_back(std::move(o));
    }
    DBDishes::replaceAll(items);
    for (int c = 1; c <= 200; ++c) {
        CuisinePojo cat;
        cat.cuisineId = QString::number(c);
        cat.cuisineName = QStringLiteral("Category %1").arg(c);
        DBCuisine::addCuisine(cat);
    }
    KeyConst::saveString(QStringLiteral("currency"), QStringLiteral("Rs"));
    done = true;
}

// Built on the first call and kept for the process. It is parented to qApp, so the QApplication
// must exist before any benchmark runs.
PlaceOrderProvider *provider()
{
    static PlaceOrderProvider *p = [] {
        auto *pr = new PlaceOrderProvider(qApp);
        bool done = false;
        // The closure outlives its coroutine, which reads the captures through it.
        auto load = [&]() -> QCoro::Task<void> {
            co_await pr->getConfig();
            done = true;
        };
        // The wait below runs the event loop so the coroutine can proceed; done is set only after
        // getConfig() has completed, so callers get a provider with its configuration loaded.
        auto t = load();
        while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return pr;
    }();
    return p;
}

// Spins the event loop until pred() (at most 10 s).
bool spinUntil(const std::function<bool()> &pred)
{
    QElapsedTimer t;
    t.start();
    // The condition is tested before the clock and before any event is handled, so one that
    // already holds returns true at once.
    while (!pred()) {
        if (t.elapsed() > 10000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

void BM_OpenBillingScreen(benchmark::State &state)
{
    fill();
    provider();
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        auto screen = std::make_unique<PlaceOrder>(PlaceOrderCallbacks{});
        itemarea::install(screen.get());
        screen->resize(1280, 800);
        screen->show();
        auto *area = qobject_cast<ItemArea *>(screen->itemArea());
        const bool ok = spinUntil([&] {
            return area->bestGrid() && area->bestGrid()->count() > 0 && area->bestGrid()->isVisible();
        });
        // Item views put off their layout; forcing it here, and using repaint() rather than
        // update(), brings both into the measured time instead of a later event loop pass.
        if (area->bestGrid()) area->bestGrid()->view()->doItemsLayout();
        screen->repaint(); // the frame on screen
        const double ms = t.nsecsElapsed() / 1e6;
        state.SetIterationTime(ms / 1000.0);
        if (!ok) failMeasurement("the best-selling grid never showed");
        state.counters["items_shown"] = area->bestGrid() ? area->bestGrid()->count() : 0;
        // The time is already taken, so tearing the screen down is not counted. Handling the
        // remaining events here keeps them out of the next iteration.
        screen.reset();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_OpenBillingScreen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FirstPage(benchmark::State &state)
{
    fill();
    provider();
    QWidget host;
    host.resize(1000, 700);
    host.show();
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        // Argument 1 opens category 17, one of the stored ones with 500 items; argument 0 passes
        // the id "0", which fill() does not store as a category.
        auto *g = new MenuCuisineDish(state.range(0) ? QStringLiteral("17") : QStringLiteral("0"), false, &host);
        g->resize(host.size());
        g->show();
        spinUntil([&] { return g->count() > 0; });
        g->view()->doItemsLayout();
        g->repaint();
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
        state.counters["tiles"] = g->count();
        delete g;
    }
}
BENCHMARK(BM_FirstPage)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_NextPage(benchmark::State &state)
{
    fill();
    provider();
    QWidget host;
    host.resize(1000, 700);
    host.show();
    // Twenty iterations append 2,000 items after the first page. A stored category has only 500
    // and would run out after four further pages.
    auto *g = new MenuCuisineDish(QStringLiteral("0"), false, &host);
    g->resize(host.size());
    g->show();
    spinUntil([&] { return g->count() > 0; });
    for (auto _ : state) {
        const int before = g->count();
        QScrollBar *bar = g->view()->verticalScrollBar();
        // A scroll bar signals only a changed value, so it goes back to the top first; the jump to
        // the maximum is then a real move in each iteration.
        g->view()->verticalScrollBar()->setValue(0);
        spinUntil([&] { return bar->maximum() > 300; }); // the list laid out
        QElapsedTimer t;
        t.start();
        bar->setValue(bar->maximum()); // runs the scroll listener: one page loaded
        g->view()->doItemsLayout();
        g->repaint();
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
        // No event loop runs between the jump and this check, so the page must have been appended
        // within the calls above.
        if (g->count() != before + 100) failMeasurement("no page appended");
        state.counters["tiles"] = g->count();
    }
    delete g;
}
BENCHMARK(BM_NextPage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_SearchKeystroke(benchmark::State &state)
{
    fill();
    provider();
    QWidget host;
    host.resize(600, 800);
    host.show();
    auto *s = new SearchDish(QStringLiteral("placeorder"), QStringLiteral("takeaway"), &host);
    s->resize(host.size());
    s->show();
    QCoreApplication::processEvents();
    static const QString texts[] = {QStringLiteral("ka"), QStringLiteral("dor"), QStringLiteral("mise"),
                                    QStringLiteral("8900"), QStringLiteral("zq")};
    const QString text = texts[state.range(0)];
    size_t found = 0;
    std::vector<double> keystroke, query;
    for (auto _ : state) {
        // All but the last character is entered and its events handled before the clock starts:
        // for "dor" the list first shows "do", and only the final "r" is timed.
        s->field()->setText(text.left(text.size() - 1));
        QCoreApplication::processEvents();
        QElapsedTimer t;
        t.start();
        s->field()->setText(text); // the last keystroke
        s->view()->doItemsLayout();
        s->repaint();
        const double ms = t.nsecsElapsed() / 1e6;
        state.SetIterationTime(ms / 1000.0);
        keystroke.push_back(ms);
        found = s->results().size();
        // Runs the same text and order type without the widget, after the keystroke's time is
        // taken, so it adds nothing to that figure.
        query.push_back(benchlimit::elapsedMs(
            [&] { benchmark::DoNotOptimize(DBDishes::filterItems(s, text, QStringLiteral("takeaway"))); }));
    }
    // The first query after the catalogue was stored also reads the search index.
    state.counters["keystroke_median_ms"] = benchlimit::median(keystroke);
    state.counters["limit_query_ms"] = benchlimit::median(query);
    // How many times the bare query a keystroke costs: 6 ms against 4 ms gives 1.5.
    state.counters["ratio"] = benchlimit::median(keystroke) / benchlimit::median(query);
    state.SetLabel(text.toStdString() + " -> " + std::to_string(found));
    delete s;
}
// Both ends of the range are included, so 0 to 4 covers the five texts.
BENCHMARK(BM_SearchKeystroke)->DenseRange(0, 4)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir dir;
    // When set, this folder holds the data and stays after the run; otherwise the temporary one is
    // used and removed when main() ends.
    const QByteArray keep = qgetenv("ITEM_GRID_BENCH_DIR");
    benchEnvironment(keep.isEmpty() ? dir.path().toUtf8() : keep);
    QApplication app(argc, argv);
    benchIdentity();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
