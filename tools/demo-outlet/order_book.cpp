/*
 * Holds two JSON documents, the list of received orders and an object of later changes keyed by
 * order id, and mirrors each in its own file. An uploaded body stays as it came until replace()
 * swaps it; change() merges into the second document, and current() lays those changes over a copy
 * when asked. idOf() ties the two together, so the changes of entry 7 are found under "100007".
 * The writing methods alter memory first, write the whole file, and put the old state back before
 * throwing when the write fails.
 */
#include "order_book.h"

#include "data_file.h"

#include <QDir>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>

OrderBook::OrderBook(QString dataDir) : m_dir(std::move(dataDir))
{
    // The samples' changes are kept even when nothing was uploaded.
    const std::optional<Json> changes = demoData::read(changesPath());
    if (changes && !changes->is_object())
        throw std::runtime_error(changesPath().toStdString() + " is not a list of order changes");
    if (changes) m_changes = *changes;
    const std::optional<Json> read = demoData::read(filePath());
    // With nothing read, m_orders stays the empty array and the first add() gives number 1.
    if (!read) return;
    const Json &v = *read;
    if (!v.is_array()) throw std::runtime_error(filePath().toStdString() + " is not an order list");
    // The number is checked here once because the searches, add() and replace() read it with
    // get<int>() and no test of their own.
    for (const Json &o : v)
        if (!o.is_object() || !o.contains("order_no") || !o["order_no"].is_number_integer())
            throw std::runtime_error(filePath().toStdString() + " holds an entry without an order number");
    m_orders = v;
}

QString OrderBook::changesPath() const { return QDir(m_dir).filePath(QStringLiteral("order_changes.json")); }

// The number is added, not appended: entry 12 becomes "100012".
std::string OrderBook::idOf(const Json &held) { return std::to_string(100000 + held.value("order_no", 0)); }

std::string OrderBook::lineId(const std::string &orderId, const Json &line, std::size_t index)
{
    const auto it = line.find("order_detail_id");
    if (it != line.end() && it->is_string() && !it->get<std::string>().empty()) return it->get<std::string>();
    // Counts from 1: the first line of order "100003" without an id of its own is "100003-1". The
    // id depends on the position, so lines must keep their places in a stored body.
    return orderId + "-" + std::to_string(index + 1);
}

OrderBook::Json OrderBook::changesOf(const std::string &orderId) const
{
    const auto it = m_changes.find(orderId);
    // An unknown id yields an empty object, which applyChanges() takes as nothing to do.
    return it != m_changes.end() && it->is_object() ? *it : Json::object();
}

