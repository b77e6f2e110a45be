// The demo outlet's stock reports: the current stock by category, the raw
// materials of the cafe counter, the stock valuation, the item stock
// history a page at a time, the batches that expire soon and the item and
// raw-material purchases of a range. The stock figures start where the
// inventory list starts; every day of the history has its own movements
// (the same day always gives the same ones).

#include "demo_areas.h"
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

// Rounds to two decimals and prints both of them, so 37.4 becomes "37.40". Amounts go out as text,
// not as JSON numbers.
std::string money(double v) { return QString::number(std::round(v * 100) / 100, 'f', 2).toStdString(); }
// Prints up to ten significant digits and drops trailing zeros: 12.5 stays "12.5" and 24.0 becomes
// "24", so kilograms and pieces can share one formatter.
std::string qty(double v) { return QString::number(v, 'g', 10).toStdString(); }

// Reads a field as text whatever its JSON type: a string as it is, a number in its JSON spelling
// (7 gives "7"), and null, a missing key or a non-object as empty.
std::string text(const Json &o, const char *key)
{
    // The key is tested first because operator[] on a const Json must not be given a key that is
    // absent.
    if (!o.is_object() || !o.contains(key)) return {};
    const Json &v = o[key];
    return v.is_string() ? v.get<std::string>() : v.is_null() ? std::string() : v.dump();
}

// Spreads the input over all 32 bits, because callers take remainders and shifted bit groups of
// the result. The arithmetic is unsigned, so the multiplication wraps by definition and the same
// input gives the same output on each run.
unsigned mix(unsigned h)
{
    h ^= h >> 13;
    h *= 2246822519u;
    h ^= h >> 16;
    return h;
}
// Depends on the date alone. This is what lets the history and the purchase reports invent a day's
// rows anew for each request and still agree with earlier answers.
unsigned dayHash(const QDate &d) { return mix(unsigned(d.toJulianDay()) * 2654435761u); }

// Takes only the first ten characters, so a time after the date is ignored. Text that is no date
// gives an invalid QDate, which days() replaces with a default.
QDate dateOf(const std::string &t) { return QDate::fromString(QString::fromStdString(t).left(10), "yyyy-MM-dd"); }

// The days of a request's range, never past today and at most 92 days long.
std::vector<QDate> days(const Request &req)
{
    // The order of the steps below matters: a missing start becomes today, a missing end becomes
    // the start, then the end is capped at today, and only then is the start pulled up towards
    // that final end.
    QDate s = dateOf(demoField(req, "start_date")), e = dateOf(demoField(req, "end_date"));
    const QDate today = QDate::currentDate();
    if (!s.isValid()) s = today;
    if (!e.isValid()) e = s;
    if (e > today) e = today;
    // The end is kept and the start moves: with an end of 30 June, a start of 1 January becomes 30
    // March.
    if (s < e.addDays(-92)) s = e.addDays(-92);
    std::vector<QDate> out;
    // Both ends are included. A start after the end, such as a range lying wholly in the future,
    // yields no days, and the reports then answer with an empty list.
    for (QDate d = s; d <= e; d = d.addDays(1)) out.push_back(d);
    return out;
}

// The stocked goods: eight of each category, as the inventory list has them.
struct Good {
    std::string id, name, category, categoryId, unit, product;
    // The stock is counted in the good's unit, kilograms or pieces, and the price is for one such
    // unit.
    double stock = 0, price = 0;
    bool weighed = false;
};

