/*
 * Adds up one day's trade from the uploaded orders in the order book and from a list of returns
 * held in memory. dayOf walks the book once, places each order by its time, filters by session and
 * staff, then counts it as an exchange, a cancelled sale or a normal sale before it adds the
 * returns. paidOf splits a sale into payment modes, and both the day's mode rows and the listed
 * payment name rest on it. The small readers at the top turn missing or unreadable JSON into empty
 * text, 0 or an empty list, so the sums go on without checks of their own.
 */
#include "demo_tillsales.h"

#include <QString>

#include <algorithm>
#include <cmath>

namespace demoTill {

namespace {

using Json = nlohmann::ordered_json;

struct Return {
    QDateTime at;
    std::string mode;
    double amount = 0;
    Staff by;
};

std::vector<Return> &returnsKept()
{
    // A local static is built on first use, so callers during program start find it ready. Nothing
    // here empties it.
    static std::vector<Return> list;
    return list;
}

const DemoShop *&shopInstalled()
{
    static const DemoShop *s = nullptr;
    return s;
}

// Numbers come back as their JSON text, so a status sent as 4 or as "4" compares equal to "4".
// Missing and null both give empty text.
std::string text(const Json &o, const char *key)
{
    const auto it = o.find(key);
    if (it == o.end() || it->is_null()) return {};
    if (it->is_string()) return it->get<std::string>();
    return it->dump();
}

double number(const Json &o, const char *key)
{
    bool ok = false;
    const double v = QString::fromStdString(text(o, key)).toDouble(&ok);
    // Text such as "nan" or "inf" would spoil each later sum, so it counts as 0 like unreadable
    // text.
    return ok && std::isfinite(v) ? v : 0;
}

// A member the till sends as a list or as the list's JSON text.
Json listOf(const Json &o, const char *key)
{
    const auto it = o.find(key);
    if (it == o.end()) return Json::array();
    if (it->is_array()) return *it;
    if (it->is_string()) {
        // With exceptions switched off, broken JSON gives a value that is not an array and falls
        // through to the empty list.
        Json parsed = Json::parse(it->get<std::string>(), nullptr, false);
        if (parsed.is_array()) return parsed;
    }
    return Json::array();
}

// A mode named by its text, else by its id.
std::string modeName(const Json &o, const char *textKey, const char *idKey)
{
    std::string mode = text(o, textKey);
    if (mode.empty()) mode = text(o, idKey);
    return mode.empty() ? "Cash" : mode;
}

bool belongsTo(const Staff &who, const std::string &id, const std::string &name)
{
    // An empty filter matches everyone; otherwise the id or the name alone is enough.
    if (who.any()) return true;
    return (!who.id.empty() && id == who.id) || (!who.name.empty() && name == who.name);
}

// When the sale was made: its stamp (milliseconds), else its date or time
// text, else when it reached the outlet.
QDateTime timeOf(const Json &held)
{
    // The record is const here, so "order" must exist: callers look for it before they ask for the
    // time.
    const Json &o = held["order"];
    bool ok = false;
    const qint64 ms = QString::fromStdString(text(o, "order_timestamp")).toLongLong(&ok);
    if (ok && ms > 0) return QDateTime::fromMSecsSinceEpoch(ms);
    for (const char *k : {"order_date", "order_time"}) {
        const QString t = QString::fromStdString(text(o, k));
        // The first 19 characters hold the date and time, so a trailing fraction of a second does
        // not make the text invalid.
        QDateTime at = QDateTime::fromString(t.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (at.isValid()) return at;
        const QDate d = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
        // A date without a time counts from midnight, which a session starting later that day
        // leaves out.
        if (d.isValid()) return QDateTime(d, QTime(0, 0));
    }
    return QDateTime::fromString(QString::fromStdString(text(held, "received_at")), Qt::ISODate);
}

// Finds the row whose member equals the key, or appends one, so rows stay in the order first met.
// The reference holds only until the next row is added to the same vector.
template <class Row>
Row &rowOf(std::vector<Row> &rows, const std::string &key, std::string Row::*member)
{
    for (Row &r : rows)
        if (r.*member == key) return r;
    rows.push_back(Row{});
    rows.back().*member = key;
    return rows.back();
}

bool cancelled(const Json &o) { return text(o, "order_status") == "4"; }

// Past a close stamped to the second: its whole second still counts.
bool after(const QDateTime &at, const QDateTime &until) { return until.isValid() && at >= until.addSecs(1); }

// The row of a mode named in any case ("cash" is the "Cash" row).
ModeSales &modeRow(std::vector<ModeSales> &rows, const std::string &name)
{
    const QString wanted = QString::fromStdString(name);
    for (ModeSales &m : rows)
        if (QString::fromStdString(m.mode).compare(wanted, Qt::CaseInsensitive) == 0) return m;
    QString shown = wanted;
    // Only an all-lowercase name is changed: "cash" becomes "Cash", while "UPI" stays as it is.
    if (!shown.isEmpty() && shown == shown.toLower()) shown[0] = shown[0].toUpper();
    rows.push_back(ModeSales{shown.toStdString(), 0, 0});
    return rows.back();
}

// An exchange's difference is money that moved in the mode it was paid:
// collected, a sale of that mode; given back, a refund as a return's.
void addExchange(Day &d, const Json &exchange)
{
    const double amount = number(exchange, "difference_amount");
    // An even exchange, or a difference that cannot be read, moves no money and leaves the day
    // untouched.
    if (amount <= 0) return;
    std::string mode = text(exchange, "difference_pay_mode");
    if (mode.empty()) mode = "Cash";
    const std::string how = text(exchange, "difference_mode");
    if (how == "collect") {
        ModeSales &m = modeRow(d.modes, mode);
        m.amount += amount;
        // The mode's order count rises but the day's does not, since the exchange is no sale of
        // its own.
        m.orders += 1;
        d.sales += amount;
    } else if (how == "refund") {
        d.returns += 1;
        d.returned += amount;
        if (QString::fromStdString(mode).compare(QLatin1String("cash"), Qt::CaseInsensitive) == 0) d.cashRefunds += amount;
    }
}

} // namespace

std::vector<Paid> paidOf(const Json &o)
{
    std::vector<Paid> out;
    // Parts with the same mode name are merged: Cash 100, UPI 50 and Cash 30 give Cash 130 and UPI
    // 50. The merged row keeps the id of its first part.
    const auto add = [&out](const std::string &id, const std::string &mode, double amount) {
        for (Paid &p : out)
            if (p.mode == mode) {
                p.amount += amount;
                return;
            }
        out.push_back(Paid{id, mode, amount});
    };
    const std::string payMode = text(o, "pay_mode");
    // Returns even when no part was taken, so an unpaid sale gives an empty list instead of
    // falling through to its full total.
    if (payMode == "-2") {
        for (const Json &part : listOf(o, "part_payment_amt"))
            if (part.is_object()) add(text(part, "payment_mode"), modeName(part, "payment_mode_text", "payment_mode"), number(part, "amount"));
        return out;
    }
    const Json split = listOf(o, "split_data");
    // A sale marked as split but without readable parts falls through to the single-mode case, so
    // its total is still counted.
    if (text(o, "is_split") == "yes" && !split.empty()) {
        for (const Json &part : split)
            if (part.is_object()) add(text(part, "payment_mode"), modeName(part, "payment_mode_text", "payment_mode"), number(part, "split_amount"));
        return out;
    }
    add(payMode, modeName(o, "pay_mode_text", "payment_mode"), number(o, "grand_total"));
    return out;
}

std::string paidName(const Json &o)
{
    const std::vector<Paid> paid = paidOf(o);
    if (paid.size() == 1) return paid.front().mode;
    return paid.empty() ? std::string() : "Split";
}

double discountOf(const Json &o)
{
    const auto it = o.find("discount");
    if (it == o.end() || it->is_null()) return 0;
    if (it->is_string()) {
        // A plain number in text, such as "50", parses but is no record, so it is read as the
        // discount itself below.
        const Json record = Json::parse(it->get<std::string>(), nullptr, false);
        if (record.is_object()) return number(record, "discount_amount");
    }
    return number(o, "discount");
}

double Day::cash() const
{
    double c = 0;
    for (const ModeSales &m : modes)
        if (QString::fromStdString(m.mode).compare(QLatin1String("cash"), Qt::CaseInsensitive) == 0) c += m.amount;
    return c;
}

Day dayOf(const OrderBook &orders, const QDate &day, const QDateTime &from, const Staff &staff, const QDateTime &until)
{
    Day d;
    for (const Json &held : orders.orders()) {
        const auto it = held.find("order");
        if (it == held.end() || !it->is_object()) continue;
        const bool exchange = text(held, "road") == "exchange_order";
        // An exchange is read as uploaded, a sale as it stands after later changes. The time still
        // comes from the held record.
        const Json o = exchange ? *it : orders.current(held);
        const QDateTime at = timeOf(held);
        if (!at.isValid() || at.date() != day || (from.isValid() && at < from) || after(at, until)) continue;
        if (!belongsTo(staff, text(o, "user_id"), text(o, "user_name"))) continue;
        if (exchange) {
            addExchange(d, o);
            continue;
        }
        // A cancelled sale is no sale of the day, as the till's own summary
        // counts it; what it paid beyond the cancel's refund stayed in the
        // drawer (the customer took it as store credit), so that part is.
        if (cancelled(o)) {
            d.cancelled += 1;
            // Starts at minus the refund and adds what was paid: 500 paid with 300 refunded keeps
            // 200, booked under the first mode without counting an order.
            double kept = -number(o, "refund_amount");
            const std::vector<Paid> paid = paidOf(o);
            for (const Paid &p : paid) kept += p.amount;
            // The small margin keeps rounding left over from adding doubles from counting as
            // money.
            if (kept > 0.004 && !paid.empty()) {
                ModeSales &m = modeRow(d.modes, paid.front().mode);
                m.amount += kept;
                d.sales += kept;
            }
            continue;
        }
        const double total = number(o, "grand_total");
        d.orders += 1;
        d.sales += total;
        d.discount += discountOf(o);
        double paid = 0;
        for (const Paid &p : paidOf(o)) {
            ModeSales &m = rowOf(d.modes, p.mode, &ModeSales::mode);
            m.amount += p.amount;
            m.orders += 1;
            paid += p.amount;
        }
        // Only part payments can owe: a total of 1000 with 400 taken adds 600. An overpaid one
        // adds 0 and does not reduce what others owe.
        if (text(o, "pay_mode") == "-2") d.due += std::max(0.0, total - paid);
        const auto lines = o.find("order");
        if (lines == o.end() || !lines->is_array()) continue;
        for (const Json &l : *lines) {
            if (!l.is_object() || text(l, "status") == "3") continue; // taken out by an update
            std::string name = text(l, "dishname");
            if (name.empty()) name = text(l, "dish_name");
            // The key joins dish id and name for now, so one id sold under two names gets two
            // rows.
            ItemSales &item = rowOf(d.items, text(l, "dishid") + "|" + name, &ItemSales::id);
            item.name = name;
            item.qty += number(l, "quantity");
            item.amount += number(l, "price");
        }
    }
    // Cuts the key back to the dish id once all orders are in; doing it earlier would break the
    // row lookup. Ids may repeat after this.
    for (ItemSales &i : d.items) i.id = i.id.substr(0, i.id.find('|'));
    for (const Return &r : returnsKept()) {
        if (r.at.date() != day || (from.isValid() && r.at < from) || after(r.at, until)) continue;
        if (!belongsTo(staff, r.by.id, r.by.name)) continue;
        d.returns += 1;
        d.returned += r.amount;
        // Each return counts in the total returned; cash and store credit are also summed apart,
        // and "replace" in neither.
        if (r.mode == "cash") d.cashRefunds += r.amount;
        if (r.mode == "store_credit") d.storeCredit += r.amount;
    }
    return d;
}

QDateTime timeText(const std::string &t)
{
    return QDateTime::fromString(QString::fromStdString(t), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QDateTime sessionStart(const TillDay &till, const QDate &day)
{
    if (QDate::fromString(till.day, Qt::ISODate) != day) return {};
    // An empty start means the day's first session, which begins at the opening time.
    return timeText(till.from.empty() ? till.openTime : till.from);
}

void addReturn(const std::string &mode, double amount, const Staff &by)
{
    returnsKept().push_back(Return{QDateTime::currentDateTime(), mode, amount, by});
}

std::vector<Json> ordersOf(const OrderBook &orders, const QDate &day)
{
    std::vector<Json> out;
    for (const Json &held : orders.orders()) {
        if (text(held, "road") == "exchange_order") continue;
        const auto it = held.find("order");
        // This check must come first, as timeOf relies on the order being there.
        if (it == held.end() || !it->is_object() || timeOf(held).date() != day) continue;
        Json o = orders.current(held);
        if (cancelled(o)) continue;
        out.push_back(std::move(o));
    }
    return out;
}

// Only the pointer is kept, so the shop must outlive its use here. It is null until the first
// install.
void install(const DemoShop *shop) { shopInstalled() = shop; }
const DemoShop *installed() { return shopInstalled(); }

} // namespace demoTill
