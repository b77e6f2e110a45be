/*
 * Saves an order line as JSON and restores it, along with its options, taxes, combo parts and
 * saved prices. toJson and fromJson must stay a matching pair: a member added to one has to be
 * added to the other under the same name, or it is lost when a cart is parked. Small helpers
 * settle when a member is left out and what its absence means on reading. Option records go
 * through their own recursive pair, because the choice made on the line has to be kept with them.
 */
#include "model/dish_order_pojo.h"

namespace {

bool blank(const OptText &v) { return !v || v->isEmpty(); }

// A null handle and an empty list count alike, so callers may dereference the list once this
// returns true.
template <typename T>
bool hasItems(const SharedList<T> &l) { return l && !l->empty(); }

// The writer is passed as a member function, which lets TaxData use toLocalJson while the other
// types use toJson.
template <typename T>
Json listJson(const std::vector<T> &items, Json (T::*write)() const)
{
    Json arr = Json::array();
    for (const T &e : items) arr.push_back((e.*write)());
    return arr;
}

template <typename T>
SharedList<T> readList(const Json &obj, const char *key, T (*read)(const Json &))
{
    // The result is never a null handle: a list that is absent comes back empty. A line saved
    // without taxes can thus be walked without a null check.
    auto l = rec::list<T>(obj, key, read);
    return makeList<T>(l ? std::move(*l) : std::vector<T>());
}

// A member written only when the field is set, so a line saved before the
// member existed reads back with the field absent.
void put(Json &o, const char *key, const OptText &v)
{
    if (v) o[key] = rec::j(v);
}

// An option as the cart line holds it: the item's option record plus what
// the choice on the line added (selected, its count, the add-on categories
// it opens), nested add-ons alike.
Json lineOptionJson(const Pre &p)
{
    Json o = p.toJson();
    // Left out rather than null, which would read back as the text "null".
    if (!p.type) o.erase("type");
    // Left out when unset, like the type above.
    if (!p.otherPrefPrice) o.erase("other_pref_price");
    if (p.addOnsData) {
        Json arr = Json::array();
        // Calls itself for each add-on, so selections and counts survive at any depth. The result
        // replaces whatever Pre::toJson stored under this name.
        for (const Pre &a : *p.addOnsData) arr.push_back(lineOptionJson(a));
        o["add_ons_data"] = std::move(arr);
    }
    if (p.isSelected) o["is_selected"] = true;
    // A zero count is not written, and lineOptionFromJson takes a missing one as 0; the two
    // defaults have to stay equal. The same holds for is_selected and false.
    if (p.qty != 0) o["sel_qty"] = p.qty;
    put(o, "addons_cat_ids", p.addonsCatIds);
    return o;
}

Pre lineOptionFromJson(const Json &obj)
{
    Pre p = Pre::fromJson(obj);
    // Reads the add-ons again with this function in place of the plain option reader, so that
    // nested choices are restored as well.
    p.addOnsData = rec::list<Pre>(obj, "add_ons_data", &lineOptionFromJson);
    p.isSelected = rec::flag(obj, "is_selected").value_or(false);
    p.qty = int(rec::wholeNumber(obj, "sel_qty").value_or(0));
    p.addonsCatIds = rec::text(obj, "addons_cat_ids");
    return p;
}

Json slabBaseJson(const DishOrderPojo::SlabBase &b)
{
    Json o = Json::object();
    put(o, "price", b.price);
    put(o, "priceperdish", b.priceperdish);
    put(o, "p_wt", b.pWt);
    put(o, "per_wt", b.perWt);
    put(o, "tax_amt", b.taxAmt);
    put(o, "slab_price", b.slabPrice);
    return o;
}

std::optional<DishOrderPojo::SlabBase> slabBaseFromJson(const Json &obj)
{
    const auto it = obj.find("slab_base");
    // Missing and null both mean that the line has no slab base. An empty object is different: it
    // still gives a SlabBase, because slabBaseJson writes {} when none of its texts is set.
    if (it == obj.end() || it->is_null()) return std::nullopt;
    const Json &b = rec::requireObject(*it, "slab_base");
    // The members are filled by position, so these reads must follow the order in which SlabBase
    // declares them.
    return DishOrderPojo::SlabBase{rec::text(b, "price"),  rec::text(b, "priceperdish"), rec::text(b, "p_wt"),
                                   rec::text(b, "per_wt"), rec::text(b, "tax_amt"),      rec::text(b, "slab_price")};
}

std::shared_ptr<QMap<QString, QString>> savedPricesFromJson(const Json &obj)
{
    // No saved prices gives a null handle, not an empty map, and readers have to check for it.
    const auto it = obj.find("saved_prices");
    if (it == obj.end() || it->is_null()) return nullptr;
    const Json &m = rec::requireObject(*it, "saved_prices");
    auto out = std::make_shared<QMap<QString, QString>>();
    for (auto e = m.begin(); e != m.end(); ++e) {
        // A single value of another type, such as {"a": 5}, rejects the whole line instead of
        // skipping that price.
        if (!e->is_string()) throw RecordTypeError("member saved_prices holds a value that is not a text");
        out->insert(qs(e.key()), qs(e->get<std::string>()));
    }
    return out;
}

} // namespace

