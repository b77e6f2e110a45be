#pragma once
// Item rules of the cart: whether an item's timed offer holds now (timing
// groups: weekdays and a strict time window of the day), and the
// tax-removal rule for one cart line or for every cart and offer line.

#include "database/catalogue_hooks.h"
#include "model/dish_order_pojo.h"
#include "model/master_records.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <vector>

class QWidget;

// The billing screen's side of the cart rules: its recalculation and its
// cart redraw. The billing screen installs itself while it exists; with
// none installed both are skipped.
class BillingCart {
public:
    virtual ~BillingCart() = default;
    // Recalculates the bill from the cart and offer lines ("cal").
    virtual QCoro::Task<void> cal() = 0;
    // Redraws the cart rows ("cartLoading").
    virtual void cartLoading() = 0;

    static BillingCart *current();
    static void install(BillingCart *cart);
};

class ItemHelper {
public:
    // The billing screen's remove-tax switch: while on, the tax-removal rule
    // makes lines tax-free; off restores them.
    static inline bool removeTaxFlag = false;

    // True when the offer may be used now. Throws RecordTypeError when the
    // offer is not a JSON object or its group's times are not "HH:mm:ss".
    QCoro::Task<bool> checkOfferGroup(const QWidget *context, QString offers);
    // The same over groups loaded by the caller.
    static bool offerValidNow(const QWidget *context, const QString &offers, const std::vector<TimeGroupPojo> &groups);

    // The tax-removal rule on cart line index, then the recalculation.
    QCoro::Task<void> modifyItem(int index);
    // The tax-removal rule on every cart line and every offer line (each
    // in place), then the recalculation. An empty cart: nothing.
    QCoro::Task<void> modifyItems();

    // One line: saves its prices and tax entries once; with the flag on,
    // price and pWt become the saved price without tax (the full price when
    // removeTaxPrice) and the taxes go; with it off they come back. A
    // stored-order line's prices are totals: they are saved with the line's
    // quantity and come back for the quantity it has now.
    static void applyTaxRule(DishOrderPojo &line, bool removeTaxPrice, bool flagOn);

    // Makes the catalogue reads use this check.
    static void installOfferCheck();
};

class ItemOfferGroupCheck final : public OfferGroupCheck {
public:
    bool checkOfferGroup(const QWidget *context, const QString &offer,
                         const std::vector<TimeGroupPojo> &groups) override;
};
