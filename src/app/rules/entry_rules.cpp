/*
 * Turns a dish and what was entered in a dialog into modifiers, prices, weights, discounts and
 * finally a cart line. Modifier taps go through selPre, whose category counts feed the
 * minimum-selection check, and modifierPricing sums the selected modifiers for unitPrice. Weighed
 * dishes take the path through weighCal, with amountCal working back from a money amount.
 * firstFailingCheck picks the checks of each dialog and gives the first message. The functions
 * share no state of their own: selPre changes the dish passed in, and addToCart hands the finished
 * line to the cart.
 */
#include "rules/entry_rules.h"
#include "rules/weight_units.h"

#include "helper/clock.h"
#include "helper/offer_helper.h"
#include "rules/entry_text.h"
#include "rules/print_format.h"

#include <algorithm>
#include <cmath>

namespace entryrules {

namespace {

using entrytext::blank;
using entrytext::hasNumber;
using entrytext::isTrue;
using entrytext::num;
using entrytext::txt;

} // namespace

// Adds the rates of all taxes on the dish, so two taxes of 2.5 count as one rate of 5.
double taxRate(const std::vector<TaxData> &taxes)
{
    double sum = 0;
    for (const TaxData &t : taxes) sum += num(t.value);
    return sum;
}

QString taxType(const std::vector<TaxData> &taxes) { return taxes.empty() ? QString() : txt(taxes.front().taxAmount); }

// Weighed lines read the type from the last tax, while unitPrice and modifierPricing read it from
// the first. The two differ only for a dish whose taxes have different types.
QString lastTaxType(const std::vector<TaxData> &taxes) { return taxes.empty() ? QString() : txt(taxes.back().taxAmount); }

TaxSplit taxSplit(const QString &type, double rate, double price)
{
    const QMap<QString, double> m = PrintFormat::priceCal(type, rate, price);
    TaxSplit s;
    // A key absent from the map reads as 0.
    s.price = m.value(QStringLiteral("cal_price"));
    s.withoutTax = m.value(QStringLiteral("cal_price_without_tax"));
    s.tax = m.value(QStringLiteral("cal_tax"));
    return s;
}

// Toggles one modifier and keeps the selected count of its category in step. A max of 0 means no
// limit, and a max of 1 makes the category behave like radio buttons. An unknown preid changes
// nothing and gives no message.
SelectResult selPre(DishPojo &item, const QString &preid, const QString &pretype, int64_t max, const Translate &tr)
{
    SelectResult r;
    auto pre = std::find_if(item.pre.begin(), item.pre.end(), [&](const Pre &p) { return txt(p.preid) == preid; });
    if (pre == item.pre.end()) return r;
    auto cat = std::find_if(item.modifierCat.begin(), item.modifierCat.end(),
                            [&](const ModifierCat &c) { return txt(c.catId) == pretype; });
    // When no category matches, the selected modifiers of that type are counted here instead, so
    // the limit still holds. Later changes to this count are dropped on return.
    int64_t spare = 0;
    int64_t &count = cat != item.modifierCat.end() ? cat->selectedCount : spare;
    if (cat == item.modifierCat.end())
        for (const Pre &p : item.pre)
            if (p.isSelected && txt(p.pretype) == pretype) ++spare;

    // Frees the single place before the limit is tested. Otherwise the count of 1 would already
    // meet the max of 1 and the new choice would be refused.
    if (max == 1 && !pre->isSelected) {
        for (Pre &other : item.pre) {
            if (&other != &*pre && other.isSelected && txt(other.pretype) == pretype) {
                other.isSelected = false;
                --count;
                r.changed = true;
                break;
            }
        }
    }
    // Deselecting comes before the limit test, so it works even when the category is full.
    if (pre->isSelected) {
        pre->isSelected = false;
        --count;
        r.changed = true;
    } else if (max != 0 && count >= max) {
        r.message = tr(QStringLiteral("txt_max")) + QLatin1Char(' ') + QString::number(max) + QLatin1Char(' ')
                    + tr(QStringLiteral("txt_allowd"));
    } else {
        ++count;
        // A quantity of 0 would make the selected modifier add nothing in modifierPricing, which
        // multiplies by it.
        if (pre->qty == 0) pre->qty = 1;
        pre->isSelected = true;
        r.changed = true;
    }
    return r;
}

std::vector<ModifierCat> shownCategories(const std::vector<ModifierCat> &cats, bool variationAddons,
                                         const QStringList &openCats)
{
    if (!variationAddons) return cats;
    std::vector<ModifierCat> out;
    for (const ModifierCat &c : cats)
        if (openCats.contains(txt(c.catId))) out.push_back(c);
    return out;
}

QString minimumSelectionMessage(const DishPojo &item, const Translate &tr)
{
    QStringList names;
    // Relies on selectedCount, which selPre maintains, and does not recount the modifiers.
    // Categories short of their minimum are joined by commas into one message.
    for (const ModifierCat &c : item.modifierCat)
        if (c.selectedCount < c.minSelection) names << txt(c.catName);
    const QString joined = names.join(QLatin1Char(','));
    if (joined.isEmpty()) return QString();
    return tr(QStringLiteral("plz_select_from")) + QLatin1Char(' ') + joined;
}

// The sums are for one unit of the dish, while the written quantities cover the whole line. With
// lineQty 2 and a modifier of qty 3 at 1.50, the name text starts with "6 X " and sumWithTax grows
// by 4.50.
ModifierPricing modifierPricing(const DishPojo &item, int64_t lineQty)
{
    ModifierPricing m;
    const QString type = taxType(item.taxData);
    const double rate = taxRate(item.taxData);
    QStringList ids, names;
    for (const Pre &p : item.pre) {
        // Tested before the selection, so a "Single" modifier sets the flag even when it is not
        // selected.
        if (txt(p.type) == QLatin1String("Single")) m.hasSingle = true;
        if (!p.isSelected) continue;
        const TaxSplit s = taxSplit(type, rate, num(p.preprice));
        VarPojo v;
        v.id = p.preid;
        v.name = p.prenm;
        v.amount = rec::numberText(s.price);
        v.amountWt = rec::numberText(s.withoutTax);
        const int64_t q = lineQty * p.qty;
        v.quantity = QString::number(q);
        m.preArray.push_back(v);
        ids << txt(p.preid);
        names << QString::number(q) + QStringLiteral(" X ") + txt(p.prenm);
        m.sumWithTax += p.qty * s.price;
        m.sumWithoutTax += p.qty * s.withoutTax;
    }
    m.prefid = ids.join(QLatin1Char(','));
    m.prenm = names.join(QLatin1Char(','));
    return m;
}

UnitPrice unitPrice(const DishPojo &item, const ModifierPricing &mods, const QString &openPrice)
{
    UnitPrice u;
    // With a "Single" modifier on the dish, the modifiers replace the base price: a dish at 100
    // with 120 selected costs 120. Without one they are added, giving 220.
    if (mods.hasSingle) {
        u.price = mods.sumWithTax;
        u.withoutTax = mods.sumWithoutTax;
        u.tax = mods.sumWithTax - mods.sumWithoutTax;
    } else {
        u.price = num(item.price) + mods.sumWithTax;
        u.withoutTax = num(item.priceWithoutTax) + mods.sumWithoutTax;
        u.tax = num(item.taxAmt) + (mods.sumWithTax - mods.sumWithoutTax);
    }
    // An open price comes last and overrides everything above, including the sums of the
    // modifiers.
    if (isTrue(item.allowOpenPrice) && hasNumber(openPrice)) {
        const TaxSplit s = taxSplit(taxType(item.taxData), taxRate(item.taxData), num(openPrice));
        u.price = s.price;
        u.withoutTax = s.withoutTax;
        u.tax = s.tax;
    }
    return u;
}

namespace {

// Unit price with and without tax of a weighed line.
std::pair<double, double> weighedUnitPrice(const DishPojo &item, const QString &openPrice)
{
    double p = blank(item.price) ? 0.0 : num(item.price);
    double w = blank(item.priceWithoutTax) ? 0.0 : num(item.priceWithoutTax);
    if (isTrue(item.allowOpenPrice) && hasNumber(openPrice)) {
        const TaxSplit s = taxSplit(lastTaxType(item.taxData), taxRate(item.taxData), num(openPrice));
        p = s.price;
        w = s.withoutTax;
    }
    return {p, w};
}

} // namespace

// Prices are per purchased unit, and usedUnit says how many used units make up one. At 200 per
// purchased unit and usedUnit 1000, a weight of 250 in used units gives 250 * 200 / 1000 = 50.
WeighedLine weighCal(const DishPojo &item, const QString &unitId, const QString &weightText,
                     std::optional<double> usedUnit, const QString &openPrice)
{
    WeighedLine out;
    const auto [p, w] = weighedUnitPrice(item, openPrice);
    out.unitId = unitId;
    out.purchasedUnit = unitId == txt(item.purchasedUnitId);
    // Without a number the result carries only the unit, and weight and amounts keep their
    // defaults.
    if (!hasNumber(weightText)) return out;
    out.weight = num(weightText);
    if (out.purchasedUnit) {
        out.amount = p * out.weight;
        // A missing or zero factor cannot be divided by, so the amounts keep their defaults while
        // the weight is still reported.
        out.amountWithoutTax = w * out.weight;
    } else if (usedUnit && *usedUnit != 0) {
        out.amount = out.weight * p / *usedUnit;
        out.amountWithoutTax = out.weight * w / *usedUnit;
    }
    return out;
}

// Works back from money to weight, then lets weighCal price that weight. For 50 at a price of 200
// the weight is 0.25. Being below 1 with a usedUnit of 1000, it becomes 250 in the used unit,
// which weighCal prices at 50 again.
WeighedLine amountCal(const DishPojo &item, const QString &amountText, std::optional<double> usedUnit,
                      bool testUnitPrice, const QString &openPrice)
{
    QString unit = txt(item.purchasedUnitId);
    double weight = 0;
    const double p = weighedUnitPrice(item, openPrice).first;
    // With testUnitPrice a zero price skips the block and keeps the purchased unit. Without it the
    // weight is 0, which is below 1 and so can still switch to the used unit.
    if (hasNumber(amountText) && (!testUnitPrice || p != 0)) {
        weight = p != 0 ? num(amountText) / p : 0.0;
        if (weight < 1 && txt(item.purchasedUnitId) != txt(item.usedUnitId) && usedUnit) {
            weight *= *usedUnit;
            unit = txt(item.usedUnitId);
        }
    }
    return weighCal(item, unit, rec::numberText(weight), usedUnit, openPrice);
}

// A percentage takes precedence over the dish's fixed discount, and with neither both results stay
// unset. For 10 percent on a price of 80 and a quantity of 3, the discount is 8 and the total 24.
// A fixed discount of 100 on that price is cut to 80, and the total to 240.
LineDiscount lineDiscount(const OptText &discountAmount, double qty, double price, std::optional<double> percent)
{
    LineDiscount d;
    if (percent) {
        d.discount = std::min(*percent, 100.0) * price / 100;
    } else if (!blank(discountAmount)) {
        d.discount = num(discountAmount);
    } else {
        return d;
    }
    // A discount never exceeds the value it is taken from.
    if (price >= 0) d.discount = capToLine(*d.discount, price);
    d.totDiscount = capToLine(qty * *d.discount, qty * price);
    return d;
}

// Without a batch or an offer there is nothing to compare, so the answer is false. An offer that
// names no batches counts as not covering this one.
bool batchOutsideOffer(const OptText &batchId, const OptText &offers)
{
    if (blank(batchId) || blank(offers)) return false;
    try {
        const Json offer = rec::parse(*offers);
        if (!offer.is_object() || !offer.contains("offer_item_batch")) return true;
        // Batches are compared as exact texts between commas, so a space around an id prevents a
        // match.
        return !rec::textForm(offer, "offer_item_batch").split(QLatin1Char(',')).contains(*batchId);
    } catch (const RecordTypeError &) {
        return true; // an unreadable offer cannot hold for the batch
    }
}

// Both comparisons are false for NaN, so it is refused along with zero and negative weights.
bool sellableWeight(double weight) { return weight > 0 && weight <= kMaxWeight; }

bool countedQtyAllowed(const DishPojo &item, const QString &qty)
{
    if (txt(item.soldBy) != QLatin1String("each")) return true;
    bool ok = false;
    // A fraction such as "1.5" does not parse as a whole number and is refused, as are "0" and
    // empty text. Dishes not sold by "each" skip this test.
    const qlonglong q = qty.trimmed().toLongLong(&ok);
    return ok && q >= 1;
}

std::optional<double> usedUnitsPerPurchased(const DishPojo &item, const UnitPojo &record)
{
    bool ok = false;
    const double v = txt(record.usedUnit).trimmed().toDouble(&ok);
    if (ok && v != 0 && std::isfinite(v)) return v;
    // Without a record, two weight units still convert by their own factor.
    return weightunits::convert(1, txt(item.purchasedUnitName), txt(item.usedUnitName));
}

// Finds which of the dish's two units a reading belongs to and converts it. Labels arrive in grams
// and scales in kilograms. The first unit in the order that matches a unit name of the dish wins,
// with the purchased unit tested before the used one. No match gives nullopt.
std::optional<PlacedWeight> placeReadWeight(const DishPojo &item, std::optional<double> usedUnit, double reading,
                                            ReadWeight source)
{
    using weightunits::Unit;
    const QString pId = txt(item.purchasedUnitId), uId = txt(item.usedUnitId);
    const QString pNm = txt(item.purchasedUnitName), uNm = txt(item.usedUnitName);
    const bool label = source == ReadWeight::LabelGrams;
    const Unit from = label ? Unit::Gram : Unit::Kilogram;
    // The order matters when both units of a dish are known. For one bought in kilograms and used
    // in grams, a label lands on grams and a scale reading on kilograms.
    static const Unit labelOrder[] = {Unit::Gram, Unit::Kilogram, Unit::Pound, Unit::Ounce};
    static const Unit scaleOrder[] = {Unit::Kilogram, Unit::Gram, Unit::Pound, Unit::Ounce};
    for (const Unit u : label ? labelOrder : scaleOrder) {
        const QString name = weightunits::nameOf(u);
        if (pNm == name) return PlacedWeight{weightunits::convert(reading, from, u), pId, pNm};
        if (uNm != name) continue;
        // Large labels move to the purchased unit: 1500 grams with a usedUnit of 1000 becomes 1.5,
        // while 250 stays 250 in the used unit.
        if (label && u == Unit::Gram && reading >= 1000 && usedUnit && *usedUnit != 0)
            return PlacedWeight{reading / *usedUnit, pId, pNm};
        return PlacedWeight{weightunits::convert(reading, from, u), uId, uNm};
    }
    return std::nullopt;
}

// Limits a discount to between 0 and the line value: 100 on a line of 80 gives 80, and -5 gives 0.
// The negated comparisons also catch NaN: a NaN discount becomes 0, and a negative or NaN line
// value returns the discount unchanged.
double capToLine(double discount, double lineValue)
{
    if (!(lineValue >= 0)) return discount;
    if (!(discount > 0)) return 0;
    return std::min(discount, lineValue);
}

double discountBasis(Dialog d, bool withoutTax, double price, double priceWithoutTax)
{
    if (d == Dialog::ItemDetail) return price;
    return withoutTax ? priceWithoutTax : price;
}

namespace {

std::optional<QString> fillData(const CheckInput &in, const Translate &tr)
{
    const DishPojo &item = *in.item;
    bool fails = false;
    switch (in.dialog) {
    case Dialog::WeightEntry: {
        bool anySelected = false;
        for (const Pre &p : item.pre) anySelected = anySelected || p.isSelected;
        // A weight of 0 is accepted when modifiers are in use and at least one is selected.
        fails = in.weight == 0 && (!in.modifiersInUse || !anySelected);
        break;
    }
    case Dialog::ScaleReading: fails = !sellableWeight(in.weight); break;
    case Dialog::LineEditor:
        fails = txt(item.soldBy) == QLatin1String("weight") && in.weight == 0 && !in.editedLinePreflag;
        break;
    default: break;
    }
    if (fails) return tr(QStringLiteral("txt_fill_data"));
    return std::nullopt;
}

std::optional<QString> stockCap(const CheckInput &in)
{
    const DishPojo &item = *in.item;
    if (in.lowStockPunch || !isTrue(item.compositeItemTrackStock) || blank(item.inStock)) return std::nullopt;
    // The quantity is compared with the stock only when the dish is not sold by weight or its two
    // units are the same. Otherwise the check passes.
    const bool ownUnit = txt(item.soldBy) != QLatin1String("weight") || txt(item.purchasedUnitId) == txt(item.usedUnitId);
    if (!ownUnit) return std::nullopt;
    // Ordering exactly what is in stock passes: with 5 in stock, 5 is allowed and 6 is not.
    if (num(item.inStock) < in.qty) return QStringLiteral("Not allow more than ") + *item.inStock;
    return std::nullopt;
}

std::optional<QString> minSelection(const CheckInput &in, const Translate &tr)
{
    if (!isTrue(in.item->preflag)) return std::nullopt;
    const QString m = minimumSelectionMessage(*in.item, tr);
    if (m.isEmpty()) return std::nullopt;
    return m;
}

std::optional<QString> minPrice(const CheckInput &in)
{
    const DishPojo &item = *in.item;
    // This dialog is held to the minimum only when the dish allows an open price and one was
    // typed.
    if (in.dialog == Dialog::CustomQtyPrice && (!isTrue(item.allowOpenPrice) || !in.priceTyped)) return std::nullopt;
    if (blank(item.minimumSaleAmt)) return std::nullopt;
    if (num(item.minimumSaleAmt) > in.comparedPrice) return QStringLiteral("Allow minimum price ") + *item.minimumSaleAmt;
    return std::nullopt;
}

} // namespace

// Runs the checks in a fixed order for each dialog and returns the first message, or nullopt when
// all pass. The order decides which message the user sees when several checks would fail.
std::optional<QString> firstFailingCheck(const CheckInput &in, const Translate &tr)
{
    if (!in.item) return std::nullopt;
    std::optional<QString> m;
    switch (in.dialog) {
    case Dialog::WeightEntry:
    case Dialog::ScaleReading:
        if ((m = fillData(in, tr))) return m;
        return minPrice(in);
    case Dialog::LineEditor:
        if ((m = fillData(in, tr))) return m;
        // A dish with preflag set is checked for its minimum selection instead of its stock here.
        if (isTrue(in.item->preflag)) {
            if ((m = minSelection(in, tr))) return m;
        } else if ((m = stockCap(in))) {
            return m;
        }
        return minPrice(in);
    case Dialog::ItemDetail:
        // Only takeaway orders are held to the stock in this dialog.
        if (in.orderType == QLatin1String("takeaway") && (m = stockCap(in))) return m;
        if ((m = minSelection(in, tr))) return m;
        return minPrice(in);
    case Dialog::CustomQtyPrice: return minPrice(in);
    }
    return std::nullopt;
}

// Copies the dish's own data into a fresh line. Quantity, price and the chosen modifiers are not
// set here, so the caller fills them in before addToCart.
DishOrderPojo newLine(const DishPojo &item, Dialog d, const QString &nameField)
{
    DishOrderPojo l;
    l.isnew = true;
    l.status = QStringLiteral("0");
    l.dishid = item.dishid;
    l.dishname = item.dishname;
    l.secondDishName = item.secondDishName;
    if (isTrue(item.allowOpenDishName) && !nameField.isEmpty()) l.changename = nameField;
    l.dishimage = item.dishimage;
    l.cusineid = item.cusineid;
    // Blank values are not copied, which leaves these fields of the line at their defaults instead
    // of an empty text.
    if (!blank(item.cusinenm)) l.cusinenm = item.cusinenm;
    if (!blank(item.mrp)) l.mrp = item.mrp;
    if (!blank(item.savingAmt)) l.savingAmt = item.savingAmt;
    l.description = item.description;
    l.soldBy = item.soldBy;
    l.taxdata = makeList(item.taxData);
    l.hsnNo = item.hsnNo;
    l.allowOpenPrice = item.allowOpenPrice;
    l.comboFlag = item.comboFlag;
    l.comboItem = makeList(item.comboItem);
    l.packageFlag = item.packageFlag;
    l.packageItem = makeList(item.packageItem);
    l.discount = item.discountAmount;
    l.offer = item.offers;
    l.itemType = item.itemType;
    l.serviceDuration = item.serviceDuration;
    l.bufferDuration = item.bufferDuration;
    l.compositeItemTrackStock = item.compositeItemTrackStock;
    l.inStock = item.inStock;
    // Lines from the item detail carry no weight units.
    if (d != Dialog::ItemDetail) {
        l.pId = item.purchasedUnitId;
        l.pNm = item.purchasedUnitName;
        l.uId = item.usedUnitId;
        l.uNm = item.usedUnitName;
    }
    // This is the summed tax rate, not an amount of money.
    l.totTax = rec::numberText(taxRate(item.taxData));
    l.addedAt = QString::number(Clock::current().now().toMSecsSinceEpoch());
    return l;
}

void addToCart(const DishOrderPojo &line)
{
    bool ok = false;
    const qlonglong id = line.dishid.value_or(QString()).toLongLong(&ok);
    // A dish id that is missing or not a whole number is passed on as 0.
    OfferHelper::appendCartLine(line, ok ? id : 0);
}

} // namespace entryrules
