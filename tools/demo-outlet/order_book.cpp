#include "order_book.h"

#include "data_file.h"

#include <QDir>

#include <algorithm>
#include <stdexcept>

OrderBook::OrderBook(QString dataDir) : m_dir(std::move(dataDir))
{
    const std::optional<Json> read = demoData::read(filePath());
    if (!read) return;
    const Json &v = *read;
    if (!v.is_array()) throw std::runtime_error(filePath().toStdString() + " is not an order list");
    for (const Json &o : v)
        if (!o.is_object() || !o.contains("order_no") || !o["order_no"].is_number_integer())
            throw std::runtime_error(filePath().toStdString() + " holds an entry without an order number");
    m_orders = v;
}

QString OrderBook::filePath() const { return QDir(m_dir).filePath(QStringLiteral("orders.json")); }

namespace {

// The member as a non-empty text, else "".
std::string textOf(const OrderBook::Json &o, const char *key)
{
    const auto it = o.find(key);
    return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
}

} // namespace

std::optional<int> OrderBook::find(const Json &order) const
{
    const char *const keys[] = {"restaurant_id", "order_no", "order_timestamp"};
    for (const char *k : keys)
        if (textOf(order, k).empty()) return std::nullopt;
    for (const Json &held : m_orders) {
        const auto it = held.find("order");
        if (it == held.end() || !it->is_object()) continue;
        bool same = true;
        for (const char *k : keys) same = same && textOf(*it, k) == textOf(order, k);
        if (same) return held["order_no"].get<int>();
    }
    return std::nullopt;
}

namespace {
std::string roadOf(const OrderBook::Json &held) { return textOf(held, "road"); }
} // namespace

std::optional<int> OrderBook::findDocument(const std::string &road, const Json &document) const
{
    for (const Json &held : m_orders) {
        const auto it = held.find("order");
        if (roadOf(held) == road && it != held.end() && *it == document) return held["order_no"].get<int>();
    }
    return std::nullopt;
}

std::optional<int> OrderBook::findNumber(const std::vector<std::string> &roads, const Json &order) const
{
    const std::string outlet = textOf(order, "restaurant_id"), number = textOf(order, "order_no");
    if (outlet.empty() || number.empty()) return std::nullopt;
    for (const Json &held : m_orders) {
        if (std::find(roads.begin(), roads.end(), roadOf(held)) == roads.end()) continue;
        const auto it = held.find("order");
        if (it == held.end() || !it->is_object()) continue;
        if (textOf(*it, "restaurant_id") == outlet && textOf(*it, "order_no") == number)
            return held["order_no"].get<int>();
    }
    return std::nullopt;
}

void OrderBook::replace(int number, const Json &order, const QString &changedAt)
{
    for (Json &held : m_orders) {
        if (held["order_no"].get<int>() != number) continue;
        const Json before = held;
        held["order"] = order;
        held["changed_at"] = changedAt.toStdString();
        try {
            save();
        } catch (...) {
            held = before;
            throw;
        }
        return;
    }
}

int OrderBook::add(const Json &order, const QString &receivedAt, const std::string &road)
{
    int next = 1;
    for (const Json &o : m_orders) next = std::max(next, o["order_no"].get<int>() + 1);
    Json entry = Json::object();
    entry["order_no"] = next;
    entry["received_at"] = receivedAt.toStdString();
    if (!road.empty()) entry["road"] = road;
    entry["order"] = order;
    m_orders.push_back(std::move(entry));
    try {
        save();
    } catch (...) {
        m_orders.erase(m_orders.end() - 1);
        throw;
    }
    return next;
}

void OrderBook::save() const
{
    if (!demoData::write(m_dir, filePath(), m_orders)) throw std::runtime_error("cannot write " + filePath().toStdString());
}
