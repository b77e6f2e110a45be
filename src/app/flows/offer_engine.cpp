/*
 * Gives free lines for the paid lines of the cart and keeps both in step as quantities change.
 * getOffer matches a cart line to an offer and reaches addOfferNew either at once or through the
 * free-item picker; sortOffer then settles which lines are paid. Later changes come in through
 * updateQtyItem and removeItem, which find a group by its key and addedAt and resize or drop its
 * free lines. Cart and free lines live in shared lists addressed by position, so a position holds
 * only until a line before it is removed. Recalculation goes through refreshCart.
 */
#include "flows/offer_engine.h"

#include "database/db_dishes.h"
#include "helper/app_const.h"
#include "rules/item_helper.h"
#include "flows/item_punch_helper.h"
#include "helper/offer_helper.h"
#include "flows/punch_dialogs.h"
#include "provider/place_order_link.h"

#include <QStringList>

#include <cmath>

namespace {

QString textOf(const OptText &v) { return v.value_or(QString()); }

// Reads whole numbers only: " 3 " gives 3, while an absent text, "2.5" or a word gives 0 and so
// adds nothing to a sum.
int64_t whole(const OptText &v)
{
    bool ok = false;
    const qlonglong n = textOf(v).trimmed().toLongLong(&ok);
    return ok ? n : 0;
}

double real(const OptText &v)
{
    bool ok = false;
    const double d = textOf(v).trimmed().toDouble(&ok);
    return ok && std::isfinite(d) ? d : 0.0;
}

// An empty key counts as none, so two plain lines are not taken for one group.
bool hasKey(const DishOrderPojo &l) { return l.bogoId && !l.bogoId->isEmpty(); }

// The same offer on the same item can yield the same key twice; addedAt tells such groups apart.
// An absent addedAt equals an empty one.
bool sameGroup(const DishOrderPojo &l, const OptText &key, const OptText &addedAt)
{
    return hasKey(l) && l.bogoId == key && textOf(l.addedAt) == textOf(addedAt);
}

// "paid_item_min_qty" of an offer text; 0 when it does not read.
int64_t minimumOf(const QString &offerText)
{
    try {
        const Json o = rec::parse(offerText);
        if (!o.is_object()) return 0;
        return rec::wholeNumber(o, "paid_item_min_qty", true).value_or(0);
    } catch (const RecordTypeError &) {
        // From a minimum of 0 wholeSets makes no set, so updateOfferNew takes the free line out.
        return 0;
    }
}

// The parameters are held by value in this coroutine's frame, so the shared pointer keeps the
// engine alive until the picker flow ends, although getOffer drops the task without awaiting it.
QCoro::Task<void> pickerFlow(std::shared_ptr<OfferEngine> self, Json match, DishOrderPojo paidLine)
{
    QCoro::Task<void> flow = self->openItemDialogNew(std::move(match), std::move(paidLine));
    co_await std::move(flow);
}

} // namespace

OfferEngine::OfferEngine(QWidget *context) : m_ctx(context), m_format(context) {}

QString OfferEngine::offerKey(const Json &offerMatch) { return OfferHelper::offerKey(offerMatch); }

// With price 105 and pWt 100, two units are worth 200 when discountPriceWithoutTax is on and 210
// when it is off.
QString OfferEngine::freeValue(const DishOrderPojo &line, int64_t qty, const PrintFormat &format)
{
    const double unit = ItemPunchHelper::discountPriceWithoutTax() ? real(line.pWt) : real(line.price);
    return format.billAmount(double(qty) * unit);
}

// Integer division drops the remainder: 5 paid units at a minimum of 2 make 2 sets. The test on
// minimum also prevents a division by zero.
int64_t OfferEngine::wholeSets(int64_t paidQty, int64_t minimum)
{
    return minimum > 0 && paidQty > 0 ? paidQty / minimum : 0;
}

