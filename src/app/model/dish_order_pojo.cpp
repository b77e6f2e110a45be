#include "model/dish_order_pojo.h"

namespace {

bool blank(const OptText &v) { return !v || v->isEmpty(); }

template <typename T>
bool hasItems(const SharedList<T> &l) { return l && !l->empty(); }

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
    auto l = rec::list<T>(obj, key, read);
    return makeList<T>(l ? std::move(*l) : std::vector<T>());
}

} // namespace

DishOrderPojo DishOrderPojo::setData(const DishOrderPojo &source) const
{
    return source; // texts are values; the list and map handles are shared
}

Json DishOrderPojo::toJson() const
{
    Json o = Json::object();
    o["dishid"] = rec::j(dishid);
    o["dishname"] = rec::j(dishname);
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
    o["tot_discount"] = rec::j(totDiscount.value_or(QStringLiteral("0")));
    o["offer"] = rec::j(offer);
    o["comment"] = rec::j(comment);
    o["cusineid"] = rec::j(cusineid);
    o["cusinenm"] = rec::j(cusinenm);
    o["dishtpe"] = rec::j(dishtpe);
    o["description"] = rec::j(description);
    o["dishimage"] = rec::j(dishimage);
    o["preflag"] = rec::j(preflag);
    o["dish_comment"] = rec::j(comment);
    // A parked or displayed line always comes back as a new line.
    o["isnew"] = true;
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
    if (hasItems(pre)) o["pre"] = listJson(*pre, &Pre::toJson);
    if (hasItems(taxdata)) o["taxdata"] = listJson(*taxdata, &TaxData::toLocalJson);
    return o;
}

DishOrderPojo DishOrderPojo::fromJson(const Json &obj)
{
    DishOrderPojo d;
    d.isnew = true;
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
    d.comment = rec::text(obj, "dish_comment");
    d.isnew = rec::flag(obj, "isnew");
    d.mrp = rec::textFormIfPresent(obj, "mrp");
    d.savingAmt = rec::textFormIfPresent(obj, "saving_amt");
    d.preArray = readList<VarPojo>(obj, "pre_array", &VarPojo::fromJson);
    d.pre = readList<Pre>(obj, "pre", &Pre::fromJson);
    d.taxdata = readList<TaxData>(obj, "taxdata", &TaxData::fromLocalJson);
    return d;
}
