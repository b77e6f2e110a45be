/*
 * Turns a quick-discount result, a mode and a value, into per-unit discount fields on the lines of
 * the shared cart list, then has ItemPunchHelper::updateQty set each changed line's unchanged
 * quantity again so that its totals follow. A bill discount first takes the previous share off
 * each line that has one and only then spreads the new one. Each line remembers its share in
 * billDisc, which must stay in step with discount for that removal to work. The cart is global and
 * may change during an await, so lines are fetched again by index and the list size is checked.
 */
#include "flows/quick_discount_helper.h"

#include "helper/app_const.h"
#include "flows/item_punch_helper.h"
#include "rules/print_format.h"
#include "model/record_rules.h"
#include "provider/place_order_link.h"
#include "billing/bill_adapter.h"
#include "database/db_dishes.h"

#include <QPointer>
#include <QSet>

#include <cmath>

namespace {

// Missing text or text that is not a whole number, such as "2.5", counts as 1. "0" stays 0, so
// code that divides by the result must guard against it.
int quantityOf(const DishOrderPojo &line)
{
    bool ok = false;
    const int q = line.qty.value_or(QString()).trimmed().toInt(&ok);
    return ok ? q : 1;
}

double priceOf(const DishOrderPojo &line)
{
    bool ok = false;
    const double p = line.price.value_or(QString()).trimmed().toDouble(&ok);
    return ok && std::isfinite(p) ? p : 0.0;
}

bool filled(const std::optional<QString> &v) { return v && !v->isEmpty(); }

QString modeOf(const QVariantMap &r) { return r.value(QStringLiteral("mode")).toString(); }

} // namespace

QString QuickDiscountHelper::ownPart(const DishOrderPojo &line)
{
    // With discount 5 and billDisc 3 the own part is 2. The small threshold keeps a floating-point
    // remainder from passing for a discount.
    const double own = Money::parse(line.discount) - Money::parse(line.billDisc);
    return own > 0.0000001 ? rec::numberText(own) : QString();
}

std::unique_ptr<ItemPunchHelper> QuickDiscountHelper::iph(QWidget *context)
{
    auto h = std::make_unique<ItemPunchHelper>();
    h->setPrintFormat(context);
    return h;
}

double QuickDiscountHelper::lineTotal(const DishOrderPojo &line)
{
    const double price = priceOf(line);
    return line.isnew == true ? price * quantityOf(line) : price;
}

void QuickDiscountHelper::setLineDiscount(DishOrderPojo &line, const QVariantMap &result)
{
    const QString mode = modeOf(result);
    const double value = result.value(QStringLiteral("value")).toDouble();
    line.offerQty.reset(); // on every unit
    if (mode == QLatin1String("clear")) {
        line.discount = QString();
        line.discountPer = QString();
        line.totDiscount = QStringLiteral("0");
    } else if (mode == QLatin1String("per")) {
        line.discount = QString();
        // Amount and percentage exclude each other: setting one blanks the other.
        line.discountPer = rec::numberText(value);
    } else {
        int q = quantityOf(line);
        if (q == 0) q = 1;
        // An amount of 30 on a line of 3 units is stored as 10.
        line.discountPer = QString();
        // The amount is for the whole line; it is kept per unit.
        line.discount = rec::numberText(value / q);
    }
}

QCoro::Task<void> QuickDiscountHelper::applyToItem(QWidget *context, int index, QVariantMap result)
{
    if (index < 0 || size_t(index) >= AppConst::dishorederlist.size()) co_return;
    PlaceOrderGlobals::billQuickDiscount = false;
    DishOrderPojo &line = AppConst::dishorederlist[size_t(index)];
    setLineDiscount(line, result);
    // The new discount holds no bill share, so a billDisc left behind would make ownPart subtract
    // too much later.
    line.billDisc.reset();
    // updateQty gets a copy because the reference points into the global list, which may change
    // while the call is awaited.
    const DishOrderPojo copy = line;
    std::unique_ptr<ItemPunchHelper> h = iph(context);
    QCoro::Task<void> set = h->updateQty(context, copy, index, quantityOf(copy));
    co_await std::move(set);
}

