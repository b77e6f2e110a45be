/*
 * Reads an item's modifiers, modifier categories and combo parts from a reply, and writes them
 * back as JSON or as table rows keyed by the owning item's id. One template per record serves both
 * the ordered and the simdjson document, so the two cannot drift apart in members or order. The
 * row maps must agree with DirectSide in item_rows.cpp, which builds the same rows without these
 * records. VarPojo is read from ordered JSON only and has no row map.
 */
#include "model/item_option_records.h"

#include "model/fast_record_rules.h"

#include <QStringList>

namespace {
bool blank(const OptText &v) { return !v || v->isEmpty(); }
} // namespace

// The order of the reads decides which bad member throws first. A missing textForm member becomes
// the text "null", while textFormIfPresent leaves the field unset.
template <typename J>
Pre readPre(const J &obj)
{
    Pre p;
    p.preid = rec::textForm(obj, "preid");
    p.pretype = rec::textForm(obj, "pretype");
    p.prenm = rec::text(obj, "prenm");
    p.preprice = rec::textForm(obj, "preprice");
    p.type = rec::textFormIfPresent(obj, "type");
    p.otherPrefPrice = rec::textFormIfPresent(obj, "other_pref_price");
    p.variationWiseAddons = rec::textFormIfPresent(obj, "variation_wise_addons");
    // Recurses into the add-ons, with readAs choosing fromJson or fromFast by the document's type.
    // A missing or null list stays unset; an empty one is kept as empty.
    p.addOnsData = rec::list<Pre>(obj, "add_ons_data", [](const auto &o) { return rec::readAs<Pre>(o); });
    return p;
}

Pre Pre::fromJson(const Json &obj) { return readPre(obj); }
Pre Pre::fromFast(const rec::FastObject &obj) { return readPre(obj); }

Json Pre::toJson() const
{
    Json o = Json::object();
    o["preid"] = rec::j(preid);
    o["pretype"] = rec::j(pretype);
    o["prenm"] = rec::j(prenm);
    o["preprice"] = rec::j(preprice);
    o["type"] = rec::j(type);
    o["other_pref_price"] = rec::j(otherPrefPrice);
    // Unlike the members above, these two are left out when unset, so an absent add-on list does
    // not come back as an empty one.
    if (variationWiseAddons) o["variation_wise_addons"] = rec::j(variationWiseAddons);
    if (addOnsData) o["add_ons_data"] = rec::jlist(addOnsData);
    return o;
}

RowMap Pre::toMap(const OptText &dishId) const
{
    RowMap r;
    r.set(QStringLiteral("pre_id"), rec::dv(preid));
    r.set(QStringLiteral("pre_name"), rec::dv(prenm));
    r.set(QStringLiteral("pre_price"), rec::dv(preprice));
    r.set(QStringLiteral("pre_type"), rec::dv(pretype));
    r.set(QStringLiteral("dish_id"), rec::dv(dishId));
    r.set(QStringLiteral("type"), blank(type) ? QStringLiteral("Multi") : *type);
    // An empty text is still stored here; the variation text below is dropped when empty.
    if (otherPrefPrice) r.set(QStringLiteral("other_pre_price"), rec::dv(otherPrefPrice));
    if (!blank(variationWiseAddons)) r.set(QStringLiteral("var_wise_Addons"), rec::dv(variationWiseAddons));
    if (addOnsData && !addOnsData->empty()) {
        // Category ids are kept once each, in first-seen order: add-ons of categories 4, 7 and 4
        // give "4,7".
        QStringList ids;
        for (const Pre &a : *addOnsData) {
            // An add-on without a category contributes the empty text.
            const QString t = a.pretype.value_or(QString());
            if (!ids.contains(t)) ids << t;
        }
        r.set(QStringLiteral("addons_cat_ids"), ids.join(','));
    }
    return r;
}

namespace {
// The text form of the value read as a decimal integer ("3" and 3 both give 3).
int64_t decimalInteger(const QString &text, const char *key)
{
    bool ok = false;
    // A fraction such as "3.0", the text "null" or a number beyond 64 bits clears ok and throws.
    const qlonglong n = text.toLongLong(&ok, 10);
    if (!ok) throw RecordTypeError(std::string("member ") + key + " is not a whole number");
    return n;
}

// Stricter than decimalInteger: the column must hold an integer, so a stored text "3" throws.
int64_t columnInteger(const RowMap &row, const char *key)
{
    const DbValue &v = row.get(QString::fromLatin1(key));
    if (auto i = std::get_if<int64_t>(&v)) return *i;
    throw RecordTypeError(std::string("column ") + key + " is not a whole number");
}
} // namespace

