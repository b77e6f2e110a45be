#pragma once
// The executive sales summary as report PDF lines: the Summary tab's figures
// or the Item Summary tab's quantities, each under the standard report head.
// Amounts carry the outlet's decimal count and no currency; quantities two
// decimals.

#include "model/record_rules.h"
#include "print/report_pdf_generator.h"

#include <QDate>

#include <vector>

namespace execPdf {

// The decimal count of amounts: the billing settings' (setting dval), 2
// while no billing settings are loaded.
int outletDecimals();

// Empty when there is no summary (a reply that is not an object).
std::vector<PdfLine> summaryLines(const Json &summary, const QDate &start, const QDate &end, int pendingCount,
                                  int decimals);
// Quantities, in two decimals.
std::vector<PdfLine> itemSummaryLines(const Json &items, const QDate &start, const QDate &end);
// "Executive_Summary" or "Item_Report", "_", the first and last day
// ("yyyy-MM-dd"), ".pdf".
QString fileName(bool itemTab, const QDate &start, const QDate &end);

} // namespace execPdf
