#include "flows/quick_discount_helper.h"

#include "helper/app_const.h"
#include "flows/item_punch_helper.h"
#include "rules/print_format.h"
#include "model/record_rules.h"
#include "provider/place_order_link.h"

#include <cmath>

namespace {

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

QString modeOf(const QVariantMap &r) { return r.value(QStringLiteral("mode")).toString(); }

} // namespace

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
    if (mode == QLatin1String("clear")) {
        line.discount = QString();
        line.discountPer = QString();
        line.totDiscount = QStringLiteral("0");
    } else if (mode == QLatin1String("per")) {
        line.discount = QString();
        line.discountPer = rec::numberText(value);
    } else {
        int q = quantityOf(line);
        if (q == 0) q = 1;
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
    const DishOrderPojo copy = line;
    std::unique_ptr<ItemPunchHelper> h = iph(context);
    QCoro::Task<void> set = h->updateQty(context, copy, index, quantityOf(copy));
    co_await std::move(set);
}

QCoro::Task<void> QuickDiscountHelper::applyToBill(QWidget *context, QVariantMap result)
{
    if (AppConst::dishorederlist.empty()) co_return;
    const QString mode = modeOf(result);
    const bool clear = mode == QLatin1String("clear");
    PlaceOrderGlobals::billQuickDiscount = !clear;
    double percent = 0;
    if (mode == QLatin1String("per")) {
        percent = result.value(QStringLiteral("value")).toDouble();
    } else if (!clear) {
        double total = 0;
        for (const DishOrderPojo &l : AppConst::dishorederlist) total += lineTotal(l);
        if (!(total > 0)) co_return;
        percent = result.value(QStringLiteral("value")).toDouble() * 100.0 / total;
    }
    std::unique_ptr<ItemPunchHelper> h = iph(context);
    for (size_t i = 0; i < AppConst::dishorederlist.size(); ++i) {
        DishOrderPojo &line = AppConst::dishorederlist[i];
        line.discount = QString();
        if (clear) {
            line.discountPer = QString();
            line.totDiscount = QStringLiteral("0");
        } else {
            line.discountPer = PrintFormat::fixed(percent, 4);
        }
        const DishOrderPojo copy = line;
        QCoro::Task<void> set = h->updateQty(context, copy, int(i), quantityOf(copy));
        co_await std::move(set);
    }
}
