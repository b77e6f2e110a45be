/*
 * Edits the cart and offer lists in pairs, reads what a line's offer text holds, and undoes
 * loyalty rewards for parking. A reward line holds units taken from a cart line, so parkedLines
 * copies the cart and hands each reward line to returnRewardUnits, which merges it into the
 * matching line or adds it as its own. Matching goes by sameUnits, which ignores quantity and the
 * fields a reward changes. The lists are shared static state, so edits must go through the paired
 * methods.
 */
#include "helper/offer_helper.h"

#include "helper/app_const.h"
#include "model/bounded_json.h"

#include <algorithm>

void OfferHelper::clearOffers()
{
    offerItemList.clear();
    offerIds.clear();
}

void OfferHelper::appendCartLine(DishOrderPojo line, int64_t itemId)
{
    AppConst::dishorederlist.push_back(std::move(line));
    AppConst::selidlist.push_back(itemId);
}

void OfferHelper::removeCartLine(size_t index)
{
    if (index < AppConst::dishorederlist.size())
        AppConst::dishorederlist.erase(AppConst::dishorederlist.begin() + std::ptrdiff_t(index));
    if (index < AppConst::selidlist.size()) AppConst::selidlist.erase(AppConst::selidlist.begin() + std::ptrdiff_t(index));
}

bool OfferHelper::replaceCart(std::vector<DishOrderPojo> lines, std::vector<int64_t> ids)
{
    // Checked before either list is touched, so a refused call changes nothing.
    if (lines.size() != ids.size()) return false;
    AppConst::dishorederlist = std::move(lines);
    AppConst::selidlist = std::move(ids);
    return true;
}

void OfferHelper::appendOfferLine(DishOrderPojo line, QString key)
{
    offerItemList.push_back(std::move(line));
    offerIds.push_back(std::move(key));
}

void OfferHelper::removeOfferLine(size_t index)
{
    if (index < offerItemList.size()) offerItemList.erase(offerItemList.begin() + std::ptrdiff_t(index));
    if (index < offerIds.size()) offerIds.erase(offerIds.begin() + std::ptrdiff_t(index));
}

QString OfferHelper::offerKey(const Json &offer)
{
    return rec::textFormOrWhenNull(offer, "id", QString()) + QLatin1Char('_')
           + rec::textFormOrWhenNull(offer, "paid_item_id", QString());
}

std::optional<Json> OfferHelper::bogoOffer(const DishOrderPojo &line)
{
    Json offer = rec::parseBoundedOrDiscarded(line.offer.value_or(QString()).toStdString());
    // The object test comes first because value() throws on anything else; a missing type reads as
    // null and doesn't match.
    if (!offer.is_object() || offer.value("discount_type", Json()) != Json("bogo")) return std::nullopt;
    return offer;
}

std::optional<QString> OfferHelper::parkedOfferKey(const DishOrderPojo &line)
{
    const std::optional<Json> offer = bogoOffer(line);
    if (!offer) return std::nullopt;
    const QString own = line.bogoId.value_or(QString());
    return own.isEmpty() ? offerKey(*offer) : own;
}

namespace {

// The line with what a reward changes taken off.
void stripReward(DishOrderPojo &line)
{
    line.totDiscount = QString();
    line.offer = QString();
    line.bogoId = QString();
}

// The same cart line apart from its quantity and what a reward changes.
bool sameUnits(DishOrderPojo a, DishOrderPojo b)
{
    // Both lines are copies, so blanking these fields and levelling the quantity leaves the
    // caller's lines alone. Any other field that differs in the JSON keeps them apart.
    stripReward(a);
    stripReward(b);
    a.qty = b.qty;
    return a.toJson() == b.toJson();
}

// A missing or unreadable quantity counts as 0.
double qtyOf(const DishOrderPojo &l) { return l.qty.value_or(QString()).trimmed().toDouble(); }

} // namespace

bool OfferHelper::isRewardLine(const DishOrderPojo &line)
{
    const Json record = rec::parseBoundedOrDiscarded(line.offer.value_or(QString()).toStdString());
    if (!record.is_object()) return false;
    const QString type = rec::textFormOrWhenNull(record, "type", QString());
    return type == kReeloRecord || type == kAdvanceLoyaltyRecord;
}

