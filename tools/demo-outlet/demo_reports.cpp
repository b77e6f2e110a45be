// The demo outlet's reports: the sales report by period, the sales
// summary, the executive summary with its item summary and spreadsheet
// download, the cashier-wise, category, item, add-on, item-wise, HSN,
// cancelled item, monthly/weekday and top item reports, and the report
// e-mail. Every day of the shop has its own figures (the same day always
// gives the same ones), and a range adds its days up, so a longer range
// shows more sales.

#include "demo_areas.h"
#include "demo_reports.h"
#include "demo_shop.h"

#include <QDate>
#include <QLocale>
#include <QString>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;
using Reply = FakeOutletServer::Reply;
using Request = FakeOutletServer::Request;

double round2(double v) { return std::round(v * 100) / 100; }
std::string money(double v) { return QString::number(round2(v), 'f', 2).toStdString(); }

struct Item {
    const char *name;
    const char *code;
    const char *category;
    const char *hsn;
    int gst;       // percent
    double price;  // per unit, tax included
    int weight;    // share of a day's units
};

// The shop's best sellers, as in its catalogue.
const std::vector<Item> &items()
{
    static const std::vector<Item> list{
        {"Basmati Rice 1kg", "890000000001", "Groceries", "1006", 5, 120, 9},
        {"White Bread 400g", "890000000010", "Bakery", "1905", 5, 45, 12},
        {"Masala Chai", "890000000007", "Beverages", "0902", 5, 30, 15},
        {"Shampoo 200ml", "890000000009", "Personal Care", "3305", 18, 180, 4},
        {"Tomato", "00002", "Vegetables", "0702", 5, 40, 8},
        {"Cotton T-Shirt M", "890000000005", "Apparel", "6109", 12, 399, 2},
        {"Breakfast Combo", "890000000008", "Snacks", "2106", 5, 149, 5},
        {"Toor Dal 1kg", "890000000021", "Groceries", "0713", 5, 165, 4},
    };
    return list;
}

// A day's own number, the same every time.
unsigned dayHash(const QDate &d)
{
    unsigned h = unsigned(d.toJulianDay()) * 2654435761u;
    h ^= h >> 13;
    return h * 2246822519u;
}

struct Figures {
    int orders = 0;
    double sales = 0;
    std::vector<double> units = std::vector<double>(items().size(), 0);
    double cashIn = 0, cashOut = 0, cancelled = 0;
    int cancelledOrders = 0;
};

QDate dateOf(const std::string &text) { return QDate::fromString(QString::fromStdString(text).left(10), "yyyy-MM-dd"); }

// The figures of a range (at most a year, never past today).
Figures range(QDate start, QDate end)
{
    Figures f;
    const QDate today = QDate::currentDate();
    if (!start.isValid()) start = today;
    if (!end.isValid()) end = start;
    if (end > today) end = today;
    if (start < end.addDays(-366)) start = end.addDays(-366);
    for (QDate d = start; d <= end; d = d.addDays(1)) {
        const unsigned h = dayHash(d);
        // Weekends are busier.
        const int base = d.dayOfWeek() >= 6 ? 58 : 41;
        const int orders = base + int(h % 17);
        f.orders += orders;
        for (size_t i = 0; i < items().size(); ++i) {
            const double u = items()[i].weight * orders / 6.0 + double((h >> (i * 3)) % 5);
            f.units[i] += std::round(u);
        }
        f.cashIn += (h % 3 == 0) ? 500 : 0;
        f.cashOut += 120 + double(h % 7) * 20;
        if (h % 4 == 0) {
            f.cancelledOrders += 1;
            f.cancelled += 45 + double(h % 5) * 30;
        }
    }
    for (size_t i = 0; i < items().size(); ++i) f.sales += f.units[i] * items()[i].price;
    return f;
}

