// The demo shop's stock: the category-wise inventory list (the shop's goods
// with a stock figure, weighed vegetables kept in kilograms, rice that also
// comes by the box of 12), its suppliers and the locations that take stock
// requests, and the stock documents: stock in, purchase orders (received at
// once, or pending requests), the end-of-day count, consumption and
// reconcile; transfers to the brand's two other outlets, purchase returns
// with their debit note, the purchase orders dispatched to this outlet with
// their goods receipt, the cashier's price and stock changes; and the
// recipe (raw-material) stock of the cafe with its documents and the
// item-wise consumption of cafe drinks. Documents change the stock the next
// list shows; the stock is kept while the demo outlet runs.

#include "demo_areas.h"
#include "demo_inventory.h"
#include "demo_shop.h"

#include <QDate>
#include <QString>
#include <QStringList>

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
// The cap on items taken per category by build. Items beyond it are still in the catalogue set, so
// addStock can receive them, but they are not in the served list.
constexpr int kPerCategory = 8;

// A purchase order or stock request as the lists and the detail show it.
struct PurchaseOrder {
    std::string id;
    std::string number;
    // For an order made by purchaseOrder this is the status the request sent, kept as it came.
    std::string status;   // "1" pending, "5" dispatched, "2" partly received, "3" closed
    std::string supplier; // the supplier or location named
    std::string date;     // yyyy-MM-dd
    // Decides which actions apply: acceptPo needs it true, deleteRequestLine needs it false.
    // acceptPo also clears it after a partial receipt, so that order cannot be accepted a second
    // time.
    bool incoming = false; // dispatched to this outlet, to be accepted
    Json lines = Json::array(); // id, item_id, item_name, unit_name, order_qty, qty (dispatched), price
};

// All state of the item stock, filled by build and then changed by the documents. Recipe stock is
// kept apart in recipeStock.
struct StockBook {
    bool built = false;
    // A copy made in build whose actual_stock stays "0"; use it for names and units and take the
    // figure from stock.
    std::map<std::string, Json> itemById; // stock item id -> its list entry
    Json categories = Json::array();      // the list as served, stock filled in on each request
    // Its keys also define which items known accepts. Indexing with [] creates an entry, so an id
    // has to be checked before it is looked up that way.
    std::map<std::string, double> stock;  // by stock item id, in the purchased unit
    std::map<std::string, std::string> byProduct; // product number -> stock item id
    std::map<std::string, std::string> usedUnit;  // stock item id -> its used unit id (grams)
    // Entries are only added, and the next order number is derived from its size; taking one out
    // would make a number appear twice.
    std::vector<Json> orders;             // purchase orders and requests, as received
    std::set<std::string> catalogue;      // every item of the shop, for stock received at the counter
    std::vector<PurchaseOrder> pos;       // what the purchase order screens list
    // Shared by all orders, so a line id is unique across them and not just within its own order.
    int nextLineId = 501;
    // Raised before it is used, so the first goods receipt is G-12.
    int grnCount = 11;
    int debitNotes = 0;
    // Holds full copies of shop items, made at the first cashier action on an item, so later
    // actions build on earlier ones.
    std::map<std::string, Json> itemOverrides; // cashier changes by dish id
    // The source of purchasedIn; addStock is what writes it.
    std::vector<std::pair<QDate, double>> purchased; // stock received: its purchase date and what it cost
};

// Made on first use and kept until the program ends. It is empty until build has run, which is why
// the handlers that read it call build first.
StockBook &book()
{
    static StockBook b;
    return b;
}

// Lets callers compare ids without caring how the client typed them: 5 and "5" both give "5". A
// missing key, a null or a document that is no object gives empty text.
std::string text(const Json &o, const char *key)
{
    if (!o.is_object() || !o.contains(key)) return {};
    const Json &v = o[key];
    if (v.is_string()) return v.get<std::string>();
    if (v.is_null()) return {};
    return v.dump();
}

// Goes through text, so a number and its text form count alike. Anything that does not parse as a
// whole, such as "12 kg", gives 0 and not an error.
double number(const Json &o, const char *key)
{
    const QString t = QString::fromStdString(text(o, key));
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok ? v : 0;
}

// The one source of the box sizes, both for the list sent to the till and for inPurchasedUnit. The
// factor is in packets, so 2 boxes count as 24.
Json customUnits(int id)
{
    // Rice is bought by the box as well as by the packet.
    if (id != DemoShop::kBarcodeItem) return Json::array();
    return Json::array({Json{{"id", 1}, {"unit_name", "Box"}, {"unit_value", "12"}},
                        Json{{"id", 2}, {"unit_name", "Carton"}, {"unit_value", "24"}}});
}

// Year first with leading zeros, so poList can compare these dates as text.
std::string today()
{
    return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")).toStdString();
}

// Makes one order line and uses up a line id. The names come from the served items; for an item
// not among them they stay empty but the line is still made.
Json poLine(const std::string &itemId, const std::string &orderQty, const std::string &dispatched, double price)
{
    const auto found = book().itemById.find(itemId);
    const Json item = found != book().itemById.end() ? found->second : Json::object();
    const double qty = QString::fromStdString(orderQty).toDouble();
    return Json{{"id", std::to_string(book().nextLineId++)},
                {"item_id", itemId},
                {"item_name", text(item, "stock_item_name")},
                {"unit_id", text(item, "purchased_unit_id")},
                {"unit_name", text(item, "purchased_unit_name")},
                {"order_qty", orderQty},
                {"qty", dispatched},
                {"price", QString::number(price, 'f', 2).toStdString()},
                {"total", QString::number(price * qty, 'f', 2).toStdString()}};
}

