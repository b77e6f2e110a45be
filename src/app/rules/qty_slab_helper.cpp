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

bool QtySlabHelper::applyToLine(DishOrderPojo &line, double basePrice)
{
    if (line.isnew != true || !line.qtySlabs || line.qtySlabs->trimmed().isEmpty()) return false;
    bool ok = false;
    const double price = textNumber(line.price, &ok);
    if (!ok || !(price > 0)) return false;
    const double qty = textNumber(line.qty, &ok);
    if (!ok) return false;
    const double target = unitPriceForQty(line.qtySlabs, qty).value_or(basePrice);
    if (target == price) return false;
    const double ratio = target / price;
    line.price = rec::numberText(target);
    line.priceperdish = rec::numberText(target);
    const auto scale = [&](OptText &field) {
        bool fine = false;
        const double v = textNumber(field, &fine);
        if (fine) field = rec::numberText(v * ratio);
    };
    scale(line.pWt);
    scale(line.perWt);
    return true;
}
