/*
 * Turns what the line editor holds into a replacement cart line and puts that line where the
 * edited one stood. The functions share one UpdateDishState: selectUnit changes the weight's unit,
 * weCal derives weight, amount and unit prices from the text fields, and buildLine reads the
 * result. buildLine first runs its checks, then works out price, discount and carried fields in
 * that order, because the discount is taken from the finished price. It returns either a message
 * or a line, and changes no list itself. The caller hands the line to putInPlace, which writes it
 * into the cart, the offer list or the billing screen.
 */
#include "ui/placeorder/update_dish_rules.h"
#include "model/bounded_json.h"

#include "database/db_unit.h"
#include "flows/item_punch_helper.h"
#include "helper/app_const.h"
#include "rules/entry_rules.h"
#include "rules/entry_text.h"
#include "rules/order_dialog_rules.h"
#include "helper/offer_helper.h"
#include "rules/print_format.h"
#include "rules/weight_units.h"
#include "provider/place_order_link.h"

#include <algorithm>
#include <cmath>

namespace updateDishSave {

namespace {

using entrytext::blank;
using entrytext::hasNumber;
using entrytext::isTrue;
using entrytext::txt;

// An infinite reading counts as no number.
double num(const QString &t) { return entrytext::finiteNum(t); }
double num(const OptText &t) { return num(txt(t)); }

// The quantity read as a whole number (a fraction is cut off).
int64_t wholeQty(const QString &qty) { return int64_t(std::trunc(num(qty))); }

// The "discount_percentage" of an offers text whose "discount_type" is
// "percentage"; none otherwise.
std::optional<double> percentageOffer(const OptText &offers)
{
    // No offer text, text that does not parse to an object and an offer of another type give none,
    // which leaves the carried discount alone in buildLine.
    if (blank(offers)) return std::nullopt;
    const Json o = rec::parseBoundedOrDiscarded(offers->toStdString());
    if (!o.is_object()) return std::nullopt;
    const auto type = o.find("discount_type");
    if (type == o.end() || !type->is_string() || type->get<std::string>() != "percentage") return std::nullopt;
    const auto p = o.find("discount_percentage");
    // A percentage offer without a figure still counts as one, of 0. That differs from none:
    // buildLine then rewrites the discount from this 0 instead of keeping the carried one.
    if (p == o.end()) return 0.0;
    if (p->is_number()) return p->get<double>();
    if (p->is_string()) return num(QString::fromStdString(p->get<std::string>()));
    return 0.0;
}

} // namespace

bool soldByWeight(const DishPojo &item) { return txt(item.soldBy) == QLatin1String("weight"); }

// Works in two passes. In amount mode the typed amount is first turned into a weight and a unit
// and written to weightCtrl; then both modes read weightCtrl and derive the amounts from it. The
// amounts thus follow the weight as the field shows it.
void weCal(UpdateDishState &s, bool showPriceWt)
{
    const DishPojo &item = s.item;
    s.weighedPriced = true;
    // A blank item price leaves the unit price the state already holds, so one set before is not
    // wiped to 0.
    if (!blank(item.price)) s.unitPrice = num(item.price);
    if (!blank(item.priceWithoutTax)) s.unitPriceWt = num(item.priceWithoutTax);
    s.unitTax = txt(item.taxAmt);
    // A readable open price replaces the item's unit prices, so this has to come after they are
    // read. The typed figure is split into price, price without tax and tax by the line's tax type
    // and rate.
    if (isTrue(item.allowOpenPrice) && hasNumber(s.priceCtrl)) {
        const entryrules::TaxSplit sp = entryrules::taxSplit(s.taxType, s.taxRate, num(s.priceCtrl));
        s.unitPrice = sp.price;
        s.unitPriceWt = sp.withoutTax;
        s.unitTax = rec::numberText(sp.tax);
    }
    const std::optional<double> usedUnit = entryrules::usedUnitsPerPurchased(item, s.unitInfo);
    // Amount mode starts again from the purchased unit on each run, so a change to the used unit
    // made by an earlier run does not carry over.
    if (!s.isWeightMode) {
        s.selUnitId = txt(item.purchasedUnitId);
        s.selUnitName = txt(item.purchasedUnitName);
        double w = 0;
        // An amount at a unit price of 0 buys no weight (rather than an endless one).
        if (hasNumber(s.amountCtrl) && s.unitPrice != 0) {
            // With a unit price of 200 and 1000 used units in a purchased one, an amount of 50
            // gives 0.25. That is below 1, so it becomes 250 in the used unit. An amount of 300
            // gives 1.5 and stays in the purchased unit.
            w = num(s.amountCtrl) / s.unitPrice;
            if (w < 1 && txt(item.purchasedUnitId) != txt(item.usedUnitId) && usedUnit) {
                w *= *usedUnit;
                s.selUnitId = txt(item.usedUnitId);
                s.selUnitName = txt(item.usedUnitName);
            }
        }
        s.weight = w;
        s.weightCtrl = rec::numberText(w);
    }
    // Cleared before reading, so an empty or unreadable weight field leaves zeros and not the
    // figures of the previous run. buildLine refuses a weight of 0 on a line without modifiers.
    s.weight = 0;
    s.amount = 0;
    s.amountWt = 0;
    if (hasNumber(s.weightCtrl)) {
        s.weight = num(s.weightCtrl);
        if (s.selUnitId == txt(item.purchasedUnitId)) {
            s.amount = s.unitPrice * s.weight;
            s.amountWt = s.unitPriceWt * s.weight;
        } else if (usedUnit) {
            // The unit price is for a purchased unit, so a weight in used units is divided back:
            // 250 at 200 with 1000 to the unit gives 50.
            s.amount = s.weight * s.unitPrice / *usedUnit;
            s.amountWt = s.weight * s.unitPriceWt / *usedUnit;
        }
    }
    // In amount mode the amount field is the input, so its text is left as typed.
    if (s.isWeightMode) s.amountCtrl = rec::numberText(showPriceWt ? s.amountWt : s.amount);
}

// Changes the unit and, for a written weight, the field's text. The amounts keep their old values
// until weCal runs, so it has to follow for them to match the new unit.
bool selectUnit(UpdateDishState &s, const QString &id, const QString &name)
{
    const std::optional<weightunits::Unit> from = weightunits::unitOf(s.selUnitName), to = weightunits::unitOf(name);
    const bool written = from && hasNumber(s.weightCtrl) && s.weightCtrl == s.weightWritten;
    // Refused before the state is touched, so the old unit and its weight still belong together.
    if (written && !to) return false;
    s.selUnitId = id;
    s.selUnitName = name;
    if (written) {
        s.weightCtrl = weightunits::fieldText(weightunits::convert(num(s.weightCtrl), *from, *to), *to);
        // The written text has to follow the conversion. Otherwise the next chip would take the
        // figure for a typed one and leave it unconverted, and buildLine would not mark the weight
        // as read.
        s.weightWritten = s.weightCtrl;
    }
    return true;
}

// Gives for example "per|10" for a chip, "per|custom|10" for a typed percentage and "amount|50"
// for a sum. The custom mark keeps a typed 10 apart from the chip of 10, so moving from one to the
// other counts as a change.
QString discountEntry(const UpdateDishState &s)
{
    if (s.disType == QLatin1String("per"))
        return s.disType + QLatin1Char('|') + (s.isCustomPer ? QStringLiteral("custom|") + s.customPerCtrl : s.selPer);
    if (s.disType == QLatin1String("amount")) return s.disType + QLatin1Char('|') + s.disAmtCtrl;
    return QString();
}

// The first failed check returns its message with no line set. The state is not const because
// weCal may price it here; the cart list is read for the package room but not written.
SaveResult buildLine(UpdateDishState &s, const EditedLine &edited, bool lowStockPunch, bool showPriceWt,
                     const PrintFormat &fmt, const Translate &tr, const QWidget *context)
{
    SaveResult out;
    const DishOrderPojo &old = edited.line;
    const DishPojo &item = s.item;
    const bool weighed = soldByWeight(item);
    // A weighed line keeps its tax and unit prices only when it was priced.
    if (weighed && !s.weighedPriced) weCal(s, showPriceWt);

    // An item gone from the item table has no prices to rebuild the line
    // from: the line stays as it is.
    if (blank(item.dishid)) {
        // A failed check returns at once, so the user sees one message at a time, in the order of
        // the checks below.
        out.message = tr(QStringLiteral("txt_no_items"));
        return out;
    }
    if (!entryrules::countedQtyAllowed(item, s.qty)) {
        out.message = tr(QStringLiteral("txt_whole_qty"));
        return out;
    }
    // 1. weight
    if (weighed && s.weight == 0 && !isTrue(old.preflag)) {
        out.message = tr(QStringLiteral("txt_fill_data"));
        return out;
    }
    // 2. modifiers, or the stock cap on the line's own stock fields
    if (isTrue(item.preflag)) {
        // A record that carries nothing but the categories now shown, so the minimum selections
        // are judged on those and not on add-on groups that are hidden.
        DishPojo cats;
        cats.modifierCat = entryrules::shownCategories(s.modifierCats, s.hasVariationAddons, s.openAddonCats);
        const QString m = entryrules::minimumSelectionMessage(cats, tr);
        if (!m.isEmpty()) {
            out.message = m;
            return out;
        }
    } else if (!lowStockPunch && isTrue(old.compositeItemTrackStock) && !blank(old.inStock)
               && (txt(old.soldBy) != QLatin1String("weight") || txt(old.pId) == txt(old.uId))
               && num(old.inStock) < num(s.qty)) {
        // Reached for an item without modifiers whose stock is tracked and known: a stock of 3
        // refuses a quantity of 4. A line sold by weight is compared here only if its purchased
        // and used units are the same.
        out.message = QStringLiteral("Not allow more than ") + *old.inStock;
        return out;
    }

    // A package line holds no more than the package has left.
    if (!edited.isOffer) {
        const std::optional<int> room = orderdlg::packageLineRoom(AppConst::dishorederlist, size_t(edited.index), old);
        // Lowering a quantity is let through even above the room left. With room for 2 and an old
        // quantity of 5, 4 is accepted and 6 refused. The room can be below 0, so the message
        // shows at least 0.
        if (room && num(s.qty) > *room && num(s.qty) > num(old.qty)) {
            out.message = QStringLiteral("Not allow more than ") + QString::number(std::max(*room, 0));
            return out;
        }
    }

    // A batch the item's offer does not cover was punched without the offer
    // and its discount; an edit keeps it so.
    const bool batchOutside = entryrules::batchOutsideOffer(old.batchId, item.offers);

    // 3. new line and comment
    DishOrderPojo l;
    l.soldBy = item.soldBy;
    l.priceperdish = item.price;
    l.perWt = item.priceWithoutTax;
    l.discount = batchOutside ? OptText(QStringLiteral("0")) : item.discountAmount;
    l.qty = s.qty;
    QString comment = s.noteCtrl;
    QStringList ids;
    // The typed note comes first and the ticked comments follow, joined by commas: "less salt"
    // with "spicy" ticked gives "less salt,spicy". The ids list the ticked comments alone.
    for (const ItemCmtPojo &c : s.commentList) {
        if (!c.isSelected) continue;
        ids << txt(c.id);
        comment = comment.isEmpty() ? txt(c.comment) : comment + QLatin1Char(',') + txt(c.comment);
    }
    l.comment = comment;
    l.commentIds = ids.join(QLatin1Char(','));

    // The two readings serve different steps. For a quantity of 2.5, modifier counts and a footer
    // discount use 2, while the percentage offer and the free line's total use 2.5.
    const int64_t qtyWhole = wholeQty(s.qty);
    const double qtyReal = num(s.qty);
    bool single = false;
    double varSum = 0, varSumWt = 0;
    double percent = 0, amountOff = 0;

    if (weighed) {
        // 4. weighed line
        const bool purchased = s.selUnitId == txt(item.purchasedUnitId);
        const QString sortName = purchased ? DBUnit::getSortName(txt(item.purchasedUnitId), QString())
                                           : DBUnit::getSortName(QString(), txt(item.usedUnitId));
        // The price here is that of the whole weight, while priceperdish and perWt are for one
        // unit: 0.25 at 200 gives a price of 50 and a priceperdish of 200. The footer's discount
        // is read in the other branch, so a weighed line does not take one.
        l.price = rec::numberText(s.amount);
        l.pWt = rec::numberText(s.amountWt);
        l.priceperdish = rec::numberText(s.unitPrice);
        l.perWt = rec::numberText(s.unitPriceWt);
        l.weight = fmt.setWeightFormat(rec::numberText(s.weight));
        // The mark lasts while the field still holds the text the editor wrote; a figure typed
        // since drops it.
        if (!s.weightWritten.isEmpty() && s.weightCtrl == s.weightWritten) l.weightRead = QStringLiteral("true");
        // The line's tax, as the weighing dialogs write it (not one unit's).
        l.taxAmt = rec::numberText(s.amount - s.amountWt);
        l.unitId = s.selUnitId;
        l.unitNm = s.selUnitName;
        l.sortName = sortName;
        l.pId = item.purchasedUnitId;
        l.pNm = item.purchasedUnitName;
        l.uId = item.usedUnitId;
        l.uNm = item.usedUnitName;
        l.preArray = makeList<VarPojo>();
    } else {
        // 5. modifiers
        double price = num(item.price), priceWt = num(item.priceWithoutTax), tax = num(item.taxAmt);
        std::vector<VarPojo> vars;
        if (isTrue(item.preflag)) {
            QStringList preIds, names;
            double sum = 0, sumWt = 0;
            for (const Pre &p : s.modifiers) {
                const bool isSingle = txt(p.type) == QLatin1String("Single");
                // Set before the selection test: having a modifier of type Single, chosen or not,
                // is what makes the modifiers' sum replace the item's price.
                if (isSingle) single = true;
                if (!p.isSelected) continue;
                const entryrules::TaxSplit sp = entryrules::taxSplit(s.taxType, s.taxRate, num(p.preprice));
                VarPojo v;
                v.id = p.preid;
                v.name = p.prenm;
                v.amount = rec::numberText(sp.price);
                v.amountWt = rec::numberText(sp.withoutTax);
                // The count is for the whole line, the sums below for one dish. With a quantity of
                // 2 and a modifier taken 3 times at 10, the line lists 6 of it, while 30 is added
                // to the price of a dish.
                const int64_t q = qtyWhole * p.qty;
                v.quantity = QString::number(q);
                vars.push_back(v);
                preIds << txt(p.preid);
                names << QString::number(q) + QStringLiteral(" X ") + txt(p.prenm);
                sum += p.qty * sp.price;
                sumWt += p.qty * sp.withoutTax;
                // On a free line the chosen Single modifiers are also summed once each, without
                // their count. Step 11 makes this sum the line's discount.
                if (edited.isOffer && isSingle) {
                    varSum += sp.price;
                    varSumWt += sp.withoutTax;
                }
            }
            l.prefid = preIds.join(QLatin1Char(','));
            l.prenm = names.join(QLatin1Char(','));
            // A variation's price stands in for the item's own, while plain add-ons go on top: an
            // item of 100 with 30 of add-ons costs 130, and with a variation of 120 it costs 120.
            if (single) {
                price = sum;
                priceWt = sumWt;
                tax = sum - sumWt;
            } else {
                price += sum;
                priceWt += sumWt;
                tax += sum - sumWt;
            }
        }
        l.preArray = makeList<VarPojo>(std::move(vars));
        // 6. open price
        const bool open = isTrue(item.allowOpenPrice) && !edited.isOffer && hasNumber(s.priceCtrl);
        // Set after the modifiers, so a typed price replaces their sum as well as the item's
        // price.
        if (open) {
            const entryrules::TaxSplit sp = entryrules::taxSplit(s.taxType, s.taxRate, num(s.priceCtrl));
            price = sp.price;
            priceWt = sp.withoutTax;
            tax = sp.tax;
        }
        l.price = rec::numberText(price);
        l.pWt = rec::numberText(priceWt);
        l.taxAmt = rec::numberText(tax);
        // In the other cases priceperdish and perWt keep the item's own prices, without the
        // add-ons.
        if (open || single) {
            l.perWt = rec::numberText(priceWt);
            l.priceperdish = rec::numberText(price);
        }
        // 7. the discount entries of the footer
        if (!s.isComplimentary && s.discountOffered) {
            bool percentRead = false;
            if (s.disType == QLatin1String("per") && !s.selPer.isEmpty()) {
                percentRead = true;
                // A custom percentage that does not read becomes 0, which further down counts as
                // no entry.
                percent = s.isCustomPer ? (hasNumber(s.customPerCtrl) ? num(s.customPerCtrl) : 0.0) : num(s.selPer);
            }
            // Capped at the price of one dish, so 150 off a price of 120 becomes 120 and the
            // discount cannot exceed the price.
            if (!percentRead && s.disType == QLatin1String("amount") && hasNumber(s.disAmtCtrl))
                amountOff = std::min(num(s.disAmtCtrl), price);
        }
    }

    // 8. the discount written: the line's own as the cart holds it, or the
    // one typed in the footer in its place.
    const double linePrice = num(l.price);
    const double basis = s.disPriceWithoutTax ? num(l.pWt) : linePrice;
    l.offer = batchOutside ? OptText(QString()) : old.offer;
    // An entry that reads no discount changes nothing, as before.
    const bool entered = (percent > 0 || amountOff > 0) && discountEntry(s) != s.discountAsOpened;
    // The order of the cases matters: complimentary wins over a typed discount, and a typed
    // discount over the carried one. An edited free line without an entry passes through none of
    // them and gets its discount in step 11.
    if (s.isComplimentary) {
        const QString zero = QStringLiteral("0");
        l.taxAmt = zero;
        l.price = zero;
        l.pWt = zero;
        l.discountPer = zero;
        l.totDiscount = zero;
    } else if (entered) {
        // As a quick discount on the line: it replaces its bill share too.
        if (percent > 0) {
            // One discount on the line: the cart's + reads the percent.
            l.discount = QString();
            l.discountPer = rec::numberText(percent);
        } else {
            l.discount = rec::numberText(amountOff);
            // The percentage is worked back from the sum: 30 off a basis of 120 is 25. A basis of
            // 0 gives 0 instead of a division by zero.
            l.discountPer = rec::numberText(basis != 0 ? 100 * amountOff / basis : 0.0);
        }
        ItemPunchHelper::discountAt(l, double(qtyWhole), s.disPriceWithoutTax, fmt);
    } else if (!edited.isOffer) {
        // A number of the line that does not read leaves its total as it was.
        (void)ItemPunchHelper::carryDiscount(old, l, s.disPriceWithoutTax, fmt, context);
        // An offer of a percentage on a variation follows the variation's price.
        const std::optional<double> pc = single ? percentageOffer(l.offer) : std::nullopt;
        // Runs after carryDiscount and replaces the discount it left. A 10 percent offer on a
        // variation of 200 with a bill share of 5 gives 25, and the totals are then worked out
        // again.
        if (pc && !blank(l.discount)) {
            l.discount = rec::numberText(*pc * linePrice / 100 + num(l.billDisc));
            ItemPunchHelper::discountAt(l, qtyReal, s.disPriceWithoutTax, fmt);
        }
    }

    // 9. the item's fields
    l.cusineid = item.cusineid;
    l.description = item.description;
    l.comboFlag = item.comboFlag;
    l.comboItem = makeList(item.comboItem);
    l.preflag = item.preflag;
    // Takes the whole modifier list with its selection flags, whereas preArray and prefid hold the
    // chosen ones.
    l.pre = makeList(s.modifiers);
    l.packageFlag = item.packageFlag;
    l.packageItem = makeList(item.packageItem);
    l.taxdata = makeList(item.taxData);
    l.hsnNo = item.hsnNo;
    l.allowOpenPrice = item.allowOpenPrice;
    // This field holds the tax rate; the tax amount is in taxAmt.
    l.totTax = rec::numberText(s.taxRate);
    l.dishid = item.dishid;
    l.dishname = item.dishname;
    if (isTrue(item.allowOpenDishName)) l.changename = s.nameCtrl;
    l.dishimage = item.dishimage;
    l.isnew = true;
    l.status = QStringLiteral("0");
    l.itemType = item.itemType;
    l.serviceDuration = item.serviceDuration;
    l.bufferDuration = item.bufferDuration;
    l.inStock = item.inStock;
    l.compositeItemTrackStock = item.compositeItemTrackStock;
    if (!blank(item.mrp)) l.mrp = item.mrp;
    if (!blank(item.savingAmt)) l.savingAmt = item.savingAmt;

    // What ties the line to its stored order, its package, its batch, its
    // offer group and its price slabs, and its second name and category,
    // stays with it.
    l.orderdetailid = old.orderdetailid;
    l.packageId = old.packageId;
    l.packageName = old.packageName;
    l.maxQty = old.maxQty;
    l.batchId = old.batchId;
    l.bogoId = old.bogoId;
    l.addedAt = old.addedAt;
    l.qtySlabs = old.qtySlabs;
    l.secondDishName = old.secondDishName;
    l.cusinenm = old.cusinenm;

    // 11. free offer line
    if (edited.isOffer) {
        // Overrides the discount fields set so far, since a free line's discount comes from its
        // offer.
        l.discountPer = old.discountPer;
        l.totDiscount = old.totDiscount;
        if (isTrue(item.preflag) && varSum != 0
            && txt(old.offer).contains(QLatin1String("\"discount_type\":\"bogo\""))) {
            // The variation's whole price is taken off: 80 at a quantity of 2 gives a total
            // discount of 160. The basis is without tax when discounts are reckoned that way.
            const double d = s.disPriceWithoutTax ? varSumWt : varSum;
            l.totDiscount = fmt.billAmount(qtyReal * d);
            l.discount = rec::numberText(d);
        }
        l.maxQty = old.maxQty;
        // Restores the offer text even where the batch test above had emptied it.
        l.offer = old.offer;
    }

    // 12. minimum price
    if (!blank(item.minimumSaleAmt) && num(item.minimumSaleAmt) > num(l.price)) {
        // Checked last because it needs the finished price. The line is not yet moved into the
        // result, so a refusal carries the message alone.
        out.message = QStringLiteral("Allow minimum price ") + *item.minimumSaleAmt;
        return out;
    }
    out.line = std::move(l);
    return out;
}

// The index is tested against the list as it is now, since the list may have shrunk while the
// editor was open. The test for a negative index comes before the cast, which would turn it into a
// huge number.
bool putInPlace(const DishOrderPojo &line, const EditedLine &edited)
{
    if (edited.isOffer) {
        if (edited.index >= 0 && size_t(edited.index) < OfferHelper::offerItemList.size()) {
            OfferHelper::offerItemList[size_t(edited.index)] = line;
            return true;
        }
        // A free line with no entry at its index is the coupon line, which the billing screen
        // holds itself.
        PlaceOrderLink *screen = PlaceOrderLink::placeOrderGlobalKey();
        if (!screen) return false;
        screen->extraLine = line;
        return true;
    }
    if (edited.index < 0 || size_t(edited.index) >= AppConst::dishorederlist.size()) return false;
    AppConst::dishorederlist[size_t(edited.index)] = line;
    return true;
}

} // namespace updateDishSave
