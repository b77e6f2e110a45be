// The catalogue reads and the download's store on a generated catalogue of
// 100,000 items by default (200 categories, one item in ten a variant child, 13-digit
// barcodes, comma-separated product numbers). A fresh data folder under the
// temporary folder holds the database.
// BM_StoreVsBare, BM_PageStoreVsBare and BM_PageParseVsFast measure, in the
// same run, the program's step and its limit on the same data and print the
// ratio: the store against a bare prepared-statement insert of the stored
// rows into the same tables in one transaction; the page parse (and the
// whole reading into rows) against simdjson's parse of the same bytes.
// Run: build/bench/bench_catalogue_bench [--items=N]
#include "bench_support.h"
#include "bench_limits.h"
#include "database/db_cuisine.h"
#include "database/catalogue_writer.h"
#include "database/db_dishes.h"
#include "services/item_page_reader.h"
#include "database/key_const.h"
#include "model/master_records.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <random>

namespace {

int g_items = 100000; // --items=N

Json catalogue()
{
    std::mt19937 rng(42);
    Json items = Json::array();
    for (int i = 1; i <= g_items; ++i) {
        Json o;
        o["dishid"] = i;
        o["cusineid"] = std::to_string(1 + i % 200);
        o["dishname"] = (syllables(rng, 2) + QLatin1Char(' ') + syllables(rng, 2 + rng() % 2)).toStdString();
        const double price = 10 + (rng() % 50000) / 100.0;
        o["price"] = price;
        o["price_without_tax"] = price / 1.18;
        o["tax_amt"] = price - price / 1.18;
        o["tax_data"] = Json::array({Json{{"id", "1"}, {"text", "GST"}, {"value", "18"}, {"tax_amount", "1"}}});
        o["barcode_no"] = QString::number(890000000000LL + i).rightJustified(13, QLatin1Char('0')).toStdString();
        o["prodct_no"] = QStringLiteral("P%1, Q%2").arg(i).arg(i * 7 % 100000).toStdString();
        o["batch_no"] = QStringLiteral("B%1").arg(i % 5000).toStdString();
        o["platform"] = (i % 3 == 0) ? "2,4" : "1";
        o["best_selling_item"] = (i % 500 == 0) ? "true" : "false";
        o["mrp"] = price + 5;
        o["other_price"] = std::to_string(int(price) + 1);
        if (i % 10 == 0 && i > 10) {
            o["parent_id"] = std::to_string(i - 1 - (i % 7));
            o["attr_size"] = (i % 4 == 0) ? "L" : "M";
        }
        if (i % 50 == 0) {
            o["preflag"] = "true";
            o["pre"] = Json::array({Json{{"preid", std::to_string(i)}, {"prenm", "Extra"}, {"preprice", "5"},
                                         {"pretype", "7"}, {"type", "Single"}}});
            o["modifier_cat"] = Json::array({Json{{"cat_id", "7"}, {"cat_name", "Extras"}, {"type", "Single"},
                                                  {"modifier_selection", 1}, {"min_selection", 0}}});
        }
        items.push_back(std::move(o));
    }
    return items;
}

const Json &items()
{
    static const Json list = catalogue();
    return list;
}

void filled()
{
    static bool done = false;
    if (done) return;
    DBDishes::replaceAll(items());
    for (int c = 1; c <= 200; ++c) {
        CuisinePojo cat;
        cat.cuisineId = QString::number(c);
        cat.cuisineName = QStringLiteral("Category %1").arg(c);
        DBCuisine::addCuisine(cat);
    }
    done = true;
}

void BM_AddDishesAll(benchmark::State &state)
{
    items();
    for (auto _ : state) DBDishes::replaceAll(items());
    state.SetItemsProcessed(state.iterations() * g_items);
}
BENCHMARK(BM_AddDishesAll)->Unit(benchmark::kMillisecond)->Iterations(3);

// The program's store of the whole catalogue, then the bare insert of the
// rows it stored (read back as SQLite holds them) into the same emptied
// tables, with the same index drop and rebuild, in one transaction.
void BM_StoreVsBare(benchmark::State &state)
{
    items();
    SQLite::Database &db = DBCuisine::db().database();
    for (auto _ : state) {
        const double programMs = benchlimit::elapsedMs([] { DBDishes::replaceAll(items()); });
        const benchlimit::StoredTables stored = benchlimit::readTables(db.getHandle(), benchlimit::kItemTables);
        const double bareMs = benchlimit::elapsedMs([&] { benchlimit::bareInsert(db.getHandle(), stored, "tblDishItemNew"); });
        state.SetIterationTime(programMs / 1000.0);
        state.counters["program_ms"] = programMs;
        state.counters["bare_insert_ms"] = bareMs;
        state.counters["ratio"] = programMs / bareMs;
        state.counters["rows"] = double(stored.rowCount());
    }
}
BENCHMARK(BM_StoreVsBare)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Pages of the catalogue as the outlet sends them (400 items each).
const std::vector<std::string> &pages()
{
    static const std::vector<std::string> out = [] {
        std::vector<std::string> v;
        for (size_t at = 0; at < items().size(); at += 400) {
            Json page = {{"success", 1}, {"items", Json::array()}, {"has_more", true}, {"next_updated_since", "2026-01-01 00:00:00"}};
            for (size_t i = at; i < std::min(items().size(), at + 400); ++i) page["items"].push_back(items()[i]);
            v.push_back(page.dump());
        }
        return v;
    }();
    return out;
}

// The page reading: the ordered JSON parse alone and with the item rows
// (the reading before); the program's parse step now and its whole reading
// (that parse read into the same rows); against simdjson's parse of the
// same bytes.
void BM_PageParseVsFast(benchmark::State &state)
{
    size_t bytes = 0;
    std::vector<QByteArray> raw;
    for (const std::string &p : pages()) {
        bytes += p.size();
        raw.push_back(QByteArray::fromStdString(p));
    }
    for (auto _ : state) {
        size_t n = 0;
        const double parseMs = benchlimit::elapsedMs([&] {
            for (const std::string &p : pages()) n += Json::parse(p)["items"].size();
        });
        const double orderedMs = benchlimit::elapsedMs([&] {
            for (const std::string &p : pages()) n += readItemPage(Json::parse(p), false).rows.writes.size();
        });
        const double pageParseMs = benchlimit::elapsedMs([&] {
            simdjson::dom::parser parser;
            for (const QByteArray &p : raw) {
                simdjson::dom::element doc;
                simdjson::dom::array list;
                if (!parseItemPageFast(p, parser, doc) || doc["items"].get_array().get(list))
                    failMeasurement("simdjson did not parse a page");
                n += list.size();
            }
        });
        const double readMs = benchlimit::elapsedMs([&] {
            for (const QByteArray &p : raw) {
                ItemPage page;
                if (!readItemPageFast(p, page, false)) failMeasurement("simdjson did not read a page");
                n += page.rows.writes.size();
            }
        });
        const double fastMs = benchlimit::elapsedMs([&] { n += benchlimit::fastParse(pages()); });
        benchmark::DoNotOptimize(n);
        state.SetIterationTime(readMs / 1000.0);
        state.counters["ordered_parse_ms"] = parseMs;
        state.counters["ordered_read_ms"] = orderedMs;
        state.counters["page_parse_ms"] = pageParseMs;
        state.counters["page_read_ms"] = readMs;
        state.counters["simdjson_ms"] = fastMs;
        state.counters["ratio_ordered_parse"] = parseMs / fastMs;
        state.counters["ratio_page_parse"] = pageParseMs / fastMs;
        state.counters["ratio_page_read"] = readMs / fastMs;
        state.counters["MB"] = double(bytes) / 1e6;
    }
}
BENCHMARK(BM_PageParseVsFast)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

// The download's store of rows already read, through its own writer: the
// wipe, the index drop, one page after the other (each its own transaction)
// and the index build; against the bare insert of the stored rows. The
// medians of five rounds, taken in turn, so one slow sync of the disk does
// not decide the ratio.
void BM_PageStoreVsBare(benchmark::State &state)
{
    std::vector<ItemPage> read;
    for (const std::string &p : pages()) {
        ItemPage page;
        if (!readItemPageFast(QByteArray::fromStdString(p), page, false)) failMeasurement("simdjson did not read a page");
        read.push_back(std::move(page));
    }
    DBDishes::ensureRetailSchema();
    SQLite::Database &db = DBCuisine::db().database();
    // The bare insert syncs as the download's own connection does.
    db.exec("PRAGMA synchronous = NORMAL");
    constexpr int kRounds = 5;
    for (auto _ : state) {
        std::vector<double> program, bare;
        size_t rows = 0;
        for (int round = 0; round < kRounds; ++round) {
            // The download hands each page over; the copy is not measured.
            std::vector<ItemPage> pagesIn = read;
            program.push_back(benchlimit::elapsedMs([&] {
                // The download's own writer: its connection and thread.
                CatalogueWriter writer(true);
                bool first = true;
                for (ItemPage &page : pagesIn) {
                    if (const std::exception_ptr failed = writer.store(std::move(page.rows), first).result())
                        std::rethrow_exception(failed);
                    first = false;
                }
                while (writer.restoreNext().result()) {
                }
            }));
            const benchlimit::StoredTables stored = benchlimit::readTables(db.getHandle(), benchlimit::kItemTables);
            rows = stored.rowCount();
            bare.push_back(benchlimit::elapsedMs([&] { benchlimit::bareInsert(db.getHandle(), stored, "tblDishItemNew"); }));
        }
        const double programMs = benchlimit::median(program), bareMs = benchlimit::median(bare);
        state.SetIterationTime(programMs / 1000.0);
        state.counters["program_ms"] = programMs;
        state.counters["bare_insert_ms"] = bareMs;
        state.counters["ratio"] = programMs / bareMs;
        state.counters["rows"] = double(rows);
    }
    db.exec("PRAGMA synchronous = FULL");
}
BENCHMARK(BM_PageStoreVsBare)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_FilterItems(benchmark::State &state)
{
    filled();
    static const QString texts[] = {QStringLiteral("ka"), QStringLiteral("dor"), QStringLiteral("mise"),
                                    QStringLiteral("ro"), QStringLiteral("8900"), QStringLiteral("zq")};
    const QString text = texts[state.range(0)];
    const std::optional<QString> orderType =
        state.range(1) ? std::optional<QString>(QStringLiteral("2")) : std::nullopt;
    size_t found = 0;
    for (auto _ : state) found = DBDishes::filterItems(nullptr, text, orderType).size();
    state.SetLabel(text.toStdString() + (orderType ? " takeaway" : "") + " -> " + std::to_string(found));
}
BENCHMARK(BM_FilterItems)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The first search after a write reads the searched columns again.
void BM_FilterItemsAfterWrite(benchmark::State &state)
{
    filled();
    int n = 0;
    for (auto _ : state) {
        DBDishes::updateStock(QStringLiteral("17"), QString::number(++n));
        benchmark::DoNotOptimize(DBDishes::filterItems(nullptr, QStringLiteral("dor")).size());
    }
}
BENCHMARK(BM_FilterItemsAfterWrite)->Unit(benchmark::kMillisecond);

void BM_Barcode(benchmark::State &state)
{
    filled();
    // Hit: the stored 13 digits. Retry: 12 digits, found with the leading zero.
    const QString code = state.range(0) ? QStringLiteral("890000012345") : QStringLiteral("0890000012345");
    bool found = false;
    for (auto _ : state) found = DBDishes::getItemByBarcode(nullptr, code).has_value();
    state.SetLabel(found ? "found" : "missing");
}
BENCHMARK(BM_Barcode)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_ProductNoList(benchmark::State &state)
{
    filled();
    bool found = false;
    for (auto _ : state) found = DBDishes::getItemByProductNo(nullptr, QStringLiteral(" q70 ")).has_value();
    state.SetLabel(found ? "found" : "missing");
}
BENCHMARK(BM_ProductNoList)->Unit(benchmark::kMillisecond);

void BM_GridPage(benchmark::State &state)
{
    filled();
    KeyConst::saveVal(QStringLiteral("isItemAlpha"), state.range(1) != 0);
    const QString category = state.range(0) == 0 ? QStringLiteral("0") : QStringLiteral("17");
    const int page = state.range(0) == 2 ? 5 : 1;
    size_t n = 0;
    for (auto _ : state) n = DBDishes::getDishes(nullptr, category, 100, page, QStringLiteral("2")).size();
    state.SetLabel("category " + category.toStdString() + " page " + std::to_string(page) +
                   (state.range(1) ? " by name" : " by id") + " -> " + std::to_string(n));
}
BENCHMARK(BM_GridPage)->ArgsProduct({{0, 1, 2}, {0, 1}})->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    g_items = itemsArg(argc, argv, g_items);
    // CATALOGUE_BENCH_DIR keeps the database for a look afterwards.
    QTemporaryDir dir;
    const QByteArray keep = qgetenv("CATALOGUE_BENCH_DIR");
    qputenv("XDG_DATA_HOME", keep.isEmpty() ? dir.path().toUtf8() : keep);
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("VelnaPOS"));
    QCoreApplication::setApplicationName(QStringLiteral("velnaposretail"));
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
namespace {
void BM_ZConvertOnly(benchmark::State &state)
{
    items();
    for (auto _ : state) {
        size_t n = 0;
        for (const Json &o : items()) n += DishPojo::fromJson(o).toMap(false).size();
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_ZConvertOnly)->Unit(benchmark::kMillisecond)->Iterations(2);
}
