/*
 * Builds cart lines for offers from an item's fields. Both public builders start from offerLine,
 * which fills the fields they share and leaves prices, tax and discount to them. addComplementary
 * looks the item up, prices the line at zero and appends it to the cart; addCouponOffer works on
 * the item it is given, keeps its prices and leaves the cart alone. discountPriceWithoutTax picks
 * the price basis of the discount for both.
 */
#include "rules/complimentary_helper.h"

#include "database/db_dishes.h"
#include "helper/clock.h"
#include "database/key_const.h"
#include "helper/offer_helper.h"
#include "rules/print_format.h"
#include "rules/entry_rules.h"
#include "provider/place_order_provider.h"

#include <QWidget>

#include <algorithm>

namespace {

bool blank(const OptText &t) { return !t || t->isEmpty(); }

QString nowMs() { return QString::number(Clock::current().now().toMSecsSinceEpoch()); }

double rateSum(const std::vector<TaxData> &taxes)
{
    double sum = 0;
    for (const TaxData &t : taxes) {
        bool ok = false;
        const double v = t.value.value_or(QString()).trimmed().toDouble(&ok);
        // An absent rate reads as empty text and fails here as well; two rates of 2.5 add up to 5.
        if (!ok) throw RecordTypeError("tax rate is not a number");
        sum += v;
    }
    return sum;
}

// A new cart line of one piece of an offer's item, with the item's own fields.
DishOrderPojo offerLine(const DishPojo &item)
{
    DishOrderPojo line;
    line.dishid = item.dishid;
    line.dishname = item.dishname;
    line.secondDishName = item.secondDishName;
    line.qty = QStringLiteral("1");
    line.isnew = true;
    line.status = QStringLiteral("0");
    line.prefid = QStringLiteral("0");
    line.cusineid = item.cusineid;
    line.description = item.description;
    line.dishimage = item.dishimage;
    line.preflag = item.preflag;
    line.hsnNo = item.hsnNo;
    if (!blank(item.cusinenm)) line.cusinenm = item.cusinenm;
    line.qtySlabs = item.qtySlabs;
    line.packageFlag = item.packageFlag;
    line.packageItem = makeList(item.packageItem);
    return line;
}

} // namespace

bool ComplimentaryHelper::discountPriceWithoutTax()
{
    // A current provider's value wins over the stored setting, which is read only without a
    // provider.
    if (const PlaceOrderProvider *p = PlaceOrderProvider::current()) return p->discountPriceWithoutTax;
    return KeyConst::retriveVal(QStringLiteral("discount_price_without_tax"));
}

QCoro::Task<std::optional<DishOrderPojo>> ComplimentaryHelper::addComplementary(DiscountPojo offer, QWidget *context,
                                                                                 std::optional<QString> orderType)
{
    const bool withoutTax = discountPriceWithoutTax();
    const PrintFormat format(context);
    QString id;
    // The item's id sits in a different place by offer type: in freeItem for free_items, in itemId
    // otherwise.
    if (offer.discountType.value_or(QString()) == QLatin1String("free_items"))
        id = offer.freeItem ? offer.freeItem->dishid.value_or(QString()) : QString();
    else
        id = offer.itemId.value_or(QString());
    const std::optional<DishPojo> found = DBDishes::getDishData(id, context, orderType);
    if (!found) co_return std::nullopt;
    const DishPojo &item = *found;

    DishOrderPojo line = offerLine(item);
    const QString zero = format.setFormat(QStringLiteral("0"));
    line.price = zero;
    line.priceperdish = zero;
    line.pWt = zero;
    line.perWt = zero;
    // The line costs nothing, so the item's normal price is recorded as its discount: an item of
    // 80 gives price zero and discount 80.
    line.discount = withoutTax ? item.priceWithoutTax : item.price;
    line.totDiscount = line.discount;
    line.offer = offer.id;
    if (!blank(item.mrp)) line.mrp = item.mrp;
    if (!blank(item.savingAmt)) line.savingAmt = item.savingAmt;
    line.compositeItemTrackStock = item.compositeItemTrackStock;
    line.inStock = item.inStock;
    line.addedAt = nowMs();

    bool ok = false;
    const qlonglong itemId = item.dishid.value_or(QString()).toLongLong(&ok);
    // Appended once all the fields above are set; an item id that is no whole number is passed as
    // 0.
    OfferHelper::appendCartLine(line, ok ? itemId : 0);
    co_return line;
}

QCoro::Task<DishOrderPojo> ComplimentaryHelper::addCouponOffer(DishPojo item, QWidget *context)
{
    const bool withoutTax = discountPriceWithoutTax();
    const PrintFormat format(context);
    const double rate = rateSum(item.taxData);

    DishOrderPojo line = offerLine(item);
    line.totTax = rec::numberText(rate);
    line.taxAmt = item.taxAmt;
    line.taxdata = makeList(item.taxData);
    line.price = item.price;
    line.priceperdish = item.price;
    line.pWt = item.priceWithoutTax;
    line.perWt = item.priceWithoutTax;
    if (!blank(item.discountAmount)) {
        const double diff = item.discountAmount->toDouble();
        // The limit for the discount is the price on the basis the billing setting names, with or
        // without tax; an absent price reads as 0.
        const double cap = (withoutTax ? item.priceWithoutTax : item.price).value_or(QString()).toDouble();
        line.totDiscount = format.billAmount(entryrules::capToLine(diff, cap));
    }
    line.offer = item.offers;
    line.addedAt = nowMs();
    co_return line;
}
