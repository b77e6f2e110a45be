#include "rules/qty_slab_helper.h"

#include <algorithm>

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

} // namespace

std::vector<QtySlab> QtySlabHelper::parse(const OptText &text)
{
    std::vector<QtySlab> out;
    if (!text || text->trimmed().isEmpty()) return out;
    const Json v = Json::parse(ss(*text), nullptr, false);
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
    if (!ok || !(p > 0) || *slab == p) return false;
    if (!line.slabBase)
        line.slabBase = DishOrderPojo::SlabBase{line.price, line.priceperdish, line.pWt, line.perWt, line.taxAmt, {}};
    // The tax share of the line's own price, so repricing never compounds.
    const DishOrderPojo::SlabBase &base = *line.slabBase;
    const double ownPrice = textNumber(base.price, &ok);
    bool wtOk = false;
    const double ownWt = base.pWt && !base.pWt->isEmpty() ? textNumber(base.pWt, &wtOk) : 0;
    const double share = ok && ownPrice > 0 && wtOk ? ownWt / ownPrice : 1;
    const double b = share * *slab;
    const QString sp = fmt.setFormat(QString::number(*slab, 'f', 6));
    const QString bp = fmt.setFormat(QString::number(b, 'f', 6));
    line.price = sp;
    line.priceperdish = sp;
    line.pWt = bp;
    line.perWt = bp;
    line.taxAmt = fmt.setFormat(QString::number(*slab - b, 'f', 6));
    line.slabBase->slabPrice = sp;
    return true;
}
