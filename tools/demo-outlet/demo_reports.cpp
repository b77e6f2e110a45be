// The demo outlet's reports: the sales report by period, the sales
// summary, the executive summary with its item summary and spreadsheet
// download, the cashier-wise, category, item, add-on, item-wise, HSN,
// cancelled item, monthly/weekday and top item reports, and the report
// e-mail. Every day of the shop has its own figures (the same day always
// gives the same ones), and a range adds its days up, so a longer range
// shows more sales.

#include "demo_areas.h"
#include "demo_reports.h"
#include "demo_daybook.h"
#include "demo_inventory.h"
#include "demo_shop.h"
#include "demo_tillsales.h"
#include "demo_wallets.h"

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

// Sums are carried as unrounded doubles and rounded where they are shown or compared, so that
// small errors don't pile up over a long range.
double round2(double v) { return std::round(v * 100) / 100; }
// Amounts leave as text with two decimals, 12 as "12.00", so a reply's amount has to be turned
// back into a number before it can be added to.
std::string money(double v) { return QString::number(round2(v), 'f', 2).toStdString(); }

// Reads a number stored as a JSON number or as text. Missing, null and unreadable values all give
// 0, so a caller can add the result without a check but can't tell an absent value from a zero.
double numberOf(const nlohmann::ordered_json &o, const char *key)
{
    const auto it = o.find(key);
    if (it == o.end() || it->is_null()) return 0;
    return QString::fromStdString(it->is_string() ? it->get<std::string>() : it->dump()).toDouble();
}

// An item's tax rate as its catalogue entry carries it (its tax lines added
// up): every figure of the demo taxes an item at this one rate.
int rateOf(const Json &entry)
{
    // Two tax lines of 2.5 give 5. An entry without an array of tax lines counts as untaxed.
    double rate = 0;
    const auto taxes = entry.find("tax_data");
    if (taxes != entry.end() && taxes->is_array())
        for (const Json &t : *taxes) rate += numberOf(t, "value");
    // A whole number is needed because taxLines() picks the rows of a rate by an exact match with
    // 5, 12 and 18.
    return int(std::round(rate));
}

const Json *catalogueEntry(const std::string &id)
{
    // The result is null when no shop is installed, and it is borrowed, not owned. The constructor
    // of Figures tests it and otherwise keeps the values of the table below.
    const DemoShop *shop = demoTill::installed();
    return shop ? shop->findItem(id) : nullptr;
}

// One row of the fixed table that the history is made from. The members point at string literals,
// so they stay valid for the whole run.
struct Item {
    const char *id; // in the catalogue
    const char *name;
    const char *code;
    const char *category;
    const char *hsn;
    int gst;       // percent, for a shop without the item
    double price;  // per unit, tax included, likewise
    // A weight of 9 on a day of 48 orders gives 9 * 48 / 6 = 72 units, before the day's small
    // variation is added.
    int weight;    // share of a day's units
};

// The shop's best sellers. Their tax and price are the catalogue's.
const std::vector<Item> &items()
{
    // The order of this table matters. The history fills a Figures by the same index, and the
    // add-on report takes index 2 as the tea. The history also shifts a day's number by three bits
    // per index, so a table of more than 11 entries would shift past 32 bits.
    static const std::vector<Item> list{
        {"1", "Basmati Rice 1kg", "890000000001", "Groceries", "1006", 5, 120, 9},
        {"10", "White Bread 400g", "890000000010", "Bakery", "1905", 12, 50.40, 12},
        {"7", "Masala Chai", "890000000007", "Beverages", "0902", 5, 30, 15},
        {"9", "Shampoo 200ml", "890000000009", "Personal Care", "3305", 18, 180, 4},
        {"2", "Tomato", "00002", "Vegetables", "0702", 5, 40, 8},
        {"5", "Cotton T-Shirt M", "890000000005", "Apparel", "6109", 12, 549, 2},
        {"8", "Breakfast Combo", "890000000008", "Snacks", "2106", 5, 99, 5},
        {"", "Toor Dal 1kg", "890000000021", "Groceries", "0713", 5, 165, 4},
    };
    return list;
}

// A day's own number, the same every time.
unsigned dayHash(const QDate &d)
{
    // The unsigned products wrap around by definition, so the result depends on the date alone.
    // The shift folds high bits into the low ones, which the remainders taken from this number
    // depend on.
    unsigned h = unsigned(d.toJulianDay()) * 2654435761u;
    h ^= h >> 13;
    return h * 2246822519u;
}

// An item's sales in a range.
struct Row {
    // The name is what identifies a row when figures are merged. An empty code marks a row that
    // was made on the fly and still lacks its catalogue details.
    std::string name, code, category, hsn;
    int gst = 0;       // percent
    double price = 0;  // per unit, tax included
    // Units are a double because goods can be sold in fractions, which units() prints with three
    // decimals.
    double units = 0, amount = 0;
};

// An additive set of figures: a day, a range, the till's sales or one staff member's part all use
// it and are joined with add(). Amounts inside are not rounded to paise as a rule; money() does
// that on the way out.
struct Figures {
    int orders = 0;
    double sales = 0;
    std::vector<Row> items; // the best sellers first, then the till's other items
    std::vector<demoReports::ModeSales> modes;
    double cashIn = 0, cashOut = 0, cancelled = 0;
    int cancelledOrders = 0;
    int returns = 0;
    double returned = 0, cashRefunds = 0, storeCredit = 0;

