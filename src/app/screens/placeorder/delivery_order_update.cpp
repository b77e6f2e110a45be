/*
 * Reopens a stored delivery order as a cart and carries out what the cashier chose in the order
 * list. deliveryClick opens the list route and, by the text it returns, either starts a new
 * delivery order or clears the cart and passes the stored order to setItemList. setItemList lets
 * convert do the arithmetic, replaces the cart, id and offer lists together, and recalculates
 * through the link. convert turns amounts stored per line into amounts per unit and keeps the free
 * lines of offers apart from the paid ones. Each wait in deliveryClick is followed by a check that
 * the link is still the current one.
 */
#include "screens/placeorder/delivery_order_update.h"
#include "model/bounded_json.h"

#include "apis/api_response.h"
#include "database/db_dishes.h"
#include "helper/app_const.h"
#include "helper/offer_helper.h"
#include "flows/offer_engine.h"
#include "flows/sale_router.h"
#include "helper/app_localizations.h"
#include "rules/delivery_order_rules.h"
#include "rules/print_format.h"
#include "rules/server_order_rules.h"
#include "provider/place_order_provider.h"
#include "provider/place_order_link.h"
#include "ui/common/dialog_helper.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace deliveryOrderUpdate {

namespace {

// Missing, unreadable and non-finite text all count as 0, so " 12.50 " gives 12.5 while "abc" and
// "nan" give 0. Callers that divide by the result must handle the 0 themselves.
double num(const OptText &t)
{
    if (!t) return 0;
    bool ok = false;
    const double v = t->trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0;
}

bool empty(const OptText &t) { return !t || t->isEmpty(); }

QString plain(double v) { return rec::numberText(v); }

// A missing field leaves an empty place instead of being skipped, so the names and ids joined from
// one list keep matching positions: "a,,c" for three entries.
QString joined(const std::vector<Pre> &list, OptText Pre::*field)
{
    QStringList parts;
    for (const Pre &p : list) parts << (p.*field).value_or(QString());
    return parts.join(QLatin1Char(','));
}

// Gives a value only for a JSON object, so callers may look up members without checking the type
// again. Empty text, "0", broken JSON and other JSON kinds all give nothing.
std::optional<Json> discountJson(const OptText &discount)
{
    if (empty(discount) || *discount == QLatin1String("0")) return std::nullopt;
    Json j = rec::parseBoundedOrDiscarded(discount->toStdString());
    if (!j.is_object()) return std::nullopt;
    return j;
}

// Gives each free line its offer key and units per set, and the cart lines of
// the offer's paid items the same key: one group, as the engine left it.
void groupFreeLines(Converted &out)
{
    for (DishOrderPojo &free : out.offerLines) {
        // Dereferenced without a test because convert puts a line into offerLines only after
        // bogoOffer has accepted it. Any other way of filling that list must keep to this.
        const Json offer = *OfferHelper::bogoOffer(free);
        const QString key = OfferHelper::offerKey(offer);
        const QStringList paidIds = rec::textFormOrWhenNull(offer, "paid_item_id", QString()).split(QLatin1Char(','));
        int64_t paid = 0;
        for (DishOrderPojo &l : out.lines) {
            // Lines already carrying an offer key are passed over, so the paid units of one line
            // are counted for a single free line even when two offers name the same item.
            if (!paidIds.contains(l.dishid.value_or(QString()).trimmed()) || !empty(l.bogoId)) continue;
            l.bogoId = key;
            paid += int64_t(num(l.qty));
        }
        const int64_t sets = OfferEngine::wholeSets(paid, int64_t(num(rec::textFormOrWhenNull(offer, "paid_item_min_qty", QString()))));
        const int64_t freeQty = int64_t(num(free.qty));
        // The free quantity is spread over the sets when it divides evenly: 2 sets and 4 free
        // units give 2 per set. With 3 free units, or with no whole set, the full free quantity is
        // kept.
        free.maxQty = QString::number(sets > 0 && freeQty % sets == 0 ? freeQty / sets : freeQty);
        free.bogoId = key;
        out.offerKeys.push_back(key);
    }
}

} // namespace

