/*
 * Converts the master lists between three shapes: the server's JSON, the record in memory and the
 * row of a local table. fromJson and toJson use the server's keys, while fromMap and toMap use the
 * column names, which often differ, so a renamed field has to be followed through each pair. Not
 * every record has all four directions, and some rows hold fewer fields than the JSON, so a record
 * read back from its table can have fields unset. Fallbacks for blank values are mostly applied in
 * toMap, as a row is written.
 */
#include "model/master_records.h"

namespace {
// Treats an absent text and an empty one alike. A plain test of the optional, as in
// CuisinePojo::toMap, does not: it lets an empty text through.
bool blank(const OptText &v) { return !v || v->isEmpty(); }
// Gives a definite text in every case. The fallback is read as Latin-1, so it has to stay within
// that character set. With "0" as fallback, an absent or empty value gives "0" and "2.5" stays
// "2.5".
QString orText(const OptText &v, const char *whenBlank) { return blank(v) ? QString::fromLatin1(whenBlank) : *v; }
} // namespace

// --- CuisinePojo -------------------------------------------------------------

CuisinePojo CuisinePojo::fromJson(const Json &obj)
{
    // The cuisine id is read by its text form and so may come as a number; name, image, pricing
    // and tax id are read as plain text.
    CuisinePojo c;
    c.cuisineId = rec::textForm(obj, "cuisine_id");
    c.cuisineName = rec::text(obj, "cuisine_name");
    c.cuisineImage = rec::text(obj, "cuisine_image");
    c.itemPricing = rec::text(obj, "item_pricing");
    c.taxId = rec::text(obj, "tax_id");
    c.timingGroupId = rec::textFormIfPresent(obj, "timing_group_id");
    return c;
}

// Leaves itemPricing and taxId unset, since toMap does not store them. Code that needs either must
// take it from the JSON record.
CuisinePojo CuisinePojo::fromMap(const RowMap &row)
{
    CuisinePojo c;
    c.cuisineId = rec::colText(row, "cuisine_id");
    c.cuisineName = rec::colText(row, "cuisine_name");
    c.cuisineImage = rec::colText(row, "cuisine_image");
    c.timingGroupId = rec::colText(row, "timing_group_id");
    return c;
}

RowMap CuisinePojo::toMap() const
{
    RowMap r;
    r.set("cuisine_id", rec::dv(cuisineId));
    r.set("cuisine_name", rec::dv(cuisineName));
    r.set("cuisine_image", rec::dv(cuisineImage));
    // Only an absent group leaves the column out; an empty text is still written, unlike the
    // timing column of a discount.
    if (timingGroupId) r.set("timing_group_id", rec::dv(timingGroupId));
    return r;
}

// --- CuisineGroupPojo --------------------------------------------------------

CuisineGroupPojo CuisineGroupPojo::fromJson(const Json &obj)
{
    CuisineGroupPojo g;
    g.id = rec::textForm(obj, "id");
    g.name = rec::text(obj, "name");
    g.categoryId = rec::textForm(obj, "category_id");
    return g;
}

// Uses the server's names, while toMap below stores the same three values as group_id, group_name
// and cat_id. There is no fromMap to rebuild the record from a row.
Json CuisineGroupPojo::toJson() const
{
    Json o = Json::object();
    o["id"] = rec::j(id);
    o["name"] = rec::j(name);
    o["category_id"] = rec::j(categoryId);
    return o;
}

RowMap CuisineGroupPojo::toMap() const
{
    RowMap r;
    r.set("group_id", rec::dv(id));
    r.set("group_name", rec::dv(name));
    r.set("cat_id", rec::dv(categoryId));
    return r;
}

// --- DiscountPojo ------------------------------------------------------------