    Figures()
    {
        // The leading colons are needed because the member of the same name hides the table's
        // function here. Each new Figures starts with one row per table entry and no units, so
        // even an empty one has the best sellers at their fixed indexes.
        for (const Item &it : ::items()) {
            Row r{it.name, it.code, it.category, it.hsn, it.gst, it.price, 0, 0};
            // The catalogue is asked each time a Figures is made, so a changed tax rate or price
            // shows in the next report without a restart.
            if (const Json *entry = catalogueEntry(it.id)) {
                r.gst = rateOf(*entry);
                r.price = numberOf(*entry, "price");
            }
            items.push_back(r);
        }
    }
    // Finds the row of a name or appends a blank one under the category Other. Appending can move
    // the vector's storage, so use the returned reference before the next call and don't keep it.
    Row &item(const std::string &name)
    {
        for (Row &r : items)
            if (r.name == name) return r;
        items.push_back(Row{name, "", "Other", "", 0, 0, 0, 0});
        return items.back();
    }
    // Modes are matched by their exact spelling and stay in the order they were first met; two
    // spellings make two rows.
    void addMode(const std::string &mode, double amount, int count)
    {
        for (auto &m : modes)
            if (m.mode == mode) {
                m.amount += amount;
                m.orders += count;
                return;
            }
        modes.push_back({mode, amount, count});
    }
    void add(const Figures &o)
    {
        orders += o.orders;
        sales += o.sales;
        cashIn += o.cashIn;
        cashOut += o.cashOut;
        cancelled += o.cancelled;
        cancelledOrders += o.cancelledOrders;
        returns += o.returns;
        returned += o.returned;
        cashRefunds += o.cashRefunds;
        storeCredit += o.storeCredit;
        for (const Row &r : o.items) {
            // Rows are matched by name and not by position, since the two sides may have different
            // extra items after the best sellers.
            Row &mine = item(r.name);
            // A row that was just appended has no code, so it takes over the other side's details.
            // Its own units and amount are carried through, because the two additions below add
            // the other side's to them.
            if (mine.code.empty()) mine = Row{r.name, r.code, r.category, r.hsn, r.gst, r.price, mine.units, mine.amount};
            mine.units += r.units;
            mine.amount += r.amount;
        }
        for (const auto &m : o.modes) addMode(m.mode, m.amount, m.orders);
    }
    // Leaves a share of the figures, used for one staff member's part of the history. Cash flows,
    // returns and the cancelled amount stay as they were; the replies built on staffRange() read
    // none of those.
    void scale(double share)
    {
        orders = int(std::round(orders * share));
        sales *= share;
        cancelledOrders = int(std::round(cancelledOrders * share));
        for (Row &r : items) {
            // Units become whole first and the amount follows from them: 10 units at a share of
            // 0.36 give 4 units, at a price of 120 an amount of 480. The item amounts can
            // therefore differ slightly from the scaled sales.
            r.units = std::round(r.units * share);
            r.amount = r.units * r.price;
        }
        for (auto &m : modes) {
            m.amount *= share;
            m.orders = int(std::round(m.orders * share));
        }
    }
};

// The first ten characters are the date, so a text with a time after it works too. Anything else
// gives an invalid date, which range() replaces by a default.
QDate dateOf(const std::string &text) { return QDate::fromString(QString::fromStdString(text).left(10), "yyyy-MM-dd"); }

// The till's own sales of today, of one staff member when `staff` is given.
Figures tillToday(const demoTill::Staff &staff = {})
{
    Figures f;
    const DemoShop *shop = demoTill::installed();
    // Without an installed shop the caller gets zero figures that can be added like any others.
    if (!shop) return f;
    const QDate today = QDate::currentDate();
    const demoTill::Day d = demoTill::dayOf(shop->orders(), today, {}, staff);
    f.orders = d.orders;
    f.sales = d.sales;
    f.cancelledOrders = d.cancelled;
    for (const auto &m : d.modes) f.addMode(m.mode, m.amount, m.orders);
    for (const demoTill::ItemSales &i : d.items) {
        Row &r = f.item(i.name);
        // The best sellers already have a code, so this fills in items that item() has just
        // appended. One that isn't in the catalogue keeps the category Other, no HSN code and a
        // rate of 0.
        if (r.code.empty())
            if (const Json *entry = shop->findItem(i.id)) {
                r.code = entry->value("prodct_no", std::string());
                r.category = entry->value("cusinenm", std::string("Other"));
                r.hsn = entry->value("hsn_no", std::string());
                r.gst = rateOf(*entry);
            }
        r.units += i.qty;
        r.amount += i.amount;
        // An appended row has no price yet, so it gets the average paid: 3 units for 150 give 50.
        // Rows that have a price keep it.
        if (r.units > 0 && r.price == 0) r.price = r.amount / r.units;
    }
    if (staff.any()) {
        const auto [in, out] = demoDaybook::cashFlows(shop->till(), today);
        f.cashIn = in;
        f.cashOut = out;
    }
    f.returns = d.returns;
    f.returned = d.returned;
    f.cashRefunds = d.cashRefunds;
    f.storeCredit = d.storeCredit;
    return f;
}

// The figures of a range (at most a year, never past today): the shop's
// history for the days before today (the same day always gives the same
// ones), the till's own sales for today unless `withToday` is false.
Figures range(QDate start, QDate end, bool withToday = true)
{
    Figures f;
    const QDate today = QDate::currentDate();
    // The order of these four steps matters. The start defaults to today and the end to the start,
    // then the end is cut to today, and the 366 days are counted back from that. Counting from a
    // future end would move the start too far forward. A start after the end leaves the loop
    // without a day and the figures at zero.
    if (!start.isValid()) start = today;
    if (!end.isValid()) end = start;
    if (end > today) end = today;
    if (start < end.addDays(-366)) start = end.addDays(-366);
    for (QDate d = start; d <= end; d = d.addDays(1)) {
        // Made-up history is not produced for today. A caller that passes false and wants today in
        // its figures has to add tillToday() itself, as both summaries do.
        if (d == today) {
            if (withToday) f.add(tillToday());
            continue;
        }
        const unsigned h = dayHash(d);
        // Weekends are busier.
        const int base = d.dayOfWeek() >= 6 ? 58 : 41;
        // The remainder adds 0 to 16 orders, so a weekday has 41 to 57 and a weekend day 58 to 74.
        const int orders = base + int(h % 17);
        f.orders += orders;
        double daySales = 0;
        for (size_t i = 0; i < items().size(); ++i) {
            // For the tea, with a weight of 15, a day of 48 orders gives 120 units plus 0 to 4
            // from three-bit steps through the day's number. Each item thus varies a little
            // differently on the same day.
            const double u = std::round(items()[i].weight * orders / 6.0 + double((h >> (i * 3)) % 5));
            f.items[i].units += u;
            f.items[i].amount += u * items()[i].price;
            daySales += u * items()[i].price;
        }
        f.sales += daySales;
        // Card takes what is left after the two rounded parts, so the modes add up to the day's
        // sales: 1000 splits into 460, 370 and 170.
        const double cash = round2(daySales * 0.46), upi = round2(daySales * 0.37);
        // The counts are rounded one by one and need not add up to the orders: 45 orders give 21,
        // 17 and 8, which is 46.
        f.addMode("Cash", cash, int(std::round(orders * 0.46)));
        f.addMode("UPI", upi, int(std::round(orders * 0.37)));
        f.addMode("Card", daySales - cash - upi, int(std::round(orders * 0.17)));
        // A day whose number divides by 3 has 500 put in. The cash taken out runs from 120 to 240
        // in steps of 20.
        f.cashIn += (h % 3 == 0) ? 500 : 0;
        f.cashOut += 120 + double(h % 7) * 20;
        // A day whose number divides by 4 has one cancelled order, worth between 45 and 165.
        if (h % 4 == 0) {
            f.cancelledOrders += 1;
            f.cancelled += 45 + double(h % 5) * 30;
        }
        // Whole-number division gives one return from 60 orders on, which only a weekend day
        // reaches, and none below. A return is worth 85, made up of 55 paid back in cash and 30 in
        // store credit; change these three together.
        const int returns = orders / 60;
        f.returns += returns;
        f.returned += returns * 85.0;
        f.cashRefunds += returns * 55.0;
        f.storeCredit += returns * 30.0;
    }
    return f;
}

