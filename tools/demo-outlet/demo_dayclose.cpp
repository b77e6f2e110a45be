// The demo outlet's day close and till cash: the day's balance of this till
// (the opening balance it recorded, the cash sales it uploaded, the cash
// entries it made and the refunds it paid in cash; none is open before the
// till records one or after its close),
// the cash entries and today's expenses, and the bank deposits, simple and
// against a range of days. DEMO_BLIND_CLOSE=1 runs blind closes.

#include "demo_areas.h"
#include "demo_daybook.h"
#include "demo_reports.h"
#include "demo_shop.h"
#include "demo_tillsales.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using Json = nlohmann::ordered_json;
using Reply = FakeOutletServer::Reply;
using Request = FakeOutletServer::Request;

double round2(double v) { return std::round(v * 100) / 100; }
std::string money(double v) { return QString::number(round2(v), 'f', 2).toStdString(); }
std::string day(const QDate &d) { return d.toString("yyyy-MM-dd").toStdString(); }
QDate dateOf(const std::string &t) { return QDate::fromString(QString::fromStdString(t).left(10), "yyyy-MM-dd"); }

// The day book's balance id of a day (the bank deposits of past days).
std::string balanceId(const QDate &d) { return std::to_string(d.toJulianDay() - 2400000); }

Json denominations()
{
    Json rows = Json::array();
    for (int v : {2000, 500, 200, 100, 50, 20, 10})
        rows.push_back(Json{{"key", std::to_string(v)}, {"value", std::to_string(v)}});
    rows.push_back(Json{{"key", "Coins"}, {"value", "1"}});
    return rows;
}

// The deposits of the two days before the demo started, then those the till added.
Json depositList(const TillBook &till)
{
    const QDate t = QDate::currentDate();
    Json l = Json::array();
    l.push_back(Json{{"bank_deposite", "4500.00"}, {"deposite_time", day(t.addDays(-2)) + " 19:10:00"},
                     {"notes", "HDFC, counter slip 118"}, {"daily_balance_id", balanceId(t.addDays(-2))}});
    l.push_back(Json{{"bank_deposite", "3800.00"}, {"deposite_time", day(t.addDays(-1)) + " 19:25:00"},
                     {"notes", ""}, {"daily_balance_id", balanceId(t.addDays(-1))}});
    for (const Json &d : till.deposits()) l.push_back(d);
    return l;
}

// What the till took from the drawer to the bank on `d`, from `from` on.
double depositedSince(const TillBook &till, const QDate &d, const QDateTime &from)
{
    double sum = 0;
    for (const Json &e : till.deposits()) {
        const QDateTime at = demoTill::timeText(e.value("deposite_time", std::string()));
        if (!at.isValid() || at.date() != d || (from.isValid() && at < from)) continue;
        sum += QString::fromStdString(e.value("bank_deposite", std::string())).toDouble();
    }
    return sum;
}

// A change of the till's day that could not be written is refused, so the
// till never counts on what a restart of the outlet would not find.
template <class Change>
Json stored(Change change)
{
    try {
        return change();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "demo outlet: %s\n", e.what());
        return Json{{"success", 0}, {"message", "The day could not be stored."}};
    }
}

// The till's session of today: from its opening balance on, the sales it
// uploaded and the cash it entered; before any opening, the whole day.
Json balanceOfToday(const DemoShop &shop)
{
    const QDate d = QDate::currentDate();
    const DemoShop::TillDay &till = shop.tillDay();
    const QDateTime from = shop.dayOpen() ? demoTill::sessionStart(till, d) : QDateTime();
    demoTill::Day sales = demoTill::dayOf(shop.orders(), d, from);
    const auto [in, out] = demoDaybook::cashFlows(shop.till(), d, from);
    const double opening = shop.dayOpen() ? till.opening : 0;
    const char *blind = std::getenv("DEMO_BLIND_CLOSE");
    const bool isBlind = blind && std::string(blind) == "1";
    // A refund paid in cash and a deposit taken to the bank left the drawer:
    // the day close shows them in the cash out, as it shows no returns of its own.
    const double paidOut = out + sales.cashRefunds + depositedSince(shop.till(), d, from);
    // The delivery and online orders paid at the till are sales of the day too.
    for (const demoTill::ModeSales &paid : demoTill::deliveryPaid(d, from)) {
        bool row = false;
        for (demoTill::ModeSales &m : sales.modes)
            if (m.mode == paid.mode) {
                m.amount += paid.amount;
                row = true;
            }
        if (!row && paid.amount > 0) sales.modes.push_back(paid);
        sales.sales += paid.amount;
    }
    Json modes = Json::array();
    for (const demoTill::ModeSales &m : sales.modes) modes.push_back(Json{{"type", m.mode}, {"sales", money(m.amount)}});
    const double expected = opening + sales.cash() + in - paidOut;
    return Json{{"settlement_restriction", isBlind ? "on" : "off"},
                {"denomination_json", denominations().dump()},
                {"opening_balance", money(opening)},
                {"op_time", shop.dayOpen() ? till.openTime : day(d) + " 00:00:00"},
                {"total_sales", money(sales.sales)},
                {"expected_amount", money(expected)},
                {"total_due", money(sales.due)},
                {"cash_in", money(in)},
                {"cash_out", money(paidOut)},
                {"pay_mode_sales", modes},
                {"total_cancel_order", std::to_string(sales.cancelled)},
                {"total_discount", money(sales.discount)}};
}