// Takes the percentage as a JSON number or as numeric text, so 10 and "10" both give 10. An absent
// member, another JSON type or unreadable text gives 0, which convert treats as a bill without a
// percentage.
double billPercent(const OptText &discount)
{
    const std::optional<Json> j = discountJson(discount);
    if (!j || !j->contains("discount_per")) return 0;
    const Json &per = (*j)["discount_per"];
    if (per.is_number()) return per.get<double>();
    if (!per.is_string()) return 0;
    bool ok = false;
    const double v = QString::fromStdString(per.get<std::string>()).trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0;
}

// Builds one cart line for each stored line that filterItems keeps. The order inside the loop
// matters: the catalogue item is looked up first because the tax steps use it, and the unit tax
// must be final before the price without tax falls back on it. Discounts are summed on the way,
// since the bill's own amount at the end is what they leave over.
Converted convert(const Order_DetailPojo &order, const std::function<QString(double)> &amount)
{
    Converted out;
    const double billPer = billPercent(order.discount);
    double lineDiscounts = 0;
    // A line taken out of the order earlier stays out of the cart.
    for (const OrderDetailPojo &stored : updateorder::filterItems(order)) {
        const int64_t qStored = int64_t(std::trunc(num(stored.quantity)));
        // A quantity of 0 would divide by zero: the stored amounts stay per line.
        const bool zeroQty = qStored == 0;
        const double q = zeroQty ? 1.0 : double(qStored);
        const double P = num(stored.price);

        OptText lineDiscount = stored.discount;
        // With a bill percentage, ownDiscount supplies the line's discount in place of the stored
        // figure, because the payment dialog applies the percentage again.
        if (billPer > 0) lineDiscount = serverorder::ownDiscount(stored, billPer, amount);

        DishOrderPojo l;
        l.isnew = true;
        l.dishid = stored.dishid;
        l.dishname = stored.dishname;
        l.orderdetailid = stored.orderdetailid;
        l.status = stored.status;
        l.comment = stored.comment;
        l.qty = stored.quantity;
        l.preflag = empty(stored.preflag) ? QStringLiteral("false") : *stored.preflag;
        l.soldBy = empty(stored.soldBy) ? QStringLiteral("each") : *stored.soldBy;
        l.unitId = stored.unitId;
        l.unitNm = stored.unitName;
        l.weight = stored.weight;
        l.sortName = stored.displayName;
        // The stored price covers the whole line: 300 for a quantity of 3 becomes a cart price of
        // 100. For a zero quantity the stored text is passed on as it is.
        l.price = zeroQty ? stored.price.value_or(QString()) : plain(P / q);
        l.offer = stored.offers;
        l.hsnNo = stored.hsnNo;
        const bool hasOffers = !empty(stored.offers);

        const std::optional<DishPojo> item = stored.dishid ? DBDishes::getDishData(*stored.dishid, nullptr, QStringLiteral("delivery"))
                                                           : std::nullopt;
        if (item) {
            // Cuisine, tax list, preferences and stock flags come from the catalogue only. For an
            // item no longer there they stay unset, and the line's name is reported through
            // `missing`.
            l.cusineid = item->cusineid;
            l.cusinenm = item->cusinenm;
            l.taxdata = makeList(item->taxData);
            l.pre = makeList(item->pre);
            l.allowOpenPrice = item->allowOpenPrice;
            l.inStock = item->inStock;
            l.compositeItemTrackStock = item->compositeItemTrackStock;
            if (l.soldBy == QStringLiteral("weight")) {
                l.pId = item->purchasedUnitId;
                l.pNm = item->purchasedUnitName;
                l.uId = item->usedUnitId;
                l.uNm = item->usedUnitName;
            }
        } else {
            // Kept as stored, so the updated order does not lose it unseen.
            out.missing << stored.dishname.value_or(stored.dishid.value_or(QString()));
        }

        // Tax per unit and rate.
        if (stored.taxesData && !stored.taxesData->empty()) {
            // Values are divided by the quantity but rates are only summed. Two taxes, each with
            // value 9 and rate 9, on a quantity of 2 give taxAmt 18 / 2 = 9 and totTax 18.
            double value = 0, rate = 0;
            for (const Tax &t : *stored.taxesData) {
                value += num(t.taxValue);
                rate += num(t.taxPer);
            }
            l.taxAmt = plain(value / q);
            l.totTax = plain(rate);
        } else if (!empty(stored.priceWithoutTax) && *stored.priceWithoutTax != stored.price.value_or(QString()) && item
                   && !item->taxData.empty()) {
            // With no stored taxes, the tax is the gap between the two stored prices: 236 with tax
            // and 200 without, at quantity 2, give 18 per unit. The rate then has to come from the
            // catalogue's tax list.
            double rate = 0;
            for (const TaxData &t : item->taxData) rate += num(t.value);
            l.taxAmt = plain((P - num(stored.priceWithoutTax)) / q);
            l.totTax = plain(rate);
        } else {
            l.taxAmt = QStringLiteral("0");
            l.totTax = QStringLiteral("0");
        }
        // For a line with offers the catalogue's unit tax replaces the one worked out above. It is
        // set here because the price without tax below may be derived from it.
        if (hasOffers && item) l.taxAmt = item->taxAmt;
        // When the item has its own discount, the line takes that one, multiplied by the quantity
        // but never above the line's price: 3 units at 20 off on a line of 50 give 50, not 60.
        const bool catalogueDiscount = item && !empty(item->discountAmount) && num(item->discountAmount) > 0;
        l.priceperdish = !empty(stored.priceperdish) ? stored.priceperdish : (item ? item->price : OptText());

        if (!empty(stored.priceWithoutTax)) {
            l.pWt = plain(num(stored.priceWithoutTax) / q);
            l.perWt = stored.pricePerDishWithoutTax;
        } else {
            // With no stored price without tax, it is the unit price less the unit tax: 236 for 2
            // units with a tax of 18 gives 100.
            const QString v = plain(P / q - num(l.taxAmt));
            l.pWt = v;
            l.perWt = v;
        }
        // The order's own discount, in the terms this till bills it in (the
        // item's own discount is in them already).
        const OptText own = catalogueDiscount ? OptText(amount(std::min(q * num(item->discountAmount), P))) : lineDiscount;
        // The sum of line discounts below reads l.totDiscount, and no other step in this loop sets
        // it for a paid line.
        serverorder::takeStoredDiscount(l, stored, own, q, catalogueDiscount, amount);

        if (stored.preferencesJson && !stored.preferencesJson->empty()) {
            const std::vector<VarPojo> &vars = *stored.preferencesJson;
            QString names;
            QStringList ids;
            std::vector<VarPojo> arr;
            for (size_t i = 0; i < vars.size(); ++i) {
                const VarPojo &v = vars[i];
                // The quantity of the first preference leads the whole text and the later ones add
                // only their names, as in "2 X Cheese,Olives". The individual quantities are kept
                // in preArray.
                if (i == 0)
                    names = v.quantity.value_or(QString()) + QStringLiteral(" X ") + v.name.value_or(QString());
                else
                    names += QLatin1Char(',') + v.name.value_or(QString());
                ids << v.id.value_or(QString());
                double vq = num(v.quantity);
                // A missing or zero quantity counts as 1, so the division below is always defined.
                // An amount of 30 for a quantity of 2 becomes 15 per unit.
                if (vq == 0) vq = 1;
                VarPojo per;
                per.id = v.id;
                per.name = v.name;
                per.quantity = v.quantity;
                per.amount = plain(num(v.amount) / vq);
                per.amountWt = plain(num(v.amountWt) / vq);
                arr.push_back(per);
            }
            l.prenm = names;
            l.prefid = ids.join(QLatin1Char(','));
            l.preArray = makeList(arr);
        } else if (stored.pre && !stored.pre->empty()) {
            l.prenm = joined(*stored.pre, &Pre::prenm);
            l.prefid = joined(*stored.pre, &Pre::preid);
            // Set but empty, unlike the last branch, which leaves preArray unset: this line has
            // preferences, but no amounts are known for them.
            l.preArray = makeList<VarPojo>();
        } else {
            l.prenm = QString();
            l.prefid = QStringLiteral("0");
        }
        // A buy-x-get-y free line goes back beside the cart, worth all it
        // costs, so the offer engine sizes it and never counts it as paid.
        if (num(stored.discount) > 0 && OfferHelper::bogoOffer(l)) {
            // The discount is the full line price, so a free line of 120 carries 120 off. It still
            // counts in lineDiscounts, which keeps the bill's own discount from including it,
            // while `continue` keeps the line out of `lines` and `ids`.
            l.totDiscount = amount(P);
            lineDiscounts += num(l.totDiscount);
            out.offerLines.push_back(std::move(l));
            continue;
        }
        lineDiscounts += num(l.totDiscount);
        // Pushed together with the line, so `ids` and `lines` stay the same length and in the same
        // order. A missing or non-numeric dish id gives 0.
        out.ids.push_back(stored.dishid.value_or(QString()).toLongLong());
        out.lines.push_back(std::move(l));
    }
    // Runs after the loop because a free line may be stored ahead of the paid lines it belongs to.
    groupFreeLines(out);

    if (std::optional<Json> j = discountJson(order.discount)) {
        // The lines carry their own discounts now and a percentage is applied
        // again by the payment dialog: what is left is the bill's own amount.
        double rest = 0;
        // A stored amount of 50 with 30 already on the lines leaves 20 for the bill; if the lines
        // carry more than the stored amount, it is 0. With a percentage in force the amount is
        // written as 0.
        if (billPer <= 0 && j->contains("discount_amount")) {
            const Json &a = (*j)["discount_amount"];
            const double stored = a.is_number() ? a.get<double>() : (a.is_string() ? QString::fromStdString(a.get<std::string>()).toDouble() : 0);
            rest = std::max(0.0, stored - lineDiscounts);
        }
        (*j)["discount_amount"] = ss(amount(rest));
        out.discount = qs(j->dump());
    }
    return out;
}

