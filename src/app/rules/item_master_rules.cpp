/*
 * Turns an item's server map into editable texts and those texts back into the values a save
 * sends, with the tax, group, unit and margin decisions in between. ItemDraft::fromItem fills a
 * draft, the editor changes it, and itemForm reads it out; changesTaxes runs the stored map
 * through the same two steps to compare both outcomes. Ids and flags are compared as the text that
 * textOf gives. Nothing is kept between calls: results depend on the arguments, and toggleTax is
 * the one function that changes its argument in place.
 */
#include "rules/item_master_rules.h"

#include "helper/color_helper.h"
#include "rules/print_format.h"

#include <QVariantList>
#include <QVariantMap>

namespace itemmaster {

// The object test comes first because callers pass array elements unchecked, such as an entry of
// "tax_data"; an entry that is no map then reads as having empty members.
QString textOf(const Json &obj, const char *key)
{
    if (!obj.is_object()) return {};
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return {};
    return rec::textForm(*it);
}

namespace {

// Must stand before each dish["..."] read: operator[] on a const Json cannot insert a missing key,
// so reading one is not allowed.
bool has(const Json &obj, const char *key) { return obj.is_object() && obj.contains(key); }

// Spaces around the number are ignored, so " 12.5 " gives 12.5, while "12,5" or an empty text
// gives 0, which marginOf treats as a value not entered.
double number(const QString &text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok ? v : 0.0;
}

} // namespace

// Leaves itemWiseTaxOn and categoryName at their defaults, as neither is read from the map. Until
// the caller sets the flag, itemForm sends no tax ids and no pricing for this draft.
ItemDraft ItemDraft::fromItem(const Json &dish)
{
    ItemDraft d;
    d.itemName = textOf(dish, "dishname");
    d.categoryId = textOf(dish, "cusineid");
    d.barcode = textOf(dish, "barcode_no");
    d.batchNumber = textOf(dish, "batch_no");
    d.productNumber = textOf(dish, "prodct_no");
    if (has(dish, "modifier_cat") && dish["modifier_cat"].is_array())
        for (const Json &m : dish["modifier_cat"]) d.assignedGroupIds << textOf(m, "cat_id");
    // Without the two keys the item has the new item's choices: an empty
    // text would select no chip and be saved back as such.
    if (has(dish, "composite_item_track_stock") && !dish["composite_item_track_stock"].is_null())
        d.stockTracked = textOf(dish, "composite_item_track_stock");
    if (has(dish, "sold_by") && !dish["sold_by"].is_null()) d.sellMode = textOf(dish, "sold_by");
    d.price = textOf(dish, "price");
    // The non-empty test is what makes the [0] below valid. The first tax sets the pricing for the
    // whole item; without taxes priceMode stays empty and the price read above stands.
    if (has(dish, "tax_data") && dish["tax_data"].is_array() && !dish["tax_data"].empty()) {
        // The item's own taxes, also when the outlet's tax list never arrives.
        d.chosenTaxes = dish["tax_data"];
        d.priceMode = textOf(dish["tax_data"][0], "tax_amount");
        // An item with tax on top is edited at its price before tax.
        if (d.priceMode == QLatin1String("0")) d.price = textOf(dish, "price_without_tax");
    }
    d.costPrice = textOf(dish, "costing_price");
    d.itemDescription = textOf(dish, "description");
    d.lowStockLevel = textOf(dish, "low_stock");
    d.defaultSale = textOf(dish, "default_sale_value");
    // Needs sellMode from above. An item sold by "each" gets no unit ids even when its map holds
    // some, so none are sent back.
    if (d.sellMode == QLatin1String("weight")) {
        d.purchaseUnitId = textOf(dish, "purchased_unit_id");
        d.usedUnitId = textOf(dish, "used_unit_id");
    }
    d.hsnNumber = textOf(dish, "hsn_no");
    d.maxRetailPrice = textOf(dish, "mrp");
    d.brandName = textOf(dish, "brand");
    return d;
}

// The ids stay in the draft while the item is sold by weight, so switching back to "each" sends
// them again.
QString variationGroupText(const ItemDraft &d)
{
    if (d.assignedGroupIds.isEmpty() || d.sellMode == QLatin1String("weight")) return {};
    return d.assignedGroupIds.join(QLatin1Char(','));
}

// chosenTaxes can hold taxes of both pricings at once, so the filter runs here. With priceMode "0"
// and ticked taxes 3 ("0"), 4 ("1") and 7 ("0"), the result is "3,7".
QString taxIdText(const ItemDraft &d)
{
    if (!d.itemWiseTaxOn || d.priceMode.isEmpty() || !d.chosenTaxes.is_array()) return {};
    QStringList ids;
    for (const Json &t : d.chosenTaxes)
        if (textOf(t, "tax_amount") == d.priceMode) ids << textOf(t, "id");
    return ids.join(QLatin1Char(','));
}

dataAPI::ItemForm itemForm(const ItemDraft &d)
{
    dataAPI::ItemForm f;
    f.name = d.itemName;
    f.categoryId = d.categoryId;
    f.trackStock = d.stockTracked;
    f.barcode = d.barcode;
    f.batchNo = d.batchNumber;
    f.productNo = d.productNumber;
    f.description = d.itemDescription;
    f.modifierCategoryIds = variationGroupText(d);
    f.price = d.price;
    // Dropped only from what is sent: the draft keeps the typed level, so turning tracking off and
    // on again does not lose it.
    f.lowStock = d.stockTracked == QLatin1String("true") ? d.lowStockLevel : QString();
    f.soldBy = d.sellMode;
    f.purchasedUnitId = d.purchaseUnitId;
    f.usedUnitId = d.usedUnitId;
    f.defaultSaleValue = d.defaultSale;
    f.costingPrice = d.costPrice;
    f.taxIds = taxIdText(d);
    f.itemPricing = d.itemWiseTaxOn ? d.priceMode : QString();
    f.hsnNo = d.hsnNumber;
    f.brand = d.brandName;
    f.mrp = d.maxRetailPrice;
    return f;
}

// Both sides pass through itemForm and so get the same filtering. The ids are compared as joined
// text, which makes order count: "3,7" and "7,3" are a change.
bool changesTaxes(const ItemDraft &d, const Json &dish)
{
    ItemDraft own = ItemDraft::fromItem(dish);
    // fromItem leaves this flag false. Without the copy the stored side would send nothing, and an
    // untouched item with its own taxes would look changed.
    own.itemWiseTaxOn = d.itemWiseTaxOn;
    const dataAPI::ItemForm now = itemForm(d);
    const dataAPI::ItemForm before = itemForm(own);
    return now.taxIds != before.taxIds || now.itemPricing != before.itemPricing;
}

QString taxesMissingText() { return QStringLiteral("The outlet's taxes could not be loaded."); }

QString taxesKeptText()
{
    return QStringLiteral("The outlet's taxes could not be loaded: the taxes cannot be changed now.");
}

// Entries that are not maps are skipped; a category without a "type" reads as empty text and is
// kept.
std::vector<CuisinePojo> categoriesOf(const Json &reply)
{
    std::vector<CuisinePojo> out;
    if (!reply.is_array()) return out;
    for (const Json &c : reply) {
        if (!c.is_object()) continue;
        if (textOf(c, "type") == QLatin1String("combo")) continue;
        out.push_back(CuisinePojo::fromJson(c));
    }
    return out;
}

Json taxesOfKind(const Json &taxes, const QString &kind)
{
    Json out = Json::array();
    if (!taxes.is_array()) return out;
    for (const Json &t : taxes)
        if (t.is_object() && textOf(t, "tax_amount") == kind) out.push_back(t);
    return out;
}

QString taxLabel(const Json &tax)
{
    return textOf(tax, "text") + QStringLiteral(" (") + textOf(tax, "value") + QStringLiteral("%)");
}

bool isTicked(const Json &chosen, const Json &tax)
{
    if (!chosen.is_array()) return false;
    const QString id = textOf(tax, "id");
    for (const Json &c : chosen)
        if (textOf(c, "id") == id) return true;
    return false;
}

// Starting from 3, 7, a tap on 3 leaves 7 and a second tap gives 7, 3, which is also the order
// taxIdText sends.
void toggleTax(Json &chosen, const Json &tax)
{
    // push_back throws on a text, a number or a map, so anything but a list is replaced by an
    // empty one.
    if (!chosen.is_array()) chosen = Json::array();
    const QString id = textOf(tax, "id");
    for (auto it = chosen.begin(); it != chosen.end(); ++it)
        if (textOf(*it, "id") == id) {
            chosen.erase(it);
            // Erasing invalidates the iterator, so the loop must end here.
            return;
        }
    chosen.push_back(tax);
}

QString assignedGroupNames(const Json &groups, const QStringList &assignedIds)
{
    QStringList names;
    if (!groups.is_array()) return {};
    for (const Json &g : groups) {
        if (!assignedIds.contains(textOf(g, "id"))) continue;
        const QString name = textOf(g, "category_name");
        // A group without a name is left out, so that no empty part appears between two commas.
        if (!name.isEmpty()) names << name;
    }
    return names.join(QLatin1Char(','));
}

std::vector<Json> groupsOfType(const Json &groups, const QString &prefType)
{
    std::vector<Json> out;
    if (!groups.is_array()) return out;
    for (const Json &g : groups)
        if (g.is_object() && textOf(g, "pref_type") == prefType) out.push_back(g);
    return out;
}

// The result is a map in every case, so callers can read members from it without a test.
Json unitOrFirst(const Json &units, const QString &id)
{
    if (!units.is_array() || units.empty()) return Json::object();
    // A unit without an id reads as "", so searching for an empty id could pick that unit instead
    // of the first.
    if (!id.isEmpty())
        for (const Json &u : units)
            if (textOf(u, "id") == id) return u;
    return units[0].is_object() ? units[0] : Json::object();
}

Json unitsOfType(const Json &units, const QString &unitType)
{
    Json out = Json::array();
    if (!units.is_array()) return out;
    for (const Json &u : units)
        if (u.is_object() && textOf(u, "unit_type") == unitType) out.push_back(u);
    return out;
}

// Works on a copy, so the caller must store the returned pair. Any side other than "purchase"
// counts as the used side.
UnitPair pickUnit(UnitPair current, const QString &side, const Json &picked)
{
    if (!picked.is_object()) return current;
    if (side == QLatin1String("purchase")) {
        current.purchase = picked;
        // A used unit of another kind than the purchase unit cannot convert.
        if (textOf(picked, "unit_type") != textOf(current.used, "unit_type")) current.used = picked;
    } else {
        current.used = picked;
    }
    return current;
}

QColor MarginView::color() const
{
    switch (tone) {
    case Tone::Negative: return ColorHelper::DARKREDCLR();
    case Tone::Good: return ColorHelper::clr_complete();
    case Tone::Thin: return ColorHelper::ORANGE();
    case Tone::None: break;
    }
    return ColorHelper::GRAYCLR();
}

MarginView marginOf(const QString &price, const QString &costPrice, const QString &mrp, const QString &currency,
                    int decimals, double taxOnTop)
{
    MarginView v;
    const double p = number(price);
    const double c = number(costPrice);
    const double m = number(mrp);
    if (p > 0 && c > 0) {
        // The margin is a share of the price, not of the cost: price 200 and cost 150 give 50 /
        // 200 = 25.0%. The price is taken as typed, without tax on top.
        const double margin = (p - c) / p * 100;
        v.text = QString::number(margin, 'f', 1) + QLatin1Char('%');
        // The tone follows the unrounded margin: 9.96 is shown as "10.0%" but is still Thin.
        v.tone = margin < 0 ? MarginView::Tone::Negative
                            : (margin >= 10 ? MarginView::Tone::Good : MarginView::Tone::Thin);
    } else {
        v.text = QStringLiteral("\u2014");
    }
    // The taxed price goes through the outlet's decimals and back to a number, so the saving is
    // taken from the amount in the form it is shown.
    const double paid =
        taxOnTop > 0 ? PrintFormat::fixed(PrintFormat::priceCal(QStringLiteral("0"), taxOnTop, p)
                                               .value(QStringLiteral("cal_price")), decimals).toDouble()
                     : p;
    if (m > 0 && paid < m) v.saving = currency + PrintFormat::fixed(m - paid, decimals) + QStringLiteral(" off MRP");
    return v;
}

// Rates are added, not compounded: two ticked taxes of 2.5 give 5.
double taxOnTopPercent(const ItemDraft &d, const Json &outletTaxes)
{
    if (d.priceMode != QLatin1String("0") || !d.chosenTaxes.is_array()) return 0;
    double rate = 0;
    for (const Json &t : d.chosenTaxes) {
        if (!t.is_object() || textOf(t, "tax_amount") != d.priceMode) continue;
        QString value = textOf(t, "value");
        // The item's own rate wins; the outlet's list is searched by id only when that rate is
        // empty. If neither has one, the tax adds 0.
        if (value.isEmpty() && outletTaxes.is_array())
            for (const Json &o : outletTaxes)
                if (o.is_object() && textOf(o, "id") == textOf(t, "id")) value = textOf(o, "value");
        rate += number(value);
    }
    return rate;
}

QString priceLabel(const QString &price, const QString &priceMode)
{
    if (priceMode == QLatin1String("0")) return price + QStringLiteral(" before tax");
    if (priceMode == QLatin1String("1")) return price + QStringLiteral(" with tax");
    return price;
}

QString deleteQuestion(const QString &pattern, const QString &itemName)
{
    // replace() changes the text it is called on, hence the copy.
    QString s = pattern;
    return s.replace(QStringLiteral("{{tag}}"), itemName);
}

// Calls itself for nested maps and lists. Booleans and numbers keep their JSON type; a type not
// listed here ends up as its text.
Json jsonOf(const QVariant &v)
{
    if (!v.isValid() || v.isNull()) return Json(nullptr);
    switch (v.typeId()) {
    case QMetaType::QVariantMap: {
        Json o = Json::object();
        const QVariantMap m = v.toMap();
        for (auto it = m.begin(); it != m.end(); ++it) o[it.key().toStdString()] = jsonOf(it.value());
        return o;
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        Json a = Json::array();
        // toList also converts a QStringList, so both list types share this path.
        for (const QVariant &e : v.toList()) a.push_back(jsonOf(e));
        return a;
    }
    case QMetaType::Bool: return Json(v.toBool());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: return Json(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float: return Json(v.toDouble());
    default: break;
    }
    return Json(v.toString().toStdString());
}

} // namespace itemmaster
