// The catalogue lists of the demo shop's item master: categories, income
// and expense categories, taxes, payment types, the staff members, the
// decimal places, the demo-data offer, and the online menu (platforms,
// item and variation availability, online prices) of its food aggregator
// and of the outlet's own ordering. Changes live until the demo outlet
// stops; the till's own tables follow at its next download only.

#include "demo_areas.h"
#include "demo_daybook.h"
#include "demo_shop.h"

#include <QString>
#include <QStringList>

#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace {

using Json = nlohmann::ordered_json;
using Reply = FakeOutletServer::Reply;
using Request = FakeOutletServer::Request;

// Answers the demo shop's catalogue requests with JSON and keeps their changes in memory.
// answerCatalogue compares the endpoint name, checks the fields, edits a list in place and
// replies; an endpoint it does not know yields no reply at all. The categories, items, taxes and
// payment types belong to the DemoShop passed in and the cash categories to the day book, while
// this struct holds the rest. Members, variations and platforms are filled on first use, so reach
// them through their functions, not through the fields here.
struct CatalogueBook {
    // Each counter gives the next number and is then raised, so the first new category is "100"
    // and the next "101". Deleting an entry does not give its number back.
    int nextCategoryId = 100;
    int nextTaxId = 100;
    int nextPaymentId = 100;
    int nextIeId = 20;
    int nextMemberId = 50;
    // These three start as JSON null, which their access functions take to mean "not filled yet".
    // An empty array is not null and would stay empty.
    Json members;
    Json variations;
    Json platforms;
    // Only items changed online have an entry here. An item without one counts as in stock and
    // sells at the shop's own price, so a missing key is a normal case.
    std::map<std::string, std::string> itemStatus; // item id -> online stock status
    std::map<std::string, std::string> itemPrice;  // item id -> online price
    std::map<std::string, std::string> turnOnTime; // item id -> when it comes back
};

// The static inside the function is built on the first call, so the book is ready whenever it is
// asked for, whatever order the program's global objects start in.
CatalogueBook &book()
{
    static CatalogueBook b;
    return b;
}

Json ok(const char *key, const char *text) { return Json{{"success", 1}, {key, text}}; }
// The key is a parameter because the endpoints differ: most branches put the text under "msg",
// while the member and settings branches use "message".
Json refused(const char *key, const char *text) { return Json{{"success", 0}, {key, text}}; }

// One list with the day book's cash entries, which name their category.
Json &ieCategories() { return demoDaybook::categories(); }

// Fills the list once and then returns the same array by reference, so members added later stay in
// it. The user_id is a number here, unlike the text ids of the other lists, and findBy would
// therefore not match it.
Json &members()
{
    if (book().members.is_null()) {
        book().members = Json::array();
        struct M {
            int id;
            const char *user, *name, *role;
        };
        // Role "2" is a cashier; drivers carry their role's name.
        for (const M &m : {M{21, "ravi", "Ravi Kumar", "2"}, M{22, "meena", "Meena Iyer", "2"},
                           M{23, "imran", "Imran Sheikh", "Driver"}})
            book().members.push_back(Json{{"user_id", m.id}, {"user_name", m.user}, {"full_name", m.name},
                                          {"kdk_show", "no"}, {"allow_payment", "true"}, {"role", m.role}});
    }
    return book().members;
}

// Each variation carries its stock status under two keys, online_stock_status and status. They
// start equal, and a change has to write both to keep them so.
Json &variations()
{
    if (book().variations.is_null()) {
        book().variations = Json::array();
        struct V {
            const char *id, *group, *name, *price, *status;
        };
        for (const V &v : {V{"1", "Cup", "Regular cup", "0", "in_stock"}, V{"2", "Cup", "Large cup", "10", "in_stock"},
                           V{"3", "Sugar", "Less sugar", "0", "in_stock"}, V{"4", "Sugar", "No sugar", "0", "in_stock"},
                           V{"5", "Add-ons", "Ginger", "5", "in_stock"}, V{"6", "Add-ons", "Cardamom", "5", "out_of_stock"}})
            book().variations.push_back(Json{{"preid", v.id}, {"prenm", v.name}, {"cat_name", v.group},
                                             {"preprice", v.price}, {"online_stock_status", v.status},
                                             {"status", v.status}});
    }
    return book().variations;
}

