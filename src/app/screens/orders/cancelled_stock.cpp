/*
 * Runs the follow-up of a confirmed cancel, with the stored copy marked before the stock is
 * touched and the loyalty call started without waiting.
 */
#include "screens/orders/cancelled_stock.h"

#include "apis/loyalty_api.h"
#include "database/key_const.h"
#include "flows/server_order_after.h"
#include "rules/server_order_rules.h"

namespace cancelledStock {

void restore(const Order_DetailPojo &order, const std::optional<QString> &orderId)
{
    orderafter::restoreStock(order, orderId);
}

void afterCancel(const Order_DetailPojo &order, const QString &orderId, const std::optional<QString> &inventory,
                 QWidget *ctx)
{
    serverorder::storeCancel(order);
    // An unset inventory never equals "yes", so without an answer the stock stays put.
    if (inventory == QStringLiteral("yes")) restore(order, orderId);
    if (KeyConst::retriveVal(QStringLiteral("reelo")))
        (void)orderAPI::deleteBillReelo(order.orderNo.value_or(QString()), ctx);
}

} // namespace cancelledStock
