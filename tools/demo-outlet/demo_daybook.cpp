// The demo outlet's day book: the day balances of past days (opened in the
// morning, closed at night) with their summaries and item summaries, and
// the cash-in and cash-out entries with their categories. The figures are
// those of the sales reports for the same day, so the day balance report,
// its summaries and the sales reports agree.

#include "demo_daybook.h"

#include "demo_areas.h"
#include "demo_reports.h"
#include "demo_shop.h"
#include "demo_tillsales.h"

#include <QDate>
#include <QString>

#include <optional>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;
using Reply = FakeOutletServer::Reply;
using Request = FakeOutletServer::Request;

// Rounds to the nearest hundredth, so 12.346 becomes 12.35.
double round2(double v) { return std::round(v * 100) / 100; }
// Amounts travel as text with two decimals in each case: 1000 becomes "1000.00".
std::string money(double v) { return QString::number(round2(v), 'f', 2).toStdString(); }
std::string day(const QDate &d) { return d.toString("yyyy-MM-dd").toStdString(); }
// Takes the first ten characters, so "2026-01-05 08:00:00" and "2026-01-05" give the same day.
// Empty or malformed text gives an invalid date, which the callers have to test for.
QDate dateOf(const std::string &t) { return QDate::fromString(QString::fromStdString(t).left(10), "yyyy-MM-dd"); }

// A day's balance id is its day number, so a summary finds its day.
std::string balanceId(const QDate &d) { return std::to_string(d.toJulianDay() - 2400000); }
// The reverse of balanceId(): 2026-01-01 has Julian day 2461042 and so id "61042", and adding
// 2400000 leads back to it. Text that is no number reads as 0, a day in 1858, which the year check
// in answerDaybook() turns away.
QDate dayOfBalance(const std::string &id) { return QDate::fromJulianDay(std::atoll(id.c_str()) + 2400000); }

// The opening balance of the days made up from the sales reports. Sessions of the till bring the
// one they recorded.
constexpr double kOpening = 1000;

// What the cash drawer should hold at the close of a day.
double closingOf(const demoReports::Sales &s) { return round2(kOpening + s.cash() + s.cashIn - s.cashOut - s.cashRefunds); }

// Today's rows are the till's own sessions of the day, once it recorded an
// opening balance, each with the cashiers who opened and closed it.
std::vector<Json> tillRows(const DemoShop &shop)
{
    std::vector<Json> rows;
    // A copy, so the current session can be appended after the earlier ones without touching the
    // till book.
    std::vector<DemoShop::TillDay> sessions = shop.till().earlierSessions();
    sessions.push_back(shop.tillDay());
    for (const DemoShop::TillDay &till : sessions) {
        // Sessions of other days are left out, and so is one without a day: its text parses to an
        // invalid date, which never equals today.
        if (QDate::fromString(till.day, Qt::ISODate) != QDate::currentDate()) continue;
        // A session without a recorded user shows the default staff name. While it is open,
        // closing_bal is empty and the closing time and user are missing altogether.
        Json r{{"id", std::to_string(till.balanceId)},
               {"opening_bal", money(till.opening)},
               {"op_time", till.openTime},
               {"op_user_name", till.opUser.empty() ? DemoShop::kStaffName : till.opUser},
               {"closing_bal", till.closed ? money(till.closing) : std::string()}};
        if (till.closed) {
            r["cl_time"] = till.closeTime;
            r["cl_user_name"] = till.clUser.empty() ? DemoShop::kStaffName : till.clUser;
        }
        rows.push_back(std::move(r));
    }
    return rows;
}

Json balanceRow(const QDate &d)
{
    const bool today = d == QDate::currentDate();
    const demoReports::Sales s = demoReports::sales(d, d);
    Json r{{"id", balanceId(d)},
           {"opening_bal", money(kOpening)},
           {"op_time", day(d) + " 08:00:00"},
           {"op_user_name", "asha"}};
    // Today is still open.
    if (!today) {
        // With 5000 in cash sales, 200 paid in, 150 paid out and 50 refunded in cash, the drawer
        // closes at 1000 + 5000 + 200 - 150 - 50 = 6000.00.
        r["closing_bal"] = money(closingOf(s));
        r["cl_time"] = day(d) + " 21:30:00";
        // Day 7 is Sunday in Qt's count.
        r["cl_user_name"] = d.dayOfWeek() == 7 ? "vikram" : "asha";
    } else {
        r["closing_bal"] = "";
    }
    return r;
}

