// The store set-up wizard's CSV import: a file the shop owner picks (any
// bytes), split into rows, matched against the outlet's categories and
// turned into the items to add.

#include "fuzz_support.h"

#include "rules/store_setup.h"

namespace {

std::vector<CuisinePojo> categories()
{
    std::vector<CuisinePojo> out;
    int id = 1;
    for (const char *name : {"Grocery", "Beverages", "Snacks", "grocery"}) {
        CuisinePojo c;
        c.cuisineId = QString::number(id++);
        c.cuisineName = QString::fromLatin1(name);
        out.push_back(c);
    }
    return out;
}

// A line written as a spreadsheet writes it: every cell quoted, inner
// quotes doubled.
QString quotedLine(const QStringList &cells)
{
    QStringList out;
    for (QString c : cells) out.append(QLatin1Char('"') + c.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"'));
    return out.join(QLatin1Char(','));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = fuzz::text(data, size);
    const std::vector<storesetup::CsvRow> rows = storesetup::parseCsv(text);
    static const std::vector<CuisinePojo> cats = categories();
    const storesetup::CategoryIndex index = storesetup::categoryIndex(cats);
    (void)storesetup::newCategoryNames(rows, index);
    int items = 0;
    for (const storesetup::CsvRow &row : rows) {
        if (const auto item = storesetup::itemOf(row, index, QStringLiteral("1"))) {
            if (item->name.isEmpty() || item->price.isEmpty() || item->categoryId.isEmpty()) __builtin_trap();
            ++items;
        }
    }
    (void)storesetup::doneText(int(rows.size()), items);

    // The cells of the first line, written back quoted, split into the same
    // cells.
    const QString first = text.section(QLatin1Char('\n'), 0, 0).section(QLatin1Char('\r'), 0, 0);
    const QStringList cells = storesetup::splitLine(first);
    if (storesetup::splitLine(quotedLine(cells)) != cells) __builtin_trap();
    return 0;
}
