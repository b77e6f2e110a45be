/*
 * Moves the units a loyalty offer covers out of the cart into offer lines, and can undo it.
 * addOfferItems() first copies the cart lines and ids to AppConst::tempItemList and tempIdList,
 * then splits or removes cart lines entry by entry through takeUnits(). revertOfferItems() removes
 * the offer lines by the prefix of their key and hands that copy back as the cart, so it depends
 * on an earlier add. Both use the first discount record of the platform's type and do nothing
 * without one, because its id starts the keys.
 */
#include "rules/loyalty_offer_helper.h"

#include "database/db_discount.h"
#include "helper/app_const.h"
#include "rules/entry_rules.h"
#include "rules/item_helper.h"
#include "database/key_const.h"
#include "helper/offer_helper.h"

#include <algorithm>
#include <optional>

namespace {

// The first four fields name the JSON members of one platform's offer, recordType picks the
// discount record, and advance lets quantity 0 stand for whole lines.
struct Platform {
    const char *list;
    const char *id;
    const char *type;
    const char *value;
    QString recordType;
    bool advance;
};

std::optional<Platform> platformOf(const QString &name)
{
    if (name == QLatin1String("reelo"))
        return Platform{"products", "_id", "discount_type", "discount_value", OfferHelper::kReeloRecord, false};
    if (name == QLatin1String("advanceLoyalty"))
        return Platform{"item_qty_data", "id", "reward_type", "reward_value", OfferHelper::kAdvanceLoyaltyRecord, true};
    return std::nullopt;
}

double realOf(const QString &t)
{
    bool ok = false;
    const double v = t.trimmed().toDouble(&ok);
    return ok ? v : 0.0;
}

int64_t wholeOf(const QString &t)
{
    bool ok = false;
    const qlonglong v = t.trimmed().toLongLong(&ok);
    if (ok) return v;
    return int64_t(realOf(t));
}

int64_t lineQty(const DishOrderPojo &l) { return wholeOf(l.qty.value_or(QString())); }

bool sameItem(const DishOrderPojo &l, const QString &itemId) { return l.dishid.value_or(QString()) == itemId; }

// Unit price the discount is reckoned on.
double unitPrice(const DishOrderPojo &l, bool withoutTax)
{
    double c = realOf((withoutTax ? l.pWt : l.price).value_or(QString()));
    // For a line whose isnew is not true the price is divided by the quantity: 30 with quantity 3
    // gives 10. Quantity 0 gives 0 instead of a division by zero.
    if (l.isnew != true) {
        const int64_t q = lineQty(l);
        c = q != 0 ? c / double(q) : 0.0;
    }
    return c;
}

struct EntryContext {
    double fixed = 0;
    double percent = 0;
    bool withoutTax = false;
    QString offerText;
    QString key;
};

// Moves t units of cart line index into the offer lines; the rest stays in
// its place. Returns true when the cart line left the cart.
bool takeUnits(size_t index, int64_t t, const EntryContext &ctx)
{
    DishOrderPojo &line = AppConst::dishorederlist[index];
    const int64_t have = lineQty(line);
    DishOrderPojo rest = line.setData(line);
    // Has to run before qty is set below, because unitPrice() may divide by it. At price 30,
    // quantity 3 and t 2 the unit price is 10; with qty already 2 it would come out as 15.
    line.totDiscount = rec::numberText(LoyaltyOfferHelper::discountValue(ctx.fixed, ctx.percent,
                                                                         unitPrice(line, ctx.withoutTax), t));
    line.offer = ctx.offerText;
    line.bogoId = ctx.key;
    line.qty = QString::number(t);
    // A copy is needed because line refers into the cart, where its slot is removed or overwritten
    // next.
    DishOrderPojo moved = line;
    if (t == have) {
        OfferHelper::removeCartLine(index);
    } else {
        // The units left keep their own offer and its discount for them.
        rest.totDiscount = OfferHelper::ownDiscountFor(rest, double(have - t));
        rest.qty = QString::number(have - t);
        AppConst::dishorederlist[index] = rest;
    }
    OfferHelper::appendOfferLine(std::move(moved), ctx.key);
    return t == have;
}

} // namespace

double LoyaltyOfferHelper::discountValue(double fixed, double percent, double c, int64_t q)
{
    // With c 10 and q 2, a fixed 3 gives 6, a fixed 15 gives 20 and 10 percent gives 2. A fixed
    // amount wins when both are set.
    if (fixed > 0) return fixed >= c ? c * double(q) : fixed * double(q);
    if (percent > 0) return entryrules::capToLine(percent * c / 100 * double(q), c * double(q));
    return 0;
}