bool OfferHelper::cartHoldsLines() { return !AppConst::dishorederlist.empty() || !offerItemList.empty(); }

OptText OfferHelper::ownDiscountFor(const DishOrderPojo &line, double qty)
{
    const double have = qtyOf(line);
    // An unchanged quantity returns the stored text itself, so it isn't reformatted.
    if (!line.totDiscount || line.totDiscount->trimmed().isEmpty() || qty == have) return line.totDiscount;
    const double total = line.totDiscount->trimmed().toDouble();
    // A zero or unreadable discount has nothing to share out, and a quantity of 0 would be a
    // division by zero.
    if (total == 0 || have <= 0) return line.totDiscount;
    // A discount of 10 on 4 units gives 10 * 3 / 4 = 7.5 for 3 of them.
    return rec::numberText(total * qty / have);
}

void OfferHelper::returnRewardUnits(std::vector<DishOrderPojo> &lines, std::vector<int64_t> &ids, DishOrderPojo reward,
                                    const std::vector<DishOrderPojo> &before)
{
    // The line as it stood before the reward; its quantity may differ from the reward's.
    const auto origin = std::find_if(before.begin(), before.end(),
                                     [&](const DishOrderPojo &b) { return !isRewardLine(b) && sameUnits(b, reward); });
    for (DishOrderPojo &l : lines) {
        if (isRewardLine(l) || !sameUnits(l, reward)) continue;
        const double q = qtyOf(l) + qtyOf(reward);
        if (origin != before.end()) {
            l.offer = origin->offer;
            l.bogoId = origin->bogoId;
        }
        // Must run before the quantity is rewritten: without an origin the line's own discount is
        // scaled from its old quantity, so 4 on 2 units becomes 6 on 3.
        l.totDiscount = ownDiscountFor(origin != before.end() ? *origin : l, q);
        // Whole units stay written as whole numbers, as the cart writes them.
        l.qty = q == double(qlonglong(q)) ? QString::number(qlonglong(q)) : rec::numberText(q);
        return;
    }
    if (origin != before.end()) {
        // The reward took the whole line: it comes back as that line was.
        reward.totDiscount = ownDiscountFor(*origin, qtyOf(reward));
        reward.offer = origin->offer;
        reward.bogoId = origin->bogoId;
    } else {
        stripReward(reward);
    }
    // The id is read before the line is moved away; a missing or unreadable one gives 0.
    ids.push_back(reward.dishid.value_or(QString()).toLongLong());
    lines.push_back(std::move(reward));
}

double OfferHelper::returnedQty(const std::vector<DishOrderPojo> &lines, const DishOrderPojo &stored)
{
    if (!isRewardLine(stored)) return qtyOf(stored);
    // Takes the first match, as returnRewardUnits does, so both agree on the line: 2 units there
    // and 1 stored give 3.
    for (const DishOrderPojo &l : lines)
        if (!isRewardLine(l) && sameUnits(l, stored)) return qtyOf(l) + qtyOf(stored);
    return qtyOf(stored);
}

std::vector<DishOrderPojo> OfferHelper::parkedLines()
{
    std::vector<DishOrderPojo> lines;
    std::vector<int64_t> ids;
    for (const DishOrderPojo &l : AppConst::dishorederlist) {
        lines.push_back(l.setData(l));
        // The ids only keep the lists parallel for returnRewardUnits and are dropped at the end,
        // so 0 will do.
        ids.push_back(0);
    }
    // Other offer lines wait here until every reward is back; otherwise reward units could merge
    // into a free line.
    std::vector<DishOrderPojo> others;
    for (const DishOrderPojo &l : offerItemList) {
        if (isRewardLine(l))
            returnRewardUnits(lines, ids, l.setData(l), AppConst::tempItemList);
        else
            others.push_back(l.setData(l));
    }
    for (DishOrderPojo &l : others) lines.push_back(std::move(l));
    return lines;
}
