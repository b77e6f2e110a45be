/*
 * Sends the report requests of the back office and hands back the decoded replies. Each request is
 * a constant Endpoint listing the fields it carries, plus a function that fills an Args with
 * values under the same field names and passes both to call(). The adminAPI reports go through
 * quiet() with no widget, except the emailed report, which takes one, as do the dataAPI requests.
 * downloadReport alone interprets its reply, reducing it to an address to open or an empty text.
 */
#include "apis/report_api.h"

#include "apis/api_response.h"
#include "apis/server_url.h"

#include <QLocale>
#include <QPointer>
#include <QWidget>

using namespace api;

namespace {
// Puts the two outlet identity fields in front of a report's own fields, so the endpoints below
// list only what differs.
std::vector<Field> withIdentity(std::vector<Field> tail)
{
    std::vector<Field> f{restaurantId(), restUniqueId()};
    f.insert(f.end(), tail.begin(), tail.end());
    return f;
}
// The field names have to stay equal to those periodArgs() sets, as nothing but the text ties the
// two together.
Endpoint period(const char *name) { return {name, Via::PostHeader, withIdentity({arg("start_date"), arg("end_date")}), Check::Quiet}; }
Endpoint periodByStaff(const char *name)
{
    return {name, Via::PostHeader, withIdentity({arg("start_date"), arg("end_date"), arg("user_id")}), Check::Quiet};
}
// The "day" field carries a weekday number here, not a day of the month; see monthDayArgs().
Endpoint monthDay(const char *name)
{
    return {name, Via::PostHeader, withIdentity({arg("year"), arg("month"), arg("day")}), Check::Quiet};
}
// Returned by value so that a caller can chain further fields onto it, as the staff and stock
// reports do.
Args periodArgs(const QString &start, const QString &end)
{
    Args a;
    a.set("start_date", start).set("end_date", end);
    return a;
}
} // namespace

