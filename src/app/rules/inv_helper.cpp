/*
 * Turns the lines of an order into changes of the stored stock of its items. takeStock and
 * giveBackStock work on a copy of the order without its cancelled lines and send each remaining
 * line through minusInv or addInv, which differ only in the sign they hand to change. That method
 * reads the item's row, works out an amount from the way the item is sold and writes the new
 * stock, or calls itself for the components of a combo. Lines it cannot work out are passed over
 * without an error.
 */
#include "rules/inv_helper.h"

#include "database/db_combo.h"
#include "database/db_dishes.h"
#include "database/db_unit.h"
#include "helper/app_const.h"
#include "model/row.h"
#include "rules/entry_rules.h"
#include "rules/server_order_rules.h"

#include <cmath>

namespace {

// Combos nest a few levels at most; a combo that lists itself stops here.
constexpr int kMaxComboDepth = 8;

QString col(const RowMap &row, const char *key) { return rec::colTextForm(row, key); }

std::optional<double> real(const QString &t)
{
    bool ok = false;
    const double v = t.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Takes whole numbers only: "2" reads as 2, while "2.5" and "" give none, so combo and weighed
// lines with such a quantity move no stock.
std::optional<int64_t> whole(const QString &t)
{
    bool ok = false;
    const qlonglong v = t.trimmed().toLongLong(&ok);
    if (!ok) return std::nullopt;
    return v;
}

bool blank(const OptText &t) { return !t || t->isEmpty(); }

} // namespace

// The order comes by value, so the coroutine owns it. An exception from takeStock is kept in the
// task and reaches only a caller that awaits it.
QCoro::Task<void> Invhelper::addOrder(SendOrderPojo order)
{
    takeStock(order);
    co_return;
}

void Invhelper::takeStock(const SendOrderPojo &order)
{
    // A line taken out of the order (status "3") was never sold.
    SendOrderPojo kept = order;
    serverorder::dropCancelledLines(kept);
    // A missing quantity goes on as empty text, which change cannot read as a number, so that line
    // moves nothing.
    if (kept.order)
        for (const Order &line : *kept.order)
            minusInv(line.dishid.value_or(QString()), line.quantity.value_or(QString()), line.weight, line.unitId);
}

QCoro::Task<void> Invhelper::cancelOrder(SendOrderPojo order)
{
    giveBackStock(order);
    co_return;
}

void Invhelper::giveBackStock(const SendOrderPojo &order)
{
    // A line taken out went back to stock when it was taken out.
    SendOrderPojo kept = order;
    serverorder::dropCancelledLines(kept);
    if (kept.order)
        for (const Order &line : *kept.order)
            addInv(line.dishid.value_or(QString()), line.quantity.value_or(QString()), line.weight, line.unitId);
}

void Invhelper::minusInv(const QString &itemId, const QString &qty, const OptText &weight, const OptText &unitId)
{
    change(itemId, qty, weight, unitId, -1, 0);
}

void Invhelper::addInv(const QString &itemId, const QString &qty, const OptText &weight, const OptText &unitId)
{
    change(itemId, qty, weight, unitId, +1, 0);
}

void Invhelper::change(const QString &itemId, const QString &qty, const OptText &weight, const OptText &unitId,
                       int sign, int depth)
{
    const std::optional<RowMap> row = DBDishes::getItemById(itemId);
    if (!row) return;
    if (sign > 0)
        AppConst::printLog(QStringLiteral("Add Inv--") + col(*row, "dishnmae") + QStringLiteral("--CS-")
                           + col(*row, "currrentstock"));
    // This also holds for a combo: untracked, it passes nothing on. Each component is then checked
    // again by its own row.
    if (col(*row, "trackstock") != QLatin1String("true")) return;

    // The stock read and its write follow each other with no wait between,
    // so two lines of one item never overlap.
    const auto write = [&](double delta) {
        // With a stock of 10, a delta of 3 gives 7 for a sale and 13 for a return. A stock that is
        // not a number is left as it is.
        const std::optional<double> stock = real(col(*row, "currrentstock"));
        if (!stock) return;
        DBDishes::updateStock(itemId, rec::numberText(*stock + sign * delta));
    };

    if (col(*row, "sold_by") == QLatin1String("each")) {
        const QString type = col(*row, "extra2");
        if (type == QLatin1String("composite_item")) {
            if (const std::optional<double> q = real(qty)) write(*q);
        } else if (type == QLatin1String("combo")) {
            // The order line has depth 0, so combos at depths 0 to 7 are opened and one met at
            // depth 8 is not; a plain item at depth 8 still counts.
            if (depth >= kMaxComboDepth) return;
            const std::optional<int64_t> q = whole(qty);
            if (!q) return;
            for (const ComboItem &c : DBCombo::getcombo(itemId)) {
                const std::optional<int64_t> per = whole(c.qty.value_or(QString()));
                if (!per) continue;
                // Three combos with 2 of an item each move 6 of it. No weight or unit goes along,
                // so a component sold by weight stops at the check for them below.
                change(c.itemId.value_or(QString()), QString::number(*per * *q), std::nullopt, std::nullopt, sign,
                       depth + 1);
            }
        }
        return;
    }

    if (blank(weight) || blank(unitId) || *unitId == QLatin1String("0")) return;
    const std::optional<double> w = real(*weight);
    const std::optional<int64_t> q = whole(qty);
    if (!w || !q) return;
    double amount = *w * double(*q);
    const QString purchase = col(*row, "purchase_unit_id");
    const QString used = col(*row, "used_unit_id");
    // Three pieces of 0.5 make 1.5; if that is in the purchase unit and the factor is 1000, the
    // stock moves by 1500 used units.
    if (purchase != used && *unitId == purchase) {
        DishPojo units;
        units.purchasedUnitName = col(*row, "purchase_unit");
        units.usedUnitName = col(*row, "used_unit");
        const std::optional<double> factor =
            entryrules::usedUnitsPerPurchased(units, DBUnit::getUnitInfo(purchase, used));
        // No conversion between the item's units: the stock stays.
        if (!factor) return;
        amount *= *factor;
    }
    write(amount);
}
