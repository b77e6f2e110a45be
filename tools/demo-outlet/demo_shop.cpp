/*
 * Plays the server of a small outlet: handle picks the answer by the request's endpoint and passes
 * what it does not know to the registered demo areas. The constructor loads the stored settings
 * and builds the categories, payment modes, taxes and sample catalogue in memory; orders and the
 * till day are kept through m_orders and m_till. Every item is priced by setPricing, and an item
 * added or changed later goes through applyFields and gets a new stamp. The downloads are served
 * from ready-made texts, so each change to m_items must be followed by a new dump. Picture and
 * kiosk links appear only once setBaseUrl has run.
 */
#include "demo_shop.h"
#include "demo_tillsales.h"
#include "data_file.h"
#include "demo_areas.h"
#include "demo_customers.h"
#include "demo_loyalty.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <span>
#include <stdexcept>

namespace {

using Json = DemoShop::Json;

// A row of the sample catalogue. Tax rate and pricing apply to the sample items of the category,
// and buildCatalogue makes the names of the filler items from the goods.
struct Category {
    int id;
    const char *name;
    int gst;        // percent
    bool inclusive; // prices include the tax
    std::array<const char *, 6> goods;
};

// The dozen categories. Fillers of the catalogue cycle through them.
const Category kCategories[] = {
    {1, "Grocery", 5, true, {"Basmati Rice", "Toor Dal", "Wheat Atta", "Sugar", "Sunflower Oil", "Rock Salt"}},
    {2, "Fruits & Vegetables", 5, true, {"Tomato", "Onion", "Potato", "Banana", "Apple", "Carrot"}},
    {3, "Apparel", 12, true, {"Cotton T-Shirt", "Denim Shorts", "Cotton Socks", "Cap", "Scarf", "Kurta"}},
    {4, "Dairy", 5, false, {"Toned Milk", "Paneer", "Curd", "Butter", "Cheese Slices", "Ghee"}},
    {5, "Bakery", 12, false, {"White Bread", "Brown Bread", "Rusk", "Cookies", "Muffin", "Bun"}},
    {6, "Beverages", 12, true, {"Orange Juice", "Cola", "Mineral Water", "Green Tea", "Coffee Powder", "Soda"}},
    {7, "Cafe", 5, true, {"Masala Chai", "Filter Coffee", "Cold Coffee", "Lemon Tea", "Hot Chocolate", "Lassi"}},
    {8, "Combos", 5, true, {"Breakfast Combo", "Snack Combo", "Tea Time Combo", "Lunch Combo", "Party Combo", "Kids Combo"}},
    {9, "Personal Care", 18, true, {"Shampoo", "Soap", "Toothpaste", "Face Wash", "Hair Oil", "Body Lotion"}},
    {10, "Household", 18, false, {"Detergent", "Dish Wash Bar", "Floor Cleaner", "Garbage Bags", "Scrub Pad", "Room Freshener"}},
    {11, "Snacks", 12, false, {"Potato Chips", "Namkeen", "Peanuts", "Popcorn", "Chocolate Bar", "Biscuits"}},
    {12, "Stationery", 18, false, {"Notebook", "Ball Pen", "Pencil Box", "Glue Stick", "Stapler", "Marker"}},
};

// The id is used as a position, so kCategories must stay sorted by id without gaps, and the caller
// must pass 1 to 12.
const Category &category(int id) { return kCategories[id - 1]; }

// Always two decimals, so 120 becomes "120.00"; the item objects carry their prices as text.
std::string money(double v) { return QString::number(v, 'f', 2).toStdString(); }

double round2(double v) { return std::round(v * 100.0) / 100.0; }

// An item's tax entries carry its tax type under "tax_amount": "1" when its
// prices include the tax, "0" when the tax comes on top.
Json taxData(int gst, bool inclusive)
{
    // GST is charged as two equal halves, central and state.
    const int base = gst == 5 ? 1 : gst == 12 ? 3 : 5;
    // The default number format drops trailing zeros: 5 percent gives "2.5", 12 gives "6" and 18
    // gives "9", the same texts as the shop's tax list holds.
    const std::string half = QString::number(gst / 2.0).toStdString();
    const char *type = inclusive ? "1" : "0";
    // The ids here run from 1 to 6 for both kinds of pricing; in these entries the tax type alone
    // tells an included tax from one on top.
    Json list = Json::array();
    list.push_back(Json{{"id", std::to_string(base)}, {"text", "CGST"}, {"value", half}, {"tax_amount", type}});
    list.push_back(Json{{"id", std::to_string(base + 1)}, {"text", "SGST"}, {"value", half}, {"tax_amount", type}});
    return list;
}

// Splits a price into its tax as the till reads it: `price` as the owner
// types it (the taxes inside it, or the price before the taxes on top) and
// the item's tax entries, each marked with the item's tax type.
void setPricing(Json &o, double price, Json taxes, bool inclusive)
{
    // The rate is the sum of the entries, 2.5 and 2.5 making 5. An entry without a value, or with
    // one that is no number, adds nothing. The tax type of each entry is overwritten, so entries
    // from either half of the tax list come out marked for this item.
    double rate = 0;
    for (Json &t : taxes) {
        rate += QString::fromStdString(t.value("value", std::string("0"))).toDouble();
        t["tax_amount"] = inclusive ? "1" : "0";
    }
    // With the tax included, 120 at 5 percent is 114.29 before tax and 5.71 of tax. With the tax
    // on top, 45 at 12 percent becomes 50.40, of which 5.40 is tax. Without tax entries both
    // prices are the same and the tax is 0.00.
    double withTax = price, withoutTax = price;
    if (inclusive) withoutTax = round2(price / (1.0 + rate / 100.0));
    else withTax = round2(price * (1.0 + rate / 100.0));
    o["price"] = money(withTax);
    o["price_without_tax"] = money(withoutTax);
    // The tax is the difference of the two rounded prices, not a percentage rounded by itself, so
    // the three amounts add up to the paisa. The second rounding removes the binary remainder of
    // the subtraction.
    o["tax_amt"] = money(round2(withTax - withoutTax));
    o["tax_data"] = std::move(taxes);
}

// One catalogue entry with every member the program's item reader takes.
Json item(int id, const Category &c, const std::string &name, double price, bool weighed)
{
    Json o = Json::object();
    o["dishid"] = std::to_string(id);
    o["cusineid"] = std::to_string(c.id);
    o["cusinenm"] = c.name;
    o["dishname"] = name;
    o["dishimage"] = "";
    o["dishimage_url"] = "";
    o["color_code"] = "";
    o["sold_by"] = weighed ? "weight" : "each";
    // Weighed goods get no barcode of their own; their product number below is what identifies
    // them on a label.
    o["barcode_no"] = weighed ? "" : DemoShop::barcodeOf(id).toStdString();
    o["batch_no"] = "";
    // Five digits with leading zeros: item 7 is "00007". From 100000 on only the last five digits
    // remain, so 100123 gives "00123", a number that item 123 has too.
    char product[16];
    std::snprintf(product, sizeof product, "%05d", id % 100000);
    o["prodct_no"] = product;
    o["hsn_no"] = std::to_string(1000 + c.id * 10);
    o["item_type"] = "item";
    o["type"] = "";
    o["mrp"] = "";
    o["saving_amt"] = "0";
    o["time_period"] = "";
    o["description"] = "";
    o["composite_item_track_stock"] = "false";
    o["allow_open_price"] = "false";
    o["best_selling_item"] = id % 17 == 0 ? "true" : "false";
    // Weighed goods are priced a kilogram and weighed in grams, as a scale's
    // PLU label carries them (01250 is 1.250 kg).
    o["purchased_unit_id"] = weighed ? "2" : "1";
    o["purchased_unit_name"] = weighed ? "KILOGRAM" : "pcs";
    o["used_unit_id"] = weighed ? "3" : "1";
    o["used_unit_name"] = weighed ? "GRAM" : "pcs";
    o["default_sale_value"] = "1";
    // Sets the price, the price without tax, the tax amount and the tax entries together; none of
    // them should be written separately.
    setPricing(o, price, taxData(c.gst, c.inclusive), c.inclusive);
    // Has to follow setPricing, since it copies the price with tax, also for goods whose tax comes
    // on top.
    o["mrp"] = o["price"];
    o["in_stock"] = "500";
    o["low_stock"] = "5";
    o["batch_wise_discount"] = "";
    o["preflag"] = "false";
    o["combo_flag"] = "false";
    o["package_flag"] = "false";
    o["offers"] = "";
    o["discount_amount"] = "";
    o["discountable_item"] = "true";
    o["second_dish_name"] = "";
    o["platform"] = "1"; // every order type
    o["parent_id"] = "0";
    o["attr_size"] = "";
    o["attr_color"] = "";
    o["brand"] = "";
    o["qty_slabs"] = "";
    o["inventory_item"] = Json::array();
    o["combo_item"] = Json::array();
    o["package_item"] = Json::array();
    o["pre"] = Json::array();
    o["modifier_cat"] = Json::array();
    // All sample items share this stamp. A till that asks for changes since exactly this time
    // therefore gets none of them, only what was edited later.
    o["updated_at"] = DemoShop::kCatalogueStamp;
    return o;
}

// The cup is the variation ("Single"): it makes the whole price of the line,
// so each cup carries its own price. Sugar and the add-ons come on top of it.
void addModifiers(Json &o)
{
    // The flag and the group list belong together; applyFields keeps them in step when the owner
    // edits the groups.
    o["preflag"] = "true";
    o["modifier_cat"] = Json::array({
        Json{{"cat_id", "1"}, {"cat_name", "Cup"}, {"type", "Single"}, {"modifier_selection", 1}, {"min_selection", 1}},
        Json{{"cat_id", "2"}, {"cat_name", "Sugar"}, {"type", "Multi"}, {"modifier_selection", 1}, {"min_selection", 0}},
        Json{{"cat_id", "3"}, {"cat_name", "Add-ons"}, {"type", "Multi"}, {"modifier_selection", 2}, {"min_selection", 0}},
    });
    // The item must be priced before this is called. For a chai of 30 the regular cup costs
    // "30.00" and the large one, at one and a half times, "45.00".
    const std::string cup = o["price"].get<std::string>();
    // The pretype of an option is the cat_id of its group, so 1 is a cup, 2 sugar and 3 an add-on.
    // Renumbering a group means changing its options as well.
    o["pre"] = Json::array({
        Json{{"preid", "1"}, {"pretype", "1"}, {"prenm", "Regular cup"}, {"preprice", cup}, {"type", "Single"}},
        Json{{"preid", "2"}, {"pretype", "1"}, {"prenm", "Large cup"}, {"preprice", money(QString::fromStdString(cup).toDouble() * 1.5)}, {"type", "Single"}},
        Json{{"preid", "3"}, {"pretype", "2"}, {"prenm", "Less sugar"}, {"preprice", "0"}, {"type", "Multi"}},
        Json{{"preid", "4"}, {"pretype", "2"}, {"prenm", "No sugar"}, {"preprice", "0"}, {"type", "Multi"}},
        Json{{"preid", "5"}, {"pretype", "3"}, {"prenm", "Ginger"}, {"preprice", "5"}, {"type", "Multi"}},
        Json{{"preid", "6"}, {"pretype", "3"}, {"prenm", "Cardamom"}, {"preprice", "5"}, {"type", "Multi"}},
    });
}

// Copies the ids and names of both parts as they are now; a part renamed later keeps its old name
// in the combo. Both must be complete items, because a const Json may only be read at members that
// exist.
void addCombo(Json &o, const Json &first, const Json &second)
{
    o["combo_flag"] = "true";
    o["combo_item"] = Json::array({
        Json{{"item_id", first["dishid"]}, {"item_name", first["dishname"]}, {"qty", "1"}},
        Json{{"item_id", second["dishid"]}, {"item_name", second["dishname"]}, {"qty", "1"}},
    });
}

std::string fieldOf(const FakeOutletServer::Request &req, const QString &key) { return demoField(req, key); }

// Local time in the layout of the catalogue stamps and of the day's start in balanceEntry, so such
// texts sort by time when compared as strings.
QString now() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }
QString today() { return QDate::currentDate().toString(Qt::ISODate); }

} // namespace