// The sales by payment mode, with each mode's count of orders when asked.
Json payModes(const Figures &f, bool counts)
{
    // The rows keep the order of the modes in the figures. Amounts and counts both go out as text.
    Json out = Json::array();
    for (const auto &m : f.modes) {
        Json row{{"type", m.mode}, {"sales", money(m.amount)}};
        if (counts) row["count"] = std::to_string(m.orders);
        out.push_back(row);
    }
    return out;
}

// The items by units sold, most first; none that sold nothing.
std::vector<size_t> ranked(const Figures &f)
{
    // These are indexes into the figures' items and not copies, so they hold only as long as that
    // vector isn't changed.
    std::vector<size_t> idx;
    for (size_t i = 0; i < f.items.size(); ++i)
        if (f.items[i].units > 0) idx.push_back(i);
    // The stable sort keeps items with equal units in their table order, so the same figures give
    // the same list each time.
    std::stable_sort(idx.begin(), idx.end(), [&](size_t a, size_t b) { return f.items[a].units > f.items[b].units; });
    return idx;
}

// Whole quantities show no decimals, and others three: 12 gives "12" and 0.75 gives "0.750".
std::string units(double u) { return QString::number(u, 'f', u == std::round(u) ? 0 : 3).toStdString(); }

Json dishList(const Figures &f, size_t top, bool amounts)
{
    Json out = Json::array();
    const auto idx = ranked(f);
    // The smaller of the two sizes is the limit, so asking for more items than were sold gives a
    // shorter list.
    for (size_t k = 0; k < std::min(top, idx.size()); ++k) {
        const Row &it = f.items[idx[k]];
        Json d{{"dish_name", it.name}, {"count", units(it.units)}};
        if (amounts) d["total_amount"] = money(it.amount);
        out.push_back(d);
    }
    return out;
}

// Prices include the tax, so it is taken out and not added on: 105 at 5 percent is 100 plus a tax
// of 5. A rate of 0 gives 0.
double taxOf(double gross, int gst) { return gross - gross / (1 + gst / 100.0); }

// Turns a named period into its first and last day. The last day may lie in the future, and a
// custom period may hold invalid dates; range() settles both. An unknown name means today.
std::pair<QDate, QDate> presetRange(const std::string &key, const Request &req)
{
    const QDate today = QDate::currentDate();
    if (key == "yesterday") return {today.addDays(-1), today.addDays(-1)};
    if (key == "this_week") {
        const QDate s = today.addDays(-today.dayOfWeek());
        return {s, s.addDays(6)};
    }
    if (key == "this_month") {
        // The last day is found as the day before the next month's first, which works for any
        // month length.
        const QDate s(today.year(), today.month(), 1);
        return {s, s.addMonths(1).addDays(-1)};
    }
    if (key == "last_month") {
        // Stepping back from the first of the month avoids short months, and in January it leads
        // to December of the year before.
        const QDate s = QDate(today.year(), today.month(), 1).addMonths(-1);
        return {s, s.addMonths(1).addDays(-1)};
    }
    if (key == "date_param") return {dateOf(demoField(req, "start_date")), dateOf(demoField(req, "end_date"))};
    return {today, today};
}

std::pair<QDate, QDate> requestRange(const Request &req, const char *from = "start_date", const char *to = "end_date")
{
    // The dates may be invalid when a field is missing or unreadable. Each caller has to pass them
    // to range() and includesToday(), which apply the same defaults, or replace them itself.
    return {dateOf(demoField(req, from)), dateOf(demoField(req, to))};
}

// The days of a month that fall on a weekday (Monday 1 .. Sunday 7).
Figures weekdayOfMonth(const Request &req)
{
    Figures total;
    const int year = QString::fromStdString(demoField(req, "year")).toInt();
    // The month arrives as its full English name, so it is compared in a fixed locale and not in
    // that of the computer the outlet runs on.
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    int month = 0;
    for (int m = 1; m <= 12; ++m)
        if (en.monthName(m, QLocale::LongFormat) == QString::fromStdString(demoField(req, "month"))) month = m;
    const int day = QString::fromStdString(demoField(req, "day")).toInt();
    // Input that names no month, no weekday from 1 to 7 or a year before 2000 gives zero figures,
    // not an error.
    if (year < 2000 || month == 0 || day < 1 || day > 7) return total;
    // The loop ends when the date leaves the month. Future days are passed over here because
    // range() would cut their end to today and leave nothing to add.
    for (QDate d(year, month, 1); d.month() == month; d = d.addDays(1)) {
        if (d.dayOfWeek() != day || d > QDate::currentDate()) continue;
        // Each matching day is taken as a range of its own, so today comes from the till and
        // earlier days from the history.
        total.add(range(d, d));
    }
    return total;
}

// The executive summary's figures of the till's own sales of a day, read
// from the sales as uploaded: the invoice numbers, each tax line, the round
// off and the discount.
struct TillTotals {
    // The first and last invoice numbers follow the order in which ordersOf() gives the orders;
    // they are not sorted here. Both stay empty on a day without sales.
    std::string firstNo, lastNo;
    // The sub total is worked back from what was paid: a bill of 105 with a tax of 5, no round off
    // and a discount of 10 has a sub total of 110.
    double sub = 0, discount = 0, roundOff = 0;
    Json taxes = Json::array(); // {"tax_name", "tax_per", "tax_amount" (a number while summed)}
};