// The object it is called on is neither read nor changed; the caller has to take the returned
// copy.
DishOrderPojo DishOrderPojo::setData(const DishOrderPojo &source) const
{
    return source; // texts are values; the list and map handles are shared
}

Json DishOrderPojo::toJson() const
{
    Json o = Json::object();
    o["dishid"] = rec::j(dishid);
    o["dishname"] = rec::j(dishname);
    // An empty text is treated as unset here and for the other members guarded by blank, so it
    // comes back unset.
    if (!blank(changename)) o["changename"] = rec::j(changename);
    if (!blank(secondDishName)) o["second_dish_name"] = rec::j(secondDishName);
    o["qty"] = rec::j(qty);
    o["max_qty"] = rec::j(maxQty.value_or(QString()));
    o["priceperdish"] = rec::j(priceperdish);
    o["price"] = rec::j(price);
    o["orderdetailid"] = rec::j(orderdetailid);
    o["status"] = rec::j(status);
    o["prefid"] = rec::j(prefid);
    o["prenm"] = rec::j(prenm);
    o["discount"] = rec::j(discount);
    // An unset total is written as "0" and is therefore set after reading back.
    o["tot_discount"] = rec::j(totDiscount.value_or(QStringLiteral("0")));
    o["offer"] = rec::j(offer);
    o["comment"] = rec::j(comment);
    o["cusineid"] = rec::j(cusineid);
    o["cusinenm"] = rec::j(cusinenm);
    o["dishtpe"] = rec::j(dishtpe);
    o["description"] = rec::j(description);
    o["dishimage"] = rec::j(dishimage);
    o["preflag"] = rec::j(preflag);
    // Carries the same text as "comment". fromJson reads this member last, so this is the one that
    // counts.
    o["dish_comment"] = rec::j(comment);
    // A line holding totals in its price must come back so; absent means new.
    o["isnew"] = isnew.value_or(true);
    o["sold_by"] = rec::j(soldBy);
    o["weight"] = rec::j(weight);
    o["sort_name"] = rec::j(sortName);
    o["unit_nm"] = rec::j(unitNm);
    o["unit_id"] = rec::j(unitId);
    o["p_id"] = rec::j(pId);
    o["p_nm"] = rec::j(pNm);
    o["u_id"] = rec::j(uId);
    o["u_nm"] = rec::j(uNm);
    o["tot_tax"] = rec::j(totTax);
    o["tax_amt"] = rec::j(taxAmt);
    o["per_wt"] = rec::j(perWt);
    o["p_wt"] = rec::j(pWt);
    o["bogoId"] = rec::j(bogoId);
    if (!blank(mrp)) o["mrp"] = rec::j(mrp);
    if (!blank(savingAmt)) o["saving_amt"] = rec::j(savingAmt);
    if (!blank(batchId)) o["batch_id"] = rec::j(batchId);
    if (hasItems(preArray)) o["pre_array"] = listJson(*preArray, &VarPojo::toJson);
    if (hasItems(pre)) {
        Json arr = Json::array();
        // Uses lineOptionJson, not Pre::toJson alone, which would lose the choice made on the
        // line.
        for (const Pre &p : *pre) arr.push_back(lineOptionJson(p));
        o["pre"] = std::move(arr);
    }
    if (hasItems(taxdata)) o["taxdata"] = listJson(*taxdata, &TaxData::toLocalJson);
    // What else the line carries: a parked cart comes back priced, taxed and
    // tied to its package as it left.
    put(o, "discount_per", discountPer);
    put(o, "hsn_no", hsnNo);
    put(o, "combo_flag", comboFlag);
    put(o, "allow_open_price", allowOpenPrice);
    put(o, "package_flag", packageFlag);
    put(o, "package_id", packageId);
    put(o, "package_name", packageName);
    put(o, "item_type", itemType);
    put(o, "service_duration", serviceDuration);
    put(o, "buffer_duration", bufferDuration);
    put(o, "comment_ids", commentIds);
    put(o, "composite_item_track_stock", compositeItemTrackStock);
    put(o, "in_stock", inStock);
    put(o, "qty_slabs", qtySlabs);
    put(o, "timestamp", timestamp);
    put(o, "added_at", addedAt);
    put(o, "bill_disc", billDisc);
    put(o, "offer_qty", offerQty);
    put(o, "weight_read", weightRead);
    if (slabBase) o["slab_base"] = slabBaseJson(*slabBase);
    if (hasItems(comboItem)) o["combo_item"] = listJson(*comboItem, &ComboItem::toJson);
    if (hasItems(packageItem)) o["package_item"] = listJson(*packageItem, &ComboItem::toJson);
    if (hasItems(savedTaxdata)) o["saved_taxdata"] = listJson(*savedTaxdata, &TaxData::toLocalJson);
    // Tested by handle, not by content. An empty map is written as {} and comes back as an empty
    // map, while the empty lists above are left out.
    if (savedPrices) {
        Json m = Json::object();
        for (auto it = savedPrices->cbegin(); it != savedPrices->cend(); ++it) m[ss(it.key())] = ss(it.value());
        o["saved_prices"] = std::move(m);
    }
    return o;
}