// Builds an EAN-13 code: 890, the id padded to nine digits and a check digit. The length holds for
// ids of up to nine digits.
QString DemoShop::barcodeOf(int id)
{
    QString digits = QStringLiteral("890") + QStringLiteral("%1").arg(id, 9, 10, QLatin1Char('0'));
    int sum = 0;
    // Digits at odd indexes weigh three. For id 1 the sum is 8 + 27 + 3 = 38, so the check digit
    // is 2 and the code is 8900000000012.
    for (int i = 0; i < 12; ++i) sum += digits[i].digitValue() * (i % 2 ? 3 : 1);
    // The outer remainder turns a 10 into 0 when the sum is already a multiple of ten.
    return digits + QString::number((10 - sum % 10) % 10);
}

// Members are initialised in the order the class declares them, whatever the order here. m_orders
// has to come before m_dataDir, which moves dataDir away, and m_till after it, since it is given
// the finished member.
DemoShop::DemoShop(int itemCount, QString dataDir, bool newStore)
    : m_newStore(newStore), m_orders(dataDir), m_dataDir(std::move(dataDir)), m_till(m_dataDir)
{
    // Today's reports read this shop's orders and till day.
    demoTill::install(this);
    loadSettings();
    // A new store has its payment modes and taxes, but no category and no item yet.
    for (const Category &c : newStore ? std::span<const Category>() : std::span<const Category>(kCategories)) {
        // A category's taxes are its GST halves of its pricing kind: ids 1-6
        // on top of the price, 7-12 included in it.
        const int base = (c.gst == 5 ? 1 : c.gst == 12 ? 3 : 5) + (c.inclusive ? 6 : 0);
        // Grocery has 5 percent included, so its taxes are "7,8"; Dairy has 5 percent on top and
        // gets "1,2". The ids must match the tax list built below, where taxesOf looks them up.
        m_categories.push_back(Json{{"cuisine_id", std::to_string(c.id)},
                                    {"cuisine_name", c.name},
                                    {"cuisine_image", ""},
                                    {"item_pricing", c.inclusive ? "1" : "0"},
                                    {"tax_id", std::to_string(base) + "," + std::to_string(base + 1)},
                                    {"timing_group_id", ""}});
    }
    // The position gives the id, and restaurant() names Card as mode "2" and UPI as mode "3" for
    // the card machine and the payment QR. A mode put in front of them would break that link. Only
    // cash is rounded.
    const char *names[] = {"Cash", "Card", "UPI"};
    for (int i = 0; i < 3; ++i)
        m_paymentModes.push_back(Json{{"id", std::to_string(i + 1)}, {"type", names[i]},
                                      {"is_rounding_on", i == 0 ? "on" : "off"}, {"per_charge", "0"},
                                      {"fc_wallet_type", ""}});
    // Two rounds over the same six halves: ids 1 to 6 come on top of the price, 7 to 12 are
    // included. Id 9, for instance, is the CGST of 6 percent included in the price, the first half
    // of a 12 percent category.
    const double rates[] = {2.5, 2.5, 6, 6, 9, 9};
    for (int kind = 0; kind < 2; ++kind)
        for (int i = 0; i < 6; ++i)
            m_taxes.push_back(Json{{"id", std::to_string(kind * 6 + i + 1)}, {"text", i % 2 ? "SGST" : "CGST"},
                                   {"value", QString::number(rates[i]).toStdString()},
                                   {"tax_amount", kind == 0 ? "0" : "1"}, {"tax_type", "gst"}});
    // At least twelve items are made, so each of the twelve pictures has an item, even when fewer
    // were asked for.
    if (!newStore) buildCatalogue(std::max(itemCount, 12));
    // Items the owner adds are numbered after every item of the sample.
    m_nextItemId = std::max(900000, newStore ? 0 : std::max(itemCount, 12)) + 1;
    // Both forms are made up front: the whole list for the full download and one text for each
    // item for the pages. m_itemTexts[i] has to belong to m_items[i], since itemsDelta checks the
    // stamp in one and sends the other.
    m_itemsBody = QByteArray::fromStdString(m_items.dump());
    m_itemTexts.reserve(m_items.size());
    for (const Json &i : m_items) m_itemTexts.push_back(i.dump());
}