// Takes the order by value, so the coroutine owns its copy across the wait and the writes to the
// two global copies below do not alter it.
QCoro::Task<void> setItemList(PlaceOrderLink &link, QWidget *context, Order_DetailPojo order)
{
    QPointer<QWidget> ctx(context);
    PrintFormat fmt(context);
    // The figures the bill takes, rounded as it rounds them (a line's worked
    // discount as a punch of the item gives it).
    Converted c = convert(order, [&fmt](double v) { return fmt.billAmount(v); });
    if (c.discount) {
        // Both global copies of the order receive the rewritten discount, so they agree whichever
        // one is read later.
        if (PlaceOrderGlobals::updatingOrder) PlaceOrderGlobals::updatingOrder->discount = c.discount;
        if (storedOrder) storedOrder->discount = c.discount;
    }
    if (!c.missing.isEmpty())
        ApiResponse().showMsg(ctx, QStringLiteral("No longer in the item list, kept as stored: ") + c.missing.join(QStringLiteral(", ")));
    // With nothing converted the lists are left as they are and no recalculation runs; the
    // rewritten discount and the message above have already taken effect.
    if (c.lines.empty() && c.offerLines.empty()) co_return;
    // The four lists are replaced with no wait in between, so no other code on this thread sees
    // new lines with old ids or offer keys. The recalculation follows once all are in place.
    AppConst::dishorederlist = std::move(c.lines);
    AppConst::selidlist = std::move(c.ids);
    OfferHelper::offerItemList = std::move(c.offerLines);
    OfferHelper::offerIds = std::move(c.offerKeys);
    co_await link.cal();
}

