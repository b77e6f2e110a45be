#pragma once
// The totals of an order fetched at the bill counter, as rows of a label and
// a formatted amount, in the order the counter screen shows them; and the
// order's rounding amount and redeemed points read from their JSON texts.

#include "model/order_records.h"
#include "model/record_rules.h"

#include <QString>

#include <optional>
#include <vector>

class PrintFormat;
class QObject;

struct BarcodeTotalRow {
    QString label;
    QString value;
    // Only a redeemed-points row has a note ("(10 Points=1)").
    std::optional<QString> note;
};

namespace barcodeOrder {

// The formatted "cash_rounding" of the order's "rounding_json"; empty when
// the order has no rounding record, the record is not a JSON object, or the
// amount is absent or 0.
QString roundingAmount(const Order_DetailPojo &order, QObject *context);
// The order's "redeem_points" as a JSON object; none when it is absent,
// empty or not a non-empty JSON object.
std::optional<Json> redeemPoints(const Order_DetailPojo &order);

// Sub Total, one row per tax, packaging, delivery, discount, service charge,
// rounding, redeemed points, tip and Grand Total; rows whose value is absent
// are left out. `rounding` and `points` belong to this order.
std::vector<BarcodeTotalRow> totalRows(const Order_DetailPojo &order, const QString &rounding,
                                       const std::optional<Json> &points, const PrintFormat &format);

// A reply of "get_barcode_payment_order_details" holds an order when it is
// a map with its lines ("order_details").
bool holdsOrder(const Json &reply);

} // namespace barcodeOrder