QCoro::Task<void> OfferEngine::getOffer(int index)
{
    // Positions left from an earlier run would make sortOffer rank the wrong lines.
    paidPositions.clear();
    freePositions.clear();
    // A new line of an item whose offer has its group already joins it: the
    // sets count every paid unit of the item, on one line or on several.
    if (index >= 0 && size_t(index) < AppConst::dishorederlist.size()) {
        DishOrderPojo &line = AppConst::dishorederlist[size_t(index)];
        if (!hasKey(line) && line.isnew == true) {
            for (size_t i = 0; i < AppConst::dishorederlist.size(); ++i) {
                const DishOrderPojo &other = AppConst::dishorederlist[i];
                if (int(i) == index || !hasKey(other) || other.isnew != true || textOf(other.dishid) != textOf(line.dishid))
                    continue;
                // The key must be set before the call below: updateQtyItem sends a line without
                // one back to getOffer.
                line.bogoId = other.bogoId;
                line.addedAt = other.addedAt;
                QCoro::Task<void> joined = updateQtyItem(index);
                co_await std::move(joined);
                co_return;
            }
        }
    }
    std::optional<Json> match;
    if (index >= 0 && size_t(index) < AppConst::dishorederlist.size()) {
        try {
            match = DBDishes::bogoOffersByItem(AppConst::dishorederlist[size_t(index)], m_ctx.data());
        } catch (const RecordTypeError &) {
            match.reset(); // an offer text the engine cannot read gives no offer
        }
    }
    // Without an offer the totals still have to follow the change in the cart.
    if (!match) {
        QCoro::Task<void> refresh = refreshCart();
        co_await std::move(refresh);
        co_return;
    }
    // A copy, because the cart can change while the calls below are awaited. Its addedAt is
    // stamped on the whole group.
    const DishOrderPojo paidLine = AppConst::dishorederlist[size_t(index)];
    const QStringList freeIds = rec::textFormOr(*match, "free_item_id", QString()).split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (rec::textFormOr(*match, "auto_selection", QString()) == QLatin1String("true")) {
        // Each listed id becomes a free line of its own, with one unit per set.
        for (const QString &id : freeIds) {
            QCoro::Task<void> add = addOfferNew(id.trimmed(), *match, 1, paidLine);
            co_await std::move(add);
        }
        QCoro::Task<void> sort = sortOffer();
        co_await std::move(sort);
        co_return;
    }
    std::shared_ptr<OfferEngine> self = weak_from_this().lock();
    if (!self) {
        // Not owned by a shared pointer: run the picker on a copy that is.
        self = std::make_shared<OfferEngine>(m_ctx.data());
    }
    // Not awaited, so getOffer can end while the picker is still open; the lines are then added
    // and ranked from pickerFlow.
    pickerFlow(self, *match, paidLine);
}

