#pragma once
// The bridge between cart lines and BillCalculator: cart lines in, line taxes
// written back, tax buckets out as invoice rows. SavedLine does the same for
// the lines of an order saved elsewhere, whose amounts are final. Nothing
// here fails: unreadable numbers count as 0.

#include "billing/bill_calculator.h"
#include "billing/bill_models.h"
#include "billing/money.h"
#include "billing/round_rule.h"
#include "model/dish_order_pojo.h"
#include "model/tax_records.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

// Where the outlet's current cash-rounding rule comes from; the cart rules'
// rounding helper installs itself here.
class RoundRuleSource {
public:
    virtual ~RoundRuleSource() = default;
    virtual QCoro::Task<RoundRule> currentRule() = 0;

    // The source in force, or nullptr.
    static RoundRuleSource *current();
    // Installs a source (not owned); nullptr removes it.
    static void install(RoundRuleSource *source);
};

class BillAdapter {
public:
    // One BillLine per cart line, in order. A line takes the bill discount
    // when its item id is discountable and its offer has no "discount_type".
    static std::vector<BillLine> fromDishes(const std::vector<DishOrderPojo> &lines, const QSet<QString> &discountableIds,
                                            bool discountWithoutTax, bool membershipApplies);
    static BillLine fromDish(const DishOrderPojo &line, bool discountWithoutTax, bool takesBillDiscount,
                             bool membershipApplies);
    // Prices include tax unless the first entry's tax type is "0".
    static bool taxIncluded(const std::vector<TaxData> &taxEntries);
    static bool isMembershipOffer(const DishOrderPojo &line);
    // The bill discount as the bill is charged it: measured on and spread
    // over the prices with tax, or without when discountWithoutTax.
    static BillDiscount billDiscount(BillDiscountType type, double value, bool discountWithoutTax);
    // Each cart line's share of that discount, spread by the calculator over
    // the lines that take a bill discount (fromDishes) on top of their own
    // discount; the shares of an amount add up to it, up to the lines' room.
    static std::vector<double> billDiscountShares(const std::vector<DishOrderPojo> &lines,
                                                  const QSet<QString> &discountableIds, bool discountWithoutTax,
                                                  bool membershipApplies, const BillDiscount &discount,
                                                  const Money &money);

    // The money for the outlet's decimal count (outletAmountDecimals); 2
    // when the screen behind context is gone.
    static Money moneyFor(const QPointer<QObject> &context);
    // The calculator for the outlet; useRounding applies the outlet's
    // cash-rounding rule (the disabled rule otherwise, or when no source of
    // the rule is installed).
    static QCoro::Task<BillCalculator> calculatorFor(QPointer<QObject> context, bool useRounding);

    // Writes the result line's tax amounts into the line's tax entries, as
    // many as both have; surplus entries keep their old amount.
    static void applyLineTaxes(DishOrderPojo &line, const BillLineResult &lineResult, const Money &money);
    // One invoice tax row per tax bucket.
    static std::vector<TaxInvoicePojo> taxInvoice(const BillResult &result, const Money &money);

    // A line discount figured on one base (the price with its tax, or the
    // price without it while discount_price_without_tax is on) carried over
    // to the other base at the same rate, so a line already in a cart is
    // billed by the rule in force like one punched now. A line without a
    // price without tax, or whose old base is 0, keeps its discount.
    static void rebaseDiscount(DishOrderPojo &line, bool fromWithoutTax, bool toWithoutTax, const Money &money);
    // A parked line (DBQueue) brought back: its discount carried over from
    // the rule it was parked under; a line parked without one keeps it.
    static void recallDiscount(DishOrderPojo &line, const Json &parked, bool nowWithoutTax, const Money &money);

private:
    static std::optional<Json> offer(const DishOrderPojo &line);
    static QString perText(double rate);
};

// The lines of an order saved elsewhere and paid later.
class SavedLine {
public:
    // The amount payable for a saved line; taxes are its order tax lines.
    static double payable(bool discountWithoutTax, const OptText &discount, const OptText &price,
                          const OptText &priceWithoutTax, const std::optional<std::vector<Tax>> &taxes);
    static BillLine toBillLine(const std::optional<std::vector<Tax>> &taxes, double amount);
};