// Two deliveries on their way from the warehouse and a supplier.
void seedDispatches()
{
    StockBook &b = book();
    std::vector<std::string> ids;
    for (const auto &[id, item] : b.itemById) ids.push_back(id);
    // Four different items are needed, one per line. With fewer, no deliveries are seeded at all.
    // The ids come in the map's text order, where "10" stands before "2".
    if (ids.size() < 4) return;
    PurchaseOrder a{"9001", "PO-9001", "5", "Central Warehouse", today(), true, Json::array()};
    a.lines.push_back(poLine(ids[0], "10", "10", 85));
    // The one seeded line that was sent short: 6 ordered, 5 dispatched. dispatchLines shows both
    // figures.
    a.lines.push_back(poLine(ids[1], "6", "5", 42.5));
    PurchaseOrder c{"9002", "PO-9002", "5", "Fresh Farms Pvt Ltd", today(), true, Json::array()};
    c.lines.push_back(poLine(ids[2], "24", "24", 18));
    c.lines.push_back(poLine(ids[3], "12", "12", 55));
    b.pos.push_back(std::move(a));
    b.pos.push_back(std::move(c));
}

void build(const DemoShop &shop)
{
    StockBook &b = book();
    // Handlers call this on every request; without the flag a second run would reset the stock and
    // list the categories twice.
    if (b.built) return;
    b.built = true;
    std::map<std::string, int> taken;
    std::map<std::string, Json> lists;
    // The lists map sorts by category id, so the order in which the shop names its categories has
    // to be remembered separately.
    std::vector<std::pair<std::string, std::string>> order; // category id, name
    for (const Json &item : shop.items()) {
        // Must come before the filter below, as goods received at the counter may be any item,
        // including drinks and those past the cap.
        b.catalogue.insert(text(item, "dishid"));
        const std::string cat = text(item, "cusineid");
        if (!stocked(cat) || taken[cat] >= kPerCategory) continue;
        if (!lists.count(cat)) {
            lists[cat] = Json::array();
            order.emplace_back(cat, text(item, "cusinenm"));
        }
        ++taken[cat];
        const std::string id = text(item, "dishid");
        // Feeds the starting stock and the box lookup. An id that does not start with a number
        // gives 0.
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
        // A placeholder: inventoryList writes the live figure over it in the copy it serves.
        s["actual_stock"] = "0";
        s["custom_units"] = customUnits(n);
        lists[cat].push_back(s);
        b.itemById[id] = s;
        // A made-up but repeatable starting figure: 12.5 to 18.5 for weighed goods, 20 to 64 for
        // the rest. Item 9 would start at 12.5 + 2 = 14.5 if weighed, else at 20 + 63 % 45 = 38.
        b.stock[id] = text(item, "sold_by") == "weight" ? 12.5 + n % 7 : double(20 + (n * 7) % 45);
        // Items without a product number are left out, otherwise a count line that names none
        // would match one of them in audit.
        if (!text(item, "prodct_no").empty()) b.byProduct[text(item, "prodct_no")] = id;
        // Entered just where the two units differ. An item sold in its purchased unit must not be
        // here, or inPurchasedUnit would divide its quantities by 1000.
        if (text(item, "used_unit_id") != text(item, "purchased_unit_id")) b.usedUnit[id] = text(item, "used_unit_id");
    }
    for (const auto &[cat, name] : order)
        b.categories.push_back(Json{{"cuisine_name", name}, {"cuisine_image", ""}, {"item_pricing", "1"},
                                    {"tax_id", ""}, {"inventory_item_data", lists[cat]}});
    // Has to follow the loop above, since the order lines take their items and names from
    // itemById.
    seedDispatches();
}

// Works on a copy of the categories and fills in the stock of the moment, with three decimals so
// that grams show: 14.25 becomes "14.250".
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
    // 250 in the used unit of a weighed item become 0.25. A line without unit_id is taken to be in
    // the purchased unit already.
    if (used != book().usedUnit.end() && text(line, "unit_id") == used->second) qty /= 1000.0;
    const std::string custom = text(line, "custom_unit_id");
    if (!custom.empty())
        for (const Json &u : customUnits(std::atoi(id.c_str())))
            if (text(u, "id") == custom) qty *= number(u, "unit_value");
    return qty;
}

// Known means there is a stock figure. An item beyond the served list becomes known once addStock
// has received it, because that creates its entry.
bool known(const std::string &id) { return book().stock.count(id) > 0; }

// Does not throw on bad JSON but gives a value that is no object, so handlers test is_object, or
// read through text, before going further.
Json body(const Request &req) { return Json::parse(req.body.toStdString(), nullptr, false); }

Json refused(const char *member, const char *message) { return Json{{member, 0}, {"message", message}}; }

