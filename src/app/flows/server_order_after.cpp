/*
 * Settles stock and the Reelo bill once part of an order was given back. afterUpdate and
 * afterReturn both work out the order that is left and hand it to tellReelo, which starts
 * repostReelo when a reelo value is found; afterUpdate also updates the stored copy first and may
 * call restoreStock. The Reelo and stock calls run as tasks nobody awaits, so the callers return
 * without learning their outcome.
 */
#include "flows/server_order_after.h"

#include "apis/api_service.h"
#include "apis/loyalty_api.h"
#include "database/key_const.h"
#include "model/send_order_pojo.h"
#include "rules/inv_helper.h"
#include "rules/server_order_rules.h"

#include <exception>

namespace orderafter {

namespace {

// Reelo keeps one bill per order: the one posted is reverted, and the bill
// that is left posted in its place, when anything is left.
QCoro::Task<void> repostReelo(Order_DetailPojo left)
{
    const QString orderNo = left.orderNo.value_or(QString());
    // Awaited before the emptiness check, so an order with no lines left still has its bill
    // reverted and just gets no new one.
    co_await orderAPI::deleteBillReelo(orderNo, nullptr);
    if (!left.orderDetails || left.orderDetails->empty()) co_return;
    SendOrderPojo record;
    try {
        record = SendOrderPojo::fromOrderJson(left);
    } catch (const std::exception &e) {
        api::consoleLine(QStringLiteral("reelo bill not posted again: ") + QString::fromUtf8(e.what()));
        co_return;
    }
    co_await orderAPI::initTransReelo(std::move(record), std::nullopt);
}

void tellReelo(const Order_DetailPojo &left)
{
    if (!KeyConst::retriveVal(QStringLiteral("reelo"))) return;
    (void)repostReelo(left);
}

} // namespace

void restoreStock(const Order_DetailPojo &order, const std::optional<QString> &orderId)
{
    try {
        SendOrderPojo record = SendOrderPojo::fromOrderJson(order);
        if (orderId) record.orderId = *orderId;
        serverorder::dropCancelledLines(record);
        // Runs on after this step; the helper lives in the task's own frame.
        [](SendOrderPojo o) -> QCoro::Task<void> {
            // The lambda captures nothing and takes the record by value: the closure is gone once
            // this statement ends, while the task may still be suspended.
            Invhelper inv;
            co_await inv.cancelOrder(std::move(o));
        }(record);
    } catch (const std::exception &e) {
        api::consoleLine(QStringLiteral("stock not restored: ") + QString::fromUtf8(e.what()));
    }
}

void afterUpdate(const Order_DetailPojo &order, const Json &payload, const std::optional<QString> &inventory,
                 const std::map<QString, int> &returned)
{
    serverorder::storeUpdate(order, payload);
    const QString ids = payload.is_object() && payload.contains("order_detail_ids") && payload["order_detail_ids"].is_string()
                            ? qs(payload["order_detail_ids"].get<std::string>())
                            : QString();
    // An unset inventory compares unequal and skips the restock. Empty pieces are dropped, so
    // "12,,15" gives 12 and 15.
    if (inventory == QStringLiteral("yes"))
        restoreStock(serverorder::onlyLines(order, ids.split(QLatin1Char(','), Qt::SkipEmptyParts)));
    tellReelo(serverorder::remainingAfterUpdate(order, payload, returned));
}

void afterReturn(const Order_DetailPojo &order, const std::map<QString, int> &returned)
{
    tellReelo(serverorder::remainingAfterReturns(order, returned));
}

} // namespace orderafter