// Only meaningful with a data directory; both callers check for an empty one before they use the
// path.
QString DemoShop::settingsPath() const { return QDir(m_dataDir).filePath(QStringLiteral("settings.json")); }

// Without a data directory or a stored file the defaults of m_settings stay. A file with other
// content throws out of the constructor instead of being taken for a shop without settings.
void DemoShop::loadSettings()
{
    if (m_dataDir.isEmpty()) return;
    const std::optional<Json> v = demoData::read(settingsPath());
    if (!v) return;
    // A missing member, one that is not text and a document that is no object all come out as
    // empty, so a single check below covers them.
    const auto text = [&v](const char *key) {
        const auto it = v->is_object() ? v->find(key) : v->end();
        return it != v->end() && it->is_string() ? std::optional<std::string>(it->get<std::string>()) : std::nullopt;
    };
    const std::optional<std::string> drawer = text("cash_drawer"), emails = text("reporting_emails");
    // An empty text is a valid e-mail list and means nobody gets the reports; only a missing one
    // is refused. Both values are checked before either is taken over.
    if (!drawer || (*drawer != "on" && *drawer != "off") || !emails)
        throw std::runtime_error(settingsPath().toStdString() + " is not the outlet's settings");
    m_settings.cashDrawer = *drawer;
    m_settings.emails = *emails;
}

// The file is written first and the memory changed after it, so a failed write leaves the old
// settings in force. Without a data directory the settings live only as long as this object.
bool DemoShop::setOutletSettings(OutletSettings s)
{
    // Settings that could not be stored are not answered either.
    if (!m_dataDir.isEmpty() &&
        !demoData::write(m_dataDir, settingsPath(), Json{{"cash_drawer", s.cashDrawer}, {"reporting_emails", s.emails}}))
        return false;
    m_settings = std::move(s);
    return true;
}

// Has to run after each change to m_items, or the downloads keep sending the old state. It dumps
// the whole catalogue again, so the cost of one edit grows with the number of items.
void DemoShop::redumpItems()
{
    m_itemsBody = QByteArray::fromStdString(m_items.dump());
    m_itemTexts.clear();
    for (const Json &i : m_items) m_itemTexts.push_back(i.dump());
}

// Resolves a list such as "7,8" to tax entries in the order of the ids. An id the shop does not
// have is dropped, and an empty list gives an empty array, which setPricing takes as no tax.
Json DemoShop::taxesOf(const std::string &ids) const
{
    Json out = Json::array();
    for (const QString &id : QString::fromStdString(ids).split(QLatin1Char(','), Qt::SkipEmptyParts))
        for (const Json &t : m_taxes)
            if (t.value("id", std::string()) == id.trimmed().toStdString())
                out.push_back(Json{{"id", t["id"]}, {"text", t["text"]}, {"value", t["value"]}, {"tax_amount", t["tax_amount"]}});
    return out;
}