// A platform can be addressed in two ways: update_rest_status finds it by its kitchen name,
// werafoods_update_rest_status by its id. Both change this one list.
Json &platforms()
{
    if (book().platforms.is_null())
        book().platforms = Json::array({Json{{"id", "1"}, {"kitchen", "Swiggy"}, {"status", "enable"}},
                                        Json{{"id", "2"}, {"kitchen", "Zomato"}, {"status", "enable"}},
                                        Json{{"id", "3"}, {"kitchen", "Demo Mart app"}, {"status", "disable"}}});
    return book().platforms;
}

// The online menu: every item of the shop, category by category.
Json onlineItems(const DemoShop &shop)
{
    // Built afresh for each request, so catalogue edits show at once. A category without items is
    // still listed with an empty array, but an item whose category id matches no category appears
    // nowhere.
    Json out = Json::array();
    for (const Json &c : shop.categories()) {
        const std::string id = c.value("cuisine_id", std::string());
        Json items = Json::array();
        for (const Json &i : shop.items()) {
            if (i.value("cusineid", std::string()) != id) continue;
            const std::string itemId = i.value("dishid", std::string());
            // find is used because the map's [] would insert an empty text for an unchanged item,
            // which would then count as an override and hide the default.
            const auto st = book().itemStatus.find(itemId);
            const auto pr = book().itemPrice.find(itemId);
            // The overrides win over the shop's values. An item priced "120" with an online price
            // of "135" shows "135"; without an entry it shows "120" and follows later changes of
            // the shop price.
            items.push_back(Json{{"item_id", itemId},
                                 {"item_name", i.value("dishname", std::string())},
                                 {"online_stock_status", st == book().itemStatus.end() ? "in_stock" : st->second},
                                 {"online_price", pr == book().itemPrice.end() ? i.value("price", std::string())
                                                                               : pr->second}});
        }
        out.push_back(Json{{"category_id", id}, {"category_name", c.value("cuisine_name", std::string())},
                           {"category_item", items}});
    }
    return out;
}

// Also used for tax rates. "0" and "12.5" pass; "-1", "abc" and the empty text fail, the last two
// because the conversion itself reports failure.
bool isPrice(const std::string &text)
{
    bool ok = false;
    const double v = QString::fromStdString(text).toDouble(&ok);
    return ok && v >= 0;
}

// Returns a pointer into the list itself, so writing through it changes the stored entry. It must
// be used before the list grows or shrinks, as either can move the entries. The first match wins,
// and nullptr means none.
Json *findBy(Json &list, const char *key, const std::string &value)
{
    // The contains test has to come before e[key], which on a changeable object would add the
    // missing key with a null value. Values that are not text are passed over.
    for (Json &e : list)
        if (e.is_object() && e.contains(key) && e[key].is_string() && e[key].get<std::string>() == value) return &e;
    return nullptr;
}

