/*
 * Carries one order line between three forms: fromJson reads it from JSON, toJson writes it back
 * as JSON, and toMap lays it out as a database row. The two outputs follow different rules about
 * what is left out, and they use different names for the same field, so a new field has to be
 * considered in each of the three. Nothing is computed here: amounts and quantities stay the texts
 * they came in as.
 */
#include "model/order_line.h"

#include "model/discount_rule.h"

namespace {

// True only for a value that is present and not empty, so toJson treats a missing text and an
// empty one alike.
bool filled(const OptText &v) { return v && !v->isEmpty(); }

} // namespace

// The keys dishname and dish_name are two separate fields here: the first fills dishnm, the second
// dishName. Swapping them would also swap the dish_name and change_dishname columns in toMap.
Order Order::fromJson(const Json &o)
{
    Order l;
    l.discount = rec::text(o, "discount");
    l.dishComment = rec::text(o, "dish_comment");
    l.dishid = rec::text(o, "dishid");
    l.offerId = rec::text(o, "offer_id");
    l.preferencesid = rec::text(o, "preferencesid");
    l.price = rec::text(o, "price");
    l.pricePerDish = rec::text(o, "price_per_dish");
    l.pricePerDishWithoutTax = rec::text(o, "price_per_dish_without_tax");
    l.priceWithoutTax = rec::text(o, "price_without_tax");
    l.quantity = rec::text(o, "quantity");
    l.unitId = rec::text(o, "unit_id");
    l.weight = rec::text(o, "weight");
    l.hsnNo = rec::text(o, "hsn_no");
    // Lines are written with "package_id"; older senders use "pack_id".
    const OptText packageId = rec::text(o, "package_id");
    // Both keys are read before the choice, so pack_id still passes through rec::text when
    // package_id has already supplied the value. Presence decides, not content: an empty packageId
    // wins over a filled packIdOld.
    const OptText packIdOld = rec::text(o, "pack_id");
    l.packId = packageId ? packageId : packIdOld;
    l.orderId = rec::text(o, "order_id");
    l.dishnm = rec::text(o, "dishname");
    l.dishName = rec::text(o, "dish_name");
    l.cuisineid = rec::text(o, "cuisineid");
    l.cuisinenm = rec::text(o, "cuisinenm");
    l.prenm = rec::text(o, "prenm");
    l.unitNm = rec::text(o, "unit_name");
    l.unitSortNm = rec::text(o, "unit_sort_name");
    l.orderDetailId = rec::text(o, "order_detail_id");
    l.combo = rec::text(o, "combo");
    l.package = rec::text(o, "package");
    l.status = rec::text(o, "status");
    l.salePrice = rec::text(o, "sale_price");
    l.salePriceWithoutTax = rec::text(o, "sale_price_without_tax");
    // The key comes from the constant that toJson and the order detail readers also use, so reader
    // and writer cannot drift apart.
    l.discountWithoutTax = rec::textFormIfPresent(o, discountRule::kLineMember);
    l.secondDishName = rec::text(o, "second_dish_name");
    l.batchId = rec::text(o, "batch_id");
    l.mrp = rec::textFormIfPresent(o, "mrp");
    l.savingAmt = rec::textFormIfPresent(o, "saving_amt");
    l.taxesData = rec::list<Tax>(o, "taxes_data", Tax::fromJson);
    l.preferencesData = rec::list<VarPojo>(o, "preferences_data", VarPojo::fromJson);
    (void)rec::text(o, "rate");
    return l;
}