// The fields of an item request as the catalogue keeps them. The category
// brings its name and, unless the request chose taxes of its own (an
// outlet with taxes item by item sends a pricing with them), its taxes and
// pricing; the price is split into its tax as the till reads it.
void DemoShop::applyFields(Json &o, const Json &f) const
{
    // sent tells a text that arrived, even an empty one, from one that was left out; text gives an
    // empty string for both. The fields must be a JSON object.
    auto sent = [&f](const char *k) { return f.contains(k) && f[k].is_string(); };
    auto text = [&f](const char *k) { return f.value(k, std::string()); };
    // Members that were not sent keep their value, so this serves new items and changed ones
    // alike. Brand and price are exceptions, set from the request each time.
    if (sent("dish_name")) o["dishname"] = text("dish_name");
    for (const char *k : {"barcode_no", "batch_no", "prodct_no", "description", "hsn_no", "costing_price", "attr_size",
                          "attr_color"})
        if (sent(k)) o[k] = text(k);
    if (sent("composite_item_track_stock"))
        o["composite_item_track_stock"] = text("composite_item_track_stock").empty() ? "false" : text("composite_item_track_stock");
    if (sent("low_stock")) o["low_stock"] = text("low_stock").empty() ? "0" : text("low_stock");
    // An empty parent_id counts as not sent, so a size stays with its parent.
    if (!text("parent_id").empty()) o["parent_id"] = text("parent_id");
    // Sent only when not empty: one left out was emptied in the form.
    o["brand"] = text("brand");

    // Without a sold_by in the request the item stays as it was. Any value other than "weight"
    // means sold by the piece.
    const bool weighed = (sent("sold_by") ? text("sold_by") : o.value("sold_by", std::string())) == "weight";
    o["sold_by"] = weighed ? "weight" : "each";
    // Goods sold by the piece are put back to piece units whatever the request says, which clears
    // the kilogram and gram units of an item that was weighed before.
    if (!weighed) {
        o["purchased_unit_id"] = "1";
        o["purchased_unit_name"] = "pcs";
        o["used_unit_id"] = "1";
        o["used_unit_name"] = "pcs";
        o["default_sale_value"] = "1";
    } else if (sent("purchased_unit_id")) {
        // Both unit ids are taken from the request, so the used unit has to be sent along with the
        // purchased one. The names are those of get_unit_list; an id that is not among them leaves
        // the old name in place.
        static const std::map<std::string, std::string> names{{"1", "pcs"}, {"2", "KILOGRAM"}, {"3", "GRAM"}};
        for (const auto &[idKey, nameKey] : {std::pair{"purchased_unit_id", "purchased_unit_name"},
                                             std::pair{"used_unit_id", "used_unit_name"}}) {
            o[idKey] = text(idKey);
            const auto n = names.find(text(idKey));
            if (n != names.end()) o[nameKey] = n->second;
        }
        if (!text("default_sale_value").empty()) o["default_sale_value"] = text("default_sale_value");
    }
    if (f.contains("modifier_cat") && f["modifier_cat"].is_array()) {
        // Groups and options are replaced together, since each option refers to a group by id.
        // Groups sent without options leave the item with none, and an empty group list switches
        // the flag off.
        o["modifier_cat"] = f["modifier_cat"];
        o["pre"] = f.contains("pre") && f["pre"].is_array() ? f["pre"] : Json::array();
        o["preflag"] = o["modifier_cat"].empty() ? "false" : "true";
    }

    const std::string categoryId = sent("cuisine_id") ? text("cuisine_id") : o.value("cusineid", std::string());
    std::string categoryTaxes;
    // Holds when the category is unknown and the request brings no pricing: the price then counts
    // as including its tax, and there are no taxes to split off.
    bool inclusive = true;
    o["cusineid"] = categoryId;
    // Cleared first, so that an item moved to an unknown category does not keep the name of its
    // old one.
    o["cusinenm"] = "";
    for (const Json &c : m_categories)
        if (c.value("cuisine_id", std::string()) == categoryId) {
            o["cusinenm"] = c.value("cuisine_name", std::string());
            categoryTaxes = c.value("tax_id", std::string());
            inclusive = c.value("item_pricing", std::string()) != "0";
        }
    const std::string pricing = text("item_pricing");
    Json taxes = taxesOf(categoryTaxes);
    // A pricing of "0" or "1" makes the request decide both the kind and the taxes. The taxes of
    // the category are then not used, even when no tax_id was sent, and the item has no tax.
    if (pricing == "0" || pricing == "1") {
        inclusive = pricing == "1";
        taxes = taxesOf(text("tax_id"));
    }
    // The price is split anew on each call, and one that is missing or no number counts as 0, so
    // an update has to send it even when only the name changes. For Dairy, 100 gives a price of
    // 105.00, 100.00 before tax and 5.00 of tax.
    setPricing(o, QString::fromStdString(text("price")).toDouble(), std::move(taxes), inclusive);
    // Without a maximum price of its own the item takes the selling price with tax, so this must
    // come after the pricing.
    o["mrp"] = text("mrp").empty() ? o["price"] : Json(text("mrp"));
}

