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
};

std::vector<Return> &returnsKept()
{
    static std::vector<Return> list;
    return list;
}

const DemoShop *&shopInstalled()
{
    static const DemoShop *s = nullptr;
    return s;
}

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
    return ok && std::isfinite(v) ? v : 0;
}

// When the sale was made: its stamp (milliseconds), else its date or time
// text, else when it reached the outlet.
QDateTime timeOf(const Json &held)
{
    const Json &o = held["order"];
    bool ok = false;
    const qint64 ms = QString::fromStdString(text(o, "order_timestamp")).toLongLong(&ok);
    if (ok && ms > 0) return QDateTime::fromMSecsSinceEpoch(ms);
    for (const char *k : {"order_date", "order_time"}) {
        const QString t = QString::fromStdString(text(o, k));
        QDateTime at = QDateTime::fromString(t.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (at.isValid()) return at;
        const QDate d = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
        if (d.isValid()) return QDateTime(d, QTime(0, 0));
    }
    return QDateTime::fromString(QString::fromStdString(text(held, "received_at")), Qt::ISODate);
}

template <class Row>
Row &rowOf(std::vector<Row> &rows, const std::string &key, std::string Row::*member)
{
    for (Row &r : rows)
        if (r.*member == key) return r;
    rows.push_back(Row{});
    rows.back().*member = key;
    return rows.back();
}

// Past a close stamped to the second: its whole second still counts.
bool after(const QDateTime &at, const QDateTime &until) { return until.isValid() && at >= until.addSecs(1); }

void addMode(Day &d, std::string mode, double amount)
{
    if (mode.empty()) mode = "Cash";
    ModeSales &m = rowOf(d.modes, mode, &ModeSales::mode);
    m.amount += amount;
    m.orders += 1;
}

} // namespace

double Day::cash() const
{
    double c = 0;
    for (const ModeSales &m : modes)
        if (QString::fromStdString(m.mode).compare(QLatin1String("cash"), Qt::CaseInsensitive) == 0) c += m.amount;
    return c;
}

Day dayOf(const OrderBook &orders, const QDate &day, const QDateTime &from, const std::string &user, const QDateTime &until)
{
    Day d;
    for (const Json &held : orders.orders()) {
        if (text(held, "road") == "exchange_order") continue;
        const auto it = held.find("order");
        if (it == held.end() || !it->is_object()) continue;
        const Json &o = *it;
        const QDateTime at = timeOf(held);
        if (!at.isValid() || at.date() != day || (from.isValid() && at < from) || after(at, until)) continue;
        if (!user.empty() && text(o, "user_name") != user) continue;
        const double total = number(o, "grand_total");
        d.orders += 1;
        d.sales += total;
        d.discount += number(o, "discount");
        const auto split = o.find("split_data");
        if (text(o, "pay_mode") == "-2" && split != o.end() && split->is_array() && !split->empty()) {
            for (const Json &part : *split) {
                std::string mode = text(part, "payment_mode_text");
                if (mode.empty()) mode = text(part, "payment_mode");
                addMode(d, mode, number(part, "split_amount"));
            }
        } else {
            std::string mode = text(o, "pay_mode_text");
            if (mode.empty()) mode = text(o, "payment_mode");
            addMode(d, mode, total);
        }
        const auto lines = o.find("order");
        if (lines == o.end() || !lines->is_array()) continue;
        for (const Json &l : *lines) {
            if (!l.is_object()) continue;
            std::string name = text(l, "dishname");
            if (name.empty()) name = text(l, "dish_name");
            ItemSales &item = rowOf(d.items, text(l, "dishid") + "|" + name, &ItemSales::id);
            item.name = name;
            item.qty += number(l, "quantity");
            item.amount += number(l, "price");
        }
    }
    for (ItemSales &i : d.items) i.id = i.id.substr(0, i.id.find('|'));
    if (user.empty())
        for (const Return &r : returnsKept()) {
            if (r.at.date() != day || (from.isValid() && r.at < from) || after(r.at, until)) continue;
            d.returns += 1;
            d.returned += r.amount;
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
    return timeText(till.openTime);
}

void addReturn(const std::string &mode, double amount)
{
    returnsKept().push_back(Return{QDateTime::currentDateTime(), mode, amount});
}

std::vector<Json> ordersOf(const OrderBook &orders, const QDate &day)
{
    std::vector<Json> out;
    for (const Json &held : orders.orders()) {
        if (text(held, "road") == "exchange_order") continue;
        const auto it = held.find("order");
        if (it == held.end() || !it->is_object() || timeOf(held).date() != day) continue;
        out.push_back(*it);
    }
    return out;
}

void install(const DemoShop *shop) { shopInstalled() = shop; }
const DemoShop *installed() { return shopInstalled(); }

} // namespace demoTill