DiscountPojo DiscountPojo::fromJson(const Json &obj)
{
    // The last four members are read by textFormIfPresent, and three of them are the ones toMap
    // may leave out of the row.
    DiscountPojo d;
    d.id = rec::textForm(obj, "id");
    d.name = rec::text(obj, "name");
    d.discountType = rec::text(obj, "discount_type");
    d.discountPercentage = rec::text(obj, "discount_percentage");
    d.discountAmt = rec::text(obj, "discount_amt");
    d.billAmt = rec::text(obj, "bill_amt");
    d.itemId = rec::text(obj, "item_id");
    d.type = rec::textFormIfPresent(obj, "type");
    d.maxAmtDiscount = rec::textFormIfPresent(obj, "max_amt_discount");
    d.minimumLoyaltyBalance = rec::textFormIfPresent(obj, "minimum_loyalty_balance");
    d.timingGroupId = rec::textFormIfPresent(obj, "timing_group_id");
    return d;
}

// The columns have their own names: dis_per is the percentage, dis_val the amount and dis_type the
// discount type, while offer_type fills type. Mixing up the last two would swap two unrelated
// fields without any error.
DiscountPojo DiscountPojo::fromMap(const RowMap &row)
{
    DiscountPojo d;
    d.id = rec::colText(row, "dis_id");
    d.name = rec::colText(row, "dis_name");
    d.discountType = rec::colText(row, "dis_type");
    d.discountPercentage = rec::colText(row, "dis_per");
    d.discountAmt = rec::colText(row, "dis_val");
    d.billAmt = rec::colText(row, "bill_amount");
    d.itemId = rec::colText(row, "item_id");
    d.type = rec::colText(row, "offer_type");
    d.maxAmtDiscount = rec::colText(row, "max_amount");
    d.minimumLoyaltyBalance = rec::colText(row, "min_loyalty_bal");
    d.timingGroupId = rec::colText(row, "timing");
    return d;
}

// Writes type as the record holds it. One read from JSON keeps "bill_amt_wise", while one loaded
// from its row gives "Bill Amount", as toMap has already replaced the spelling.
Json DiscountPojo::toJson() const
{
    Json o = Json::object();
    o["id"] = rec::j(id);
    o["name"] = rec::j(name);
    o["discount_type"] = rec::j(discountType);
    o["discount_percentage"] = rec::j(discountPercentage);
    o["discount_amt"] = rec::j(discountAmt);
    o["bill_amt"] = rec::j(billAmt);
    o["item_id"] = rec::j(itemId);
    o["max_amt_discount"] = rec::j(maxAmtDiscount);
    o["type"] = rec::j(type);
    o["minimum_loyalty_balance"] = rec::j(minimumLoyaltyBalance);
    o["timing_group_id"] = rec::j(timingGroupId);
    return o;
}

// Normalises the offer type while writing: an absent type, an empty one and "bill_amt_wise" all
// become "Bill Amount", and other types pass unchanged. Writing a record that came from a row is
// therefore stable, since "Bill Amount" stays as it is.
RowMap DiscountPojo::toMap() const
{
    RowMap r;
    r.set("dis_id", rec::dv(id));
    r.set("dis_name", rec::dv(name));
    r.set("dis_per", rec::dv(discountPercentage));
    r.set("dis_val", rec::dv(discountAmt));
    r.set("dis_type", rec::dv(discountType));
    r.set("bill_amount", rec::dv(billAmt));
    r.set("item_id", rec::dv(itemId));
    // The bill-amount offer reads select on this one spelling.
    r.set("offer_type", (blank(type) || *type == QLatin1String("bill_amt_wise")) ? QStringLiteral("Bill Amount") : *type);
    // Blank limits and timing are left out of the row rather than stored as empty text, so a
    // discount without a maximum has no max_amount entry at all.
    if (!blank(maxAmtDiscount)) r.set("max_amount", rec::dv(maxAmtDiscount));
    if (!blank(minimumLoyaltyBalance)) r.set("min_loyalty_bal", rec::dv(minimumLoyaltyBalance));
    if (!blank(timingGroupId)) r.set("timing", rec::dv(timingGroupId));
    return r;
}

// --- TimeGroupPojo -----------------------------------------------------------

