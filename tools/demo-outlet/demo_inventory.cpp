// The demo shop's stock: the category-wise inventory list (the shop's goods
// with a stock figure, weighed vegetables kept in kilograms, rice that also
// comes by the box of 12), its suppliers and the locations that take stock
// requests, and the stock documents: stock in, purchase orders (received at
// once, or pending requests), the end-of-day count, consumption and
// reconcile. Documents change the stock the next list shows; the stock is
// kept while the demo outlet runs.

#include "demo_areas.h"
#include "demo_shop.h"

#include <QString>

#include <cmath>
#include <map>
#include <set>
#include <optional>
#include <string>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;
using Reply = FakeOutletServer::Reply;
using Request = FakeOutletServer::Request;

// Categories whose goods are not kept in stock: cafe drinks and combos.
bool stocked(const std::string &categoryId) { return categoryId != "7" && categoryId != "8"; }
constexpr int kPerCategory = 8;

struct StockBook {
    bool built = false;
    Json categories = Json::array();      // the list as served, stock filled in on each request
    std::map<std::string, double> stock;  // by stock item id, in the purchased unit
    std::map<std::string, std::string> byProduct; // product number -> stock item id
    std::map<std::string, std::string> usedUnit;  // stock item id -> its used unit id (grams)
    std::vector<Json> orders;             // purchase orders and requests, as received
    std::set<std::string> catalogue;      // every item of the shop, for stock received at the counter
};

StockBook &book()
{
    static StockBook b;
    return b;
}

std::string text(const Json &o, const char *key)
{
    if (!o.is_object() || !o.contains(key)) return {};
    const Json &v = o[key];
    if (v.is_string()) return v.get<std::string>();
    if (v.is_null()) return {};
    return v.dump();
}

double number(const Json &o, const char *key)
{
    const QString t = QString::fromStdString(text(o, key));
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok ? v : 0;
}

Json customUnits(int id)
{
    // Rice is bought by the box as well as by the packet.
    if (id != DemoShop::kBarcodeItem) return Json::array();
    return Json::array({Json{{"id", 1}, {"unit_name", "Box"}, {"unit_value", "12"}},
                        Json{{"id", 2}, {"unit_name", "Carton"}, {"unit_value", "24"}}});
}

void build(const DemoShop &shop)
{
    StockBook &b = book();
    if (b.built) return;
    b.built = true;
    std::map<std::string, int> taken;
    std::map<std::string, Json> lists;
    std::vector<std::pair<std::string, std::string>> order; // category id, name
    for (const Json &item : shop.items()) {
        b.catalogue.insert(text(item, "dishid"));
        const std::string cat = text(item, "cusineid");
        if (!stocked(cat) || taken[cat] >= kPerCategory) continue;
        if (!lists.count(cat)) {
            lists[cat] = Json::array();
            order.emplace_back(cat, text(item, "cusinenm"));
        }
        ++taken[cat];
        const std::string id = text(item, "dishid");
        const int n = std::atoi(id.c_str());
        Json s = Json::object();
        s["stock_item_id"] = id;
        s["stock_item_name"] = text(item, "dishname");
        s["barcode_no"] = text(item, "barcode_no");
        s["prodct_no"] = text(item, "prodct_no");
        s["sold_by"] = text(item, "sold_by");
        s["stock_expiry_module"] = "off";
        s["purchased_unit_id"] = text(item, "purchased_unit_id");
        s["purchased_unit_name"] = text(item, "purchased_unit_name");
        s["used_unit_id"] = text(item, "used_unit_id");
        s["used_unit_name"] = text(item, "used_unit_name");
        s["actual_stock"] = "0";
        s["custom_units"] = customUnits(n);
        lists[cat].push_back(s);
        b.stock[id] = text(item, "sold_by") == "weight" ? 12.5 + n % 7 : double(20 + (n * 7) % 45);
        if (!text(item, "prodct_no").empty()) b.byProduct[text(item, "prodct_no")] = id;
        if (text(item, "used_unit_id") != text(item, "purchased_unit_id")) b.usedUnit[id] = text(item, "used_unit_id");
    }
    for (const auto &[cat, name] : order)
        b.categories.push_back(Json{{"cuisine_name", name}, {"cuisine_image", ""}, {"item_pricing", "1"},
                                    {"tax_id", ""}, {"inventory_item_data", lists[cat]}});
}

Json inventoryList()
{
    Json list = book().categories;
    for (Json &c : list)
        for (Json &s : c["inventory_item_data"])
            s["actual_stock"] = QString::number(book().stock[text(s, "stock_item_id")], 'f', 3).toStdString();
    return list;
}

// The quantity of a line in the item's purchased unit: grams of a weighed
// item in kilograms, a box of rice in packets.
double inPurchasedUnit(const std::string &id, double qty, const Json &line)
{
    const auto used = book().usedUnit.find(id);
    if (used != book().usedUnit.end() && text(line, "unit_id") == used->second) qty /= 1000.0;
    const std::string custom = text(line, "custom_unit_id");
    if (!custom.empty())
        for (const Json &u : customUnits(std::atoi(id.c_str())))
            if (text(u, "id") == custom) qty *= number(u, "unit_value");
    return qty;
}

bool known(const std::string &id) { return book().stock.count(id) > 0; }

Json body(const Request &req) { return Json::parse(req.body.toStdString(), nullptr, false); }