// Built from the shop's items on the first call that finds some and returned as it is from then
// on, so later item changes do not reach these reports. Callers keep references into the list,
// which holds as long as it is not altered once filled.
const std::vector<Good> &goods(const DemoShop &shop)
{
    static std::vector<Good> list;
    if (!list.empty()) return list;
    std::map<std::string, int> taken;
    for (const Json &item : shop.items()) {
        const std::string cat = text(item, "cusineid");
        // The count starts at zero the first time a category is seen, and the first eight items in
        // catalogue order win. Categories 7 and 8 are left out altogether.
        if (cat == "7" || cat == "8" || taken[cat] >= 8) continue;
        ++taken[cat];
        Good g;
        g.id = text(item, "dishid");
        g.name = text(item, "dishname");
        g.category = text(item, "cusinenm");
        g.categoryId = cat;
        g.weighed = text(item, "sold_by") == "weight";
        g.unit = g.weighed ? "kg" : "pcs";
        g.product = text(item, "prodct_no");
        const int n = std::atoi(g.id.c_str());
        // The stock follows from the item id, so it is the same on each run. Id 10 gives 12.5 + 3
        // = 15.5 kg if weighed, or 20 + 70 % 45 = 45 pieces if counted; the ranges are 12.5 to
        // 18.5 kg and 20 to 64 pieces.
        g.stock = g.weighed ? 12.5 + n % 7 : double(20 + (n * 7) % 45);
        g.price = QString::fromStdString(text(item, "price")).toDouble();
        list.push_back(g);
    }
    return list;
}

// A material of the cafe counter; cost is the price paid for one unit, not a selling price.
struct RawMaterial {
    const char *name, *unit;
    double stock, cost;
};
const std::vector<RawMaterial> &rawMaterials()
{
    static const std::vector<RawMaterial> list{{"Milk", "L", 18.5, 56},     {"Sugar", "kg", 9, 44},
                                               {"Tea leaves", "kg", 2.25, 420}, {"Coffee powder", "kg", 1.5, 780},
                                               {"Paper cups", "pcs", 340, 1.2}};
    return list;
}

// Groups the goods by category, the categories standing in the order in which their first good
// appears.
Json stockReport(const DemoShop &shop)
{
    Json out = Json::array();
    // Holds each category's index in the output rather than a pointer to its entry, since
    // push_back may move the entries already there.
    std::map<std::string, size_t> at;
    for (const Good &g : goods(shop)) {
        if (!at.count(g.categoryId)) {
            at[g.categoryId] = out.size();
            out.push_back(Json{{"cuisine_id", g.categoryId}, {"cuisine_name", g.category}, {"dish_data", Json::array()}});
        }
        // Weighed goods keep their decimals ("15.5"), counted ones are written as whole numbers
        // ("45").
        out[at[g.categoryId]]["dish_data"].push_back(
            Json{{"dish_id", g.id}, {"dish_name", g.name}, {"in_stock", g.weighed ? qty(g.stock) : std::to_string(int(g.stock))}});
    }
    return out;
}

// --- the stock history ---------------------------------------------------------------------------

const char *kTypes[] = {"sale", "sale", "sale", "purchase", "damage", "sale_return", "purchase_return", "transfer"};

// Invents a day's movements from its hash. Different bits of each movement's own hash choose the
// good, the type, the amount and the minute, so these vary independently enough to look natural,
// yet repeat exactly when the same day is asked for again.
Json movementsOf(const DemoShop &shop, const QDate &d)
{
    Json out = Json::array();
    const auto &g = goods(shop);
    if (g.empty()) return out;
    const unsigned h = dayHash(d);
    // Gives 6 to 10 movements. The times below use 9 + k as the hour, so the latest possible hour
    // is 18; a much larger count would run past 23 and make the time invalid.
    const int count = 6 + int(h % 5);
    for (int k = 0; k < count; ++k) {
        const unsigned m = mix(h + unsigned(k) * 7919u);
        const Good &good = g[m % g.size()];
        // Sale fills three of the eight places in kTypes, so it turns up about three times as
        // often as another type.
        const std::string type = kTypes[(m >> 8) % 8];
        // Weighed goods move 0.5 to 4 kg in half-kilogram steps, counted ones 1 to 6 pieces.
        double amount = good.weighed ? 0.5 + double((m >> 12) % 8) / 2 : double(1 + (m >> 12) % 6);
        // Deliveries are larger than single sales: a purchase reaches 24 kg or 36 pieces.
        if (type == "purchase") amount *= 6;
        Json e{{"item_name", good.name},
               {"product_no", good.product},
               {"category_name", good.category},
               {"stock", qty(amount)},
               {"unit", good.unit},
               {"stock_type", type},
               {"date", d.toString("yyyy-MM-dd").toStdString()},
               {"time", QTime(9 + k, int((m >> 4) % 60)).toString("HH:mm").toStdString()}};
        if (type == "damage") e["comment"] = "Spoilt in storage";
        if (type == "transfer") e["comment"] = "To Central Warehouse";
        out.push_back(e);
    }
    return out;
}

