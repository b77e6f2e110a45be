/*
 * Keeps the items chosen for a bulk label print with a copy count for each, and turns the counts
 * into labels and rows. add matches items by dishid, while minus, plus and remove take positions
 * in items(), and counts stay from 1 to kMaxCopies. The functions beside the list hold no state:
 * they word the printer and the job result, and look items up.
 */
#include "labels/label_bulk_list.h"

#include "database/db_dishes.h"
#include "labels/label_print_rules.h"

#include <algorithm>

void LabelBulkList::add(const DishPojo &item)
{
    // A repeated item only raises its count; the copy stored first stays until readAgain replaces
    // it.
    for (PrintItem &p : m_items) {
        if (p.item.dishid == item.dishid) {
            p.copies = std::min(p.copies + 1, kMaxCopies);
            return;
        }
    }
    m_items.push_back(PrintItem{item, 1});
}

void LabelBulkList::minus(size_t index)
{
    // An index past the end is ignored, and a count of 1 stays at 1, so only remove takes an item
    // off the list.
    if (index < m_items.size()) m_items[index].copies = std::clamp(m_items[index].copies - 1, 1, kMaxCopies);
}

void LabelBulkList::plus(size_t index)
{
    // Capped as minus caps, so the sums below stay far from overflowing.
    if (index < m_items.size()) m_items[index].copies = std::min(m_items[index].copies + 1, kMaxCopies);
}

void LabelBulkList::remove(size_t index)
{
    if (index < m_items.size()) m_items.erase(m_items.begin() + std::ptrdiff_t(index));
}

void LabelBulkList::readAgain(const QWidget *context)
{
    for (PrintItem &p : m_items) p.item = labelRules::storedNow(context, p.item);
}

int LabelBulkList::totalLabels() const
{
    int sum = 0;
    for (const PrintItem &p : m_items) sum += p.copies;
    return sum;
}

int LabelBulkList::totalRows(int columns) const
{
    const int n = std::max(1, columns);
    // Adding n - 1 makes the integer division round up: 5 labels in 2 columns give (5 + 1) / 2 = 3
    // rows, and an empty list gives 0.
    return (totalLabels() + n - 1) / n;
}

QString LabelBulkList::totalsText(int labels, int rows)
{
    return QString::number(labels) + QStringLiteral(" labels · ") + QString::number(rows) + QStringLiteral(" rows");
}

namespace LabelBulkText {

std::optional<QString> printerText(const std::optional<LabelPrinterProfile> &profile)
{
    if (!profile) return std::nullopt;
    const QString lang = profile->protocol == LabelProtocol::tspl ? QStringLiteral("TSPL") : QStringLiteral("ESC/POS");
    return lang + QStringLiteral(" · ") + profile->displayName();
}

QString resultText(const PrintResult &r)
{
    if (r.ok) return QStringLiteral("Printed ") + QString::number(r.done) + QStringLiteral(" rows");
    return QStringLiteral("Stopped at ") + QString::number(r.done) + QLatin1Char('/') + QString::number(r.total)
           + QStringLiteral(": ") + r.message;
}

QString resultSubtitle(const DishPojo &item)
{
    return item.prodctNo.value_or(QString()) + QStringLiteral("  ·  MRP ") + item.mrp.value_or(QStringLiteral("-"));
}

} // namespace LabelBulkText

namespace LabelItemSearch {

std::vector<DishPojo> find(const QWidget *context, const QString &text)
{
    const QString q = text.trimmed();
    if (q.isEmpty()) return {};
    std::vector<DishPojo> found = DBDishes::filterItems1(context, q);
    if (found.empty()) {
        // Tried only after the name search comes back empty, so a code lookup adds at most one
        // item.
        if (std::optional<DishPojo> byCode = DBDishes::getItemByBarcode(context, q)) found.push_back(*byCode);
    }
    return found;
}

} // namespace LabelItemSearch
