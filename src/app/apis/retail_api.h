#pragma once
// Retail features on the outlet server: the master catalogue lookup by
// barcode, new in-store barcodes, purchase returns and the supplier ledger,
// the returns made against one order, and the retail reports. All quiet:
// no dialog, no message; each completes with the reply unchanged (the 101
// and 102 maps included). Every request opens with the outlet identity.

#include "apis/endpoint.h"

#include <QDate>
#include <QString>
#include <qcoro/qcorotask.h>

namespace retailAPI {

extern const api::Endpoint kLookupMasterItem;
extern const api::Endpoint kGenerateBarcode;
extern const api::Endpoint kCreatePurchaseReturn;
extern const api::Endpoint kGetSupplierStatement;
extern const api::Endpoint kAddSupplierLedgerEntry;
extern const api::Endpoint kGetOrderReturns;
extern const api::Endpoint kBrandWiseReport;
extern const api::Endpoint kGrnReport;
extern const api::Endpoint kGstSummaryReport;
extern const api::Endpoint kGstInputReport;
extern const api::Endpoint kProfitMarginReport;
extern const api::Endpoint kPurchaseReturnsReport;
extern const api::Endpoint kSaleReturnsReport;
extern const api::Endpoint kDeadStockReport;
extern const api::Endpoint kLowStockReport;
extern const api::Endpoint kWalletLiabilityReport;

QCoro::Task<Json> lookupMasterItem(QString barcode);
QCoro::Task<Json> generateBarcode();
// `fields`: a JSON object of texts, sent after the identity in its own
// order; a value that is not a text fails the request (102).
QCoro::Task<Json> createPurchaseReturn(Json fields);
QCoro::Task<Json> getSupplierStatement(QString supplierId);
QCoro::Task<Json> addSupplierLedgerEntry(Json fields);
QCoro::Task<Json> getOrderReturns(int64_t orderId);
QCoro::Task<Json> brandWiseReport(QDate from, QDate to);
QCoro::Task<Json> grnReport(QDate from, QDate to);
QCoro::Task<Json> gstSummaryReport(QDate from, QDate to);
QCoro::Task<Json> gstInputReport(QDate from, QDate to);
QCoro::Task<Json> profitMarginReport(QDate from, QDate to);
QCoro::Task<Json> purchaseReturnsReport(QDate from, QDate to);
QCoro::Task<Json> saleReturnsReport(QDate from, QDate to);
QCoro::Task<Json> deadStockReport(int days);
QCoro::Task<Json> lowStockReport();
QCoro::Task<Json> walletLiabilityReport();

} // namespace retailAPI