namespace {
double amountOf(const OrderBook::Json &v)
{
    if (v.is_number()) return v.get<double>();
    if (!v.is_string()) return 0;
    bool ok = false;
    const double d = QString::fromStdString(v.get<std::string>()).toDouble(&ok);
    return ok ? d : 0;
}

// Amounts in thousandths, so cuts add up exactly whatever the outlet's decimals.
int64_t unitsOf(const OrderBook::Json &o, const char *key)
{
    const auto it = o.find(key);
    // 12.345 becomes 12345. Rounding is needed because the product of a binary fraction can fall
    // just below the whole number, which a plain cast would cut down by one.
    return it == o.end() ? 0 : std::llround(amountOf(*it) * 1000);
}

// The third decimal appears only when it is not zero: 12340 gives "12.34", 12345 gives "12.345".
std::string unitsText(int64_t units) { return QString::number(double(units) / 1000, 'f', units % 10 ? 3 : 2).toStdString(); }

// Makes a number and its text compare equal, so pay mode 5 and "5" both read as "5"; a missing or
// null member gives "".
std::string memberText(const OrderBook::Json &o, const char *key)
{
    const auto it = o.find(key);
    if (it == o.end() || it->is_null()) return {};
    return it->is_string() ? it->get<std::string>() : it->dump();
}

// Cuts the parts in list `listKey` (a list or its JSON text) to the order's
// "grand_total"; a part cut to nothing is gone.
void cutToTotal(OrderBook::Json &o, const char *listKey, const char *amountKey, const OrderBook::Json &refunds)
{
    using Json = OrderBook::Json;
    const auto it = o.find(listKey);
    if (it == o.end()) return;
    const bool asText = it->is_string();
    // Parsing without exceptions turns broken text into a value that is no array, so the order is
    // then left as it is.
    Json parts = asText ? Json::parse(it->get<std::string>(), nullptr, false) : *it;
    if (!parts.is_array()) return;
    // What the parts hold beyond the new total. Parts of 60 and 50 against a total of 80 leave 30
    // to cut; a refund of 20 in the first part's mode brings it to 40, and the other 10 come off
    // the last part, which also ends at 40.
    int64_t excess = -unitsOf(o, "grand_total");
    for (const Json &p : parts)
        if (p.is_object()) excess += unitsOf(p, amountKey);
    if (excess <= 0) return;
    // Takes at most `most` off part `p`; yields what it took.
    const auto take = [&](Json &p, int64_t most) {
        const int64_t has = unitsOf(p, amountKey);
        // The smallest of the three limits keeps a part from going below zero and the sum of the
        // parts from going below the total.
        const int64_t t = std::min({most, excess, has});
        if (t <= 0) return int64_t(0);
        p[amountKey] = unitsText(has - t);
        excess -= t;
        return t;
    };
    for (const Json &r : refunds) {
        if (!r.is_object()) continue;
        int64_t left = unitsOf(r, "amount");
        const std::string mode = memberText(r, "pay_mode");
        // One refund may be spread over several parts of its mode; `left` carries what is still to
        // place. A refund without a mode matches no part and is left to the loop below.
        for (Json &p : parts)
            if (left > 0 && p.is_object() && !mode.empty() && memberText(p, "payment_mode") == mode) left -= take(p, left);
    }
    // Covers what the refunds did not explain, and runs only while some excess is left.
    for (auto p = parts.rbegin(); p != parts.rend() && excess > 0; ++p)
        if (p->is_object()) take(*p, excess);
    Json kept = Json::array();
    for (const Json &p : parts)
        if (!p.is_object() || unitsOf(p, amountKey) > 0) kept.push_back(p);
    // The list goes back in the form it came in, JSON text or array, so readers of the order find
    // the type they had.
    o[listKey] = asText ? Json(kept.dump()) : kept;
}
} // namespace

void OrderBook::change(const std::string &orderId, const Json &members)
{
    // A full copy, so a failed write also undoes the entry that operator[] creates for a new id.
    const Json before = m_changes;
    Json &c = m_changes[orderId];
    if (!c.is_object()) c = Json::object();
    for (auto it = members.begin(); it != members.end(); ++it) {
        if (it.key() == "removed" || it.key() == "refunds") {
            if (!c.contains(it.key())) c[it.key()] = Json::array();
            // These two lists grow with each call, while other members replace their old value;
            // passing an entry already recorded adds it again.
            for (const Json &entry : *it) c[it.key()].push_back(entry);
        } else if (it.key() == "refund_amount") {
            // Each update and the cancel give back their own part.
            const double sum = amountOf(c.value("refund_amount", Json("0"))) + amountOf(*it);
            // Adds up over calls: "20.00" given back earlier and 5.5 now are stored as "25.50".
            c["refund_amount"] = QString::number(sum, 'f', 2).toStdString();
        } else {
            c[it.key()] = *it;
        }
    }
    if (!demoData::write(m_dir, changesPath(), m_changes)) {
        m_changes = before;
        throw std::runtime_error("cannot write " + changesPath().toStdString());
    }
}

OrderBook::Json OrderBook::current(const Json &held) const
{
    // A copy, so the held body keeps what was uploaded; an entry without a body starts from an
    // empty object.
    Json o = held.contains("order") && held["order"].is_object() ? held["order"] : Json::object();
    const std::string id = idOf(held);
    applyChanges(o, changesOf(id), OrderShape::upload, id);
    return o;
}

// The null line id tells applyChanges() to work the ids out with lineId(), since an uploaded line
// need not carry one; the detail shape names the member to read instead.
const OrderShape OrderShape::upload{"order", nullptr, "order_status", "taxes", "total_amt", "pay_mode_text"};
const OrderShape OrderShape::detail{"order_details", "orderdetailid", "status", "taxes_data", "amount", "payment_mode"};