// Counts one second on from the last stamp instead of reading the clock. Several changes within
// the same second still get different, rising stamps, which the cursor in itemsDelta depends on.
std::string DemoShop::nextStamp()
{
    m_stamp = QDateTime::fromString(QString::fromStdString(m_stamp), QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                  .addSecs(1)
                  .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                  .toStdString();
    return m_stamp;
}

// The pointer leads into m_items, so it must not be kept across a call that adds or deletes an
// item. Null means there is no such item.
const DemoShop::Json *DemoShop::findItem(const std::string &id) const
{
    for (const Json &i : m_items)
        if (i.value("dishid", std::string()) == id) return &i;
    return nullptr;
}

std::string DemoShop::addItem(const Json &fields)
{
    // The constructor starts these numbers at 900001, or after the last sample item when the
    // sample is larger. A number is not given out again after its item is deleted.
    const int id = m_nextItemId++;
    const Category none{0, "", 0, true, {}};
    Json o = item(id, none, "", 0, false);
    // item() derives these codes from the id and the category. They are emptied so that a new item
    // has only the codes the request brings.
    o["barcode_no"] = "";
    o["prodct_no"] = "";
    o["hsn_no"] = "";
    // Stock is taken from the request only here. applyFields does not touch it, so a later update
    // leaves the count alone.
    o["in_stock"] = fields.value("in_stock", std::string()).empty() ? "0" : fields.value("in_stock", std::string());
    o["low_stock"] = "0";
    o["composite_item_track_stock"] = "false";
    applyFields(o, fields);
    o["updated_at"] = nextStamp();
    m_items.push_back(std::move(o));
    redumpItems();
    return std::to_string(id);
}

bool DemoShop::updateItem(const std::string &id, const Json &fields)
{
    for (Json &o : m_items) {
        if (o.value("dishid", std::string()) != id) continue;
        // The new stamp comes after the fields and before the dump, so the text that is sent
        // carries it and itemsDelta finds the change.
        applyFields(o, fields);
        o["updated_at"] = nextStamp();
        redumpItems();
        return true;
    }
    return false;
}

// Removes the item and leaves a record of the removal. Without it a till that already holds the
// item would never learn from the changes that it is gone.
bool DemoShop::deleteItem(const std::string &id)
{
    for (auto it = m_items.begin(); it != m_items.end(); ++it) {
        if (it->value("dishid", std::string()) != id) continue;
        m_items.erase(it);
        const std::string stamp = nextStamp();
        // The stamp is kept twice: beside the text, for the comparison with the cursor, and inside
        // it, for the till. A full download leaves these records out.
        m_removed.push_back(Removed{stamp, Json{{"dishid", id}, {"deleted", true}, {"updated_at", stamp}}.dump()});
        redumpItems();
        return true;
    }
    return false;
}

// Only items 1 to 12 have a picture; any other id gives an empty name, which setBaseUrl takes as
// no picture.
QString DemoShop::pictureName(int id)
{
    return id >= 1 && id <= 12 ? QStringLiteral("item_%1.png").arg(id) : QString();
}

// The base must end in a slash, because the paths are joined to it directly. The stamps stay as
// they are, so the new links reach a till by a full download, not as changes.
void DemoShop::setBaseUrl(const QString &base)
{
    m_base = base;
    for (Json &i : m_items) {
        // Items added by the owner are numbered from 900001 on, so they never match a picture.
        const QString name = pictureName(QString::fromStdString(i["dishid"].get<std::string>()).toInt());
        if (!name.isEmpty()) i["dishimage_url"] = (base + QStringLiteral("demo/item_images/") + name).toStdString();
    }
    m_itemsBody = QByteArray::fromStdString(m_items.dump());
    m_itemTexts.clear();
    for (const Json &i : m_items) m_itemTexts.push_back(i.dump());
}

// The order of the calls matters: each item is stored at the index of its id minus one, and the
// combos look up their parts by that index. An item put in between would shift all that follow.
void DemoShop::buildCatalogue(int itemCount)
{
    m_items.push_back(item(kBarcodeItem, category(1), "Basmati Rice 1kg", 120, false));
    m_items.push_back(item(kWeighedItem, category(2), "Tomato", 40, true));
    // The parent stands for its sizes: it has no code of its own to scan,
    // each size has its own barcode. The grid offers the parent and its
    // size picker; a scan or a search finds the size itself.
    Json shirt = item(kVariantParent, category(3), "Cotton T-Shirt", 499, false);
    shirt["barcode_no"] = "";
    shirt["prodct_no"] = "";
    m_items.push_back(std::move(shirt));
    const char *sizes[] = {"S", "M", "L"};
    for (int i = 0; i < 3; ++i) {
        // The sizes take the three ids after the parent and cost 499, 549 and 599. The parent_id
        // is what ties them to it.
        Json v = item(kVariantParent + 1 + i, category(3), std::string("Cotton T-Shirt ") + sizes[i], 499 + 50 * i, false);
        v["parent_id"] = std::to_string(kVariantParent);
        v["attr_size"] = sizes[i];
        v["attr_color"] = "Blue";
        m_items.push_back(std::move(v));
    }
    Json chai = item(kModifierItem, category(7), "Masala Chai", 30, false);
    // Must come before the push, which stores a copy.
    addModifiers(chai);
    m_items.push_back(chai);
    Json combo = item(kComboItem, category(8), "Breakfast Combo", 99, false);
    m_items.push_back(combo); // contents set once the bread exists
    Json shampoo = item(kOfferItem, category(9), "Shampoo 200ml", 180, false);
    // The offer is stored as JSON text inside the item, not as a nested object. Two paid pieces of
    // item 9 bring one free piece of the same item.
    shampoo["offers"] = Json{{"discount_type", "bogo"}, {"paid_item_min_qty", "2"}, {"paid_item_id", "9"},
                             {"free_item_id", "9"}, {"free_item_qty", "1"}, {"auto_selection", "true"}}
                            .dump();
    m_items.push_back(shampoo);
    m_items.push_back(item(10, category(5), "White Bread 400g", 45, false));
    // The combo is made of the chai and the bread. The references into m_items hold here because
    // nothing is added to the list during the call.
    addCombo(m_items[size_t(kComboItem - 1)], m_items[size_t(kModifierItem - 1)], m_items[9]);

    const char *packs[] = {"Small", "Regular", "Family", "Value", "Classic", "Premium"};
    for (int id = 11; id <= itemCount; ++id) {
        // Item 11 is in Grocery again, and each later item takes the next category. n counts the
        // finished rounds: it picks the goods first and the pack size after six rounds, so item 11
        // is "Basmati Rice Small 11" and item 83 is "Basmati Rice Regular 83". The id at the end
        // keeps the names apart.
        const Category &c = kCategories[(id - 11) % 12];
        const int n = (id - 11) / 12;
        const std::string name = std::string(c.goods[size_t(n % 6)]) + ' ' + packs[(n / 6) % 6] + ' ' + std::to_string(id);
        // Spreads whole prices from 10 to 499 over the items, the same ones on each run; item 11
        // costs 417.
        const double price = 10 + (id * 37) % 490;
        // Above 99999 the product number no longer holds the whole id, so such items are sold by
        // the piece.
        const bool weighed = c.id == 2 && id < 100000;
        Json o = item(id, c, name, price, weighed);
        if (c.id == 7) addModifiers(o);
        // The parts are the two items just before the combo. For item 18 the indexes 15 and 16
        // hold item 16, a beverage, and item 17 from the cafe.
        if (c.id == 8) addCombo(o, m_items[size_t(id - 3)], m_items[size_t(id - 2)]);
        m_items.push_back(std::move(o));
    }
}

Json DemoShop::restaurant() const
{
    // The outlet's description, sent whole with the device code login and, without its ids, in the
    // sync. The switches are texts, not JSON booleans, and their words differ from member to
    // member: true, on, yes, enable. A changed value must keep the words of its member.
    return Json{{"id", 101},
                {"rest_unique_id", "demo-101"},
                {"name", "Demo Mart"},
                {"address", "12 Market Road, Bengaluru"},
                {"phno", "8000000001"},
                // A cashier signed in or changed to types their own PIN.
                {"check_pin_cashier", "true"},
                {"country_name", "India"},
                {"country_phonecode", "91"},
                {"state", "Karnataka"},
                {"packaging_charge", "0"},
                {"interval_number", "1"},
                {"rounding_tag", "1"},
                {"email", "demo@example.com"},
                {"logo", ""},
                {"gst_no", "29ABCDE1234F1Z5"},
                {"currency", "INR"},
                {"reporting_emails", m_settings.emails},
                {"pack_charge_type", ""},
                // Off until switched on in the settings (the demo's sale road then
                // asks for no opening balance); kept as the settings last sent it.
                {"cash_drawer", m_settings.cashDrawer},
                {"recipe_inventory", "no"},
                {"start_stock_deduct", "order"},
                {"barcode_receipt_payment", "disable"},
                // The outlet PIN before the inventory's reconcile and transfer.
                {"pin", kOutletPin},
                // Stock is requested from suppliers or the warehouse, and
                // deliveries to the outlet are accepted in the inventory.
                {"po_request_to", "both"},
                {"po_stock_approval", "on"},
                {"check_foc", "true"}, // the drawer offers the free-of-charge orders
                {"foc_amt", "0"},
                {"advance_order", "true"},
                {"adv_order_duration", "0"},
                {"allow_update_order", "enable"}, // the order detail offers the update of an order
                {"allow_item_wise_discount", "enable"},
                // The owner changes the catalogue from the admin dashboard's item master.
                {"item_master_on_app", "enable"},
                // The shop's own prepaid wallet, with wallet credit for the
                // customers it is allowed to.
                {"wallet_status", "enable"},
                {"wallet_setting", "enable"},
                {"wallet_name", "Demo Wallet"},
                {"wallet_credit", "enable"},
                {"stock_expiry_module", "off"},
                // The report hub lists the item stock history.
                {"show_item_stock_activity_report_status", "enable"},
                {"brand_user_id", "11"},
                {"brand_name", "Demo Retail"},
                {"type_of_business", "retail"},
                {"outlet_type", "1"},
                {"recipt_footer_phone", "8000000001"},
                {"is_customer_app_enabled", "yes"},
                // Online ordering: the platform orders reach the online order list.
                {"urbanpiper_status", "on"},
                {"decimal_value", m_decimalValue},
                {"no_decimal", "false"},
                {"is_rounding_on", "on"},
                {"rounding_id", "1"},
                {"show_item_price_without_tax", "no"},
                // Card and UPI go through the shop's BharatPe card machine and payment QR.
                {"bharatpe_enable", "true"},
                {"bharatpe_edc_status", "true"},
                {"bharatpe_edc_payment_mode", "2"},
                {"bharatpe_dynamicqr_status", "true"},
                {"bharatpe_dynamicqr_payment_mode", "3"}};
}

Json DemoShop::config() const
{
    // Starts from the outlet's description so that login and sync agree on the shared members.
    // Those set below are added to it or replace its values.
    Json c = restaurant();
    c.erase("id");
    c.erase("rest_unique_id");
    c["allow_payment"] = "true";
    c["check_pin_admin"] = "false";
    c["check_pin_cashier"] = "true";
    c["outlet_show_item_price_without_tax"] = "no";
    c["service_charges"] = "0";
    c["category_tag"] = "disable";
    c["salesman_selection_setting"] = "disable";
    c["loyalty_offer_exist"] = "false";
    c["multiple_price"] = "disable";
    c["estimate_orders"] = "disable";
    c["packages"] = "enable";
    c["is_data_updated"] = "yes";
    // The cashier may change an item's price and add stock between sales.
    c["cashier_price_update_status"] = "enable";
    c["cashier_stock_add_status"] = "enable";
    // The card terminals of the counter, offered on the settings page; no
    // payment mode is mapped to them, so checkout takes no card through them.
    c["edc_status"] = "true";
    c["edc_terminal_id"] = Json::array({"DMEDC001", "DMEDC002"});
    c["pinelabs_enable"] = "true";
    c["pinelabs_device_extra"] = Json::array({Json{{"imei", "860123450001"}, {"merchant_store_pos_code", "DM1"}},
                                              Json{{"imei", "860123450002"}, {"merchant_store_pos_code", "DM2"}}});
    c["mosambee_enable"] = "true";
    c["mosambee_devices"] = Json::array({Json{{"username", "demomart.till1"}}});
    c["customer_custom_fields"] = demoCustomers::customFields();
    // Left out until the base address is known. The page itself is answered by the settings area.
    if (!m_base.isEmpty()) c["kiosk_url"] = (m_base + QStringLiteral("demo/kiosk")).toStdString();
    // The platforms whose orders come in through the online-order service.
    c["online_order_platform"] = Json::array({"urban_piper", "zomato"});
    // Called last, so a member it sets replaces the value given above.
    demoLoyalty::configure(c);
    return c;
}

Json DemoShop::deviceCodeReply(const Request &req) const
{
    // The code is raised to upper case before the comparison, so it can be typed in either case;
    // kDeviceCode itself has to be in upper case.
    if (QString::fromStdString(fieldOf(req, QStringLiteral("device_code"))).toUpper() != QLatin1String(kDeviceCode))
        return Json{{"success", 0}, {"message", "This device code is not known to the outlet."}};
    // The daily balance counts as added only while today's till day is open, so a till signing in
    // after the close or on the next day is told "false". The last order number is the count of
    // the orders kept. The member is spelled with three d's in the reply.
    return Json{{"success", 1},
                {"message", ""},
                {"allow_barcode_payment", "no"},
                {"kdk_show", "false"},
                {"pin", kStaffPin},
                {"member_id", "7"},
                {"member_username", kStaffName},
                {"member_role_id", "2"},
                {"member_role_name", "Cashier"},
                {"admin_pin", ""},
                {"allow_payment", "true"},
                // The drawer's opening balance is asked for once a day.
                {"daily_balance_addded", dayOpen() ? "true" : "false"},
                {"balance_id", std::to_string(tillDay().balanceId)},
                {"opening_bal", "0"},
                {"op_time", "06:00"},
                {"last_order_no", std::to_string(m_orders.orders().size())},
                {"check_foc", "true"},
                {"foc_amt", "0"},
                {"foc_order_amt", "0"},
                {"card_number", ""},
                {"manager_access", "true"},
                {"restaurant", restaurant()}};
}

// Pages are put together from the items' stored texts: a 100,000-item
// download asks for hundreds of pages, and the outlet should not be what
// the program waits for. A cursor before the catalogue's stamp asks for
// all of it; a later one for what the item master changed after it.
QByteArray DemoShop::itemsDelta(const Request &req) const
{
    const std::string since = fieldOf(req, QStringLiteral("updated_since"));
    // Pages count from 1. A missing, negative or unreadable number becomes page 1, and a missing
    // limit the default size.
    const int page = std::max(1, std::atoi(fieldOf(req, QStringLiteral("page")).c_str()));
    int limit = std::atoi(fieldOf(req, QStringLiteral("limit")).c_str());
    if (limit <= 0) limit = kDefaultPageSize;
    // Compared as text, which works because both sides are written year first with fixed widths.
    // An empty cursor sorts before the stamp and so asks for everything.
    const bool all = since < kCatalogueStamp;
    std::vector<const std::string *> changed;
    if (!all) {
        // Strictly later, so a till that returns the stamp it was given does not get the same
        // change twice. Removals follow the changed items. The pointers stay valid because nothing
        // in this method alters the lists.
        for (size_t i = 0; i < m_items.size(); ++i)
            if (m_items[i].value("updated_at", std::string()) > since) changed.push_back(&m_itemTexts[i]);
        for (const Removed &r : m_removed)
            if (r.stamp > since) changed.push_back(&r.text);
    }
    const size_t count = all ? m_itemTexts.size() : changed.size();
    std::string body = R"({"success":1,"items":[)";
    // Page 3 with a limit of 200 starts at index 400 and ends before 600; more follows only if
    // there are over 600 entries. A page beyond the end is an empty list with has_more false.
    const size_t from = size_t(page - 1) * size_t(limit);
    for (size_t i = from; i < count && i < from + size_t(limit); ++i) {
        if (i > from) body += ',';
        // Each entry is already complete JSON and is joined in as it is, without parsing or
        // dumping it again.
        body += all ? m_itemTexts[i] : *changed[i];
    }
    body += R"(],"has_more":)";
    body += from + size_t(limit) < count ? "true" : "false";
    body += R"(,"next_updated_since":")";
    // This is the newest stamp of the whole catalogue, not of this page, so a till may use it as
    // its next cursor only after it has read all pages.
    body += m_stamp;
    body += "\"}";
    return QByteArray::fromStdString(body);
}