// Sets both how many rows a page holds and how many rows each earlier page skips.
constexpr size_t kPageSize = 20;

// Builds the whole range for each request and cuts one page out of it. Nothing is remembered
// between pages; they fit together because movementsOf() gives the same rows again.
Json historyPage(const DemoShop &shop, const Request &req)
{
    const std::string type = demoField(req, "stock_type");
    // A missing, unreadable or negative page number counts as page 1. Without this floor, page - 1
    // could be negative and turn into a huge index.
    const int page = std::max(1, std::atoi(demoField(req, "page_no").c_str()));
    Json all = Json::array();
    // Kept in a variable because the loop needs both reverse iterators to come from the same
    // vector.
    const auto range = days(req);
    // Newest first.
    for (auto it = range.rbegin(); it != range.rend(); ++it)
        for (const Json &m : movementsOf(shop, *it))
            if (type.empty() || type == "all" || m["stock_type"] == type) all.push_back(m);
    Json out = Json::array();
    // Page 3 starts at index 40 and ends at index 59 or at the last row; a page beyond the end is
    // an empty list.
    for (size_t i = size_t(page - 1) * kPageSize; i < all.size() && out.size() < kPageSize; ++i) out.push_back(all[i]);
    return out;
}

// --- expiry ----------------------------------------------------------------------------------------

Json expiryBatches(const DemoShop &shop, const Request &req)
{
    const std::string window = demoField(req, "expired_in");
    const std::string category = demoField(req, "category_id");
    // 100000 days stands for no limit: the longest time left computed below is 358 days. Text that
    // is not a number reads as 0 and leaves only what expires today.
    const int within = window.empty() || window == "all" ? 100000 : std::atoi(window.c_str());
    const QDate today = QDate::currentDate();
    Json out = Json::array();
    for (const Good &g : goods(shop)) {
        // Fresh goods only: groceries, vegetables, dairy, bakery, beverages, snacks.
        static const std::vector<std::string> fresh{"1", "2", "4", "5", "6", "11"};
        if (std::find(fresh.begin(), fresh.end(), g.categoryId) == fresh.end()) continue;
        if (!category.empty() && category != "all" && category != g.categoryId) continue;
        // The hash comes from the item id alone, so a good keeps the same number of days left and
        // its expiry date moves along with today.
        const unsigned h = mix(unsigned(std::atoi(g.id.c_str())) * 40503u);
        const int shelf = g.categoryId == "4" || g.categoryId == "5" ? 7 : g.categoryId == "2" ? 5 : 180;
        // The subtraction makes some batches already expired, and the next line drops them: with a
        // shelf life of 7 days, h % 15 = 1 gives -1 and the good is not listed.
        const int left = int(h % unsigned(shelf * 2 + 1)) - 2;
        if (left < 0 || left > within) continue;
        const QDate exp = today.addDays(left);
        const double added = g.weighed ? 10 : double(12 + h % 36);
        // What remains can exceed neither the batch nor the stock on hand. Weighed goods hold at
        // least 12.5 kg, so their batch of 10 kg is shown as untouched.
        const double remaining = std::min(g.stock, added);
        out.push_back(Json{{"item_name", g.name},
                           {"expiring_in_days", left},
                           {"added_stock", qty(added)},
                           {"remaining_stock", qty(remaining)},
                           {"unit", g.unit},
                           {"mfg_date", exp.addDays(-shelf).toString("yyyy-MM-dd").toStdString()},
                           {"exp_date", exp.toString("yyyy-MM-dd").toStdString()}});
    }
    return out;
}

// --- purchases ---------------------------------------------------------------------------------------