// Shared by counter receipts and purchase orders. With received false it only checks the lines,
// which is how a pending request is validated without moving stock.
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
            // For a catalogue item without a figure yet, [] starts it at 0 and the quantity is
            // added to that.
            book().stock[id] += inPurchasedUnit(id, number(l, "stock"), l);
            double cost = number(l, "purchase_price_total");
            // Falls back to price per piece times the quantity as typed, without turning boxes
            // into packets: 2 boxes at 300 each cost 600.
            if (cost == 0) cost = number(l, "purchase_price_per_each") * number(l, "stock");
            QDate on = QDate::fromString(QString::fromStdString(text(l, "purchase_date")).left(10), Qt::ISODate);
            // A missing or unreadable date counts as today, so the cost still falls into some
            // day's purchases. Lines without a cost move stock but leave no purchase entry.
            if (!on.isValid()) on = QDate::currentDate();
            if (cost > 0) book().purchased.emplace_back(on, cost);
        }
    return Json{{"status", 200}, {"message", received ? "Stock added" : "Request sent"}};
}

// Checks who the order goes to, lets addStock check and perhaps book the lines, and only then
// records it. Status "3" means received at once and moves the stock; other statuses just list the
// order.
Json purchaseOrder(const Json &doc)
{
    const std::string status = text(doc, "status");
    const bool toSupplier = !text(doc, "supplier_id").empty();
    const bool toOutlet = !text(doc, "send_to_outlet_id").empty();
    if (!toSupplier && !toOutlet) return Json{{"status", 400}, {"message", "The order names no supplier or location."}};
    Json reply = addStock(doc, status == "3");
    if (reply.value("status", 0) == 200) {
        Json kept = doc;
        // Numbered before the push and the id below after it, so both carry the same figure: the
        // first order is "PO-1001" with id 1000 + 1 = "1001".
        kept["purchase_order_no"] = "PO-" + std::to_string(1001 + book().orders.size());
        book().orders.push_back(std::move(kept));
        reply["purchase_order_no"] = book().orders.back()["purchase_order_no"];
        const Json &o = book().orders.back();
        // If both a supplier and an outlet are named, the supplier is shown. The false is
        // incoming: an order made here cannot be accepted, but while its status is "1" its lines
        // can be deleted.
        PurchaseOrder po{std::to_string(1000 + book().orders.size()), text(o, "purchase_order_no"), status,
                         toSupplier ? "Supplier " + text(doc, "supplier_id") : "Central Warehouse", today(), false,
                         Json::array()};
        // These lines start with nothing dispatched and no price, so their total is 0.00.
        for (const Json &l : doc["stock_update"]) po.lines.push_back(poLine(text(l, "stock_item_id"), text(l, "stock"),
                                                                          "0", 0));
        book().pos.push_back(std::move(po));
    }
    return reply;
}

Json audit(const Json &doc)
{
    if (!doc.is_object() || !doc.contains("physical_stock") || !doc["physical_stock"].is_array())
        return refused("success", "The count has no lines.");
    // The counts are gathered first and written after the loop, so an unknown item halfway down
    // leaves the whole stock as it was.
    std::vector<std::pair<std::string, double>> counts;
    for (const Json &l : doc["physical_stock"]) {
        std::string id = text(l, "stock_item_id");
        const auto p = book().byProduct.find(text(l, "product_no"));
        // A product number that is found beats the stock_item_id of the line; the id is used when
        // there is none or it is not known.
        if (p != book().byProduct.end()) id = p->second;
        if (!known(id)) return refused("success", "An item is not known.");
        counts.emplace_back(id, number(l, "stock"));
    }
    // A count replaces the figure, it does not add to it. The number is taken as sent, without
    // unit conversion, and if an item is listed twice the last line holds.
    for (const auto &[id, qty] : counts) book().stock[id] = qty;
    return Json{{"success", 1}, {"message", "Stock count saved"}};
}

Json consumption(const Json &doc)
{
    if (!doc.is_object() || !doc.contains("damage_minus_stock") || !doc["damage_minus_stock"].is_array())
        return refused("success", "The document has no lines.");
    // A separate pass for the check, so that a refusal comes before any stock has been taken off.
    for (const Json &l : doc["damage_minus_stock"])
        if (!known(text(l, "stock_item_id"))) return refused("success", "An item is not known.");
    for (const Json &l : doc["damage_minus_stock"]) {
        const std::string id = text(l, "stock_item_id");
        // The quantity may be in the used unit or a custom one: 500 g of a weighed item take 0.5
        // off a stock kept in kilograms.
        book().stock[id] -= inPurchasedUnit(id, number(l, "minus_stock"), l);
    }
    return Json{{"success", 1}, {"message", "Stock updated"}};
}

Json reconcile(const Json &doc)
{
    if (!doc.is_object() || !doc.contains("reconcile_stock") || !doc["reconcile_stock"].is_array())
        return Json{{"status", 400}, {"message", "The document has no lines."}};
    // Each line needs its own comment; one line without it refuses the whole document before
    // anything is set.
    for (const Json &l : doc["reconcile_stock"])
        if (!known(text(l, "stock_item_id")) || text(l, "comment").empty())
            return Json{{"status", 400}, {"message", "Every line needs a known item and a comment."}};
    for (const Json &l : doc["reconcile_stock"]) {
        const std::string id = text(l, "stock_item_id");
        // Sets the stock to the stated figure, after conversion: 1500 g make it 1.5 whatever it
        // was. This differs from consumption, which subtracts.
        book().stock[id] = inPurchasedUnit(id, number(l, "stock"), l);
    }
    return Json{{"status", 200}, {"message", "Stock reconciled"}};
}