namespace adminAPI {

const Endpoint kBalanceReport = period("balance_report");
const Endpoint kCashierWiseSalesReport = period("cashier_wise_order_summary");
const Endpoint kHsnReport = period("hsn_summary");
const Endpoint kItemSalesReport = period("item_wise_sales_report");
const Endpoint kMasterReport = period("summary_report");
const Endpoint kPurchaseItemReport = period("item_purchase_report");
const Endpoint kPurchaseRecipeReport = period("recipe_item_purchase_report");
const Endpoint kCategoryReport = periodByStaff("category_statistics");
const Endpoint kItemReport = periodByStaff("dish_statistics");
const Endpoint kAddOnsReport = periodByStaff("add_ons_statistics");
const Endpoint kCashinoutReport{"cash_in_out_statistics", Via::PostHeader,
                                withIdentity({arg("start_date"), arg("end_date"), arg("cat_id"), arg("type")}),
                                Check::Quiet};
// Named start_time and end_time, unlike the other period reports, so periodArgs() does not fit and
// cancelledItemReport() sets the fields itself.
const Endpoint kCancelledItemReport{"cancelled_item_summary_report", Via::PostHeader,
                                    withIdentity({arg("start_time"), arg("end_time")}), Check::Quiet};
const Endpoint kItemStockReport{"item_stock_activity_report", Via::PostHeader,
                                withIdentity({arg("start_date"), arg("end_date"), arg("page_no"), arg("stock_type")}),
                                Check::Quiet};
const Endpoint kExpiryStockReport{"expiry_date_wise_stock_report", Via::PostHeader,
                                  withIdentity({arg("expired_in"), arg("category_id")}), Check::Quiet};
const Endpoint kDailyReport = monthDay("day_wise_report");
const Endpoint kGetDishes = monthDay("view_more_dishes");
// The dates are marked given() because statistics() leaves them unset when it is asked by duration
// alone.
const Endpoint kStatistics{"restaurant_statistics", Via::PostHeader,
                           withIdentity({arg("duration"), arg("start_date").given(), arg("end_date").given()}),
                           Check::Quiet};
const Endpoint kStockReport{"current_stock_report_new", Via::PostHeader, withIdentity({}), Check::Quiet};
const Endpoint kRecipestockReport{"current_recipe_stock_report", Via::PostHeader, withIdentity({}), Check::Quiet};
// Carries the restaurant id without the unique id, which is why withIdentity() is not used.
const Endpoint kGetInvValuation{"get_inventory_valuation", Via::PostHeader, {restaurantId()}, Check::Quiet};
// Everything after the report type is marked given(), since sendReportEmail() sets only the values
// its caller has: a date range for some reports, year, month and day for others.
const Endpoint kSendReportEmail{"send_report", Via::PostHeader,
                                withIdentity({arg("email"), arg("report_type"), arg("user_id").given(),
                                              arg("start_date").given(), arg("end_date").given(), arg("year").given(),
                                              arg("month").given(), arg("day").given()}),
                                Check::Message};

// The locale is fixed so that the month sent does not follow the language of the machine: 3 is
// "March" everywhere. Numbers outside 1 to 12 give an empty text.
QString englishMonth(int month)
{
    if (month < 1 || month > 12) return QString("");
    return QLocale(QLocale::English, QLocale::UnitedStates).monthName(month, QLocale::LongFormat);
}

namespace {
// Year 2024, month 3 and weekday 5 become "2024", "March" and "5". A month out of range is still
// set, as an empty text.
Args monthDayArgs(int year, int month, int weekday)
{
    Args a;
    a.set("year", QString::number(year)).set("month", englishMonth(month)).set("day", QString::number(weekday));
    return a;
}
// The endpoint is held by reference across the await, so it must outlive the task; the constants
// above do, a temporary would not. The arguments are taken by value for the same reason.
QCoro::Task<Json> quiet(const Endpoint &e, Args args) { co_return co_await call(e, nullptr, std::move(args)); }
} // namespace

// These wrappers are plain functions, not coroutines: the texts are put into the Args before
// quiet() is called, so nothing refers to s or e once the task is returned.
QCoro::Task<Json> balanceReport(QString s, QString e) { return quiet(kBalanceReport, periodArgs(s, e)); }
QCoro::Task<Json> cashierWiseSalesReport(QString s, QString e) { return quiet(kCashierWiseSalesReport, periodArgs(s, e)); }
QCoro::Task<Json> hsnReport(QString s, QString e) { return quiet(kHsnReport, periodArgs(s, e)); }
QCoro::Task<Json> itemSalesReport(QString s, QString e) { return quiet(kItemSalesReport, periodArgs(s, e)); }
QCoro::Task<Json> masterReport(QString s, QString e) { return quiet(kMasterReport, periodArgs(s, e)); }
QCoro::Task<Json> purchaseItemReport(QString s, QString e) { return quiet(kPurchaseItemReport, periodArgs(s, e)); }
QCoro::Task<Json> purchaseRecipeReport(QString s, QString e) { return quiet(kPurchaseRecipeReport, periodArgs(s, e)); }

QCoro::Task<Json> categoryReport(QString s, QString e, QString staffId)
{
    return quiet(kCategoryReport, periodArgs(s, e).set("user_id", staffId));
}
QCoro::Task<Json> itemReport(QString s, QString e, QString staffId)
{
    return quiet(kItemReport, periodArgs(s, e).set("user_id", staffId));
}
QCoro::Task<Json> addOnsReport(QString s, QString e, QString staffId)
{
    return quiet(kAddOnsReport, periodArgs(s, e).set("user_id", staffId));
}

QCoro::Task<Json> cashinoutReport(QString s, QString e, QString categoryId, QString direction)
{
    // The direction travels under the field name "type".
    return quiet(kCashinoutReport, periodArgs(s, e).set("cat_id", categoryId).set("type", direction));
}

QCoro::Task<Json> cancelledItemReport(QString startTime, QString endTime)
{
    Args a;
    a.set("start_time", startTime).set("end_time", endTime);
    return quiet(kCancelledItemReport, std::move(a));
}

QCoro::Task<Json> itemStockReport(QString s, QString e, int pageNo, QString stockType)
{
    // The page number is sent as decimal text without grouping, whatever the locale: page 1200 is
    // "1200".
    return quiet(kItemStockReport, periodArgs(s, e).set("page_no", QString::number(pageNo)).set("stock_type", stockType));
}

QCoro::Task<Json> expiryStockReport(QString days, QString categoryId)
{
    Args a;
    a.set("expired_in", days).set("category_id", categoryId);
    return quiet(kExpiryStockReport, std::move(a));
}

QCoro::Task<Json> dailyReport(int year, int month, int weekday)
{
    // This overload turns the month number into its English name; the one taking texts does not.
    return quiet(kDailyReport, monthDayArgs(year, month, weekday));
}

QCoro::Task<Json> getDishes(int year, int month, int weekday)
{
    return quiet(kGetDishes, monthDayArgs(year, month, weekday));
}

namespace {
// Passes the texts on untouched. A month given as "3" is sent as "3", where the number overloads
// would send "March", so the caller has to supply the form the server expects.
Args monthDayTexts(const QString &year, const QString &month, const QString &weekday)
{
    Args a;
    a.set("year", year).set("month", month).set("day", weekday);
    return a;
}
} // namespace

QCoro::Task<Json> dailyReport(QString year, QString month, QString weekday)
{
    return quiet(kDailyReport, monthDayTexts(year, month, weekday));
}

QCoro::Task<Json> getDishes(QString year, QString month, QString weekday)
{
    return quiet(kGetDishes, monthDayTexts(year, month, weekday));
}

QCoro::Task<Json> statistics(std::optional<QString> startDate, std::optional<QString> endDate, QString duration)
{
    Args a;
    a.set("duration", duration);
    // The start date decides for both: without it an end date is left out too, and the duration
    // alone describes the period.
    if (startDate) a.set("start_date", startDate).set("end_date", endDate);
    return quiet(kStatistics, std::move(a));
}

QCoro::Task<Json> stockReport() { return quiet(kStockReport, {}); }
QCoro::Task<Json> recipestockReport() { return quiet(kRecipestockReport, {}); }
QCoro::Task<Json> getInvValuation() { return quiet(kGetInvValuation, {}); }

// Each optional value is tested on its own and left out when absent, so callers can mix them
// freely; no combination is checked here. The context goes to call(), unlike the quiet reports.
QCoro::Task<Json> sendReportEmail(std::optional<QString> startDate, std::optional<QString> endDate,
                                  std::optional<QString> year, std::optional<QString> month,
                                  std::optional<QString> day, QString addresses, QString reportType,
                                  QWidget *context, std::optional<QString> staffId)
{
    Args a;
    a.set("email", addresses).set("report_type", reportType);
    if (staffId) a.set("user_id", staffId);
    if (startDate) a.set("start_date", startDate);
    if (endDate) a.set("end_date", endDate);
    if (year) a.set("year", year);
    if (month) a.set("month", month);
    if (day) a.set("day", day);
    co_return co_await call(kSendReportEmail, context, std::move(a));
}

} // namespace adminAPI

