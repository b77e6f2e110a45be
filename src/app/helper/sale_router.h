#pragma once
// The roads a finished sale takes after its record is built. So far: the
// daily free-of-charge limit, the FOC road (sent to the server, nothing kept
// locally) and the normal road into the local outbox. Every road that
// stores or sends a sale takes its number from RetailInvoice's queue.

#include "helper/retail_invoice.h"
#include "model/master_records.h"
#include "model/send_order_pojo.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

enum class RouteOutcome {
    Added,    // the sale went through; the payment dialog closes with "added"
    StayOpen, // the sale stopped; the dialog stays open with its state
};

class SaleRouter {
public:
    static inline const QString kAllocationFailedMsg = QStringLiteral("Could not generate the bill number. Please retry.");

    // FOC and RNPL sales (mode name "foc"/"rnpl", any case) with the switch
    // checkfoc on count against the daily limit foc_limit_val (200 when
    // empty). True: the sale stays local and foc_used_val/foc_dt are
    // updated; false: it goes to the server as an FOC order. Other modes,
    // or checkfoc off: true and nothing written.
    static bool keepLocalUnderFocLimit(const std::optional<PaymentMode> &mode, double grandTotal);

    // The FOC road: numbers the record in the queue, sends it to
    // "foc_order_add" and answers Added only when the server accepted it
    // ("success" "1" or "status" 200). Otherwise the request routine has
    // told the cashier and the sale stays open.
    static QCoro::Task<RouteOutcome> sendFocOrder(SendOrderPojo &record, QWidget *ctx);

    // The delivery and barcode-payment road: a new order is numbered in the
    // queue and sent to "delivery_order_add"; an update of a stored delivery
    // order keeps its number and goes to "delivery_update_order". Added only
    // for a map reply with "success" "1" and "status" 200.
    static QCoro::Task<RouteOutcome> sendDeliveryOrder(SendOrderPojo &record, bool deliveryUpdate, QWidget *ctx);

    // The normal road: final number and outbox row through the queue, then
    // order_token (and with allowDt display_token, dt_date). On failure the
    // cashier sees kAllocationFailedMsg and nothing is stored.
    static QCoro::Task<std::optional<InvoiceAllocation>> storeLocal(SendOrderPojo &record, bool foodCourtSent,
                                                                    QString userId, bool allowDt, QWidget *ctx);

    // Local copy of a sale another party already has (LAN master, e-invoice):
    // stored with issend "yes" unless a row with its order_no and
    // order_timestamp exists; the row id becomes the record's orderid. Then
    // order_token = orderNo and, with allowDt, display_token and dt_date.
    static int64_t storeSentElsewhere(SendOrderPojo &record, const QString &orderNo, const QString &displayToken,
                                      const QString &userId, bool allowDt);

    // The reply of a server road accepted the order.
    static bool accepted(const Json &reply);
};