// --- transfers -------------------------------------------------------------------

Json otherOutlets()
{
    // One place for the shape of an outlet entry. The ids given below are also what knownOutlet
    // accepts, so a new outlet becomes a valid transfer target just by being listed.
    auto outlet = [](const char *id, const char *name, const char *address) {
        return Json{{"id", id},          {"rest_unique_id", std::string("demo-") + id},
                    {"name", name},      {"address", address},
                    {"phno", ""},        {"logo", ""},
                    {"email", ""},       {"total_sales_amount", "0"},
                    {"username", ""},    {"stock_expiry_module", "off"}};
    };
    return Json::array({outlet("102", "Demo Mart Indiranagar", "100 Feet Road, Bengaluru"),
                        outlet("103", "Demo Mart Koramangala", "80 Feet Road, Bengaluru")});
}

bool knownOutlet(const std::string &id)
{
    for (const Json &o : otherOutlets())
        if (text(o, "id") == id) return true;
    return false;
}

// Taken from the served categories, so goods that were merely received at the counter are not
// offered. It carries no stock figure; transfer checks that itself.
Json transferItems()
{
    Json list = Json::array();
    for (const Json &c : book().categories)
        for (const Json &s : c["inventory_item_data"])
            list.push_back(Json{{"item_id", text(s, "stock_item_id")},
                                {"item_name", text(s, "stock_item_name")},
                                {"sold_by", text(s, "sold_by")},
                                {"purchased_unit_id", text(s, "purchased_unit_id")},
                                {"used_unit_id", text(s, "used_unit_id")},
                                {"purchased_unit_name", text(s, "purchased_unit_name")},
                                {"used_unit_name", text(s, "used_unit_name")},
                                {"stock_expiry_module", text(s, "stock_expiry_module")},
                                {"barcode_no", text(s, "barcode_no")}});
    return list;
}

// The batches are not stored but split from the stock of the moment, so the two always add up to
// it: 14.5 gives 7 and 7.5.
Json batches(const std::string &itemId)
{
    if (!known(itemId)) return Json::array();
    const double stock = book().stock[itemId];
    return Json::array({Json{{"id", "71"}, {"batch_no", "B" + itemId + "-01"},
                             {"quantity", QString::number(std::floor(stock / 2)).toStdString()}},
                        Json{{"id", "72"}, {"batch_no", "B" + itemId + "-02"},
                             {"quantity", QString::number(stock - std::floor(stock / 2)).toStdString()}}});
}

// A transfer moves stock out of this outlet; the other outlets keep no book here.
Json transfer(const Json &doc, std::map<std::string, double> &stock, bool (*isKnown)(const std::string &),
              double (*inUnit)(const std::string &, double, const Json &))
{
    // Serves both item and recipe stock: the caller passes the stock map, the test for a known id
    // and the unit conversion that belong together. The checks from here to the end of the first
    // loop all come before any change.
    if (!doc.is_object() || !doc.contains("transfer_stock") || !doc["transfer_stock"].is_array() ||
        doc["transfer_stock"].empty())
        return Json{{"status", 400}, {"message", "The transfer has no lines."}};
    if (!knownOutlet(text(doc, "transfer_to_outlet")))
        return Json{{"status", 400}, {"message", "The receiving outlet is not known."}};
    if (text(doc, "comment").empty()) return Json{{"status", 400}, {"message", "A transfer needs a comment."}};
    for (const Json &l : doc["transfer_stock"]) {
        const std::string id = text(l, "stock_item_id");
        // Has to stand before stock[id] below. For item stock, known looks for a key in that same
        // map, and [] would create one for a mistyped id.
        if (!isKnown(id)) return Json{{"status", 400}, {"message", "An item is not known."}};
        // The small margin lets a transfer of the whole stock pass when dividing grams by 1000
        // leaves a tiny rounding difference.
        if (inUnit(id, number(l, "stock"), l) > stock[id] + 1e-9)
            return Json{{"status", 400}, {"message", "Not enough stock to transfer."}};
    }
    for (const Json &l : doc["transfer_stock"]) {
        const std::string id = text(l, "stock_item_id");
        stock[id] -= inUnit(id, number(l, "stock"), l);
    }
    return Json{{"status", 200}, {"message", "Stock transferred"}};
}

// --- purchase returns ---------------------------------------------------------------

Json purchaseReturn(const Request &req)
{
    const std::string supplier = demoField(req, QStringLiteral("supplier_id"));
    // Unlike the stock documents, a return comes as form fields, with its lines as JSON text
    // inside one of them. Bad JSON is no array and is refused below.
    const Json items = Json::parse(demoField(req, QStringLiteral("items_json")), nullptr, false);
    if (supplier.empty()) return refused("success", "Choose a supplier.");
    if (!items.is_array() || items.empty()) return refused("success", "The return has no items.");
    for (const Json &l : items) {
        const std::string id = text(l, "dish_id");
        // An item without a stock figure is skipped and does not stop the return; the debit note
        // is issued all the same. The quantity is taken in the purchased unit.
        if (known(id)) book().stock[id] -= number(l, "qty");
    }
    // Uses the counter before raising it, so the first note is DN-2401. Refused returns do not get
    // this far and use up no number.
    const std::string no = "DN-" + std::to_string(2401 + book().debitNotes++);
    return Json{{"success", 1}, {"message", "Purchase return saved"}, {"debit_note_no", no}};
}

