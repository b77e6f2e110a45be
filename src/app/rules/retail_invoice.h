#pragma once
// Final numbering and local save of a finished sale, one sale at a time.
//
// The checkout of this counter and the LAN server (sales of other counters
// when this one is the master) both come through allocateAndSave. Every call
// joins one process-wide FIFO queue at the moment it is made and starts only
// when the previous call has finished, successfully or not, so the read of
// the newest stored sale and the insert of one sale happen before the next
// sale reads. A failed allocation never blocks or fails the next one.

#include "model/send_order_pojo.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <memory>

struct InvoiceAllocation {
    int64_t orderId = 0; // the tblorder row id
    QString orderNo;
    QString token;
    QString displayToken; // "" when the record has none

    // {"order_id", "order_no", "token", "display_token"}
    Json toJson() const;
};

class RetailInvoice {
public:
    // Numbers the record (order_no, token and, with allow_dt on, its
    // display_token) and stores it in tblorder with the given send state
    // ("no" or "yes") and user id. When a row with the same order number and
    // order timestamp is already stored, that row's id is returned and
    // nothing is inserted. Either way the settings order_token and, with
    // allow_dt on, display_token and dt_date take the sale's numbers before
    // the next allocation reads them. The user id should be the one whose
    // sequence numbered the sale (the setting waiterid), or the next number
    // does not see this row. Failures (unreadable newest row, refused insert)
    // are thrown to the caller after the queue has moved on; nothing is
    // stored then. The record must stay alive until the task completes.
    // `withSale`, when given, writes what the sale changes beside its row
    // (stock, a wallet balance, a converted estimate) in the row's own
    // transaction: both are stored or neither. It runs only when the row is
    // inserted, so a sale found stored already changes nothing twice.
    static QCoro::Task<InvoiceAllocation> allocateAndSave(SendOrderPojo &record, QString sendState, QString userId,
                                                          std::function<void()> withSale = {});
    // The same, with `storedExtra`'s members added to the stored form of the
    // record in the same row (the LAN master's note of where a sale came from).
    static QCoro::Task<InvoiceAllocation> allocateAndSave(SendOrderPojo &record, QString sendState, QString userId,
                                                          Json storedExtra, std::function<void()> withSale = {});

    // Numbers a record that is sent, not stored here (FOC orders), in the
    // same queue: order_no and token (display_token with allow_dt on) are
    // set and the settings order_token, display_token and dt_date written
    // before the next allocation reads them.
    // withDisplay off (delivery orders): no display token is given or saved.
    static QCoro::Task<InvoiceAllocation> allocateNumber(SendOrderPojo &record, bool withDisplay = true);

    // The numbers for an order built elsewhere (an online order being
    // accepted), taken in the same queue and recorded as given (order_token)
    // before the next allocation reads them; no display token.
    static QCoro::Task<InvoiceAllocation> allocateForOrderElsewhere();

    // Allocations called but not finished yet (waiting or running).
    static int pending();

    struct Gate;

private:
    // Joins the queue now; allocates (and stores, with store on) in its turn.
    static QCoro::Task<InvoiceAllocation> allocateInTurn(SendOrderPojo &record, QString sendState, QString userId,
                                                         bool store, bool withDisplay, Json storedExtra = Json::object(),
                                                         std::function<void()> withSale = {});

    static std::shared_ptr<Gate> s_tail;
    static int s_pending;
};
