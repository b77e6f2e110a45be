#include "rules/qty_slab_helper.h"
#include "model/bounded_json.h"

#include "database/key_const.h"
#include "rules/item_helper.h"

#include <algorithm>
#include <cmath>

namespace {

// A member read as text and then as a number; fallback when absent or not one.
double numberOr(const Json &obj, const char *key, double fallback)
{
    if (!obj.contains(key)) return fallback;
    bool ok = false;
    const double v = rec::textForm(obj, key).trimmed().toDouble(&ok);
    return ok ? v : fallback;
}

double textNumber(const OptText &t, bool *ok)
{
    return t ? t->toDouble(ok) : (*ok = false, 0.0);
}

// The share of its price a line keeps without tax, from the prices the tax
// rule saved: 1 where the share cannot be read.
double savedShare(const QMap<QString, QString> &saved)
{
    bool okP = false, okW = false;
    const double p = saved.value(QStringLiteral("price")).toDouble(&okP);
    const double w = saved.value(QStringLiteral("pricewt")).toDouble(&okW);
    return okP && okW && p > 0 ? w / p : 1;
}

// What one unit of a line spends on its chosen options (add-ons, sizes),
// with and without tax: each entry's unit amount times its count per unit.
struct OptionShare {
    double price = 0, withoutTax = 0;
};
OptionShare optionShare(const DishOrderPojo &line, double qty)
{
    OptionShare out;
    if (!line.preArray || line.preArray->empty() || !(qty > 0)) return out;
    for (const VarPojo &v : *line.preArray) {
        bool ok = false;
        const double count = textNumber(v.quantity, &ok);
        const double perUnit = ok ? count / qty : 1;
        const double a = textNumber(v.amount, &ok);
        if (ok) out.price += a * perUnit;
        const double w = textNumber(v.amountWt, &ok);
        if (ok) out.withoutTax += w * perUnit;
    }
    return out;
}

} // namespace

std::vector<QtySlab> QtySlabHelper::parse(const OptText &text)
{
    std::vector<QtySlab> out;
    if (!text || text->trimmed().isEmpty()) return out;
    const Json v = rec::parseBoundedOrDiscarded(ss(*text));
    if (v.is_discarded() || !v.is_array()) return out;
    for (const Json &e : v) {
        if (!e.is_object()) continue;
        QtySlab s;
        s.minQty = numberOr(e, "min_qty", 0);
        s.price = numberOr(e, "price", -1);
        if (s.minQty > 0 && s.price >= 0) out.push_back(s);
    }
    std::stable_sort(out.begin(), out.end(), [](const QtySlab &a, const QtySlab &b) { return a.minQty < b.minQty; });
    return out;
}

std::optional<double> QtySlabHelper::unitPriceForQty(const OptText &text, double qty)
{
    const std::vector<QtySlab> slabs = parse(text);
    double best = -1;
    std::optional<double> chosen;
    for (const QtySlab &s : slabs) {
        if (s.minQty > qty) continue;
        if (s.price >= 0 && s.minQty >= best) {
            chosen = s.price;
            best = s.minQty;
        }
    }
    return chosen;
}

bool QtySlabHelper::applyToLine(DishOrderPojo &line, const PrintFormat &fmt)
{
    if (!line.isnew.value_or(true) || !line.qtySlabs || line.qtySlabs->isEmpty() || !line.price) return false;
    // Repriced by something else since (line editor, tax switch): that price is the line's own.
    if (line.slabBase && line.slabBase->slabPrice != line.price) line.slabBase.reset();
    bool ok = false;
    double qty = textNumber(line.qty, &ok);
    if (!ok) qty = 1;
    const std::optional<double> slab = unitPriceForQty(line.qtySlabs, qty);
    if (!slab) {
        if (!line.slabBase) return false;
        const DishOrderPojo::SlabBase base = *line.slabBase;
        line.price = base.price;
        line.priceperdish = base.priceperdish;
        line.pWt = base.pWt;
        line.perWt = base.perWt;
        line.taxAmt = base.taxAmt;
        line.slabBase.reset();
        return true;
    }
    const double p = textNumber(line.price, &ok);
    if (!ok || !(p > 0)) return false;
    // The slab prices the item; its options keep their own price. A line
    // whose whole price is its options' (a size chosen) keeps it.
    const OptionShare opts = optionShare(line, qty);
    const double ownPrice = textNumber(line.slabBase ? line.slabBase->price : line.price, &ok);
    if (!ok || !(ownPrice - opts.price > 1e-9)) return false;
    // While the bill's tax is removed the slab price goes through the same
    // removal as the list price did: its part without tax (the full slab
    // price with remove_tax_price), and no tax.
    if (ItemHelper::removeTaxFlag && line.savedPrices && !line.savedPrices->isEmpty()) {
        const double wtShare = savedShare(*line.savedPrices);
        const double share = KeyConst::retriveVal(QStringLiteral("remove_tax_price")) ? 1 : wtShare;
        const QString taxFree = rec::numberText(share * (*slab + opts.price));
        if (line.price == taxFree) return false;
        if (!line.slabBase)
            line.slabBase = DishOrderPojo::SlabBase{line.price, line.priceperdish, line.pWt, line.perWt, line.taxAmt, {}};
        line.price = taxFree;
        line.pWt = taxFree;
        line.taxAmt = QStringLiteral("0");
        line.priceperdish = fmt.setFormat(QString::number(*slab, 'f', 6));
        line.perWt = fmt.setFormat(QString::number(wtShare * *slab, 'f', 6));
        line.slabBase->slabPrice = taxFree;
        return true;
    }
    const double total = *slab + opts.price;
    if (std::abs(total - p) < 1e-9) return false;
    if (!line.slabBase)
        line.slabBase = DishOrderPojo::SlabBase{line.price, line.priceperdish, line.pWt, line.perWt, line.taxAmt, {}};
    // The tax share of the item's own price, so repricing never compounds.
    const DishOrderPojo::SlabBase &base = *line.slabBase;
    bool wtOk = false;
    const double ownWt = base.pWt && !base.pWt->isEmpty() ? textNumber(base.pWt, &wtOk) : 0;
    const double itemPrice = ownPrice - opts.price;
    const double itemWt = ownWt - opts.withoutTax;
    const double share = wtOk && itemPrice > 0 ? itemWt / itemPrice : 1;
    const double b = share * *slab;
    const QString sp = fmt.setFormat(QString::number(*slab, 'f', 6));
    const QString bp = fmt.setFormat(QString::number(b, 'f', 6));
    const QString lineWt = fmt.setFormat(QString::number(b + opts.withoutTax, 'f', 6));
    line.price = fmt.setFormat(QString::number(total, 'f', 6));
    line.priceperdish = sp;
    line.pWt = lineWt;
    line.perWt = bp;
    line.taxAmt = fmt.setFormat(QString::number(total - b - opts.withoutTax, 'f', 6));
    line.slabBase->slabPrice = line.price;
    return true;
}
