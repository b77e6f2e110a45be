#pragma once
// The buy-x-get-y engine: when the cart holds enough of an offer's paid
// items, free lines go into OfferHelper::offerItemList (their value carried
// as their line discount). One engine object per cart change; it holds the
// positions of the offer being applied. UI thread only.
//
// Offer key: the offer's "id", "_" and the triggering item's id; it marks the
// free lines and every counted paid line (bogoId). An offer group is the
// paid and free lines with one key and one addedAt.

#include "rules/print_format.h"
#include "model/dish_order_pojo.h"
#include "model/record_rules.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <memory>
#include <vector>

class OfferEngine : public std::enable_shared_from_this<OfferEngine> {
public:
    explicit OfferEngine(QWidget *context);

    std::vector<int> paidPositions; // cart positions of the counted paid lines
    std::vector<int> freePositions; // positions in offerItemList of the free lines just added

    // The offer check for the cart line at index (after it was added or merged).
    QCoro::Task<void> getOffer(int index);
    // Adds one free line; isMulti leaves out the final recalculation.
    QCoro::Task<void> addOfferNew(QString freeItemId, Json offerMatch, int qtyPerSet, DishOrderPojo paidLine,
                                  bool isMulti = false);
    // Opens the free-item picker; ranks the lines once it closes with "added".
    QCoro::Task<void> openItemDialogNew(Json offerMatch, DishOrderPojo paidLine);
    // Swaps free and paid lines so that the dearest lines are paid, then recalculates.
    QCoro::Task<void> sortOffer();
    // Recomputes the free lines after the quantity of cart line index changed.
    QCoro::Task<void> updateQtyItem(int index);
    QCoro::Task<void> updateOfferNew(DishOrderPojo freeLine, int paidQty, int position, int qtyPerSet);
    // Removes cart line index and what its offer gave.
    QCoro::Task<void> removeItem(int index);
    // The tax-free prices again (take-away with the remove-tax switch on),
    // else the billing screen's recalculation.
    QCoro::Task<void> refreshCart();

    // The offer key of a match.
    static QString offerKey(const Json &offerMatch);
    // The offer sets paid qty makes: whole sets only, none for a minimum that
    // does not read. Every road that sizes a free line asks this.
    static int64_t wholeSets(int64_t paidQty, int64_t minimum);

    // What qty free units of line are worth, at the line's own shown unit
    // price (before tax where discounts are): the free line's discount on
    // every road that makes or brings back a free line, so it always comes
    // to nothing.
    static QString freeValue(const DishOrderPojo &line, int64_t qty, const PrintFormat &format);

private:

    QPointer<QWidget> m_ctx;
    PrintFormat m_format;
};