// A member held as JSON or as its JSON text.
Json parsedMember(const Json &o, const char *key)
{
    // A missing member gives null and unreadable text gives a discarded value. Neither is an array
    // or an object, so the callers' type checks cover both.
    const auto it = o.find(key);
    if (it == o.end() || it->is_null()) return Json();
    if (it->is_string()) return Json::parse(it->get<std::string>(), nullptr, false);
    return *it;
}

// Adds an amount to the line with the same name and rate, or starts one, so CGST at 2.5 and CGST
// at 6 stay apart. The rate is held twice: as a number for comparing and as text for the reply.
void addTax(Json &taxes, const std::string &name, double per, double amount)
{
    for (Json &t : taxes)
        if (t["tax_name"] == name && std::fabs(t["rate"].get<double>() - per) < 1e-9) {
            t["tax_amount"] = t["tax_amount"].get<double>() + amount;
            return;
        }
    taxes.push_back(Json{{"tax_name", name}, {"tax_per", QString::number(per).toStdString()}, {"rate", per}, {"tax_amount", amount}});
}

TillTotals tillTotals(const DemoShop &shop, const QDate &day)
{
    TillTotals t;
    for (const Json &o : demoTill::ordersOf(shop.orders(), day)) {
        const std::string no = o.value("order_no", std::string());
        if (t.firstNo.empty()) t.firstNo = no;
        t.lastNo = no;
        double tax = 0;
        const Json lines = parsedMember(o, "taxes");
        if (lines.is_array())
            for (const Json &l : lines) {
                // An entry that is no object is skipped, and the bill's other tax lines still
                // count.
                if (!l.is_object()) continue;
                const double amount = numberOf(l, "tax_value");
                addTax(t.taxes, l.value("tax_name", std::string()), numberOf(l, "tax_per"), amount);
                tax += amount;
            }
        const Json rounding = parsedMember(o, "rounding_json");
        // A bill without rounding details counts as not rounded.
        const double roundOff = rounding.is_object() ? numberOf(rounding, "cash_rounding") : 0;
        const double discount = demoTill::discountOf(o);
        t.roundOff += roundOff;
        t.discount += discount;
        // What was paid is the sub total less the discount, with the taxes and the round off.
        t.sub += numberOf(o, "grand_total") - tax - roundOff + discount;
    }
    return t;
}

// The taxes of a range, line by line, "tax_amount" a number: the history's
// items each at its own rate (a GST rate as its central and state halves),
// and today's bills as they charged them.
Json taxLines(const Figures &history, const TillTotals &own)
{
    Json taxes = Json::array();
    // Without history there are no lines for it. With history all three rates get their two lines,
    // even at an amount of 0. A best seller at another rate would be missing from the taxes, so
    // the list of rates has to cover the table's.
    if (history.orders > 0)
        for (int rate : {5, 12, 18}) {
            double t = 0;
            for (const Row &r : history.items)
                if (r.gst == rate) t += taxOf(r.amount, rate);
            // The half is rounded and not the whole, so the central and state lines are equal: a
            // tax of 33.34 gives 16.67 on each.
            t = round2(t / 2);
            for (const char *name : {"CGST", "SGST"}) addTax(taxes, name, rate / 2.0, t);
        }
    // Today's lines go through the same merging, so a bill's CGST at 2.5 is added to the history's
    // line and doesn't appear a second time.
    for (const Json &t : own.taxes) addTax(taxes, t["tax_name"], t["rate"].get<double>(), t["tax_amount"].get<double>());
    return taxes;
}

// Expects the amounts as numbers, so it has to run before they are formatted for a reply.
double taxTotal(const Json &lines)
{
    double total = 0;
    for (const Json &t : lines) total += t["tax_amount"].get<double>();
    return total;
}

// The defaults for missing dates have to stay in step with those of range(). Otherwise a summary
// could leave today out or add it where it wasn't asked for.
bool includesToday(QDate s, QDate e)
{
    const QDate today = QDate::currentDate();
    if (!s.isValid()) s = today;
    if (!e.isValid()) e = s;
    return s <= today && e >= today;
}

// The sales summary of a range: the history's days and today's books (the
// till's sales, its cash entries, the wallet top-ups it took, the stock
// received). Only today has offers, dues and purchases on record.
Json salesSummary(const DemoShop &shop, const Request &req)
{
    const auto [s, e] = requestRange(req);
    // Today is left out here so that its sales are added once, from the till, and its tax comes
    // from the bills and not from the history's rates.
    const Figures history = range(s, e, false);
    const bool withToday = includesToday(s, e);
    const QDate today = QDate::currentDate();
    // A copy is extended with today, because the tax lines further down still need the history by
    // itself.
    Figures f = history;
    if (withToday) f.add(tillToday());
    const TillTotals own = withToday ? tillTotals(shop, today) : TillTotals();
    // The purchases are asked for by date, so the missing dates are filled in here and the end is
    // cut to today, in the same way as range() does it.
    const QDate from = s.isValid() ? s : today;
    const QDate to = std::min(e.isValid() ? e : from, today);
    double walletCash = 0, due = 0;
    Json offers = Json::array(), dues = Json::array();
    if (withToday) {
        for (const Json &t : demoWallets::topUpsOf(today)) walletCash += numberOf(t, "amount");
        for (const Json &o : demoTill::ordersOf(shop.orders(), today)) {
            const std::string offer = o.value("offer_name", std::string());
            const double discount = demoTill::discountOf(o);
            // An order counts towards an offer when it names one and has a discount. Several
            // orders with the same offer are added up in one row, as numbers until the list is
            // done.
            if (!offer.empty() && discount > 0) {
                bool found = false;
                for (Json &row : offers)
                    if (row["offer_name"] == offer) {
                        row["amount"] = row["amount"].get<double>() + discount;
                        found = true;
                    }
                if (!found) offers.push_back(Json{{"offer_name", offer}, {"amount", discount}});
            }
            // Orders with another payment mode can't add to the dues from here on, so what
            // concerns all orders has to stand above this line.
            if (o.value("pay_mode", std::string()) != "-2") continue;
            double paid = 0;
            for (const demoTill::Paid &p : demoTill::paidOf(o)) paid += p.amount;
            // Rounding comes before the test so that a leftover fraction of a paisa isn't listed
            // as a debt. A bill of 500 with 200 and 150 paid leaves 150.
            const double left = round2(numberOf(o, "grand_total") - paid);
            if (left <= 0) continue;
            due += left;
            std::string name = o.value("cust_name", std::string());
            // A customer without a name is listed by phone number.
            if (name.empty()) name = o.value("cust_phone", std::string());
            dues.push_back(Json{{"cust_name", name}, {"due_amt", money(left)}});
        }
    }
    // The offers are copied into the reply's shape, where the summed number becomes text.
    Json offerData = Json::array();
    for (const Json &row : offers)
        offerData.push_back(Json{{"offer_name", row["offer_name"]}, {"discount_amt", money(row["amount"].get<double>())}});
    return Json{{"total_sales_amount", money(f.sales)},
                {"total_order", std::to_string(f.orders)},
                {"total_tax", money(taxTotal(taxLines(history, own)))},
                {"total_cash_in_amt", money(f.cashIn)},
                {"total_cash_out_amt", money(f.cashOut)},
                {"total_purchase_item_stock_price", money(demoInventory::purchasedIn(from, to))},
                {"total_purchase_stock_price", "0.00"},
                {"total_pending_amount", money(due)},
                {"wallet_cash", money(walletCash)},
                {"pay_mode_sales", payModes(f, false)},
                {"offer_data", offerData},
                {"partial_pay_due", dues}};
}