// --- purchase orders -----------------------------------------------------------------

PurchaseOrder *findPo(const std::string &id)
{
    for (PurchaseOrder &p : book().pos)
        if (p.id == id) return &p;
    return nullptr;
}

Json poSummary(const PurchaseOrder &p)
{
    return Json{{"id", p.id}, {"purchase_order_no", p.number}, {"status", p.status},
                {"date_time", p.date + " 10:30:00"}};
}

Json poList(const Request &req)
{
    const std::string status = demoField(req, QStringLiteral("status"));
    const std::string from = demoField(req, QStringLiteral("startdate"));
    const std::string to = demoField(req, QStringLiteral("enddate"));
    Json list = Json::array();
    for (const PurchaseOrder &p : book().pos) {
        // The status must be "all" or match exactly. The date bounds are both inclusive, and an
        // empty one leaves that end open.
        if (status != "all" && p.status != status) continue;
        if (!from.empty() && p.date < from) continue;
        if (!to.empty() && p.date > to) continue;
        list.push_back(poSummary(p));
    }
    return list;
}

Json poDetail(const PurchaseOrder &p)
{
    Json details = Json::array();
    for (const Json &l : p.lines)
        details.push_back(Json{{"id", l["id"]},
                               {"item_id", l["item_id"]},
                               {"item_name", l["item_name"]},
                               {"unit_id", l["unit_id"]},
                               {"unit_name", l["unit_name"]},
                               {"order_qty", l["order_qty"]},
                               {"price", l["price"]},
                               {"total", l["total"]}});
    // The same condition acceptPo tests; change them together, or the till would offer a button
    // whose request is refused.
    const bool acceptable = p.incoming && (p.status == "5" || p.status == "2");
    return Json{{"id", p.id},
                {"purchase_order_no", p.number},
                {"date_time", p.date + " 10:30:00"},
                {"status", p.status},
                {"show_accept_btn", acceptable ? "yes" : "no"},
                {"supplier_name", p.supplier},
                {"order_date", p.date},
                {"purchase_details", details}};
}

Json dispatchLines(const PurchaseOrder &p)
{
    Json list = Json::array();
    for (const Json &l : p.lines) {
        Json d = l;
        // Gives the ordered quantity a second name next to qty, the dispatched one. For the short
        // line of PO-9001 that is main_qty 6 and qty 5.
        d["main_qty"] = l["order_qty"];
        list.push_back(d);
    }
    return list;
}

// Books a delivery into stock. It takes dispatched orders alone, raises the stock by the accepted
// quantities and sets the status from the rejected ones.
Json acceptPo(const Json &doc)
{
    PurchaseOrder *p = findPo(text(doc, "purchase_order_id"));
    if (!p || !p->incoming || (p->status != "5" && p->status != "2"))
        return refused("success", "This order cannot be accepted.");
    if (!doc.contains("stock_dispatch") || !doc["stock_dispatch"].is_array() || doc["stock_dispatch"].empty())
        return refused("success", "Nothing was accepted.");
    bool all = true;
    for (const Json &a : doc["stock_dispatch"]) {
        const double accepted = number(a, "accepted_qty");
        if (accepted < 0 || number(a, "rejected_qty") < 0) return refused("success", "A quantity is not valid.");
        const std::string id = text(a, "item_id");
        // Accepted quantities count in the purchased unit, with no conversion. A rejected quantity
        // does not touch the stock, it only affects the status below.
        if (known(id)) book().stock[id] += accepted;
        if (number(a, "rejected_qty") > 0) all = false;
    }
    // One rejected quantity above zero is enough for "2", partly received: 5 accepted and 1
    // rejected add 5 and end in "2". With none rejected the order is closed as "3".
    p->status = all ? "3" : "2";
    if (!all) p->incoming = false; // the rest is taken up with the supplier
    return Json{{"success", 1}, {"message", "Goods received"}, {"grn_no", "G-" + std::to_string(++book().grnCount)}};
}

Json deleteRequestLine(const Request &req)
{
    PurchaseOrder *p = findPo(demoField(req, QStringLiteral("purchase_order_id")));
    const std::string line = demoField(req, QStringLiteral("purchase_detail_id"));
    // Just requests made here that still wait can be changed; orders on their way or already
    // received are refused.
    if (!p || p->incoming || p->status != "1") return refused("success", "This request cannot be changed.");
    Json kept = Json::array();
    for (const Json &l : p->lines)
        if (text(l, "id") != line) kept.push_back(l);
    // The line was not found if nothing was left out of the copy, so the comparison of sizes
    // replaces a separate search.
    if (kept.size() == p->lines.size()) return refused("success", "The line is not on the request.");
    p->lines = kept;
    if (p->lines.empty())
        for (auto it = book().pos.begin(); it != book().pos.end(); ++it)
            if (&*it == p) {
                // Removing the last line removes the request. After erase both p and the iterator
                // are invalid, so the loop has to end here and p must not be used below.
                book().pos.erase(it);
                break;
            }
    return Json{{"success", 1}, {"message", "Deleted"}};
}

// --- the item stock list and the cashier's changes -------------------------------------