// Builds the summary from the sales reports alone. For a session of the till, tillDaySummary()
// takes this as its base and writes the session's figures over it.
Json summaryOf(const QDate &d)
{
    const demoReports::Sales s = demoReports::sales(d, d);
    const bool today = d == QDate::currentDate();
    Json modes = Json::array();
    for (const demoReports::ModeSales &m : s.modes) modes.push_back(Json{{"type", m.mode}, {"sales", money(m.amount)}});
    // Whole-number division: three returns count as one exchange, and each exchange is worth 40.00
    // below.
    const int exchanges = today ? 0 : s.returns / 2;
    Json cancelled = Json::array();
    // Numbers run on from the day of the year: two cancelled orders on 5 January become DM-1005
    // and DM-1006.
    for (int k = 0; k < s.cancelledOrders; ++k) cancelled.push_back("DM-" + std::to_string(1000 + d.dayOfYear() + k));
    Json r{{"opening_balance", money(kOpening)},
           {"op_time", day(d) + " 08:00:00"},
           {"current_time", today ? QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss").toStdString()
                                  : day(d) + " 21:30:00"},
           {"total_sales", money(s.sales)},
           {"total_due", "0.00"},
           {"cash_in", money(s.cashIn)},
           {"cash_out", money(s.cashOut)},
           {"pay_mode_sales", modes},
           {"total_sale_returns", money(s.returned)},
           {"cash_refund_total", money(s.cashRefunds)},
           {"store_credit_total", money(s.storeCredit)},
           {"exchange_return_amount", money(exchanges * 40.0)},
           {"exchange_count", std::to_string(exchanges)},
           {"net_sales", money(s.sales - s.returned)},
           {"total_cancelled_orders", std::to_string(s.cancelledOrders)},
           {"cancelled_orders", cancelled},
           {"cancelled_kots", Json::array()}};
    // For today the key is absent, not empty, since no closing exists yet.
    if (!today) r["closing_balance"] = money(closingOf(s));
    return r;
}

// Finds its day by the opening time in the request, not by a balance id as the day summary does.
Json itemSummary(const Request &req)
{
    const QDate d = dateOf(demoField(req, "op_time"));
    if (!d.isValid()) return Json{{"success", 0}, {"message", "No opening time."}};
    const demoReports::Sales s = demoReports::sales(d, d);
    Json items = Json::array();
    double total = 0;
    for (const auto &it : s.items) {
        if (it.units <= 0) continue;
        // Each amount is rounded before it is added, so the total equals the sum of the lines
        // shown.
        const double amount = round2(it.units * it.price);
        items.push_back(Json{{"hsn_no", it.hsn}, {"dish_name", it.name}, {"quantity", std::to_string(int(it.units))},
                             {"total_amount", money(amount)}});
        total += amount;
    }
    return Json{{"item_data", items}, {"total", money(total)}};
}

// The day the till opened and, once it closed, its close: the opening
// balance it recorded, the cash in and out of the drawer and the cash it
// counted at the close.
Json tillDaySummary(const DemoShop &shop, const DemoShop::TillDay &till)
{
    const QDate d = QDate::fromString(till.day, Qt::ISODate);
    // Fields not overwritten below, such as the exchange figures, keep the values summaryOf() gave
    // them.
    Json r = summaryOf(d);
    // The session's own sales: from its opening to its close.
    const QDateTime from = demoTill::timeText(till.openTime);
    // An open session has no end, which the invalid time stands for.
    const QDateTime until = till.closed ? demoTill::timeText(till.closeTime) : QDateTime();
    const demoTill::Day sales = demoTill::dayOf(shop.orders(), d, from, {}, until);
    Json modes = Json::array();
    for (const demoTill::ModeSales &m : sales.modes) modes.push_back(Json{{"type", m.mode}, {"sales", money(m.amount)}});
    r["total_sales"] = money(sales.sales);
    r["pay_mode_sales"] = modes;
    r["total_sale_returns"] = money(sales.returned);
    r["cash_refund_total"] = money(sales.cashRefunds);
    r["store_credit_total"] = money(sales.storeCredit);
    r["net_sales"] = money(sales.sales - sales.returned);
    r["total_due"] = money(sales.due);
    r["total_cancelled_orders"] = std::to_string(sales.cancelled);
    // summaryOf() makes its order numbers up from the date, so they do not belong to this session.
    // The list is emptied and only the count is given.
    r["cancelled_orders"] = Json::array();
    const auto [in, out] = demoDaybook::cashFlows(shop.till(), d, from);
    r["opening_balance"] = money(till.opening);
    r["op_time"] = till.openTime;
    r["cash_in"] = money(in);
    r["cash_out"] = money(out);
    if (till.closed) {
        r["current_time"] = till.closeTime;
        r["closing_balance"] = money(till.closing);
    } else {
        // summaryOf() adds a closing balance for any day but today. A session opened on an earlier
        // day and still open must not show one; erasing a key that is absent does nothing.
        r.erase("closing_balance");
    }
    return r;
}

