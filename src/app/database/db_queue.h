#pragma once
// Parked carts (tblqueue): held carts waiting in the queue (type "0", any
// number of rows) and the carts of the billing screen's three sale tabs
// (types "1" to "3", at most one row each). queuedata is a JSON list of cart
// lines (DishOrderPojo::toJson plus "priceTag", kDiscountRuleMember and,
// for a cart converted from an estimate, kEstimateMember),
// the cart lines first, then
// the offer lines; queueamount is the bill's amount as the billing screen
// showed it when a cart was held (none for a tab or an older row). Rows are
// handed out raw. Every operation runs in a
// transaction of its own and throws on failure.

#include "model/discount_rule.h"
#include "model/record_rules.h"
#include "model/row.h"

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

class DBQueue {
public:
    // Member of a parked line: true when its discount was figured on the
    // price without tax (discount_price_without_tax at parking).
    static constexpr const char *kDiscountRuleMember = discountRule::kFormMember;
    // Member of a parked line: the estimate its cart was converted from, so
    // the cart brought back is still that estimate's sale.
    static constexpr const char *kEstimateMember = "convertedEstimate";

    // Parks AppConst::dishorederlist and OfferHelper::offerItemList. A line
    // that carries saved prices (left by a tax-removal edit) gets them back
    // first, in the live cart too. Type "0" always inserts (gives the new
    // id); a tab type replaces its row when one exists (gives the number of
    // rows replaced), else inserts. estimateId: the estimate the cart was
    // converted from (none: "").
    static int64_t addToQueue(const QString &type = QStringLiteral("0"), const QString &estimateId = QString());
    // Parks the cart as a held cart ("0") and, in the same transaction,
    // removes the row of the sale tab it leaves (none for "" or "0"): one
    // cart is never both held and on a tab. amount: the bill's amount the
    // screen shows. Gives the new id.
    static int64_t holdFromTab(const QString &tab, const QString &estimateId = QString(),
                               const QString &amount = QString());
    // Held carts, highest id first.
    static std::vector<RowMap> getOrders();
    // The rows of a tab type, in table order.
    static std::vector<RowMap> getOrdersBySale(const QString &type);
    // Lines parked under tabs "1", "2", "3" (0 for an empty tab). Throws when
    // a tab row's queuedata is not a JSON list.
    static std::array<int64_t, 3> getCountBySale();
    static void deleteById(const QString &id);
    // Removes the rows of a tab type; "0" removes nothing.
    static void deleteBySale(const QString &type);
    // Removes the held carts parked 5 hours ago or earlier (clock in force).
    static void deleteQueue();
    static void deleteAll();
    // The estimate a parked cart (its queuedata list) was converted from; ""
    // for none.
    static QString estimateOf(const Json &parkedLines);

private:
    static int64_t park(const QString &type, const QString &leftTab, const QString &estimateId,
                        const QString &amount);
};
