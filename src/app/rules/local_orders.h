#pragma once
// What the device's order screens decide without a widget: the upload state
// of an outbox row, how a row is numbered, searched and shown, the local
// cancel of an order still waiting in the outbox, the clearing of uploaded
// orders, and the bill summary of a stored order or estimate as rows.

#include "model/order_records.h"
#include "model/send_order_pojo.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class QObject;

namespace localOrders {

// --- one outbox row ----------------------------------------------------------

enum class UploadState { Synced, Cancelled, Pending };

// The row's upload state: "yes" first, then an order cancelled on the
// device, else waiting (also a row in "queue").
UploadState uploadState(const LocalOrderPojo &row, const SendOrderPojo &order);
// "SYNCED", "CANCELLED", "PENDING".
QString stateLabel(UploadState state);

// The row's order, or an empty record when its text cannot be read.
SendOrderPojo decodeOrder(const OptText &orderdata);

// "#" + order number, then " (token)" when the display token is on and set.
QString numberText(const SendOrderPojo &order, bool allowDisplayToken);
// Whether an order (or estimate) number or its display token contains the
// search text; case-sensitive; an empty search matches everything.
bool matchesSearch(const OptText &orderNo, const OptText &displayToken, const QString &search);
// The customer's name, and the phone after a blank when there is one,
// trimmed; "" when neither.
QString customerText(const OptText &name, const OptText &phone);

// --- actions on a row ------------------------------------------------------------

// Whether a row, as it stands in the table now, may be uploaded by hand:
// every row that has not been accepted yet ("yes" rows would be posted
// twice and become a second order on the server).
bool canUpload(const LocalOrderPojo &freshRow);

enum class CancelResult {
    Cancelled,       // order_status "4" written, stock put back
    AlreadyUploaded, // the row is no longer waiting: nothing written
    AlreadyCancelled, // cancelled on the device before: nothing written again
    Unreadable,      // the stored order is not a JSON object: nothing written
};
// The on-device cancel of outbox row `rowId`: its stored order gets
// "order_status" "4" (the rest of the text is kept as stored), only while
// the row is still "no"; the lines' stock is then put back as a server
// cancel does. The uploader sends the order later with that status.
CancelResult cancelOnDevice(const QString &rowId);

struct ClearResult {
    int deleted = 0;
    // Order numbers of the rows that were kept because they are not
    // uploaded yet (in "queue", or in any state but "yes").
    QStringList kept;
};
// Deletes every uploaded row of the outbox; the others stay.
ClearResult deleteUploaded();

// --- the bill summary -------------------------------------------------------------

struct SummaryRow {
    QString label;
    QString amount; // formatted
    QString note;   // only for the points row: its note under the label
    bool points = false;
};

struct SummaryOptions {
    bool deliveryCharge = true; // the outbox detail shows it, the estimate detail not
    bool partPayments = true;   // the same for the part payments
};

// The rows of a stored order's bill summary, in display order. `context`
// is the screen (translations and the amount format).
std::vector<SummaryRow> billSummary(const SendOrderPojo &order, const QObject *context, SummaryOptions options = {});

// The formatted cash rounding of the order's rounding_json ("" when none
// or when the record cannot be read).
QString roundingText(const SendOrderPojo &order, const QObject *context);

} // namespace localOrders