void applyChanges(nlohmann::ordered_json &o, const nlohmann::ordered_json &ch, const OrderShape &shape, const std::string &orderId)
{
    using Json = nlohmann::ordered_json;
    if (ch.empty()) return;
    if (ch.contains("status")) o[shape.status] = ch["status"];
    if (ch.contains("removed") && o.contains(shape.lines) && o[shape.lines].is_array()) {
        Json &lines = o[shape.lines];
        for (std::size_t i = 0; i < lines.size(); ++i) {
            Json &l = lines[i];
            if (!l.is_object()) continue;
            std::string lid;
            if (shape.lineId) {
                const auto it = l.find(shape.lineId);
                if (it != l.end() && it->is_string()) lid = it->get<std::string>();
            } else {
                lid = OrderBook::lineId(orderId, l, i);
            }
            // A removed line is marked, not erased, so the lines after it keep their index and
            // with it the ids that lineId() derives.
            for (const Json &gone : ch["removed"])
                if (gone.is_string() && gone.get<std::string>() == lid) l["status"] = "3";
        }
    }
    if (ch.contains("grand_total")) o["grand_total"] = ch["grand_total"];
    if (ch.contains("total_amt")) o[shape.amount] = ch["total_amt"];
    if (ch.contains("taxes")) o[shape.taxes] = ch["taxes"];
    if (ch.contains("refund_amount")) o["refund_amount"] = ch["refund_amount"];
    if (ch.contains("stock_back")) o["stock_back"] = ch["stock_back"];
    if (ch.contains("pay_mode")) {
        // One mode now: the split or the parts it had are over.
        o["pay_mode"] = ch["pay_mode"];
        o[shape.modeName] = ch.value("pay_mode_text", Json(""));
        o["is_split"] = "no";
    }
    if (ch.contains("part_payment_amt")) o["part_payment_amt"] = ch["part_payment_amt"];
    if (ch.contains("part_payment_flag")) o["part_payment_flag"] = ch["part_payment_flag"];
    // The same parts the day's figures count a sale's modes by.
    if (ch.contains("grand_total")) {
        const Json refunds = ch.value("refunds", Json::array());
        // Mode "-2" keeps its parts under another list and amount name than a split does. Parts
        // that already fit the total stay unchanged.
        if (memberText(o, "pay_mode") == "-2")
            cutToTotal(o, "part_payment_amt", "amount", refunds);
        else if (memberText(o, "is_split") == "yes")
            cutToTotal(o, "split_data", "split_amount", refunds);
    }
}

QString OrderBook::filePath() const { return QDir(m_dir).filePath(QStringLiteral("orders.json")); }

namespace {

// The member as a non-empty text, else "".
std::string textOf(const OrderBook::Json &o, const char *key)
{
    // Unlike memberText(), a number counts as missing here, so the searches below match on text
    // members only.
    const auto it = o.find(key);
    return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
}

} // namespace

std::optional<int> OrderBook::find(const Json &order) const
{
    const char *const keys[] = {"restaurant_id", "order_no", "order_timestamp"};
    // Without this test two orders lacking the same member would both read as "" and pass for one
    // sale.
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
        // An ordinary upload has no "road", which reads as "", so an empty `road` searches those
        // entries.
        if (roadOf(held) == road && it != held.end() && *it == document) return held["order_no"].get<int>();
    }
    return std::nullopt;
}

// The time is left out of the comparison, and the earliest entry that fits wins.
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

// Only the body and "changed_at" are set; number, arrival time and road stay. A number that no
// entry has leaves the book and the file as they were, without an error.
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
    // One above the highest number held, not the count: entries 1, 2 and 5 lead to 6.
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
        // Takes the new entry out again, so its number is free for the next attempt.
        m_orders.erase(m_orders.end() - 1);
        throw;
    }
    return next;
}

void OrderBook::save() const
{
    if (!demoData::write(m_dir, filePath(), m_orders)) throw std::runtime_error("cannot write " + filePath().toStdString());
}