QCoro::Task<void> QuickDiscountHelper::applyToBill(QWidget *context, QVariantMap result)
{
    if (AppConst::dishorederlist.empty()) co_return;
    const QString mode = modeOf(result);
    std::unique_ptr<ItemPunchHelper> h = iph(context);
    // A new bill discount replaces the last one, and a clear takes it off:
    // the lines go back to their own discounts (an offer's, a line's own).
    for (size_t i = 0; i < AppConst::dishorederlist.size(); ++i) {
        DishOrderPojo &line = AppConst::dishorederlist[i];
        if (!line.billDisc) continue;
        line.discount = ownPart(line);
        line.billDisc.reset();
        if (line.discount->isEmpty()) line.totDiscount = QStringLiteral("0");
        const DishOrderPojo copy = line;
        QCoro::Task<void> set = h->updateQty(context, copy, int(i), quantityOf(copy));
        co_await std::move(set);
        // The list shrank during the await, so the indexes no longer fit; the new discount is then
        // not applied and the flag stays as it was.
        if (i >= AppConst::dishorederlist.size()) co_return;
    }
    if (mode == QLatin1String("clear")) {
        PlaceOrderGlobals::billQuickDiscount = false;
        co_return;
    }
    const double value = result.value(QStringLiteral("value")).toDouble();
    const bool withoutTax = ItemPunchHelper::discountPriceWithoutTax();
    // The payment dialog's bill rule: the lines that take a bill discount,
    // on top of their own discount, an amount taken whole.
    const QStringList allow = DBDishes::itemAllowDisc();
    const BillDiscount discount = BillAdapter::billDiscount(
        mode == QLatin1String("per") ? BillDiscountType::percent : BillDiscountType::amount, value, withoutTax);
    // The shares match the cart lines by index, which is why the loop below stops as soon as the
    // number of lines changes.
    const std::vector<double> shares = BillAdapter::billDiscountShares(
        AppConst::dishorederlist, QSet<QString>(allow.begin(), allow.end()), withoutTax, false, discount,
        BillAdapter::moneyFor(QPointer<QObject>(context)));
    bool given = false;
    const size_t lines = AppConst::dishorederlist.size();
    for (size_t i = 0; i < shares.size() && AppConst::dishorederlist.size() == lines; ++i) {
        // Written as a negation so that a NaN share is skipped too.
        if (!(shares[i] > 0)) continue;
        DishOrderPojo &line = AppConst::dishorederlist[i];
        int q = quantityOf(line);
        if (q == 0) q = 1;
        // Both parts per unit unrounded, so that + gives each new unit the
        // same; a kept offer total is over the units that took it.
        const double took = filled(line.offerQty) ? Money::parse(line.offerQty) : 0.0;
        // For example, a total of 30 that 2 of 3 units took gives 15 per unit, not 10.
        const double ownTotal = Money::parse(line.totDiscount) / (took > 0 ? took : double(q));
        const double ownUnit = filled(line.discount) || filled(line.discountPer)
            ? ItemPunchHelper::unitDiscount(line, withoutTax).value_or(ownTotal)
            : ownTotal;
        const double perUnit = shares[i] / q;
        // A share of 12 on 4 units is 3 each; with an own discount of 2 the line gets discount 5
        // and billDisc 3, from which ownPart later recovers the 2.
        line.discount = rec::numberText(ownUnit + perUnit);
        // ownUnit already stands for a percentage the line had, so that comes back as an amount
        // per unit when this bill discount is removed.
        line.discountPer = QString();
        line.billDisc = rec::numberText(perUnit);
        given = true;
        const DishOrderPojo copy = line;
        QCoro::Task<void> set = h->updateQty(context, copy, int(i), quantityOf(copy));
        co_await std::move(set);
    }
    PlaceOrderGlobals::billQuickDiscount = given;
}
