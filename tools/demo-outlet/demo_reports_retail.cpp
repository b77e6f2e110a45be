// The demo outlet's retail reports: GST of sales and of purchases by rate,
// brand-wise figures, profit and margin per item, goods receipts, sale and
// purchase returns, the low and dead stock, the store credit owed to
// customers, and each supplier's ledger with the payments recorded while
// the demo outlet runs. Sales figures are those of the sales reports.

#include "demo_areas.h"
#include "demo_customers.h"
#include "demo_reports.h"
#include "demo_shop.h"

#include <QDate>
#include <QString>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;
using Reply = FakeOutletServer::Reply;
using Request = FakeOutletServer::Request;

// std::round takes halves away from zero. The reports round each row before adding it up, so that
// a total agrees with the rows shown above it.
double round2(double v) { return std::round(v * 100) / 100; }
// Text with exactly two decimals, so 5 becomes "5.00". Some reports send amounts in this form and
// others as plain numbers; number() reads both.
std::string money(double v) { return QString::number(round2(v), 'f', 2).toStdString(); }

// Only the first ten characters count, so a date followed by a time works too. Text that doesn't
// fit gives an invalid QDate, which rangeOf tests for.
QDate dateOf(const std::string &t) { return QDate::fromString(QString::fromStdString(t).left(10), "yyyy-MM-dd"); }

// A missing or unreadable start becomes today, and a missing end becomes the start, giving a
// single day. An end before the start is passed on as it is; the day loops then run zero times.
std::pair<QDate, QDate> rangeOf(const Request &req)
{
    QDate s = dateOf(demoField(req, "from_date")), e = dateOf(demoField(req, "to_date"));
    if (!s.isValid()) s = QDate::currentDate();
    if (!e.isValid()) e = s;
    return {s, e};
}

// Mixes a date into a number that looks random but is the same for the same date, so a report
// asked for twice shows the same figures. The shift folds high bits into the low ones, which the
// callers' small modulos depend on; unsigned overflow simply wraps.
unsigned dayHash(const QDate &d)
{
    unsigned h = unsigned(d.toJulianDay()) * 2654435761u;
    h ^= h >> 15;
    return h * 2246822519u;
}

// The name must match exactly, including the size; all other items are gathered under "Other".
const char *brandOf(const std::string &item)
{
    static const std::map<std::string, const char *> brands{
        {"Basmati Rice 1kg", "India Gate"}, {"White Bread 400g", "Modern"}, {"Masala Chai", "Demo Cafe"},
        {"Shampoo 200ml", "Clinic Plus"},   {"Tomato", "Farm Fresh"},       {"Cotton T-Shirt M", "Demo Basics"},
        {"Breakfast Combo", "Demo Cafe"},   {"Toor Dal 1kg", "Tata Sampann"}};
    const auto it = brands.find(item);
    return it == brands.end() ? "Other" : it->second;
}

// The goods received in a range: one note every third day.
Json grns(const QDate &s, const QDate &e)
{
    Json out = Json::array();
    const char *suppliers[] = {"Fresh Farms Pvt Ltd", "Metro Wholesale", "Sunrise Distributors"};
    // Days after today are cut off, so a range wholly in the future gives an empty array.
    for (QDate d = s; d <= e && d <= QDate::currentDate(); d = d.addDays(1)) {
        // The test is on the calendar day, not on the distance from the start, so overlapping
        // ranges show the same notes for the days they share.
        if (d.toJulianDay() % 3) continue;
        const unsigned h = dayHash(d);
        // Numbers come from the day of the year: 1 February gives GRN-32 and PO-320, and they
        // recur the next year. Totals run from 1800 to 3945 in steps of 55.
        out.push_back(Json{{"grn_date", d.toString("yyyy-MM-dd").toStdString()},
                           {"grn_no", "GRN-" + std::to_string(d.dayOfYear())},
                           {"purchase_order_no", "PO-" + std::to_string(d.dayOfYear() * 10)},
                           {"supplier_name", suppliers[h % 3]},
                           {"total_amount", round2(1800 + double(h % 40) * 55)}});
    }
    return out;
}

// --- supplier ledgers ---------------------------------------------------------------------------

struct Ledger {
    bool built = false;
    // Filled for a supplier on first use by entriesOf and extended by addEntry. It is held in
    // memory only, so recorded payments last until the program ends.
    std::map<std::string, Json> entries; // by supplier id
};
Ledger &ledger()
{
    static Ledger l;
    return l;
}

