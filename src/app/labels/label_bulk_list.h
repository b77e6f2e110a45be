#pragma once
// The bulk-print screen without widgets: the chosen items with their copies,
// the labels and rows they make on a template, the item search, and the
// texts the screen shows for the printer and a finished job.

#include "helper/request_ticket.h"
#include "labels/label_print_service.h"
#include "labels/label_printer_profile.h"

#include <QString>

#include <optional>
#include <vector>

class QWidget;

class LabelBulkList {
public:
    static constexpr int kMaxCopies = 99999;

    const std::vector<PrintItem> &items() const { return m_items; }

    // One more copy of an item already chosen (same dishid), else the item
    // with one copy at the end.
    void add(const DishPojo &item);
    void minus(size_t index);
    void plus(size_t index);
    void remove(size_t index);
    // Each chosen item as it is stored now (labelRules::storedNow): the copy
    // kept when it was added may predate a catalogue refresh.
    void readAgain(const QWidget *context);

    int totalLabels() const;
    // Labels divided by the columns (at least 1), rounded up.
    int totalRows(int columns) const;

    // "5 labels · 3 rows".
    static QString totalsText(int labels, int rows);

private:
    std::vector<PrintItem> m_items;
};

namespace LabelBulkText {
// "TSPL · Network 10.0.0.5:9100"; none for no saved printer.
std::optional<QString> printerText(const std::optional<LabelPrinterProfile> &profile);
// "Printed 3 rows", or "Stopped at 3/10: Cancelled".
QString resultText(const PrintResult &r);
// The result row's second line: the product number + "  ·  MRP " + the MRP ("-" when none).
QString resultSubtitle(const DishPojo &item);
} // namespace LabelBulkText

namespace LabelItemSearch {
// Stored items whose name holds the trimmed text; when none, the item whose
// barcode or product number is the text. Nothing for a blank text.
std::vector<DishPojo> find(const QWidget *context, const QString &text);
} // namespace LabelItemSearch

