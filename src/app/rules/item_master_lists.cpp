/*
 * Holds the rules behind the item master pages as functions on plain values: the hub's entries,
 * item lists, online availability, stock entry, category taxes and variation groups. Most return a
 * new value and leave their input alone; placeCategoryItems and the toggle functions change the
 * list they are given. Server data is handled as JSON, where a reply that is not a list counts as
 * empty or is ignored. For a variation group, the draft passes through keptOptions and groupLimits
 * before variationBody builds the request from both.
 */
#include "rules/item_master_lists.h"

#include "rules/item_master_rules.h"

#include <QVariantList>
#include <QVariantMap>

#include <cmath>

namespace itemmaster {

namespace {

QString val(const OptText &t) { return t.value_or(QString()); }

bool isWhole(double v) { return std::isfinite(v) && v == std::floor(v); }

} // namespace

// --- the hub --------------------------------------------------------------------

QString hubIcon(const QString &route)
{
    if (route == QLatin1String("ItemList") || route == QLatin1String("OnlineMenu")) return QStringLiteral("menu_book");
    if (route == QLatin1String("CategoryList") || route == QLatin1String("CashFlowCategory"))
        return QStringLiteral("category");
    if (route == QLatin1String("TaxList")) return QStringLiteral("percent");
    if (route == QLatin1String("PaymentTypeList")) return QStringLiteral("payments");
    if (route == QLatin1String("VariationList")) return QStringLiteral("tune");
    if (route == QLatin1String("MemberList")) return QStringLiteral("group");
    // Serves the Settings entry and also a route that has no icon of its own.
    return QStringLiteral("settings");
}

std::vector<HubEntry> hubEntries(bool showOnlineMenu)
{
    struct Row {
        const char *route, *title;
        QStringList desc;
    };
    // The order of the rows is the order of the entries. Titles and descriptions are handed on as
    // keys, not translated here.
    std::vector<Row> rows;
    if (showOnlineMenu) rows.push_back({"OnlineMenu", "online_menu", {"items", "txt_variations"}});
    rows.push_back({"ItemList", "items", {"item_desc"}});
    rows.push_back({"CategoryList", "categories", {"category_desc"}});
    rows.push_back({"TaxList", "taxes", {"tax_desc"}});
    rows.push_back({"PaymentTypeList", "payment_type", {"payment_type_desc"}});
    rows.push_back({"VariationList", "txt_variations", {"variation_desc"}});
    rows.push_back({"CashFlowCategory", "incomeexpense_category", {"child_ie_cat_desc"}});
    rows.push_back({"MemberList", "members", {"child_member_desc"}});
    rows.push_back({"Settings", "txt_settings", {"child_setting_desc"}});
    std::vector<HubEntry> out;
    for (const Row &r : rows) {
        const QString route = QString::fromLatin1(r.route);
        out.push_back({route, QString::fromLatin1(r.title), r.desc, hubIcon(route)});
    }
    return out;
}

QVariant variantOf(const Json &v)
{
    switch (v.type()) {
    case Json::value_t::object: {
        QVariantMap m;
        // Nested values are converted by the same function, so objects and lists of any depth come
        // out as variant maps and lists.
        for (auto it = v.begin(); it != v.end(); ++it) m.insert(QString::fromStdString(it.key()), variantOf(*it));
        return m;
    }
    case Json::value_t::array: {
        QVariantList l;
        for (const Json &e : v) l << variantOf(e);
        return l;
    }
    case Json::value_t::string: return QString::fromStdString(v.get<std::string>());
    case Json::value_t::boolean: return v.get<bool>();
    case Json::value_t::number_integer: return qlonglong(v.get<int64_t>());
    // Kept apart from the signed case so that a number above the signed 64-bit range keeps its
    // value.
    case Json::value_t::number_unsigned: return qulonglong(v.get<uint64_t>());
    case Json::value_t::number_float: return v.get<double>();
    // A JSON null becomes an invalid QVariant.
    default: return {};
    }
}

// --- the item list ----------------------------------------------------------------

Json listCategories(const Json &reply)
{
    Json out = Json::array();
    // A reply that is not a list, such as an error object, gives an empty list instead of failing.
    if (!reply.is_array()) return out;
    for (const Json &c : reply) {
        // Combos are not items of their own to edit; every one is left out.
        if (c.is_object() && textOf(c, "type") == QLatin1String("combo")) continue;
        out.push_back(c);
    }
    return out;
}

// Returns true only when a category was changed, so the caller can tell whether there is something
// new to show.
bool placeCategoryItems(Json &categories, const QString &askedId, const Json &reply)
{
    if (!reply.is_array() || !categories.is_array()) return false;
    if (!reply.empty()) {
        // The first item names the category, not askedId, so a reply that arrives after another
        // category was asked for still lands in its own.
        const QString owner = textOf(reply.front(), "cusineid");
        for (Json &c : categories) {
            if (textOf(c, "cuisine_id") != owner) continue;
            c["dish_data"] = reply;
            return true;
        }
        return false;
    }
    for (Json &c : categories) {
        if (textOf(c, "cuisine_id") != askedId) continue;
        // An empty reply names no owner, so askedId has to serve. Items already placed there are
        // kept, and the reply changes nothing.
        if (c.contains("dish_data")) return false;
        c["dish_data"] = Json::array();
        return true;
    }
    return false;
}

// --- online availability -------------------------------------------------------------

std::vector<OnlineItemsPojo> filterOnlineItems(const std::vector<OnlineItemsPojo> &all, const QString &search,
                                               bool outOfStockOnly)
{
    const QString q = search.toLower();
    // With no filter the list comes back whole, including categories without items, which the
    // filtering below would drop.
    if (q.isEmpty() && !outOfStockOnly) return all;
    std::vector<OnlineItemsPojo> out;
    for (const OnlineItemsPojo &c : all) {
        const std::vector<CategoryItem> items = c.categoryItem.value_or(std::vector<CategoryItem>{});
        // A match on the category's name keeps all its items. With outOfStockOnly set this
        // shortcut is not taken, since each item's status has to be tested; the search then looks
        // at item names only.
        if (!q.isEmpty() && !outOfStockOnly && val(c.categoryName).toLower().contains(q)) {
            out.push_back(c);
            continue;
        }
        std::vector<CategoryItem> kept;
        for (const CategoryItem &i : items) {
            if (!q.isEmpty() && !val(i.itemName).toLower().contains(q)) continue;
            if (outOfStockOnly && val(i.onlineStockStatus) != QLatin1String("out_of_stock")) continue;
            kept.push_back(i);
        }
        // A category with no item left disappears from the result.
        if (kept.empty()) continue;
        // The shortened item list goes into a copy, so the caller's full list can be filtered
        // again with another search.
        OnlineItemsPojo copy = c;
        copy.categoryItem = std::move(kept);
        out.push_back(std::move(copy));
    }
    return out;
}

QStringList itemIdsOf(const OnlineItemsPojo &category)
{
    QStringList ids;
    // An item without an id cannot be selected and does not count when allSelected looks for
    // missing ones.
    for (const CategoryItem &i : category.categoryItem.value_or(std::vector<CategoryItem>{}))
        if (i.itemId) ids << *i.itemId;
    return ids;
}

bool allSelected(const OnlineItemsPojo &category, const QStringList &selected)
{
    const QStringList ids = itemIdsOf(category);
    // Without this test a category with no ids would count as fully selected, because the loop
    // would find nothing missing.
    if (ids.isEmpty()) return false;
    for (const QString &id : ids)
        if (!selected.contains(id)) return false;
    return true;
}

void toggleCategory(QStringList &selected, const OnlineItemsPojo &category)
{
    const QStringList ids = itemIdsOf(category);
    // With two of three items selected the third is added; with all three selected they are all
    // removed. Ids from other categories stay in the list.
    if (allSelected(category, selected)) {
        for (const QString &id : ids) selected.removeAll(id);
        return;
    }
    // Ids already there are skipped, so the selection gains no duplicates.
    for (const QString &id : ids)
        if (!selected.contains(id)) selected << id;
}

void toggleId(QStringList &selected, const QString &id)
{
    if (selected.contains(id)) selected.removeAll(id);
    else selected << id;
}

QString toggledStock(const QString &status)
{
    // Any status other than "in_stock", an empty one included, becomes "in_stock".
    return status == QLatin1String("in_stock") ? QStringLiteral("out_of_stock") : QStringLiteral("in_stock");
}

// Gives the enabled ids as they would be after the platform at index takes newStatus; the
// platforms themselves are not changed. If 1 and 3 of the ids 1, 2, 3 are enabled, enabling the
// one at index 1 gives "1,2,3". An index outside the list gives the ids enabled now.
QString activePlatformIds(const Json &platforms, int index, const QString &newStatus)
{
    QStringList ids;
    if (!platforms.is_array()) return {};
    for (int i = 0; i < int(platforms.size()); ++i) {
        const Json &p = platforms[size_t(i)];
        const QString status = i == index ? newStatus : textOf(p, "status");
        const QString id = textOf(p, "id");
        if (status == QLatin1String("enable") && !id.isEmpty()) ids << id;
    }
    return ids.join(QLatin1Char(','));
}

bool variationMatches(const Json &variation, const QString &search)
{
    if (search.isEmpty()) return true;
    const QString q = search.toLower();
    // The search text may occur in either of the two names, in upper or lower case.
    return textOf(variation, "prenm").toLower().contains(q) || textOf(variation, "cat_name").toLower().contains(q);
}

// --- stock entry -----------------------------------------------------------------------

double stockOf(const DishPojo &item)
{
    bool ok = false;
    const double v = val(item.inStock).trimmed().toDouble(&ok);
    // A stock that is absent, not a number or infinite counts as 0, so sums and shownQty get a
    // finite value.
    return ok && std::isfinite(v) ? v : 0.0;
}

QString shownQty(double v)
{
    // 3.0 is shown as "3" and 2.5 as "2.50".
    if (isWhole(v)) return QString::number(v, 'f', 0);
    return QString::number(v, 'f', 2);
}

QString codeOf(const DishPojo &item)
{
    const QString barcode = val(item.barcodeNo);
    // The text "null" counts as no barcode, and so does an empty one; the product number is then
    // tried by the same "null" rule.
    if (item.barcodeNo && !barcode.isEmpty() && barcode != QLatin1String("null")) return barcode;
    if (item.prodctNo && *item.prodctNo != QLatin1String("null")) return *item.prodctNo;
    return {};
}

// "Tea, green" gives "Tea"; a text without a comma is kept whole, apart from the spaces around it.
QString searchHint(const QString &itemDesc) { return itemDesc.section(QLatin1Char(','), 0, 0).trimmed(); }

double parseQty(const QString &typed)
{
    bool ok = false;
    const double v = typed.trimmed().toDouble(&ok);
    // Unreadable input counts as 0, so a caller cannot tell it from a typed zero.
    return ok && std::isfinite(v) ? v : 0.0;
}

Json stockUpdate(const QString &restaurantId, const QString &itemId, double qty, const QString &batch,
                 const QDate &today)
{
    Json line = Json::object();
    line["stock_item_id"] = ss(itemId);
    // Quantity and prices are sent as text, not as JSON numbers.
    line["stock"] = ss(rec::numberText(qty));
    line["purchase_price_per_each"] = "0";
    line["purchase_price_total"] = "0";
    line["stock_comment"] = "";
    line["purchase_date"] = ss(today.toString(QStringLiteral("yyyy-MM-dd")));
    line["mfg_date"] = "";
    line["exp_date"] = "";
    line["batch_no"] = ss(batch);
    Json doc = Json::object();
    doc["restaurant_id"] = ss(restaurantId);
    // The request takes a list of lines, so the single line is wrapped in an array.
    doc["stock_update"] = Json::array({line});
    return doc;
}

// --- categories ------------------------------------------------------------------------

QString categoryTaxIds(const Json &chosen, const QString &itemPricing, bool itemWiseTax)
{
    // Taxes set per item, or no chosen pricing, leave the category without tax ids of its own.
    if (itemWiseTax || itemPricing.isEmpty() || !chosen.is_array()) return {};
    QStringList ids;
    for (const Json &t : chosen)
        if (textOf(t, "tax_amount") == itemPricing) ids << textOf(t, "id");
    return ids.join(QLatin1Char(','));
}

Json chosenTaxesOf(const Json &taxes, const OptText &taxIdText)
{
    Json out = Json::array();
    if (!taxes.is_array() || !taxIdText) return out;
    const QStringList parts = taxIdText->split(QLatin1Char(','));
    if (parts.isEmpty()) return out;
    // The result follows the order of taxes, not that of the ids. Whole parts are compared, so the
    // id "1" does not pick up "12".
    for (const Json &t : taxes)
        if (parts.contains(textOf(t, "id"))) out.push_back(t);
    return out;
}

Json ownCategoryTaxes(const OptText &taxIdText, const QString &itemPricing)
{
    Json out = Json::array();
    if (!taxIdText) return out;
    // Empty parts are skipped, so "1,,2" gives two entries. Each gets the category's own pricing,
    // which lets categoryTaxIds accept them all while that pricing stays the same.
    for (const QString &id : taxIdText->split(QLatin1Char(','), Qt::SkipEmptyParts))
        out.push_back(Json{{"id", id.toStdString()}, {"tax_amount", itemPricing.toStdString()}});
    return out;
}

// --- variation groups ------------------------------------------------------------------

bool isSingle(const QString &type) { return type.compare(QLatin1String("Single"), Qt::CaseInsensitive) == 0; }

QString optionPrice(const QString &typed)
{
    // Completes a number typed without its first or last digits: ".5" becomes "0.5" and "5."
    // becomes "5".
    if (typed.startsWith(QLatin1Char('.'))) return QLatin1Char('0') + typed;
    if (typed.endsWith(QLatin1Char('.'))) {
        QString t = typed;
        t.remove(QLatin1Char('.'));
        return t;
    }
    return typed;
}

Json keptOptions(const Json &options)
{
    Json out = Json::array();
    if (!options.is_array()) return out;
    // An option needs both a name and a price; a row left half filled is dropped without a
    // message.
    for (const Json &o : options)
        if (!textOf(o, "pref_name").isEmpty() && !textOf(o, "pref_price").isEmpty()) out.push_back(o);
    return out;
}

Limits groupLimits(const GroupDraft &d)
{
    // A single choice is always exactly one, whatever limits the draft holds.
    if (isSingle(d.type)) return {QStringLiteral("1"), QStringLiteral("1")};
    Limits l{d.minimum.isEmpty() ? QStringLiteral("0") : d.minimum,
             d.maximum.isEmpty() ? QStringLiteral("0") : d.maximum};
    // The limits are held to the options that will be sent, not to the rows in the draft. With a
    // minimum of 4, a maximum of 5 and three kept options, both become 3.
    const int kept = int(keptOptions(d.options).size());
    if (l.maximum.toInt() > kept) l.maximum = QString::number(kept);
    if (l.minimum.toInt() > kept) l.minimum = QString::number(kept);
    return l;
}

bool limitsConflict(const Limits &l)
{
    const int max = l.maximum.toInt();
    // A maximum of 0 never conflicts, so a minimum of 3 passes with 0 but not with 2. Text that is
    // not a whole number counts as 0.
    return max > 0 && l.minimum.toInt() > max;
}

Json variationBody(const GroupDraft &d, const QString &restaurantId, const QString &waiterId,
                   const QString &username, const std::optional<QString> &groupId)
{
    // The draft's raw limits are not sent. Both limits and options come from the same filtering,
    // so neither limit of a multiple choice exceeds the number of options in the body.
    const Limits l = groupLimits(d);
    Json body = Json::object();
    body["modifier_selection"] = ss(l.maximum);
    body["min_selection"] = ss(l.minimum);
    body["category_name"] = ss(d.name);
    body["pref_type"] = ss(d.type);
    body["pref_category_data"] = keptOptions(d.options);
    body["restaurant_id"] = ss(restaurantId);
    // The two user fields go together: without a waiter id the username is left out too.
    if (!waiterId.isEmpty()) {
        body["user_id"] = ss(waiterId);
        body["username"] = ss(username);
    }
    // The id is added only when the caller names an existing group; otherwise the key is absent,
    // not empty.
    if (groupId) body["id"] = ss(*groupId);
    return body;
}

} // namespace itemmaster
