#include "screens/orders/cancelled_stock.h"

#include "apis/api_service.h"
#include "apis/loyalty_api.h"
#include "database/key_const.h"
#include "model/send_order_pojo.h"
#include "rules/inv_helper.h"
#include "rules/server_order_rules.h"

#include <exception>

namespace cancelledStock {

void restore(const Order_DetailPojo &order, const std::optional<QString> &orderId)
{
    try {
        SendOrderPojo record = SendOrderPojo::fromOrderJson(order);
        if (orderId) record.orderId = *orderId;
        serverorder::dropCancelledLines(record);
        // Runs on after this step; the helper lives in the task's own frame.
        [](SendOrderPojo o) -> QCoro::Task<void> {
            Invhelper inv;
            co_await inv.cancelOrder(std::move(o));
        }(record);
    } catch (const std::exception &e) {
        api::consoleLine(QStringLiteral("stock not restored: ") + QString::fromUtf8(e.what()));
    }
}

void afterCancel(const Order_DetailPojo &order, const QString &orderId, const std::optional<QString> &inventory,
                 QWidget *ctx)
{
    serverorder::storeCancel(order);
    if (inventory == QStringLiteral("yes")) restore(order, orderId);
    if (KeyConst::retriveVal(QStringLiteral("reelo")))
        (void)orderAPI::deleteBillReelo(order.orderNo.value_or(QString()), ctx);
}

} // namespace cancelledStock