// Builds the free line from the dish record, appends it to offerItemList, then marks the counted
// cart lines with the same key and addedAt. Those two marks are what updateQtyItem and removeItem
// later find the group by.
QCoro::Task<void> OfferEngine::addOfferNew(QString freeItemId, Json match, int qtyPerSet, DishOrderPojo paidLine,
                                           bool isMulti)
{
    QStringList positions;
    if (match.contains("cart_paid_item_pos"))
        positions = rec::textForm(match, "cart_paid_item_pos").split(QLatin1Char(','), Qt::SkipEmptyParts);
    const int64_t paidQty = rec::wholeNumber(match, "cart_paid_item_qty", true).value_or(0);
    const int64_t minQty = rec::wholeNumber(match, "paid_item_min_qty", true).value_or(0);
    const int64_t sets = wholeSets(paidQty, minQty);
    // With 5 paid units, a minimum of 2 and qtyPerSet 3, this is 2 sets and 6 free units.
    const int64_t freeQty = sets * qtyPerSet;

    const QString orderType = ItemPunchHelper::currentOrderType();
    const std::optional<QString> platform = orderType.isEmpty() ? std::nullopt : std::optional<QString>(orderType);
    const std::optional<DishPojo> item = DBDishes::getDishData(freeItemId, m_ctx.data(), platform);
    if (!item) co_return;

    const QString key = offerKey(match);
    DishOrderPojo free;
    free.dishid = item->dishid;
    free.dishname = item->dishname;
    free.qty = QString::number(freeQty);
    // Holds the free units per set, not a limit on the line; updateQtyItem reads it back to resize
    // the line.
    free.maxQty = QString::number(qtyPerSet);
    free.isnew = true;
    free.status = QStringLiteral("0");
    free.prefid = QStringLiteral("0");
    free.comment = QString();
    free.price = m_format.setFormat(textOf(item->price));
    free.priceperdish = free.price;
    // Unrounded, as a punched line holds it: with discounts reckoned without
    // tax the free value is the units at this price, and a rounded one would
    // leave part of a free line to pay.
    free.perWt = textOf(item->priceWithoutTax);
    free.pWt = free.perWt;
    free.discount = textOf(item->price);
    // Comes after price and pWt are set, since freeValue reads one of the two.
    free.totDiscount = freeValue(free, freeQty, m_format);
    // minimumOf later reads the paid minimum from this text, so the line can be resized without
    // matching the offer again.
    free.offer = rec::textFormOr(match, "origin", QString());
    free.cusineid = item->cusineid;
    free.description = item->description;
    free.dishimage = item->dishimage;
    free.preflag = item->preflag;
    free.soldBy = item->soldBy;
    free.hsnNo = item->hsnNo;
    free.compositeItemTrackStock = item->compositeItemTrackStock;
    free.inStock = item->inStock;
    free.pre = makeList(item->pre);
    free.taxdata = makeList(item->taxData);
    free.taxAmt = item->taxAmt;
    double rate = 0;
    for (const TaxData &t : item->taxData) rate += real(t.value);
    free.totTax = rec::numberText(rate);
    free.addedAt = paidLine.addedAt;
    free.bogoId = key;
    const bool modifiers = textOf(free.preflag) == QLatin1String("true");
    OfferHelper::appendOfferLine(free, key);
    // Taken right after the append, as the index of the last line; the line editor below and
    // sortOffer work with it.
    const int freePos = int(OfferHelper::offerItemList.size()) - 1;
    freePositions.push_back(freePos);

    for (const QString &p : positions) {
        bool ok = false;
        const int pos = p.trimmed().toInt(&ok);
        // A position that does not read as a number or lies outside the cart is passed over.
        if (!ok || pos < 0 || size_t(pos) >= AppConst::dishorederlist.size()) continue;
        DishOrderPojo &l = AppConst::dishorederlist[size_t(pos)];
        l.bogoId = key;
        l.addedAt = paidLine.addedAt;
        // Several free items of one offer arrive with the same paid positions. Each is kept once,
        // because sortOffer takes the size of this list as the number of paid places.
        if (std::find(paidPositions.begin(), paidPositions.end(), pos) == paidPositions.end()) paidPositions.push_back(pos);
    }

    if (modifiers) {
        punchdialogs::LineEditorArgs args;
        args.line = OfferHelper::offerItemList[size_t(freePos)];
        args.index = freePos;
        args.isOffer = true;
        DialogResult r = co_await punchdialogs::openLineEditor(m_ctx.data(), std::move(args));
        (void)r;
    }
    // The picker passes isMulti and leaves the recalculation to the sortOffer after it closes, so
    // it runs once and not for each picked item.
    if (!isMulti) {
        QCoro::Task<void> refresh = refreshCart();
        co_await std::move(refresh);
    }
}

QCoro::Task<void> OfferEngine::openItemDialogNew(Json match, DishOrderPojo paidLine)
{
    std::shared_ptr<OfferEngine> self = weak_from_this().lock();
    punchdialogs::FreeItemPickerArgs args;
    args.offerMatch = match;
    OfferEngine *raw = this;
    // Every pick goes to the same engine, so freePositions gathers the lines for the one sortOffer
    // below.
    args.onItem = [self, raw, paidLine](QString id, Json m, int qty) -> QCoro::Task<void> {
        (void)self; // keeps the engine alive while the picker is open
        return raw->addOfferNew(std::move(id), std::move(m), qty, paidLine, true);
    };
    DialogResult r = co_await punchdialogs::openFreeItemPicker(m_ctx.data(), std::move(args));
    if (punchdialogs::isText(r, QStringLiteral("added"))) {
        QCoro::Task<void> sort = sortOffer();
        co_await std::move(sort);
    }
}