// Seeds a supplier's history on first access and afterwards returns the same list, so appended
// payments stay. The reference points into the map and remains valid when other suppliers are
// added.
Json &entriesOf(const std::string &supplier)
{
    Ledger &l = ledger();
    if (!l.entries.count(supplier)) {
        Json list = Json::array();
        const QDate today = QDate::currentDate();
        // An id that isn't a number counts as 0 here, though its ledger is still kept under its
        // own text.
        const int n = std::atoi(supplier.c_str());
        // Counting down puts the oldest note first. Supplier 2 gets notes 26, 20, 14 and 8 days
        // ago with credits of 3400, 3305, 3210 and 3115.
        for (int k = 4; k >= 1; --k) {
            const QDate d = today.addDays(-k * 6 - n);
            list.push_back(Json{{"entry_date", d.toString("yyyy-MM-dd").toStdString()}, {"ref_type", "grn"},
                                {"ref_no", "GRN-" + std::to_string(d.dayOfYear())}, {"credit", 2400 + n * 310 + k * 95},
                                {"debit", 0}});
            // Every second note is followed by a payment two days later. Notes are six days apart,
            // so the list stays in date order.
            if (k % 2 == 0)
                list.push_back(Json{{"entry_date", d.addDays(2).toString("yyyy-MM-dd").toStdString()}, {"ref_type", "payment"},
                                    {"ref_no", "CASH-" + std::to_string(d.dayOfYear())}, {"credit", 0}, {"debit", 2000}});
        }
        l.entries[supplier] = list;
    }
    return l.entries[supplier];
}

// Null, other types and unreadable text count as 0.
double number(const Json &v)
{
    if (v.is_number()) return v.get<double>();
    return v.is_string() ? QString::fromStdString(v.get<std::string>()).toDouble() : 0;
}

Json statement(const std::string &supplier)
{
    const Json &list = entriesOf(supplier);
    double balance = 0;
    // Credits are goods received, debits are payments. Supplier 2's seeded ledger comes to 13030 -
    // 4000 = 9030. Every entry needs both keys, since reading a missing key of a const Json is
    // undefined.
    for (const Json &e : list) balance += number(e["credit"]) - number(e["debit"]);
    return Json{{"success", 1}, {"supplier_id", supplier}, {"closing_balance", money(balance)}, {"entries", list}};
}

Json addEntry(const Request &req)
{
    const std::string supplier = demoField(req, "supplier_id");
    const double debit = QString::fromStdString(demoField(req, "debit")).toDouble();
    // An unreadable amount parses as 0 and is refused here too, before any ledger is created.
    if (supplier.empty() || debit <= 0) return Json{{"success", 0}, {"message", "Give the supplier and an amount."}};
    // entriesOf seeds the history first if needed, so today's payment lands at the end, after the
    // older entries, and lowers the next statement's closing balance.
    entriesOf(supplier).push_back(Json{{"entry_date", QDate::currentDate().toString("yyyy-MM-dd").toStdString()},
                                       {"ref_type", demoField(req, "ref_type")},
                                       {"ref_no", demoField(req, "pay_mode") == "cash" ? "CASH" : ""},
                                       {"credit", 0},
                                       {"debit", round2(debit)}});
    return Json{{"success", 1}, {"message", "Entry added"}};
}

