// The item master of the demo shop: variation groups and units for the item
// editor, new in-store barcodes, a small shared catalogue to look scanned
// codes up in, the item add, change and delete requests (also those of the
// size-and-colour families), and the items of a category and the item search
// as the server holds them after those changes (received stock belongs to
// the inventory's area). Changes made here live until the demo outlet stops;
// the till sees them at its next catalogue download only (an added item
// joins the catalogue that download brings).

#include "demo_areas.h"
#include "demo_shop.h"

#include <QString>

#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace {

using Json = nlohmann::ordered_json;
using Reply = FakeOutletServer::Reply;
using Request = FakeOutletServer::Request;

struct ItemBook {
    long long nextCode = 1;
    std::map<std::string, Json> added; // id -> the fields sent
    std::set<std::string> deleted;
    Json groups;                              // the variation groups, once read
    int nextGroupId = 6;
};

ItemBook &book()
{
    static ItemBook b;
    return b;
}

std::string checkDigit(const std::string &twelve)
{
    int sum = 0;
    for (size_t i = 0; i < twelve.size(); ++i) sum += (twelve[i] - '0') * (i % 2 == 0 ? 1 : 3);
    return std::to_string((10 - sum % 10) % 10);
}

Json initialGroups()
{
    auto group = [](const char *id, const char *name, const char *type, Json options) {
        return Json{{"id", id},
                    {"category_name", name},
                    {"pref_type", type},
                    {"modifier_selection", type == std::string("Single") ? "1" : "2"},
                    {"min_selection", type == std::string("Single") ? "1" : "0"},
                    {"pref_category_data", std::move(options)}};
    };
    auto option = [](const char *name, const char *price) { return Json{{"pref_name", name}, {"pref_price", price}}; };
    return Json::array({
        group("1", "Cup", "Single", Json::array({option("Regular cup", "0"), option("Large cup", "10")})),
        group("2", "Sugar", "Multi", Json::array({option("Less sugar", "0"), option("No sugar", "0")})),
        group("3", "Add-ons", "Multi", Json::array({option("Ginger", "5"), option("Cardamom", "5")})),
        group("4", "Pack size", "Single", Json::array({option("Single", "0"), option("Family pack", "40")})),
        group("5", "Gift wrap", "Multi", Json::array({option("Gift wrap", "20"), option("Greeting card", "15")})),
    });
}

Json &groups()
{
    if (book().groups.is_null()) book().groups = initialGroups();
    return book().groups;
}

Json units()
{
    auto unit = [](const char *id, const char *name, const char *type) {
        return Json{{"id", id}, {"unit_name", name}, {"unit_type", type}};
    };
    return Json::array({unit("1", "pcs", "count"), unit("2", "kg", "weight"), unit("3", "g", "weight"),
                        unit("4", "l", "volume"), unit("5", "ml", "volume"), unit("6", "dozen", "count")});
}

// The shared master catalogue a scanned code is looked up in.
const std::map<std::string, std::pair<const char *, const char *>> &masterCatalogue()
{
    static const std::map<std::string, std::pair<const char *, const char *>> items{
        {"8901234500019", {"Organic Jaggery Powder 500g", "17011490"}},
        {"8901234500026", {"Cold Pressed Groundnut Oil 1L", "15081000"}},
        {"8901234500033", {"Whole Wheat Atta 5kg", "11010000"}},
        {"8907654321012", {"", "61091000"}}, // a code the catalogue knows only by its HSN
    };
    return items;
}

bool barcodeInUse(const DemoShop &shop, const std::string &code)
{
    if (code.empty()) return false;
    for (const Json &item : shop.items())
        if (!book().deleted.count(item.value("dishid", std::string())) && item.value("barcode_no", std::string()) == code)
            return true;
    for (const auto &[id, fields] : book().added)
        if (!book().deleted.count(id) && fields.value("barcode_no", std::string()) == code) return true;
    return false;
}

Json formOf(const Request &req)
{
    Json o = Json::object();
    for (const auto &f : req.form) o[f.first.toStdString()] = f.second.toStdString();
    return o;
}

bool knownItem(const DemoShop &shop, const std::string &id)
{
    if (book().deleted.count(id)) return false;
    if (book().added.count(id)) return true;
    for (const Json &item : shop.items())
        if (item.value("dishid", std::string()) == id) return true;
    return false;
}

// The server's map of an item after the changes of this run: a shop item
// with the fields an update sent, or an added item built from its fields.
Json serverItem(const Json &base, const std::string &id)
{
    Json item = base.is_object() ? base : Json::object();
    item["dishid"] = id;
    const auto it = book().added.find(id);
    if (it != book().added.end()) {
        const Json &f = it->second;
        auto take = [&](const char *from, const char *to) {
            if (f.contains(from)) item[to] = f[from];
        };
        take("dish_name", "dishname");
        take("cuisine_id", "cusineid");
        for (const char *k : {"price", "barcode_no", "batch_no", "prodct_no", "description",
                              "composite_item_track_stock", "sold_by", "costing_price", "low_stock", "hsn_no", "mrp",
                              "brand", "purchased_unit_id", "used_unit_id", "default_sale_value"})
            take(k, k);
        if (f.contains("modifier_cat_id")) {
            Json cats = Json::array();
            const QString ids = QString::fromStdString(f["modifier_cat_id"].get<std::string>());
            for (const QString &c : ids.split(QLatin1Char(','), Qt::SkipEmptyParts))
                cats.push_back(Json{{"cat_id", c.toStdString()}});
            item["modifier_cat"] = cats;
        }
        if (!item.contains("in_stock")) item["in_stock"] = "0";
    }
    return item;
}