Json itemStockList()
{
    Json list = Json::array();
    for (const Json &c : inventoryList())
        for (const Json &s : c["inventory_item_data"]) list.push_back(s);
    return list;
}

Json cashierAction(const DemoShop &shop, const Request &req)
{
    const std::string id = demoField(req, QStringLiteral("item_id"));
    const std::string action = demoField(req, QStringLiteral("action"));
    const Json *found = nullptr;
    for (const Json &item : shop.items())
        if (text(item, "dishid") == id) found = &item;
    if (!found) return refused("success", "The item is not known.");
    // emplace leaves an existing entry alone, so a price set earlier survives when stock is added
    // later. The shop's own item is copied at the first action and not changed.
    Json &item = book().itemOverrides.emplace(id, *found).first->second;
    if (action == "price_update") {
        const double price = QString::fromStdString(demoField(req, QStringLiteral("price"))).toDouble();
        // Written as "not above zero" so that a value that is no number is refused along with zero
        // and negatives. Unreadable text has already become 0.
        if (!(price > 0)) return refused("success", "Enter a price above zero.");
        const std::string p = QString::number(price, 'f', 2).toStdString();
        item["price"] = p;
        item["price_without_tax"] = p;
    } else if (action == "stock_add") {
        const double add = QString::fromStdString(demoField(req, QStringLiteral("stock"))).toDouble();
        if (!(add > 0)) return refused("success", "Enter the stock to add.");
        // Two figures are raised: in_stock in the cashier's copy, which goes back in the reply,
        // and the book's stock, which the inventory lists show. Goods not kept in stock, such as
        // drinks, get the first alone.
        item["in_stock"] = QString::number(number(item, "in_stock") + add).toStdString();
        if (known(id)) book().stock[id] += add;
    } else {
        return refused("success", "The cashier may not do that.");
    }
    return Json{{"success", 1}, {"message", "Item updated"}, {"item_data", item}};
}

// --- recipe stock ---------------------------------------------------------------------

struct Recipe {
    // Where the purchased and the used unit have the same id there is just one unit, and perUsed
    // is 1.
    const char *id, *name, *purchasedId, *purchasedName, *usedId, *usedName;
    double price, perUsed; // price per purchased unit, used units per purchased unit
};
const std::vector<Recipe> &recipes()
{
    static const std::vector<Recipe> r{
        {"301", "Tea Leaves", "2", "KILOGRAM", "3", "GRAM", 420, 1000},
        {"302", "Full Cream Milk", "4", "LITRE", "5", "ML", 62, 1000},
        {"303", "Sugar", "2", "KILOGRAM", "3", "GRAM", 44, 1000},
        {"304", "Coffee Powder", "2", "KILOGRAM", "3", "GRAM", 900, 1000},
        {"305", "Paper Cup 150ml", "1", "pcs", "1", "pcs", 1.2, 1},
        {"306", "Bread Loaf", "1", "pcs", "1", "pcs", 40, 1},
    };
    return r;
}

// Keyed by the ids in recipes and kept in the purchased unit, so 4.5 for tea means kilograms. A
// new recipe entry without a figure here would start at 0. It fills itself on first use, so the
// recipe requests need no build.
std::map<std::string, double> &recipeStock()
{
    static std::map<std::string, double> s{{"301", 4.5}, {"302", 18}, {"303", 12}, {"304", 2.25}, {"305", 350},
                                           {"306", 14}};
    return s;
}

// Points into a constant static list, so the result stays valid for good; null for an unknown id.
const Recipe *recipe(const std::string &id)
{
    for (const Recipe &r : recipes())
        if (id == r.id) return &r;
    return nullptr;
}

bool knownRecipe(const std::string &id) { return recipe(id) != nullptr; }

// Has the same parameters as inPurchasedUnit so that transfer can take either. 250 g of sugar
// become 250 / 1000 = 0.25; cups, with one unit for both, pass unchanged.
double recipeInPurchased(const std::string &id, double qty, const Json &line)
{
    const Recipe *r = recipe(id);
    if (r && text(line, "unit_id") == r->usedId && std::string(r->usedId) != r->purchasedId) qty /= r->perUsed;
    return qty;
}

Json recipeList()
{
    Json list = Json::array();
    for (const Recipe &r : recipes()) {
        const std::string stock = QString::number(recipeStock()[r.id], 'f', 3).toStdString();
        Json custom = Json::array();
        // The sleeve's id and size are repeated in recipeLineQty, so a change here needs the same
        // change there.
        if (std::string(r.id) == "305")
            custom.push_back(Json{{"id", 9}, {"unit_name", "Sleeve"}, {"unit_value", "50"}});
        list.push_back(Json{{"recipe_item_id", r.id},
                            {"recipe_item_name", r.name},
                            {"purchased_unit_id", r.purchasedId},
                            {"purchased_unit_name", r.purchasedName},
                            {"used_unit_id", r.usedId},
                            {"used_unit_name", r.usedName},
                            {"in_stock", stock},
                            {"actual_stock", stock},
                            {"price", QString::number(r.price, 'f', 2).toStdString()},
                            {"custom_units", custom}});
    }
    return list;
}

