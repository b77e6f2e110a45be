#pragma once
// The bill reprint log (tbl_bill_reprint_log): one row per duplicate print of
// a receipt, and the report of the reprinted bills of a period for the
// current outlet (settings rest_id, rest_uniq_id, brand_id). Rows are only
// added. Failures throw to the caller.

#include "model/row.h"
#include "model/send_order_pojo.h"

#include <QString>

#include <vector>

class DBBillReprintLog {
public:
    static void logBillReprint(const SendOrderPojo &order);
    static void insertLog(const SendOrderPojo &order);
    static std::vector<RowMap> getReport(const QString &from, const QString &to);
    // One row per bill reprinted in [from, to] ("yyyy-MM-dd HH:mm:ss"): order_id,
    // order_no, order_type, bill_amount, order_time, user_name (the greatest),
    // reprint_count, last_print_time; the most recently reprinted first.
    static std::vector<RowMap> report(const QString &from, const QString &to);
    // The type a reprint is logged under: order_type, else delivery_type,
    // else "Dine In" for an order with a table, else platform_type, else "".
    static QString orderTypeOf(const SendOrderPojo &order);
};