// Answers the four day book endpoints and gives no value for any other.
std::optional<Reply> answerDaybook(DemoShop &shop, const Request &req)
{
    const QString &e = req.endpoint;
    if (e == QLatin1String("balance_report")) {
        QDate s = dateOf(demoField(req, "start_date")), en = dateOf(demoField(req, "end_date"));
        const QDate today = QDate::currentDate();
        // A missing start means today, and a missing or future end is cut to today. The start may
        // lie at most 92 days before the end: with an end of 2026-04-30, a start in 2025 becomes
        // 2026-01-28. A start after the end yields an empty list.
        if (!s.isValid()) s = today;
        if (!en.isValid() || en > today) en = today;
        if (s < en.addDays(-92)) s = en.addDays(-92);
        Json rows = Json::array();
        for (QDate d = s; d <= en; d = d.addDays(1)) {
            // Past days get one row each from the sales reports. Today has a row for each session
            // of the till, so possibly several or none.
            if (d != today) rows.push_back(balanceRow(d));
            else
                for (Json &own : tillRows(shop)) rows.push_back(std::move(own));
        }
        return Reply::json(rows);
    }
    if (e == QLatin1String("get_summary_by_end_day_id")) {
        // The till's own ids are tried first, because any number could also be read as a day
        // number. Only an id that matches no session is taken for a past day.
        std::vector<DemoShop::TillDay> sessions = shop.till().earlierSessions();
        sessions.push_back(shop.tillDay());
        for (const DemoShop::TillDay &till : sessions)
            if (till.balanceId > 0 && demoField(req, "balance_id") == std::to_string(till.balanceId))
                return Reply::json(tillDaySummary(shop, till));
        const QDate d = dayOfBalance(demoField(req, "balance_id"));
        // Turns away future days and ids that were no usable number.
        if (!d.isValid() || d > QDate::currentDate() || d.year() < 2000)
            return Reply::json(Json{{"success", 0}, {"message", "No such day balance."}});
        return Reply::json(summaryOf(d));
    }
    if (e == QLatin1String("get_end_day_item_summary_report")) return Reply::json(itemSummary(req));
    if (e == QLatin1String("cash_in_out_statistics")) {
        QDate s = dateOf(demoField(req, "start_date")), en = dateOf(demoField(req, "end_date"));
        const QDate today = QDate::currentDate();
        if (!s.isValid()) s = today;
        if (!en.isValid() || en > today) en = today;
        if (s < en.addDays(-92)) s = en.addDays(-92);
        // An empty category or type means no filter on it.
        const std::string cat = demoField(req, "cat_id"), type = demoField(req, "type");
        Json list = Json::array();
        double cr = 0, dr = 0;
        for (QDate d = s; d <= en; d = d.addDays(1))
            for (const Json &entry : demoDaybook::entriesOf(shop.till(), d)) {
                if (!cat.empty() && entry["cat_id"] != cat) continue;
                if (!type.empty() && entry["type"] != type) continue;
                list.push_back(entry);
                // Only entries that passed both filters are added up, so the totals fit the list:
                // with type "dr" the cr total is 0.00.
                const double v = QString::fromStdString(entry["cash_amount"].get<std::string>()).toDouble();
                (entry["type"] == "cr" ? cr : dr) += v;
            }
        return Reply::json(Json{{"cash_flow_data", list}, {"total_cr_amt", money(cr)}, {"total_dr_amt", money(dr)}});
    }
    return std::nullopt;
}

const DemoArea area("daybook", &answerDaybook);

} // namespace