Json refused(const char *member, const char *message) { return Json{{member, 0}, {"message", message}}; }

Json addStock(const Json &doc, bool received)
{
    if (!doc.is_object() || !doc.contains("stock_update") || !doc["stock_update"].is_array() ||
        doc["stock_update"].empty())
        return Json{{"status", 400}, {"message", "The document has no lines."}};
    // Stock received at the counter may be for any item of the shop.
    for (const Json &l : doc["stock_update"])
        if (!known(text(l, "stock_item_id")) && !book().catalogue.count(text(l, "stock_item_id")))
            return Json{{"status", 400}, {"message", "An item is not known."}};
    if (received)
        for (const Json &l : doc["stock_update"]) {
            const std::string id = text(l, "stock_item_id");
            book().stock[id] += inPurchasedUnit(id, number(l, "stock"), l);
        }
    return Json{{"status", 200}, {"message", received ? "Stock added" : "Request sent"}};
}

Json purchaseOrder(const Json &doc)
{
    const std::string status = text(doc, "status");
    const bool toSupplier = !text(doc, "supplier_id").empty();
    const bool toOutlet = !text(doc, "send_to_outlet_id").empty();
    if (!toSupplier && !toOutlet) return Json{{"status", 400}, {"message", "The order names no supplier or location."}};
    Json reply = addStock(doc, status == "3");
    if (reply.value("status", 0) == 200) {
        Json kept = doc;
        kept["purchase_order_no"] = "PO-" + std::to_string(1001 + book().orders.size());
        book().orders.push_back(std::move(kept));
        reply["purchase_order_no"] = book().orders.back()["purchase_order_no"];
    }
    return reply;
}

Json audit(const Json &doc)
{
    if (!doc.is_object() || !doc.contains("physical_stock") || !doc["physical_stock"].is_array())
        return refused("success", "The count has no lines.");
    std::vector<std::pair<std::string, double>> counts;
    for (const Json &l : doc["physical_stock"]) {
        std::string id = text(l, "stock_item_id");
        const auto p = book().byProduct.find(text(l, "product_no"));
        if (p != book().byProduct.end()) id = p->second;
        if (!known(id)) return refused("success", "An item is not known.");
        counts.emplace_back(id, number(l, "stock"));
    }
    for (const auto &[id, qty] : counts) book().stock[id] = qty;
    return Json{{"success", 1}, {"message", "Stock count saved"}};
}

Json consumption(const Json &doc)
{
    if (!doc.is_object() || !doc.contains("damage_minus_stock") || !doc["damage_minus_stock"].is_array())
        return refused("success", "The document has no lines.");
    for (const Json &l : doc["damage_minus_stock"])
        if (!known(text(l, "stock_item_id"))) return refused("success", "An item is not known.");
    for (const Json &l : doc["damage_minus_stock"]) {
        const std::string id = text(l, "stock_item_id");
        book().stock[id] -= inPurchasedUnit(id, number(l, "minus_stock"), l);
    }
    return Json{{"success", 1}, {"message", "Stock updated"}};
}

Json reconcile(const Json &doc)
{
    if (!doc.is_object() || !doc.contains("reconcile_stock") || !doc["reconcile_stock"].is_array())
        return Json{{"status", 400}, {"message", "The document has no lines."}};
    for (const Json &l : doc["reconcile_stock"])
        if (!known(text(l, "stock_item_id")) || text(l, "comment").empty())
            return Json{{"status", 400}, {"message", "Every line needs a known item and a comment."}};
    for (const Json &l : doc["reconcile_stock"]) {
        const std::string id = text(l, "stock_item_id");
        book().stock[id] = inPurchasedUnit(id, number(l, "stock"), l);
    }
    return Json{{"status", 200}, {"message", "Stock reconciled"}};
}

std::optional<Reply> answer(DemoShop &shop, const Request &req)
{
    const QString &e = req.endpoint;
    if (e == QLatin1String("get_inventory_item_category_wise")) {
        build(shop);
        return Reply::json(inventoryList());
    }
    if (e == QLatin1String("get_supplier_list"))
        return Reply::json(Json::array({Json{{"supplier_id", "1"}, {"supplier_name", "Fresh Farms Pvt Ltd"}},
                                        Json{{"supplier_id", "2"}, {"supplier_name", "Metro Wholesale"}},
                                        Json{{"supplier_id", "3"}, {"supplier_name", "Sunrise Distributors"}}}));
    if (e == QLatin1String("get_warehouse_outlet_list"))
        return Reply::json(Json::array({Json{{"id", "11"}, {"name", "Central Warehouse"}},
                                        Json{{"id", "12"}, {"name", "Demo Mart Indiranagar"}}}));
    if (e == QLatin1String("add_stock")) {
        build(shop);
        return Reply::json(addStock(body(req), true));
    }
    if (e == QLatin1String("add_item_purchase_order")) {
        build(shop);
        return Reply::json(purchaseOrder(body(req)));
    }
    if (e == QLatin1String("add_end_day_stock")) {
        build(shop);
        return Reply::json(audit(body(req)));
    }
    if (e == QLatin1String("damage_minus_stock")) {
        build(shop);
        return Reply::json(consumption(body(req)));
    }
    if (e == QLatin1String("reconcile_item_stock")) {
        build(shop);
        return Reply::json(reconcile(body(req)));
    }
    return std::nullopt;
}

const DemoArea area("inventory", &answer);

} // namespace