DishOrderPojo DishOrderPojo::fromJson(const Json &obj)
{
    DishOrderPojo d;
    d.isnew = true;
    // The six list handles start out as empty lists, and readList later replaces each with another
    // handle that is not null.
    d.taxdata = makeList<TaxData>();
    d.savedTaxdata = makeList<TaxData>();
    d.pre = makeList<Pre>();
    d.comboItem = makeList<ComboItem>();
    d.packageItem = makeList<ComboItem>();
    d.preArray = makeList<VarPojo>();

    d.dishid = rec::text(obj, "dishid");
    d.dishname = rec::text(obj, "dishname");
    d.qty = rec::text(obj, "qty");
    d.priceperdish = rec::text(obj, "priceperdish");
    d.price = rec::text(obj, "price");
    d.orderdetailid = rec::text(obj, "orderdetailid");
    d.status = rec::text(obj, "status");
    d.prefid = rec::text(obj, "prefid");
    d.prenm = rec::text(obj, "prenm");
    d.discount = rec::text(obj, "discount");
    d.totDiscount = rec::text(obj, "tot_discount");
    d.comment = rec::text(obj, "comment");
    d.cusineid = rec::text(obj, "cusineid");
    d.cusinenm = rec::text(obj, "cusinenm");
    d.dishtpe = rec::text(obj, "dishtpe");
    d.description = rec::text(obj, "description");
    d.dishimage = rec::text(obj, "dishimage");
    d.preflag = rec::text(obj, "preflag");
    d.soldBy = rec::text(obj, "sold_by");
    d.totTax = rec::text(obj, "tot_tax");
    d.taxAmt = rec::text(obj, "tax_amt");
    d.perWt = rec::text(obj, "per_wt");
    d.pWt = rec::text(obj, "p_wt");
    d.changename = rec::text(obj, "changename");
    d.secondDishName = rec::text(obj, "second_dish_name");
    d.batchId = rec::text(obj, "batch_id");
    d.maxQty = rec::text(obj, "max_qty");
    d.offer = rec::text(obj, "offer");
    d.weight = rec::text(obj, "weight");
    d.sortName = rec::text(obj, "sort_name");
    d.unitNm = rec::text(obj, "unit_nm");
    d.unitId = rec::text(obj, "unit_id");
    d.pId = rec::text(obj, "p_id");
    d.pNm = rec::text(obj, "p_nm");
    d.uId = rec::text(obj, "u_id");
    d.uNm = rec::text(obj, "u_nm");
    d.bogoId = rec::text(obj, "bogoId");
    // Overrides the "comment" read earlier; toJson writes both names from the one field.
    d.comment = rec::text(obj, "dish_comment");
    // Replaces the starting value of true. A flag left unset is still treated as new by toJson.
    d.isnew = rec::flag(obj, "isnew");
    d.mrp = rec::textFormIfPresent(obj, "mrp");
    d.savingAmt = rec::textFormIfPresent(obj, "saving_amt");
    d.preArray = readList<VarPojo>(obj, "pre_array", &VarPojo::fromJson);
    d.pre = readList<Pre>(obj, "pre", &lineOptionFromJson);
    // Must be the reader that matches toLocalJson, the form in which toJson writes both tax lists.
    d.taxdata = readList<TaxData>(obj, "taxdata", &TaxData::fromLocalJson);
    // Absent in a line saved before these members were kept.
    d.discountPer = rec::text(obj, "discount_per");
    d.hsnNo = rec::text(obj, "hsn_no");
    d.comboFlag = rec::text(obj, "combo_flag");
    d.allowOpenPrice = rec::text(obj, "allow_open_price");
    d.packageFlag = rec::text(obj, "package_flag");
    d.packageId = rec::text(obj, "package_id");
    d.packageName = rec::text(obj, "package_name");
    d.itemType = rec::text(obj, "item_type");
    d.serviceDuration = rec::text(obj, "service_duration");
    d.bufferDuration = rec::text(obj, "buffer_duration");
    d.commentIds = rec::text(obj, "comment_ids");
    d.compositeItemTrackStock = rec::text(obj, "composite_item_track_stock");
    d.inStock = rec::text(obj, "in_stock");
    d.qtySlabs = rec::text(obj, "qty_slabs");
    d.timestamp = rec::text(obj, "timestamp");
    d.addedAt = rec::text(obj, "added_at");
    d.billDisc = rec::text(obj, "bill_disc");
    d.offerQty = rec::text(obj, "offer_qty");
    d.weightRead = rec::text(obj, "weight_read");
    d.slabBase = slabBaseFromJson(obj);
    d.comboItem = readList<ComboItem>(obj, "combo_item", &ComboItem::fromJson);
    d.packageItem = readList<ComboItem>(obj, "package_item", &ComboItem::fromJson);
    d.savedTaxdata = readList<TaxData>(obj, "saved_taxdata", &TaxData::fromLocalJson);
    // Unlike the lists, this handle can stay null after reading.
    d.savedPrices = savedPricesFromJson(obj);
    return d;
}