Json executiveSummary(const DemoShop &shop, const Request &req)
{
    // The history and today are kept apart through most of this method, because the history's
    // discount, round off and tax are worked out here while today's are read from the bills.
    const auto [s, e] = requestRange(req);
    // The history's days carry a discount and a round-off; today's figures
    // are the till's own sales as it uploaded them.
    const Figures history = range(s, e, false);
    const QDate today = QDate::currentDate();
    // Gives the same answer as includesToday(): a missing end falls back to the start, and a
    // missing start to today.
    const bool withToday = (s.isValid() ? s : today) <= today && (e.isValid() ? e : s.isValid() ? s : today) >= today;
    const Figures till = withToday ? tillToday() : Figures();
    const TillTotals own = withToday ? tillTotals(shop, today) : TillTotals();
    Figures f = history;
    f.add(till);
    // The demo outlet has one till: a terminal's summary is the outlet's.
    const double historyGross = round2(history.sales);
    // The history's discount is 1.8 percent of its sales: 10000 gives 180, and with the round off
    // below a grand total of 9819.63.
    const double historyDiscount = round2(historyGross * 0.018);
    // One fixed round off stands for the whole range, however many days it has, and there is none
    // without orders.
    const double historyRoundOff = history.orders ? -0.37 : 0;
    const double historyGrand = round2(historyGross - historyDiscount + historyRoundOff);
    // The till's sales are added as they are. Today's discount is shown and goes into the sub
    // total, but isn't taken off here.
    const double grand = round2(historyGrand + till.sales);
    // Empty till totals keep today's taxes out of this sum. Today's tax has already been taken off
    // in its own sub total and would otherwise count twice.
    const double historyTax = taxTotal(taxLines(history, TillTotals()));
    Json taxes = taxLines(history, own);
    // The amounts turn into text and the helper rate is removed, as it isn't part of the reply.
    // Summing these lines has to be finished before this point.
    for (Json &t : taxes) {
        t["tax_amount"] = money(t["tax_amount"].get<double>());
        t.erase("rate");
    }
    // For the history the parts fit together: sub total plus taxes and round off, less the
    // discount, gives its grand total. A change to one of them needs the others to follow.
    const double sub = round2(historyGross - historyTax + own.sub);
    const double discount = round2(historyDiscount + own.discount);
    const double roundOff = round2(historyRoundOff + own.roundOff);
    Json groups = Json::array();
    // The categories of a group are joined by two bars. The same text is split for matching and
    // sent in the reply, so a category added to it takes effect in both.
    const std::pair<const char *, const char *> groupDefs[] = {{"Food & Grocery", "Groceries||Bakery||Vegetables||Snacks"},
                                                               {"Drinks", "Beverages"},
                                                               {"Non-food", "Personal Care||Apparel"}};
    // One mark for each item, by index. No item may be added to the figures between here and the
    // last loop that reads the marks.
    std::vector<bool> grouped(f.items.size(), false);
    for (const auto &[name, cats] : groupDefs) {
        double amount = 0, qty = 0;
        for (size_t i = 0; i < f.items.size(); ++i)
            if (QString::fromLatin1(cats).split("||").contains(QString::fromStdString(f.items[i].category))) {
                amount += f.items[i].amount;
                qty += f.items[i].units;
                grouped[i] = true;
            }
        groups.push_back(Json{{"category_group_name", name}, {"category", cats}, {"quantity", units(qty)},
                              {"total_amount", money(amount)}});
    }
    // Items whose category is in none of the groups are gathered here, so that sales of other
    // goods on the till aren't lost from the summary. The row is left out when none were sold.
    double otherAmount = 0, otherQty = 0;
    for (size_t i = 0; i < f.items.size(); ++i)
        if (!grouped[i]) {
            otherAmount += f.items[i].amount;
            otherQty += f.items[i].units;
        }
    if (otherQty > 0)
        groups.push_back(Json{{"category_group_name", "Other"}, {"category", "Other"}, {"quantity", units(otherQty)},
                              {"total_amount", money(otherAmount)}});
    // The modes add up to the grand total: the history's after its discount.
    Figures paid;
    // The factor spreads the discount and round off over the modes in proportion: Cash of 4600 out
    // of 10000 becomes 4517.03 for a grand total of 9819.63. The test also keeps the division from
    // having a zero below it.
    if (history.sales > 0)
        for (const auto &m : history.modes) paid.addMode(m.mode, m.amount * historyGrand / history.sales, m.orders);
    // Today's amounts are what was taken at the till, so they are not reduced again.
    for (const auto &m : till.modes) paid.addMode(m.mode, m.amount, m.orders);
    // The cash taken out and put in: the till's entries for today, the
    // history's for the days before.
    Json expense = Json::array(), topUp = Json::array();
    // The history's cash out is one entry for the whole range, however many days it covers.
    if (history.cashOut > 0)
        expense.push_back(Json{{"date_added", e.toString("yyyy-MM-dd").toStdString() + " 18:20:00"},
                               {"cash_amt", money(history.cashOut)}, {"description", "Milk and tea supplies"}});
    if (history.cashIn > 0)
        topUp.push_back(Json{{"date_added", s.toString("yyyy-MM-dd").toStdString() + " 09:05:00"},
                             {"cash_amt", money(history.cashIn)}});
    if (withToday)
        for (const Json &entry : demoDaybook::entriesOf(shop.till(), today)) {
            Json row{{"date_added", entry.value("date_time", "")}, {"cash_amt", entry.value("cash_amount", "0.00")}};
            // An entry of type dr is money taken out and keeps its description. Any other type is
            // listed as money put in.
            if (entry.value("type", "") == "dr") {
                row["description"] = entry.value("description", "");
                expense.push_back(row);
            } else {
                topUp.push_back(row);
            }
        }
    // Half of the history's returns, rounded down, count as exchanges: 3 returns give 1. Returns
    // made at the till today aren't part of this.
    const int exchanges = history.returns / 2;
    // The history's bills are numbered from DM-1001; today's are the till's own.
    std::string firstNo = history.orders ? "DM-1001" : own.firstNo;
    // The number of today's last bill wins when there is one. Otherwise the last number follows
    // from the count: 130 orders run from DM-1001 to DM-1130.
    std::string lastNo = own.lastNo.empty() ? "DM-" + std::to_string(1000 + std::max(1, history.orders)) : own.lastNo;
    // The advance orders are the history's (the till takes none); the
    // wallet top-ups today's are those the till made.
    const bool past = history.orders > 0;
    Json wallet = past ? Json::array({Json{{"type", "Wallet top-up"}, {"amount", "1000.00"}}}) : Json::array();
    if (withToday)
        for (const Json &t : demoWallets::topUpsOf(today)) wallet.push_back(t);
    // Amounts and most counts are text here, while the order count is a number. The spreadsheet
    // download reads some of these members by name, so renaming one affects it too.
    Json r{{"success", 1},
           {"total_order", f.orders},
           {"grand_total", money(grand)},
           {"net_sales", money(grand - f.returned)},
           {"sub_total", money(sub)},
           {"invoice_nos", f.orders ? firstNo + " to " + lastNo : std::string()},
           {"discount", money(discount)},
           {"round_off", money(roundOff)},
           {"waived_off", "0.00"},
           {"taxes", taxes},
           {"category_group", groups},
           {"payment_mode_wise", payModes(paid, true)},
           {"rider_data", Json::array()},
           {"tip_data", Json::array()},
           {"total_tip", nullptr},
           {"total_sale_returns", money(f.returned)},
           {"exchange_count", std::to_string(exchanges)},
           {"cash_refund_total", money(f.cashRefunds)},
           {"store_credit_total", money(f.storeCredit)},
           {"exchange_return_amount", money(exchanges * 40.0)},
           {"net_sales_after_returns", money(grand - f.returned)},
           {"total_cancel_order", std::to_string(f.cancelledOrders)},
           {"cancel_order_amount", money(f.cancelled)},
           {"foc_order_count", "0"},
           {"foc_order_amount", "0.00"},
           {"expense", expense},
           {"withdrawal", Json::array()},
           {"cash_top_up", topUp},
           {"wallet", wallet},
           {"advance_order_invoice", past ? Json{{"count", "2"}, {"total", "2450.00"}, {"received_amount", "1500.00"}}
                                          : Json{{"count", "0"}, {"total", "0.00"}, {"received_amount", "0.00"}}},
           {"advance_order_due_summary", past ? Json{{"count", "1"}, {"total", "950.00"}} : Json{{"count", "0"}, {"total", "0.00"}}}};
    return r;
}

