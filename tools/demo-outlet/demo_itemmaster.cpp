// The item master of the demo shop: variation groups and units for the item
// editor, new in-store barcodes, a small shared catalogue to look scanned
// codes up in, the item add, change and delete requests (also those of the
// size-and-colour families), and the items of a category and the item search
// (received stock belongs to the inventory's area). The item requests change
// the shop's catalogue itself, so the item master's lists show them and the
// till's next catalogue download brings them. Changes live until the demo
// outlet stops.

#include "demo_areas.h"
#include "demo_shop.h"

#include <QString>
#include <QStringList>

#include <cstdio>
#include <optional>
#include <string>

namespace {

using Json = nlohmann::ordered_json;
using Reply = FakeOutletServer::Reply;
using Request = FakeOutletServer::Request;

// What the item master keeps between requests besides the shop's own items. The single instance
// lives in book() until the process ends, so the numbers it hands out count on across requests.
struct ItemBook {
    long long nextCode = 1;
    // Stays null until groups() fills it. Null is the only sign of "not read yet", so an array
    // that is merely empty would not be filled again.
    Json groups; // the variation groups, once read
    // The groups of initialGroups() hold ids 1 to 5, so the first added group gets 6. Another
    // starting group there means raising this number too.
    int nextGroupId = 6;
};

// The instance is built on the first call, so code that runs during static initialisation can use
// it whatever the order of the source files.
ItemBook &book()
{
    static ItemBook b;
    return b;
}

// The EAN-13 check digit: digits weigh 1 and 3 in turn from the left, and the result lifts the sum
// to a multiple of ten. For 207000000001 the sum is 2 + 7 + 3 = 12, which gives 8. The outer
// remainder turns 10 into 0 when the sum already is such a multiple. The input must be digits
// only, and the weights fit a length of twelve.
std::string checkDigit(const std::string &twelve)
{
    int sum = 0;
    for (size_t i = 0; i < twelve.size(); ++i) sum += (twelve[i] - '0') * (i % 2 == 0 ? 1 : 3);
    return std::to_string((10 - sum % 10) % 10);
}

Json initialGroups()
{
    // The type decides the limits: a "Single" group asks for at least one choice, any other type
    // accepts none. The numbers are text here, while saveGroup() stores what the request sent, so
    // readers go through textOf().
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

// Gives the live array, not a copy: saveGroup() changes the groups through this reference. Go
// through here rather than book().groups, which may still be null.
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

// An empty code counts as free, so any number of items can go without a barcode.
bool barcodeInUse(const DemoShop &shop, const std::string &code)
{
    if (code.empty()) return false;
    for (const Json &item : shop.items())
        if (item.value("barcode_no", std::string()) == code) return true;
    return false;
}

// Every value becomes text, numbers too, and when a field name occurs twice the later value
// replaces the earlier one.
Json formOf(const Request &req)
{
    Json o = Json::object();
    for (const auto &f : req.form) o[f.first.toStdString()] = f.second.toStdString();
    return o;
}

// A member as text, whether the group's form sent it as text or as a number.
std::string textOf(const Json &o, const char *key, const char *fallback)
{
    if (!o.contains(key)) return fallback;
    const Json &v = o[key];
    if (v.is_string()) return v.get<std::string>();
    if (v.is_number()) return v.dump();
    return fallback;
}

// Keeps the order of the item's groups, because putGroups() compares the result with the requested
// list position by position.
QStringList groupIdsOf(const Json &item)
{
    QStringList ids;
    if (item.contains("modifier_cat") && item["modifier_cat"].is_array())
        for (const Json &m : item["modifier_cat"])
            if (m.is_object()) ids << QString::fromStdString(textOf(m, "cat_id", ""));
    return ids;
}

// The item's variation groups as the catalogue holds them, when the request
// assigns others than the item has: each group with its kind and limits,
// and its options as the till's item dialog offers them.
void putGroups(Json &fields, const Json *current)
{
    // Empty parts are dropped, so "1,,3" asks for groups 1 and 3, and an empty text asks for none.
    const QStringList ids =
        QString::fromStdString(fields.value("modifier_cat_id", std::string())).split(QLatin1Char(','), Qt::SkipEmptyParts);
    // With the same ids in the same order nothing is added to the fields, so group edits made
    // since the item was saved are not copied in here. The order counts: "2,1" against 1 and 2
    // builds the groups anew. A new item has no current state and always goes on.
    if (current && ids == groupIdsOf(*current)) return;
    Json cats = Json::array(), pre = Json::array();
    // The request's order becomes the item's order. An id that matches no group adds nothing.
    for (const QString &id : ids) {
        for (const Json &g : groups()) {
            if (textOf(g, "id", "") != id.toStdString()) continue;
            const std::string type = textOf(g, "pref_type", "Multi");
            auto number = [&g](const char *k) { return QString::fromStdString(textOf(g, k, "0")).toInt(); };
            cats.push_back(Json{{"cat_id", id.toStdString()},
                                {"cat_name", textOf(g, "category_name", "")},
                                {"type", type},
                                {"modifier_selection", number("modifier_selection")},
                                {"min_selection", number("min_selection")}});
            // Option ids are the group id times 100 plus a position from 1, so Ginger and Cardamom
            // of group 3 become 301 and 302. They stay distinct between groups while a group has
            // at most 100 options.
            int n = 0;
            if (g.contains("pref_category_data") && g["pref_category_data"].is_array())
                for (const Json &option : g["pref_category_data"])
                    if (option.is_object())
                        pre.push_back(Json{{"preid", std::to_string(id.toInt() * 100 + ++n)},
                                           {"pretype", id.toStdString()},
                                           {"prenm", textOf(option, "pref_name", "")},
                                           {"preprice", textOf(option, "pref_price", "0")},
                                           {"type", type}});
        }
    }
    // Both lists are written even when empty, which is how a request that names no groups states
    // that the item has none.
    fields["modifier_cat"] = cats;
    fields["pre"] = pre;
}

// Adds or replaces a group from a JSON body, unlike the item requests, which read form fields.
// Parsing runs without exceptions: a broken body yields a value that is no object and gets the
// same refusal as a missing name.
Reply saveGroup(const Request &req, bool update)
{
    const Json body = Json::parse(req.body.toStdString(), nullptr, false);
    if (!body.is_object() || body.value("category_name", std::string()).empty())
        return Reply::json(Json{{"success", 0}, {"msg", "The group needs a name."}});
    // Only the listed members are taken over. An id in the body therefore never gets into an added
    // group, whose id comes from the counter alone.
    Json group = Json::object();
    for (const char *k : {"category_name", "pref_type", "modifier_selection", "min_selection", "pref_category_data"})
        if (body.contains(k)) group[k] = body[k];
    if (update) {
        const std::string id = body.value("id", std::string());
        for (Json &g : groups())
            if (g.value("id", std::string()) == id) {
                group["id"] = id;
                // The stored group is replaced whole, not merged: a listed member the body leaves
                // out is gone afterwards. The id is set first because the copied members do not
                // include it.
                g = group;
                return Reply::json(Json{{"success", 1}, {"msg", "Variation updated successfully"}});
            }
        return Reply::json(Json{{"success", 0}, {"msg", "Variation not found."}});
    }
    // The id goes in first because ordered_json keeps the order of insertion, so added groups list
    // their members the way the starting ones do.
    Json stored = Json{{"id", std::to_string(book().nextGroupId++)}};
    for (auto it = group.begin(); it != group.end(); ++it) stored[it.key()] = it.value();
    groups().push_back(stored);
    return Reply::json(Json{{"success", 1}, {"msg", "Variation added successfully"}});
}

// Picks the answer by endpoint name. A refused request still gets a reply, with success 0, while
// nullopt means that the endpoint is none of those handled here.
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
        for (const Json &item : shop.items())
            if (item.value("cusineid", std::string()) == category) out.push_back(item);
        return Reply::json(out);
    }
    if (e == QLatin1String("search_item_data")) {
        const QString q = QString::fromStdString(field("search_str")).trimmed().toLower();
        Json out = Json::array();
        // Every text contains the empty text, so without this line a blank search would match all
        // items.
        if (q.isEmpty()) return Reply::json(out);
        for (const Json &item : shop.items()) {
            auto has = [&](const char *k) {
                return QString::fromStdString(item.value(k, std::string())).toLower().contains(q);
            };
            if (has("dishname") || has("barcode_no") || has("prodct_no")) out.push_back(item);
            // Checked after each item, so the reply holds the first fifty matches in the shop's
            // order.
            if (out.size() >= 50) break;
        }
        return Reply::json(out);
    }
    if (e == QLatin1String("get_all_units")) return Reply::json(units());
    if (e == QLatin1String("generate_barcode")) {
        std::string code;
        // The counter moves on with every try, so a code that an item already carries is skipped
        // and two requests get different codes even if the first was never saved. The first try is
        // 207000000001 with check digit 8: 2070000000018.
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
        // A known code can come with an empty name, as the last catalogue entry does. That is
        // still a success, and the HSN is filled in.
        return Reply::json(
            Json{{"success", 1}, {"item", Json{{"name", it->second.first}, {"hsn", it->second.second}}}});
    }
    if (e == QLatin1String("add_item")) {
        if (field("dish_name").empty() || field("cuisine_id").empty())
            return Reply::json(Json{{"success", 0}, {"msg", "Item name and category are required."}});
        if (barcodeInUse(shop, field("barcode_no")))
            return Reply::json(Json{{"success", 0}, {"msg", "This barcode belongs to another item."}});
        Json fields = formOf(req);
        // Without a current item the lists are built even from an empty modifier_cat_id.
        if (fields.contains("modifier_cat_id")) putGroups(fields, nullptr);
        const std::string id = shop.addItem(fields);
        std::fprintf(stderr, "demo outlet: item %s added: %s\n", id.c_str(), field("dish_name").c_str());
        return Reply::json(Json{{"success", 1}, {"msg", "Item added successfully"}, {"id", id}});
    }
    if (e == QLatin1String("update_item")) {
        const std::string id = field("id");
        const Json *current = shop.findItem(id);
        if (!current) return Reply::json(Json{{"success", 0}, {"msg", "Item not found."}});
        Json fields = formOf(req);
        // This has to come before updateItem(), since putGroups() compares the request with the
        // groups the item has until then. A form without modifier_cat_id skips the step, so a
        // change of name or price alone builds no group lists.
        if (fields.contains("modifier_cat_id")) putGroups(fields, current);
        shop.updateItem(id, fields);
        std::fprintf(stderr, "demo outlet: item %s changed\n", id.c_str());
        return Reply::json(Json{{"success", 1}, {"msg", "Item updated successfully"}});
    }
    if (e == QLatin1String("delete_item")) {
        const std::string id = field("id");
        if (!shop.deleteItem(id)) return Reply::json(Json{{"success", 0}, {"msg", "Item not found."}});
        std::fprintf(stderr, "demo outlet: item %s deleted\n", id.c_str());
        return Reply::json(Json{{"success", 1}, {"msg", "Item deleted successfully"}});
    }
    return std::nullopt;
}

// Nothing in this namespace calls answerItemMaster() directly; constructing this object is what
// hands it over, together with the area's name.
const DemoArea area("itemmaster", &answerItemMaster);

} // namespace
