/*
 * Turns the JSON replies of the retail reports into figures, labels and ledger rows, and typed
 * payments into fields to send. A reply is first judged by accepted, with failureOf naming the
 * reason for a refusal; the readers then pick out members and check their kind. Most values pass
 * through asReceived, so numbers and numeric texts are treated alike, and decimal builds on it for
 * arithmetic. The functions share no state, and amounts are fixed to the outlet's decimals only
 * when they become text.
 */
#include "rules/retail_report_rules.h"

#include "rules/print_format.h"
#include "rules/report_rules.h"

#include <cmath>

namespace retailReports {

using reportRules::member;

bool accepted(const Json &reply)
{
    if (!reply.is_object()) return false;
    const Json &s = member(reply, "success");
    // The kind is checked before the value, so true or the text "1" is refused, while 1.0 passes.
    return s.is_number() && s.get<double>() == 1;
}

Failure failureOf(const Json &reply)
{
    const Json &s = member(reply, "success");
    // The two codes are tested before the message, so a reply with 101 or 102 keeps its fixed
    // reason even when it carries a message too.
    if (s.is_number() && s.get<double>() == 101) return Failure::NoNetwork;
    if (s.is_number() && s.get<double>() == 102) return Failure::Generic;
    const Json &m = member(reply, "message");
    if (m.is_string() && !QString::fromStdString(m.get<std::string>()).trimmed().isEmpty()) return Failure::Message;
    return Failure::Generic;
}

QString asReceived(const Json &v) { return reportRules::valueText(v); }

QString amount(const QString &currency, const Json &v) { return currency + asReceived(v); }

double decimal(const Json &v)
{
    bool ok = false;
    const double d = asReceived(v).trimmed().toDouble(&ok);
    return ok && std::isfinite(d) ? d : 0;
}

QString fixedAmount(double v, int decimals)
{
    const QString t = PrintFormat::fixed(v, decimals);
    // No "-0.00" for a tiny negative.
    return t.startsWith(QLatin1Char('-')) && t.mid(1).toDouble() == 0 ? t.mid(1) : t;
}

Json listOf(const Json &reply, const char *key)
{
    const Json &v = member(reply, key);
    return v.is_array() ? v : Json::array();
}

Json objectOf(const Json &reply, const char *key)
{
    const Json &v = member(reply, key);
    return v.is_object() ? v : Json::object();
}

std::optional<Json> numberOf(const Json &reply, const char *key)
{
    const Json &v = member(reply, key);
    // A missing member and a wrong one are kept apart: null becomes 0, but even a numeric text
    // such as "5" gives none.
    if (v.is_null()) return Json(0);
    if (!v.is_number()) return std::nullopt;
    return v;
}

std::optional<long long> wholeOf(const Json &reply, const char *key, long long fallback)
{
    const Json &v = member(reply, key);
    if (v.is_null()) return fallback;
    // The stored kind decides, not the value: 5 is accepted, but 5.0 is a floating-point number
    // and gives none.
    if (!v.is_number_integer()) return std::nullopt;
    return v.get<long long>();
}

// --- GST ---------------------------------------------------------------------------------------

GstFigures gstFigures(const Json &reply, bool output)
{
    GstFigures f;
    f.rows = listOf(reply, "rate_wise");
    // The mode only selects the key of the total; rows, GST and cess are read the same way for
    // both.
    f.totalTax = decimal(member(reply, output ? "output_tax" : "input_tax"));
    f.gst = decimal(member(reply, "gst_tax"));
    f.cess = decimal(member(reply, "cess_tax"));
    return f;
}

// The match is exact and case-sensitive, so any other type, or none, is labelled GST.
bool gstIsCess(const Json &entry) { return asReceived(member(entry, "type")) == QLatin1String("cess"); }

QString gstRateLabel(const Json &entry)
{
    return (gstIsCess(entry) ? QStringLiteral("CESS") : QStringLiteral("GST")) + QLatin1Char(' ') +
           asReceived(member(entry, "rate")) + QStringLiteral(" %");
}

QString gstTitle(bool output)
{
    return QStringLiteral("GST Report (") + (output ? QStringLiteral("Output / Sales") : QStringLiteral("Input / Purchases")) +
           QLatin1Char(')');
}

// --- rows --------------------------------------------------------------------------------------

QString refundModeLabel(const Json &entry)
{
    const QString m = asReceived(member(entry, "refund_mode"));
    if (m == QLatin1String("store_credit")) return QStringLiteral("Store credit");
    if (m == QLatin1String("replace")) return QStringLiteral("Replace");
    return QStringLiteral("Cash");
}

// Real numbers are taken directly; anything else goes through decimal, so the text "12.50" still
// counts as 12.5.
double numberOrZero(const Json &v) { return v.is_number() ? v.get<double>() : decimal(v); }

QString walletCustomerTitle(const Json &c)
{
    const Json &n = member(c, "name");
    const QString name = n.is_null() ? QString() : asReceived(n).trimmed();
    if (!name.isEmpty()) return name;
    return QStringLiteral("Customer #") + asReceived(member(c, "customer_id"));
}

std::optional<QString> walletCustomerPhone(const Json &c)
{
    const QString p = asReceived(member(c, "phone"));
    // Trimming serves only the emptiness test; the phone is returned with its spaces as received.
    if (p.trimmed().isEmpty()) return std::nullopt;
    return p;
}

double deadStockValue(const Json &rows)
{
    double sum = 0;
    if (rows.is_array())
        for (const Json &r : rows) sum += numberOrZero(member(r, "stock_value"));
    return sum;
}

// --- the supplier ledger -------------------------------------------------------------------------

LedgerEntry ledgerEntry(const Json &e, int decimals)
{
    LedgerEntry out;
    const double credit = decimal(member(e, "credit"));
    const double debit = decimal(member(e, "debit"));
    // The credit alone decides the side. With credit 500 and debit 200 the entry shows "+ 500.00"
    // at two decimals and the debit is not shown; with both at 0 it shows "- 0.00".
    out.credit = credit > 0;
    out.title = (asReceived(member(e, "ref_type")) + QLatin1Char(' ') + asReceived(member(e, "ref_no"))).trimmed();
    out.date = asReceived(member(e, "entry_date"));
    out.amount = out.credit ? QStringLiteral("+ ") + fixedAmount(credit, decimals)
                             : QStringLiteral("- ") + fixedAmount(debit, decimals);
    return out;
}

std::optional<double> paymentAmount(const QString &typed, int decimals)
{
    bool ok = false;
    const double v = typed.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v) || v <= 0) return std::nullopt;
    // What is recorded is the amount at the outlet's decimals: one that is 0 there records nothing.
    if (fixedAmount(v, decimals).toDouble() <= 0) return std::nullopt;
    // The value is returned as typed, not rounded; paymentFields applies the decimals, so both
    // need the same decimals for this check to hold.
    return v;
}

Json paymentFields(const QString &supplierId, double amount, int decimals)
{
    // Only a debit is set, as text, so ledgerEntry would show these fields as a "- " row titled
    // "payment".
    return Json{{"supplier_id", supplierId.toStdString()},
                {"debit", fixedAmount(amount, decimals).toStdString()},
                {"ref_type", "payment"},
                {"pay_mode", "cash"}};
}

} // namespace retailReports
