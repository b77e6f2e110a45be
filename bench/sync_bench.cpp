// The master-data download of a first sign-in (SyncDialog::run, every list,
// the paged item download) from the demo outlet serving 100,000 items (one
// in twelve with modifiers, one in twelve a combo), into a fresh data
// folder. Reports the whole time and the longest the event loop went
// without a turn (a 5 ms timer's largest gap), which bounds how late any
// progress update or repaint could be. In the same run, the limit the
// download is measured against: the transfer of the same item pages alone,
// simdjson's parse of their bytes and a bare prepared-statement insert of the
// stored item rows in one transaction; the ratio of the download to their
// sum, and the program's peak memory during the download.
// Run: build/bench/bench_sync_bench [--items=N]   (targets: < 5 s, <= 100 ms, < 300 MB)
#include "bench_support.h"
#include "bench_limits.h"
#include "apis/api_service.h"
#include "database/db_cuisine.h"
#include "database/db_dishes.h"
#include "helper/app_localizations.h"
#include "database/key_const.h"
#include "ui/dialog/sync_dialog.h"

#include <QApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>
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
QString g_pageUrl; // the address the program asked for item pages at

// The item pages fetched again, one after the other, as bytes; the time of
// the transfer alone goes to ms.
std::vector<std::string> fetchPages(double &ms)
{
    QNetworkAccessManager nam;
    std::vector<std::string> pages;
    ms = benchlimit::elapsedMs([&] {
        for (int page = 1; page <= g_pages; ++page) {
            QNetworkRequest req{QUrl(g_pageUrl)};
            req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
            req.setRawHeader("brand-id", "11");
            QUrlQuery form;
            form.addQueryItem(QStringLiteral("rest_id"), QStringLiteral("101"));
            form.addQueryItem(QStringLiteral("rest_uniq_id"), QStringLiteral("demo-101"));
            form.addQueryItem(QStringLiteral("updated_since"), QString());
            form.addQueryItem(QStringLiteral("page"), QString::number(page));
            form.addQueryItem(QStringLiteral("limit"), QStringLiteral("400"));
            QNetworkReply *reply = nam.post(req, form.query(QUrl::FullyEncoded).toUtf8());
            if (!spin([&] { return reply->isFinished(); }, 60000, 1)) failMeasurement("a page did not come");
            pages.push_back(reply->readAll().toStdString());
            reply->deleteLater();
        }
    });
    return pages;
}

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
        // Waiting as the program's event loop waits (the ticker wakes it),
        // not spinning: a busy loop here would take a core from the download.
        bool done = true;
        while (!finished) {
            if (total.elapsed() > 300000) {
                done = false;
                break;
            }
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        const qint64 ms = total.elapsed();
        ticker.stop();
        delete dlg;
        // Before the limits below, which hold every page and row in memory.
        const double peakMb = benchlimit::peakMemoryMb();
        if (!done || !ok) failMeasurement("the download did not finish");

        double transferMs = 0;
        const std::vector<std::string> pages = fetchPages(transferMs);
        size_t parsed = 0;
        const double parseMs = benchlimit::elapsedMs([&] { parsed = benchlimit::fastParse(pages); });
        sqlite3 *db = DBCuisine::db().database().getHandle();
        const benchlimit::StoredTables stored = benchlimit::readTables(db, benchlimit::kItemTables);
        const double storeMs = benchlimit::elapsedMs([&] { benchlimit::bareInsert(db, stored, "tblDishItemNew"); });
        const double limitMs = transferMs + parseMs + storeMs;
        if (parsed != size_t(g_items)) failMeasurement("the pages fetched again do not hold every item");

        state.SetIterationTime(double(ms) / 1000.0);
        state.counters["total_ms"] = double(ms);
        state.counters["max_loop_gap_ms"] = double(maxGap);
        state.counters["items"] = double(DBDishes::getDishCount());
        state.counters["categories"] = double(DBCuisine::getCuisineCount());
        state.counters["item_pages"] = double(g_pages);
        state.counters["peak_MB"] = peakMb;
        state.counters["limit_transfer_ms"] = transferMs;
        state.counters["limit_parse_ms"] = parseMs;
        state.counters["limit_store_ms"] = storeMs;
        state.counters["ratio"] = double(ms) / limitMs;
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
        if (line.startsWith(QLatin1String("http"))) {
            itemPage = line.contains(QLatin1String("get_items_delta"));
            if (itemPage) g_pageUrl = line;
        }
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
