#pragma once
// Reports computed by the outlet server: adminAPI holds the report requests
// and the report e-mail, dataAPI the executive summary screen's three
// requests. Each routine is one request (see endpoint.h) that hands back the
// decoded reply unchanged (downloadReport excepted: it yields an address).
// Dates are "yyyy-MM-dd" texts made by the caller and sent as given.

#include "apis/endpoint.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace adminAPI {

extern const api::Endpoint kBalanceReport;
extern const api::Endpoint kCashierWiseSalesReport;
extern const api::Endpoint kHsnReport;
extern const api::Endpoint kItemSalesReport;
extern const api::Endpoint kMasterReport;
extern const api::Endpoint kPurchaseItemReport;
extern const api::Endpoint kPurchaseRecipeReport;
extern const api::Endpoint kCategoryReport;
extern const api::Endpoint kItemReport;
extern const api::Endpoint kAddOnsReport;
extern const api::Endpoint kCashinoutReport;
extern const api::Endpoint kCancelledItemReport;
extern const api::Endpoint kItemStockReport;
extern const api::Endpoint kExpiryStockReport;
extern const api::Endpoint kDailyReport;
extern const api::Endpoint kGetDishes;
extern const api::Endpoint kStatistics;
extern const api::Endpoint kStockReport;
extern const api::Endpoint kRecipestockReport;
extern const api::Endpoint kGetInvValuation;
extern const api::Endpoint kSendReportEmail;

// Reports over a period (all quiet).
QCoro::Task<Json> balanceReport(QString startDate, QString endDate);
QCoro::Task<Json> cashierWiseSalesReport(QString startDate, QString endDate);
QCoro::Task<Json> hsnReport(QString startDate, QString endDate);
QCoro::Task<Json> itemSalesReport(QString startDate, QString endDate);
QCoro::Task<Json> masterReport(QString startDate, QString endDate);
QCoro::Task<Json> purchaseItemReport(QString startDate, QString endDate);
QCoro::Task<Json> purchaseRecipeReport(QString startDate, QString endDate);

// staffId: one staff member's id or "all".
QCoro::Task<Json> categoryReport(QString startDate, QString endDate, QString staffId);
QCoro::Task<Json> itemReport(QString startDate, QString endDate, QString staffId);
QCoro::Task<Json> addOnsReport(QString startDate, QString endDate, QString staffId);
// categoryId "" for all; direction "cr" in, "dr" out, "" both.
QCoro::Task<Json> cashinoutReport(QString startDate, QString endDate, QString categoryId, QString direction);
// Date-times "yyyy-MM-dd HH:mm:ss".
QCoro::Task<Json> cancelledItemReport(QString startTime, QString endTime);
QCoro::Task<Json> itemStockReport(QString startDate, QString endDate, int pageNo, QString stockType);
// days: a decimal text or "all".
QCoro::Task<Json> expiryStockReport(QString days, QString categoryId);
// month 1-12 (sent as its English name), weekday 1 Monday .. 7 Sunday.
QCoro::Task<Json> dailyReport(int year, int month, int weekday);
QCoro::Task<Json> getDishes(int year, int month, int weekday);
// The same with the texts sent as given (the English month name, the
// weekday number).
QCoro::Task<Json> dailyReport(QString year, QString month, QString weekday);
QCoro::Task<Json> getDishes(QString year, QString month, QString weekday);
// duration "today", "yesterday", "this_week", "this_month", "last_month", or
// "date_param" with the dates; the dates are sent only with a start date.
QCoro::Task<Json> statistics(std::optional<QString> startDate, std::optional<QString> endDate, QString duration);
QCoro::Task<Json> stockReport();
QCoro::Task<Json> recipestockReport();
QCoro::Task<Json> getInvValuation();

// Has the server e-mail a report. Each optional field is sent only when
// given. Both 101 and 102 show their toast (the e-mail dialog would close as
// if sent otherwise); the reply is handed back for the dialog to show.
QCoro::Task<Json> sendReportEmail(std::optional<QString> startDate, std::optional<QString> endDate,
                                  std::optional<QString> year, std::optional<QString> month,
                                  std::optional<QString> day, QString addresses, QString reportType,
                                  QWidget *context, std::optional<QString> staffId = std::nullopt);

// The English name of a month (1-12), whatever the UI language.
QString englishMonth(int month);

} // namespace adminAPI

namespace dataAPI {

extern const api::Endpoint kGetExecutiveSalesSummary;
extern const api::Endpoint kGetItemSummary;
extern const api::Endpoint kDownloadReport;

// An empty terminal id asks for all terminals.
QCoro::Task<Json> getExecutiveSalesSummary(QWidget *context, QString startDate, QString endDate, QString terminalId);
QCoro::Task<Json> getItemSummary(QWidget *context, QString startDate, QString endDate, QString terminalId);
// The summary file's address for the caller to open, or the empty text
// (after a toast) when there is none, or it is not one to open.
QCoro::Task<QString> downloadReport(QWidget *context, QString startDate, QString endDate);

} // namespace dataAPI