Json payModes(double sales, bool counts, int orders)
{
    const std::pair<const char *, double> split[] = {{"Cash", 0.46}, {"UPI", 0.37}, {"Card", 0.17}};
    Json out = Json::array();
    double left = sales;
    for (size_t i = 0; i < 3; ++i) {
        const double v = i == 2 ? left : round2(sales * split[i].second);
        left -= v;
        Json m{{"type", split[i].first}, {"sales", money(v)}};
        if (counts) m["count"] = std::to_string(int(std::round(orders * split[i].second)));
        out.push_back(m);
    }
    return out;
}

// The items by units sold, most first.
std::vector<size_t> ranked(const Figures &f)
{
    std::vector<size_t> idx(items().size());
    for (size_t i = 0; i < idx.size(); ++i) idx[i] = i;
    std::stable_sort(idx.begin(), idx.end(), [&](size_t a, size_t b) { return f.units[a] > f.units[b]; });
    return idx;
}

Json dishList(const Figures &f, size_t top, bool amounts)
{
    Json out = Json::array();
    const auto idx = ranked(f);
    for (size_t k = 0; k < std::min(top, idx.size()); ++k) {
        const Item &it = items()[idx[k]];
        Json d{{"dish_name", it.name}, {"count", std::to_string(int(f.units[idx[k]]))}};
        if (amounts) d["total_amount"] = money(f.units[idx[k]] * it.price);
        out.push_back(d);
    }
    return out;
}

// The tax in a tax-included price.
double taxOf(double gross, int gst) { return gross - gross / (1 + gst / 100.0); }

std::pair<QDate, QDate> presetRange(const std::string &key, const Request &req)
{
    const QDate today = QDate::currentDate();
    if (key == "yesterday") return {today.addDays(-1), today.addDays(-1)};
    if (key == "this_week") {
        const QDate s = today.addDays(-today.dayOfWeek());
        return {s, s.addDays(6)};
    }
    if (key == "this_month") {
        const QDate s(today.year(), today.month(), 1);
        return {s, s.addMonths(1).addDays(-1)};
    }
    if (key == "last_month") {
        const QDate s = QDate(today.year(), today.month(), 1).addMonths(-1);
        return {s, s.addMonths(1).addDays(-1)};
    }
    if (key == "date_param") return {dateOf(demoField(req, "start_date")), dateOf(demoField(req, "end_date"))};
    return {today, today};
}

std::pair<QDate, QDate> requestRange(const Request &req, const char *from = "start_date", const char *to = "end_date")
{
    return {dateOf(demoField(req, from)), dateOf(demoField(req, to))};
}

// The days of a month that fall on a weekday (Monday 1 .. Sunday 7).
Figures weekdayOfMonth(const Request &req)
{
    Figures total;
    const int year = QString::fromStdString(demoField(req, "year")).toInt();
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    int month = 0;
    for (int m = 1; m <= 12; ++m)
        if (en.monthName(m, QLocale::LongFormat) == QString::fromStdString(demoField(req, "month"))) month = m;
    const int day = QString::fromStdString(demoField(req, "day")).toInt();
    if (year < 2000 || month == 0 || day < 1 || day > 7) return total;
    for (QDate d(year, month, 1); d.month() == month; d = d.addDays(1)) {
        if (d.dayOfWeek() != day || d > QDate::currentDate()) continue;
        const Figures f = range(d, d);
        total.orders += f.orders;
        total.sales += f.sales;
        total.cashIn += f.cashIn;
        total.cashOut += f.cashOut;
        for (size_t i = 0; i < items().size(); ++i) total.units[i] += f.units[i];
    }
    return total;
}

