#pragma once
// Lines of the estimates (tblestimateorderdetail), one row per line, with
// order_id the estimate's id. Stored in status "2"; "3" once the estimate is
// cancelled. Every operation runs in a transaction of its own and throws on
// failure.

#include "model/order_line.h"
#include "model/order_records.h"
#include "model/row.h"

#include <QString>
#include <QStringList>

#include <vector>

class DbEstimateOrderDetail {
public:
    // Stores the lines in list order, all or none; sets each line's orderId
    // to the estimate id (the caller's lines change too).
    static void addOrderItem(std::vector<Order> &lines, const QString &estimateId);
    // The estimate's lines in table order, with their variants and the
    // item's combo components.
    static std::vector<OrderDetailPojo> getItemsByOrder(const QString &estimateId);
    // Sums over the not-cancelled lines of the given estimates, per item:
    // "p" (price), "q" (qty), "dis" (disamount), dish_id, dish_name.
    static std::vector<RowMap> summaryItems(const QStringList &estimateIds);
    // The same per category: "p", "q", "dis", cuisine_id, cuisine_name; lines
    // whose category is not in tblcusines are left out.
    static std::vector<RowMap> summaryCategory(const QStringList &estimateIds);
};