QCoro::Task<void> deliveryClick(PlaceOrderLink &link, QWidget *context, QObject *waiterService,
                                std::function<void(const QString &)> onTitle, QString route)
{
    QPointer<QWidget> ctx(context);
    PlaceOrderLink *self = &link;
    // Compares addresses only and never reads through `self`, so it may be called after the link
    // has been destroyed.
    auto alive = [self] { return PlaceOrderLink::placeOrderGlobalKey() == self; };
    DialogResult r = co_await trevkoNav::openRoute(context, route, QVariant::fromValue(waiterService));
    if (!alive()) co_return;
    const QString caption = AppLocalizations::isInitialized() ? AppLocalizations::of(ctx).translate(QStringLiteral("delivery"))
                                                              : QStringLiteral("delivery");
    if (r && r->metaType() == QMetaType::fromType<QString>()) {
        const QString choice = r->toString();
        // The cart it would replace keeps a payment or a sale the master may have stored.
        const bool replacesCart = choice == QLatin1String("updateDeliveryOrder") ||
                                  (choice == QLatin1String("new_order") &&
                                   (link.orderType == QLatin1String("dinein") || link.updatingDelivery));
        // The refusal counts only when the choice discards the cart. A new order chosen from a
        // cart that is neither dine-in nor an update keeps its lines, so it goes ahead.
        if (const QString why = SaleRouter::cartHeld(ctx); replacesCart && !why.isEmpty()) {
            ApiResponse().showMsg(ctx, why);
            co_return;
        }
        if (choice == QLatin1String("new_order")) {
            // Other carts are carried over into the delivery order with their lines. The order
            // type is set before checkPrice, which therefore runs with "delivery" already in
            // force.
            if (link.orderType == QLatin1String("dinein") || link.updatingDelivery) co_await link.clearData();
            if (!alive()) co_return;
            PlaceOrderGlobals::deliveryOrderMode = true;
            link.orderType = QStringLiteral("delivery");
            co_await link.checkPrice();
            if (!alive()) co_return;
            link.updatingDelivery = false;
            if (onTitle) onTitle(caption);
        } else if (choice == QLatin1String("updateDeliveryOrder")) {
            co_await link.clearData(true);
            if (!alive()) co_return;
            PlaceOrderGlobals::deliveryOrderMode = true;
            link.orderType = QStringLiteral("delivery");
            co_await link.checkPrice();
            if (!alive()) co_return;
            link.updatingDelivery = true;
            if (onTitle) onTitle(caption);
            // The stored order gives token, number and lines. When only updatingOrder is set, the
            // token and number are taken over and the cleared cart stays without lines.
            if (storedOrder) {
                link.orderToken = storedOrder->token.value_or(QString());
                link.orderNo = storedOrder->orderNo.value_or(QString());
                const Order_DetailPojo order = *storedOrder;
                co_await setItemList(link, ctx, order);
                if (!alive()) co_return;
            } else if (PlaceOrderGlobals::updatingOrder) {
                link.orderToken = PlaceOrderGlobals::updatingOrder->token.value_or(QString());
                link.orderNo = PlaceOrderGlobals::updatingOrder->orderNo.value_or(QString());
            }
        }
    } else if (link.orderType != QLatin1String("dinein") && !link.updatingDelivery) {
        // Reached when the list closed without a text result. A dine-in order or a running update
        // skips createToken and so keeps the token it has.
        co_await link.createToken();
        if (!alive()) co_return;
    }
    // Runs on each path that did not return early, so estimate mode is switched off even when the
    // list was closed without a choice.
    if (PlaceOrderProvider *p = PlaceOrderProvider::current(); p && p->estimateOrder) p->setEstimateOrder(false);
    link.refreshDishList();
}

} // namespace deliveryOrderUpdate