Json executiveSummary(const Request &req)
{
    const auto [s, e] = requestRange(req);
    const Figures f = range(s, e);
    // The demo outlet has one till: a terminal's summary is the outlet's.
    const double gross = round2(f.sales);
    const double discount = round2(gross * 0.018);
    Json taxes = Json::array();
    double taxTotal = 0;
    for (int rate : {5, 12, 18}) {
        double t = 0;
        for (size_t i = 0; i < items().size(); ++i)
            if (items()[i].gst == rate) t += taxOf(f.units[i] * items()[i].price, rate);
        t = round2(t / 2);
        taxTotal += 2 * t;
        const std::string per = QString::number(rate / 2.0).toStdString();
        taxes.push_back(Json{{"tax_name", "CGST"}, {"tax_per", per}, {"tax_amount", money(t)}});
        taxes.push_back(Json{{"tax_name", "SGST"}, {"tax_per", per}, {"tax_amount", money(t)}});
    }
    const double sub = round2(gross - taxTotal);
    const double roundOff = -0.37;
    const double grand = round2(gross - discount + roundOff);
    Json groups = Json::array();
    const std::pair<const char *, const char *> groupDefs[] = {{"Food & Grocery", "Groceries||Bakery||Vegetables||Snacks"},
                                                               {"Drinks", "Beverages"},
                                                               {"Non-food", "Personal Care||Apparel"}};
    for (const auto &[name, cats] : groupDefs) {
        double amount = 0, qty = 0;
        for (size_t i = 0; i < items().size(); ++i)
            if (QString::fromLatin1(cats).split("||").contains(QString::fromLatin1(items()[i].category))) {
                amount += f.units[i] * items()[i].price;
                qty += f.units[i];
            }
        groups.push_back(Json{{"category_group_name", name}, {"category", cats}, {"quantity", std::to_string(int(qty))},
                              {"total_amount", money(amount)}});
    }
    const int returns = f.orders / 60;
    Json r{{"success", 1},
           {"total_order", f.orders},
           {"grand_total", money(grand)},
           {"net_sales", money(grand - returns * 85.0)},
           {"sub_total", money(sub)},
           {"invoice_nos", "DM-" + std::to_string(1001) + " to DM-" + std::to_string(1000 + f.orders)},
           {"discount", money(discount)},
           {"round_off", money(roundOff)},
           {"waived_off", "0.00"},
           {"taxes", taxes},
           {"category_group", groups},
           {"payment_mode_wise", payModes(grand, true, f.orders)},
           {"rider_data", Json::array()},
           {"tip_data", Json::array()},
           {"total_tip", nullptr},
           {"total_sale_returns", money(returns * 85.0)},
           {"exchange_count", std::to_string(returns / 2)},
           {"cash_refund_total", money(returns * 55.0)},
           {"store_credit_total", money(returns * 30.0)},
           {"exchange_return_amount", money((returns / 2) * 40.0)},
           {"net_sales_after_returns", money(grand - returns * 85.0)},
           {"total_cancel_order", std::to_string(f.cancelledOrders)},
           {"cancel_order_amount", money(f.cancelled)},
           {"foc_order_count", "0"},
           {"foc_order_amount", "0.00"},
           {"expense", Json::array({Json{{"date_added", e.toString("yyyy-MM-dd").toStdString() + " 18:20:00"},
                                         {"cash_amt", money(f.cashOut)}, {"description", "Milk and tea supplies"}}})},
           {"withdrawal", Json::array()},
           {"cash_top_up", f.cashIn > 0 ? Json::array({Json{{"date_added", s.toString("yyyy-MM-dd").toStdString() + " 09:05:00"},
                                                            {"cash_amt", money(f.cashIn)}}})
                                        : Json::array()},
           {"wallet", Json::array({Json{{"type", "Wallet top-up"}, {"amount", "1000.00"}}})},
           {"advance_order_invoice", Json{{"count", "2"}, {"total", "2450.00"}, {"received_amount", "1500.00"}}},
           {"advance_order_due_summary", Json{{"count", "1"}, {"total", "950.00"}}}};
    return r;
}

