#pragma once
// Estimates (quotations), one row per estimate in tblestimateorder. Stored in
// order_status "3"; cancelled "4" (its lines "3" too); converted into a sale
// "5". Only kept on this device. Every operation runs in a transaction of
// its own and throws on failure.

#include "model/row.h"
#include "model/send_order_pojo.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class DbEstimateOrder {
public:
    static constexpr int kPageSize = 500;

    // Stores SendOrderPojo::toMap; gives the new estimate id.
    static int64_t addOrder(const SendOrderPojo &order);
    // The estimate and its lines (the record's order lines) in one
    // transaction, so a kill never leaves an estimate without its lines.
    static int64_t addWithLines(const SendOrderPojo &order);
    // Page (from 1) of 500 summaries (SendOrderPojo::fromMap) of the current
    // outlet's estimates (rest_id, rest_uniq_id), newest first.
    static std::vector<SendOrderPojo> getOrders(int page);
    // The estimate read with SendOrderPojo::fromMap1; an empty record when none.
    static SendOrderPojo getOrderDetail(int64_t id);
    // "last_order_time", "last_order_no", "last_display_token" of the user's
    // estimate with the highest id at the current outlet (rest_id,
    // rest_uniq_id), or nothing.
    static std::optional<RowMap> getLastOrder(const QString &userId);
    // The estimate "4" and its lines "3", together.
    static void cancelOrder(const QString &id);
    static void markConverted(const QString &id);
    // Raw rows of the outlet's estimates in status "2" or "3" whose
    // order_time lies in [from, to].
    static std::vector<RowMap> detailSummary(const QString &from, const QString &to, const QString &outletId,
                                             const QString &outletUniqueId);
};
