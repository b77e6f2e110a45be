/*
 * Turns a stored order into display rows, reading the parts that are kept as JSON text on the way.
 * roundingAmount and redeemPoints are run first by the caller, and their results are handed to
 * totalRows, which does not read those two members itself. The small helpers map absent or
 * unreadable values to empty results, so an optional row is dropped instead of the whole list
 * failing.
 */
#include "rules/barcode_order_totals.h"

#include "rules/print_format.h"
#include "rules/round_helper.h"

namespace barcodeOrder {

namespace {

QString text(const OptText &v) { return v.value_or(QString()); }

// The whole trimmed text must be a number; 12abc or an empty text gives none, which totalRows
// treats as no amount.
std::optional<double> number(const QString &t)
{
    bool ok = false;
    const double v = t.trimmed().toDouble(&ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

// A JSON object held in a text member; none for anything else.
std::optional<Json> objectIn(const OptText &member)
{
    const QString t = text(member);
    if (t.isEmpty()) return std::nullopt;
    try {
        // A text that fails with RecordTypeError counts as no object, so a malformed discount or
        // tip loses its own row and the other rows still appear.
        Json o = rec::parse(t);
        if (o.is_object()) return o;
    } catch (const RecordTypeError &) {
    }
    return std::nullopt;
}

QString member(const Json &o, const char *key)
{
    // The key is looked up before it is read, since o is const and indexing cannot add a missing
    // one.
    if (!o.contains(key) || o[key].is_null()) return QString();
    return rec::textForm(o[key]);
}

} // namespace

QString roundingAmount(const Order_DetailPojo &order, QObject *context)
{
    const QString json = text(order.roundingJson);
    if (json.isEmpty()) return QString();
    try {
        return RoundHelper::extractRoundJSON(json, context);
    } catch (const RecordTypeError &) {
        return QString();
    }
}

std::optional<Json> redeemPoints(const Order_DetailPojo &order)
{
    std::optional<Json> o = objectIn(order.redeemPoints);
    if (!o || o->empty()) return std::nullopt;
    return o;
}

std::vector<BarcodeTotalRow> totalRows(const Order_DetailPojo &order, const QString &rounding,
                                       const std::optional<Json> &points, const PrintFormat &format)
{
    std::vector<BarcodeTotalRow> rows;
    // For rows whose amount still needs formatting; the rounding row is pushed directly because
    // its text arrives formatted.
    auto add = [&](const QString &label, const QString &amount) { rows.push_back({label, format.setFormat(amount), {}}); };

    add(QStringLiteral("Sub Total"), text(order.amount));
    for (const Tax &t : order.taxesData) add(text(t.taxName), text(t.taxValue));
    if (!text(order.packagingCharge).isEmpty()) add(QStringLiteral("Packaging Charge"), text(order.packagingCharge));
    if (!text(order.deliveryCharge).isEmpty()) add(QStringLiteral("Delivery Charges"), text(order.deliveryCharge));

    const QString discount = text(order.discount);
    if (!discount.isEmpty() && discount != QLatin1String("0")) {
        if (const std::optional<Json> d = objectIn(order.discount)) {
            const QString amount = member(*d, "discount_amount");
            const std::optional<double> v = number(amount);
            // Only an amount above 0 gets a row, whereas the service charge below is shown for any
            // number but 0, negative ones included.
            if (v && *v > 0) {
                const QString offer = text(order.offerName);
                add(offer.isEmpty() ? QStringLiteral("Discount")
                                    : QStringLiteral("Discount\n(") + offer + QLatin1Char(')'),
                    amount);
            }
        }
    }

    const std::optional<double> service = number(text(order.serviceCharge));
    if (service && *service != 0) add(QStringLiteral("Service Charge"), text(order.serviceCharge));

    if (!rounding.isEmpty()) rows.push_back({QStringLiteral("Rounding"), rounding, {}});

    if (points && points->is_object() && !points->empty()) {
        rows.push_back({QStringLiteral("Redeem point(") + member(*points, "redeem_points") + QLatin1Char(')'),
                        format.setFormat(member(*points, "redeem_amount")),
                        QStringLiteral("(") + member(*points, "points_per_one_currency") + QStringLiteral(" Points=1)")});
    }

    // A tip_amount of null still gives a row, with an empty text passed to the format.
    if (const std::optional<Json> tip = objectIn(order.tip); tip && tip->contains("tip_amount"))
        add(QStringLiteral("Tip"), member(*tip, "tip_amount"));

    add(QStringLiteral("Grand Total"), text(order.grandTotal));
    return rows;
}

bool holdsOrder(const Json &reply)
{
    // The order of the tests matters: the key is read only once it is known to exist. An empty
    // array still passes.
    return reply.is_object() && reply.contains("order_details") && reply["order_details"].is_array();
}

} // namespace barcodeOrder