TimeGroupPojo TimeGroupPojo::fromJson(const Json &obj)
{
    TimeGroupPojo t;
    t.id = rec::textForm(obj, "id");
    t.name = rec::text(obj, "name");
    t.description = rec::text(obj, "description");
    t.startTime = rec::text(obj, "start_time");
    t.endTime = rec::text(obj, "end_time");
    // The all-day flag goes through textForm, so a number or a boolean is kept as text; the days
    // and times must be sent as text.
    t.occurrenceAllDay = rec::textForm(obj, "occurrence_all_day");
    t.occurrenceDays = rec::text(obj, "occurrence_days");
    return t;
}

Json TimeGroupPojo::toJson() const
{
    Json o = Json::object();
    o["id"] = rec::j(id);
    o["name"] = rec::j(name);
    o["description"] = rec::j(description);
    o["start_time"] = rec::j(startTime);
    o["end_time"] = rec::j(endTime);
    o["occurrence_all_day"] = rec::j(occurrenceAllDay);
    o["occurrence_days"] = rec::j(occurrenceDays);
    return o;
}

// The one conversion here that can fail on its own: the table key is a number while the record
// keeps the id as text.
RowMap TimeGroupPojo::toMap() const
{
    // Must start as false. With no id the conversion never runs, and this value is what makes the
    // check below reject the record.
    bool ok = false;
    // Base 10 is fixed, so "012" gives 12 and not an octal value. "12a", an empty text or a number
    // beyond 64 bits leaves ok false.
    const qlonglong key = id ? id->toLongLong(&ok, 10) : 0;
    // Thrown before the row is begun, so a bad id is never stored as key 0, where several such
    // groups would collide.
    if (!ok) throw RecordTypeError("timing group id is not a whole number");
    RowMap r;
    r.set("id", DbValue(int64_t(key)));
    r.set("name", rec::dv(name));
    r.set("description", rec::dv(description));
    r.set("start_time", rec::dv(startTime));
    r.set("end_time", rec::dv(endTime));
    r.set("all_day", rec::dv(occurrenceAllDay));
    r.set("days", rec::dv(occurrenceDays));
    return r;
}

// --- UnitPojo ----------------------------------------------------------------

UnitPojo UnitPojo::fromJson(const Json &obj)
{
    // A unit pairs what is bought with what is used; usedUnit is stored in the unit_formula column
    // and kept as text without being evaluated here.
    UnitPojo u;
    u.purchasedUnitId = rec::textForm(obj, "purchased_unit_id");
    u.purchasedUnitName = rec::text(obj, "purchased_unit_name");
    u.purchasedUnitDisplayName = rec::text(obj, "purchased_unit_display_name");
    u.usedUnitId = rec::textForm(obj, "used_unit_id");
    u.usedUnitName = rec::text(obj, "used_unit_name");
    u.usedUnitDisplayName = rec::text(obj, "used_unit_display_name");
    u.usedUnit = rec::text(obj, "used_unit");
    return u;
}

// The inverse of toMap, with all seven fields stored, so a unit survives the trip through its
// table. The display names are in the two sortname columns.
UnitPojo UnitPojo::fromMap(const RowMap &row)
{
    UnitPojo u;
    u.purchasedUnitId = rec::colText(row, "purchase_id");
    u.purchasedUnitName = rec::colText(row, "purchase_name");
    u.purchasedUnitDisplayName = rec::colText(row, "purchase_sortname");
    u.usedUnitId = rec::colText(row, "use_id");
    u.usedUnitName = rec::colText(row, "use_name");
    u.usedUnitDisplayName = rec::colText(row, "use_sortname");
    u.usedUnit = rec::colText(row, "unit_formula");
    return u;
}

Json UnitPojo::toJson() const
{
    Json o = Json::object();
    o["purchased_unit_id"] = rec::j(purchasedUnitId);
    o["purchased_unit_name"] = rec::j(purchasedUnitName);
    o["purchased_unit_display_name"] = rec::j(purchasedUnitDisplayName);
    o["used_unit_id"] = rec::j(usedUnitId);
    o["used_unit_name"] = rec::j(usedUnitName);
    o["used_unit_display_name"] = rec::j(usedUnitDisplayName);
    o["used_unit"] = rec::j(usedUnit);
    return o;
}

