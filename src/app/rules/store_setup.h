#pragma once
// The store set-up wizard's rules without its widgets: the preset
// categories, which names the Categories step creates, the texts it shows,
// the manual add's check, and the CSV import (line splitting, parsing, the
// category index, the per-row item and the final message).

#include "model/master_records.h"

#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

namespace storesetup {

// The preset category chips, in the order shown.
const QStringList &presetCategories();

// Adds a typed category name (trimmed) to the custom list unless it is
// blank or already there in any case. True when it was added.
bool addCustomName(QStringList &custom, const QString &typed);

// The names "Continue" creates: the selected presets (in the order picked)
// then the custom names, trimmed, blanks dropped, and without the names the
// outlet already holds in any case. Names are compared without case, so a
// name given twice in two cases is created once, in its first form.
QStringList categoriesToCreate(const QStringList &selectedPresets, const QStringList &custom,
                               const std::vector<CuisinePojo> &server);

// "You added 1 category and 3 item(s)." / "... 2 categories ...".
QString doneText(int categories, int items);
// "3 item(s) added".
QString addedCountText(int items);

// The manual add: the trimmed name and price must be there and a category
// chosen.
bool manualAddComplete(const QString &name, const QString &price, const std::optional<QString> &categoryId);
// What stops the manual add, or "" when the item can be sent: the fields of
// manualAddComplete, then a price that is not a decimal number.
QString manualAddProblem(const QString &name, const QString &price, const std::optional<QString> &categoryId);
// Added "Pen" (3 total)
QString manualAddedText(const QString &name, int total);

// --- CSV import ---------------------------------------------------------------

// The default column order (a file without a header line is read this way).
const QStringList &csvColumns();
// The template put on the clipboard: a header and three sample items.
QString csvTemplate();

// The raw cells of one line: commas split outside double quotes, a doubled
// quote inside quotes is one quote, the quotes themselves are dropped.
QStringList splitLine(const QString &line);

using CsvRow = std::map<QString, QString>;
// The rows of a file's text, one per record: a record ends at a line break
// outside quotes, so a quoted cell may hold line breaks. A first record with
// a cell "name" (any case, not trimmed) is the header; otherwise the default
// columns apply. Blank lines are dropped; cells are trimmed; columns a
// record lacks are absent.
std::vector<CsvRow> parseCsv(const QString &text);

// Lower-case category name -> id; a later category of the same name wins.
using CategoryIndex = std::map<QString, QString>;
CategoryIndex categoryIndex(const std::vector<CuisinePojo> &categories);

// The category names the rows name that the index lacks, in order, each
// once whatever its case (in the form it first appears in).
QStringList newCategoryNames(const std::vector<CsvRow> &rows, const CategoryIndex &index);

// What one row creates: the add_item values.
struct CsvItem {
    QString categoryId;
    QString name;
    QString price;
    QString stock;
    QString barcode;
    QString brand;
    QString hsn;
};
// "Shirt: 1,299" for a named row whose price cell is not a plain number
// ("1,299", "Rs 499", "499/-"): the row is refused, as every other price
// entry refuses such a price, and named so in the report.
std::optional<QString> refusedPrice(const CsvRow &row);
// The item of a row, or nothing when the row is skipped (no name, no price,
// or no category id: neither its own category nor the default) or its price
// is refused.
std::optional<CsvItem> itemOf(const CsvRow &row, const CategoryIndex &index, const QString &defaultCategoryId);

// "Imported 2 item(s), 1 skipped" / "Imported 3 item(s)"; the rows refused
// for their price are named (refusedPrice's texts).
QString importMessage(int imported, int skipped, int unknown = 0, const QStringList &refusedPrices = {});

} // namespace storesetup
