#include "rules/store_setup.h"

#include "helper/decimal_text.h"

#include <QSet>

namespace storesetup {

const QStringList &presetCategories()
{
    static const QStringList names{
        QStringLiteral("Grocery"),       QStringLiteral("Fruits & Vegetables"), QStringLiteral("Dairy"),
        QStringLiteral("Bakery"),        QStringLiteral("Beverages"),           QStringLiteral("Snacks"),
        QStringLiteral("Household"),     QStringLiteral("Personal Care"),       QStringLiteral("Frozen Foods"),
        QStringLiteral("Clothing"),      QStringLiteral("Footwear"),            QStringLiteral("Electronics"),
        QStringLiteral("Mobile & Accessories"), QStringLiteral("Stationery"),   QStringLiteral("Others")};
    return names;
}

bool addCustomName(QStringList &custom, const QString &typed)
{
    const QString name = typed.trimmed();
    if (name.isEmpty()) return false;
    for (const QString &c : custom)
        if (c.compare(name, Qt::CaseInsensitive) == 0) return false;
    custom.append(name);
    return true;
}

namespace {
QString lowerName(const CuisinePojo &c) { return c.cuisineName.value_or(QString()).toLower(); }
} // namespace

QStringList categoriesToCreate(const QStringList &selectedPresets, const QStringList &custom,
                               const std::vector<CuisinePojo> &server)
{
    // "Grocery" and "grocery" would be two categories on the server.
    QSet<QString> taken;
    for (const CuisinePojo &c : server) taken.insert(lowerName(c));
    QStringList out;
    for (const QStringList *list : {&selectedPresets, &custom})
        for (const QString &n : *list) {
            const QString name = n.trimmed();
            if (name.isEmpty() || taken.contains(name.toLower())) continue;
            taken.insert(name.toLower());
            out.append(name);
        }
    return out;
}

QString doneText(int categories, int items)
{
    return QStringLiteral("You added %1 categor%2 and %3 item(s).")
        .arg(categories)
        .arg(categories == 1 ? QStringLiteral("y") : QStringLiteral("ies"))
        .arg(items);
}

QString addedCountText(int items) { return QString::number(items) + QStringLiteral(" item(s) added"); }

bool manualAddComplete(const QString &name, const QString &price, const std::optional<QString> &categoryId)
{
    return !name.trimmed().isEmpty() && !price.trimmed().isEmpty() && categoryId.has_value();
}

QString manualAddProblem(const QString &name, const QString &price, const std::optional<QString> &categoryId)
{
    if (!manualAddComplete(name, price, categoryId)) return QStringLiteral("Name, price and category are required");
    // The price field keeps digits and points only: "." or "1.2.3" get through it.
    if (!decimaltext::isNumber(price.trimmed())) return QStringLiteral("Enter the price as a number");
    return {};
}

QString manualAddedText(const QString &name, int total)
{
    return QStringLiteral("Added \"%1\" (%2 total)").arg(name).arg(total);
}

// --- CSV ----------------------------------------------------------------------------

const QStringList &csvColumns()
{
    static const QStringList cols{QStringLiteral("name"),    QStringLiteral("category"), QStringLiteral("price"),
                                  QStringLiteral("stock"),   QStringLiteral("barcode"),  QStringLiteral("brand"),
                                  QStringLiteral("hsn")};
    return cols;
}

QString csvTemplate()
{
    return QStringLiteral("name,category,price,stock,barcode,brand,hsn\n"
                          "Cotton Shirt,Clothing,499,10,,Cottonfield,6205\n"
                          "Basmati Rice 1kg,Grocery,120,50,8901234567890,Golden Harvest,1006\n"
                          "Ball Pen Blue,Stationery,10,200,,Inkwell,9608");
}

QStringList splitLine(const QString &line)
{
    QStringList cells;
    QString cell;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c == QLatin1Char('"')) {
            if (quoted && i + 1 < line.size() && line[i + 1] == QLatin1Char('"')) {
                cell += QLatin1Char('"');
                ++i;
            } else {
                quoted = !quoted;
            }
        } else if (c == QLatin1Char(',') && !quoted) {
            cells.append(cell);
            cell.clear();
        } else {
            cell += c;
        }
    }
    cells.append(cell);
    return cells;
}