// The categories of a range's items, in the order first met.
QStringList categoriesOf(const Figures &f)
{
    QStringList names;
    for (const Row &r : f.items)
        if (!names.contains(QString::fromStdString(r.category))) names << QString::fromStdString(r.category);
    return names;
}

Json itemSummary(const Request &req)
{
    const auto [s, e] = requestRange(req);
    const Figures f = range(s, e);
    Json cats = Json::array();
    // The minimum starts far above any quantity so that the first item replaces it. If no item is
    // listed it is still there at the end and is sent as 0.
    double total = 0, mx = 0, mn = 1e18;
    int shown = 0;
    for (const QString &c : categoriesOf(f)) {
        Json list = Json::array();
        double sub = 0;
        for (const Row &r : f.items) {
            // A best seller is listed even with no units, since it has a code, and can then make
            // the minimum 0. A row with neither units nor a code is left out.
            if (QString::fromStdString(r.category) != c || (r.units <= 0 && r.code.empty())) continue;
            list.push_back(Json{{"name", r.name}, {"code", r.code}, {"qty", r.units}});
            sub += r.units;
            mx = std::max(mx, r.units);
            mn = std::min(mn, r.units);
            ++shown;
        }
        // A category with no listed item gets no heading.
        if (list.empty()) continue;
        total += sub;
        cats.push_back(Json{{"category_name", c.toStdString()}, {"sub_total", sub}, {"items", list}});
    }
    // The quantities go out as numbers here. The average is per listed item and not per day: 300
    // units over 8 items give 37.5.
    return Json{{"success", 1},        {"total", total},
                {"max", mx},           {"min", mn == 1e18 ? 0 : mn},
                {"avg", shown ? round2(total / double(shown)) : 0}, {"categories", cats}};
}

// The staff of the demo shop and their share of the history's sales.
struct Staff {
    const char *id, *user, *name;
    // The shares add up to 1, so the history is divided up completely apart from rounding: 45
    // orders give 29 and 16.
    double share;
};
constexpr Staff kStaff[] = {{"7", "asha", "Asha Rao", 0.64}, {"8", "vikram", "Vikram Singh", 0.36}};

// One staff member's figures of a range (all of them for "" or "all"): a
// share of the history's, and the sales they made on the till today.
Figures staffRange(QDate s, QDate e, const std::string &userId)
{
    if (userId.empty() || userId == "all") return range(s, e);
    // Today is left out because it isn't divided by share; each member gets the sales made under
    // their own name.
    Figures f = range(s, e, false);
    for (const Staff &st : kStaff)
        if (userId == st.id) {
            // Scaling has to come before today is added, or the member's real sales would be cut
            // down to the share as well.
            f.scale(st.share);
            if (includesToday(s, e)) f.add(tillToday(demoTill::Staff{st.id, st.user}));
            return f;
        }
    // An unknown id gives figures of zero that still hold the item rows, so the reports keep their
    // shape.
    f.scale(0);
    return f;
}

