#pragma once
// The report slips of the cash printer, one builder per print kind. The
// report, day-close, wallet, stock and payment screens make an
// OtherPrintReceipt of the kind and pass the slip data as Args::data:
//
//   kind                       data
//   "p_executive_summary"      JSON map: the executive sales summary, with
//                              start_date, end_date, pending_local, pending_total
//   "p_item_summary"           JSON map: item summary by category, with the dates
//   "p_sales"                  JSON map: the sales report's statistics
//   "p_sales_summary"          JSON map: the master sales report
//   "p_sales_summary_cashier"  CashierWiseSummary
//   "p_catitem"                JSON map: items, var (add-ons) and/or cat lists
//   "p_cancel_item_summary"    JSON list of cancelled lines
//   "p_balancesummary"         JSON map with "items" (item-wise) or DayBalanceSlip
//   "p_devicesummary"          DeviceSummarySlip
//   "p_wallet"                 JSON map: one wallet top-up
//   "p_stock"                  JSON map: "data", the stock list
//   "t_stock"                  JSON map: one stock transfer
//   "p_qr_receipt"             JSON map: text, order_no, token, total (Args::estimate names the number)
//   "p_barcode"                JSON map: "data", one text
//
// Data of another kind than its slip expects prints nothing at all (no
// header, no cut). A value of the wrong kind inside the data ends the slip
// with SlipDataError, which the job reports like any other print failure.

#include "print/other_print_receipt.h"

#include <qcoro/qcorotask.h>

namespace reportslips {

QCoro::Task<void> printExecutiveSummary(OtherPrintReceipt &request, PrintJob &job);
QCoro::Task<void> printItemSummary(OtherPrintReceipt &request, PrintJob &job);
QCoro::Task<void> printSales(OtherPrintReceipt &request, PrintJob &job);
QCoro::Task<void> printSalesSummary(OtherPrintReceipt &request, PrintJob &job);
QCoro::Task<void> printCashierSalesSummary(OtherPrintReceipt &request, PrintJob &job);
QCoro::Task<void> printCatItem(OtherPrintReceipt &request, PrintJob &job);
QCoro::Task<void> printCancelledItemSummary(OtherPrintReceipt &request, PrintJob &job);
QCoro::Task<void> printBalSummary(OtherPrintReceipt &request, PrintJob &job);
QCoro::Task<void> printData(OtherPrintReceipt &request, PrintJob &job);
QCoro::Task<void> printWallet(OtherPrintReceipt &request, PrintJob &job);
QCoro::Task<void> printStock(OtherPrintReceipt &request, PrintJob &job);
QCoro::Task<void> printTransferStock(OtherPrintReceipt &request, PrintJob &job);
QCoro::Task<void> printQRReceipt(OtherPrintReceipt &request, PrintJob &job);
QCoro::Task<void> printBarcodeData(OtherPrintReceipt &request, PrintJob &job);

// The value of the first key the map holds with a non-null value; null when none.
Json execFirstVal(const Json &map, std::initializer_list<const char *> keys);
// The category-group list of the executive summary, empty when it has none.
Json execFirstList(const Json &map);

// The slip data as JSON, or nullptr when the job holds none or another kind.
const Json *jsonData(const PrintJob &job);
// The slip data as a JSON map for a job with a sink; nullptr otherwise.
const Json *jsonMap(const PrintJob &job);

} // namespace reportslips
