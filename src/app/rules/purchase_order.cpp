/*
 * Works out the acceptance of dispatched stock without keeping any state between calls. Typed
 * quantities stay as text: capAccepted limits a field while it is edited, acceptError checks all
 * fields together, and acceptBody and grnNote then build the server request and the printed note
 * from the same two lists. Those lists are parallel, so accepted[i] belongs to lines[i]. The
 * builders do not validate and read a bad number as 0, so acceptError has to pass first.
 */
#include "rules/purchase_order.h"

#include "helper/decimal_text.h"
#include "rules/stock_document.h"

#include <cmath>

namespace po {

namespace {

std::optional<double> readNumber(const QString &text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

QString orEmpty(const OptText &v) { return v.value_or(QString()); }

} // namespace

const QStringList &statusKeys()
{
    // The order is shared with the codes in statusFor and with kPendingIndex, so a change here
    // must be made there too.
    static const QStringList keys{QStringLiteral("txt_all"), QStringLiteral("txt_pending"),
                                  QStringLiteral("txt_dispatched"), QStringLiteral("partially_received"),
                                  QStringLiteral("closed")};
    return keys;
}

QString statusFor(const QString &action, int statusIndex)
{
    // Any action other than "accept" ignores the index.
    if (action != QLatin1String("accept")) return QStringLiteral("1");
    // Matched to statusKeys by position, not by value: index 2, "txt_dispatched", sends "5", and
    // index 3, "partially_received", sends "2".
    static const QStringList codes{QStringLiteral("all"), QStringLiteral("1"), QStringLiteral("5"),
                                   QStringLiteral("2"), QStringLiteral("3")};
    if (statusIndex < 0 || statusIndex >= codes.size()) return QStringLiteral("1");
    return codes[statusIndex];
}

QDate monthStart(const QDate &d) { return QDate(d.year(), d.month(), 1); }

std::optional<QString> capAccepted(const QString &typed, const OptText &dispatched)
{
    if (typed.isEmpty() || !dispatched) return std::nullopt;
    const auto a = readNumber(typed);
    // An unreadable text on either side leaves the field alone, and acceptError reports it later.
    // With "5.5" dispatched, a typed "7" becomes "5.5", while "5.5" itself stays as typed.
    const auto max = readNumber(*dispatched);
    // Decimals too: an acceptance above the dispatch would be a negative rejection.
    if (!a || !max || *a <= *max) return std::nullopt;
    return *dispatched;
}

double numberOf(const OptText &text) { return text ? readNumber(*text).value_or(0) : 0; }

double lineAmount(const QString &accepted, const OptText &price) { return numberOf(accepted) * numberOf(price); }

std::optional<QString> acceptedQtyError(const QString &text)
{
    if (text.isEmpty()) return QStringLiteral("empty_qty");
    if (!decimaltext::isNumber(text)) return QStringLiteral("invalid_qty");
    return std::nullopt;
}

std::optional<QString> acceptError(const std::vector<PurchaseDetails> &lines, const QStringList &accepted)
{
    // The size check comes first because the loop indexes both lists with the same i.
    if (lines.empty() || accepted.size() != int(lines.size())) return QStringLiteral("txt_no_data");
    for (int i = 0; i < accepted.size(); ++i) {
        if (const std::optional<QString> e = acceptedQtyError(accepted[i])) return e;
        // rejectedQty would read a missing dispatched quantity as 0, so accepting 3 would give a
        // rejection of -3.
        if (!lines[size_t(i)].qty || !readNumber(*lines[size_t(i)].qty)) return QStringLiteral("invalid_qty");
    }
    return std::nullopt;
}

QString rejectedQty(const OptText &dispatched, const QString &accepted)
{
    // Dispatched "5" with accepted "3.5" leaves 1.5.
    const double r = numberOf(dispatched) - numberOf(accepted);
    return stockdoc::quantitySum(rec::numberText(r), QStringLiteral("0"));
}

Json acceptBody(const QString &restId, const QString &orderId, const QDate &today,
                const std::vector<PurchaseDetails> &lines, const QStringList &accepted)
{
    Json b = Json::object();
    b["restaurant_id"] = rec::j(restId);
    b["purchase_order_id"] = rec::j(orderId);
    b["accepted_date"] = rec::j(today.toString(QStringLiteral("yyyy-MM-dd")));
    Json list = Json::array();
    // Stops at the shorter list, so without the size check in acceptError the extra lines would be
    // left out silently.
    for (size_t i = 0; i < lines.size() && int(i) < accepted.size(); ++i) {
        Json o = Json::object();
        o["id"] = rec::j(orEmpty(lines[i].id));
        o["item_id"] = rec::j(orEmpty(lines[i].itemId));
        o["accepted_qty"] = rec::j(accepted[int(i)]);
        o["rejected_qty"] = rec::j(rejectedQty(lines[i].qty, accepted[int(i)]));
        list.push_back(std::move(o));
    }
    b["stock_dispatch"] = std::move(list);
    return b;
}

Json grnNote(const QString &grnNo, const POPojo &order, const QDate &today, const std::vector<PurchaseDetails> &lines,
             const QStringList &accepted)
{
    Json n = Json::object();
    n["note_no"] = rec::j(grnNo);
    n["party_label"] = "Supplier";
    n["party_name"] = rec::j(orEmpty(order.supplierName));
    n["ref_label"] = "PO No";
    n["ref_no"] = rec::j(orEmpty(order.purchaseOrderNo));
    n["date"] = rec::j(today.toString(QStringLiteral("yyyy-MM-dd")));
    Json items = Json::array();
    double total = 0;
    for (size_t i = 0; i < lines.size() && int(i) < accepted.size(); ++i) {
        const QString &a = accepted[int(i)];
        // Fully rejected lines stay off the note, though acceptBody still sends them. The index
        // runs over all lines, so skipping one keeps quantity and price paired.
        if (!(numberOf(a) > 0)) continue;
        const double price = numberOf(lines[i].price);
        // Neither the amount nor the total is rounded here; both go into the note as plain
        // numbers.
        const double amount = numberOf(a) * price;
        total += amount;
        Json o = Json::object();
        o["name"] = rec::j(orEmpty(lines[i].itemName));
        o["qty"] = rec::j(a);
        o["price"] = price;
        o["amount"] = amount;
        items.push_back(std::move(o));
    }
    n["items"] = std::move(items);
    n["total"] = total;
    return n;
}

} // namespace po
