#include "screens/orders/cancelled_stock.h"

#include "apis/api_service.h"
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

} // namespace cancelledStock