// Sets all seven columns even for absent fields, so these rows always have the same set of
// entries.
RowMap UnitPojo::toMap() const
{
    RowMap r;
    r.set("purchase_id", rec::dv(purchasedUnitId));
    r.set("purchase_name", rec::dv(purchasedUnitName));
    r.set("purchase_sortname", rec::dv(purchasedUnitDisplayName));
    r.set("use_id", rec::dv(usedUnitId));
    r.set("use_name", rec::dv(usedUnitName));
    r.set("use_sortname", rec::dv(usedUnitDisplayName));
    r.set("unit_formula", rec::dv(usedUnit));
    return r;
}

// --- ItemCmtPojo -------------------------------------------------------------

ItemCmtPojo ItemCmtPojo::fromJson(const Json &obj)
{
    // Sort order and status are read from the server and written by toJson, but the table row has
    // no place for them.
    ItemCmtPojo c;
    c.id = rec::textForm(obj, "id");
    c.comment = rec::text(obj, "comment");
    c.sortBy = rec::textForm(obj, "sort_by");
    c.status = rec::text(obj, "status");
    return c;
}

// Reads through colTextForm, where the other records use colText. Only id and comment are filled;
// sortBy and status stay unset.
ItemCmtPojo ItemCmtPojo::fromMap(const RowMap &row)
{
    ItemCmtPojo c;
    c.id = rec::colTextForm(row, "id");
    c.comment = rec::colTextForm(row, "comment");
    return c;
}

Json ItemCmtPojo::toJson() const
{
    Json o = Json::object();
    o["id"] = rec::j(id);
    o["comment"] = rec::j(comment);
    o["sort_by"] = rec::j(sortBy);
    o["status"] = rec::j(status);
    return o;
}

// Stores the two columns fromMap reads. Sorting or filtering by status has to happen before the
// comments are turned into rows.
RowMap ItemCmtPojo::toMap() const
{
    RowMap r;
    r.set("id", rec::dv(id));
    r.set("comment", rec::dv(comment));
    return r;
}

// --- PaymentMode -------------------------------------------------------------

PaymentMode PaymentMode::fromJson(const Json &obj)
{
    PaymentMode p;
    p.id = rec::textForm(obj, "id");
    p.type = rec::textForm(obj, "type");
    p.isRoundingOn = rec::textForm(obj, "is_rounding_on");
    p.perCharge = rec::textFormIfPresent(obj, "per_charge");
    // A blank wallet type becomes "no" at once, so the record carries a definite answer. perCharge
    // above is left as it came and gets its fallback only in toMap.
    p.fcWalletType = orText(rec::text(obj, "fc_wallet_type"), "no");
    return p;
}

// Repeats the "no" fallback so that a row with an empty or missing wallet value gives the same
// record as a reply without one.
PaymentMode PaymentMode::fromMap(const RowMap &row)
{
    PaymentMode p;
    p.id = rec::colText(row, "payment_type_id");
    p.type = rec::colText(row, "type");
    p.isRoundingOn = rec::colText(row, "is_rounding");
    p.perCharge = rec::colText(row, "charge_per");
    p.fcWalletType = orText(rec::colText(row, "foodcout_wallet"), "no");
    return p;
}

RowMap PaymentMode::toMap() const
{
    RowMap r;
    r.set("payment_type_id", rec::dv(id));
    r.set("type", rec::dv(type));
    r.set("is_rounding", rec::dv(isRoundingOn));
    // A mode without a charge is stored as "0", so after a read from the table perCharge is "0"
    // where the JSON record had it unset.
    r.set("charge_per", orText(perCharge, "0"));
    // The fallback is needed here too, for a record filled in without either reader. The column
    // name must match the one fromMap looks up, letter for letter.
    r.set("foodcout_wallet", orText(fcWalletType, "no"));
    return r;
}