// Ranks paid and free lines together by quantity times price; with n paid positions, the first n
// places are meant for paid lines. Take a paid line of 1 x 100 and a free one of 1 x 150: the free
// line ranks first while n is 1, so the two change places, and the line of 150 is paid while the
// one of 100 is free.
QCoro::Task<void> OfferEngine::sortOffer()
{
    struct Ranked {
        bool paid;
        int pos;
        double amount;
    };
    std::vector<Ranked> ranking;
    auto insert = [&ranking](Ranked e) {
        // Goes in before the first strictly smaller amount, so equal amounts keep their order of
        // entry. Paid lines are entered first and win a tie, which spares a swap that changes
        // nothing.
        auto it = std::find_if(ranking.begin(), ranking.end(), [&](const Ranked &r) { return r.amount < e.amount; });
        ranking.insert(it, e);
    };
    for (int p : paidPositions) {
        if (p < 0 || size_t(p) >= AppConst::dishorederlist.size()) continue;
        const DishOrderPojo &l = AppConst::dishorederlist[size_t(p)];
        insert(Ranked{true, p, double(whole(l.qty)) * real(l.price)});
    }
    for (int q : freePositions) {
        if (q < 0 || size_t(q) >= OfferHelper::offerItemList.size()) continue;
        const DishOrderPojo &l = OfferHelper::offerItemList[size_t(q)];
        insert(Ranked{false, q, double(whole(l.qty)) * real(l.price)});
    }
    const size_t n = paidPositions.size();
    // The ranking is not reordered after a swap, so this marks the paid lines already used; each
    // can be swapped once.
    std::vector<bool> taken(ranking.size(), false);
    for (size_t r = 0; r < n && r < ranking.size(); ++r) {
        if (ranking[r].paid) continue;
        // A paid line of the free line's own item is no swap: the same unit
        // price either way, and whole lines would move units between paid
        // and free.
        const DishOrderPojo &free = OfferHelper::offerItemList[size_t(ranking[r].pos)];
        // Valid for a paid entry only, since pos of a free one indexes offerItemList and not the
        // cart. The loop below tests paid first for that reason.
        auto sameItem = [&](const Ranked &e) { return AppConst::dishorederlist[size_t(e.pos)].dishid == free.dishid; };
        // Paid lines in the first n places already stand where they belong, so the search for a
        // partner starts behind them.
        size_t s = n;
        while (s < ranking.size() && (!ranking[s].paid || taken[s] || sameItem(ranking[s]))) ++s;
        if (s >= ranking.size()) continue;
        taken[s] = true;
        const int q = ranking[r].pos;
        const int p = ranking[s].pos;
        // Both lines are copied before either place is overwritten.
        const DishOrderPojo oldFree = OfferHelper::offerItemList[size_t(q)];
        const DishOrderPojo oldPaid = AppConst::dishorederlist[size_t(p)];

        DishOrderPojo nowFree = oldPaid.setData(oldPaid);
        // offer and maxQty stay with the free place, because updateQtyItem and updateOfferNew need
        // them to resize whichever line sits there.
        nowFree.offer = oldFree.offer;
        nowFree.maxQty = oldFree.maxQty;
        nowFree.discount = oldPaid.price;
        nowFree.totDiscount = freeValue(nowFree, whole(nowFree.qty), m_format);
        OfferHelper::offerItemList[size_t(q)] = nowFree;
        // offerIds runs parallel to offerItemList, and removeItem looks keys up in it.
        if (size_t(q) < OfferHelper::offerIds.size()) OfferHelper::offerIds[size_t(q)] = textOf(nowFree.bogoId);

        DishOrderPojo nowPaid = oldFree.setData(oldFree);
        // The line is now charged, so the offer text and the discount that made it free must go.
        nowPaid.offer = QString();
        nowPaid.totDiscount = QStringLiteral("0");
        nowPaid.discount = QString();
        nowPaid.maxQty = QString();
        AppConst::dishorederlist[size_t(p)] = nowPaid;
        if (size_t(p) < AppConst::selidlist.size()) AppConst::selidlist[size_t(p)] = whole(nowPaid.dishid);
    }
    paidPositions.clear();
    freePositions.clear();
    QCoro::Task<void> refresh = refreshCart();
    co_await std::move(refresh);
}

QCoro::Task<void> OfferEngine::updateQtyItem(int index)
{
    if (index < 0 || size_t(index) >= AppConst::dishorederlist.size()) co_return;
    // A copy, because updateOfferNew may clear the key on the cart lines; the copy still finds the
    // group's remaining free lines.
    const DishOrderPojo line = AppConst::dishorederlist[size_t(index)];
    if (!hasKey(line)) {
        QCoro::Task<void> offer = getOffer(index);
        co_await std::move(offer);
        co_return;
    }
    // The offer counts units over the whole group: 3 on one line and 2 on another make 5.
    int64_t paidQty = 0;
    for (const DishOrderPojo &l : AppConst::dishorederlist)
        if (sameGroup(l, line.bogoId, line.addedAt)) paidQty += whole(l.qty);
    // Runs from the end because updateOfferNew can remove the line at pos, which shifts only lines
    // already visited. The bounds are tested again since the list may have changed during the
    // await.
    for (int pos = int(OfferHelper::offerItemList.size()) - 1; pos >= 0; --pos) {
        if (size_t(pos) >= OfferHelper::offerItemList.size()) continue;
        const DishOrderPojo free = OfferHelper::offerItemList[size_t(pos)];
        if (!sameGroup(free, line.bogoId, line.addedAt)) continue;
        QCoro::Task<void> upd = updateOfferNew(free, int(paidQty), pos, int(whole(free.maxQty)));
        co_await std::move(upd);
    }
}

