/*
 * Reads orders kept as JSON text in the outbox, turns them into labels, search matches and bill
 * rows, and changes outbox rows through DBOrder. Stored text goes through lenient(), so damaged
 * JSON ends as an empty record, left-out summary rows or a refusal rather than an exception.
 * Nothing is kept between calls. cancelOnDevice() needs a strict order of steps, since the status
 * and the stock have to change together in one transaction.
 */
#include "rules/local_orders.h"
#include "model/bounded_json.h"

#include "database/db_order.h"
#include "database/local_database.h"
#include "helper/app_localizations.h"
#include "helper/app_const.h"
#include "rules/delivery_order_rules.h"
#include "rules/inv_helper.h"
#include "rules/print_format.h"
#include "rules/round_helper.h"

#include <QObject>
#include <QWidget>

#include <cmath>

namespace localOrders {

namespace {

bool blank(const OptText &t) { return !t || t->isEmpty(); }

QString tr(const QObject *context, const char *key)
{
    return AppLocalizations::of(qobject_cast<const QWidget *>(context)).translate(QString::fromLatin1(key));
}

// A JSON text read leniently: anything that is not JSON gives null.
Json lenient(const OptText &text)
{
    if (blank(text)) return Json();
    // The parser reports bad text with a discarded value, which is turned into null so that
    // callers need only test is_object() or is_array().
    const Json v = rec::parseBoundedOrDiscarded(text->toStdString());
    return v.is_discarded() ? Json() : v;
}

// A member in its text form ("" when absent or null).
QString member(const Json &o, const char *key)
{
    if (!o.is_object()) return QString();
    const auto it = o.find(key);
    if (it == o.end() || it->is_null()) return QString();
    return rec::textForm(*it);
}

std::optional<double> number(const QString &t)
{
    bool ok = false;
    const double v = t.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

} // namespace

UploadState uploadState(const LocalOrderPojo &row, const SendOrderPojo &order)
{
    if (row.issend.value_or(QString()) == QLatin1String("yes")) return UploadState::Synced;
    if (order.orderStatus.value_or(QString()) == QLatin1String("4")) return UploadState::Cancelled;
    return UploadState::Pending;
}

QString stateLabel(UploadState state)
{
    switch (state) {
    case UploadState::Synced: return QStringLiteral("SYNCED");
    case UploadState::Cancelled: return QStringLiteral("CANCELLED");
    case UploadState::Pending: break;
    }
    return QStringLiteral("PENDING");
}

// Text that is no JSON object and an object that fromJson() refuses by throwing both end in the
// same empty record; only the second is logged. The caller cannot tell either from an order with
// no fields set.
SendOrderPojo decodeOrder(const OptText &orderdata)
{
    const Json v = lenient(orderdata);
    if (!v.is_object()) return SendOrderPojo{};
    try {
        return SendOrderPojo::fromJson(v);
    } catch (const std::exception &e) {
        AppConst::printLog(QStringLiteral("stored order unreadable: ") + QString::fromUtf8(e.what()));
        return SendOrderPojo{};
    }
}

QString numberText(const SendOrderPojo &order, bool allowDisplayToken)
{
    QString out = QStringLiteral("#") + order.orderNo.value_or(QString());
    const QString token = order.displayToken.value_or(QString());
    if (allowDisplayToken && !token.isEmpty()) out += QStringLiteral(" (") + token + QLatin1Char(')');
    return out;
}

bool matchesSearch(const OptText &orderNo, const OptText &displayToken, const QString &search)
{
    if (search.isEmpty()) return true;
    if (orderNo.value_or(QString()).contains(search, Qt::CaseSensitive)) return true;
    const QString token = displayToken.value_or(QString());
    return !token.isEmpty() && token.contains(search, Qt::CaseSensitive);
}

QString customerText(const OptText &name, const OptText &phone)
{
    QString out = name.value_or(QString());
    // With no name and phone "555" this builds " 555"; the trim below drops the leading blank.
    if (!blank(phone)) out += QLatin1Char(' ') + *phone;
    return out.trimmed();
}

bool canUpload(const LocalOrderPojo &freshRow)
{
    // A record without an id is refused, while one with no state at all passes, as does "queue";
    // cancelOnDevice() is stricter and takes "no" alone.
    return freshRow.id && freshRow.issend.value_or(QString()) != QLatin1String("yes");
}

CancelResult cancelOnDevice(const QString &rowId)
{
    const LocalOrderPojo row = DBOrder::getByOrderId(rowId);
    if (!row.id || row.issend.value_or(QString()) != QLatin1String("no")) return CancelResult::AlreadyUploaded;
    // The parsed JSON is edited, not a SendOrderPojo, so members the record type does not know are
    // written back too.
    Json order = lenient(row.orderdata);
    if (!order.is_object()) return CancelResult::Unreadable;
    // Cancelled once already: writing it again would put its stock back twice.
    if (member(order, "order_status") == QLatin1String("4")) return CancelResult::AlreadyCancelled;
    order["order_status"] = "4";
    // The cancel and the stock it puts back are one write: a failure keeps
    // the sale as it was, with its stock.
    try {
        sqldb::Transaction tx(LocalDatabase::db().database());
        // The state was read before the transaction began and may have changed since, so the
        // update's own answer decides. Returning here skips commit() and leaves the stock alone.
        if (!DBOrder::updateOrderStatus(rec::dump(order), rowId)) return CancelResult::AlreadyUploaded;
        // fromJson() can throw, so it has to run before commit(); otherwise the new status could
        // be committed without its stock.
        Invhelper().giveBackStock(SendOrderPojo::fromJson(order));
        tx.commit();
    } catch (const std::exception &e) {
        AppConst::printLog(QStringLiteral("order not cancelled: ") + QString::fromUtf8(e.what()));
        return CancelResult::Unreadable;
    }
    return CancelResult::Cancelled;
}

ClearResult deleteUploaded()
{
    ClearResult out;
    std::vector<LocalOrderPojo> kept;
    out.deleted = DBOrder::deleteUploaded(&kept);
    for (const LocalOrderPojo &row : kept) {
        const Json order = lenient(row.orderdata);
        const QString no = member(order, "order_no");
        // An unreadable order, or one without a number, is named by its row id so that it still
        // shows up in the list.
        out.kept << (no.isEmpty() ? row.id.value_or(QString()) : no);
    }
    return out;
}

QString roundingText(const SendOrderPojo &order, const QObject *context)
{
    if (blank(order.roundingJson)) return QString();
    try {
        // The result is already formatted, so billSummary() adds it without fmt(). The cast is
        // needed because the helper takes a non-const QObject.
        return RoundHelper::extractRoundJSON(*order.roundingJson, const_cast<QObject *>(context));
    } catch (const std::exception &) {
        return QString();
    }
}

// Subtotal and grand total get a row even when the order has no value for them. The JSON text
// fields between them are parsed one by one, so a damaged one costs its own rows and not the whole
// summary. Payments follow the grand total.
std::vector<SummaryRow> billSummary(const SendOrderPojo &order, const QObject *context, SummaryOptions options)
{
    const PrintFormat pf(const_cast<QObject *>(context));
    const auto fmt = [&pf](const QString &t) { return pf.setFormat(t); };
    std::vector<SummaryRow> rows;
    const auto add = [&rows](QString label, QString amount) { rows.push_back({std::move(label), std::move(amount), {}, false}); };

    add(tr(context, "txt_subtotal"), fmt(order.totalAmt.value_or(QString())));

    // A plain "0" is skipped before parsing. An object with the amount "0.00" gets no row either,
    // since the amount must be above zero.
    if (!blank(order.discount) && *order.discount != QLatin1String("0")) {
        const Json d = lenient(order.discount);
        const QString amount = member(d, "discount_amount");
        if (d.is_object() && d.contains("discount_amount") && number(amount).value_or(0) > 0) {
            QString label = tr(context, "txt_discount");
            if (!blank(order.offerName)) label += QStringLiteral("\n(") + *order.offerName + QLatin1Char(')');
            add(label, fmt(amount));
        }
    }

    if (!blank(order.redeemPoints)) {
        const Json r = lenient(order.redeemPoints);
        if (r.is_object()) {
            // Built by hand because add() leaves the note empty and points false. For 200 points
            // at a rate of 10 the label ends in "(200)" and the note opens with "(10 " and closes
            // with "=1)".
            SummaryRow row;
            row.points = true;
            row.label = tr(context, "redeem_point") + QLatin1Char('(') + member(r, "redeem_points") + QLatin1Char(')');
            row.amount = fmt(member(r, "redeem_amount"));
            row.note = QLatin1Char('(') + member(r, "points_per_one_currency") + QLatin1Char(' ') + tr(context, "txt_points")
                       + QStringLiteral("=1)");
            rows.push_back(row);
        }
    }

    for (const Tax &t : order.taxes.value_or(std::vector<Tax>{}))
        add(t.taxName.value_or(QString()) + QLatin1Char('(') + t.taxPer.value_or(QString()) + QStringLiteral("%)"),
            fmt(t.taxValue.value_or(QString())));

    const Json charges = lenient(order.extraCharges);
    if (charges.is_array())
        for (const Json &c : charges)
            add(member(c, "payment_mode_name") + QLatin1Char('(') + member(c, "charges_per") + QStringLiteral("%)"),
                fmt(member(c, "charges_value")));

    // These charges are tested for blank text only, so a stored "0" still gets its row.
    if (!blank(order.serviceCharge)) add(tr(context, "service_charge"), fmt(*order.serviceCharge));
    if (!blank(order.packagingCharge)) add(tr(context, "txt_packaging_charge"), fmt(*order.packagingCharge));
    if (options.deliveryCharge && !blank(order.deliveryCharge))
        add(tr(context, "delivery_charges"), fmt(*order.deliveryCharge));
    if (const QString rounding = roundingText(order, context); !rounding.isEmpty()) add(tr(context, "cash_rounding"), rounding);
    if (!blank(order.tip)) {
        const Json tip = lenient(order.tip);
        if (tip.is_object() && tip.contains("tip_amount")) add(tr(context, "txt_tip"), fmt(member(tip, "tip_amount")));
    }

    add(tr(context, "txt_grand_total"), fmt(order.grandTotal.value_or(QString())));

    // Each split adds two rows, the amount and then how it was paid; the raw payment mode stands
    // in when there is no mode record.
    for (const SplitPojo &s : order.splitData.value_or(std::vector<SplitPojo>{})) {
        add(tr(context, "txt_amount_paid"), fmt(s.splitAmount.value_or(QString())));
        const QString mode = s.paymentModeText ? s.paymentModeText->type.value_or(QString()) : s.paymentMode.value_or(QString());
        add(tr(context, "payment_type"), mode);
    }

    // Part payments are read only for pay mode "-2". Text that is no array gives neither part rows
    // nor an amount due.
    if (options.partPayments && order.payMode.value_or(QString()) == QLatin1String("-2") && !blank(order.partPaymentAmt)) {
        const Json parts = lenient(order.partPaymentAmt);
        if (parts.is_array()) {
            for (const Json &p : parts) {
                add(tr(context, "txt_amount_paid"), fmt(member(p, "amount")));
                add(tr(context, "payment_type"), member(p, "payment_mode_text"));
            }
            // Every part paid so far counts, however many there are.
            if (const std::optional<double> due = deliveryorder::dueAfterParts(order.grandTotal, order.partPaymentAmt))
                add(tr(context, "amount_due"), fmt(rec::numberText(*due)));
        }
    }
    return rows;
}

} // namespace localOrders