Json expenses(const TillBook &till)
{
    Json list = Json::array();
    for (const Json &e : demoDaybook::entriesOf(till, QDate::currentDate()))
        if (e.value("type", "") == "dr") list.push_back(e);
    return Json{{"cash_flow_data", list}};
}

Json dayRows(const TillBook &till, const QDate &start, const QDate &end)
{
    Json rows = Json::array();
    for (QDate d = start; d.isValid() && d <= end && d <= QDate::currentDate(); d = d.addDays(1)) {
        const demoReports::Sales s = demoReports::sales(d, d);
        const auto [in, out] = demoDaybook::cashFlows(till, d);
        (void)in;
        rows.push_back(Json{{"date_param", day(d)}, {"cash_sale", money(s.cash())}, {"cash_expense", money(out)}});
        if (rows.size() > 62) break;
    }
    return rows;
}

std::optional<Reply> answerDayClose(DemoShop &shop, const Request &req)
{
    const QString &e = req.endpoint;
    if (e == QLatin1String("check_daily_bal_add"))
        return Reply::json(Json{{"success", 1},
                                {"daily_balance_addded", shop.dayOpen() ? "true" : "false"},
                                {"balance_id", std::to_string(shop.tillDay().balanceId)}});
    if (e == QLatin1String("get_balance")) return Reply::json(balanceOfToday(shop));
    if (e == QLatin1String("update_opening_balance")) {
        bool ok = false;
        const double amount = QString::fromStdString(demoField(req, "balance")).toDouble(&ok);
        if (!shop.dayOpen()) return Reply::json(Json{{"success", 0}, {"message", "The day has no opening balance."}});
        if (!ok || amount < 0) return Reply::json(Json{{"success", 0}, {"message", "The balance is not an amount."}});
        return Reply::json(stored([&] {
            DemoShop::TillDay d = shop.tillDay();
            d.opening = amount;
            shop.till().setDay(d);
            return Json{{"success", 1}, {"message", "Opening balance updated"}};
        }));
    }
    if (e == QLatin1String("cash_flow_entry")) {
        const std::string type = demoField(req, "type");
        const double amount = QString::fromStdString(demoField(req, "cash_amt")).toDouble();
        if ((type != "cr" && type != "dr") || amount <= 0)
            return Reply::json(Json{{"success", 0}, {"message", "The entry is not an amount in or out."}});
        return Reply::json(stored([&] {
            demoDaybook::add(shop.till(), type, demoField(req, "cash_amt"), demoField(req, "description"),
                             demoField(req, "cat_id"), "asha");
            return Json{{"success", 1}, {"message", "Cash entry saved"}};
        }));
    }
    if (e == QLatin1String("get_income_expense")) return Reply::json(expenses(shop.till()));
    if (e == QLatin1String("merchant_app_delete_cash_flow_entry"))
        return Reply::json(stored([&] {
            return demoDaybook::remove(shop.till(), demoField(req, "cashflow_id"))
                       ? Json{{"success", 1}, {"message", "Deleted"}}
                       : Json{{"success", 0}, {"message", "Only an entry made today on this till can go."}};
        }));
    if (e == QLatin1String("bank_deposite_history")) return Reply::json(depositList(shop.till()));
    if (e == QLatin1String("update_bank_deposite")) {
        const double amount = QString::fromStdString(demoField(req, "bank_deposite")).toDouble();
        if (amount <= 0) return Reply::json(Json{{"success", 0}, {"message", "The deposit is not an amount."}});
        return Reply::json(stored([&] {
            shop.till().addDeposit(Json{{"bank_deposite", money(amount)}, {"deposite_time", demoField(req, "deposite_time")},
                                        {"notes", demoField(req, "note")},
                                        {"daily_balance_id", balanceId(QDate::currentDate())}});
            return Json{{"success", 1}, {"message", "Deposit saved"}};
        }));
    }
    if (e == QLatin1String("delete_bank_deposite_entry"))
        return Reply::json(stored([&] {
            const Json &list = shop.till().deposits();
            const std::string time = demoField(req, "deposite_time");
            for (std::size_t i = 0; i < list.size(); ++i)
                if (list[i]["deposite_time"] == time && dateOf(time) == QDate::currentDate()) {
                    shop.till().removeDeposit(i);
                    return Json{{"success", 1}, {"message", "Deleted"}};
                }
            return Json{{"success", 0}, {"message", "Only a deposit of today can be deleted."}};
        }));
    if (e == QLatin1String("get_date_wise_data_for_bank_deposit"))
        return Reply::json(dayRows(shop.till(), dateOf(demoField(req, "start_date")), dateOf(demoField(req, "end_date"))));
    if (e == QLatin1String("add_advance_bank_deposit")) {
        const Json doc = Json::parse(req.body.toStdString(), nullptr, false);
        if (!doc.is_object() || !doc.contains("bank_deposit_data"))
            return Reply::json(Json{{"success", 0}, {"message", "The deposit document is not complete."}});
        return Reply::json(Json{{"success", 1}, {"message", "Deposit recorded"}});
    }
    return std::nullopt;
}

const DemoArea area("dayclose", &answerDayClose);

} // namespace