namespace {

// The records of a text whose line ends are line feeds. A line feed inside
// a quoted cell (a spreadsheet's Alt+Enter) belongs to the cell. Only a quote
// that opens a cell may span lines, and one never closed quotes nothing past
// its own line, so a stray quote cannot swallow the rest of the file.
QStringList records(const QString &t)
{
    QStringList out;
    const qsizetype n = t.size();
    qsizetype start = 0;
    while (start < n) {
        bool quoted = false;
        bool spanning = false;
        bool cellStart = true;
        qsizetype spanFrom = 0;
        qsizetype end = n;
        for (qsizetype i = start; i < n; ++i) {
            const QChar c = t[i];
            if (quoted) {
                if (c == QLatin1Char('"')) {
                    if (i + 1 < n && t[i + 1] == QLatin1Char('"')) ++i;
                    else quoted = false;
                } else if (c == QLatin1Char('\n') && !spanning) {
                    end = i;
                    break;
                }
                continue;
            }
            if (c == QLatin1Char('\n')) {
                end = i;
                break;
            }
            if (c == QLatin1Char('"')) {
                quoted = true;
                spanning = cellStart;
                spanFrom = i;
            }
            cellStart = c == QLatin1Char(',');
        }
        if (quoted && spanning) {
            const qsizetype lf = t.indexOf(QLatin1Char('\n'), spanFrom);
            end = lf < 0 ? n : lf;
        }
        out.append(t.mid(start, end - start));
        start = end + 1;
    }
    return out;
}

} // namespace

std::vector<CsvRow> parseCsv(const QString &text)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines;
    for (const QString &l : records(t))
        if (!l.trimmed().isEmpty()) lines.append(l);
    std::vector<CsvRow> rows;
    if (lines.isEmpty()) return rows;

    QStringList first = splitLine(lines.front());
    for (QString &c : first) c = c.toLower();
    QStringList columns = csvColumns();
    qsizetype start = 0;
    if (first.contains(QStringLiteral("name"))) {
        columns = first;
        start = 1;
    }
    for (qsizetype i = start; i < lines.size(); ++i) {
        const QStringList cells = splitLine(lines[i]);
        CsvRow row;
        const qsizetype n = std::min(columns.size(), cells.size());
        for (qsizetype k = 0; k < n; ++k) row[columns[k]] = cells[k].trimmed();
        rows.push_back(std::move(row));
    }
    return rows;
}

CategoryIndex categoryIndex(const std::vector<CuisinePojo> &categories)
{
    CategoryIndex index;
    for (const CuisinePojo &c : categories) index[lowerName(c)] = c.cuisineId.value_or(QString());
    return index;
}

namespace {
QString valueOf(const CsvRow &row, const char *column)
{
    const auto it = row.find(QString::fromLatin1(column));
    return it == row.end() ? QString() : it->second.trimmed();
}
} // namespace

QStringList newCategoryNames(const std::vector<CsvRow> &rows, const CategoryIndex &index)
{
    QStringList out;
    QSet<QString> taken;
    for (const CsvRow &row : rows) {
        const QString cat = valueOf(row, "category");
        const QString key = cat.toLower();
        if (cat.isEmpty() || index.count(key) || taken.contains(key)) continue;
        taken.insert(key);
        out.append(cat);
    }
    return out;
}

std::optional<QString> refusedPrice(const CsvRow &row)
{
    const QString name = valueOf(row, "name");
    const QString price = valueOf(row, "price");
    if (name.isEmpty() || price.isEmpty() || decimaltext::isNumber(price)) return std::nullopt;
    return name + QStringLiteral(": ") + price;
}

std::optional<CsvItem> itemOf(const CsvRow &row, const CategoryIndex &index, const QString &defaultCategoryId)
{
    CsvItem item;
    item.name = valueOf(row, "name");
    item.price = valueOf(row, "price");
    if (item.name.isEmpty() || item.price.isEmpty() || refusedPrice(row)) return std::nullopt;
    const QString category = valueOf(row, "category");
    const auto it = category.isEmpty() ? index.end() : index.find(category.toLower());
    item.categoryId = it != index.end() ? it->second : defaultCategoryId;
    if (item.categoryId.isEmpty()) return std::nullopt;
    item.stock = valueOf(row, "stock");
    if (item.stock.isEmpty()) item.stock = QStringLiteral("0");
    item.barcode = valueOf(row, "barcode");
    item.brand = valueOf(row, "brand");
    item.hsn = valueOf(row, "hsn");
    return item;
}

QString importMessage(int imported, int skipped, int unknown, const QStringList &refusedPrices)
{
    QString m = QStringLiteral("Imported %1 item(s)").arg(imported);
    if (skipped > 0) m += QStringLiteral(", %1 skipped").arg(skipped);
    if (!refusedPrices.isEmpty())
        m += QStringLiteral(", %1 refused: the price is not a plain number (%2)")
                 .arg(refusedPrices.size())
                 .arg(refusedPrices.join(QStringLiteral("; ")));
    // Not "skipped": the server may have created them.
    if (unknown > 0)
        m += QStringLiteral(", %1 got no answer and may be on the server: check them before importing again").arg(unknown);
    return m;
}

} // namespace storesetup