Json DemoShop::terminal(const std::string &deviceId)
{
    return Json{{"id", "1"}, {"outlet_id", "101"}, {"name", "Till 1"}, {"code", "T1"},
                {"invoice_prefix", "DM1"}, {"device_id", deviceId}, {"status", "active"}};
}

DemoShop::~DemoShop()
{
    // Withdraws this shop only while it is still the installed one; another shop installed since
    // then stays in place.
    if (demoTill::installed() == this) demoTill::install(nullptr);
}

// A day left open yesterday does not count, so the first sign-in of a new date asks for an opening
// balance again.
bool DemoShop::dayOpen() const { return tillDay().day == today() && !tillDay().closed; }

std::string DemoShop::staffName(const std::string &userId)
{
    // The shop's two cashiers by their member ids; a till naming none is the drawer's.
    return userId == "8" ? kSecondStaffName : kStaffName;
}

Json DemoShop::balanceEntry(const Request &req)
{
    const QString type = QString::fromStdString(fieldOf(req, QStringLiteral("type")));
    bool ok = false;
    // A missing balance fails here like a text that is no number, so it is refused instead of
    // counting as 0.
    const double amount = QString::fromStdString(fieldOf(req, QStringLiteral("balance"))).toDouble(&ok);
    if (!ok || amount < 0) return Json{{"success", 0}, {"message", "The balance is not an amount."}};
    // Starts from the stored day, so a closing keeps the opening balance, its time and its user.
    TillDay d = tillDay();
    if (type == QLatin1String("opening")) {
        // Kept aside because the next step empties d, and with it the old closing figures. If the
        // first session closed at 14:00 and a second opens at 15:00, the second runs from 14:00,
        // and a sale made between them belongs to it.
        const TillDay before = tillDay();
        d = TillDay{};
        d.day = today();
        // Every sale of the day falls in one session: the first takes the
        // day from its start, a later one from the close before it.
        d.from = before.day == today() && before.closed ? before.closeTime
                                                        : today().toStdString() + " 00:00:00";
        // tillDay() still gives the previous day here, because the new one is stored only at the
        // end. The id therefore goes up by one with each opening.
        d.balanceId = tillDay().balanceId + 1;
        d.opening = amount;
        d.openTime = now().toStdString();
        d.opUser = staffName(fieldOf(req, QStringLiteral("user_id")));
    } else if (type == QLatin1String("closing")) {
        if (!dayOpen()) return Json{{"success", 0}, {"message", "The day has no opening balance to close."}};
        d.closed = true;
        d.closing = amount;
        // The expected amount and the difference are kept as the till sent them; nothing is worked
        // out again from the orders.
        d.expected = fieldOf(req, QStringLiteral("expected_amt"));
        d.difference = fieldOf(req, QStringLiteral("difference_amt"));
        d.closeTime = now().toStdString();
        d.clUser = staffName(fieldOf(req, QStringLiteral("user_id")));
    }
    try {
        // Stored before the reply is made, as the reply reads the balance id back from tillDay().
        // A failure to store is told to the till instead of ending the server.
        m_till.setDay(d);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "demo outlet: %s\n", e.what());
        return Json{{"success", 0}, {"message", "The balance could not be stored."}};
    }
    return Json{{"success", 1}, {"message", "Balance saved"}, {"daily_balance_id", std::to_string(tillDay().balanceId)}};
}