Json itemSummary(const Request &req)
{
    const auto [s, e] = requestRange(req);
    const Figures f = range(s, e);
    Json cats = Json::array();
    double total = 0, mx = 0, mn = 1e18;
    QStringList names;
    for (const Item &it : items())
        if (!names.contains(QString::fromLatin1(it.category))) names << QString::fromLatin1(it.category);
    for (const QString &c : names) {
        Json list = Json::array();
        double sub = 0;
        for (size_t i = 0; i < items().size(); ++i) {
            if (QString::fromLatin1(items()[i].category) != c) continue;
            list.push_back(Json{{"name", items()[i].name}, {"code", items()[i].code}, {"qty", f.units[i]}});
            sub += f.units[i];
            mx = std::max(mx, f.units[i]);
            mn = std::min(mn, f.units[i]);
        }
        total += sub;
        cats.push_back(Json{{"category_name", c.toStdString()}, {"sub_total", sub}, {"items", list}});
    }
    return Json{{"success", 1},        {"total", total},
                {"max", mx},           {"min", mn == 1e18 ? 0 : mn},
                {"avg", round2(total / double(items().size()))}, {"categories", cats}};
}

std::optional<Reply> answerReports(DemoShop &, const Request &req)
{
    const QString &e = req.endpoint;
    auto field = [&](const char *k) { return demoField(req, QString::fromLatin1(k)); };

    if (e == QLatin1String("restaurant_statistics")) {
        const auto [s, en] = presetRange(field("duration"), req);
        const Figures f = range(s, en);
        return Reply::json(Json{{"total_orders", std::to_string(f.orders)},
                                {"total_sales_amount", money(f.sales)},
                                {"pay_mode_sales", payModes(f.sales, false, f.orders)},
                                {"cash_in", money(f.cashIn)},
                                {"cash_out", money(f.cashOut)},
                                {"dish_list", dishList(f, 5, true)}});
    }
    if (e == QLatin1String("summary_report")) {
        const auto [s, en] = requestRange(req);
        const Figures f = range(s, en);
        double tax = 0;
        for (size_t i = 0; i < items().size(); ++i) tax += taxOf(f.units[i] * items()[i].price, items()[i].gst);
        return Reply::json(Json{
            {"total_sales_amount", money(f.sales)},
            {"total_order", std::to_string(f.orders)},
            {"total_tax", money(tax)},
            {"total_cash_in_amt", money(f.cashIn)},
            {"total_cash_out_amt", money(f.cashOut)},
            {"total_purchase_item_stock_price", money(f.sales * 0.62)},
            {"total_purchase_stock_price", "0.00"},
            {"total_pending_amount", money(950)},
            {"wallet_cash", money(1000)},
            {"pay_mode_sales", payModes(f.sales, false, f.orders)},
            {"offer_data", Json::array({Json{{"offer_name", "Shampoo Buy 2 Get 1"}, {"discount_amt", money(180.0 * (f.orders / 40))}},
                                        Json{{"offer_name", "Rs 100 off on Rs 1000"}, {"discount_amt", money(100.0 * (f.orders / 25))}}})},
            {"partial_pay_due", Json::array({Json{{"cust_name", "Ravi Kumar"}, {"due_amt", "650.00"}},
                                             Json{{"cust_name", "Meena Iyer"}, {"due_amt", "300.00"}}})}});
    }
    if (e == QLatin1String("executive_sales_summary_report")) return Reply::json(executiveSummary(req));
    if (e == QLatin1String("item_summary_by_category_report")) return Reply::json(itemSummary(req));
    if (e == QLatin1String("download_report")) {
        // The spreadsheet is fetched from this outlet by the browser.
        const std::string host = req.header("host").toStdString();
        const std::string name = "executive_summary_" + field("start_date") + "_" + field("end_date") + ".csv";
        return Reply::json(Json{{"success", 1}, {"file_url", "http://" + host + "/demo/reports/" + name}});
    }
    if (e.startsWith(QLatin1String("demo/reports/executive_summary_"))) {
        const QStringList parts = e.mid(31).chopped(4).split('_');
        Request inner = req;
        inner.form = {{"start_date", parts.value(0)}, {"end_date", parts.value(1)}};
        const Json s = executiveSummary(inner);
        std::string csv = "Figure,Value\n";
        for (const char *k : {"total_order", "sub_total", "discount", "grand_total", "net_sales"})
            csv += std::string(k) + "," + QString::fromStdString(s[k].is_string() ? s[k].get<std::string>() : s[k].dump()).toStdString() + "\n";
        for (const Json &m : s["payment_mode_wise"]) csv += m["type"].get<std::string>() + "," + m["sales"].get<std::string>() + "\n";
        return Reply::raw(QByteArray::fromStdString(csv), 200, "text/csv");
    }
    if (e == QLatin1String("cashier_wise_order_summary")) {
        const auto [s, en] = requestRange(req);
        const Figures f = range(s, en);
        Json list = Json::array();
        const std::tuple<const char *, const char *, const char *, double> staff[] = {
            {"7", "asha", "Asha Rao", 0.64}, {"8", "vikram", "Vikram Singh", 0.36}};
        for (const auto &[id, user, name, share] : staff) {
            Json modes = payModes(f.sales * share, false, f.orders);
            list.push_back(Json{{"user_id", id},
                                {"user_name", user},
                                {"full_name", name},
                                {"total_order", std::to_string(int(std::round(f.orders * share)))},
                                {"total_sales_amount", money(f.sales * share)},
                                {"total_cancelled_order", std::to_string(int(std::round(f.cancelledOrders * share)))},
                                {"pay_mode_sales", modes}});
        }
        return Reply::json(list);
    }
    if (e == QLatin1String("category_statistics") || e == QLatin1String("dish_statistics") ||
        e == QLatin1String("add_ons_statistics")) {
        const auto [s, en] = requestRange(req);
        Figures f = range(s, en);
        // One staff member's share of the outlet's sales.
        const std::string user = field("user_id");
        const double share = user.empty() || user == "all" ? 1.0 : user == "7" ? 0.64 : 0.36;
        for (double &u : f.units) u = std::round(u * share);
        Json rows = Json::array();
        if (e == QLatin1String("dish_statistics")) {
            for (size_t i : ranked(f)) {
                Json r{{"dish_name", items()[i].name}, {"quantity", std::to_string(int(f.units[i]))},
                       {"total_amount", money(f.units[i] * items()[i].price)}};
                if (QString::fromLatin1(items()[i].name) == QLatin1String("Cotton T-Shirt M")) r["pref_name"] = "Size M";
                rows.push_back(r);
            }
        } else if (e == QLatin1String("add_ons_statistics")) {
            const double chai = f.units[2];
            rows.push_back(Json{{"pref_name", "Large cup"}, {"pref_category", "Cup size"},
                                {"quantity", std::to_string(int(chai / 3))}, {"pref_price", money(int(chai / 3) * 10.0)}});
            rows.push_back(Json{{"pref_name", "Ginger"}, {"pref_category", "Add-ons"},
                                {"quantity", std::to_string(int(chai / 4))}, {"pref_price", money(int(chai / 4) * 5.0)}});
        } else {
            QStringList names;
            for (const Item &it : items())
                if (!names.contains(QString::fromLatin1(it.category))) names << QString::fromLatin1(it.category);
            for (const QString &c : names) {
                double q = 0, a = 0;
                for (size_t i = 0; i < items().size(); ++i)
                    if (QString::fromLatin1(items()[i].category) == c) {
                        q += f.units[i];
                        a += f.units[i] * items()[i].price;
                    }
                rows.push_back(Json{{"cuisine_name", c.toStdString()}, {"quantity", std::to_string(int(q))},
                                    {"total_amount", money(a)}});
            }
        }
        return Reply::json(rows);
    }
    if (e == QLatin1String("item_wise_sales_report")) {
        const auto [s, en] = requestRange(req);
        Json rows = Json::array();
        const char *modes[] = {"Cash", "UPI", "Card"};
        int no = 1001;
        for (QDate d = s.isValid() ? s : QDate::currentDate(); d <= (en.isValid() ? en : d) && rows.size() < 60;
             d = d.addDays(1)) {
            const unsigned h = dayHash(d);
            for (int k = 0; k < 6; ++k, ++no) {
                const Item &it = items()[(h >> k) % items().size()];
                const int q = 1 + int((h >> (k + 4)) % 3);
                Json r{{"order_id", std::to_string(90000 + no)}, {"order_no", "DM-" + std::to_string(no)},
                       {"dish_name", it.name},    {"pay_mode", modes[(h >> (k + 2)) % 3]},
                       {"quantity", std::to_string(q)}, {"price", money(q * it.price)}};
                if (std::string(it.code).size() == 5) r["prodct_no"] = it.code;
                rows.push_back(r);
            }
        }
        return Reply::json(rows);
    }
    if (e == QLatin1String("hsn_summary")) {
        const auto [s, en] = requestRange(req);
        const Figures f = range(s, en);
        Json rows = Json::array();
        for (size_t i = 0; i < items().size(); ++i) {
            const double gross = f.units[i] * items()[i].price;
            const double taxable = gross - taxOf(gross, items()[i].gst);
            rows.push_back(Json{{"hsn", items()[i].hsn},
                                {"gst_rate", std::to_string(items()[i].gst)},
                                {"sum_of_bill_qty", std::to_string(int(f.units[i]))},
                                {"item_taxable_value", money(taxable)},
                                {"sales_amt", money(gross)}});
        }
        return Reply::json(rows);
    }
    if (e == QLatin1String("cancelled_item_summary_report")) {
        const auto [s, en] = requestRange(req, "start_time", "end_time");
        const Figures f = range(s, en);
        Json rows = Json::array();
        if (f.cancelledOrders > 0) {
            rows.push_back(Json{{"dish_name", "Masala Chai"}, {"quantity", std::to_string(2 * f.cancelledOrders)}});
            rows.push_back(Json{{"dish_name", "White Bread 400g"}, {"quantity", std::to_string(f.cancelledOrders)}});
        }
        return Reply::json(rows);
    }
    if (e == QLatin1String("day_wise_report")) {
        const Figures f = weekdayOfMonth(req);
        return Reply::json(Json{{"total_orders", std::to_string(f.orders)},
                                {"total_sales_amount", money(f.sales)},
                                {"pay_mode_sales", payModes(f.sales, false, f.orders)},
                                {"cash_in", money(f.cashIn)},
                                {"cash_out", money(f.cashOut)},
                                {"dish_list", f.orders ? dishList(f, 3, true) : Json::array()}});
    }
    if (e == QLatin1String("view_more_dishes")) return Reply::json(dishList(weekdayOfMonth(req), items().size(), false));
    if (e == QLatin1String("send_report")) {
        const std::string to = field("email");
        if (to.find('@') == std::string::npos)
            return Reply::json(Json{{"success", 0}, {"message", "Give an e-mail address."}});
        return Reply::json(Json{{"success", 1}, {"send_email", "The report is on its way to " + to + "."}});
    }
    return std::nullopt;
}

const DemoArea area("reports", &answerReports);

} // namespace

namespace demoReports {

Sales sales(QDate start, QDate end)
{
    const Figures f = range(start, end);
    Sales s;
    s.orders = f.orders;
    s.sales = f.sales;
    s.cashIn = f.cashIn;
    s.cashOut = f.cashOut;
    s.cancelled = f.cancelled;
    s.cancelledOrders = f.cancelledOrders;
    for (size_t i = 0; i < items().size(); ++i) {
        const Item &it = items()[i];
        s.items.push_back({it.name, it.category, it.hsn, it.gst, it.price, f.units[i]});
    }
    return s;
}

double taxIn(double gross, int gst) { return taxOf(gross, gst); }

} // namespace demoReports