namespace demoDaybook {

// Callers get the one shared list, so an edit shows at once wherever a category name is looked up,
// and lasts until the process ends.
Json &categories()
{
    static Json list = [] {
        Json l = Json::array();
        struct E {
            const char *id, *name, *type, *status;
        };
        // Inactive categories stay in the list, so entries that carry their id still find a name.
        for (const E &e : {E{"1", "Opening float", "income", "active"}, E{"2", "Petty cash refill", "income", "active"},
                           E{"3", "Courier charges", "expense", "active"}, E{"4", "Tea and snacks", "expense", "active"},
                           E{"5", "Cleaning supplies", "expense", "inactive"}})
            l.push_back(Json{{"id", e.id}, {"category_name", e.name}, {"type", e.type}, {"status", e.status}});
        return l;
    }();
    return list;
}

// Sums what entriesOf() lists for the day, so it covers the made-up history of past days as well
// as the till's entries. The first figure is money in, the second money out.
std::pair<double, double> cashFlows(const TillBook &till, const QDate &d, const QDateTime &from)
{
    double in = 0, out = 0;
    for (const Json &e : entriesOf(till, d)) {
        // "1" is the code entry() and add() give to cash. Payments by other means, such as the UPI
        // courier charge, never touched the drawer.
        if (e.value("pay_mode", "") != "1") continue;
        // An entry made exactly at the start time still counts.
        if (from.isValid() && demoTill::timeText(e.value("date_time", "")) < from) continue;
        const double v = QString::fromStdString(e.value("cash_amount", "0")).toDouble();
        (e.value("type", "") == "cr" ? in : out) += v;
    }
    return {in, out};
}

namespace {
// Makes one entry of a past day's history. An unknown category id leaves the category name empty.
Json entry(const QDate &d, int n, const char *time, const char *type, double amount, const char *catId, const char *desc,
           const char *mode)
{
    std::string catName;
    for (const Json &c : categories())
        if (c["id"] == catId) catName = c["category_name"].get<std::string>();
    // The day number times ten leaves one digit for n: entry 1 of 2026-01-05 is 610461. A
    // two-digit n would run into the ids of the next day.
    return Json{{"id", std::to_string((d.toJulianDay() - 2400000) * 10 + n)},
                {"date_time", day(d) + " " + time},
                {"cash_amount", money(amount)},
                {"type", type},
                {"username", "asha"},
                {"description", desc},
                {"pay_mode", mode == std::string("Cash") ? "1" : "3"},
                {"payment_mode", mode},
                {"cat_id", catId},
                {"category_name", catName}};
}
} // namespace

Json entriesOf(const TillBook &till, const QDate &d)
{
    Json out = Json::array();
    // Today is the till's own: only what it entered.
    if (d == QDate::currentDate()) {
        for (const Json &e : till.cashEntries(d)) out.push_back(e);
        return out;
    }
    // An earlier day: the same cash figures as the sales reports.
    const demoReports::Sales s = demoReports::sales(d, d);
    if (s.cashIn > 0) out.push_back(entry(d, 1, "09:05:00", "cr", s.cashIn, "1", "Morning float", "Cash"));
    if (s.cashOut > 0) {
        // On Wednesdays 60 of the money out is shown as a courier charge: 300.00 is listed as
        // 240.00 and 60.00, and the sum stays the same.
        const double courier = d.dayOfWeek() == 3 ? 60 : 0;
        out.push_back(entry(d, 2, "18:20:00", "dr", s.cashOut - courier, "4", "Milk and tea supplies", "Cash"));
        if (courier > 0) out.push_back(entry(d, 3, "15:40:00", "dr", courier, "3", "", "UPI"));
    }
    // The till's own entries follow the history. Their ids end in 5 or more at the start of a
    // day's block, clear of the 1 to 3 used above.
    for (const Json &e : till.cashEntries(d)) out.push_back(e);
    return out;
}

Json add(TillBook &till, const std::string &type, const std::string &amount, const std::string &description,
         const std::string &catId, const std::string &user)
{
    const QDate d = QDate::currentDate();
    // After the day's last entry, so one taken back leaves no number to hand out twice.
    long long next = (d.toJulianDay() - 2400000) * 10 + 5;
    // Goes by the highest id, not the number of entries. With 610465 and 610466 stored and the
    // first one removed, the next is 610467; a count would give 610466 a second time.
    for (const Json &e : till.cashEntries(d)) next = std::max(next, std::atoll(e.value("id", "").c_str()) + 1);
    std::string catName;
    for (const Json &c : categories())
        if (c["id"] == catId) catName = c["category_name"].get<std::string>();
    // Always recorded as cash, so cashFlows() counts it. Text that is no number would be stored as
    // "0.00", so the amount has to be checked before the call, as the day close does.
    Json e{{"id", std::to_string(next)},
           {"date_time", QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss").toStdString()},
           {"cash_amount", money(QString::fromStdString(amount).toDouble())},
           {"type", type},
           {"username", user},
           {"description", description},
           {"pay_mode", "1"},
           {"payment_mode", "Cash"},
           {"cat_id", catId},
           {"category_name", catName}};
    // The entry is returned only once it is stored. An exception from the till book passes through
    // to the caller, which reports the failure.
    till.addCashEntry(d, e);
    return e;
}

// Looks only through what the till entered today, so the history entries and those of earlier days
// cannot be removed.
bool remove(TillBook &till, const std::string &id)
{
    const QDate d = QDate::currentDate();
    const Json &list = till.cashEntries(d);
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i]["id"] == id) {
            // Returns straight after the removal, since the positions in the list no longer hold.
            till.removeCashEntry(d, i);
            return true;
        }
    return false;
}

} // namespace demoDaybook
