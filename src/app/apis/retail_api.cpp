/*
 * Describes each request once as a constant endpoint and pairs it with a thin coroutine that fills
 * in the varying fields and awaits the shared call. Values travel as texts matched to the
 * endpoint's fields by name, so the name given to set must be the one given to arg. Purchase
 * returns and supplier ledger entries differ: their fields come from the caller's JSON object and
 * are added to a copy of the endpoint for that one call.
 */
#include "apis/retail_api.h"

using namespace api;

namespace retailAPI {

namespace {
// The identity every request opens with, then the routine's own fields.
Endpoint based(const char *name, std::vector<Field> extra = {})
{
    // The identity pair stays in front of extra, so a dated report sends restaurantId,
    // restUniqueId, from_date and to_date in that order.
    std::vector<Field> fields{restaurantId(), restUniqueId()};
    fields.insert(fields.end(), extra.begin(), extra.end());
    return Endpoint{name, Via::PostHeader, std::move(fields), Check::Quiet};
}
// Works together with dates below, which sets these same two names; rename them in both places.
Endpoint dated(const char *name) { return based(name, {arg("from_date"), arg("to_date")}); }

// The null context means no screen is involved. The endpoint comes by reference, so pass one of
// the namespace-scope constants, which outlive the task.
QCoro::Task<Json> quiet(const Endpoint &e, Args args = {}) { return call(e, nullptr, std::move(args)); }

Args dates(const QDate &from, const QDate &to)
{
    // 5 March 2024 becomes "2024-03-05"; an invalid QDate becomes an empty text.
    Args a;
    a.set("from_date", from.toString(QStringLiteral("yyyy-MM-dd"))).set("to_date", to.toString(QStringLiteral("yyyy-MM-dd")));
    return a;
}

// The endpoint with the caller's fields appended in their order.
QCoro::Task<Json> withCallerFields(Endpoint e, Json fields)
{
    // The endpoint is this coroutine's own copy, so fields appended for one call do not pile up on
    // the shared constant. The append has to come before the call, which needs both the longer
    // field list and its values.
    Args a = appendMapFields(e, fields);
    co_return co_await call(e, nullptr, a);
}
} // namespace

// These are built by function calls at program start, so static initialisers in other source files
// cannot rely on them being ready.
const Endpoint kLookupMasterItem = based("lookup_master_item", {arg("barcode")});
const Endpoint kGenerateBarcode = based("generate_barcode");
const Endpoint kCreatePurchaseReturn = based("create_purchase_return");
const Endpoint kGetSupplierStatement = based("get_supplier_statement", {arg("supplier_id")});
const Endpoint kAddSupplierLedgerEntry = based("add_supplier_ledger_entry");
// order_no is fixed here, which leaves order_id as the one value getOrderReturns has to set.
const Endpoint kGetOrderReturns = based("get_order_returns", {arg("order_id"), constant("order_no", "")});
const Endpoint kBrandWiseReport = dated("brand_wise_report");
const Endpoint kGrnReport = dated("grn_report");
const Endpoint kGstSummaryReport = dated("gst_summary_report");
const Endpoint kGstInputReport = dated("gst_input_report");
const Endpoint kProfitMarginReport = dated("profit_margin_report");
const Endpoint kPurchaseReturnsReport = dated("purchase_returns_report");
const Endpoint kSaleReturnsReport = dated("sale_returns_report");
// max_qty goes out as "0" with every request; callers vary only the days.
const Endpoint kDeadStockReport = based("dead_stock_report", {arg("days"), constant("max_qty", "0")});
const Endpoint kLowStockReport = based("low_stock_report");
const Endpoint kWalletLiabilityReport = based("wallet_liability_report");

QCoro::Task<Json> lookupMasterItem(QString barcode)
{
    co_return co_await quiet(kLookupMasterItem, Args().set("barcode", barcode));
}
QCoro::Task<Json> generateBarcode() { co_return co_await quiet(kGenerateBarcode); }
QCoro::Task<Json> createPurchaseReturn(Json fields)
{
    co_return co_await withCallerFields(kCreatePurchaseReturn, std::move(fields));
}
QCoro::Task<Json> getSupplierStatement(QString supplierId)
{
    co_return co_await quiet(kGetSupplierStatement, Args().set("supplier_id", supplierId));
}
QCoro::Task<Json> addSupplierLedgerEntry(Json fields)
{
    co_return co_await withCallerFields(kAddSupplierLedgerEntry, std::move(fields));
}
QCoro::Task<Json> getOrderReturns(int64_t orderId)
{
    // The 64-bit id is written in plain decimal digits, 42 as "42", without passing through a
    // narrower type.
    co_return co_await quiet(kGetOrderReturns, Args().set("order_id", QString::number(orderId)));
}
QCoro::Task<Json> brandWiseReport(QDate from, QDate to) { co_return co_await quiet(kBrandWiseReport, dates(from, to)); }
QCoro::Task<Json> grnReport(QDate from, QDate to) { co_return co_await quiet(kGrnReport, dates(from, to)); }
QCoro::Task<Json> gstSummaryReport(QDate from, QDate to) { co_return co_await quiet(kGstSummaryReport, dates(from, to)); }
QCoro::Task<Json> gstInputReport(QDate from, QDate to) { co_return co_await quiet(kGstInputReport, dates(from, to)); }
QCoro::Task<Json> profitMarginReport(QDate from, QDate to)
{
    co_return co_await quiet(kProfitMarginReport, dates(from, to));
}
QCoro::Task<Json> purchaseReturnsReport(QDate from, QDate to)
{
    co_return co_await quiet(kPurchaseReturnsReport, dates(from, to));
}
QCoro::Task<Json> saleReturnsReport(QDate from, QDate to)
{
    co_return co_await quiet(kSaleReturnsReport, dates(from, to));
}
QCoro::Task<Json> deadStockReport(int days)
{
    co_return co_await quiet(kDeadStockReport, Args().set("days", QString::number(days)));
}
QCoro::Task<Json> lowStockReport() { co_return co_await quiet(kLowStockReport); }
QCoro::Task<Json> walletLiabilityReport() { co_return co_await quiet(kWalletLiabilityReport); }

} // namespace retailAPI