// The key is a parameter because a purchase calls the quantity "quantity" and a consumption
// "minus_stock".
double recipeLineQty(const std::string &id, const Json &line, const char *qtyKey)
{
    double qty = recipeInPurchased(id, number(line, qtyKey), line);
    const std::string custom = text(line, "custom_unit_id");
    // Three sleeves count as 150 cups. The test looks at the unit id alone, which works as long as
    // no other recipe item is given a custom unit numbered 9.
    if (custom == "9") qty *= 50;
    return qty;
}

Json recipePurchase(const Json &doc, bool order)
{
    // The two endpoints put their result under different keys, "status" for an order and "success"
    // for a purchase, though both use 200 and 400 as values.
    const char *ok = order ? "status" : "success";
    if (!doc.is_object() || !doc.contains("recipe_stock_purchase") || !doc["recipe_stock_purchase"].is_array() ||
        doc["recipe_stock_purchase"].empty())
        return Json{{ok, 400}, {"message", "The document has no lines."}};
    // Checks all lines before any is added, so an unknown id cannot leave half a purchase in
    // stock.
    for (const Json &l : doc["recipe_stock_purchase"])
        if (!knownRecipe(text(l, "recipe_item_id"))) return Json{{ok, 400}, {"message", "A recipe item is not known."}};
    if (order && text(doc, "supplier_id").empty() && text(doc, "send_to_outlet_id").empty())
        return Json{{ok, 400}, {"message", "The order names no supplier or location."}};
    // A purchase, or an order received at once, adds stock; a request ("1") waits.
    if (!order || text(doc, "status") == "3")
        for (const Json &l : doc["recipe_stock_purchase"]) {
            const std::string id = text(l, "recipe_item_id");
            recipeStock()[id] += recipeLineQty(id, l, "quantity");
        }
    return Json{{ok, 200}, {"message", order ? "Order saved" : "Recipe stock added"}};
}

Json recipeConsumption(const Json &doc)
{
    if (!doc.is_object() || !doc.contains("damage_minus_recipe_stock") || !doc["damage_minus_recipe_stock"].is_array())
        return refused("success", "The document has no lines.");
    // A full pass over the ids comes first; the stock is lowered in the second loop, once no line
    // can be refused any more.
    for (const Json &l : doc["damage_minus_recipe_stock"])
        if (!knownRecipe(text(l, "recipe_item_id"))) return refused("success", "A recipe item is not known.");
    for (const Json &l : doc["damage_minus_recipe_stock"]) {
        const std::string id = text(l, "recipe_item_id");
        recipeStock()[id] -= recipeLineQty(id, l, "minus_stock");
    }
    return Json{{"success", 1}, {"message", "Recipe stock updated"}};
}

Json recipeReconcile(const Json &doc)
{
    if (!doc.is_object() || !doc.contains("reconcile_stock") || !doc["reconcile_stock"].is_array())
        return Json{{"status", 400}, {"message", "The document has no lines."}};
    // The recipe's id arrives as stock_item_id in this document, as in a transfer, and not as
    // recipe_item_id.
    for (const Json &l : doc["reconcile_stock"])
        if (!knownRecipe(text(l, "stock_item_id")) || text(l, "comment").empty())
            return Json{{"status", 400}, {"message", "Every line needs a known recipe item and a comment."}};
    for (const Json &l : doc["reconcile_stock"]) {
        const std::string id = text(l, "stock_item_id");
        // Sets the figure instead of adding to it: 2250 g of coffee powder make it 2.25, whatever
        // it was.
        recipeStock()[id] = recipeInPurchased(id, number(l, "stock"), l);
    }
    return Json{{"status", 200}, {"message", "Recipe stock reconciled"}};
}

Json recipeTransferItems()
{
    Json list = Json::array();
    // sold_by is derived from the units: two different ones mean "weight", a single one "each". So
    // tea and milk are weighed, cups and bread are counted.
    for (const Recipe &r : recipes())
        list.push_back(Json{{"item_id", r.id},
                            {"item_name", r.name},
                            {"sold_by", std::string(r.usedId) != r.purchasedId ? "weight" : "each"},
                            {"purchased_unit_id", r.purchasedId},
                            {"used_unit_id", r.usedId},
                            {"purchased_unit_name", r.purchasedName},
                            {"used_unit_name", r.usedName},
                            {"stock_expiry_module", "off"},
                            {"barcode_no", ""}});
    return list;
}

// The cafe's drinks and snacks, whose recipes use the raw materials.
Json consumptionItems(const DemoShop &shop)
{
    Json list = Json::array();
    for (const Json &item : shop.items()) {
        const std::string cat = text(item, "cusineid");
        // Category "7" is one that build keeps out of the item stock, so these drinks use up raw
        // materials instead of having a figure of their own.
        if (cat == "7" || text(item, "dishid") == std::to_string(DemoShop::kWeighedItem)) list.push_back(item);
        // Checked after each item, so the list stops at exactly 24. itemConsumption searches this
        // same list, which means an item past the limit cannot be booked.
        if (list.size() >= 24) break;
    }
    return list;
}