// Works through the endpoints until one matches. An empty result hands the request back as not
// belonging to the reports.
std::optional<Reply> answerReports(DemoShop &shop, const Request &req)
{
    const QString &e = req.endpoint;
    auto field = [&](const char *k) { return demoField(req, QString::fromLatin1(k)); };

    if (e == QLatin1String("restaurant_statistics")) {
        const auto [s, en] = presetRange(field("duration"), req);
        const Figures f = range(s, en);
        return Reply::json(Json{{"total_orders", std::to_string(f.orders)},
                                {"total_sales_amount", money(f.sales)},
                                {"pay_mode_sales", payModes(f, false)},
                                {"cash_in", money(f.cashIn)},
                                {"cash_out", money(f.cashOut)},
                                {"dish_list", dishList(f, 5, true)}});
    }
    if (e == QLatin1String("summary_report")) return Reply::json(salesSummary(shop, req));
    if (e == QLatin1String("executive_sales_summary_report")) return Reply::json(executiveSummary(shop, req));
    if (e == QLatin1String("item_summary_by_category_report")) return Reply::json(itemSummary(req));
    if (e == QLatin1String("download_report")) {
        // The spreadsheet is fetched from this outlet by the browser.
        const std::string host = req.header("host").toStdString();
        // The two dates are carried in the file name, between underscores, and the download
        // endpoint reads them back from there. Both sides have to agree on this form.
        const std::string name = "executive_summary_" + field("start_date") + "_" + field("end_date") + ".csv";
        return Reply::json(Json{{"success", 1}, {"file_url", "http://" + host + "/demo/reports/" + name}});
    }
    if (e.startsWith(QLatin1String("demo/reports/executive_summary_"))) {
        // The fixed beginning of the path is 31 characters long and the ending ".csv" 4, which
        // leaves the two dates. A missing part reads as empty and falls back to the default date.
        const QStringList parts = e.mid(31).chopped(4).split('_');
        // The summary reads its dates from the form, so a copy of the request gets the ones from
        // the file name and the original stays as it was.
        Request inner = req;
        inner.form = {{"start_date", parts.value(0)}, {"end_date", parts.value(1)}};
        const Json s = executiveSummary(shop, inner);
        std::string csv = "Figure,Value\n";
        // The order count is a number and is written as JSON text; the amounts are text already
        // and are taken without quotes.
        for (const char *k : {"total_order", "sub_total", "discount", "grand_total", "net_sales"})
            csv += std::string(k) + "," + QString::fromStdString(s[k].is_string() ? s[k].get<std::string>() : s[k].dump()).toStdString() + "\n";
        // The amounts have no thousands separators, so they don't break up the columns.
        for (const Json &m : s["payment_mode_wise"]) csv += m["type"].get<std::string>() + "," + m["sales"].get<std::string>() + "\n";
        return Reply::raw(QByteArray::fromStdString(csv), 200, "text/csv");
    }
    if (e == QLatin1String("cashier_wise_order_summary")) {
        const auto [s, en] = requestRange(req);
        Json list = Json::array();
        for (const Staff &st : kStaff) {
            // The range is worked out once for each member, since the share and today's sales both
            // depend on who it is.
            const Figures f = staffRange(s, en, st.id);
            list.push_back(Json{{"user_id", st.id},
                                {"user_name", st.user},
                                {"full_name", st.name},
                                {"total_order", std::to_string(f.orders)},
                                {"total_sales_amount", money(f.sales)},
                                {"total_cancelled_order", std::to_string(f.cancelledOrders)},
                                {"pay_mode_sales", payModes(f, false)}});
        }
        return Reply::json(list);
    }
    if (e == QLatin1String("category_statistics") || e == QLatin1String("dish_statistics") ||
        e == QLatin1String("add_ons_statistics")) {
        const auto [s, en] = requestRange(req);
        // Without a user id these three reports cover all the staff; with one, that member's share
        // and own sales.
        const Figures f = staffRange(s, en, field("user_id"));
        Json rows = Json::array();
        if (e == QLatin1String("dish_statistics")) {
            for (size_t i : ranked(f)) {
                const Row &it = f.items[i];
                Json r{{"dish_name", it.name}, {"quantity", units(it.units)}, {"total_amount", money(it.amount)}};
                if (it.name == "Cotton T-Shirt M") r["pref_name"] = "Size M";
                rows.push_back(r);
            }
        } else if (e == QLatin1String("add_ons_statistics")) {
            // Index 2 is the tea's place in the best sellers' table, and the add-ons are derived
            // from it. With 120 sold, a third gives 40 large cups for 400, and a quarter gives 30
            // with ginger for 150; fractions are dropped.
            const double chai = f.items[2].units;
            rows.push_back(Json{{"pref_name", "Large cup"}, {"pref_category", "Cup size"},
                                {"quantity", std::to_string(int(chai / 3))}, {"pref_price", money(int(chai / 3) * 10.0)}});
            rows.push_back(Json{{"pref_name", "Ginger"}, {"pref_category", "Add-ons"},
                                {"quantity", std::to_string(int(chai / 4))}, {"pref_price", money(int(chai / 4) * 5.0)}});
        } else {
            // Categories without sales are listed too, with zeros, unlike the items above, where
            // ranked() leaves out what wasn't sold.
            for (const QString &c : categoriesOf(f)) {
                double q = 0, a = 0;
                for (const Row &r : f.items)
                    if (QString::fromStdString(r.category) == c) {
                        q += r.units;
                        a += r.amount;
                    }
                rows.push_back(Json{{"cuisine_name", c.toStdString()}, {"quantity", units(q)}, {"total_amount", money(a)}});
            }
        }
        return Reply::json(rows);
    }
    if (e == QLatin1String("item_wise_sales_report")) {
        const auto [s, en] = requestRange(req);
        Json rows = Json::array();
        const char *modes[] = {"Cash", "UPI", "Card"};
        // The numbering starts again with each request, so the same day can have other order
        // numbers when the range starts elsewhere.
        int no = 1001;
        const QDate today = QDate::currentDate();
        // The limit of 60 rows is tested between days and not within one. Ten days of history at 6
        // rows each reach it, so today's sales appear only when fewer rows come before them, but
        // then in full.
        for (QDate d = s.isValid() ? s : today; d <= (en.isValid() ? en : d) && d <= today && rows.size() < 60;
             d = d.addDays(1)) {
            if (d == today) {
                // The till's own sales, line by line.
                for (const Json &o : demoTill::ordersOf(shop.orders(), d)) {
                    const auto lines = o.find("order");
                    // An order without a list of lines is passed over, and the rest of the day is
                    // still shown.
                    if (lines == o.end() || !lines->is_array()) continue;
                    const std::string mode = demoTill::paidName(o);
                    for (const Json &l : *lines) {
                        std::string name = l.value("dishname", std::string());
                        // A line may hold its name under either of two keys; the second is read
                        // when the first is empty.
                        if (name.empty()) name = l.value("dish_name", std::string());
                        rows.push_back(Json{{"order_id", o.value("order_no", std::string())},
                                            {"order_no", o.value("order_no", std::string())},
                                            {"dish_name", name},
                                            {"pay_mode", mode},
                                            {"quantity", l.value("quantity", std::string())},
                                            {"price", money(numberOf(l, "price"))}});
                    }
                }
                continue;
            }
            const unsigned h = dayHash(d);
            for (int k = 0; k < 6; ++k, ++no) {
                // Different bits of the day's number choose the item, the quantity from 1 to 3 and
                // the payment mode, so a day shows the same rows each time. Each row counts as an
                // order of its own.
                const Item &it = items()[(h >> k) % items().size()];
                const int q = 1 + int((h >> (k + 4)) % 3);
                Json r{{"order_id", std::to_string(90000 + no)}, {"order_no", "DM-" + std::to_string(no)},
                       {"dish_name", it.name},    {"pay_mode", modes[(h >> (k + 2)) % 3]},
                       {"quantity", std::to_string(q)}, {"price", money(q * it.price)}};
                // A five-character code marks the row that also shows its product number; in the
                // table that is the tomato.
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
        // There is one row per item, so two items with the same HSN code are not added together.
        for (const Row &r : f.items) {
            if (r.units <= 0 && r.code.empty()) continue;
            // The price includes the tax, so the taxable value is what remains: 105 at 5 percent
            // gives 100.
            const double taxable = r.amount - taxOf(r.amount, r.gst);
            rows.push_back(Json{{"hsn", r.hsn},
                                {"gst_rate", std::to_string(r.gst)},
                                {"sum_of_bill_qty", units(r.units)},
                                {"item_taxable_value", money(taxable)},
                                {"sales_amt", money(r.amount)}});
        }
        return Reply::json(rows);
    }
    if (e == QLatin1String("cancelled_item_summary_report")) {
        // The dates come under other field names here. They may carry a time, which dateOf() cuts
        // off.
        const auto [s, en] = requestRange(req, "start_time", "end_time");
        const Figures f = range(s, en);
        Json rows = Json::array();
        // The items are derived from the number of cancelled orders, two teas and one bread for
        // each: 3 orders give 6 and 3.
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
                                {"pay_mode_sales", payModes(f, false)},
                                {"cash_in", money(f.cashIn)},
                                {"cash_out", money(f.cashOut)},
                                {"dish_list", f.orders ? dishList(f, 3, true) : Json::array()}});
    }
    if (e == QLatin1String("view_more_dishes")) {
        // Reads the same month, year and weekday as the report above, so its list continues that
        // one's top three. All sold items are allowed, and amounts are left out.
        const Figures f = weekdayOfMonth(req);
        return Reply::json(dishList(f, f.items.size(), false));
    }
    if (e == QLatin1String("send_report")) {
        const std::string to = field("email");
        // An @ in the text is the whole check. The reply just says that the report is on its way;
        // no mail is sent from here.
        if (to.find('@') == std::string::npos)
            return Reply::json(Json{{"success", 0}, {"message", "Give an e-mail address."}});
        return Reply::json(Json{{"success", 1}, {"send_email", "The report is on its way to " + to + "."}});
    }
    return std::nullopt;
}

