#pragma once
// The rules of the purchase order list and detail: the status filter of
// the stock to accept, the range a list opens with, the accepted quantity's
// cap and checks, the goods receipt sent to the server and the goods
// receipt note printed from it. No widgets.

#include "model/stock_records.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace po {

// The status names of the "accept" list, as translation keys, in order.
const QStringList &statusKeys();
// The status sent for a list: for "accept" the code of the chosen name
// ("all", "1", "5", "2", "3"), for "history" always "1".
QString statusFor(const QString &action, int statusIndex);
// The list opens on the pending status.
constexpr int kPendingIndex = 1;

// The first day of the date's month.
QDate monthStart(const QDate &d);

// The accepted-quantity field: the text it is set to when the typed text is
// a number above the dispatched quantity (the dispatched quantity itself),
// or none to leave it as typed.
std::optional<QString> capAccepted(const QString &typed, const OptText &dispatched);
// A number for the line amount (0 when empty or no number).
double numberOf(const OptText &text);
// The amount of a line: accepted quantity times unit price.
double lineAmount(const QString &accepted, const OptText &price);

// The accepted-quantity field's check: "empty_qty" when empty,
// "invalid_qty" for a text that is no decimal number (a lone point).
std::optional<QString> acceptedQtyError(const QString &text);
// What stops an acceptance, a translation key or a fixed text: no
// dispatched lines to accept, an empty field ("empty_qty"), a text or a
// dispatched quantity that is no number.
std::optional<QString> acceptError(const std::vector<PurchaseDetails> &lines, const QStringList &accepted);
// Dispatched minus accepted, with a fractional part ("0.0", "3.0", "1.5").
QString rejectedQty(const OptText &dispatched, const QString &accepted);
Json acceptBody(const QString &restId, const QString &orderId, const QDate &today,
                const std::vector<PurchaseDetails> &lines, const QStringList &accepted);
// The goods receipt note: the lines accepted above 0, their amounts and total.
Json grnNote(const QString &grnNo, const POPojo &order, const QDate &today, const std::vector<PurchaseDetails> &lines,
             const QStringList &accepted);

} // namespace po