template <typename J>
ModifierCat readModifierCat(const J &obj)
{
    ModifierCat c;
    c.catId = rec::textForm(obj, "cat_id");
    c.catName = rec::text(obj, "cat_name");
    c.type = rec::text(obj, "type");
    // Checked first because textForm would turn a missing member into "null" and report the wrong
    // fault. A member that is present but null does end in the whole-number error.
    if (!obj.contains("modifier_selection"))
        throw RecordTypeError("member modifier_selection is missing");
    c.modifierSelection = decimalInteger(rec::textForm(obj, "modifier_selection"), "modifier_selection");
    if (const auto min = rec::integerIfPresent(obj, "min_selection")) c.minSelection = *min;
    return c;
}

ModifierCat ModifierCat::fromJson(const Json &obj) { return readModifierCat(obj); }
ModifierCat ModifierCat::fromFast(const rec::FastObject &obj) { return readModifierCat(obj); }

ModifierCat ModifierCat::fromMap(const RowMap &row)
{
    ModifierCat c;
    c.catId = rec::colText(row, "cat_id");
    c.catName = rec::colText(row, "cat_name");
    // A null selection leaves the field unset, whereas a null min_selection throws. The type has
    // no column, so it stays unset in a category read from a row.
    if (!isNull(row.get("modifier_selection"))) c.modifierSelection = columnInteger(row, "modifier_selection");
    c.minSelection = columnInteger(row, "min_selection");
    return c;
}

Json ModifierCat::toJson() const
{
    Json o = Json::object();
    o["cat_id"] = rec::j(catId);
    o["cat_name"] = rec::j(catName);
    o["modifier_selection"] = modifierSelection ? Json(*modifierSelection) : Json(nullptr);
    o["min_selection"] = minSelection;
    return o;
}

// The type is not in the row; sideRows uses it beforehand to put "Single" categories first.
RowMap ModifierCat::toMap(const OptText &dishId) const
{
    RowMap r;
    r.set(QStringLiteral("cat_id"), rec::dv(catId));
    r.set(QStringLiteral("cat_name"), rec::dv(catName));
    r.set(QStringLiteral("modifier_selection"), modifierSelection ? DbValue(*modifierSelection) : DbValue());
    r.set(QStringLiteral("min_selection"), DbValue(minSelection));
    r.set(QStringLiteral("dish_id"), rec::dv(dishId));
    return r;
}

template <typename J>
ComboItem readComboItem(const J &obj)
{
    ComboItem c;
    c.itemId = rec::textForm(obj, "item_id");
    c.itemName = rec::text(obj, "item_name");
    // A quantity written as 2 or "2" gives the text "2"; item_name must be a text or null.
    c.qty = rec::textForm(obj, "qty");
    return c;
}

ComboItem ComboItem::fromJson(const Json &obj) { return readComboItem(obj); }
ComboItem ComboItem::fromFast(const rec::FastObject &obj) { return readComboItem(obj); }

Json ComboItem::toJson() const
{
    Json o = Json::object();
    o["item_id"] = rec::j(itemId);
    o["item_name"] = rec::j(itemName);
    o["qty"] = rec::j(qty);
    return o;
}

RowMap ComboItem::toMap(const OptText &dishId) const
{
    RowMap r;
    r.set(QStringLiteral("combo_id"), rec::dv(itemId));
    r.set(QStringLiteral("combo_name"), rec::dv(itemName));
    r.set(QStringLiteral("combo_qty"), rec::dv(qty));
    r.set(QStringLiteral("dish_id"), rec::dv(dishId));
    return r;
}

// Every member must be a text when present and not null, so a numeric amount throws instead of
// being converted.
VarPojo VarPojo::fromJson(const Json &obj)
{
    VarPojo v;
    v.id = rec::text(obj, "id");
    v.name = rec::text(obj, "name");
    v.amount = rec::text(obj, "amount");
    v.amountWt = rec::text(obj, "amount_wt");
    v.quantity = rec::text(obj, "quantity");
    // A missing, null or empty quantity counts as one unit; a written "0" is kept.
    if (blank(v.quantity)) v.quantity = QStringLiteral("1");
    return v;
}

Json VarPojo::toJson() const
{
    Json o = Json::object();
    o["amount"] = rec::j(amount);
    o["amount_wt"] = rec::j(amountWt);
    o["id"] = rec::j(id);
    o["name"] = rec::j(name);
    o["quantity"] = rec::j(quantity);
    return o;
}