// The address given here is the way into answerReports(), which can't be named from outside. The
// other reports interface, below, is called directly.
const DemoArea area("reports", &answerReports);

} // namespace

namespace demoReports {

Sales sales(QDate start, QDate end)
{
    // Today's sales from the till are part of these figures, because range() includes them unless
    // told otherwise.
    const Figures f = range(start, end);
    Sales s;
    s.orders = f.orders;
    s.sales = f.sales;
    s.cashIn = f.cashIn;
    s.cashOut = f.cashOut;
    s.cancelled = f.cancelled;
    s.cancelledOrders = f.cancelledOrders;
    s.returns = f.returns;
    s.returned = f.returned;
    s.cashRefunds = f.cashRefunds;
    s.storeCredit = f.storeCredit;
    s.modes = f.modes;
    // Units and price are handed on, but not the item's amount or code. The result is a copy that
    // holds nothing of the figures it came from.
    for (const Row &r : f.items) s.items.push_back({r.name, r.category, r.hsn, r.gst, r.price, r.units});
    return s;
}

double Sales::cash() const
{
    double c = 0;
    // The spelling is ignored here because addMode() keeps differently spelled modes in separate
    // rows; all that read as cash are added up.
    for (const ModeSales &m : modes)
        if (QString::fromStdString(m.mode).compare(QLatin1String("cash"), Qt::CaseInsensitive) == 0) c += m.amount;
    return c;
}

Gst gst(const DemoShop &shop, QDate start, QDate end)
{
    // The history and the bills are taken apart as in the summaries, so that today is taxed as it
    // was charged.
    const Figures history = range(start, end, false);
    const TillTotals own = includesToday(start, end) ? tillTotals(shop, QDate::currentDate()) : TillTotals();
    Gst g;
    // Empty till totals leave just the history's tax in this member, while the rates below include
    // today's bills as well.
    g.history = taxTotal(taxLines(history, TillTotals()));
    for (const Json &t : taxLines(history, own)) {
        const std::string name = t["tax_name"].get<std::string>();
        const double per = t["rate"].get<double>();
        // A central or state half names half the rate.
        const bool half = name == "CGST" || name == "SGST" || name == "UTGST";
        // Both halves go to the full rate, so CGST at 2.5 and SGST at 2.5 are added under 5, as is
        // a single line of 5 under another name. The rate is rounded to a whole number to serve as
        // the key.
        g.byRate[int(std::round(half ? 2 * per : per))] += t["tax_amount"].get<double>();
    }
    return g;
}

} // namespace demoReports