// In each branch the checks come before the first change, so a refused request leaves the entries
// as they were. Keep that order when adding a branch.
std::optional<Reply> answerCatalogue(DemoShop &shop, const Request &req)
{
    const QString &e = req.endpoint;
    auto field = [&req](const char *key) { return demoField(req, QString::fromLatin1(key)); };

    // The shop has its catalogue: the demo data is never added twice.
    if (e == QLatin1String("test_add_demo_data")) return Reply::json(refused("msg", "Data is already available."));

    // --- categories -------------------------------------------------------------------
    if (e == QLatin1String("add_category") || e == QLatin1String("update_category")) {
        // Adding and updating share the name check; only after it do the two part.
        const std::string name = field("cuisine_name");
        if (name.empty()) return Reply::json(refused("msg", "Please enter the category name."));
        if (e == QLatin1String("add_category")) {
            // The id is stored as text because findBy and the delete loop compare texts; a number
            // here would make the category impossible to find again.
            shop.categories().push_back(Json{{"cuisine_id", std::to_string(book().nextCategoryId++)},
                                             {"cuisine_name", name}, {"cuisine_image", ""},
                                             {"item_pricing", field("item_pricing")}, {"tax_id", field("tax_id")},
                                             {"timing_group_id", ""}});
            return Reply::json(ok("msg", "Category added successfully"));
        }
        // The pointer leads into the shop's own list, so no write back is needed. The image and
        // timing group are left untouched.
        Json *c = findBy(shop.categories(), "cuisine_id", field("id"));
        if (!c) return Reply::json(refused("msg", "Category not found."));
        (*c)["cuisine_name"] = name;
        (*c)["item_pricing"] = field("item_pricing");
        (*c)["tax_id"] = field("tax_id");
        return Reply::json(ok("msg", "Category updated successfully"));
    }
    if (e == QLatin1String("delete_category")) {
        const std::string id = field("id");
        // This check has to come before the erase: items still naming a deleted category would
        // drop out of the online menu, which is built category by category.
        for (const Json &i : shop.items())
            if (i.value("cusineid", std::string()) == id)
                return Reply::json(refused("msg", "This category still has items; move or delete them first."));
        Json &list = shop.categories();
        for (auto it = list.begin(); it != list.end(); ++it)
            if (it->value("cuisine_id", std::string()) == id) {
                // Erasing invalidates the iterator, so the function returns at once instead of
                // going on with the loop.
                list.erase(it);
                return Reply::json(ok("msg", "Category deleted successfully"));
            }
        return Reply::json(refused("msg", "Category not found."));
    }

    // --- income and expense categories ------------------------------------------------------
    if (e == QLatin1String("get_cash_flow_category")) {
        // A till's cash entry asks for "1" (cash in) or "2" (cash out): the
        // active categories of that kind and those made without a kind.
        const std::string type = field("type");
        // Stored categories use words while the till sends digits: "1" becomes "income" and "2"
        // becomes "expense". Any other text is compared as it came.
        const std::string kind = type == "1" ? "income" : type == "2" ? "expense" : type;
        Json out = Json::array();
        for (const Json &c : ieCategories()) {
            const std::string of = c.value("type", std::string());
            // Without a type in the request the whole list goes out, inactive categories included.
            // With type "1", an active "income" category and an active one without a type pass,
            // but an "expense" one does not.
            if (kind.empty() || (c.value("status", std::string()) == "active" && (of.empty() || of == kind)))
                out.push_back(c);
        }
        return Reply::json(out);
    }
    if (e == QLatin1String("add_income_expense_category") || e == QLatin1String("update_income_expense_category")) {
        const std::string name = field("category_name");
        const std::string status = field("status");
        if (name.empty()) return Reply::json(refused("msg", "Please enter the category name."));
        // The exact spelling matters, since the list for the till compares the status with
        // "active".
        if (status != "active" && status != "inactive") return Reply::json(refused("msg", "Unknown status."));
        if (e == QLatin1String("add_income_expense_category")) {
            // No type is stored, so a category made here is offered for both cash in and cash out
            // while it is active.
            ieCategories().push_back(
                Json{{"id", std::to_string(book().nextIeId++)}, {"category_name", name}, {"status", status}});
            return Reply::json(ok("msg", "Category added successfully"));
        }
        // Only name and status change; a category that has a type keeps it and stays in the same
        // list of the till.
        Json *c = findBy(ieCategories(), "id", field("id"));
        if (!c) return Reply::json(refused("msg", "Category not found."));
        (*c)["category_name"] = name;
        (*c)["status"] = status;
        return Reply::json(ok("msg", "Category updated successfully"));
    }
    if (e == QLatin1String("delete_income_expense_category")) {
        Json &list = ieCategories();
        for (auto it = list.begin(); it != list.end(); ++it)
            if (it->value("id", std::string()) == field("id")) {
                list.erase(it);
                return Reply::json(ok("msg", "Category deleted successfully"));
            }
        return Reply::json(refused("msg", "Category not found."));
    }

    // --- taxes ----------------------------------------------------------------------------
    if (e == QLatin1String("add_taxes") || e == QLatin1String("update_taxes")) {
        const std::string name = field("name"), rate = field("percentage"), pricing = field("item_pricing");
        // The rate must be a number of zero or more, so "18" and "0" pass. It is then kept as the
        // text that was sent, not as a number.
        if (name.empty() || !isPrice(rate)) return Reply::json(refused("msg", "Please enter the tax name and rate."));
        if (pricing != "0" && pricing != "1") return Reply::json(refused("msg", "Please choose the item pricing."));
        if (e == QLatin1String("add_taxes")) {
            // Any tax type other than "cess", an empty one included, is stored as "gst".
            shop.taxes().push_back(Json{{"id", std::to_string(book().nextTaxId++)}, {"text", name}, {"value", rate},
                                        {"tax_amount", pricing},
                                        {"tax_type", field("tax_type") == "cess" ? "cess" : "gst"}});
            return Reply::json(ok("msg", "Tax added successfully"));
        }
        // The tax type is not part of an update: the entry keeps the one it has.
        Json *t = findBy(shop.taxes(), "id", field("id"));
        if (!t) return Reply::json(refused("msg", "Tax not found."));
        (*t)["text"] = name;
        (*t)["value"] = rate;
        (*t)["tax_amount"] = pricing;
        return Reply::json(ok("msg", "Tax updated successfully"));
    }

    // --- payment types --------------------------------------------------------------------------
    if (e == QLatin1String("add_payment_type") || e == QLatin1String("update_payment_type")) {
        const std::string name = field("pay_mode_type");
        if (name.empty()) return Reply::json(refused("msg", "Please enter the payment type."));
        // Upper and lower case count as the same, so "cash" clashes with "Cash". The id comparison
        // leaves out the entry being updated, which may thus keep its name or change only its
        // case.
        for (const Json &m : shop.paymentModes())
            if (QString::fromStdString(m.value("type", std::string())).compare(QString::fromStdString(name),
                                                                              Qt::CaseInsensitive) == 0 &&
                m.value("id", std::string()) != field("id"))
                return Reply::json(refused("msg", "This payment type already exists."));
        if (e == QLatin1String("add_payment_type")) {
            shop.paymentModes().push_back(Json{{"id", std::to_string(book().nextPaymentId++)}, {"type", name},
                                               {"is_rounding_on", "off"}, {"per_charge", "0"}, {"fc_wallet_type", ""}});
            return Reply::json(ok("msg", "Payment type added successfully"));
        }
        Json *m = findBy(shop.paymentModes(), "id", field("id"));
        if (!m) return Reply::json(refused("msg", "Payment type not found."));
        (*m)["type"] = name;
        return Reply::json(ok("msg", "Payment type updated successfully"));
    }
    if (e == QLatin1String("delete_payment_type")) {
        Json &list = shop.paymentModes();
        // The size is tested first, so the last payment type stays whatever its id. Id "1" is
        // refused even when others remain.
        if (list.size() <= 1) return Reply::json(refused("msg", "At least one payment type is needed."));
        if (field("id") == "1") return Reply::json(refused("msg", "Cash cannot be deleted."));
        for (auto it = list.begin(); it != list.end(); ++it)
            if (it->value("id", std::string()) == field("id")) {
                list.erase(it);
                return Reply::json(ok("msg", "Payment type deleted successfully"));
            }
        return Reply::json(refused("msg", "Payment type not found."));
    }

    // --- members ----------------------------------------------------------------------------------
    if (e == QLatin1String("get_waiters_and_drivers_list")) return Reply::json(members());
    if (e == QLatin1String("add_new_cashier")) {
        // The password serves only for the length check and is not put into the member's record,
        // so the member list never carries it.
        const std::string password = field("password"), role = field("role"), name = field("full_name");
        if (password.size() < 4) return Reply::json(refused("message", "The password needs at least 4 characters."));
        if (role != "Cashier" && role != "Driver") return Reply::json(refused("message", "Unknown role."));
        // The server gives a new member a user name of its own.
        const int id = book().nextMemberId++;
        // The user name is the first word of the full name in lower case plus the id: "Ravi Kumar"
        // with id 50 becomes "ravi50", and an empty name gives "member50". The number keeps
        // members with the same first name apart.
        const std::string user = (name.empty() ? std::string("member") : QString::fromStdString(name)
                                                                               .section(QLatin1Char(' '), 0, 0)
                                                                               .toLower()
                                                                               .toStdString()) +
                                 std::to_string(id);
        // The request names the role in words, but the list stores a cashier as "2", like the
        // members it starts with.
        members().push_back(Json{{"user_id", id}, {"user_name", user}, {"full_name", name}, {"kdk_show", "no"},
                                 {"allow_payment", "true"}, {"role", role == "Cashier" ? "2" : "Driver"}});
        std::fprintf(stderr, "demo outlet: member %s added (%s)\n", user.c_str(), role.c_str());
        return Reply::json(Json{{"success", 1}, {"message", "Member added successfully"}});
    }

    // --- decimal places ---------------------------------------------------------------------------
    if (e == QLatin1String("update_setting")) {
        // Compared and stored as text, so "2.0" or "02" is refused.
        const std::string value = field("decimal_value");
        if (value != "2" && value != "3") return Reply::json(refused("message", "Decimal places must be 2 or 3."));
        shop.decimalValue() = value;
        return Reply::json(Json{{"success", 1}, {"message", "Settings updated."}});
    }

    // --- online menu ----------------------------------------------------------------------------------
    if (e == QLatin1String("get_online_category_wise_items_status")) return Reply::json(onlineItems(shop));
    if (e == QLatin1String("get_online_variation_list")) return Reply::json(variations());
    if (e == QLatin1String("get_rest_status") || e == QLatin1String("werafoods_get_rest_status"))
        return Reply::json(platforms());
    if (e == QLatin1String("update_online_items_status") || e == QLatin1String("werafoods_update_online_items_status")) {
        // Two wordings are accepted and brought to one before storing: "enable" becomes "in_stock"
        // and "disable" becomes "out_of_stock". The online menu thus shows only the stock words.
        std::string status = field("status");
        if (status == "enable") status = "in_stock";
        if (status == "disable") status = "out_of_stock";
        if (status != "in_stock" && status != "out_of_stock") return Reply::json(refused("msg", "Unknown status."));
        // One request can change several items. "12,,15," gives the ids 12 and 15, because empty
        // parts are skipped; a lone comma leaves none and is refused.
        const QStringList ids = QString::fromStdString(field("item_id")).split(QLatin1Char(','), Qt::SkipEmptyParts);
        if (ids.isEmpty()) return Reply::json(refused("msg", "No item was chosen."));
        for (const QString &id : ids) {
            // This adds or overwrites the entry. Putting an item back in stock keeps an entry
            // saying so instead of removing it.
            book().itemStatus[id.toStdString()] = status;
            if (status == "out_of_stock" && !field("turn_on_time").empty())
                book().turnOnTime[id.toStdString()] = field("turn_on_time");
        }
        return Reply::json(ok("msg", "Item status updated"));
    }
    if (e == QLatin1String("update_online_variation_status") ||
        e == QLatin1String("werafoods_update_online_variation_status")) {
        Json *v = findBy(variations(), "preid", field("pref_id"));
        const std::string status = field("status");
        // One refusal covers both an unknown variation and an unknown status. Unlike the item
        // branch, "enable" and "disable" are not translated here. The pointer must be tested
        // before the writes below.
        if (!v || (status != "in_stock" && status != "out_of_stock"))
            return Reply::json(refused("msg", "Variation not found."));
        (*v)["online_stock_status"] = status;
        (*v)["status"] = status;
        return Reply::json(ok("msg", "Variation status updated"));
    }
    if (e == QLatin1String("update_rest_status")) {
        Json *p = findBy(platforms(), "kitchen", field("kitchen_name"));
        const std::string status = field("status");
        if (!p || (status != "enable" && status != "disable")) return Reply::json(refused("msg", "Platform not found."));
        (*p)["status"] = status;
        return Reply::json(ok("msg", "Platform status updated"));
    }
    if (e == QLatin1String("werafoods_update_rest_status")) {
        // The request lists every platform that is to be on, so those left out are switched off.
        // "1,3" enables the first and third and disables the second; an empty list disables all of
        // them.
        const QStringList on = QString::fromStdString(field("active_platform")).split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (Json &p : platforms())
            p["status"] = on.contains(QString::fromStdString(p.value("id", std::string()))) ? "enable" : "disable";
        return Reply::json(ok("msg", "Platform status updated"));
    }
    if (e == QLatin1String("update_online_items_price") || e == QLatin1String("werafoods_update_online_items_price")) {
        const std::string price = field("online_price");
        if (!isPrice(price)) return Reply::json(Json{{"success", 0}, {"message", "Please enter a valid price."}});
        // The item_id is taken as one key and not split at commas, unlike in the status request.
        // The shop's own price stays as it is.
        book().itemPrice[field("item_id")] = price;
        return Reply::json(Json{{"success", 1}, {"message", "Online price updated"}});
    }
    if (e == QLatin1String("update_online_variation_price")) {
        // A variation has no separate online price: the new one replaces its preprice, so the
        // earlier value is gone.
        Json *v = findBy(variations(), "preid", field("pref_id"));
        const std::string price = field("online_pref_price");
        if (!v) return Reply::json(Json{{"success", 0}, {"message", "Variation not found."}});
        if (!isPrice(price)) return Reply::json(Json{{"success", 0}, {"message", "Please enter a valid price."}});
        (*v)["preprice"] = price;
        return Reply::json(Json{{"success", 1}, {"message", "Online price updated"}});
    }
    // No value means the endpoint is not one of this area's, which differs from a reply with
    // success 0, where the request was recognised but turned down.
    return std::nullopt;
}

// Built at program start, this object passes on the address of answerCatalogue. That function sits
// in an unnamed namespace, so code elsewhere cannot call it by name and reaches it through this
// pointer.
const DemoArea area("catalogue", &answerCatalogue);

} // namespace