QCoro::Task<void> LoyaltyOfferHelper::addOfferItems(Json offerMap, QString platform)
{
    const std::optional<Platform> p = platformOf(platform);
    if (!p || !offerMap.is_object()) co_return;
    const std::vector<DiscountPojo> records = DBDiscount::getDiscountByType(p->recordType);
    if (records.empty()) co_return;
    const Json covered = offerMap.contains(p->list) ? offerMap[p->list] : Json();
    if (!covered.is_array() || covered.empty()) co_return;

    // The backup is taken before the first unit moves and after all the early exits, so an offer
    // turned away above leaves an older backup as it was.
    AppConst::tempIdList = AppConst::selidlist;
    AppConst::tempItemList.clear();
    for (const DishOrderPojo &l : AppConst::dishorederlist) AppConst::tempItemList.push_back(l.setData(l));

    DiscountPojo record = records.front();
    const QString discountType = offerMap.contains(p->type) ? rec::textForm(offerMap, p->type) : QString();
    const QString value = offerMap.contains(p->value) ? rec::textForm(offerMap, p->value) : QString();

    for (const Json &entry : covered) {
        if (!entry.is_object()) continue;
        const QString itemId = entry.contains(p->id) ? rec::textForm(entry, p->id) : QString();
        int64_t q = entry.contains("quantity") ? wholeOf(rec::textForm(entry, "quantity")) : 0;
        const QString prefId = entry.contains("pref_id") ? rec::textForm(entry, "pref_id") : QString();

        EntryContext ctx;
        ctx.withoutTax = KeyConst::retriveVal(QStringLiteral("discount_price_without_tax"));
        // Any other discount type leaves fixed and percent at 0: the units still move, with a
        // discount of 0.
        if (discountType == QLatin1String("percentage")) {
            ctx.percent = realOf(value);
            record.discountType = QStringLiteral("percentage");
            record.discountPercentage = rec::numberText(ctx.percent);
        } else if (discountType == QLatin1String("fixed")) {
            ctx.fixed = realOf(value);
            record.discountType = QStringLiteral("amount");
            record.discountAmt = value;
        }
        ctx.offerText = rec::dump(record.toJson());
        // Record id 7 and item 42 give "7_42", which revertOfferItems() finds again by "7_".
        ctx.key = record.id.value_or(QString()) + QStringLiteral("_") + itemId;

        bool idOk = false;
        const int64_t idNumber = itemId.toLongLong(&idOk);
        // A reward for one modifier of the item covers only the lines with it.
        const bool byModifier = !prefId.isEmpty() && prefId != QLatin1String("0");
        auto covers = [&](const DishOrderPojo &l) {
            return sameItem(l, itemId)
                   && (!byModifier || l.prefid.value_or(QString()).split(QLatin1Char(',')).contains(prefId));
        };
        // With a modifier the lines themselves are counted, since the selected ids say nothing
        // about modifiers. Without one the ids are counted, and an item id that is no number
        // leaves the count at 0, so the entry is skipped.
        size_t count = 0;
        if (byModifier) {
            for (const DishOrderPojo &l : AppConst::dishorederlist)
                if (covers(l)) ++count;
        } else if (idOk) {
            for (int64_t id : AppConst::selidlist)
                if (id == idNumber) ++count;
        }

        if (count == 1) {
            size_t index = 0;
            while (index < AppConst::dishorederlist.size() && !covers(AppConst::dishorederlist[index])) ++index;
            if (index == AppConst::dishorederlist.size()) continue;
            // A single line must hold the full covered quantity: 3 covered units against a line of
            // 2 move nothing.
            const int64_t have = lineQty(AppConst::dishorederlist[index]);
            if (p->advance && q == 0) q = have;
            // A covered quantity of 0 takes nothing.
            if (q > 0 && have >= q) takeUnits(index, q, ctx);
        } else if (count > 1) {
            // Quantity 0 of a reward covers every line of the item whole.
            const bool wholeLines = p->advance && q == 0;
            // Several lines are drawn on in cart order until the quantity is used up: 3 covered
            // units against lines of 2 and 2 take the first line whole and split 1 off the second.
            int64_t remaining = q;
            const size_t linesAtStart = AppConst::dishorederlist.size();
            size_t index = 0;
            for (size_t visited = 0; visited < linesAtStart && index < AppConst::dishorederlist.size(); ++visited) {
                const DishOrderPojo &l = AppConst::dishorederlist[index];
                if (!covers(l)) {
                    ++index;
                    continue;
                }
                const int64_t have = lineQty(l);
                const int64_t t = wholeLines ? have : std::min(have, remaining);
                if (t > 0) {
                    const bool left = takeUnits(index, t, ctx);
                    // A line that left the cart has pulled the next one into its place, so index
                    // moves on only when the line stayed.
                    if (!left) ++index;
                    // With wholeLines this falls below zero, but t is not taken from it there.
                    remaining -= t;
                } else {
                    ++index;
                }
            }
        }
    }
    co_return;
}

QCoro::Task<void> LoyaltyOfferHelper::revertOfferItems(QString platform)
{
    const std::optional<Platform> p = platformOf(platform);
    if (!p || OfferHelper::offerItemList.empty()) co_return;
    const std::vector<DiscountPojo> records = DBDiscount::getDiscountByType(p->recordType);
    if (records.empty()) co_return;
    const QString prefix = records.front().id.value_or(QString()) + QStringLiteral("_");
    // Without an offer line of this platform the cart stays as it is; putting the backup back
    // would drop changes made since.
    bool any = false;
    for (const QString &k : OfferHelper::offerIds)
        if (k.startsWith(prefix)) any = true;
    if (!any) co_return;
    // Runs backwards because a removal shifts the later entries down, while the indexes still to
    // come stay valid.
    for (size_t i = OfferHelper::offerIds.size(); i-- > 0;)
        if (OfferHelper::offerIds[i].startsWith(prefix)) OfferHelper::removeOfferLine(i);
    std::vector<DishOrderPojo> lines;
    for (const DishOrderPojo &l : AppConst::tempItemList) lines.push_back(l.setData(l));
    std::vector<int64_t> ids = AppConst::tempIdList;
    if (!OfferHelper::replaceCart(std::move(lines), std::move(ids))) co_return;
    if (BillingCart *cart = BillingCart::current()) cart->cartLoading();
}