// Takes in a sale once, however often it is sent. The caller supplies the reply through accepted,
// which gets the number, whether the order was held before, and the order itself. An empty road is
// the ordinary sale.
DemoShop::Reply DemoShop::keepSale(const Request &req, const std::string &road, bool wholeDocument,
                                   const std::function<Json(const Kept &)> &accepted)
{
    // Parsing without exceptions: broken JSON gives a discarded value, which is no object and is
    // refused below.
    const Json order = Json::parse(req.body.toStdString(), nullptr, false);
    if (!order.is_object())
        return Reply::json(Json{{"success", 0}, {"status", 400}, {"message", "The order is not a JSON object."}});
    const char *what = road.empty() ? "order" : road.c_str();
    // Looked up before anything is stored. A till that missed the first reply and sends the sale
    // again gets the same number and no second order. wholeDocument chooses between the two ways
    // of recognising a sale.
    if (const std::optional<int> held = wholeDocument ? m_orders.findDocument(road, order) : m_orders.find(order)) {
        std::fprintf(stderr, "demo outlet: %s %d received again, kept once\n", what, *held);
        return Reply::json(accepted(Kept{*held, true, order}));
    }
    try {
        const int number = m_orders.add(order, now(), road);
        std::fprintf(stderr, "demo outlet: %s %d received\n", what, number);
        return Reply::json(accepted(Kept{number, false, order}));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "demo outlet: %s\n", e.what());
        return Reply::json(Json{{"success", 0}, {"status", 500}, {"message", "The order could not be stored."}});
    }
}

// An empty result means the change was stored, and the caller then makes its own reply. A filled
// one is the refusal to send back, with the text of the error as its message.
std::optional<DemoShop::Reply> DemoShop::keepChange(const std::string &orderId, const Json &changes)
{
    if (orderId.empty()) return Reply::json(Json{{"success", 0}, {"message", "The request names no order."}});
    try {
        m_orders.change(orderId, changes);
    } catch (const std::runtime_error &err) {
        return Reply::json(Json{{"success", 0}, {"message", err.what()}});
    }
    return std::nullopt;
}

Json DemoShop::cancelOf(const Request &req)
{
    // stock_back is the reverse of inventory_consume: only a "no" sends the stock back, and a
    // missing field counts as not sending it back.
    Json changes{{"status", "4"}, {"stock_back", demoField(req, QStringLiteral("inventory_consume")) == "no" ? "yes" : "no"}};
    const std::string refund = demoField(req, QStringLiteral("refund_amount"));
    // Added only when an amount was sent, so an earlier value is not overwritten with an empty
    // text.
    if (!refund.empty()) changes["refund_amount"] = refund;
    return changes;
}