namespace dataAPI {

// getExecutiveSalesSummary() sets the terminal id even when it is empty and leaves that case to
// the field's notEmpty() mark.
const Endpoint kGetExecutiveSalesSummary{"executive_sales_summary_report", Via::PostHeader,
                                         withIdentity({arg("start_date"), arg("end_date"),
                                                       arg("terminal_id").notEmpty()}),
                                         Check::Message};
const Endpoint kGetItemSummary{"item_summary_by_category_report", Via::PostHeader,
                               withIdentity({arg("start_date"), arg("end_date"), arg("terminal_id").notEmpty()}),
                               Check::Message};
// The report type is a constant, so a caller chooses only the period. The check is quiet because
// downloadReport() judges the reply and picks the message itself.
const Endpoint kDownloadReport{"download_report", Via::PostHeader,
                               withIdentity({arg("start_date"), arg("end_date"),
                                             constant("report_type", "executive_sales_summary_report")}),
                               Check::Quiet};

QCoro::Task<Json> getExecutiveSalesSummary(QWidget *context, QString startDate, QString endDate, QString terminalId)
{
    co_return co_await call(kGetExecutiveSalesSummary, context,
                            periodArgs(startDate, endDate).set("terminal_id", terminalId));
}

QCoro::Task<Json> getItemSummary(QWidget *context, QString startDate, QString endDate, QString terminalId)
{
    co_return co_await call(kGetItemSummary, context, periodArgs(startDate, endDate).set("terminal_id", terminalId));
}

QCoro::Task<QString> downloadReport(QWidget *context, QString startDate, QString endDate)
{
    // The widget can be destroyed while the request is under way, and the raw pointer would not
    // show it. The QPointer has to be made before the await to notice.
    const QPointer<QWidget> alive(context);
    const Json reply = co_await call(kDownloadReport, context, periodArgs(startDate, endDate));
    // A null context is allowed and also leaves the QPointer null, so the context is tested first;
    // only a widget that has since gone ends the routine here.
    if (context && !alive) co_return QString("");
    if (!reply.is_object()) co_return QString("");
    const auto code = successCode(reply);
    // These two codes are left to messageCheck() alone; returning here keeps the download messages
    // below from being shown as well.
    if (code == 101 || code == 102) {
        messageCheck(context, reply);
        co_return QString("");
    }
    QString url;
    auto it = reply.find("file_url");
    // A missing or null address leaves the text empty, which counts as a failed download even with
    // code 1.
    if (it != reply.end() && !it->is_null()) url = rec::textForm(*it);
    if (code == 1 && !url.isEmpty()) {
        // Only an address that is safe to hand to the browser.
        if (isOpenableServerUrl(url)) co_return url;
        // The refusal is logged without the address itself, and the user sees only the general
        // failure text.
        consoleLine(QStringLiteral("error"));
        consoleLine(QStringLiteral("download address refused: not https"));
        ApiResponse().showMsg(context, QStringLiteral("Download failed"));
        co_return QString("");
    }
    // Reached when the code is not 1 or the reply names no address. The server's own message is
    // preferred, with "Download failed" for an absent or null one; an empty message is shown as it
    // is.
    auto msg = reply.find("message");
    ApiResponse().showMsg(context, msg != reply.end() && !msg->is_null() ? rec::textForm(*msg)
                                                                          : QStringLiteral("Download failed"));
    co_return QString("");
}

} // namespace dataAPI