Json itemConsumption(const DemoShop &shop, const Request &req)
{
    const std::string id = demoField(req, QStringLiteral("item_id"));
    bool ok = false;
    const double qty = QString::fromStdString(demoField(req, QStringLiteral("qty"))).toDouble(&ok);
    bool found = false;
    for (const Json &item : consumptionItems(shop))
        if (text(item, "dishid") == id) found = true;
    if (!found) return refused("success", "The item has no recipe.");
    // ok is false when the quantity is missing or not a number, which is refused; a plain zero
    // passes and changes nothing.
    if (!ok || qty < 0) return refused("success", "Enter the quantity made.");
    if (demoField(req, QStringLiteral("stock_comment")).empty()) return refused("success", "Add a comment.");
    // One cup: 5 g of tea, 100 ml of milk, 10 g of sugar and a cup.
    recipeStock()["301"] -= qty * 0.005;
    // The quantities are in purchased units, litres and kilograms. Ten cups take 0.05 of tea, 1 of
    // milk, 0.1 of sugar and 10 cups, and the same amounts are booked whichever item of the list
    // was made.
    recipeStock()["302"] -= qty * 0.1;
    recipeStock()["303"] -= qty * 0.01;
    recipeStock()["305"] -= qty;
    return Json{{"success", 1}, {"message", "Consumption booked"}};
}

// Picks the handler by endpoint. Branches that read the book call build first, as any of them may
// be the first request; the fixed lists and the recipe branches do without it. An endpoint not
// named here gives nullopt.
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
        // The true marks the goods as received, so the stock moves at once; purchaseOrder passes
        // this on from the order's status.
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
    if (e == QLatin1String("get_outlet_for_item_stock_transfer") ||
        e == QLatin1String("get_outlet_for_recipe_stock_transfer"))
        return Reply::json(otherOutlets());
    if (e == QLatin1String("get_transfer_item")) {
        build(shop);
        if (!knownOutlet(demoField(req, QStringLiteral("transfer_to_outlet"))))
            return Reply::json(Json{{"success", 0}, {"message", "The receiving outlet is not known."}});
        return Reply::json(transferItems());
    }
    if (e == QLatin1String("get_item_wise_batch_list")) {
        build(shop);
        return Reply::json(batches(demoField(req, QStringLiteral("item_id"))));
    }
    if (e == QLatin1String("transfer_item_stock")) {
        build(shop);
        // The stock map goes in by reference and is changed in place. It must be passed with its
        // own two functions; the recipe transfer below does the same with the recipe set.
        return Reply::json(transfer(body(req), book().stock, &known, &inPurchasedUnit));
    }
    if (e == QLatin1String("create_purchase_return")) {
        build(shop);
        return Reply::json(purchaseReturn(req));
    }
    if (e == QLatin1String("po_list")) {
        build(shop);
        return Reply::json(poList(req));
    }
    if (e == QLatin1String("po_detail")) {
        build(shop);
        const PurchaseOrder *p = findPo(demoField(req, QStringLiteral("purchase_order_id")));
        return Reply::json(p ? poDetail(*p) : refused("success", "The order is not known."));
    }
    if (e == QLatin1String("po_dispatch_data")) {
        build(shop);
        const PurchaseOrder *p = findPo(demoField(req, QStringLiteral("purchase_order_id")));
        // On success the reply is a bare array of lines, on an unknown order an object with
        // success 0.
        return Reply::json(p ? dispatchLines(*p) : refused("success", "The order is not known."));
    }
    if (e == QLatin1String("accept_po_items")) {
        build(shop);
        return Reply::json(acceptPo(body(req)));
    }
    if (e == QLatin1String("stock_request_delete")) {
        build(shop);
        return Reply::json(deleteRequestLine(req));
    }
    if (e == QLatin1String("get_inventory_item")) {
        build(shop);
        return Reply::json(itemStockList());
    }
    if (e == QLatin1String("cashier_action")) {
        build(shop);
        return Reply::json(cashierAction(shop, req));
    }
    if (e == QLatin1String("get_recipe_item")) return Reply::json(recipeList());
    // The flag is what tells the two recipe endpoints apart: false books a purchase at once, true
    // needs a supplier or location and adds stock only with status "3".
    if (e == QLatin1String("purchase_recipe_item")) return Reply::json(recipePurchase(body(req), false));
    if (e == QLatin1String("add_recipe_purchase_order")) return Reply::json(recipePurchase(body(req), true));
    if (e == QLatin1String("damage_minus_recipe_stock")) return Reply::json(recipeConsumption(body(req)));
    if (e == QLatin1String("reconcile_recipe_stock")) return Reply::json(recipeReconcile(body(req)));
    if (e == QLatin1String("get_transfer_recipe_item")) return Reply::json(recipeTransferItems());
    if (e == QLatin1String("transfer_recipe_stock"))
        return Reply::json(transfer(body(req), recipeStock(), &knownRecipe, &recipeInPurchased));
    if (e == QLatin1String("get_item_list_for_recipe_consumption")) return Reply::json(consumptionItems(shop));
    if (e == QLatin1String("item_wise_recipe_consumption")) return Reply::json(itemConsumption(shop, req));
    return std::nullopt;
}

// The one place that hands answer on; without this object none of the endpoints above would be
// reached through it.
const DemoArea area("inventory", &answer);

} // namespace

namespace demoInventory {

// Both days count. The sum covers what addStock recorded, that is counter receipts and orders
// received at once; goods taken in by acceptPo and recipe purchases leave no entry there. Before
// any receipt it is 0.
double purchasedIn(const QDate &start, const QDate &end)
{
    double total = 0;
    for (const auto &[on, cost] : book().purchased)
        if (on >= start && on <= end) total += cost;
    return total;
}

} // namespace demoInventory