// Every item as the server holds it now, in catalogue order.
Json serverItems(const DemoShop &shop)
{
    Json out = Json::array();
    for (const Json &item : shop.items()) {
        const std::string id = item.value("dishid", std::string());
        if (book().deleted.count(id)) continue;
        out.push_back(serverItem(item, id));
    }
    for (const auto &[id, fields] : book().added) {
        if (book().deleted.count(id)) continue;
        bool inShop = false;
        for (const Json &item : shop.items())
            if (item.value("dishid", std::string()) == id) inShop = true;
        if (!inShop) out.push_back(serverItem(Json::object(), id));
    }
    return out;
}

Reply saveGroup(const Request &req, bool update)
{
    const Json body = Json::parse(req.body.toStdString(), nullptr, false);
    if (!body.is_object() || body.value("category_name", std::string()).empty())
        return Reply::json(Json{{"success", 0}, {"msg", "The group needs a name."}});
    Json group = Json::object();
    for (const char *k : {"category_name", "pref_type", "modifier_selection", "min_selection", "pref_category_data"})
        if (body.contains(k)) group[k] = body[k];
    if (update) {
        const std::string id = body.value("id", std::string());
        for (Json &g : groups())
            if (g.value("id", std::string()) == id) {
                group["id"] = id;
                g = group;
                return Reply::json(Json{{"success", 1}, {"msg", "Variation updated successfully"}});
            }
        return Reply::json(Json{{"success", 0}, {"msg", "Variation not found."}});
    }
    Json stored = Json{{"id", std::to_string(book().nextGroupId++)}};
    for (auto it = group.begin(); it != group.end(); ++it) stored[it.key()] = it.value();
    groups().push_back(stored);
    return Reply::json(Json{{"success", 1}, {"msg", "Variation added successfully"}});
}

std::optional<Reply> answerItemMaster(DemoShop &shop, const Request &req)
{
    const QString &e = req.endpoint;
    auto field = [&req](const char *key) { return demoField(req, QString::fromLatin1(key)); };
    if (e == QLatin1String("get_all_variations_new")) return Reply::json(groups());
    if (e == QLatin1String("add_variation_new")) return saveGroup(req, false);
    if (e == QLatin1String("update_variation_new")) return saveGroup(req, true);
    if (e == QLatin1String("get_dish_by_cuisine_restaurant_modifier_new")) {
        const std::string category = field("cuisine_id");
        Json out = Json::array();
        for (const Json &item : serverItems(shop))
            if (item.value("cusineid", std::string()) == category) out.push_back(item);
        return Reply::json(out);
    }
    if (e == QLatin1String("search_item_data")) {
        const QString q = QString::fromStdString(field("search_str")).trimmed().toLower();
        Json out = Json::array();
        if (q.isEmpty()) return Reply::json(out);
        for (const Json &item : serverItems(shop)) {
            auto has = [&](const char *k) {
                return QString::fromStdString(item.value(k, std::string())).toLower().contains(q);
            };
            if (has("dishname") || has("barcode_no") || has("prodct_no")) out.push_back(item);
            if (out.size() >= 50) break;
        }
        return Reply::json(out);
    }
    if (e == QLatin1String("get_all_units")) return Reply::json(units());
    if (e == QLatin1String("generate_barcode")) {
        std::string code;
        do {
            std::string twelve = "20" + std::to_string(7000000000LL + book().nextCode++);
            code = twelve + checkDigit(twelve);
        } while (barcodeInUse(shop, code));
        return Reply::json(Json{{"success", 1}, {"barcode", code}});
    }
    if (e == QLatin1String("lookup_master_item")) {
        const auto it = masterCatalogue().find(field("barcode"));
        if (it == masterCatalogue().end())
            return Reply::json(Json{{"success", 0}, {"message", "This barcode is not in the master catalogue."}});
        return Reply::json(
            Json{{"success", 1}, {"item", Json{{"name", it->second.first}, {"hsn", it->second.second}}}});
    }
    if (e == QLatin1String("add_item")) {
        if (field("dish_name").empty() || field("cuisine_id").empty())
            return Reply::json(Json{{"success", 0}, {"msg", "Item name and category are required."}});
        if (barcodeInUse(shop, field("barcode_no")))
            return Reply::json(Json{{"success", 0}, {"msg", "This barcode belongs to another item."}});
        // The item joins the catalogue the till downloads next.
        const std::string id = shop.addItem(formOf(req));
        book().added[id] = formOf(req);
        std::fprintf(stderr, "demo outlet: item %s added: %s\n", id.c_str(), field("dish_name").c_str());
        return Reply::json(Json{{"success", 1}, {"msg", "Item added successfully"}, {"id", id}});
    }
    if (e == QLatin1String("update_item")) {
        const std::string id = field("id");
        if (!knownItem(shop, id)) return Reply::json(Json{{"success", 0}, {"msg", "Item not found."}});
        book().added[id] = formOf(req);
        return Reply::json(Json{{"success", 1}, {"msg", "Item updated successfully"}});
    }
    if (e == QLatin1String("delete_item")) {
        const std::string id = field("id");
        if (!knownItem(shop, id)) return Reply::json(Json{{"success", 0}, {"msg", "Item not found."}});
        book().deleted.insert(id);
        return Reply::json(Json{{"success", 1}, {"msg", "Item deleted successfully"}});
    }
    return std::nullopt;
}

const DemoArea area("itemmaster", &answerItemMaster);

} // namespace