// Members set without a condition appear in every object, whatever the field holds; those behind
// filled() disappear when null or empty. A receiver can therefore rely on keys such as price and
// quantity being there, but not on offer_id or status.
Json Order::toJson() const
{
    Json o = Json::object();
    if (filled(discount)) o["discount"] = rec::j(discount);
    // The tax rule says how the discount is stated, so it goes out only beside a discount. A line
    // with "yes" here but an empty discount writes neither member.
    if (filled(discount) && filled(discountWithoutTax)) o[discountRule::kLineMember] = rec::j(discountWithoutTax);
    o["dish_comment"] = rec::j(dishComment);
    o["dishid"] = rec::j(dishid);
    if (filled(dishnm)) o["dishname"] = rec::j(dishnm);
    if (filled(dishName)) o["dish_name"] = rec::j(dishName);
    if (filled(cuisineid)) o["cuisineid"] = rec::j(cuisineid);
    if (filled(cuisinenm)) o["cuisinenm"] = rec::j(cuisinenm);
    if (filled(offerId)) o["offer_id"] = rec::j(offerId);
    o["preferencesid"] = rec::j(preferencesid);
    o["prenm"] = rec::j(prenm);
    o["price"] = rec::j(price);
    o["price_per_dish"] = rec::j(pricePerDish);
    o["price_per_dish_without_tax"] = rec::j(pricePerDishWithoutTax);
    o["price_without_tax"] = rec::j(priceWithoutTax);
    o["quantity"] = rec::j(quantity);
    if (taxesData) o["taxes_data"] = rec::jlist(*taxesData);
    o["unit_id"] = rec::j(unitId);
    o["weight"] = rec::j(weight);
    if (unitSortNm) o["unit_sort_name"] = rec::j(unitSortNm);
    if (unitNm) o["unit_name"] = rec::j(unitNm);
    if (preferencesData) o["preferences_data"] = rec::jlist(*preferencesData);
    if (filled(hsnNo)) o["hsn_no"] = rec::j(hsnNo);
    if (filled(packId)) o["package_id"] = rec::j(packId);
    // The same id goes out under two keys, while fromJson reads back only order_id.
    if (filled(orderId)) {
        o["order_id"] = rec::j(orderId);
        o["main_order_id"] = rec::j(orderId);
    }
    if (filled(orderDetailId)) o["order_detail_id"] = rec::j(orderDetailId);
    if (filled(status)) o["status"] = rec::j(status);
    if (filled(salePrice)) o["sale_price"] = rec::j(salePrice);
    if (filled(salePriceWithoutTax)) o["sale_price_without_tax"] = rec::j(salePriceWithoutTax);
    if (filled(mrp)) o["mrp"] = rec::j(mrp);
    if (filled(savingAmt)) o["saving_amt"] = rec::j(savingAmt);
    if (filled(secondDishName)) o["second_dish_name"] = rec::j(secondDishName);
    if (filled(batchId)) o["batch_id"] = rec::j(batchId);
    return o;
}

RowMap Order::toMap() const
{
    RowMap r;
    r.set(QStringLiteral("order_id"), rec::dv(orderId));
    r.set(QStringLiteral("dish_id"), rec::dv(dishid));
    r.set(QStringLiteral("dish_name"), rec::dv(dishnm));
    // The column is added only when a second name was given; dish_name above keeps the item's own
    // name either way.
    if (dishName) r.set(QStringLiteral("change_dishname"), rec::dv(dishName));
    r.set(QStringLiteral("qty"), rec::dv(quantity));
    r.set(QStringLiteral("priceperdish"), rec::dv(pricePerDish));
    r.set(QStringLiteral("price"), rec::dv(price));
    if (preferencesid) r.set(QStringLiteral("prefid"), rec::dv(preferencesid));
    if (prenm) r.set(QStringLiteral("prenm"), rec::dv(prenm));
    if (dishComment) r.set(QStringLiteral("dishcmt"), rec::dv(dishComment));
    // Unit columns only mean something on a weighed line.
    if (weight && *weight != QStringLiteral("0")) {
        // A weight of "1.5" adds these four columns, while "0" or no weight adds none of them.
        r.set(QStringLiteral("weight"), rec::dv(weight));
        r.set(QStringLiteral("sort_nm"), rec::dv(unitSortNm));
        r.set(QStringLiteral("unit_id"), rec::dv(unitId));
        r.set(QStringLiteral("unit_nm"), rec::dv(unitNm));
    }
    r.set(QStringLiteral("price_without_tax"), rec::dv(priceWithoutTax));
    r.set(QStringLiteral("priceper_without_tax"), rec::dv(pricePerDishWithoutTax));
    // The list is stored as JSON text in a single column. An empty list adds no column, whereas
    // toJson writes an empty list if one is set.
    if (taxesData && !taxesData->empty()) r.set(QStringLiteral("taxdata"), rec::dump(rec::jlist(*taxesData)));
    // Only a missing discount becomes "0"; an empty text is stored as it is.
    r.set(QStringLiteral("disamount"), rec::dv(discount.value_or(QStringLiteral("0"))));
    if (preferencesData && !preferencesData->empty())
        r.set(QStringLiteral("var_array"), rec::dump(rec::jlist(*preferencesData)));
    r.set(QStringLiteral("cuisine_id"), rec::dv(cuisineid));
    r.set(QStringLiteral("sale_price"), rec::dv(salePrice));
    r.set(QStringLiteral("sale_price_wt"), rec::dv(salePriceWithoutTax));
    if (filled(offerLine)) r.set(QStringLiteral("offer_line"), rec::dv(offerLine));
    return r;
}