// The shop's own endpoints are tried first, so an area cannot take over a name that is answered
// here. An empty result means nobody knew the endpoint.
std::optional<DemoShop::Reply> DemoShop::handle(const Request &req)
{
    const QString &e = req.endpoint;
    if (e == QLatin1String("demo/orders")) return Reply::json(m_orders.orders());
    if (e == QLatin1String("take_away_order_add"))
        return keepSale(req, "", false, [](const Kept &k) {
            return Json{{"success", 1}, {"status", 200}, {"message", "Order placed"}, {"order_no", k.number}};
        });
    if (e == QLatin1String("splashscreen_api"))
        return Reply::json(Json{{"success", 1}, {"decimal_value", m_decimalValue}, {"no_decimal", "false"},
                                {"customer_care_phone_no", "8000000001"}, {"whatsapp_care_phone_no", "8000000001"},
                                {"urbanpiper_status", "on"},
                                // A newer Windows build, for the update screen.
                                {"windows_version", "0.0.2"}});
    if (e == QLatin1String("device_code_login")) return Reply::json(deviceCodeReply(req));
    if (e == QLatin1String("check_device_code")) {
        const bool known =
            QString::fromStdString(fieldOf(req, QStringLiteral("device_code"))).toUpper() == QLatin1String(kDeviceCode);
        // An unknown code is a successful answer with user_exist "no" here, while the login itself
        // answers it with success 0.
        return Reply::json(known ? Json{{"success", 1}, {"user_exist", "yes"}}
                                 : Json{{"success", 1}, {"user_exist", "no"}, {"message", "This device code is not known to the outlet."}});
    }
    if (e == QLatin1String("sync_data")) return Reply::json(config());
    if (e == QLatin1String("balance_entry")) return Reply::json(balanceEntry(req));
    // One till: every device that asks is paired with it.
    if (e == QLatin1String("get_terminal_by_device") || e == QLatin1String("terminal_add") ||
        e == QLatin1String("terminal_bind"))
        return Reply::json(Json{{"success", 1}, {"terminal", terminal(fieldOf(req, QStringLiteral("device_id")))}});
    if (e == QLatin1String("get_terminals"))
        return Reply::json(Json{{"success", 1}, {"terminals", Json::array({terminal("")})}});
    if (e == QLatin1String("get_cuisine_by_restaurant")) return Reply::json(m_categories);
    // Sent from the stored text, which is current because each change to the items renews it.
    if (e == QLatin1String("get_all_dish_modifier_new")) return Reply::raw(m_itemsBody);
    if (e == QLatin1String("get_items_delta")) return Reply::raw(itemsDelta(req));
    if (e == QLatin1String("payment_mode")) return Reply::json(m_paymentModes);
    // The ids and names must agree with those in item() and applyFields. A kilogram is 1000 of its
    // used unit, so 1.250 kg is sold as 1250 g.
    if (e == QLatin1String("get_unit_list"))
        return Reply::json(Json::array({
            Json{{"purchased_unit_id", "1"}, {"purchased_unit_name", "pcs"}, {"purchased_unit_display_name", "Pcs"},
                 {"used_unit_id", "1"}, {"used_unit_name", "pcs"}, {"used_unit_display_name", "Pcs"}, {"used_unit", "1"}},
            Json{{"purchased_unit_id", "2"}, {"purchased_unit_name", "KILOGRAM"}, {"purchased_unit_display_name", "Kg"},
                 {"used_unit_id", "3"}, {"used_unit_name", "GRAM"}, {"used_unit_display_name", "g"}, {"used_unit", "1000"}},
        }));
    if (e == QLatin1String("get_item_comments"))
        return Reply::json(Json::array({Json{{"id", "1"}, {"comment", "Gift wrap"}, {"sort_by", "1"}, {"status", "1"}},
                                        Json{{"id", "2"}, {"comment", "Carry bag"}, {"sort_by", "2"}, {"status", "1"}}}));
    // The free items of the second offer are given by id: 1 is the rice and 10 the bread that
    // buildCatalogue places there, so those two must keep their ids.
    if (e == QLatin1String("get_bill_amt_offer_data"))
        return Reply::json(Json::array({Json{{"id", "1"}, {"name", "Rs 100 off on bills of Rs 2000"},
                                             {"discount_type", "amount"}, {"discount_percentage", "0"},
                                             {"discount_amt", "100"}, {"bill_amt", "2000"}, {"item_id", ""},
                                             {"type", "bill_amt_wise"}, {"max_amt_discount", "100"},
                                             {"minimum_loyalty_balance", "0"}, {"timing_group_id", ""}},
                                        // The cashier picks which of the two items goes free.
                                        Json{{"id", "2"}, {"name", "Free rice or bread on bills of Rs 1500"},
                                             {"discount_type", "free_items"}, {"discount_percentage", "0"},
                                             {"discount_amt", "0"}, {"bill_amt", "1500"}, {"item_id", "1,10"},
                                             {"type", "bill_amt_wise"}, {"max_amt_discount", "0"},
                                             {"minimum_loyalty_balance", "0"}, {"timing_group_id", ""}}}));
    if (e == QLatin1String("get_rest_pref")) return Reply::json(m_taxes);
    if (e == QLatin1String("get_state_list"))
        return Reply::json(Json::array({Json{{"id", "1"}, {"name", "Karnataka"}}, Json{{"id", "2"}, {"name", "Kerala"}},
                                        Json{{"id", "3"}, {"name", "Tamil Nadu"}}, Json{{"id", "4"}, {"name", "Maharashtra"}}}));
    if (e == QLatin1String("customer_list_card_wise")) {
        // All customers fit on page 1. Any other page, or a request without a page number, gets an
        // empty list.
        if (fieldOf(req, QStringLiteral("page_no")) != "1") return Reply::json(Json::array());
        return Reply::json(demoCustomers::list());
    }
    // Lists the demo shop has nothing for. They are answered as empty here and never reach the
    // areas.
    if (e == QLatin1String("get_timing_group") ||
        e == QLatin1String("get_category_groups") || e == QLatin1String("get_salesman") ||
        e == QLatin1String("low_stock_item_list") || e == QLatin1String("expiry_date_wise_item_stock_list"))
        return Reply::json(Json::array());
    if (e == QLatin1String("get_rest_logo_footer"))
        return Reply::json(Json::array({Json{{"text", "receipt_footer"}, {"value", "Thank you for shopping at Demo Mart"}}}));
    // The areas are asked in turn, and the first one that answers ends the search. They get the
    // shop itself, not a copy, so they can change it.
    for (const auto &area : demoAreas())
        if (auto reply = area.handler(*this, req)) return reply;
    return std::nullopt;
}