// Picks the report by endpoint name and returns nullopt for a name it doesn't know, so the caller
// can tell "not mine" from an empty report.
std::optional<Reply> answerRetailReports(DemoShop &shop, const Request &req)
{
    const QString &e = req.endpoint;
    if (e == QLatin1String("gst_summary_report")) {
        const auto [s, en] = rangeOf(req);
        // The sales summary's tax, rate by rate; only the history has a cess.
        const demoReports::Gst g = demoReports::gst(shop, s, en);
        Json rates = Json::array();
        double total = 0;
        for (const auto &[rate, t] : g.byRate) {
            if (t <= 0) continue;
            rates.push_back(Json{{"type", "gst"}, {"rate", rate}, {"tax", money(t)}});
            // Adds the rounded tax, so gst_tax equals the sum of the rates listed.
            total += round2(t);
        }
        // A history part of 10000 gives a cess of 40.00. It comes on top of the GST in output_tax,
        // while gst_tax leaves it out.
        const double cess = round2(g.history * 0.004);
        if (cess > 0) rates.push_back(Json{{"type", "cess"}, {"rate", 1}, {"tax", money(cess)}});
        return Reply::json(Json{{"success", 1}, {"rate_wise", rates}, {"output_tax", money(total + cess)},
                                {"gst_tax", money(total)}, {"cess_tax", money(cess)}});
    }
    if (e == QLatin1String("gst_input_report")) {
        const auto [s, en] = rangeOf(req);
        double value = 0;
        for (const Json &g : grns(s, en)) value += number(g["total_amount"]);
        // Takes 60% of the goods at 5% and 40% at 12%, with the tax already inside the amount,
        // hence the division by 1.05 and 1.12. Receipts of 2350 give 67.14 and 100.71, together
        // 167.85.
        const double t5 = round2(value * 0.6 * 0.05 / 1.05), t12 = round2(value * 0.4 * 0.12 / 1.12);
        Json rates = Json::array();
        if (t5 > 0) rates.push_back(Json{{"type", "gst"}, {"rate", 5}, {"tax", money(t5)}});
        if (t12 > 0) rates.push_back(Json{{"type", "gst"}, {"rate", 12}, {"tax", money(t12)}});
        return Reply::json(Json{{"success", 1}, {"rate_wise", rates}, {"input_tax", money(t5 + t12)},
                                {"gst_tax", money(t5 + t12)}, {"cess_tax", "0.00"}});
    }
    if (e == QLatin1String("brand_wise_report")) {
        const auto [s, en] = rangeOf(req);
        const demoReports::Sales f = demoReports::sales(s, en);
        std::map<std::string, Json> byBrand;
        // The map would list brands alphabetically; this keeps the order in which the items first
        // name them.
        std::vector<std::string> order;
        for (const auto &it : f.items) {
            const std::string b = brandOf(it.name);
            if (!byBrand.count(b)) {
                order.push_back(b);
                byBrand[b] = Json{{"brand", b}, {"items", 0}, {"stock_qty", 0}, {"stock_value", 0.0}, {"sales_amt", 0.0}};
            }
            Json &r = byBrand[b];
            r["items"] = r["items"].get<int>() + 1;
            // Each item counts as 40 in stock, valued at 68% of its price: at a price of 100 it
            // adds 2720. Items without sales are included, unlike in the profit report.
            r["stock_qty"] = r["stock_qty"].get<int>() + 40;
            r["stock_value"] = round2(r["stock_value"].get<double>() + 40 * it.price * 0.68);
            r["sales_amt"] = round2(r["sales_amt"].get<double>() + it.units * it.price);
        }
        Json out = Json::array();
        for (const std::string &b : order) out.push_back(byBrand[b]);
        return Reply::json(Json{{"success", 1}, {"brands", out}});
    }
    if (e == QLatin1String("profit_margin_report")) {
        const auto [s, en] = rangeOf(req);
        const demoReports::Sales f = demoReports::sales(s, en);
        Json rows = Json::array();
        double revenue = 0, cost = 0;
        for (const auto &it : f.items) {
            // Without units there is no revenue, and the margin below divides by it.
            if (it.units <= 0) continue;
            // Combos are sold near cost; the rest at their usual margin.
            const double share = it.name == std::string("Breakfast Combo") ? 1.04 : 0.7;
            // Ten units at 50 give revenue 500, cost 350 and a margin of 30. For the combo the
            // cost is 520, so profit and margin are negative: -20 and -4.
            const double rev = round2(it.units * it.price), c = round2(rev * share);
            revenue += rev;
            cost += c;
            rows.push_back(Json{{"name", it.name}, {"qty", it.units}, {"revenue", rev}, {"profit", round2(rev - c)},
                                {"margin", round2((rev - c) / rev * 100)}});
        }
        const double profit = round2(revenue - cost);
        return Reply::json(Json{{"success", 1},
                                {"totals", Json{{"revenue", round2(revenue)}, {"cost", round2(cost)}, {"profit", profit},
                                                {"margin", revenue > 0 ? round2(profit / revenue * 100) : 0}}},
                                {"items", rows}});
    }
    if (e == QLatin1String("grn_report")) {
        const auto [s, en] = rangeOf(req);
        const Json list = grns(s, en);
        double total = 0;
        for (const Json &g : list) total += number(g["total_amount"]);
        return Reply::json(Json{{"success", 1}, {"grns", list}, {"total", round2(total)}, {"count", list.size()}});
    }
    if (e == QLatin1String("sale_returns_report")) {
        const auto [s, en] = rangeOf(req);
        Json rows = Json::array();
        double total = 0, cash = 0, credit = 0, replace = 0;
        // Cash stands twice, so it is drawn about half the time.
        const char *modes[] = {"cash", "store_credit", "replace", "cash"};
        int n = 0;
        for (QDate d = s; d <= en && d <= QDate::currentDate(); d = d.addDays(1)) {
            const unsigned h = dayHash(d);
            if (h % 4) continue;
            // The days that get here have a hash divisible by 4, so its lowest two bits are always
            // zero; the shift takes fresh bits, or every return would be in cash.
            const std::string mode = modes[(h >> 4) % 4];
            const double amount = 45 + double(h % 9) * 20;
            Json r{{"return_date", d.toString("yyyy-MM-dd").toStdString()},
                   {"order_no", "DM-" + std::to_string(1000 + d.dayOfYear())},
                   {"refund_mode", mode},
                   {"refund_amount", amount}};
            // Numbered within this reply from CN-1, so the same return can carry another number
            // when the range starts elsewhere.
            if (mode == "store_credit") r["credit_note_no"] = "CN-" + std::to_string(++n);
            rows.push_back(r);
            total += amount;
            (mode == "cash" ? cash : mode == "store_credit" ? credit : replace) += amount;
        }
        return Reply::json(Json{{"success", 1}, {"returns", rows}, {"total", total},
                                {"by_mode", Json{{"cash", cash}, {"store_credit", credit}, {"replace", replace}}}});
    }
    if (e == QLatin1String("purchase_returns_report")) {
        const auto [s, en] = rangeOf(req);
        Json rows = Json::array();
        double total = 0;
        for (const Json &g : grns(s, en)) {
            // A note has a return exactly when its date's hash divides by 3, which is also the
            // case in which grns names the first supplier.
            if (dayHash(dateOf(g["grn_date"].get<std::string>())) % 3) continue;
            const double amount = round2(number(g["total_amount"]) * 0.08);
            // Drops the four characters "GRN-", so GRN-32 is returned under DN-32.
            rows.push_back(Json{{"return_date", g["grn_date"]}, {"debit_note_no", "DN-" + g["grn_no"].get<std::string>().substr(4)},
                                {"reason", "Damaged in transit"}, {"supplier_name", g["supplier_name"]}, {"total_amount", amount}});
            total += amount;
        }
        return Reply::json(Json{{"success", 1}, {"returns", rows}, {"total", round2(total)}});
    }
    if (e == QLatin1String("low_stock_report")) {
        Json rows = Json::array();
        int k = 0;
        for (const Json &item : shop.items()) {
            const std::string id = item["dishid"].get<std::string>();
            const int n = std::atoi(id.c_str());
            // Picks ids 4, 27, 50 and so on, at most nine of them. As k never passes 9, the stock
            // shown stays below the limit of 10, and every fourth row is at 0.
            if (n % 23 != 4 || k >= 9) continue;
            ++k;
            rows.push_back(Json{{"name", item["dishname"]}, {"brand", k % 3 ? "" : "Demo Basics"}, {"in_stock", k % 4 == 0 ? 0 : k},
                                {"low_stock", 10}});
        }
        return Reply::json(Json{{"success", 1}, {"items", rows}});
    }
    if (e == QLatin1String("dead_stock_report")) {
        // A missing window counts as one day. The modulus below is then at least 7: a 7-day window
        // takes every 8th id, a 30-day one every 13th.
        const int days = std::max(1, std::atoi(demoField(req, "days").c_str()));
        Json rows = Json::array();
        int k = 0;
        for (const Json &item : shop.items()) {
            const int n = std::atoi(item["dishid"].get<std::string>().c_str());
            // The longer the window, the fewer items have sold nothing in it.
            if (n % (7 + days / 5) != 3 || k >= 12) continue;
            ++k;
            const double price = QString::fromStdString(item["price"].get<std::string>()).toDouble();
            // Between 4 and 12, fixed by the id. Item 11 has 6 in stock, worth 408 at a price of
            // 100.
            const int stock = 4 + n % 9;
            rows.push_back(Json{{"name", item["dishname"]}, {"in_stock", stock}, {"sold_qty", days > 30 ? 1 : 0},
                                {"stock_value", round2(stock * price * 0.68)}});
        }
        return Reply::json(Json{{"success", 1}, {"items", rows}});
    }
    if (e == QLatin1String("wallet_liability_report")) {
        Json rows = Json::array();
        double total = 0;
        int k = 0;
        for (const Json &c : demoCustomers::list()) {
            // k also counts the customers left out, so the balance follows the place in the list:
            // 175, 325, none, 625.
            const double balance = (++k % 3 == 0) ? 0 : 150.0 * k + 25;
            if (balance <= 0) continue;
            rows.push_back(Json{{"customer_id", c.value("id", "")}, {"name", c.value("name", "")},
                                {"phone", c.value("phone_no", "")}, {"balance", balance}});
            total += balance;
        }
        return Reply::json(Json{{"success", 1}, {"customers", rows}, {"total", total}});
    }
    if (e == QLatin1String("get_supplier_statement")) return Reply::json(statement(demoField(req, "supplier_id")));
    if (e == QLatin1String("add_supplier_ledger_entry")) return Reply::json(addEntry(req));
    return std::nullopt;
}

// Constructed at program start, before main. This is the one place that hands answerRetailReports
// on, as nothing else here calls it.
const DemoArea area("reports-retail", &answerRetailReports);

} // namespace