QCoro::Task<void> OfferEngine::updateOfferNew(DishOrderPojo freeLine, int paidQty, int position, int qtyPerSet)
{
    const int64_t sets = wholeSets(paidQty, minimumOf(textOf(freeLine.offer)));
    // At one unit per set and a minimum of 2, 5 paid units leave 2 free ones and 1 paid unit
    // leaves none.
    const int64_t freeQty = qtyPerSet * sets;
    if (position >= 0 && size_t(position) < OfferHelper::offerItemList.size()) {
        if (freeQty != 0) {
            DishOrderPojo &l = OfferHelper::offerItemList[size_t(position)];
            l.qty = QString::number(freeQty);
            l.totDiscount = freeValue(l, freeQty, m_format);
        } else {
            OfferHelper::removeOfferLine(size_t(position));
            // Without a key the paid lines count as plain again, so a later rise in quantity leads
            // updateQtyItem to getOffer and a new match.
            for (DishOrderPojo &l : AppConst::dishorederlist)
                if (sameGroup(l, freeLine.bogoId, freeLine.addedAt)) l.bogoId.reset();
        }
    }
    QCoro::Task<void> refresh = refreshCart();
    co_await std::move(refresh);
}

QCoro::Task<void> OfferEngine::removeItem(int index)
{
    if (index < 0 || size_t(index) >= AppConst::dishorederlist.size()) {
        QCoro::Task<void> refresh = refreshCart();
        co_await std::move(refresh);
        co_return;
    }
    // Copied before the removal, as its key and addedAt are needed to find the rest of the group.
    const DishOrderPojo removed = AppConst::dishorederlist[size_t(index)];
    OfferHelper::removeCartLine(size_t(index));
    if (hasKey(removed)) {
        for (size_t i = 0; i < AppConst::dishorederlist.size(); ++i) {
            // One remaining paid line is enough: updateQtyItem sums the whole group from it.
            if (sameGroup(AppConst::dishorederlist[i], removed.bogoId, removed.addedAt)) {
                QCoro::Task<void> upd = updateQtyItem(int(i));
                co_await std::move(upd);
                QCoro::Task<void> refresh = refreshCart();
                co_await std::move(refresh);
                co_return;
            }
        }
        // No paid line of the group is left, so its free lines go too. A single line with this key
        // is found through offerIds; otherwise key and addedAt pick the lines, from the end so
        // that removals do not shift those still to come.
        const QString key = *removed.bogoId;
        const auto &ids = OfferHelper::offerIds;
        if (std::count(ids.begin(), ids.end(), key) == 1) {
            OfferHelper::removeOfferLine(size_t(std::find(ids.begin(), ids.end(), key) - ids.begin()));
        } else {
            for (int pos = int(OfferHelper::offerItemList.size()) - 1; pos >= 0; --pos)
                if (sameGroup(OfferHelper::offerItemList[size_t(pos)], removed.bogoId, removed.addedAt))
                    OfferHelper::removeOfferLine(size_t(pos));
        }
    }
    QCoro::Task<void> refresh = refreshCart();
    co_await std::move(refresh);
}

QCoro::Task<void> OfferEngine::refreshCart()
{
    if (ItemPunchHelper::currentOrderType() == QLatin1String("takeaway") && ItemHelper::removeTaxFlag) {
        // The helper lives in this coroutine's frame, so it outlasts the awaited call.
        ItemHelper helper;
        QCoro::Task<void> again = helper.modifyItems();
        co_await std::move(again);
        co_return;
    }
    // With no billing screen registered there is nothing to recalculate, and the call ends
    // quietly.
    if (PlaceOrderLink *link = PlaceOrderLink::placeOrderGlobalKey()) {
        QCoro::Task<void> cal = link->cal();
        co_await std::move(cal);
    }
}