Json itemPurchases(const DemoShop &shop, const Request &req)
{
    Json out = Json::array();
    const auto &g = goods(shop);
    if (g.empty()) return out;
    int po = 100;
    for (const QDate &d : days(req)) {
        const unsigned h = dayHash(d);
        // Gives 0, 1 or 2 lines, so the time and order number built from k below stay well formed.
        const int lines = int(h % 3); // not every day has a delivery
        for (int k = 0; k < lines; ++k, ++po) {
            const Good &good = g[mix(h + unsigned(k)) % g.size()];
            const double q = good.weighed ? 10 : 24;
            // The purchase price is 68 percent of the selling price, rounded before it is
            // multiplied so that the total matches the printed unit price: 55 gives 37.40, and 24
            // pieces cost 897.60.
            const double unit = std::round(good.price * 0.68 * 100) / 100;
            // The order number joins the day of the year and the line: 5 February is day 36,
            // giving PO-360 and PO-361, created at 10:30 and 11:30. The numbers repeat from one
            // year to the next.
            out.push_back(Json{{"stock_item_name", good.name},
                               {"prodct_no", good.product},
                               {"purchase_order_no", "PO-" + std::to_string(d.dayOfYear() * 10 + k)},
                               {"created_at", d.toString("yyyy-MM-dd").toStdString() + " 1" + std::to_string(k) + ":30:00"},
                               {"purchase_stock", qty(q)},
                               {"purchase_stock_unit", good.unit},
                               {"per_unit_price", money(unit)},
                               {"purchase_total_price", money(unit * q)}});
        }
    }
    return out;
}

// Buys at most one raw material a day, on days whose hash is even; the same hash picks which one.
Json recipePurchases(const Request &req)
{
    Json out = Json::array();
    for (const QDate &d : days(req)) {
        const unsigned h = dayHash(d);
        if (h % 2) continue;
        const RawMaterial &m = rawMaterials()[h % rawMaterials().size()];
        // Only the paper cups have a stock above 100, so they come in 500s (600.00 in all) and the
        // others in tens (milk for 560.00).
        const double q = m.stock > 100 ? 500 : 10;
        out.push_back(Json{{"stock_item_name", m.name},
                           {"prodct_no", ""},
                           {"purchase_order_no", "RPO-" + std::to_string(d.dayOfYear())},
                           {"created_at", d.toString("yyyy-MM-dd").toStdString() + " 08:15:00"},
                           {"purchase_stock", qty(q)},
                           {"purchase_stock_unit", m.unit},
                           {"per_unit_price", money(m.cost)},
                           {"purchase_total_price", money(m.cost * q)}});
    }
    return out;
}

// Matches the endpoint name exactly. An empty result means that the endpoint is not one of the
// stock reports.
std::optional<Reply> answerStockReports(DemoShop &shop, const Request &req)
{
    const QString &e = req.endpoint;
    if (e == QLatin1String("current_stock_report_new")) return Reply::json(stockReport(shop));
    if (e == QLatin1String("current_recipe_stock_report")) {
        Json out = Json::array();
        for (const RawMaterial &m : rawMaterials())
            out.push_back(Json{{"dish_name", m.name}, {"in_stock", qty(m.stock)}, {"unit_name", m.unit}});
        return Reply::json(out);
    }
    if (e == QLatin1String("get_inventory_valuation")) {
        double value = 0, cost = 0;
        for (const Good &g : goods(shop)) {
            value += g.stock * g.price;
            // Uses the same 68 percent as the purchase report, but on unrounded figures; only the
            // finished sums are rounded.
            cost += g.stock * g.price * 0.68;
        }
        // Raw materials are not sold as they are, so they add to the cost and not to the selling
        // value. With the list above they add 3955.00.
        for (const RawMaterial &m : rawMaterials()) cost += m.stock * m.cost;
        return Reply::json(Json{{"success", 1}, {"total_stock_value", money(value)}, {"total_stock_costing_value", money(cost)}});
    }
    if (e == QLatin1String("item_stock_activity_report")) return Reply::json(historyPage(shop, req));
    if (e == QLatin1String("expiry_date_wise_stock_report")) return Reply::json(expiryBatches(shop, req));
    if (e == QLatin1String("item_purchase_report")) return Reply::json(itemPurchases(shop, req));
    if (e == QLatin1String("recipe_item_purchase_report")) return Reply::json(recipePurchases(req));
    return std::nullopt;
}

// Hands the area's name and its handler to DemoArea during static initialization; the handler is
// passed by address.
const DemoArea area("reports-stock", &answerStockReports);

} // namespace
